// Rows of certificates, signatures and certificate extensions: the test
// certificates against their kept dumps, certificates made by openssl
// against what openssl x509 and pkey show of them, and the cases of each
// rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "describe_support.h"
#include "openssl_view.h"
#include "libx509/algid.h"
#include "libx509/certificate.h"
#include "src/TokenDesk/certificaterows.h"
#include "src/TokenDesk/extensionrows.h"
#include "src/TokenDesk/signaturealgorithms.h"

using namespace describetest;

namespace {

// The parameter is a base name, not a path to one file: the test reads name.der as input and
// compares with name.rows.txt. A new certificate in the list below needs both files.
class CertificateDump : public ::testing::TestWithParam<const char *> {};

TEST_P(CertificateDump, RowsMatchTheKeptDump) {
    SignedCertificate certificate;
    Decode(certificate, ReadFile(std::string(GetParam()) + ".der"));
    ObjectProperties root;
    root.SetCaption(T(GetParam()));
    // Called without a caption, DescribeCertificate puts the rows straight under root and returns
    // root itself. With a caption it adds one child that holds them, as CertificateRows checks
    // further down.
    EXPECT_EQ(DescribeCertificate(root, certificate), &root);
    ExpectDump(root, std::string(GetParam()) + ".rows.txt");
}

INSTANTIATE_TEST_SUITE_P(TestCertificates, CertificateDump,
                         ::testing::Values("full_rsa", "ca", "ec_p256", "ec_explicit", "ec_sect163k1", "rsa_pss",
                                           "rsa_pss_salt20", "dsa", "v1"));

// The number of a row: decimal up to eight bytes, else hex pairs; as hex
// digits without leading zeros.
std::string RowNumberHex(const std::string &value) {
    // 20 characters is the length of the largest 64-bit decimal, 18446744073709551615. A longer
    // value, or one with spaces between the pairs, must be hex, so it never reaches stoull, which
    // would throw on overflow or stop at the first letter.
    if (value.find(' ') != std::string::npos || value.size() > 20) {
        std::string hex = opensslview::HexDigits(value);
        // The minimum keeps one digit when the value is all zeros: for "00" the search finds
        // nothing and returns npos, so size - 1 = 1 character goes and "0" stays. "00FF" loses two
        // and becomes "FF".
        hex.erase(0, std::min(hex.find_first_not_of('0'), hex.size() - 1));
        return hex;
    }
    char out[32];
    // Upper-case hex without padding, so "255" becomes "FF" and can be compared with the serial
    // from openssl as text. An empty value makes stoull throw, which fails the test.
    std::snprintf(out, sizeof out, "%llX", std::stoull(value));
    return out;
}

// Applies the same zero rule as RowNumberHex, so that both sides of the serial comparison have one
// form. An empty string passes through: size - 1 wraps to npos and erase has nothing to remove.
std::string WithoutLeadingZeros(std::string hex) {
    hex.erase(0, std::min(hex.find_first_not_of('0'), hex.size() - 1));
    return hex;
}

// Returns the first direct child whose caption starts with the prefix; deeper rows are not
// searched. A null row gives null, so the result of a failed Find can be passed in without a
// check. Because the match is anchored at the start, "KeyUsage (" does not pick up
// "ExtendedKeyUsage (...".
const ObjectProperties *Child(const ObjectProperties *row, const std::string &prefix) {
    for (int i = 0; row && i < row->GetChildCount(); ++i)
        if (row->GetChild(i)->GetCaption().toStdString().rfind(prefix, 0) == 0) return row->GetChild(i);
    return nullptr;
}

// The parameter is an index into opensslview::Certificates(), so the order of that list matters to
// the tests that use it.
class CertificateAgainstOpenssl : public ::testing::TestWithParam<int> {};

TEST_P(CertificateAgainstOpenssl, SerialDatesKeySubjectAndExtensions) {
    const opensslview::MadeCertificate &made = opensslview::Certificates().at(static_cast<std::size_t>(GetParam()));
    SCOPED_TRACE(made.name);
    const opensslview::View openssl = opensslview::Read(made.der);
    SignedCertificate certificate;
    Decode(certificate, opensslview::ReadBytes(made.der));
    ObjectProperties root;
    DescribeCertificate(root, certificate);

    // The row may be decimal or hex pairs depending on the size of the number, while openssl gives
    // hex; both are brought to bare hex digits first.
    EXPECT_EQ(RowNumberHex(ValueOf(Find(root, "Numer seryjny"))), WithoutLeadingZeros(openssl.serialHex));
    EXPECT_EQ(ValueOf(Find(root, "Ważny od")), openssl.notBefore);
    EXPECT_EQ(ValueOf(Find(root, "Ważny do")), openssl.notAfter);

    const ObjectProperties *key = Find(root, "Klucz publiczny");
    // Any key type other than RSA is taken as elliptic curve, here and in the branch below. A made
    // certificate with a third kind of key would need a branch of its own.
    const std::string kind = openssl.keyType == "RSA" ? "RSA" : "EC-DSA";
    EXPECT_EQ(ValueOf(key), kind + ", " + opensslview::Bits(openssl.keyBits));
    if (openssl.keyType == "RSA") {
        EXPECT_EQ(opensslview::HexDigits(ValueOf(Child(key, "Moduł"))), openssl.modulusHex);
        EXPECT_EQ(ValueOf(Child(key, "Wykładnik publiczny")), openssl.exponent);
    } else {
        EXPECT_EQ(opensslview::HexDigits(ValueOf(Child(key, "Klucz"))), openssl.pointHex);
        // One curve under two names: the rows use secp256r1, openssl prints prime256v1. Each side
        // is therefore checked against its own name instead of against the other.
        EXPECT_NE(ValueOf(Child(key, "Parametry klucza")).find("secp256r1"), std::string::npos);
        EXPECT_EQ(openssl.curve, "prime256v1");
    }

    // The subject, most specific part first, in the names openssl reads
    // from the UTF8Strings.
    const std::map<std::string, std::string> captions = {
        {"C", "Kraj"}, {"O", "Organizacja"}, {"OU", "Jednostka organizacyjna"}, {"CN", "Nazwa powszechna"}};
    const ObjectProperties *subject = Find(root, "Wystawiony dla");
    ASSERT_NE(subject, nullptr);
    // The counts must agree before the loop, which computes child indexes from the size of the
    // openssl list.
    ASSERT_EQ(subject->GetChildCount(), static_cast<int>(openssl.subject.size()));
    for (std::size_t i = 0; i < openssl.subject.size(); ++i) {
        // openssl lists the parts in encoded order and the rows run the other way. With four
        // parts, i = 0 is compared with child 3 and i = 3 with child 0.
        const ObjectProperties *row = subject->GetChild(static_cast<int>(openssl.subject.size() - 1 - i));
        // An attribute missing from the map makes at() throw, so a new kind of name part fails the
        // test until its caption is added above.
        EXPECT_EQ(row->GetCaption().toStdString(), captions.at(openssl.subject[i].first));
        EXPECT_EQ(row->GetValue().toStdString(), openssl.subject[i].second);
    }

    // Every extension openssl lists, critical as it says, with its value.
    const std::map<std::string, std::string> names = {{"Subject Key Identifier", "SubjectKeyIdentifier"},
                                                      {"Authority Key Identifier", "AuthorityKeyIdentifier"},
                                                      {"Key Usage", "KeyUsage"},
                                                      {"Extended Key Usage", "ExtendedKeyUsage"},
                                                      {"Basic Constraints", "BasicConstraints"},
                                                      {"Subject Alternative Name", "SubjectAltName"}};
    const std::map<std::string, std::string> usages = {{"Digital Signature", "do podpisów"},
                                                       {"Non Repudiation", "niezaprzeczalność"},
                                                       {"Certificate Sign", "do podpisywania certyfikatów"},
                                                       {"CRL Sign", "do podpisywania CRL-i"}};
    // The extended usage rows carry the dotted identifier as their caption, so the names printed
    // by openssl are mapped to identifiers and not to Polish text.
    const std::map<std::string, std::string> purposes = {{"TLS Web Client Authentication", "1.3.6.1.5.5.7.3.2"},
                                                         {"E-mail Protection", "1.3.6.1.5.5.7.3.4"}};
    const ObjectProperties *extensions = Find(root, "Rozszerzenia certyfikatu");
    ASSERT_NE(extensions, nullptr);
    // Together with the lookup of each name in the loop, the equal count means that no extra
    // extension row can go unnoticed.
    EXPECT_EQ(extensions->GetChildCount(), static_cast<int>(openssl.extensions.size()));
    for (const auto &[name, extension] : openssl.extensions) {
        SCOPED_TRACE(name);
        // Stops with the extension's name in the trace; without this check, names.at() below would
        // throw with no hint of which extension is new.
        ASSERT_TRUE(names.count(name));
        // The opening bracket ends the short name, and the rest of the caption, a Polish
        // description and perhaps the critical mark, is left open. The mark is checked separately
        // below.
        const ObjectProperties *row = Child(extensions, names.at(name) + " (");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetCaption().endsWith(T(" - krytyczne")), extension.critical);
        ASSERT_FALSE(extension.lines.empty());
        const std::string &line = extension.lines.front();
        const std::string value = row->GetValue().toStdString();
        if (name == "Subject Key Identifier" || name == "Authority Key Identifier") {
            // The identifier may come with or without "keyid:" in front, so those six characters
            // are cut off when present. Left in, they would end up in the comparison of hex
            // digits.
            const std::string keyId = line.rfind("keyid:", 0) == 0 ? line.substr(6) : line;
            EXPECT_EQ(opensslview::HexDigits(value), opensslview::HexDigits(keyId));
        } else if (name == "Key Usage") {
            // The expected text is rebuilt in openssl's order: "Digital Signature, Non
            // Repudiation" is split at the comma, trimmed and becomes "do podpisów,
            // niezaprzeczalność". A usage shown in another order fails too.
            std::string expected;
            std::istringstream parts(line);
            for (std::string part; std::getline(parts, part, ',');)
                expected += (expected.empty() ? "" : ", ") + usages.at(opensslview::Trimmed(part));
            EXPECT_EQ(value, expected);
        } else if (name == "Extended Key Usage") {
            // The purposes are children of the row, not part of its value. Comparing whole vectors
            // checks their number and order as well as their identifiers.
            std::vector<std::string> expected, shown;
            std::istringstream parts(line);
            for (std::string part; std::getline(parts, part, ',');)
                expected.push_back(purposes.at(opensslview::Trimmed(part)));
            for (int i = 0; i < row->GetChildCount(); ++i) shown.push_back(row->GetChild(i)->GetCaption().toStdString());
            EXPECT_EQ(shown, expected);
        } else if (name == "Basic Constraints") {
            if (line == "CA:FALSE") {
                EXPECT_EQ(value, "Certyfikat użytkownika końcowego");
            } else {
                // For "CA:TRUE, pathlen:0" the text after the eight characters of "pathlen:" is
                // "0". It is taken to the end of the line, so this relies on the path length being
                // printed last.
                const auto pathLength = line.find("pathlen:");
                EXPECT_EQ(value, pathLength == std::string::npos
                                     ? std::string("Certyfikat urzędu")
                                     : "Certyfikat urzędu, maksymalna długość ścieżki certyfikacji: " +
                                           line.substr(pathLength + 8));
            }
        } else if (name == "Subject Alternative Name") {
            // The rest of the line is taken as one address. A certificate with several alternative
            // names, or with one of another type, would need the line to be split first.
            ASSERT_EQ(line.rfind("email:", 0), 0u) << line;
            EXPECT_EQ(ValueOf(Child(row, "Adres poczty elektronicznej")), line.substr(6));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MadeByOpenssl, CertificateAgainstOpenssl, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // gtest accepts only letters, digits and underscores in a test name
                             // and requires the names to be unique, which binds the name of each
                             // made certificate.
                             return opensslview::Certificates().at(static_cast<std::size_t>(info.param)).name;
                         });

// The names of the certificate with Polish letters are UTF8Strings, as
// openssl asn1parse reads them.
TEST(CertificateAgainstOpensslNames, PolishNamesAreUtf8Strings) {
    // Index 0 has to stay the certificate with the Polish names. The rows test above compares
    // decoded text; this one looks at the string type, which the decoded text does not show.
    const std::string parsed = orvalis::test::runChecked(
        {"openssl", "asn1parse", "-inform", "DER", "-in", opensslview::Certificates().at(0).der.string()});
    EXPECT_NE(parsed.find("UTF8STRING        :Łukasz Żółć-Gęślą"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("UTF8STRING        :Dział Łączności"), std::string::npos) << parsed;
}

TEST(CertificateRows, VersionSerialAndNoExtensionsRow) {
    SignedCertificate certificate;
    Decode(certificate, ReadFile("v1.der"));
    ObjectProperties root;
    DescribeCertificate(root, certificate);
    // X.509 counts versions from zero, with v1 as the default of 0; the row counts from one.
    EXPECT_EQ(ValueOf(Find(root, "Numer wersji certyfikatu")), "1");
    EXPECT_EQ(ValueOf(Find(root, "Numer seryjny")), "255");
    // The summary row for key usage and the extensions row are left out altogether when the
    // certificate has no extensions, rather than shown empty.
    EXPECT_EQ(Find(root, "Zastosowanie klucza do"), nullptr);
    EXPECT_EQ(Find(root, "Rozszerzenia certyfikatu"), nullptr);
    // The signature rows close the description.
    EXPECT_EQ(root.GetChild(root.GetChildCount() - 1)->GetCaption(), T("Podpis"));

    SignedCertificate full;
    Decode(full, ReadFile("full_rsa.der"));
    ObjectProperties rows;
    DescribeCertificate(rows, full, T("Certyfikat"));
    // All rows now sit one level lower, under the caption; Find still reaches them from the top.
    ASSERT_EQ(rows.GetChildCount(), 1);
    EXPECT_EQ(ValueOf(Find(rows, "Numer wersji certyfikatu")), "3");
    // This serial has 16 octets, over the limit of eight for decimal, so it appears as hex pairs.
    // The 255 of the first certificate stays decimal.
    EXPECT_EQ(ValueOf(Find(rows, "Numer seryjny")), "7B 2C 3D 4E 5F 60 71 82 93 A4 B5 C6 D7 E8 F9 01");
    EXPECT_EQ(ValueOf(Find(rows, "Zastosowanie klucza do")), "podpisów");
}

// The summary depends on combinations, not on single bits. Bit 1 alone gives qualified signatures,
// but with bit 0 (mask 0x03) plain signatures. Bits 5 and 6 together (0x60) give the signing of
// certificates and CRLs, while bit 5 alone (0x20) counts as unknown.
TEST(CertificateRows, KeyUsageSummary) {
    struct Case {
        unsigned bits;  // bit n of the mask is named bit n
        const char *text;
    } cases[] = {
        {0x02, "podpisów kwalifikowanych"}, {0x03, "podpisów"},
        {0x05, "podpisów, szyfrowania"},    {0x1C, "szyfrowania, uzgadniania kluczy"},
        {0x60, "podpisywania certyfikatów i list CRL"}, {0x20, "nieznane"},
        {0x00, "nieznane"},
    };
    for (const Case &c : cases) {
        bool bits[7];
        // The lowest bit of the mask goes to element 0: 0x05 sets elements 0 and 2. A DER BIT
        // STRING numbers its bits from the high end, so masks here cannot be copied from an
        // encoded key usage.
        for (int i = 0; i < 7; ++i) bits[i] = (c.bits >> i) & 1;
        EXPECT_EQ(KeyUsageSummaryText(bits).toStdString(), c.text) << c.bits;
    }
}

struct SignatureCase {
    const char *algorithm;  // AlgorithmIdentifier DER
    const char *signature;  // BIT STRING DER
    const char *value;
    const char *summary;
};

TEST(SignatureRows, BitCountsAndNames) {
    // In the first case s has 32 octets and r one fewer, and the result is still 256 bits: a short
    // r does not lower the count. In the RSA case the content 00 AB CD starts with the octet for
    // unused bits, which leaves two octets, or 16 bits.
    const SignatureCase cases[] = {
        // ECDSA: r of 31 significant octets, s of 32.
        {"30 0A 06 08 2A 86 48 CE 3D 04 03 02",
         "03 46 00 30 43 02 1F 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11"
         " 11 02 20 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22",
         "256 bitów", "ecdsaWithSha256 (256 bitów)"},
        // ECDSA value that is no SEQUENCE { r, s }: no bit count.
        {"30 0A 06 08 2A 86 48 CE 3D 04 03 02", "03 03 00 04 00", "", "ecdsaWithSha256"},
        // RSA: 8 x (octets - 1).
        {"30 0D 06 09 2A 86 48 86 F7 0D 01 01 0B 05 00", "03 03 00 AB CD", "16 bitów",
         "sha256WithRsaEncryption (16 bitów)"},
        {"30 0B 06 09 2A 86 48 86 F7 0D 01 01 0A", "03 02 00 01", "8 bitów", "RSA-PSS (8 bitów)"},
    };
    for (const SignatureCase &c : cases) {
        AlgorithmIdentifier algorithm(TAG_SEQUENCE);
        Decode(algorithm, Der(c.algorithm));
        ASNbitstr signature;
        Decode(signature, Der(c.signature));
        ObjectProperties root;
        DescribeSignature(root, algorithm, signature);
        const ObjectProperties *row = Find(root, "Podpis");
        EXPECT_EQ(ValueOf(row), c.value) << c.signature;
        EXPECT_EQ(SummaryOf(row), c.summary) << c.signature;
        // The algorithm row is expected in every case, also where the signature value gives no bit
        // count.
        EXPECT_NE(Find(root, "Algorytm"), nullptr);
    }
    // Describes the first case once more to look at the rows below the value, which must be
    // exactly r and s.
    AlgorithmIdentifier ecdsa(TAG_SEQUENCE);
    Decode(ecdsa, Der(cases[0].algorithm));
    ASNbitstr signature;
    Decode(signature, Der(cases[0].signature));
    ObjectProperties root;
    DescribeSignature(root, ecdsa, signature);
    const ObjectProperties *value = Find(root, "Wartość");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetChildCount(), 2);
    EXPECT_EQ(ValueOf(Find(*value, "r")).substr(0, 5), "11 11");
}

TEST(SignatureRows, RawOctetsAndTableCodes) {
    // A raw ECDSA signature is r and s side by side in equal halves: 00 05 and 00 06 give r = 5
    // and s = 6. The bit count is that of one half, 2 x 8 = 16.
    const Bytes bytes = Der("00 05 00 06");
    AlgorithmIdentifier ecdsa(TAG_SEQUENCE);
    Decode(ecdsa, Der("30 0A 06 08 2A 86 48 CE 3D 04 03 02"));
    ObjectProperties root;
    DescribeRawSignature(root, ecdsa, bytes.data(), bytes.size());
    EXPECT_EQ(ValueOf(Find(root, "Podpis")), "16 bitów");
    EXPECT_EQ(ValueOf(Find(root, "Wartość")), "00 05 00 06");
    EXPECT_EQ(ValueOf(Find(root, "r")), "5");
    EXPECT_EQ(ValueOf(Find(root, "s")), "6");

    // Odd length: no halves and no bit count.
    ObjectProperties odd;
    DescribeRawSignature(odd, ecdsa, bytes.data(), 3);
    EXPECT_EQ(ValueOf(Find(odd, "Podpis")), "");
    EXPECT_EQ(Find(odd, "r"), nullptr);

    // Zero stands for "not found yet", so the walk keeps the first code of each kind. Taking the
    // codes from the table keeps the test free of fixed numbers.
    int ecdsaCode = 0, rsaCode = 0;
    SignatureAlgorithmWalk([&](int id) {
        if (!ecdsaCode && GetSignatureAlgorithmKind(id) == kSigKindEcdsa) ecdsaCode = id;
        if (!rsaCode && GetSignatureAlgorithmKind(id) == kSigKindRsaPkcs1) rsaCode = id;
    });
    ObjectProperties byCode;
    DescribeSignatureByCode(byCode, ecdsaCode, bytes.data(), bytes.size(), T("EC"));
    EXPECT_EQ(ValueOf(Find(byCode, "Podpis")), "16 bitów");
    EXPECT_EQ(ValueOf(Find(byCode, "Algorytm")), GetSignatureAlgorithmName(ecdsaCode));
    EXPECT_EQ(ValueOf(Find(byCode, "Wartość podpisu")), "00 05 00 06");
    ObjectProperties rsa;
    DescribeSignatureByCode(rsa, rsaCode, bytes.data(), bytes.size());
    // The same four octets under an RSA code are one number, so all of them count: 4 x 8 = 32
    // bits, with no r and s. The noun changes with the number, "32 bity" but "16 bitów".
    EXPECT_EQ(ValueOf(Find(rsa, "Podpis")), "32 bity");
    EXPECT_EQ(Find(rsa, "r"), nullptr);
}

// Absent parameters and an empty SEQUENCE are different cases: the latter means the defaults of
// RSA-PSS, whose hash is SHA-1, while the former names no hash. Parameters of another type, here
// an empty OCTET STRING, are treated like absent ones.
TEST(SignatureRows, RsaPssDisplayNames) {
    struct Case {
        const char *der;
        const char *name;
    } cases[] = {
        {"30 0B 06 09 2A 86 48 86 F7 0D 01 01 0A", "RSA-PSS"},
        {"30 0D 06 09 2A 86 48 86 F7 0D 01 01 0A 30 00", "sha-1 RSA-PSS"},
        {"30 0D 06 09 2A 86 48 86 F7 0D 01 01 0A 04 00", "RSA-PSS"},
        // Unknown hash 1.2.3.4.
        {"30 16 06 09 2A 86 48 86 F7 0D 01 01 0A 30 09 A0 07 30 05 06 03 2A 03 04",
         "RSA-PSS z nieznaną funkcją skrótu: 1.2.3.4"},
    };
    for (const Case &c : cases) {
        AlgorithmIdentifier algorithm(TAG_SEQUENCE);
        Decode(algorithm, Der(c.der));
        CString name;
        GetAlgorithmDisplayName(algorithm, name);
        EXPECT_EQ(name.toStdString(), c.name) << c.der;
    }
    for (const char *file : {"rsa_pss.der", "rsa_pss_salt20.der"}) {
        SignedCertificate certificate;
        Decode(certificate, ReadFile(file));
        CString name;
        GetAlgorithmDisplayName(certificate.signatureAlgorithm, name);
        EXPECT_EQ(name.toStdString(), "sha-256 RSA-PSS") << file;
    }
}

// An extension list of one extension: OID, critical flag, value DER.
void DescribeOne(ObjectProperties &root, const char *oidDer, bool critical, const std::string &valueDer) {
    // Every length below is written as a single octet, the DER short form, which ends at 127. The
    // body may therefore have at most 125 octets, since the SEQUENCE around it adds two more.
    const Bytes oid = Der(oidDer), value = Der(valueDer);
    Bytes der;
    Bytes body = oid;
    // DER leaves out a value equal to its default, so the flag is written just when it is true, as
    // BOOLEAN FF.
    if (critical) body.insert(body.end(), {0x01, 0x01, 0xFF});
    // The value of an extension is wrapped in an OCTET STRING whatever its own type is.
    body.push_back(0x04);
    body.push_back(static_cast<std::uint8_t>(value.size()));
    body.insert(body.end(), value.begin(), value.end());
    Bytes extension = {0x30, static_cast<std::uint8_t>(body.size())};
    extension.insert(extension.end(), body.begin(), body.end());
    der = {0x30, static_cast<std::uint8_t>(extension.size())};
    der.insert(der.end(), extension.begin(), extension.end());
    Extensions extensions;
    Decode(extensions, der);
    DescribeExtensions(root, extensions);
}

struct ExtensionCase {
    const char *oid;  // DER of the identifier
    bool critical;
    const char *value;  // DER of extnValue
    const char *caption;
    const char *rowValue;
};

TEST(ExtensionRows, OneRowValues) {
    // In the first case, 06 says that six bits of C0 are unused, leaving 11: bits 0 and 1, two
    // usages. An empty BIT STRING gives the text for an unrecognised usage, but a value of the
    // wrong type (04 00) gives an empty one. A path length of 0 is shown, unlike an absent one.
    // The spaces at the ends of the period texts are part of the expected values.
    const ExtensionCase cases[] = {
        {"06 03 55 1D 0F", true, "03 02 06 C0", "KeyUsage (zastosowanie klucza) - krytyczne",
         "do podpisów, niezaprzeczalność"},
        {"06 03 55 1D 0F", false, "03 01 00", "KeyUsage (zastosowanie klucza)", "nierozpoznany typ zastosowania"},
        {"06 03 55 1D 0F", false, "04 00", "KeyUsage (zastosowanie klucza)", ""},
        {"06 03 55 1D 13", false, "30 06 01 01 FF 02 01 00", "BasicConstraints (podstawowe ograniczenia)",
         "Certyfikat urzędu, maksymalna długość ścieżki certyfikacji: 0"},
        {"06 03 55 1D 13", false, "30 03 01 01 FF", "BasicConstraints (podstawowe ograniczenia)", "Certyfikat urzędu"},
        {"06 03 55 1D 13", false, "30 00", "BasicConstraints (podstawowe ograniczenia)",
         "Certyfikat użytkownika końcowego"},
        {"06 03 55 1D 0E", false, "04 02 AB CD", "SubjectKeyIdentifier (identyfikator klucza podmiotu)", "AB CD"},
        {"06 03 55 1D 10", false, "30 11 80 0F 32 30 32 34 30 31 30 32 30 33 30 34 30 35 5A",
         "PrivateKeyUsagePeriod (okres stosowania klucza prywatnego)", "od 2024-01-02 03:04:05 (GMT) "},
        {"06 03 55 1D 10", false, "30 11 81 0F 32 30 32 34 30 31 30 32 30 33 30 34 30 35 5A",
         "PrivateKeyUsagePeriod (okres stosowania klucza prywatnego)", " do 2024-01-02 03:04:05 (GMT)"},
        {"06 03 2A 03 04", false, "04 01 07", "Nieznane rozszerzenie: 1.2.3.4", "04 01 07"},
        {"06 03 2A 03 04", true, "05 00", "Nieznane rozszerzenie: 1.2.3.4 - krytyczne", "05 00"},
    };
    for (const ExtensionCase &c : cases) {
        ObjectProperties root;
        DescribeOne(root, c.oid, c.critical, c.value);
        ASSERT_EQ(root.GetChildCount(), 1) << c.value;
        EXPECT_EQ(root.GetChild(0)->GetCaption(), T(c.caption)) << c.value;
        EXPECT_EQ(ValueOf(root.GetChild(0)), c.rowValue) << c.value;
    }
    ObjectProperties root;
    Extensions none;
    // An empty list passed in directly gives a row that says so, whereas DescribeCertificate adds
    // no extensions row for the v1 certificate.
    const ObjectProperties *row = DescribeExtensions(root, none);
    EXPECT_EQ(row->GetCaption(), T("Rozszerzenia certyfikatu"));
    EXPECT_EQ(ValueOf(row), "<brak rozszerzeń>");
}

TEST(ExtensionRows, PoliciesAndQualifiers) {
    // Policy 1.2.3 with a user notice (noticeNumbers 1, 2 and a nine-octet
    // one, explicit text as BMPString) and a qualifier of identifier 1.2.4.
    ObjectProperties root;
    DescribeOne(root, "06 03 55 1D 20", false,
                "30 3E 30 3C 06 02 2A 03 30 36 30 2A 06 08 2B 06 01 05 05 07 02 02 30 1E 30 16 0C 01 4F 30 11 02 01 01"
                " 02 01 02 02 09 01 00 00 00 00 00 00 00 00 1E 04 00 41 01 42 30 08 06 02 2A 04 02 02 01 05");
    EXPECT_EQ(ValueOf(Find(root, "Organizacja")), "O");
    // The nine-octet number does not fit in 64 bits and is written as 0x with all its octets,
    // leading zero included.
    EXPECT_EQ(ValueOf(Find(root, "Numery referencyjne")), "1,2,0x010000000000000000");
    // BMPString holds two octets per character: 00 41 is "A" and 01 42 is "ł".
    EXPECT_EQ(ValueOf(Find(root, "Treść powiadomienia")), "Ał");
    EXPECT_EQ(ValueOf(Find(root, "Kwalifikator o identyfikatorze: 1.2.4")), "02 02 01 05");
    ASSERT_NE(Find(root, "1.2.3"), nullptr);
}

// The amount is the first number times ten to the power of the second: 5 and 3 give 5000, 7 and 1
// give 70. The currency comes as letters or as a number: 03 D2 is 978, the euro, and 03 E7 is 999,
// shown as unknown. Unknown letters such as XYZ are kept as they are, without a name.
TEST(ExtensionRows, QualifiedStatementsLimits) {
    struct Case {
        const char *statement;  // QCStatement DER
        const char *caption;
        // Null means that the value is not checked, just the caption.
        const char *value;
    } cases[] = {
        {"30 15 06 06 04 00 8E 46 01 02 30 0B 13 03 50 4C 4E 02 01 05 02 01 03",
         "kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu", "5000 PLN (złoty polski)"},
        {"30 15 06 06 04 00 8E 46 01 02 30 0B 13 03 58 59 5A 02 01 05 02 01 00",
         "kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu", "5 XYZ"},
        {"30 14 06 06 04 00 8E 46 01 02 30 0A 02 02 03 D2 02 01 07 02 01 01",
         "kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu", "70 EUR (euro)"},
        {"30 14 06 06 04 00 8E 46 01 02 30 0A 02 02 03 E7 02 01 07 02 01 01",
         "kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu", "70 waluta nieznana"},
        // Exponents of 128 and above, and negative ones, are written out.
        {"30 16 06 06 04 00 8E 46 01 02 30 0C 13 03 50 4C 4E 02 01 05 02 02 00 C8",
         "kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu", "5e200 PLN (złoty polski)"},
        {"30 15 06 06 04 00 8E 46 01 02 30 0B 13 03 50 4C 4E 02 01 05 02 01 FE",
         "kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu", "5e-2 PLN (złoty polski)"},
        {"30 0E 06 09 2A 84 68 01 65 03 01 01 02 0A 01 01", "podmiot składając podpis działa w imieniu własnym", ""},
        {"30 0E 06 09 2A 84 68 01 65 03 01 01 02 0A 01 09",
         "nierozpoznane wskazanie w czyim imieniu działa podmiot składając podpis", ""},
        {"30 08 06 06 04 00 8E 46 01 01", "certyfikat jest certyfikatem kwalifikowanym", ""},
        {"30 08 06 06 04 00 8E 46 01 04", "Nierozpoznana deklaracja o identyfikatorze", nullptr},
    };
    for (const Case &c : cases) {
        const Bytes statement = Der(c.statement);
        // The extension is a list of statements, so the single statement gets an outer SEQUENCE,
        // again with a one-octet length.
        Bytes value = {0x30, static_cast<std::uint8_t>(statement.size())};
        value.insert(value.end(), statement.begin(), statement.end());
        std::string hex;
        for (std::uint8_t b : value) {
            // Two digits, a space and the terminating zero fill the four characters exactly. The
            // octets go back to text because DescribeOne takes its value as hex.
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%02X ", b);
            hex += buffer;
        }
        ObjectProperties root;
        DescribeOne(root, "06 08 2B 06 01 05 05 07 01 03", false, hex);
        const ObjectProperties *row = root.GetChild(0);
        ASSERT_EQ(row->GetChildCount(), 1) << c.statement;
        EXPECT_EQ(row->GetChild(0)->GetCaption(), T(c.caption)) << c.statement;
        if (c.value) EXPECT_EQ(ValueOf(row->GetChild(0)), c.value) << c.statement;
    }
}

// An INTEGER where a list of distribution points is expected gives two rows with the same caption:
// the first stays without children, the second carries the raw octets. A key usage of the wrong
// type, in contrast, gives one row with an empty value.
TEST(ExtensionRows, DistributionPointsThatDoNotDecode) {
    ObjectProperties root;
    DescribeOne(root, "06 03 55 1D 1F", false, "02 01 05");
    ASSERT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(root.GetChild(0)->GetChildCount(), 0);
    EXPECT_EQ(root.GetChild(1)->GetCaption(), root.GetChild(0)->GetCaption());
    EXPECT_EQ(ValueOf(root.GetChild(1)), "02 01 05");
}

}  // namespace
