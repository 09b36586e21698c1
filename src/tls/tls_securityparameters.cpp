/*
 * Keeps the secrets and running handshake hashes of one connection and turns them into record
 * keys, Finished values, PSK binders and resumption secrets. session.secret is one register that
 * the steps overwrite: up to TLS 1.2 it holds the master secret, in TLS 1.3 it moves from the
 * early to the handshake, master and resumption secret, so the compute calls must run in that
 * order. Handshake bytes must reach the transcript before a step that hashes them, since snapshot
 * reads whatever has been fed so far.
 */
#include "src/tls/tls_securityparameters.h"

#include <cstring>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "libutils/src/vidid.h"
#include "src/tls/tls_tables.h"
#include "src/tls/tls_keyderivation.h"
#include "src/tls/tls_messages.h"

namespace TLSAPI {

namespace {

constexpr std::uint8_t ENTITY_CLIENT = 1;
// The order must match TranscriptIndex, since transcript[i] is created from entry i; swapping two
// entries would make transcriptSha256 read another hash.
constexpr int TRANSCRIPT_HASHES[] = {LA_HASH_MD5, LA_HASH_SHA1, LA_HASH_SHA256, LA_HASH_SHA384, LA_HASH_SHA512};

// Runs a callback that uses the hash library and rethrows its LaException as VididException with
// the same text, the type that computeBinderData catches around emptyHash.
template <class F>
void library(F &&f) {
    try {
        f();
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

std::size_t digestOf(int hashType) { return static_cast<std::size_t>(tlsDigestLength(hashType)); }

// Hash(""), the context of the "derived" and "res binder" steps.
TLSSecretBytes emptyHash(int hashType) {
    auto hash = TLSKeyDerivation::makeHashAlgorithm(hashType);
    TLSSecretBytes out(hash->getHashOctets());
    // The hash gets the address of a real byte with length 0, so no null pointer is passed for the
    // empty input.
    const std::uint8_t none = 0;
    library([&] {
        hash->hash(&none, 0);
        hash->getHash(0, out.data());
    });
    return out;
}

void assign(TLSSecretBytes &dst, const std::uint8_t *src, std::size_t len) { dst.assign(src, src + len); }

}  // namespace

TLSSecurityParameters::TLSSecurityParameters(std::uint8_t entity) : entity(entity) {
    for (int i = 0; i < TRANSCRIPTS; ++i) transcript[i] = TLSKeyDerivation::makeHashAlgorithm(TRANSCRIPT_HASHES[i]);
    resetHandshakeHash(false);
}

TLSSecurityParameters::~TLSSecurityParameters() = default;

// Starts a new handshake: both randoms are wiped and the transcripts restart from their initial
// state. With keepMessages an empty buffer for the raw messages is opened too, which
// updateHandshakeHash then fills beside the hashes.
void TLSSecurityParameters::resetHandshakeHash(bool keepMessages) {
    laSecureZero(clientRandom, sizeof clientRandom);
    laSecureZero(serverRandom, sizeof serverRandom);
    library([&] {
        for (int i = 0; i < TRANSCRIPTS; ++i) {
            // Hashes released by keepOnlyTranscript are created again, since the next handshake
            // may settle on a version or suite that reads them.
            if (!transcript[i]) transcript[i] = TLSKeyDerivation::makeHashAlgorithm(TRANSCRIPT_HASHES[i]);
            transcript[i]->init();
        }
    });
    if (keepMessages) {
        handshakeMessages = std::make_unique<ByteVector>();
        handshakeMessages->reserve(0x9000);
    }
}

void TLSSecurityParameters::updateHandshakeHash(const std::uint8_t *bytes, std::size_t len) {
    library([&] {
        for (auto &hash : transcript)
            if (hash) hash->step(bytes, static_cast<unsigned int>(len));
    });
    if (handshakeMessages) appendBytes(*handshakeMessages, bytes, len);
}

// The message is encoded again and that encoding is hashed, so write() has to reproduce the bytes
// the peer hashed, or the Finished values of the two sides will differ.
void TLSSecurityParameters::addHandshakeMessage(const HandshakeMsg &message) {
    ByteVector encoded;
    encoded.reserve(message.length());
    message.write(encoded);
    updateHandshakeHash(encoded.data(), encoded.size());
}

// The choice mirrors transcriptFor, where SHA-1 and SHA-256 suites both read the SHA-256
// transcript. Afterwards the MD5 and SHA-1 transcripts throw until the next reset, so a TLS 1.0 or
// 1.1 Finished can no longer be computed.
void TLSSecurityParameters::keepOnlyTranscript(int hashType) {
    const TranscriptIndex kept = hashType == LA_HASH_SHA384 ? SHA384 : SHA256;
    for (int i = 0; i < TRANSCRIPTS; ++i)
        if (i != kept) transcript[i].reset();
}

// Finishing a hash ends it, so a clone is finished while the running one goes on taking messages.
// `out` needs room for the whole digest, up to 64 bytes for SHA-512.
void TLSSecurityParameters::snapshot(TranscriptIndex which, std::uint8_t *out) const {
    if (!transcript[which]) throw VididException("TLSSecurityParameters: the transcript of this hash is not kept");
    library([&] {
        std::unique_ptr<LaHash> copy(transcript[which]->clone());
        copy->finish();
        copy->getHash(0, out);
    });
}

void TLSSecurityParameters::transcriptMd5(std::uint8_t out[16]) const { snapshot(MD5, out); }
void TLSSecurityParameters::transcriptSha1(std::uint8_t out[20]) const { snapshot(SHA1, out); }
void TLSSecurityParameters::transcriptSha256(std::uint8_t out[32]) const { snapshot(SHA256, out); }
void TLSSecurityParameters::transcriptSha384(std::uint8_t out[48]) const { snapshot(SHA384, out); }
void TLSSecurityParameters::transcriptSha512(std::uint8_t out[64]) const { snapshot(SHA512, out); }

// For a TLS 1.3 HelloRetryRequest, the transcript so far is replaced by a synthetic message that
// holds its hash. With SHA-256 the hash restarts with FE 00 00 20 followed by the 32 digest bytes.
// It has to run after the first ClientHello was added and before the retry request is, because
// everything fed earlier is folded into the digest. MD5 and SHA-1 are left alone, as TLS 1.3 does
// not read them.
void TLSSecurityParameters::replaceTranscriptForRetry() {
    for (TranscriptIndex which : {SHA256, SHA384, SHA512}) {
        if (!transcript[which]) continue;
        std::uint8_t h[64];
        snapshot(which, h);
        const unsigned int length = transcript[which]->getHashOctets();
        const std::uint8_t header[4] = {0xFE, 0x00, 0x00, static_cast<std::uint8_t>(length)};
        library([&] {
            transcript[which]->init();
            transcript[which]->step(header, 4);
            transcript[which]->step(h, length);
        });
    }
}

// Returns 32 or 48, so a 48-byte buffer fits both cases. A suite marked SHA-1 still reads the
// SHA-256 transcript, because the TLS 1.2 PRF of such suites runs on SHA-256. Any other hash type
// throws `unknownText`.
std::size_t TLSSecurityParameters::transcriptFor(int hashType, std::uint8_t *out, const char *unknownText) const {
    if (hashType == LA_HASH_SHA1 || hashType == LA_HASH_SHA256) {
        transcriptSha256(out);
        return 32;
    }
    if (hashType == LA_HASH_SHA384) {
        transcriptSha384(out);
        return 48;
    }
    throw VididException(unknownText);
}

// Needs the version and both randoms to be set. TLS 1.3 is refused because there the register is
// filled by computeEarlySecret and computeHandshakeKeys.
void TLSSecurityParameters::computeMasterSecret(const std::uint8_t *preMaster, std::size_t preMasterLen,
                                                int hashType) {
    if (session.version == TLS_VERSION_34) throw VididException("w tej wersji tego sie nie robi");
    // The client random comes first here, while computeKeys puts the server random first; with
    // either order changed the peer would derive different keys.
    std::uint8_t seed[64];
    std::memcpy(seed, clientRandom, 32);
    std::memcpy(seed + 32, serverRandom, 32);
    if (session.version == TLS_VERSION_33)
        TLSKeyDerivation::prfTLS12(hashType, preMaster, preMasterLen, "master secret", seed, 64, session.secret, 48);
    else
        TLSKeyDerivation::prfTLS10(preMaster, preMasterLen, "master secret", seed, 64, session.secret, 48);
}

// The traffic secret is stored in macKey, from where computeVerifyData and updateTrafficKey read
// it once the record is active. Key and IV are expanded from that secret, not from session.secret.
// Writing to pendingKeys leaves the keys in use untouched until the record is installed.
void TLSSecurityParameters::deriveTrafficKeys(TLSCipherSuiteBase &suite, int hashType, std::size_t keyLength,
                                              std::size_t ivLength, const char *label,
                                              const std::uint8_t *transcriptHash, std::size_t transcriptLen) {
    const std::size_t L = digestOf(hashType);
    TLSKeyRecord &pending = suite.pendingKeys;
    pending.macKey.resize(L);
    TLSKeyDerivation::hkdfExpandLabel(hashType, session.secret, L, label, transcriptHash, transcriptLen,
                                      pending.macKey.data(), L);
    pending.key.resize(keyLength);
    TLSKeyDerivation::hkdfExpandLabel(hashType, pending.macKey.data(), L, "key", nullptr, 0, pending.key.data(),
                                      keyLength);
    pending.iv.resize(ivLength);
    TLSKeyDerivation::hkdfExpandLabel(hashType, pending.macKey.data(), L, "iv", nullptr, 0, pending.iv.data(),
                                      ivLength);
}

// Expects the handshake secret in the register for TLS 1.3 and the master secret for earlier
// versions. The TLS 1.3 branch replaces the register with the master secret on the way, so a
// second call would derive different keys.
void TLSSecurityParameters::computeKeys(TLSCipherSuiteBase &writeSuite, TLSCipherSuiteBase &readSuite) {
    const bool client = entity == ENTITY_CLIENT;
    if (session.version == TLS_VERSION_34) {
        const int hashType = readSuite.getHash();
        const std::size_t L = digestOf(hashType);
        const TLSSecretBytes empty = emptyHash(hashType);
        TLSSecretBytes derived(L);
        TLSKeyDerivation::hkdfExpandLabel(hashType, session.secret, L, "derived", empty.data(), empty.size(),
                                          derived.data(), L);
        const TLSSecretBytes zeros(L, 0);
        TLSKeyDerivation::hkdfExtract(hashType, derived.data(), L, zeros.data(), L, session.secret, L);
        std::uint8_t th[48];
        const std::size_t thLen = transcriptFor(hashType, th, "todo hashalgo");
        // The write suite's lengths serve both directions, which holds because createCipherSuites
        // makes both objects from one suite code.
        const std::size_t K = writeSuite.getKeyLength(), V = writeSuite.getIVLength();
        // The label names the sender: a client writes under the "c" label and reads under the "s"
        // label, a server the reverse.
        deriveTrafficKeys(writeSuite, hashType, K, V, client ? "c ap traffic" : "s ap traffic", th, thLen);
        deriveTrafficKeys(readSuite, hashType, K, V, client ? "s ap traffic" : "c ap traffic", th, thLen);
        return;
    }
    std::uint8_t seed[64];
    std::memcpy(seed, serverRandom, 32);
    std::memcpy(seed + 32, clientRandom, 32);
    const bool aead = writeSuite.getSymmetricCipherType() == TLS_CIPHER_AEAD;
    const std::size_t M = static_cast<std::size_t>(writeSuite.getMacLength());
    const std::size_t K = writeSuite.getKeyLength();
    // CBC suites take their IVs from the key block only in TLS 1.0; later versions send one with
    // each record. With a 20-byte MAC key, a 16-byte key and a 16-byte IV, TLS 1.0 needs 2 * (20 +
    // 16 + 16) = 104 bytes and TLS 1.1 needs 2 * (20 + 16) = 72.
    const std::size_t V = (session.version == TLS_VERSION_31 || aead) ? writeSuite.getIVLength() : 0;
    TLSSecretBytes block(2 * (M + K + V));
    if (session.version == TLS_VERSION_33)
        TLSKeyDerivation::prfTLS12(readSuite.getHash(), session.secret, 48, "key expansion", seed, 64, block.data(),
                                   block.size());
    else
        TLSKeyDerivation::prfTLS10(session.secret, 48, "key expansion", seed, 64, block.data(), block.size());

    TLSKeyRecord &clientKeys = client ? writeSuite.activeKeys : readSuite.activeKeys;
    TLSKeyRecord &serverKeys = client ? readSuite.activeKeys : writeSuite.activeKeys;
    const std::uint8_t *p = block.data();
    // Each call moves p past the bytes it copied, so the calls below must keep the order of the
    // block: client before server, first MAC keys, then keys, then IVs.
    const auto take = [&p](TLSSecretBytes &dst, std::size_t n) {
        assign(dst, p, n);
        p += n;
    };
    if (M) {
        take(clientKeys.macKey, M);
        take(serverKeys.macKey, M);
    }
    take(clientKeys.key, K);
    take(serverKeys.key, K);
    if (session.version == TLS_VERSION_31) {
        take(clientKeys.iv, V);
        take(serverKeys.iv, V);
    } else if (aead) {
        // Both IV parts come out of the 2 * V bytes counted above, so F + E must not exceed V.
        // With F = 4, E = 8 and V = 12 the four calls use 24 bytes.
        const std::size_t F = writeSuite.getIVFixedLength(), E = writeSuite.getIVExplicitLength();
        take(clientKeys.fixedIv, F);
        clientKeys.rebuildIv();
        take(serverKeys.fixedIv, F);
        serverKeys.rebuildIv();
        take(clientKeys.explicitIv, E);
        clientKeys.rebuildIv();
        take(serverKeys.explicitIv, E);
        serverKeys.rebuildIv();
    }
}

void TLSSecurityParameters::computeEarlySecret(int hashType, const TLSSecretBytes *psk) {
    const std::size_t L = digestOf(hashType);
    // One zero byte as salt gives the same result as L zero bytes, because HMAC pads a short key
    // with zeros. Without a PSK, L zero bytes are the input key.
    const std::uint8_t salt = 0;
    const TLSSecretBytes zeros(L, 0);
    const TLSSecretBytes &ikm = psk ? *psk : zeros;
    TLSKeyDerivation::hkdfExtract(hashType, &salt, 1, ikm.data(), ikm.size(), session.secret, L);
}

// Continues from the early secret that computeEarlySecret left in the register and replaces it
// with the handshake secret, from which computeKeys goes on. The transcript must reach exactly to
// the ServerHello, since the traffic secrets are bound to it.
void TLSSecurityParameters::computeHandshakeKeys(TLSCipherSuiteBase &writeSuite, TLSCipherSuiteBase &readSuite,
                                                 const std::uint8_t *sharedSecret, std::size_t sharedLen) {
    const int hashType = readSuite.getHash();
    const std::size_t L = digestOf(hashType);
    const TLSSecretBytes empty = emptyHash(hashType);
    TLSSecretBytes derived(L);
    TLSKeyDerivation::hkdfExpandLabel(hashType, session.secret, L, "derived", empty.data(), empty.size(),
                                      derived.data(), L);
    TLSKeyDerivation::hkdfExtract(hashType, derived.data(), L, sharedSecret, sharedLen, session.secret, L);
    std::uint8_t th[48];
    const std::size_t thLen = transcriptFor(hashType, th, "todo hashalgo");
    keepOnlyTranscript(hashType);
    const bool client = entity == ENTITY_CLIENT;
    const std::size_t K = writeSuite.getKeyLength(), V = writeSuite.getIVLength();
    deriveTrafficKeys(writeSuite, hashType, K, V, client ? "c hs traffic" : "s hs traffic", th, thLen);
    deriveTrafficKeys(readSuite, hashType, K, V, client ? "s hs traffic" : "c hs traffic", th, thLen);
}

// Overwrites the master secret, so computeKeys must have run before. The transcript must by then
// include the client's Finished.
void TLSSecurityParameters::computeResumptionMasterSecret(int hashType) {
    const std::size_t L = digestOf(hashType);
    std::uint8_t th[48];
    const std::size_t thLen = transcriptFor(hashType, th, "todo hashalgo");
    TLSSecretBytes next(L);
    TLSKeyDerivation::hkdfExpandLabel(hashType, session.secret, L, "res master", th, thLen, next.data(), L);
    std::memcpy(session.secret, next.data(), L);
}

// The register is only read, so several tickets can be served in turn; a different nonce gives
// each its own PSK.
void TLSSecurityParameters::computeResumptionPsk(int hashType, const ByteVector &ticketNonce,
                                                 TLSSecretBytes &pskOut) {
    const std::size_t L = digestOf(hashType);
    pskOut.resize(L);
    TLSKeyDerivation::hkdfExpandLabel(hashType, session.secret, L, "resumption", ticketNonce.data(),
                                      ticketNonce.size(), pskOut.data(), L);
}

void TLSSecurityParameters::computeBinderData(int hashType, const TLSSecretBytes *psk,
                                              const std::uint8_t *transcriptHash, ByteVector &binderOut) {
    const std::size_t L = digestOf(hashType);
    computeEarlySecret(hashType, psk);
    TLSSecretBytes empty;
    try {
        empty = emptyHash(hashType);
    } catch (const VididException &) {
        throw VididException("TLSSecurityParameters::computeBinderData. TLS 1.3 blad obliczania pustego hasha");
    }
    TLSSecretBytes binderKey(L);
    TLSKeyDerivation::hkdfExpandLabel(hashType, session.secret, L, "res binder", empty.data(), empty.size(),
                                      binderKey.data(), L);
    // The register now holds the binder key instead of the early secret, so computeEarlySecret has
    // to run again before computeHandshakeKeys.
    std::memcpy(session.secret, binderKey.data(), L);
    TLSSecretBytes finishedKey(L);
    TLSKeyDerivation::hkdfExpandLabel(hashType, binderKey.data(), L, "finished", nullptr, 0, finishedKey.data(), L);
    binderOut.resize(L);
    try {
        TLSKeyDerivation::hmac(hashType, finishedKey.data(), L, transcriptHash, L, binderOut.data());
    } catch (const VididException &) {
        throw VididException("TLSSecurityParameters::computeBinderData. TLS 1.3 blad obliczania HMAC");
    }
}

void TLSSecurityParameters::computeVerifyData(bool senderIsClient, TLSCipherSuiteBase &senderSuite,
                                              std::uint8_t *out, std::size_t outLen, int hashType) {
    const std::string label = senderIsClient ? "client finished" : "server finished";
    if (session.version == TLS_VERSION_34) {
        std::uint8_t th[48];
        const std::size_t thLen = transcriptFor(hashType, th, "todo hashalgo");
        const TLSSecretBytes &secret = senderSuite.activeKeys.macKey;
        // In TLS 1.3 outLen also sets the length of the finished key, so callers need to pass the
        // digest length: 32 for SHA-256, 48 for SHA-384.
        TLSSecretBytes finishedKey(outLen);
        TLSKeyDerivation::hkdfExpandLabel(hashType, secret.data(), secret.size(), "finished", nullptr, 0,
                                          finishedKey.data(), outLen);
        TLSSecretBytes mac(digestOf(hashType));
        try {
            TLSKeyDerivation::hmac(hashType, finishedKey.data(), outLen, th, thLen, mac.data());
        } catch (const VididException &) {
            throw VididException("TLSSecurityParameters::computeVerifyData. TLS 1.3 blad obliczania HMAC");
        }
        std::memcpy(out, mac.data(), outLen < mac.size() ? outLen : mac.size());
        return;
    }
    if (session.version == TLS_VERSION_33) {
        std::uint8_t th[48];
        const std::size_t thLen = transcriptFor(hashType, th, "TLSSecurityParameters::computeVerifyData. hash type");
        TLSKeyDerivation::prfTLS12(hashType, session.secret, 48, label, th, thLen, out, outLen);
        return;
    }
    // TLS 1.0 and 1.1 join both digests, 16 bytes of MD5 and 20 of SHA-1, into the 36-byte seed.
    std::uint8_t seed[36];
    transcriptMd5(seed);
    transcriptSha1(seed + 16);
    TLSKeyDerivation::prfTLS10(session.secret, 48, label, seed, 36, out, outLen);
}

void TLSSecurityParameters::updateTrafficKeys(TLSCipherSuiteBase &writeSuite, TLSCipherSuiteBase &readSuite) {
    updateTrafficKey(writeSuite);
    updateTrafficKey(readSuite);
}

// Changes the active record in place. The old traffic secret is replaced by the next one, so both
// peers must take this step equally often for a direction or its records stop decrypting.
void TLSSecurityParameters::updateTrafficKey(TLSCipherSuiteBase &suite) {
    const int hashType = suite.getHash();
    const std::size_t L = digestOf(hashType);
    TLSKeyRecord &active = suite.activeKeys;
    TLSSecretBytes next(L);
    TLSKeyDerivation::hkdfExpandLabel(hashType, active.macKey.data(), active.macKey.size(), "traffic upd", nullptr,
                                      0, next.data(), L);
    active.macKey = next;
    active.key.resize(suite.getKeyLength());
    TLSKeyDerivation::hkdfExpandLabel(hashType, next.data(), L, "key", nullptr, 0, active.key.data(),
                                      active.key.size());
    active.iv.resize(suite.getIVLength());
    TLSKeyDerivation::hkdfExpandLabel(hashType, next.data(), L, "iv", nullptr, 0, active.iv.data(),
                                      active.iv.size());
}

bool TLSSecurityParameters::createCipherSuites(TLSKeyServices *context, std::unique_ptr<TLSCipherSuiteBase> *writeOut,
                                               std::unique_ptr<TLSCipherSuiteBase> *readOut) {
    if (session.cipherSuiteId == 0 || !writeOut || !readOut) return false;
    const auto code = static_cast<std::uint16_t>(session.cipherSuiteId);
    auto first = TLSCipherSuiteBase::create(context, code, entity, session.version);
    auto second = first ? TLSCipherSuiteBase::create(context, code, entity, session.version) : nullptr;
    // The caller gets both objects or none, so a half-made pair never reaches the connection.
    if (!second) {
        writeOut->reset();
        readOut->reset();
        return false;
    }
    *writeOut = std::move(first);
    *readOut = std::move(second);
    return true;
}

}  // namespace TLSAPI
