// OCSP messages from outside: requests, their to-be-signed part, responses,
// basic responses (also read out of a response's octets), response data and
// single responses. What reads must write back (as kept, or as DER that
// reads again to the same octets); the copies by assign write the same octets;
// the signed part of a basic response can be digested.

#include <memory>

#include "fuzz_support.h"
#include "libasn/asnoids.h"
#include "libcms/ocspreq.h"
#include "libcms/ocspresp.h"

namespace {

using fuzz::Bytes;

using fuzz::make;
using fuzz::Maker;

const Maker kKinds[] = {
    make<OCSPRequest>,       make<TBSRequest>,   make<OCSPResponse>,
    make<BasicOCSPResponse>, make<ResponseData>, make<SingleResponse>,
};

// assign of the class itself gives an object that writes the same octets
// (a value copy: of a source that writes its kept octets only when they are
// DER, so only unkept sources in the definite form are compared).
template <class T>
void checkDeepCopy(T &source) {
    if (source.flags & ASN_FLAG_CONST) return;
    const Bytes der = fuzz::encodeChecked(source);
    if (fuzz::hasIndefiniteLength(der)) return;
    T copy;
    copy.assign(source);
    FUZZ_CHECK(fuzz::encodeChecked(copy) == der);
}

void inspect(ASNobject &object) {
    if (auto *basic = dynamic_cast<BasicOCSPResponse *>(&object)) {
        // A kept response is read again from its octets.
        BasicOCSPResponse copy;
        copy.assign(*basic);
        FUZZ_CHECK(fuzz::encodeChecked(copy) == fuzz::encodeChecked(*basic));
        FUZZ_CHECK(basic->getAlgorithmIdentifiers().size() == 1);
        FUZZ_CHECK(basic->signedDataDigest(3, false).size() == 32);
        return;
    }
    if (auto *data = dynamic_cast<ResponseData *>(&object)) {
        checkDeepCopy(*data);
        return;
    }
    if (auto *single = dynamic_cast<SingleResponse *>(&object)) {
        checkDeepCopy(*single);
        return;
    }
    auto *response = dynamic_cast<OCSPResponse *>(&object);
    if (!response || !response->responseBytesPresent) return;
    ResponseBytes &bytes = response->responseBytes.inner;
    if (bytes.responseType != oids::id_pkix_ocsp_basic) return;
    const Bytes basic(bytes.response.valueData(), bytes.response.valueData() + bytes.response.length);
    fuzz::checkWholeRead(make<BasicOCSPResponse>, basic, fuzz::ReadMode{}, inspect);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::checkOneKind(kKinds, data, size, inspect);
    return 0;
}
