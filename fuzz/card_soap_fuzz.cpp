// The card service's answers from outside, read as its proxy reads them.
// The first byte picks the reader: the answer to checkAdminPinAvailable or
// to getAdminPin (the rest is the HTTP answer, given over a memory
// transport; a Fault's detail is read too), or the fault detail alone (the
// rest is the detail's text). What is read must lie within the input.

#include <cstddef>
#include <cstdint>
#include <string>

#include "card_service_fuzz.h"
#include "fuzz_support.h"
#include "src/remote/cardservice/cardfaultdetail.h"
#include "src/remote/soapruntime.h"

using namespace CardService;

namespace {

std::size_t textSize(const std::string *text) { return text ? text->size() : 0; }

void checkDetail(struct soap *owner, const char *detailXml, std::size_t inputSize) {
    ns1__WSRecertException *detail = nullptr;
    const int rc = readRecertException(owner, detailXml, detail);
    FUZZ_CHECK((rc == SOAP_OK) == (detail != nullptr));
    if (!detail) return;
    FUZZ_CHECK(textSize(detail->message) <= inputSize);
    if (const ns1__problem *problem = detail->problem) {
        FUZZ_CHECK(textSize(problem->detail) <= inputSize);
        FUZZ_CHECK(problem->stackTrace.size() + problem->violations.size() + problem->errors.size() <= inputSize);
        for (const ns1__violation *violation : problem->violations)
            FUZZ_CHECK(!violation || textSize(violation->message) <= inputSize);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (!CardServiceFuzzInput::accepted(size)) return 0;
    CardServiceFuzzInput fuzz(data, size);
    const std::string &input = fuzz.input;
    CardEndpointSoapBindingProxy &proxy = fuzz.proxy;

    if (fuzz.selector % 3 == 2) {
        checkDetail(proxy.soap, input.c_str(), input.size());
        return 0;
    }
    remote::SoapMemoryTransport transport(input);
    transport.attach(proxy.soap);
    int rc;
    if (fuzz.selector % 3 == 0) {
        ns1__checkAdminPinAvailable request;
        request.soap_default(proxy.soap);
        ns1__checkAdminPinAvailableResponse response;
        rc = proxy.checkAdminPinAvailable(&request, response);
    } else {
        ns1__getAdminPin request;
        request.soap_default(proxy.soap);
        ns1__getAdminPinResponse response;
        rc = proxy.getAdminPin(&request, response);
        if (rc == SOAP_OK && response.adminPinResponse)
            FUZZ_CHECK(response.adminPinResponse->adminPin.size() <= input.size());
    }
    if (rc == SOAP_FAULT) {
        const char *text = proxy.soap_fault_string();
        FUZZ_CHECK(!text || std::char_traits<char>::length(text) <= input.size());
        checkDetail(proxy.soap, proxy.soap_fault_detail(), input.size());
    }
    return 0;
}
