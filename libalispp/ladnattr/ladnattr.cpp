/*
 * Holds the constant table of distinguished-name attribute types and the four lookups over it. A
 * lookup by index goes straight to the row at that position, while lookups by identifier object or
 * by dotted text scan the rows from the first one and stop at a match. Callers receive pointers or
 * references into static storage, so nothing has to be freed. A miss gives null, except in the
 * lookup that returns a reference, which falls back to one shared empty identifier.
 */
#include "ladnattr/ladnattr.h"

#include <cstring>
#include <iterator>

#include "libasn/asnoids.h"

namespace {

// The elements are not const pointers because the row's `aliases` field has type `const char **`,
// which could not take the address of an array of const pointers.
const char *emailAddressAliases[] = {"email", "e-mail"};
const char *serialNumberAliases[] = {"serial"};

// Returned for indexes that no row has; destroyed at process exit. Built
// just after the ASN.1 layer's constants, ahead of default-priority static
// objects, so their initialisers may already ask for it.
const ASNobjectId emptyOid __attribute__((init_priority(1001)))(0u);

}  // namespace

// Both the identifier object and its text come from the one ASN.1 name.
#define LA_DN_OID(asnName) &oids::asnName, oidtext::asnName
// Expands to two initialisers, the pointer and the count, which fill the last two fields of a row.
// The count follows the array, so a new alias needs no edit in the table: two strings in
// `emailAddressAliases` give an `aliasCount` of 2. Pass a real array, since `std::size` does not
// compile for a plain pointer.
#define LA_DN_ALIASES(array) array, static_cast<int>(std::size(array))

// Constant-initialised, so the rows are in place before any dynamic
// initialiser can read them.
constinit const LaDnAttribute laDnAttributes[LA_DN_ATTRIBUTE_COUNT] = {
    // index, oid, oidText, maxLength, name, shortName, rfcKeyword, labelEn, labelPl,
    // ldapShortName, ldapName, displayShortName, syntax, aliases, aliasCount
    {0, LA_DN_OID(countryName), 2, "countryName", "C", "C", "Country", "Kraj",
     "C", "countryName", "C", 2, nullptr, 0},
    {1, LA_DN_OID(localityName), 128, "localityName", "L", "L", "Locality", "Miejscowość",
     "L", "localityName", "L", 1, nullptr, 0},
    {2, LA_DN_OID(stateOrProvinceName), 128, "stateOrProvinceName", "ST", "ST", "State", "Województwo",
     "ST", "stateOrProvinceName", "S", 1, nullptr, 0},
    {3, LA_DN_OID(organizationName), 64, "organizationName", "O", "O", "Organization", "Organizacja",
     "O", "organizationName", "O", 1, nullptr, 0},
    {4, LA_DN_OID(organizationalUnitName), 64, "organizationalUnitName", "OU", "OU", "Organizational unit",
     "Jednostka organizacyjna", "OU", "organizationalUnitName", "OU", 1, nullptr, 0},
    {5, LA_DN_OID(commonName), 64, "commonName", "CN", "CN", "Common name", "Nazwa powszechna",
     "CN", "commonName", "CN", 1, nullptr, 0},
    {6, LA_DN_OID(title), 64, "title", "T", nullptr, "Title", "Tytuł",
     nullptr, "title", "T", 1, nullptr, 0},
    {7, LA_DN_OID(postalAddress), 150, "postalAddress", nullptr, nullptr, "Postal address", "Adres pocztowy",
     nullptr, nullptr, nullptr, 10, nullptr, 0},
    {8, LA_DN_OID(emailAddress), 128, "emailAddress", "E", nullptr, "E-mail address", "Adres e-mail",
     nullptr, "emailAddress", "E", 4, LA_DN_ALIASES(emailAddressAliases)},
    {9, LA_DN_OID(surname), 40, "surname", "SN", nullptr, "Surname", "Nazwisko",
     "SN", "surname", "SN", 1, nullptr, 0},
    {10, LA_DN_OID(givenName), 16, "givenName", "GN", nullptr, "Given name", "Imię",
     "GN", "givenName", "G", 1, nullptr, 0},
    {11, LA_DN_OID(uniqueIdentifier), 128, "uniqueIdentifier", nullptr, nullptr, "Unique identifier",
     "Unikalny identyfikator", nullptr, "x500UniqueIdentifier", nullptr, 8, nullptr, 0},
    {12, LA_DN_OID(serialNumber), 64, "serialNumber", "SERIALNUMBER", nullptr, "Serial number", "Numer seryjny",
     nullptr, "serialNumber", "SERIALNUMBER", 2, LA_DN_ALIASES(serialNumberAliases)},
    {13, LA_DN_OID(description), 128, "description", nullptr, nullptr, "Description", "Opis",
     nullptr, "description", "Description", 1, nullptr, 0},
    {14, LA_DN_OID(telephoneNumber), 32, "phone", "PHONE", nullptr, "Phone number", "Numer telefonu",
     nullptr, nullptr, "Phone", 2, nullptr, 0},
    {15, LA_DN_OID(internationalISDNNumber), 32, "ISDNPhone", nullptr, nullptr, "ISDN phone number",
     "Numer telefonu ISDN", nullptr, nullptr, nullptr, 6, nullptr, 0},
    {16, LA_DN_OID(domainComponent), 128, "domainComponent", "DC", "DC", "Domain component", "Nazwa domeny",
     "DC", "domainComponent", "DC", 4, nullptr, 0},
    {17, LA_DN_OID(pseudonym), 128, "pseudonym", nullptr, nullptr, "Pseudonym", "Pseudonim",
     nullptr, "pseudonym", nullptr, 1, nullptr, 0},
    {18, LA_DN_OID(streetAddress), 128, "streetAddress", "STREET", "STREET", "Street address", "Adres ulicy",
     nullptr, "streetAddress", "STREET", 1, nullptr, 0},
    {19, LA_DN_OID(unstructuredName), 0, "unstructuredName", nullptr, nullptr, "Unstructured name",
     "Nazwa bez struktury", nullptr, "unstructuredName", "Unstructured Name", 9, nullptr, 0},
    {20, LA_DN_OID(unstructuredAddress), 0, "unstructuredAddress", nullptr, nullptr, "Unstructured address",
     "Adres bez struktury", nullptr, "unstructuredAddress", "Unstructured Addresss", 1, nullptr, 0},
    {21, LA_DN_OID(userId), 0, "userId", "UID", "UID", "User identifier", "Identyfikator użytkownika",
     "UID", "userId", nullptr, 1, nullptr, 0},
    {22, LA_DN_OID(rfc822Mailbox), 0, "mail", "MAIL", nullptr, "Mail", "Adres poczty e-mail",
     "mail", "rfc822Mailbox", nullptr, 4, nullptr, 0},
    {23, LA_DN_OID(dnQualifier), 0, "dnQualifier", nullptr, nullptr, "DN qualifier", "Kwalifikator DN",
     nullptr, "dnQualifier", "dnQualifier", 2, nullptr, 0},
    {24, LA_DN_OID(organizationIdentifier), 128, "organizationIdentifier", "OI", nullptr,
     "organization identifier", "identyfikator organizacji", nullptr, nullptr, nullptr, 1, nullptr, 0},
};

#undef LA_DN_ALIASES
#undef LA_DN_OID

// Relies on each row standing at the position its `index` field states; a row inserted in the
// middle would shift the meaning of the indexes after it. With 25 rows, 0 to 24 are valid, and -1
// or 25 gives null.
const LaDnAttribute *laDnAttributeByIndex(int index) {
    if (index < 0 || index >= LA_DN_ATTRIBUTE_COUNT) return nullptr;
    return &laDnAttributes[index];
}

// A reference cannot be null, so an index outside the table yields `emptyOid`, the same object on
// each such call. Callers can therefore recognise a miss by address or by the identifier's zero
// length.
const ASNobjectId &laDnAttributeOid(int index) {
    const LaDnAttribute *row = laDnAttributeByIndex(index);
    return row ? *row->oid : emptyOid;
}

// Compares identifier values, not addresses, so an identifier parsed from elsewhere finds its row
// too. The scan reads the objects that the rows point to, so those constants must already be
// constructed; having the rows themselves in place is not enough.
const LaDnAttribute *laDnAttributeByOid(const ASNobjectId &oid) {
    for (const LaDnAttribute &row : laDnAttributes)
        if (*row.oid == oid) return &row;
    return nullptr;
}

const LaDnAttribute *laDnAttributeByOidText(const char *text) {
    // `strcmp` must not be given a null pointer, so null is answered before the scan.
    if (!text) return nullptr;
    for (const LaDnAttribute &row : laDnAttributes)
        if (std::strcmp(row.oidText, text) == 0) return &row;
    return nullptr;
}
