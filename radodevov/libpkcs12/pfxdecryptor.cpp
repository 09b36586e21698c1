/*
 * Derives a cipher key from a password and the algorithm parameters stored with the data,
 * decrypts, and decodes the plaintext into an ASN.1 object. Setting up a PfxDecryptor takes either
 * the PBES2 or the PKCS#12 PBE path and leaves a keyed cipher and an IV behind, which decrypting
 * then relies on. The functions for private keys and encrypted data both end in pfxDecryptInto,
 * which tries the standard derivation first and an older one only where it could change the
 * outcome. Separately, pbeConfigOf reads the same parameters without a password, to describe how
 * something was encrypted.
 */
#include "libpkcs12/pfxdecryptor.h"

#include <new>

#include "labasic/laexception.h"
#include "lasym/labc.h"
#include "lasym/lacbc.h"
#include "libasn/asnoids.h"
#include "libcms/pkcs12pbeparams.h"
#include "labasic/lawiped.h"
#include "libpkcs12/pbes2cipher.h"
#include "libpkcs12/pbes2params.h"
#include "libutils/src/vidid.h"

namespace {

// The parameters of `algorithm` decoded into `params`: 1, -1 absent or
// malformed, -3 out of memory.
int decodeParameters(AlgorithmIdentifier &algorithm, ASNobject &params) {
    if (!algorithm.parametersPresent) return -1;
    std::vector<std::uint8_t> encoding;
    try {
        if (algorithm.parameters.encode(encoding) < 1) return -1;
        const int r = params.readFrom(encoding, 0);
        if (r == EASN_MEM) return -3;
        // The parameters must be consumed to the last octet; anything left over counts as
        // malformed.
        return r == static_cast<int>(encoding.size()) ? 1 : -1;
    } catch (const std::bad_alloc &) {
        return -3;
    }
}

// Ties an object identifier to a cipher and its key size. A keyOctets of 0 means that the size is
// not fixed by the identifier and has to come from the parameters, as with RC2 under PBES2.
struct SchemeKey {
    const ASNobjectId *identifier;
    int cipherId;
    int keyOctets;
};

// The result points into a static table, so it stays valid and must not be freed. Null means an
// unknown scheme, which the caller turns into -2.
const SchemeKey *pbes2SchemeOf(const ASNobjectId &identifier) {
    static const SchemeKey schemes[] = {
        {&oids::id_aes128_CBC, LA_BC_AES, 16}, {&oids::id_aes192_CBC, LA_BC_AES, 24},
        {&oids::id_aes256_CBC, LA_BC_AES, 32}, {&oids::desCBC, LA_BC_DES, 8},
        {&oids::des_ede3_cbc, LA_BC_TDES, 24}, {&oids::rc2_cbc, LA_BC_RC2, 0},
    };
    for (const SchemeKey &s : schemes)
        if (*s.identifier == identifier) return &s;
    return nullptr;
}

const SchemeKey *pkcs12SchemeOf(const ASNobjectId &identifier) {
    static const SchemeKey schemes[] = {
        {&oids::pbeWithSHAAnd3_KeyTripleDES_CBC, LA_BC_TDES, 24},
        {&oids::pbewithSHAAnd40BitRC2_CBC, LA_BC_RC2, 5},
        {&oids::pbeWithSHAAnd128BitRC2_CBC, LA_BC_RC2, 16},
    };
    for (const SchemeKey &s : schemes)
        if (*s.identifier == identifier) return &s;
    return nullptr;
}

// The hash of a PBKDF2 pseudo-random function; null for an unknown one.
const LaHashAlgo *prfHashOf(AlgorithmIdentifier &prf) {
    struct Entry {
        const ASNobjectId *identifier;
        LaHashAlgo hash;
    };
    static const Entry table[] = {
        {&oids::hmacWithSHA1, LA_HASH_SHA1},     {&oids::hmacWithSHA224, LA_HASH_SHA224},
        {&oids::hmacWithSHA256, LA_HASH_SHA256}, {&oids::hmacWithSHA384, LA_HASH_SHA384},
        {&oids::hmacWithSHA512, LA_HASH_SHA512},
    };
    // Only the identifier is compared; parameters of the pseudo-random function play no part.
    for (const Entry &e : table)
        if (*e.identifier == prf.algorithm) return &e.hash;
    return nullptr;
}

// Effective RC2 key bits of an rc2ParameterVersion (RFC 8018 B.2.3).
int rc2KeyBits(ASNinteger *version) {
    // An absent version stands for 32 effective bits, which makes a 4-octet key.
    if (!version) return 32;
    // An integer longer than four octets is treated as 0 and so ends up refused.
    const std::uint64_t v = version->significantLength() <= 4 ? version->toUint64() : 0;
    switch (v) {
    case 160:
        return 40;
    case 120:
        return 64;
    case 58:
        return 128;
    default:
        // Outside the three encoded values the number is the bit count itself: 256 gives 256 bits,
        // a 32-octet key. Above 1024 the result is 0, and the caller refuses any count that makes
        // less than one whole octet.
        return v <= 1024 ? static_cast<int>(v) : 0;
    }
}

}  // namespace

PfxDecryptor::PfxDecryptor() = default;

PfxDecryptor::~PfxDecryptor() { release(); }

void PfxDecryptor::release() {
    laSecureWipe(iv);
    cipher.reset();
    keyLength = 0;
}

// Releasing first means that a failed set-up cannot leave the cipher of an earlier one in place.
// Each form parameter matters to one path only: kdfForm to PKCS#12 PBE, passwordForm to PBES2.
int PfxDecryptor::setUp(AlgorithmIdentifier &algorithm, const std::u16string &password, Pkcs12KdfForm kdfForm,
                        Pbes2PasswordForm passwordForm) {
    release();
    if (algorithm.algorithm == oids::id_PBES2) return setUpPbes2(algorithm, password, passwordForm);
    return setUpPkcs12(algorithm, password, kdfForm);
}

int PfxDecryptor::setUpPkcs12(AlgorithmIdentifier &algorithm, const std::u16string &password, Pkcs12KdfForm form) {
    const SchemeKey *scheme = pkcs12SchemeOf(algorithm.algorithm);
    if (!scheme) return -2;
    PbeParameters params;
    const int r = decodeParameters(algorithm, params);
    if (r != 1) return r;
    const int iterations = pbePositiveInt(params.iterations);
    // An empty salt is refused, and so is an iteration count for which pbePositiveInt gives 0.
    if (params.salt.length <= 0 || iterations == 0) return -1;
    const std::uint8_t *saltData = params.salt.valueData();
    const std::vector<std::uint8_t> salt(saltData, saltData + params.salt.length);
    std::vector<std::uint8_t> passwordBytes = pkcs12PasswordBytes(password);
    std::vector<std::uint8_t> key(static_cast<std::size_t>(scheme->keyOctets));
    // The guards stand before the derivation so that password and key octets are wiped on every
    // way out, exceptions included.
    LaWipeGuard passwordGuard(passwordBytes);
    LaWipeGuard keyGuard(key);
    try {
        // Triple DES and RC2 both work on 8-octet blocks, so one IV size serves every scheme in
        // the table.
        iv.assign(8, 0);
        // Key and IV come from the same password, salt and count; only the purpose argument keeps
        // them different.
        pkcs12DeriveSha1(key.data(), scheme->keyOctets, PKCS12_KDF_KEY, passwordBytes, salt, iterations, form);
        pkcs12DeriveSha1(iv.data(), 8, PKCS12_KDF_IV, passwordBytes, salt, iterations, form);
        cipher = pbes2KeyedCipher(scheme->cipherId, key);
    } catch (const std::bad_alloc &) {
        // std::bad_alloc has to be caught before std::exception, its base, or running out of
        // memory would be reported as 0, the code for a wrong password.
        return -3;
    } catch (const std::exception &) {
        return 0;
    }
    keyLength = scheme->keyOctets;
    return 1;
}

// Checks the encryption scheme and its IV, then the key derivation, and only then does the costly
// derivation. The parameters come from the file, so each part is checked before it is used.
int PfxDecryptor::setUpPbes2(AlgorithmIdentifier &algorithm, const std::u16string &password, Pbes2PasswordForm form) {
    Pbe2Parameters params;
    int r = decodeParameters(algorithm, params);
    if (r != 1) return r;
    const SchemeKey *scheme = pbes2SchemeOf(params.encryptionScheme.algorithm);
    if (!scheme) return -2;
    int schemeKeyOctets = scheme->keyOctets;
    ASNoctstr ivValue;
    // Points at whichever object receives the IV: a bare OCTET STRING for AES and DES, or the iv
    // member of the RC2 parameters. Both live until the octets are copied at the end.
    ASNoctstr *ivSource = &ivValue;
    Rc2CbcParameter rc2;
    if (scheme->cipherId == static_cast<int>(LA_BC_RC2)) {
        r = decodeParameters(params.encryptionScheme, rc2);
        if (r != 1) return r;
        schemeKeyOctets = rc2KeyBits(rc2.rc2ParameterVersion.get()) / 8;
        if (schemeKeyOctets == 0) return -1;
        ivSource = &rc2.iv;
    } else {
        r = decodeParameters(params.encryptionScheme, ivValue);
        if (r != 1) return r;
    }
    // A CBC IV is exactly one block: 16 octets for AES, 8 for the DES family and RC2.
    const int blockOctets = scheme->cipherId == static_cast<int>(LA_BC_AES) ? 16 : 8;
    if (ivSource->length != blockOctets) return -1;

    if (params.keyDerivationFunc.algorithm != oids::id_PBKDF2) return -1;
    Pbkdf2Params kdf;
    r = decodeParameters(params.keyDerivationFunc, kdf);
    if (r != 1) return r;
    // The choice is recognised by address. A salt given as otherSource, or no choice at all, is
    // unsupported.
    if (kdf.salt.m_chosenObject != &kdf.salt.specified) return -2;
    const LaHashAlgo *hash = prfHashOf(kdf.prf.value);
    if (!hash) return -2;
    const int iterations = pbePositiveInt(kdf.iterationCount);
    if (iterations == 0) return -1;
    int keyOctets = schemeKeyOctets;
    // An explicit keyLength replaces the size implied by the scheme and must lie between 1 and 64.
    // Without it, AES-192 derives 24 octets.
    if (kdf.keyLength) {
        keyOctets = pbePositiveInt(*kdf.keyLength);
        if (keyOctets == 0 || keyOctets > 64) return -1;
    }
    const std::uint8_t *saltData = kdf.salt.specified.valueData();
    const std::vector<std::uint8_t> salt(saltData, saltData + kdf.salt.specified.length);
    std::vector<std::uint8_t> passwordBytes = pbes2PasswordBytes(password, form);
    LaWipeGuard passwordGuard(passwordBytes);
    try {
        std::vector<std::uint8_t> key = pbes2DeriveKey(*hash, passwordBytes, salt, iterations, keyOctets);
        LaWipeGuard keyGuard(key);
        cipher = pbes2KeyedCipher(scheme->cipherId, key);
        const std::uint8_t *ivData = ivSource->valueData();
        iv.assign(ivData, ivData + ivSource->length);
    } catch (const std::bad_alloc &) {
        return -3;
    } catch (const std::exception &) {
        return 0;
    }
    keyLength = keyOctets;
    return 1;
}

// Needs a set-up that returned 1. The caller's pointer is replaced only on success; on a failure
// it keeps what it held.
int PfxDecryptor::decrypt(const std::uint8_t *data, int length, std::unique_ptr<ASNoctstr> &plain) {
    VIDID_ASSERT(cipher != NULL);
    if (length < 0 || (!data && length > 0)) return 0;
    std::vector<std::uint8_t> buffer;
    LaWipeGuard bufferGuard(buffer);
    try {
        // The extra octet keeps the buffer non-empty, and its pointer usable, when there is no
        // input.
        buffer.resize(static_cast<std::size_t>(length) + 1);
        const unsigned int n = cipher->process(1, iv.data(), static_cast<unsigned int>(iv.size()), data,
                                               static_cast<unsigned int>(length), buffer.data());
        auto result = std::make_unique<ASNoctstr>();
        // With no plaintext octets the result stays a newly made, empty string, and decryption
        // still succeeds.
        if (n > 0 && result->setValue(buffer.data(), static_cast<int>(n)) != 1) return -3;
        plain = std::move(result);
        return 1;
    } catch (const LaEncryptionDecryptionException &) {
        // The cipher's own decryption failure is the sign of a wrong password, so it becomes a
        // plain 0. Exceptions that are neither this nor a lack of memory are rethrown as
        // VididException.
        return 0;
    } catch (const LaMemException &) {
        return -3;
    } catch (const std::bad_alloc &) {
        return -3;
    } catch (const std::exception &e) {
        throw VididException(e.what());
    } catch (...) {
        throw VididException("Nierozpoznany wyjątek");
    }
}

int PfxDecryptor::decrypt(ASNoctstr &data, std::unique_ptr<ASNoctstr> &plain) {
    return decrypt(data.valueData(), data.length, plain);
}

namespace {

// Whether our older forms derive another key for this identifier and
// password: a PBES2 password with characters outside the BMP, or PKCS#12
// PBE inputs longer than one 64-octet block.
bool olderFormDiffers(AlgorithmIdentifier &algorithm, const std::u16string &password) {
    if (algorithm.algorithm == oids::id_PBES2) {
        std::vector<std::uint8_t> standard = pbes2PasswordBytes(password, Pbes2PasswordForm::Standard);
        std::vector<std::uint8_t> unitByUnit = pbes2PasswordBytes(password, Pbes2PasswordForm::UnitByUnit);
        LaWipeGuard standardGuard(standard);
        LaWipeGuard unitByUnitGuard(unitByUnit);
        return standard != unitByUnit;
    }
    // Each UTF-16 unit takes two octets and the terminator two more: 31 units make exactly 64
    // octets and fit one block, 32 make 66 and do not.
    if (password.size() * 2 + 2 > 64) return true;
    PbeParameters params;
    // Parameters that do not decode give false, since a second attempt would fail on them as well.
    return decodeParameters(algorithm, params) == 1 && params.salt.length > 64;
}

// One attempt: 1 decoded, 0 wrong password (bad padding), -1 a plaintext that
// does not decode, -3 out of memory, or a set-up code.
int decryptOnce(AlgorithmIdentifier &algorithm, ASNoctstr &data, const std::u16string &password, ASNobject &target,
                Pkcs12KdfForm kdfForm, Pbes2PasswordForm passwordForm) {
    PfxDecryptor decryptor;
    int r = decryptor.setUp(algorithm, password, kdfForm, passwordForm);
    if (r != 1) return r;
    std::unique_ptr<ASNoctstr> plain;
    r = decryptor.decrypt(data, plain);
    if (r != 1) return r;
    const int length = plain->length;
    const std::uint8_t *value = plain->valueData();
    // The plaintext may be a private key, so this working copy is wiped when the function returns.
    std::vector<std::uint8_t> bytes(value, value + length);
    LaWipeGuard bytesGuard(bytes);
    plain.reset();
    if (length == 0) return -1;
    const int read = target.readFrom(bytes, 0);
    if (read == EASN_MEM) return -3;
    // A wrong key can by chance leave valid padding. The garbage then rarely decodes to its exact
    // length, so this check catches what the padding missed and gives -1.
    return read == length ? 1 : -1;
}

}  // namespace

int pfxDecryptInto(AlgorithmIdentifier &algorithm, ASNoctstr &data, const std::u16string &password,
                   ASNobject &target) {
    const int r = decryptOnce(algorithm, data, password, target, Pkcs12KdfForm::Standard, Pbes2PasswordForm::Standard);
    // Only 0 and -1 can come from a wrongly derived key. An unsupported algorithm or a lack of
    // memory is returned at once, as is any failure where the older forms would derive the same
    // key.
    if ((r != 0 && r != -1) || !olderFormDiffers(algorithm, password)) return r;
    const int older =
        decryptOnce(algorithm, data, password, target, Pkcs12KdfForm::FirstBlockOnly, Pbes2PasswordForm::UnitByUnit);
    // A failed older form says nothing about the file: the standard answer stands.
    return older == 1 || older == -3 ? older : r;
}

int decryptPrivateKeyInfo(EncryptedPrivateKeyInfo &encrypted, const std::u16string &password,
                          PrivateKeyInfo &target) {
    return pfxDecryptInto(encrypted.encryptionAlgorithm, encrypted.encryptedData, password, target);
}

int decryptEncryptedData(EncryptedData &encrypted, const std::u16string &password, ASNobject &target) {
    EncryptedContentInfo &info = encrypted.encryptedContentInfo;
    // The encrypted content is optional in this structure; without it there is nothing to try the
    // password on.
    if (!info.encryptedContentPresent) return -1;
    return pfxDecryptInto(info.contentEncryptionAlgorithm, info.encryptedContent, password, target);
}

// Describes the scheme, hash and iteration count in the form that building accepts. Salt, IV and
// an explicit key length are not carried over. Unknown schemes, malformed parameters and a lack of
// memory all give an empty result, so a caller cannot tell them apart.
std::optional<PbeConfig> pbeConfigOf(AlgorithmIdentifier &algorithm) {
    try {
        if (algorithm.algorithm == oids::id_PBES2) {
            Pbe2Parameters params;
            if (decodeParameters(algorithm, params) != 1 || params.keyDerivationFunc.algorithm != oids::id_PBKDF2)
                return std::nullopt;
            Pbkdf2Params kdf;
            if (decodeParameters(params.keyDerivationFunc, kdf) != 1) return std::nullopt;
            // The position in each array is the number stored in the configuration, so the order
            // must not change. RC2 has no position here, and PBES2 with RC2 therefore gives no
            // configuration although it can be decrypted.
            static const ASNobjectId *const schemes[] = {&oids::id_aes128_CBC, &oids::id_aes192_CBC,
                                                         &oids::id_aes256_CBC, &oids::desCBC, &oids::des_ede3_cbc};
            static const ASNobjectId *const prfs[] = {&oids::hmacWithSHA1, &oids::hmacWithSHA224,
                                                      &oids::hmacWithSHA256, &oids::hmacWithSHA384,
                                                      &oids::hmacWithSHA512};
            PfxPbes2Config config;
            // The value -1 marks a scheme or hash not found; it survives the loop when no
            // identifier matches.
            config.Algo = config.Prf = -1;
            for (int i = 0; i < 5; ++i) {
                if (*schemes[i] == params.encryptionScheme.algorithm) config.Algo = i;
                if (*prfs[i] == kdf.prf.value.algorithm) config.Prf = i;
            }
            config.Iterations = pbePositiveInt(kdf.iterationCount);
            if (config.Algo < 0 || config.Prf < 0 || config.Iterations == 0) return std::nullopt;
            return PbeConfig(config);
        }
        // Here too the index is the stored number: 0 for triple DES, 1 for 128-bit and 2 for
        // 40-bit RC2. Pfx::build passes the same 0 and 2, so reordering would make the two
        // disagree.
        static const ASNobjectId *const schemes[] = {&oids::pbeWithSHAAnd3_KeyTripleDES_CBC,
                                                     &oids::pbeWithSHAAnd128BitRC2_CBC,
                                                     &oids::pbewithSHAAnd40BitRC2_CBC};
        for (int i = 0; i < 3; ++i) {
            if (*schemes[i] != algorithm.algorithm) continue;
            PbeParameters params;
            if (decodeParameters(algorithm, params) != 1) return std::nullopt;
            const int iterations = pbePositiveInt(params.iterations);
            if (iterations == 0) return std::nullopt;
            return PbeConfig(PfxPbes1Config{iterations, i});
        }
        return std::nullopt;
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}
