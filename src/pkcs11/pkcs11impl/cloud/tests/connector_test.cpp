// The remote services' binding on a memory transport: requests as the
// services get them, answers and faults as they may word them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cloud/connector/connector_config.h"
#include "registry/registry.h"
#include "src/remote/soapruntime.h"
#include "src/remote/tests/soap_wire.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace connector;
using orvalis::test::runChecked;

namespace {

const char kSealNs[] = "http://seal-ns.example/signService";
// Pairs in the same way with the fixture's session namespace host, plus /ws. Some test data below
// spells this address out instead of using the constant, so a change here has to be carried into
// those literals too.
const char kSessionNs[] = "http://zvera-ns.example/ws";

// Reads one HTTP request on stdin and prints on one line: the SOAPAction
// header, whether Content-Length matches the body, the number of Header and
// Body children, the body's element tree ("tag[child,...]", "tag=text" for
// leaves, unqualified names bare) and the attributes of every element below
// the envelope.
const char kRequestScript[] = R"PY(
import sys, xml.etree.ElementTree as ET
head, body = sys.stdin.buffer.read().split(b'\r\n\r\n', 1)
hdr = {l.split(b':', 1)[0].strip().lower(): l.split(b':', 1)[1].strip().decode() for l in head.split(b'\r\n')[1:]}
env = ET.fromstring(body)
S = '{http://schemas.xmlsoap.org/soap/envelope/}'
assert env.tag == S + 'Envelope', env.tag
def tree(e):
    if len(e) == 0:
        return '%s=%s' % (e.tag, e.text or '')
    return e.tag + '[' + ','.join(tree(c) for c in e) + ']'
bodies = env.findall(S + 'Body')
attrs = sorted({a for b in bodies for e in b.iter() for a in e.attrib})
print('action=%s length=%s header=%d body=%d %s attrs=%s' % (
    hdr.get(b'soapaction', '-'), int(hdr.get(b'content-length', '-1')) == len(body),
    len(env.findall(S + 'Header')), len(bodies), ' '.join(tree(c) for c in bodies[0]), attrs))
)PY";

using soapwire::bytes;
using soapwire::envelope;
using soapwire::http;

// The response element `name` in namespace `ns` under prefix "n".
std::string response(const std::string &name, const std::string &children, const char *ns = kSessionNs) {
    // The operation element alone gets the prefix n, and the children go in exactly as passed,
    // without a prefix. As the binding's own table calls these namespaces ns1 and ns2, a
    // successful read shows that answers are matched by namespace address and not by prefix.
    return http(envelope("<n:" + name + " xmlns:n=\"" + ns + "\">" + children + "</n:" + name + ">"));
}

// Both proxies over one context with the service managers' modes (UTF-8,
// buffered, non-strict input) on a memory transport.
struct Binding : ::testing::Test {
    // Members are initialised in declaration order, so soap exists before both proxies take it.
    // The first argument of soap_new2 is the input mode and the second the output mode: strictness
    // is on for sending only, while the tests of unknown and missing elements count on lenient
    // reading.
    Binding()
        : soap(soap_new2(SOAP_C_UTFSTRING | SOAP_IO_BUFFER, SOAP_C_UTFSTRING | SOAP_XML_STRICT | SOAP_IO_BUFFER)),
          session(soap), seal(soap), config("seal-ns.example", "seal.example", "zvera-ns.example", "zvera.example:8080") {
        // Runs while the proxies are still unused. An endpoint that is already set on a proxy is
        // kept by apply, so after a first call the configured hosts would no longer take effect.
        config.apply(session);
        config.apply(seal);
        // From here on requests land in transport.sent and answers come from transport.setInput,
        // so no test of this fixture touches the network.
        transport.attach(soap);
    }
    // The fixture made the context and frees it; the proxies were only handed the pointer. Since
    // both share that one context, a single destroy covers the data read through either of them,
    // and it has to come before soap_free because it works on the context.
    ~Binding() override {
        session.destroy();
        soap_free(soap);
    }
    // A literal passed here becomes a std::string and therefore ends at its first zero byte. The
    // tests use "abc", which is YWJj in Base64, and the bytes 1, 2, 3, which are AQID.
    xsd__base64Binary binary(const std::string &data) { return soapwire::binary<xsd__base64Binary>(soap, data); }
    // Feeds the captured request to the script and returns its one printed line, including the
    // newline that print adds. The buffer must hold a single request: the script splits at the
    // first blank line and takes all that follows as one XML document, so a second request behind
    // it would break the parse.
    std::string sentRequest() const { return runChecked({"python3", "-c", kRequestScript}, transport.sent); }

    // Runs a whole getSignSession call against a canned answer. The text in dto becomes the
    // content of the response element, so an empty string gives a response without a session. What
    // out points to belongs to the context and is gone after the next destroy.
    int getSession(const std::string &dto, ns2__getSignSessionResponse &out) {
        ns2__getSignSession in;
        in.soap_default(soap);
        in.sessionId = "I1";
        // The answer has to be in place before the call, because the call sends its request and
        // reads the reply in one go.
        transport.setInput(response("getSignSessionResponse", dto));
        return session.getSignSession(&in, out);
    }

    // Has to stay ahead of the proxies in this list: their initialisers read it, and declaration
    // order decides which member is set up first.
    struct soap *soap;
    SignEndpointSoapBindingProxy session;
    SignServiceSoapBindingProxy seal;
    ConnectorConfig config;
    remote::SoapMemoryTransport transport;
};

// Every operation of both proxies: its endpoint path, its SOAP action, the
// request element in its service's namespace with unqualified children in
// the order of the schema, and nothing else (no header, no xsi:type, no
// encoding style); the envelope declares the six prefixes in table order
// whichever proxy sends.
TEST_F(Binding, RequestsOfEveryOperation) {
    // The angle brackets and the ampersand must be escaped on the way out and the Polish letters
    // sent as UTF-8. The script parses the XML, so the expected text holds the plain characters
    // again.
    std::string description = "faktura <ąę> & co", password = "tajne";
    xsd__base64Binary token = binary("\x01\x02\x03");
    // ElementTree writes a qualified name as the namespace address in braces followed by the tag.
    // With s in front, openSignSession is expected in the session namespace, while children such
    // as devId, printed bare, must have no namespace.
    const std::string s = std::string("{") + kSessionNs + "}", n = std::string("{") + kSealNs + "}";
    // Two cases below point to this request through a reference capture. They run later, in the
    // loop, so it has to live in the test body and not inside a lambda.
    ns2__signDataRequest data;
    data.soap_default(soap);
    data.data = binary("abc");
    // An openSignSession request for device D1 with PIN 1234.
    const auto openSession = [&](std::string *withDescription) {
        // Both r and o live on the stack and are linked by pointer. That suffices because the send
        // has finished writing the request before the lambda returns.
        ns2__openSignSessionRequest r;
        r.soap_default(soap);
        r.devId = "D1";
        // A null pointer leaves the description element out altogether, as the first expected tree
        // shows; a pointer to a text puts it between devId and signPin.
        r.description = withDescription;
        r.signPin = "1234";
        ns2__openSignSession o;
        o.soap_default(soap);
        o.request = &r;
        // The first null selects the proxy's own endpoint, the second the operation's own action,
        // here "urn:openSignSession".
        return session.send_openSignSession(nullptr, nullptr, &o);
    };
    // The name also steers the checks: a name starting with "seal:" is measured against the seal
    // service's path and host, any other against the session service's. A new seal case must keep
    // that prefix.
    const struct Case {
        const char *name;
        // The send is stored and not run while the table is built, so the loop can empty the
        // transport before each request.
        std::function<int()> send;
        std::string expected;
    } cases[] = {
        {"open session without a description", [&] { return openSession(nullptr); },
         "action=\"urn:openSignSession\" length=True header=0 body=1 " + s +
             "openSignSession[request[devId=D1,signPin=1234]] attrs=[]"},
        {"open session with a description", [&] { return openSession(&description); },
         "action=\"urn:openSignSession\" length=True header=0 body=1 " + s +
             "openSignSession[request[devId=D1,description=faktura <ąę> & co,signPin=1234]] attrs=[]"},
        {"open session without its request",
         [&] {
             ns2__openSignSession o;
             o.soap_default(soap);
             // The request pointer is still null here, yet the expected tree has an empty request
             // element. A missing request is thus written as an empty element, unlike the optional
             // description, which disappears.
             return session.send_openSignSession(nullptr, nullptr, &o);
         },
         "action=\"urn:openSignSession\" length=True header=0 body=1 " + s + "openSignSession[request=] attrs=[]"},
        {"get session",
         [&] {
             ns2__getSignSession r;
             r.soap_default(soap);
             r.sessionId = "I1";
             return session.send_getSignSession(nullptr, nullptr, &r);
         },
         "action=\"urn:getSignSession\" length=True header=0 body=1 " + s + "getSignSession[sessionId=I1] attrs=[]"},
        {"sign without verification",
         [&] {
             ns2__signNoVerify r;
             r.soap_default(soap);
             r.sessionHsmId = "H1";
             r.request = &data;
             return session.send_signNoVerify(nullptr, nullptr, &r);
         },
         "action=\"urn:signNoVerify\" length=True header=0 body=1 " + s +
             "signNoVerify[sessionHsmId=H1,request[data=YWJj]] attrs=[]"},
        {"sign",
         [&] {
             ns2__sign r;
             r.soap_default(soap);
             r.sessionHsmId = "H1";
             r.request = &data;
             return session.send_sign(nullptr, nullptr, &r);
         },
         "action=\"urn:sign\" length=True header=0 body=1 " + s + "sign[sessionHsmId=H1,request[data=YWJj]] attrs=[]"},
        {"close session, empty id",
         [&] {
             ns2__closeSignSession r;
             r.soap_default(soap);
             // The session id was left at its default, an empty text. The element is still
             // written, as an empty leaf, so the service receives the field even without a value.
             return session.send_closeSignSession(nullptr, nullptr, &r);
         },
         "action=\"urn:closeSignSession\" length=True header=0 body=1 " + s +
             "closeSignSession[sessionHsmId=] attrs=[]"},
        {"seal: create session",
         [&] {
             ns1__CSCreateSignSession r;
             r.soap_default(soap);
             r.keyId = "klucz";
             // Password and token are optional in this operation and so are set through pointers
             // to variables of the test body, which outlive the delayed send.
             r.password = &password;
             r.signedAuthToken = &token;
             return seal.send_CSCreateSignSession(nullptr, nullptr, &r);
         },
         "action=\"\" length=True header=0 body=1 " + n +
             "CSCreateSignSession[keyId=klucz,password=tajne,signedAuthToken=AQID] attrs=[]"},
        {"seal: sign digest",
         [&] {
             ns1__CSSignDigest r;
             r.soap_default(soap);
             r.sessionId = "S1";
             r.hash = binary("abc");
             return seal.send_CSSignDigest(nullptr, nullptr, &r);
         },
         "action=\"\" length=True header=0 body=1 " + n + "CSSignDigest[sessionId=S1,hash=YWJj] attrs=[]"},
        {"seal: close session",
         [&] {
             ns1__CSCloseSignSession r;
             r.soap_default(soap);
             r.sessionId = "S1";
             return seal.send_CSCloseSignSession(nullptr, nullptr, &r);
         },
         "action=\"\" length=True header=0 body=1 " + n + "CSCloseSignSession[sessionId=S1] attrs=[]"},
        {"seal: unload key",
         [&] {
             ns1__CSUnloadSealKey r;
             r.soap_default(soap);
             // Here the token is held by value and not by pointer as in CSCreateSignSession, so
             // the request has no way to express a missing token other than an empty one.
             r.signedAuthToken = token;
             return seal.send_CSUnloadSealKey(nullptr, nullptr, &r);
         },
         "action=\"\" length=True header=0 body=1 " + n + "CSUnloadSealKey[signedAuthToken=AQID] attrs=[]"},
    };
    // The text runs from the start of the envelope tag to its closing bracket. Finding it as one
    // piece therefore proves the order of the six declarations, the configured addresses of ns1
    // and ns2, and that nothing else is declared on the envelope.
    const std::string prefixes = std::string("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                             "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                             "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:ns1=\"") +
                                 kSealNs + "\" xmlns:ns2=\"" + kSessionNs + "\">";
    for (const Case &c : cases) {
        // Each round starts with an empty buffer, since the checks below look for the request line
        // at position 0 and parse the whole buffer as one request.
        transport.sent.clear();
        // Only the sending half of the operation runs, so no answer has to be prepared. A failed
        // send ends the test, as the checks below would have no complete request to look at.
        ASSERT_EQ(c.send(), SOAP_OK) << c.name;
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test: "seal: unload key" gives 0, while "sign" gives npos.
        const bool isSeal = std::string(c.name).rfind("seal:", 0) == 0;
        EXPECT_EQ(transport.sent.rfind(isSeal ? "POST /services/signService HTTP/1.1\r\nHost: seal.example\r\n"
                                              : "POST /ws/zVera HTTP/1.1\r\nHost: zvera.example:8080\r\n",
                                       0),
                  0u)
            << c.name << "\n"
            << transport.sent;
        EXPECT_NE(transport.sent.find(prefixes), std::string::npos) << c.name << "\n" << transport.sent;
        // The newline is the one that the script's print puts after its line.
        EXPECT_EQ(sentRequest(), c.expected + "\n") << c.name;
    }
}

// A fresh proxy goes to its default endpoint; an endpoint given to a call
// replaces the proxy's for the later calls; a given action is sent as is.
TEST_F(Binding, EndpointsAndActions) {
    // This proxy shares the context but has not gone through config.apply, so the first send shows
    // the endpoint built into the proxy and not the configured one.
    SignEndpointSoapBindingProxy bare(soap);
    ns2__getSignSession r;
    r.soap_default(soap);
    ASSERT_EQ(bare.send_getSignSession(nullptr, nullptr, &r), SOAP_OK);
    EXPECT_EQ(transport.sent.rfind("POST /ws/zVera HTTP/1.1\r\nHost: zvera.invalid\r\n", 0), 0u) << transport.sent;

    transport.sent.clear();
    // The address is split for the request: the path goes into the request line, and the host with
    // its port into the Host header. The address is also remembered by the proxy, which the next
    // send relies on.
    ASSERT_EQ(session.send_getSignSession("https://127.0.0.1:9443/inny/zVera", nullptr, &r), SOAP_OK);
    EXPECT_EQ(transport.sent.rfind("POST /inny/zVera HTTP/1.1\r\nHost: 127.0.0.1:9443\r\n", 0), 0u) << transport.sent;
    transport.sent.clear();
    // With no endpoint given, the request goes to the address of the preceding call and not back
    // to the configured one. The action is given without quotes and gets them in the header.
    ASSERT_EQ(session.send_getSignSession(nullptr, "urn:x", &r), SOAP_OK);
    EXPECT_EQ(transport.sent.rfind("POST /inny/zVera HTTP/1.1\r\nHost: 127.0.0.1:9443\r\n", 0), 0u) << transport.sent;
    EXPECT_NE(transport.sent.find("\r\nSOAPAction: \"urn:x\"\r\n"), std::string::npos) << transport.sent;
    // The first send left the default address in the proxy, so apply finds one and does not
    // replace it. Configuration therefore has to come before a proxy's first call, as in the
    // fixture.
    config.apply(bare);
    EXPECT_STREQ(bare.soap_endpoint, "https://zvera.invalid/ws/zVera");  // kept: it was set
}

// openSignSession and getSignSession answers: element order free, unknown
// elements skipped, missing ones at their defaults.
TEST_F(Binding, SessionAnswers) {
    // The request stays at its defaults because only the reading of the answer is tested; the
    // transport replies with whatever was set, regardless of what was sent.
    ns2__openSignSession open;
    open.soap_default(soap);
    ns2__openSignSessionResponse opened;
    transport.setInput(response("openSignSessionResponse",
                                "<signSessionResponse><timeoutSeconds>120</timeoutSeconds><x><y/></x>"
                                "<signSessionInternalId>I1</signSessionInternalId></signSessionResponse>"));
    ASSERT_EQ(session.openSignSession(&open, opened), SOAP_OK);
    ASSERT_NE(opened.signSessionResponse, nullptr);
    EXPECT_EQ(opened.signSessionResponse->signSessionInternalId, "I1");
    EXPECT_EQ(opened.signSessionResponse->timeoutSeconds, 120);
    // The same answer object is used again on purpose. Its pointer was set by the call before, so
    // finding null afterwards shows that a call resets the answer and does not leave old data in
    // it.
    transport.setInput(response("openSignSessionResponse", ""));
    ASSERT_EQ(session.openSignSession(&open, opened), SOAP_OK);
    EXPECT_EQ(opened.signSessionResponse, nullptr);

    ns2__getSignSessionResponse got;
    ASSERT_EQ(getSession("<signSessionDto><sessionTtlAfterSignSeconds>300</sessionTtlAfterSignSeconds>"
                         "<validUntil>1767225600000</validUntil><status>OPEN</status><extra>1</extra>"
                         "<sessionHsmId>H1</sessionHsmId><internalId>I1</internalId>"
                         "<errorCode>E</errorCode><errorDetails>żółw</errorDetails></signSessionDto>",
                         got),
              SOAP_OK);
    ASSERT_NE(got.signSessionDto, nullptr);
    // The reference leads into the answer just read. All reads through it come before the next
    // getSession, which gives got new contents.
    const ns2__signSessionDto &dto = *got.signSessionDto;
    EXPECT_EQ(dto.internalId, "I1");
    ASSERT_NE(dto.sessionHsmId, nullptr);
    EXPECT_EQ(*dto.sessionHsmId, "H1");
    EXPECT_EQ(dto.status, ns2__signSessionStatus__OPEN);
    // The value does not fit into 32 bits, so this also checks that the field is read at 64-bit
    // width.
    EXPECT_EQ(dto.validUntil, 1767225600000LL);
    // Optional values are pointers so that a missing one can be told from a zero. Test the pointer
    // before reading through it, since the next answer leaves this one null.
    ASSERT_NE(dto.sessionTtlAfterSignSeconds, nullptr);
    EXPECT_EQ(*dto.sessionTtlAfterSignSeconds, 300);
    ASSERT_TRUE(dto.errorCode && dto.errorDetails);
    EXPECT_EQ(*dto.errorDetails, "żółw");

    ASSERT_EQ(getSession("<signSessionDto><status>OPEN</status><internalId>I2</internalId></signSessionDto>", got),
              SOAP_OK);
    ASSERT_NE(got.signSessionDto, nullptr);
    EXPECT_EQ(got.signSessionDto->sessionTtlAfterSignSeconds, nullptr);
    EXPECT_EQ(got.signSessionDto->sessionHsmId, nullptr);
    // This field is held by value, so a missing element and a transmitted 0 look the same to the
    // caller.
    EXPECT_EQ(got.signSessionDto->validUntil, 0);

    ASSERT_EQ(getSession("<signSessionDto/>", got), SOAP_OK);
    ASSERT_NE(got.signSessionDto, nullptr);
    // A missing status becomes the enumeration's value 0, the first of its texts. An answer that
    // leaves the status out can thus not be mistaken for an open session.
    EXPECT_EQ(got.signSessionDto->status, ns2__signSessionStatus__AWAITING_USCOREACCEPTANCE);
    ASSERT_EQ(getSession("", got), SOAP_OK);
    EXPECT_EQ(got.signSessionDto, nullptr);
}

// Unknown children are skipped with all their content, unless they are
// marked mustUnderstand or in the envelope namespace; a repeated single
// element is one of them. Skipping does not recurse: any depth is safe.
TEST_F(Binding, UnknownElements) {
    // Builds the opening and closing tags in a loop, so the test itself does not recurse either. A
    // depth of 2 gives <d><d></d></d>.
    const auto nested = [](int depth) {
        std::string open, close;
        for (int i = 0; i < depth; ++i) {
            open += "<d>";
            close += "</d>";
        }
        return open + close;
    };
    // For a repeated status the first one counts: OPEN followed by ERROR reads as OPEN. The last
    // case puts the status behind 100000 nested elements, so it also shows that reading resumes at
    // the right place after the skip. The status column is not looked at when an error code is
    // expected.
    const struct {
        const char *name;
        std::string children;
        int code;
        ns2__signSessionStatus status;
    } cases[] = {
        {"an unknown element", "<status>OPEN</status><future a=\"1\"><x>y</x></future>", SOAP_OK,
         ns2__signSessionStatus__OPEN},
        {"a repeated status", "<status>OPEN</status><status>ERROR</status>", SOAP_OK, ns2__signSessionStatus__OPEN},
        {"marked mustUnderstand",
         "<future xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\" e:mustUnderstand=\"1\"/>", SOAP_MUSTUNDERSTAND,
         {}},
        {"in the envelope namespace", "<e:Header xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"/>",
         SOAP_TAG_MISMATCH, {}},
        {"deep", "<status>OPEN</status>" + nested(2000), SOAP_OK, ns2__signSessionStatus__OPEN},
        {"deeper than the runtime's element levels", nested(100000) + "<status>OPEN</status>", SOAP_OK,
         ns2__signSessionStatus__OPEN},
    };
    for (const auto &c : cases) {
        ns2__getSignSessionResponse got;
        EXPECT_EQ(getSession("<signSessionDto>" + c.children + "</signSessionDto>", got), c.code) << c.name;
        if (c.code == SOAP_OK) {
            ASSERT_NE(got.signSessionDto, nullptr) << c.name;
            EXPECT_EQ(got.signSessionDto->status, c.status) << c.name;
        }
        // Releases what this round read before the next one starts. The answer object is local to
        // the round, so its pointers are not followed after this.
        session.destroy();
    }
}

// Numbers out of their type's range, or not numbers, fail the call.
TEST_F(Binding, NumbersInRange) {
    // The limits are tested on both sides: 9223372036854775807 is the largest signed 64-bit number
    // and one more fails, as does 2147483648 for the 32-bit lifetime. The -1 shows that validUntil
    // is signed, and 12x that digits followed by other characters are not cut to 12.
    const struct {
        const char *dto;
        int code;
    } cases[] = {
        {"<validUntil>9223372036854775807</validUntil>", SOAP_OK},
        {"<validUntil>-1</validUntil>", SOAP_OK},
        {"<validUntil>9223372036854775808</validUntil>", SOAP_TYPE},
        {"<validUntil>12x</validUntil>", SOAP_TYPE},
        {"<sessionTtlAfterSignSeconds>2147483647</sessionTtlAfterSignSeconds>", SOAP_OK},
        {"<sessionTtlAfterSignSeconds>2147483648</sessionTtlAfterSignSeconds>", SOAP_TYPE},
    };
    for (const auto &c : cases) {
        ns2__getSignSessionResponse got;
        EXPECT_EQ(getSession(std::string("<signSessionDto>") + c.dto + "</signSessionDto>", got), c.code) << c.dto;
        session.destroy();
    }
}

// Each enumeration's texts in value order; a text decodes to its value, a
// decimal from 0 to the largest value too, anything else fails the call.
TEST_F(Binding, Enumerations) {
    // Hides the enumeration's type behind int, so that five different enumerations fit into one
    // table and go through the same loop.
    struct Codec {
        std::function<int(const char *, int *)> decode;
        std::function<const char *(int)> encode;
    };
    // The generated text conversions of one enumeration, on int values.
    const auto codec = [this]<class E>(int (*toValue)(struct soap *, const char *, E *),
                                       const char *(*toText)(struct soap *, E)) {
        // The function pointer is captured by value because the returned closure outlives the call
        // that made it. The context is reached through the fixture and so is the one in use when
        // the conversion runs.
        return Codec{[this, toValue](const char *t, int *v) {
                         // Starts from the value 0 and is copied out whatever the result, so a
                         // caller's variable changes on failure too. Look at the value only after
                         // SOAP_OK, as the loop below does.
                         auto e = E{};
                         const int r = toValue(soap, t, &e);
                         *v = e;
                         return r;
                     },
                     [this, toText](int v) { return toText(soap, static_cast<E>(v)); }};
    };
    // The position of a text is its numeric value: OPEN stands at index 3, the number that also
    // decodes to it on the wire. A text added in the middle shifts all later values, so the order
    // has to follow the enumeration exactly.
    const struct Enumeration {
        const char *name;
        std::vector<const char *> texts;
        Codec codec;
    } enumerations[] = {
        {"ns2:signSessionStatus",
         {"AWAITING_ACCEPTANCE", "TRANSACTION_REJECTED", "TRANSACTION_TIMED_OUT", "OPEN", "CLOSED_BY_USER", "EXPIRED",
          "ERROR", "WRONG_PIN"},
         codec(soap_s2ns2__signSessionStatus, soap_ns2__signSessionStatus2s)},
        {"ns2:zveraErrorCode",
         {"ACCOUNT_NOT_FOUND", "MESSAGE_NOT_FOUND", "MESSAGE_NOT_RECEIVED", "DEVICE_NOT_FOUND", "ACTIVATE_ERROR",
          "TRANSACTION_NOT_FOUND", "NOTIFICATION_ERROR", "WRONG_SUBSCRIBER_DATA", "WRONG_DEVICE_STATUS",
          "CERTIFICATE_VALIDITY_PERIOD_PASSED", "CERTIFICATE_EXCEPTION", "CERTIFICATE_NOT_FOUND",
          "VALID_CERTIFICATE_NOT_FOUND", "DEVICE_ID_ALREADY_GENERATED", "IMPROPER_TRANSACTION_STATUS",
          "IMPROPER_ACCOUNT_STATUS", "IMPROPER_DEVICE_ID_STATUS", "ACTIVATION_CODE_GENERATION", "QR_CODE_GENERATION",
          "NON_UNIQUE_KEY_ID", "IMPROPER_SIGN_SESSION_STATUS", "SIGN_SESSION_NOT_FOUND", "AUDITED_ACTION_NOT_FOUND",
          "SMS_LIMIT_REACHED", "MAX_PAGE_SIZE_EXCEEDED", "SIGN_SERVICE_ERROR"},
         codec(soap_s2ns2__zveraErrorCode, soap_ns2__zveraErrorCode2s)},
        {"ns2:errorCode",
         {"ACCESS_DENIED", "VIOLATION_EXCEPTION", "IO_EXCEPTION", "BAD_REQUEST"},
         codec(soap_s2ns2__errorCode, soap_ns2__errorCode2s)},
        {"ns1:keyStatus",
         {"Loaded", "Unloaded"},
         codec(soap_s2ns1__keyStatus, soap_ns1__keyStatus2s)},
        {"ns1:wsSignErrorCode",
         {"SignError", "KeyError", "NoSignContext", "NoKeyToSign", "KeyContextExpired", "WrongPswd", "InternalError",
          "KeyIdNotFound", "AuthTokenIsEmpty", "WrongSignedAuthTokenFormat", "InvalidTokenSignature", "NoRightToKey",
          "InvalidAuthToken", "WrongKeyType", "OutOfBandwidth", "WrongKeyUsageTime", "KeyNotLoaded", "KeyCrtExpired",
          "IncorrectKeyCrtStatus"},
         codec(soap_s2ns1__wsSignErrorCode, soap_ns1__wsSignErrorCode2s)},
    };
    // Each call starts from a clean context state, as within a decoding.
    const auto decode = [&](const Enumeration &e, const std::string &text, int *value) {
        soap->error = SOAP_OK;
        return e.codec.decode(text.c_str(), value);
    };
    for (const Enumeration &e : enumerations) {
        // Serves as the first number out of range as well as the size. For ns1:keyStatus with two
        // texts, "1" still decodes to the last value and "2" must fail.
        const int count = static_cast<int>(e.texts.size());
        for (int i = 0; i < count; ++i) {
            int value = -1;
            EXPECT_EQ(decode(e, e.texts[i], &value), SOAP_OK) << e.name << " " << e.texts[i];
            EXPECT_EQ(value, i) << e.name << " " << e.texts[i];
            EXPECT_STREQ(e.codec.encode(i), e.texts[i]) << e.name;
        }
        int value = -1;
        EXPECT_EQ(decode(e, std::to_string(count - 1), &value), SOAP_OK) << e.name;
        EXPECT_EQ(value, count - 1) << e.name;
        EXPECT_EQ(decode(e, std::to_string(count), &value), SOAP_TYPE) << e.name;
        EXPECT_EQ(decode(e, "-1", &value), SOAP_TYPE) << e.name;
        EXPECT_EQ(decode(e, "NOT_IN_THE_TABLE", &value), SOAP_TYPE) << e.name;
        EXPECT_STREQ(e.codec.encode(count), std::to_string(count).c_str()) << e.name;
    }
}

// The status element through a whole call: a number within range or a name
// decodes, anything else fails the call instead of giving a status.
TEST_F(Binding, StatusOnTheWire) {
    // Status values run from 0 to 7, so 3 is OPEN and 8 is the first number refused. Names are
    // case-sensitive, hence "open" fails. An empty element has an error code of its own,
    // SOAP_EMPTY, and does not fall back to the default that a missing element gets.
    const struct {
        const char *text;
        int code;
        ns2__signSessionStatus status;
    } cases[] = {
        {"3", SOAP_OK, ns2__signSessionStatus__OPEN},
        {"WRONG_PIN", SOAP_OK, ns2__signSessionStatus__WRONG_USCOREPIN},
        {"TRANSACTION_REJECTED", SOAP_OK, ns2__signSessionStatus__TRANSACTION_USCOREREJECTED},
        {"8", SOAP_TYPE, {}},
        {"PAUSED", SOAP_TYPE, {}},
        {"open", SOAP_TYPE, {}},
        {"", SOAP_EMPTY, {}},
    };
    for (const auto &c : cases) {
        ns2__getSignSessionResponse got;
        EXPECT_EQ(getSession(std::string("<signSessionDto><status>") + c.text + "</status></signSessionDto>", got),
                  c.code)
            << c.text;
        // After a failed call there is no status to compare, so the table's third column counts
        // for the successful cases only.
        if (c.code == SOAP_OK) {
            ASSERT_NE(got.signSessionDto, nullptr) << c.text;
            EXPECT_EQ(got.signSessionDto->status, c.status) << c.text;
        }
        session.destroy();
    }
}

// A signature answer: the value read, the new end of the session skipped
// with whatever it holds.
TEST_F(Binding, SignatureAnswers) {
    ns2__signDataRequest data;
    data.soap_default(soap);
    data.data = binary("abc");
    // One request serves all rounds, as only the answer changes. It reaches data through a
    // pointer, so data has to stay alive as long as the calls are made.
    ns2__signNoVerify in;
    in.soap_default(soap);
    in.sessionHsmId = "H1";
    in.request = &data;
    // The last field tells whether sessionValidUntil is expected to be present. Its content is not
    // read, so an instant with nested elements and an empty one must both give a non-null pointer,
    // and the signature is found before or after it.
    const struct {
        const char *name;
        std::string children;
        bool instant;
    } cases[] = {
        {"value only", "<signDataResponse><signData>AQID</signData></signDataResponse>", false},
        {"an instant with content",
         "<signDataResponse><sessionValidUntil><epochSecond>1767225600</epochSecond><nano>5</nano>"
         "<deep><deeper>x</deeper></deep></sessionValidUntil><signData>AQID</signData></signDataResponse>",
         true},
        {"an empty instant", "<signDataResponse><signData>AQID</signData><sessionValidUntil/></signDataResponse>",
         true},
    };
    for (const auto &c : cases) {
        ns2__signNoVerifyResponse out;
        transport.setInput(response("signNoVerifyResponse", c.children));
        ASSERT_EQ(session.signNoVerify(&in, out), SOAP_OK) << c.name;
        ASSERT_NE(out.signDataResponse, nullptr) << c.name;
        // AQID is Base64 for the bytes 1, 2, 3, so this compares the decoded signature and not its
        // text form.
        EXPECT_EQ(bytes(out.signDataResponse->signData), "\x01\x02\x03") << c.name;
        EXPECT_EQ(out.signDataResponse->sessionValidUntil != nullptr, c.instant) << c.name;
        session.destroy();
    }
    ns2__signNoVerifyResponse none;
    // An answer without signDataResponse is a successful call with a null pointer. A caller has to
    // check the pointer as well as the return code before it takes the signature.
    transport.setInput(response("signNoVerifyResponse", ""));
    ASSERT_EQ(session.signNoVerify(&in, none), SOAP_OK);
    EXPECT_EQ(none.signDataResponse, nullptr);
}

// The empty answers of both services are read as such; an answer in
// another namespace, or of another operation, is not the response.
TEST_F(Binding, EmptyAndForeignAnswers) {
    ns2__closeSignSession close;
    close.soap_default(soap);
    ns2__closeSignSessionResponse closed;
    transport.setInput(response("closeSignSessionResponse", ""));
    EXPECT_EQ(session.closeSignSession(&close, closed), SOAP_OK);
    // The local name is right and only the namespace belongs to the other service, so this fails
    // unless the address takes part in the match.
    transport.setInput(response("closeSignSessionResponse", "", kSealNs));
    EXPECT_NE(session.closeSignSession(&close, closed), SOAP_OK);

    ns1__CSCloseSignSession sealClose;
    sealClose.soap_default(soap);
    ns1__CSCloseSignSessionResponse sealClosed;
    transport.setInput(response("CSCloseSignSessionResponse", "", kSealNs));
    EXPECT_EQ(seal.CSCloseSignSession(&sealClose, sealClosed), SOAP_OK);
    ns1__CSUnloadSealKey unload;
    unload.soap_default(soap);
    ns1__CSUnloadSealKeyResponse unloaded;
    // An unknown child does not spoil an otherwise empty answer; it is skipped as in the answers
    // that carry data.
    transport.setInput(response("CSUnloadSealKeyResponse", "<unexpected/>", kSealNs));
    EXPECT_EQ(seal.CSUnloadSealKey(&unload, unloaded), SOAP_OK);
    // Here the namespace is right and the operation wrong. An answer to the closing of a session
    // must not pass as a confirmation that the key was unloaded.
    transport.setInput(response("CSCloseSignSessionResponse", "", kSealNs));
    EXPECT_NE(seal.CSUnloadSealKey(&unload, unloaded), SOAP_OK);
}

// The two ignored elements hold enumeration texts, while the code inside errors is read as a plain
// string. The first errors entry has no message and the second has one, so the test can tell a
// missing field from a present one within the same list.
const char kSignException[] =
    "<ns2:WSSignException xmlns:ns2=\"http://zvera-ns.example/ws\"><ignored1>SIGN_SESSION_NOT_FOUND</ignored1>"
    "<ignored>BAD_REQUEST</ignored><problem><detail>d</detail><stackTrace>a.b</stackTrace><stackTrace>c.d</stackTrace>"
    "<violations><field>devId</field><message>pusty</message></violations>"
    "<errors><code>IMPROPER_SIGN_SESSION_STATUS</code></errors>"
    "<errors><code>SIGN_SESSION_NOT_FOUND</code><message>brak sesji</message></errors></problem>"
    "<message>Błąd</message></ns2:WSSignException>";

// A fault: its string, and the service's exception left whole as the raw
// detail text, which reads back as a WSSignException with every entry.
TEST_F(Binding, FaultDetailStaysRaw) {
    ns2__getSignSessionResponse got;
    ns2__getSignSession in;
    in.soap_default(soap);
    // The fault arrives with HTTP status 500. The body must still be read, since the call is
    // expected to end in SOAP_FAULT with the service's own text and not in a bare transport error.
    transport.setInput(http(envelope(std::string("<S:Fault><faultcode>S:Server</faultcode><faultstring>Odmowa"
                                                 "</faultstring><detail>") +
                                     kSignException + "</detail></S:Fault>"),
                            500));
    ASSERT_EQ(session.getSignSession(&in, got), SOAP_FAULT);
    EXPECT_EQ(got.signSessionDto, nullptr);
    EXPECT_STREQ(session.soap_fault_string(), "Odmowa");
    ASSERT_NE(session.soap_fault_detail(), nullptr);
    // Copies the text out of the context, which is about to be used for another read. The later
    // steps then do not depend on how long the fault's own memory lasts.
    const std::string detail = session.soap_fault_detail();
    EXPECT_NE(detail.find("<errors><code>SIGN_SESSION_NOT_FOUND</code><message>brak sesji</message></errors>"),
              std::string::npos)
        << detail;

    // Read again on the same context, as a caller does.
    transport.setInput(detail);
    ns2__WSSignException e;
    e.soap_default(soap);
    // The three steps belong together: soap_begin_recv prepares the context for new input,
    // soap_get decodes the one element, and soap_end_recv finishes the message.
    ASSERT_EQ(soap_begin_recv(soap), SOAP_OK);
    ASSERT_NE(e.soap_get(soap, "ns2:WSSignException", nullptr), nullptr) << soap->error;
    ASSERT_EQ(soap_end_recv(soap), SOAP_OK);
    // All four members are optional pointers, so they are tested together before the checks below
    // read through them.
    ASSERT_TRUE(e.ignored1 && e.ignored && e.problem && e.message);
    EXPECT_EQ(*e.ignored1, ns2__zveraErrorCode__SIGN_USCORESESSION_USCORENOT_USCOREFOUND);
    EXPECT_EQ(*e.ignored, ns2__errorCode__BAD_USCOREREQUEST);
    EXPECT_EQ(*e.message, "Błąd");
    const ns2__problem &p = *e.problem;
    // Repeated elements are collected in document order, here a.b before c.d.
    EXPECT_EQ(p.stackTrace, (std::vector<std::string>{"a.b", "c.d"}));
    ASSERT_EQ(p.violations.size(), 1u);
    ASSERT_TRUE(p.violations[0]->field && p.violations[0]->message);
    EXPECT_EQ(*p.violations[0]->field, "devId");
    ASSERT_EQ(p.errors.size(), 2u);
    ASSERT_NE(p.errors[1]->code, nullptr);
    EXPECT_EQ(*p.errors[1]->code, "SIGN_SESSION_NOT_FOUND");
    // The first entry came without a message, which leaves the pointer null and does not yield an
    // empty text.
    EXPECT_EQ(p.errors[0]->message, nullptr);
}

// Transport and envelope failures: the call fails, the answer keeps its
// defaults.
TEST_F(Binding, BrokenAnswers) {
    // The cases go from no reply at all to replies that are ever closer to a valid one. The cut
    // one is doubly broken: its closing tag is incomplete, and only the first 200 characters of
    // the whole HTTP reply are kept.
    const struct {
        const char *name;
        std::string reply;
    } cases[] = {
        {"nothing", ""},
        {"HTTP error without a body", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n"},
        {"cut XML", response("getSignSessionResponse", "<signSessionDto><status>OPEN</sta").substr(0, 200)},
        {"not XML", http("garbage")},
        {"unbalanced", http(envelope("<n:getSignSessionResponse xmlns:n=\"http://zvera-ns.example/ws\">"
                                     "<signSessionDto><status>OPEN</status>"))},
    };
    for (const auto &c : cases) {
        ns2__getSignSession in;
        in.soap_default(soap);
        ns2__getSignSessionResponse got;
        transport.setInput(c.reply);
        // Only the failure itself is fixed here, not its code, because the cases break at
        // different layers and need not end in the same error.
        EXPECT_NE(session.getSignSession(&in, got), SOAP_OK) << c.name;
        session.destroy();
    }
}

// Deep copies own everything they point to and are freed whole (the
// sanitiser's leak check sees the rest); shared sub-objects stay shared.
TEST_F(Binding, DeepCopyAndDelete) {
    // These are plain stack variables that the original points to. The copy must hold its own
    // versions, since freeing the copy would otherwise reach into this stack frame.
    std::string hsm = "H1";
    int ttl = 60;
    ns2__signSessionDto dto;
    dto.soap_default(nullptr);
    dto.internalId = "I1";
    dto.sessionHsmId = &hsm;
    dto.status = ns2__signSessionStatus__OPEN;
    dto.sessionTtlAfterSignSeconds = &ttl;
    ns2__getSignSessionResponse got;
    got.soap_default(nullptr);
    got.signSessionDto = &dto;
    // With a null context the copy lives on the heap and belongs to the caller, who has to free it
    // by hand. The copy made with a context further down is left to that context.
    ns2__getSignSessionResponse *copy = got.soap_dup(nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->signSessionDto, nullptr);
    EXPECT_NE(copy->signSessionDto, &dto);
    ASSERT_NE(copy->signSessionDto->sessionHsmId, nullptr);
    EXPECT_NE(copy->signSessionDto->sessionHsmId, &hsm);
    EXPECT_EQ(*copy->signSessionDto->sessionHsmId, "H1");
    EXPECT_EQ(*copy->signSessionDto->sessionTtlAfterSignSeconds, 60);
    // First frees what the copy points to, then delete removes the object itself; the other way
    // round the pointers would be lost. This fits copies only: the original's members are stack
    // variables and must not go through soap_del.
    copy->soap_del();
    delete copy;

    ns2__error shared;
    shared.soap_default(nullptr);
    std::string code = "C";
    shared.code = &code;
    ns2__problem p;
    p.soap_default(nullptr);
    p.stackTrace = {"x"};
    // The same object is entered twice, so the copy can show whether it makes one new object or
    // two. Two would also be freed separately, one would have to be freed once.
    p.errors = {&shared, &shared};
    // Made on the fixture's context, so it is released when the fixture tears down and needs no
    // soap_del or delete here.
    ns2__problem *pc = p.soap_dup(soap);
    ASSERT_NE(pc, nullptr);
    ASSERT_EQ(pc->errors.size(), 2u);
    // Both entries lead to one copied object, and the next check shows that it is a new one and
    // not the original.
    EXPECT_EQ(pc->errors[0], pc->errors[1]);
    EXPECT_NE(pc->errors[0], &shared);
    EXPECT_EQ(*pc->errors[0]->code, "C");
}

// The settings name the hosts of both services; the paths stay the
// services'. Without them the hosts are the marked placeholders. The
// context gets ns1 before ns2.
TEST(ConnectorConfig, HostsFromTheSettings) {
    // An empty temporary folder stands in for the registry, so settings on the machine that runs
    // the tests have no influence. The variable has to point there before the first
    // ConnectorConfig is built.
    orvalis::test::TempDir registry;
    ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
    // Built while no setting exists, so all four addresses come from the built-in hosts.
    const ConnectorConfig placeholders;
    EXPECT_EQ(placeholders.sealNamespace(), "http://sealservice.invalid/signService");
    EXPECT_EQ(placeholders.signSessionNamespace(), "http://zvera.invalid/ws");
    EXPECT_EQ(placeholders.sealEndpoint(), "https://sealservice.invalid/services/signService");
    EXPECT_EQ(placeholders.signSessionEndpoint(), "https://zvera.invalid/ws/zVera");

    using namespace orvalis::platform;
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, remote::remoteServiceSettingsKey(), key), 0);
    // Three of the four hosts are set and the seal endpoint host is left out on purpose: each
    // setting falls back on its own, so the seal endpoint below keeps its placeholder although its
    // namespace host is configured.
    ASSERT_EQ(key.setValue(SealService::kNamespaceHostSetting, registryString("ns.pieczec.example")), 0);
    ASSERT_EQ(key.setValue(kSignSessionNamespaceHostSetting, registryString("ns.podpis.example")), 0);
    ASSERT_EQ(key.setValue(kSignSessionEndpointHostSetting, registryString("podpis.example:8443")), 0);
    // A second object, built once the values are stored, so that the configured hosts are seen
    // next to the defaults checked above.
    const ConnectorConfig configured;
    EXPECT_EQ(configured.sealNamespace(), "http://ns.pieczec.example/signService");
    EXPECT_EQ(configured.signSessionNamespace(), "http://ns.podpis.example/ws");
    EXPECT_EQ(configured.sealEndpoint(), "https://sealservice.invalid/services/signService");
    EXPECT_EQ(configured.signSessionEndpoint(), "https://podpis.example:8443/ws/zVera");
    ::unsetenv("ORVALIS_REGISTRY_ROOT");

    struct soap *soap = soap_new();
    configured.prepare(soap);
    std::vector<std::string> prefixes;
    // The table has no length of its own and ends with an entry whose id is null.
    for (const Namespace *n = soap->namespaces; n->id; ++n) prefixes.push_back(n->id);
    EXPECT_EQ(prefixes, (std::vector<std::string>{"SOAP-ENV", "SOAP-ENC", "xsi", "xsd", "ns1", "ns2"}));
    // Entry 5 is ns2, the sixth prefix in the list just compared. Its address comes from the
    // configured host, so prepare passes on the settings and not a fixed table.
    EXPECT_STREQ(soap->namespaces[5].ns, "http://ns.podpis.example/ws");
    soap_free(soap);
}

}  // namespace
