// Signed data from outside, read whole: ContentInfo<SignedData>, SignedData,
// the encapsulated ContentInfo and the CHOICEs of the certificate and CRL
// sets. What reads must write back (as kept, or as DER that reads again to
// the same octets); the certificates, CRLs and signer infos it holds encode
// on their own, and the received sets are written back as they came.

#include <memory>

#include "fuzz_support.h"
#include "libcms/cmschoices.h"
#include "libcms/continfo.h"
#include "libcms/sgndata.h"

namespace {

using fuzz::Bytes;

using fuzz::make;
using fuzz::Maker;

const Maker kKinds[] = {
    make<ContentInfo<SignedData>>, make<SignedData>,           make<ContentInfo<ASNoctstr>>,
    make<CertificateChoices>,      make<RevocationInfoChoice>,
};

template <class T>
void encodeElements(TypedPointerList<T> &list) {
    for (ListPosition pos = list.GetHeadPosition(); pos;) fuzz::encodeChecked(*list.GetNext(pos));
}

SignedData *signedDataOf(ASNobject &object) {
    if (auto *message = dynamic_cast<ContentInfo<SignedData> *>(&object))
        return message->contentPresent ? &message->content.inner : nullptr;
    return dynamic_cast<SignedData *>(&object);
}

void inspect(ASNobject &object) {
    SignedData *sd = signedDataOf(object);
    if (!sd) return;
    encodeElements(sd->certificates);
    encodeElements(sd->crls);
    encodeElements(sd->signerInfos);
    // Whatever the lists hold, a present set is written with its identifier.
    const Bytes encoding = fuzz::encodeChecked(*sd);
    FUZZ_CHECK(!encoding.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::checkOneKind(kKinds, data, size, inspect);
    return 0;
}
