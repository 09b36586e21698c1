/*
 * Derives TLS keys in two families: HKDF with TLS 1.3 labels, and the older PRFs built on an
 * HMAC-based expansion. Each HKDF, HMAC or expansion call creates its own hash object from the
 * numeric hash type, so no digest state carries over between calls. hkdfExpandLabel encodes its
 * label structure and hands it to hkdfExpand as the info input, while both PRFs join label and
 * seed and pass them to pHash. Library errors raised during the computation leave as
 * VididException, but an unsupported hash type leaves as std::runtime_error.
 */
#include "src/tls/tls_keyderivation.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "labasic/laexception.h"
#include "lahash/ladhf.h"
#include "lasym/lahmac.h"
#include "libutils/src/vidid.h"
#include "src/tls/tls_secret.h"

namespace TLSAPI {

namespace {

// Runs the callable at once, so lambdas may capture locals by reference. Only LaException is
// translated, keeping its message; other exceptions, such as the one from iterated, pass through
// unchanged.
template <class F>
void rethrowLibrary(F &&f) {
    try {
        f();
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

// Views the same object through the LaDhf interface, which supplies extract, expand and the block
// size. Ownership stays with the caller.
LaDhf &iterated(LaHash &hash) {
    auto *dhf = dynamic_cast<LaDhf *>(&hash);
    if (!dhf) throw std::runtime_error("makeHashAlgorithm. nieznany algorytm hashujacy");
    return *dhf;
}

// The label goes in without a terminator or length: "key expansion" with a 64-byte seed gives 13 +
// 64 = 77 bytes.
ByteVector labelAndSeed(const std::string &label, const std::uint8_t *seed, std::size_t seedLen) {
    ByteVector joined(label.begin(), label.end());
    appendBytes(joined, seed, seedLen);
    return joined;
}

}  // namespace

// Callers pass the bare label, such as "key", because the prefix is added here. A null context is
// fine with length 0 and gives an empty one.
HkdfLabel::HkdfLabel(std::uint16_t length, const std::string &text, const std::uint8_t *context,
                     std::size_t contextLength)
    : length(length), label("tls13 " + text), context(context, context + contextLength) {}

ByteVector HkdfLabel::encode() const {
    // Both lengths are written as single bytes. The prefix takes 6 of the 255, leaving 249 for the
    // caller's text.
    if (label.size() > 255 || context.size() > 255) throw VididException("HkdfLabel: label or context too long");
    ByteVector out;
    // The 4 is two bytes of output length plus the two one-byte counts. Label "key" with an empty
    // context encodes to 4 + 9 + 0 = 13 bytes.
    reserve(out, 4 + label.size() + context.size());
    appendUint16(out, length);
    out.push_back(static_cast<std::uint8_t>(label.size()));
    out.insert(out.end(), label.begin(), label.end());
    out.push_back(static_cast<std::uint8_t>(context.size()));
    appendVector(out, context);
    return out;
}

// The switch admits only the listed types before the cast to LaHashAlgo. The caller owns the new
// object.
std::unique_ptr<LaHash> TLSKeyDerivation::makeHashAlgorithm(int hashType) {
    switch (hashType) {
    case LA_HASH_SHA1:
    case LA_HASH_SHA256:
    case LA_HASH_SHA384:
    case LA_HASH_SHA512:
    case LA_HASH_MD5:
        return std::unique_ptr<LaHash>(laHashCreateObject(static_cast<LaHashAlgo>(hashType)));
    default:
        throw std::runtime_error("makeHashAlgorithm. nieznany algorytm hashujacy");
    }
}

void TLSKeyDerivation::hkdfExtract(int hashType, const std::uint8_t *salt, std::size_t saltLen,
                                   const std::uint8_t *ikm, std::size_t ikmLen, std::uint8_t *out,
                                   std::size_t outLen) {
    auto hash = makeHashAlgorithm(hashType);
    rethrowLibrary([&] {
        iterated(*hash).extract(salt, static_cast<unsigned int>(saltLen), ikm, static_cast<unsigned int>(ikmLen), out,
                                static_cast<unsigned int>(outLen));
    });
}

void TLSKeyDerivation::hkdfExpand(int hashType, const std::uint8_t *prk, std::size_t prkLen,
                                  const std::uint8_t *info, std::size_t infoLen, std::uint8_t *out,
                                  std::size_t outLen) {
    auto hash = makeHashAlgorithm(hashType);
    rethrowLibrary([&] {
        iterated(*hash).expand(prk, static_cast<unsigned int>(prkLen), info, static_cast<unsigned int>(infoLen), out,
                               static_cast<unsigned int>(outLen));
    });
}

// The requested length is part of the hashed info, so asking for 16 bytes does not give the first
// 16 of a 32-byte request with the same label.
void TLSKeyDerivation::hkdfExpandLabel(int hashType, const std::uint8_t *secret, std::size_t secretLen,
                                       const std::string &label, const std::uint8_t *context, std::size_t contextLen,
                                       std::uint8_t *out, std::size_t outLen) {
    // The length field has 16 bits; without this check the cast would turn 0x10010 into 0x0010 and
    // derive from the wrong info.
    if (outLen > 0xFFFF) throw VididException("hkdfExpandLabel: output too long");
    const ByteVector info = HkdfLabel(static_cast<std::uint16_t>(outLen), label, context, contextLen).encode();
    hkdfExpand(hashType, secret, secretLen, info.data(), info.size(), out, outLen);
}

namespace {

// HMAC of `hash` keyed with `key` (a key longer than the hash's block is
// hashed first); the pads are made once for every mac computed with it.
std::unique_ptr<LaHmac> keyedHmac(LaHash &hash, const std::uint8_t *key, std::size_t keyLen) {
    auto mac = std::make_unique<LaHmac>(hash);
    TLSSecretBytes shortKey;
    // Strictly greater, as HMAC uses a key of exactly one block as it is. With SHA-256 and its
    // 64-byte block, a 48-byte key is used directly and a 100-byte key is replaced by its 32-byte
    // digest.
    if (keyLen > iterated(hash).getBlockOctets()) {
        hash.hash(key, static_cast<unsigned int>(keyLen));
        shortKey.resize(hash.getHashOctets());
        hash.getHash(0, shortKey.data());
        key = shortKey.data();
        keyLen = shortKey.size();
    }
    mac->setKey(key, static_cast<unsigned int>(keyLen));
    return mac;
}

// Starting with init lets one keyed mac serve many messages in turn. The output must have room for
// getMacOctets bytes.
void macOf(LaHmac &mac, const std::uint8_t *data, std::size_t dataLen, std::uint8_t *out) {
    mac.init();
    mac.step(data, static_cast<unsigned int>(dataLen));
    mac.finish();
    mac.getMac(mac.getMacOctets(), out);
}

}  // namespace

// There is no output length: a full digest is written, 32 bytes for SHA-256, and the buffer must
// hold it.
void TLSKeyDerivation::hmac(int hashType, const std::uint8_t *key, std::size_t keyLen, const std::uint8_t *data,
                            std::size_t dataLen, std::uint8_t *out) {
    auto hash = makeHashAlgorithm(hashType);
    rethrowLibrary([&] { macOf(*keyedHmac(*hash, key, keyLen), data, dataLen, out); });
}

// This is P_hash of the TLS PRF: A(0) is the seed, A(i) is the HMAC of A(i-1), and block i of the
// output is the HMAC of A(i) followed by the seed. The secret is keyed once for all rounds. An
// outLen of 0 writes nothing.
void TLSKeyDerivation::pHash(int hashType, const std::uint8_t *secret, std::size_t secretLen,
                             const std::uint8_t *seed, std::size_t len, std::uint8_t *out, std::size_t outLen) {
    auto hash = makeHashAlgorithm(hashType);
    const std::size_t digest = hash->getHashOctets();
    TLSSecretBytes a(seed, seed + len);
    TLSSecretBytes input;
    TLSSecretBytes block(digest);
    rethrowLibrary([&] {
        const std::unique_ptr<LaHmac> mac = keyedHmac(*hash, secret, secretLen);
        std::size_t done = 0;
        while (done < outLen) {
            // A(0) has the seed's length while later values are one digest long, so each round
            // fills a new buffer and then replaces the old one.
            TLSSecretBytes next(digest);
            macOf(*mac, a.data(), a.size(), next.data());
            a = std::move(next);
            input.assign(a.begin(), a.end());
            input.insert(input.end(), seed, seed + len);
            macOf(*mac, input.data(), input.size(), block.data());
            // The last block is cut to fit: 100 bytes with SHA-256 take four rounds, the last
            // giving 4 bytes.
            const std::size_t take = std::min(outLen - done, digest);
            std::copy_n(block.begin(), take, out + done);
            done += take;
        }
    });
}

void TLSKeyDerivation::prfTLS10(const std::uint8_t *secret, std::size_t secretLen, const std::string &label,
                                const std::uint8_t *seed, std::size_t seedLen, std::uint8_t *out,
                                std::size_t outLen) {
    const ByteVector joined = labelAndSeed(label, seed, seedLen);
    // Rounded up, so an odd secret shares its middle byte between the halves: 47 bytes give 0 to
    // 23 for MD5 and 23 to 46 for SHA-1, while 48 split cleanly into 24 and 24.
    const std::size_t half = (secretLen + 1) / 2;
    TLSSecretBytes md5(outLen);
    pHash(LA_HASH_MD5, secret, half, joined.data(), joined.size(), md5.data(), outLen);
    pHash(LA_HASH_SHA1, secret + (secretLen - half), half, joined.data(), joined.size(), out, outLen);
    // The MD5 stream sits in a scratch buffer and the SHA-1 stream already in the output, so the
    // XOR happens in place.
    for (std::size_t i = 0; i < outLen; ++i) out[i] ^= md5[i];
}

void TLSKeyDerivation::prfTLS12(int hashType, const std::uint8_t *secret, std::size_t secretLen,
                                const std::string &label, const std::uint8_t *seed, std::size_t seedLen,
                                std::uint8_t *out, std::size_t outLen) {
    const ByteVector joined = labelAndSeed(label, seed, seedLen);
    // TLS 1.2 has no SHA-1 PRF: suites with a SHA-1 MAC still derive keys with SHA-256. Other
    // types, such as SHA-384, pass through unchanged.
    pHash(hashType == LA_HASH_SHA1 ? LA_HASH_SHA256 : hashType, secret, secretLen, joined.data(), joined.size(), out,
          outLen);
}

}  // namespace TLSAPI
