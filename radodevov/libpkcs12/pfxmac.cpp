/*
 * Computes and checks the HMAC that ties a PKCS#12 file to its password. Writing goes through
 * PfxMac, where advanceSalt renews a salt buffer owned by the caller and computeMacData derives
 * the key from it and stores the salt beside the MAC. Reading goes through pfxVerifyMac, which
 * takes digest, salt and count from the file. Both end in pkcs12Hmac and pick their hash from
 * kMacHashes.
 */
#include "libpkcs12/pfxmac.h"

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lasym/lahmac.h"
#include "libasn/asnbool.h"
#include "libasn/asnoids.h"
#include "libcms/pkcs12kdf.h"
#include "libcms/pkcs12pbeparams.h"
#include "labasic/lawiped.h"
#include "libutils/src/vidid.h"

namespace {

struct MacHash {
    const ASNobjectId *identifier;
    LaHashAlgo hash;
};

// The index is PfxMacConfig::Hash, so the order of the rows is part of the configuration's
// meaning.
const MacHash kMacHashes[] = {
    {&oids::id_sha1, LA_HASH_SHA1},     {&oids::id_sha224, LA_HASH_SHA224}, {&oids::id_sha256, LA_HASH_SHA256},
    {&oids::id_sha384, LA_HASH_SHA384}, {&oids::id_sha512, LA_HASH_SHA512},
};

// HMAC under the PKCS#12 MAC key (id 3) of `content`.
std::vector<std::uint8_t> pkcs12Hmac(LaHash &hash, const std::vector<std::uint8_t> &password,
                                     const std::vector<std::uint8_t> &salt, int iterations,
                                     const std::uint8_t *content, int length) {
    // The key is as long as the digest, for example 20 octets with SHA-1 and 32 with SHA-256; the
    // same hash object serves derivation and HMAC.
    const int u = static_cast<int>(hash.getHashOctets());
    std::vector<std::uint8_t> key(static_cast<std::size_t>(u));
    LaWipeGuard keyGuard(key);
    pkcs12Derive(key.data(), u, PKCS12_KDF_MAC, password, salt, iterations, hash);
    std::vector<std::uint8_t> mac(static_cast<std::size_t>(u));
    try {
        LaHmac hmac(hash);
        hmac.setKey(key.data(), static_cast<unsigned int>(key.size()));
        hmac.compute(content, static_cast<unsigned int>(length));
        hmac.getMac(0, mac.data());
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
    return mac;
}

}  // namespace

// Only the address of the salt buffer is kept, so the buffer must outlive this object, and a
// change made through it elsewhere is seen here.
PfxMac::PfxMac(const PfxMacConfig &config, const std::u16string &password, PfxSaltBuffer &salt)
    : config(config), password(pkcs12PasswordBytes(password)), salt(&salt) {}

PfxMac::~PfxMac() { laSecureWipe(password); }

std::unique_ptr<LaHash> PfxMac::createHash() {
    if (config.Hash < 0 || config.Hash > 4) throw VididException("Nieprawidłowy algorytm funkcji hashującej!");
    std::unique_ptr<LaHash> hash(laHashCreateObject(kMacHashes[config.Hash].hash));
    if (!hash) throw std::bad_alloc();
    return hash;
}

void PfxMac::advanceSalt() {
    std::unique_ptr<LaHash> hash = createHash();
    // The digest is taken before the buffer is touched, so a refused SaltLength leaves the old
    // salt in place. With SHA-256 and SaltLength 20 the new salt is the first 20 of 32 octets.
    hash->hash(salt->data(), static_cast<unsigned int>(salt->size()));
    if (config.SaltLength < 0 || static_cast<unsigned int>(config.SaltLength) > hash->getHashOctets())
        LA_THROW(LaArgumentRangeException, "Długość soli większa niż skrót.", "PfxMac::advanceSalt");
    salt->assign(static_cast<std::size_t>(config.SaltLength), 0);
    if (config.SaltLength > 0) hash->getHash(static_cast<unsigned int>(config.SaltLength), salt->data());
}

MacData *PfxMac::computeMacData(const std::uint8_t *content, int length) {
    std::unique_ptr<LaHash> hash = createHash();
    // The salt that goes into the key here is also the one stored in macSalt below; it must not
    // advance in between, or the reader derives another key.
    const std::vector<std::uint8_t> mac = pkcs12Hmac(*hash, password, *salt, config.Iterations, content, length);
    auto result = std::make_unique<MacData>();
    ASNnull null;
    if (!result->mac.digestAlgorithm.set(*kMacHashes[config.Hash].identifier, &null)) return nullptr;
    if (result->mac.digest.setValue(mac.data(), static_cast<int>(mac.size())) != 1) return nullptr;
    if (result->macSalt.setValue(salt->data(), static_cast<int>(salt->size())) != 1) return nullptr;
    result->iterations.setUint64(static_cast<std::uint64_t>(config.Iterations));
    return result.release();
}

int pfxVerifyMac(MacData &macData, const std::u16string &password, const std::uint8_t *content, int length) {
    const MacHash *macHash = nullptr;
    // Only the object identifier is compared; the algorithm's parameters are not looked at.
    for (const MacHash &h : kMacHashes)
        if (*h.identifier == macData.mac.digestAlgorithm.algorithm) macHash = &h;
    if (!macHash) return -2;
    const int iterations = pbePositiveInt(macData.iterations);
    if (macData.macSalt.length <= 0 || iterations == 0) return -1;
    std::unique_ptr<LaHash> hash(laHashCreateObject(macHash->hash));
    if (!hash) throw std::bad_alloc();
    std::vector<std::uint8_t> passwordBytes = pkcs12PasswordBytes(password);
    LaWipeGuard passwordGuard(passwordBytes);
    const std::uint8_t *saltData = macData.macSalt.valueData();
    const std::vector<std::uint8_t> salt(saltData, saltData + macData.macSalt.length);
    const std::vector<std::uint8_t> mac = pkcs12Hmac(*hash, passwordBytes, salt, iterations,
                                                     content, length);
    ASNoctstr &digest = macData.mac.digest;
    // The length is settled first because the comparison below reads mac.size() octets from both
    // sides. A shortened digest therefore counts as no match.
    if (digest.length != static_cast<int>(mac.size())) return 0;
    return laConstTimeEqual(digest.valueData(), mac.data(), mac.size()) ? 1 : 0;
}
