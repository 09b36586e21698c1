/*
 * Drives profiles made by createProfile through their attribute, server, proxy and clone calls,
 * and compares result codes and stored fields. Refusals come back in two ways: setAttr and getAttr
 * return a number, while calls such as addSrv and addExtKeyUsage throw OrvApiException, which
 * codeOf turns into a number so that both can be compared alike. Within a test, later steps often
 * build on values set earlier on the same profile, so the order of lines matters. The proxy tests
 * also work on the process-wide TSLManager instance and therefore put it into a known state before
 * they compare anything.
 */
#include "src/engine/orvprofile.h"

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/base/orvexception.h"
#include "src/stores/dbconfig.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/tests/buildchild.h"
#include "src/engine/tslmanager.h"

namespace {

// The flags are or-ed into the attribute number, so one id argument carries both the attribute and
// the wish to reset it.
constexpr int kDefault = ORVPROFILE_ATTR_FLAG_DEFAULT;
constexpr int kNone = ORVPROFILE_ATTR_FLAG_NONE;

// Integer attributes are checked by byte length, so the size passed has to be that of
// std::int32_t; a two-byte set of such an attribute gives 33 further down.
int setInt32(OrvProfile &p, int id, std::int32_t value) { return p.setAttr(id, &value, 4); }
// The length comes from the string, without the terminating zero. An empty string thus arrives as
// length 0 with a non-null pointer, which differs from the null, 0 pair used with the flags.
int setText(OrvProfile &p, int id, const std::string &text) {
    return p.setAttr(id, text.data(), static_cast<int>(text.size()));
}

// Gives the code of a thrown OrvApiException, or 0 when the callable returns normally. An
// exception of another type is not caught and fails the calling test.
template <class F>
int codeOf(F &&f) {
    try {
        f();
    } catch (const OrvApiException &e) {
        return e.code;
    }
    return 0;
}

TEST(ProfileModel, BuiltInExtendedKeyUsagesUnderUpperCasedNames) {
    // These are the kinds that createProfile can make; the numbers in the gaps are tried in
    // UnknownKindsAreNotMade.
    for (std::int32_t kind : {1, 3, 5, 6, 7, 8, 9}) {
        auto p = createProfile(kind);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getKind(), kind);
        EXPECT_EQ(p->getExtKeyUsageCount(), 7);
    }
    auto p = createProfile(ORVPROFILE_PKCS11);
    std::string name;
    ASNobjectId oid;
    p->getExtKeyUsage(0, name, oid);
    EXPECT_EQ(name, " LOGOWANIE KARTY INTELIGENTNEJ");  // the leading blank sorts first
    EXPECT_TRUE(oid == "1.3.6.1.4.1.311.20.2.2");
    // Upper-casing changes ASCII letters and leaves the others alone, so the ó stays small in this
    // key, as the ł does in "WłASNE" below.
    ASSERT_EQ(p->extKeyUsages.count("PODPISYWANIE ZNACZNIKóW CZASU"), 1u);

    // This name is already built in with the same identifier, so adding it again is accepted and
    // the count stays 7. The same name with another identifier is a conflict and throws 20.
    p->addExtKeyUsage("podpisywanie kodu aplikacji", "1.3.6.1.5.5.7.3.3");
    EXPECT_EQ(p->getExtKeyUsageCount(), 7);
    EXPECT_EQ(codeOf([&] { p->addExtKeyUsage("podpisywanie kodu aplikacji", "1.3.6.1.5.5.7.3.4"); }), 20);
    EXPECT_EQ(codeOf([&] { p->addExtKeyUsage("x", "not an oid"); }), 20);
    EXPECT_EQ(codeOf([&] { p->addExtKeyUsage("", "1.2.3"); }), 20);
    // Valid indexes run from 0 to the count minus one: with seven entries, 7 is the first one
    // refused.
    EXPECT_EQ(codeOf([&] { p->getExtKeyUsage(7, name, oid); }), 20);
    EXPECT_EQ(codeOf([&] { p->getExtKeyUsage(-1, name, oid); }), 20);
    p->addExtKeyUsage("Własne", "1.2.3.4");
    EXPECT_EQ(p->getExtKeyUsageCount(), 8);
    EXPECT_EQ(p->extKeyUsages.count("WłASNE"), 1u);
}

TEST(ProfileModel, UnknownKindsAreNotMade) {
    // The numbers 2 and 4 lie between valid kinds, so a range check would not do. The answer is a
    // null pointer and not an exception, and callers have to test for it.
    for (std::int32_t kind : {0, 2, 4, 10, -1}) EXPECT_EQ(createProfile(kind), nullptr) << kind;
}

// One getAttr call: kind, attribute, buffer given, size in, result, size out.
struct GetCase {
    std::int32_t kind;
    int id;
    // False passes a null pointer, which turns the call into a size query for the attributes that
    // support one.
    bool withBuffer;
    unsigned lenIn;
    int rc;
    unsigned lenOut;
};

// In these rows 33 means the call cannot be answered as made, 34 that the size given is too small,
// 37 that the value stands at its default and 38 that it is empty. The last column shows whether
// the call wrote the size: SKEY_USAGE offered eight bytes answers 0 and sets the size to 4, while
// EXTERN_SPIN offered the same leaves it at 8.
TEST(ProfileAttributes, GetConventionsOnNewProfiles) {
    const GetCase cases[] = {
        // Booleans need four bytes even for a size query and never write the size.
        {5, ORVPROFILE_ATTR_IGNORE_SFT_FILE, false, 2, 34, 2},
        {5, ORVPROFILE_ATTR_IGNORE_SFT_FILE, true, 2, 34, 2},
        {5, ORVPROFILE_ATTR_IGNORE_SFT_FILE, true, 8, 0, 8},
        // Token labels: none yet; the size is always 32. Key ids: default.
        {5, ORVPROFILE_ATTR_SKEY_TOK, true, 64, 38, 64},
        {5, ORVPROFILE_ATTR_DKEY_TOK, true, 64, 38, 64},
        {5, ORVPROFILE_ATTR_SKEY_TOK, false, 0, 0, 32},
        {5, ORVPROFILE_ATTR_SKEY_ID, true, 64, 37, 64},
        {5, ORVPROFILE_ATTR_DKEY_ID, true, 64, 37, 64},
        {5, ORVPROFILE_ATTR_SKEY_ID, false, 9, 0, 0},
        // Integers: size queries, required buffers, untouched sizes.
        {5, ORVPROFILE_ATTR_TYPE, false, 0, 0, 4},
        {5, ORVPROFILE_ATTR_SKEY_USAGE, false, 4, 33, 4},
        {5, ORVPROFILE_ATTR_SKEY_USAGE, true, 3, 34, 3},
        {5, ORVPROFILE_ATTR_SKEY_USAGE, true, 8, 0, 4},
        {5, ORVPROFILE_ATTR_EXTERN_SPIN, false, 4, 33, 4},
        {5, ORVPROFILE_ATTR_EXTERN_SPIN, true, 8, 0, 8},
        {5, ORVPROFILE_ATTR_CERT_FILTER_FIELD_TYPE, false, 7, 0, 7},
        {3, ORVPROFILE_ATTR_T23_TYPE, false, 7, 0, 7},
        {6, ORVPROFILE_ATTR_CSP_PROV_TYPE, false, 4, 33, 4},
        {6, ORVPROFILE_ATTR_CSP_OPTION, false, 4, 33, 4},
        {6, ORVPROFILE_ATTR_CSP_OPTION, true, 0, 34, 0},
        {6, ORVPROFILE_ATTR_CSP_OPTION, true, 4, 0, 1},
        // Empty values that answer 38 even to a size query.
        {5, ORVPROFILE_ATTR_READER_NAME, false, 0, 38, 0},
        {5, ORVPROFILE_ATTR_CERT_FILTER, false, 0, 38, 0},
        {5, ORVPROFILE_ATTR_SKEY_CERT, false, 0, 38, 0},
        {8, ORVPROFILE_ATTR_ZVERA_URL, false, 0, 38, 0},
        {9, ORVPROFILE_ATTR_JPELT_ID, false, 0, 38, 0},
        // The card identifier: default until set.
        {3, ORVPROFILE_ATTR_T23_CARD_ID, true, 16, 37, 16},
        // Attributes a kind does not have, and numbers that name none.
        {7, ORVPROFILE_ATTR_PKCS11_LIB, false, 0, 33, 0},
        {1, ORVPROFILE_ATTR_SKEY_TOK, false, 0, 33, 0},
        {5, 4, false, 0, 33, 0},
        {5, 58, false, 0, 33, 0},
        {5, ORVPROFILE_ATTR_NAME | kDefault, false, 0, 33, 0},
        // A negative size.
        {5, ORVPROFILE_ATTR_NAME, false, 0x80000000u, 33, 0x80000000u},
        // Database attributes: the file database is current; it has no login.
        {1, ORVPROFILE_ATTR_DB_TYPE, false, 0, 0, 7},
        {1, ORVPROFILE_ATTR_DB_LOGIN, false, 0, 33, 0},
    };
    // A new profile for each row keeps the rows independent of their order.
    for (const GetCase &c : cases) {
        auto p = createProfile(c.kind);
        // The buffer has 64 bytes whatever size the row claims, so a row with a buffer must not
        // give more than 64 as its size in. The huge negative size is therefore tried with a null
        // buffer.
        std::vector<std::uint8_t> buffer(64, 0xEE);
        unsigned len = c.lenIn;
        EXPECT_EQ(p->getAttr(c.id, c.withBuffer ? buffer.data() : nullptr, &len), c.rc) << c.kind << "/" << c.id;
        EXPECT_EQ(len, c.lenOut) << c.kind << "/" << c.id;
    }
    auto p = createProfile(ORVPROFILE_PKCS11);
    // A null size pointer is refused with 33 before it is used.
    EXPECT_EQ(p->getAttr(ORVPROFILE_ATTR_NAME, nullptr, nullptr), 33);
}

TEST(ProfileAttributes, TextsAnswerTheirSizeAndRefuseShortBuffers) {
    auto p = createProfile(ORVPROFILE_PKCS12);
    ASSERT_EQ(setText(*p, ORVPROFILE_ATTR_NAME, "abc"), 0);
    unsigned len = 0;
    EXPECT_EQ(p->getAttr(ORVPROFILE_ATTR_NAME, nullptr, &len), 0);
    EXPECT_EQ(len, 3u);
    char buffer[8] = {};
    len = 2;
    // Result 34 still reports the size needed, so len goes from 2 to 3 and a caller can retry with
    // a large enough buffer. Nothing is copied: the first byte stays 0.
    EXPECT_EQ(p->getAttr(ORVPROFILE_ATTR_NAME, buffer, &len), 34);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(buffer[0], 0);
    len = sizeof buffer;
    EXPECT_EQ(p->getAttr(ORVPROFILE_ATTR_NAME, buffer, &len), 0);
    // The text is rebuilt from the buffer and len, because the length and not a terminator marks
    // its end.
    EXPECT_EQ(std::string(buffer, len), "abc");

    // Base texts take at most 255 bytes.
    EXPECT_EQ(setText(*p, ORVPROFILE_ATTR_USER3, std::string(255, 'u')), 0);
    // Both refusals come after a good set, so reading back 255 characters shows that a refused
    // base text leaves the old value in place. Token labels behave differently, as the next test
    // shows.
    EXPECT_EQ(setText(*p, ORVPROFILE_ATTR_USER3, std::string(256, 'u')), 33);
    EXPECT_EQ(p->setAttr(ORVPROFILE_ATTR_USER3, "x", -1), 33);
    std::string text;
    EXPECT_EQ(p->getAttrString(ORVPROFILE_ATTR_USER3, text), 0);
    EXPECT_EQ(text, std::string(255, 'u'));

    // The kind number as text and back through getAttrLong.
    long kind = 0;
    EXPECT_EQ(p->getAttrLong(ORVPROFILE_ATTR_TYPE_TEXT, kind), 0);
    EXPECT_EQ(kind, 1);
    // Starts at a value that none of the texts contains, so a stored result can be told from an
    // untouched one.
    long unchanged = 42;
    ASSERT_EQ(setText(*p, ORVPROFILE_ATTR_USER1, "12abc"), 0);
    EXPECT_EQ(p->getAttrLong(ORVPROFILE_ATTR_USER1, unchanged), 0);
    // Conversion takes the leading digits and ignores the rest, so "12abc" gives 12.
    EXPECT_EQ(unchanged, 12);
    ASSERT_EQ(setText(*p, ORVPROFILE_ATTR_USER1, "abc"), 0);
    // Without a leading digit there is no number: the result is 28 and the output keeps the 12
    // from before. A number too large for long gives 28 as well.
    EXPECT_EQ(p->getAttrLong(ORVPROFILE_ATTR_USER1, unchanged), 28);
    EXPECT_EQ(unchanged, 12);
    ASSERT_EQ(setText(*p, ORVPROFILE_ATTR_USER1, "99999999999999999999999"), 0);
    EXPECT_EQ(p->getAttrLong(ORVPROFILE_ATTR_USER1, unchanged), 28);
}

TEST(ProfileAttributes, SettersAndTheirRefusals) {
    auto p11 = createProfile(ORVPROFILE_PKCS11);
    // One profile serves the whole test, and p refers into p11, which has to outlive it.
    OrvProfile &p = *p11;
    EXPECT_EQ(setInt32(p, ORVPROFILE_ATTR_TYPE, 5), 33);
    EXPECT_EQ(setText(p, ORVPROFILE_ATTR_TYPE_TEXT, "5"), 33);
    // Refused for its length of two bytes, although the first byte would be a fitting value.
    EXPECT_EQ(p.setAttr(ORVPROFILE_ATTR_ROOTS_EMPTY_PASSWORD, "\1\0", 2), 33);
    EXPECT_EQ(setInt32(p, ORVPROFILE_ATTR_ROOTS_EMPTY_PASSWORD, 1), 0);
    // Here the length is right and the value is not: 2 is neither of the two boolean values.
    EXPECT_EQ(setInt32(p, ORVPROFILE_ATTR_KEEP_SESSION_OPEN, 2), 33);
    EXPECT_EQ(setInt32(p, ORVPROFILE_ATTR_KEEP_SESSION_OPEN, 1), 0);
    EXPECT_TRUE(p.keepSessionOpen);

    // Roots file and roots registry exclude each other, also when refused.
    ASSERT_EQ(setText(p, ORVPROFILE_ATTR_ROOTS_REG, "HKLM\\roots"), 0);
    EXPECT_EQ(setText(p, ORVPROFILE_ATTR_ROOTS_FILE, std::string(256, 'f')), 33);
    EXPECT_TRUE(p.rootsReg.empty());
    ASSERT_EQ(setText(p, ORVPROFILE_ATTR_ROOTS_FILE, "/roots.p7b"), 0);
    EXPECT_EQ(setText(p, ORVPROFILE_ATTR_ROOTS_REG, "r"), 0);
    EXPECT_TRUE(p.rootsFile.empty());

    // Token label: padded to 32 with spaces, at most 32 bytes.
    EXPECT_EQ(setText(p, ORVPROFILE_ATTR_SKEY_TOK, std::string(33, 'L')), 33);
    std::vector<std::uint8_t> bytes;
    // The refused label left nothing stored, and no default flag was set, so the answer is 38 and
    // not 37.
    EXPECT_EQ(p.getAttrBytes(ORVPROFILE_ATTR_SKEY_TOK, bytes), 38);
    ASSERT_EQ(setText(p, ORVPROFILE_ATTR_SKEY_TOK, "abc"), 0);
    EXPECT_EQ(p.getAttrBytes(ORVPROFILE_ATTR_SKEY_TOK, bytes), 0);
    // Three letters and 29 spaces make up the fixed 32 bytes.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc" + std::string(29, ' '));
    // A refused set still empties the value and keeps the default flag.
    ASSERT_EQ(p.setAttr(ORVPROFILE_ATTR_DKEY_TOK | kDefault, nullptr, 0), 0);
    EXPECT_EQ(p.getAttrBytes(ORVPROFILE_ATTR_DKEY_TOK, bytes), 37);
    EXPECT_EQ(setText(p, ORVPROFILE_ATTR_DKEY_TOK, std::string(40, 'x')), 33);
    EXPECT_EQ(p.getAttrBytes(ORVPROFILE_ATTR_DKEY_TOK, bytes), 37);
    // With the none flag the two bytes passed are ignored and the earlier "abc" label is dropped,
    // so the read that follows finds an empty value.
    ASSERT_EQ(p.setAttr(ORVPROFILE_ATTR_SKEY_TOK | kNone, "zz", 2), 0);
    EXPECT_EQ(p.getAttrBytes(ORVPROFILE_ATTR_SKEY_TOK, bytes), 38);
    // Key identifiers take any length.
    ASSERT_EQ(p.setAttr(ORVPROFILE_ATTR_SKEY_ID, "\x01\x02\x03", 3), 0);
    EXPECT_EQ(p.getAttrBytes(ORVPROFILE_ATTR_SKEY_ID, bytes), 0);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));

    // Usages: a flag gives 0; the text form is decimal.
    ASSERT_EQ(setInt32(p, ORVPROFILE_ATTR_SKEY_USAGE, 7), 0);
    ASSERT_EQ(p.setAttr(ORVPROFILE_ATTR_SKEY_USAGE | kDefault, nullptr, 0), 0);
    // The cast is unchecked and relies on createProfile having made a Pkcs11Profile for this kind.
    // It reads the field itself, past the attribute layer.
    EXPECT_EQ(static_cast<Pkcs11Profile &>(p).skeyUsage, 0);
    ASSERT_EQ(setText(p, ORVPROFILE_ATTR_DKEY_USAGE_TEXT, "12"), 0);
    std::string text;
    EXPECT_EQ(p.getAttrString(ORVPROFILE_ATTR_DKEY_USAGE_TEXT, text), 0);
    EXPECT_EQ(text, "12");
    // The text form needs a number at its start: neither an empty text nor "x1" has one.
    EXPECT_EQ(p.setAttr(ORVPROFILE_ATTR_DKEY_USAGE_TEXT, "", 0), 33);
    EXPECT_EQ(setText(p, ORVPROFILE_ATTR_DKEY_USAGE_TEXT, "x1"), 33);
    // The overload taking a long sets the attribute through its text id, and the result lands in
    // the same field that the integer attribute uses.
    EXPECT_EQ(p.setAttr(ORVPROFILE_ATTR_SKEY_USAGE_TEXT, 9L), 0);
    EXPECT_EQ(static_cast<Pkcs11Profile &>(p).skeyUsage, 9);

    // Library list and first library refuse the flags.
    EXPECT_EQ(p.setAttr(ORVPROFILE_ATTR_PKCS11_LIB | kDefault, "a", 1), 33);
    EXPECT_EQ(p.setAttr(ORVPROFILE_ATTR_PKCS11_LIB_LIST | kNone, "a", 1), 33);
    // The 255-byte limit of the base texts does not hold for the library list.
    EXPECT_EQ(setText(p, ORVPROFILE_ATTR_PKCS11_LIB_LIST, std::string(1000, 'l')), 0);

    // Reader name: 1 to 64 bytes, padded to 64.
    EXPECT_EQ(setText(p, ORVPROFILE_ATTR_READER_NAME, ""), 33);
    EXPECT_EQ(setText(p, ORVPROFILE_ATTR_READER_NAME, std::string(65, 'r')), 33);
    ASSERT_EQ(setText(p, ORVPROFILE_ATTR_READER_NAME, "Reader 0"), 0);
    EXPECT_EQ(p.getAttrString(ORVPROFILE_ATTR_READER_NAME, text), 0);
    // Eight characters and 56 spaces give 64, and the padding is part of the value that callers
    // read back.
    EXPECT_EQ(text, "Reader 0" + std::string(56, ' '));

    // A flag on a base attribute names no attribute, in every kind.
    EXPECT_EQ(p.setAttr(ORVPROFILE_ATTR_NAME | kDefault, "n", 1), 33);
    auto p12 = createProfile(ORVPROFILE_PKCS12);
    EXPECT_EQ(p12->setAttr(ORVPROFILE_ATTR_PKCS12_FILE | kDefault, "a.p12", 5), 33);
    // Data and length have to agree: a null pointer with length 5 is refused, and so is a real
    // pointer with length 0.
    EXPECT_EQ(p12->setAttr(ORVPROFILE_ATTR_PKCS12_DATA, nullptr, 5), 33);
    EXPECT_EQ(p12->setAttr(ORVPROFILE_ATTR_PKCS12_DATA, "k", 0), 33);
}

TEST(ProfileAttributes, TirvaCardIdAndType) {
    auto p = createProfile(ORVPROFILE_TIRVA23);
    std::vector<std::uint8_t> id;
    EXPECT_EQ(p->getAttrBytes(ORVPROFILE_ATTR_T23_CARD_ID, id), 37);
    // The identifier has to be exactly 16 bytes; 15 are refused and the state stays at default.
    // The temporary string lives until the end of the full expression, so its data is valid during
    // the call.
    EXPECT_EQ(p->setAttr(ORVPROFILE_ATTR_T23_CARD_ID, std::string(15, 'c').data(), 15), 33);
    EXPECT_EQ(p->getAttrBytes(ORVPROFILE_ATTR_T23_CARD_ID, id), 37);
    ASSERT_EQ(p->setAttr(ORVPROFILE_ATTR_T23_CARD_ID, std::string(16, 'c').data(), 16), 0);
    EXPECT_EQ(p->getAttrBytes(ORVPROFILE_ATTR_T23_CARD_ID, id), 0);
    EXPECT_EQ(id.size(), 16u);
    unsigned len = 4;
    std::uint8_t small[4];
    // A short buffer gets 34 and the needed size, 16, as with the texts.
    EXPECT_EQ(p->getAttr(ORVPROFILE_ATTR_T23_CARD_ID, small, &len), 34);
    EXPECT_EQ(len, 16u);
    ASSERT_EQ(p->setAttr(ORVPROFILE_ATTR_T23_CARD_ID | kNone, nullptr, 0), 0);
    // The none flag moves the identifier from set to empty, which reads as 38, unlike the 37 of a
    // new profile.
    EXPECT_EQ(p->getAttrBytes(ORVPROFILE_ATTR_T23_CARD_ID, id), 38);

    // The text is reduced to 0 or 1: "0" gives 0, while "5" and "-3" both give 1.
    const std::pair<const char *, std::int32_t> texts[] = {{"0", 0}, {"5", 1}, {"-3", 1}};
    for (const auto &[text, type] : texts) {
        ASSERT_EQ(setText(*p, ORVPROFILE_ATTR_T23_TYPE_TEXT, text), 0) << text;
        EXPECT_EQ(static_cast<Tirva23Profile &>(*p).t23Type, type) << text;
    }
    // Puts the type at 0 first, so that the 1 set by the default flag shows as a change.
    ASSERT_EQ(setInt32(*p, ORVPROFILE_ATTR_T23_TYPE, 0), 0);
    ASSERT_EQ(p->setAttr(ORVPROFILE_ATTR_T23_TYPE | kDefault, nullptr, 0), 0);
    EXPECT_EQ(static_cast<Tirva23Profile &>(*p).t23Type, 1);
}

TEST(ProfileAttributes, DatabaseAttributesGoToTheDatabaseConfiguration) {
    auto p = createProfile(ORVPROFILE_MEMORY);
    std::string text;
    EXPECT_EQ(p->getAttrString(ORVPROFILE_ATTR_DB_TYPE, text), 0);
    // These seven characters are the size that the DB_TYPE row of the table above expects.
    EXPECT_EQ(text, "orvalis");
    ASSERT_EQ(setText(*p, ORVPROFILE_ATTR_DB, "/var/db"), 0);
    EXPECT_EQ(p->getAttrString(ORVPROFILE_ATTR_DB, text), 0);
    EXPECT_EQ(text, "/var/db");
    ASSERT_EQ(setText(*p, ORVPROFILE_ATTR_DB_TYPE, "W PAMIECI"), 0);
    EXPECT_EQ(p->getAttrString(ORVPROFILE_ATTR_DB_TYPE, text), 0);
    // The type is recognised without regard to letter case and reads back in small letters.
    EXPECT_EQ(text, "w pamieci");
    // Which database attributes exist depends on the current type: the path answered "/var/db"
    // under the file database and gives 33 after the switch.
    EXPECT_EQ(p->getAttrString(ORVPROFILE_ATTR_DB, text), 33);
    EXPECT_EQ(setText(*p, ORVPROFILE_ATTR_DB_PASS, "x"), 33);
    EXPECT_EQ(setText(*p, ORVPROFILE_ATTR_DB_TYPE, "oracle"), 33);
}

// Fills in name, type and address and leaves the other fields as ServerEntry makes them. The
// default address has a scheme because addSrv refuses one without it.
ServerEntry entry(const std::string &name, std::int32_t type = 2, const std::string &url = "http://crl.example/") {
    ServerEntry e;
    e.name = name;
    e.type = type;
    e.url = url;
    return e;
}

TEST(ProfileServers, NamesAndSequenceNumbers) {
    auto p = createProfile(ORVPROFILE_PKCS11);
    p->addSrv(entry("first"));
    p->addSrv(entry("second"));
    p->addSrv(entry("third"));
    // Names are compared without regard to case, so this clashes with "second" and throws 152, and
    // the map keeps its three entries.
    EXPECT_EQ(codeOf([&] { p->addSrv(entry("SeCoNd")); }), 152);
    EXPECT_EQ(p->servers.size(), 3u);
    // Numbering starts at 1, and the name is stored in capitals whatever the caller wrote.
    EXPECT_EQ(p->servers.at(2).name, "SECOND");
    p->delSrv("Second");
    // Deleting a name that is no longer there is an error, 168, and not a silent success.
    EXPECT_EQ(codeOf([&] { p->delSrv("second"); }), 168);
    p->addSrv(entry("fourth"));
    // After the deletion the numbers 1 and 3 are left; the new server gets 4, and the gap at 2 is
    // not filled.
    EXPECT_EQ(p->servers.rbegin()->first, 4);
    EXPECT_EQ(p->servers.rbegin()->second.name, "FOURTH");
    // A bad URL is refused before anything is stored.
    EXPECT_EQ(codeOf([&] { p->addSrv(entry("bad", 2, "crl.example")); }), 20);
    EXPECT_EQ(p->servers.size(), 3u);

    ServerEntry found;
    EXPECT_TRUE(p->getSrvByName("third", found));
    EXPECT_EQ(found.name, "THIRD");
    EXPECT_FALSE(p->getSrvByName("none", found));
    // A null name counts as not found and does not throw.
    EXPECT_FALSE(p->getSrvByName(nullptr, found));
}

TEST(ProfileServers, IteratorAndCollection) {
    auto p = createProfile(ORVPROFILE_PKCS12);
    // Writes to the map directly, bypassing addSrv, to choose the numbers and to insert them out
    // of order.
    p->servers[3] = entry("C", 2);
    p->servers[1] = entry("A", 1);
    p->servers[2] = entry("B", 2);
    p->servers[2].caDn = "CN=CA";
    int count = -1;
    ServerIterator *raw = nullptr;
    // The count covers the servers of type 2, here B and C. The iterator comes back as a raw
    // pointer that the caller owns, hence the unique_ptr right after.
    p->getServerIterator(2, nullptr, &count, &raw);
    std::unique_ptr<ServerIterator> iterator(raw);
    ASSERT_NE(iterator, nullptr);
    EXPECT_EQ(count, 2);
    ServerEntry out;
    iterator->next(out);
    // Servers come in order of their number, not of insertion: B has 2 and C has 3.
    EXPECT_EQ(out.name, "B");
    iterator->next(out);
    EXPECT_EQ(out.name, "C");
    // There is no end marker: asking past the last server throws 20, so callers have to go by the
    // count.
    EXPECT_EQ(codeOf([&] { iterator->next(out); }), 20);
    // A null iterator pointer asks for the count alone.
    p->getServerIterator(4, nullptr, &count, nullptr);
    EXPECT_EQ(count, 0);

    std::map<std::int32_t, ServerEntry> collected;
    // Uses the number of a server that will be collected, to show that the old entry under it
    // gives way to B.
    collected[2] = entry("stale", 2);
    p->collectServers("CN=CA", 2, collected);
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_EQ(collected.at(2).name, "B");
    p->collectServers("", 2, collected);
    EXPECT_EQ(collected.size(), 2u);
}

TEST(ProfileModel, TagMarksLiveProfiles) {
    auto p = createProfile(ORVPROFILE_CSP);
    EXPECT_TRUE(p->isValid());
    for (std::size_t i = 0; i < OrvProfile::kTagLength; ++i) {
        auto q = createProfile(ORVPROFILE_CSP);
        // Flips one bit at one position of a fresh profile, so the loop shows that isValid looks
        // at every byte of the tag.
        q->tag[i] ^= 0x20;
        EXPECT_FALSE(q->isValid()) << i;
    }
}

// Sets fields to values that differ from those of a new profile, clones it, and checks two groups:
// fields that must arrive in the copy and fields that must come out empty. A field added to a
// profile belongs to one of these groups, and this test is the place to pin it down.
TEST(ProfileModel, CopyTakesTheKindAndBaseButNotTheMemoryOnlyParts) {
    auto source = createProfile(ORVPROFILE_PKCS11);
    auto &s = static_cast<Pkcs11Profile &>(*source);
    s.name = "Karta";
    s.pkcs11LibraryList = "/a.so;/b.so";
    s.skeyTok.assign(32, 'T');
    s.skeyIdDefault = false;
    s.externDPin = 3;
    s.rootsFile = "/roots";
    s.servers[4] = entry("S");
    s.proxyAddress = "proxy";
    s.proxyPassword = "pw";
    s.useSystemProxySettings = false;
    s.proxyBypass = "*.local";
    s.userId = "user";
    s.user[5] = "six";
    s.jPeltAddress = "https://seal.example";
    s.addExtKeyUsage("Własne", "1.2.3.4");
    // The database type goes through setAttr because it is held by the database configuration,
    // which the clone has to carry over as well.
    ASSERT_EQ(setText(s, ORVPROFILE_ATTR_DB_TYPE, "w pamieci"), 0);

    auto copy = cloneProfile(*source);
    ASSERT_NE(copy, nullptr);
    auto &c = static_cast<Pkcs11Profile &>(*copy);
    EXPECT_EQ(c.name, "Karta");
    EXPECT_EQ(c.pkcs11LibraryList, "/a.so;/b.so");
    EXPECT_EQ(c.skeyTok, s.skeyTok);
    EXPECT_FALSE(c.skeyIdDefault);
    EXPECT_EQ(c.externDPin, 3);
    EXPECT_EQ(c.rootsFile, "/roots");
    EXPECT_EQ(c.servers.at(4).name, "S");
    EXPECT_EQ(c.proxyAddress, "proxy");
    EXPECT_EQ(c.proxyPassword, "pw");
    EXPECT_FALSE(c.useSystemProxySettings);
    // Seven built-in usages and the one added above.
    EXPECT_EQ(c.getExtKeyUsageCount(), 8);
    EXPECT_TRUE(c.isValid());
    std::string type;
    EXPECT_EQ(c.getAttrString(ORVPROFILE_ATTR_DB_TYPE, type), 0);
    EXPECT_EQ(type, "w pamieci");
    // From here on come the parts that a copy leaves out, although the proxy password above is
    // taken along.
    EXPECT_TRUE(c.proxyBypass.empty());
    EXPECT_TRUE(c.userId.empty());
    EXPECT_TRUE(c.user[5].empty());
    EXPECT_TRUE(c.jPeltAddress.empty());
}

TEST(ProfileModel, LibraryListPieces) {
    // Each separator starts a new piece and empty pieces are kept, so ";/a.so;;" with three
    // separators gives four pieces, and an empty text gives one empty piece.
    const std::pair<const char *, std::vector<std::string>> cases[] = {
        {"/a.so", {"/a.so"}},
        {"/a.so;/b.so", {"/a.so", "/b.so"}},
        {";/a.so;;", {"", "/a.so", "", ""}},
        {"", {""}},
    };
    for (const auto &[text, pieces] : cases) EXPECT_EQ(splitLibraryList(text), pieces) << text;
}

TEST(ProfileProxy, OwnProxyReachesTheTrustedListManager) {
    TSLManager &manager = TSLManager::instance();
    // Turns the manager's flag on first, because the instance outlives the tests and the switch to
    // false has to be visible.
    manager.setUseSystemProxySettings(true);
    auto p = createProfile(ORVPROFILE_MEMORY);
    // A non-empty address turns the system flag off in the profile and in the manager with one
    // call. The null login reaches the manager as an empty text.
    p->setProxy("proxy.example", 3128, nullptr, "pw");
    EXPECT_FALSE(p->useSystemProxySettings);
    EXPECT_FALSE(manager.getUseSystemProxySettings());
    std::string address, login, password;
    std::int32_t port = 0;
    manager.getProxy(address, port, login, password);
    EXPECT_EQ(address, "proxy.example");
    EXPECT_EQ(port, 3128);
    EXPECT_EQ(login, "");
    EXPECT_EQ(password, "pw");

    p->setUseSystemProxySettings(true);
    EXPECT_TRUE(manager.getUseSystemProxySettings());
    // An empty address leaves the system flag alone but still hands the proxy on.
    p->setProxy("", 0, "l", nullptr);
    EXPECT_TRUE(p->useSystemProxySettings);
    manager.getProxy(address, port, login, password);
    EXPECT_EQ(address, "");
    EXPECT_EQ(login, "l");
}

// What orvAddProxyAPI leaves: the profile's system flag, the trusted-list
// manager's system flag and its proxy address.
struct ProxyState {
    bool profileSystem;
    bool managerSystem;
    std::string managerAddress;
    // Compares all three members, so one EXPECT_EQ covers the whole state.
    bool operator==(const ProxyState &) const = default;
};

// Lets GoogleTest print both states in readable form when a comparison fails.
std::ostream &operator<<(std::ostream &out, const ProxyState &s) {
    return out << "{profile " << s.profileSystem << ", manager " << s.managerSystem << " \"" << s.managerAddress
               << "\"}";
}

TEST(ProfileProxy, TrustedListManagerKeptInStepByEachBuild) {
    ORV_IN_EACH_BUILD();
    struct Proxy {
        const char *address;
        int port;
        const char *login, *password;
    };
    const Proxy held{"proxy.example", 3128, "u", "p"};
    const Proxy heldWithoutLogin{"proxy.example", 3128, "", ""};
    const struct Row {
        const char *name;
        Proxy manager;  // the manager's proxy before, with its system settings on
        Proxy call;
        // The two builds differ, so a row holds a result for each. Repeating the manager's own
        // proxy turns the manager's flag off in the application but leaves it on in the module; an
        // empty address leaves the profile's flag on in the application and turns it off in the
        // module.
        ProxyState application, module;
    } rows[] = {
        {"the manager's own proxy", held, held, {false, false, "proxy.example"}, {false, true, "proxy.example"}},
        {"absent login and password as empty ones", heldWithoutLogin, {"proxy.example", 3128, nullptr, nullptr},
         {false, false, "proxy.example"}, {false, true, "proxy.example"}},
        {"an empty address that differs", held, {"", 0, nullptr, nullptr}, {true, false, ""}, {false, false, ""}},
        {"another proxy", {"old.example", 8080, "", ""}, held, {false, false, "proxy.example"},
         {false, false, "proxy.example"}},
    };
    TSLManager &manager = TSLManager::instance();
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.name) + ", " + buildchild::buildName());
        manager.setProxy(row.manager.address, row.manager.port, row.manager.login, row.manager.password);
        // Comes after setProxy so that the flag is on at the start of the row, whatever the call
        // before did to it.
        manager.setUseSystemProxySettings(true);
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        ASSERT_TRUE(profile->useSystemProxySettings);
        ASSERT_EQ(orvAddProxyAPI(profile.get(), row.call.address, row.call.port, row.call.login, row.call.password),
                  0);
        std::string address, login, password;
        std::int32_t port = 0;
        manager.getProxy(address, port, login, password);
        // Compares the state with the column that belongs to the running build.
        EXPECT_EQ((ProxyState{profile->useSystemProxySettings, manager.getUseSystemProxySettings(), address}),
                  buildchild::pick(row.application, row.module));
        // A null login is stored in the profile as an empty text.
        EXPECT_EQ(profile->proxyLogin, row.call.login ? row.call.login : "");
    }

    // A null address is refused and changes nothing.
    std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
    ASSERT_EQ(orvAddProxyAPI(profile.get(), "kept.example", 1, "u", "p"), 0);
    // Turns both flags back on after the accepted call, so that a refused call which touched
    // either of them would be noticed.
    manager.setUseSystemProxySettings(true);
    profile->useSystemProxySettings = true;
    EXPECT_EQ(orvAddProxyAPI(profile.get(), nullptr, 3128, "v", "q"), 20);
    EXPECT_EQ(profile->proxyAddress, "kept.example");
    EXPECT_EQ(profile->proxyLogin, "u");
    EXPECT_TRUE(profile->useSystemProxySettings);
    EXPECT_TRUE(manager.getUseSystemProxySettings());
    EXPECT_EQ(orvAddProxyAPI(nullptr, "a", 1, nullptr, nullptr), 20);
}

TEST(ProfileModel, RemoteSealSettingsLiveInMemory) {
    auto p = createProfile(ORVPROFILE_JPELT);
    p->setJPeltConfiguration("https://seal.example", "seal-1", "jan");
    std::string address, seal, user;
    p->getJPeltConfiguration(address, seal, user);
    // Joining the three values with bars checks them in one comparison and shows which one is off.
    EXPECT_EQ(address + "|" + seal + "|" + user, "https://seal.example|seal-1|jan");
    p->deleteJPeltConfiguration();
    p->getJPeltConfiguration(address, seal, user);
    EXPECT_EQ(address + "|" + seal + "|" + user, "||");
    // Null arguments are stored as empty texts, and the seal identifier beside them is still
    // taken.
    p->setJPeltConfiguration(nullptr, "s", nullptr);
    EXPECT_EQ(p->jPeltSealId, "s");
    EXPECT_TRUE(p->jPeltAddress.empty());
}

}  // namespace
