/*
 * Produces random bytes from a hash generator seeded by the operating system, and answers
 * certificate checks with a fixed refusal. rbgFill holds one mutex from before seeding until the
 * buffer is full, so concurrent callers never interleave on generator or the seeded flag.
 */
#include "src/tls/tls_keyservices.h"

#include <sys/random.h>

#include <cerrno>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "larbg/larbghashiso18031.h"
#include "libx509/certificate.h"
#include "src/base/resulttext.h"

namespace TLSAPI {

namespace {

constexpr int RBG_FAILED = 39;  // EORV_TRV

bool systemRandom(std::uint8_t *out, std::size_t length) {
    // getrandom may return fewer bytes than asked, so the loop resumes at out + done; only EINTR
    // is retried.
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = getrandom(out + done, length - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string TLSKeyServices::resultText(int code) const {
    const char *text = resultCodeText(code);
    // A null text becomes an empty string, because std::string must not be built from a null
    // pointer.
    return text ? text : "";
}

TLSSoftwareKeyServices::TLSSoftwareKeyServices() : generator(std::make_unique<LaRbgHashIso18031>()) {}

TLSSoftwareKeyServices::~TLSSoftwareKeyServices() = default;

int TLSSoftwareKeyServices::rbgFill(std::uint8_t *buffer, std::size_t length) {
    if (!buffer || length == 0) return 20;
    std::uint8_t seed[64];
    std::lock_guard<std::mutex> guard(lock);
    const std::size_t seedLength = seeded ? 32 : 64;
    if (!systemRandom(seed, seedLength)) return RBG_FAILED;
    try {
        if (seeded)
            generator->reinit(seed, static_cast<unsigned int>(seedLength));
        else
            generator->init(seed, static_cast<unsigned int>(seedLength));
        // Set only once seeding succeeded; the catch clears it, so after a generator failure the
        // next call runs init with 64 bytes.
        seeded = true;
        laSecureZero(seed, sizeof seed);
        while (length > 0) {
            // 10000 bytes are filled as 4096, 4096 and 1808.
            const unsigned int step = length > 4096 ? 4096u : static_cast<unsigned int>(length);
            generator->fillOctets(buffer, step);
            buffer += step;
            length -= step;
        }
        return 0;
    } catch (const LaException &) {
        laSecureZero(seed, sizeof seed);
        seeded = false;
        return RBG_FAILED;
    }
}

void TLSSoftwareKeyServices::verifyCertificate(const SignedCertificate &, const std::vector<const SignedCertificate *> &,
                                               bool, bool, TLSCertificateVerdict &verdict) {
    verdict.status = TLSCertificateVerdict::CANNOT_VERIFY;
    verdict.reason = 0;
    verdict.path.clear();
}

}  // namespace TLSAPI
