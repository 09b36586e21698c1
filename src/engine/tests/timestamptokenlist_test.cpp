#include <gtest/gtest.h>

#include <openssl/pkcs7.h>
#include <openssl/pem.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnoids.h"
#include "libcms/tspinfo.h"
#include "libcms/tspresp.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "registry/registry.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/registryhelpers.h"
#include "src/core/commonerror.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvapi_engine.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/engine/tests/tsa_peers.h"
#include "src/messages/orvapi_messages.h"
#include "src/messages/timestampservice.h"
#include "src/messages/timestamptokenlist.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::test::Bytes;
using orvalis::test::PeerProcess;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using orvalis::test::writeFile;

// SHA-256 of "podpisany dokument".
Bytes documentDigest() {
    const std::string hex = runChecked({"/usr/bin/python3", "-c",
                                        "import hashlib;print(hashlib.sha256(b'podpisany dokument').hexdigest())"});
    return orvalis::test::fromHex(hex.substr(0, 64));
}

using TsaPeers = orvalis::test::TsaPeers;
using OpensslTokenCheck = orvalis::test::OpensslTokenCheck;

// A check with a fixed verdict, or one that throws.
class FixedCheck : public TimeStampSignatureCheck {
public:
    explicit FixedCheck(int status, int throwCode = 0) : status_(status), throwCode_(throwCode) {}
    void check(ORVctx *, ContentInfo<SignedData> &, SignatureProperties *, const ASNgenTime *, const ASNgenTime *,
               bool, bool, ItemsToArchive *, SigInfo &result) override {
        if (throwCode_) throw OrvApiException(throwCode_, "sprawdzenie");
        result.status = status_;
    }

private:
    int status_;
    int throwCode_;
};

// Installs a check for the life of the object.
struct CheckInstalled {
    explicit CheckInstalled(TimeStampSignatureCheck *check) { setTimeStampSignatureCheck(check); }
    ~CheckInstalled() { setTimeStampSignatureCheck(nullptr); }
};

TsaPeers *peers = nullptr;

// The report's error entries, in order.
std::vector<std::string> errorEntries(const std::string &report) {
    std::vector<std::string> out;
    for (std::size_t at = report.find("<E>"); at != std::string::npos; at = report.find("<E>", at + 3)) {
        const std::size_t end = report.find("</E>", at);
        out.push_back(report.substr(at + 3, end - at - 3));
    }
    return out;
}

// The entry of the end of the search: the error table's text of 128.
const std::string kAllFailed =
    std::string("Błąd pobrania znacznika czasu: ") + orvErrorTextAPI(nullptr, EORV_TS_ALL_SERVERS_FAIL);

class TimeStampRequests : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peers = new TsaPeers; }
    static void TearDownTestSuite() {
        delete peers;
        peers = nullptr;
    }
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        peers->requests();
    }

    // requestTimeStampToken for the document digest on the context alone.
    int request(netmgrtest::Context &context, TimeStampResponses &responses, ORVctx *serving = nullptr) {
        return requestTimeStampToken(&context.ctx, serving, digest.data(), static_cast<int>(digest.size()), 3,
                                     &responses);
    }
    void setValue(const std::string &name, const orvalis::platform::RegistryValue &value) {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, kEngineRegistryKey, key), 0);
        ASSERT_EQ(key.setValue(name, value), 0);
    }

    TempDir registry;
    const Bytes digest = documentDigest();
};

// The request as openssl reads it, and the token returned as openssl checks it.
TEST_F(TimeStampRequests, TokenOfTheServerForTheDigest) {
    OpensslTokenCheck check(peers->file("ca.pem"));
    CheckInstalled installed(&check);
    auto context = netmgrtest::timestampContext({peers->url("/ts")});
    TimeStampResponses responses;
    ASSERT_EQ(request(*context, responses), ORV_OK) << context->report();
    ASSERT_EQ(responses.GetCount(), 1);
    EXPECT_EQ(check.calls, 1);
    EXPECT_EQ(context->ctx.warnings, 0u);
    EXPECT_TRUE(errorEntries(context->report()).empty());

    const std::string line = peers->requests();
    ASSERT_EQ(line.rfind("/ts|None|", 0), 0u) << line;
    const Bytes query = orvalis::test::fromHex(line.substr(9, line.size() - 10));
    writeFile(peers->dir.file("sent.tsq"), query);
    const std::string text = runChecked({"openssl", "ts", "-query", "-in", peers->file("sent.tsq"), "-text"});
    EXPECT_NE(text.find("Version: 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Hash Algorithm: sha256"), std::string::npos) << text;
    EXPECT_NE(text.find("Policy OID: unspecified"), std::string::npos) << text;
    EXPECT_NE(text.find("Nonce: unspecified"), std::string::npos) << text;
    EXPECT_NE(text.find("Certificate required: yes"), std::string::npos) << text;
    EXPECT_NE(text.find("Extensions:\n"), std::string::npos) << text;
    // The imprint's algorithm has no parameters: 30 2f 30 0b 06 09 <sha256> 04 20 <digest>.
    EXPECT_NE(line.find("302f300b06096086480165030402010420"), std::string::npos) << line;

    Bytes der;
    ASSERT_GT(responses.GetHead()->encode(der), 0);
    writeFile(peers->dir.file("got.tsr"), der);
    const auto verified = orvalis::test::runCommand({"openssl", "ts", "-verify", "-in", peers->file("got.tsr"),
                                                     "-queryfile", peers->file("sent.tsq"), "-CAfile",
                                                     peers->file("ca.pem")});
    EXPECT_NE(verified.out.find("Verification: OK"), std::string::npos) << verified.out << verified.err;
}

TEST_F(TimeStampRequests, NoServerConfigured) {
    netmgrtest::Context context({netmgrtest::server("crl", 2, peers->url("/ts"))});
    TimeStampResponses responses;
    EXPECT_EQ(request(context, responses), EORV_TS_ALL_SERVERS_FAIL);
    EXPECT_EQ(context.report(), std::string("<E>") + kAllFailed + "</E>");
    EXPECT_EQ(responses.GetCount(), 0);
    EXPECT_EQ(peers->requests(), "");
}

TEST_F(TimeStampRequests, CallerErrorsAreAssertions) {
    auto context = netmgrtest::timestampContext({peers->url("/ts")});
    TimeStampResponses responses;
    EXPECT_THROW(requestTimeStampToken(&context->ctx, nullptr, digest.data(), 32, 99, &responses), VididException);
    EXPECT_THROW(requestTimeStampToken(&context->ctx, nullptr, digest.data(), 20, 3, &responses), VididException);
    EXPECT_THROW(requestTimeStampToken(&context->ctx, nullptr, digest.data(), 32, 3, nullptr), VididException);
    EXPECT_EQ(peers->requests(), "");
}

// A scripted answer of the responder's /file/ path.
void writeAnswer(const std::string &name, TimeStampResponse &response) {
    Bytes der;
    ASSERT_GT(response.encode(der), 0);
    writeFile(peers->dir.file(name), der);
}

std::unique_ptr<TimeStampResponse> refusal(std::uint64_t status, const std::vector<int> &bits = {}) {
    auto response = std::make_unique<TimeStampResponse>();
    response->status.status.setUint64(status);
    if (!bits.empty()) {
        response->status.failInfoPresent = true;
        response->status.failInfo.setBitCount(32);
        for (int bit : bits) response->status.failInfo.setBit(bit, true);
    }
    return response;
}

void addStatusText(TimeStampResponse &response, const std::string &text) {
    response.status.statusStringPresent = true;
    ASNany *entry = response.status.statusString.AddNew();
    entry->set(0x0C, reinterpret_cast<const std::uint8_t *>(text.data()), static_cast<int>(text.size()));
}

// Refusals, then the second server's token.
TEST_F(TimeStampRequests, RefusalIsReportedAndTheNextServerAnswers) {
    writeAnswer("refused.tsr", *refusal(2, {0, 5}));
    OpensslTokenCheck check(peers->file("ca.pem"));
    CheckInstalled installed(&check);
    auto context = netmgrtest::timestampContext({peers->url("/file/refused.tsr"), peers->url("/ts")});
    TimeStampResponses responses;
    ASSERT_EQ(request(*context, responses), ORV_OK);
    EXPECT_EQ(responses.GetCount(), 1);
    const std::string report = context->report();
    EXPECT_NE(report.find("<E>Żądanie wystawienia znacznika czasu zostało przez serwer odrzucone</E>"
                          "<PowodOdrzucenia><E><E>Błędny format danych w żądaniu</E></E></PowodOdrzucenia>"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("Błędny algorytm"), std::string::npos);
    const std::string requests = peers->requests();
    EXPECT_EQ(requests.rfind("/file/refused.tsr|None|", 0), 0u);
    EXPECT_NE(requests.find("\n/ts|None|"), std::string::npos);
}

TEST_F(TimeStampRequests, RefusalTexts) {
    const std::string longText(2000, 'x');
    struct Case {
        const char *name;
        std::unique_ptr<TimeStampResponse> response;
        std::vector<std::string> texts;
        std::string expected;
    };
    const std::string refused = "<E>Żądanie wystawienia znacznika czasu zostało przez serwer odrzucone</E>";
    std::vector<Case> cases;
    cases.push_back({"two texts, no failInfo", refusal(2), {"pierwszy", "drugi"},
                     refused + "<PowodOdrzucenia>pierwszydrugi</PowodOdrzucenia>"});
    cases.push_back({"waiting, nothing said", refusal(3), {},
                     refused + "<PowodOdrzucenia>serwer znacznika czasu nie podał przyczyny błędu</PowodOdrzucenia>"});
    cases.push_back({"failInfo without a bit", refusal(2), {},
                     refused + "<PowodOdrzucenia>serwer znacznika czasu nie podał przyczyny błędu</PowodOdrzucenia>"});
    cases.back().response->status.failInfoPresent = true;
    cases.push_back({"revocation warning, time source", refusal(4, {14}), {},
                     refused + "<PowodOdrzucenia>Niedostępne źródło wiarygodnego czasu</PowodOdrzucenia>"});
    cases.push_back({"highest bit wins", refusal(2, {1, 25}), {"awaria"},
                     refused + "<PowodOdrzucenia>awaria<E>Błąd wewnętrzny serwera znacznika czasu</E>"
                               "</PowodOdrzucenia>"});
    cases.push_back({"bit without a text", refusal(2, {3}), {}, refused + "<PowodOdrzucenia></PowodOdrzucenia>"});
    cases.push_back({"bad algorithm", refusal(2, {0}), {},
                     refused + "<PowodOdrzucenia><E>Błędny algorytm</E></PowodOdrzucenia>"});
    cases.push_back({"bad request", refusal(2, {2}), {},
                     refused + "<PowodOdrzucenia><E>Błędne żądanie</E></PowodOdrzucenia>"});
    cases.push_back({"policy", refusal(2, {15}), {},
                     refused + "<PowodOdrzucenia>Nieakceptowana polityka</PowodOdrzucenia>"});
    cases.push_back({"extension", refusal(2, {16}), {},
                     refused + "<PowodOdrzucenia>Nieakceptowane rozszerzenie</PowodOdrzucenia>"});
    cases.push_back({"details", refusal(2, {17}), {},
                     refused + "<PowodOdrzucenia>Brak szczegółowych informacji o błędzie</PowodOdrzucenia>"});
    cases.push_back({"long text cut", refusal(2), {longText},
                     refused + "<PowodOdrzucenia>" + std::string(1024, 'x') + "</PowodOdrzucenia>"});
    cases.push_back({"markup in a text", refusal(2), {"<I>OK</I> & \"x\""},
                     refused + "<PowodOdrzucenia>&lt;I&gt;OK&lt;/I&gt; &amp; &quot;x&quot;</PowodOdrzucenia>"});
    cases.push_back({"status 7", refusal(7, {0}), {"tekst"},
                     "<E>Nieznany powód odrzucenia żądania przez serwer znacznika czasu</E>"});
    cases.push_back(
        {"status 5", refusal(5), {}, "<E>Nieznany powód odrzucenia żądania przez serwer znacznika czasu</E>"});
    cases.push_back({"negative status", refusal(0), {},
                     "<E>Nieznany powód odrzucenia żądania przez serwer znacznika czasu</E>"});
    const std::uint8_t minusOne = 0xFF;
    cases.back().response->status.status.setValue(&minusOne, 1);
    cases.push_back({"granted", refusal(0, {0}), {"x"}, ""});
    cases.push_back({"granted with modifications", refusal(1), {}, ""});
    for (Case &c : cases) {
        for (const std::string &text : c.texts) addStatusText(*c.response, text);
        // As the server sent it.
        Bytes der;
        ASSERT_GT(c.response->encode(der), 0) << c.name;
        TimeStampResponse received;
        ASSERT_EQ(received.readFrom(der, 0), static_cast<int>(der.size())) << c.name;
        netmgrtest::Context context;
        reportTimeStampFailure(&context.ctx, &received);
        EXPECT_EQ(context.report(), c.expected) << c.name;
    }
}

// Answers that are not a token to take; each ends on the next server, here
// none, so in 128.
TEST_F(TimeStampRequests, AnswersWithoutAnAcceptableToken) {
    writeAnswer("notoken.tsr", *refusal(0));
    // The authority's token with its SignerInfo twice.
    auto context0 = netmgrtest::timestampContext({peers->url("/ts")});
    TimeStampResponses fetched;
    {
        FixedCheck verified(4);
        CheckInstalled installed(&verified);
        ASSERT_EQ(request(*context0, fetched), ORV_OK);
    }
    TimeStampResponse twoSigners;
    Bytes der;
    ASSERT_GT(fetched.GetHead()->encode(der), 0);
    ASSERT_EQ(twoSigners.readFrom(der, 0), static_cast<int>(der.size()));
    SignedData &signedData = twoSigners.timeStampToken.content.inner;
    SignerInfo *copy = signedData.signerInfos.AddNew();
    ASSERT_EQ(copy->assign(*signedData.signerInfos.GetHead(), 0), 1);
    writeAnswer("twosigners.tsr", twoSigners);

    OpensslTokenCheck check(peers->file("ca.pem"));
    CheckInstalled installed(&check);
    struct Case {
        std::string path;
        std::string entry;
    };
    const Case cases[] = {
        {"/file/ca.pem", "Błąd weryfikacji znacznika czasu: błędny format znacznika czasu"},  // 28: no TimeStampResp
        {"/file/notoken.tsr", "Błąd weryfikacji znacznika czasu: odpowiedź serwera nie zawiera znacznika czasu"},
        {"/file/twosigners.tsr", "Błąd weryfikacji znacznika czasu: błędny format znacznika czasu"},
        {"/other", "Błąd weryfikacji znacznika czasu: znacznik czasu niezaakceptowany z powodu wyniku weryfikacji"},
    };
    for (const Case &c : cases) {
        auto context = netmgrtest::timestampContext({peers->url(c.path)});
        TimeStampResponses responses;
        EXPECT_EQ(request(*context, responses), EORV_TS_ALL_SERVERS_FAIL) << c.path;
        EXPECT_EQ(responses.GetCount(), 0);
        EXPECT_EQ(errorEntries(context->report()), (std::vector<std::string>{c.entry, kAllFailed})) << c.path;
        EXPECT_EQ(context->ctx.warnings, 0u);
    }
    EXPECT_EQ(check.calls, 0);  // the other imprint is refused before the signature is looked at
}

TEST_F(TimeStampRequests, VerdictsOfTheCheck) {
    struct Case {
        int status;
        int throwCode;
        bool acceptUnverified;
        int result;
        std::uint32_t warnings;
        std::vector<std::string> entries;
    };
    const std::string refused =
        "Błąd weryfikacji znacznika czasu: znacznik czasu niezaakceptowany z powodu wyniku weryfikacji";
    const Case cases[] = {
        {4, 0, false, ORV_OK, 0, {}},
        {3, 0, false, ORV_OK, 0, {}},
        {2, 0, true, EORV_TS_ALL_SERVERS_FAIL, 0, {refused, kAllFailed}},
        {1, 0, false, EORV_TS_ALL_SERVERS_FAIL, WARN_TS_VERIF, {kAllFailed}},
        {1, 0, true, ORV_OK, WARN_TS_VERIF, {}},
        {0, 0, true, ORV_OK, WARN_TS_VERIF, {}},
        {0, EORV_MEM, true, EORV_TS_ALL_SERVERS_FAIL, 0,
         {std::string("Błąd weryfikacji znacznika czasu: ") + orvErrorTextAPI(nullptr, EORV_MEM), kAllFailed}},
    };
    for (const Case &c : cases) {
        FixedCheck check(c.status, c.throwCode);
        CheckInstalled installed(&check);
        auto context = netmgrtest::timestampContext({peers->url("/ts")});
        if (c.acceptUnverified) context->ctx.cfgManager.setOption(ORVOPT_ACCEPT_UNVERIFIED_TS, 1, true);
        TimeStampResponses responses;
        EXPECT_EQ(request(*context, responses), c.result) << c.status;
        EXPECT_EQ(responses.GetCount(), c.result == ORV_OK ? 1 : 0);
        EXPECT_EQ(context->ctx.warnings, c.warnings) << c.status;
        const std::string report = context->report();
        EXPECT_EQ(errorEntries(report), c.entries) << c.status << report;
    }
}

// A token that cannot be verified is delivered only with option 4, and the
// warning is set both ways.
TEST_F(TimeStampRequests, UnverifiableTokenOnlyWithOption4) {
    FixedCheck unverified(1);
    CheckInstalled installed(&unverified);
    for (const bool accept : {false, true}) {
        auto context = netmgrtest::timestampContext({peers->url("/ts"), peers->url("/ts")});
        if (accept) context->ctx.cfgManager.setOption(ORVOPT_ACCEPT_UNVERIFIED_TS, 1, true);
        TimeStampResponses responses;
        EXPECT_EQ(request(*context, responses), accept ? ORV_OK : EORV_TS_ALL_SERVERS_FAIL);
        EXPECT_EQ(context->ctx.warnings, WARN_TS_VERIF);
        EXPECT_EQ(errorEntries(context->report()), accept ? std::vector<std::string>{}
                                                         : std::vector<std::string>{kAllFailed});
        EXPECT_EQ(responses.GetCount(), accept ? 1 : 0);
    }
}

// Whatever one server's network failure, the next server is asked.
TEST_F(TimeStampRequests, NetworkFailuresMoveToTheNextServer) {
    const std::string closedPort = "http://127.0.0.1:" + std::to_string(orvalis::test::freeLoopbackPort()) + "/ts";
    const std::string networkFailed = "Błąd pobrania znacznika czasu: błąd operacji sieciowych";
    const std::string fetchFailed = "Błąd pobrania znacznika czasu: ";
    struct Case {
        std::string url;
        std::string networkEntry;  // the network client's, naming the code
        std::string entry;
    };
    const Case cases[] = {
        {closedPort, "Błąd nawiązania połączenia", networkFailed},  // 17
        {peers->url("/status/500"), "Serwer zwrócił błąd 500", networkFailed},  // 19
        {peers->url("/close"), "Połączenie sieciowe zostało zamknięte", networkFailed},  // 19
        {peers->url("/slow"), "Wystąpił timeout", networkFailed},  // 21
        {peers->url("/huge"), "Za duży rozmiar odpowiedzi HTTP(s)", fetchFailed + commonErrorText(22)},
        {peers->url("/status/404"), "Serwer zwrócił błąd 404 (Plik nie znaleziony)", fetchFailed + commonErrorText(26)},
        {peers->url("/status/403"), "Serwer zwrócił błąd 403 (Dostęp zabroniony)", fetchFailed + commonErrorText(26)},
        {peers->url("/status/400"), "Serwer zwrócił błąd 400 (Niepoprawne żądanie)",
         fetchFailed + "żądanie zostało odrzucone"},  // 27
        {peers->url("/status/401"), "Serwer zwrócił błąd 401 (Brak autoryzacji)",
         fetchFailed + "żądanie zostało odrzucone"},
    };
    FixedCheck check(4);
    CheckInstalled installed(&check);
    for (const Case &c : cases) {
        auto context = netmgrtest::timestampContext({c.url, peers->url("/ts")});
        context->ctx.netManager.timeoutMs = 1000;
        TimeStampResponses responses;
        ASSERT_EQ(request(*context, responses), ORV_OK) << c.url;
        EXPECT_EQ(responses.GetCount(), 1);
        const std::string report = context->report();
        const std::vector<std::string> entries = errorEntries(report);
        ASSERT_GE(entries.size(), 2u) << c.url;
        EXPECT_EQ(entries[entries.size() - 2], c.networkEntry) << c.url;
        EXPECT_EQ(entries.back(), c.entry) << c.url;
        EXPECT_NE(peers->requests().find("/ts|None|"), std::string::npos) << c.url;
    }
}

TEST_F(TimeStampRequests, NetworkOffOrNoHttpEndsTheSearch) {
    for (const bool ldap : {false, true}) {
        auto context = netmgrtest::timestampContext({ldap ? "ldap://127.0.0.1:389/c=PL" : peers->url("/ts"), peers->url("/ts")});
        if (!ldap) context->ctx.cfgManager.setOption(18, 1, true);
        TimeStampResponses responses;
        EXPECT_EQ(request(*context, responses), EORV_TS_ALL_SERVERS_FAIL);
        EXPECT_EQ(errorEntries(context->report()), std::vector<std::string>{kAllFailed});
        EXPECT_EQ(peers->requests(), "") << ldap;
    }
}

// The serving context's servers, options and network serve (the network
// client writes its own entries there); the calling context gets the
// entries of the search, the warnings, and its connection time-out copied.
TEST_F(TimeStampRequests, ServingContext) {
    FixedCheck unverified(1);
    CheckInstalled installed(&unverified);
    netmgrtest::Context caller;
    caller.ctx.cfgManager.setOption(ORVOPT_CONNECT_TIMEOUT, 7, true);
    auto serving = netmgrtest::timestampContext({peers->url("/ts")});
    serving->ctx.cfgManager.setOption(ORVOPT_ACCEPT_UNVERIFIED_TS, 1, true);
    TimeStampResponses responses;
    EXPECT_EQ(request(caller, responses, &serving->ctx), ORV_OK);
    EXPECT_EQ(serving->ctx.cfgManager.cfgFile().getIntOption(ORVOPT_CONNECT_TIMEOUT), 7);
    EXPECT_EQ(caller.ctx.warnings, WARN_TS_VERIF);
    EXPECT_EQ(serving->ctx.warnings, 0u);
    EXPECT_NE(serving->report().find("Próba pobrania znacznika czasu z serwera: " + peers->url("/ts")),
              std::string::npos);
    EXPECT_EQ(caller.report(), "<WeryfikacjaZnacznikaCzasu></WeryfikacjaZnacznikaCzasu>");

    // Nothing served: the caller's report holds the end of the search.
    auto empty = netmgrtest::timestampContext({});
    EXPECT_EQ(request(caller, responses, &empty->ctx), EORV_TS_ALL_SERVERS_FAIL);
    EXPECT_EQ(errorEntries(caller.report()), std::vector<std::string>{kAllFailed});
    EXPECT_EQ(empty->report(), "");
}

// Option 3 on a context that cannot sign (not initialised, no key): every
// server's attempt fails alike, nothing is sent, the call ends in 128.
TEST_F(TimeStampRequests, SignedRequestsFailWithoutASigningKey) {
    auto context = netmgrtest::timestampContext({peers->url("/ts"), peers->url("/ts")});
    context->ctx.cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, 1, true);
    TimeStampResponses responses;
    EXPECT_EQ(request(*context, responses), EORV_TS_ALL_SERVERS_FAIL);
    const std::string failed = "Błąd pobierania znacznika czasu: podpisanie żądania znacznika nie powiodło się. "
                               "orvProtectMessageGF zwróciła: ";
    const std::vector<std::string> entries = errorEntries(context->report());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].rfind(failed, 0), 0u) << entries[0];
    EXPECT_EQ(entries[1], entries[0]);
    EXPECT_EQ(entries[2], kAllFailed);
    EXPECT_EQ(context->ctx.warnings, WARN_TS_REQ_SIGN);
    EXPECT_EQ(peers->requests(), "");
}

// Who gets credentials: the configured user (unsigned even with option 3),
// else the certification authority's service for the user's certificate
// unless its host or the issuer is excluded.
TEST_F(TimeStampRequests, Credentials) {
    FixedCheck unverified(1);
    CheckInstalled installed(&unverified);
    const std::string secret = "0123456789abcdefghijklmno";
    setValue(kTsaSecretValue, orvalis::platform::registryBinary(secret.data(), secret.size()));
    const Bytes userDer = readFileBytes(peers->dir.file("user.der"));
    SignedCertificate user;
    ASSERT_EQ(user.readFrom(userDer, 0), static_cast<int>(userDer.size()));
    std::string login, password;
    ASSERT_EQ(deriveTsaCredentials(&user, login, password), 0);
    auto basic = [](const std::string &credentials) {
        return "Basic " + runChecked({"/usr/bin/base64", "-w0"}, credentials);
    };
    struct Case {
        const char *name;
        std::string domain, excludedHost, excludedIssuer;
        bool configuredUser, withCertificate;
        std::string authorization;
    };
    const Case cases[] = {
        {"configured user", "127.0.0.1", "", "", true, true, basic("tsuser:tspass")},
        {"derived", "127.0.0.1", "", "", false, true, basic(login + ":" + password)},
        {"derived, other exclusions", "127.0.0.1", "tsa2.", "Kwalifikowane", false, true,
         basic(login + ":" + password)},
        {"other domain", "tsa.example", "", "", false, true, "None"},
        {"no domain", "", "", "", false, true, "None"},
        {"excluded host", "127.0.0.1", ":" + std::to_string(peers->port), "", false, true, "None"},
        {"excluded issuer", "127.0.0.1", "", "Users", false, true, "None"},
        {"no certificate", "127.0.0.1", "", "", false, false, "None"},
    };
    for (const Case &c : cases) {
        setValue(kTsaDomainValue, orvalis::platform::registryString(c.domain));
        setValue(kTsaExcludedHostValue, orvalis::platform::registryString(c.excludedHost));
        setValue(kTsaExcludedIssuerValue, orvalis::platform::registryString(c.excludedIssuer));
        netmgrtest::Context context(
            {netmgrtest::server("tsa", 3, peers->url("/ts"), c.configuredUser ? "tsuser" : "",
                                c.configuredUser ? "tspass" : "")});
        if (c.withCertificate) context.ctx.userCertificate = std::make_unique<SignedCertificate>(user);
        context.ctx.cfgManager.setOption(ORVOPT_ACCEPT_UNVERIFIED_TS, 1, true);
        context.ctx.cfgManager.setOption(ORVOPT_SIGN_TS_REQUEST, c.configuredUser ? 1 : 0, true);
        TimeStampResponses responses;
        EXPECT_EQ(request(context, responses), ORV_OK) << c.name;
        EXPECT_EQ(context.ctx.warnings & WARN_TS_REQ_SIGN, 0u) << c.name;
        const std::string line = peers->requests();
        EXPECT_EQ(line.rfind("/ts|" + c.authorization + "|30", 0), 0u) << c.name << ": " << line;
    }
}

TEST(TokenInfo, DecodingAndImprintCheck) {
    TempDir dir;
    const auto file = [&](const std::string &name) { return dir.file(name).string(); };
    runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", file("tsa.key"), "-out",
                file("tsa.pem"), "-subj", "/CN=TSA", "-days", "30", "-addext",
                "extendedKeyUsage=critical,timeStamping"});
    writeFile(dir.file("serial"), "01\n");
    writeFile(dir.file("tsa.cnf"), "[ tsa ]\ndefault_tsa = t\n[ t ]\nserial = " + file("serial") +
                                       "\nsigner_cert = " + file("tsa.pem") + "\nsigner_key = " + file("tsa.key") +
                                       "\nsigner_digest = sha256\ndefault_policy = 1.2.3\ndigests = sha1, sha256\n"
                                       "ess_cert_id_alg = sha1\n");
    writeFile(dir.file("data"), std::string("dane"));
    const auto token = [&](const std::string &digestName) {
        runChecked({"openssl", "ts", "-query", "-data", file("data"), "-" + digestName, "-cert", "-out",
                    file("q.tsq")});
        runChecked({"openssl", "ts", "-reply", "-config", file("tsa.cnf"), "-queryfile", file("q.tsq"), "-out",
                    file("r.tsr")});
        auto response = std::make_unique<TimeStampResponse>();
        const Bytes der = readFileBytes(dir.file("r.tsr"));
        EXPECT_EQ(response->readFrom(der, 0), static_cast<int>(der.size()));
        return response;
    };
    const std::string sha256Hex =
        runChecked({"/usr/bin/python3", "-c", "import hashlib;print(hashlib.sha256(b'dane').hexdigest())"});
    const Bytes sha256 = orvalis::test::fromHex(sha256Hex.substr(0, 64));

    auto response = token("sha256");
    SignedData &signedData = response->timeStampToken.content.inner;
    TimeStampTokenInfo info;
    int algorithm = 0;
    ASSERT_TRUE(decodeTimeStampTokenInfo(signedData, info, algorithm));
    EXPECT_EQ(algorithm, 3);
    EXPECT_TRUE(info.policy == "1.2.3");

    netmgrtest::Context context;
    struct Case {
        std::vector<Bytes> candidates;
        int expected;
        int status, reason;
    };
    Bytes other = sha256;
    other[31] ^= 1;
    FixedCheck unverified(1);
    CheckInstalled leftUnverified(&unverified);
    const Case cases[] = {
        {{sha256}, 3, 1, 0},         // matches; left unverified by the check
        {{other, sha256}, 3, 1, 0},  // any candidate may match
        {{other}, 3, 2, 5},
        {{}, 3, 2, 5},
        {{sha256}, 1, 1, 21},  // another algorithm expected
    };
    for (const Case &c : cases) {
        SigInfo result;
        verifyTimeStampToken(&context.ctx, response->timeStampToken, info, &result, nullptr, c.candidates, c.expected,
                             nullptr, nullptr, false, false, nullptr);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.reason, c.reason);
    }
    EXPECT_EQ(context.report(), "<WeryfikacjaZnacznikaCzasu></WeryfikacjaZnacznikaCzasu>"
                                "<WeryfikacjaZnacznikaCzasu></WeryfikacjaZnacznikaCzasu>"
                                "<WeryfikacjaZnacznikaCzasu></WeryfikacjaZnacznikaCzasu>"
                                "<WeryfikacjaZnacznikaCzasu></WeryfikacjaZnacznikaCzasu>"
                                "<WeryfikacjaZnacznikaCzasu></WeryfikacjaZnacznikaCzasu>");
    SigInfo result;
    EXPECT_THROW(verifyTimeStampToken(&context.ctx, response->timeStampToken, info, &result, nullptr,
                                      {Bytes(20, 0)}, 3, nullptr, nullptr, false, false, nullptr),
                 VididException);

    // The signature as OpenSSL checks it; a changed signature fails.
    OpensslTokenCheck check(file("tsa.pem"));
    CheckInstalled installed(&check);
    SigInfo verified;
    verifyTimeStampToken(&context.ctx, response->timeStampToken, info, &verified, nullptr, {sha256}, 3, nullptr,
                         nullptr, false, false, nullptr);
    EXPECT_EQ(verified.status, 4);
    SignerInfo *signer = signedData.signerInfos.GetHead();
    ASNoctstr &signature = signer->signature;
    signature.valueData()[signature.length / 2] ^= 0x55;
    SigInfo broken;
    verifyTimeStampToken(&context.ctx, response->timeStampToken, info, &broken, nullptr, {sha256}, 3, nullptr,
                         nullptr, false, false, nullptr);
    EXPECT_EQ(broken.status, 2);

    // SHA-1 imprints decode with their own number.
    auto sha1 = token("sha1");
    ASSERT_TRUE(decodeTimeStampTokenInfo(sha1->timeStampToken.content.inner, info, algorithm));
    EXPECT_EQ(algorithm, 1);
}

TEST(TokenInfo, StructuresThatAreNoToken) {
    struct Case {
        const char *name;
        void (*change)(SignedData &);
    };
    const Case cases[] = {
        {"id-data content", [](SignedData &d) { d.encapContentInfo.contentType = oids::id_data; }},
        {"no content", [](SignedData &d) { d.encapContentInfo.contentPresent = false; }},
        {"no SignerInfo", [](SignedData &d) { d.signerInfos.DeleteAll(); }},
        {"two SignerInfos", [](SignedData &d) { d.signerInfos.AddNew(); }},
        {"content not a TSTInfo",
         [](SignedData &d) {
             const std::uint8_t octets[] = {0x30, 0x03, 0x02, 0x01, 0x01};
             d.encapContentInfo.content.inner.setValue(octets, sizeof octets);
         }},
        {"TSTInfo with trailing octets",
         [](SignedData &d) {
             ASNoctstr &content = d.encapContentInfo.content.inner;
             std::vector<std::uint8_t> octets(content.valueData(), content.valueData() + content.length);
             octets.push_back(0);
             content.setValue(octets.data(), static_cast<int>(octets.size()));
         }},
        {"unknown imprint algorithm",
         [](SignedData &d) {
             ASNoctstr &content = d.encapContentInfo.content.inner;
             TimeStampTokenInfo info;
             ASSERT_GT(info.readFrom(content, 0), 0);
             info.messageImprint.hashAlgorithm.set(ASNobjectId("1.2.3.4.5"), nullptr);
             ASSERT_GT(info.encodeInto(content), 0);
         }},
    };
    for (const Case &c : cases) {
        SignedData signedData;
        signedData.encapContentInfo.contentType = oids::id_ct_TSTInfo;
        signedData.encapContentInfo.contentPresent = true;
        TimeStampTokenInfo valid;
        valid.version.setUint64(1);
        valid.policy.set("1.2.3");
        valid.messageImprint.hashAlgorithm.set(ASNobjectId("2.16.840.1.101.3.4.2.1"), nullptr);
        const std::vector<std::uint8_t> imprint(32, 7);
        valid.messageImprint.hashedMessage.setValue(imprint.data(), 32);
        valid.serialNumber.setUint64(5);
        valid.genTime.setTime(2026, 1, 2, 3, 4, 5, 0, 0);
        ASSERT_GT(valid.encodeInto(signedData.encapContentInfo.content.inner), 0);
        signedData.signerInfos.AddNew();
        TimeStampTokenInfo info;
        int algorithm = 0;
        ASSERT_TRUE(decodeTimeStampTokenInfo(signedData, info, algorithm)) << c.name;
        c.change(signedData);
        EXPECT_FALSE(decodeTimeStampTokenInfo(signedData, info, algorithm)) << c.name;
    }
}

}  // namespace
