/*
 * Checks the network manager's building blocks one at a time: URL schemes, error mappings, sending
 * a frame, the walk over configured servers, credential lookup, name resolution and socket
 * creation. Many tests run a table of inputs and compare result codes with the exact report text.
 * Reading a report empties it, so a test often reads it once to drop earlier entries. Servers come
 * from the Context a test builds, but the unavailable list is a process-wide singleton, so tests
 * that mark servers use host names of their own.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/netmgr_tls.h"
#include "src/engine/networkmanager.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/engine/tests/pelagor_server.h"
#include "src/netclients/msgclientsocket.h"
#include "src/netclients/pelagorframe.h"
#include "src/quenzellibs/http_client.h"
#include "src/stores/cachemgr.h"

using netmgrtest::Context;
using netmgrtest::server;

TEST(ParseUrlProtocol, SchemesAndRefusals) {
    const struct {
        const char *url;
        int code;
    } known[] = {{"dc://h:1", 1}, {"ldap://h/o=x", 2}, {"ftp://h/x.crl", 3}, {"http://h/x", 4},
                 {"HTTPS://host/x", 5}, {"Ftp://h", 3}, {"http://", 4}};
    for (const auto &c : known) EXPECT_EQ(parseUrlProtocol(c.url), c.code) << c.url;

    const struct {
        const char *url;
        const char *text;
    } refused[] = {
        {"httpx://h/", "nieznany typ protokołu: httpx (httpx://h/)"},
        {"://h", "nieznany typ protokołu:  (://h)"},
        {"http:/h://x", "nieznany typ protokołu: http:/h (http:/h://x)"},
        {"host/path", "Brak sekwencji :// w url-u (host/path)"},
        {"http:/", "Brak sekwencji :// w url-u (http:/)"},
        {"", "Brak sekwencji :// w url-u ()"},
    };
    for (const auto &c : refused) {
        try {
            parseUrlProtocol(c.url);
            ADD_FAILURE() << c.url;
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
}

TEST(MapHttpError, ResultsAndStatusesGiveTheirCodeAndReportEntry) {
    // For result 5 the HTTP status picks the code. In the row for 17 the status is 500 while the
    // text says 301, so that number is part of a fixed message.
    const struct {
        int result;
        int status;
        // Matters for status 407: with a proxy user the code is 50, and with an empty one 51, each
        // with its own text.
        const char *proxyUser;
        int code;
        const char *entry;
    } cases[] = {
        {0, 200, "", 0, "Sukces operacji HTTP(S)"},
        {1, 500, "", 33, "<E>Niepoprawny URL w operacji HTTP(S)</E>"},
        {2, 200, "", 22, "<E>Za duży rozmiar odpowiedzi HTTP(s)</E>"},
        {3, 200, "", 25, "<E>Niepoprawna odpowiedź serwera</E>"},
        {16, 500, "", 25, "<E>Niepoprawna odpowiedź serwera</E>"},
        {4, 500, "", 21, "<E>Wystąpił timeout</E>"},
        {5, 400, "", 27, "<E>Serwer zwrócił błąd 400 (Niepoprawne żądanie)</E>"},
        {5, 401, "", 27, "<E>Serwer zwrócił błąd 401 (Brak autoryzacji)</E>"},
        {5, 403, "", 26, "<E>Serwer zwrócił błąd 403 (Dostęp zabroniony)</E>"},
        {5, 404, "", 26, "<E>Serwer zwrócił błąd 404 (Plik nie znaleziony)</E>"},
        {5, 407, "jan", 50, "<E>Serwer zwrócił błąd 407 (Wymagane uwierzytelnienie proxy)</E>"},
        {5, 407, "", 51, "<E>Serwer zwrócił błąd 407 (Błąd uwierzytelnienia proxy)</E>"},
        {5, 301, "", 19, "<E>Serwer zwrócił błąd 301</E>"},
        {5, 500, "", 19, "<E>Serwer zwrócił błąd 500</E>"},
        {10, 500, "", 19, "<E>Połączenie sieciowe zostało zamknięte</E>"},
        {12, 500, "", 17, "<E>CE_NET_CONN</E>"},
        {13, 500, "", 17, "<E>Błąd nawiązania połączenia</E>"},
        {14, 500, "", 20, "<E>Błąd operacji sieciowej zepsute</E>"},
        {17, 500, "", 17, "<E>Wykryto cykliczne przekierowanie (HTTP 301)</E>"},
    };
    Context context;
    context.report();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        // The client is filled in by hand and makes no request. A new one for each row keeps a
        // status from carrying over.
        QUENZELLIBS::Http_Client client;
        client.connection.status = c.status;
        client.lastError = "zepsute";
        EXPECT_EQ(mapHttpError(&context.ctx, client, c.result, c.proxyUser), c.code);
        EXPECT_EQ(context.report(), c.entry);
    }
    QUENZELLIBS::Http_Client client;
    // Result 15 takes its text from the alert fields instead of the HTTP status. In TLS, level 2
    // is fatal and description 48 is unknown_ca.
    client.tlsAlertLevel = 2;
    client.tlsAlertDescription = 48;
    EXPECT_EQ(mapHttpError(&context.ctx, client, 15, ""), 25);
    EXPECT_EQ(context.report(), "<E>Błąd protokołu TLS: " + tlsAlertText(2, 48) + "</E>");
    // The expectation above builds its text with the same function, so an empty alert text would
    // pass there; this line rules that out.
    EXPECT_NE(tlsAlertText(2, 48), "");
    // A result without a mapping throws instead of turning into some general code.
    EXPECT_THROW(mapHttpError(&context.ctx, client, 11, ""), VididException);
}

TEST(MapMessageSocketStatus, StatusesAsCommonErrors) {
    const int table[][2] = {{0, 0}, {1, 20}, {2, 19}, {3, 24}, {4, 21}, {5, 1}, {6, 22}};
    for (const auto &row : table) EXPECT_EQ(mapMessageSocketStatus(row[0]), row[1]) << row[0];
    // A peer closing early and bodies past the limit, as the socket reports them.
    EXPECT_EQ(mapMessageSocketStatus(kMsgClosed), 19);
    EXPECT_EQ(mapMessageSocketStatus(kMsgTooLarge), 22);
    // 7 is the first number past the table, and it throws just as an unmapped HTTP result does.
    EXPECT_THROW(mapMessageSocketStatus(7), VididException);
}

TEST(SendFrame, TheFrameArrivesAsOneMessageInDer) {
    ASNPelagorRequestFrame frame;
    ASNinteger payload;
    payload.setUint64(77);
    frame.build(3, payload);
    std::vector<std::uint8_t> der;
    ASSERT_GT(frame.encode(der), 0);

    // Declared outside the block because the server's handler fills it and it is compared after
    // the server is gone.
    std::vector<std::uint8_t> got;
    Context context;
    {
        pelagor_test::Server server([&](pelagor_test::Peer &peer) {
            peer.readMessage(got);
            // Keeps the peer's end open until the client disconnects, so the connection is not
            // closed under a frame still being sent.
            peer.waitClosed();
        });
        MessageClientSocket socket;
        ASSERT_EQ(socket.connect("127.0.0.1", server.port(), 5000, nullptr), kMsgOk);
        EXPECT_EQ(context.ctx.netManager.sendFrame(socket, frame), 0);
        // A TCP connect can succeed before the server has accepted the connection. The loop gives
        // it up to 500 rounds of 10 ms, about 5 s, to count the connection before the client hangs
        // up.
        for (int i = 0; i < 500 && server.connections() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        socket.disconnect();
    }
    EXPECT_EQ(got, der);

    MessageClientSocket unconnected;  // a frame queued on no connection is a programming error
    EXPECT_THROW(context.ctx.netManager.sendFrame(unconnected, frame), VididException);
}

TEST(CheckNetworkEnabled, OptionsAndKnownServers) {
    Context context({server("crl", SRV_CRL, "http://crl.example/x.crl"),
                     server("ocsp", SRV_OCSP, "http://ocsp.example/"),
                     server("crt", SRV_CRT, "ldap://ldap.example:389/o=x")});
    NetworkManager &net = context.ctx.netManager;
    // Having a server configured for the usage is enough. The addresses are not contacted, and an
    // ldap one counts as well as an http one.
    for (std::int32_t usage : {SRV_CRT, SRV_CRL, SRV_OCSP}) EXPECT_TRUE(net.checkNetworkEnabled(usage, nullptr));
    EXPECT_FALSE(net.checkNetworkEnabled(SRV_ARCH, nullptr));  // none configured
    context.report();

    context.ctx.cfgManager.setOption(ORVOPT_NO_NET_REVOCATION, 1, true);
    // This option stops CRL and OCSP downloads alone; fetching certificates stays allowed.
    EXPECT_TRUE(net.checkNetworkEnabled(SRV_CRT, nullptr));
    for (std::int32_t usage : {SRV_CRL, SRV_OCSP}) {
        EXPECT_FALSE(net.checkNetworkEnabled(usage, nullptr));
        EXPECT_EQ(context.report(), "<W>Pobieranie list CRL/odpowiedzi OSCP z sieci jest wyłączone</W>");
    }
    // The revocation option is still set, yet CRL and OCSP now report that the network is off, so
    // this option is tested first. It also comes before the search for servers: SRV_ARCH has none
    // and gets the same warning.
    context.ctx.cfgManager.setOption(ORVOPT_NO_NET, 1, true);
    for (std::int32_t usage : {SRV_CRT, SRV_CRL, SRV_DAT, SRV_OCSP, SRV_ARCH}) {
        EXPECT_FALSE(net.checkNetworkEnabled(usage, nullptr));
        EXPECT_EQ(context.report(), "<W>Praca sieciowa jest wyłączona</W>");
    }
}

TEST(SeekServers, WalksTheServersUntilOneSucceeds) {
    Context none;
    none.report();
    int calls = 0;
    // The comma expression counts the call and then returns 0, which means success. The count
    // staying at 0 shows that the callback was not reached.
    const ServerCallback count = [&](ORVctx *, SrvDsc &) { return ++calls, 0; };
    EXPECT_EQ(seekServers(&none.ctx, nullptr, SRV_OCSP, false, count), 31);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(none.report(),
              "<I>Wyszukiwanie serwerów o zastosowaniu: OCSP</I><DlaCCK></DlaCCK><W>Nie znaleziono żadnego serwera</W>");

    // a is unavailable, b times out, c refuses: the walk ends with c's result.
    Context context({server("a", SRV_OCSP, "http://seek-a.example/"), server("b", SRV_OCSP, "http://seek-b.example/"),
                     server("c", SRV_OCSP, "http://seek-c.example/")});
    CacheManager &cache = CacheManager::instance();
    // The descriptor is built from the same configuration entry to get the host and port exactly
    // as the walk will look them up.
    SrvDsc a;
    a.setFromConfig(server("a", SRV_OCSP, "http://seek-a.example/"));
    cache.markServerUnavailable(a.host.c_str(), a.port);
    std::vector<std::string> tried;
    const ServerCallback fail = [&](ORVctx *, SrvDsc &s) {
        tried.push_back(s.name);
        // The two failures differ on purpose: 21 is a time-out, which puts a server on the
        // unavailable list, and 27 a refusal, which does not.
        return s.name == "b" ? 21 : 27;
    };
    context.report();
    EXPECT_EQ(seekServers(&context.ctx, nullptr, SRV_OCSP, false, fail), 27);
    EXPECT_EQ(tried, (std::vector<std::string>{"b", "c"}));
    const std::string failed = " zakończyło się niepowodzeniem.\r\n";
    // The skipped server is named with its `host` field and the others with their full address. A
    // skipped server gets a single entry, while one that was asked gets two.
    EXPECT_EQ(context.report(),
              "<I>Wyszukiwanie serwerów o zastosowaniu: OCSP</I><DlaCCK></DlaCCK>"
              "Serwer a(" + a.host + ") jest na liscie niedostępnych serwerów sieciowych"
              "Wykonanie zapytania do serwera b(http://seek-b.example/)"
              "Pobranie odpowiedzi z serwera sieciowego b(http://seek-b.example/)" + failed +
              "Wykonanie zapytania do serwera c(http://seek-c.example/)"
              "Pobranie odpowiedzi z serwera sieciowego c(http://seek-c.example/)" + failed);
    SrvDsc b, c;
    b.setFromConfig(server("b", SRV_OCSP, "http://seek-b.example/"));
    c.setFromConfig(server("c", SRV_OCSP, "http://seek-c.example/"));
    EXPECT_TRUE(cache.isServerUnavailable(b.host.c_str(), b.port));   // time-out: listed
    EXPECT_FALSE(cache.isServerUnavailable(c.host.c_str(), c.port));  // refusal: not listed

    // Forced, the listed servers are asked too; the first success ends the walk.
    tried.clear();
    const ServerCallback secondWins = [&](ORVctx *, SrvDsc &s) {
        tried.push_back(s.name);
        return s.name == "b" ? 0 : 21;
    };
    // Server a is asked despite being listed and fails with 21, then b succeeds, so c is not asked
    // and the earlier failure is forgotten.
    EXPECT_EQ(seekServers(&context.ctx, nullptr, SRV_OCSP, true, secondWins), 0);
    EXPECT_EQ(tried, (std::vector<std::string>{"a", "b"}));
    EXPECT_NE(context.report().find("Serwer b(http://seek-b.example/) zwrócił sukces"), std::string::npos);

    // Every server listed and not forced: the last result is 17.
    tried.clear();
    cache.markServerUnavailable(c.host.c_str(), c.port);
    // By now a was listed by hand, b by its time-out and c just above. That nothing is tried also
    // shows that b's success in the forced walk did not take it off the list.
    EXPECT_EQ(seekServers(&context.ctx, nullptr, SRV_OCSP, false, fail), 17);
    EXPECT_TRUE(tried.empty());
}

TEST(NextServer, SkipsUnavailableServersWhenAsked) {
    Context context({server("n1", SRV_CRL, "http://next-1.example/"), server("n2", SRV_CRL, "http://next-2.example/"),
                     server("n3", SRV_CRL, "http://next-3.example/")});
    SrvDsc listed;
    listed.setFromConfig(server("n2", SRV_CRL, "http://next-2.example/"));
    CacheManager::instance().markServerUnavailable(listed.host.c_str(), listed.port);
    NetworkManager &net = context.ctx.netManager;
    for (bool skip : {false, true}) {
        NetMgrSrvSeekCtx seek;
        seek.skipUnavailable = skip;
        SrvDsc found;
        // findFirstServer starts the walk and returns n1. The position is kept in `seek`, so the
        // nextServer calls must be given the same object.
        ASSERT_EQ(context.ctx.cfgManager.findFirstServer(&context.ctx, seek, SRV_CRL, nullptr, found), 0);
        std::vector<std::string> names{found.name};
        while (net.nextServer(seek, found) == 0) names.push_back(found.name);
        const std::vector<std::string> expected =
            skip ? std::vector<std::string>{"n1", "n3"} : std::vector<std::string>{"n1", "n2", "n3"};
        EXPECT_EQ(names, expected);
        // Asking again after the end gives 31, even in the round where n2 was skipped on the way
        // to n3.
        EXPECT_EQ(net.nextServer(seek, found), 31);
    }
    // Running out while skipping gives 17.
    NetMgrSrvSeekCtx seek;
    seek.skipUnavailable = true;
    SrvDsc found;
    ASSERT_EQ(context.ctx.cfgManager.findFirstServer(&context.ctx, seek, SRV_CRL, nullptr, found), 0);
    ASSERT_EQ(net.nextServer(seek, found), 0);  // n3
    SrvDsc third;
    third.setFromConfig(server("n3", SRV_CRL, "http://next-3.example/"));
    CacheManager::instance().markServerUnavailable(third.host.c_str(), third.port);
    NetMgrSrvSeekCtx again;
    again.skipUnavailable = true;
    // A new walk starts at n1, with n2 and n3 both listed by now. This call passes over listed
    // servers and finds nothing, which gives 17; with nothing left to pass over it gives 31.
    ASSERT_EQ(context.ctx.cfgManager.findFirstServer(&context.ctx, again, SRV_CRL, nullptr, found), 0);
    EXPECT_EQ(net.nextServer(again, found), 17);
}

TEST(FindServerCredentials, MatchesTheTrimmedAddressInAnyCase) {
    Context context({server("o1", SRV_OCSP, "http://ocsp.example/a", "anna", "tajne1"),
                     server("o2", SRV_OCSP, "http://ocsp.example/b", "bob", "tajne2"),
                     server("t", SRV_DAT, "http://ocsp.example/a", "ts", "tajne3")});
    // Marker values that show whether the function wrote to its outputs.
    std::string user = "keep", password = "keep";
    // Spaces at both ends are dropped and case is ignored in the path too, so "/B" finds the entry
    // for "/b" and not its neighbour "/a".
    findServerCredentials(&context.ctx, "  HTTP://OCSP.example/B ", nullptr, SRV_OCSP, user, password);
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(password, "tajne2");
    user = password = "keep";
    findServerCredentials(&context.ctx, "http://ocsp.example/c", nullptr, SRV_OCSP, user, password);
    // Without a match the outputs stay as they were, so a caller keeps the values it put in
    // beforehand.
    EXPECT_EQ(user, "keep");
    EXPECT_EQ(password, "keep");
}

TEST(ResolveIPv4, DottedAddressesAndNames) {
    std::string out;
    EXPECT_TRUE(resolveIPv4("10.1.2.3", out));
    EXPECT_EQ(out, "10.1.2.3");
    EXPECT_TRUE(resolveIPv4("localhost", out));
    EXPECT_EQ(out, "127.0.0.1");
    // An empty text, a name under the reserved .invalid domain, an octet above 255 and an address
    // of five parts. `out` is reset in each round, because a failure must leave it alone.
    for (const char *bad : {"", "no-such-host.invalid", "256.1.1.1", "1.2.3.4.5"}) {
        out = "unchanged";
        EXPECT_FALSE(resolveIPv4(bad, out)) << bad;
        EXPECT_EQ(out, "unchanged");
    }
}

TEST(CreateSocket, OnlyHttpAndHttps) {
    Context context;
    // createSocket returns a raw pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<QUENZELLIBS::Abs_Socket> plain(context.ctx.netManager.createSocket(kUrlHttp));
    EXPECT_NE(plain, nullptr);
    // 0 and 6 lie just outside the codes 1 to 5 that parseUrlProtocol gives; they throw like the
    // known schemes that have no socket here.
    for (int code : {kUrlDc, kUrlLdap, kUrlFtp, 0, 6}) EXPECT_THROW(context.ctx.netManager.createSocket(code), VididException);
}
