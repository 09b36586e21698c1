#pragma once

// The declared options of an application and its ordered configuration
// sources: Read fills the options from every source (later sources override
// earlier ones unless an option's flags say otherwise); Write stores the
// modified options back.

#include <cstdint>
#include <string>

#include "libutils/src/ptrlist.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgbase.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgoption.h"

// Kinds of CfgManager::AddSource.
inline constexpr std::int32_t kCfgSourceFile = 1;
inline constexpr std::int32_t kCfgSourceRegistry = 2;
inline constexpr std::int32_t kCfgSourceIniFile = 4;

class CfgManager : public TypedPointerList<CfgBase> {
public:
    CfgManager() : TypedPointerList<CfgBase>(1) {}
    ~CfgManager() override = default;

    // As CfgBase::Translate, with the domain "manager" when none is given.
    virtual const char *Translate(const char *text, const char *domain = nullptr, void *reserved = nullptr);
    virtual bool Read();
    virtual bool Write(bool reverse, bool preferOrigin);
    virtual bool DeclareOptions();

    bool SetRegistryKey(const char *path, const char *vendor);
    const std::string &GetRegistryKeyPath() const { return keyPath_; }
    const std::string &GetVendorKey() const { return vendorKey_; }
    void SetTranslator(CfgTranslator *translator) { translator_ = translator; }

    static CfgBase *CreateSource(std::int32_t kind);
    // Appends a new source (named when a name is given); the manager owns it.
    CfgBase *AddSource(std::int32_t kind, const char *name);

    CfgSection *AddSection(const char *name);
    CfgParamAndValue *AddOption(const char *name, const char *section, std::int32_t type, bool optional);
    CfgParamAndValue *DefineOption(const char *name, const char *section, std::int32_t type, bool optional);
    CfgParamAndValue *FindOption(const char *name, const char *section) const;
    CfgSection *NextSection(const char *parent, ListPosition &cursor, bool caseInsensitive) const;
    CfgSection &GetRootSection() { return root_; }
    CfgSectionList &GetSections() { return sections_; }

    // False when the option is not declared or has no usable value (`out` is left alone).
    bool GetBool(const char *name, bool &out, const char *section = nullptr) const;
    bool GetInt(const char *name, std::int32_t &out, const char *section = nullptr) const;
    bool GetString(const char *name, std::string &out, const char *section = nullptr) const;
    // The option becomes mandatory and takes the setter's type.
    bool SetBool(const char *name, bool value, const char *section = nullptr);
    bool SetInt(const char *name, std::int32_t value, const char *section = nullptr);
    bool SetString(const char *name, const char *value, const char *section = nullptr);

    const std::string &GetErrorText() const { return errorText_; }

protected:
    bool ReadSection(CfgBase &source, CfgSection &section, unsigned depth = 0);
    bool CheckMandatory(const CfgSection &section);
    void AddError(const char *format, ...) __attribute__((format(printf, 2, 3)));

private:
    // The section's name as sources take it: null for the root.
    const char *SourceSectionName(const CfgSection &section) const;
    void ReadOption(CfgBase &source, const CfgSection &section, CfgParamAndValue &option);
    bool WriteOption(CfgBase &source, const CfgSection &section, const CfgParamAndValue &option);

    CfgSection root_;
    CfgSectionList sections_;
    std::string keyPath_;
    std::string vendorKey_;
    std::string errorText_;
    CfgTranslator *translator_ = nullptr;
};
