// Card key objects of a provider context's container: entries read again
// from the card, and new key objects recorded in their entry.

#include "csp/device/csptrace.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspkey.h"

namespace csp {

using namespace orvalis::platform;

namespace {

bool isExchangeKeySpec(std::uint32_t keySpec) { return keySpec == 1 || keySpec == kCalgRsaKeyx; }

// Every field of the entry unset. The decoded members stay as they are
// (a certificate read in place cannot take another's value) but count for
// nothing without their presence bits.
void forgetEntry(CspKeyEntry &e) {
    e.flags = 0;
    e.kind = e.certificateState = 0;
    e.label.clear();
    e.keyId.clear();
    e.keyHash.clear();
    e.params.clear();
    e.attributes.clear();
    e.certLabel.clear();
    e.certId.clear();
    e.certHash.clear();
    e.privateKeyHandle = e.publicKeyHandle = e.certificateHandle = 0;
}

}  // namespace

void CSPcontext::refreshKeyEntry(CspKeyEntry &entry) {
    if (slot() < 0) return;
    PKCS11Device &device = getPkcs11Device();
    const auto i = static_cast<std::uint32_t>(slot());
    const std::uint32_t kind = entry.getKind();
    // Each completion reads the recorded object again, or finds it by the
    // entry's identifiers when the handle no longer names it.
    device.completePublicKeyEntry(i, container, kind);
    device.completePrivateKeyEntry(i, container, kind);
    if (entry.getCertificateState() != kCertNone) device.completeCertificateEntry(i, container, kind);
}

bool CSPcontext::readPrivateKeyInfo(CK_OBJECT_HANDLE handle, std::uint32_t keySpec) {
    const std::uint32_t kind = isExchangeKeySpec(keySpec) ? kEntryExchange : kEntrySignature;
    CspKeyEntry *entry = container.findEntry(kind);
    if (entry == nullptr) {
        // The first slot holds the signature key, the second the exchange key.
        const bool exchange = kind == kEntryExchange;
        entry = exchange ? &container.secondEntry : &container.firstEntry;
        container.flags |= exchange ? kContainerHasSecondEntry : kContainerHasFirstEntry;
    }
    // Nothing of an old key (its certificate hash, its public-key handle)
    // may stay with the new one.
    forgetEntry(*entry);
    entry->setKind(kind);
    entry->setCertificateState(kCertNone);
    const int result = slot() < 0 ? kP11BadIndex
                                  : getPkcs11Device().readPrivateKeyEntry(static_cast<std::uint32_t>(slot()), handle,
                                                                          container, kind);
    if (result != kP11Ok) {
        logMessage(kLogError, "CSPcontext::readPrivateKeyInfo",
                   "NTE_FAIL: container %s: Failed to read private key information (slot %d, %s)",
                   getContainerName(), slot(), getReaderName().c_str());
        setCspLastError(NTE_FAIL);
        return false;
    }
    entry->setPrivateKeyHandle(handle);
    return true;
}

bool CSPcontext::readPublicKeyInfo(CK_OBJECT_HANDLE handle, std::uint32_t keySpec) {
    const std::uint32_t kind = isExchangeKeySpec(keySpec) ? kEntryExchange : kEntrySignature;
    const int result = slot() < 0 ? kP11BadIndex
                                  : getPkcs11Device().readPublicKeyEntry(static_cast<std::uint32_t>(slot()), handle,
                                                                         container, kind);
    CspKeyEntry *entry = container.findEntry(kind);
    if (result != kP11Ok || entry == nullptr) {
        logMessage(kLogError, "CSPcontext::readPublicKeyInfo",
                   "NTE_FAIL: container %s: Failed to read public key information (slot %d, %s)",
                   getContainerName(), slot(), getReaderName().c_str());
        setCspLastError(NTE_FAIL);
        return false;
    }
    entry->setPublicKeyHandle(handle);
    return true;
}

}  // namespace csp
