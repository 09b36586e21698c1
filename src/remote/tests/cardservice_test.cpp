/*
 * Runs the generated card service proxy against the python stub and compares what it reads with
 * tables of expected results. One stub process serves the whole fixture suite, while each test
 * gets a new configuration and proxy; the card serial number sent in a request selects the stub's
 * answer. When the stub cannot be started, the fixture's tests are skipped rather than failed. The
 * tests outside the fixture need no server: they parse a detail text directly, feed the proxy a
 * canned response, or read the hosts from a temporary registry.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>

#include "CardServiceCardEndpointSoapBindingProxy.h"
#include "registry/registry.h"
#include "src/quenzellibs/abs_connection.h"
#include "src/remote/cardservice/cardfaultdetail.h"
#include "src/remote/cardservice/cardserviceconfig.h"
#include "src/remote/tests/cardservice_stub.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

using namespace CardService;
using orvalis::test::PeerProcess;

namespace {

// Goes into the namespace given to the stub as well as into the proxy's configuration. The two
// must agree, or the stub refuses each request as an unknown element. The name is not resolved, as
// the endpoint has a host of its own.
constexpr const char *kNamespaceHost = "ns.card.test";
// The stub compares this text character by character with the certificatePem it receives, so the
// line breaks have to survive the trip through XML.
constexpr const char *kCertificatePem = "-----BEGIN CERTIFICATE-----\nMIIBtest\n-----END CERTIFICATE-----\n";


// The static members belong to the suite and live from SetUpTestSuite to TearDownTestSuite;
// config_ and proxy_ are made anew for each test, so an endpoint or a fault left by one test does
// not reach the next.
class CardServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new orvalis::test::TempDir();
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // python opens the script.
        std::ofstream(dir_->file("cardstub.py")) << orvalis::test::kCardServiceStubScript;
        try {
            stub_ = PeerProcess::onFreePort(
                       [](int p) {
                           // The order is that of the stub's arguments: port, namespace,
                           // certificate. The optional ones are left out, so the stub speaks plain
                           // HTTP.
                           return std::vector<std::string>{"/usr/bin/python3", dir_->file("cardstub.py").string(),
                                                           std::to_string(p),
                                                           std::string("http://") + kNamespaceHost + "/ws",
                                                           kCertificatePem};
                       },
                       port_)
                       .release();
        } catch (const std::exception &e) {
            // stub_ stays null here, and SetUp turns that into a skip showing this text. An
            // exception leaving SetUpTestSuite would be reported as a failure instead.
            skipReason_ = e.what();
        }
    }
    static void TearDownTestSuite() {
        // The process goes first, as its script lies in the folder that is removed next.
        delete stub_;
        stub_ = nullptr;
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        // The macro returns from SetUp, so config_ is still null in a skipped test; its body is
        // not run.
        if (!stub_) GTEST_SKIP() << "the python3 stub did not start: " << skipReason_;
        config_ = std::make_unique<CardServiceConfig>(kNamespaceHost, "127.0.0.1:" + std::to_string(port_));
        // Must follow the proxy's construction, which installs the generated namespace table, and
        // come before the first call.
        config_->apply(proxy_);
        // Positive gSOAP timeouts are seconds: a stub that hangs fails the call after about 10 of
        // them instead of blocking the run.
        proxy_.soap->connect_timeout = proxy_.soap->recv_timeout = proxy_.soap->send_timeout = 10;
    }

    int checkAvailable(const std::string &serial, ns1__checkAdminPinAvailableResponse &response) {
        ns1__checkAdminPinAvailable request;
        // Comes before the fields are filled, since it resets them to their defaults.
        request.soap_default(proxy_.soap);
        request.cardSerialNumber = serial;
        request.certificatePem = kCertificatePem;
        // No endpoint is passed, so the call goes to the one that apply() stored in the proxy.
        return proxy_.checkAdminPinAvailable(&request, response);
    }

    int getPin(const std::string &serial, ns1__getAdminPinResponse &response, const char *endpoint = nullptr) {
        ns1__getAdminPin request;
        request.soap_default(proxy_.soap);
        request.cardSerialNumber = serial;
        // The stub expects the message to be the serial's own UTF-8 bytes. The request only points
        // at this vector, which therefore has to live until the call returns.
        std::vector<unsigned char> message(serial.begin(), serial.end());
        // data() of an empty vector may or may not be null; choosing null keeps the empty-serial
        // case the same everywhere.
        request.message.__ptr = message.empty() ? nullptr : message.data();
        request.message.__size = static_cast<int>(message.size());
        // A null endpoint leaves the proxy's current one in force. The null action makes the proxy
        // send its own SOAPAction, which the stub requires to be "urn:getAdminPin" in quotes.
        return proxy_.getAdminPin(endpoint, nullptr, &request, response);
    }

    // The fault string and the requests the stub refused so far, with why.
    std::string why() {
        // The text is null when there is no fault string, and a std::string must not be built from
        // null.
        const char *text = proxy_.soap_fault_string();
        return std::string(text ? text : "") + "\n" + stub_->err();
    }

    static orvalis::test::TempDir *dir_;
    static PeerProcess *stub_;
    static int port_;
    static std::string skipReason_;
    // Declared before proxy_ and so destroyed after it: the proxy holds a pointer into the
    // configuration's endpoint string.
    std::unique_ptr<CardServiceConfig> config_;
    CardEndpointSoapBindingProxy proxy_;
};

orvalis::test::TempDir *CardServiceTest::dir_ = nullptr;
PeerProcess *CardServiceTest::stub_ = nullptr;
int CardServiceTest::port_ = 0;
std::string CardServiceTest::skipReason_;

TEST_F(CardServiceTest, AvailabilityAnswers) {
    struct Case {
        const char *serial;
        int rc;
        std::optional<bool> available;  // nullopt: no inner element
        // The XML expected in __item, where elements the type does not know are collected; null
        // leaves it unchecked.
        const char *unmatched = nullptr;
    };
    // The xsd:boolean forms true, 1 and 0 are read, while TRUE is a type error and an empty
    // element has a code of its own. In "xsi-int" the text 1 would do, but the declared xsd:int
    // does not match. In "repeated" the first element gives the value and the second, false, ends
    // up among the unmatched ones.
    const Case cases[] = {
        {"true", SOAP_OK, true},
        {"1", SOAP_OK, true},
        {"0", SOAP_OK, false},
        {"TRUE", SOAP_TYPE, std::nullopt},
        {"empty", SOAP_EMPTY, std::nullopt},
        {"xsi-int", SOAP_TYPE, std::nullopt},
        {"unknown", SOAP_OK, true, "<note>x</note>"},
        {"repeated", SOAP_OK, true, "<available>false</available>"},
        {"no-inner", SOAP_OK, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serial);
        // A new response for each case, so that no pointer from the case before can satisfy the
        // checks.
        ns1__checkAdminPinAvailableResponse response;
        ASSERT_EQ(checkAvailable(c.serial, response), c.rc) << why();
        if (c.rc != SOAP_OK) continue;
        // Has to stop the test on a mismatch, because the pointer is followed below.
        ASSERT_EQ(response.adminPinAvailableResponse != nullptr, c.available.has_value());
        if (!c.available) continue;
        EXPECT_EQ(response.adminPinAvailableResponse->available, *c.available);
        if (c.unmatched) EXPECT_STREQ(response.adminPinAvailableResponse->__item, c.unmatched);
    }
}

TEST_F(CardServiceTest, AdminPinAnswers) {
    struct Case {
        const char *serial;
        const char *pin;  // null: no adminPinResponse
    };
    // The serial "pin-żółw" tests UTF-8 both ways: the stub compares the message bytes with the
    // encoded serial, and the pin comes back with letters beyond Latin-1. "pin-none" lacks the
    // wrapper element and gives a null pointer, whereas "pin-missing" has an empty wrapper and
    // gives an object with an empty pin.
    const Case cases[] = {
        {"pin", "12345678"},
        {"pin-żółw", "ąęś"},
        {"", "empty-request"},  // empty cardSerialNumber and message still written
        {"pin-none", nullptr},
        {"pin-missing", ""},  // a missing element of occurrence 1 keeps its default
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serial);
        ns1__getAdminPinResponse response;
        ASSERT_EQ(getPin(c.serial, response), SOAP_OK) << why();
        ASSERT_EQ(response.adminPinResponse != nullptr, c.pin != nullptr);
        if (c.pin) EXPECT_EQ(response.adminPinResponse->adminPin, c.pin);
    }
}

TEST_F(CardServiceTest, ResponseOfAnotherOperationIsAnError) {
    ns1__checkAdminPinAvailableResponse response;
    // The stub sends a well-formed getAdminPinResponse with status 200, so it is the element's
    // name that makes the call fail. The exact code is left open.
    EXPECT_NE(checkAvailable("other-element", response), SOAP_OK);
    EXPECT_EQ(response.adminPinAvailableResponse, nullptr);
}

TEST_F(CardServiceTest, CallWithoutEndpointGoesToTheEarlierOne) {
    ns1__getAdminPinResponse response;
    // The stub answers this serial with the path it was called on, which shows the endpoint the
    // proxy chose.
    ASSERT_EQ(getPin("path", response), SOAP_OK) << why();
    ASSERT_NE(response.adminPinResponse, nullptr);
    EXPECT_EQ(response.adminPinResponse->adminPin, "/ws/card");  // the configured default

    // The string has to outlive the next call too: the proxy keeps the pointer it was given, not a
    // copy.
    const std::string earlier = "http://127.0.0.1:" + std::to_string(port_) + "/ws/card/earlier";
    ASSERT_EQ(getPin("path", response, earlier.c_str()), SOAP_OK) << why();
    // With no endpoint given, the proxy reuses the one from the call before; it does not return to
    // the configured default.
    ASSERT_EQ(getPin("path", response), SOAP_OK) << why();
    ASSERT_NE(response.adminPinResponse, nullptr);
    EXPECT_EQ(response.adminPinResponse->adminPin, "/ws/card/earlier");
}

TEST_F(CardServiceTest, FaultWithNestedRecertException) {
    ns1__getAdminPinResponse response;
    ASSERT_EQ(getPin("nested", response), SOAP_FAULT) << why();
    EXPECT_STREQ(proxy_.soap_fault_string(), "Odmowa usługi");
    ns1__WSRecertException *detail = nullptr;
    // The call itself reports only SOAP_FAULT; the typed exception is parsed from the fault's
    // detail in this separate step.
    ASSERT_EQ(readRecertException(proxy_, detail), SOAP_OK) << proxy_.soap_fault_detail();
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail->ignored1, nullptr);
    // gSOAP writes an underscore in a name as _USCORE, so this is the CARD_NOT_FOUND that the stub
    // sends in ignored1.
    EXPECT_EQ(*detail->ignored1, ns1__recertErrorCode__CARD_USCORENOT_USCOREFOUND);
    ASSERT_NE(detail->ignored, nullptr);
    EXPECT_EQ(*detail->ignored, ns1__errorCode__ITEM_USCORENOT_USCOREFOUND);
    ASSERT_NE(detail->message, nullptr);
    EXPECT_EQ(*detail->message, "Nie znaleziono karty");

    const ns1__problem *problem = detail->problem;
    ASSERT_NE(problem, nullptr);
    ASSERT_NE(problem->detail, nullptr);
    EXPECT_EQ(*problem->detail, "Brak karty");
    // Repeated elements become a vector in document order.
    EXPECT_EQ(problem->stackTrace, (std::vector<std::string>{"at A", "at B"}));
    ASSERT_EQ(problem->violations.size(), 2u);
    ASSERT_NE(problem->violations[0]->field, nullptr);
    EXPECT_EQ(*problem->violations[0]->field, "serial");
    ASSERT_NE(problem->violations[0]->message, nullptr);
    EXPECT_EQ(*problem->violations[0]->message, "zły numer");
    // The second violation carries only a field; an optional element that is absent stays null
    // instead of becoming an empty string.
    EXPECT_EQ(problem->violations[1]->message, nullptr);
    ASSERT_EQ(problem->errors.size(), 1u);
    ASSERT_NE(problem->errors[0]->code, nullptr);
    EXPECT_EQ(*problem->errors[0]->code, "E1");

    // The copy belongs to the proxy's context and outlives the reading context.
    proxy_.destroy();
}

TEST_F(CardServiceTest, FaultDetailEnumerationsAndPrefixes) {
    struct Case {
        const char *serial;
        int readRc;
        // The sentinel cannot collide with the values expected here, which are not negative.
        int ignored1 = -1;  // -1: absent
        int ignored = -1;
        const char *message = nullptr;
    };
    // Numbers are accepted as well as names: 27 and 17 are read, while 28 and 18, one higher each,
    // give SOAP_TYPE. "own-prefix" declares its namespace prefix on the detail element itself, and
    // "soap12" carries the detail in a SOAP 1.2 fault, so neither the prefix nor the envelope
    // version may matter.
    const Case cases[] = {
        {"numeric", SOAP_OK, 27, 17},
        {"named-last", SOAP_OK, ns1__recertErrorCode__FOREIGN_USCORECA_USCORENOT_USCOREELIGIBLE,
         ns1__errorCode__DATA_USCOREANONYMIZATION_USCOREEXCEPTION},
        {"recert-28", SOAP_TYPE},
        {"error-18", SOAP_TYPE},
        {"own-prefix", SOAP_OK, -1, -1, "własny"},
        {"soap12", SOAP_OK, -1, -1, "wersja 1.2"},
        {"no-detail", SOAP_NO_DATA},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serial);
        ns1__getAdminPinResponse response;
        ASSERT_EQ(getPin(c.serial, response), SOAP_FAULT) << why();
        ns1__WSRecertException *detail = nullptr;
        ASSERT_EQ(readRecertException(proxy_, detail), c.readRc);
        if (c.readRc != SOAP_OK) {
            // A failed read leaves the caller's pointer null, not a half-filled object.
            EXPECT_EQ(detail, nullptr);
            continue;
        }
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->ignored1 ? static_cast<int>(*detail->ignored1) : -1, c.ignored1);
        EXPECT_EQ(detail->ignored ? static_cast<int>(*detail->ignored) : -1, c.ignored);
        if (c.message) {
            ASSERT_NE(detail->message, nullptr);
            EXPECT_EQ(*detail->message, c.message);
        }
    }
}

TEST(CardServiceDetailTest, DetailOfAnotherTypeOrNamespaceIsRefused) {
    CardEndpointSoapBindingProxy proxy;
    // Nothing is sent in this test, so no server is needed at the endpoint.
    CardServiceConfig config(kNamespaceHost, "127.0.0.1:1");
    config.apply(proxy);
    ns1__WSRecertException *detail = nullptr;
    // Three ways to be refused: another name in the right namespace, the right name in another
    // namespace, and text without an element. None of them may set detail.
    EXPECT_EQ(readRecertException(proxy.soap, "<x:Other xmlns:x=\"http://ns.card.test/ws\"/>", detail),
              SOAP_TAG_MISMATCH);
    EXPECT_NE(readRecertException(proxy.soap, "<x:WSRecertException xmlns:x=\"urn:elsewhere\"/>", detail), SOAP_OK);
    EXPECT_EQ(readRecertException(proxy.soap, "text only", detail), SOAP_NO_TAG);
    EXPECT_EQ(detail, nullptr);
}

// The configured context refuses an error status announcing more than the
// engine's body limit: the call fails, the body unread.
TEST(CardServiceConfigTest, AnnouncedLengthOverTheBodyLimitIsRefused) {
    CardEndpointSoapBindingProxy proxy;
    CardServiceConfig config(kNamespaceHost, "127.0.0.1:1");
    config.apply(proxy);
    // One byte over the limit is the smallest length that must be refused. The ull suffix makes
    // the sum at least 64 bits wide, so adding 1 to the limit does not overflow a narrower type.
    remote::SoapMemoryTransport transport("HTTP/1.1 508 Loop Detected\r\nContent-Length: " +
                                          std::to_string(QUENZELLIBS::Abs_Http_Connection::kDefaultMaxBody + 1ull) +
                                          "\r\n\r\n<x/>");
    // The transport replaces the socket, so the answer can be received without a request having
    // been sent.
    transport.attach(proxy.soap);
    ns1__checkAdminPinAvailableResponse response;
    // The HTTP status itself is the error code, and with the body left alone there is no fault
    // detail to find.
    EXPECT_EQ(proxy.recv_checkAdminPinAvailable(response), 508);
    EXPECT_EQ(proxy.soap_fault_detail(), nullptr);
    proxy.destroy();
}

TEST(CardServiceConfigTest, HostsComeFromTheSettings) {
    using namespace orvalis::platform;
    // A registry root of the test's own, with no service settings in it, so the first
    // configuration has to fall back to the placeholder for both hosts.
    orvalis::test::TempDir registry;
    ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
    {
        CardServiceConfig config;
        EXPECT_EQ(config.targetNamespace(), "http://cardservice.invalid/ws");
        EXPECT_EQ(config.defaultEndpoint(), "http://cardservice.invalid/ws/card");
    }
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, remote::remoteServiceSettingsKey(), key), 0);
    ASSERT_EQ(key.setValue(kNamespaceHostSetting, registryString("ns.example")), 0);
    ASSERT_EQ(key.setValue(kEndpointHostSetting, registryString("")), 0);  // empty: the placeholder
    {
        // A new object is needed to see the changed settings. Only the namespace host is filled
        // in, which shows that the two hosts fall back independently.
        CardServiceConfig config;
        EXPECT_EQ(config.targetNamespace(), "http://ns.example/ws");
        EXPECT_EQ(config.defaultEndpoint(), "http://cardservice.invalid/ws/card");
    }
    ASSERT_EQ(key.setValue(kEndpointHostSetting, registryString("card.example:8080")), 0);
    // The setting is put between scheme and path as it stands, so it may carry a port.
    EXPECT_EQ(CardServiceConfig().defaultEndpoint(), "http://card.example:8080/ws/card");
    ::unsetenv("ORVALIS_REGISTRY_ROOT");
}

}  // namespace
