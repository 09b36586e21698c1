#pragma once

// Password-based encryption of keys and contents for PKCS#12 files
// (PKCS#12 PBE and PBES2), with the salt and IV chains of one build.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnbase.h"
#include "libcms/encntinf.h"
#include "libpkcs12/encpkinf.h"
#include "libpkcs12/pfxpbeconfig.h"

// The salt of one build: shared by its encryption objects and its MAC,
// advanced before every use.
using PfxSaltBuffer = std::vector<std::uint8_t>;

class PfxEncryption {
public:
    explicit PfxEncryption(PfxSaltBuffer &salt) : salt(&salt) {}
    PfxEncryption(const PfxEncryption &) = delete;
    PfxEncryption &operator=(const PfxEncryption &) = delete;
    virtual ~PfxEncryption() = default;

    // Owned results, null on failure.
    virtual EncryptedPrivateKeyInfo *encryptPrivateKey(PrivateKeyInfo &keyInfo) = 0;
    virtual EncryptedData *encryptData(ASNobject &object) = 0;
    virtual void advanceSalt() = 0;

    EncryptedPrivateKeyInfo *encryptPrivateKeyWithNewSalt(PrivateKeyInfo &keyInfo);
    EncryptedData *encryptDataWithNewSalt(ASNobject &object);

protected:
    PfxSaltBuffer *salt;  // not owned
};

class PfxPbes1Encryption : public PfxEncryption {
public:
    PfxPbes1Encryption(const PfxPbes1Config &config, const std::u16string &password, PfxSaltBuffer &salt);
    ~PfxPbes1Encryption() override;

    EncryptedPrivateKeyInfo *encryptPrivateKey(PrivateKeyInfo &keyInfo) override;
    EncryptedData *encryptData(ASNobject &object) override;
    // The salt becomes the SHA-1 of its contents.
    void advanceSalt() override;

private:
    PfxPbes1Config config;
    std::vector<std::uint8_t> password;  // PKCS#12 form
    int cipherId = 0;
    int keyLength = 0;
};

class PfxPbes2Encryption : public PfxEncryption {
public:
    PfxPbes2Encryption(const PfxPbes2Config &config, const std::u16string &password, PfxSaltBuffer &salt);
    ~PfxPbes2Encryption() override;

    EncryptedPrivateKeyInfo *encryptPrivateKey(PrivateKeyInfo &keyInfo) override;
    EncryptedData *encryptData(ASNobject &object) override;
    // The salt becomes the digest of its contents under the PRF's hash.
    void advanceSalt() override;

private:
    // id-PBES2 with its parameters; advances the IV chain.
    void buildAlgorithmIdentifier(AlgorithmIdentifier &target);
    void buildEncryptionScheme(AlgorithmIdentifier &target);
    void buildKeyDerivation(AlgorithmIdentifier &target);
    // The next n octets of the IV chain.
    std::vector<std::uint8_t> nextIv(int n);
    // CBC with PKCS#7 padding under the derived key and the current IV into `target`.
    void encryptOctets(const std::vector<std::uint8_t> &plain, ASNoctstr &target);

    PfxPbes2Config config;
    std::vector<std::uint8_t> password;  // PBES2 form (UTF-8)
};

// A PfxPbes2Encryption for a PBES2 configuration, else a PfxPbes1Encryption;
// owned by the caller.
PfxEncryption *createPfxEncryption(const PbeConfig &config, const std::u16string &password, PfxSaltBuffer &salt);

// PKCS#12 PBE of the DER of `keyInfo` into `target`: cipher 4 (24-octet key)
// or 7 (5 or 16 octets); 1, or -1 on failure; another pair throws VididException.
int encryptPrivateKeyPbes1(EncryptedPrivateKeyInfo &target, int cipherId, int keyLength,
                           const std::vector<std::uint8_t> &password, const std::vector<std::uint8_t> &salt,
                           int iterations, PrivateKeyInfo &keyInfo);
