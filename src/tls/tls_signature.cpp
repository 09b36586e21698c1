/*
 * Signs and decrypts with the profile's private keys through the key services, and verifies peer
 * signatures with public keys handed in by the caller. Private key operations first check their
 * buffers against the key length and then run inside withKey, which opens and releases a token
 * session around them and turns the key manager's result into an IOStatus and, for signing, an
 * error text. Verification needs no session and does not touch the context. There, a library
 * exception becomes a VididException for RSA but a status for ECDSA, so callers of the RSA checks
 * must handle both.
 */
#include "src/tls/tls_signature.h"

#include <string>

#include "laasym/ladsasigformat.h"
#include "laasym/lageneraldsasig.h"
#include "laasym/larsakey.h"
#include "laasym/larsasigpkcspss.h"
#include "laasym/larsasigpkcsv15.h"
#include "laasym/rsaprimitive.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "libutils/src/vidid.h"
#include "src/tls/tls_keyexchange.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_secret.h"

namespace TLSAPI {

namespace {

// The result withKey starts with; it remains when the session could not be opened and the
// operation never ran.
constexpr int SESSION_FAILED = -1;

// `*outLength` is the capacity of `out` and must cover a full key length, even if the result turns
// out shorter. With a key length of 256, 36 input bytes and a capacity of 256 pass, while a
// capacity of 255 fails. A key length of 0 always fails, as the input must hold at least one byte.
bool lengthsFit(const std::uint8_t *data, std::size_t length, const std::uint8_t *out, const std::size_t *outLength,
                std::size_t keyLength) {
    return data && length && out && outLength && length <= keyLength && *outLength >= keyLength;
}

std::size_t hashLength(int hashAlgorithm) {
    switch (hashAlgorithm) {
    case LA_HASH_SHA1: return 20;
    case LA_HASH_SHA256: return 32;
    case LA_HASH_SHA384: return 48;
    case LA_HASH_SHA512: return 64;
    // No digest that reaches the comparison is empty, so 0 makes verifyPkcs1 and verifyPss refuse
    // an unknown hash.
    default: return 0;
    }
}

// The contents of the DER SEQUENCE of an ECDSA-Sig-Value, which must fill
// the signature; false for anything else.
bool sequenceContents(const std::uint8_t *der, std::size_t length, const std::uint8_t *&contents,
                      std::size_t &contentLength) {
    // For 30 06 02 01 05 02 01 07 the header is 2 and the body 6, which together make the 8 bytes
    // given; the contents then start at the first INTEGER.
    if (length < 2 || der[0] != 0x30) return false;
    std::size_t header = 2;
    std::size_t body = der[1];
    if (body == 0x81) {
        // DER demands the shortest length form, so 0x81 may only introduce lengths from 0x80 up.
        // One length byte is enough for P-521: two INTEGERs of at most 68 bytes each make a body
        // of 136, or 0x88.
        if (length < 3 || der[2] < 0x80) return false;
        body = der[2];
        header = 3;
    } else if (body > 0x80) {
        return false;
    }
    // Bytes missing from or left over after the SEQUENCE both make the signature invalid.
    if (header + body != length) return false;
    contents = der + header;
    contentLength = body;
    return true;
}

}  // namespace

// The algorithm keeps the plain context pointer and does not own it, so the key services must
// outlive the returned object.
std::shared_ptr<TLSAsymmetricAlgorithm> TLSAsymmetricAlgorithm::ofKind(std::uint8_t kind, TLSKeyServices *context) {
    if (kind == 1) return std::make_shared<TLSRsa>(context);
    if (kind == 3) return std::make_shared<TLSEcDsa>(context);
    return nullptr;
}

// Runs `call` at most once. Keys that are not on a token need no session, so for them the
// operation runs directly; for a token it runs only after openSession has returned 0.
template <class Call>
IOStatus TLSAsymmetricAlgorithm::withKey(int purpose, const char *prefix, const char *operation,
                                         std::string *errorText, Call &&call) {
    if (!context) return IO_INTERNAL_ERROR;
    const bool token = context->isTokenDevice();
    const bool holder = token && !context->keepSessionOpen();
    // Closes the session and forgets the PINs only for a token whose session is not to stay open
    // and whose PIN is not external. It also runs when opening failed or the operation returned an
    // error.
    const auto release = [&] {
        if (holder && !context->usesExternalPin()) context->forgetPinsAndCloseSession();
    };
    int result = SESSION_FAILED;
    if (!token || context->openSession(purpose) == 0) result = call();
    release();
    if (result == TLSKeyServices::KEY_OK) return IO_OK;
    // Without an error text, as in decrypt, a failed decryption keeps its own status,
    // IO_VERIFY_FAILED. With a text, failures all return IO_INTERNAL_ERROR and only the text tells
    // them apart.
    if (!errorText) return result == TLSKeyServices::KEY_DECRYPTION_FAILED ? IO_VERIFY_FAILED : IO_INTERNAL_ERROR;
    if (result == SESSION_FAILED)
        *errorText = std::string(prefix) + ". keyManager.openSession error.";
    else if (result == TLSKeyServices::KEY_DEVICE_COMMUNICATION)
        *errorText = std::string(prefix) + ". " + operation + ". KMRet: EKM_TRV_COM. TvGetLastError: " +
                     std::to_string(context->deviceLastError());
    else
        *errorText = std::string(prefix) + ". " + operation + ". KMRet: " + std::to_string(result);
    return IO_INTERNAL_ERROR;
}

IOStatus TLSRsa::sign(const std::uint8_t *data, std::size_t length, int, std::uint8_t *out, std::size_t *outLength,
                      std::string &errorText) {
    // The null test must come first, since signingKeyLength is called on the context. Null
    // pointers and empty data also end as IO_INVALID_LENGTH.
    if (!context || !lengthsFit(data, length, out, outLength, context->signingKeyLength())) {
        errorText = "TLSRsa::sign. IO_INVALID_LENGTH";
        return IO_INVALID_LENGTH;
    }
    // The data goes to the key manager as it is and the hash argument is ignored, so the caller
    // must pass the finished input, such as the 36-byte MD5 and SHA-1 concatenation.
    return withKey(TLSKeyServices::PURPOSE_SIGN, "TLSRsa::sign", "keyManager.createRawSignature", &errorText, [&] {
        return context->createRawSignature(TLSKeyServices::FLAG_RAW_DATA, data, length, out, *outLength, 1);
    });
}

// Shared path of signPkcs1 and signPss, which differ in `scheme`; `prefix` and `operation` only
// shape the error text.
IOStatus TLSRsa::signWithScheme(int scheme, const char *prefix, const char *operation, int hashAlgorithm,
                                const std::uint8_t *digest, std::size_t length, std::uint8_t *out,
                                std::size_t *outLength, std::string &errorText) {
    if (!context || !lengthsFit(digest, length, out, outLength, context->signingKeyLength())) {
        errorText = std::string(prefix) + ". IO_INVALID_LENGTH";
        return IO_INVALID_LENGTH;
    }
    return withKey(TLSKeyServices::PURPOSE_SIGN, prefix, operation, &errorText, [&] {
        return context->createMsgSignature(scheme, digest, length, out, *outLength, hashAlgorithm);
    });
}

IOStatus TLSRsa::signPkcs1(int hashAlgorithm, const std::uint8_t *digest, std::size_t length, std::uint8_t *out,
                           std::size_t *outLength, std::string &errorText) {
    return signWithScheme(TLSKeyServices::SCHEME_PKCS1, "TLSRsa::signPkcs1", "keyManager.createMsgSignature",
                          hashAlgorithm, digest, length, out, outLength, errorText);
}

IOStatus TLSRsa::signPss(int hashAlgorithm, const std::uint8_t *digest, std::size_t length, std::uint8_t *out,
                         std::size_t *outLength, std::string &errorText) {
    return signWithScheme(TLSKeyServices::SCHEME_PSS, "TLSRsa::signPss", "keyManager.createRawSignature",
                          hashAlgorithm, digest, length, out, outLength, errorText);
}

IOStatus TLSRsa::decrypt(const std::uint8_t *in, std::size_t length, std::uint8_t *out, std::size_t *outLength) {
    if (!context || !lengthsFit(in, length, out, outLength, context->decryptionKeyLength()))
        return IO_INVALID_LENGTH;
    // Passes no error text, so the status alone reports the outcome.
    return withKey(TLSKeyServices::PURPOSE_DECRYPT, "TLSRsa::decrypt", "keyManager.decryptRaw", nullptr,
                   [&] { return context->decryptRaw(in, length, out, *outLength); });
}

// Builds the whole padded block it expects and compares it with the recovered one, so no padding
// has to be parsed.
IOStatus TLSRsa::verify(const LaRsaPublicKey &key, const std::uint8_t *data, std::size_t length,
                        const std::uint8_t *signature, std::size_t signatureLength) {
    if (!data || !length || !signature || !signatureLength) return IO_INVALID_LENGTH;
    try {
        const std::size_t k = key.getKeyOctets();
        if (signatureLength > k) return IO_INVALID_LENGTH;
        // Testing k < 4 first keeps k - 4 from wrapping below zero. With k = 256, a signature of
        // 257 bytes has already returned IO_INVALID_LENGTH, while one of 255 ends here.
        if (k < 4 || length > k - 4 || signatureLength < k) return IO_INTERNAL_ERROR;
        TLSSecretBytes block(k, 0xFF);
        block[0] = 0x00;
        block[1] = 0x01;
        // For k = 256 and 36 data bytes, this zero lands at index 219: 00 01, then 217 bytes of
        // FF, 00 and the data fill the block exactly.
        block[k - length - 1] = 0x00;
        std::copy(data, data + length, block.end() - static_cast<std::ptrdiff_t>(length));
        LaN m;
        if (!laRsaVerifyPrimitive(signature, static_cast<unsigned int>(signatureLength), key.getE(), key.getN(), m))
            return IO_VERIFY_FAILED;
        // Written at the full width k because the number itself has no leading zeros, while the
        // expected block starts with 00.
        TLSSecretBytes recovered(k);
        laRsaWriteFixed(m, recovered.data(), static_cast<unsigned int>(k));
        return laConstTimeEqual(recovered.data(), block.data(), k) ? IO_OK : IO_VERIFY_FAILED;
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

IOStatus TLSRsa::verifyPkcs1(const LaRsaPublicKey &key, int hashAlgorithm, const std::uint8_t *digest,
                             std::size_t length, const std::uint8_t *signature, std::size_t signatureLength) {
    if (!digest || !length || !signature || !signatureLength) return IO_INVALID_LENGTH;
    // Compared before the library is called, so a digest that does not belong to the named hash
    // counts as a failed verification, not as a length error.
    if (length != hashLength(hashAlgorithm)) return IO_VERIFY_FAILED;
    try {
        LaRsaSigPkcsV15 scheme;
        scheme.setPublicKey(&key);
        scheme.setHashAlgo(static_cast<LaHashAlgo>(hashAlgorithm));
        return scheme.verify(digest, static_cast<unsigned int>(length), signature,
                             static_cast<unsigned int>(signatureLength))
                   ? IO_OK
                   : IO_VERIFY_FAILED;
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

IOStatus TLSRsa::verifyPss(const LaRsaPublicKey &key, int hashAlgorithm, const std::uint8_t *digest,
                           std::size_t length, const std::uint8_t *signature, std::size_t signatureLength) {
    if (!digest || !length || !signature || !signatureLength) return IO_INVALID_LENGTH;
    const std::size_t h = hashLength(hashAlgorithm);
    if (!h || length != h) return IO_VERIFY_FAILED;
    try {
        // An RSA signature is exactly as long as the modulus; here a shorter or longer one is a
        // failed verification.
        if (signatureLength != key.getKeyOctets()) return IO_VERIFY_FAILED;
        const auto algo = static_cast<LaHashAlgo>(hashAlgorithm);
        // The RSA-PSS schemes of TLS use a salt as long as the digest and the same hash for MGF1,
        // hence `h` and the repeated `algo`.
        LaRsaSigPkcsPss scheme(static_cast<unsigned int>(h), nullptr, algo, 1, algo);
        scheme.setPublicKey(&key);
        scheme.setHashAlgo(algo);
        return scheme.verify(digest, static_cast<unsigned int>(length), signature,
                             static_cast<unsigned int>(signatureLength))
                   ? IO_OK
                   : IO_VERIFY_FAILED;
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

// Unlike the raw RSA signature, this passes the hash algorithm on to the key manager together with
// the digest.
IOStatus TLSEcDsa::sign(const std::uint8_t *digest, std::size_t length, int hashAlgorithm, std::uint8_t *out,
                        std::size_t *outLength, std::string &errorText) {
    if (!context || !lengthsFit(digest, length, out, outLength, context->signingKeyLength())) {
        errorText = "TLSEcDsa::sign. IO_INVALID_LENGTH";
        return IO_INVALID_LENGTH;
    }
    return withKey(TLSKeyServices::PURPOSE_SIGN, "TLSEcDsa::sign", "keyManager.createECDSARawSignature", &errorText,
                   [&] {
                       return context->createECDSARawSignature(TLSKeyServices::FLAG_RAW_DATA, digest, length, out,
                                                               *outLength, hashAlgorithm);
                   });
}

IOStatus TLSEcDsa::verify(const LaGeneralDsaPublicKey &key, int hashAlgorithm, const std::uint8_t *digest,
                          std::size_t length, const std::uint8_t *signature, std::size_t signatureLength) {
    if (!digest || !length || !signature || !signatureLength) return IO_INVALID_LENGTH;
    const LaOctet *r = nullptr, *s = nullptr;
    unsigned int rLen = 0, sLen = 0;
    const std::uint8_t *contents = nullptr;
    std::size_t contentLength = 0;
    // The outer SEQUENCE is removed first, as laDsaSigParse is given only its contents. `contents`
    // points into the caller's signature, without a copy. A signature that does not parse gives
    // IO_INTERNAL_ERROR; one that parses but does not match gives IO_VERIFY_FAILED.
    if (!sequenceContents(signature, signatureLength, contents, contentLength) ||
        !laDsaSigParse(contents, static_cast<unsigned int>(contentLength), r, rLen, s, sLen))
        return IO_INTERNAL_ERROR;
    try {
        LaGeneralDsaSig scheme;
        scheme.setPublicKey(&key);
        scheme.setHashAlgo(static_cast<LaHashAlgo>(hashAlgorithm));
        return scheme.verify(digest, static_cast<unsigned int>(length), r, rLen, s, sLen) ? IO_OK : IO_VERIFY_FAILED;
    } catch (const LaException &) {
        // Library errors, for example over the key or the hash, end as a status here, so they do
        // not reach the caller as an exception.
        return IO_INTERNAL_ERROR;
    }
}

}  // namespace TLSAPI
