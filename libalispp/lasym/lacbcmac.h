#pragma once

#include <cstdint>

#include "labasic/lacommon/laoctmem.h"
#include "labasic/latypes.h"
#include "lasym/labcmac.h"
#include "lasym/lasitetext.h"

// CBC-MAC, ISO/IEC 9797-1 MAC algorithm 1: the last CBC chaining block is
// the MAC. Its chaining core (sessions, block feeding, padding) also serves
// EMAC, the ANSI retail MAC and AES-CMAC, each with its own texts.
class LaCbcMac : public LaBcMac {
public:
    LaCbcMac(int cipherId, int padding);
    LaCbcMac(const LaCbcMac &other);

    LaCbcMac *clone() const override;
    // The cipher checks the length and takes the key; ends any session.
    void setKey(const LaOctet *key, unsigned int keyOctets) override;
    void init() override;
    void init(unsigned int messageOctets) override;
    void step(const LaOctet *data, unsigned int octets) override;
    void finish() override;
    bool isKeySet() const override;
    unsigned int getId() const override;
    const char *getName() const override;
    unsigned int getMacOctets() const override;
    unsigned int getMinKeyOctets() const override;
    unsigned int getMaxKeyOctets() const override;
    unsigned int getStepKeyOctets() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;

    // init() with `icv` (exactly one block) as the first chaining value in place of zeros.
    void initChained(const LaOctet *icv, unsigned int icvOctets);

protected:
    // The texts of the failures of init().
    struct SessionTexts {
        LaSiteText<LaNotInitException> noKey;
        LaSiteText<LaFsmException> lengthPadding;
    };
    // The texts of the failures of init(messageOctets).
    struct LengthSessionTexts {
        LaSiteText<LaNotInitException> noKey;
        LaSiteText<LaFsmException> otherPadding;
        LaSiteText<LaArgumentRangeException> lengthTooLong;
    };
    // The texts of the failures of finish().
    struct FinishTexts {
        LaSiteText<LaFsmException> noSession;
        LaSiteText<LaEncryptionDecryptionException> partialBlock;
        LaSiteText<LaInternalErrorException> badPadLength;
    };

    // init(): checks, then a zero chain.
    void openSession(const SessionTexts &texts);
    // init(messageOctets): checks, then the chain starts from the encrypted length block.
    void openLengthSession(unsigned int messageOctets, const LengthSessionTexts &texts);
    // A new session with a zero chain and nothing pending.
    void resetSession();
    // Throws when no session is open.
    void requireSession() const;
    // Pads, processes the last block and leaves H, the last chaining block,
    // in the MAC value; returns the MAC value's octets.
    LaOctet *closeChain(const FinishTexts &texts);
    // The MAC value is final: the session ends and the MAC can be read.
    void completeMac();

    void installCipher(int cipherId) override;
    // Whether `cipher` holds a key.
    static bool hasKey(LaBc &cipher);

    LaOctMem chain;             // CBC chaining value
    LaOctMem block;             // the partly filled input block
    unsigned int pending = 0;   // octets held in block
    unsigned int free = 0;      // blockOctets - pending

private:
    // chain = E(chain XOR in) for one block.
    void absorb(const LaOctet *in);
};
