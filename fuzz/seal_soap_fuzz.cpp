// Responses of the remote seal service from outside, read by each receive
// operation of the proxy over a memory transport. The first byte picks the
// operation, the rest is the HTTP response. Every read ends with a result
// code; what it yields stays within the input.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "SealServiceSignServiceSoapBindingProxy.h"
#include "fuzz_support.h"
#include "src/remote/sealservice/sealserviceconfig.h"
#include "src/remote/soapruntime.h"

using namespace SealService;

namespace {

// Runs one receive operation, passed as a member pointer, into a fresh Response and returns its
// gSOAP code. The check has to run in here because the Response is a local that ends with the
// call.
template <class Response>
int receive(SignServiceSoapBindingProxy &proxy, int (SignServiceSoapBindingProxy::*recv)(Response &),
            const std::function<void(const Response &)> &check = nullptr) {
    Response response;
    const int code = (proxy.*recv)(response);
    // After an error the Response may be only partly filled, so it is inspected on SOAP_OK alone.
    // An omitted check is an empty std::function, which tests false.
    if (code == SOAP_OK && check) check(response);
    return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // At least the selector byte is needed, since data[0] is read and size - 1 would wrap at zero.
    // A single byte is accepted and gives an empty response.
    if (size < 1 || size > 65536) return 0;
    // Built on the first input that gets this far and reused for later ones; each run applies it
    // to its own proxy.
    static const SealServiceConfig config("ns.example", "seal.example");
    struct soap *soap = soap_new();
    {
        // The inner block ends the transport and the proxy, in that order, before soap_free
        // releases the context both work on.
        SignServiceSoapBindingProxy proxy(soap);
        config.apply(proxy);
        remote::SoapMemoryTransport transport(std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
        transport.attach(soap);
        // The response holds size - 1 bytes, so "below limit" means no longer than the response:
        // 101 input bytes leave 100, and a length of 100 still passes.
        const std::size_t limit = size;
        int code = SOAP_OK;
        // Remainders 0 to 6 have their own case and 7 falls to default, so a first byte of 15
        // picks the usage period update.
        switch (data[0] % 8) {
        case 0:
            code = receive<ns1__CSSignDigestResponse>(proxy, &SignServiceSoapBindingProxy::recv_CSSignDigest,
                                                      [&](const ns1__CSSignDigestResponse &r) {
                                                          if (r.return_)
                                                              FUZZ_CHECK(r.return_->__size >= 0 &&
                                                                         static_cast<std::size_t>(r.return_->__size) < limit);
                                                      });
            break;
        case 1:
            code = receive<ns1__CSCreateSignSessionResponse>(
                proxy, &SignServiceSoapBindingProxy::recv_CSCreateSignSession,
                [&](const ns1__CSCreateSignSessionResponse &r) {
                    if (r.return_ && r.return_->sessionId) FUZZ_CHECK(r.return_->sessionId->size() < limit);
                });
            break;
        case 2:
            code = receive<ns1__CSGetKeysInformationResponse>(
                proxy, &SignServiceSoapBindingProxy::recv_CSGetKeysInformation,
                [&](const ns1__CSGetKeysInformationResponse &r) {
                    FUZZ_CHECK(r.return_.size() < limit);
                    for (const ns1__keyInformation *k : r.return_)
                        if (k && k->status) FUZZ_CHECK(*k->status == ns1__keyStatus__Loaded || *k->status == ns1__keyStatus__Unloaded);
                });
            break;
        case 3:
            code = receive<ns1__CSGetChallengeResponse>(proxy, &SignServiceSoapBindingProxy::recv_CSGetChallenge);
            break;
        case 4:
            code = receive<ns1__CSCloseSignSessionResponse>(proxy, &SignServiceSoapBindingProxy::recv_CSCloseSignSession);
            break;
        case 5:
            code = receive<ns1__CSCloneSignSessionResponse>(proxy, &SignServiceSoapBindingProxy::recv_CSCloneSignSession);
            break;
        case 6:
            code = receive<ns1__CSUnloadSealKeyResponse>(proxy, &SignServiceSoapBindingProxy::recv_CSUnloadSealKey);
            break;
        default:
            code = receive<ns1__CSUpdateSealKeyUsagePeriodResponse>(
                proxy, &SignServiceSoapBindingProxy::recv_CSUpdateSealKeyUsagePeriod);
            break;
        }
        // The detail belongs to the context, so it is measured before destroy() releases the
        // deserialized data. A fault without a detail gives null.
        if (code == SOAP_FAULT) {
            if (const char *detail = proxy.soap_fault_detail()) FUZZ_CHECK(std::strlen(detail) < limit);
        }
        proxy.destroy();
    }
    soap_free(soap);
    return 0;
}
