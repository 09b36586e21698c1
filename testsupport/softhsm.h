#pragma once

// softhsm2 tokens made in a temporary folder with softhsm2-util and
// pkcs11-tool, as another vendor's PKCS#11 module for the tests. Every
// operation throws std::runtime_error when its tool fails.

#include <filesystem>
#include <string>

namespace orvalis::test {

inline constexpr const char *kSoftHsmModule = "/usr/lib/softhsm/libsofthsm2.so";

class SoftHsm {
public:
    // Empty, or why softhsm2 cannot serve (module or tools missing).
    static std::string unavailable();

    // Token storage under `dir`; points SOFTHSM2_CONF of the process at it.
    explicit SoftHsm(const std::filesystem::path &dir);

    // A token on the free slot with the user PIN `pin`.
    void initToken(const std::string &label, const std::string &pin) const;
    // The PEM key pair as private and public key objects with CKA_ID `id`
    // (hexadecimal), labelled `label` (an empty one: the id).
    void importKey(const std::string &token, const std::string &pin, const std::filesystem::path &keyPem,
                   const std::string &id, const std::string &label = "") const;
    // A DER certificate object; an empty `id` leaves CKA_ID empty.
    void writeCertificate(const std::string &token, const std::string &pin, const std::filesystem::path &der,
                          const std::string &id, const std::string &label) const;
};

}  // namespace orvalis::test
