/*
 * Routes the key, certificate and option requests of a TLS session to one of two sources: the
 * engine context's managers or the key services taken from the configuration. The predicates
 * managerKeys, managerDecrypts and managerSessions choose the source from the client flag, the
 * device type and the presence of a decryption certificate. They are evaluated anew on each call,
 * so the choice follows the context's current settings. Calls that sign or decrypt through the key
 * manager pass through withManagerLengths, which bridges size_t and 32-bit lengths. Certificate
 * checks look first at the skip option, then at a configured verifier, then use the engine's own.
 */
#include "src/engine/tls_engineservices.h"

#include <memory>

#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/core/enginebuild.h"
#include "src/engine/keymanager.h"
#include "src/engine/msgprocessctx.h"
#include "src/engine/orvctx.h"
#include "src/validation/certificateverifier.h"
#include "src/validation/certpath.h"

namespace TLSAPI {

// In the initialisers the names in parentheses are the parameters, so the parameter `keys` is
// moved from. The engine stays a borrowed pointer, while the key services are co-owned.
TLSEngineServices::TLSEngineServices(ORVctx *engine, std::shared_ptr<TLSKeyServices> keys, bool client)
    : engine(engine), keys(std::move(keys)), client(client) {}

// A zero length is a parameter error, not an empty success. The upper bound keeps the later cast
// to 32 bits free of loss.
int TLSEngineServices::rbgFill(std::uint8_t *buffer, std::size_t length) {
    if (!buffer || length == 0 || length > 0x7FFFFFFF) return EORV_API_INV_PAR;
    // A missing seed is reported before anything is drawn; the manager's own "not initialised"
    // answer below maps to the same code.
    if (!engine->keyManager.rbgSeeded()) return EORV_SEED_NOT_PRES;
    const int drawn = engine->keyManager.rbgFill(buffer, static_cast<std::uint32_t>(length));
    if (drawn == EKM_DEVICE) return EORV_TRV;
    if (drawn == EKM_RBG_NOT_INITED) return EORV_SEED_NOT_PRES;
    // Other manager codes collapse into the internal error, so the caller sees engine result codes
    // and no EKM value.
    return drawn == EKM_OK ? ORV_OK : EORV_INTERNAL_ERROR;
}

bool TLSEngineServices::runsModuleBuild() const { return isModuleBuild(); }

std::string TLSEngineServices::resultText(int code) const {
    // A std::string must not be built from a null pointer, so a code without a text gives an empty
    // string.
    const char *text = orvErrorText(nullptr, code);
    return text ? text : "";
}

namespace {

// A size_t length as the key manager's; false above its range.
bool keyManagerLength(std::size_t length, std::int32_t &out) {
    // 2147483647 still passes; 2147483648 is refused here, because the cast below would make it
    // negative.
    if (length > 0x7FFFFFFF) return false;
    out = static_cast<std::int32_t>(length);
    return true;
}

// Runs a key-manager call with its 32-bit input and output lengths;
// `outLength` takes the length the call wrote.
template <typename Call>
int withManagerLengths(std::size_t length, std::size_t &outLength, Call &&call) {
    std::int32_t inLen = 0, outLen = 0;
    // Both lengths are converted before the call runs, so one out of range means the key manager
    // is not reached and `outLength` keeps its value.
    if (!keyManagerLength(length, inLen) || !keyManagerLength(outLength, outLen)) return EKM_BAD_PARAM;
    const int result = call(inLen, &outLen);
    // On failure the caller's length stays as it was, even if the call changed its own copy.
    if (result == EKM_OK) outLength = static_cast<std::size_t>(outLen);
    return result;
}

}  // namespace

// A server gets false whatever its device, so its signing stays with the configuration's services.
bool TLSEngineServices::managerKeys() const {
    const std::int32_t type = engine->cfgManager.getDevType();
    return client && type != KDEV_NOT_DEF && type != KDEV_MEMORY;
}

// The client flag plays no part here: a server may sign through `keys` and still decrypt through
// the key manager. A true result also guarantees that `encCert` is set, which the callers that
// dereference it rely on.
bool TLSEngineServices::managerDecrypts() const {
    const std::int32_t type = engine->cfgManager.getDevType();
    return (type == KDEV_KEY_FILE || type == KDEV_PKCS11) && engine->keyManager.encCert;
}

// For a key file the manager runs the sessions, yet the answer is false, since only PKCS#11 counts
// as a token.
bool TLSEngineServices::isTokenDevice() const {
    return managerSessions() ? engine->cfgManager.getDevType() == KDEV_PKCS11 : keys->isTokenDevice();
}

bool TLSEngineServices::keepSessionOpen() const {
    return managerSessions() ? engine->cfgManager.keepSessionOpen() : keys->keepSessionOpen();
}

// Makes the same managerSessions choice as forgetPinsAndCloseSession, so a session is closed on
// the side that opened it as long as the profile's device and certificates stay the same.
int TLSEngineServices::openSession(int purpose) {
    return managerSessions() ? engine->keyManager.openSession(static_cast<std::uint32_t>(purpose)) : keys->openSession(purpose);
}

void TLSEngineServices::forgetPinsAndCloseSession() {
    if (!managerSessions()) return keys->forgetPinsAndCloseSession();
    engine->keyManager.forgetPinsAndCloseSession();
}

bool TLSEngineServices::usesExternalPin() const {
    return managerSessions() ? engine->keyManager.usesExternalPin() : keys->usesExternalPin();
}

long TLSEngineServices::deviceLastError() const {
    return managerKeys() ? engine->trvErrorCode : keys->deviceLastError();
}

// An RSA signature is as long as the modulus, so the key's byte count is enough; without a
// certificate the answer is 0.
std::size_t TLSEngineServices::signingKeyLength() const {
    if (!managerKeys()) return keys->signingKeyLength();
    const std::shared_ptr<SignedCertificate> &certificate = engine->keyManager.sgnCert;
    if (!certificate) return 0;
    SubPubKeyInfo &key = certificate->tbsCertificate.subjectPublicKeyInfo;
    // The 9 extra bytes are 3 for the SEQUENCE header with a long-form length, and for each
    // INTEGER 2 of header and 1 leading zero. A 32-byte key gives 2 * 32 + 9 = 73.
    const auto bytes = static_cast<std::size_t>(key.getKeyBytes());
    // A DER SEQUENCE of two INTEGERs of up to the key's length each.
    return key.isEC() ? 2 * bytes + 9 : bytes;
}

SignedCertificate *TLSEngineServices::userSigningCertificate() {
    // The returned pointer stays owned by the key manager's shared pointer and is null when no
    // certificate is set.
    return managerKeys() ? engine->keyManager.sgnCert.get() : keys->userSigningCertificate();
}

int TLSEngineServices::createRawSignature(unsigned int flags, const std::uint8_t *data, std::size_t length,
                                          std::uint8_t *out, std::size_t &outLength, int hashAlgorithm) {
    if (!managerKeys()) return keys->createRawSignature(flags, data, length, out, outLength, hashAlgorithm);
    return withManagerLengths(length, outLength, [&](std::int32_t dataLen, std::int32_t *outLen) {
        return engine->keyManager.createRawSignature(flags, data, dataLen, out, outLen, hashAlgorithm);
    });
}

int TLSEngineServices::createMsgSignature(int scheme, const std::uint8_t *digest, std::size_t length,
                                          std::uint8_t *out, std::size_t &outLength, int hashAlgorithm) {
    if (!managerKeys()) return keys->createMsgSignature(scheme, digest, length, out, outLength, hashAlgorithm);
    return withManagerLengths(length, outLength, [&](std::int32_t digestLen, std::int32_t *outLen) {
        // The scheme is the mode of a pass that only signs.
        MsgProcessCtx pass;
        // The context is fresh for each signature, so nothing of an earlier message carries over.
        pass.processMode = static_cast<std::uint32_t>(scheme);
        return engine->keyManager.createMsgSignature(&pass, digest, digestLen, out, outLen, hashAlgorithm, nullptr);
    });
}

int TLSEngineServices::createECDSARawSignature(unsigned int flags, const std::uint8_t *data, std::size_t length,
                                               std::uint8_t *out, std::size_t &outLength, int hashAlgorithm) {
    if (!managerKeys()) return keys->createECDSARawSignature(flags, data, length, out, outLength, hashAlgorithm);
    return withManagerLengths(length, outLength, [&](std::int32_t dataLen, std::int32_t *outLen) {
        return engine->keyManager.createECDSARawSignature(flags, data, dataLen, out, outLen, hashAlgorithm);
    });
}

std::size_t TLSEngineServices::decryptionKeyLength() const {
    if (!managerDecrypts()) return keys->decryptionKeyLength();
    return static_cast<std::size_t>(engine->keyManager.encCert->tbsCertificate.subjectPublicKeyInfo.getKeyBytes());
}

SignedCertificate *TLSEngineServices::userDecryptionCertificate() {
    return managerDecrypts() ? engine->keyManager.encCert.get() : keys->userDecryptionCertificate();
}

int TLSEngineServices::decryptRaw(const std::uint8_t *in, std::size_t length, std::uint8_t *out,
                                  std::size_t &outLength) {
    if (!managerDecrypts()) return keys->decryptRaw(in, length, out, outLength);
    return withManagerLengths(length, outLength, [&](std::int32_t dataLen, std::int32_t *outLen) {
        return engine->keyManager.decryptRaw(in, dataLen, out, outLen);
    });
}

int TLSEngineServices::getIntOption(int option) const { return engine->cfgManager.getIntOption(option); }

int TLSEngineServices::buildPathForCertificate(const SignedCertificate &certificate,
                                               std::vector<SignedCertificate> &path) {
    if (skipCertificateChecks()) {
        path.assign(1, certificate);
        return PATH_BUILT;
    }
    // The managerDecrypts test must come first, because it ensures `encCert` is set before the
    // dereference. The comparison sends just that certificate to the manager; another certificate
    // of a server goes to `keys`.
    const bool managerCertificate =
        managerKeys() || (managerDecrypts() && certificate == *engine->keyManager.encCert);
    if (!managerCertificate) return keys->buildPathForCertificate(certificate, path);
    // The key manager's certificate: its path from the context's stores, trust
    // points, system roots and the network.
    path.clear();
    // The build works on a copy, so the caller's const certificate cannot be altered by it.
    SignedCertificate own(certificate);
    CertificatePath built;
    const int result = engine->certManager.buildPathForCertificate(built, own, CertificateManager::PATH_SIGNER,
                                                                   false, nullptr, true);
    // An issuer in no store and on no server: no path, as when none anchors.
    if (result == CertificateManager::kNotFound) return PATH_NONE;
    if (result != PATH_BUILT) return result;
    // `built` ends with this function, so the certificates are copied out in list order.
    for (ListPosition pos = built.GetHeadPosition(); pos;) path.push_back(built.GetNext(pos)->certificate);
    return PATH_BUILT;
}

void TLSEngineServices::verifyCertificate(const SignedCertificate &certificate,
                                          const std::vector<const SignedCertificate *> &carried, bool strict,
                                          bool optionSwitch, TLSCertificateVerdict &verdict) {
    if (skipCertificateChecks()) {
        verdict.status = TLSCertificateVerdict::VERIFIED;
        verdict.reason = 0;
        verdict.path.assign(1, certificate);
        return;
    }
    // A verifier brought by the configuration takes precedence over the engine's check.
    if (keys->hasCertificateVerifier())
        return keys->verifyCertificate(certificate, carried, strict, optionSwitch, verdict);
    verifyWithEngine(certificate, carried, strict, optionSwitch, verdict);
}

// The arguments arrive by position from verifyCertificate: its `strict` becomes `peerMode` and its
// `optionSwitch` becomes `strictPath`.
void TLSEngineServices::verifyWithEngine(const SignedCertificate &certificate,
                                         const std::vector<const SignedCertificate *> &carried, bool peerMode,
                                         bool strictPath, TLSCertificateVerdict &verdict) {
    // The verdict starts as "cannot verify" with an empty path, so an exception in the verifier
    // cannot leave an older verdict standing.
    verdict.status = TLSCertificateVerdict::CANNOT_VERIFY;
    verdict.reason = 0;
    verdict.path.clear();
    CertificateVerifier verifier(engine);
    verifier.peerCertificateMode = peerMode;
    verifier.strictPathOption = strictPath;
    // As a signature's own certificates: in the verifier's store, which path
    // building and checking consult for this verification only.
    for (const SignedCertificate *other : carried)
        if (other) verifier.store.add(std::make_shared<SignedCertificate>(*other));
    SignedCertificate checked(certificate);
    CertInfo info;
    verifier.verifyCertificate(&info, &checked, nullptr, nullptr);
    verdict.status = info.status;
    verdict.reason = info.reason;
    for (ListPosition pos = info.path.GetHeadPosition(); pos;) verdict.path.push_back(info.path.GetNext(pos)->certificate);
}

// `errorText` is written only for results above WORV_GENERIC_WARNING; for others it keeps its old
// content, so callers must judge by the returned code.
int TLSEngineServices::storeFetchedCertsAndCrls(std::string &errorText) {
    const int result = engine->storeFetchedCertsAndCrls();
    if (result > WORV_GENERIC_WARNING) {
        const char *text = orvErrorText(engine, result);
        errorText = text ? text : "";
    }
    return result;
}

}  // namespace TLSAPI
