/*
 * Encrypts private keys and other ASN.1 objects under a password, with either PKCS#12 PBE or
 * PBES2, chosen by createPfxEncryption. Both classes work on a salt buffer owned by the caller,
 * which advanceSalt replaces by its own digest. PBES2 also chains its IV the same way, in a vector
 * shared by every copy of the configuration. It first builds the algorithm identifier, which
 * advances the IV, and then encrypts with the salt and IV just written there. Results are new
 * objects that the caller owns.
 */
#include "libpkcs12/pfxpbes2encryption.h"

#include <stdexcept>

#include "labasic/laexception.h"
#include "lasym/labc.h"
#include "lasym/lahashobject.h"
#include "libasn/asnbool.h"
#include "libasn/asnoids.h"
#include "libcms/pkcs12kdf.h"
#include "libcms/pkcs12pbeparams.h"
#include "labasic/lawiped.h"
#include "libpkcs12/pbes2cipher.h"
#include "libpkcs12/pbes2params.h"
#include "libutils/src/vidid.h"

namespace {

// One row per PfxPbes2Config::Algo. The two RC2 rows share an identifier and differ in key length
// and version, so a reader needs the parameters to tell them apart.
struct Pbes2Scheme {
    const ASNobjectId *identifier;
    int cipherId;
    int keyOctets;
    int ivOctets;
    int rc2Version;  // 0: the parameters are the IV as an OCTET STRING
};

const Pbes2Scheme &schemeOf(int algo) {
    static const Pbes2Scheme schemes[] = {
        {&oids::id_aes128_CBC, LA_BC_AES, 16, 16, 0}, {&oids::id_aes192_CBC, LA_BC_AES, 24, 16, 0},
        {&oids::id_aes256_CBC, LA_BC_AES, 32, 16, 0}, {&oids::desCBC, LA_BC_DES, 8, 8, 0},
        {&oids::des_ede3_cbc, LA_BC_TDES, 24, 8, 0},  {&oids::rc2_cbc, LA_BC_RC2, 5, 8, 160},
        {&oids::rc2_cbc, LA_BC_RC2, 8, 8, 120},
    };
    if (algo < 0 || algo > 6) throw VididException("Invalid EncryptionSchemeAlgorithm!");
    return schemes[algo];
}

struct Pbes2Prf {
    const ASNobjectId *identifier;
    LaHashAlgo hash;
};

const Pbes2Prf &prfOf(int prf) {
    static const Pbes2Prf prfs[] = {
        {&oids::hmacWithSHA1, LA_HASH_SHA1},     {&oids::hmacWithSHA224, LA_HASH_SHA224},
        {&oids::hmacWithSHA256, LA_HASH_SHA256}, {&oids::hmacWithSHA384, LA_HASH_SHA384},
        {&oids::hmacWithSHA512, LA_HASH_SHA512},
    };
    if (prf < 0 || prf > 4) throw VididException("Invalid PfxPbes2Config::Prf!");
    return prfs[prf];
}

// `buffer` := its own digest under `hash`, cut to `octets` when that is
// positive and shorter.
void replaceByDigest(std::vector<std::uint8_t> &buffer, LaHashAlgo hash, int octets = 0) {
    // The hash object holds the digest while the buffer is wiped and resized, so input and output
    // can share one vector.
    std::unique_ptr<LaHash> h = laMakeHash(hash);
    h->hash(buffer.data(), static_cast<unsigned int>(buffer.size()));
    const int digestOctets = static_cast<int>(h->getHashOctets());
    laSecureWipe(buffer);
    // With SHA-256 and `octets` 16 the result has 16 of 32 octets; with 0 it has all 32. A request
    // longer than the digest gives the whole digest, never padding.
    buffer.resize(static_cast<std::size_t>(octets > 0 && octets < digestOctets ? octets : digestOctets));
    h->getHash(static_cast<unsigned int>(buffer.size()), buffer.data());
}

// The library exceptions of a PBE encryption, as the PKCS#12 build reports them.
[[noreturn]] void rethrowEncryptionFailure() {
    // The bare rethrow needs an exception in flight, so this may be called only from inside a
    // catch block. The order of the handlers matters: VididException and runtime errors keep their
    // type, and only what is left, such as std::bad_alloc, is turned into a VididException.
    try {
        throw;
    } catch (const LaEncryptionDecryptionException &e) {
        throw std::runtime_error(e.what());
    } catch (const VididException &) {
        throw;
    } catch (const std::runtime_error &) {
        throw;
    } catch (const std::exception &e) {
        throw VididException(e.what());
    } catch (...) {
        throw VididException("Nierozpoznany wyjątek");
    }
}

}  // namespace

// Advancing comes first, so the new salt is both used for the key and stored in the result.
// Calling encryptPrivateKey directly uses the current salt again.
EncryptedPrivateKeyInfo *PfxEncryption::encryptPrivateKeyWithNewSalt(PrivateKeyInfo &keyInfo) {
    advanceSalt();
    return encryptPrivateKey(keyInfo);
}

EncryptedData *PfxEncryption::encryptDataWithNewSalt(ASNobject &object) {
    advanceSalt();
    return encryptData(object);
}

// ---------------------------------------------------------------- PKCS#12 PBE

PfxPbes1Encryption::PfxPbes1Encryption(const PfxPbes1Config &config, const std::u16string &password,
                                       PfxSaltBuffer &salt)
    : PfxEncryption(salt), config(config), password(pkcs12PasswordBytes(password)) {
    // Cipher and key length together select the algorithm identifier later on, so they must stay a
    // pair: RC2 with 16 octets is the 128-bit scheme and with 5 the 40-bit one.
    switch (config.Algo) {
    case 0:
        cipherId = LA_BC_TDES;
        keyLength = 24;
        break;
    case 1:
        cipherId = LA_BC_RC2;
        keyLength = 16;
        break;
    case 2:
        cipherId = LA_BC_RC2;
        keyLength = 5;
        break;
    default:
        break;
    }
}

PfxPbes1Encryption::~PfxPbes1Encryption() { laSecureWipe(password); }

// The whole SHA-1 digest is kept, so the salt has 20 octets from the first advance on, whatever
// its length before.
void PfxPbes1Encryption::advanceSalt() { replaceByDigest(*salt, LA_HASH_SHA1); }

EncryptedPrivateKeyInfo *PfxPbes1Encryption::encryptPrivateKey(PrivateKeyInfo &keyInfo) {
    auto result = std::make_unique<EncryptedPrivateKeyInfo>();
    if (encryptPrivateKeyPbes1(*result, cipherId, keyLength, password, *salt, config.Iterations, keyInfo) != 1)
        return nullptr;
    return result.release();
}

EncryptedData *PfxPbes1Encryption::encryptData(ASNobject &object) {
    auto result = std::make_unique<EncryptedData>();
    result->version.setUint64(0);
    if (result->encryptedContentInfo.encryptWithPassword(cipherId, keyLength, password.data(),
                                                         static_cast<int>(password.size()), salt->data(),
                                                         static_cast<int>(salt->size()), config.Iterations,
                                                         object) != 1)
        return nullptr;
    return result.release();
}

// Fills `target` and returns 1, or returns -1 when the salt is empty, a value cannot be stored,
// the key does not encode or the encryption fails. After -1 the target may already hold the
// algorithm, so callers drop it.
int encryptPrivateKeyPbes1(EncryptedPrivateKeyInfo &target, int cipherId, int keyLength,
                           const std::vector<std::uint8_t> &password, const std::vector<std::uint8_t> &salt,
                           int iterations, PrivateKeyInfo &keyInfo) {
    const ASNobjectId *algorithm = pkcs12PbeAlgorithm(cipherId, keyLength);
    if (!algorithm) vididAssertFailed("0", "radodevov/libpkcs12/encpkinf", __LINE__);
    if (salt.empty()) return -1;
    // The salt and count stored here must be the ones given to pkcs12PbeEncrypt below, since the
    // reader derives its key from them.
    if (!setPkcs12PbeAlgorithm(target.encryptionAlgorithm, *algorithm, salt, iterations)) return -1;
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> cipherText;
    // The guards are set up before the vectors are filled, so the encoded key is wiped on every
    // way out, exceptions included.
    LaWipeGuard plainGuard(plain);
    LaWipeGuard cipherGuard(cipherText);
    if (keyInfo.encode(plain) < 1) return -1;
    try {
        cipherText = pkcs12PbeEncrypt(cipherId, keyLength, password, salt, iterations, plain);
    } catch (const LaEncryptionDecryptionException &) {
        return -1;
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
    return target.encryptedData.setValue(cipherText.data(), static_cast<int>(cipherText.size())) == 1 ? 1 : -1;
}

// ---------------------------------------------------------------- PBES2

PfxPbes2Encryption::PfxPbes2Encryption(const PfxPbes2Config &config, const std::u16string &password,
                                       PfxSaltBuffer &salt)
    : PfxEncryption(salt), config(config), password(pbes2PasswordBytes(password)) {}

PfxPbes2Encryption::~PfxPbes2Encryption() { laSecureWipe(password); }

// The salt takes the full digest length of the PRF's hash, for example 32 octets for Prf 2.
void PfxPbes2Encryption::advanceSalt() { replaceByDigest(*salt, prfOf(config.Prf).hash); }

std::vector<std::uint8_t> PfxPbes2Encryption::nextIv(int n) {
    std::vector<std::uint8_t> &iv = *config.Iv;
    // The chain needs a starting value from the caller; a default configuration holds an empty
    // vector and is refused here.
    if (iv.empty()) throw std::runtime_error("Initialization vector is empty!");
    // The chain is cut in place, so the next IV is the digest of the shortened one. For AES with
    // SHA-256, 16 octets are hashed to 32 and cut to 16 again. The shortest digest here has 20
    // octets, so the IV always gets its full length.
    replaceByDigest(iv, prfOf(config.Prf).hash, n);
    return iv;
}

void PfxPbes2Encryption::buildEncryptionScheme(AlgorithmIdentifier &target) {
    const Pbes2Scheme &scheme = schemeOf(config.Algo);
    // This advances the shared chain, so each call gives a new IV and must be followed by the
    // encryption that uses it.
    const std::vector<std::uint8_t> iv = nextIv(scheme.ivOctets);
    const int ivLength = static_cast<int>(iv.size());
    bool stored = false;
    // RC2 needs its version beside the IV, so its parameters are a sequence; the other ciphers
    // take the IV alone.
    if (scheme.rc2Version != 0) {
        Rc2CbcParameter params;
        params.rc2ParameterVersion = std::make_unique<ASNinteger>();
        params.rc2ParameterVersion->setUint64(static_cast<std::uint64_t>(scheme.rc2Version));
        stored = params.iv.setValue(iv.data(), ivLength) == 1 && target.set(*scheme.identifier, &params);
    } else {
        ASNoctstr params;
        stored = params.setValue(iv.data(), ivLength) == 1 && target.set(*scheme.identifier, &params);
    }
    if (!stored) throw std::bad_alloc();
}

void PfxPbes2Encryption::buildKeyDerivation(AlgorithmIdentifier &target) {
    const Pbes2Prf &prf = prfOf(config.Prf);
    Pbkdf2Params params;
    if (params.salt.specified.setValue(salt->data(), static_cast<int>(salt->size())) != 1) throw std::bad_alloc();
    params.salt.setChosen(&params.salt.specified);
    params.iterationCount.setUint64(static_cast<std::uint64_t>(config.Iterations));
    params.keyLength = std::make_unique<ASNinteger>();
    // The key length is written out, which lets a reader tell the 5-octet RC2 key from the 8-octet
    // one.
    params.keyLength->setUint64(static_cast<std::uint64_t>(schemeOf(config.Algo).keyOctets));
    ASNnull null;
    if (!params.prf.value.set(*prf.identifier, &null) || !target.set(oids::id_PBKDF2, &params))
        throw std::bad_alloc();
}

void PfxPbes2Encryption::buildAlgorithmIdentifier(AlgorithmIdentifier &target) {
    Pbe2Parameters params;
    buildEncryptionScheme(params.encryptionScheme);
    buildKeyDerivation(params.keyDerivationFunc);
    if (!target.set(oids::id_PBES2, &params)) throw std::bad_alloc();
}

// Must follow buildAlgorithmIdentifier with no other use of the salt or IV chain in between: it
// reads both as they are now, and they have to equal the values already stored.
void PfxPbes2Encryption::encryptOctets(const std::vector<std::uint8_t> &plain, ASNoctstr &target) {
    const Pbes2Scheme &scheme = schemeOf(config.Algo);
    std::vector<std::uint8_t> cipherText;
    LaWipeGuard cipherGuard(cipherText);
    try {
        std::vector<std::uint8_t> key =
            pbes2DeriveKey(prfOf(config.Prf).hash, password, *salt, config.Iterations, scheme.keyOctets);
        std::unique_ptr<LaCbc> cipher;
        {
            // The inner block ends the key's life as soon as the cipher is keyed, and the guard
            // also wipes it when keying throws.
            LaWipeGuard keyGuard(key);
            cipher = pbes2KeyedCipher(scheme.cipherId, key);
        }
        // Padding adds at most one block. With AES, 100 octets get a buffer of 116 and come out as
        // 112, while 32 octets become 48; the resize below cuts the buffer to the count returned.
        cipherText.resize(plain.size() + static_cast<std::size_t>(cipher->getBlockOctets()));
        const std::vector<std::uint8_t> &iv = *config.Iv;
        const unsigned int n =
            cipher->process(0, iv.data(), static_cast<unsigned int>(iv.size()), plain.data(),
                            static_cast<unsigned int>(plain.size()), cipherText.data());
        cipherText.resize(n);
    } catch (...) {
        rethrowEncryptionFailure();
    }
    if (target.setValue(cipherText.data(), static_cast<int>(cipherText.size())) != 1)
        throw std::runtime_error("Błąd podczas szyfrowania danych Pfx za pomocą PBES2");
}

EncryptedPrivateKeyInfo *PfxPbes2Encryption::encryptPrivateKey(PrivateKeyInfo &keyInfo) {
    auto result = std::make_unique<EncryptedPrivateKeyInfo>();
    buildAlgorithmIdentifier(result->encryptionAlgorithm);
    std::vector<std::uint8_t> plain;
    LaWipeGuard plainGuard(plain);
    // On this failure the partly filled result is freed and null returned, but the IV chain has
    // already moved on.
    if (keyInfo.encode(plain) < 1) return nullptr;
    encryptOctets(plain, result->encryptedData);
    return result.release();
}

EncryptedData *PfxPbes2Encryption::encryptData(ASNobject &object) {
    auto result = std::make_unique<EncryptedData>();
    result->version.setUint64(0);
    EncryptedContentInfo &info = result->encryptedContentInfo;
    info.contentType = oids::id_data;
    buildAlgorithmIdentifier(info.contentEncryptionAlgorithm);
    std::vector<std::uint8_t> plain;
    LaWipeGuard plainGuard(plain);
    if (object.encode(plain) < 1) return nullptr;
    encryptOctets(plain, info.encryptedContent);
    // CMS gives the encrypted content an implicit context tag in place of the OCTET STRING one.
    // The flag is set after the value is stored, and the field is optional, so it must also be
    // marked present.
    info.encryptedContent.flags |= ASN_FLAG_CONTEXT;
    info.encryptedContentPresent = true;
    return result.release();
}

// The caller owns the returned object, and the salt buffer must outlive it. An Algo or Prf out of
// range for PBES2 is not noticed here but at the first use that looks it up.
PfxEncryption *createPfxEncryption(const PbeConfig &config, const std::u16string &password, PfxSaltBuffer &salt) {
    if (config.getIndex() == 1) return new PfxPbes2Encryption(config.getPbes2(), password, salt);
    return new PfxPbes1Encryption(config.getPbes1(), password, salt);
}
