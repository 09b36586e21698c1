#include "src/pkcs11/pkcs11impl/scardmgr/template_values.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "src/pkcs11/pkcs11impl/cfg/cfgoption.h"

namespace {

bool same(const char *text, const char *word)
{
    return CfgSameName(text, word, true);
}

// An unsigned integer in C notation consumed whole.
bool parseUnsigned(const char *text, unsigned long &value)
{
    if (!text || *text < '0' || *text > '9') return false;
    errno = 0;
    char *end = nullptr;
    value = std::strtoul(text, &end, 0);
    return errno == 0 && end && *end == '\0';
}

// The option's text, numbers and flags written out; false without a value.
bool optionText(const CfgSection *section, const char *name, std::string &text)
{
    const CfgParamAndValue *option = section ? section->FindByName(name, true) : nullptr;
    if (!option) return false;
    switch (option->GetType()) {
    case kCfgTypeString: {
        const char *value = nullptr;
        if (!option->GetString(value)) return false;
        text = value ? value : "";
        return true;
    }
    case kCfgTypeBool: {
        bool on = false;
        if (!option->GetBool(on)) return false;
        text.assign(1, on ? '1' : '0');
        return true;
    }
    case kCfgTypeInt: {
        std::int32_t number = 0;
        if (!option->GetInt(number)) return false;
        text = std::to_string(number);
        return true;
    }
    default: return false;
    }
}

} // namespace

bool IsDefaultValue(const char *text)
{
    return !text || !*text || same(text, "<default>");
}

unsigned long ParseMinPinLength(const char *text, unsigned long cardMin, unsigned long cardMax)
{
    if (IsDefaultValue(text)) return cardMin;
    unsigned long value = 0;
    if (!parseUnsigned(text, value) || value > cardMax) return 0;
    return value < cardMin ? cardMin : value;
}

unsigned long ParseMaxPinLength(const char *text, unsigned long cardMin, unsigned long cardMax)
{
    if (IsDefaultValue(text)) return cardMax;
    unsigned long value = 0;
    if (!parseUnsigned(text, value) || value < cardMin) return 0;
    return value > cardMax ? cardMax : value;
}

long ParseCountOption(const char *text, long defaultValue)
{
    if (IsDefaultValue(text)) return defaultValue;
    errno = 0;
    char *end = nullptr;
    const long value = std::strtol(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || *text == ' ' || *text == '\t') return defaultValue;
    return value;
}

const char *DefaultIfUnset(const char *text, const char *defaultValue)
{
    return IsDefaultValue(text) ? defaultValue : text;
}

bool ParseBoolWord(const char *text, bool defaultValue)
{
    if (IsDefaultValue(text)) return defaultValue;
    for (const char *word : {"1", "y", "yes", "on", "t", "true", "tak"})
        if (same(text, word)) return true;
    for (const char *word : {"0", "n", "no", "off", "f", "false"})
        if (same(text, word)) return false;
    return defaultValue;
}

PinValueKind ClassifyPinValue(const char *text)
{
    if (IsDefaultValue(text) || same(text, "<random>")) return PinValueKind::Random;
    if (same(text, "<none>")) return PinValueKind::None;
    if (same(text, "<not inited>") || same(text, "<not initialized>")) return PinValueKind::NotInitialised;
    if (same(text, "<blocked>")) return PinValueKind::Blocked;
    return PinValueKind::Given;
}

TemplateScope TemplateScopeOf(const CfgSectionList &profile, int tokenIndex)
{
    return {profile.FindByName("", true), tokenIndex >= 0 ? profile.GetChild(nullptr, tokenIndex, true) : nullptr};
}

int CountTokenSections(const CfgSectionList &profile)
{
    return profile.CountChildren(nullptr, true);
}

const char *TemplateText(const TemplateScope &scope, const char *name, std::string &text)
{
    if (optionText(scope.token, name, text) || optionText(scope.global, name, text)) return text.c_str();
    return nullptr;
}

const char *GlobalTemplateText(const TemplateScope &scope, const char *name, std::string &text)
{
    return optionText(scope.global, name, text) ? text.c_str() : nullptr;
}

bool GlobalTemplateBool(const TemplateScope &scope, const char *name, bool defaultValue)
{
    const CfgParamAndValue *option = scope.global ? scope.global->FindByName(name, true) : nullptr;
    bool value = false;
    return option && option->GetBool(value) ? value : defaultValue;
}

const char *TemplateAlphabetText(const TemplateScope &scope, const char *specificKey, bool globalOnly,
                                 std::string &text)
{
    bool found = false;
    std::string value;
    for (const CfgSection *section : {scope.global, globalOnly ? nullptr : scope.token}) {
        for (const char *name : {"RandomPinChars", specificKey}) {
            if (!optionText(section, name, value)) continue;
            text = value;
            found = true;
        }
    }
    return found ? text.c_str() : nullptr;
}

