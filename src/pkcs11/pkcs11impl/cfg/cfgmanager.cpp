#include "src/pkcs11/pkcs11impl/cfg/cfgmanager.h"

#include <cstdarg>
#include <new>
#include <vector>

#include "src/pkcs11/pkcs11impl/cfg/cfgfile.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgregistry.h"

namespace {

// Subsections deeper than this below a declared section are not read.
constexpr unsigned kMaxSectionDepth = 512;

constexpr std::uint32_t kInheritedSectionFlags = kCfgSectionAllOptions | kCfgSectionAllSubsections |
                                                 kCfgSectionMayBeMissing | kCfgSectionFoundNoWrite |
                                                 kCfgSectionFoundKeepFirst;

}  // namespace

const char *CfgManager::Translate(const char *text, const char *domain, void *reserved) {
    CfgTranslator *translator = translator_ ? translator_ : CfgGetProcessTranslator();
    if (!translator) return text;
    const char *translated = translator->translate(text, domain ? domain : "manager", reserved);
    return translated ? translated : text;
}

bool CfgManager::DeclareOptions() { return true; }

bool CfgManager::SetRegistryKey(const char *path, const char *vendor) {
    try {
        keyPath_ = path ? path : "";
        vendorKey_ = vendor ? vendor : "";
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

CfgBase *CfgManager::CreateSource(std::int32_t kind) {
    switch (kind) {
        case kCfgSourceFile: return new (std::nothrow) CfgFile();
        case kCfgSourceRegistry: return new (std::nothrow) CfgRegistry();
        case kCfgSourceIniFile:
        case 7:  // an older code of the same kind
            return new (std::nothrow) CfgIniFile(false);
        default: return nullptr;
    }
}

CfgBase *CfgManager::AddSource(std::int32_t kind, const char *name) {
    CfgBase *source = CreateSource(kind);
    if (!source) return nullptr;
    try {
        if (name && !source->SetName(name)) throw std::bad_alloc();
        AddTail(source);
    } catch (const std::bad_alloc &) {
        delete source;
        return nullptr;
    }
    source->SetTranslator(translator_);
    return source;
}

CfgSection *CfgManager::AddSection(const char *name) { return sections_.Create(name, false); }

CfgParamAndValue *CfgManager::AddOption(const char *name, const char *section, std::int32_t type, bool optional) {
    CfgSection *target = &root_;
    if (section) {
        target = sections_.FindByName(section, false);
        if (!target) target = AddSection(section);
        if (!target) return nullptr;
    }
    return target->Add(name, type, optional);
}

CfgParamAndValue *CfgManager::DefineOption(const char *name, const char *section, std::int32_t type, bool optional) {
    CfgParamAndValue *option = FindOption(name, section);
    if (!option) return AddOption(name, section, type, optional);
    option->SetType(type);
    option->SetFlags(optional, kCfgOptional);
    return option;
}

CfgParamAndValue *CfgManager::FindOption(const char *name, const char *section) const {
    const CfgSection *target = &root_;
    if (section) {
        if (!*section) return nullptr;
        target = sections_.FindByName(section, false);
        if (!target) return nullptr;
    }
    return target->FindByName(name, true);
}

CfgSection *CfgManager::NextSection(const char *parent, ListPosition &cursor, bool caseInsensitive) const {
    return sections_.NextChild(parent, cursor, caseInsensitive);
}

bool CfgManager::GetBool(const char *name, bool &out, const char *section) const {
    const CfgParamAndValue *option = FindOption(name, section);
    bool value;
    if (!option || !option->GetBool(value)) return false;
    out = value;
    return true;
}

bool CfgManager::GetInt(const char *name, std::int32_t &out, const char *section) const {
    const CfgParamAndValue *option = FindOption(name, section);
    std::int32_t value;
    if (!option || !option->GetInt(value)) return false;
    out = value;
    return true;
}

bool CfgManager::GetString(const char *name, std::string &out, const char *section) const {
    const CfgParamAndValue *option = FindOption(name, section);
    const char *value;
    if (!option || !option->GetString(value)) return false;
    out = value;
    return true;
}

bool CfgManager::SetBool(const char *name, bool value, const char *section) {
    CfgParamAndValue *option = DefineOption(name, section, kCfgTypeString, false);
    return option && option->SetBool(value);
}

bool CfgManager::SetInt(const char *name, std::int32_t value, const char *section) {
    CfgParamAndValue *option = DefineOption(name, section, kCfgTypeString, false);
    return option && option->SetInt(value);
}

bool CfgManager::SetString(const char *name, const char *value, const char *section) {
    CfgParamAndValue *option = DefineOption(name, section, kCfgTypeString, false);
    return option && option->SetString(value);
}

void CfgManager::AddError(const char *format, ...) {
    va_list args;
    va_start(args, format);
    CfgFormat(errorText_, Translate(format), args);
    va_end(args);
}

const char *CfgManager::SourceSectionName(const CfgSection &section) const {
    return &section == &root_ ? nullptr : section.GetName();
}

bool CfgManager::Read() {
    for (ListPosition pos = GetHeadPosition(); pos;) {
        CfgBase *source = GetNext(pos);
        source->Open();
        if (!ReadSection(*source, root_)) return false;
        for (ListPosition spos = sections_.GetHeadPosition(); spos;)
            if (!ReadSection(*source, *sections_.GetNext(spos))) return false;
    }
    if (!CheckMandatory(root_)) return false;
    for (ListPosition spos = sections_.GetHeadPosition(); spos;)
        if (!CheckMandatory(*sections_.GetNext(spos))) return false;
    return true;
}

bool CfgManager::ReadSection(CfgBase &source, CfgSection &section, unsigned depth) {
    const char *sectionName = SourceSectionName(section);
    if (section.TestFlags(kCfgSectionAllSubsections) && depth < kMaxSectionDepth) {
        CfgCursor cursor;
        std::string sub;
        int r;
        while ((r = source.EnumSections(sectionName, cursor, sub)) == kCfgEnumItem) {
            const std::string full = sectionName && *sectionName ? std::string(sectionName) + "\\" + sub : sub;
            CfgSection *child = sections_.FindByName(full.c_str(), false);
            if (!child) child = AddSection(full.c_str());
            if (!child) return false;
            child->SetFlags(false, kInheritedSectionFlags);
            child->SetFlags(true, section.GetFlags() & kInheritedSectionFlags);
            if (!ReadSection(source, *child, depth + 1)) return false;
        }
        if (r == kCfgEnumFailed && !section.TestFlags(kCfgSectionMayBeMissing)) return false;
    }
    if (section.TestFlags(kCfgSectionAllOptions)) {
        CfgCursor cursor;
        std::string name;
        std::int32_t type = kCfgTypeString;
        int r;
        while ((r = source.EnumOptions(sectionName, cursor, name, type)) == kCfgEnumItem) {
            CfgParamAndValue *option = section.FindByName(name.c_str(), true);
            if (!option) {
                option = section.Add(name.c_str(), type, section.TestFlags(kCfgSectionMayBeMissing));
                if (!option) return false;
                option->SetFlags(section.TestFlags(kCfgSectionFoundNoWrite), kCfgNoWrite);
                option->SetFlags(section.TestFlags(kCfgSectionFoundKeepFirst), kCfgKeepFirst);
            }
            ReadOption(source, section, *option);
        }
        return r == kCfgEnumEnd || section.TestFlags(kCfgSectionMayBeMissing);
    }
    for (ListPosition pos = section.GetHeadPosition(); pos;) ReadOption(source, section, *section.GetNext(pos));
    return true;
}

void CfgManager::ReadOption(CfgBase &source, const CfgSection &section, CfgParamAndValue &option) {
    if (option.TestFlags(kCfgPrivileged) && !source.TestFlags(kCfgSourcePrivileged)) return;
    if (option.TestFlags(kCfgKeepFirst) && option.TestFlags(kCfgHasValue)) return;
    const char *sectionName = SourceSectionName(section);
    const char *name = option.GetName();
    bool found = false;
    switch (option.GetType()) {
        case kCfgTypeString: {
            const std::string text = source.ReadString(sectionName, name, nullptr, found);
            if (found) option.SetString(text.c_str());
            break;
        }
        case kCfgTypeInt: {
            const std::int32_t value = source.ReadInt(sectionName, name, 0, found);
            if (found) option.SetInt(value);
            break;
        }
        case kCfgTypeBool: {
            const bool value = source.ReadBool(sectionName, name, false, found);
            if (found) option.SetBool(value);
            break;
        }
        case kCfgTypeBinary: {
            const std::vector<std::uint8_t> value = source.ReadBinary(sectionName, name, found);
            if (found) option.SetBinary(value.data(), static_cast<std::uint32_t>(value.size()));
            break;
        }
        default: break;
    }
    if (!found) return;
    option.SetFlags(false, kCfgModified);
    option.SetOrigin(&source);
}

bool CfgManager::CheckMandatory(const CfgSection &section) {
    for (ListPosition pos = section.GetHeadPosition(); pos;) {
        const CfgParamAndValue *option = section.GetNext(pos);
        if (option->TestFlags(kCfgOptional | kCfgHasValue)) continue;
        if (&section == &root_)
            AddError("Error: Cannot read mandatory option '%s'", option->GetName());
        else
            AddError("Error: [Section %s] Cannot read mandatory option '%s'", section.GetName(), option->GetName());
        return false;
    }
    return true;
}

bool CfgManager::WriteOption(CfgBase &source, const CfgSection &section, const CfgParamAndValue &option) {
    const char *sectionName = SourceSectionName(section);
    const char *name = option.GetName();
    switch (option.GetType()) {
        case kCfgTypeString: {
            const char *text = "";
            option.GetString(text);
            return source.WriteString(sectionName, name, text);
        }
        case kCfgTypeInt: {
            std::int32_t value = 0;
            option.GetInt(value);
            return source.WriteInt(sectionName, name, static_cast<std::uint32_t>(value));
        }
        case kCfgTypeBool: {
            bool value = false;
            option.GetBool(value);
            return source.WriteBool(sectionName, name, value);
        }
        case kCfgTypeBinary: {
            const std::uint8_t *data = nullptr;
            std::uint32_t length = 0;
            option.GetBinary(data, length);
            return source.WriteBinary(sectionName, name, data, length);
        }
        default: return false;
    }
}

bool CfgManager::Write(bool reverse, bool preferOrigin) {
    std::vector<CfgSection *> sections{&root_};
    for (ListPosition pos = sections_.GetHeadPosition(); pos;) sections.push_back(sections_.GetNext(pos));
    std::vector<CfgBase *> sources;
    for (ListPosition pos = GetHeadPosition(); pos;) sources.push_back(GetNext(pos));
    for (CfgBase *source : sources) source->ClearErrorText();
    errorText_.clear();

    bool result = true;
    std::vector<CfgBase *> targets;
    auto remember = [&](CfgBase *target) {
        for (CfgBase *t : targets)
            if (t == target) return;
        targets.push_back(target);
    };
    for (CfgSection *section : sections) {
        for (ListPosition pos = section->GetHeadPosition(); pos;) {
            const CfgParamAndValue *option = section->GetNext(pos);
            if (option->TestFlags(kCfgPrivileged | kCfgNoWrite)) continue;
            if (!option->TestFlags(kCfgHasValue)) {
                if (option->TestFlags(kCfgOptional)) continue;
                if (section == &root_)
                    AddError("Error: Required option %s is not set on configuration write", option->GetName());
                else
                    AddError("Error: [Section %s]: Required option %s is not set on configuration write",
                             section->GetName(), option->GetName());
                result = false;
                continue;
            }
            if (!option->TestFlags(kCfgModified)) continue;
            CfgBase *origin = option->GetOrigin();
            const bool originIsOurs = preferOrigin && origin && Find(origin);
            CfgBase *target = nullptr;
            for (std::size_t i = 0; i < sources.size() && !target; ++i) {
                CfgBase *s = sources[reverse ? sources.size() - 1 - i : i];
                if (originIsOurs && origin != s && WriteOption(*origin, *section, *option))
                    target = origin;
                else if (WriteOption(*s, *section, *option))
                    target = s;
            }
            if (target)
                remember(target);
            else if (!option->TestFlags(kCfgOptional))
                result = false;
        }
    }
    for (CfgBase *target : targets) {
        if (target->Flush()) continue;
        errorText_ += target->GetErrorText();
        result = false;
    }
    return result;
}
