// CAdES attribute values and revocation references from outside: what reads
// must write back (as kept, or as DER that reads again to the same octets),
// a copy must write the same octets, and the hash selectors name an
// alternative.

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "fuzz_support.h"
#include "libcms/cadesattrs.h"
#include "libcms/cadesrefs.h"

namespace {

using fuzz::Bytes;

template <class T>
std::unique_ptr<ASNobject> make() {
    return std::make_unique<T>();
}

using Maker = std::unique_ptr<ASNobject> (*)();

// The order of the kind octet of the seed corpus.
const Maker kKinds[] = {
    make<OtherHashAlgAndValue>,        make<OtherCertID>,      make<SigPolicyQualifierInfo>,
    make<SignaturePolicyId>,           make<CommitmentTypeQualifier>, make<CommitmentTypeIndication>,
    make<RC2CBCParameter>,             make<CrlIdentifier>,    make<CrlValidatedID>,
    make<CrlListID>,                   make<OcspIdentifier>,   make<OcspResponsesID>,
    make<OcspListID>,                  make<CrlOcspRef>,       make<ASNsequenceList<CrlOcspRef>>,
    make<ASNsequenceList<OtherCertID>>,
};

bool namesAlternative(OtherHash &hash) {
    const int index = hash.chosenIndex();
    return index == 0 || index == 1;
}

void inspect(ASNobject &object) {
    if (auto *id = dynamic_cast<OtherCertID *>(&object)) FUZZ_CHECK(namesAlternative(id->otherCertHash));
    if (auto *id = dynamic_cast<CrlValidatedID *>(&object)) FUZZ_CHECK(namesAlternative(id->crlHash));
    if (auto *id = dynamic_cast<OcspResponsesID *>(&object)) {
        FUZZ_CHECK(!id->ocspRepHashPresent || namesAlternative(id->ocspRepHash));
    }
    if (auto *ref = dynamic_cast<CrlOcspRef *>(&object)) FUZZ_CHECK(!ref->otherRevPresent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Maker maker = kKinds[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kKinds) - 1)];
    const fuzz::ReadMode mode = fuzz::readModeOf(input.ConsumeIntegral<std::uint8_t>());
    const Bytes body = input.ConsumeRemainingBytes<std::uint8_t>();
    fuzz::checkWholeRead(maker, body, mode, inspect);
    return 0;
}
