/*
 * Pins the exact text produced for PKCS#11 constants, flags, attribute templates, information
 * structures and PIN states. Small helpers build attributes and blank-padded fields, and templates
 * are rendered through a sizing call followed by a filling call. Most results are compared in
 * full, column padding and separators included, so a change of wording in a formatter must be
 * matched here. One group of tests guards a rule of content instead of layout: secret key bytes
 * must not appear in the text.
 */
#include "app/pkcs11_format.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The attribute only borrows the value, so the storage behind it must outlive the formatting call.
// The cast is there because CK_ATTRIBUTE holds a non-const pointer.
CK_ATTRIBUTE attr(CK_ATTRIBUTE_TYPE type, const void *value, CK_ULONG length)
{
    return CK_ATTRIBUTE{type, const_cast<void *>(value), length};
}

CK_ATTRIBUTE text(CK_ATTRIBUTE_TYPE type, const char *value)
{
    // The terminator is left out of the length, so "abc" gives 3.
    return attr(type, value, std::strlen(value));
}

// Renders a template in two passes. The first has no buffer and only reports the size needed, and
// the second must report the same size after filling a buffer of exactly that length.
std::string templateText(const std::vector<CK_ATTRIBUTE> &attributes, bool withValues = true,
                         const char *separator = ", ")
{
    const std::size_t needed =
        FormatTemplate(attributes.data(), attributes.size(), withValues, separator, nullptr, 0);
    std::string out(needed, '\0');
    EXPECT_EQ(FormatTemplate(attributes.data(), attributes.size(), withValues, separator,
                             out.data(), out.size()),
              needed);
    // The reported size includes the terminator, which has to go before the result can equal a
    // plain string.
    out.resize(needed - 1);
    return out;
}

// A size of 0 stands for a call without a buffer, where only a fixed name can come back.
struct NameCase {
    CK_ULONG value;
    const CkNameTable *table;
    std::size_t size;
    const char *expected;
};

TEST(FormatCkValue, NamesVendorAndUnknownValues)
{
    // The same vendor value is listed twice, to show that both names are joined inside the
    // parentheses.
    const CkNameEntry twice[] = {{0x1, "CKX_ONE"}, {0x80000001UL, "CKX_A"}, {0x80000001UL, "CKX_B"}};
    const CkNameTable twiceTable(twice);
    // The first rows shrink the buffer for one value. "CKA_VENDOR_ABEC1006" has 19 characters and
    // just fits in 20 bytes, "ABEC1006" just fits in 9, and at 8 nothing fits, so the listed name
    // is returned as if there were no buffer. The later rows cover unlisted values: those with the
    // top bit set count as vendor values, others as unknown, and the number is added only when a
    // buffer can hold it. 0xFFFFFFFF is the exception and stays plain CKR_UNKNOWN.
    const NameCase cases[] = {
        {CKA_KALVEX_QUENZEL_TOKEN, &kAttributeNames, 100, "CKA_VENDOR_ABEC1006 (CKA_KALVEX_QUENZEL_TOKEN)"},
        {CKA_KALVEX_QUENZEL_TOKEN, &kAttributeNames, 0, "CKA_KALVEX_QUENZEL_TOKEN"},
        {CKA_KALVEX_QUENZEL_TOKEN, &kAttributeNames, 20, "CKA_VENDOR_ABEC1006"},
        {CKA_KALVEX_QUENZEL_TOKEN, &kAttributeNames, 9, "ABEC1006"},
        {CKA_KALVEX_QUENZEL_TOKEN, &kAttributeNames, 8, "CKA_KALVEX_QUENZEL_TOKEN"},
        {0x80000001UL, &twiceTable, 100, "CKX_VENDOR_80000001 (CKX_A, CKX_B)"},
        {CKK_EC, &kKeyTypeNames, 100, "CKK_EC"},
        {CKK_CAST5, &kKeyTypeNames, 100, "CKK_CAST128"},
        {0xFFFFFFFFUL, &kReturnValueNames, 100, "CKR_UNKNOWN"},
        {0x80000005UL, &kOtpFormatNames, 100, "CK_OTPVENDOR_80000005"},
        {0x7777, &kMechanismNames, 100, "CKM_UNKNOWN_00007777"},
        {0x7777, &kMechanismNames, 0, "CKM_UNKNOWN"},
        {0x80001234UL, &kMechanismNames, 0, "CKM_VENDOR_DEFINED"},
        {0x80001234UL, &kMechanismNames, 100, "CKM_VENDOR_80001234"},
        {CKS_KALVEX_USER_PUK, &kSessionStateNames, 64, "CKS_VENDOR_ABEC1002 (CKS_KALVEX_USER_PUK)"},
        {CKK_ANY_SECRET, &kKeyTypeNames, 0, "CKK_ANY_SECRET [int]"},
    };
    for (const auto &c : cases) {
        // The filler makes a case fail if the buffer is returned without having been written.
        char buffer[128] = "untouched";
        const char *name = FormatCkValue(c.value, *c.table, c.size != 0 ? buffer : nullptr, c.size);
        EXPECT_STREQ(name, c.expected) << std::hex << c.value << " size " << std::dec << c.size;
    }
}

TEST(FormatCkValue, ReturnValuesPrintedByTheLogAreBareNames)
{
    EXPECT_STREQ(CkRvName(CKR_OK), "CKR_OK");
    EXPECT_STREQ(CkRvName(0x04), "CKR_FLAGS_INVALID (removed for v2.0)");
    EXPECT_STREQ(CkRvName(CKR_KALVEX_QUALIFIED_OBJECT_INITIATED), "CKR_KALVEX_QUALIFIED_OBJECT_INITIATED");
    EXPECT_STREQ(CkRvName(CKR_ATTRIBUTE_NOT_FOUND), "CKR_ATTRIBUTE_NOT_FOUND [int]");
    // With no buffer to print a number in, an unlisted vendor code gets the generic vendor name.
    // 0xFFFFFFFF has the top bit set as well, but is reported as unknown.
    EXPECT_STREQ(CkRvName(0x80001234UL), "CKR_VENDOR_DEFINED");
    EXPECT_STREQ(CkRvName(0x1234), "CKR_UNKNOWN");
    EXPECT_STREQ(CkRvName(0xFFFFFFFFUL), "CKR_UNKNOWN");
}

TEST(FormatFlags, NamesUnknownBitsAndSizing)
{
    char buffer[128];
    // On success the result is the length without the terminator, so "0" gives 1.
    EXPECT_EQ(FormatFlags(0, kTokenFlagNames, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "0");
    const CK_FLAGS flags = CKF_TOKEN_INITIALIZED | 0x80000000UL;
    const std::string expected = "CKF_TOKEN_INITIALIZED, CKF_UNKNOWN_80000000";
    EXPECT_EQ(FormatFlags(flags, kTokenFlagNames, buffer, sizeof buffer), long(expected.size()));
    EXPECT_EQ(buffer, expected);
    // A failure returns the needed size, terminator included, as a negative number. The text has
    // 43 characters, so success gives 43 and a missing or short buffer gives -44.
    EXPECT_EQ(FormatFlags(flags, kTokenFlagNames, nullptr, 0), -long(expected.size() + 1));
    std::strcpy(buffer, "keep");
    // 43 bytes is one short of what is needed, and the old contents must stay intact.
    EXPECT_EQ(FormatFlags(flags, kTokenFlagNames, buffer, expected.size()), -long(expected.size() + 1));
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(FormatFlags(CKF_RW_SESSION | CKF_SERIAL_SESSION, kSessionFlagNames, buffer, sizeof buffer), 34);
    EXPECT_STREQ(buffer, "CKF_RW_SESSION, CKF_SERIAL_SESSION");
}

struct ValueCase {
    std::vector<CK_ATTRIBUTE> attributes;
    const char *expected;
};

TEST(FormatTemplate, RendersEachKindAtNativeLengths)
{
    const CK_BBOOL yes = CK_TRUE;
    const CK_ULONG bits = 2048;
    // Used below as the value of CKA_TOKEN. At the width of a CK_ULONG it is not a CK_BBOOL, so
    // raw bytes are expected in place of TRUE, low byte first as on a little-endian machine.
    const CK_ULONG four = 1;
    const CK_OBJECT_CLASS certificate = CKO_CERTIFICATE;
    // CKK_ECDSA and CKK_EC are the same number, so the text can only show one of them, here
    // CKK_EC.
    const CK_KEY_TYPE ec = CKK_ECDSA;
    const CK_MECHANISM_TYPE mechanisms[] = {CKM_SHA256, CKM_ECDSA};
    const CK_ULONG pinFlags = CKF_USER_PIN_LOCKED;
    const CK_ULONG trust = 0xCE534351UL;
    // This value is not in the list of trust names, so its number appears after CKT_NSS_UNKNOWN_.
    const CK_ULONG unknownTrust = 0xCE534399UL;
    const CK_ULONG otpFormat = CK_OTP_FORMAT_BINARY;
    // Serves as plain hex data, and also with length 0 or CK_UNAVAILABLE_INFORMATION, where no
    // byte of it may show.
    const unsigned char id[] = {0x01, 0xAB, 0xFF};
    // The length selects the layout as much as the type does. Dates of 8, 14 and 16 characters
    // gain separators, the last with hundredths of a second. A letter in a 14-character date sends
    // the whole value to hex, while the 8-character form keeps its layout and shows the NUL and
    // the newline as question marks. A label holding a NUL is printed as text and then repeated in
    // hex. The literal with two question marks is split so that it cannot form a trigraph.
    const ValueCase cases[] = {
        {{text(CKA_LABEL, "abc")}, "CKA_LABEL[len=3]: abc"},
        {{attr(CKA_LABEL, "ab", 3)}, "CKA_LABEL[len=3]: ab (HEX: 61 62 00)"},
        {{text(CKA_START_DATE, "20240131")}, "CKA_START_DATE[len=8]: 2024-01-31"},
        {{attr(CKA_START_DATE, "2024\0\n31", 8)}, "CKA_START_DATE[len=8]: 2024-?" "?-31"},
        {{text(CKA_END_DATE, "20240131123456")}, "CKA_END_DATE[len=14]: 2024-01-31 12:34:56"},
        {{text(CKA_END_DATE, "2024013112345678")}, "CKA_END_DATE[len=16]: 2024-01-31 12:34:56.78"},
        {{text(CKA_END_DATE, "2024013112345X")}, "CKA_END_DATE[len=14]: 32 30 32 34 30 31 33 31 31 32 33 34 35 58"},
        {{attr(CKA_TOKEN, &yes, 1)}, "CKA_TOKEN[len=1]: TRUE"},
        {{attr(CKA_TOKEN, &four, sizeof four)}, sizeof(CK_ULONG) == 8
                                                    ? "CKA_TOKEN[len=8]: 01 00 00 00 00 00 00 00"
                                                    : "CKA_TOKEN[len=4]: 01 00 00 00"},
        {{attr(CKA_MODULUS_BITS, &bits, sizeof bits)}, sizeof(CK_ULONG) == 8
                                                           ? "CKA_MODULUS_BITS[len=8]: 0x00000800"
                                                           : "CKA_MODULUS_BITS[len=4]: 0x00000800"},
        {{attr(CKA_CLASS, &certificate, sizeof certificate)}, sizeof(CK_ULONG) == 8
                                                                  ? "CKA_CLASS[len=8]: CKO_CERTIFICATE"
                                                                  : "CKA_CLASS[len=4]: CKO_CERTIFICATE"},
        {{attr(CKA_ID, id, sizeof id)}, "CKA_ID[len=3]: 01 AB FF"},
        {{attr(CKA_ID, id, 0)}, "CKA_ID[len=0]: "},
        {{attr(CKA_ID, id, CK_UNAVAILABLE_INFORMATION)}, "CKA_ID: <informaion unavailable>"},
        {{attr(CKA_ID, nullptr, CK_UNAVAILABLE_INFORMATION)}, "CKA_ID: <null, informaion unavailable>"},
        {{attr(CKA_ID, nullptr, 3)}, "CKA_ID[len=3]: <null>"},
        {{attr(0x7654, id, 1)}, "CKA_UNKNOWN_00007654[len=1]: 01"},
        {{attr(CKA_KALVEX_NOT_ACTIVATED, &yes, 1)}, "CKA_VENDOR_ABEC1001 (CKA_KALVEX_NOT_ACTIVATED)[len=1]: TRUE"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(templateText(c.attributes), c.expected);

    // CK_ULONG has 4 or 8 bytes depending on the platform, so the expected lengths are built at
    // run time.
    const std::string n = std::to_string(sizeof(CK_ULONG));
    // The names from a mechanism array follow each other with no separator between them.
    EXPECT_EQ(templateText({attr(CKA_KEY_TYPE, &ec, sizeof ec), attr(CKA_ALLOWED_MECHANISMS, mechanisms, sizeof mechanisms)}),
              "CKA_KEY_TYPE[len=" + n + "]: CKK_EC, CKA_ALLOWED_MECHANISMS[len=" +
                  std::to_string(sizeof mechanisms) + "]: CKM_SHA256CKM_ECDSA");
    EXPECT_EQ(templateText({attr(CKA_AUTH_PIN_FLAGS, &pinFlags, sizeof pinFlags)}),
              "CKA_AUTH_PIN_FLAGS[len=" + n + "]: CKF_USER_PIN_LOCKED");
    // Both attribute types are vendor values with a listed name, and their contents are looked up
    // among the trust names instead of being dumped as hex.
    EXPECT_EQ(templateText({attr(0xCE536358UL, &trust, sizeof trust), attr(0xCE536359UL, &unknownTrust, sizeof unknownTrust)}),
              "CKA_VENDOR_CE536358 (CKA_TRUST_SERVER_AUTH [nss])[len=" + n +
                  "]: CKT_NSS_TRUSTED, CKA_VENDOR_CE536359 (CKA_TRUST_CLIENT_AUTH [nss])[len=" + n +
                  "]: CKT_NSS_UNKNOWN_CE534399");
    EXPECT_EQ(templateText({attr(CKA_OTP_FORMAT, &otpFormat, sizeof otpFormat)}),
              "CKA_OTP_FORMAT[len=" + n + "]: CK_OTP_FORMAT_BINARY");
}

TEST(FormatTemplate, SeparatorsNullTemplateAndWithoutValues)
{
    const unsigned char id[] = {0x01, 0x02};
    // A null separator means a newline. Without values, each attribute still shows its name and
    // length.
    EXPECT_EQ(templateText({text(CKA_LABEL, "x"), attr(CKA_ID, id, 2)}, false, nullptr),
              "CKA_LABEL[len=1]: \nCKA_ID[len=2]: ");
    // The count of 3 must not be acted on when the template pointer is null. The size is 16, for
    // 15 characters and the terminator.
    EXPECT_EQ(FormatTemplate(nullptr, 3, true, nullptr, nullptr, 0), sizeof("<null template>"));
    char buffer[64];
    FormatTemplate(nullptr, 3, true, nullptr, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "<null template>");

    // Too small a buffer: nothing written, the size reported.
    const CK_ATTRIBUTE label = text(CKA_LABEL, "abc");
    std::strcpy(buffer, "keep");
    // The text has 21 characters and needs 22 bytes, so 21 is the largest size that fails and 22
    // the smallest that works.
    EXPECT_EQ(FormatTemplate(&label, 1, true, nullptr, buffer, 21), 22u);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(FormatTemplate(&label, 1, true, nullptr, buffer, 22), 22u);
    EXPECT_STREQ(buffer, "CKA_LABEL[len=3]: abc");
}

// Key material never reaches the text: a template whose class has a secret
// value, or that names no class at all, shows CKA_VALUE by length only.
TEST(FormatTemplate, KeyMaterialShowsNoValueByte)
{
    const unsigned char secret[] = {0x5E, 0xC2, 0xE7};
    // The hex form that a leak would take in the output.
    const char *secretHex = "5E C2 E7";
    const CK_OBJECT_CLASS privateKey = CKO_PRIVATE_KEY;
    const CK_OBJECT_CLASS secretKey = CKO_SECRET_KEY;
    const CK_OBJECT_CLASS otpKey = CKO_OTP_KEY;
    const CK_OBJECT_CLASS vendor = CKO_VENDOR_DEFINED;
    const CK_OBJECT_CLASS publicKey = CKO_PUBLIC_KEY;
    const CK_OBJECT_CLASS data = CKO_DATA;
    // Each template must hide the secret for a different reason. The first covers the separate
    // parts of a private key. Then come a missing class, a class that follows the value, classes
    // that may hold a secret, and a class whose length of 4 does not match an 8-byte CK_ULONG. The
    // last has a public class, but its private exponent and CKA_KALVEX_SYSAUTH_KEY are hidden
    // whatever the class says.
    const std::vector<std::vector<CK_ATTRIBUTE>> hidden = {
        {attr(CKA_CLASS, &privateKey, sizeof privateKey), attr(CKA_MODULUS, "\x01", 1),
         attr(CKA_PRIVATE_EXPONENT, secret, 3), attr(CKA_PRIME_1, secret, 3), attr(CKA_PRIME_2, secret, 3),
         attr(CKA_EXPONENT_1, secret, 3), attr(CKA_EXPONENT_2, secret, 3), attr(CKA_COEFFICIENT, secret, 3),
         attr(CKA_VALUE, secret, 3)},
        {attr(CKA_VALUE, secret, 3)},
        {attr(CKA_VALUE, secret, 3), attr(CKA_CLASS, &secretKey, sizeof secretKey)},
        {attr(CKA_CLASS, &otpKey, sizeof otpKey), attr(CKA_VALUE, secret, 3)},
        {attr(CKA_CLASS, &vendor, sizeof vendor), attr(CKA_VALUE, secret, 3)},
        {attr(CKA_CLASS, &data, 4), attr(CKA_VALUE, secret, 3)},  // unreadable class
        {attr(CKA_CLASS, &publicKey, sizeof publicKey), attr(CKA_KALVEX_SYSAUTH_KEY, secret, 3),
         attr(CKA_PRIVATE_EXPONENT, secret, 3)},
    };
    for (const auto &t : hidden) {
        const std::string out = templateText(t);
        EXPECT_EQ(out.find(secretHex), std::string::npos) << out;
        // An empty result would pass the check above as well, so the length of the hidden value
        // must still be present.
        EXPECT_NE(out.find("[len=3]: "), std::string::npos) << out;
    }
    // Hiding works per attribute: the modulus in the private key template is still printed.
    EXPECT_NE(templateText(hidden[0]).find("CKA_MODULUS[len=1]: 01"), std::string::npos);

    for (CK_OBJECT_CLASS cls : {CKO_DATA, CKO_CERTIFICATE, CKO_PUBLIC_KEY, CKO_DOMAIN_PARAMETERS,
                                CKO_HW_FEATURE, CKO_MECHANISM}) {
        // The value stands before the class here, so the class has to be found in the whole
        // template before the value is rendered.
        const std::string out = templateText({attr(CKA_VALUE, secret, 3), attr(CKA_CLASS, &cls, sizeof cls)});
        EXPECT_NE(out.find(std::string("CKA_VALUE[len=3]: ") + secretHex), std::string::npos) << out;
    }

    // A nested template is judged by its own class.
    const CK_ATTRIBUTE unwrapped[] = {attr(CKA_VALUE, secret, 3)};
    // The outer class, CKO_DATA, would allow the value to be shown. The inner template names no
    // class and must not inherit the outer one, so its value stays hidden.
    const std::string nested = templateText(
        {attr(CKA_CLASS, &data, sizeof data), attr(CKA_UNWRAP_TEMPLATE, unwrapped, sizeof unwrapped)});
    EXPECT_EQ(nested.find(secretHex), std::string::npos) << nested;
}

TEST(FormatTemplate, NestedTemplatesAndTheDepthLimit)
{
    const CK_BBOOL yes = CK_TRUE;
    // Seven levels: level k holds the wrap template of level k+1.
    CK_ATTRIBUTE levels[8][2];
    // Level 7 ends the chain with a plain CKA_SIGN. The other levels link to the next array, and
    // since each array holds two attributes, all links print the same length.
    for (int k = 7; k >= 0; --k) {
        levels[k][0] = attr(CKA_TOKEN, &yes, 1);
        levels[k][1] = k < 7 ? attr(CKA_WRAP_TEMPLATE, levels[k + 1], sizeof levels[k + 1])
                             : attr(CKA_SIGN, &yes, 1);
    }
    const std::string out = templateText({levels[0][0], levels[0][1]}, true, ", ");
    const std::string size = std::to_string(sizeof levels[0]);
    // Calling rfind with position 0 tests for a prefix, as the full text is too long to spell out.
    EXPECT_EQ(out.rfind("CKA_TOKEN[len=1]: TRUE, CKA_WRAP_TEMPLATE[len=" + size + "]: Template:\n  CKA_TOKEN", 0), 0u)
        << out;
    // Each level is indented by two more spaces, and from the second nested template on the text
    // is enclosed in parentheses.
    EXPECT_NE(out.find("\n    CKA_WRAP_TEMPLATE[len=" + size + "]:  (Template:\n    CKA_TOKEN"), std::string::npos)
        << out;
    // The array met at depth 6 is shown in hex, not as a seventh template.
    const std::string deepest = "\n" + std::string(2, ' ') + std::string(12, ' ') + "CKA_WRAP_TEMPLATE[len=" + size + "]: ";
    // The newline and the 14 spaces, 2 + 2 * 6, tie the match to one nesting level; the same
    // attribute occurs at other depths with a different indent.
    const std::size_t at = out.find(deepest);
    ASSERT_NE(at, std::string::npos) << out;
    // " (" would open another nested template at this point.
    EXPECT_NE(out.compare(at + deepest.size(), 2, " ("), 0);
    EXPECT_EQ(out.find("Template:", at), std::string::npos);

    // One byte more than a whole attribute cannot be an array of attributes, so the value must not
    // be read as a template.
    const CK_ATTRIBUTE odd = attr(CKA_WRAP_TEMPLATE, levels[1], sizeof(CK_ATTRIBUTE) + 1);
    EXPECT_EQ(templateText({odd}).find("Template:"), std::string::npos);
}

// Renders through a formatter passed as a function pointer. The size it reports is compared with
// the buffer, so a text that outgrows 2048 bytes shows up as a size failure.
std::string dump(std::size_t (*f)(const CK_TOKEN_INFO *, const char *, char *, std::size_t),
                 const CK_TOKEN_INFO *info)
{
    char buffer[2048];
    EXPECT_LE(f(info, "\n", buffer, sizeof buffer), sizeof buffer);
    return buffer;
}

// PKCS#11 text fields are padded with blanks and have no terminator. The value must not be longer
// than n, because the copy is bounded by the value alone.
void fill(CK_UTF8CHAR *field, std::size_t n, const char *value)
{
    std::memset(field, ' ', n);
    std::memcpy(field, value, std::strlen(value));
}

TEST(FormatDumps, TokenInformation)
{
    CK_TOKEN_INFO info{};
    // The control character is expected as a question mark, so it cannot disturb the layout of the
    // dump.
    fill(info.label, sizeof info.label, "a\x01z");
    fill(info.manufacturerID, sizeof info.manufacturerID, "Quenzel");
    fill(info.model, sizeof info.model, "M");
    fill(info.serialNumber, sizeof info.serialNumber, "0123456789ABCDEF");
    // These 16 characters fill the field with no room for a terminator, so the formatter has to go
    // by the field width.
    std::memcpy(info.utcTime, "2026122714000000", 16);
    info.flags = CKF_RNG | CKF_TOKEN_INITIALIZED;
    // The same marker reads differently by field: CK_UNAVAILABLE_INFORMATION is <unavailable> for
    // a session count or memory size, but <no limit> for the maximum PIN length.
    info.ulMaxSessionCount = CK_EFFECTIVELY_INFINITE;
    info.ulSessionCount = CK_UNAVAILABLE_INFORMATION;
    info.ulMaxRwSessionCount = 5;
    info.ulRwSessionCount = 1;
    info.ulMaxPinLen = CK_UNAVAILABLE_INFORMATION;
    info.ulMinPinLen = 4;
    info.ulTotalPublicMemory = CK_UNAVAILABLE_INFORMATION;
    info.ulFreePublicMemory = 7;
    info.hardwareVersion = {1, 2};
    const std::string out = dump(FormatTokenInfo, &info);
    EXPECT_EQ(out,
              "label:           'a?z                             '\n"
              "manufacturer:    'Quenzel                         '\n"
              "model:           'M               '\n"
              "serial:          '0123456789ABCDEF'\n"
              "flags:            CKF_RNG, CKF_TOKEN_INITIALIZED\n"
              "sessions/max:     <unavailable>/<inifinite>\n"
              "rw sessions/max:  1/5\n"
              "min-max pin len:  4-<no limit>\n"
              "public/free mem:  <unavailable>/7\n"
              "private/free mem: 0/0\n"
              "hw version:       1.2\n"
              "fw version:       0.0\n"
              "token date:       2026122714000000");
    EXPECT_EQ(dump(FormatTokenInfo, nullptr), "<null>");
}

TEST(FormatDumps, LibrarySessionMechanismAndPinInformation)
{
    char buffer[1024];
    CK_INFO info{};
    info.cryptokiVersion = {2, 20};
    // The minor number is padded to two digits here, so 4.9 is printed as 4.09, while the token
    // dump prints its versions unpadded, as in 1.2.
    info.libraryVersion = {4, 9};
    fill(info.manufacturerID, sizeof info.manufacturerID, "Q");
    fill(info.libraryDescription, sizeof info.libraryDescription, "D");
    CK_FUNCTION_LIST list{};
    list.version = {2, 20};
    FormatLibraryInfo(&info, &list, ", ", buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer),
              "library desc: '" + std::string("D") + std::string(31, ' ') + "', manufacturer: 'Q" +
                  std::string(31, ' ') +
                  "', library ver:  4.09, cryptoki ver: 2.20, funclist ver: 2.20, flags:        0");
    info.flags = 0x12;
    // Without a function list its version is left out altogether. Flags of 0 print as a single
    // digit, others as eight hex digits.
    FormatLibraryInfo(&info, nullptr, ", ", buffer, sizeof buffer);
    EXPECT_NE(std::string(buffer).find("cryptoki ver: 2.20, flags:        00000012"), std::string::npos);

    // The fields are slot, state, flags and device error, and only the last is printed in hex.
    const CK_SESSION_INFO session{3, CKS_RW_USER_FUNCTIONS, CKF_SERIAL_SESSION, 0xAB};
    FormatSessionInfo(&session, "|", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "slot:      3|state:     CKS_RW_USER_FUNCTIONS|flags:     CKF_SERIAL_SESSION|dev error: 000000AB");

    // EC mechanisms name their capability bits; others show them as unknown.
    const CK_MECHANISM_INFO mech{256, 521, CKF_SIGN | CKF_EC_NAMEDCURVE};
    FormatMechanismInfo(CKM_ECDSA, &mech, true, ", ", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "mechanism:   CKM_ECDSA, min keysize: 256, max keysize: 521, flags: CKF_SIGN, CKF_EC_NAMEDCURVE");
    // The false argument drops the leading mechanism name. The type still matters, as it decides
    // whether bit 0x00800000 has a name.
    FormatMechanismInfo(CKM_RSA_PKCS, &mech, false, ", ", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "min keysize: 256, max keysize: 521, flags: CKF_SIGN, CKF_UNKNOWN_00800000");

    CK_KALVEX_PIN_INFO pin{};
    // The expected text spells this size out as 86, so any change to the size of the structure has
    // to be repeated there.
    pin.structSize = sizeof pin;
    pin.pinId = 2;
    pin.pinType = CKU_KALVEX_USER_PUK;
    fill(pin.label, sizeof pin.label, "PUK");
    pin.minLen = 4;
    // 0xFF as a maximum length is printed as <no limit>.
    pin.maxLen = 0xFF;
    pin.protectedBy = CK_KALVEX_PIN_ID_NOT_PROTECTED;
    pin.flags = CKF_KALVEX_PIN_CAN_BE_UNBLOCKED | CKF_KALVEX_PIN_GLOBAL;
    FormatPinInfo(&pin, "|", buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), "struct size:  86|pin id:       2|pin type:     CKU_VENDOR_ABEC1002 (CKU_KALVEX_USER_PUK)|"
                                   "pin label:    'PUK" + std::string(61, ' ') +
                                       "'|min/max len:  4/<no limit>|protected by: CK_KALVEX_PIN_ID_NOT_PROTECTED|"
                                       "flags:        CKF_KALVEX_PIN_CAN_BE_UNBLOCKED, CKF_KALVEX_PIN_GLOBAL");
    FormatPinInfo(nullptr, "|", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "<null>");
}

TEST(FormatDumps, MechanismAndInitializeArguments)
{
    char buffer[1024];
    const unsigned char params[] = {0x00, 0x10};
    const CK_MECHANISM mechanism{CKM_SHA256_RSA_PKCS_PSS, const_cast<unsigned char *>(params), 2};
    FormatMechanismDump(&mechanism, ", ", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "mechanism type: CKM_SHA256_RSA_PKCS_PSS, params[len=2]: 00 10");
    // A null parameter is shown as <null> next to its length of 0, and the null separator again
    // gives a newline.
    const CK_MECHANISM bare{0x80000042UL, nullptr, 0};
    FormatMechanismDump(&bare, nullptr, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "mechanism type: CKM_VENDOR_80000042\nparams[len=0]: <null>");
    FormatMechanismDump(nullptr, nullptr, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "<null>");

    // All four callbacks are null here and print as (nil).
    CK_C_INITIALIZE_ARGS args{};
    args.flags = CKF_OS_LOCKING_OK;
    FormatInitializeArgs(&args, false, "|", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "create():  (nil)|destroy(): (nil)|lock():    (nil)|unlock():  (nil)|"
                         "flags:     CKF_OS_LOCKING_OK|pReserved: <null>");
    char parameters[] = "configdir='/tmp'";
    args.pReserved = parameters;
    // With true, pReserved is read as a C string of library parameters and printed ahead of the
    // pointer itself. The address differs between runs, so the comparison stops before it.
    FormatInitializeArgs(&args, true, "|", buffer, sizeof buffer);
    EXPECT_NE(std::string(buffer).find("flags:     CKF_OS_LOCKING_OK|LibParams: configdir='/tmp'|pReserved: "),
              std::string::npos);
    FormatInitializeArgs(nullptr, true, "|", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "<null>");
}

TEST(FormatDumps, PinStatusAndQualifiedPart)
{
    char buffer[64];
    // Small numbers are the tries left, so 4 becomes CKS_KALVEX_PIN_4_TRIES. That name does not
    // fit in 8 bytes, and a fixed phrase is returned instead. The same happens to an unknown
    // status when there is no buffer.
    const struct {
        CK_ULONG status;
        std::size_t size;
        const char *expected;
    } statuses[] = {
        {CKS_KALVEX_PIN_BLOCKED, 64, "CKS_KALVEX_PIN_BLOCKED"},
        {0, 64, "CKS_KALVEX_PIN_STATUS_OK"},
        {4, 64, "CKS_KALVEX_PIN_4_TRIES"},
        {5, 64, "CKS_KALVEX_PIN_5_TRIES"},
        {5, 8, "good (status available)"},
        {0xFFFFFFF0UL, 64, "CKS_KALVEX_UNKNOWN_FFFFFFF0"},
        {0xFFFFFFF0UL, 0, "unknown pin status"},
    };
    for (const auto &s : statuses)
        EXPECT_STREQ(PinStatusName(s.status, s.size ? buffer : nullptr, s.size), s.expected);

    char text[2048];
    // A summary of the state comes first, then the names of the set bits. 0x1119 has bits 0, 3, 4,
    // 8 and 12 set and so lists five names. Bit 1 has no name and is printed as unknown. 0x0010
    // gives only the name of its one bit, with no summary.
    const struct {
        CK_FLAGS flags;
        const char *expected;
    } parts[] = {
        {0x0000, "CKF_KALVEX_QUAL_PART_ABSENT: 0"},
        {0x0002, "CKF_KALVEX_QUAL_PART_ABSENT: CKF_UNKNOWN_00000002"},
        {0x1119, "CKF_KALVEX_QUAL_PART_EMPTY: CKF_KALVEX_QUAL_SIGGDIR_PRESENT, CKF_KALVEX_QUAL_SIGGDIR_VISIBLE, "
                 "CKF_KALVEX_QUAL_USERPRVKEY_PRESENT, CKF_KALVEX_QUAL_USERCERT_PRESENT, "
                 "CKF_KALVEX_QUAL_ROOTPUBKEY_PRESENT"},
        {0x0010, "CKF_KALVEX_QUAL_USERPRVKEY_PRESENT"},
    };
    for (const auto &p : parts) {
        FormatQualifiedPart(p.flags, text, sizeof text);
        EXPECT_STREQ(text, p.expected);
    }
    // This value lacks bits 1 and 15 of 0xFFFF, and the summary changes accordingly. Only the
    // summary is compared, as the list after it is long.
    FormatQualifiedPart(0x7FFD, text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("CKF_KALVEX_QUAL_PART_READY_FOR_USE_NO_ROOTPUBKEY: ", 0), 0u);
    FormatQualifiedPart(0xFFFF, text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("CKF_KALVEX_QUAL_PART_READY_FOR_USE: ", 0), 0u);
}

TEST(AttributeKind, ListedAndUnlistedTypes)
{
    EXPECT_EQ(AttributeKindOf(CKA_LABEL), AttributeKindText);
    EXPECT_EQ(AttributeKindOf(CKA_WRAP_TEMPLATE), AttributeKindTemplate);
    EXPECT_EQ(AttributeKindOf(CKA_KALVEX_SYSAUTH_KEY_DERIVATION_TYPE), AttributeKindNumber);
    // A type that is not listed has no kind; the rendering test above shows such a value in hex.
    EXPECT_EQ(AttributeKindOf(0x7654), AttributeKindNone);
}

}  // namespace
