#pragma once

// The engine's distinguished-name attribute table: one-letter attribute
// codes with their identifiers, keywords and Polish display names. Built
// during static initialisation and read-only afterwards.

class ASNobjectId;

struct DnAttributeRow {
    char letter;
    const ASNobjectId *oid;
    const char *keyword;      // null when the attribute has none
    const char *displayName;  // UTF-8
};

inline constexpr int DN_ATTRIBUTE_ROWS = 25;

extern const DnAttributeRow dnAttributeTable[DN_ATTRIBUTE_ROWS];

// Letters are passed as ints; only their lowest byte is compared.
// The display name of the letter's row, or null.
const char *dnAttrDisplayName(int letter);
// The keyword of the letter's row, or null (no row, or a row without one).
const char *dnAttrKeywordFromLetter(int letter);
// Copies the row's identifier into `out` and returns 1; 0 (out unchanged)
// when no row has the letter.
int dnAttrOidFromLetter(int letter, ASNobjectId &out);
// The letter of the first row with that identifier, or 0.
int dnAttrLetterFromOid(const ASNobjectId &oid);
