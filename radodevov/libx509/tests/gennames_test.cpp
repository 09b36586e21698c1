#include <gtest/gtest.h>

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "libx509/gennames.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using orvalis::test::toHex;

namespace {

using GeneralNames = ASNsequenceList<GeneralName>;

std::string der(ASNobject &object) {
    std::vector<std::uint8_t> out;
    EXPECT_GT(object.encode(out), 0);
    return toHex(out.data(), out.size());
}

int readHex(ASNobject &object, const std::string &hex) {
    const Bytes input = fromHex(hex);
    return object.readFrom(input.data(), static_cast<int>(input.size()), 0);
}

// The subjectAltName extension value (GeneralNames) of a certificate made by
// openssl req with `subjectAltName` (its config value) and the config
// `sections` it refers to.
Bytes opensslAltNames(const std::string &subjectAltName, const std::string &sections) {
    TempDir dir;
    const std::string config = dir.file("req.cnf").string();
    std::ofstream(config) << "[req]\ndistinguished_name=dn\nx509_extensions=ext\nprompt=no\nutf8=yes\n"
                             "[dn]\nCN=test\n[ext]\nsubjectAltName="
                          << subjectAltName << "\n" << sections;
    const std::string cert = dir.file("cert.der").string();
    runChecked({"openssl", "req", "-x509", "-config", config, "-newkey", "ec", "-pkeyopt",
                "ec_paramgen_curve:P-256", "-nodes", "-keyout", dir.file("key.pem").string(), "-out", cert,
                "-outform", "DER", "-days", "1", "-utf8"});
    std::ifstream in(cert, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    X509 *x = d2i_X509(nullptr, &p, static_cast<long>(bytes.size()));
    if (!x) throw std::runtime_error("certificate not readable");
    X509_EXTENSION *ext = X509_get_ext(x, X509_get_ext_by_NID(x, NID_subject_alt_name, -1));
    const ASN1_OCTET_STRING *value = X509_EXTENSION_get_data(ext);
    Bytes out(value->data, value->data + value->length);
    X509_free(x);
    return out;
}

TEST(GeneralNameOpenssl, EveryKindOpensslWritesReadsAndWritesBack) {
    const Bytes peer = opensslAltNames(
        "@alt",
        "[alt]\nemail.1=jan@firma.pl\nDNS.1=Example.COM\nURI.1=https://firma.pl/crl\nIP.1=10.1.2.3\nIP.2=fe80::1\n"
        "RID.1=1.2.3.4\ndirName.1=dir_sect\notherName.1=1.3.6.1.4.1.311.20.2.3;UTF8:jan@firma.pl\n"
        "[dir_sect]\nC=PL\nO=Firma\nCN=Jan Kowalski\n");
    GeneralNames names;
    ASSERT_EQ(names.readFrom(peer, 0), static_cast<int>(peer.size()));
    EXPECT_EQ(der(names), toHex(peer));
    std::vector<int> kinds;
    for (ListPosition pos = names.GetHeadPosition(); pos;) kinds.push_back(names.GetNext(pos)->chosenIndex());
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 6, 7, 7, 8, 4, 0}));

    // (OpenSSL takes the texts of directory names and other names as Latin-1,
    // so these stay ASCII here; UTF-8 names are covered by the name tests.)
    // The same names built by hand encode to OpenSSL's octets.
    GeneralNames built;
    auto add = [&built](int index) {
        GeneralName *name = built.AddNew();
        name->chooseByIndex(index);
        return name;
    };
    add(1)->rfc822Name.setValue("jan@firma.pl");
    add(2)->dNSName.setValue("Example.COM");
    add(6)->uniformResourceIdentifier.setValue("https://firma.pl/crl");
    const std::uint8_t ip4[] = {10, 1, 2, 3};
    add(7)->iPAddress.setValue(ip4, 4);
    const Bytes ip6 = fromHex("fe800000000000000000000000000001");
    add(7)->iPAddress.setValue(ip6.data(), 16);
    add(8)->registeredID.set("1.2.3.4");
    DistinguishedName dir;
    ASSERT_TRUE(dir.parseText("/C=PL/O=Firma/CN=Jan Kowalski", -1, 0x20010000));
    add(4)->directoryName.setName(dir);
    GeneralName *other = add(0);
    other->otherName.typeId.set("1.3.6.1.4.1.311.20.2.3");
    ASNUtf8String upn;
    upn.setString("jan@firma.pl");
    other->otherName.value.inner.setFromObject(upn);
    EXPECT_EQ(der(built), toHex(peer));

    ListPosition a = names.GetHeadPosition();
    ListPosition b = built.GetHeadPosition();
    while (a && b) EXPECT_TRUE(*names.GetNext(a) == *built.GetNext(b));
}

// An x400Address in the RFC 5280 form beside a dNSName: OpenSSL reads both
// from its certificate, and so do we.
TEST(GeneralNameOpenssl, X400AddressBesideADnsName) {
    const std::string san = "3016" "a308300661041302504c" "820a" "6578616d706c652e706c";
    const Bytes peer = opensslAltNames("DER:" + san, "");
    ASSERT_EQ(toHex(peer), san);
    const unsigned char *p = peer.data();
    GENERAL_NAMES *theirs = d2i_GENERAL_NAMES(nullptr, &p, static_cast<long>(peer.size()));
    ASSERT_NE(theirs, nullptr);
    ASSERT_EQ(sk_GENERAL_NAME_num(theirs), 2);
    EXPECT_EQ(sk_GENERAL_NAME_value(theirs, 0)->type, GEN_X400);
    const GENERAL_NAME *dns = sk_GENERAL_NAME_value(theirs, 1);
    ASSERT_EQ(dns->type, GEN_DNS);
    const std::string theirDns(reinterpret_cast<const char *>(ASN1_STRING_get0_data(dns->d.dNSName)),
                               static_cast<std::size_t>(ASN1_STRING_length(dns->d.dNSName)));
    GENERAL_NAMES_free(theirs);

    GeneralNames names;
    ASSERT_EQ(names.readFrom(peer, 0), static_cast<int>(peer.size()));
    ASSERT_EQ(names.GetCount(), 2);
    GeneralName *x400 = names.GetAt(names.FindIndex(0));
    GeneralName *dnsName = names.GetAt(names.FindIndex(1));
    EXPECT_EQ(x400->chosenIndex(), 3);
    ASSERT_TRUE(x400->x400Address.builtInStandardAttributes.countryName);
    EXPECT_EQ(dnsName->chosenIndex(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(dnsName->dNSName.valueData()), dnsName->dNSName.length), theirDns);
    EXPECT_EQ(der(names), san);
}

TEST(GeneralName, ReadsByTagAndWritesBack) {
    struct Case {
        const char *der;
        int index;  // -1: no match
    };
    const Case cases[] = {
        {"810c6a616e406669726d612e706c", 1},
        {"820161", 2},
        {"8604613a2f2f", 6},
        {"87040a010203", 7},
        {"880103", 8},
        {"a40d300b3109300706035504031300", 4},
        {"a40430023000", -1},                          // [4] must hold exactly the Name
        {"a4023000", 4},                               // empty Name
        {"a00b0603550403a0040c026162", 0},
        {"a0090603550403a0020c00", 0},
        {"a0050603550403", -1},                        // otherName without value
        {"a505a1030c0161", 5},                         // partyName only
        {"a50aa0030c0162a1030c0161", 5},
        {"a505a0030c0162", -1},                        // nameAssigner only
        {"a505a2030c0161", -1},                        // unknown number
        {"a5053003" "0c0161", -1},                     // universal element
        {"890100", -1},
        {"0c0161", -1},
        {"8205616263", -1},                            // length past the input
    };
    for (const Case &c : cases) {
        GeneralName name;
        const int r = readHex(name, c.der);
        if (c.index < 0) {
            EXPECT_LE(r, 0) << c.der;
            continue;
        }
        EXPECT_EQ(r, static_cast<int>(std::string(c.der).size() / 2)) << c.der;
        EXPECT_EQ(name.chosenIndex(), c.index) << c.der;
        EXPECT_EQ(der(name), c.der);
    }

    GeneralName edi;
    ASSERT_GT(readHex(edi, "a505a1030c0161"), 0);
    EXPECT_FALSE(edi.ediPartyName.nameAssignerPresent);

    // Explicitly tagged GeneralName ([1] GeneralName, as in a distribution point).
    GeneralName tagged(0xA1);
    ASSERT_EQ(readHex(tagged, "a1038201" "61"), 5);
    EXPECT_EQ(tagged.chosenIndex(), 2);
    EXPECT_EQ(der(tagged), "a103820161");
}

TEST(GeneralName, EqualityRules) {
    auto read = [](const char *hex) {
        auto name = std::make_unique<GeneralName>();
        EXPECT_GT(readHex(*name, hex), 0) << hex;
        return name;
    };
    struct Case {
        const char *a;
        const char *b;
        bool equal;
    };
    const Case cases[] = {
        {"a40e300c310a3008060355040313016a", "a40e300c310a30080603550403" "0c016a", true},   // string type ignored
        {"a40e300c310a3008060355040313016a", "a40e300c310a3008060355040313014a", false},  // case counts
        {"820161", "820141", false},
        {"820161", "820161", true},
        {"820161", "810161", false},
        {"87040a010203", "87040a010203", true},
        {"87040a010203", "87040a010204", false},
        {"880103", "880103", true},
        {"880103", "880104", false},
        {"a00b0603550403a0040c026162", "a00b0603550403a0040c026162", true},
        {"a00b0603550403a0040c026162", "a00b0603550403a004130261" "62", false},
        {"a505a1030c0161", "a505a1030c0161", true},
        {"a505a1030c0161", "a50aa0030c0162a1030c0161", false},
    };
    for (const Case &c : cases) {
        auto a = read(c.a);
        auto b = read(c.b);
        EXPECT_EQ(*a == *b, c.equal) << c.a << " / " << c.b;
    }
    auto x400 = read("a30a300861061304504c2020");
    try {
        (void)(*x400 == *x400);
        FAIL();
    } catch (const ASNexception &e) {
        EXPECT_STREQ(e.what(), "Nieobsługiwany typ GeneralName: 3");
    }
    GeneralName none;
    GeneralName none2;
    EXPECT_THROW((void)(none == none2), ASNexception);
    try {
        (void)(none == none2);
    } catch (const ASNexception &e) {
        EXPECT_STREQ(e.what(), "Nieobsługiwany typ GeneralName: -1");
    }
}

TEST(ORAddress, StandardAttributesAndRefusedForms) {
    struct Case {
        const char *der;
        bool matches;
    };
    const Case cases[] = {
        {"30083006610413025" "04c", true},                      // [APPLICATION 1] country-name
        {"30083006610404025" "04c", true},                      // ... as OCTET STRING
        {"30083006620413024142", true},                         // [APPLICATION 2] administration-domain-name
        {"300e300c61041302504c620413024142", true},             // both
        {"300e300c620413024142610413025" "04c", false},         // country-name after the domain
        {"300a300861041302504ca000", true},                     // country-name, empty network-address
        {"300e300c61041302504ca00404023132", true},             // then network-address segments
        {"30083006a0041302504c", false},                        // [0] is network-address, not country-name
        {"30083006610412023132", false},                        // [APPLICATION 1] NumericString
        {"30053003800131", false},                              // primitive [0]
        {"30083006a0041202" "3132", false},                     // [0] NumericString
        {"30083006a2041302" "4142", true},                      // private-domain-name
        {"30093007a30504036f7267", true},                       // organization-name segments
        {"300c3007a30504036f726731" "01" "00", false},          // a SET after: extension-attributes
        {"30153007a30504036f7267300a30081301411303626262", true},  // domain-defined attributes
        {"30133007a30504036f7267" "3008" "3006130141130142", true},
        {"30093007a5053003800141", true},                        // personal-name kept as is
        {"300c300aa608040613044f55203131", false},
        {"30093007a6051303414243", true},                 // organizational-unit-names
    };
    for (const Case &c : cases) {
        ORAddress address;
        const int r = readHex(address, c.der);
        EXPECT_EQ(r > 0, c.matches) << c.der << " result " << r;
        if (r > 0 && c.matches) {
            EXPECT_EQ(der(address), c.der);
        }
    }
    ORAddress address;
    ASSERT_GT(readHex(address, "300e300c61041302504c620413024142"), 0);
    const BuiltInStandardAttributes &standard = address.builtInStandardAttributes;
    ASSERT_TRUE(standard.countryName);
    EXPECT_EQ(standard.countryName->chosenIndex(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(standard.countryName->printable.valueData()),
                          standard.countryName->printable.length),
              "PL");
    ASSERT_TRUE(standard.administrationDomainName);
    EXPECT_EQ(standard.administrationDomainName->outerTag(), 0x62);
    EXPECT_FALSE(standard.networkAddress);
    ORAddress empty;
    ASSERT_GT(readHex(empty, "300a300861041302504ca000"), 0);
    ASSERT_TRUE(empty.builtInStandardAttributes.networkAddress);
    EXPECT_EQ(empty.builtInStandardAttributes.networkAddress->length, 0);
}

TEST(GeneralName, HostileEncodingsRefused) {
    // Explicit tags nested far deeper than any name.
    std::string deep;
    for (int i = 0; i < 3000; ++i) deep += "a480";
    Bytes nested = fromHex(deep);
    nested.resize(nested.size() + 2 * 3000, 0);
    GeneralName name;
    EXPECT_LE(name.readFrom(nested.data(), static_cast<int>(nested.size()), 0), 0);

    const char *bad[] = {"a4847fffffff30", "a0ff", "a50ba1847ffffff00c0161", "a3063004a08300", "8184ffffffff61"};
    for (const char *hex : bad) {
        GeneralName g;
        EXPECT_LE(readHex(g, hex), 0) << hex;
    }
}

}  // namespace
