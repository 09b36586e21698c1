#include "csp/entry/cspcardkey.h"

#include <ctime>

#include "csp/device/csptrace.h"
#include "csp/entry/cspkeyparams.h"
#include "csp/entry/cspnames.h"
#include "libx509/rsaprvkey.h"
#include "libx509/rsapukey.h"

namespace csp {

using namespace orvalis::platform;

CardNames::CardNames(CSPcontext &context) : slot(context.slot()) {
    const char *name = context.hasContainer() ? context.getContainer().getName() : nullptr;
    container = name != nullptr ? name : context.getContainerName();
    const char *label = context.hasContainer() ? context.getContainer().getTokenLabel() : nullptr;
    token = label != nullptr ? label : "";
    reader = context.getReaderName();
}

bool findOldCardKey(CspFrame &frame, CSPcontext &context, ALG_ID alg, const char *keyTypeName, OldCardKey &old) {
    old.policy = getCspSettings().getCreateKeyBehaviour();
    if (old.policy & 0x10) old.policy = 0x10;
    else if (old.policy & 0x20) old.policy = 0x20;
    else if (old.policy & 0x40) old.policy = 0x40;
    else old.policy = 0x10;
    CK_OBJECT_HANDLE handle = 0;
    if (!context.getContainerKey(handle, alg, nullptr, true)) {
        const DWORD e = getCspLastError();
        if (e != NTE_NO_KEY) {
            frame.failKept("Error: %d (0x%08x): Failed to get info about keys and certs from container: %s",
                           static_cast<int>(e), e, lastErrorText(static_cast<long>(e)).c_str());
            return false;
        }
        handle = 0;
    }
    CspKeyEntry *entry = context.hasContainer() ? context.getContainer().findEntryForKeySpec(alg) : nullptr;
    old.exists = handle != 0;
    old.shared = entry != nullptr && entry->getKind() == kEntryBoth;
    if (!old.exists) return true;
    if (old.policy == 0x40) {
        frame.fail(NTE_EXISTS, "NTE_EXISTS - %s key already exists in container %s", keyTypeName,
                   CardNames(context).container.c_str());
        return false;
    }
    // The key that serves both types keeps serving the other one.
    if (old.policy == 0x10 && !old.shared) {
        old.privateKey = handle;
        if (entry != nullptr) {
            old.publicKey = entry->getPublicKeyHandle();
            old.certificate = entry->getCertificateHandle();
        }
    }
    return true;
}

void splitSharedEntry(CSPcontext &context, const OldCardKey &old) {
    if (!old.shared) return;
    CspContainerInfo &c = context.getContainer();
    CspKeyEntry *shared = c.findEntry(kEntryBoth);
    if (shared == nullptr) return;
    CspKeyEntry *exchange = c.findEntry(kEntryExchange);
    if (exchange == nullptr || exchange == shared) {
        // Without an exchange entry the second slot becomes it.
        if (shared == &c.secondEntry) {
            c.firstEntry = c.secondEntry;
            c.flags |= kContainerHasFirstEntry;
            shared = &c.firstEntry;
        }
        exchange = &c.secondEntry;
        c.flags |= kContainerHasSecondEntry;
    }
    *exchange = *shared;
    exchange->setKind(kEntryExchange);
    shared->setKind(kEntrySignature);
}

void destroyOldCardKey(CspFrame &frame, CSPcontext &context, const OldCardKey &old) {
    if (context.slot() < 0) return;
    PKCS11Device &device = getPkcs11Device();
    const auto i = static_cast<std::uint32_t>(context.slot());
    const CardNames names(context);
    const struct {
        CK_OBJECT_HANDLE handle;
        const char *what;
    } objects[] = {{old.certificate, "certificate"}, {old.publicKey, "public key"}, {old.privateKey, "private key"}};
    for (const auto &o : objects) {
        if (o.handle == 0) continue;
        if (device.destroyObject(i, o.handle) != kP11Ok)
            logMessage(kCspWarn, frame.function,
                       "Container %s: Failed to delete old %s for imported private key from card %s in slot %d (%s), "
                       "PKCS#11 error: %s (0x%08lx)",
                       names.container.c_str(), o.what, names.token.c_str(), names.slot, names.reader.c_str(),
                       device.getErrorText(kP11Failed), static_cast<unsigned long>(device.getLastRv()));
    }
}

bool judgeExportable(CspFrame &frame, bool asked, bool &exportable) {
    exportable = false;
    if (!asked) return true;
    switch (getCspSettings().getExportableFlagBehaviour()) {
    case 1:
        frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS - can't allow for CRYPT_EXPORTABLE flag due to settings");
        return false;
    case 2: exportable = true; return true;
    default: return true;
    }
}

const std::int64_t *keyStartDate(std::int64_t &storage, bool &longForm) {
    const std::uint32_t setting = getCspSettings().getAddKeyStartDate();
    longForm = setting >= 2;
    if (setting == 0) return nullptr;
    storage = static_cast<std::int64_t>(std::time(nullptr));
    return &storage;
}

namespace {

// The big-endian magnitude of an integer of the private key.
void valueOf(ASNinteger &n, const std::uint8_t *&p, std::size_t &length) {
    p = n.valueData();
    length = n.length > 0 ? static_cast<std::size_t>(n.length) : 0;
}

BOOL failWithNames(CspFrame &frame, const CardNames &names, const char *what) {
    PKCS11Device &device = getPkcs11Device();
    const DWORD e = getCspLastError();
    return frame.failKept("Container %s: %s from card %s in slot %d (%s), System error: %s (%d, 0x%08lx)PKCS#11 error: "
                          "%s (0x%08lx)",
                          names.container.c_str(), what, names.token.c_str(), names.slot, names.reader.c_str(),
                          lastErrorText(static_cast<long>(e)).c_str(), static_cast<int>(e),
                          static_cast<unsigned long>(e), device.getErrorText(kP11Failed),
                          static_cast<unsigned long>(device.getLastRv()));
}

}  // namespace

bool writeSoftwareKeyToCard(CspFrame &frame, CSPcontext &context, CSPkey &key, const OldCardKey &old,
                            const CardKeyWrite &how) {
    PKCS11Device &device = getPkcs11Device();
    const CardNames names(context);
    if (context.slot() < 0) return frame.fail(NTE_FAIL, "NTE_FAIL: no active slot !!!");
    const auto slot = static_cast<std::uint32_t>(context.slot());
    RSAPrivateKey &k = key.privateKey;
    RSAPublicKey pub;
    if (!k.getPublicKey(pub) || !key.publicKeyInfo.setRSAKey(pub)) return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY");
    std::uint8_t id[20];
    if (keyIdentifierOf(key.publicKeyInfo, id, 1) != 20) return frame.fail(NTE_BAD_KEY, "NTE_BAD_KEY");
    PKCS11Device::RsaPrivateValues v;
    valueOf(k.modulus, v.modulus, v.modulusLength);
    valueOf(k.publicExponent, v.publicExponent, v.publicExponentLength);
    valueOf(k.privateExponent, v.privateExponent, v.privateExponentLength);
    valueOf(k.prime1, v.prime1, v.prime1Length);
    valueOf(k.prime2, v.prime2, v.prime2Length);
    valueOf(k.exponent1, v.exponent1, v.exponent1Length);
    valueOf(k.exponent2, v.exponent2, v.exponent2Length);
    valueOf(k.coefficient, v.coefficient, v.coefficientLength);
    if (how.generated)
        logMessage(kLogDebug, frame.function, "Container %s: importing generated private %s key (%d bits) to card on slot %d",
                   names.container.c_str(), key.getAlgIdName(), k.getModulusBits(), names.slot);
    const char *label = names.container.c_str();
    CK_OBJECT_HANDLE handle = 0;
    const int created = device.createRsaPrivateKey(slot, handle, v, 1, 1, label, id, sizeof id, nullptr, 0,
                                                   how.exportable ? 1 : 0, 1, 1, how.startDate, nullptr, how.longForm);
    if (created != kP11Ok) {
        if (created == kP11Failed && device.getLastRv() == CKR_TEMPLATE_INCONSISTENT)
            return frame.fail(NTE_BAD_ALGID, how.generated
                                                 ? "NTE_BAD_ALGID: Karta nie umożliwia utworzenia klucza prywatnego"
                                                 : "NTE_BAD_ALGID: Karta nie umożliwia utworzenia klucza prywatnego "
                                                   "(CKR_TEMPLATE_INCONSISTENT)");
        if (how.generated)
            return frame.fail(NTE_FAIL, "NTE_FAIL: Error creating RSA private key: %s", device.getErrorText(created));
        return frame.fail(NTE_FAIL, "NTE_FAIL: %s", device.getErrorText(created));
    }
    key.cardKeyHandle = handle;
    splitSharedEntry(context, old);
    if (!context.readPrivateKeyInfo(handle, key.getAlgId()))
        return failWithNames(frame, names, "failed to read information about new private key");
    CK_OBJECT_HANDLE publicHandle = 0;
    if (device.createRsaPublicKey(slot, publicHandle, v.modulus, v.modulusLength, v.publicExponent,
                                  v.publicExponentLength, 1, 1, label, id, sizeof id, nullptr, 0, how.startDate, nullptr,
                                  how.longForm) != kP11Ok) {
        if (how.generated)
            logMessage(kLogWarn, frame.function,
                       "Failed to create public key for imported private key form card %s in slot %d (%s), PKCS#11 "
                       "error: %s (0x%08lx)",
                       names.token.c_str(), names.slot, names.reader.c_str(), device.getErrorText(kP11Failed),
                       static_cast<unsigned long>(device.getLastRv()));
        else
            logMessage(kLogWarn, frame.function,
                       "Container %s: Failed to create public key for imported private key from card %s in slot %d "
                       "(%s), PKCS#11 error: %s (0x%08lx)",
                       names.container.c_str(), names.token.c_str(), names.slot, names.reader.c_str(),
                       device.getErrorText(kP11Failed), static_cast<unsigned long>(device.getLastRv()));
    } else if (!context.readPublicKeyInfo(publicHandle, key.getAlgId())) {
        if (!how.generated) return failWithNames(frame, names, "failed to read information about new public key");
        const DWORD e = getCspLastError();
        logMessage(kLogWarn, frame.function,
                   "Container %s: failed to read information about new public key from card %s in slot %d (%s), "
                   "System error: %s (%d, 0x%08lx)PKCS#11 error: %s (0x%08lx)",
                   names.container.c_str(), names.token.c_str(), names.slot, names.reader.c_str(),
                   lastErrorText(static_cast<long>(e)).c_str(), static_cast<int>(e), static_cast<unsigned long>(e),
                   device.getErrorText(kP11Failed), static_cast<unsigned long>(device.getLastRv()));
    }
    if (!context.saveContainer(false))
        return failWithNames(frame, names, "failed to update information about keys on card");
    return true;
}

bool importPrivateKeyToCard(CspFrame &frame, CSPcontext &context, CSPkey &key, std::uint32_t bits,
                            bool exportableAsked) {
    bool exportable = false;
    if (!judgeExportable(frame, exportableAsked, exportable)) return false;
    PKCS11Device &device = getPkcs11Device();
    RsaMechanismInfo info;
    if (context.slot() < 0 ||
        device.getRsaMechanismInfo(static_cast<std::uint32_t>(context.slot()), info) != kP11Ok)
        return frame.fail(NTE_FAIL, "NTE_FAIL - get RSA mechanism info failed: %s", device.getErrorText(kP11Failed));
    if (info.maxKeyBits == 0)
        return frame.fail(NTE_BAD_ALGID, "NTE_BAD_ALGID - get RSA mechanism info: RSA is not supported");
    if (bits < info.minKeyBits || bits > info.maxKeyBits || bits % 64 != 0)
        return frame.fail(NTE_BAD_LEN, "NTE_BAD_LEN - key length invalid or unsupported (%d)", static_cast<int>(bits));
    OldCardKey old;
    if (!findOldCardKey(frame, context, key.getAlgId(), key.getAlgIdName(), old)) return false;
    CardKeyWrite how;
    how.exportable = exportable;
    std::int64_t date = 0;
    how.startDate = keyStartDate(date, how.longForm);
    if (!writeSoftwareKeyToCard(frame, context, key, old, how)) return false;
    key.setExportable(exportable);
    destroyOldCardKey(frame, context, old);
    logMessage(kLogInfo, frame.function, "key successfully imported to card");
    return true;
}

}  // namespace csp
