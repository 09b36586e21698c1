#pragma once

// Values of a token-initialisation template: reading and writing options,
// expanding "$name" variables, token labels.

#include <cstdint>
#include <string>

#include "libsmartcard/sc_status.h"

class CfgSection;
class CfgSectionList;
class SCCard;

// The prefix of the values decided while tokens are created; such a key wins
// over the plain name.
inline constexpr const char *kProfileSetPrefix = "__SET_";
// The global key of the label the caller of the initialisation gave.
inline constexpr const char *kProfileDefaultTokenLabel = "__ADD_DefaultTokenLabel";

// The default when the section is null or the option is missing or of
// another type.
bool GetProfileBool(const CfgSection *section, const char *name, bool defaultValue);
const char *GetProfileText(const CfgSection *section, const char *name, const char *defaultValue);
// The section of that name (the global section for null).
const char *GetProfileText(const CfgSectionList &profile, const char *sectionName, const char *name,
                           const char *defaultValue);

// The option is created when missing; false for a null section or a failed store.
bool SetProfileText(CfgSection *section, const char *name, const char *value);
bool SetProfileBool(CfgSection *section, const char *name, bool value);
bool SetProfileInt(CfgSection *section, const char *name, std::int32_t value);
// The section of that name is found or created.
bool SetProfileInt(CfgSectionList &profile, const char *sectionName, const char *name, std::int32_t value);

// Whether `text` holds "$name" or "${name}".
bool ContainsProfileMacro(const char *name, const char *text, bool ignoreCase);

enum class ProfileExpansion {
    Text,
    // A file path: a token label, card model or serial number, or a value
    // decided at run time, holding "/" or ".." fails the expansion.
    Path,
};

// Expands the variables of `text` from the global section and, for a token
// index of 0 or more, that token's section. The result is `out`'s content,
// or null on an unterminated "${" (or, for a path, an unsafe value).
const char *ExpandProfileValue(const char *text, const CfgSectionList &profile, std::string &out, int tokenIndex,
                               ProfileExpansion kind = ProfileExpansion::Text);

// The label of the token section with that index.
std::string GetProfileTokenLabel(const CfgSectionList &profile, int tokenIndex, const char *defaultValue);
// Whether a token section before `tokenIndex` has exactly that label.
bool IsTokenLabelUsed(const char *label, const CfgSectionList &profile, int tokenIndex);

// A PKCS#11 label (32 characters, blank padded, or null) as a C text in
// `out`: trailing blanks cut, inner NULs as "_", "KALVEX" when nothing is left.
void PadTokenLabel(char (&out)[33], const char *label);

// Blocks the PIN of that reference by exhausting its tries.
ScStatus BlockCardPin(SCCard &card, std::uint8_t reference);
