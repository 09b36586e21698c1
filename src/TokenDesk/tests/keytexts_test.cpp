#include "src/TokenDesk/keytexts.h"

#include "libasn/asnint.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "libx509/ecparams.h"

#include <gtest/gtest.h>

#include "src/TokenDesk/tests/openssl_view.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares with the kept text; ORVALIS_UPDATE_DUMPS=1 rewrites it.
void ExpectDump(const std::string &name, const std::string &actual)
{
    const std::string path = std::string(TEST_DATA_DIR) + "/" + name;
    if (std::getenv("ORVALIS_UPDATE_DUMPS") != nullptr) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    const std::vector<std::uint8_t> kept = ReadFile(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), actual) << name;
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

TEST(KeyTexts, IntegersAndHex)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char *text;
    };
    const Case cases[] = {
        {Bytes({0x01, 0x00, 0x01}), "65537"},
        {Bytes({0x00, 0x00, 0x01, 0x00, 0x01}), "65537"},
        {Bytes({0x01, 0x02, 0x03, 0x04, 0x05}), "4328719365"},
        {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), "18446744073709551615"},
        {Bytes({0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}), "010203040506070809 (HEX)"},
        {Bytes({0x00}), "0"},
        {{}, "0"},
    };
    for (const Case &c : cases) {
        std::string text;
        IntegerText(c.bytes.data(), c.bytes.size(), text);
        EXPECT_EQ(text, c.text);
        ASNinteger integer;
        if (!c.bytes.empty()) {
            ASSERT_EQ(integer.setValue(c.bytes.data(), static_cast<int>(c.bytes.size())), 1);
            IntegerText(integer, text);
            EXPECT_EQ(text, c.text);
        }
    }
    std::string hex;
    HexMarkedText("\x0A\x1B", 2, hex);
    EXPECT_EQ(hex, "0A1B (HEX)");
    CString wide;
    HexMarkedTextW(nullptr, 0, wide);
    EXPECT_EQ(wide, QString::fromUtf8(" (HEX)"));
}

TEST(KeyTexts, RsaKeys)
{
    std::vector<std::uint8_t> modulus(257, 0xAB);
    modulus[0] = 0x00;
    modulus[1] = 0xC1;
    modulus[256] = 0x99;
    ASNinteger n;
    ASNinteger e;
    ASSERT_EQ(n.setValue(modulus.data(), static_cast<int>(modulus.size())), 1);
    e.setUint64(65537);
    const std::uint8_t id[] = {0x01, 0x02, 0x03};

    KeyTextExtras extras;
    extras.abbreviate = true;
    std::string text;
    RsaKeyText(n, e, extras, text);
    EXPECT_EQ(text, "    długość: 2048 bitów\n    moduł: C1ABABABABABABABABAB...ABABABABABABABABAB99 (HEX)\n"
                    "    wykładnik publiczny: 65537");

    extras = {id, sizeof id, "Mój klucz", false};
    e.setUint64(3);
    ASNinteger small;
    small.setUint64(0xFFFF);
    RsaKeyText(small, e, extras, text);
    EXPECT_EQ(text, "    długość: 16 bitów\n    moduł: 65535\n    wykładnik publiczny: 3\n    nazwa: Mój klucz\n"
                    "    identyfikator: 010203 (HEX)");
    ASNinteger one;
    one.setUint64(0x1FFFFFF);
    extras = {};
    RsaKeyText(one, e, extras, text);
    EXPECT_EQ(text.rfind("    długość: 32 bity\n", 0), 0u) << text;
}

TEST(KeyTexts, DsaKeys)
{
    ASNinteger y;
    y.setUint64(0x123456);
    std::string text;
    DsaKeyText(y, nullptr, {}, text);
    EXPECT_EQ(text, "    długość: 24 bity\n    wartość: 1193046\n    parametry: <brak>");
    DSAParameters parameters;
    parameters.p.setUint64(23);
    parameters.q.setUint64(11);
    parameters.g.setUint64(4);
    DsaKeyText(y, &parameters, {}, text);
    EXPECT_EQ(text, "    długość: 24 bity\n    wartość: 1193046\n    parametry: \n      P: 23\n      Q: 11\n      G: 4");
}

TEST(KeyTexts, EcParameters)
{
    struct Case {
        std::vector<std::uint8_t> der;
        const char *text;
    };
    const Case cases[] = {
        // prime256v1 / secp256r1
        {Bytes({0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07}),
         "Krzywa standardowa: secp256r1 (inne nazwy: prime256v1)"},
        // secp384r1: no other record
        {Bytes({0x06, 0x05, 0x2B, 0x81, 0x04, 0x00, 0x22}), "Krzywa standardowa: secp384r1"},
        {Bytes({0x06, 0x03, 0x2A, 0x03, 0x04}), "Krzywa standardowa (nieznana): 1.2.3.4"},
        {Bytes({0x05, 0x00}), "Parametry nieokreślone (implicitCA)"},
    };
    for (const Case &c : cases) {
        ECDomainParameters parameters(0x30);
        ASSERT_GT(parameters.readFrom(c.der.data(), static_cast<int>(c.der.size()), 0), 0);
        std::string text;
        EcParametersText(parameters, text);
        EXPECT_EQ(text, c.text);
    }
    ECDomainParameters none(0x30);
    none.clear();
    std::string text;
    EcParametersText(none, text);
    EXPECT_EQ(text, "<nieznany typ parametrów>");

    // Explicit parameters of a binary and a prime curve.
    ECDomainParameters binary(0x30);
    ASSERT_TRUE(binary.specified.setFromNamedCurve(ASNobjectId("1.3.132.0.1")));
    binary.setChosen(&binary.specified);
    EcParametersText(binary, text);
    EXPECT_EQ(text, "Krzywa eliptyczna nad ciałem binarnym, rozmiar 163");
    ECDomainParameters prime(0x30);
    ASSERT_TRUE(prime.specified.setFromNamedCurve(ASNobjectId("1.3.132.0.34")));
    prime.setChosen(&prime.specified);
    EcParametersText(prime, text);
    EXPECT_EQ(text, "Krzywa eliptyczna nad ciałem prostym");
}

TEST(KeyTexts, Names)
{
    // C=PL, O=Orvalis, CN=Jan Kowalski in DER order.
    const std::vector<std::uint8_t> der =
        Bytes({0x30, 0x36, 0x31, 0x0B, 0x30, 0x09, 0x06, 0x03, 0x55, 0x04, 0x06, 0x13, 0x02, 'P',  'L',
               0x31, 0x10, 0x30, 0x0E, 0x06, 0x03, 0x55, 0x04, 0x0A, 0x0C, 0x07, 'O',  'r',  'v',  'a',
               'l',  'i',  's',  0x31, 0x15, 0x30, 0x13, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0C, 0x0C, 'J',
               'a',  'n',  ' ',  'K',  'o',  'w',  'a',  'l',  's',  'k',  'i'});
    DistinguishedName name;
    ASSERT_GT(name.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    std::string text;
    // The one-line form puts the most specific name first.
    NameText(name, kNameTextOneLine, text);
    EXPECT_EQ(text, "CN=Jan Kowalski, O=Orvalis, C=PL");
    NameText(name, 0x84002F, text);
    EXPECT_EQ(text, "PL Orvalis Jan Kowalski");
    ASSERT_NE(name.GetHead(), nullptr);
    RdnText(*name.GetHead(), kNameTextOneLine, text);
    EXPECT_EQ(text, "C=PL");
    ASSERT_GT(name.getAttributeCount(), 0);
    AttributeValue *first = name.getAttribute(0);
    ASSERT_NE(first, nullptr);
    AttributeValueText(*first, 0x00A0002F, text);
    EXPECT_EQ(text, "PL");
    AttributeTypeText(first->type, 0, text);
    EXPECT_EQ(text, "C");
    AttributeTypeText(ASNobjectId("1.2.3.4"), 0, text);
    EXPECT_EQ(text, "1.2.3.4");
    OidText(ASNobjectId("1.2.840.113549.1.1.11"), true, text);
    EXPECT_EQ(text, "sha256WithRsaEncryption");
    OidText(ASNobjectId("1.2.840.113549.1.1.11"), false, text);
    EXPECT_EQ(text, "1.2.840.113549.1.1.11");
}

TEST(KeyTexts, CertificateDumps)
{
    const char *files[] = {"ca_rsa", "self_not_ca", "user_ec"};
    for (const char *file : files) {
        const std::vector<std::uint8_t> der = ReadFile(std::string(TEST_DATA_DIR) + "/" + file + ".der");
        ASSERT_FALSE(der.empty()) << file;
        SignedCertificate certificate;
        ASSERT_GT(certificate.readFrom(der.data(), static_cast<int>(der.size()), 0), 0) << file;
        const std::uint8_t id[] = {0xDE, 0xAD};
        KeyTextExtras extras{id, sizeof id, "Certyfikat testowy", true};
        std::string text;
        CertificateText(certificate, extras, text);
        CString wide;
        CertificateTextW(certificate, extras, wide);
        EXPECT_EQ(wide.toStdString(), text);
        ExpectDump(std::string(file) + ".txt", text + "\n");
    }
}

// The texts of certificates made by openssl against what openssl x509 and
// pkey show: names, serial, key type, size and value, curve.
TEST(KeyTexts, CertificatesAgainstOpenssl)
{
    for (const opensslview::MadeCertificate &made : opensslview::Certificates()) {
        SCOPED_TRACE(made.name);
        const opensslview::View openssl = opensslview::Read(made.der);
        const std::vector<std::uint8_t> der = opensslview::ReadBytes(made.der);
        SignedCertificate certificate;
        ASSERT_GT(certificate.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
        KeyTextExtras extras;
        std::string text;
        CertificateText(certificate, extras, text);

        // Self-signed: the issuer is the subject, most specific part first.
        std::string name;
        for (auto part = openssl.subject.rbegin(); part != openssl.subject.rend(); ++part)
            name += (name.empty() ? "     " : "\n     ") + part->first + "=" + part->second;
        EXPECT_NE(text.find("  wystawiony przez:\n" + name + ",\n  wystawiony dla:\n" + name + "\n"), std::string::npos)
            << text;

        // The serial in decimal up to eight bytes, else in hex.
        std::string serial = openssl.serialHex;
        serial.erase(0, std::min(serial.find_first_not_of('0'), serial.size() - 1));
        const std::string shown = serial.size() <= 16 ? std::to_string(std::stoull(serial, nullptr, 16))
                                                       : serial + " (HEX)";
        EXPECT_NE(text.find("  o numerze seryjnym: " + shown + "\n"), std::string::npos) << text;

        const std::string bits = "    długość: " + opensslview::Bits(openssl.keyBits) + "\n";
        if (openssl.keyType == "RSA") {
            EXPECT_NE(text.find("    typ klucza: RSA\n" + bits + "    moduł: " + openssl.modulusHex +
                                " (HEX)\n    wykładnik publiczny: " + openssl.exponent),
                      std::string::npos)
                << text;
        } else {
            EXPECT_EQ(openssl.curve, "prime256v1");
            EXPECT_NE(text.find("    typ klucza: EC\n" + bits + "    wartość: " + openssl.pointHex +
                                " (HEX)\n    parametry: Krzywa standardowa: secp256r1 (inne nazwy: prime256v1)"),
                      std::string::npos)
                << text;
        }
    }
}

}  // namespace
