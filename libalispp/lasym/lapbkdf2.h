#pragma once

#include <memory>
#include <vector>

#include "labasic/laalloc.h"
#include "labasic/lacommon/laoctmem.h"
#include "lahash/lahash.h"
#include "lasym/lamgf.h"

// Salts longer than this are refused.
constexpr unsigned int LA_PBKDF2_MAX_SALT_OCTETS = 64;
// laPbKdf2Derive gives at most this many octets.
constexpr int LA_PBKDF2_MAX_DERIVE_OCTETS = 64;

// PBKDF2 (PKCS #5, RFC 8018) with HMAC over an iterated hash. The password
// comes through the `info` arguments of step and is at most one hash block
// long (HMAC refuses longer keys); step needs no init.
class LaPbKdf2 : public LaMgf {
public:
    // The salt (at most 64 octets) is copied when it is not null.
    LaPbKdf2(LaHashAlgo id, const LaOctet *salt, unsigned int saltOctets, unsigned int iterations);
    ~LaPbKdf2() override;

    LaPbKdf2 *clone() const override;
    // Not available for PBKDF2: both throw LaLibNotImplementedException.
    void generateMask(LaOctet *mask, unsigned int maskOctets, const LaOctet *seed,
                      unsigned int seedOctets) override;
    void xorMask(LaOctet *data, unsigned int octets, const LaOctet *seed, unsigned int seedOctets) override;
    // Opens the session; the arguments are ignored.
    void init(const LaOctet *seed, unsigned int seedOctets) override;
    // The first `outOctets` octets of PBKDF2(password, salt, iterations).
    void step(LaOctet *out, unsigned int outOctets, const LaOctet *password,
              unsigned int passwordOctets) override;
    int getKind() const override;

private:
    LaPbKdf2(std::unique_ptr<LaHash> hash, unsigned int iterations);
    template <class T, class... Args>
    friend T *laNewObject(const char *file, const char *line, Args &&...args);

    std::unique_ptr<LaHash> hash;
    LaOctMem salt;
};

// PBKDF2 in one call: `out` is replaced by the first `outOctets` (1 to 64) octets.
void laPbKdf2Derive(LaHashAlgo id, const std::vector<LaOctet> &password, const std::vector<LaOctet> &salt,
                    unsigned int iterations, int outOctets, std::vector<LaOctet> &out);
