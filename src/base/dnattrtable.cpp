/*
 * Translates between one-letter attribute codes, object identifiers, keywords and Polish names by
 * scanning one constant table from the top. The lookups by letter share a row search and then pick
 * a column, while the reverse lookup compares identifiers itself. Rows hold pointers to the
 * identifier objects, so a lookup that reads an identifier must run after those objects are
 * initialised.
 */
#include "src/base/dnattrtable.h"

#include "libasn/asnoids.h"

// The first match wins, so a repeated letter or identifier would hide the later row. Keep
// DN_ATTRIBUTE_ROWS equal to the rows listed: a missing one would be zero-filled, and
// dnAttrLetterFromOid would dereference its null identifier.
const DnAttributeRow dnAttributeTable[DN_ATTRIBUTE_ROWS] = {
    {'c', &oids::countryName, "C", "Kraj"},
    {'l', &oids::localityName, "L", "Miejscowość"},
    {'s', &oids::stateOrProvinceName, "ST", "Województwo"},
    {'o', &oids::organizationName, "O", "Organizacja"},
    {'u', &oids::organizationalUnitName, "OU", "Jednostka organizacyjna"},
    {'n', &oids::commonName, "CN", "Nazwa powszechna"},
    {'t', &oids::title, "T", "Tytuł"},
    {'a', &oids::postalAddress, "A", "Adres"},
    {'e', &oids::emailAddress, "Email", "E-mail"},
    {'w', &oids::surname, "SN", "Nazwisko"},
    {'i', &oids::givenName, "G", "Imię"},
    {'k', &oids::uniqueIdentifier, "UID", "Unikalny identyfikator"},
    {'r', &oids::serialNumber, "SER_NUM", "Numer seryjny"},
    {'d', &oids::description, "DESCR", "Opis"},
    {'f', &oids::telephoneNumber, "PHONE", "Numer telefonu"},
    {'m', &oids::internationalISDNNumber, "PHONE_ISDN", "Numer telefonu ISDN"},
    {'z', &oids::domainComponent, "DC", "Nazwa domeny"},
    {'y', &oids::pseudonym, "PS", "Pseudonim"},
    {'p', &oids::streetAddress, "STREET", "Adres ulicy"},
    {'x', &oids::unstructuredName, "UNSTR_NAME", "Nazwa niestrukturalna"},
    {'q', &oids::unstructuredAddress, "UNSTR_ADDR", "Adres niestrukturalny"},
    {'b', &oids::postalCode, "postalCode", "Kod pocztowy"},
    {'g', &oids::dnQualifier, "DN_QUAL", "Kwalifikator DN"},
    {'h', &oids::userId, "USER_ID", "Identyfikator użytkownika"},
    {'j', &oids::organizationIdentifier, nullptr, "Identyfikator organizacji"},
};

namespace {

const DnAttributeRow *rowOfLetter(int letter) {
    // For example 0x163 is cut to 0x63 and finds the row of 'c'.
    const char wanted = static_cast<char>(letter & 0xFF);
    for (const DnAttributeRow &row : dnAttributeTable)
        if (row.letter == wanted) return &row;
    return nullptr;
}

}  // namespace

const char *dnAttrDisplayName(int letter) {
    const DnAttributeRow *row = rowOfLetter(letter);
    return row ? row->displayName : nullptr;
}

const char *dnAttrKeywordFromLetter(int letter) {
    const DnAttributeRow *row = rowOfLetter(letter);
    // 'j' has a row without a keyword, so null here does not prove the letter unknown.
    return row ? row->keyword : nullptr;
}

int dnAttrOidFromLetter(int letter, ASNobjectId &out) {
    const DnAttributeRow *row = rowOfLetter(letter);
    if (!row) return 0;
    out = *row->oid;
    return 1;
}

int dnAttrLetterFromOid(const ASNobjectId &oid) {
    for (const DnAttributeRow &row : dnAttributeTable)
        if (*row.oid == oid) return static_cast<unsigned char>(row.letter);
    return 0;
}
