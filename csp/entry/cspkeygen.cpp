// CPGenKey and CPDeriveKey: RSA key pairs on the card or in software,
// session keys from the provider's random generator, and session keys
// derived from a hash value by the counter-chained derivation.

#include <cstring>
#include <new>
#include <strings.h>
#include <vector>

#include "cryptoapi/cspinterface.h"
#include "csp/device/csptrace.h"
#include "csp/entry/cspcardkey.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/csphash.h"
#include "csp/entry/cspkey.h"
#include "csp/entry/cspkeyparams.h"
#include "csp/entry/cspnames.h"
#include "labasic/lasecure.h"
#include "src/TokenDesk/seededrandom.h"

using namespace orvalis::platform;
using csp::CspFrame;
using csp::CSPcontext;
using csp::CSPhash;
using csp::CSPkey;

namespace {

// Makes new key objects for a provider context and returns them as handles: RSA pairs on the card
// or in memory, and symmetric keys drawn at random or computed from a hash. CPGenKey splits
// dwFlags into a size and flags, then routes to one of three generators; CPDeriveKey works in a
// single body and can also rekey an existing key. A new object sits in a NewKey until success, so
// an early return deletes it, and symmetric key bytes are built in KeyBytes, which wipes them. On
// the card path the old key is destroyed last, once the new one is stored.
constexpr DWORD kCryptExportable = 0x1, kCryptUserProtected = 0x2, kCryptCreateSalt = 0x4, kCryptUpdateKey = 0x8,
                kCryptNoSalt = 0x10, kCryptArchivable = 0x4000;
// Low-word flags that each entry point rejects. 0xBFE8 lets through 0x1, 0x2, 0x4, 0x10 and
// 0x4000, so CPGenKey refuses kCryptUpdateKey; 0xFFE0 lets through the five bits 0x1 to 0x10, so
// CPDeriveKey accepts kCryptUpdateKey but refuses kCryptArchivable. Supporting another flag means
// clearing its bit here first.
constexpr DWORD kGenKeyRefused = 0xBFE8, kDeriveKeyRefused = 0xFFE0;
constexpr DWORD kAtKeyExchange = 1, kAtSignature = 2;

// Gate for both entry points. An algorithm missing here ends in NTE_BAD_ALGID, unless CPGenKey has
// already recognised it as RSA, so a new cipher must be listed here as well as in the size rules.
bool isSymmetric(ALG_ID alg) {
    switch (alg) {
    case csp::kCalgDes: case csp::kCalgRc2: case csp::kCalg3Des: case csp::kCalg3Des112: case csp::kCalgAes128:
    case csp::kCalgAes192: case csp::kCalgAes256: case csp::kCalgAes: case csp::kCalgRc4: return true;
    default: return false;
    }
}

// Ciphers whose key bytes carry parity bits and can be weak; both key makers use this to decide
// whether to set parity and test the result.
bool isDesFamily(ALG_ID alg) { return alg == csp::kCalgDes || alg == csp::kCalg3Des || alg == csp::kCalg3Des112; }

// The size of a symmetric key in bits by the size rules (0: the default);
// 0 when the size is refused.
DWORD symmetricKeyBits(ALG_ID alg, DWORD asked) {
    // The bool argument selects whether parity bits are counted, so these two are the plain limits
    // a caller's size is measured against.
    const DWORD plainMin = csp::minKeyBits(alg, false), plainMax = csp::maxKeyBits(alg, false);
    if (asked == 0) return csp::defaultKeyBits(alg, true);
    // Equal limits mean a fixed-size cipher. The caller may name the size with or without parity,
    // and both give the size with parity, because that is what the buffer must hold. With 56 plain
    // and 64 with parity, asking for 56 or 64 returns 64, while 60 returns 0.
    if (plainMin == plainMax) {
        const DWORD withParity = csp::maxKeyBits(alg, true);
        return asked == plainMin || asked == withParity ? withParity : 0;
    }
    return asked >= plainMin && asked <= plainMax ? asked : 0;
}

// The step of card key sizes by the token's model.
DWORD keySizeStep(const std::string &model) {
    // Matches a case-insensitive prefix of the model text, so trailing characters after the name
    // do not matter. The result is the divisor that requested sizes must meet and defaults are
    // rounded to.
    if (strncasecmp(model.c_str(), "CosmopolIC", 10) == 0 || strncasecmp(model.c_str(), "ClassIC", 7) == 0)
        return 256;
    if (strncasecmp(model.c_str(), "SetCOS 4.4.1", 12) == 0) return 128;
    return 64;
}

// A wiped buffer for key bytes.
class KeyBytes {
public:
    explicit KeyBytes(std::size_t n) : bytes(n, 0) {}
    // The vector is sized once in the constructor and not grown by the code here, so the wipe
    // covers the one buffer that held the key. The empty test avoids passing a null pointer for a
    // zero size.
    ~KeyBytes() {
        if (!bytes.empty()) laSecureZero(bytes.data(), bytes.size());
    }
    std::uint8_t *data() { return bytes.data(); }
    std::size_t size() const { return bytes.size(); }
    std::vector<std::uint8_t> bytes;
};

// Owns a new key until it is handed out.
struct NewKey {
    // Null when nothing was allocated or after release(); deleting null is harmless. Pass this
    // struct by reference, since a copy would delete the same key twice.
    CSPkey *key = nullptr;
    ~NewKey() { delete key; }
    CSPkey *release() {
        CSPkey *k = key;
        key = nullptr;
        return k;
    }
};

// Point of no return for a new key: ownership leaves the NewKey and passes to the handle. Call it
// after the last step that can fail, because the destructor no longer cleans up afterwards.
BOOL keyGenerated(CspFrame &frame, NewKey &made, HCRYPTKEY *phKey) {
    CSPkey *k = made.release();
    *phKey = reinterpret_cast<HCRYPTKEY>(k);
    return frame.ok("Key successfully generated: #%d (%p), algid: %s (0x%08x)", static_cast<int>(k->serial),
                    static_cast<void *>(k), k->getAlgIdName(), k->getAlgId());
}

// The old objects by policy gone, the new card key handed out.
BOOL handOut(CspFrame &frame, CSPcontext &context, const csp::OldCardKey &old, NewKey &made, HCRYPTKEY *phKey) {
    // Destroying the old key comes after generation and saving have succeeded, so a failure before
    // this point does not reach the deletion and cost the user the previous key.
    csp::destroyOldCardKey(frame, context, old);
    return keyGenerated(frame, made, phKey);
}

// Fills the given object with a pair and turns its status into a provider error: a refused length
// becomes NTE_BAD_LEN, other failures NTE_FAIL. Shared by session pairs and by card pairs that are
// generated in memory first.
bool generateInSoftware(CspFrame &frame, CSPkey &key, DWORD bits) {
    const int status = key.generateRsaKeyPair(bits);
    if (status == csp::kKeyBadLength) return frame.fail(NTE_BAD_LEN, "NTE_BAD_LEN");
    if (status != csp::kKeyOk) return frame.fail(NTE_FAIL, "NTE_FAIL");
    csp::logMessage(csp::kLogInfo, frame.function, "key successfully generated in memory");
    return true;
}

// A key pair held in software only (a session pair).
BOOL generateSessionPair(CspFrame &frame, CSPcontext &context, ALG_ID alg, DWORD bits, DWORD flags, HCRYPTKEY *phKey) {
    NewKey made;
    made.key = new (std::nothrow) CSPkey(&context, alg);
    if (made.key == nullptr) return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY");
    made.key->setArchivable((flags & kCryptArchivable) != 0);
    made.key->setExportable((flags & kCryptExportable) != 0);
    made.key->setUserProtected((flags & kCryptUserProtected) != 0);
    made.key->setSoftwareKey(true);
    // A size of 0 means the caller named none, and 1024 is used. A failure returns with the object
    // still in made, which deletes it.
    if (!generateInSoftware(frame, *made.key, bits != 0 ? bits : 1024)) return FALSE;
    return keyGenerated(frame, made, phKey);
}

// Card key pair of CPGenKey; *phKey set on success.
BOOL generateCardKeyPair(CspFrame &frame, CSPcontext &context, ALG_ID asked, DWORD bits, DWORD flags,
                         HCRYPTKEY *phKey) {
    csp::PKCS11Device &device = csp::getPkcs11Device();
    bool exportable = false;
    // The caller's export flag is a request; judgeExportable gives the verdict in exportable, and
    // the code below uses that verdict, not the flag.
    if (!csp::judgeExportable(frame, (flags & kCryptExportable) != 0, exportable)) return FALSE;
    if (context.slot() < 0) return frame.fail(NTE_FAIL, "NTE_FAIL");
    const auto slot = static_cast<std::uint32_t>(context.slot());
    csp::RsaMechanismInfo info;
    if (device.getRsaMechanismInfo(slot, info) != csp::kP11Ok) return frame.fail(NTE_FAIL, "NTE_FAIL");
    if (info.maxKeyBits == 0) return frame.fail(NTE_BAD_ALGID, "NTE_BAD_ALGID");
    const DWORD step = keySizeStep(context.getTokenModel());
    if (bits != 0) {
        // An explicit size is refused rather than adjusted: it must lie within the token's limits
        // and be a multiple of the step. With a step of 256, 1024 passes the step test and 1100
        // does not.
        if (bits < info.minKeyBits || bits > info.maxKeyBits || bits % step != 0)
            return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER");
    } else {
        bits = csp::defaultKeyBits(asked, false);
        // A default size is adjusted instead of refused: first clamped to the token's limits, then
        // rounded up to the step. For example 1000 with a step of 64 gives (1000 + 63) / 64 * 64 =
        // 1024.
        if (bits < info.minKeyBits) bits = info.minKeyBits;
        if (bits > info.maxKeyBits) bits = info.maxKeyBits;
        bits = (bits + step - 1) / step * step;
    }
    // An archivable key is made in software even if the token can generate pairs itself, as is a
    // key for a token without that ability. Both then go through the import path.
    const bool onCard = info.keyPairGen != 0 && !(flags & kCryptArchivable);
    // Callers may pass a key spec or an algorithm id; from here on the pair has one of two RSA
    // algorithm ids, which also picks the container entry.
    const ALG_ID alg = asked == kAtKeyExchange || asked == csp::kCalgRsaKeyx ? csp::kCalgRsaKeyx : csp::kCalgRsaSign;
    // Login comes after the parameter and mechanism checks, so a request that fails them does not
    // ask for a PIN. The last argument carries the user protection flag.
    if (!context.logIn("Po podaniu PIN-u aplikacja wygeneruje nową parę kluczy na karcie.", nullptr,
                       (flags & kCryptUserProtected) != 0))
        return frame.failKept("Login failed, lastError: 0x%08x", csp::getCspLastError());
    csp::OldCardKey old;
    // The old key is looked up before anything is created. The result is needed by the import or
    // the entry split, and again by handOut at the end.
    if (!csp::findOldCardKey(frame, context, alg, csp::keySpecName(asked), old)) return FALSE;

    NewKey made;
    made.key = new (std::nothrow) CSPkey(&context, alg);
    if (made.key == nullptr) return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY");
    CSPkey &key = *made.key;
    key.setArchivable((flags & kCryptArchivable) != 0);
    key.setExportable(exportable);
    key.setUserProtected((flags & kCryptUserProtected) != 0);
    const csp::CardNames names(context);
    // A random identifier for the new card objects, needed because the public key does not exist
    // yet. After generation on the card it is replaced by one computed from the public key, if the
    // card allows the change.
    std::uint8_t id[20] = {};
    if (!context.genRandom(id, sizeof id)) return frame.fail(NTE_FAIL, "NTE_FAIL");
    // Declared at this level so that a startDate pointing into dateStorage stays valid for both
    // the import and the on-card call.
    std::int64_t dateStorage = 0;
    bool longForm = false;
    const std::int64_t *startDate = csp::keyStartDate(dateStorage, longForm);
    if (!onCard) {
        // Generated in software and imported: the key object keeps the pair.
        if (!generateInSoftware(frame, key, bits)) return FALSE;
        csp::CardKeyWrite how;
        how.exportable = exportable;
        how.startDate = startDate;
        how.longForm = longForm;
        how.generated = true;
        if (!csp::writeSoftwareKeyToCard(frame, context, key, old, how)) return FALSE;
        csp::logMessage(csp::kLogInfo, frame.function, "key successfully generated and imported");
        return handOut(frame, context, old, made, phKey);
    }

    csp::logMessage(csp::kLogDebug, frame.function, "Container %s: generating private %s key (%d bits) on card on slot %d",
                    names.container.c_str(), key.getAlgIdName(), static_cast<int>(bits), names.slot);
    // The public exponent as big-endian bytes: 01 00 01 is 65537.
    static const std::uint8_t kExponent[] = {1, 0, 1};
    // Stays 0 if no public key object is reported; the later steps on the public key test for that
    // and skip it.
    CK_OBJECT_HANDLE publicHandle = 0;
    if (device.generateKeyPair(slot, key.cardKeyHandle, publicHandle, bits, kExponent, sizeof kExponent, 1, 1,
                               names.container.c_str(), id, sizeof id, nullptr, 0, 1, exportable ? 1 : 0, 1, 1,
                               startDate, nullptr, longForm) != csp::kP11Ok)
        return frame.fail(NTE_FAIL, "NTE_FAIL");
    // Done once the card has made the pair, so a failed generation returns with the old entry not
    // yet split here.
    csp::splitSharedEntry(context, old);
    const auto failure = [&](const char *what) {
        // The error code is read first, before the text lookups and the formatting below could
        // change it.
        const DWORD e = csp::getCspLastError();
        return frame.failKept("Container %s: %s from card %s in slot %d (%s), System error: %s (%d, 0x%08lx)PKCS#11 "
                              "error: %s (0x%08lx)",
                              names.container.c_str(), what, names.token.c_str(), names.slot, names.reader.c_str(),
                              csp::lastErrorText(static_cast<long>(e)).c_str(), static_cast<int>(e),
                              static_cast<unsigned long>(e), device.getErrorText(csp::kP11Failed),
                              static_cast<unsigned long>(device.getLastRv()));
    };
    // This read must precede the entry lookup below, which expects to find the new key's
    // information in the container and treats a missing entry as an internal error.
    if (!context.readPrivateKeyInfo(key.cardKeyHandle, alg))
        return failure("failed to read information about generated private key");
    csp::CspKeyEntry *entry =
        context.getContainer().findEntry(alg == csp::kCalgRsaSign ? csp::kEntrySignature : csp::kEntryExchange);
    if (entry == nullptr)
        return frame.fail(NTE_FAIL, "NTE_FAIL: Container %s: internal error - no key information found",
                          names.container.c_str());
    // The private key stayed on the card, so the key object gets its public half from the
    // container entry.
    key.publicKeyInfo.assign(entry->publicKeyInfo);
    std::uint8_t keyId[20];
    // Replaces the random identifier with the 20-byte one computed from the public key, unless the
    // entry already has it. A result of another length leaves the random one in place.
    if (csp::keyIdentifierOf(key.publicKeyInfo, keyId, 1) == 20 &&
        entry->keyId != std::string(reinterpret_cast<char *>(keyId), 20)) {
        // The private key object is changed first, and the entry follows only if the card accepted
        // it, so the container does not record an identifier the card refused. A refusal is logged
        // and generation goes on with the old identifier.
        if (device.setAttributeValue(slot, key.cardKeyHandle, CKA_ID, keyId, 20) != csp::kP11Ok) {
            csp::logMessage(csp::kLogWarn, frame.function, "can't change private key identifier: %s",
                            device.getErrorText(csp::kP11Failed));
        } else {
            entry->setKeyId(std::string(reinterpret_cast<char *>(keyId), 20));
            if (publicHandle != 0) device.setAttributeValue(slot, publicHandle, CKA_ID, keyId, 20);
        }
    }
    // The pair is usable from the private key information read above, so trouble with the public
    // object is logged as a warning and does not fail the call.
    if (publicHandle != 0 && !context.readPublicKeyInfo(publicHandle, alg)) {
        const DWORD e = csp::getCspLastError();
        csp::logMessage(csp::kLogWarn, frame.function,
                        "Container %s: failed to read information about generated public key from card %s in slot %d "
                        "(%s) - ignoring error, System error: %s (%d, 0x%08lx)PKCS#11 error: %s (0x%08lx)",
                        names.container.c_str(), names.token.c_str(), names.slot, names.reader.c_str(),
                        csp::lastErrorText(static_cast<long>(e)).c_str(), static_cast<int>(e),
                        static_cast<unsigned long>(e), device.getErrorText(csp::kP11Failed),
                        static_cast<unsigned long>(device.getLastRv()));
    }
    // The container must be written before handOut: on failure the key object is deleted and
    // destroyOldCardKey is not reached.
    if (!context.saveContainer(false)) return failure("failed to update information about keys on card");
    csp::logMessage(csp::kLogInfo, frame.function, "key successfully generated");
    return handOut(frame, context, old, made, phKey);
}

// Session key of CPGenKey; *phKey set on success.
BOOL generateSessionKey(CspFrame &frame, CSPcontext &context, ALG_ID alg, DWORD bits, DWORD flags, HCRYPTKEY *phKey) {
    // The two salt flags contradict each other, so the pair is refused before anything is
    // allocated.
    if ((flags & kCryptCreateSalt) && (flags & kCryptNoSalt)) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
    bits = symmetricKeyBits(alg, bits);
    if (bits == 0) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER");
    KeyBytes value(bits / 8);
    NewKey made;
    made.key = new (std::nothrow) CSPkey(&context, 0);
    if (made.key == nullptr) return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY");
    made.key->setAlgId(alg);
    std::uint8_t seed[64];
    // If the context cannot supply random bytes, the fill below is called with a null seed of
    // length 0 instead of the unfilled array.
    const bool seeded = context.genRandom(seed, sizeof seed);
    for (;;) {
        if (!FillRandomFromSeed(value.data(), value.size(), seeded ? seed : nullptr, seeded ? sizeof seed : 0)) {
            laSecureZero(seed, sizeof seed);
            return frame.fail(NTE_FAIL, "NTE_FAIL");
        }
        // Ciphers outside the DES family leave after one draw. For DES keys the parity bits are
        // set before the weak key test, so the test sees the bytes that will be stored.
        if (!isDesFamily(alg)) break;
        csp::setOddParity(value.data(), value.size());
        // A weak block: the whole key is drawn again.
        if (!csp::isWeakDesKey(alg, value.data(), value.size())) break;
    }
    // The seed determines key material, so it is wiped here as well as on the failure return
    // inside the loop.
    laSecureZero(seed, sizeof seed);
    if (!made.key->setKeyValue(value.data(), value.size())) return frame.fail(NTE_FAIL, "NTE_FAIL");
    made.key->setArchivable((flags & kCryptArchivable) != 0);
    made.key->setExportable((flags & kCryptExportable) != 0);
    made.key->setUserProtected((flags & kCryptUserProtected) != 0);
    return keyGenerated(frame, made, phKey);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL CPGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags, HCRYPTKEY *phKey) {
    CspFrame frame("CPGenKey");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function, "hProv: %p (#%u), Algid: %s (0x%08x), dwFlags: 0x%08x, phKey: %p",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), csp::keySpecName(Algid), Algid,
                        dwFlags, static_cast<void *>(phKey));
        CSPcontext *context = CSPcontext::fromHandle(hProv);
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID");
        if (phKey == nullptr) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER");
        *phKey = 0;
        // The high word is the key size in bits and the low word the flags: 0x04000001 asks for
        // 1024 bits, exportable. A high word of 0 asks for the default size.
        const DWORD bits = dwFlags >> 16, flags = dwFlags & 0xFFFF;
        if (flags & kGenKeyRefused) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        if ((flags & kCryptUserProtected) && context->isVerifyContext())
            return frame.fail(NTE_PERM, "NTE_PERM: CRYPT_USER_PROTECTED flag for generated key specified in VERIFYCONTEXT");
        const bool keySpec = Algid == kAtKeyExchange || Algid == kAtSignature;
        const bool rsa = keySpec || Algid == csp::kCalgRsaKeyx || Algid == csp::kCalgRsaSign;
        if (!rsa && !isSymmetric(Algid)) return frame.fail(NTE_BAD_ALGID, "NTE_BAD_ALGID");
        if (!rsa) return generateSessionKey(frame, *context, Algid, bits, flags, phKey);

        // Key specs name the container's own pairs and are not turned into session pairs. RSA
        // algorithm ids can be, if the provider setting says so.
        const bool sessionPair = !keySpec && csp::getCspSettings().rsaCalgsKeysAreSessionKeys;
        if ((flags & kCryptUserProtected) && context->isSilent())
            return frame.fail(NTE_SILENT_CONTEXT, "NTE_SILENT_CONTEXT");
        if (context->isVerifyContext() || sessionPair) {
            // Reached with a key spec only in a verify context, because sessionPair is false for
            // key specs.
            if (keySpec)
                return frame.fail(NTE_PERM, "NTE_PERM: Attempt to generate %s key pair in CRYPT_VERIFY_CONTEXT",
                                  csp::keySpecName(Algid));
            // No token limits apply to a pair in memory, so fixed ones stand in: 1008 is accepted,
            // 1000 is refused because it is not a multiple of 16.
            if (bits != 0 && (bits < 384 || bits > 16384 || bits % 16 != 0))
                return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER");
            return generateSessionPair(frame, *context, Algid, bits, flags, phKey);
        }
        return generateCardKeyPair(frame, *context, Algid, bits, flags, phKey);
    });
}

__attribute__((visibility("default"))) BOOL CPDeriveKey(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hHash,
                                                        DWORD dwFlags, HCRYPTKEY *phKey) {
    CspFrame frame("CPDeriveKey");
    return csp::runGuarded(frame, [&]() -> BOOL {
        csp::logMessage(csp::kCspStart, frame.function,
                        "hProv: %p (#%u), Algid: %s (0x%08x), hHash: %p (#%u), dwFlags: %08lx, phKey: %p",
                        reinterpret_cast<void *>(hProv), CSPcontext::numberOf(hProv), csp::keySpecName(Algid), Algid,
                        reinterpret_cast<void *>(hHash), CSPhash::getHashSerial(hHash),
                        static_cast<unsigned long>(dwFlags), static_cast<void *>(phKey));
        CSPcontext *context = CSPcontext::fromHandle(hProv);
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID: %p", reinterpret_cast<void *>(hProv));
        if (phKey == nullptr) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER: phKey = NULL");
        if (!CSPhash::isValidHashHandle(hHash)) return frame.fail(NTE_BAD_HASH, "NTE_BAD_HASH: hHash invalid");
        CSPhash &hash = *reinterpret_cast<CSPhash *>(hHash);
        csp::logMessage(csp::kLogInfo, frame.function, "hHash algo: %s (0x%08x)", csp::algIdName(hash.getAlgorithm()),
                        hash.getAlgorithm());
        // A hash that was neither started nor finished has no value to derive from. One still in
        // progress is accepted and finished further down.
        if (!hash.isStarted() && !hash.isFinished())
            return frame.fail(NTE_BAD_HASH_STATE, "NTE_BAD_HASH_STATE: hHash not inited nor finished");
        DWORD bits = dwFlags >> 16;
        const DWORD flags = dwFlags & 0xFFFF;
        if (flags & kDeriveKeyRefused) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        CSPkey *existing = nullptr;
        // With kCryptUpdateKey, *phKey is input as well as output and must hold a valid key
        // handle. It is therefore cleared only in the other branch.
        if (flags & kCryptUpdateKey) {
            if (!CSPkey::isValidKeyHandle(*phKey))
                return frame.fail(NTE_BAD_KEY,
                                  "NTE_BAD_KEY: CRYPT_UPDATE_KEY specified but *phKey doesn't specify valid key");
            existing = reinterpret_cast<CSPkey *>(*phKey);
        } else {
            *phKey = 0;
        }
        if (!isSymmetric(Algid)) return frame.fail(NTE_BAD_ALGID, "NTE_BAD_ALGID");
        if ((flags & kCryptCreateSalt) && (flags & kCryptNoSalt)) return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS");
        if (existing != nullptr) {
            if (existing->getAlgId() != Algid)
                return frame.fail(NTE_BAD_ALGID, "NTE_BAD_ALGID: algo not consistent with existing key");
            // An update may not change the size. A size of 0 takes over that of the existing key,
            // and the result still passes the size rules below.
            if (bits != 0 && bits != existing->getKeyBits())
                return frame.fail(ERROR_INVALID_PARAMETER,
                                  "ERROR_INVALID_PARAMETER: key length not consistent with existing key length");
            if (bits == 0) bits = existing->getKeyBits();
        }
        bits = symmetricKeyBits(Algid, bits);
        if (bits == 0) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER");
        KeyBytes derived(bits / 8);
        NewKey made;
        // Export and protection flags are applied to a new key only; an updated key keeps its own.
        if (existing == nullptr) {
            made.key = new (std::nothrow) CSPkey(context, 0);
            if (made.key == nullptr) return frame.fail(NTE_NO_MEMORY, "NTE_NO_MEMORY: cspKey = NULL");
            made.key->setAlgId(Algid);
            made.key->setExportable((flags & kCryptExportable) != 0);
            made.key->setUserProtected((flags & kCryptUserProtected) != 0);
        }
        CSPkey &key = existing != nullptr ? *existing : *made.key;
        // A lasting effect on the caller's hash: it is finished here even if a later step fails.
        if (!hash.isFinished()) hash.finish();
        const std::size_t h = hash.getValueLength();
        if (h == 0 || h > 64) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER");
        // T(1) = H(0 || V), T(k+1) = H(k || T(k)); the key is T(1) || T(2) ...
        std::uint8_t counter[4] = {0, 0, 0, 0};
        KeyBytes previous(h);
        std::memcpy(previous.data(), hash.getValue(), h);
        for (std::size_t filled = 0; filled < derived.size();) {
            // A separate hash object of the same algorithm computes each block, so the caller's
            // hash value is not disturbed.
            CSPhash block(nullptr, hash.getAlgorithm(), false);
            if (!block.init()) return frame.fail(NTE_FAIL, "NTE_FAIL");
            block.update(counter, sizeof counter);
            block.update(previous.data(), previous.size());
            block.finish();
            // The last block is cut to what is still missing. A 32-byte key from a 20-byte hash
            // takes 20 bytes of T(1) and 12 of T(2).
            const std::size_t n = std::min(block.getValueLength(), derived.size() - filled);
            // An empty block would leave filled unchanged and the loop would not end.
            if (block.getValueLength() == 0) return frame.fail(NTE_FAIL, "NTE_FAIL");
            std::memcpy(derived.data() + filled, block.getValue(), n);
            filled += n;
            // The counter is raised after use, so the first block hashes 00 00 00 00 and the
            // second 00 00 00 01.
            csp::incrementBigEndian(counter, sizeof counter);
            std::memcpy(previous.data(), block.getValue(), std::min(previous.size(), block.getValueLength()));
        }
        if (existing != nullptr) {
            // The XOR below indexes the old value by the derived length, so the two lengths must
            // match first.
            if (existing->getKeyValueLength() != derived.size())
                return frame.fail(ERROR_INVALID_PARAMETER,
                                  "ERROR_INVALID_PARAMETER: key length not consistent with existing key length");
            // An update mixes the derived bytes into the old value instead of replacing it: old 0F
            // and derived 5A store 55 before any parity change.
            for (std::size_t k = 0; k < derived.size(); ++k) derived.bytes[k] ^= existing->getKeyValue()[k];
        }
        if (isDesFamily(Algid)) {
            // Parity is set after the XOR, which can upset it: two bytes of odd parity combine to
            // even parity, as 01 and 02 give 03.
            csp::setOddParity(derived.data(), derived.size());
            // The derivation gives the same bytes again: a weak key cannot be
            // drawn anew, and the existing key keeps its value.
            if (csp::isWeakDesKey(Algid, derived.data(), derived.size()))
                return frame.fail(NTE_FAIL, "NTE_FAIL: derived key is a weak %s key", csp::algIdName(Algid));
        }
        // First write to the key's value. An existing key therefore keeps its old bytes through
        // the failures above.
        if (!key.setKeyValue(derived.data(), derived.size())) return frame.fail(NTE_FAIL, "NTE_FAIL");
        // A new key leaves its NewKey here. For an update made is empty, and the caller gets back
        // the handle it passed in.
        CSPkey *k = existing != nullptr ? existing : made.release();
        *phKey = reinterpret_cast<HCRYPTKEY>(k);
        return frame.ok("Key #%d (%p), algid: %s (0x%08x) successfully derived from hash #%d", static_cast<int>(k->serial),
                        static_cast<void *>(k), k->getAlgIdName(), k->getAlgId(), static_cast<int>(hash.number));
    });
}

}  // extern "C"
