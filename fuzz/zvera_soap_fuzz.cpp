// The device-activation and key services' answers from outside, read as the
// configuration program's proxies read them, both on one context as the
// service managers prepare theirs (non-strict reading). The first byte picks
// the operation; the rest is the HTTP answer, given over a memory transport
// (a Fault's detail is read too, and its server errors scanned). What is
// read must lie within the input.

#include <cstddef>
#include <cstdint>
#include <string>

// The environment's fault types first: the services' stubs leave them out.
#include "envH.h"

#include "ActivationServiceActivationEndpointSoapBindingProxy.h"
#include "KeysServiceKeyEndpointSoapBindingProxy.h"
#include "fuzz_support.h"
#include "src/orvalis-zVeraConfiguration/services/zveraserviceconfig.h"
#include "src/remote/servererrors.h"
#include "src/remote/soapruntime.h"

// gSOAP's runtime copies an element's id onto itself when a reference
// names an element of another type (soap_id_enter): ASan reports the
// overlap of the same bytes in place.
extern "C" const char *__asan_default_suppressions() { return "interceptor_via_fun:soap_id_enter\n"; }

namespace A = ActivationService;
namespace K = KeysService;

namespace {

std::size_t textSize(const std::string *text) { return text ? text->size() : 0; }

void checkDeviceId(const A::ns1__deviceIdDto *record, std::size_t limit) {
    if (!record) return;
    FUZZ_CHECK(record->status <= A::ns1__deviceIdStatus__INACTIVE);
    FUZZ_CHECK(record->id.size() + record->deviceName.size() + textSize(record->devId) +
                   textSize(record->description) <= limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1 || size > 65536) return 0;
    static const A::ActivationServiceConfig activationConfig("ns.zvera.fuzz");
    static const K::KeysServiceConfig keysConfig("ns.zvera.fuzz");
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::size_t limit = input.size();
    A::ActivationEndpointSoapBindingProxy activation;
    soap_set_imode(activation.soap, SOAP_IO_BUFFER | SOAP_C_UTFSTRING);
    K::KeyEndpointSoapBindingProxy keys(activation.soap);
    remote::SoapMemoryTransport transport(input);
    transport.attach(activation.soap);

    int rc = SOAP_OK;
    switch (data[0] % 5) {
    case 0: {
        activationConfig.apply(activation);
        std::string key = "K";
        A::ns1__createNewDeviceIdRequest request;
        request.soap_default(activation.soap);
        request.keyId = &key;
        A::ns1__createNewDeviceId call;
        call.soap_default(activation.soap);
        call.request = &request;
        A::ns1__createNewDeviceIdResponse response;
        rc = activation.createNewDeviceId(&call, response);
        if (rc == SOAP_OK && response.createDeviceIdResponse)
            FUZZ_CHECK(response.createDeviceIdResponse->deviceIdInternalId.size() <= limit);
        break;
    }
    case 1: {
        activationConfig.apply(activation);
        A::ns1__getDeviceIdByInternalId call;
        call.soap_default(activation.soap);
        A::ns1__getDeviceIdByInternalIdResponse response;
        rc = activation.getDeviceIdByInternalId(&call, response);
        if (rc == SOAP_OK) checkDeviceId(response.deviceIdDto, limit);
        break;
    }
    case 2: {
        activationConfig.apply(activation);
        A::ns1__inactivateDeviceIdByInternalId call;
        call.soap_default(activation.soap);
        A::ns1__inactivateDeviceIdByInternalIdResponse response;
        rc = activation.inactivateDeviceIdByInternalId(&call, response);
        if (rc == SOAP_OK) checkDeviceId(response.deviceIdDto, limit);
        break;
    }
    case 3: {
        keysConfig.apply(keys);
        K::ns1__getCertificateByKeyId call;
        call.soap_default(keys.soap);
        K::ns1__getCertificateByKeyIdResponse response;
        rc = keys.getCertificateByKeyId(&call, response);
        if (rc == SOAP_OK && response.certificateDto) {
            const K::ns1__certificateDto &record = *response.certificateDto;
            FUZZ_CHECK(record.certificatePem.size() + record.id.size() + record.serialNumberHex.size() +
                           textSize(record.subjectCN) <= limit);
        }
        break;
    }
    default: {
        keysConfig.apply(keys);
        K::ns1__getKeyId call;
        call.soap_default(keys.soap);
        K::ns1__getKeyIdResponse response;
        rc = keys.getKeyId(&call, response);
        if (rc == SOAP_OK && response.keyIdentifierResponse)
            FUZZ_CHECK(textSize(response.keyIdentifierResponse->keyId) <= limit);
        break;
    }
    }
    if (rc != SOAP_OK && activation.soap->fault) {
        const char *text = activation.soap_fault_string();
        FUZZ_CHECK(!text || std::char_traits<char>::length(text) <= limit);
        if (const char *detail = activation.soap_fault_detail()) {
            FUZZ_CHECK(std::char_traits<char>::length(detail) <= limit);
            for (const ServiceErrorEntry &error : parseServiceErrors(detail))
                FUZZ_CHECK(error.code.size() + error.message.size() <= limit);
        }
    }
    keys.destroy();
    activation.destroy();
    return 0;
}
