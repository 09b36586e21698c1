// The reader of a signed renewal application.

#include "src/recert/manager/signedagreement.h"

#include <cstdint>

#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/recert/connector/connectorlog.h"

namespace {

// Path building off and certificates outside their validity accepted.
constexpr int kOptionNoPathChecks = 37;
// signedDigest skips attributes of other types without reading their text.
constexpr int kAttributeMessageDigest = 1;
// A bound on the attributes one signature may list.
constexpr int kAttributeLimit = 256;

// Releases the engine objects of one reading on every way out.
struct Held {
    // Both pointers start null, so a reading that stops early releases only what it had obtained
    // by then.
    ORVctx *clone = nullptr;
    MsgInfo *info = nullptr;
    ~Held() {
        // The message info was produced through the clone, so it is released while that context
        // still exists.
        if (info) orvDeleteObject(info);
        if (clone) orvDeinit(clone);
    }
};

// Hexadecimal digits in pairs, white space between them allowed.
bool decodeHex(const char *text, int length, QByteArray &out) {
    // The text "0A ff" gives the digits "0Aff" and so the two bytes 0A and FF.
    QByteArray digits;
    // The scan ends at `length` or at the first zero byte, whichever comes first.
    for (int i = 0; i < length && text[i]; ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
        digits.append(c);
    }
    // `QByteArray::fromHex` reports no error, so an empty text or an odd count such as "ABC" is
    // refused here. `out` is written only after these checks and keeps its old value on failure.
    if (digits.isEmpty() || digits.size() % 2) return false;
    out = QByteArray::fromHex(digits);
    return true;
}

// The message digest among the signed attributes; false on a failing call
// or a text that is not hexadecimal, true with `digest` unchanged without one.
bool signedDigest(SigInfo *signature, int languageIndex, QByteArray &digest) {
    int count = 0;
    if (orvGetSignatureSignedAttributesCount(signature, &count) != 0 || count < 0) return false;
    for (int j = 0; j < count && j < kAttributeLimit; ++j) {
        int type = 0;
        char *value = nullptr;
        int length = 0;
        if (orvGetSignatureSignedAttribute(signature, j, &type, languageIndex, &value, &length) != 0) continue;
        bool ok = true;
        // A digest attribute without a value is a failure, unlike a signature that lists no digest
        // at all.
        if (type == kAttributeMessageDigest) ok = value && decodeHex(value, length, digest);
        // The engine's buffer can go before the return because `digest` holds its own decoded
        // bytes.
        if (value) orvDeleteBuffer(value, length);
        // The first message digest decides the result, whether or not it could be decoded.
        if (type == kAttributeMessageDigest) return ok;
    }
    return true;
}

}  // namespace

// The verdict moves in stages: InternalError until the clone is ready, VerificationError while the
// message is examined, and Accepted only after the loop has passed each signature. An early return
// therefore carries the right verdict without setting it. The other fields are filled along the
// way, so a rejected document may leave some of them set; use them only with Accepted.
SignedAgreement readSignedAgreement(ORVctx *context, const QByteArray &pdf, int expectedCount, int languageIndex) {
    SignedAgreement out;
    out.expectedCount = expectedCount;
    Held held;
    // The option stays on the clone only: the caller's context keeps
    // checking the certificate paths of its TLS peers.
    if (!context || orvCloneCtx(context, &held.clone) > WORV_GENERIC_WARNING || !held.clone) return out;
    if (orvSetOption(held.clone, kOptionNoPathChecks, 1) != 0) return out;

    out.verdict = SignedAgreement::VerificationError;
    std::uint8_t *content = nullptr;
    int contentLength = 0;
    const int read = orvUnprotectMessageMem(held.clone, reinterpret_cast<const std::uint8_t *>(pdf.constData()),
                                            pdf.size(), &content, &contentLength, &held.info);
    // Only the signatures matter here, so the unwrapped content is released at once, even when the
    // call reported an error.
    if (content) orvDeleteBuffer(content, contentLength);
    if (read == WORV_GENERIC_WARNING || read > 3 || !held.info) {
        // WORV_GENERIC_WARNING ends the reading without a log entry; other failing results are
        // logged with their number and text.
        if (read != WORV_GENERIC_WARNING)
            recertlog::error("RecertificationManager::getAndVerifyAgreement(). orvUnprotectMessageMem: " +
                             std::to_string(read) + " " + (orvErrorText(held.clone, read) ? orvErrorText(held.clone, read) : ""));
        return out;
    }
    int type = 0;
    if (orvMsgType(held.info, &type) != 0 || type != 4) return out;
    int count = 0;
    if (orvGetMessageSignatureCount(held.info, &count) != 0) return out;
    // Two signatures where three are expected give WrongCount before any signature is looked at.
    if (count != expectedCount) {
        out.verdict = SignedAgreement::WrongCount;
        return out;
    }
    for (int i = 0; i < count; ++i) {
        SigInfo *signature = nullptr;
        int status = 0, second = 0, reason = 0;
        if (orvGetMessageSignature(held.info, i, &signature) != 0 ||
            orvSignatureStatus(signature, &status, &second, &reason) != 0)
            return out;
        // Status 4 is the only one that passes. The names cover 1 to 3, and another value is
        // logged as "?".
        if (status != 4) {
            static const char *const kNames[] = {"", "SGN_NOT_VER", "SGN_INV", "SGN_PART_OK"};
            recertlog::error(std::string("RecertificationManager::getAndVerifyAgreement(). ") +
                             (status >= 1 && status <= 3 ? kNames[status] : "?") + " reason: " + std::to_string(reason));
            return out;
        }
        // With three signatures the second one supplies the new key's identifier. With two, the
        // second is also the last and supplies only the digest.
        if (i == 0 || (i == 1 && count == 3)) {
            SignedCertificate *signer = nullptr;
            if (orvGetSenderCertificate(signature, &signer) != 0 || !signer) return out;
            if (i == 0) {
                std::vector<std::uint8_t> der;
                if (signer->encode(der) <= 0) return out;
                out.oldCertificateDer.assign(der.begin(), der.end());
            } else {
                std::uint8_t id[20];
                if (!signer->tbsCertificate.subjectPublicKeyInfo.getKeyIdentifier(id)) return out;
                // The identifier is binary and may contain zero bytes, so its length is passed
                // explicitly.
                out.newKeyId.assign(reinterpret_cast<const char *>(id), sizeof id);
            }
        }
        if (i == count - 1 && !signedDigest(signature, languageIndex, out.digest)) return out;
    }
    out.verdict = SignedAgreement::Accepted;
    return out;
}
