#pragma once

// The signing and decryption devices of an engine context and its random
// generators.

#include <cstdint>
#include <memory>
#include <vector>

#include "larbg/larbgdss.h"
#include "larbg/larbghashiso18031.h"
#include "src/src/pkcs11device.h"

struct ORVctx;
class SignedCertificate;

// Key-manager results.
inline constexpr int EKM_OK = 0;
inline constexpr int EKM_MEM = 4;
inline constexpr int EKM_DEVICE = 20;
inline constexpr int EKM_RBG_NOT_INITED = 46;
// The device of the profile is not part of this build.
inline constexpr int EKM_DEVICE_NOT_BUILT = -1;
// Results of adding a trusted CA.
inline constexpr int EKM_LOCATION_NOT_SUPPORTED = 3;
inline constexpr int EKM_NOT_CA_AUTO_CERT = 15;
inline constexpr int EKM_CA_SIGNATURE = 17;
inline constexpr int EKM_CA_PRESENT = 39;

// A certificate trusted as a certification authority at one location:
// 1 the device's trust points, 2 the context, 4 an additional trust-anchor store.
struct TrustedCA {
    std::unique_ptr<SignedCertificate> certificate;
    int location = 0;
};

class KeyManager {
public:
    // Bits of `flags`.
    static constexpr std::uint32_t FLAG_SEED_PRESENT = 0x10;
    static constexpr std::uint32_t FLAG_RBG_SEEDED = 0x20;

    KeyManager() = default;
    KeyManager(const KeyManager &) = delete;
    KeyManager &operator=(const KeyManager &) = delete;

    void setContext(ORVctx *context) { context_ = context; }
    ORVctx *context() const { return context_; }
    // Binds the manager to `context` and gives the context's configuration
    // its initial option values: 0, or EKM_MEM when they cannot be set.
    int bind(ORVctx *context);

    // Sets up the profile's device: 0 for a memory profile, whose device
    // does nothing; EKM_DEVICE_NOT_BUILT for the other devices.
    int initDevice();
    // Sets up the profile's keys: as initDevice.
    int initProfile();
    void releaseDevice() {}
    // Logs out of the PKCS#11 token: EKM_DEVICE_NOT_BUILT, no token is
    // opened in this build.
    int logoutPKCS11Token() { return EKM_DEVICE_NOT_BUILT; }
    // The configuration of the device was found by the key set-up.
    bool configurationPresent = false;

    PKCS11Device &pkcs11Device() { return pkcs11Device_; }

    // Seeds both software generators from `length` bytes of `block` and
    // derives the context's next 20-byte seed: 0.
    int seedGenerators(const std::uint8_t *block, std::uint32_t length);
    int rbgSeed(const void *seed, std::uint32_t length) {
        return seedGenerators(static_cast<const std::uint8_t *>(seed), length);
    }
    // `length` bytes from the generator in use: 0, EKM_DEVICE, EKM_RBG_NOT_INITED.
    int rbgFill(void *buffer, std::uint32_t length);
    bool rbgSeeded() const { return (flags & FLAG_RBG_SEEDED) != 0; }

    // The PIN types (ORV_PIN_*) the device needs for operation `query`
    // beyond those of the profile: 0. No device of this build asks for any.
    int requiredPins(std::int32_t query, std::int32_t *types) const;
    // Whether the PKCS#11 library takes the PIN on the reader itself; no
    // library of this build does.
    bool checkIfLibAllowsExternPin() const { return false; }

    // Takes over the source's generators as a copy of a set-up context: each
    // seeded generator of the source gives 40 bytes that seed this one's.
    // The trusted CAs are copied. 1 on success.
    int cloneFrom(KeyManager &source);

    // While set, forgetPinsAndCloseSession wipes the PINs the device holds;
    // the countersigning functions clear it for the length of one call.
    std::uint8_t pinWiping = 1;
    // Ends the device's use for an operation. The devices of this build hold
    // no PINs and open no token session, so there is nothing to do.
    void forgetPinsAndCloseSession() {}

    // Trusts the self-signed CA certificate `certificate` at `location`:
    // 0 added (a copy), EKM_CA_PRESENT already trusted there,
    // EKM_LOCATION_NOT_SUPPORTED for 3, 4 (no additional trust-anchor store is
    // configured in this build) and any location but 1 and 2,
    // EKM_NOT_CA_AUTO_CERT not a self-issued CA certificate (a version 3 one
    // needs basicConstraints with cA), EKM_CA_SIGNATURE its self-signature fails.
    int addTrustedCA(const SignedCertificate &certificate, int location);
    // Writes the trusted CAs of location 1 to the device's trust points:
    // EKM_DEVICE_NOT_BUILT, no device of this build keeps any.
    int storeTrustedCAsLocation1() { return EKM_DEVICE_NOT_BUILT; }
    const std::vector<TrustedCA> &trustedCAs() const { return trustedCAs_; }

    // Signing token kinds of remote accounts.
    bool signTokenIsZVera = false;
    bool signTokenIsKLoma = false;

    std::uint32_t flags = 0;
    // The seed the last seeding derived.
    std::uint8_t seed[20] = {};

    ~KeyManager();

private:
    // The device type of the context's profile.
    std::int32_t deviceType() const;

    ORVctx *context_ = nullptr;
    std::vector<TrustedCA> trustedCAs_;
    PKCS11Device pkcs11Device_;
    LaRbgHashIso18031 rbg_;
    LaRbgDss31 dssRbg_;
    bool dssSeeded_ = false;
};
