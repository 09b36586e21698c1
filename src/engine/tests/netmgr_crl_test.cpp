#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/core/orvclock.h"
#include "src/core/reportstream.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/validation/revmgr.h"
#include "src/engine/tests/crl_peers.h"
#include "src/engine/tests/pelagor_server.h"
#include "src/netclients/pelagorframe.h"
#include "src/stores/cachemgr.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

namespace {

using crlpeers::CaWithCrl;
using crlpeers::ContextPtr;
using crlpeers::localUrl;
using crlpeers::reportText;
using crlpeers::serverEntry;
using orvalis::test::PeerProcess;
using orvalis::test::TempDir;

// Two CAs whose CRLs an HTTP server serves as one.crl and two.crl.
class CrlRetrieval : public testing::Test {
protected:
    static void SetUpTestSuite() {
        one = new CaWithCrl("/C=PL/O=Test/CN=CA One", "C=PL,O=Test,CN=CA One");
        two = new CaWithCrl("/C=PL/O=Test/CN=CA Two", "C=PL,O=Test,CN=CA Two");
        files = new TempDir;
        orvalis::test::writeFile(files->file("one.crl"), one->crlDer);
        orvalis::test::writeFile(files->file("two.crl"), two->crlDer);
        orvalis::test::writeFile(files->file("junk.crl"), std::string("not a CRL"));
        server = crlpeers::httpServer(files->path(), port).release();
    }
    static void TearDownTestSuite() {
        delete server;
        delete files;
        delete two;
        delete one;
    }

    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        // Every test starts on a clock past the lifetime of what earlier ones cached.
        crlpeers::clockShift += 100000;
        orvSetClock(crlpeers::shiftedClock);
    }
    void TearDown() override { orvSetClock(nullptr); }

    // A context whose CRL servers are `servers`.
    ContextPtr context(const std::vector<ServerEntry> &servers = {}) {
        ContextPtr ctx(crlpeers::contextWithServers(servers));
        EXPECT_NE(ctx, nullptr);
        return ctx;
    }

    static inline CaWithCrl *one = nullptr;
    static inline CaWithCrl *two = nullptr;
    static inline TempDir *files = nullptr;
    static inline PeerProcess *server = nullptr;
    static inline int port = 0;

    TempDir root;
};

TEST_F(CrlRetrieval, ByAddressOverHttpChecksTheIssuerAndTheTime) {
    ContextPtr ctx = context();
    ASSERT_TRUE(ctx);
    const struct {
        const char *path;
        CaWithCrl *issuer;
        bool hourBack;
        int result;
        const char *line;
    } cases[] = {
        {"/one.crl", one, false, 0, "Pobieranie listy CRL: pobrano listę CRL z serwera sieciowego"},
        {"/two.crl", one, false, 32, "CRL pobrany z sieci należy do niewłaściwego urzędu"},
        // The clock an hour behind: the CRL was made an hour ahead of it.
        {"/two.crl", two, true, 45, "Czas utworzenia listy CRL późniejszy niż czas aktualny"},
        {"/junk.crl", one, false, 28, "Niepoprawny format danych z sieci"},
        {"/none.crl", one, false, 26, "Nie można pobrać wskazanego pliku"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const std::int64_t shift = crlpeers::clockShift;
        if (c.hourBack) crlpeers::clockShift = -3600;
        MemFile sink;
        ReportStream report(&sink);
        NetworkManager::CrlList crls;
        EXPECT_EQ(ctx->netManager.queryForCRL(localUrl(port, c.path), c.issuer->crl.tbsCertList.issuer, crls, false,
                                              &report, true),
                  c.result);
        crlpeers::clockShift = shift;
        EXPECT_EQ(crls.size(), c.result == 0 ? 1u : 0u);
        EXPECT_NE(reportText(sink).find(c.line), std::string::npos) << reportText(sink);
    }
}

TEST_F(CrlRetrieval, ByAddressUsesTheCacheOfItsFlagUnlessFresh) {
    ContextPtr ctx = context();
    ASSERT_TRUE(ctx);
    DistinguishedName &issuer = one->crl.tbsCertList.issuer;
    const std::string url = localUrl(port, "/one.crl");
    const auto ask = [&](bool flag, bool fresh, std::string &text) {
        MemFile sink;
        ReportStream report(&sink);
        NetworkManager::CrlList crls;
        const int result = ctx->netManager.queryForCRL(url, issuer, crls, flag, &report, fresh);
        text = reportText(sink);
        EXPECT_EQ(crls.size(), result == 0 ? 1u : 0u);
        return result;
    };
    const std::string fetched = "pobrano listę CRL z serwera sieciowego";
    const std::string cached = "Pobieranie listy CRL: znaleziono listę CRL";
    std::string text;
    ASSERT_EQ(ask(false, false, text), 0);
    EXPECT_NE(text.find(fetched), std::string::npos);
    ASSERT_EQ(ask(false, false, text), 0);
    EXPECT_NE(text.find(cached), std::string::npos) << text;
    ASSERT_EQ(ask(false, true, text), 0);
    EXPECT_NE(text.find(fetched), std::string::npos) << "fresh downloads again";
    ASSERT_EQ(ask(true, false, text), 0);
    EXPECT_NE(text.find(fetched), std::string::npos) << "nothing flagged was cached";
    ASSERT_EQ(ask(true, false, text), 0);
    EXPECT_NE(text.find(cached), std::string::npos);

    crlpeers::clockShift += 300;
    ASSERT_EQ(ask(false, false, text), 0);
    EXPECT_NE(text.find(cached), std::string::npos) << "300 seconds old is still valid";
    crlpeers::clockShift += 1;
    ASSERT_EQ(ask(false, false, text), 0);
    EXPECT_NE(text.find(fetched), std::string::npos) << "expired";
}

TEST_F(CrlRetrieval, AnUnreachableServerIsSkippedForItsLifetime) {
    ContextPtr ctx = context();
    ASSERT_TRUE(ctx);
    const std::string url = localUrl(orvalis::test::freeLoopbackPort(), "/one.crl");
    const auto ask = [&] {
        MemFile sink;
        ReportStream report(&sink);
        NetworkManager::CrlList crls;
        EXPECT_EQ(ctx->netManager.queryForCRL(url, one->crl.tbsCertList.issuer, crls, false, &report, true), 17);
        return reportText(sink);
    };
    const std::string skipped = "Pobieranie listy CRL: serwer na liście niedostępnych serwerów sieciowych: " + url;
    EXPECT_EQ(ask().find(skipped), std::string::npos);
    EXPECT_NE(ask().find(skipped), std::string::npos);
    crlpeers::clockShift += 300;
    EXPECT_NE(ask().find(skipped), std::string::npos);
    crlpeers::clockShift += 1;
    const std::string again = ask();
    EXPECT_EQ(again.find(skipped), std::string::npos);
    EXPECT_NE(again.find("Błąd nawiązywania połączenia"), std::string::npos) << again;
}

TEST_F(CrlRetrieval, AddressesRefusedBeforeAnyConnection) {
    ContextPtr ctx = context();
    ASSERT_TRUE(ctx);
    // Port 1 of the loopback: nothing listens, so a connection would give 17.
    const struct {
        std::string url;
        const char *line;
    } cases[] = {
        {"no-scheme", "Pobieranie listy CRL: analiza URI nie powiodła się"},
        {"gopher://127.0.0.1:1/x", "Pobieranie listy CRL: niepoprawny format URI - nierozpoznany schemat: gopher"},
        {"ldap://127.0.0.1:1/cn=CA%G1", "Pobieranie listy CRL: niepoprawny format URI - nierozpoznana sekwencja: G1"},
        {"ldap://127.0.0.1:1/cn=CA%4", "Pobieranie listy CRL: niepoprawny format URI - nierozpoznana sekwencja: 4"},
        {"ldap://127.0.0.1:1/cn=CA?x?subtree", "Pobieranie listy CRL: niepoprawny format URI - nieznany scope: subtree"},
        {"ftp://127.0.0.1:1/a.crl\r\nDELE b.crl", "Błędny parametr"},
        {"ftp://us\ner:pw@127.0.0.1:1/a.crl", "Błędny parametr"},
        {std::string("ftp://user:p\0w@127.0.0.1:1/a.crl", 33), "Błędny parametr"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        MemFile sink;
        ReportStream report(&sink);
        NetworkManager::CrlList crls;
        EXPECT_EQ(ctx->netManager.queryForCRL(c.url, one->crl.tbsCertList.issuer, crls, false, &report, true), 33);
        EXPECT_NE(reportText(sink).find(c.line), std::string::npos) << reportText(sink);
    }
    NetworkManager::CrlList crls;
    EXPECT_EQ(ctx->netManager.queryForCRLFtp("127.0.0.1", 1, "anonymous", "a@b", "x\n", crls), 33);
    EXPECT_EQ(ctx->netManager.queryForCRLFtp("127.0.0.1", 1, "anonymous", "a@b", "x", crls), 17);
}

TEST_F(CrlRetrieval, ByIssuerWalksTheConfiguredServersBehindTheCache) {
    const int deadPort = orvalis::test::freeLoopbackPort();
    const std::string dead = localUrl(deadPort, "/one.crl");
    // Server names are kept in capitals.
    ContextPtr ctx = context({serverEntry("martwy", dead, SRV_CRL, one->dnText),
                              serverEntry("obcy", localUrl(port, "/two.crl"), SRV_CRL, one->dnText),
                              serverEntry("dobry", localUrl(port, "/one.crl"), SRV_CRL, one->dnText),
                              serverEntry("tylko obcy", localUrl(port, "/one.crl"), SRV_CRL, two->dnText)});
    ASSERT_TRUE(ctx);
    DistinguishedName &issuer = one->crl.tbsCertList.issuer;
    const auto ask = [&](DistinguishedName &name, bool useCache, std::string &text) {
        MemFile sink;
        ReportStream report(&sink);
        NetworkManager::CrlList crls;
        const int result = ctx->netManager.queryForCRL(name, crls, &report, useCache, false);
        text = reportText(sink);
        EXPECT_EQ(crls.size(), result == 0 ? 1u : 0u);
        return result;
    };
    std::string text;
    ASSERT_EQ(ask(issuer, true, text), 0);
    for (const char *line : {"Nieudana próba pobrania z serwera: MARTWY", "Błąd nawiązywania połączenia",
                             "Nieudana próba pobrania z serwera: OBCY",
                             "CRL pobrany z sieci należy do niewłaściwego urzędu",
                             "Z serwera: DOBRY pobrano listy unieważnień w liczbie: 1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_NE(text.find("\t"), std::string::npos) << "indented lines";
    EXPECT_TRUE(CacheManager::instance().isServerUnavailable(dead.c_str(), deadPort));

    ASSERT_EQ(ask(issuer, true, text), 0);
    EXPECT_NE(text.find("Lista CRL pobrana z cache"), std::string::npos) << text;
    ASSERT_EQ(ask(issuer, false, text), 0);
    EXPECT_EQ(text.find("Lista CRL pobrana z cache"), std::string::npos) << "without the cache it downloads";
    EXPECT_NE(text.find("Nieudana próba pobrania z serwera: MARTWY"), std::string::npos)
        << "and tries the unavailable server";

    EXPECT_EQ(ask(two->crl.tbsCertList.issuer, true, text), 16) << "only a CRL of another CA";
    DistinguishedName unknown(0x30, "C=PL,CN=Nikt");
    EXPECT_EQ(ask(unknown, true, text), 31);
    EXPECT_NE(text.find("Brak skonfigurowanego serwera"), std::string::npos) << text;
}

TEST_F(CrlRetrieval, NetworkSwitches) {
    ContextPtr ctx = context();
    ASSERT_TRUE(ctx);
    SrvDsc server(serverEntry("s", localUrl(port, "/one.crl"), SRV_CRL, one->dnText));
    const struct {
        std::int32_t option;
        const char *line;
    } cases[] = {
        {ORVOPT_NO_NET, "Praca sieciowa jest wyłączona"},
        {ORVOPT_NO_NET_REVOCATION, "Pobieranie list CRL/odpowiedzi OSCP z sieci jest wyłączone"},
    };
    for (const auto &c : cases) {
        ctx->resetCallState();
        ASSERT_EQ(orvSetOption(ctx.get(), c.option, 1), ORV_OK);
        NetworkManager::CrlList crls;
        EXPECT_EQ(ctx->netManager.fetchCrlFromServer(server, crls), 16);
        EXPECT_NE(reportText(ctx->reportBuffer).find(c.line), std::string::npos) << reportText(ctx->reportBuffer);
        ASSERT_EQ(orvSetOption(ctx.get(), c.option, 0), ORV_OK);
    }
    NetworkManager::CrlList crls;
    EXPECT_EQ(ctx->netManager.fetchCrlFromServer(server, crls), 0);
    EXPECT_EQ(crls.size(), 1u);
}

}  // namespace

namespace {

using pelagor_test::Bytes;
using pelagor_test::Peer;

// Answers a CRL request with the count `parts` and then `bodies`, and
// notes the request's frame type, whether its issuer is `issuer` and the
// type of the client's closing frame.
struct CrlAnswer {
    std::atomic<int> requestType{-1};
    std::atomic<bool> issuerSeen{false};
    std::atomic<int> closingType{-1};

    pelagor_test::Server::Script script(Bytes first, std::vector<Bytes> bodies, DistinguishedName *issuer) {
        return [this, first, bodies, issuer](Peer &peer) {
            Bytes body;
            if (!peer.readMessage(body)) return;
            ASNPelagorRequestFrame request;
            ASNCrlRequest crlRequest;
            if (request.readFrom(body, 0) > 0) {
                requestType = request.frameType();
                issuerSeen = crlRequest.decodeFromAny(request.body) == 1 && !crlRequest.hasTime &&
                             crlRequest.issuer == *issuer;
            }
            peer.sendMessage(first);
            for (const Bytes &part : bodies) peer.sendMessage(part);
            ASNPelagorRequestFrame closing;
            if (peer.readMessage(body) && closing.readFrom(body, 0) > 0) closingType = closing.frameType();
            peer.waitClosed();
        };
    }
};

}  // namespace

TEST_F(CrlRetrieval, OverTheBinaryProtocol) {
    ContextPtr ctx = context();
    ASSERT_TRUE(ctx);
    DistinguishedName &issuer = one->crl.tbsCertList.issuer;
    const Bytes &der = one->crlDer;
    const std::size_t third = der.size() / 3;
    const std::vector<Bytes> parts = {Bytes(der.begin(), der.begin() + third),
                                      Bytes(der.begin() + third, der.begin() + 2 * third),
                                      Bytes(der.begin() + 2 * third, der.end())};
    const struct {
        const char *what;
        Bytes first;
        std::vector<Bytes> bodies;
        int result;
        bool closed;
    } cases[] = {
        {"three parts", {3}, parts, 0, true},
        {"no CRL", {0}, {}, 16, true},
        {"a first message of two octets", {1, 0}, {der}, 25, false},
        {"parts that are no CRL", {1}, {Bytes{0x30, 0x03, 1, 2, 3}}, 25, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CrlAnswer answer;
        NetworkManager::CrlList crls;
        {
            pelagor_test::Server server(answer.script(c.first, c.bodies, &issuer));
            EXPECT_EQ(ctx->netManager.queryForCRLBinary("127.0.0.1", server.port(), issuer, nullptr, crls),
                      c.result);
        }  // the server has seen the whole exchange
        EXPECT_EQ(answer.requestType, kFrameCrlRequest);
        EXPECT_TRUE(answer.issuerSeen);
        EXPECT_EQ(answer.closingType, c.closed ? kFrameEndAfterCrl : -1);
        ASSERT_EQ(crls.size(), c.result == 0 ? 1u : 0u);
        if (c.result == 0) {
            EXPECT_TRUE(RevocationManager::sameItem(*crls.front(), one->crl));
        }
    }
    {
        pelagor_test::Server early([](Peer &peer) {
            Bytes body;
            peer.readMessage(body);
        });
        NetworkManager::CrlList crls;
        EXPECT_EQ(ctx->netManager.queryForCRLBinary("127.0.0.1", early.port(), issuer, nullptr, crls), 19);
    }

    // A configured server of the protocol, found by the CA's name.
    CrlAnswer answer;
    pelagor_test::Server server(answer.script({1}, {der}, &issuer));
    ContextPtr configured =
        context({serverEntry("dc", "dc://127.0.0.1:" + std::to_string(server.port()), SRV_CRL, one->dnText)});
    ASSERT_TRUE(configured);
    NetworkManager::CrlList crls;
    EXPECT_EQ(configured->netManager.queryForCRL(issuer, crls, nullptr, false, true), 0);
    EXPECT_EQ(crls.size(), 1u);
}

TEST_F(CrlRetrieval, OverFtpInActiveMode) {
    int ftpPort = 0;
    const auto ftp = PeerProcess::onFreePort(
        [&](int p) {
            return std::vector<std::string>{"/usr/bin/python3", std::string(TEST_DATA_DIR) + "/ftp_server.py",
                                            std::to_string(p), files->path().string()};
        },
        ftpPort);
    ContextPtr ctx = context();
    ASSERT_TRUE(ctx);
    const std::string host = "127.0.0.1:" + std::to_string(ftpPort);
    const struct {
        std::string url;
        int result;
    } cases[] = {
        {"ftp://" + host + "/one.crl", 0},
        {"ftp://jan:tajne@" + host + "/one.crl", 0},
        {"ftp://jan:zle@" + host + "/one.crl", 18},
        {"ftp://" + host + "/none.crl", 26},
        {"ftp://" + host + "/junk.crl", 28},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        MemFile sink;
        ReportStream report(&sink);
        NetworkManager::CrlList crls;
        EXPECT_EQ(ctx->netManager.queryForCRL(c.url, one->crl.tbsCertList.issuer, crls, false, &report, true),
                  c.result)
            << reportText(sink);
        EXPECT_EQ(crls.size(), c.result == 0 ? 1u : 0u);
    }
}
