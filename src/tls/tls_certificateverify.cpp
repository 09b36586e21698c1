/*
 * Makes and checks the signature over the handshake transcript that proves possession of a
 * certificate's private key, and maps TLS hash bytes to the crypto library's hash types.
 * createSignature and verifySignature pick the signed input by version and suite: the stored
 * messages, one transcript digest, the TLS 1.3 signed content, or MD5 joined with SHA-1. The
 * transcript itself lives in TLSSecurityParameters, so both must run before this message is added
 * to it. Reading and writing share one wire format, and bodyLength must be refreshed through
 * updateLength after the signature changes.
 */
#include "src/tls/tls_certificateverify.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "labasic/laexception.h"
#include "libutils/src/vidid.h"
#include "src/tls/tls_ciphersuite.h"
#include "src/tls/tls_keyderivation.h"
#include "src/tls/tls_keyexchange.h"
#include "src/tls/tls_peercertificate.h"
#include "src/tls/tls_securityparameters.h"
#include "src/tls/tls_signature.h"

namespace TLSAPI {

namespace {

constexpr std::uint8_t SIGNATURE_RSA = 1;
constexpr std::uint8_t SIGNATURE_ECDSA = 3;
constexpr std::uint8_t SIGNATURE_PSS = 8;
constexpr std::size_t CONTENT_PREFIX = 64;

void failAlert(std::uint8_t &level, std::uint8_t &description, std::uint8_t code) {
    level = 2;
    description = code;
}

}  // namespace

// MD5 (byte 1) and SHA-224 (byte 3) fall into the default, so a caller that tests for 0 treats
// them like unknown bytes.
int hashTypeOfHashByteOrZero(std::uint8_t hash) {
    switch (hash) {
    case 2: return 1;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    default: return 0;
    }
}

int hashTypeOfHashByte(std::uint8_t hash) {
    const int hashType = hashTypeOfHashByteOrZero(hash);
    if (hashType == 0) throw std::out_of_range("invalid map<K, T> key");
    return hashType;
}

std::uint8_t hashByteOfHashType(int hashType) {
    switch (hashType) {
    case 1: return 2;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    default: return 0;
    }
}

// The caller provides the room: up to 64 bytes, for SHA-512. On a return of 0 nothing has been
// written to `out`.
std::size_t transcriptDigest(const TLSSecurityParameters &parameters, int hashType, std::uint8_t *out) {
    switch (hashType) {
    case 8: parameters.transcriptMd5(out); return 16;
    case 1: parameters.transcriptSha1(out); return 20;
    case 3: parameters.transcriptSha256(out); return 32;
    case 4: parameters.transcriptSha384(out); return 48;
    case 5: parameters.transcriptSha512(out); return 64;
    default: return 0;
    }
}

bool isSignableTls12(const SignatureAndHashAlgorithm &algorithm) {
    // The hash bytes 4 to 6 are SHA-256 to SHA-512. Hash 2 with RSA passes, hash 2 with ECDSA does
    // not, and a PSS pair (signature 8) is refused with each hash.
    const bool strong = algorithm.hash >= 4 && algorithm.hash <= 6;
    if (algorithm.signature == SIGNATURE_RSA) return strong || algorithm.hash == 2;
    return algorithm.signature == SIGNATURE_ECDSA && strong;
}

bool chooseSignatureAlgorithm(const std::vector<SignatureAndHashAlgorithm> &offered, std::uint8_t signature,
                              int hashType, SignatureAndHashAlgorithm &chosen) {
    // A hash type without a TLS byte gives hash 0 here, which isSignableTls12 refuses, so the
    // search goes on to the loop.
    const SignatureAndHashAlgorithm suitePair{hashByteOfHashType(hashType), signature};
    if (isSignableTls12(suitePair) && std::find(offered.begin(), offered.end(), suitePair) != offered.end()) {
        chosen = suitePair;
        return true;
    }
    // The peer's order decides. With signature 1, hash type 4 and the offer {4,3}, {4,1}, {6,1},
    // the suite pair {5,1} is missing and {4,1} is chosen. `chosen` stays untouched when nothing
    // fits.
    for (const SignatureAndHashAlgorithm &pair : offered) {
        if (pair.signature == signature && isSignableTls12(pair)) {
            chosen = pair;
            return true;
        }
    }
    return false;
}

IOStatus signTls12Digest(TLSKeyServices *context, const SignatureAndHashAlgorithm &algorithm, int hashType,
                         const std::uint8_t *digest, std::size_t length, std::uint8_t *out, std::size_t *outLength,
                         std::string &errorText) {
    const bool ecdsa = algorithm.signature == SIGNATURE_ECDSA;
    // The key kind follows the pair and not the suite, because a client certificate may be of
    // another kind than the suite's. On entry `outLength` holds the room in `out`, on return the
    // signature's length.
    const auto signer = TLSAsymmetricAlgorithm::ofKind(ecdsa ? 3 : 1, context);
    return ecdsa ? signer->sign(digest, length, hashType, out, outLength, errorText)
                 : signer->signPkcs1(hashType, digest, length, out, outLength, errorText);
}

// Keeps the pointer, not the value, so the version variable must outlive the message. A null
// pointer counts as a version before TLS 1.2.
CertificateVerifyMsg::CertificateVerifyMsg(const std::uint16_t *version) : HandshakeMsg(15), version(version) {
    updateLength();
}

// On IO_NEED_MORE_DATA `algorithm` and `signature` may already have changed, so their values count
// only after IO_OK. An empty signature is accepted here and refused later by verifySignature.
IOStatus readDigitallySigned(InputBuffer &in, bool withAlgorithm, SignatureAndHashAlgorithm &algorithm,
                             ByteVector &signature) {
    if (withAlgorithm) {
        std::uint8_t first = 0, second = 0;
        if (in.readByte(first) != IO_OK || in.readByte(second) != IO_OK) return IO_NEED_MORE_DATA;
        algorithm = SignatureAndHashAlgorithm::fromWire(first, second);
    }
    Uint16 length;
    if (in.readUint16(length) != IO_OK) return IO_NEED_MORE_DATA;
    signature.clear();
    if (in.readBytes(length.get(), signature) != IO_OK) return IO_NEED_MORE_DATA;
    return IO_OK;
}

void writeDigitallySigned(ByteVector &out, bool withAlgorithm, const SignatureAndHashAlgorithm &algorithm,
                          const ByteVector &signature) {
    if (withAlgorithm) algorithm.write(out);
    // The length field has 16 bits; signatures from createSignature fit, as they end at
    // MAX_SIGNATURE (0x8000).
    appendUint16(out, static_cast<std::uint16_t>(signature.size()));
    appendVector(out, signature);
}

IOStatus CertificateVerifyMsg::read(InputBuffer &in) {
    const IOStatus status = readDigitallySigned(in, hasAlgorithm(), algorithm, signature);
    if (status != IO_OK) return status;
    updateLength();
    return IO_OK;
}

void CertificateVerifyMsg::updateLength() {
    // A 256-byte signature gives 2 + 2 + 256 = 260 in TLS 1.2 and 258 in TLS 1.1. The result
    // depends on the version at the time of the call, so a later version change needs a new call.
    bodyLength.set(static_cast<std::uint32_t>((hasAlgorithm() ? 2 : 0) + 2 + signature.size()));
}

void CertificateVerifyMsg::writeBody(ByteVector &out) const {
    writeDigitallySigned(out, hasAlgorithm(), algorithm, signature);
}

// `len` is the transcript digest's length on entry and the new hash's length on return. `inOut`
// needs room for the larger of the two, since a 32-byte digest can be replaced by a 64-byte one.
void CertificateVerifyMsg::buildSignedContent(bool isClient, int hashType, std::uint8_t *inOut, std::size_t &len) {
    static const char SERVER_CONTEXT[] = "TLS 1.3, server CertificateVerify";
    static const char CLIENT_CONTEXT[] = "TLS 1.3, client CertificateVerify";
    ByteVector content(CONTENT_PREFIX, 0x20);
    const char *context = isClient ? CLIENT_CONTEXT : SERVER_CONTEXT;
    appendBytes(content, reinterpret_cast<const std::uint8_t *>(context), std::strlen(context));
    // The zero byte separates the context string from the digest. With a SHA-384 transcript the
    // content is 64 + 33 + 1 + 48 = 146 bytes.
    content.push_back(0);
    appendBytes(content, inOut, len);
    auto hash = TLSKeyDerivation::makeHashAlgorithm(hashType);
    try {
        hash->hash(content.data(), static_cast<unsigned int>(content.size()));
        len = hash->getHashOctets();
        hash->getHash(0, inOut);
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

bool CertificateVerifyMsg::createSignature(TLSCipherSuiteBase &suite, TLSSecurityParameters &parameters,
                                           std::uint8_t &alertLevel, std::uint8_t &alertDescription,
                                           std::string &errorText) {
    TLSSecretBytes buffer(MAX_SIGNATURE);
    // Passed to the signing call as the available room and overwritten with the length produced.
    std::size_t produced = buffer.size();
    std::uint8_t digest[64 + 64] = {};
    std::size_t digestLength = 0;
    IOStatus status = IO_INTERNAL_ERROR;
    // This suite code signs the stored handshake messages themselves, with hash type 0, instead of
    // a digest.
    if (suite.getCode() == 0xFF33) {
        ByteVector *messages = parameters.handshakeMessages.get();
        if (!messages || messages->empty()) {
            failAlert(alertLevel, alertDescription, 80);
            return false;
        }
        status = suite.sign(messages->data(), messages->size(), 0, buffer.data(), &produced, errorText);
        // The messages are dropped whether or not signing succeeded, so a second attempt would
        // find them empty and fail with alert 80.
        messages->clear();
    } else if (version && *version == 0x0303) {
        // Fills in the pair from the suite: hash type 3 with an RSA suite becomes {4, 1}.
        if (algorithm.signature == 0) {
            const std::uint8_t hashByte = hashByteOfHashType(suite.getHash());
            if (hashByte == 0) return false;
            algorithm = {hashByte, suiteSignatureAlgorithm(suite.getCode()) == 3 ? SIGNATURE_ECDSA : SIGNATURE_RSA};
        }
        if (!isSignableTls12(algorithm)) return false;
        const int hashType = hashTypeOfHashByte(algorithm.hash);
        digestLength = transcriptDigest(parameters, hashType, digest);
        status = signTls12Digest(suite.getContext(), algorithm, hashType, digest, digestLength, buffer.data(),
                                 &produced, errorText);
    } else if (isTls13()) {
        // Two hashes are in play: the suite's hash for the transcript and the algorithm's hash for
        // the signed content. They may differ, as with a SHA-384 suite and an ECDSA key signing
        // with SHA-256.
        const int hashType = suite.getHash();
        if (hashType != 3 && hashType != 4 && hashType != 5) return false;
        digestLength = transcriptDigest(parameters, hashType, digest);
        int signedHash = 0;
        try {
            signedHash = hashTypeOfHashByte(algorithm.hash);
            // The own side's context string goes in; verifySignature inverts this test because
            // there the peer is the signer.
            buildSignedContent(parameters.entity == TLS_ENTITY_CLIENT, signedHash, digest, digestLength);
        } catch (const std::exception &e) {
            errorText = e.what();
            failAlert(alertLevel, alertDescription, 80);
            return false;
        }
        if (algorithm.signature == SIGNATURE_ECDSA) {
            // The key kind comes from the chosen algorithm. setSignatureAlgo throws when the suite
            // already holds one.
            suite.setSignatureAlgo(3);
            status = suite.sign(digest, digestLength, signedHash, buffer.data(), &produced, errorText);
        } else if (algorithm.signature == SIGNATURE_PSS && algorithm.hash >= 4 && algorithm.hash <= 6) {
            suite.setSignatureAlgo(1);
            status = suite.signPss(signedHash, digest, digestLength, buffer.data(), &produced, errorText);
        } else {
            errorText = "CertificateVerifyMsg::createSignature. Nieznany/nieobsługiwany algorytm podpisu.";
            failAlert(alertLevel, alertDescription, 80);
            return false;
        }
    } else {
        // Before TLS 1.2 the signed data is the MD5 digest (16 bytes) followed by the SHA-1 digest
        // (20 bytes), 36 in all.
        parameters.transcriptMd5(digest);
        parameters.transcriptSha1(digest + 16);
        status = suite.sign(digest, 36, 0, buffer.data(), &produced, errorText);
    }
    if (status == IO_OK && produced <= buffer.size()) {
        signature.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(produced));
        updateLength();
        return true;
    }
    // For these two statuses errorText stays as the signing call left it.
    if (status != IO_INVALID_LENGTH && status != IO_INTERNAL_ERROR)
        errorText =
            "CertificateVerifyMsg::createSignature. cipherSuite->sign error IOStatus: " + std::to_string(status);
    failAlert(alertLevel, alertDescription, 80);
    return false;
}

bool CertificateVerifyMsg::verifySignature(TLSCipherSuiteBase &suite, const TLSPeerKey &peerKey,
                                           TLSSecurityParameters &parameters, std::uint8_t &alertLevel,
                                           std::uint8_t &alertDescription, std::string &errorText) {
    // Set before the checks, so the level is 2 after success as well; the return value tells
    // whether an alert is due.
    alertLevel = 2;
    if (signature.empty() || signature.size() > MAX_SIGNATURE) {
        alertDescription = 47;
        return false;
    }
    const bool tls13 = isTls13();
    if (hasAlgorithm()) {
        // Screens the pair before hashing, so that a peer's unsupported choice ends in
        // illegal_parameter (47) and not in the internal_error (80) of a failed digest. SHA-1
        // passes with RSA before TLS 1.3.
        const bool strong = (algorithm.signature == SIGNATURE_RSA || algorithm.signature == SIGNATURE_ECDSA ||
                             algorithm.signature == SIGNATURE_PSS) &&
                            algorithm.hash >= 4 && algorithm.hash <= 6;
        const bool sha1Rsa = !tls13 && algorithm.signature == SIGNATURE_RSA && algorithm.hash == 2;
        if (!strong && !sha1Rsa) {
            alertDescription = 47;
            errorText = "CertificateVerifyMsg::verifySignature. Serwer wysłał nieobsługiwany rodzaj podpisu.";
            return false;
        }
    }
    // The transcript hash, in TLS 1.3 inside the peer's signed content.
    std::uint8_t digest[64 + 64] = {};
    std::size_t digestLength = 0;
    int hashType = 0;
    // SHA-1 only for RSA keys.
    const auto signedDigest = [&](bool sha1Allowed) -> bool {
        try {
            // In TLS 1.3 hashType first names the transcript's hash and is then replaced by the
            // signature's, which is the one the verify calls below need.
            hashType = tls13 ? suite.getHash() : hashTypeOfHashByte(algorithm.hash);
            if (hashType != 3 && hashType != 4 && hashType != 5 && !(sha1Allowed && hashType == 1)) return false;
            digestLength = transcriptDigest(parameters, hashType, digest);
            if (tls13) {
                hashType = hashTypeOfHashByte(algorithm.hash);
                buildSignedContent(parameters.entity != TLS_ENTITY_CLIENT, hashType, digest, digestLength);
            }
            return true;
        } catch (const std::exception &e) {
            errorText = e.what();
            return false;
        }
    };
    IOStatus status = IO_INTERNAL_ERROR;
    const std::uint8_t *sig = signature.data();
    const std::size_t sigLength = signature.size();
    // The peer's key decides how its signature is checked: a TLS 1.2 client
    // certificate need not be of the suite's kind (RFC 5246 7.4.6).
    const auto verifier = TLSAsymmetricAlgorithm::ofKind(peerKey.type, suite.getContext());
    // A signature the crypto library refuses to take (longer than the key) does not verify.
    try {
        if (peerKey.type == TLSPeerKey::EC) {
            if (!signedDigest(false)) {
                alertDescription = 80;
                return false;
            }
            status = verifier->verify(peerKey.ec, hashType, digest, digestLength, sig, sigLength);
        } else if (suite.getCode() == 0xFF33) {
            ByteVector *messages = parameters.handshakeMessages.get();
            if (!messages || messages->empty()) {
                alertDescription = 80;
                return false;
            }
            status = suite.verify(peerKey.rsa, messages->data(), messages->size(), sig, sigLength);
            messages->clear();
        } else if (peerKey.type != TLSPeerKey::RSA || !hasAlgorithm()) {
            // The same 36 bytes as in createSignature, for versions that carry no algorithm pair.
            parameters.transcriptMd5(digest);
            parameters.transcriptSha1(digest + 16);
            status = suite.verify(peerKey.rsa, digest, 36, sig, sigLength);
        } else {
            if (!signedDigest(true)) {
                alertDescription = 80;
                return false;
            }
            status = algorithm.signature == SIGNATURE_PSS
                         ? verifier->verifyPss(peerKey.rsa, hashType, digest, digestLength, sig, sigLength)
                         : verifier->verifyPkcs1(peerKey.rsa, hashType, digest, digestLength, sig, sigLength);
        }
    } catch (const VididException &) {
        status = IO_VERIFY_FAILED;
    } catch (const LaException &) {
        status = IO_VERIFY_FAILED;
    }
    if (status == IO_OK) return true;
    // A signature that does not match is decrypt_error (51); other failures are reported as
    // internal_error (80).
    alertDescription = status == IO_VERIFY_FAILED ? 51 : 80;
    return false;
}

}  // namespace TLSAPI
