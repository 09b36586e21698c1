#pragma once

#include <cstdint>

#include "labasic/latypes.h"
#include "lasym/labc.h"
#include "lasym/lasym.h"

// Padding methods of symmetric encryption (the padding member of LaSymEnc and
// the first argument of laSymEncPad / laSymEncUnpad).
constexpr int LA_SYM_PAD_PKCS7 = 0;      // b - d octets of value b - d (a whole block when d = 0)
constexpr int LA_SYM_PAD_ISO7816 = 1;    // 0x80, then zero octets
constexpr int LA_SYM_PAD_ONE_ZEROS = 2;  // 0x01, then zero octets
constexpr int LA_SYM_PAD_ISO10126 = 3;   // accepted when stripping only
constexpr int LA_SYM_PAD_NONE = 4;       // none: data must fill whole blocks

// Pads `block` (of `blockOctets`) in place after its first `dataOctets` octets.
void laSymEncPad(int method, LaOctet *block, unsigned int blockOctets, unsigned int dataOctets);

// Checks the padding of a decrypted last block and returns the number of data
// octets in it; wrong padding throws LaEncryptionDecryptionException.
unsigned int laSymEncUnpad(int method, const LaOctet *block, unsigned int blockOctets);

// Streaming interface of symmetric encryption: key the object once, then per
// message init (direction and IV), step any number of times, finish.
class LaSymEnc : public LaSym {
public:
    LaSymEnc() = default;
    LaSymEnc(const LaSymEnc &) = delete;
    LaSymEnc &operator=(const LaSymEnc &) = delete;
    virtual ~LaSymEnc();

    virtual LaSymEnc *clone() const = 0;
    virtual void setKey(const LaOctet *key, unsigned int keyOctets) = 0;
    // direction 0 encrypts, any other value decrypts.
    virtual void init(int direction, const LaOctet *iv, unsigned int ivOctets) = 0;
    // Writes whole blocks only: at most inputOctets + getBlockOctets() - 1 octets.
    virtual unsigned int step(const LaOctet *input, unsigned int inputOctets, LaOctet *output) = 0;
    // Writes at most one block and ends the session.
    virtual unsigned int finish(LaOctet *output) = 0;
    // init, step over the whole input, finish; returns the octets written.
    virtual unsigned int process(int direction, const LaOctet *iv, unsigned int ivOctets,
                                 const LaOctet *input, unsigned int inputOctets, LaOctet *output);
    virtual unsigned int getMinKeyOctets() const = 0;
    virtual unsigned int getMaxKeyOctets() const = 0;
    // 0 or 1 means any length between the minimum and the maximum.
    virtual unsigned int getStepKeyOctets() const = 0;
    virtual unsigned int getBlockOctets() const = 0;
    virtual unsigned int getIvOctets() const = 0;
    virtual unsigned int getId() const = 0;
    virtual const char *getName() const = 0;
    // The arc count followed by the arcs.
    virtual const std::uint32_t *getOidArcs() const = 0;
    // DER encoding: tag 06, length octet, content.
    virtual const LaOctet *getOidDer() const = 0;

protected:
    LaOctet keySet = 0;
    LaOctet sessionStarted = 0;
    std::int32_t direction = 0;
    std::int32_t padding = 0;
};

// The part common to modes over a block cipher: owns the cipher, keys it and
// answers the key-length queries for it.
class LaBcEnc : public LaSymEnc {
public:
    // AES (laBcCreateObject(1)), padding 0, no key, no session.
    LaBcEnc();
    ~LaBcEnc() override;

    // Keys the cipher for both directions; ends a running session.
    void setKey(const LaOctet *key, unsigned int keyOctets) override;
    // Sets the direction and starts the session.
    void init(int direction, const LaOctet *iv, unsigned int ivOctets) override;

    unsigned int getMinKeyOctets() const override;
    unsigned int getMaxKeyOctets() const override;
    unsigned int getStepKeyOctets() const override;

    // The held cipher becomes a clone of `cipher` (or a new cipher of the
    // identifier); the block length follows it and the session ends. The key
    // set flag stays. An unknown identifier leaves the cipher as it was.
    void setCipher(const LaBc &cipher);
    void setCipher(int cipherId);
    // Stores the padding method (checked when used) and ends the session.
    void setPadding(int padding);

protected:
    // Takes ownership of `ownedCipher` (not null).
    explicit LaBcEnc(LaBc *ownedCipher, int padding);
    // A clone of `other`'s cipher with its padding and block length; no key
    // set flag and no session.
    LaBcEnc(const LaBcEnc &other);

    // Called before a cipher of `newBlockOctets` replaces the present one, so
    // that a mode can size its buffers; if it throws, the cipher stays.
    virtual void resizeBuffers(unsigned int /*newBlockOctets*/) {}

    LaBc *cipher;
    std::uint32_t blockOctets;

private:
    void installCipher(LaBc *ownedCipher);
};
