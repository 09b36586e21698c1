/*
 * Reads and writes template options and turns texts with variables into final values. Plain reads
 * go straight to one section; expansion instead builds a lookup of the global section and one
 * token section and resolves each variable through it, the token's value overriding the global
 * one. Token labels have their own chain of fallbacks ending in a fixed label. The template is the
 * shared state: values stored under run-time keys are picked up by later expansions, so they must
 * be set first.
 */
#include "src/pkcs11/pkcs11impl/scardmgr/profile_values.h"

#include <cstdio>
#include <cstring>

#include "libsmartcard/sc_card.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgoption.h"

namespace {

constexpr const char *kCardLineLabel = "KALVEX";

const CfgSection *globalSection(const CfgSectionList &profile)
{
    return profile.FindByName("", true);
}

const CfgSection *tokenSection(const CfgSectionList &profile, int tokenIndex)
{
    return tokenIndex >= 0 ? profile.GetChild(nullptr, tokenIndex, true) : nullptr;
}

bool isNameChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isDefaultLabel(const std::string &label)
{
    return label.empty() || CfgSameName(label.c_str(), "<default>", true);
}

// The value of one section: "__SET_" + name when present, else the name.
// False when the section gives none; `fromRunTime` tells which key it was.
bool sectionValue(const CfgSection &section, const std::string &name, std::string &value, bool &fromRunTime)
{
    // A run-time key that is present hides the plain one even if its own value is empty or
    // unreadable; the section then gives nothing.
    const CfgParamAndValue *option = section.FindByName((kProfileSetPrefix + name).c_str(), true);
    fromRunTime = option != nullptr;
    if (!option) option = section.FindByName(name.c_str(), true);
    if (!option) return false;
    switch (option->GetType()) {
    case kCfgTypeString: {
        const char *text = nullptr;
        // An empty text counts as no value and leaves `value` alone, so an empty option in a token
        // section does not wipe the global value found before it.
        if (!option->GetString(text) || !text || !*text) return false;
        value = text;
        return true;
    }
    case kCfgTypeBool: {
        bool on = false;
        if (!option->GetBool(on)) return false;
        value.assign(1, on ? '1' : '0');
        return true;
    }
    case kCfgTypeInt: {
        std::int32_t number = 0;
        if (!option->GetInt(number)) return false;
        char digits[16];
        // The number is shown as unsigned 32 bits: -1 becomes 4294967295, whose ten digits and NUL
        // fit the 16 bytes.
        std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(static_cast<std::uint32_t>(number)));
        value = digits;
        return true;
    }
    default: return false;
    }
}

// A value that may not go into a path: one that climbs or names a folder.
bool unsafeInPath(const std::string &value)
{
    return value.find('/') != std::string::npos || value.find("..") != std::string::npos;
}

// Values that come from the card, the caller or the run time rather than
// from the template's own text.
bool isOutsideValue(const std::string &name, bool fromRunTime)
{
    return fromRunTime || name.rfind("__", 0) == 0 || CfgSameName(name.c_str(), "TokenLabel", true) ||
           CfgSameName(name.c_str(), "CardModel", true) || CfgSameName(name.c_str(), "TokenSerialNumber", true);
}

struct Lookup {
    const CfgSection *global;
    const CfgSection *token;
    int tokenIndex;
};

// False when the value may not be used.
bool variableValue(const Lookup &lookup, const std::string &name, ProfileExpansion kind, std::string &value)
{
    value.clear();
    const bool isLabel = CfgSameName(name.c_str(), "TokenLabel", true);
    bool outside = isOutsideValue(name, false);
    // Without sections a variable other than the label expands to nothing, which is not an error;
    // the label can still fall back to the fixed text.
    if (!isLabel && !lookup.global && !lookup.token) return true;
    // The order gives the token section the last word. `outside` is not cleared again: once the
    // global section supplied a run-time value, the result is checked as an outside one even if
    // the token's plain value replaced it.
    for (const CfgSection *section : {lookup.global, lookup.token}) {
        bool fromRunTime = false;
        if (section && sectionValue(*section, name, value, fromRunTime) && fromRunTime) outside = true;
    }
    // An empty label first takes the token section's name. If it is still empty or "<default>",
    // the caller's label comes next, then the section name again, then the fixed label, numbered
    // from index 1 on: index 0 gives "KALVEX", index 2 gives "KALVEX 2".
    if (isLabel) {
        if (value.empty() && lookup.token) value = lookup.token->GetName();
        if (isDefaultLabel(value)) {
            const char *given =
                lookup.global ? GetProfileText(lookup.global, kProfileDefaultTokenLabel, nullptr) : nullptr;
            if (given && *given) {
                value = given;
            } else if (lookup.token) {
                value = lookup.token->GetName();
            } else if (lookup.tokenIndex <= 0) {
                value = kCardLineLabel;
            } else {
                char label[32];
                std::snprintf(label, sizeof label, "%s %u", kCardLineLabel, static_cast<unsigned>(lookup.tokenIndex));
                value = label;
            }
        }
    }
    return !(kind == ProfileExpansion::Path && outside && unsafeInPath(value));
}

} // namespace

bool GetProfileBool(const CfgSection *section, const char *name, bool defaultValue)
{
    const CfgParamAndValue *option = section ? section->FindByName(name, true) : nullptr;
    bool value = false;
    if (!option || option->GetType() != kCfgTypeBool || !option->GetBool(value)) return defaultValue;
    return value;
}

const char *GetProfileText(const CfgSection *section, const char *name, const char *defaultValue)
{
    const CfgParamAndValue *option = section ? section->FindByName(name, true) : nullptr;
    const char *value = nullptr;
    if (!option || option->GetType() != kCfgTypeString || !option->GetString(value)) return defaultValue;
    return value;
}

const char *GetProfileText(const CfgSectionList &profile, const char *sectionName, const char *name,
                           const char *defaultValue)
{
    return GetProfileText(profile.FindByName(sectionName ? sectionName : "", true), name, defaultValue);
}

bool SetProfileText(CfgSection *section, const char *name, const char *value)
{
    CfgParamAndValue *option = section ? section->Set(name, kCfgTypeString, false, true) : nullptr;
    return option && option->SetString(value);
}

bool SetProfileBool(CfgSection *section, const char *name, bool value)
{
    CfgParamAndValue *option = section ? section->Set(name, kCfgTypeBool, false, true) : nullptr;
    return option && option->SetBool(value);
}

bool SetProfileInt(CfgSection *section, const char *name, std::int32_t value)
{
    CfgParamAndValue *option = section ? section->Set(name, kCfgTypeInt, false, true) : nullptr;
    return option && option->SetInt(value);
}

bool SetProfileInt(CfgSectionList &profile, const char *sectionName, const char *name, std::int32_t value)
{
    return SetProfileInt(profile.FindOrCreate(sectionName ? sectionName : "", true), name, value);
}

bool ContainsProfileMacro(const char *name, const char *text, bool ignoreCase)
{
    if (!name || !text) return false;
    const std::string plain = std::string("$") + name;
    const std::string braced = std::string("${") + name + "}";
    for (const char *at = text; *at; ++at) {
        if (*at != '$') continue;
        for (const std::string *form : {&plain, &braced}) {
            // The length is compared first because the string is built from a fixed number of
            // characters and would otherwise read past the end of `text`.
            if (std::strlen(at) >= form->size() && CfgSameName(std::string(at, form->size()).c_str(), form->c_str(),
                                                                ignoreCase))
                return true;
        }
    }
    return false;
}

const char *ExpandProfileValue(const char *text, const CfgSectionList &profile, std::string &out, int tokenIndex,
                               ProfileExpansion kind)
{
    out.clear();
    if (!text || !*text) return out.c_str();
    if (!std::strchr(text, '$')) {
        out = text;
        return out.c_str();
    }
    const Lookup lookup{globalSection(profile), tokenSection(profile, tokenIndex), tokenIndex};
    std::string value;
    // A single pass: values are appended as they are and not searched for variables again. With
    // UserPin 1234, "$$${UserPin}x" gives "$1234x"; the braces keep the x out of the name.
    for (const char *at = text; *at;) {
        if (*at != '$') {
            out += *at++;
            continue;
        }
        ++at;
        std::string name;
        if (*at == '$') {
            out += '$';
            ++at;
            continue;
        }
        if (*at == '{') {
            const char *end = ++at;
            while (*end && (isNameChar(*end) || *end == ' ')) ++end;
            // Only name characters and blanks may stand before the closing brace; anything else,
            // the end of the text included, fails the whole expansion and empties `out`.
            if (*end != '}') {
                out.clear();
                return nullptr;
            }
            name.assign(at, end);
            at = end + 1;
        } else {
            const char *end = at;
            while (isNameChar(*end)) ++end;
            name.assign(at, end);
            at = end;
        }
        // A "$" with no name after it, or "${}", vanishes from the result.
        if (name.empty()) continue;
        if (!variableValue(lookup, name, kind, value)) {
            out.clear();
            return nullptr;
        }
        out += value;
    }
    return out.c_str();
}

std::string GetProfileTokenLabel(const CfgSectionList &profile, int tokenIndex, const char *defaultValue)
{
    const CfgSection *global = globalSection(profile);
    const CfgSection *token = tokenSection(profile, tokenIndex);
    // Unlike in expansion, the token's own label is looked up first and no index is added to the
    // fixed label, so two tokens can end with the same label, which IsTokenLabelUsed detects.
    const char *label = GetProfileText(token, "TokenLabel", nullptr);
    if (!label) label = GetProfileText(global, "TokenLabel", nullptr);
    if (!label) label = token ? token->GetShortName() : defaultValue;
    std::string result = label ? label : "";
    if (isDefaultLabel(result)) result = GetProfileText(global, kProfileDefaultTokenLabel, kCardLineLabel);
    return result;
}

bool IsTokenLabelUsed(const char *label, const CfgSectionList &profile, int tokenIndex)
{
    if (!label) return false;
    // Stops at the first index without a section; labels are compared byte for byte, case
    // included.
    for (int i = 0; i < tokenIndex && profile.GetChild(nullptr, i, true); ++i)
        if (GetProfileTokenLabel(profile, i, nullptr) == label) return true;
    return false;
}

void PadTokenLabel(char (&out)[33], const char *label)
{
    std::size_t end = 0;
    if (label) {
        // All 32 bytes are read without looking for a NUL, so the caller must pass a full label
        // field, not a shorter C text.
        std::memcpy(out, label, 32);
        end = 32;
        while (end && (out[end - 1] == ' ' || out[end - 1] == '\0')) --end;
        for (std::size_t i = 0; i < end; ++i)
            if (out[i] == '\0') out[i] = '_';
    }
    // `end` is at most 32, so at least one NUL is written. "My card" with 25 blanks leaves end =
    // 7, and bytes 7 to 32 are cleared.
    std::memset(out + end, 0, sizeof out - end);
    if (!end) std::memcpy(out, kCardLineLabel, std::strlen(kCardLineLabel) + 1);
}

ScStatus BlockCardPin(SCCard &card, std::uint8_t reference)
{
    return card.BlockPin(reference);
}
