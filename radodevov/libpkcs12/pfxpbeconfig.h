#pragma once

// Configurations of the password-based encryption of PKCS#12 files.

#include <cstdint>
#include <memory>
#include <vector>

// PKCS#12 PBE. Algo: 0 pbeWithSHAAnd3-KeyTripleDES-CBC,
// 1 pbeWithSHAAnd128BitRC2-CBC, 2 pbeWithSHAAnd40BitRC2-CBC.
struct PfxPbes1Config {
    int Iterations = 2048;
    int Algo = 0;
};

// PBES2 with PBKDF2. Prf: 0-4 hmacWithSHA1, -224, -256, -384, -512.
// Algo: 0-2 AES-128/192/256-CBC, 3 DES-CBC, 4 DES-EDE3-CBC, 5 RC2-CBC
// 40 bits, 6 RC2-CBC 64 bits. The IV chain is shared by every copy.
struct PfxPbes2Config {
    PfxPbes2Config() : Iv(std::make_shared<std::vector<std::uint8_t>>()) {}

    std::shared_ptr<std::vector<std::uint8_t>> Iv;
    int Prf = 2;
    int Algo = 2;
    int Iterations = 2048;
};

// One of the two; asking for the one not held throws std::logic_error.
class PbeConfig {
public:
    PbeConfig(const PfxPbes1Config &config) : index(0), pbes1(config) {}
    PbeConfig(const PfxPbes2Config &config) : index(1), pbes2(config) {}

    int getIndex() const { return index; }
    const PfxPbes1Config &getPbes1() const;
    const PfxPbes2Config &getPbes2() const;

private:
    int index;
    PfxPbes1Config pbes1;
    PfxPbes2Config pbes2;
};

// Hash: 0 SHA-1, 1 SHA-224, 2 SHA-256, 3 SHA-384, 4 SHA-512.
struct PfxMacConfig {
    int Iterations = 2048;
    int SaltLength = 20;
    int Hash = 0;
};
