/*
 * Checks the translation between PKCS#11 templates and PKCS#15 attribute lists in both directions,
 * wholly in memory. Template builds the caller's side. The list builders turn it into attributes
 * that the tests look up by numeric type, and readBack takes a single attribute the other way,
 * through a caller's buffer. Most cases sit in tables whose rows carry a name or codes for the
 * failure message. Curve parameters come from OpenSSL, so that named and explicit encodings of one
 * curve can be compared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>

#include "libpkcs15/scpkcs15status.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/attributemap.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A PKCS#11 template whose values live as long as the builder.
class Template {
public:
    Template &ulong(CK_ATTRIBUTE_TYPE type, CK_ULONG value)
    {
        // The value goes in as the native bytes of a CK_ULONG, the length a well-formed numeric
        // attribute has; the malformed cases use raw() to get a different length.
        Bytes b(sizeof(value));
        std::memcpy(b.data(), &value, sizeof(value));
        return raw(type, b);
    }
    Template &boolean(CK_ATTRIBUTE_TYPE type, bool value) { return raw(type, Bytes{static_cast<std::uint8_t>(value)}); }
    Template &text(CK_ATTRIBUTE_TYPE type, const std::string &value) { return raw(type, Bytes(value.begin(), value.end())); }
    Template &raw(CK_ATTRIBUTE_TYPE type, const Bytes &value)
    {
        m_values.push_back(value);
        m_types.push_back(type);
        return *this;
    }
    // Rebuilds the array on each call, because the pointers refer to this object's own value
    // buffers. A Template copied into a table row would otherwise still point into the temporary
    // it was copied from. Adding a value afterwards calls for a new data() call.
    CK_ATTRIBUTE *data()
    {
        m_attributes.clear();
        for (std::size_t i = 0; i < m_types.size(); ++i)
            m_attributes.push_back({m_types[i], m_values[i].data(), m_values[i].size()});
        return m_attributes.data();
    }
    CK_ULONG count() const { return m_types.size(); }

private:
    std::vector<CK_ATTRIBUTE_TYPE> m_types;
    std::vector<Bytes> m_values;
    std::vector<CK_ATTRIBUTE> m_attributes;
};

std::uint32_t intOf(const SCPkcs15ObjectAttributeList &list, std::int32_t type)
{
    const SCPkcs15ObjectAttribute *a = list.Find(type);
    // This value comes back when the attribute is missing, so the caller's comparison fails with a
    // recognisable number instead of a null pointer being followed.
    std::uint32_t value = 0xDEADBEEF;
    if (a) {
        EXPECT_TRUE(a->GetInt(value));
    }
    return value;
}

Bytes valueOf(const SCPkcs15ObjectAttribute &a)
{
    std::uint32_t length = 0;
    const std::uint8_t *bytes = a.GetValue(length);
    return Bytes(bytes, bytes + length);
}

// One attribute read back through a caller's buffer of 256 bytes.
struct ReadBack {
    CK_RV rv;
    Bytes value;
    // The length as the call left it, kept apart from `value` because it can be
    // CK_UNAVAILABLE_INFORMATION, which is no size for a vector.
    CK_ULONG length;
};

ReadBack readBack(std::uint32_t classCode, const SCPkcs15ObjectAttribute &a, CK_ATTRIBUTE_TYPE type)
{
    Bytes buffer(256);
    CK_ATTRIBUTE out{type, buffer.data(), buffer.size()};
    const CK_RV rv = GetAttributeFromList(classCode, a, out);
    // An unavailable length is far above 256, so the buffer then keeps its full size; cases that
    // expect no value must look at `length` and not at `value`.
    if (out.ulValueLen <= buffer.size()) buffer.resize(out.ulValueLen);
    return {rv, buffer, out.ulValueLen};
}

constexpr std::uint32_t kRsaPrivate = P15KeyClass(P15_ALG_RSA, P15_CLASS_PRIVATE_KEY);
constexpr std::uint32_t kRsaPublic = P15KeyClass(P15_ALG_RSA, P15_CLASS_PUBLIC_KEY);
constexpr std::uint32_t kEcPrivate = P15KeyClass(P15_ALG_EC, P15_CLASS_PRIVATE_KEY);
constexpr std::uint32_t kEcPublic = P15KeyClass(P15_ALG_EC, P15_CLASS_PUBLIC_KEY);
constexpr std::uint32_t kDsaPublic = P15KeyClass(P15_ALG_DSA, P15_CLASS_PUBLIC_KEY);
// Templates asking for CKK_DH and for CKK_X9_42_DH both end at this code, so the way back can give
// only one of the two: CKK_X9_42_DH.
constexpr std::uint32_t kDhPrivate = P15KeyClass(P15_ALG_DH, P15_CLASS_PRIVATE_KEY);

TEST(AttributeTable, TypesByClass)
{
    struct Row {
        std::uint32_t classCode;
        CK_ATTRIBUTE_TYPE type;
        // Zero means the attribute is skipped and -1 that it is refused. The sign alone does not
        // tell a refusal: 0xFF000001 is a real type and is negative too once cast to 32 signed
        // bits.
        std::int32_t expected;
    } rows[] = {
        {P15_CLASS_X509, CKA_VALUE, 0x1000201},
        {P15_CLASS_X509, CKA_ID, 0x201},
        {P15_CLASS_X509, CKA_TRUSTED, 0x206},
        {kRsaPublic, CKA_TRUSTED, 0x20103},
        {kRsaPrivate, CKA_VALUE, -1},        // a private RSA key has no value to give
        {kDhPrivate, CKA_VALUE, 0},          // skipped, not refused
        {0x05010100, CKA_SIGN, 0x102},       // KEA keys use the DH column
        {0x0F030100, CKA_VALUE, 0x30101},    // every secret key kind alike
        {0x03000600, CKA_OBJECT_ID, 0x604},  // every data object kind alike
        {0x01000100, CKA_ID, 0x101},         // key of a known algorithm, any class
        {0x01000100, CKA_MODULUS, -1},
        {P15_CLASS_ANY, CKA_ID, static_cast<std::int32_t>(0xFF000001u)},
        {P15_CLASS_ANY, CKA_TOKEN, -1},
        {kEcPublic, CKA_EC_POINT, 0x20104},
        {kEcPrivate, CKA_EC_PARAMS, 0x10106},
        {kRsaPrivate, CKA_KALVEX_QUALIFIED_OBJECT, 0},
        {kRsaPrivate, 0x80001234, -1},       // unknown type
        {P15_CLASS_DATA, CKA_KEY_TYPE, -1},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it; the codes are
    // printed in hexadecimal to find the row by.
    for (const Row &row : rows)
        EXPECT_EQ(MapAttributeType(row.classCode, row.type), row.expected)
            << std::hex << row.classCode << " / " << row.type;
}

TEST(AttributeTable, ClassCodeConversions)
{
    EXPECT_EQ(ObjectClassOfCode(kRsaPrivate), CKO_PRIVATE_KEY);
    EXPECT_EQ(ObjectClassOfCode(kEcPublic), CKO_PUBLIC_KEY);
    EXPECT_EQ(ObjectClassOfCode(0x05030100), CKO_SECRET_KEY);
    EXPECT_EQ(ObjectClassOfCode(P15_CLASS_X509), CKO_CERTIFICATE);
    EXPECT_EQ(ObjectClassOfCode(0x02000600), CKO_DATA);
    EXPECT_EQ(ObjectClassOfCode(0x01000700), CK_UNAVAILABLE_INFORMATION);  // PIN objects are no PKCS#11 class
    EXPECT_EQ(KeyTypeOfCode(kDhPrivate), CKK_X9_42_DH);
    EXPECT_EQ(KeyTypeOfCode(0x0F030100), CKK_GENERIC_SECRET);
    EXPECT_EQ(KeyTypeOfCode(P15_CLASS_X509), CK_UNAVAILABLE_INFORMATION);
    // The bit of value 16 in the second argument decides: 16 | 1 gives the EC generation
    // mechanism, while 1 alone gives no mechanism for the same key.
    EXPECT_EQ(KeyGenMechanismOfCode(kEcPrivate, 16 | 1), CKM_EC_KEY_PAIR_GEN);
    EXPECT_EQ(KeyGenMechanismOfCode(kEcPrivate, 1), CK_UNAVAILABLE_INFORMATION);
}

// Class, key type and certificate type do not become separate search attributes. They are folded
// into one class pattern, stored as attribute 1, and these rows check that pattern or the reason
// why none can be made.
TEST(SearchList, ClassPatterns)
{
    struct Row {
        const char *name;
        Template templ;
        CK_RV rv;
        std::uint32_t pattern;  // 0xFFFFFFFF: no class attribute in the list
    };
    std::vector<Row> rows;
    rows.push_back({"certificate X.509", Template().ulong(CKA_CLASS, CKO_CERTIFICATE).ulong(CKA_CERTIFICATE_TYPE, CKC_X_509),
                    CKR_OK, P15_CLASS_X509});
    rows.push_back({"any certificate", Template().ulong(CKA_CLASS, CKO_CERTIFICATE), CKR_OK, P15_CLASS_CERTIFICATE});
    // RSA keys may be public or private, so the pattern fixes the algorithm and leaves the class
    // open.
    rows.push_back({"RSA keys of any class", Template().ulong(CKA_KEY_TYPE, CKK_RSA), CKR_OK, 0x01000100});
    rows.push_back({"DH as CKK_DH", Template().ulong(CKA_CLASS, CKO_PRIVATE_KEY).ulong(CKA_KEY_TYPE, CKK_DH), CKR_OK,
                    kDhPrivate});
    rows.push_back({"DH as X9.42", Template().ulong(CKA_CLASS, CKO_PRIVATE_KEY).ulong(CKA_KEY_TYPE, CKK_X9_42_DH),
                    CKR_OK, kDhPrivate});
    // AES has no code of its own here: it shares 0x0F030100, which the conversion test above reads
    // back as CKK_GENERIC_SECRET. The way back therefore loses the exact key type.
    rows.push_back({"AES secret", Template().ulong(CKA_CLASS, CKO_SECRET_KEY).ulong(CKA_KEY_TYPE, CKK_AES), CKR_OK,
                    0x0F030100});
    // DES3 exists only as a secret key, so the key type alone settles the class and the pattern is
    // complete without CKA_CLASS.
    rows.push_back({"DES3 secret without class", Template().ulong(CKA_KEY_TYPE, CKK_DES3), CKR_OK, 0x05030100});
    // Matching nothing is a result of its own, apart from the template errors below: the template
    // is well formed but asks for objects that no class pattern describes.
    rows.push_back({"hardware feature", Template().ulong(CKA_CLASS, CKO_HW_FEATURE), P15_SEARCH_MATCHES_NOTHING, 0});
    rows.push_back({"WTLS certificate", Template().ulong(CKA_CLASS, CKO_CERTIFICATE).ulong(CKA_CERTIFICATE_TYPE, CKC_WTLS),
                    P15_SEARCH_MATCHES_NOTHING, 0});
    rows.push_back({"private key of a secret type",
                    Template().ulong(CKA_CLASS, CKO_PRIVATE_KEY).ulong(CKA_KEY_TYPE, CKK_AES),
                    P15_SEARCH_MATCHES_NOTHING, 0});
    // Repeating CKA_CLASS with another value is a contradiction in the template itself, and so an
    // error rather than a search without results.
    rows.push_back({"two classes", Template().ulong(CKA_CLASS, CKO_DATA).ulong(CKA_CLASS, CKO_CERTIFICATE),
                    CKR_TEMPLATE_INCONSISTENT, 0});
    rows.push_back({"key and certificate type",
                    Template().ulong(CKA_KEY_TYPE, CKK_RSA).ulong(CKA_CERTIFICATE_TYPE, CKC_X_509),
                    CKR_TEMPLATE_INCONSISTENT, 0});
    // One byte is not a CK_ULONG, so the length is refused before the value can count.
    rows.push_back({"short class", Template().raw(CKA_CLASS, Bytes{1}), CKR_ATTRIBUTE_VALUE_INVALID, 0});
    rows.push_back({"nothing", Template(), CKR_OK, 0xFFFFFFFF});
    for (Row &row : rows) {
        SCPkcs15ObjectAttributeList list;
        EXPECT_EQ(BuildSearchList(row.templ.data(), row.templ.count(), list), row.rv) << row.name;
        // Only the return code is checked on failure; nothing is expected of what the list then
        // holds.
        if (row.rv != CKR_OK) continue;
        if (row.pattern == 0xFFFFFFFF)
            EXPECT_EQ(list.Find(1), nullptr) << row.name;
        else
            EXPECT_EQ(intOf(list, 1), row.pattern) << row.name;
    }
}

TEST(SearchList, CertificateByIdAndUnknownTypes)
{
    const Bytes id{0xA1, 0xB2, 0xC3};
    Template t;
    // Of the five entries, class and certificate type merge into one pattern, while the unknown
    // type and CKA_TOKEN are dropped without an error. With the ID that leaves the two attributes
    // counted below.
    t.ulong(CKA_CLASS, CKO_CERTIFICATE).ulong(CKA_CERTIFICATE_TYPE, CKC_X_509).raw(0x80004444, Bytes{1, 2});
    t.raw(CKA_ID, id).boolean(CKA_TOKEN, true);
    SCPkcs15ObjectAttributeList list;
    ASSERT_EQ(BuildSearchList(t.data(), t.count(), list), CKR_OK);
    EXPECT_EQ(list.GetCount(), 2);  // the class pattern and the certificate ID
    // ASSERT, because the next line dereferences the result of the same lookup.
    ASSERT_NE(list.Find(0x201), nullptr);
    EXPECT_EQ(valueOf(*list.Find(0x201)), id);
}

// Boolean attributes are bits of a shared flags attribute with a value and a mask. The mask
// records which bits the template named, so a flag set to false differs from one not mentioned.
TEST(CreationList, FlagsShareOneAttribute)
{
    Template t;
    t.ulong(CKA_CLASS, CKO_PRIVATE_KEY).boolean(CKA_SIGN, true).boolean(CKA_DECRYPT, false);
    t.boolean(CKA_PRIVATE, true).boolean(CKA_MODIFIABLE, false).boolean(CKA_TOKEN, true);
    SCPkcs15ObjectAttributeList list;
    ASSERT_EQ(BuildAttributeList(kRsaPrivate, true, t.data(), t.count(), list), CKR_OK);
    EXPECT_EQ(list.GetCount(), 3);  // class, key usage, common flags; CKA_TOKEN has no counterpart
    std::uint32_t value = 0, mask = 0;
    // CKA_SIGN is bit 4 and CKA_DECRYPT bit 2. Signing true and decrypting false give the value 4
    // and the mask 4 | 2 = 6.
    ASSERT_TRUE(list.Find(0x102)->GetFlags(&value, &mask));
    EXPECT_EQ(value, 4u);
    EXPECT_EQ(mask, 6u);
    // The common flags work alike: CKA_PRIVATE true is bit 1 and CKA_MODIFIABLE false is bit 2, so
    // the value is 1 and the mask 3.
    ASSERT_TRUE(list.Find(0x3)->GetFlags(&value, &mask));
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(mask, 3u);
    EXPECT_EQ(intOf(list, 1), kRsaPrivate);  // the class code itself, not the CK value
}

TEST(CreationList, Errors)
{
    struct Row {
        const char *name;
        Template templ;
        CK_RV rv;
    };
    std::vector<Row> rows;
    rows.push_back({"sign twice", Template().boolean(CKA_SIGN, true).boolean(CKA_SIGN, false),
                    CKR_TEMPLATE_INCONSISTENT});
    // A repeated flag is refused only when it contradicts the earlier one; the same value twice is
    // harmless.
    rows.push_back({"sign twice, same", Template().boolean(CKA_SIGN, true).boolean(CKA_SIGN, true), CKR_OK});
    rows.push_back({"two labels", Template().text(CKA_LABEL, "a").text(CKA_LABEL, "b"), CKR_TEMPLATE_INCONSISTENT});
    rows.push_back({"month 13", Template().text(CKA_START_DATE, "20241301"), CKR_ATTRIBUTE_VALUE_INVALID});
    rows.push_back({"short date", Template().text(CKA_END_DATE, "2024011"), CKR_ATTRIBUTE_VALUE_INVALID});
    rows.push_back({"two-byte boolean", Template().raw(CKA_SIGN, Bytes{1, 0}), CKR_ATTRIBUTE_VALUE_INVALID});
    rows.push_back({"value of an RSA private key", Template().raw(CKA_VALUE, Bytes{1}), CKR_ATTRIBUTE_TYPE_INVALID});
    // The unknown type comes first, yet the later conflict decides the result, so the builder has
    // to go on past an entry it does not know.
    rows.push_back({"unknown type then sign twice",
                    Template().raw(0x80001111, Bytes{}).boolean(CKA_SIGN, true).boolean(CKA_SIGN, false),
                    CKR_TEMPLATE_INCONSISTENT});
    for (Row &row : rows) {
        SCPkcs15ObjectAttributeList list;
        EXPECT_EQ(BuildAttributeList(kRsaPrivate, true, row.templ.data(), row.templ.count(), list), row.rv)
            << row.name;
    }
    // A value that could not be stored leaves no empty attribute behind.
    Template bad;
    // The bad date stands before a good label on purpose: the error is reported, the label is
    // still stored, and the date's attribute 0x106 must not be left in the list.
    bad.text(CKA_START_DATE, "20241301").text(CKA_LABEL, "key");
    SCPkcs15ObjectAttributeList list;
    EXPECT_EQ(BuildAttributeList(kRsaPrivate, true, bad.data(), bad.count(), list), CKR_ATTRIBUTE_VALUE_INVALID);
    EXPECT_EQ(list.Find(0x106), nullptr);
    EXPECT_NE(list.Find(0x2), nullptr);
}

// Every value written from a template reads back as the caller gave it.
TEST(Translation, RoundTrip)
{
    struct Row {
        const char *name;
        std::uint32_t classCode;
        CK_ATTRIBUTE_TYPE type;
        Bytes value;
    };
    CK_ULONG bits = 2048;
    // CKA_MODULUS_BITS is given and read as a native CK_ULONG, so the expected bytes are copied
    // from one and follow the platform's size and byte order.
    Bytes bitsBytes(sizeof(bits));
    std::memcpy(bitsBytes.data(), &bits, sizeof(bits));
    // Already a complete OCTET STRING: tag 04, length 03, then three bytes. It must be stored as
    // it is, not wrapped a second time.
    const Bytes ecPoint{0x04, 0x03, 0x04, 0xAB, 0xCD};
    // The values are picked for their edges: a label with a two-byte UTF-8 letter, an ID starting
    // with zero, the leap day of 2024, a DSA value whose top bit is set and so needs a padding
    // zero in DER that must be gone after reading, and an empty value.
    const Row rows[] = {
        {"label", kRsaPrivate, CKA_LABEL, Bytes{'P', 'o', 'd', 'p', 'i', 's', 0xC5, 0x82}},
        {"ID", kRsaPrivate, CKA_ID, Bytes{0, 1, 2, 3}},
        {"modulus without leading zero", kRsaPublic, CKA_MODULUS, Bytes{0xC1, 0x00, 0x07}},
        {"modulus bits", kRsaPublic, CKA_MODULUS_BITS, bitsBytes},
        {"start date", kRsaPrivate, CKA_START_DATE, Bytes{'2', '0', '2', '4', '0', '2', '2', '9'}},
        {"sign flag", kRsaPrivate, CKA_SIGN, Bytes{1}},
        {"cleared flag", kRsaPrivate, CKA_DECRYPT, Bytes{0}},
        {"trusted certificate", P15_CLASS_X509, CKA_TRUSTED, Bytes{1}},
        {"always authenticate", kRsaPrivate, CKA_ALWAYS_AUTHENTICATE, Bytes{1}},
        {"EC point as DER", kEcPublic, CKA_EC_POINT, ecPoint},
        {"DSA public value", kDsaPublic, CKA_VALUE, Bytes{0x80, 0x01, 0x02}},
        {"EC private value", kEcPrivate, CKA_VALUE, Bytes{0x7F, 0xFF}},
        {"data object value", P15_CLASS_DATA, CKA_VALUE, Bytes{}},
    };
    for (const Row &row : rows) {
        const std::int32_t type = MapAttributeType(row.classCode, row.type);
        // Zero and -1 are no attribute types, so a row the table skips or refuses stops the test
        // here instead of building an attribute from them.
        ASSERT_GT(type, 0) << row.name;
        SCPkcs15ObjectAttribute attribute(type);
        CK_ATTRIBUTE in{row.type, const_cast<std::uint8_t *>(row.value.data()), row.value.size()};
        // data() of an empty vector may or may not be null, so the pointer is set to make the row
        // always test null with length zero.
        if (row.value.empty()) in.pValue = nullptr;
        ASSERT_EQ(SetAttributeFromTemplate(row.classCode, true, in, attribute), CKR_OK) << row.name;
        const ReadBack back = readBack(row.classCode, attribute, row.type);
        EXPECT_EQ(back.rv, CKR_OK) << row.name;
        EXPECT_EQ(back.value, row.value) << row.name;
    }
}

TEST(Translation, KeyValuesAreStoredAsDer)
{
    // A bare EC point is wrapped in an OCTET STRING; a DSA value becomes an INTEGER.
    SCPkcs15ObjectAttribute ec(0x20104);
    // The first byte looks like an OCTET STRING tag, but 0xAA is no length that fits the single
    // byte after it. The three bytes are therefore taken as a bare point and get the header 04 03.
    Bytes bare{0x04, 0xAA, 0xBB};  // not one complete OCTET STRING
    CK_ATTRIBUTE a{CKA_EC_POINT, bare.data(), bare.size()};
    ASSERT_EQ(SetAttributeFromTemplate(kEcPublic, true, a, ec), CKR_OK);
    EXPECT_EQ(valueOf(ec), (Bytes{0x04, 0x03, 0x04, 0xAA, 0xBB}));
    // Reading gives the wrapped form, so a bare point does not come back byte for byte as the
    // caller passed it.
    EXPECT_EQ(readBack(kEcPublic, ec, CKA_EC_POINT).value, (Bytes{0x04, 0x03, 0x04, 0xAA, 0xBB}));

    SCPkcs15ObjectAttribute dsa(0x20104);
    Bytes y{0x80, 0x01};
    CK_ATTRIBUTE b{CKA_VALUE, y.data(), y.size()};
    ASSERT_EQ(SetAttributeFromTemplate(kDsaPublic, true, b, dsa), CKR_OK);
    // DER integers are signed: 0x80 has its top bit set, so a zero goes in front to keep the
    // number positive, and two value bytes become length 03.
    EXPECT_EQ(valueOf(dsa), (Bytes{0x02, 0x03, 0x00, 0x80, 0x01}));

    // An INTEGER needs at least one content byte, so an empty value is refused, unlike the empty
    // data object value in the round trip.
    CK_ATTRIBUTE empty{CKA_VALUE, nullptr, 0};
    EXPECT_EQ(SetAttributeFromTemplate(kDsaPublic, true, empty, dsa), CKR_ATTRIBUTE_VALUE_INVALID);
}

TEST(Translation, ReadResults)
{
    // The length column tells three outcomes apart: 0 for an attribute that is absent without
    // error, CK_UNAVAILABLE_INFORMATION for one that is refused, and 256, the caller's own buffer
    // size left untouched, when memory runs out.
    struct Row {
        const char *name;
        std::int32_t result;
        CK_RV rv;
        CK_ULONG length;
    } rows[] = {
        {"not found", SC_E_PKCS15_ATTR_NOT_FOUND, CKR_OK, 0},
        {"not extractable", SC_E_PKCS15_ATTR_UNEXTRACTABLE, CKR_ATTRIBUTE_SENSITIVE, CK_UNAVAILABLE_INFORMATION},
        {"invalid", SC_E_PKCS15_INVALID_ATTR, CKR_ATTRIBUTE_TYPE_INVALID, CK_UNAVAILABLE_INFORMATION},
        {"unsupported", SC_E_PKCS15_UNSUPPORTED_ATTR, CKR_ATTRIBUTE_TYPE_INVALID, CK_UNAVAILABLE_INFORMATION},
        {"out of memory", SC_E_NO_MEMORY, CKR_HOST_MEMORY, 256},
    };
    for (const Row &row : rows) {
        SCPkcs15ObjectAttribute attribute(0x1010105);  // private exponent
        // The result is set by hand, so each error can be tested without a real read failing.
        attribute.m_result = row.result;
        const ReadBack back = readBack(kRsaPrivate, attribute, CKA_PRIVATE_EXPONENT);
        EXPECT_EQ(back.rv, row.rv) << row.name;
        EXPECT_EQ(back.length, row.length) << row.name;
    }
    // A flag the object does not hold (outside the mask) is unavailable.
    SCPkcs15ObjectAttribute usage(0x102);
    // Value and mask are both 4, so only the signing bit is known. CKA_SIGN reads as 1, while
    // CKA_DECRYPT, bit 2, lies outside the mask; the call still returns CKR_OK for it.
    usage.SetFlagsValue(4, 4);
    EXPECT_EQ(readBack(kRsaPrivate, usage, CKA_SIGN).value, Bytes{1});
    const ReadBack decrypt = readBack(kRsaPrivate, usage, CKA_DECRYPT);
    EXPECT_EQ(decrypt.rv, CKR_OK);
    EXPECT_EQ(decrypt.length, CK_UNAVAILABLE_INFORMATION);
    // Class and key type come from the class code.
    SCPkcs15ObjectAttribute cls(1);
    const ReadBack keyType = readBack(kDhPrivate, cls, CKA_KEY_TYPE);
    CK_ULONG value = 0;
    // Has to hold before the memcpy below, which reads a whole CK_ULONG from the returned bytes.
    ASSERT_EQ(keyType.value.size(), sizeof(value));
    std::memcpy(&value, keyType.value.data(), sizeof(value));
    EXPECT_EQ(value, CKK_X9_42_DH);
}

// One call returns one code for several entries, so the errors need a ranking: sensitive goes
// before an invalid type, and an invalid type before a buffer that is too small. The three calls
// below remove the strongest error each time to uncover the next.
TEST(Translation, CopyOutPrecedenceAndBufferSizes)
{
    SCPkcs15ObjectAttributeList list;
    list.NewAttribute(0x2)->SetString("label");
    list.NewAttribute(0x1010105)->m_result = SC_E_PKCS15_ATTR_UNEXTRACTABLE;
    // Two bytes cannot hold the five of "label", which causes the buffer error.
    Bytes small(2), unknown(4), value(8);
    CK_ATTRIBUTE templ[] = {
        {CKA_LABEL, small.data(), small.size()},
        {CKA_VALUE, value.data(), value.size()},  // not valid for an RSA private key
        {CKA_PRIVATE_EXPONENT, value.data(), value.size()},
        {CKA_TOKEN, value.data(), value.size()},  // computed by the token, left alone
        {CKA_MODULUS, nullptr, 0},                // not in the list
    };
    // Every entry is still processed after a failure, so each length below has its own outcome,
    // whatever the common return code says.
    EXPECT_EQ(CopyAttributesOut(kRsaPrivate, list, templ, 5), CKR_ATTRIBUTE_SENSITIVE);
    EXPECT_EQ(templ[0].ulValueLen, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(templ[1].ulValueLen, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(templ[2].ulValueLen, CK_UNAVAILABLE_INFORMATION);
    // The length is still the 8 that went in, which shows that the entry was passed over and not
    // marked unavailable.
    EXPECT_EQ(templ[3].ulValueLen, value.size());
    EXPECT_EQ(templ[4].ulValueLen, CK_UNAVAILABLE_INFORMATION);

    CK_ATTRIBUTE two[] = {{CKA_LABEL, small.data(), small.size()}, {CKA_VALUE, nullptr, 0}};
    EXPECT_EQ(CopyAttributesOut(kRsaPrivate, list, two, 2), CKR_ATTRIBUTE_TYPE_INVALID);
    CK_ATTRIBUTE one[] = {{CKA_LABEL, small.data(), small.size()}};
    EXPECT_EQ(CopyAttributesOut(kRsaPrivate, list, one, 1), CKR_BUFFER_TOO_SMALL);
    // A null pointer asks for the length only: 5 comes back and the size of the buffer is no
    // issue.
    CK_ATTRIBUTE length[] = {{CKA_LABEL, nullptr, 0}};
    EXPECT_EQ(CopyAttributesOut(kRsaPrivate, list, length, 1), CKR_OK);
    EXPECT_EQ(length[0].ulValueLen, 5u);

    // The known type keeps its length of 0, while the unknown one has its 7 overwritten; no
    // attribute list takes part.
    CK_ATTRIBUTE marks[] = {{CKA_LABEL, nullptr, 0}, {0x80005555, nullptr, 7}};
    EXPECT_EQ(MarkUnknownAttributes(marks, 2), CKR_ATTRIBUTE_TYPE_INVALID);
    EXPECT_EQ(marks[0].ulValueLen, 0u);
    EXPECT_EQ(marks[1].ulValueLen, CK_UNAVAILABLE_INFORMATION);
}

// DER parameters of a curve, written either as its identifier or as the full set of numbers. The
// result is empty when the encoding fails, and callers check for that or compare against it.
Bytes curveParameters(int nid, bool explicitForm)
{
    EC_GROUP *group = EC_GROUP_new_by_curve_name(nid);
    EC_GROUP_set_asn1_flag(group, explicitForm ? OPENSSL_EC_EXPLICIT_CURVE : OPENSSL_EC_NAMED_CURVE);
    unsigned char *der = nullptr;
    // With a null output pointer OpenSSL allocates the buffer itself, so it has to be freed with
    // OPENSSL_free once the bytes are copied.
    const int length = i2d_ECPKParameters(group, &der);
    Bytes out(der, der + (length > 0 ? length : 0));
    OPENSSL_free(der);
    EC_GROUP_free(group);
    return out;
}

TEST(Translation, ExplicitCurveParametersReadAsNamedCurve)
{
    for (int nid : {NID_X9_62_prime256v1, NID_secp384r1}) {
        const Bytes named = curveParameters(nid, false);
        const Bytes explicitForm = curveParameters(nid, true);
        ASSERT_FALSE(named.empty());
        // Shows that the two encodings really differ; if both were the named form, the loop below
        // would prove nothing about the conversion.
        ASSERT_GT(explicitForm.size(), named.size());
        // The named form must come through unchanged and the explicit one be replaced by the named
        // one, so both are compared with `named`.
        for (const Bytes *stored : {&named, &explicitForm}) {
            SCPkcs15ObjectAttribute params(0x20107);
            params.SetData(stored->data(), static_cast<std::uint32_t>(stored->size()));
            EXPECT_EQ(readBack(kEcPublic, params, CKA_EC_PARAMS).value, named) << OBJ_nid2sn(nid);
        }
    }
    // Parameters that decode to nothing known are given back as stored.
    const Bytes junk{0x30, 0x03, 0x02, 0x01, 0x05};
    SCPkcs15ObjectAttribute params(0x10106);
    params.SetData(junk.data(), static_cast<std::uint32_t>(junk.size()));
    EXPECT_EQ(readBack(kEcPrivate, params, CKA_EC_PARAMS).value, junk);
}

// The size is given in the public template alone, yet the private key needs it too, so the split
// copies it under the private key's own attribute type.
TEST(KeyPairTemplates, RsaModulusBitsGoToBothLists)
{
    Template pub;
    pub.ulong(CKA_MODULUS_BITS, 2048);
    Template prv;
    SCPkcs15ObjectAttributeList privateList, publicList;
    ASSERT_EQ(SplitKeyPairTemplates(CKM_RSA_PKCS_KEY_PAIR_GEN, prv.data(), prv.count(), pub.data(), pub.count(),
                                    privateList, publicList),
              CKR_OK);
    // Two each: the class code, added although neither template names a class, and the modulus
    // size.
    ASSERT_EQ(publicList.GetCount(), 2);
    ASSERT_EQ(privateList.GetCount(), 2);
    EXPECT_EQ(intOf(publicList, 0x01020101), 2048u);
    EXPECT_EQ(intOf(publicList, 1), kRsaPublic);
    EXPECT_EQ(intOf(privateList, 0x01010101), 2048u);
    EXPECT_EQ(intOf(privateList, 1), kRsaPrivate);
}

TEST(KeyPairTemplates, EcAndErrors)
{
    const Bytes p256 = curveParameters(NID_X9_62_prime256v1, false);
    Template pub;
    // The curve also stands only in the public template; it must reach the private list as 0x10106
    // and the public one as 0x20107.
    pub.raw(CKA_EC_PARAMS, p256).boolean(CKA_VERIFY, true);
    Template prv;
    prv.ulong(CKA_CLASS, CKO_PRIVATE_KEY).text(CKA_LABEL, "k").boolean(CKA_SIGN, true).raw(CKA_ID, Bytes{7});
    SCPkcs15ObjectAttributeList privateList, publicList;
    ASSERT_EQ(SplitKeyPairTemplates(CKM_EC_KEY_PAIR_GEN, prv.data(), prv.count(), pub.data(), pub.count(), privateList,
                                    publicList),
              CKR_OK);
    ASSERT_NE(privateList.Find(0x10106), nullptr);
    EXPECT_EQ(valueOf(*privateList.Find(0x10106)), p256);
    EXPECT_EQ(valueOf(*publicList.Find(0x20107)), p256);
    EXPECT_EQ(intOf(privateList, 1), kEcPrivate);
    EXPECT_NE(privateList.Find(0x101), nullptr);

    struct Row {
        const char *name;
        CK_MECHANISM_TYPE mechanism;
        Template prv;
        Template pub;
        CK_RV rv;
    };
    std::vector<Row> rows;
    // A real RSA mechanism, but one that uses keys and does not generate a pair, so it is refused
    // whatever the templates say.
    rows.push_back({"not a generation", CKM_RSA_PKCS, Template(), Template(), CKR_MECHANISM_INVALID});
    rows.push_back({"key types differ", CKM_RSA_PKCS_KEY_PAIR_GEN, Template().ulong(CKA_KEY_TYPE, CKK_RSA),
                    Template().ulong(CKA_KEY_TYPE, CKK_EC), CKR_TEMPLATE_INCONSISTENT});
    // A single key type is enough for a conflict, because the mechanism already fixes the
    // algorithm of both keys.
    rows.push_back({"key type against the mechanism", CKM_RSA_PKCS_KEY_PAIR_GEN, Template(),
                    Template().ulong(CKA_KEY_TYPE, CKK_EC), CKR_TEMPLATE_INCONSISTENT});
    rows.push_back({"public class in the private template", CKM_RSA_PKCS_KEY_PAIR_GEN,
                    Template().ulong(CKA_CLASS, CKO_PUBLIC_KEY), Template(), CKR_TEMPLATE_INCONSISTENT});
    // The byte 3 is the number of CKO_PRIVATE_KEY, the right class here, so it is the length alone
    // that makes it invalid.
    rows.push_back({"malformed class", CKM_RSA_PKCS_KEY_PAIR_GEN, Template().raw(CKA_CLASS, Bytes{3}), Template(),
                    CKR_ATTRIBUTE_VALUE_INVALID});
    // 30 February: the day is checked against its month, not merely against 31.
    rows.push_back({"bad date", CKM_RSA_PKCS_KEY_PAIR_GEN, Template().text(CKA_START_DATE, "20240230"), Template(),
                    CKR_ATTRIBUTE_VALUE_INVALID});
    for (Row &row : rows) {
        // New lists for each row, so attributes left by one case cannot affect the next.
        SCPkcs15ObjectAttributeList a, b;
        EXPECT_EQ(SplitKeyPairTemplates(row.mechanism, row.prv.data(), row.prv.count(), row.pub.data(),
                                        row.pub.count(), a, b),
                  row.rv)
            << row.name;
    }
}

}  // namespace
