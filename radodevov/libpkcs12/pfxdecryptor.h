#pragma once

// Opening of PKCS#12 PBE and PBES2 encryptions.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libasn/asnbase.h"
#include "libasn/asnocstr.h"
#include "libcms/encntinf.h"
#include "libcms/pkcs12kdf.h"
#include "libpkcs12/encpkinf.h"
#include "libpkcs12/pfxpbeconfig.h"
#include "libx509/algid.h"

class LaCbc;

// One decryption: set up from the algorithm identifier and the password,
// then decrypt.
class PfxDecryptor {
public:
    PfxDecryptor();
    PfxDecryptor(const PfxDecryptor &) = delete;
    PfxDecryptor &operator=(const PfxDecryptor &) = delete;
    ~PfxDecryptor();

    // 1 ready; 0 derivation or keying failed; -1 malformed parameters or a
    // key derivation other than PBKDF2; -2 unsupported scheme, PRF or salt
    // source; -3 out of memory. The forms select the password encoding and
    // the PKCS#12 block filling (the standard ones unless an older file is
    // being retried).
    int setUp(AlgorithmIdentifier &algorithm, const std::u16string &password,
              Pkcs12KdfForm kdfForm = Pkcs12KdfForm::Standard,
              Pbes2PasswordForm passwordForm = Pbes2PasswordForm::Standard);
    // 1 with the plaintext in `plain`; 0 wrong password (bad padding or
    // length); -3 out of memory.
    int decrypt(const std::uint8_t *data, int length, std::unique_ptr<ASNoctstr> &plain);
    int decrypt(ASNoctstr &data, std::unique_ptr<ASNoctstr> &plain);
    void release();

private:
    int setUpPkcs12(AlgorithmIdentifier &algorithm, const std::u16string &password, Pkcs12KdfForm form);
    int setUpPbes2(AlgorithmIdentifier &algorithm, const std::u16string &password, Pbes2PasswordForm form);

    std::vector<std::uint8_t> iv;
    std::unique_ptr<LaCbc> cipher;
    int keyLength = 0;
};

// Decrypts `data` under `algorithm` and decodes the plaintext into `target`
// (read flags 0). The standard password and derivation forms are tried
// first; only when that fails (bad padding or a plaintext that does not
// decode) are our older forms tried. 1 decoded; 0 wrong password (bad
// padding); -1 a plaintext that does not decode; -3 out of memory; the
// set-up codes of PfxDecryptor otherwise.
int pfxDecryptInto(AlgorithmIdentifier &algorithm, ASNoctstr &data, const std::u16string &password,
                   ASNobject &target);

// The key of an EncryptedPrivateKeyInfo; results as pfxDecryptInto.
int decryptPrivateKeyInfo(EncryptedPrivateKeyInfo &encrypted, const std::u16string &password,
                          PrivateKeyInfo &target);
// The content of an EncryptedData (its encrypted content must be present).
int decryptEncryptedData(EncryptedData &encrypted, const std::u16string &password, ASNobject &target);

// The writer's configuration of an encryption identifier this reader opens
// (PKCS#12 PBE, or PBES2 with PBKDF2 and AES, DES or triple DES); empty for
// another one or malformed parameters.
std::optional<PbeConfig> pbeConfigOf(AlgorithmIdentifier &algorithm);
