// The renewal and certificate bindings against the python3 stub of both
// services on loopback: the requests as the stub checks them, the lenient
// reading of answers, faults and the envelope's edge cases.

#include <gtest/gtest.h>

#include <stdsoap2.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The environment's fault types first: the services' stubs leave them out.
#include "envH.h"

#include "CertificateServiceCertificateEndpointSoapBindingProxy.h"
#include "RecertServiceRecertEndpointSoapBindingProxy.h"
#include "src/recert/services/recertserviceconfig.h"
#include "src/recert/services/tests/recert_stub.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

using orvalis::test::PeerProcess;

namespace R = RecertService;
namespace C = CertificateService;

namespace {

// This host appears only in the XML namespace. The stub gets the namespace made from it as an
// argument and the fixture's configs are built from it too, so both sides must use this one
// constant. Connections go to hostPort_ instead.
constexpr const char *kNamespaceHost = "ns.recert.test";

// Public: the table rows' calls use the fixture.
class RecertBindings : public testing::Test {
public:
    // One stub process serves the whole suite, so the tests share its folder and the request files
    // in it. An exception while starting it is kept as text in skip_, which makes SetUp skip each
    // test instead of failing it.
    static void SetUpTestSuite() {
        // The folder must exist before the process starts: it holds the script, and its path is
        // the last argument of the command line. It is a raw pointer because it is shared static
        // state, freed in TearDownTestSuite.
        dir_ = new orvalis::test::TempDir();
        std::ofstream(dir_->file("stub.py")) << recerttest::recertStubScript();
        try {
            // The command line depends on the port, so it is passed as a function of the port, and
            // the port finally used comes back in port_. The order of the arguments is script,
            // port, namespace, folder.
            stub_ = PeerProcess::onFreePort(
                [](int port) {
                    return std::vector<std::string>{"/usr/bin/python3", dir_->file("stub.py").string(),
                                                    std::to_string(port),
                                                    R::RecertServiceConfig(kNamespaceHost, "-").targetNamespace(),
                                                    dir_->path().string()};
                },
                port_);
        } catch (const std::exception &e) {
            skip_ = std::string("the python3 stub did not start: ") + e.what();
        }
    }
    static void TearDownTestSuite() {
        // The process object goes first, because its script and the requests it records lie in the
        // folder deleted next.
        stub_.reset();
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        // GTEST_SKIP returns from SetUp here, so the context is not initialised and the proxies
        // stay null. GoogleTest still runs TearDown after a skip, which is why TearDown tests
        // recert_ first.
        if (!skip_.empty()) GTEST_SKIP() << skip_;
        hostPort_ = "127.0.0.1:" + std::to_string(port_);
        recertConfig_ = std::make_unique<R::RecertServiceConfig>(kNamespaceHost, hostPort_);
        certificateConfig_ = std::make_unique<C::CertificateServiceConfig>(kNamespaceHost, hostPort_);
        // The context has to be initialised before the proxies are given its address. Both proxies
        // borrow this one context, so an error or fault left by a call on one can be read through
        // the other.
        soap_init(&context_);
        recert_ = std::make_unique<R::RecertEndpointSoapBindingProxy>(&context_);
        certificate_ = std::make_unique<C::CertificateEndpointSoapBindingProxy>(&context_);
        // Without this step the proxies would have the placeholder namespace and endpoint. The
        // calls that name no endpoint depend on the default set here.
        recertConfig_->apply(*recert_);
        certificateConfig_->apply(*certificate_);
    }
    void TearDown() override {
        // A null proxy means that SetUp skipped before soap_init, so there is nothing to release,
        // and soap_done must not run on that context.
        if (!recert_) return;
        // This frees the data that answers of both proxies left in the shared context, so pointers
        // inside a response are good until here and no longer. The proxies go next and the context
        // last, since they point to it.
        recert_->destroy();
        recert_.reset();
        certificate_.reset();
        soap_done(&context_);
    }

    // The last path segment selects the stub's answer, and an empty one asks for the usual answer:
    // endpoint("soap12") ends in "/ws/soap12". The callers' temporary string lives until the end
    // of the call's statement, but the proxy keeps the pointer. A later call without an endpoint
    // therefore needs a string that is still alive, as in the endpoint test below.
    std::string endpoint(const std::string &answer) const { return "http://" + hostPort_ + "/ws/" + answer; }
    // The last request of `operation` the stub took, and its path.
    static std::string sent(const std::string &operation) { return read(operation + ".xml"); }
    static std::string path(const std::string &operation) { return read(operation + ".path"); }
    // A file that does not exist reads as an empty string, without an error. A check that a text
    // is present then fails, but a check that a text is absent would pass, so a request needs at
    // least one text that must be present.
    static std::string read(const std::string &name) {
        std::ifstream in(dir_->file(name));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The stub's error output is added to failed expectations, since the reason for refusing a
    // request is known on that side only. It is empty when no process was started.
    std::string stubErrors() const { return stub_ ? stub_->err() : std::string(); }

    // These four are static because the suite-wide set-up and tear-down are static. The members
    // after them are made anew for each test, so no proxy state passes from one test to the next.
    static orvalis::test::TempDir *dir_;
    static std::unique_ptr<PeerProcess> stub_;
    static int port_;
    // An empty text means that the stub is running; any other text is the reason for skipping.
    static std::string skip_;
    std::string hostPort_;
    std::unique_ptr<R::RecertServiceConfig> recertConfig_;
    std::unique_ptr<C::CertificateServiceConfig> certificateConfig_;
    struct soap context_;
    std::unique_ptr<R::RecertEndpointSoapBindingProxy> recert_;
    std::unique_ptr<C::CertificateEndpointSoapBindingProxy> certificate_;
};

orvalis::test::TempDir *RecertBindings::dir_ = nullptr;
std::unique_ptr<PeerProcess> RecertBindings::stub_;
int RecertBindings::port_ = 0;
std::string RecertBindings::skip_;

// Each row makes one call, then reads back the file in which the stub stored that request and
// searches it for texts. The texts are matched literally, so a long one also fixes the order of
// the elements and that nothing stands between them.
TEST_F(RecertBindings, EveryRequestIsWrittenAsTheServiceExpects) {
    std::string partner = "Bank";
    std::string key = "KLUCZ-B64";
    R::xsd__base64Binary rkey;
    // The binary value holds a pointer and a length, not a copy, so key must stay alive and
    // unchanged until the last row has run. Its 9 bytes become the 12 Base64 characters
    // S0xVQ1otQjY0 in the request.
    rkey.__ptr = reinterpret_cast<unsigned char *>(key.data());
    rkey.__size = static_cast<int>(key.size());
    std::string phone = "600100200";
    struct Row {
        const char *operation;
        // The call takes the fixture as a parameter, so that a lambda can reach the context and
        // the proxies without capturing this. Lambdas that capture locals by reference are run
        // within this test only.
        std::function<int(RecertBindings &)> call;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Row> rows = {
        {"getDictionary",
         [](RecertBindings &t) {
             // soap_default gives every member its default, so a row sets only what it is about.
             // Here dictionaryId stays empty and is still written, as <dictionaryId/>, because it
             // is a required string. The enumeration goes out as its name, UK, not as its number
             // 2.
             R::ns1__getDictionary request;
             request.soap_default(&t.context_);
             request.language = R::ns1__language__UK;
             R::ns1__getDictionaryResponse response;
             return t.recert_->getDictionary(t.endpoint("").c_str(), nullptr, &request, response);
         },
         {"<dictionaryId/>", "<language>UK</language>"},
         {"xsi:type"}},
        {"openRecertSessionNew",
         [](RecertBindings &t) {
             // partnerName is an optional pointer left null, so its element must be missing
             // altogether, not empty. The Polish letters check that non-ASCII text reaches the
             // service unchanged.
             R::ns1__openRecertSessionNew request;
             request.soap_default(&t.context_);
             request.recertCode = "KOD-ąę";
             R::ns1__openRecertSessionNewResponse response;
             return t.recert_->openRecertSessionNew(t.endpoint("").c_str(), nullptr, &request, response);
         },
         {"<recertCode>KOD-ąę</recertCode>"},
         {"partnerName"}},
        {"openRecertSession",
         [&partner](RecertBindings &t) {
             R::ns1__openRecertSession request;
             request.soap_default(&t.context_);
             // An optional string is passed by address, and the request does not own it; partner
             // outlives the call. The empty recertCode before it is still written, because it is
             // required.
             request.partnerName = &partner;
             R::ns1__openRecertSessionResponse response;
             return t.recert_->openRecertSession(t.endpoint("").c_str(), nullptr, &request, response);
         },
         {"<recertCode/><partnerName>Bank</partnerName>"},
         {}},
        {"getSupportedCardsV2",
         [](RecertBindings &t) {
             // This request has no members, so there is nothing to look for but the element's own
             // type attribute. The same holds for the other two requests without members,
             // getRecertificationParameters and getSupportedCards.
             R::ns1__getSupportedCardsV2 request;
             request.soap_default(&t.context_);
             R::ns1__getSupportedCardsV2Response response;
             return t.recert_->getSupportedCardsV2(t.endpoint("").c_str(), nullptr, &request, response);
         },
         {"xsi:type=\"ns1:getSupportedCardsV2\""},
         {}},
        {"getRecertificationParameters",
         [](RecertBindings &t) {
             R::ns1__getRecertificationParameters request;
             request.soap_default(&t.context_);
             R::ns1__getRecertificationParametersResponse response;
             return t.recert_->getRecertificationParameters(t.endpoint("").c_str(), nullptr, &request, response);
         },
         {"xsi:type=\"ns1:getRecertificationParameters\""},
         {}},
        {"getSupportedCards",
         [](RecertBindings &t) {
             R::ns1__getSupportedCards request;
             request.soap_default(&t.context_);
             R::ns1__getSupportedCardsResponse response;
             return t.recert_->getSupportedCards(t.endpoint("").c_str(), nullptr, &request, response);
         },
         {"xsi:type=\"ns1:getSupportedCards\""},
         {}},
        {"getTransportCode",
         [](RecertBindings &t) {
             R::ns1__getTransportCode request;
             request.soap_default(&t.context_);
             // The expected text is the whole element. It shows that the top element carries the
             // ns1 prefix and no attributes, while the child has no prefix, as the unqualified
             // schema form demands.
             request.sessionId = "S-1";
             R::ns1__getTransportCodeResponse response;
             return t.recert_->getTransportCode(t.endpoint("").c_str(), nullptr, &request, response);
         },
         {"<ns1:getTransportCode><sessionId>S-1</sessionId></ns1:getTransportCode>"},
         {}},
        {"getNewCertificateData",
         [](RecertBindings &t) {
             // The outer request only points to the inner one. Both are locals of the lambda,
             // which is enough because the call is finished before the lambda returns.
             R::ns1__newCertificateDataSoapRequest inner;
             inner.soap_default(&t.context_);
             inner.certificatePem = "PEM";
             // _USCORE in the enumerator stands for an underscore, so the text sent is
             // OLD_CERTIFICATE_EXPIRATION. The code member is not set and goes out as <code/>.
             inner.certificateBeginningType = R::ns1__certificateBeginningType__OLD_USCORECERTIFICATE_USCOREEXPIRATION;
             R::ns1__getNewCertificateData request;
             request.soap_default(&t.context_);
             request.request = &inner;
             R::ns1__getNewCertificateDataResponse response;
             return t.recert_->getNewCertificateData(t.endpoint("").c_str(), nullptr, &request, response);
         },
         {"<certificatePem>PEM</certificatePem><code/>"
          "<certificateBeginningType>OLD_CERTIFICATE_EXPIRATION</certificateBeginningType>"},
         {}},
        // A required object left null is an empty element.
        {"prepareAgreement",
         [](RecertBindings &t) {
             R::ns1__prepareAgreement request;
             request.soap_default(&t.context_);
             request.sessionId = "S-2";
             R::ns1__prepareAgreementResponse response;
             return t.recert_->prepareAgreement(t.endpoint("").c_str(), nullptr, &request, response);
         },
         {"<sessionId>S-2</sessionId><request/>"},
         {}},
        {"prepareAgreement",
         [&rkey](RecertBindings &t) {
             static std::string language = "language-version.polish";
             R::ns1__prepareAgreementRequest inner;
             inner.soap_default(&t.context_);
             inner.cardSn = "1234";
             // The key's characters are themselves Base64 text, and the binary type encodes them
             // once more. Code that decoded the key first would send something else than this row
             // expects.
             inner.publicKey = rkey;
             inner.periodOfValidity = R::ns1__recertPeriodOfValidity__FROM_USCORENOW;
             inner.languageVersionKey = &language;
             R::ns1__prepareAgreement request;
             request.soap_default(&t.context_);
             request.request = &inner;
             R::ns1__prepareAgreementResponse response;
             return t.recert_->prepareAgreement(t.endpoint("").c_str(), nullptr, &request, response);
         },
         // The Base64 of the Base64 text handed over.
         {"<cardSn>1234</cardSn><publicKey>S0xVQ1otQjY0</publicKey><periodOfValidity>FROM_NOW</periodOfValidity>"
          "<languageVersionKey>language-version.polish</languageVersionKey>"},
         {}},
        {"getRecertificationContractData",
         [](RecertBindings &t) {
             R::ns1__getRecertificationContractData request;
             request.soap_default(&t.context_);
             // digestB64 is declared as a string, so it is written as given, with no second
             // encoding, unlike the binary publicKey above.
             request.digestB64 = "q83v";
             R::ns1__getRecertificationContractDataResponse response;
             return t.recert_->getRecertificationContractData(t.endpoint("").c_str(), nullptr, &request, response);
         },
         {"<digestB64>q83v</digestB64>"},
         {}},
        {"recertify",
         [&phone](RecertBindings &t) {
             static std::string document = "%PDF";
             R::ns1__marketingAgreement mail, call, third;
             // All three entries are defaulted first. The second then keeps agreed at false, and
             // the third stays untouched to show that an entry with an empty type is still sent
             // and not dropped.
             for (R::ns1__marketingAgreement *entry : {&mail, &call, &third}) entry->soap_default(&t.context_);
             mail.agreementType = "MAIL_AGREEMENT";
             mail.agreementVersion = 1;
             mail.agreed = true;
             call.agreementType = "PHONE_AGREEMENT";
             call.agreementVersion = 1;
             R::ns1__recertifyRequest inner;
             inner.soap_default(&t.context_);
             // The 4 bytes of "%PDF" are not a multiple of 3, so the Base64 ends in padding:
             // JVBERg==. The binary type wants a pointer to non-const bytes, hence the non-const
             // string.
             inner.signedAgreement.__ptr = reinterpret_cast<unsigned char *>(document.data());
             inner.signedAgreement.__size = static_cast<int>(document.size());
             inner.phoneNumber = &phone;
             // The list has no wrapper element: each entry becomes a marketingAgreements element
             // of its own, in the vector's order. The vector holds pointers to locals, valid for
             // the length of the call.
             inner.marketingAgreements = {&mail, &call, &third};
             R::ns1__recertify request;
             request.soap_default(&t.context_);
             request.sessionId = "S-3";
             request.request = &inner;
             R::ns1__recertifyResponse response;
             return t.recert_->recertify(t.endpoint("").c_str(), nullptr, &request, response);
         },
         {"<signedAgreement>JVBERg==</signedAgreement><email/><phoneNumber>600100200</phoneNumber>"
          "<marketingAgreements><agreementType>MAIL_AGREEMENT</agreementType><agreementVersion>1</agreementVersion>"
          "<agreed>true</agreed></marketingAgreements><marketingAgreements><agreementType>PHONE_AGREEMENT",
          "<agreed>false</agreed></marketingAgreements><marketingAgreements><agreementType/>"},
         {"installZVeraCode"}},
        {"getNewCertificate",
         [](RecertBindings &t) {
             C::ns1__getNewCertificate request;
             request.soap_default(&t.context_);
             // The line breaks inside the PEM text must arrive as they are, since the expected
             // text contains them literally.
             request.oldCertificatePem = "-----BEGIN CERTIFICATE-----\nMAMCAQE=\n-----END CERTIFICATE-----";
             C::ns1__getNewCertificateResponse response;
             return t.certificate_->getNewCertificate(t.endpoint("").c_str(), nullptr, &request, response);
         },
         {"<oldCertificatePem>-----BEGIN CERTIFICATE-----\nMAMCAQE=\n-----END CERTIFICATE-----</oldCertificatePem>"},
         {}},
        {"getNewCertificateByPublicKey",
         [&key](RecertBindings &t) {
             C::ns1__getNewCertificateByPublicKeyRequest inner;
             inner.soap_default(&t.context_);
             inner.cardSn = "77";
             // The certificate service's code has its own binary type in its own namespace, so
             // rkey cannot be assigned here and the fields are filled from key again. The same
             // Base64 text is expected.
             inner.publicKey.__ptr = reinterpret_cast<unsigned char *>(key.data());
             inner.publicKey.__size = static_cast<int>(key.size());
             C::ns1__getNewCertificateByPublicKey request;
             request.soap_default(&t.context_);
             request.request = &inner;
             C::ns1__getNewCertificateByPublicKeyResponse response;
             return t.certificate_->getNewCertificateByPublicKey(t.endpoint("").c_str(), nullptr, &request, response);
         },
         {"<request><cardSn>77</cardSn><publicKey>S0xVQ1otQjY0</publicKey></request>"},
         {}},
        {"getNewCertificateByPublicKey",
         [](RecertBindings &t) {
             // The inner request stays null. As it is a required element, it is still written, as
             // an empty <request/>.
             C::ns1__getNewCertificateByPublicKey request;
             request.soap_default(&t.context_);
             C::ns1__getNewCertificateByPublicKeyResponse response;
             return t.certificate_->getNewCertificateByPublicKey(t.endpoint("").c_str(), nullptr, &request, response);
         },
         {"<ns1:getNewCertificateByPublicKey><request/></ns1:getNewCertificateByPublicKey>"},
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.operation);
        // EXPECT lets the remaining rows run after a failure. The file is read straight after the
        // call because two operations have two rows each, and the later request replaces the
        // earlier one.
        EXPECT_EQ(row.call(*this), SOAP_OK) << stubErrors();
        const std::string request = sent(row.operation);
        for (const std::string &text : row.present) EXPECT_NE(request.find(text), std::string::npos) << text << "\n" << request;
        for (const std::string &text : row.absent) EXPECT_EQ(request.find(text), std::string::npos) << text << "\n" << request;
    }
}

TEST_F(RecertBindings, EndpointsStayAndDefaultToTheServicesPaths) {
    // Both proxies start on the default endpoints.
    C::ns1__getNewCertificate request;
    request.soap_default(&context_);
    C::ns1__getNewCertificateResponse response;
    // This overload takes no endpoint and uses the default set by the config. Both slashes of the
    // default path must reach the server, so nothing on the way may fold them into one.
    ASSERT_EQ(certificate_->getNewCertificate(&request, response), SOAP_OK) << stubErrors();
    EXPECT_EQ(path("getNewCertificate"), "//ws/certificate");
    R::ns1__getTransportCode transport;
    transport.soap_default(&context_);
    R::ns1__getTransportCodeResponse code;
    ASSERT_EQ(recert_->getTransportCode(&transport, code), SOAP_OK) << stubErrors();
    EXPECT_EQ(path("getTransportCode"), "//ws/recert");
    // An endpoint given once serves the later calls.
    // The proxy keeps the pointer: the text outlives the calls.
    const std::string kept = endpoint("kept");
    ASSERT_EQ(recert_->getTransportCode(kept.c_str(), nullptr, &transport, code), SOAP_OK);
    // Both calls write the same file, so the path read next is that of this second call, which
    // named no endpoint. Had the proxy gone back to its default, the path would be "//ws/recert".
    ASSERT_EQ(recert_->getTransportCode(&transport, code), SOAP_OK);
    EXPECT_EQ(path("getTransportCode"), "/ws/kept");
    ASSERT_NE(code.transportCodeResponse, nullptr);
    EXPECT_EQ(code.transportCodeResponse->transportCode, "T-42");
}

// An answer read into a fresh response object: the call's code, then checks.
template <class Response>
using Check = std::function<void(const Response &)>;

// Leniency is about structure: missing, reordered, repeated or unknown elements still give
// SOAP_OK. Values stay strict, so an empty or misspelt boolean and an enumeration number out of
// range fail the whole call.
TEST_F(RecertBindings, SessionAnswersAreReadLeniently) {
    struct Row {
        const char *answer;
        int code;
        Check<R::ns1__openRecertSessionNewResponse> check;
    };
    const std::vector<Row> rows = {
        {"usual", SOAP_OK,
         [](const R::ns1__openRecertSessionNewResponse &r) {
             // A failed ASSERT inside a lambda leaves only that lambda, so it guards the
             // dereferences below it while the loop goes on to the next answer.
             ASSERT_NE(r.recerSessionDto, nullptr);
             ASSERT_NE(r.recerSessionDto->recertData, nullptr);
             const R::ns1__recertDataDto &data = *r.recerSessionDto->recertData;
             EXPECT_EQ(data.carriereType, R::ns1__recertCarrierType__NEW_USCORECARD);
             EXPECT_EQ(data.validPeriod, 24);
             EXPECT_TRUE(data.plusRemainingDays);
             ASSERT_EQ(data.features.size(), 3u);
             // An entry without its feature object still takes its place in the list, so code that
             // walks the features must test the pointer.
             EXPECT_EQ(data.features[1]->feature, nullptr);
             ASSERT_NE(data.features[1]->price, nullptr);
             // A decimal is kept as the text received, so it is compared as a string and no
             // rounding takes place.
             EXPECT_EQ(*data.features[1]->price, "1.5");
         }},
        // Any order; a single member keeps its first value; runs of a list
        // split by another element land in one vector.
        {"session-reversed", SOAP_OK,
         [](const R::ns1__openRecertSessionNewResponse &r) {
             ASSERT_NE(r.recerSessionDto, nullptr);
             EXPECT_EQ(r.recerSessionDto->sessionId, "S-r");
             EXPECT_TRUE(r.recerSessionDto->isRecertForeignCA);
             ASSERT_NE(r.recerSessionDto->recertData, nullptr);
             const R::ns1__recertDataDto &data = *r.recerSessionDto->recertData;
             EXPECT_EQ(data.carriereType, R::ns1__recertCarrierType__NEW_USCOREZVERA);
             EXPECT_EQ(data.validPeriod, 12);
             ASSERT_EQ(data.features.size(), 2u);
             EXPECT_EQ(*data.features[1]->feature->code, "B");
         }},
        // The first unknown child is kept as literal XML, the next skipped.
        {"session-unknown", SOAP_OK,
         [](const R::ns1__openRecertSessionNewResponse &r) {
             ASSERT_NE(r.recerSessionDto, nullptr);
             EXPECT_EQ(r.recerSessionDto->sessionId, "S-u");
             ASSERT_NE(r.recerSessionDto->__item, nullptr);
             const std::string item = r.recerSessionDto->__item;
             EXPECT_NE(item.find("<note a=\"1\">first<b/></note>"), std::string::npos) << item;
             EXPECT_EQ(item.find("second"), std::string::npos) << item;
         }},
        {"session-no-data", SOAP_OK,
         [](const R::ns1__openRecertSessionNewResponse &r) {
             ASSERT_NE(r.recerSessionDto, nullptr);
             // recertData is declared as required, yet an answer without it succeeds and leaves
             // the pointer null. SOAP_OK therefore does not free the caller from checking it.
             EXPECT_EQ(r.recerSessionDto->recertData, nullptr);
         }},
        {"session-href", SOAP_OK,
         [](const R::ns1__openRecertSessionNewResponse &r) {
             ASSERT_NE(r.recerSessionDto, nullptr);
             ASSERT_NE(r.recerSessionDto->recertData, nullptr);
             // Data given by reference elsewhere in the message is resolved while reading, so the
             // caller sees an ordinary pointer.
             EXPECT_EQ(r.recerSessionDto->recertData->validPeriod, 7);
         }},
        {"session-nil", SOAP_OK,
         [](const R::ns1__openRecertSessionNewResponse &r) { EXPECT_EQ(r.recerSessionDto, nullptr); }},
        {"session-author-int", SOAP_OK,
         [](const R::ns1__openRecertSessionNewResponse &r) {
             ASSERT_NE(r.recerSessionDto, nullptr);
             ASSERT_NE(r.recerSessionDto->recertData, nullptr);
             ASSERT_EQ(r.recerSessionDto->recertData->features.size(), 1u);
             const R::ns1__sharedFeatureAssignationDto &feature = *r.recerSessionDto->recertData->features[0];
             ASSERT_NE(feature.feature, nullptr);
             ASSERT_NE(feature.feature->author, nullptr);
             // id is declared as the general base type, and the type named in the answer decides
             // which class is created. The cast works because the service description declares
             // wrapper classes such as xsd__int_ for such values.
             const auto *id = dynamic_cast<const R::xsd__int_ *>(feature.feature->author->id);
             ASSERT_NE(id, nullptr);
             EXPECT_EQ(id->__item, 17);
             ASSERT_NE(feature.feature->version, nullptr);
             EXPECT_EQ(*feature.feature->version, 3);
             ASSERT_NE(feature.feature->type, nullptr);
             EXPECT_EQ(*feature.feature->type, R::ns1__featureType__PROPERTY);
             ASSERT_NE(feature.selectedFeatureValue, nullptr);
             const R::xsd__anyType *raw = feature.selectedFeatureValue->author->id;
             ASSERT_NE(raw, nullptr);
             // Content without a known type stays an object of the base class itself, and its text
             // is found in __item. The exact type is checked because a derived object would also
             // fit the pointer.
             EXPECT_EQ(raw->soap_type(), SOAP_TYPE_RecertService_xsd__anyType);
             ASSERT_NE(raw->__item, nullptr);
             EXPECT_STREQ(raw->__item, "raw");
         }},
        {"session-empty-bool", SOAP_EMPTY, nullptr},
        {"session-yes-bool", SOAP_TYPE, nullptr},
        {"feature-type-3", SOAP_TYPE, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.answer);
        R::ns1__openRecertSessionNew request;
        request.soap_default(&context_);
        // A fresh response for each answer keeps pointers from the row before out of the checks.
        R::ns1__openRecertSessionNewResponse response;
        EXPECT_EQ(recert_->openRecertSessionNew(endpoint(row.answer).c_str(), nullptr, &request, response), row.code)
            << stubErrors();
        // The rows that expect an error have no check, since a response is not to be relied on
        // after a failed call.
        if (row.check) row.check(response);
    }
}

TEST_F(RecertBindings, OtherAnswersAreReadLeniently) {
    // Returns the call's code and hands out the period as a number, or -1 when the answer had no
    // response object. For "contract-none" that is SOAP_OK together with -1.
    auto contract = [this](const char *answer, int &period) {
        R::ns1__getRecertificationContractData request;
        request.soap_default(&context_);
        R::ns1__getRecertificationContractDataResponse response;
        const int code = recert_->getRecertificationContractData(endpoint(answer).c_str(), nullptr, &request, response);
        period = response.recertificationContractDataResponse
                     ? response.recertificationContractDataResponse->periodOfValidity
                     : -1;
        return code;
    };
    struct PeriodRow {
        const char *answer;
        int code;
        // The enumeration has only the values 0 and 1, so "period-2" is a type error, as is a name
        // in the wrong case. The value -2 marks the rows whose period is not compared.
        int period;
    };
    for (const PeriodRow &row : std::vector<PeriodRow>{{"usual", SOAP_OK, 1},
                                                       {"period-1", SOAP_OK, 1},
                                                       {"period-from-end", SOAP_OK, 0},
                                                       {"period-2", SOAP_TYPE, -2},
                                                       {"period-lower", SOAP_TYPE, -2},
                                                       {"contract-none", SOAP_OK, -1}}) {
        SCOPED_TRACE(row.answer);
        int period = -2;
        EXPECT_EQ(contract(row.answer, period), row.code);
        if (row.period != -2) {
            EXPECT_EQ(period, row.period);
        }
    }

    struct RecertifyRow {
        const char *answer;
        int code;
        // 0 is completed, 1 rejected and 2 verification in progress. A negative number marks an
        // answer that must fail, for which the result is not looked at.
        int status;
        const char *pem;  // null: absent
        const char *reason;
    };
    for (const RecertifyRow &row : std::vector<RecertifyRow>{
             {"usual", SOAP_OK, 0, "PEM-NOWY", nullptr},
             {"recertify-progress", SOAP_OK, 2, nullptr, nullptr},
             {"recertify-rejected", SOAP_OK, 1, nullptr, " brak zgody"},
             {"recertify-rejected-bare", SOAP_OK, 1, nullptr, nullptr},
             {"recertify-unknown", SOAP_OK, 0, "PEM", nullptr},
             {"recertify-status-3", SOAP_TYPE, -1, nullptr, nullptr},
             {"recertify-status-empty", SOAP_EMPTY, -1, nullptr, nullptr}}) {
        SCOPED_TRACE(row.answer);
        R::ns1__recertify request;
        request.soap_default(&context_);
        R::ns1__recertifyResponse response;
        EXPECT_EQ(recert_->recertify(endpoint(row.answer).c_str(), nullptr, &request, response), row.code);
        if (row.status < 0) continue;
        ASSERT_NE(response.recertifyResult, nullptr);
        EXPECT_EQ(response.recertifyResult->status, row.status);
        if (row.pem) {
            ASSERT_NE(response.recertifyResult->newCertificatePem, nullptr);
            EXPECT_EQ(*response.recertifyResult->newCertificatePem, row.pem);
        } else {
            EXPECT_EQ(response.recertifyResult->newCertificatePem, nullptr);
        }
        // Unlike a null pem, which requires the element to be absent, a null reason means that
        // nothing is checked. The expected reason begins with a space: text is kept without
        // trimming.
        if (row.reason) {
            ASSERT_NE(response.recertifyResult->reasonFailure, nullptr);
            EXPECT_EQ(*response.recertifyResult->reasonFailure, row.reason);
        }
    }

    {
        R::ns1__getNewCertificateData request;
        request.soap_default(&context_);
        R::ns1__getNewCertificateDataResponse response;
        ASSERT_EQ(recert_->getNewCertificateData(endpoint("dn-no-after").c_str(), nullptr, &request, response),
                  SOAP_OK);
        ASSERT_NE(response.newCertificateDataResponse, nullptr);
        const auto &entries = response.newCertificateDataResponse->dn.entry;
        ASSERT_EQ(entries.size(), 2u);
        // An entry without a value keeps its place with a null pointer, so the order of the
        // subject's entries is not disturbed.
        EXPECT_EQ(entries[0].value, nullptr);
        ASSERT_NE(entries[1].value, nullptr);
        EXPECT_EQ(*entries[1].value, "v");
        EXPECT_EQ(response.newCertificateDataResponse->notBefore, 1767225600);
        // notAfter is a plain time_t, not a pointer, so a missing element shows as 0 and not as an
        // error. Callers have to treat 0 as "not given".
        EXPECT_EQ(response.newCertificateDataResponse->notAfter, 0);
    }
    {
        R::ns1__prepareAgreement request;
        request.soap_default(&context_);
        R::ns1__prepareAgreementResponse response;
        ASSERT_EQ(recert_->prepareAgreement(endpoint("agreement-misspelt").c_str(), nullptr, &request, response),
                  SOAP_OK);
        // The element must be spelt exactly as declared, three e's included. Another spelling
        // counts as unknown: the call succeeds and the pointer stays null.
        EXPECT_EQ(response.preparedAgreeemnt, nullptr);
        ASSERT_EQ(recert_->prepareAgreement(endpoint("").c_str(), nullptr, &request, response), SOAP_OK);
        ASSERT_NE(response.preparedAgreeemnt, nullptr);
        // The decoded bytes are not a C string, so the text is built from pointer and length.
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(response.preparedAgreeemnt->agreement.__ptr),
                              response.preparedAgreeemnt->agreement.__size),
                  "%PDF-1.4\n");
    }
    {
        // A 6 MiB application: no size is bound by the runtime's buffer.
        R::ns1__prepareAgreement request;
        request.soap_default(&context_);
        R::ns1__prepareAgreementResponse response;
        ASSERT_EQ(recert_->prepareAgreement(endpoint("agreement-big").c_str(), nullptr, &request, response), SOAP_OK);
        ASSERT_NE(response.preparedAgreeemnt, nullptr);
        // 6 << 20 is 6291456 bytes, which travel as 8388608 Base64 characters.
        EXPECT_EQ(response.preparedAgreeemnt->agreement.__size, 6 << 20);
    }
    {
        R::ns1__getSupportedCardsV2 request;
        request.soap_default(&context_);
        R::ns1__getSupportedCardsV2Response response;
        ASSERT_EQ(recert_->getSupportedCardsV2(endpoint("").c_str(), nullptr, &request, response), SOAP_OK);
        ASSERT_NE(response.supportedCardsV2Response, nullptr);
        const auto &models = response.supportedCardsV2Response->supportedModels;
        ASSERT_EQ(models.size(), 2u);
        ASSERT_NE(models[0]->maxCertificateValidityDate, nullptr);
        EXPECT_EQ(*models[0]->maxCertificateValidityDate, 1893553445);
        EXPECT_EQ(models[1]->maxCertificateValidityDate, nullptr);
        ASSERT_EQ(recert_->getSupportedCardsV2(endpoint("cards-none").c_str(), nullptr, &request, response), SOAP_OK);
        ASSERT_NE(response.supportedCardsV2Response, nullptr);
        // An empty list still comes with its response object. The response variable is used again
        // here, so the two models of the previous answer must not remain in it.
        EXPECT_TRUE(response.supportedCardsV2Response->supportedModels.empty());
    }
    {
        // More entries than the occurrence limit fail the whole answer.
        R::ns1__getSupportedCards request;
        request.soap_default(&context_);
        R::ns1__getSupportedCardsResponse response;
        EXPECT_EQ(recert_->getSupportedCards(endpoint("overflow").c_str(), nullptr, &request, response), SOAP_OCCURS);
        // The same proxy and response serve again at once, which shows that a failed read does not
        // spoil the context for the next call.
        ASSERT_EQ(recert_->getSupportedCards(endpoint("").c_str(), nullptr, &request, response), SOAP_OK);
        ASSERT_NE(response.supportedCardsResponse, nullptr);
        EXPECT_EQ(response.supportedCardsResponse->supportedModels, (std::vector<std::string>{"A", "B"}));
    }
}

TEST_F(RecertBindings, CertificateAnswersAreReadLeniently) {
    struct Row {
        const char *answer;
        bool present;
        const char *pem;
    };
    for (const Row &row : std::vector<Row>{{"usual", true, "PEM-Z-SERWERA"},
                                           {"certificate-absent", false, ""},
                                           {"certificate-nil", false, ""},
                                           {"certificate-empty", true, ""}}) {
        SCOPED_TRACE(row.answer);
        C::ns1__getNewCertificate request;
        request.soap_default(&context_);
        C::ns1__getNewCertificateResponse response;
        ASSERT_EQ(certificate_->getNewCertificate(endpoint(row.answer).c_str(), nullptr, &request, response), SOAP_OK);
        // The comparison works both ways: an object that should be missing fails the test just
        // like one that should be there.
        ASSERT_EQ(response.recertCertificateDto != nullptr, row.present);
        if (!row.present) continue;
        EXPECT_EQ(response.recertCertificateDto->certificatePem, row.pem);
        if (std::string(row.answer) == "certificate-empty") {
            // An object may be present with no certificate in it: the text is empty and both dates
            // are null. Callers need to test the text as well as the pointer.
            EXPECT_EQ(response.recertCertificateDto->notBefore, nullptr);
            EXPECT_EQ(response.recertCertificateDto->notAfter, nullptr);
        } else {
            ASSERT_NE(response.recertCertificateDto->notBefore, nullptr);
            ASSERT_NE(response.recertCertificateDto->notBefore->__item, nullptr);
            // The date type declares no members of its own, so the content is kept as literal text
            // and is not converted to a time.
            EXPECT_STREQ(response.recertCertificateDto->notBefore->__item, "2026");
        }
    }
    // The children in the reverse order.
    C::ns1__getNewCertificateByPublicKey request;
    request.soap_default(&context_);
    C::ns1__getNewCertificateByPublicKeyResponse response;
    ASSERT_EQ(certificate_->getNewCertificateByPublicKey(endpoint("").c_str(), nullptr, &request, response), SOAP_OK);
    ASSERT_NE(response.recertCertificateDto, nullptr);
    EXPECT_EQ(response.recertCertificateDto->certificatePem, "PEM-PO-KLUCZU");
    EXPECT_EQ(response.recertCertificateDto->sn, "2");
}

TEST_F(RecertBindings, FaultsKeepTheirDetailAsLiteralText) {
    R::ns1__getTransportCode request;
    request.soap_default(&context_);
    R::ns1__getTransportCodeResponse response;
    ASSERT_EQ(recert_->getTransportCode(endpoint("fault-errors").c_str(), nullptr, &request, response), SOAP_FAULT);
    EXPECT_EQ(response.transportCodeResponse, nullptr);
    // The fault belongs to the context, not to the caller, and the next call replaces or clears
    // it. Whatever is needed from it has to be read or copied before that.
    SOAP_ENV__Fault *fault = recert_->soap_fault();
    ASSERT_NE(fault, nullptr);
    ASSERT_NE(fault->faultstring, nullptr);
    EXPECT_STREQ(fault->faultstring, "Odmowa usługi");
    ASSERT_NE(fault->detail, nullptr);
    // The detail is not turned into the typed member. It is kept whole as XML text in __any, where
    // the error codes are searched for.
    EXPECT_EQ(fault->detail->fault, nullptr);
    ASSERT_NE(fault->detail->__any, nullptr);
    const std::string detail = fault->detail->__any;
    EXPECT_NE(detail.find("WSRecertException"), std::string::npos) << detail;
    EXPECT_NE(detail.find("<errors><code>CARD_NOT_FOUND</code>"), std::string::npos) << detail;
    EXPECT_NE(detail.find("<errors><code>USED_CODE</code>"), std::string::npos) << detail;
    // Both codes inside the kept element are there, but the later content marked "second" is not,
    // so code must not count on seeing the entire detail.
    EXPECT_EQ(detail.find("second"), std::string::npos) << detail;

    // The certificate proxy reads the same context's fault; a later success clears it.
    C::ns1__getNewCertificate certificateRequest;
    certificateRequest.soap_default(&context_);
    C::ns1__getNewCertificateResponse certificateResponse;
    ASSERT_EQ(certificate_->getNewCertificate(endpoint("fault-operation").c_str(), nullptr, &certificateRequest,
                                              certificateResponse),
              SOAP_FAULT);
    // The call was made through certificate_ and the fault is read through recert_, which works
    // only because both share context_.
    ASSERT_NE(recert_->soap_fault(), nullptr);
    ASSERT_NE(recert_->soap_fault_detail(), nullptr);
    EXPECT_NE(std::string(recert_->soap_fault_detail()).find("OPERATION_ERROR"), std::string::npos);
    ASSERT_EQ(recert_->getTransportCode(endpoint("").c_str(), nullptr, &request, response), SOAP_OK);
    EXPECT_EQ(recert_->soap_fault(), nullptr);
}

TEST_F(RecertBindings, EnvelopeEdgeCases) {
    struct Row {
        const char *answer;
        int code;
        const char *transportCode;  // null: no response object
    };
    for (const Row &row : std::vector<Row>{{"soap12", SOAP_OK, "T-12"},
                                           {"empty-body", SOAP_OK, nullptr},
                                           {"other-element", 200, nullptr},
                                           {"http-404", 404, nullptr},
                                           {"transport-none", SOAP_OK, nullptr}}) {
        SCOPED_TRACE(row.answer);
        R::ns1__getTransportCode request;
        request.soap_default(&context_);
        R::ns1__getTransportCodeResponse response;
        // A result of 200 is a failure: when the body holds neither the expected element nor a
        // fault, the HTTP status is returned as the code. An empty body, on the other hand, gives
        // SOAP_OK with no response object. Callers must compare with SOAP_OK and then still test
        // the pointer.
        EXPECT_EQ(recert_->getTransportCode(endpoint(row.answer).c_str(), nullptr, &request, response), row.code);
        if (row.transportCode) {
            ASSERT_NE(response.transportCodeResponse, nullptr);
            EXPECT_EQ(response.transportCodeResponse->transportCode, row.transportCode);
        } else {
            EXPECT_EQ(response.transportCodeResponse, nullptr);
        }
    }
    // A call to a port nobody listens on fails in transport.
    R::ns1__getTransportCode request;
    request.soap_default(&context_);
    R::ns1__getTransportCodeResponse response;
    // Only "not SOAP_OK" is required, as the exact code of a refused connection is not part of the
    // contract. The endpoint is a literal, so the pointer the proxy keeps stays valid.
    EXPECT_NE(recert_->getTransportCode("http://127.0.0.1:1/ws/recert", nullptr, &request, response), SOAP_OK);
}

}  // namespace
