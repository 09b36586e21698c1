/*
 * Represents one cipher suite in use: create turns a table row into a symmetric cipher, a
 * signature algorithm and, where the suite has one, an ephemeral key exchange, and the methods
 * forward to these parts. Records are protected by encrypt and decryptRecord, which branch on the
 * version fixed in create. Both work with activeKeys, so installPendingKeys has to run before the
 * first protected record and at each key change. The caller owns the sequence number and passes it
 * by reference; the record methods advance it. The CBC paths also share `mac`, which holds the
 * result of the latest computeMac.
 */
#include "src/tls/tls_ciphersuite.h"

#include <cstdio>
#include <stdexcept>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lasym/lahmac.h"
#include "libutils/src/vidid.h"
#include "src/tls/tls_keyservices.h"

namespace TLSAPI {

namespace {

struct NamedCode {
    std::uint16_t code;
    const char *name;
};

// Codes that have a name but are never offered.
constexpr NamedCode NAME_ONLY[] = {{0x0009, "TLS_RSA_WITH_DES_CBC_SHA"}, {0x1303, "TLS_CHACHA20_POLY1305_SHA256"}};

// Looks through both tables without regard to the version, since a name is wanted even for a code
// that create would refuse for the current version.
const TlsCipherSuite *findNamed(std::uint16_t code) {
    for (auto list : {tls12CipherSuites, tls13CipherSuites}) {
        std::size_t count = 0;
        const TlsCipherSuite *rows = list(count);
        for (std::size_t i = 0; i < count; ++i)
            if (rows[i].id == code) return &rows[i];
    }
    return nullptr;
}

// The argument is the key size in bits. A kind without a case gives null, which makes create
// return null too.
std::shared_ptr<TLSSymmetricAlgorithm> makeCipher(std::uint8_t kind) {
    switch (kind) {
    case 4: return std::make_shared<TLS3DesEdeCbc>();
    case 6: return std::make_shared<TLSAesCbc>(128);
    case 7: return std::make_shared<TLSAesCbc>(256);
    case 8: return std::make_shared<TLSAesGcm>(128);
    case 9: return std::make_shared<TLSAesGcm>(256);
    default: return nullptr;
    }
}

// 0xFF when a <= b, else 0 (both far below 2^63).
std::uint8_t notAboveMask(std::size_t a, std::size_t b) {
    // For a <= b the unsigned subtraction wraps and sets the top bit: 3 and 5 give -3, hence 1 *
    // 0xFF. For 6 and 5 the result is 0, hence 0. No branch depends on the values.
    return static_cast<std::uint8_t>(((a - b - 1) >> (sizeof(std::size_t) * 8 - 1)) * 0xFF);
}

// Whether the last p + 1 bytes of `d` (not empty) all hold p = d.back(),
// scanning the same 256 bytes (or all of a shorter `d`) whatever p is.
bool paddingValid(const ByteVector &d) {
    const std::size_t n = d.size();
    const std::size_t p = d[n - 1];
    // Starts out nonzero when the claimed padding is longer than the data, so such input fails
    // whatever the bytes hold.
    std::uint8_t bad = static_cast<std::uint8_t>(~notAboveMask(p + 1, n));
    const std::size_t scan = n < 256 ? n : 256;
    // The mask lets just the last p + 1 bytes count. With p = 3 and n = 32 all 32 bytes are read,
    // but a difference from 3 matters for i = 1 to 4 only.
    for (std::size_t i = 1; i <= scan; ++i)
        bad |= static_cast<std::uint8_t>(notAboveMask(i, p + 1) & (d[n - i] ^ p));
    return bad == 0;
}

}  // namespace

std::string cipherSuiteName(std::uint16_t code) {
    if (const TlsCipherSuite *row = findNamed(code)) return row->name;
    for (const auto &named : NAME_ONLY)
        if (named.code == code) return named.name;
    // Room for "0x", four hex digits and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", code);
    return text;
}

TLSCipherSuiteBase::TLSCipherSuiteBase() = default;

TLSCipherSuiteBase::~TLSCipherSuiteBase() = default;

// Returns null when the version has no such suite or the cipher kind is unknown. `context` is kept
// as a plain pointer and handed on to the signature and key exchange objects, so it has to stay
// valid as long as they are used.
std::unique_ptr<TLSCipherSuiteBase> TLSCipherSuiteBase::create(TLSKeyServices *context, std::uint16_t code,
                                                               std::uint8_t entity, std::uint16_t version) {
    const TlsCipherSuite *row = findTlsCipherSuite(version, code);
    if (!row) return nullptr;
    std::unique_ptr<TLSCipherSuiteBase> suite(new TLSCipherSuiteBase());
    suite->symmetric = makeCipher(row->bulkCipher);
    if (!suite->symmetric) return nullptr;
    // An AEAD cipher authenticates the record itself, so its MAC length is 0; for CBC it is the
    // digest length of the suite's hash.
    suite->macLength = suite->symmetric->getSymmetricCipherType() == TLS_CIPHER_CBC ? tlsDigestLength(row->hash) : 0;
    suite->hash = row->hash;
    suite->version = version;
    suite->context = context;
    suite->name = row->name;
    suite->code = code;
    suite->entity = entity;
    suite->clientVersion = version;
    // Must follow the assignment of `context`, which setSignatureAlgo passes on.
    suite->setSignatureAlgo(row->authentication);
    // For other values keyExchange stays null. generatePreMasterSecret then builds an RSA
    // premaster secret, and the Diffie-Hellman methods throw.
    if (row->keyExchange == 1) {
        suite->keyExchange = std::make_shared<TLSDhe>(entity, context);
    } else if (row->keyExchange == 2) {
        if (version == TLS_VERSION_34)
            suite->keyExchange = std::make_shared<TLS13EcDhe>(entity, context);
        else
            suite->keyExchange = std::make_shared<TLSEcDhe>(entity, context);
    }
    return suite;
}

// `op` must be a string literal, as it is joined to its neighbours at compile time. The macro ends
// without a semicolon and expands to a bare `if`, so it belongs at the start of a method as a
// statement of its own.
#define TLS_REQUIRE_SYMMETRIC(op)                                                                       \
    if (!symmetric) throw std::runtime_error("TLSCipherSuiteBase::" op ": symmetric algorithm not set")

unsigned int TLSCipherSuiteBase::getKeyLength() const {
    TLS_REQUIRE_SYMMETRIC("getKeyLength");
    return symmetric->getKeyLength();
}

unsigned int TLSCipherSuiteBase::getIVLength() const {
    TLS_REQUIRE_SYMMETRIC("getIVLength");
    return symmetric->getIVLength();
}

unsigned int TLSCipherSuiteBase::getIVFixedLength() const {
    TLS_REQUIRE_SYMMETRIC("getIVFixedLength");
    return symmetric->getIVFixedLength();
}

unsigned int TLSCipherSuiteBase::getIVExplicitLength() const {
    TLS_REQUIRE_SYMMETRIC("getIVExplicitLength");
    return symmetric->getIVExplicitLength();
}

std::uint8_t TLSCipherSuiteBase::getSymmetricCipherType() const {
    TLS_REQUIRE_SYMMETRIC("getSymmetricCipherType");
    return symmetric->getSymmetricCipherType();
}

// Guards the methods that make sense for ephemeral key exchange; a suite whose exchange was given
// away by moveKeyExchange throws here as well.
#define TLS_REQUIRE_EXCHANGE(op)                                                                       \
    if (!keyExchange) throw std::runtime_error("TLSCipherSuiteBase::" op ": keyExchangeAlgorithm == NULL")

#define TLS_REQUIRE_ASYMMETRIC(op)                                                                     \
    if (!asymmetric) throw std::runtime_error("TLSCipherSuiteBase::" op ": asymmetricAlgorithm == NULL")

std::uint8_t TLSCipherSuiteBase::getClientCrtType() const {
    if (!asymmetric) throw std::runtime_error("TLSCipherSuiteBase::getClientCrtType: asymmetric algorithm not set");
    return asymmetric->getClientCrtType();
}

// The hash type comes after the data here but first in signPkcs1 and signPss. CertificateVerifyMsg
// passes 0 for input that is not one plain digest, such as the 36-byte MD5 and SHA-1 pair.
IOStatus TLSCipherSuiteBase::sign(const std::uint8_t *data, std::size_t length, int hashAlgorithm, std::uint8_t *out,
                                  std::size_t *outLength, std::string &errorText) {
    TLS_REQUIRE_ASYMMETRIC("sign");
    return asymmetric->sign(data, length, hashAlgorithm, out, outLength, errorText);
}

IOStatus TLSCipherSuiteBase::signPkcs1(int hashAlgorithm, const std::uint8_t *digest, std::size_t length,
                                       std::uint8_t *out, std::size_t *outLength, std::string &errorText) {
    TLS_REQUIRE_ASYMMETRIC("signPkcs1");
    return asymmetric->signPkcs1(hashAlgorithm, digest, length, out, outLength, errorText);
}

IOStatus TLSCipherSuiteBase::signPss(int hashAlgorithm, const std::uint8_t *digest, std::size_t length,
                                     std::uint8_t *out, std::size_t *outLength, std::string &errorText) {
    TLS_REQUIRE_ASYMMETRIC("signPss");
    return asymmetric->signPss(hashAlgorithm, digest, length, out, outLength, errorText);
}

IOStatus TLSCipherSuiteBase::verify(const LaGeneralDsaPublicKey &key, int hashAlgorithm, const std::uint8_t *digest,
                                    std::size_t length, const std::uint8_t *signature, std::size_t signatureLength) {
    TLS_REQUIRE_ASYMMETRIC("verify");
    return asymmetric->verify(key, hashAlgorithm, digest, length, signature, signatureLength);
}

// Has no hash type parameter: this overload serves the RSA signatures made by sign with hash type
// 0.
IOStatus TLSCipherSuiteBase::verify(const LaRsaPublicKey &key, const std::uint8_t *data, std::size_t length,
                                    const std::uint8_t *signature, std::size_t signatureLength) {
    TLS_REQUIRE_ASYMMETRIC("verify");
    return asymmetric->verify(key, data, length, signature, signatureLength);
}

IOStatus TLSCipherSuiteBase::verifyPkcs1(const LaRsaPublicKey &key, int hashAlgorithm, const std::uint8_t *digest,
                                         std::size_t length, const std::uint8_t *signature,
                                         std::size_t signatureLength) {
    TLS_REQUIRE_ASYMMETRIC("verifyPkcs1");
    return asymmetric->verifyPkcs1(key, hashAlgorithm, digest, length, signature, signatureLength);
}

IOStatus TLSCipherSuiteBase::verifyPss(const LaRsaPublicKey &key, int hashAlgorithm, const std::uint8_t *digest,
                                       std::size_t length, const std::uint8_t *signature,
                                       std::size_t signatureLength) {
    TLS_REQUIRE_ASYMMETRIC("verifyPss");
    return asymmetric->verifyPss(key, hashAlgorithm, digest, length, signature, signatureLength);
}

// Works with the asymmetric key; records go through decryptRecord.
IOStatus TLSCipherSuiteBase::decrypt(const std::uint8_t *in, std::size_t length, std::uint8_t *out,
                                     std::size_t *outLength) {
    TLS_REQUIRE_ASYMMETRIC("decrypt");
    return asymmetric->decrypt(in, length, out, outLength);
}

// Can take effect once per suite: a second call throws instead of replacing the algorithm. If
// ofKind returns null, the suite still counts as unset and a later call may choose the kind.
void TLSCipherSuiteBase::setSignatureAlgo(std::uint8_t kind) {
    if (asymmetric) throw std::runtime_error("TLSCipherSuiteBase::setSignatureAlgo: asymmetricAlgorithm != NULL");
    asymmetric = TLSAsymmetricAlgorithm::ofKind(kind, context);
}

std::uint8_t TLSCipherSuiteBase::getKeyExchangeAlgorithm() const {
    if (keyExchange) return keyExchange->getKeyExchangeAlgorithm();
    // 0 stands for a suite that has a signature algorithm but no ephemeral exchange, the same case
    // in which generatePreMasterSecret makes an RSA premaster secret.
    if (asymmetric) return 0;
    throw std::runtime_error("TLSCipherSuiteBase::getKeyExchangeAlgorithm: key exchange algorithm not set");
}

// An ephemeral exchange derives the secret from both sides' keys; without one a new secret is
// generated for RSA transport, carrying clientVersion. errorText is filled in the second case
// only.
IOStatus TLSCipherSuiteBase::generatePreMasterSecret(TLSSecretBytes &out, std::string &errorText) {
    if (keyExchange) return keyExchange->generatePreMasterSecret(out);
    if (!asymmetric)
        throw std::runtime_error("TLSCipherSuiteBase::generatePreMasterSecret: key exchange algorithm not set");
    PreMasterSecret secret(context, clientVersion);
    if (!secret.generate(errorText)) return IO_INTERNAL_ERROR;
    ByteVector encoded;
    secret.encode(encoded);
    out.assign(encoded.begin(), encoded.end());
    // `encoded` is a plain byte vector, so the copy of the secret is wiped here by hand.
    laSecureZero(encoded.data(), encoded.size());
    return IO_OK;
}

// The parameter type selects the kind of exchange: ServerDHParams for finite field,
// ServerECDHParams for elliptic curve and TLS13KeyShare for a TLS 1.3 key share entry.
IOStatus TLSCipherSuiteBase::generateExchangeKey(ServerDHParams *params) {
    TLS_REQUIRE_EXCHANGE("generateExchangeKey");
    return keyExchange->generateExchangeKey(params);
}

IOStatus TLSCipherSuiteBase::setDHClientPublicKey(const ByteVector &value) {
    TLS_REQUIRE_EXCHANGE("setDHClientPublicKey");
    return keyExchange->setDHClientPublicKey(value);
}

ByteVector TLSCipherSuiteBase::getDHClientPublicKey() const {
    TLS_REQUIRE_EXCHANGE("getDHClientPublicKey");
    return keyExchange->getDHClientPublicKey();
}

IOStatus TLSCipherSuiteBase::generateExchangeKey(ServerECDHParams *params) {
    TLS_REQUIRE_EXCHANGE("generateExchangeKey");
    return keyExchange->generateExchangeKey(params);
}

IOStatus TLSCipherSuiteBase::generateExchangeKey(TLS13KeyShare *entry) {
    TLS_REQUIRE_EXCHANGE("generateExchangeKey");
    return keyExchange->generateExchangeKey(entry);
}

IOStatus TLSCipherSuiteBase::setECDHClientPublicKey(const TLSECParameters &params, const ByteVector &point) {
    TLS_REQUIRE_EXCHANGE("setECDHClientPublicKey");
    return keyExchange->setECDHClientPublicKey(params, point);
}

const LaGeneralDsaPublicKey *TLSCipherSuiteBase::getECDHClientPublicKey() const {
    TLS_REQUIRE_EXCHANGE("getECDHClientPublicKey");
    return keyExchange->getECDHClientPublicKey();
}

// Hands the ephemeral key to another suite object and replaces whatever exchange the target had.
// Afterwards this suite behaves as one without an exchange.
void TLSCipherSuiteBase::moveKeyExchange(TLSCipherSuiteBase &target) {
    target.keyExchange = std::move(keyExchange);
    keyExchange.reset();
}

// Leaves the result in `mac`, where the next call overwrites it. The record must already have its
// header fields and its bare content, because feedToHash takes the hashed data from it.
void TLSCipherSuiteBase::computeMac(std::uint64_t sequence, const TLSRecord &record) {
    try {
        LaHmac &hmac = keyedRecordMac();
        hmac.init();
        std::uint8_t seq[8];
        // The sequence number is hashed as eight bytes, highest first: 258 becomes six zeros, 1,
        // 2.
        for (int i = 0; i < 8; ++i) seq[i] = static_cast<std::uint8_t>(sequence >> (56 - 8 * i));
        hmac.step(seq, 8);
        record.feedToHash(hmac);
        hmac.finish();
        hmac.getMac(static_cast<unsigned int>(macLength), mac);
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

// Keeps one HMAC object across records and sets the key again only when activeKeys.macKey differs
// from the key last set. Thus installPendingKeys needs no call here to announce a new key.
LaHmac &TLSCipherSuiteBase::keyedRecordMac() {
    if (!recordMac) recordMac = std::make_unique<LaHmac>(static_cast<LaHashAlgo>(hash));
    if (!tlsSameKey(macKeyInUse, activeKeys.macKey)) {
        // Cleared first so that, if setKey throws, the old key is not taken for the one in place
        // at the next call.
        macKeyInUse.clear();
        recordMac->setKey(activeKeys.macKey.data(), static_cast<unsigned int>(activeKeys.macKey.size()));
        macKeyInUse = activeKeys.macKey;
    }
    return *recordMac;
}

// Moves macKey, key and iv; other members of activeKeys, such as explicitIv, are left as they are.
void TLSCipherSuiteBase::installPendingKeys() {
    activeKeys.macKey = std::move(pendingKeys.macKey);
    activeKeys.key = std::move(pendingKeys.key);
    activeKeys.iv = std::move(pendingKeys.iv);
    // A moved-from vector has an unspecified content, so the pending side is emptied explicitly.
    pendingKeys.macKey.clear();
    pendingKeys.key.clear();
    pendingKeys.iv.clear();
}

// Changes activeKeys.iv in place. XOR undoes itself, so a second call with the same sequence
// restores the static IV; the TLS 1.3 methods rely on this and must not advance the sequence
// between the two calls.
void TLSCipherSuiteBase::xorIvWithSequence(std::uint64_t sequence) {
    auto &iv = activeKeys.iv;
    const std::size_t count = iv.size() < 8 ? iv.size() : 8;
    // The lowest byte of the sequence meets the last byte of the IV: for 0x0102 the last byte is
    // XORed with 2 and the one before it with 1.
    for (std::size_t i = 0; i < count; ++i) iv[iv.size() - 1 - i] ^= static_cast<std::uint8_t>(sequence >> (8 * i));
}

// In CBC mode the IV is one block long, so its length serves as the block size. Callers check
// `symmetric` beforehand; the exception for 0 prevents a division by zero in their `%`.
unsigned int TLSCipherSuiteBase::blockLength(const char *where) const {
    const unsigned int b = symmetric->getIVLength();
    if (b == 0) throw std::runtime_error(where);
    return b;
}

// `n` is the length of content and MAC plus 1 for the padding length byte, not data.size().
void TLSCipherSuiteBase::appendPadding(ByteVector &data, std::size_t n, const char *where) const {
    const unsigned int b = blockLength(where);
    // With b = 16 and n = 31, p is 1 and two bytes of value 1 complete 32. With n = 32, p would be
    // 16 and is set to 0, so just the length byte is added.
    std::size_t p = b - (n % b);
    if (p == b) p = 0;
    data.insert(data.end(), p + 1, static_cast<std::uint8_t>(p));
}

// Versions other than TLS 1.3 and 1.0 take the TLS 1.1 path, which also covers TLS 1.2 and its
// AEAD suites.
IOStatus TLSCipherSuiteBase::encrypt(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out) {
    if (version == TLS_VERSION_34) return encryptTLS13(sequence, in, out);
    if (version == TLS_VERSION_31) return encryptTLS10(sequence, in, out);
    return encryptTLS11(sequence, in, out);
}

IOStatus TLSCipherSuiteBase::decryptRecord(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out) {
    if (version == TLS_VERSION_34) return decryptTLS13(sequence, in, out);
    if (version == TLS_VERSION_31) return decryptTLS10(sequence, in, out);
    return decryptTLS11(sequence, in, out);
}

IOStatus TLSCipherSuiteBase::encryptTLS10(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out) {
    if (!symmetric) throw std::runtime_error("TLSCipherSuiteBase::encryptTLS10: symmetric algorithm not set");
    // The MAC covers the plaintext and the number of this record, so it comes before the increment
    // and before padding is added.
    computeMac(sequence, in);
    ++sequence;
    ByteVector plain(in.fragment);
    appendBytes(plain, mac, 20);
    // 21 is the 20-byte MAC plus the padding length byte: 10 bytes of content give n = 31.
    appendPadding(plain, in.fragment.size() + 21, "TLSCipherSuiteBase::encryptTLS10: padLen == 0");
    out.contentType = in.contentType;
    out.recordVersion = in.recordVersion;
    out.negotiatedVersion = in.negotiatedVersion;
    out.fragment.clear();
    const IOStatus status = symmetric->encrypt(activeKeys, plain, out.fragment);
    laSecureZero(plain.data(), plain.size());
    return status;
}

IOStatus TLSCipherSuiteBase::encryptTLS11(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out) {
    if (!symmetric) throw std::runtime_error("TLSCipherSuiteBase::encryptTLS11: symmetric algorithm not set");
    out.contentType = in.contentType;
    out.recordVersion = in.recordVersion;
    out.negotiatedVersion = in.negotiatedVersion;
    out.fragment.clear();
    // AEAD records need neither MAC nor padding; sealFragment advances the sequence itself.
    if (symmetric->getSymmetricCipherType() == TLS_CIPHER_AEAD) return sealFragment(sequence, in, in.fragment, out);
    computeMac(sequence, in);
    ++sequence;
    const unsigned int b = blockLength("TLSCipherSuiteBase::encryptTLS11: padLen == 0");
    // From TLS 1.1 on each CBC record has a fresh random IV, which travels in front of the
    // ciphertext.
    TLSSecretBytes random(b);
    // A result above 10 from rbgFill counts as failure; without random bytes no record is made.
    if (!context || context->rbgFill(random.data(), random.size()) > 10) return IO_INTERNAL_ERROR;
    ByteVector plain(in.fragment);
    appendBytes(plain, mac, static_cast<std::size_t>(macLength));
    appendPadding(plain, in.fragment.size() + static_cast<std::size_t>(macLength) + 1,
                  "TLSCipherSuiteBase::encryptTLS11: padLen == 0");
    activeKeys.iv = random;
    // The IV goes in before the call that adds the ciphertext, so the receiver finds it in the
    // first block.
    out.fragment.assign(random.begin(), random.end());
    const IOStatus status = symmetric->encrypt(activeKeys, plain, out.fragment);
    laSecureZero(plain.data(), plain.size());
    // Removes the IV already written, so a failed call leaves no partial record.
    if (status != IO_OK) out.fragment.clear();
    return status;
}

// Tells whether sealFragment can be used: TLS 1.1 or 1.2 with an AEAD cipher. TLS 1.3 is excluded
// because its nonce and additional data are built differently.
bool TLSCipherSuiteBase::sealsFragments() const {
    return (version == TLS_VERSION_32 || version == TLS_VERSION_33) && symmetric &&
           symmetric->getSymmetricCipherType() == TLS_CIPHER_AEAD;
}

// Takes the content as a span next to the header record, so a caller can seal part of a larger
// buffer without first copying it into a record; header.fragment is not read.
IOStatus TLSCipherSuiteBase::sealFragment(std::uint64_t &sequence, const TLSRecord &header,
                                          std::span<const std::uint8_t> fragment, TLSRecord &out) {
    if (!sealsFragments()) return IO_INTERNAL_ERROR;
    out.contentType = header.contentType;
    out.recordVersion = header.recordVersion;
    out.negotiatedVersion = header.negotiatedVersion;
    out.fragment.clear();
    // The sequence number, highest byte first, serves as the explicit part of the nonce. It does
    // not repeat under one key as long as the sequence does not.
    activeKeys.explicitIv.clear();
    for (int shift = 56; shift >= 0; shift -= 8)
        activeKeys.explicitIv.push_back(static_cast<std::uint8_t>(sequence >> shift));
    // Must follow the new explicitIv and precede encrypt, which gets its IV through activeKeys.
    activeKeys.rebuildIv();
    AeadAdditionalData ad;
    // The additional data holds the length of the plaintext, without explicit nonce and tag;
    // decryptTLS11 computes the same number from the received size.
    ad.set(sequence, header.contentType, header.recordVersion, static_cast<std::uint16_t>(fragment.size()));
    ByteVector adBytes;
    ad.build(adBytes);
    symmetric->setAdditionalData(adBytes);
    // Advanced before encrypting, so a number is used up even when encryption fails.
    ++sequence;
    return symmetric->encrypt(activeKeys, fragment, out.fragment);
}

// Encrypts the fragment as given; the inner content type byte of TLS 1.3 is not added here.
IOStatus TLSCipherSuiteBase::encryptTLS13(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out) {
    if (!symmetric) throw std::runtime_error("TLSCipherSuiteBase::encryptTLS13: symmetric algorithm not set");
    if (symmetric->getSymmetricCipherType() != TLS_CIPHER_AEAD)
        throw std::runtime_error(
            "TLSCipherSuiteBase::encryptTLS13: invalid symmetric algorithm; only AEAD algorithms are allowed");
    out.contentType = in.contentType;
    out.recordVersion = in.recordVersion;
    out.negotiatedVersion = in.negotiatedVersion;
    out.fragment.clear();
    xorIvWithSequence(sequence);
    ByteVector ad = {0x17, 0x03, 0x03};
    // The length is that of the encrypted fragment, tag included: 100 bytes with a 16-byte tag
    // give the additional data 17 03 03 00 74. The first three bytes are fixed and do not come
    // from the record's header.
    appendUint16(ad, static_cast<std::uint16_t>(in.fragment.size() + symmetric->getTagLength()));
    symmetric->setAdditionalData(ad);
    const IOStatus status = symmetric->encrypt(activeKeys, in.fragment, out.fragment);
    // The static IV comes back whatever the outcome.
    xorIvWithSequence(sequence);
    if (status == IO_DECRYPTION_FAILED) return IO_BAD_RECORD_MAC;
    if (status != IO_OK) return status;
    ++sequence;
    return IO_OK;
}

IOStatus TLSCipherSuiteBase::decryptTLS10(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out) {
    if (!symmetric) throw std::runtime_error("TLSCipherSuiteBase::decryptTLS10: symmetric algorithm not set");
    const unsigned int b = blockLength("TLSCipherSuiteBase::decryptTLS10: padLen == 0");
    // CBC output consists of whole blocks, and the check for an empty fragment ensures that d[n -
    // 1] below has a byte to read.
    if (in.fragment.empty() || in.fragment.size() % b != 0) return IO_DECRYPTION_FAILED;
    ByteVector d;
    const IOStatus status = symmetric->decrypt(activeKeys, in.fragment, d);
    if (status != IO_OK) return status;
    const std::size_t n = d.size();
    const std::size_t p = d[n - 1];
    IOStatus result = IO_OK;
    // The last condition leaves at least 20 bytes for the MAC, without which m - 20 below would
    // wrap.
    if (p + 1 > n || !paddingValid(d) || n - p - 1 < 20) {
        result = IO_DECRYPTION_FAILED;
    } else {
        const std::size_t m = n - p - 1;
        out.contentType = in.contentType;
        out.recordVersion = in.recordVersion;
        out.negotiatedVersion = in.negotiatedVersion;
        // computeMac reads the content from `out`, so the fragment is filled before it has been
        // verified and wiped again if the MAC differs.
        out.fragment.assign(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(m - 20));
        computeMac(sequence, out);
        ++sequence;
        if (!laConstTimeEqual(mac, d.data() + (m - 20), 20)) {
            laSecureWipe(out.fragment);
            result = IO_BAD_RECORD_MAC;
        }
    }
    laSecureZero(d.data(), d.size());
    return result;
}

IOStatus TLSCipherSuiteBase::decryptTLS11(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out) {
    if (!symmetric) throw std::runtime_error("TLSCipherSuiteBase::decryptTLS11: symmetric algorithm not set");
    const std::uint8_t type = symmetric->getSymmetricCipherType();
    out.contentType = in.contentType;
    out.recordVersion = in.recordVersion;
    out.negotiatedVersion = in.negotiatedVersion;
    out.fragment.clear();
    if (type == TLS_CIPHER_AEAD) {
        const std::size_t explicitLength = symmetric->getIVExplicitLength();
        const std::size_t tagLength = symmetric->getTagLength();
        // Keeps the subtraction for the additional data from wrapping. With an explicit part of 8
        // bytes and a tag of 16, a fragment of 24 bytes or fewer is refused, so an empty plaintext
        // is refused too.
        if (in.fragment.size() <= explicitLength + tagLength) return IO_BAD_RECORD_MAC;
        // The sender's explicit nonce is used as received; the sequence number enters through the
        // additional data, so a replayed or reordered record fails authentication.
        activeKeys.explicitIv.assign(in.fragment.begin(),
                                     in.fragment.begin() + static_cast<std::ptrdiff_t>(explicitLength));
        activeKeys.rebuildIv();
        AeadAdditionalData ad;
        ad.set(sequence, in.contentType, in.recordVersion,
               static_cast<std::uint16_t>(in.fragment.size() - explicitLength - tagLength));
        ByteVector adBytes;
        ad.build(adBytes);
        symmetric->setAdditionalData(adBytes);
        const IOStatus status = symmetric->decrypt(activeKeys, in.fragment, out.fragment);
        if (status == IO_DECRYPTION_FAILED) return IO_BAD_RECORD_MAC;
        if (status != IO_OK) return status;
        // Reached after successful authentication only; a failed record leaves the sequence
        // unchanged.
        ++sequence;
        return IO_OK;
    }
    if (type != TLS_CIPHER_CBC)
        throw std::runtime_error("TLSCipherSuiteBase::decryptTLS11: unsupported symmetric cipher type");
    const unsigned int b = blockLength("TLSCipherSuiteBase::decryptTLS11: padLen == 0");
    const std::size_t macLen = static_cast<std::size_t>(macLength);
    // The smallest record: IV block, MAC and the padding length byte, in whole blocks.
    if (in.fragment.size() % b != 0 || in.fragment.size() < b + macLen + 1) return IO_BAD_RECORD_MAC;
    ByteVector d;
    const IOStatus status = symmetric->decrypt(activeKeys, in.fragment, d);
    if (status == IO_DECRYPTION_FAILED) return IO_BAD_RECORD_MAC;
    if (status != IO_OK) return status;
    const std::size_t n = d.size();
    const std::size_t p = d[n - 1];
    // Besides valid padding there must be room for IV block, MAC and padding. With b = 16, a
    // 20-byte MAC, n = 64 and p = 7 the need is 8 + 20 + 16 = 44.
    bool good = paddingValid(d) && n >= p + 1 + macLen + b;
    // With bad padding the MAC is still computed, over the record as if it
    // had none, so that both failures take the same work.
    const std::size_t m = good ? n - p - 1 : n - 1;
    // The first block of `d` belongs to the IV and is skipped. In the example m is 56, the content
    // is bytes 16 to 35 and the MAC bytes 36 to 55. With bad padding m is n - 1, and the size
    // check above still keeps m - macLen at b or more.
    out.fragment.assign(d.begin() + b, d.begin() + static_cast<std::ptrdiff_t>(m - macLen));
    computeMac(sequence, out);
    ++sequence;
    // The bitwise `&` joins both results without a short circuit, and one error code below covers
    // both, so the caller cannot tell bad padding from a bad MAC.
    good = laConstTimeEqual(mac, d.data() + (m - macLen), macLen) & good;
    laSecureZero(d.data(), d.size());
    if (!good) {
        laSecureWipe(out.fragment);
        return IO_BAD_RECORD_MAC;
    }
    return IO_OK;
}

// Mirrors encryptTLS13: the same nonce from static IV and sequence, and the same fixed start of
// the additional data.
IOStatus TLSCipherSuiteBase::decryptTLS13(std::uint64_t &sequence, const TLSRecord &in, TLSRecord &out) {
    if (!symmetric) throw std::runtime_error("TLSCipherSuiteBase::decryptTLS13: symmetric algorithm not set");
    if (symmetric->getSymmetricCipherType() != TLS_CIPHER_AEAD)
        throw std::runtime_error(
            "TLSCipherSuiteBase::decryptTLS13: invalid symmetric algorithm; only AEAD algorithms are allowed");
    out.contentType = in.contentType;
    out.recordVersion = in.recordVersion;
    out.negotiatedVersion = in.negotiatedVersion;
    out.fragment.clear();
    xorIvWithSequence(sequence);
    ByteVector ad = {0x17, 0x03, 0x03};
    // The received fragment already includes the tag, so nothing is added to its size here.
    appendUint16(ad, static_cast<std::uint16_t>(in.fragment.size()));
    symmetric->setAdditionalData(ad);
    const IOStatus status = symmetric->decrypt(activeKeys, in.fragment, out.fragment);
    // Restores the static IV before the status is examined, so that the early returns below leave
    // it ready for the next record.
    xorIvWithSequence(sequence);
    if (status == IO_DECRYPTION_FAILED || status == IO_BAD_RECORD_MAC) return IO_BAD_RECORD_MAC;
    if (status != IO_OK) return status;
    ++sequence;
    return IO_OK;
}

}  // namespace TLSAPI
