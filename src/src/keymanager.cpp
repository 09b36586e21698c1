// The key manager: device set-up of the profile and the software random
// generators.

#include <chrono>
#include <cstring>
#include <ctime>

#include "labasic/lasecure.h"
#include "lahash/lasha2fam.h"
#include "larbg/larbg.h"
#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "src/api/orvctx.h"
#include "src/src/keymanager.h"

namespace {

void sha256(const std::uint8_t *data, std::size_t length, std::uint8_t out[32]) {
    LaSha256 hash;
    hash.init();
    if (length) hash.step(data, static_cast<unsigned int>(length));
    hash.finish();
    hash.getHash(32, out);
}

void put64(std::uint8_t *at, std::int64_t value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

KeyManager::~KeyManager() { laSecureZero(seed, sizeof seed); }

std::int32_t KeyManager::deviceType() const { return context_ ? context_->cfgManager.getDevType() : KDEV_NOT_DEF; }

int KeyManager::seedGenerators(const std::uint8_t *block, std::uint32_t length) {
    if (deviceType() == KDEV_TIRVA) {
        flags |= FLAG_RBG_SEEDED;
        return EKM_OK;
    }
    std::uint8_t timing[88] = {};
    std::uint8_t d2[32], d3[32], d4[32];
    try {
        const auto counter = std::chrono::steady_clock::now().time_since_epoch();
        put64(timing, std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num);
        put64(timing + 8, static_cast<std::int64_t>(counter.count()));
        put64(timing + 16, static_cast<std::int64_t>(std::time(nullptr)));
        sha256(block, length, timing + 24);
        sha256(timing, sizeof timing, d2);
        rbg_.init(d2, sizeof d2);
        sha256(d2, sizeof d2, d3);
        dssRbg_.init(d3, sizeof d3);
        dssSeeded_ = true;
        flags |= FLAG_RBG_SEEDED;
        sha256(d3, sizeof d3, d4);
        std::memcpy(seed, d4, sizeof seed);
        flags |= FLAG_SEED_PRESENT;
    } catch (const std::exception &e) {
        laSecureZero(timing, sizeof timing);
        laSecureZero(d2, sizeof d2);
        laSecureZero(d3, sizeof d3);
        laSecureZero(d4, sizeof d4);
        throw VididException(e.what());
    }
    laSecureZero(timing, sizeof timing);
    laSecureZero(d2, sizeof d2);
    laSecureZero(d3, sizeof d3);
    laSecureZero(d4, sizeof d4);
    return EKM_OK;
}

int KeyManager::rbgFill(void *buffer, std::uint32_t length) {
    if (!rbgSeeded()) return EKM_RBG_NOT_INITED;
    // The Tirva device's own generator is not available in this build.
    if (deviceType() == KDEV_TIRVA) return EKM_DEVICE;
    rbg_.fillOctets(static_cast<LaOctet *>(buffer), length);
    return EKM_OK;
}

int KeyManager::bind(ORVctx *context) {
    context_ = context;
    return context->cfgManager.setDefaults() == 1 ? EKM_OK : EKM_MEM;
}

int KeyManager::initDevice() { return deviceType() == KDEV_MEMORY ? EKM_OK : EKM_DEVICE_NOT_BUILT; }

int KeyManager::initProfile() {
    if (deviceType() != KDEV_MEMORY) return EKM_DEVICE_NOT_BUILT;
    configurationPresent = true;
    return EKM_OK;
}

int KeyManager::requiredPins(std::int32_t, std::int32_t *types) const {
    *types = 0;
    return EKM_OK;
}

int KeyManager::cloneFrom(KeyManager &source) {
    std::uint8_t drawn[40];
    const auto reseed = [&](LaRbg &from, LaRbg &to, bool seeded) {
        if (!seeded) return;
        from.fillOctets(drawn, sizeof drawn);
        to.init(drawn, sizeof drawn);
    };
    try {
        reseed(source.rbg_, rbg_, source.rbgSeeded() && deviceType() != KDEV_TIRVA);
        reseed(source.dssRbg_, dssRbg_, source.dssSeeded_);
        dssSeeded_ = source.dssSeeded_;
    } catch (const std::exception &e) {
        laSecureZero(drawn, sizeof drawn);
        throw VididException(e.what());
    }
    laSecureZero(drawn, sizeof drawn);
    flags = source.flags;
    std::memcpy(seed, source.seed, sizeof seed);
    signTokenIsZVera = source.signTokenIsZVera;
    signTokenIsKLoma = source.signTokenIsKLoma;
    configurationPresent = source.configurationPresent;
    trustedCAs_.clear();
    for (const TrustedCA &trusted : source.trustedCAs_)
        trustedCAs_.push_back({std::make_unique<SignedCertificate>(*trusted.certificate), trusted.location});
    return 1;
}
