#pragma once

#include <cstdint>

#include "labasic/lacommon/laoctmem.h"
#include "lahash/ghash128.h"
#include "lasym/lasymenc.h"

// Galois/Counter Mode (NIST SP 800-38D) over a cipher with a 16-octet block
// (AES by default), with additional authenticated data and a 16-octet tag.
// Per message: init, stepAAD any number of times, finishAAD, step any
// number of times, finish, then getTag (encryption) or verifyTag
// (decryption). Decryption returns the plaintext before the tag is
// checked: the caller discards it when verifyTag fails. The padding method
// is ignored.
class LaGcm128 : public LaBcEnc {
public:
    // The most data one IV may protect: 2^32 - 2 blocks, so that the 32-bit
    // counter never comes back to J0.
    static constexpr std::uint64_t MAX_DATA_OCTETS = (std::uint64_t{1} << 36) - 32;

    // AES, no key, no session.
    LaGcm128();
    // The copy clone makes (see clone).
    LaGcm128(const LaGcm128 &other);
    ~LaGcm128() override;

    // A clone of the cipher and of the whole mode state, GHASH table
    // included; the key set and session flags are 0.
    LaSymEnc *clone() const override;
    // direction 0 encrypts, any other value decrypts. A 12-octet IV gives
    // J0 = IV || 00000001, any other length J0 = GHASH of the IV; an empty
    // IV is refused. Needs a keyed cipher with a 16-octet block.
    void init(int direction, const LaOctet *iv, unsigned int ivOctets) override;
    // Additional data, after init and before the first step.
    void stepAAD(const LaOctet *aad, unsigned int aadOctets);
    // Closes the additional data; once, after the last stepAAD.
    void finishAAD();
    // Writes whole blocks only and returns their octets; the rest of the
    // input waits for the next step or finish. `output` must not overlap
    // the input (not even in place).
    unsigned int step(const LaOctet *input, unsigned int inputOctets, LaOctet *output) override;
    // Writes the last 0 to 15 octets, returns their number and makes the tag
    // ready; ends the session.
    unsigned int finish(LaOctet *output) override;

    // A copy of the 16-octet tag (after finish).
    LaOctMem getTag() const;
    // True when `tagOctets` is 16 and the octets equal the tag; compared in
    // constant time. Truncated tags never verify.
    bool verifyTag(const LaOctet *tag, unsigned int tagOctets) const;

    unsigned int getBlockOctets() const override;
    unsigned int getIvOctets() const override;
    unsigned int getId() const override;
    const char *getName() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;

protected:
    // Counter mode over `blocks` whole blocks, with the ciphertext going
    // to GHASH.
    void cryptBlocks(const LaOctet *input, LaOctet *output, std::size_t blocks);

    LaOctMem partialBlock;    // input that does not fill a block yet
    unsigned int pending = 0; // octets in partialBlock
    LaOctMem H;               // E_K(0^128), the key GHASH holds
    LaOctMem tag;             // E_K(J0) after init, the tag after finish
    LaOctMem counterBlock;    // the counter block of the next keystream block
    LaGhash128 *ghash;
    std::uint64_t dataOctets = 0;  // data accepted under the present IV
};
