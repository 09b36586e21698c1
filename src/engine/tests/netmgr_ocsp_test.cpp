/*
 * Runs the network manager's OCSP and time-stamp queries against real peers on the loopback
 * address: an `openssl ocsp` process and a small Python HTTP server. One Peers object is built
 * before the suite's first test and shared through a global pointer. The tests take URLs and DER
 * requests from it, query through a netmgrtest::Context, and compare the result code, the report
 * text and what the HTTP server printed about the request. That printed output grows from test to
 * test, so a test notes its length first and looks at the tail. The list of unavailable servers
 * sits in the CacheManager singleton and outlives a single Context.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "libcms/ocspreq.h"
#include "libcms/ocspresp.h"
#include "libcms/tspresp.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/networkmanager.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/stores/cachemgr.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::PeerProcess;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using orvalis::test::writeFile;

// POST /ts answers `openssl ts -reply` for the query; /empty, /notder,
// /missing and /slow answer what they say. Each request is written to
// stdout as path, then the headers the test looks at.
const char kResponderScript[] = R"PY(
import http.server, subprocess, sys, time, os
port, root = int(sys.argv[1]), sys.argv[2]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'
    def answer(self, status, body):
        self.send_response(status)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        h = self.headers
        sys.stdout.write('%s|%s|%s|%s|%s|%s\n' % (self.path, h.get('Authorization'), h.get('Content-Type'),
                         h.get('Cache-Control'), h.get('Pragma'), h.get('User-Agent')))
        sys.stdout.flush()
        if self.path == '/ts':
            query = os.path.join(root, 'query.tsq')
            open(query, 'wb').write(body)
            reply = subprocess.run(['openssl', 'ts', '-reply', '-config', os.path.join(root, 'tsa.cnf'),
                                    '-queryfile', query, '-out', '-'], capture_output=True)
            self.answer(200, reply.stdout)
        elif self.path == '/empty': self.answer(200, b'')
        elif self.path == '/notder': self.answer(200, b'hello, not DER')
        elif self.path == '/slow':
            time.sleep(4)
            self.answer(200, b'')
        else: self.answer(404, b'none here')
    def log_message(self, *args): pass
http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler).serve_forever()
)PY";

// A CA, an OCSP responder over its index (serial 1234 good, 5678 revoked),
// and the HTTP responder above with a time-stamping authority.
class Peers {
public:
    // The order counts: the CA files and the index must be on disk before the OCSP process starts
    // with them, and the time-stamping files before a test posts to /ts.
    Peers() {
        const auto &d = dir.path();
        runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", (d / "ca.key").string(),
                    "-out", (d / "ca.pem").string(), "-subj", "/CN=Test OCSP CA", "-days", "30"});
        // The index has tab-separated fields; the double tab in the good line is its empty
        // revocation date. Serials are hexadecimal there, which is why `request` and
        // `opensslReads` put 0x in front of them.
        writeFile(d / "index.txt", "V\t301231235959Z\t\t1234\tunknown\t/CN=good\n"
                                   "R\t301231235959Z\t250101000000Z\t5678\tunknown\t/CN=revoked\n");
        // The responder listens on IPv6 and IPv4 alike; it says so once bound.
        ocspPort = orvalis::test::freeLoopbackPort();
        // The CA signs the OCSP answers itself, so ca.pem alone is enough for `opensslReads` to
        // check them. With -ignore_err the responder goes on running after a malformed request
        // instead of ending.
        ocsp = std::make_unique<PeerProcess>(std::vector<std::string>{
            "openssl", "ocsp", "-index", (d / "index.txt").string(), "-port", std::to_string(ocspPort), "-CA",
            (d / "ca.pem").string(), "-rsigner", (d / "ca.pem").string(), "-rkey", (d / "ca.key").string(),
            "-ignore_err"});
        // Polls stderr for the line openssl prints once it listens, for at most 200 rounds of 50
        // ms, or about 10 s. A query sent earlier could find the port still closed.
        for (int i = 0; i < 200 && ocsp->err().find("waiting for OCSP client connections") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // A responder that could not start, for instance because its port was taken, stops the
        // suite here with openssl's own message instead of showing up later as failed queries.
        if (!ocsp->running()) throw std::runtime_error("openssl ocsp ended: " + ocsp->err());

        // A time-stamping certificate needs timeStamping as its critical extended key usage;
        // openssl rejects a signer without it, both when replying and when verifying.
        runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", (d / "tsa.key").string(),
                    "-out", (d / "tsa.pem").string(), "-subj", "/CN=Test TSA", "-days", "30", "-addext",
                    "extendedKeyUsage=critical,timeStamping"});
        // openssl takes the serial number of the next reply from this file and writes the new
        // value back, so the file changes with each time stamp made.
        writeFile(d / "tsaserial", "01\n");
        // `digests` lists the hashes accepted in a query, so the test's query has to be made with
        // -sha256. The default policy applies because that query names none.
        writeFile(d / "tsa.cnf", "[ tsa ]\ndefault_tsa = tsa1\n[ tsa1 ]\nserial = " + (d / "tsaserial").string() +
                                     "\nsigner_cert = " + (d / "tsa.pem").string() + "\nsigner_key = " +
                                     (d / "tsa.key").string() +
                                     "\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
                                     "digests = sha256\ness_cert_id_alg = sha1\n");
        writeFile(d / "responder.py", std::string(kResponderScript));
        // The directory passed to the script must be the one holding tsa.cnf: the /ts branch reads
        // the configuration there and stores the received query.tsq beside it.
        http = PeerProcess::onFreePort(
            [&](int port) {
                return std::vector<std::string>{"/usr/bin/python3", (d / "responder.py").string(),
                                                std::to_string(port), d.string()};
            },
            httpPort);
    }

    std::string ocspUrl(const std::string &credentials = "") const {
        return "http://" + credentials + "127.0.0.1:" + std::to_string(ocspPort) + "/";
    }
    std::string httpUrl(const std::string &path, const std::string &credentials = "") const {
        return "http://" + credentials + "127.0.0.1:" + std::to_string(httpPort) + path;
    }
    // The request openssl makes for `serial` of the CA.
    void request(const std::string &serial, OCSPRequest &out) {
        const auto file = dir.file("req-" + serial + ".der");
        // Without a nonce the request depends on nothing but the CA and the serial, so tests that
        // ask for the same serial work with the same request.
        runChecked({"openssl", "ocsp", "-issuer", dir.file("ca.pem").string(), "-serial", "0x" + serial, "-no_nonce",
                    "-reqout", file.string()});
        const Bytes der = readFileBytes(file);
        // The count returned must equal the file size, so a decoder that stops early or leaves
        // bytes over fails. ASSERT_EQ needs a void function, hence the `out` parameter; on failure
        // it leaves this helper, not the calling test.
        ASSERT_EQ(out.readFrom(der, 0), static_cast<int>(der.size()));
    }
    // What `openssl ocsp -respin` reads from the encoding of `response`.
    std::string opensslReads(OCSPResponse &response, const std::string &serial) {
        Bytes der;
        // EXPECT_GT rather than ASSERT_GT, because the function returns a string and a fatal
        // assertion would not compile here.
        EXPECT_GT(response.encode(der), 0);
        writeFile(dir.file("resp.der"), der);
        // The issuer and serial have to be given again, since openssl prints a status line for the
        // certificates named on its command line, in the form "0x1234: good".
        return orvalis::test::runCommand({"openssl", "ocsp", "-respin", dir.file("resp.der").string(), "-CAfile",
                                          dir.file("ca.pem").string(), "-issuer", dir.file("ca.pem").string(),
                                          "-serial", "0x" + serial})
            .out;
    }

    // Members are destroyed in reverse order, so the two processes go first and the directory
    // holding their files goes last. Keep `dir` above them.
    TempDir dir;
    int ocspPort = 0;
    int httpPort = 0;
    std::unique_ptr<PeerProcess> ocsp;
    std::unique_ptr<PeerProcess> http;
};

// A pointer rather than an object, so that the processes start with the suite and not during
// static initialisation. It is null outside the suite's run.
Peers *peers = nullptr;

// Generating keys and starting processes is slow, so it happens once for the suite. Tests
// therefore share the server's output and the request files, and must not count on finding them
// untouched.
class OcspAndTimeStamps : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peers = new Peers; }
    static void TearDownTestSuite() {
        delete peers;
        peers = nullptr;
    }
};

TEST_F(OcspAndTimeStamps, ResponderAnswersWhatOpensslReadsBack) {
    for (const auto &[serial, status] : {std::pair<std::string, std::string>{"1234", "good"}, {"5678", "revoked"}}) {
        netmgrtest::Context context;
        OCSPRequest request;
        peers->request(serial, request);
        OCSPResponse response;
        ASSERT_EQ(context.ctx.netManager.queryForOcsp(peers->ocspUrl(), nullptr, false, request, response), 0);
        // Status 0 is `successful` in OCSP. It speaks of the exchange and not of the certificate,
        // so it is expected for the revoked serial as well.
        EXPECT_TRUE(response.responseStatus.equalsUint64(0));
        EXPECT_TRUE(response.responseBytesPresent);
        // openssl reads back the re-encoded response, which checks decoding and encoding together:
        // serial 5678 has to give "0x5678: revoked".
        EXPECT_NE(peers->opensslReads(response, serial).find("0x" + serial + ": " + status), std::string::npos);
        // The whole report is compared, so an added or missing entry fails too. Plain entries
        // follow one another without tags, while the closing one carries <I>.
        EXPECT_EQ(context.report(),
                  "Próba pobrania OCSP z serwera: " + peers->ocspUrl() +
                      " Proxy HTTP: brak Uwierzytelnienie HTTP: brak Sukces operacji HTTP(S)"
                      "<I>Pobieranie odpowiedzi OCSP: pobrano odpowiedź z serwera sieciowego</I>");
    }
}

// The report as text: each plain entry ends where the next begins, so the
// expectations below search for whole entries.
TEST_F(OcspAndTimeStamps, CredentialsFromTheUrlOrTheConfiguredServerMasked) {
    OCSPRequest request;
    peers->request("1234", request);
    // The script has no branch for /missing and answers 404, so the request reaches the server,
    // where its headers can be read, and every case ends with the same result.
    const std::string configured = peers->httpUrl("/missing");
    // Scheme and path are both in capitals here, so the lookup has to ignore case over the whole
    // address and not just in the host.
    const std::string inCapitals = "HTTP://127.0.0.1:" + std::to_string(peers->httpPort) + "/MISSING";
    // The expected header is made by the system's base64 tool, independently of the code under
    // test; -w0 keeps it on one line.
    const std::string basic = "Basic " + runChecked({"/usr/bin/base64", "-w0"}, "cfg:cfgsecret");
    const struct {
        const char *what;
        std::string url;
        std::vector<ServerEntry> servers;
        // A header that was not sent appears as None, because the script formats the missing value
        // with %s.
        std::string authorization;  // as the server saw it
        std::string entry;
    } cases[] = {
        {"in the URL, before the configured ones", peers->httpUrl("/missing", "urluser:urlsecret@"),
         {netmgrtest::server("o", 4, configured, "cfg", "cfgsecret")},
         "Basic " + runChecked({"/usr/bin/base64", "-w0"}, "urluser:urlsecret"),
         "Uwierzytelnienie HTTP: login: urluser, hasło: ******"},
        {"configured for that address", configured, {netmgrtest::server("o", 4, configured, "cfg", "cfgsecret")},
         basic, "Uwierzytelnienie HTTP: login: cfg, hasło: ******"},
        {"configured, the address in other case", configured,
         {netmgrtest::server("o", 4, inCapitals, "cfg", "cfgsecret")}, basic,
         "Uwierzytelnienie HTTP: login: cfg, hasło: ******"},
        {"configured for another address", peers->httpUrl("/missing2"),
         {netmgrtest::server("o", 4, configured, "cfg", "cfgsecret")}, "None", "Uwierzytelnienie HTTP: brak "},
    };
    for (const auto &c : cases) {
        netmgrtest::Context context(c.servers);
        const std::size_t before = peers->http->out().size();
        OCSPResponse response;
        EXPECT_EQ(context.ctx.netManager.queryForOcsp(c.url, nullptr, true, request, response), 26) << c.what;
        const std::string report = context.report();
        EXPECT_NE(report.find(c.entry), std::string::npos) << c.what << "\n" << report;
        // The passwords used in these cases both end in "secret", so this one search shows that
        // neither reached the report, whether it came from the URL or from the configuration.
        EXPECT_EQ(report.find("secret"), std::string::npos) << c.what << "\n" << report;
        EXPECT_NE(report.find("Próba pobrania OCSP z serwera: " + peers->httpUrl(c.url.substr(c.url.rfind('/'))) + " "),
                  std::string::npos)
            << c.what;
        EXPECT_NE(report.find("<E>Serwer zwrócił błąd 404 (Plik nie znaleziony)</E>"), std::string::npos) << c.what;
        // The script flushes its line before it answers, so the line has left the server by the
        // time the query returns.
        const std::string seen = peers->http->out().substr(before);
        // The search starts at the separator after the path, so it covers the credentials, content
        // type and cache headers. The final None means that no User-Agent was sent.
        EXPECT_NE(seen.find("|" + c.authorization + "|application/ocsp-request|no-cache|no-cache|None"),
                  std::string::npos)
            << c.what << "\n" << seen;
    }
}

// A body that is not DER gives 28 after the HTTP success; an empty body the
// HTTP client itself refuses as a malformed answer.
TEST_F(OcspAndTimeStamps, AnswersThatDoNotDecode) {
    OCSPRequest request;
    peers->request("1234", request);
    const struct {
        const char *path;
        int result;
        const char *entry;
    } cases[] = {
        {"/notder", 28, "Sukces operacji HTTP(S)<E>Pobieranie odpowiedzi OCSP: pobranie odpowiedzi"},
        {"/empty", 25, "<E>Niepoprawna odpowiedź serwera</E><E>Pobieranie odpowiedzi OCSP: pobranie odpowiedzi"},
    };
    for (const auto &c : cases) {
        netmgrtest::Context context;
        OCSPResponse response;
        EXPECT_EQ(context.ctx.netManager.queryForOcsp(peers->httpUrl(c.path), nullptr, false, request, response),
                  c.result);
        const std::string report = context.report();
        // The expected text spans the end of the HTTP entry and the start of the OCSP one, so
        // finding it also proves their order.
        EXPECT_NE(report.find(c.entry), std::string::npos) << report;
    }
}

TEST_F(OcspAndTimeStamps, RefusalsBeforeAnyConnection) {
    OCSPRequest request;
    peers->request("1234", request);
    // The list is keyed by the full URL text together with the port, not by the bare host name.
    // The URL names no port, so the entry uses 443, the default for https.
    CacheManager::instance().markServerUnavailable("https://ocsp.invalid/x", 443);
    const struct {
        std::string url;
        int result;
        std::string entry;
    } cases[] = {
        {"no scheme here", 33, "<E>Pobieranie odpowiedzi OCSP: analiza URI nie powiodła się</E>"},
        {"ldap://127.0.0.1/cn=x", 33,
         "<E>Pobieranie odpowiedzi OCSP: niepoprawny format URI - nierozpoznany schemat: ldap</E>"},
        {"https://ocsp.invalid/x", 17,
         "<E>Pobieranie odpowiedzi OCSP: serwer na liście niedostępnych serwerów sieciowych: https://ocsp.invalid/x</E>"},
    };
    // The option cases below do use this server's address, so an unchanged length at the end shows
    // that they were refused before anything was sent.
    const std::size_t before = peers->http->out().size();
    for (const auto &c : cases) {
        netmgrtest::Context context;
        OCSPResponse response;
        EXPECT_EQ(context.ctx.netManager.queryForOcsp(c.url, nullptr, false, request, response), c.result) << c.url;
        EXPECT_NE(context.report().find(c.entry), std::string::npos) << c.url;
    }
    // The 16 in the second pair is an option number, while the 16 expected from the query is a
    // result code. Both options give that same result, so the report entry is what tells them
    // apart.
    for (const auto &[option, entry] :
         {std::pair<int, std::string>{18, "<W>Praca sieciowa jest wyłączona</W>"},
          {16, "<W>Pobieranie list CRL/odpowiedzi OSCP z sieci jest wyłączone</W>"}}) {
        netmgrtest::Context context;
        context.ctx.cfgManager.setOption(option, 1, true);
        OCSPResponse response;
        EXPECT_EQ(context.ctx.netManager.queryForOcsp(peers->httpUrl("/x"), nullptr, false, request, response), 16);
        EXPECT_NE(context.report().find(entry), std::string::npos);
    }
    EXPECT_EQ(peers->http->out().size(), before);
}

TEST_F(OcspAndTimeStamps, TimeOutPutsTheResponderOnTheUnavailableListUnlessForced) {
    OCSPRequest request;
    peers->request("1234", request);
    netmgrtest::Context context;
    // One second against the four that /slow sleeps, so the query runs out of time long before the
    // answer.
    context.ctx.netManager.timeoutMs = 1000;
    const std::string url = peers->httpUrl("/slow");
    OCSPResponse response;
    EXPECT_EQ(context.ctx.netManager.queryForOcsp(url, nullptr, false, request, response), 21);
    EXPECT_TRUE(CacheManager::instance().isServerUnavailable(url.c_str(), peers->httpPort));
    // Reading the report also empties it, so the search further down sees the second query alone.
    context.report();
    EXPECT_EQ(context.ctx.netManager.queryForOcsp(url, nullptr, false, request, response), 17);
    EXPECT_NE(context.report().find("serwer na liście niedostępnych serwerów sieciowych: " + url), std::string::npos);
    // The third argument is the force flag: the listed server is asked again and times out with
    // 21, instead of being refused at once with 17.
    EXPECT_EQ(context.ctx.netManager.queryForOcsp(url, nullptr, true, request, response), 21);
}

TEST_F(OcspAndTimeStamps, ConfiguredServersInTurn) {
    OCSPRequest request;
    peers->request("1234", request);
    // The first server answers 404, which must not end the walk; the result is that of the second
    // one.
    netmgrtest::Context context({netmgrtest::server("first", 4, peers->httpUrl("/missing")),
                                 netmgrtest::server("second", 4, peers->ocspUrl())});
    OCSPResponse response;
    EXPECT_EQ(context.ctx.netManager.queryForOcspFromServers(nullptr, false, request, response), 0);
    EXPECT_NE(context.report().find("Serwer second(" + peers->ocspUrl() + ") zwrócił sukces"), std::string::npos);
}

TEST_F(OcspAndTimeStamps, TimeStampFromTheAuthorityWithBasicCredentials) {
    const auto &d = peers->dir.path();
    writeFile(d / "data.txt", std::string("podpisany dokument"));
    // -cert asks the authority to put its certificate into the reply. The -verify call below
    // relies on that, as it gets no separate signer certificate.
    runChecked({"openssl", "ts", "-query", "-data", (d / "data.txt").string(), "-sha256", "-cert", "-out",
                (d / "req.tsq").string()});
    const Bytes query = readFileBytes(d / "req.tsq");

    netmgrtest::Context context({netmgrtest::server("tsa", 3, peers->httpUrl("/ts"))});
    SrvDsc server(netmgrtest::server("tsa", 3, peers->httpUrl("/ts")));
    // 4 is the code parseUrlProtocol gives for http.
    ASSERT_EQ(server.protocol, 4);
    TimeStampResponse response;
    const std::size_t before = peers->http->out().size();
    ASSERT_EQ(context.ctx.netManager.queryForTimeStamp(query.data(), static_cast<std::uint32_t>(query.size()), response,
                                                       server, "tsuser", "tspassword"),
              0);
    EXPECT_TRUE(response.status.status.equalsUint64(0));
    EXPECT_TRUE(response.timeStampTokenPresent);
    // Equality with the whole tail proves that one request was made, with the credentials already
    // in it, and no first attempt without them.
    EXPECT_EQ(peers->http->out().substr(before),
              "/ts|Basic " + runChecked({"/usr/bin/base64", "-w0"}, "tsuser:tspassword") +
                  "|application/timestamp-query|no-cache|no-cache|None\n");
    // Compared exactly, spacing included: no space stands between "brak" and "Uwierzytelnienie"
    // here, where the OCSP report has one.
    EXPECT_EQ(context.report(), "Próba pobrania znacznika czasu z serwera: " + peers->httpUrl("/ts") +
                                    " Proxy HTTP: brakUwierzytelnienie HTTP: login: tsuser, hasło: ****** "
                                    "Sukces operacji HTTP(S)");

    Bytes der;
    // The token is signed, so openssl accepts the re-encoded reply only if decoding and encoding
    // left the signed bytes as they were.
    ASSERT_GT(response.encode(der), 0);
    writeFile(d / "resp.tsr", der);
    const auto verified = orvalis::test::runCommand({"openssl", "ts", "-verify", "-in", (d / "resp.tsr").string(),
                                                     "-queryfile", (d / "req.tsq").string(), "-CAfile",
                                                     (d / "tsa.pem").string()});
    EXPECT_NE(verified.out.find("Verification: OK"), std::string::npos) << verified.out << verified.err;
}

TEST_F(OcspAndTimeStamps, TimeStampRefusals) {
    const std::size_t before = peers->http->out().size();
    // The content plays no part: the first two cases are refused unsent, and /notder gives the
    // same answer whatever it receives.
    const std::uint8_t query[2] = {0x30, 0x00};
    {
        netmgrtest::Context context;
        SrvDsc ldap(netmgrtest::server("tsa", 3, "ldap://127.0.0.1:" + std::to_string(peers->httpPort) + "/c=PL"));
        TimeStampResponse response;
        // The result is 31 here and with the network switched off below, so the report has to tell
        // them apart: nothing for the ldap address, a warning for the option. An OCSP query gives
        // 16 for that option.
        EXPECT_EQ(context.ctx.netManager.queryForTimeStamp(query, 2, response, ldap, "", ""), 31);
        EXPECT_EQ(context.report(), "");
    }
    {
        netmgrtest::Context context;
        context.ctx.cfgManager.setOption(18, 1, true);
        SrvDsc server(netmgrtest::server("tsa", 3, peers->httpUrl("/ts")));
        TimeStampResponse response;
        EXPECT_EQ(context.ctx.netManager.queryForTimeStamp(query, 2, response, server, "", ""), 31);
        EXPECT_EQ(context.report(), "<W>Praca sieciowa jest wyłączona</W>");
    }
    {
        netmgrtest::Context context;
        SrvDsc server(netmgrtest::server("tsa", 3, peers->httpUrl("/notder")));
        TimeStampResponse response;
        EXPECT_EQ(context.ctx.netManager.queryForTimeStamp(query, 2, response, server, "u", ""), 28);
        // An empty password is reported as NULL instead of asterisks, yet the credentials are
        // still sent: "u" and "" join to "u:", which is dTo= in base64.
        EXPECT_NE(context.report().find("Uwierzytelnienie HTTP: login: u, hasło: NULL Sukces"), std::string::npos);
    }
    // The output may grow by exactly the one line of the /notder request, so the two refused cases
    // sent nothing to this server.
    EXPECT_EQ(peers->http->out().size(), before + std::string("/notder|Basic dTo=|application/timestamp-query|no-cache|no-cache|None\n").size());
}

}  // namespace
