#pragma once

// Option files: the whole file is read into sections and options and every
// read is answered from memory; writes change the memory and Flush rewrites
// the file. CfgFile holds "name = value" lines whose names may carry a
// section path ("Readers\PC/SC\Enabled = 1"); CfgIniFile adds "[section]"
// headers.

#include <cstdint>
#include <string>

#include "libutils/src/tlists.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgbase.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgoption.h"

// File flags.
inline constexpr std::uint32_t kCfgFileOptionNoSpaces = 0x1;   // spaces removed from option names
inline constexpr std::uint32_t kCfgFileSectionNoSpaces = 0x2;  // and from section names
inline constexpr std::uint32_t kCfgFileOptionsExact = 0x10;    // otherwise compared ignoring case
inline constexpr std::uint32_t kCfgFileSectionsExact = 0x20;
inline constexpr std::uint32_t kCfgFileSectionPaths = 0x10000;  // CfgIniFile: paths in option names

// Results of the line parsers.
inline constexpr int kCfgLineBad = 0;
inline constexpr int kCfgLineDone = 1;
inline constexpr int kCfgLineContinues = 2;

class CfgFile : public CfgBase {
public:
    CfgFile();

    bool Open() override;
    std::string ReadString(const char *section, const char *option, const char *defaultText, bool &found) override;
    bool WriteString(const char *section, const char *option, const char *text) override;
    bool Flush() override;
    int EnumOptions(const char *section, CfgCursor &cursor, std::string &option, std::int32_t &type) override;
    int EnumSections(const char *section, CfgCursor &cursor, std::string &subsection) override;
    bool DeleteOption(const char *section, const char *option) override;
    bool DeleteSection(const char *section, bool recursive) override;

    // `out` is the line up to the first comment prefix outside double quotes.
    virtual bool StripComment(std::string &out, const char *line, std::size_t length);
    virtual bool StartsWithComment(const char *text, std::size_t length, const char **prefix);
    virtual int ParseLine(std::string &option, std::string &value, std::string &section, const char *line,
                          std::size_t length);
    virtual int ParseContinuation(std::string &value, const char *line, std::size_t length);
    // Reading: turns the name's section separator into backslashes; true when
    // the name holds a section path. Writing: the reverse.
    virtual bool TranslateSeparators(std::string &out, const char *name, bool reading);
    virtual bool MakeHeader(std::string &out);
    virtual bool MakeComment(std::string &out, const char *text, std::int32_t length);
    virtual bool ExtractComment(std::string &out, const char *text, std::int32_t length);
    virtual bool Load();
    virtual bool Save();

    void SetFileFlags(bool on, std::uint32_t mask) { fileFlags_ = on ? fileFlags_ | mask : fileFlags_ & ~mask; }
    bool TestFileFlags(std::uint32_t mask) const { return (fileFlags_ & mask) != 0; }
    const CfgSectionList &GetSections() const { return sections_; }
    // Callers that add values of their own to what was read (never saved
    // unless Flush is called).
    CfgSectionList &GetSections() { return sections_; }

protected:
    bool OptionsIgnoreCase() const { return !TestFileFlags(kCfgFileOptionsExact); }
    bool SectionsIgnoreCase() const { return !TestFileFlags(kCfgFileSectionsExact); }
    CfgSection *FindSection(const char *section) const { return sections_.FindByName(section, SectionsIgnoreCase()); }
    const char *FirstSeparator() const { return separators_.IsEmpty() ? nullptr : separators_.GetHead(); }
    // A name or value as Save writes it: quoted when the reader would not
    // give it back unquoted.
    void AppendWritten(std::string &out, const std::string &text);
    // The lines of the root section's options.
    void AppendRootOptions(std::string &out);
    // One "name = value" line.
    void AppendOptionLine(std::string &out, const std::string &name, const CfgParamAndValue &option);
    // Writes `text` to a temporary file beside the target and moves it onto
    // the target; `renameFailure` is the message format when the move fails.
    bool WriteFileText(const std::string &text, const char *renameFailure);

    CfgSectionList sections_;
    std::uint32_t lineNumber_ = 0;
    TextStringList separators_;
    TextStringList commentPrefixes_;
    std::int32_t separator_ = '=';
    std::uint32_t fileFlags_ = 0;
    std::int32_t loadState_ = -1;
};

class CfgIniFile : public CfgFile {
public:
    explicit CfgIniFile(bool sectionPaths = false);

    bool SetName(const char *name) override;
    int ParseLine(std::string &option, std::string &value, std::string &section, const char *line,
                  std::size_t length) override;
    bool Load() override;
    bool Save() override;

private:
    std::string currentSection_;
};
