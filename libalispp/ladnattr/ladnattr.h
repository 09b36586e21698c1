#pragma once

// The attribute types that distinguished names are parsed, printed and
// labelled with. The table is complete at load and read-only afterwards.

class ASNobjectId;

struct LaDnAttribute {
    int index;                     // equal to the row's position
    const ASNobjectId *oid;        // the ASN.1 layer's constant identifier
    const char *oidText;           // its dotted form
    unsigned int maxLength;        // bound of the value in characters; 0 = none
    const char *name;              // primary name
    const char *shortName;         // null when there is none
    const char *rfcKeyword;        // null when there is none
    const char *labelEn;           // English display label
    const char *labelPl;           // Polish display label, UTF-8
    const char *ldapShortName;     // null when there is none
    const char *ldapName;          // null when there is none
    const char *displayShortName;  // null when there is none
    int syntax;                    // code of the value's string syntax
    const char **aliases;          // extra accepted names
    int aliasCount;
};

inline constexpr int LA_DN_ATTRIBUTE_COUNT = 25;

extern const LaDnAttribute laDnAttributes[LA_DN_ATTRIBUTE_COUNT];

// The row of `index`; null when no row has it.
const LaDnAttribute *laDnAttributeByIndex(int index);
// The identifier of `index`; the one empty identifier when no row has it.
const ASNobjectId &laDnAttributeOid(int index);
// The row whose identifier equals `oid`; null when none does.
const LaDnAttribute *laDnAttributeByOid(const ASNobjectId &oid);
// The row whose dotted identifier is `text`; null when none is (or for null).
const LaDnAttribute *laDnAttributeByOidText(const char *text);
