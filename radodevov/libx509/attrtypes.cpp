/*
 * Maps X.500 attribute types between object identifiers, names in several naming styles and value
 * syntaxes, using one static table that lookups scan from the top. Text goes in through
 * findAttributeTypeByName, which falls back on the dotted identifier when any style is allowed;
 * names come out through typeName, which writes the dotted identifier when a row has no name in
 * the wanted style. Returned rows and names point into the table, so callers neither free nor
 * change them. Two small text checks at the end help to choose a string type for a value.
 */
#include "libx509/attrtypes.h"

#include <cstring>
#include <strings.h>

#include "libasn/asnu8str.h"
#include "libx509/attrvalue.h"

namespace {

// Marks a name that a row lacks in some style. It is undefined after the table so that the
// one-letter macro cannot alter later code.
#define N nullptr
// Built on first use (thread-safe), so that static initialisers elsewhere may
// look types up; the identifiers are set from their dotted text.
const AttributeTypeInfo *rows() {
    // Rows must stay in the order of their ids, 0 to 24 without gaps, because attributeTypeOid
    // uses the id as an index. The array size is fixed by ATTRIBUTE_TYPE_COUNT: raise the constant
    // with each added row, since a row too few would leave a zeroed entry with null texts.
    static AttributeTypeInfo table[ATTRIBUTE_TYPE_COUNT] = {
    {0, "2.5.4.6", "countryName", "C", "C", "Country", "Kraj", "C", "countryName", "C", 2, {N, N, N}, ASNobjectId()},
    {1, "2.5.4.7", "localityName", "L", "L", "Locality", "Miejscowość", "L", "localityName", "L", 1, {N, N, N},
     ASNobjectId()},
    {2, "2.5.4.8", "stateOrProvinceName", "ST", "ST", "State", "Województwo", "ST", "stateOrProvinceName", "S", 1,
     {N, N, N}, ASNobjectId()},
    {3, "2.5.4.10", "organizationName", "O", "O", "Organization", "Organizacja", "O", "organizationName", "O", 1,
     {N, N, N}, ASNobjectId()},
    {4, "2.5.4.11", "organizationalUnitName", "OU", "OU", "Organizational unit", "Jednostka organizacyjna", "OU",
     "organizationalUnitName", "OU", 1, {N, N, N}, ASNobjectId()},
    {5, "2.5.4.3", "commonName", "CN", "CN", "Common name", "Nazwa powszechna", "CN", "commonName", "CN", 1, {N, N, N},
     ASNobjectId()},
    {6, "2.5.4.12", "title", "T", N, "Title", "Tytuł", N, "title", "T", 1, {N, N, N}, ASNobjectId()},
    {7, "2.5.4.16", "postalAddress", N, N, "Postal address", "Adres pocztowy", N, N, N, 10, {N, N, N}, ASNobjectId()},
    {8, "1.2.840.113549.1.9.1", "emailAddress", "E", N, "E-mail address", "Adres e-mail", N, "emailAddress", "E", 4,
     {"email", "e-mail", N}, ASNobjectId()},
    {9, "2.5.4.4", "surname", "SN", N, "Surname", "Nazwisko", "SN", "surname", "SN", 1, {N, N, N}, ASNobjectId()},
    {10, "2.5.4.42", "givenName", "GN", N, "Given name", "Imię", "GN", "givenName", "G", 1, {N, N, N}, ASNobjectId()},
    {11, "2.5.4.45", "uniqueIdentifier", N, N, "Unique identifier", "Unikalny identyfikator", N,
     "x500UniqueIdentifier", N, 8, {N, N, N}, ASNobjectId()},
    {12, "2.5.4.5", "serialNumber", "SERIALNUMBER", N, "Serial number", "Numer seryjny", N, "serialNumber",
     "SERIALNUMBER", 2, {"serial", N, N}, ASNobjectId()},
    {13, "2.5.4.13", "description", N, N, "Description", "Opis", N, "description", "Description", 1, {N, N, N},
     ASNobjectId()},
    {14, "2.5.4.20", "phone", "PHONE", N, "Phone number", "Numer telefonu", N, N, "Phone", 2, {N, N, N},
     ASNobjectId()},
    {15, "2.5.4.25", "ISDNPhone", N, N, "ISDN phone number", "Numer telefonu ISDN", N, N, N, 6, {N, N, N},
     ASNobjectId()},
    {16, "0.9.2342.19200300.100.1.25", "domainComponent", "DC", "DC", "Domain component", "Nazwa domeny", "DC",
     "domainComponent", "DC", 4, {N, N, N}, ASNobjectId()},
    {17, "2.5.4.65", "pseudonym", N, N, "Pseudonym", "Pseudonim", N, "pseudonym", N, 1, {N, N, N}, ASNobjectId()},
    {18, "2.5.4.9", "streetAddress", "STREET", "STREET", "Street address", "Adres ulicy", N, "streetAddress",
     "STREET", 1, {N, N, N}, ASNobjectId()},
    {19, "1.2.840.113549.1.9.2", "unstructuredName", N, N, "Unstructured name", "Nazwa bez struktury", N,
     "unstructuredName", "Unstructured Name", 9, {N, N, N}, ASNobjectId()},
    {20, "1.2.840.113549.1.9.8", "unstructuredAddress", N, N, "Unstructured address", "Adres bez struktury", N,
     "unstructuredAddress", "Unstructured Addresss", 1, {N, N, N}, ASNobjectId()},
    {21, "0.9.2342.19200300.100.1.1", "userId", "UID", "UID", "User identifier", "Identyfikator użytkownika", "UID",
     "userId", N, 1, {N, N, N}, ASNobjectId()},
    {22, "0.9.2342.19200300.100.1.3", "mail", "MAIL", N, "Mail", "Adres poczty e-mail", "mail", "rfc822Mailbox", N, 4,
     {N, N, N}, ASNobjectId()},
    {23, "2.5.4.46", "dnQualifier", N, N, "DN qualifier", "Kwalifikator DN", N, "dnQualifier", "dnQualifier", 2,
     {N, N, N}, ASNobjectId()},
    {24, "2.5.4.97", "organizationIdentifier", "OI", N, "organization identifier", "identyfikator organizacji", N, N,
     N, 1, {N, N, N}, ASNobjectId()},
    };
    // The initialiser of this second static runs once, and other threads entering meanwhile wait
    // for it, so nobody gets the table before its identifiers are filled in.
    static const bool ready = [] {
        for (AttributeTypeInfo &row : table) row.oid.set(row.oidText);
        return true;
    }();
    (void)ready;
    return table;
}
#undef N

// The name of a row in one style, with the fallbacks of styles 0 and 3.
const char *styleName(const AttributeTypeInfo &row, int style) {
    // Null means that the row has no name in that style. For postalAddress, style 0 falls back to
    // the long name, while styles 3, 4 and 7 give null.
    switch (style) {
        case 0: return row.shortName ? row.shortName : row.longName;
        case 1: return row.longName;
        case 2: return row.polish;
        case 3: return row.altShort ? row.altShort : row.altLong;
        case 4: return row.shortName;
        case 5: return row.rfc4514;
        case 6: return row.english;
        case 7: return row.windows;
        case 8: return row.oidText;
        case 9: return row.altLong;
        case 10: return row.altShort;
        default: return nullptr;
    }
}

// Lengths are compared first, in octets, so "C" does not match "CN" although it is a prefix of it.
// A missing name matches nothing, not even an empty one.
bool sameName(const char *candidate, const char *name, int length) {
    return candidate && static_cast<int>(std::strlen(candidate)) == length && strncasecmp(candidate, name, length) == 0;
}

int resolvedLength(const char *text, int length) {
    return length < 0 ? static_cast<int>(std::strlen(text)) : length;
}

}  // namespace

// Finds a row by keyword, ignoring letter case; a negative length means that the name ends at its
// zero octet. Null is returned for a null name, an unknown name or a style outside the known ones.
const AttributeTypeInfo *findAttributeTypeByName(const char *name, int length, int style) {
    if (!name) return nullptr;
    length = resolvedLength(name, length);
    if (style == ATTR_STYLE_OID) return findAttributeTypeByOidText(name, length);
    const AttributeTypeInfo *all = rows();
    // The scan goes row by row, trying each name of a row before the next row, so if two rows
    // shared a name the lower id would win. "email" is found through an alias of row 8, "S"
    // through the windows name of row 2.
    if (style == ATTR_STYLE_ANY) {
        for (int i = 0; i < ATTRIBUTE_TYPE_COUNT; ++i) {
            const AttributeTypeInfo &row = all[i];
            const char *names[] = {row.longName, row.english, row.polish,  row.shortName, row.rfc4514, row.altShort,
                                   row.altLong,  row.windows, row.aliases[0], row.aliases[1], row.aliases[2]};
            for (const char *candidate : names)
                if (sameName(candidate, name, length)) return &row;
        }
        return findAttributeTypeByOidText(name, length);
    }
    if (style < 0 || style > 10) return nullptr;
    for (int i = 0; i < ATTRIBUTE_TYPE_COUNT; ++i)
        if (sameName(styleName(all[i], style), name, length)) return &all[i];
    return nullptr;
}

const AttributeTypeInfo *findAttributeTypeByOid(const ASNobjectId &type) {
    const AttributeTypeInfo *all = rows();
    for (int i = 0; i < ATTRIBUTE_TYPE_COUNT; ++i)
        if (all[i].oid == type) return &all[i];
    return nullptr;
}

const AttributeTypeInfo *findAttributeTypeByOidText(const char *text, int length) {
    if (!text) return nullptr;
    // The text need not end with a zero octet when a length is given, while the identifier parser
    // takes a terminated string.
    const std::string copy(text, resolvedLength(text, length));
    ASNobjectId type;
    if (type.set(copy.c_str()) != 1) return nullptr;
    return findAttributeTypeByOid(type);
}

const char *attributeTypeName(const ASNobjectId &type, int style) {
    const AttributeTypeInfo *row = findAttributeTypeByOid(type);
    return row ? styleName(*row, style) : nullptr;
}

// An id outside the table gives a default identifier instead of reading past the array.
ASNobjectId attributeTypeOid(int id) {
    if (id < 0 || id >= ATTRIBUTE_TYPE_COUNT) return ASNobjectId();
    return rows()[id].oid;
}

void typeName(AttributeValue &value, std::string &out, int style) {
    out.clear();
    if (style == ATTR_STYLE_NONE) return;
    // Style 11 has no case in styleName, so it is turned into style 7 here; only the fallback
    // below treats the two differently.
    const char *name = attributeTypeName(value.type, style == ATTR_STYLE_X500 ? 7 : style);
    if (name) {
        out = name;
        return;
    }
    value.type.toText(out);
    if (style == ATTR_STYLE_X500) out.insert(0, "OID.");
}

// Null counts as empty text whatever the length says.
bool isPrintableText(const char *text, int length) {
    length = text ? resolvedLength(text, length) : 0;
    return ASNprintableString::isValid(reinterpret_cast<const std::uint8_t *>(text), length);
}

bool isAsciiText(const char *text, int length) {
    length = text ? resolvedLength(text, length) : 0;
    for (int i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}
