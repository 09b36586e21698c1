#pragma once

// Readers of a token-initialisation template's values: lengths, counts,
// boolean words, PIN values and the alphabet keys, each with its default.

#include <cstdint>
#include <string>

class CfgSection;
class CfgSectionList;

// Which text of a PIN or PUK key a template gives.
enum class PinValueKind { Random, None, NotInitialised, Blocked, Given };

// Unset, empty or "<default>" (any case).
bool IsDefaultValue(const char *text);

// 0 for an invalid text; unset gives the card's limit.
unsigned long ParseMinPinLength(const char *text, unsigned long cardMin, unsigned long cardMax);
unsigned long ParseMaxPinLength(const char *text, unsigned long cardMin, unsigned long cardMax);
long ParseCountOption(const char *text, long defaultValue);
const char *DefaultIfUnset(const char *text, const char *defaultValue);
bool ParseBoolWord(const char *text, bool defaultValue);
PinValueKind ClassifyPinValue(const char *text);

// The template's sections of one token: the global one and the token's
// (either may be null).
struct TemplateScope {
    CfgSection *global;
    CfgSection *token;
};
TemplateScope TemplateScopeOf(const CfgSectionList &profile, int tokenIndex);
// The number of token sections.
int CountTokenSections(const CfgSectionList &profile);

// A key's text, the token's value overriding the global one; `text` is
// filled from numbers and flags too. Null when neither section has the key.
const char *TemplateText(const TemplateScope &scope, const char *name, std::string &text);
// The key of the global section alone.
const char *GlobalTemplateText(const TemplateScope &scope, const char *name, std::string &text);
// The configuration library's reading of a global boolean key.
bool GlobalTemplateBool(const TemplateScope &scope, const char *name, bool defaultValue);

// The alphabet text of a secret: RandomPinChars and the specific key of the
// global section, then (not for `globalOnly`) of the token section, each
// present one replacing the value so far. Null when none is present.
const char *TemplateAlphabetText(const TemplateScope &scope, const char *specificKey, bool globalOnly,
                                 std::string &text);
