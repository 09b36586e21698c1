#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "SealServiceSignServiceSoapBindingProxy.h"
#include "src/quenzellibs/abs_connection.h"
#include "src/remote/sealservice/sealserviceconfig.h"
#include "src/remote/soapruntime.h"
#include "src/remote/tests/soap_wire.h"
#include "registry/registry.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace SealService;
using orvalis::test::runChecked;

namespace {

const char kNamespace[] = "http://ns.example/signService";

// Reads one HTTP request on stdin and prints, on one line, its SOAPAction
// header, the number of Header and Body children of the envelope, the body's
// element with its children ("name=text", unqualified names stay bare) and
// every attribute of the envelope's elements.
const char kRequestScript[] = R"PY(
import sys, xml.etree.ElementTree as ET
head, body = sys.stdin.buffer.read().split(b'\r\n\r\n', 1)
action = [l.split(b':', 1)[1].strip().decode() for l in head.split(b'\r\n') if l.lower().startswith(b'soapaction:')]
env = ET.fromstring(body)
S = '{http://schemas.xmlsoap.org/soap/envelope/}'
assert env.tag == S + 'Envelope', env.tag
heads = env.findall(S + 'Header')
bodies = env.findall(S + 'Body')
parts = []
for request in bodies[0]:
    parts.append(request.tag + '[' + ','.join('%s=%s' % (c.tag, c.text or '') for c in request) + ']')
attrs = sorted({a for e in env.iter() for a in e.attrib})
print('action=%s header=%d body=%d %s attrs=%s' % (','.join(action), len(heads), len(bodies), ' '.join(parts), attrs))
)PY";

using soapwire::bytes;
using soapwire::envelope;
using soapwire::http;

// The response element `name` in the service namespace under prefix "n".
std::string response(const std::string &name, const std::string &children) {
    return envelope("<n:" + name + " xmlns:n=\"" + kNamespace + "\">" + children + "</n:" + name + ">");
}

// A proxy on its own context over a memory transport, as the callers set it
// up: non-strict input, the configured namespace table and endpoint.
struct SealWire : ::testing::Test {
    SealWire() : soap(soap_new()), proxy(soap), config("ns.example", "seal.example") {
        config.apply(proxy);
        transport.attach(soap);
    }
    ~SealWire() override {
        proxy.destroy();
        soap_free(soap);
    }
    // A buffer owned by the context.
    xsd__base64Binary binary(const std::string &data) { return soapwire::binary<xsd__base64Binary>(soap, data); }
    // Reads a WSSignException element from XML text on the proxy's context.
    int readException(const std::string &xml, ns1__WSSignException &out) {
        transport.setInput(xml);
        out.soap_default(soap);
        if (soap_begin_recv(soap) == SOAP_OK && out.soap_get(soap, "ns1:WSSignException", nullptr)) soap_end_recv(soap);
        return soap->error;
    }
    std::string sentRequest() const { return runChecked({"python3", "-c", kRequestScript}, transport.sent); }

    struct soap *soap;
    SignServiceSoapBindingProxy proxy;
    SealServiceConfig config;
    remote::SoapMemoryTransport transport;
};

// Each request as the service gets it: the empty action, no header, one
// request element in the service namespace, unqualified children in their
// order, absent optional children left out, empty required ones written
// empty, and no attributes (no xsi:type, no encodingStyle).
TEST_F(SealWire, RequestsOnTheWire) {
    std::string password = "tajne", description = "faktura ąę", empty;
    xsd__base64Binary token = binary("\x01\x02\x03");
    const std::string ns = std::string("{") + kNamespace + "}";
    const struct Case {
        const char *name;
        std::function<int()> send;
        std::string expected;
    } cases[] = {
        {"sign digest without the optional children",
         [&] {
             ns1__CSSignDigest r;
             r.soap_default(soap);
             r.sessionId = "S1";
             r.hash = binary("abc");
             return proxy.send_CSSignDigest(nullptr, nullptr, &r);
         },
         ns + "CSSignDigest[sessionId=S1,hash=YWJj]"},
        {"sign digest with an empty session and every child",
         [&] {
             ns1__CSSignDigest r;
             r.soap_default(soap);
             r.password = &password;
             r.hash = binary("abc");
             r.description = &description;
             return proxy.send_CSSignDigest(nullptr, nullptr, &r);
         },
         ns + "CSSignDigest[sessionId=,password=tajne,hash=YWJj,description=faktura ąę]"},
        {"create session with an empty password and a token",
         [&] {
             ns1__CSCreateSignSession r;
             r.soap_default(soap);
             r.keyId = "klucz";
             r.password = &empty;
             r.signedAuthToken = &token;
             return proxy.send_CSCreateSignSession(nullptr, nullptr, &r);
         },
         ns + "CSCreateSignSession[keyId=klucz,password=,signedAuthToken=AQID]"},
        {"keys information",
         [&] {
             ns1__CSGetKeysInformation r;
             r.soap_default(soap);
             r.signedAuthToken = token;
             return proxy.send_CSGetKeysInformation(nullptr, nullptr, &r);
         },
         ns + "CSGetKeysInformation[signedAuthToken=AQID]"},
        {"close session",
         [&] {
             ns1__CSCloseSignSession r;
             r.soap_default(soap);
             r.sessionId = "S2";
             return proxy.send_CSCloseSignSession(nullptr, nullptr, &r);
         },
         ns + "CSCloseSignSession[sessionId=S2]"},
        {"challenge",
         [&] {
             ns1__CSGetChallenge r;
             r.soap_default(soap);
             r.keyId = "k";
             return proxy.send_CSGetChallenge(nullptr, nullptr, &r);
         },
         ns + "CSGetChallenge[keyId=k]"},
    };
    for (const Case &c : cases) {
        transport.sent.clear();
        ASSERT_EQ(c.send(), SOAP_OK) << c.name;
        EXPECT_EQ(transport.sent.rfind("POST /services/signService HTTP/1.1\r\nHost: seal.example\r\n", 0), 0u)
            << c.name;
        EXPECT_EQ(sentRequest(), "action=\"\" header=0 body=1 " + c.expected + " attrs=[]\n") << c.name;
    }
}

// A given endpoint replaces the proxy's; a given action goes into the header.
TEST_F(SealWire, EndpointAndActionOfACall) {
    ns1__CSCloneSignSession r;
    r.soap_default(soap);
    r.sessionId = "S3";
    ASSERT_EQ(proxy.send_CSCloneSignSession("http://127.0.0.1:8080/inny/signService", "urn:x", &r), SOAP_OK);
    EXPECT_EQ(transport.sent.rfind("POST /inny/signService HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n", 0), 0u)
        << transport.sent;
    EXPECT_NE(transport.sent.find("\r\nSOAPAction: \"urn:x\"\r\n"), std::string::npos) << transport.sent;
}

// Responses as the service may word them, read through the proxy. A body
// without the response element and without a fault gives the HTTP status.
TEST_F(SealWire, ResponsesRead) {
    ns1__CSSignDigest sign;
    sign.soap_default(soap);
    ns1__CSSignDigestResponse signed_;
    const auto signDigest = [&] { return proxy.CSSignDigest(&sign, signed_); };
    const struct Case {
        const char *name;
        std::string reply;
        std::function<int()> call;
        int code;
        std::function<void()> check;
    } cases[] = {
        {"a signature", http(response("CSSignDigestResponse", "<return>AQID</return>")), signDigest, SOAP_OK,
         [&] {
             ASSERT_NE(signed_.return_, nullptr);
             EXPECT_EQ(bytes(*signed_.return_), "\x01\x02\x03");
         }},
        {"no signature", http(response("CSSignDigestResponse", "")), signDigest, SOAP_OK,
         [&] { EXPECT_EQ(signed_.return_, nullptr); }},
        {"unknown children and a repeat",
         http(response("CSSignDigestResponse", "<extra a=\"1\">x</extra><return>AQID</return><more/><return>BA==</return>")),
         signDigest, SOAP_OK,
         [&] {
             ASSERT_NE(signed_.return_, nullptr);
             EXPECT_EQ(bytes(*signed_.return_), "\x01\x02\x03");
             ASSERT_NE(signed_.__item, nullptr);
             EXPECT_EQ(std::string(signed_.__item).rfind("<extra", 0), 0u) << signed_.__item;
         }},
        {"a SOAP 1.2 envelope",
         http("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><n:CSSignDigestResponse xmlns:n=\"" +
              std::string(kNamespace) + "\"><return>BA==</return></n:CSSignDigestResponse></e:Body></e:Envelope>"),
         signDigest, SOAP_OK,
         [&] {
             ASSERT_NE(signed_.return_, nullptr);
             EXPECT_EQ(bytes(*signed_.return_), "\x04");
         }},
        {"another operation's response element", http(response("CSCloneSignSessionResponse", "<return>x</return>")),
         signDigest, 200, [] {}},
        {"the service namespace of another host",
         http("<S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body><n:CSSignDigestResponse "
              "xmlns:n=\"http://other.example/signService\"/></S:Body></S:Envelope>"),
         signDigest, 200, [] {}},
    };
    for (const Case &c : cases) {
        transport.setInput(c.reply);
        EXPECT_EQ(c.call(), c.code) << c.name;
        c.check();
        proxy.destroy();
    }
}

// The other operations' responses, with the empty elements of the Part.
TEST_F(SealWire, SessionsKeysAndDates) {
    ns1__CSCreateSignSession create;
    create.soap_default(soap);
    ns1__CSCreateSignSessionResponse created;
    transport.setInput(http(response(
        "CSCreateSignSessionResponse", "<return><endTime>2026-03-01T12:30:00Z</endTime><sessionId/></return>")));
    ASSERT_EQ(proxy.CSCreateSignSession(&create, created), SOAP_OK);
    ASSERT_NE(created.return_, nullptr);
    ASSERT_NE(created.return_->endTime, nullptr);
    EXPECT_EQ(*created.return_->endTime, 1772368200);
    ASSERT_NE(created.return_->sessionId, nullptr);
    EXPECT_EQ(*created.return_->sessionId, "");

    ns1__CSGetKeysInformation keys;
    keys.soap_default(soap);
    ns1__CSGetKeysInformationResponse listed;
    transport.setInput(http(response("CSGetKeysInformationResponse", "")));
    ASSERT_EQ(proxy.CSGetKeysInformation(&keys, listed), SOAP_OK);
    EXPECT_TRUE(listed.return_.empty());
    transport.setInput(http(response("CSGetKeysInformationResponse",
                                     "<return><numberOpenSession>3</numberOpenSession><sid>a</sid>"
                                     "<status>Loaded</status></return>"
                                     "<return><status>1</status><expirationUseKey>2030-01-01T00:00:00Z"
                                     "</expirationUseKey></return>")));
    ASSERT_EQ(proxy.CSGetKeysInformation(&keys, listed), SOAP_OK);
    ASSERT_EQ(listed.return_.size(), 2u);
    EXPECT_EQ(listed.return_[0]->numberOpenSession, 3);
    ASSERT_NE(listed.return_[0]->status, nullptr);
    EXPECT_EQ(*listed.return_[0]->status, ns1__keyStatus__Loaded);
    EXPECT_EQ(listed.return_[0]->expirationUseKey, nullptr);
    EXPECT_EQ(listed.return_[1]->numberOpenSession, 0);  // missing, non-strict
    ASSERT_NE(listed.return_[1]->status, nullptr);
    EXPECT_EQ(*listed.return_[1]->status, ns1__keyStatus__Unloaded);
    ASSERT_NE(listed.return_[1]->expirationUseKey, nullptr);
    EXPECT_EQ(*listed.return_[1]->expirationUseKey, 1893456000);

    ns1__CSCloseSignSession close;
    close.soap_default(soap);
    ns1__CSCloseSignSessionResponse closed;
    transport.setInput(http(response("CSCloseSignSessionResponse", "")));
    EXPECT_EQ(proxy.CSCloseSignSession(&close, closed), SOAP_OK);

    ns1__CSUpdateSealKeyUsagePeriod update;
    update.soap_default(soap);
    ns1__CSUpdateSealKeyUsagePeriodResponse updated;
    transport.setInput(http(response("CSUpdateSealKeyUsagePeriodResponse", "<return>2027-06-30T10:00:00+02:00</return>")));
    ASSERT_EQ(proxy.CSUpdateSealKeyUsagePeriod(&update, updated), SOAP_OK);
    ASSERT_NE(updated.return_, nullptr);
    EXPECT_EQ(*updated.return_, 1814342400);
}

// Enumerations are read as names or as decimals within range; an empty
// value and any other text are rejected.
TEST_F(SealWire, EnumerationValues) {
    const struct {
        const char *text;
        int code;
        int value;
    } statuses[] = {{"Loaded", SOAP_OK, 0}, {"Unloaded", SOAP_OK, 1}, {"0", SOAP_OK, 0},  {"1", SOAP_OK, 1},
                    {"2", SOAP_TYPE, 0},    {"-1", SOAP_TYPE, 0},     {"", SOAP_EMPTY, 0}, {"loaded", SOAP_TYPE, 0}};
    ns1__CSGetKeysInformation keys;
    keys.soap_default(soap);
    for (const auto &s : statuses) {
        ns1__CSGetKeysInformationResponse listed;
        transport.setInput(http(response("CSGetKeysInformationResponse",
                                         "<return><status>" + std::string(s.text) + "</status></return>")));
        EXPECT_EQ(proxy.CSGetKeysInformation(&keys, listed), s.code) << s.text;
        if (s.code == SOAP_OK && listed.return_.size() == 1 && listed.return_[0]->status) {
            EXPECT_EQ(*listed.return_[0]->status, s.value) << s.text;
        }
        proxy.destroy();
    }
    const struct {
        const char *text;
        int code;
        int value;
    } errors[] = {{"SignError", SOAP_OK, 0}, {"IncorrectKeyCrtStatus", SOAP_OK, 18}, {"18", SOAP_OK, 18},
                  {"5", SOAP_OK, 5},         {"19", SOAP_TYPE, 0},                 {"", SOAP_EMPTY, 0}};
    for (const auto &e : errors) {
        ns1__WSSignException exception;
        EXPECT_EQ(readException("<n:WSSignException xmlns:n=\"" + std::string(kNamespace) + "\"><code>" + e.text +
                                    "</code></n:WSSignException>",
                                exception),
                  e.code)
            << e.text;
        if (e.code == SOAP_OK) {
            ASSERT_NE(exception.code, nullptr) << e.text;
            EXPECT_EQ(*exception.code, e.value) << e.text;
        }
    }
}

// The two "code" children fill the first member, then the second; on output
// the first comes first and a value outside the table is written in decimal.
TEST_F(SealWire, SignExceptionCodes) {
    const std::string open = "<n:WSSignException xmlns:n=\"" + std::string(kNamespace) + "\">";
    ns1__WSSignException one, two;
    ASSERT_EQ(readException(open + "<code>WrongPswd</code><message>Złe hasło</message></n:WSSignException>", one),
              SOAP_OK);
    ASSERT_NE(one.code, nullptr);
    EXPECT_EQ(*one.code, ns1__wsSignErrorCode__WrongPswd);
    EXPECT_EQ(one.code_, nullptr);
    ASSERT_NE(one.message, nullptr);
    EXPECT_EQ(*one.message, "Złe hasło");
    ASSERT_EQ(readException(open + "<message>m</message><code>7</code><code>KeyNotLoaded</code></n:WSSignException>", two),
              SOAP_OK);
    ASSERT_TRUE(two.code && two.code_);
    EXPECT_EQ(*two.code, ns1__wsSignErrorCode__KeyIdNotFound);
    EXPECT_EQ(*two.code_, ns1__wsSignErrorCode__KeyNotLoaded);

    transport.sent.clear();
    ns1__WSSignException out;
    out.soap_default(soap);
    auto first = ns1__wsSignErrorCode__OutOfBandwidth;
    auto second = static_cast<ns1__wsSignErrorCode>(19);
    out.code = &first;
    out.code_ = &second;
    ASSERT_EQ(soap_begin_send(soap), SOAP_OK);
    ASSERT_EQ(out.soap_out(soap, "ns1:WSSignException", 0, nullptr), SOAP_OK);
    ASSERT_EQ(soap_end_send(soap), SOAP_OK);
    EXPECT_NE(transport.sent.find("><code>OutOfBandwidth</code><code>19</code></ns1:WSSignException>"),
              std::string::npos)
        << transport.sent;
}

// A fault: its code and string, and its detail as literal XML text that
// reads back into a WSSignException whatever prefix the service chose.
TEST_F(SealWire, FaultsKeepTheirDetail) {
    ns1__CSSignDigest sign;
    sign.soap_default(soap);
    ns1__CSSignDigestResponse signed_;
    const std::string detail = "<ns2:WSSignException xmlns:ns2=\"" + std::string(kNamespace) +
                               "\"><code>WrongPswd</code><message>zle</message></ns2:WSSignException>";
    transport.setInput(http(envelope("<S:Fault><faultcode>S:Server</faultcode><faultstring>Odmowa</faultstring><detail>" +
                                     detail + "</detail></S:Fault>"),
                            500));
    ASSERT_EQ(proxy.CSSignDigest(&sign, signed_), SOAP_FAULT);
    ASSERT_NE(proxy.soap_fault_string(), nullptr);
    EXPECT_STREQ(proxy.soap_fault_string(), "Odmowa");
    ASSERT_NE(proxy.soap_fault_detail(), nullptr);
    const std::string text = proxy.soap_fault_detail();
    EXPECT_NE(text.find("WSSignException"), std::string::npos) << text;
    ns1__WSSignException exception;
    ASSERT_EQ(readException(text, exception), SOAP_OK) << text;
    ASSERT_NE(exception.code, nullptr);
    EXPECT_EQ(*exception.code, ns1__wsSignErrorCode__WrongPswd);
    proxy.destroy();

    transport.setInput(http(envelope("<S:Fault><faultcode>S:Server</faultcode><faultstring>x</faultstring></S:Fault>"), 500));
    ASSERT_EQ(proxy.CSSignDigest(&sign, signed_), SOAP_FAULT);
    EXPECT_EQ(proxy.soap_fault_detail(), nullptr);
    proxy.destroy();

    transport.setInput(http("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><e:Fault><e:Code>"
                            "<e:Value>e:Receiver</e:Value></e:Code><e:Reason><e:Text xml:lang=\"pl\">Blad</e:Text>"
                            "</e:Reason><e:Detail>" + detail + "</e:Detail></e:Fault></e:Body></e:Envelope>",
                            500));
    ASSERT_EQ(proxy.CSSignDigest(&sign, signed_), SOAP_FAULT);
    EXPECT_STREQ(proxy.soap_fault_string(), "Blad");
    ASSERT_NE(proxy.soap_fault_detail(), nullptr);
    EXPECT_NE(std::string(proxy.soap_fault_detail()).find("<code>WrongPswd</code>"), std::string::npos);
}

// Strict input rejects what the callers' non-strict mode lets through: a
// second unknown child and a missing required child. The occurrence limit
// holds in both.
TEST_F(SealWire, StrictModeAndOccurrenceLimit) {
    ns1__CSGetKeysInformation keys;
    keys.soap_default(soap);
    const struct {
        const char *name;
        std::string children;
        int nonStrict;
        int strict;
    } cases[] = {
        {"complete", "<return><numberOpenSession>1</numberOpenSession></return>", SOAP_OK, SOAP_OK},
        {"missing numberOpenSession", "<return><sid>x</sid></return>", SOAP_OK, SOAP_OCCURS},
        {"two unknown children", "<a/><b/>", SOAP_OK, SOAP_TAG_MISMATCH},
    };
    for (const auto &c : cases) {
        for (const bool strict : {false, true}) {
            soap_set_imode(soap, SOAP_XML_STRICT);
            if (!strict) soap_clr_imode(soap, SOAP_XML_STRICT);
            ns1__CSGetKeysInformationResponse listed;
            transport.setInput(http(response("CSGetKeysInformationResponse", c.children)));
            EXPECT_EQ(proxy.CSGetKeysInformation(&keys, listed), strict ? c.strict : c.nonStrict)
                << c.name << (strict ? " strict" : "");
            proxy.destroy();
        }
    }
    soap_clr_imode(soap, SOAP_XML_STRICT);
    soap->maxoccurs = 2;
    const std::string entry = "<return><numberOpenSession>1</numberOpenSession></return>";
    ns1__CSGetKeysInformationResponse listed;
    transport.setInput(http(response("CSGetKeysInformationResponse", entry + entry)));
    EXPECT_EQ(proxy.CSGetKeysInformation(&keys, listed), SOAP_OK);
    transport.setInput(http(response("CSGetKeysInformationResponse", entry + entry + entry + entry)));
    EXPECT_EQ(proxy.CSGetKeysInformation(&keys, listed), SOAP_OCCURS);
}

// The configured context refuses an error status announcing more than the
// engine's body limit: the call fails, the body unread.
TEST_F(SealWire, AnnouncedLengthOverTheBodyLimitIsRefused) {
    transport.setInput("HTTP/1.1 508 Loop Detected\r\nContent-Length: " +
                       std::to_string(QUENZELLIBS::Abs_Http_Connection::kDefaultMaxBody + 1ull) + "\r\n\r\n<x/>");
    ns1__CSSignDigestResponse response;
    EXPECT_EQ(proxy.recv_CSSignDigest(response), 508);
    EXPECT_EQ(proxy.soap_fault_detail(), nullptr);
}

// The settings name the hosts; the paths stay the service's. Without them
// the hosts are the marked placeholders.
TEST(SealServiceConfig, HostsFromTheSettings) {
    orvalis::test::TempDir registry;
    ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
    const SealServiceConfig placeholders;
    EXPECT_EQ(placeholders.targetNamespace(), "http://sealservice.invalid/signService");
    EXPECT_EQ(placeholders.defaultEndpoint(), "https://sealservice.invalid/services/signService");

    using namespace orvalis::platform;
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, remote::remoteServiceSettingsKey(), key), 0);
    ASSERT_EQ(key.setValue(kNamespaceHostSetting, registryString("ns.uslugi.example")), 0);
    ASSERT_EQ(key.setValue(kEndpointHostSetting, registryString("pieczec.example:8443")), 0);
    const SealServiceConfig configured;
    EXPECT_EQ(configured.targetNamespace(), "http://ns.uslugi.example/signService");
    EXPECT_EQ(configured.defaultEndpoint(), "https://pieczec.example:8443/services/signService");
    ::unsetenv("ORVALIS_REGISTRY_ROOT");
}

}  // namespace
