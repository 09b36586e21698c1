#include "libpkcs15/objectattr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "libasn/asnany.h"
#include "libasn/asnexpl.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libpkcs15/asnpkcs15path.h"
#include "pkcs15test.h"

namespace {

using namespace pkcs15test;
using Attr = SCPkcs15ObjectAttribute;

// Attribute types of each store type.
constexpr std::int32_t kClass = 0x00000001;
constexpr std::int32_t kLabel = 0x00000002;
constexpr std::int32_t kObjectFlags = 0x00000003;
constexpr std::int32_t kAuthId = 0x00000004;
constexpr std::int32_t kUserConsent = 0x00000005;
constexpr std::int32_t kNative = 0x00000103;
constexpr std::int32_t kStartDate = 0x00000106;
constexpr std::int32_t kKeyLength = 0x00010104;
constexpr std::int32_t kModulus = 0x01010103;
constexpr std::int32_t kSubject = 0x00020101;
constexpr std::int32_t kSubjectKeyId = 0x00000281;  // in no row of the table

std::string valueHex(const Attr &attribute) {
    std::uint32_t length = 0;
    const std::uint8_t *value = attribute.GetData(length);
    return value ? toHex(value, length) : "none";
}

std::string assertion(const std::string &expression) { return "Assertion " + expression + " failed in objectattr:"; }

template <class F>
void expectAssertion(const std::string &expression, F &&f) {
    const std::string text = asntest::assertionText(std::forward<F>(f));
    EXPECT_EQ(text.rfind(assertion(expression), 0), 0u) << text;
}

TEST(ObjectAttribute, StoreTypes) {
    const struct {
        std::uint32_t type;
        std::int32_t storeType;
    } cases[] = {
        {0x00020104, Attr::asnder}, {0x00000281, Attr::none},     {0, Attr::none},
        {0xFF00002B, Attr::bigint}, {0x00000001, Attr::integer},  {0x00000002, Attr::string},
        {0x00000003, Attr::flags},  {0x00000103, Attr::boolean},  {0x00000106, Attr::date},
        {0x01000708, Attr::date},   {0x01020102, Attr::flags},    {0x00010196, Attr::asnder},
        {0xFF000001, Attr::binary}, {0x00030102, Attr::integer},  {0x12345678, Attr::none},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GetStoreTypeForAttribute(static_cast<std::int32_t>(c.type)), c.storeType) << std::hex << c.type;
        Attr attribute(static_cast<std::int32_t>(c.type));
        EXPECT_EQ(attribute.GetStoreType(), c.storeType);
        EXPECT_EQ(attribute.m_result, 0);
    }
    Attr attribute(kLabel);
    ASSERT_TRUE(attribute.SetString("x"));
    attribute.SetType(kModulus);
    EXPECT_EQ(attribute.GetStoreType(), Attr::bigint);
    EXPECT_EQ(valueHex(attribute), "78");
}

TEST(ObjectAttribute, RawValue) {
    Attr attribute(kAuthId);
    std::uint32_t length = 99;
    EXPECT_EQ(attribute.GetData(length), nullptr);
    EXPECT_EQ(length, 0u);
    const std::uint8_t *empty = attribute.GetValue(length);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(length, 0u);

    const std::uint8_t bytes[] = {1, 2, 3, 4};
    ASSERT_TRUE(attribute.SetData(bytes, 4));
    ASSERT_TRUE(attribute.SetData(bytes + 2, 2));  // a shorter value reuses the buffer
    EXPECT_EQ(valueHex(attribute), "0304");
    ASSERT_TRUE(attribute.SetValue(nullptr, 3));
    EXPECT_EQ(valueHex(attribute), "000000");
    ASSERT_TRUE(attribute.SetData(bytes, 0));
    EXPECT_EQ(valueHex(attribute), "none");

    Attr other(kLabel);
    ASSERT_TRUE(other.SetBinary(kAuthId, bytes, 4));
    EXPECT_EQ(other.GetType(), kAuthId);
    ASSERT_TRUE(attribute.CopyValue(other));
    EXPECT_EQ(valueHex(attribute), "01020304");
    EXPECT_EQ(attribute.CompareBytes(other), 0);
}

TEST(ObjectAttribute, Strings) {
    Attr attribute(kLabel);
    ASSERT_TRUE(attribute.SetString("abc", -1));
    std::uint32_t length = 0;
    const std::uint8_t *value = attribute.GetData(length);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(value, "abc", 4), 0);  // the NUL follows

    ASSERT_TRUE(attribute.SetString("abcdef", 2));
    value = attribute.GetData(length);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(std::memcmp(value, "ab", 3), 0);

    ASSERT_TRUE(attribute.SetString("", 0));
    value = attribute.GetData(length);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(value[0], 0);
}

TEST(ObjectAttribute, Integers) {
    const struct {
        std::uint32_t value;
        const char *hex;
    } minimal[] = {{0x00012345, "012345"}, {0, "none"}, {0xFFFFFFFF, "ffffffff"}, {0x80, "80"}, {0x100, "0100"}};
    for (const auto &c : minimal) {
        Attr attribute;
        ASSERT_TRUE(attribute.SetInt(kKeyLength, c.value));
        EXPECT_EQ(attribute.GetType(), kKeyLength);
        EXPECT_EQ(attribute.GetStoreType(), Attr::integer);
        EXPECT_EQ(valueHex(attribute), c.hex);
        std::uint32_t back = 7;
        EXPECT_TRUE(attribute.GetInt(back));
        EXPECT_EQ(back, c.value);
    }

    const struct {
        const char *hex;
        bool ok;
        std::uint32_t value;
    } reads[] = {
        {"0001020304", true, 0x01020304}, {"0102030405", false, 0}, {"00000000000000ff", true, 0xFF},
        {"0000", true, 0},                {"ffffffff", true, 0xFFFFFFFF},
    };
    for (const auto &c : reads) {
        SCOPED_TRACE(c.hex);
        Attr attribute(kModulus);
        const Bytes bytes = fromHex(c.hex);
        ASSERT_TRUE(attribute.SetData(bytes.data(), size32(bytes)));
        std::uint32_t value = 0xDEAD;
        EXPECT_EQ(attribute.GetInt(value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 0xDEADu);
    }

    Attr big(kModulus);
    const Bytes magnitude = fromHex("0000c0ffee0000");
    ASSERT_TRUE(big.SetBigIntValue(magnitude.data(), size32(magnitude)));
    EXPECT_EQ(valueHex(big), "c0ffee0000");
    std::uint32_t length = 0;
    const std::uint8_t *p = big.GetBigInt(length);
    EXPECT_EQ(toHex(p, length), "c0ffee0000");
    const Bytes zeros = fromHex("0000");
    ASSERT_TRUE(big.SetBigIntValue(zeros.data(), size32(zeros)));
    EXPECT_EQ(big.GetBigInt(length), nullptr);
    EXPECT_EQ(length, 0u);
    ASSERT_TRUE(big.SetIntValue(0x01000000));
    EXPECT_EQ(valueHex(big), "01000000");
}

TEST(ObjectAttribute, FlagsAndBooleans) {
    Attr flags;
    ASSERT_TRUE(flags.SetFlags(kObjectFlags, 0x3, 0xFFFFFFFF));
    EXPECT_EQ(valueHex(flags), "00000003ffffffff");
    std::uint32_t value = 0;
    std::uint32_t mask = 0;
    EXPECT_TRUE(flags.GetFlags(&value, &mask));
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(mask, 0xFFFFFFFFu);
    EXPECT_TRUE(flags.GetFlags(nullptr, &mask));
    // A value of another length is refused.
    const Bytes seven = fromHex("00000003ffffff");
    ASSERT_TRUE(flags.SetData(seven.data(), size32(seven)));
    EXPECT_FALSE(flags.GetFlags(&value, &mask));

    Attr boolean(kNative);
    bool b = true;
    EXPECT_TRUE(boolean.GetBool(b));
    EXPECT_FALSE(b);
    ASSERT_TRUE(boolean.SetBool(true));
    EXPECT_EQ(valueHex(boolean), "ff");
    ASSERT_TRUE(boolean.SetBool(false));
    EXPECT_EQ(valueHex(boolean), "00");
    const Bytes two = fromHex("0100");
    ASSERT_TRUE(boolean.SetData(two.data(), 2));
    EXPECT_TRUE(boolean.GetBool(b));
    EXPECT_TRUE(b);
}

TEST(ObjectAttribute, Dates) {
    const struct {
        std::uint32_t Y, M, D;
        int h, m, s, ms;
        const char *text;
    } cases[] = {
        {2024, 2, 29, -1, 5, 6, 7, "20240229"},
        {2026, 12, 31, 23, 59, 59, 99, "2026123123595999"},
        {1, 1, 1, 0, -1, 30, 0, "0001010100"},
        {2000, 2, 29, 12, 0, -1, 50, "200002291200"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Attr attribute(kStartDate);
        ASSERT_TRUE(attribute.SetDate(c.Y, c.M, c.D, c.h, c.m, c.s, c.ms));
        std::uint32_t length = 0;
        const std::uint8_t *value = attribute.GetData(length);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(value), length), c.text);
    }

    const struct {
        std::uint32_t Y, M, D;
        int h, m, s, ms;
        const char *expression;
    } refused[] = {
        {10000, 1, 1, -1, -1, -1, -1, "Y < 10000"},
        {2023, 13, 1, -1, -1, -1, -1, "M > 0 && M <= 12"},
        {2023, 0, 1, -1, -1, -1, -1, "M > 0 && M <= 12"},
        {2023, 2, 29, -1, -1, -1, -1, "D > 0 && D <= GetDaysInMonth( (uint32)Y, (uint8)M)"},
        {1900, 2, 29, -1, -1, -1, -1, "D > 0 && D <= GetDaysInMonth( (uint32)Y, (uint8)M)"},
        {2023, 4, 0, -1, -1, -1, -1, "D > 0 && D <= GetDaysInMonth( (uint32)Y, (uint8)M)"},
        {2023, 4, 1, 24, -1, -1, -1, "h < 24"},
        {2023, 4, 1, 1, 60, -1, -1, "m < 60"},
        {2023, 4, 1, 1, 1, 60, -1, "s < 60"},
        {2023, 4, 1, 1, 1, 1, 100, "ms < 100"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.expression);
        Attr attribute(kStartDate);
        ASSERT_TRUE(attribute.SetDateText("20200101", 8));
        expectAssertion(c.expression, [&] { attribute.SetDate(c.Y, c.M, c.D, c.h, c.m, c.s, c.ms); });
        EXPECT_EQ(valueHex(attribute), toHex(Bytes{'2', '0', '2', '0', '0', '1', '0', '1'}));
    }

    Attr attribute(kStartDate);
    EXPECT_FALSE(attribute.GetDate(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(attribute.SetDateText("20230229", 8));
    EXPECT_FALSE(attribute.SetDateText("2023010", 7));
    EXPECT_EQ(valueHex(attribute), "none");
    ASSERT_TRUE(attribute.SetDateText("2023010112", 10));
    std::uint32_t Y = 0, M = 0, D = 0, h = 9, m = 9, s = 9, ms = 9;
    ASSERT_TRUE(attribute.GetDate(&Y, &M, &D, &h, &m, &s, &ms));
    EXPECT_EQ(Y, 2023u);
    EXPECT_EQ(M, 1u);
    EXPECT_EQ(D, 1u);
    EXPECT_EQ(h, 12u);
    EXPECT_EQ(m + s + ms, 0u);
    ASSERT_TRUE(attribute.SetDateText("2023010112304599", 16));
    ASSERT_TRUE(attribute.GetDate(nullptr, nullptr, nullptr, &h, &m, &s, &ms));
    EXPECT_EQ(h * 1000000 + m * 10000 + s * 100 + ms, 12304599u);
    // A stored text that is no date.
    ASSERT_TRUE(attribute.SetData("2023133112", 10));
    EXPECT_FALSE(attribute.GetDate(&Y, &M, &D, &h, &m, &s, &ms));
}

TEST(ObjectAttribute, AsnValues) {
    ASNoctstr octets;
    const std::uint8_t three[] = {0x0A, 0x0B, 0x0C};
    ASSERT_EQ(octets.setValue(three, 3), 1);
    Attr attribute;
    ASSERT_TRUE(attribute.SetAsn(octets));
    EXPECT_EQ(valueHex(attribute), "04030a0b0c");
    EXPECT_EQ(attribute.GetType(), 0);
    ASSERT_TRUE(attribute.SetAsnContent(octets));
    EXPECT_EQ(valueHex(attribute), "0a0b0c");

    // An explicitly tagged element gives the contents of the inner one;
    // a wrapper type is an element of its own.
    ASNinteger tagged(0x82);
    tagged.setUint64(0x1234);
    tagged.setExplicit();
    ASSERT_TRUE(attribute.SetAsnContent(tagged));
    EXPECT_EQ(valueHex(attribute), "1234");
    ASNexpl<ASNinteger> wrapper(0xA2);
    wrapper.inner.setUint64(0x1234);
    ASSERT_TRUE(attribute.SetAsnContent(wrapper));
    EXPECT_EQ(valueHex(attribute), "02021234");
    ASNinteger implicitTagged(0x82);
    implicitTagged.setUint64(5);
    ASSERT_TRUE(attribute.SetAsnContent(implicitTagged));
    EXPECT_EQ(valueHex(attribute), "05");
    // Contents of an element read in the indefinite form.
    ASNany indefinite(TAG_ANY);
    ASSERT_GT(readAll(indefinite, fromHex("30800201010000")), 0);
    ASSERT_TRUE(attribute.SetAsnContent(indefinite));
    EXPECT_EQ(valueHex(attribute), "020101");

    ASNPkcs15Path path;
    const unsigned short id = 0x3F00;
    ASSERT_TRUE(path.set(&id, 1, 0, 0));
    Attr der;
    ASSERT_TRUE(der.SetAsnDer(kSubject, path));
    EXPECT_EQ(der.GetType(), kSubject);
    EXPECT_EQ(valueHex(der), "300404023f00");
    ASNPkcs15Path decoded;
    EXPECT_EQ(der.GetAsnDer(decoded), 0);
    EXPECT_EQ(decoded.getFileIds(nullptr, 0), 1);

    ASNinteger integer;
    EXPECT_EQ(der.GetAsnDer(integer), -3);
    const Bytes cut = fromHex("300404023f");
    ASSERT_TRUE(der.SetData(cut.data(), size32(cut)));
    EXPECT_EQ(der.GetAsnDer(decoded), -3);
    ASSERT_TRUE(der.SetData(nullptr, 0));
    EXPECT_EQ(der.GetAsnDer(decoded), -2);
}

TEST(ObjectAttribute, WrongStoreTypesAreProgrammingErrors) {
    Attr attribute(kAuthId);
    const std::uint8_t byte = 1;
    ASSERT_TRUE(attribute.SetData(&byte, 1));
    ASNinteger integer;
    expectAssertion("GetStoreTypeForAttribute( type ) == binary", [&] { attribute.SetBinary(kLabel, &byte, 1); });
    expectAssertion("storeType == integer || storeType == bigint", [&] { attribute.SetInt(kLabel, 1); });
    expectAssertion("GetStoreTypeForAttribute( type ) == flags", [&] { attribute.SetFlags(kAuthId, 1, 1); });
    expectAssertion("GetStoreTypeForAttribute( type ) == asnder", [&] { attribute.SetAsnDer(kAuthId, integer); });
    // Nothing changed before the check.
    EXPECT_EQ(attribute.GetType(), kAuthId);
    EXPECT_EQ(valueHex(attribute), "01");

    std::uint32_t n = 0;
    bool b = false;
    expectAssertion("m_storeType == integer || m_storeType == bigint", [&] { attribute.GetInt(n); });
    expectAssertion("m_storeType == integer || m_storeType == bigint", [&] { attribute.GetBigInt(n); });
    expectAssertion("m_storeType == flags", [&] { attribute.GetFlags(&n, &n); });
    expectAssertion("m_storeType == boolean", [&] { attribute.GetBool(b); });
    expectAssertion("m_storeType == date", [&] { attribute.GetDate(&n, &n, &n, &n, &n, &n, &n); });
    expectAssertion("m_storeType == asnder", [&] { attribute.GetAsnDer(integer); });
}

// An attribute of `type` holding `hex` (or no value for "none").
struct Value {
    std::int32_t type;
    std::string hex;
};

void fill(Attr &attribute, const Value &v) {
    attribute.SetType(v.type);
    if (v.hex == "none") return;
    const Bytes bytes = fromHex(v.hex);
    ASSERT_TRUE(attribute.SetData(bytes.data(), size32(bytes)));
}

Value classOf(std::uint32_t c) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", c);
    return {kClass, hex};
}

TEST(ObjectAttribute, CompareTable) {
    const struct {
        const char *name;
        Value pattern, object;
        bool sameType;
        int result;  // 0 match, 1 greater, -1 smaller or no match
    } cases[] = {
        {"every key", classOf(0x00000100), classOf(0x01010100), true, 0},
        {"every key, also secret", classOf(0x00000100), classOf(0x00030100), true, 0},
        {"key is no certificate", classOf(0x00000100), classOf(0x01000200), true, -1},
        {"RSA private key", classOf(0x01010100), classOf(0x01010100), true, 0},
        {"RSA private key, not public", classOf(0x01010100), classOf(0x01020100), true, -1},
        {"EC private and public", classOf(0x04000100), classOf(0x04010100), true, 0},
        {"EC public", classOf(0x04000100), classOf(0x04020100), true, 0},
        {"EC pattern, secret key", classOf(0x04000100), classOf(0x00030100), true, -1},
        {"EC pattern, EC secret key type", classOf(0x04000100), classOf(0x04030100), true, -1},
        {"private keys", classOf(0x00010100), classOf(0x02010100), true, 0},
        {"private keys, public key", classOf(0x00010100), classOf(0x01020100), true, -1},
        {"pattern 0", classOf(0), classOf(0x01000700), true, 0},
        {"integer forms of a class", {kClass, "0000000100"}, {kClass, "0100"}, true, 0},
        {"low byte set", classOf(0x00000101), classOf(0x00000100), true, -1},
        {"type 0", {0, "01"}, {kAuthId, "01"}, false, -1},
        {"other type 0", {kAuthId, "01"}, {0, "01"}, false, -1},
        {"store types differ", {kAuthId, "01"}, {kLabel, "01"}, false, -1},
        {"integer against bigint", {kKeyLength, "0400"}, {kModulus, "000400"}, false, 0},
        {"types differ", {kAuthId, "01"}, {0x00000101, "01"}, true, -1},
        {"types may differ", {kAuthId, "01"}, {0x00000101, "01"}, false, 0},
        {"both empty", {kAuthId, "none"}, {kAuthId, "none"}, true, 0},
        {"template empty", {kAuthId, "none"}, {kAuthId, "01"}, true, -1},
        {"object empty", {kAuthId, "01"}, {kAuthId, "none"}, true, -1},
        {"bytes", {kAuthId, "0102"}, {kAuthId, "0102"}, true, 0},
        {"bytes differ", {kAuthId, "0102"}, {kAuthId, "0103"}, true, -1},
        {"bytes longer", {kAuthId, "0102"}, {kAuthId, "010200"}, true, -1},
        {"raw type", {kSubjectKeyId, "0a"}, {kSubjectKeyId, "0a"}, true, 0},
        {"strings up to the NUL", {kLabel, "6162630078"}, {kLabel, "616263"}, true, 0},
        {"string shorter", {kLabel, "6162"}, {kLabel, "616263"}, true, -1},
        {"string longer", {kLabel, "61626364"}, {kLabel, "616263"}, true, 1},
        {"string greater", {kLabel, "616264"}, {kLabel, "616263"}, true, 1},
        {"string smaller, high byte", {kLabel, "61627f"}, {kLabel, "6162c3"}, true, -1},
        {"flags by the template mask", {kObjectFlags, "0000000100000001"}, {kObjectFlags, "0000000300000000"},
         true, 0},
        {"flags bit off", {kObjectFlags, "0000000100000001"}, {kObjectFlags, "0000000200000003"}, true, -1},
        {"flags not 8 bytes", {kObjectFlags, "0000000100000001"}, {kObjectFlags, "00000001"}, true, -1},
        {"integers", {kUserConsent, "0005"}, {kUserConsent, "05"}, true, 0},
        {"integer longer", {kUserConsent, "0100"}, {kUserConsent, "ff"}, true, 1},
        {"integer smaller", {kUserConsent, "03"}, {kUserConsent, "05"}, true, -2},
        {"both true", {kNative, "ff"}, {kNative, "01"}, true, 0},
        {"true and false", {kNative, "ff"}, {kNative, "00"}, true, -1},
        {"DER", {kSubject, "3000"}, {kSubject, "3000"}, true, 0},
        {"DER differs", {kSubject, "3000"}, {kSubject, "3100"}, true, -1},
        {"date and hour 00", {kStartDate, "3230323430323239"}, {kStartDate, "32303234303232393030"}, true, 0},
        {"date and hour 12", {kStartDate, "3230323430323239"}, {kStartDate, "32303234303232393132"}, true, -1},
        {"date with hour 12 first", {kStartDate, "32303234303232393132"}, {kStartDate, "3230323430323239"}, true, 1},
        {"earlier date", {kStartDate, "3230323430323238"}, {kStartDate, "3230323430323239"}, true, -1},
        {"invalid date", {kStartDate, "3230323430323330"}, {kStartDate, "3230323430323330"}, true, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Attr pattern;
        Attr object;
        fill(pattern, c.pattern);
        fill(object, c.object);
        const int r = pattern.Compare(object, c.sameType);
        if (c.result == 0)
            EXPECT_EQ(r, 0);
        else if (c.result > 0)
            EXPECT_GT(r, 0);
        else
            EXPECT_LT(r, 0);
        if (c.result == -2) {
            EXPECT_EQ(r, 0x03 - 0x05);
        }
    }
}

TEST(ObjectAttributeList, AppendFindRemove) {
    SCPkcs15ObjectAttributeList list;
    SCPkcs15ObjectAttribute *first = list.NewAttribute(kAuthId);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetStoreType(), Attr::binary);
    SCPkcs15ObjectAttribute *number = list.AddInt(kKeyLength, 2048);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetType(), kKeyLength);
    EXPECT_EQ(valueHex(*number), "0800");
    SCPkcs15ObjectAttribute *second = list.NewAttribute(kAuthId);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetTail(), second);

    EXPECT_EQ(list.Find(kAuthId), first);
    EXPECT_EQ(list.Find(kLabel), nullptr);
    EXPECT_NE(list.Find(second), nullptr);
    EXPECT_FALSE(list.RemoveType(kLabel));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_TRUE(list.RemoveType(kAuthId));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead(), number);

    // The attribute made for the integer stays in the list when its type is no integer.
    expectAssertion("storeType == integer || storeType == bigint", [&] { list.AddInt(kLabel, 1); });
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetTail()->GetType(), 0);
    EXPECT_NE(list.AddInt(kModulus, 0), nullptr);
    EXPECT_EQ(valueHex(*list.GetTail()), "none");
}

}  // namespace
