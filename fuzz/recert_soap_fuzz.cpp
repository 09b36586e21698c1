// The renewal and certificate services' answers from outside, read as their
// proxies read them over one context. The first byte picks the operation;
// the rest is the HTTP answer, given over a memory transport (a Fault's
// detail is read too). What is read must lie within the input.

#include <cstddef>
#include <cstdint>
#include <string>

// The environment's fault types first: the services' stubs leave them out.
#include "envH.h"

#include "CertificateServiceCertificateEndpointSoapBindingProxy.h"
#include "RecertServiceRecertEndpointSoapBindingProxy.h"
#include "fuzz_support.h"
#include "src/recert/services/recertserviceconfig.h"
#include "src/remote/soapruntime.h"

// gSOAP's runtime copies an element's id onto itself when a reference
// names an element of another type (soap_id_enter, before it fails with
// SOAP_HREF): the same bytes in place, which ASan reports as an overlap.
extern "C" const char *__asan_default_suppressions() { return "interceptor_via_fun:soap_id_enter\n"; }

namespace R = RecertService;
namespace C = CertificateService;

namespace {

// A text the answer leaves out is a null pointer in the gSOAP structures; it counts as 0 octets,
// so a bound on it holds without a separate null test.
std::size_t textSize(const std::string *text) { return text ? text->size() : 0; }

// Sends a defaulted request through `operation` and reads the answer into
// `response`.
template <class Request, class Response, class Operation>
int call(struct soap *soap, Response &response, Operation operation) {
    // Request is named by each caller, while Response and Operation are deduced. The request lives
    // on this stack frame, which is enough because the operation has finished with it when it
    // returns its gSOAP code.
    Request request;
    // Puts the members at their gSOAP defaults for this context, so the outcome depends on the
    // answer and not on values left in the request.
    request.soap_default(soap);
    return operation(&request, response);
}

// Used for openRecertSessionNew after a SOAP_OK. The session, its recertData and the entries below
// are pointers that may be null in a successful answer, so each level is tested before it is
// followed. The limit is the answer's length in octets; it serves for texts and for element counts
// alike, since an element takes at least one octet of input.
void checkSession(const R::ns1__openRecertSessionNewResponse &response, std::size_t limit) {
    const R::ns1__RecerSessionDto *session = response.recerSessionDto;
    if (!session) return;
    FUZZ_CHECK(session->sessionId.size() <= limit);
    if (const R::ns1__recertDataDto *data = session->recertData) {
        FUZZ_CHECK(data->features.size() <= limit);
        for (const R::ns1__sharedFeatureAssignationDto *feature : data->features)
            FUZZ_CHECK(!feature || !feature->feature || textSize(feature->feature->code) <= limit);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The upper bound includes the operation byte, so an answer has at most 65535 octets. A size
    // of 1 is let through and gives an empty answer.
    if (size < 1 || size > 65536) return 0;
    // Both configurations are built on the first run and reused; the proxies are new in each run,
    // so apply has to be repeated for them.
    static const R::RecertServiceConfig recertConfig("ns.recert.fuzz", "recert.fuzz");
    static const C::CertificateServiceConfig certificateConfig("ns.recert.fuzz", "recert.fuzz");
    // Copies the octets after the operation byte: with size 5 the answer and the limit are 4. The
    // string is declared before the transport and so outlives it.
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::size_t limit = input.size();
    R::RecertEndpointSoapBindingProxy recert;
    // Built on the first proxy's context, so one transport and one fault lookup serve both
    // services. Being declared later, this proxy is destroyed before the one that supplied the
    // context.
    C::CertificateEndpointSoapBindingProxy certificate(recert.soap);
    recertConfig.apply(recert);
    certificateConfig.apply(certificate);
    remote::SoapMemoryTransport transport(input);
    // Attached after both apply calls, so what it sets on the shared context is in place when the
    // operation runs.
    transport.attach(recert.soap);

    int rc = SOAP_OK;
    // The remainder runs from 0 to 12, so default stands for 12 alone: a first byte of 25 gets
    // there, and 13 gives case 0. A new operation needs a larger divisor, which also changes the
    // operation that existing inputs select.
    switch (data[0] % 13) {
    case 0: {
        R::ns1__getDictionaryResponse response;
        rc = call<R::ns1__getDictionary>(recert.soap, response, [&](auto *q, auto &r) { return recert.getDictionary(q, r); });
        // SOAP_OK does not promise the inner element: the pointer can still be null, here and in
        // the cases below.
        if (rc == SOAP_OK && response.getDictionaryResponse) {
            FUZZ_CHECK(response.getDictionaryResponse->list.size() <= limit);
            for (const R::ns1__DictionaryEntryDto *entry : response.getDictionaryResponse->list)
                FUZZ_CHECK(!entry || textSize(entry->key) + textSize(entry->value) <= limit);
        }
        break;
    }
    case 1: {
        R::ns1__openRecertSessionNewResponse response;
        rc = call<R::ns1__openRecertSessionNew>(recert.soap, response, [&](auto *q, auto &r) { return recert.openRecertSessionNew(q, r); });
        if (rc == SOAP_OK) checkSession(response, limit);
        break;
    }
    case 2: {
        R::ns1__openRecertSessionResponse response;
        // Here the reading itself is the test; the response gets no checks of its own, but a fault
        // is still examined after the switch.
        rc = call<R::ns1__openRecertSession>(recert.soap, response, [&](auto *q, auto &r) { return recert.openRecertSession(q, r); });
        break;
    }
    case 3: {
        R::ns1__getRecertificationParametersResponse response;
        rc = call<R::ns1__getRecertificationParameters>(recert.soap, response, [&](auto *q, auto &r) { return recert.getRecertificationParameters(q, r); });
        if (rc == SOAP_OK && response.recertificationParametersResponse)
            FUZZ_CHECK(response.recertificationParametersResponse->orvalisMinVersionWindows.size() <= limit);
        break;
    }
    case 4: {
        R::ns1__getSupportedCardsResponse response;
        rc = call<R::ns1__getSupportedCards>(recert.soap, response, [&](auto *q, auto &r) { return recert.getSupportedCards(q, r); });
        if (rc == SOAP_OK && response.supportedCardsResponse)
            FUZZ_CHECK(response.supportedCardsResponse->supportedModels.size() <= limit);
        break;
    }
    case 5: {
        R::ns1__getSupportedCardsV2Response response;
        rc = call<R::ns1__getSupportedCardsV2>(recert.soap, response, [&](auto *q, auto &r) { return recert.getSupportedCardsV2(q, r); });
        if (rc == SOAP_OK && response.supportedCardsV2Response)
            for (const R::ns1__supportedCardModel *model : response.supportedCardsV2Response->supportedModels)
                FUZZ_CHECK(!model || model->model.size() <= limit);
        break;
    }
    case 6: {
        R::ns1__getTransportCodeResponse response;
        rc = call<R::ns1__getTransportCode>(recert.soap, response, [&](auto *q, auto &r) { return recert.getTransportCode(q, r); });
        if (rc == SOAP_OK && response.transportCodeResponse)
            FUZZ_CHECK(response.transportCodeResponse->transportCode.size() <= limit);
        break;
    }
    case 7: {
        R::ns1__getNewCertificateDataResponse response;
        rc = call<R::ns1__getNewCertificateData>(recert.soap, response, [&](auto *q, auto &r) { return recert.getNewCertificateData(q, r); });
        if (rc == SOAP_OK && response.newCertificateDataResponse) {
            FUZZ_CHECK(response.newCertificateDataResponse->dn.entry.size() <= limit);
            // These entries are held by value, unlike the dictionary's pointers, so just their key
            // and value can be null.
            for (const auto &entry : response.newCertificateDataResponse->dn.entry)
                FUZZ_CHECK(textSize(entry.key) + textSize(entry.value) <= limit);
        }
        break;
    }
    case 8: {
        R::ns1__prepareAgreementResponse response;
        rc = call<R::ns1__prepareAgreement>(recert.soap, response, [&](auto *q, auto &r) { return recert.prepareAgreement(q, r); });
        if (rc == SOAP_OK && response.preparedAgreeemnt) {
            // Binary content in gSOAP's form: __size counts the decoded octets at __ptr. The sign
            // is tested before the cast to an unsigned type, and a null __ptr is accepted only
            // with a size of 0.
            const int bytes = response.preparedAgreeemnt->agreement.__size;
            FUZZ_CHECK(bytes >= 0 && static_cast<std::size_t>(bytes) <= limit);
            FUZZ_CHECK(bytes == 0 || response.preparedAgreeemnt->agreement.__ptr);
        }
        break;
    }
    case 9: {
        R::ns1__getRecertificationContractDataResponse response;
        rc = call<R::ns1__getRecertificationContractData>(recert.soap, response, [&](auto *q, auto &r) { return recert.getRecertificationContractData(q, r); });
        if (rc == SOAP_OK && response.recertificationContractDataResponse)
            FUZZ_CHECK(response.recertificationContractDataResponse->periodOfValidity <= 1);
        break;
    }
    case 10: {
        R::ns1__recertifyResponse response;
        rc = call<R::ns1__recertify>(recert.soap, response, [&](auto *q, auto &r) { return recert.recertify(q, r); });
        if (rc == SOAP_OK && response.recertifyResult) {
            // A bound on the value itself, not on a length: 0, 1 and 2 pass whatever the size of
            // the answer.
            FUZZ_CHECK(response.recertifyResult->status <= 2);
            FUZZ_CHECK(textSize(response.recertifyResult->reasonFailure) <= limit);
            FUZZ_CHECK(textSize(response.recertifyResult->newCertificatePem) <= limit);
        }
        break;
    }
    case 11: {
        C::ns1__getNewCertificateResponse response;
        // The call goes through the second proxy, but over the same context, so the transport
        // attached above supplies its answer too.
        rc = call<C::ns1__getNewCertificate>(certificate.soap, response, [&](auto *q, auto &r) { return certificate.getNewCertificate(q, r); });
        if (rc == SOAP_OK && response.recertCertificateDto)
            FUZZ_CHECK(response.recertCertificateDto->certificatePem.size() <= limit);
        break;
    }
    default: {
        C::ns1__getNewCertificateByPublicKeyResponse response;
        rc = call<C::ns1__getNewCertificateByPublicKey>(certificate.soap, response, [&](auto *q, auto &r) { return certificate.getNewCertificateByPublicKey(q, r); });
        if (rc == SOAP_OK && response.recertCertificateDto)
            FUZZ_CHECK(response.recertCertificateDto->sn.size() <= limit);
        break;
    }
    }
    // Any other error code is an accepted outcome, as arbitrary octets seldom form a valid answer.
    // The fault is read through the first proxy even when the certificate service was called,
    // because the context is shared. Both texts may be null.
    if (rc == SOAP_FAULT) {
        const char *text = recert.soap_fault_string();
        FUZZ_CHECK(!text || std::char_traits<char>::length(text) <= limit);
        const char *detail = recert.soap_fault_detail();
        FUZZ_CHECK(!detail || std::char_traits<char>::length(detail) <= limit);
    }
    // Frees what gSOAP allocated on the context while reading. It has to follow the last use of
    // the fault texts; the responses, whose pointers lead to such data, have already gone out of
    // scope with their cases.
    recert.destroy();
    return 0;
}
