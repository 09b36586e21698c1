#pragma once

// The PKCS#12 key derivation (RFC 7292 Appendix B.2) and the two password
// encodings of password-based encryption.

#include <cstdint>
#include <string>
#include <vector>

class LaHash;

// Purpose bytes of the derivation.
constexpr int PKCS12_KDF_KEY = 1;
constexpr int PKCS12_KDF_IV = 2;
constexpr int PKCS12_KDF_MAC = 3;

// How the salt and password blocks are filled. Standard: each input repeated
// to the next multiple of the hash block (RFC 7292). FirstBlockOnly: each
// input repeated to exactly one block, so longer inputs lose their tail; an
// older form of ours, accepted only when opening.
enum class Pkcs12KdfForm { Standard, FirstBlockOnly };

// n octets of key material into `out` with the given hash (block of 64 or
// 128 octets by its output length; another output length throws
// VididException). An empty salt or a non-positive n or iteration count
// throws VididException.
void pkcs12Derive(std::uint8_t *out, int n, int id, const std::vector<std::uint8_t> &password,
                  const std::vector<std::uint8_t> &salt, int iterations, LaHash &hash,
                  Pkcs12KdfForm form = Pkcs12KdfForm::Standard);
// The same with SHA-1.
void pkcs12DeriveSha1(std::uint8_t *out, int n, int id, const std::vector<std::uint8_t> &password,
                      const std::vector<std::uint8_t> &salt, int iterations,
                      Pkcs12KdfForm form = Pkcs12KdfForm::Standard);

// PKCS#12 form: each UTF-16 unit big-endian, then two zero octets.
std::vector<std::uint8_t> pkcs12PasswordBytes(const std::u16string &password);

// PBES2 form. Standard: UTF-8 of the characters (a surrogate pair gives
// four octets). UnitByUnit: each UTF-16 unit on its own (a surrogate gives
// three octets), an older form of ours accepted only when opening.
enum class Pbes2PasswordForm { Standard, UnitByUnit };
std::vector<std::uint8_t> pbes2PasswordBytes(const std::u16string &password,
                                             Pbes2PasswordForm form = Pbes2PasswordForm::Standard);
