#pragma once

// The configuration source interface: named options in sections, typed reads
// and writes, an accumulated error text and message translation.

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "libutils/src/ptrlist.h"

// Source flags.
inline constexpr std::uint32_t kCfgSourcePrivileged = 0x1;
inline constexpr std::uint32_t kCfgSourceChanged = 0x8000;

// Results of the enumerations.
inline constexpr int kCfgEnumItem = 0;
inline constexpr int kCfgEnumEnd = 1;
inline constexpr int kCfgEnumFailed = 2;

// Translates message texts; the result must stay valid while the translator lives.
class CfgTranslator {
public:
    virtual ~CfgTranslator() = default;
    virtual const char *translate(const char *text, const char *domain, void *reserved) = 0;
};

// The translator of sources and managers that have none of their own (none by default).
void CfgSetProcessTranslator(CfgTranslator *translator);
CfgTranslator *CfgGetProcessTranslator();

// Where an enumeration stands; starts empty and is handed back unchanged.
struct CfgCursor {
    bool started = false;
    ListPosition position = nullptr;  // option files
    std::uint32_t index = 0;          // registry
};

// A section argument is the section's full path; null is the root section.
class CfgBase {
public:
    CfgBase() = default;
    virtual ~CfgBase() = default;
    CfgBase(const CfgBase &) = delete;
    CfgBase &operator=(const CfgBase &) = delete;

    virtual bool SetName(const char *name);
    virtual void Close();
    virtual bool Open();
    // The option's text, else the default (empty when null).
    virtual std::string ReadString(const char *section, const char *option, const char *defaultText,
                                   bool &found) = 0;
    virtual bool ReadBool(const char *section, const char *option, bool defaultValue, bool &found);
    virtual std::int32_t ReadInt(const char *section, const char *option, std::int32_t defaultValue, bool &found);
    virtual std::vector<std::uint8_t> ReadBinary(const char *section, const char *option, bool &found);
    virtual bool WriteString(const char *section, const char *option, const char *text) = 0;
    virtual bool WriteBool(const char *section, const char *option, bool value);
    virtual bool WriteInt(const char *section, const char *option, std::uint32_t value);
    virtual bool WriteBinary(const char *section, const char *option, const void *data, std::uint32_t length);
    virtual bool Flush();
    // kCfgEnumItem with the next option and a guess of its type, kCfgEnumEnd,
    // or kCfgEnumFailed when the section cannot be enumerated.
    virtual int EnumOptions(const char *section, CfgCursor &cursor, std::string &option, std::int32_t &type) = 0;
    // The same for the short names of the direct subsections.
    virtual int EnumSections(const char *section, CfgCursor &cursor, std::string &subsection) = 0;
    virtual bool DeleteOption(const char *section, const char *option);
    virtual bool DeleteSection(const char *section, bool recursive);
    virtual const char *Translate(const char *text);

    const char *GetName() const { return name_.c_str(); }
    const std::string &GetErrorText() const { return errorText_; }
    void ClearErrorText() { errorText_.clear(); }
    // Appends one message line; the format is translated first.
    void AddError(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // Appends the name, "(line): " or ": ", the text and the system's text
    // for `code` (-1: errno; 0: none), as one line.
    void AddErrorAt(const char *text, std::int32_t code, std::uint32_t line);

    void SetFlags(bool on, std::uint32_t mask) { flags_ = on ? flags_ | mask : flags_ & ~mask; }
    bool TestFlags(std::uint32_t mask) const { return (flags_ & mask) != 0; }
    void SetTranslator(CfgTranslator *translator) { translator_ = translator; }

protected:
    void AddErrorV(const char *format, va_list args);

private:
    std::string name_;
    std::string errorText_;
    std::uint32_t flags_ = 0;
    CfgTranslator *translator_ = nullptr;
};

// printf into a string; false when memory runs out.
bool CfgFormat(std::string &out, const char *format, va_list args);
