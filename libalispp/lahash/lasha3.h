#pragma once

#include <cstdint>

#include "lahash/lahash.h"
#include "lahash/lakeccak.h"

// SHA-3-224, -256, -384 and -512. As with the iterated hashes, step and
// finish outside a session (before init, after finish) throw LaFsmException.
class LaSha3 : public LaHash {
public:
    // 224, 256, 384 or 512; any other value gives SHA-3-256.
    explicit LaSha3(int bits);
    // The copy clone makes: sponge, digest and flags, with fresh mechanism
    // settings (0, 0, 0, status 0).
    LaSha3(const LaSha3 &other);
    ~LaSha3() override;

    // Switches the digest length (as the constructor); the sponge is reset
    // and a running session or a finished digest is lost.
    void setAlgoVersion(int bits);

    LaHash *clone() const override;
    void init() override;
    void step(const LaOctet *data, unsigned int octets) override;
    void finish() override;
    void hash(const LaOctet *data, unsigned int octets) override;
    int getRevision() const override;
    const char *getType() const override;
    LaHashAlgo getId() const override;
    const char *getName() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;
    unsigned int getHashOctets() const override;

private:
    LaKeccakPtr sponge;
};

// SHAKE128 (algo 14) and SHAKE256 (algo 15) with an output length fixed per
// object. Configuration errors are std::runtime_error, not LaException.
class LaShake : public LaHash {
public:
    // `bits` a non-negative multiple of 8, `algo` 14 or 15.
    LaShake(int algo, int bits);
    // As LaSha3's copy, with the identifier.
    LaShake(const LaShake &other);
    ~LaShake() override;

    // The configuration step of the constructor; a refused configuration
    // leaves the object as it was.
    void setAlgoVersion(int algo, int bits);

    LaHash *clone() const override;
    void init() override;
    void step(const LaOctet *data, unsigned int octets) override;
    void finish() override;
    void hash(const LaOctet *data, unsigned int octets) override;
    int getRevision() const override;
    const char *getType() const override;
    LaHashAlgo getId() const override;
    const char *getName() const override;
    unsigned int getHashOctets() const override;

private:
    std::int32_t algo = 0;
    LaKeccakPtr sponge;
};
