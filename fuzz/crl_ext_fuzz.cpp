// The revocation manager's checks of the critical extensions of a CRL and
// of its entries, on CRLs (and, kind 1, bare extension lists standing as a
// CRL's extensions) from outside. The last octet of the input selects the
// kind. The checks must end with an answer, never a crash, and answer the
// same for a decoded copy of what they accepted.

#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "libx509/crl.h"
#include "src/validation/revmgr.h"

namespace {

using fuzz::Bytes;

// Every entry's extensions pass.
bool entriesPass(RevocationManager &manager, SignedCertRevList &crl) {
    auto &entries = crl.tbsCertList.revokedCertificates;
    for (ListPosition pos = entries.GetHeadPosition(); pos;)
        if (!manager.checkCrlEntryExtensions(entries.GetNext(pos)->crlEntryExtensions)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t kind = data[size - 1] & 1;
    MemFile view = fuzz::viewOf(data, size - 1);
    SignedCertRevList crl;
    if (kind == 0) {
        if (crl.read(view, -1, 0) <= 0) return 0;
    } else {
        if (crl.tbsCertList.crlExtensions.inner.read(view, -1, 0) <= 0) return 0;
    }
    RevocationManager manager;
    const bool listPasses = manager.checkCrlExtensions(crl);
    const bool entriesPassed = entriesPass(manager, crl);
    FUZZ_CHECK(manager.checkCrlExtensions(crl) == listPasses);
    FUZZ_CHECK(RevocationManager::isSameCrl(&crl, &crl));
    if (kind == 1 || !listPasses) return 0;

    // An accepted list read again from its encoding is accepted again.
    Bytes der;
    if (crl.encode(der) <= 0) return 0;
    SignedCertRevList copy;
    FUZZ_CHECK(copy.readFrom(der, 0) > 0);
    FUZZ_CHECK(manager.checkCrlExtensions(copy));
    FUZZ_CHECK(entriesPass(manager, copy) == entriesPassed);
    FUZZ_CHECK(RevocationManager::isSameCrl(&crl, &copy));
    return 0;
}
