// Revocation lists from outside: the whole list (DER or PEM, kept or
// re-encoded), its to-be-signed part, one entry, and the
// issuingDistributionPoint extension. What reads must write back (as kept,
// or as DER that reads again to the same octets); the entries of a list are
// there to walk whatever the read flags; the alternative-signature data of
// a list is a SEQUENCE (its DER without the signature).

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <stdexcept>

#include "fuzz_support.h"
#include "libx509/crl.h"

namespace {

using fuzz::Bytes;

// The version of a to-be-signed part fits 64 bits (a longer one is not
// written: std::overflow_error, as documented).
bool versionFits(TBSCertRevList &tbs) {
    try {
        tbs.version.toUint64();
        return true;
    } catch (const std::overflow_error &) {
        return false;
    }
}

TBSCertRevList *tbsOf(ASNobject &object) {
    if (auto *crl = dynamic_cast<SignedCertRevList *>(&object)) return &crl->tbsCertList;
    return dynamic_cast<TBSCertRevList *>(&object);
}

void inspect(ASNobject &object) {
    TBSCertRevList *tbs = tbsOf(object);
    if (!tbs) return;
    int count = 0;
    for (ListPosition pos = tbs->revokedCertificates.GetHeadPosition(); pos; ++count)
        fuzz::encodeChecked(*tbs->revokedCertificates.GetNext(pos));
    // A list without entries to walk has none in its encoding either (at
    // most a header and end-of-contents octets).
    if (count == 0 && tbs->revokedCertificatesPresent) FUZZ_CHECK(tbs->revokedCertificates.encodedLength() <= 4);

    auto *crl = dynamic_cast<SignedCertRevList *>(&object);
    if (!crl || !versionFits(*tbs)) return;
    // SEQUENCE { tbsCertList, signatureAlgorithm } of what was read.
    const Bytes alt = crl->getAltSignatureData();
    FUZZ_CHECK(!alt.empty() && alt[0] == 0x30);
}

using fuzz::make;
using fuzz::Maker;

const Maker kKinds[] = {
    make<SignedCertRevList>,
    make<TBSCertRevList>,
    make<CRLentry>,
    make<IssuingDistributionPoint>,
};

bool versionWritable(ASNobject &object) {
    TBSCertRevList *tbs = tbsOf(object);
    return !tbs || versionFits(*tbs);
}

// False for a value that writing refuses with ASNexception (a name of the
// distribution point whose text the string type does not allow).
bool writable(ASNobject &object) {
    try {
        ZeroFile sink;
        object.write(sink);
        return true;
    } catch (const ASNexception &) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const Maker maker = kKinds[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kKinds) - 1)];
    fuzz::ReadMode mode = fuzz::readModeOf(input.ConsumeIntegral<std::uint8_t>());
    const Bytes body = input.ConsumeRemainingBytes<std::uint8_t>();
    {
        auto probe = maker();
        MemFile view = fuzz::viewOf(body.data(), body.size());
        int r = 0;
        try {
            r = probe->read(view, -1, mode.readFlags);
        } catch (const std::overflow_error &) {
            return 0;
        }
        // Lists with a version beyond 64 bits are skipped: their write throws
        // std::overflow_error by design, not the exception checkWholeRead expects.
        if (r > 0 && !versionWritable(*probe)) return 0;
        // A list read from PEM text keeps no encoding whatever the flags.
        if (r > 0 && !(probe->flags & ASN_FLAG_CONST)) mode.readFlags = 0;
    }
    fuzz::checkWholeRead(maker, body, mode, inspect, writable);
    return 0;
}
