#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libx509/dn.h"
#include "src/tls/tls_certificatemessages.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tests/tls_test_bytes.h"
#include "testsupport/hex.h"

using namespace TLSAPI;
namespace ot = orvalis::test;
using tlstest::hex;
using tlstest::bufferOf;
using tlstest::bodyOf;

namespace {

// DER of the Names CN=A and CN=B.
const std::string NAME_A = "300c310a30080603550403130141";
const std::string NAME_B = "300c310a30080603550403130142";

}  // namespace

TEST(TlsCertificateMessage, ListsReadAndWrittenInBothForms) {
    TLSSoftwareKeyServices keys;
    CertificateMsg empty(&keys);
    EXPECT_EQ(bodyOf(empty), hex("000000"));
    EXPECT_TRUE(empty.isEmpty());

    const ByteVector body = hex("00000b 000002 3000 000003 300100");
    CertificateMsg message(&keys);
    InputBuffer in = bufferOf(body);
    ASSERT_EQ(message.read(in), IO_OK);
    EXPECT_EQ(message.certificateList, (std::vector<ByteVector>{hex("3000"), hex("300100")}));
    EXPECT_EQ(bodyOf(message), body);

    const ByteVector body13 = hex("02 abcd 000013 000002 3000 0000 000003 300100 0004 00000000");
    CertificateMsg13 message13(&keys);
    InputBuffer in13 = bufferOf(body13);
    ASSERT_EQ(message13.read(in13), IO_OK);
    ASSERT_EQ(message13.entries.size(), 2u);
    EXPECT_EQ(message13.certificateRequestContext, hex("abcd"));
    EXPECT_EQ(message13.entries[1].certData, hex("300100"));
    EXPECT_EQ(message13.entries[1].extensions.items().size(), 1u);
    EXPECT_EQ(bodyOf(message13), body13);

    CertificateMsg13 built(&keys);
    built.addCertificate(hex("3000").data(), 2);
    EXPECT_EQ(bodyOf(built), hex("00 000007 000002 3000 0000"));
}

TEST(TlsCertificateMessage, MalformedListsRefused) {
    TLSSoftwareKeyServices keys;
    struct Case {
        const char *what;
        bool tls13;
        std::string body;
        IOStatus expected;
    } cases[] = {
        {"empty list", false, "000000", IO_OK},
        {"entry of length 0", false, "000003 000000", IO_NEED_MORE_DATA},
        {"entry past the end", false, "000008 000005 3000", IO_NEED_MORE_DATA},
        {"list length cut", false, "0000", IO_NEED_MORE_DATA},
        {"entry length cut", false, "000005 0000", IO_NEED_MORE_DATA},
        {"TLS 1.3 empty list", true, "00 000000", IO_OK},
        {"TLS 1.3 entry of length 0", true, "00 000005 000000 0000", IO_NEED_MORE_DATA},
        {"TLS 1.3 extensions cut", true, "00 000007 000002 3000 00", IO_NEED_MORE_DATA},
        {"TLS 1.3 context cut", true, "05 ab", IO_NEED_MORE_DATA},
        {"TLS 1.3 huge entry", true, "00 ffffff ffffff 30", IO_NEED_MORE_DATA},
    };
    for (const Case &c : cases) {
        std::unique_ptr<CertificateMsg> message =
            c.tls13 ? std::make_unique<CertificateMsg13>(&keys) : std::make_unique<CertificateMsg>(&keys);
        InputBuffer in = bufferOf(hex(c.body));
        EXPECT_EQ(message->read(in), c.expected) << c.what;
        if (c.expected == IO_OK) {
            EXPECT_TRUE(message->isEmpty()) << c.what;
        }
    }
}

TEST(TlsCertificateRequest, SignatureAlgorithmsOnlyInTls12) {
    std::uint16_t version = 0x0303;
    CertificateRequestMsg request(&version);
    request.addCertificateType(1);
    request.addCertificateType(64);
    request.addSignatureAlgorithm(4, 8);
    request.addSignatureAlgorithm(4, 1);
    request.setCertificateAuthorities({hex(NAME_A), hex(NAME_B)});
    const ByteVector tls12 = hex("02 0140 0004 0804 0401 0020 000e" + NAME_A + "000e" + NAME_B);
    EXPECT_EQ(bodyOf(request), tls12);
    EXPECT_TRUE(request.hasCertificateType(64));
    EXPECT_FALSE(request.hasCertificateType(2));

    CertificateRequestMsg back(&version);
    InputBuffer in = bufferOf(tls12);
    ASSERT_EQ(back.read(in), IO_OK);
    EXPECT_EQ(back.supportedSignatureAlgorithms, (std::vector<SignatureAndHashAlgorithm>{{4, 8}, {4, 1}}));
    EXPECT_EQ(back.certificateAuthorities.size(), 2u);
    EXPECT_EQ(bodyOf(back), tls12);

    // The connection's version is read at each use: TLS 1.1 has no algorithms.
    version = 0x0302;
    request.updateLength();
    const ByteVector tls11 = hex("02 0140 0020 000e" + NAME_A + "000e" + NAME_B);
    EXPECT_EQ(bodyOf(request), tls11);
    CertificateRequestMsg older(&version);
    InputBuffer in11 = bufferOf(tls11);
    ASSERT_EQ(older.read(in11), IO_OK);
    EXPECT_TRUE(older.supportedSignatureAlgorithms.empty());
    EXPECT_EQ(older.certificateAuthorities.size(), 2u);
    // The TLS 1.2 bytes read as TLS 1.1 misread the algorithms as the names.
    CertificateRequestMsg misread(&version);
    InputBuffer wrong = bufferOf(tls12);
    EXPECT_NE(misread.read(wrong), IO_OK);
}

TEST(TlsCertificateRequest, MalformedRequestsRefused) {
    struct Case {
        const char *what;
        std::uint16_t version;
        std::string body;
        IOStatus expected;
    } cases[] = {
        {"no certificate type", 0x0303, "00 0002 0401 0000", IO_INVALID_LENGTH},
        {"algorithms length 0", 0x0303, "01 01 0000 0000", IO_INVALID_LENGTH},
        {"algorithms length 1", 0x0303, "01 01 0001 04 0000", IO_INVALID_LENGTH},
        {"algorithms past the end", 0x0303, "01 01 0008 0401", IO_NEED_MORE_DATA},
        {"name of length 0", 0x0302, "01 01 0002 0000", IO_NEED_MORE_DATA},
        {"name past the end", 0x0302, "01 01 0010 000e 3000", IO_NEED_MORE_DATA},
        {"no names", 0x0302, "01 01 0000", IO_OK},
        {"types cut", 0x0302, "05 0140", IO_NEED_MORE_DATA},
    };
    for (const Case &c : cases) {
        CertificateRequestMsg request(&c.version);
        InputBuffer in = bufferOf(hex(c.body));
        EXPECT_EQ(request.read(in), c.expected) << c.what;
    }
}

TEST(TlsCertificateRequest13, AuthoritiesAndSignatureAlgorithms) {
    CertificateRequestMsg13 request;
    request.setSignatureAlgorithms({{4, 3}, {4, 8}});
    request.setSignatureAlgorithms({{5, 3}});  // replaces the extension, length kept current
    EXPECT_EQ(bodyOf(request), hex("00 0008 000d 0004 0002 0503"));
    std::vector<SignatureAndHashAlgorithm> schemes;
    ASSERT_TRUE(request.getSignatureAlgorithms(schemes));
    EXPECT_EQ(schemes, (std::vector<SignatureAndHashAlgorithm>{{5, 3}}));

    DistinguishedName a, b;
    ASSERT_GT(a.readFrom(hex(NAME_A), 0), 0);
    ASSERT_GT(b.readFrom(hex(NAME_B), 0), 0);
    EXPECT_TRUE(request.isAcceptedIssuer(a));  // no names: every issuer

    // certificate_authorities with CN=A and an entry that is no Name, and a
    // second extension with CN=B.
    const ByteVector data = hex("0016 000e" + NAME_A + "0004 04020000");
    request.extensions.put(TLS_EXT_CERTIFICATE_AUTHORITIES, data);
    std::vector<std::unique_ptr<DistinguishedName>> names;
    request.getCertificateAuthorities(names);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(request.isAcceptedIssuer(a));
    EXPECT_FALSE(request.isAcceptedIssuer(b));

    // A list that does not decode gives the names before it and stops.
    CertificateRequestMsg13 broken;
    broken.extensions.put(TLS_EXT_CERTIFICATE_AUTHORITIES, hex("0020 000e" + NAME_A));
    std::vector<std::unique_ptr<DistinguishedName>> none;
    broken.getCertificateAuthorities(none);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(broken.isAcceptedIssuer(b));

    const ByteVector body = hex("01 07 0004 002f 0000");
    CertificateRequestMsg13 back;
    InputBuffer in = bufferOf(body);
    ASSERT_EQ(back.read(in), IO_OK);
    EXPECT_EQ(back.certificateRequestContext, hex("07"));
    EXPECT_EQ(bodyOf(back), body);
    CertificateRequestMsg13 cut;
    InputBuffer short_ = bufferOf(hex("01"));
    EXPECT_EQ(cut.read(short_), IO_NEED_MORE_DATA);
}
