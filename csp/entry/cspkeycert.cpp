// KP_CERTIFICATE of a card key: the certificate its container entry holds,
// and a new certificate written to the card as an object of the key.

#include <cstring>
#include <vector>

#include "csp/device/cardcontainers.h"
#include "csp/device/csptrace.h"
#include "csp/entry/cspkeyparams.h"
#include "libx509/certificate.h"

namespace csp {

using namespace orvalis::platform;

namespace {

// Upper bound on the whole encoding, header included: setKeyCertificate passes it to derHeader as
// the available length, so a four-byte header leaves at most 32763 bytes of contents.
constexpr std::size_t kMaxCertificate = 32767;

// One DER header at `p` within `length` bytes: tag, header size and
// contents size; false when it does not fit.
bool derHeader(const std::uint8_t *p, std::size_t length, std::uint8_t &tag, std::size_t &header,
               std::size_t &contents) {
    // The tag and the first length byte must both be there before either is read.
    if (length < 2) return false;
    tag = p[0];
    // Low tag bits that are all ones mean the tag number goes on in further bytes, a form this
    // reader refuses.
    if ((tag & 0x1F) == 0x1F) return false;
    const std::uint8_t first = p[1];
    // Short form: the byte is the contents size itself, so 30 0A gives header 2 and contents 10.
    if (first < 0x80) {
        header = 2;
        contents = first;
    } else {
        const std::size_t octets = first & 0x7F;
        // 0x80 alone is the indefinite form, which DER forbids. The cap of four octets keeps the
        // sum below within 32 bits, and the last test makes sure those octets lie inside the
        // input.
        if (octets == 0 || octets > 4 || length < 2 + octets) return false;
        contents = 0;
        // The length octets are big-endian: 82 03 E8 has two of them and gives 0x03E8 = 1000
        // contents bytes after a header of 4.
        for (std::size_t k = 0; k < octets; ++k) contents = contents << 8 | p[2 + k];
        header = 2 + octets;
    }
    // The subtraction cannot wrap, because both branches have already established that the header
    // fits in `length`.
    return contents <= length - header;
}

// Prefers the loaded container's name and falls back to the name the context holds. Besides the
// messages, setKeyCertificate uses the result as a label for a certificate whose entry has none.
const char *containerNameOf(CSPcontext &context) {
    const char *name = context.hasContainer() ? context.getContainer().getName() : nullptr;
    return name != nullptr ? name : context.getContainerName();
}

}  // namespace

// Answers from the container entry already in memory where it can, and loads the key through the
// context only when that entry is missing or incomplete. On success `out` holds the encoded
// certificate; on failure frame.fail has already reported the error, so the caller just returns.
bool getKeyCertificate(CspFrame &frame, CSPcontext &context, CSPkey &key, std::vector<std::uint8_t> &out) {
    const char *name = key.getAlgIdName();
    if (!key.isRsaKey())
        return frame.fail(NTE_BAD_TYPE, "NTE_BAD_TYPE: key param KP_CERTIFICATE is invalid for key type %s", name);
    if (key.isSoftwareOrSessionKey())
        return frame.fail(NTE_PERM, "NTE_PERM: key param KP_CERTIFICATE is invalid for SESSION key type %s", name);
    // A lookup rather than a kept pointer, so that the entry can be fetched afresh after the
    // container has been loaded.
    auto entryOf = [&]() -> CspKeyEntry * {
        return context.hasContainer() ? context.getContainer().findEntryForKeySpec(key.getAlgId()) : nullptr;
    };
    CspKeyEntry *entry = entryOf();
    // Three cases need a load: no entry, an entry whose certificate state is not known yet, and
    // one marked present without the certificate itself. An entry known to have no certificate
    // skips the load and is refused by the last check.
    if (entry == nullptr || entry->getCertificateState() == kCertUnknown ||
        (entry->getCertificateState() == kCertPresent && !(entry->flags & kEntryHasCertificate))) {
        if (!context.loadKeyForKeyObject(key, true))
            return frame.fail(NTE_NO_KEY, "NTE_NO_KEY: Can't read key %s from container %s", name,
                              containerNameOf(context));
        entry = entryOf();
        if (entry != nullptr && entry->getCertificateState() != kCertPresent &&
            !(entry->flags & kEntryHasCertificate))
            return frame.fail(kScardNoSuchCertificate,
                              "SCARD_E_NO_SUCH_CERTIFICATE: No certificate matching %s key from container %s", name,
                              containerNameOf(context));
    }
    if (entry == nullptr)
        return frame.fail(NTE_NO_KEY, "NTE_NO_KEY: Can't find information about key: %s from container %s", name,
                          containerNameOf(context));
    // Stricter than the check after the load: state and flag must both be set, and encoding runs
    // only then. An encoding that yields nothing counts as no certificate.
    if (entry->getCertificateState() != kCertPresent || !(entry->flags & kEntryHasCertificate) ||
        entry->certificate.encode(out) < 1 || out.empty())
        return frame.fail(kScardNoSuchCertificate,
                          "SCARD_E_NO_SUCH_CERTIFICATE: No certificate matching %s key from container %s", name,
                          containerNameOf(context));
    if (getLogLevel() >= kLogInfo) {
        const int n = static_cast<int>(out.size());
        logMessageData(kLogInfo, frame.function, "KP_CERTIFICATE: (len: %d): %s", out.data(), &n);
    }
    return true;
}

// Null `data` means delete the certificate. The steps run in a fixed order: checks that need no
// card, login, finding the entry, writing the new object, destroying the old one, updating the
// entry, saving the container.
BOOL setKeyCertificate(CspFrame &frame, CSPcontext &context, CSPkey &key, const std::uint8_t *data) {
    const char *name = key.getAlgIdName();
    if (!key.isRsaKey())
        return frame.fail(NTE_BAD_TYPE, "NTE_BAD_TYPE: dwParam KP_CERTIFICATE is not supported for key type %s (0x%08x)",
                          name, key.getAlgId());
    if (context.isVerifyContext() || context.isDefaultContainerOptional())
        return frame.fail(NTE_PERM, "NTE_PERM: dwParam KP_CERTIFICATE is not supported for CRYPT_VERIFY_CONTEXT or "
                                    "CRYPT_DEFAULT_CONTAINER_OPTIONAL");
    if (key.isSoftwareOrSessionKey())
        return frame.fail(NTE_PERM, "NTE_PERM: dwParam KP_CERTIFICATE is not supported for session keys");

    // The new certificate: one DER SEQUENCE below 32 KiB that decodes whole.
    std::size_t derLength = 0, subjectLength = 0;
    // Stays null, with both lengths zero, when the call is a deletion; the write step is then
    // skipped.
    const std::uint8_t *subject = nullptr;
    SignedCertificate certificate;
    if (data != nullptr) {
        std::uint8_t tag = 0;
        std::size_t header = 0, contents = 0;
        // The header's own length octets are bounded before the contents are looked at.
        const bool outline = data[0] == 0x30 && derHeader(data, kMaxCertificate, tag, header, contents);
        // The caller passes no length, so the size comes from the DER header: header 4 and
        // contents 1000 make 1004. `data` must therefore point to as many bytes as its own header
        // announces.
        derLength = outline ? header + contents : 0;
        if (outline) subject = findCertificateSubject(data, derLength, subjectLength);
        // The decoded certificate is kept for the default-container rule near the end; the card
        // receives the caller's bytes.
        if (!outline || subject == nullptr || certificate.readFrom(data, static_cast<int>(derLength), 0) < 1)
            return frame.fail(NTE_BAD_DATA,
                              "NTE_BAD_DATA: dwParam KP_CERTIFICATE is not valid (invalid format or too long > 32kB)");
    }

    context.logIn("Po podaniu PIN-u aplikacja zaimportuje na kartę certyfikat klucza.");

    auto entryOf = [&]() -> CspKeyEntry * {
        return context.hasContainer() ? context.getContainer().findEntryForKeySpec(key.getAlgId()) : nullptr;
    };
    CspKeyEntry *entry = entryOf();
    // Unlike getKeyCertificate, an entry marked present without its certificate bytes is enough
    // here, since replacing it takes only the object handle.
    if (entry == nullptr || entry->getCertificateState() == kCertUnknown) {
        if (!context.loadKeyForKeyObject(key, true)) return frame.fail(NTE_NO_KEY, "NTE_NO_KEY");
        entry = entryOf();
    }
    if (entry == nullptr)
        return frame.fail(NTE_NO_KEY, "NTE_NO_KEY: Can't find information about key: %s from container %s", name,
                          containerNameOf(context));
    PKCS11Device &device = getPkcs11Device();
    const int slot = context.slot();
    const std::uint32_t kind = entry->getKind();
    // An old certificate known only by its hash in the list is looked up, so
    // that its object can go.
    if (entry->getCertificateState() == kCertPresent && entry->getCertificateHandle() == 0 && slot >= 0) {
        device.completeCertificateEntry(static_cast<std::uint32_t>(slot), context.getContainer(), kind);
        entry = entryOf();
        if (entry == nullptr)
            return frame.fail(NTE_NO_KEY, "NTE_NO_KEY: Can't find information about key: %s from container %s", name,
                              containerNameOf(context));
    }

    // A copy, because the entry takes the new certificate's handle below while the old handle is
    // still needed to destroy the old object.
    const CspKeyEntry old(*entry);
    const bool hadCertificate = old.getCertificateState() == kCertPresent;
    // Bit 0x20 of the import behaviour keeps the old certificate object on the card.
    bool destroyOld = hadCertificate && !(getCspSettings().getImportCertBehaviour() & 0x20);
    bool writeNew = data != nullptr;
    // When the same certificate is already stored, nothing is written and nothing destroyed. The
    // default rule and the save still run.
    if (hadCertificate && writeNew && (old.flags & kEntryHasCertificate)) {
        std::vector<std::uint8_t> stored;
        if (const_cast<CspKeyEntry &>(old).certificate.encode(stored) > 0 && stored.size() == derLength &&
            std::memcmp(stored.data(), data, derLength) == 0)
            destroyOld = writeNew = false;
    }

    if (writeNew) {
        const std::string label =
            (entry->flags & kEntryHasLabel) && !entry->label.empty() ? entry->label : containerNameOf(context);
        CK_OBJECT_HANDLE handle = 0;
        // Written before the old object is destroyed, so a failed write returns with the old
        // certificate still on the card and the entry unchanged. The key's ID goes with it and is
        // then recorded as the certificate's ID, which pairs the two.
        const int result = device.createCertificate(static_cast<std::uint32_t>(slot), handle, data, derLength, subject,
                                                    subjectLength, label.c_str(),
                                                    reinterpret_cast<const std::uint8_t *>(entry->keyId.data()),
                                                    entry->keyId.size(), nullptr, 0, nullptr, 0);
        if (result != kP11Ok)
            return frame.fail(NTE_FAIL, "NTE_FAIL: Failed to write key certificate on card for container %s: %s (%d)",
                              containerNameOf(context), device.getErrorText(result), result);
        entry->setCertificateDer(data, derLength);
        entry->setCertificateHandle(handle);
        entry->setCertId(entry->keyId);
        entry->setCertLabel(label);
        entry->setCertificateState(kCertPresent);
    }
    if (destroyOld) {
        // A zero handle means the object was never located. Neither this nor a failed deletion
        // stops the call; both are only logged.
        if (old.getCertificateHandle() != 0) {
            const int result = device.destroyObject(static_cast<std::uint32_t>(slot), old.getCertificateHandle());
            if (result != kP11Ok)
                logMessage(kCspWarn, frame.function,
                           "Failed to delete old key certificate from card for container %s: %s (%d)",
                           containerNameOf(context), device.getErrorText(result), result);
        } else {
            logMessage(kCspWarn, frame.function,
                       "Old key certificate from card for container %s was not deleted - no old certificate handle has "
                       "been read",
                       containerNameOf(context));
        }
    }
    if (data == nullptr) {
        // The entry forgets the certificate before the list is written.
        entry->certificate.clear();
        // Only the certificate's flags are cleared; others, such as kEntryHasLabel, keep their
        // value.
        entry->flags &= ~(kEntryHasCertificate | kEntryHasCertHash | kEntryHasCertLabel | kEntryHasCertId);
        entry->certHash.clear();
        entry->clearCertificateHandle();
        entry->setCertificateState(kCertNone);
    } else {
        // Rule 1 leaves the default container as it is, rule 2 makes this one the default, and any
        // other value lets the new certificate's logon usage decide, which can also take the
        // default mark away.
        switch (getCspSettings().getImportCertDefaultRule()) {
        case 1: break;
        case 2: context.getContainer().setDefault(true); break;
        default: context.getContainer().setDefault(hasLogonUsage(certificate)); break;
        }
    }
    // Saved last, so that what is stored reflects the handle, label and state set above.
    if (!context.saveContainer(false))
        return frame.fail(NTE_FAIL, "NTE_FAIL: Failed to update info about containers on card for container %s in slot %d",
                          containerNameOf(context), slot);
    return frame.ok("OK: dwParam KP_CERTIFICATE successfully written to card");
}

}  // namespace csp
