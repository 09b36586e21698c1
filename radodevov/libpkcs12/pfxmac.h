#pragma once

// The password MAC of a PKCS#12 file (RFC 7292 Appendix B): computed over the
// authenticated safe at build time and verified when opening.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lahash/lahash.h"
#include "libpkcs12/pfxmacdata.h"
#include "libpkcs12/pfxpbeconfig.h"
#include "libpkcs12/pfxpbes2encryption.h"

class PfxMac {
public:
    PfxMac(const PfxMacConfig &config, const std::u16string &password, PfxSaltBuffer &salt);
    PfxMac(const PfxMac &) = delete;
    PfxMac &operator=(const PfxMac &) = delete;
    ~PfxMac();

    // The salt becomes the first SaltLength octets of its own digest.
    void advanceSalt();
    // Owned; null when a value cannot be stored.
    MacData *computeMacData(const std::uint8_t *content, int length);
    // The hash of `Hash` (0-4: SHA-1, SHA-224, SHA-256, SHA-384, SHA-512).
    std::unique_ptr<LaHash> createHash();

private:
    PfxMacConfig config;
    std::vector<std::uint8_t> password;  // PKCS#12 form
    PfxSaltBuffer *salt;                 // not owned
};

// Checks the MAC of `content` against `macData` under the password: 1 it
// matches, 0 it does not, -1 malformed (empty salt, bad iteration count),
// -2 a digest algorithm other than SHA-1 and SHA-2.
int pfxVerifyMac(MacData &macData, const std::u16string &password, const std::uint8_t *content, int length);
