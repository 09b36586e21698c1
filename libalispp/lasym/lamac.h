#pragma once

#include <cstdint>

#include "labasic/lacommon/laoctmem.h"
#include "labasic/latypes.h"
#include "lasym/lasym.h"

// MAC identifiers reported by getId().
constexpr unsigned int LA_MAC_HMAC = 1;
constexpr unsigned int LA_MAC_CBC_MAC = 2;
constexpr unsigned int LA_MAC_EMAC = 3;
constexpr unsigned int LA_MAC_ANSI_MAC = 4;
constexpr unsigned int LA_MAC_AES_CMAC = 5;

// Message padding methods of the block-cipher MACs (ISO/IEC 9797-1).
constexpr int LA_MAC_PAD_ZERO = 0;                // method 1: zeros; an empty message gives one zero block
constexpr int LA_MAC_PAD_ONE_ZERO = 1;            // method 2: 0x80 then zeros, always
constexpr int LA_MAC_PAD_LENGTH_MSG_ZERO = 2;     // method 3: length block first, then as method 1
constexpr int LA_MAC_PAD_ONE_ZERO_IF_NEEDED = 3;  // 0x80 then zeros, unless the message fills whole blocks
constexpr int LA_MAC_PAD_NONE = 4;                // nothing; the message must fill whole blocks

// Pads the `pending` octets at the start of `block` (of `blockOctets`) by
// `padding` and returns the number of octets of `block` to process: 0 or
// `blockOctets`, or `pending` unchanged for LA_MAC_PAD_NONE.
unsigned int laMacPad(int padding, LaOctet *block, unsigned int blockOctets, unsigned int pending,
                      bool emptyMessage);

// Interface of every message authentication code: key the object, then per
// message init / step... / finish, and read the MAC with getMac or check it
// with verify. The MAC value lives in the buffer LaSym owns.
class LaMac : public LaSym {
public:
    LaMac() = default;
    LaMac(const LaMac &) = delete;
    LaMac &operator=(const LaMac &) = delete;
    virtual ~LaMac();

    virtual LaMac *clone() const = 0;
    virtual void setKey(const LaOctet *key, unsigned int keyOctets) = 0;
    virtual void init() = 0;
    virtual void step(const LaOctet *data, unsigned int octets) = 0;
    virtual void finish() = 0;
    virtual bool isKeySet() const = 0;
    virtual unsigned int getId() const = 0;
    virtual const char *getName() const = 0;
    virtual unsigned int getMacOctets() const = 0;
    virtual unsigned int getMinKeyOctets() const = 0;
    virtual unsigned int getMaxKeyOctets() const = 0;
    // 0 means any length between the minimum and the maximum.
    virtual unsigned int getStepKeyOctets() const = 0;
    // The arc count followed by the arcs.
    virtual const std::uint32_t *getOidArcs() const = 0;
    // DER encoding: tag 06, length octet, content.
    virtual const LaOctet *getOidDer() const = 0;

    // Copies the first `octets` (0: all) octets of the finished MAC.
    void getMac(unsigned int octets, LaOctet *mac);
    // Compares `octets` (0: all) octets with the finished MAC in constant
    // time; only a full-length MAC can verify.
    bool verify(const LaOctet *mac, unsigned int octets);
    // init, step over the whole message, finish.
    void compute(const LaOctet *data, unsigned int octets);

protected:
    // The stored MAC value.
    LaOctMem &macValue() noexcept;

    bool processing = false;  // a session is open
    bool ready = false;       // a finished MAC is stored
};
