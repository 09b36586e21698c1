// EF(TokenInfo) from card data: whatever the tolerant reader takes writes
// DER that reads back to the same octets; the algorithm getters and the
// parameter decoding answer on whatever was read.

#include <memory>

#include "fuzz_support.h"
#include "libpkcs15/asnpkcs15tokeninfo.h"
#include "libx509/dhparams.h"

namespace {

using fuzz::Bytes;

void inspect(ASNobject &object) {
    auto &info = dynamic_cast<ASNPkcs15TokenInfo &>(object);
    for (ListPosition pos = info.supportedAlgorithms.GetHeadPosition(); pos;) {
        ASNPkcs15AlgorithmInfo *algorithm = info.supportedAlgorithms.GetNext(pos);
        algorithm->getAlgorithm();
        algorithm->getAlgRef();
        algorithm->supportedOperations.getValue();
        X942DomainParameters x942;
        algorithm->getParameters(x942);
        Pkcs3DHParameter dh;
        algorithm->getParameters(dh);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const fuzz::ReadMode mode = fuzz::readModeOf(data[size - 1]);
    const Bytes input(data, data + size - 1);
    fuzz::checkWholeRead([] { return std::make_unique<ASNPkcs15TokenInfo>(); }, input, mode, inspect);
    return 0;
}
