/*
 * Checks the attribute table field by field against a second, hand-written copy of its contents,
 * then exercises the lookups with hits, near misses and out-of-range input. Because the expected
 * rows are spelled out here instead of being derived from the table, a change to a row has to be
 * made in both places. The last test runs in a child process, since it is about what happens while
 * a process exits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "ladnattr/ladnattr.h"
#include "libasn/asnoids.h"

namespace {

// The fields stand in a different order from those of `LaDnAttribute`: `syntax` follows
// `maxLength`, and the labels come last. Values cannot be copied across from a table row without
// reordering them. Index and aliases are absent because the tests check them separately.
struct ExpectedRow {
    const ASNobjectId *oid;
    const char *oidText;
    unsigned int maxLength;
    int syntax;
    const char *name;
    const char *shortName;
    const char *rfcKeyword;
    const char *ldapShortName;
    const char *ldapName;
    const char *displayShortName;
    const char *labelEn;
    const char *labelPl;
};

// Keeps the absent names in the rows below short.
const char *const N = nullptr;

// The position of a row is its expected index, so the order matters as much as the contents.
const ExpectedRow kExpected[LA_DN_ATTRIBUTE_COUNT] = {
    {&oids::countryName, "2.5.4.6", 2, 2, "countryName", "C", "C", "C", "countryName", "C", "Country", "Kraj"},
    {&oids::localityName, "2.5.4.7", 128, 1, "localityName", "L", "L", "L", "localityName", "L", "Locality",
     "Miejscowość"},
    {&oids::stateOrProvinceName, "2.5.4.8", 128, 1, "stateOrProvinceName", "ST", "ST", "ST",
     "stateOrProvinceName", "S", "State", "Województwo"},
    {&oids::organizationName, "2.5.4.10", 64, 1, "organizationName", "O", "O", "O", "organizationName", "O",
     "Organization", "Organizacja"},
    {&oids::organizationalUnitName, "2.5.4.11", 64, 1, "organizationalUnitName", "OU", "OU", "OU",
     "organizationalUnitName", "OU", "Organizational unit", "Jednostka organizacyjna"},
    {&oids::commonName, "2.5.4.3", 64, 1, "commonName", "CN", "CN", "CN", "commonName", "CN", "Common name",
     "Nazwa powszechna"},
    {&oids::title, "2.5.4.12", 64, 1, "title", "T", N, N, "title", "T", "Title", "Tytuł"},
    {&oids::postalAddress, "2.5.4.16", 150, 10, "postalAddress", N, N, N, N, N, "Postal address",
     "Adres pocztowy"},
    {&oids::emailAddress, "1.2.840.113549.1.9.1", 128, 4, "emailAddress", "E", N, N, "emailAddress", "E",
     "E-mail address", "Adres e-mail"},
    {&oids::surname, "2.5.4.4", 40, 1, "surname", "SN", N, "SN", "surname", "SN", "Surname", "Nazwisko"},
    {&oids::givenName, "2.5.4.42", 16, 1, "givenName", "GN", N, "GN", "givenName", "G", "Given name", "Imię"},
    {&oids::uniqueIdentifier, "2.5.4.45", 128, 8, "uniqueIdentifier", N, N, N, "x500UniqueIdentifier", N,
     "Unique identifier", "Unikalny identyfikator"},
    {&oids::serialNumber, "2.5.4.5", 64, 2, "serialNumber", "SERIALNUMBER", N, N, "serialNumber",
     "SERIALNUMBER", "Serial number", "Numer seryjny"},
    {&oids::description, "2.5.4.13", 128, 1, "description", N, N, N, "description", "Description",
     "Description", "Opis"},
    {&oids::telephoneNumber, "2.5.4.20", 32, 2, "phone", "PHONE", N, N, N, "Phone", "Phone number",
     "Numer telefonu"},
    {&oids::internationalISDNNumber, "2.5.4.25", 32, 6, "ISDNPhone", N, N, N, N, N, "ISDN phone number",
     "Numer telefonu ISDN"},
    {&oids::domainComponent, "0.9.2342.19200300.100.1.25", 128, 4, "domainComponent", "DC", "DC", "DC",
     "domainComponent", "DC", "Domain component", "Nazwa domeny"},
    {&oids::pseudonym, "2.5.4.65", 128, 1, "pseudonym", N, N, N, "pseudonym", N, "Pseudonym", "Pseudonim"},
    {&oids::streetAddress, "2.5.4.9", 128, 1, "streetAddress", "STREET", "STREET", N, "streetAddress", "STREET",
     "Street address", "Adres ulicy"},
    {&oids::unstructuredName, "1.2.840.113549.1.9.2", 0, 9, "unstructuredName", N, N, N, "unstructuredName",
     "Unstructured Name", "Unstructured name", "Nazwa bez struktury"},
    {&oids::unstructuredAddress, "1.2.840.113549.1.9.8", 0, 1, "unstructuredAddress", N, N, N,
     "unstructuredAddress", "Unstructured Addresss", "Unstructured address", "Adres bez struktury"},
    {&oids::userId, "0.9.2342.19200300.100.1.1", 0, 1, "userId", "UID", "UID", "UID", "userId", N,
     "User identifier", "Identyfikator użytkownika"},
    {&oids::rfc822Mailbox, "0.9.2342.19200300.100.1.3", 0, 4, "mail", "MAIL", N, "mail", "rfc822Mailbox", N,
     "Mail", "Adres poczty e-mail"},
    {&oids::dnQualifier, "2.5.4.46", 0, 2, "dnQualifier", N, N, N, "dnQualifier", "dnQualifier",
     "DN qualifier", "Kwalifikator DN"},
    {&oids::organizationIdentifier, "2.5.4.97", 128, 1, "organizationIdentifier", "OI", N, N, N, N,
     "organization identifier", "identyfikator organizacji"},
};

// Renders the identifier object itself, which lets a test compare its real value with the text
// stored beside it.
std::string dotted(const ASNobjectId &oid) {
    std::string text;
    oid.toText(text);
    return text;
}

TEST(DnAttributeTable, EveryRowHasItsIdentifierBoundsNamesAndLabels) {
    for (int i = 0; i < LA_DN_ATTRIBUTE_COUNT; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const LaDnAttribute &row = laDnAttributes[i];
        const ExpectedRow &want = kExpected[i];
        EXPECT_EQ(row.index, i);
        // Compares addresses: the row must point to the ASN.1 layer's own constant, and an equal
        // copy would fail.
        EXPECT_EQ(row.oid, want.oid);
        EXPECT_STREQ(row.oidText, want.oidText);
        // Ties the two forms of the identifier together. Without it, the stored text and the
        // object could disagree while each looked plausible.
        EXPECT_EQ(dotted(*row.oid), want.oidText);
        EXPECT_EQ(row.maxLength, want.maxLength);
        EXPECT_EQ(row.syntax, want.syntax);
        EXPECT_STREQ(row.name, want.name);
        // `EXPECT_STREQ` accepts two null pointers as equal and treats null as different from an
        // empty string, so the optional names need no separate null check.
        EXPECT_STREQ(row.shortName, want.shortName);
        EXPECT_STREQ(row.rfcKeyword, want.rfcKeyword);
        EXPECT_STREQ(row.ldapShortName, want.ldapShortName);
        EXPECT_STREQ(row.ldapName, want.ldapName);
        EXPECT_STREQ(row.displayShortName, want.displayShortName);
        EXPECT_STREQ(row.labelEn, want.labelEn);
        EXPECT_STREQ(row.labelPl, want.labelPl);
        EXPECT_EQ(laDnAttributeByIndex(i), &row);
        EXPECT_EQ(&laDnAttributeOid(i), row.oid);
    }
}

TEST(DnAttributeTable, OnlyEmailAddressAndSerialNumberHaveAliases) {
    for (const LaDnAttribute &row : laDnAttributes) {
        SCOPED_TRACE(row.name);
        if (row.index == 8) {
            // An assertion that ends the test, so the elements below are not read when the count
            // is wrong.
            ASSERT_EQ(row.aliasCount, 2);
            EXPECT_STREQ(row.aliases[0], "email");
            EXPECT_STREQ(row.aliases[1], "e-mail");
        } else if (row.index == 12) {
            ASSERT_EQ(row.aliasCount, 1);
            EXPECT_STREQ(row.aliases[0], "serial");
        } else {
            EXPECT_EQ(row.aliasCount, 0);
        }
    }
}

TEST(DnAttributeTable, UnknownIndexesGiveTheOneEmptyIdentifier) {
    // The count itself, 25, is the first index past the last row, the value an off-by-one bound
    // would let through.
    const ASNobjectId &empty = laDnAttributeOid(LA_DN_ATTRIBUTE_COUNT);
    EXPECT_EQ(empty.getLength(), 0);
    EXPECT_EQ(empty.getContents(), nullptr);
    EXPECT_EQ(empty.tag, TAG_OBJECT_ID);
    // Covers both sides of the range and the extremes of `int`. Comparing addresses with `empty`
    // proves that one shared object is returned, not merely equal ones.
    for (int index : {-1, LA_DN_ATTRIBUTE_COUNT + 1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(&laDnAttributeOid(index), &empty);
        EXPECT_EQ(laDnAttributeByIndex(index), nullptr);
    }
    // No row may use the fallback object, or a valid index could be mistaken for a miss.
    for (const LaDnAttribute &row : laDnAttributes) EXPECT_NE(row.oid, &empty);
}

TEST(DnAttributeTable, FindsRowsByEqualIdentifierObjects) {
    for (const ExpectedRow &want : kExpected) {
        SCOPED_TRACE(want.oidText);
        const LaDnAttribute *byConstant = laDnAttributeByOid(*want.oid);
        // Stops here on a miss, because the next check dereferences the pointer.
        ASSERT_NE(byConstant, nullptr);
        EXPECT_EQ(byConstant->oid, want.oid);
        // A separately parsed identifier of the same value finds the same row.
        const ASNobjectId parsed(want.oidText);
        EXPECT_EQ(laDnAttributeByOid(parsed), byConstant);
    }
    EXPECT_EQ(laDnAttributeByOid(oids::postalCode), nullptr);
    // A prefix shared by many rows must not match any of them.
    EXPECT_EQ(laDnAttributeByOid(ASNobjectId("2.5.4")), nullptr);
    // The result of a failed index lookup can be passed on to this lookup and still gives null.
    EXPECT_EQ(laDnAttributeByOid(laDnAttributeOid(-1)), nullptr);
}

TEST(DnAttributeTable, FindsRowsByDottedText) {
    for (const LaDnAttribute &row : laDnAttributes) {
        SCOPED_TRACE(row.oidText);
        // With a separate buffer the lookup can succeed only by comparing characters, not
        // pointers.
        const std::string copy = row.oidText;  // not the table's own pointer
        EXPECT_EQ(laDnAttributeByOidText(copy.c_str()), &row);
    }
    for (const char *text : {"2.5.4.17", "2.5.4", "2.5.4.6.0", "2.5.4.6 ", "", "countryName"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(laDnAttributeByOidText(text), nullptr);
    }
    EXPECT_EQ(laDnAttributeByOidText(nullptr), nullptr);
}

// `std::exit` runs the destructors of static objects, so a crash while the empty identifier is
// destroyed would change the child's exit status from 0. The `_Exit(2)` branch skips those
// destructors and gives a wrong length its own status.
TEST(DnAttributeTableDeathTest, ProcessExitReleasesTheEmptyIdentifierCleanly) {
    EXPECT_EXIT(
        {
            if (laDnAttributeOid(-1).getLength() != 0) std::_Exit(2);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
