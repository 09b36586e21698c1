#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "libasn/asnbool.h"
#include "libasn/asnint.h"
#include "libx509/certificate.h"
#include "src/core/asncertid.h"
#include "src/core/conv_xml.h"
#include "src/core/orvclock.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/tests/crl_peers.h"
#include "src/engine/tests/dn_fixture.h"
#include "src/engine/tests/pelagor_server.h"
#include "src/netclients/pelagorframe.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

namespace {

using crlpeers::ContextPtr;
using crlpeers::reportText;
using crlpeers::serverEntry;
using pelagor_test::Bytes;
using pelagor_test::Peer;
using pelagor_test::Server;
using orvalis::test::TempDir;

// A certificate made by openssl for `subject` with extra `openssl req` arguments.
struct Made {
    Made(const std::string &subject, const std::vector<std::string> &extra) {
        der = dnfixture::makeCertificate(dir, subject, extra).der;
        EXPECT_TRUE(dnfixture::readCertificate(der, certificate));
    }
    TempDir dir;
    Bytes der;
    SignedCertificate certificate;
};

Bytes encodeFrame(int type, ASNobject &payload) {
    ASNPelagorRequestFrame frame;
    frame.build(type, payload);
    Bytes out;
    frame.encode(out);
    return out;
}

// What the server saw of the last request.
struct Seen {
    std::atomic<int> frameType{-1};
    std::atomic<int> keyKind{-1};
    std::atomic<int> closingType{-1};
};

// Answers a certificate request with `answer` (certificate frames), then a
// frame of type 3, and waits for the client's closing frame.
Server::Script answering(Seen &seen, std::vector<const Bytes *> answer) {
    return [&seen, answer](Peer &peer) {
        Bytes body;
        if (!peer.readMessage(body)) return;
        ASNPelagorRequestFrame request;
        if (request.readFrom(body, 0) > 0) {
            seen.frameType = request.frameType();
            ASNCertificateRequest query;
            if (query.decodeFromAny(request.body) == 1) seen.keyKind = query.keyKind();
        }
        for (const Bytes *certificate : answer) {
            SignedCertificate c;
            c.readFrom(*certificate, 0);
            peer.sendMessage(encodeFrame(kFrameCertificate, c));
        }
        ASNnull none;
        peer.sendMessage(encodeFrame(kFrameEndOfCertificates, none));
        ASNPelagorRequestFrame closing;
        if (peer.readMessage(body) && closing.readFrom(body, 0) > 0) seen.closingType = closing.frameType();
        peer.waitClosed();
    };
}

class CertificateRetrieval : public testing::Test {
protected:
    static void SetUpTestSuite() {
        alice = new Made("/C=PL/O=Test/CN=Alicja Nowak",
                         {"-set_serial", "0x0A1B", "-addext", "keyUsage=digitalSignature", "-addext",
                          "subjectAltName=email:alicja@example.pl"});
        aliceEnc = new Made("/C=PL/O=Test/CN=Alicja Nowak",
                            {"-set_serial", "0x0A1C", "-addext", "keyUsage=keyEncipherment", "-addext",
                             "subjectAltName=email:alicja@example.pl"});
        bob = new Made("/C=PL/O=Test/CN=Bob", {"-set_serial", "7"});
    }
    static void TearDownTestSuite() {
        delete bob;
        delete aliceEnc;
        delete alice;
    }

    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        crlpeers::clockShift += 100000;
        orvSetClock(crlpeers::shiftedClock);
        stringToDistinguishedName(kCaDn, caName);
    }
    void TearDown() override { orvSetClock(nullptr); }

    // A context whose certificate servers for the CA named kCaDn, and for
    // the issuers of `issuers`, are `urls`.
    ContextPtr context(const std::vector<std::string> &urls, const std::vector<Made *> &issuers = {}) {
        std::vector<std::string> names = {kCaDn};
        for (Made *made : issuers) {
            std::string text;
            distinguishedNameToString(&made->certificate.tbsCertificate.issuer, text);
            names.push_back(text);
        }
        std::vector<ServerEntry> servers;
        for (const std::string &name : names)
            for (const std::string &url : urls)
                servers.push_back(serverEntry("crt" + std::to_string(servers.size()), url, SRV_CRT, name));
        ContextPtr ctx(crlpeers::contextWithServers(servers));
        EXPECT_NE(ctx, nullptr);
        return ctx;
    }
    static std::string dcUrl(int port) { return "dc://127.0.0.1:" + std::to_string(port); }

    static constexpr const char *kCaDn = "C=PL,O=Test,CN=Katalog";
    static inline Made *alice = nullptr;
    static inline Made *aliceEnc = nullptr;
    static inline Made *bob = nullptr;
    TempDir root;
    DistinguishedName caName;
};

TEST_F(CertificateRetrieval, TheThreeQueriesOverTheBinaryProtocol) {
    Seen seen;
    Server server(answering(seen, {&alice->der, &aliceEnc->der, &bob->der}));
    ContextPtr ctx = context({dcUrl(server.port())}, {alice, bob});
    ASSERT_TRUE(ctx);
    NetworkManager &net = ctx->netManager;
    DistinguishedName &subject = alice->certificate.tbsCertificate.subject;

    ASNsequenceList<SignedCertificate> results;
    EXPECT_EQ(net.queryForCertificatesBySubject(caName, subject, results, false), 0);
    EXPECT_EQ(seen.frameType, kFrameCertificateRequest);
    EXPECT_EQ(seen.keyKind, 0);
    // The server notes the closing frame after the client has returned.
    for (int i = 0; i < 500 && seen.closingType == -1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(seen.closingType, kFrameEndAfterCertificates);
    EXPECT_EQ(results.GetCount(), 2) << "the certificate of another subject is dropped";

    results.Clear();
    crlpeers::clockShift += 1000;
    EXPECT_EQ(net.queryForCertificatesBySubject(caName, subject, results, true), 0);
    ASSERT_EQ(results.GetCount(), 1) << "only the encryption certificate";
    EXPECT_TRUE(results.GetHead()->tbsCertificate.serialNumber.equalsUint64(0x0A1C));

    results.Clear();
    ctx->resetCallState();
    EXPECT_EQ(net.queryForCertificatesByEmail(caName, "ALICJA@example.pl", results, false, false), 0);
    EXPECT_EQ(seen.keyKind, 1);
    EXPECT_EQ(results.GetCount(), 2);
    std::string text = reportText(ctx->reportBuffer);
    EXPECT_NE(text.find("Funkcja queryForCertificates: 0. Liczba certyfikatów: 3"), std::string::npos) << text;
    EXPECT_NE(text.find("Pobrany certyfikat jest niepoprawny. Numer seryjny: "), std::string::npos);
    EXPECT_NE(text.find(". Powód: brak adresu email."), std::string::npos) << text;

    results.Clear();
    EXPECT_EQ(net.queryForCertificatesByEmail(caName, "alicja@example.pl", results, true, true), 0);
    EXPECT_EQ(results.GetCount(), 2) << "from the cache; the e-mail check skipped, Bob has no key usage";

    results.Clear();
    EXPECT_EQ(net.queryForCertificateByIssuerSerial(alice->certificate.tbsCertificate.issuer,
                                                    alice->certificate.tbsCertificate.serialNumber, results),
              0);
    EXPECT_EQ(seen.keyKind, 2);
    ASSERT_EQ(results.GetCount(), 3);
    EXPECT_TRUE(results.GetHead()->tbsCertificate.serialNumber.equalsUint64(0x0A1B));

    // The first answer has another serial number: nothing is handed out.
    results.Clear();
    EXPECT_EQ(net.queryForCertificateByIssuerSerial(bob->certificate.tbsCertificate.issuer,
                                                    bob->certificate.tbsCertificate.serialNumber, results),
              0);
    EXPECT_EQ(results.GetCount(), 0);
}

TEST_F(CertificateRetrieval, TheQueryCacheAnswersRepeatedQueries) {
    Seen seen;
    Server server(answering(seen, {&bob->der}));
    ContextPtr ctx = context({dcUrl(server.port())});
    ASSERT_TRUE(ctx);
    NetworkManager &net = ctx->netManager;
    DistinguishedName &subject = bob->certificate.tbsCertificate.subject;
    ASNsequenceList<SignedCertificate> results;
    ASSERT_EQ(net.queryForCertificates(caName, 0, subject, results), 0);
    ASSERT_EQ(server.connections(), 1);
    results.Clear();
    ctx->resetCallState();
    ASSERT_EQ(net.queryForCertificates(caName, 0, subject, results), 0);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(results.GetCount(), 1);
    EXPECT_NE(reportText(ctx->reportBuffer).find("Certyfikaty pobrane z cache. Liczba: 1"), std::string::npos);

    // With the network off the empty answer is a success, and cached too.
    DistinguishedName other(0x30, "C=PL,CN=Nikt");
    ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_NO_NET, 1), ORV_OK);
    results.Clear();
    ctx->resetCallState();
    EXPECT_EQ(net.queryForCertificates(caName, 0, other, results), 0);
    EXPECT_NE(reportText(ctx->reportBuffer).find("Praca sieciowa jest wyłączona"), std::string::npos);
    ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_NO_NET, 0), ORV_OK);
    ctx->resetCallState();
    EXPECT_EQ(net.queryForCertificates(caName, 0, other, results), 0);
    EXPECT_EQ(results.GetCount(), 0);
    EXPECT_NE(reportText(ctx->reportBuffer).find("Certyfikaty pobrane z cache. Liczba: 0"), std::string::npos);
    EXPECT_EQ(server.connections(), 1);

    crlpeers::clockShift += 301;
    EXPECT_EQ(net.queryForCertificates(caName, 0, subject, results), 0);
    EXPECT_EQ(server.connections(), 2) << "expired";

    DistinguishedName unknownCa(0x30, "C=PL,CN=Inny katalog");
    EXPECT_EQ(net.queryForCertificates(unknownCa, 0, subject, results), 31);
}

TEST_F(CertificateRetrieval, BadAnswersOfTheBinaryProtocol) {
    ASNnull none;
    const Bytes notACertificate = encodeFrame(kFrameCertificate, none);
    const Bytes otherType = encodeFrame(7, none);
    const struct {
        const char *what;
        Server::Script script;
        int result;
    } cases[] = {
        {"closed before answering", [](Peer &peer) { Bytes b; peer.readMessage(b); }, 19},
        {"a message that is no frame", [](Peer &peer) { Bytes b; peer.readMessage(b); peer.sendMessage({1, 2, 3}); peer.waitClosed(); }, 25},
        {"a body that is no certificate", [&](Peer &peer) { Bytes b; peer.readMessage(b); peer.sendMessage(notACertificate); peer.waitClosed(); }, 25},
        {"a frame of another type", [&](Peer &peer) { Bytes b; peer.readMessage(b); peer.sendMessage(otherType); peer.waitClosed(); }, 25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Server server(c.script);
        ContextPtr ctx = context({dcUrl(server.port())});
        ASSERT_TRUE(ctx);
        ASNsequenceList<SignedCertificate> results;
        EXPECT_EQ(ctx->netManager.queryCertificatesBinary("127.0.0.1", server.port(), 0,
                                                          bob->certificate.tbsCertificate.subject, results),
                  c.result);
        EXPECT_EQ(results.GetCount(), 0);
    }
    ContextPtr ctx = context({});
    ASNsequenceList<SignedCertificate> results;
    EXPECT_EQ(ctx->netManager.queryCertificatesBinary("127.0.0.1", orvalis::test::freeLoopbackPort(), 0,
                                                      bob->certificate.tbsCertificate.subject, results),
              17);
}

TEST_F(CertificateRetrieval, TheWalkGoesOnAfterAFailingServer) {
    Seen seen;
    Server good(answering(seen, {&bob->der}));
    ContextPtr ctx = context({dcUrl(orvalis::test::freeLoopbackPort()), dcUrl(good.port())});
    ASSERT_TRUE(ctx);
    ASNsequenceList<SignedCertificate> results;
    EXPECT_EQ(ctx->netManager.queryForCertificates(caName, 0, bob->certificate.tbsCertificate.subject, results), 0);
    EXPECT_EQ(results.GetCount(), 1);

    ContextPtr failing = context({dcUrl(orvalis::test::freeLoopbackPort())});
    ASSERT_TRUE(failing);
    DistinguishedName other(0x30, "C=PL,CN=Ktos");
    EXPECT_EQ(failing->netManager.queryForCertificates(caName, 0, other, results), 17) << "the last server's result";
}

}  // namespace
