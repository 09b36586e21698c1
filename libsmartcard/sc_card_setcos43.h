#pragma once

#include "libsmartcard/sc_card.h"

#include <cstdint>

// The driver of SetCOS 4.3 cards (4.3.0, 4.3.1, 4.3.1b, 4.3.2): recognition
// by ATR, the three PIN commands with eight-byte values, application
// selection and the RSA key files used through the card's raw private-key
// command (INS 8C), the driver padding the blocks itself. Everything else
// is the generic card's, files are listed as on SetCOS 4.4.1.
class SCCard_SetCOS43 : public SCCard {
public:
    SCCard_SetCOS43(const char *name, std::uint32_t osVersion, std::uint32_t chipVersion);

    SCFileHeader *CreateFileHeader(bool fcp) override;
    const char *GetCardName() override;
    ScStatus GetOsVersion() override;
    ScStatus GetChipVersion() override;
    ScStatus GetCardInfo(SCCardInfo *info) override;
    ScStatus GetCardType(int *variant) override;
    ScStatus ListFiles(std::uint16_t *ids, int count) override;
    ScStatus SelectApplication(const std::uint8_t *aid, std::uint8_t length, std::uint8_t p2,
                               SCFileHeader **header) override;
    ScStatus VerifyPin(std::uint8_t reference, const std::uint8_t *pin, int length) override;
    ScStatus ChangePin(std::uint8_t reference, const std::uint8_t *oldPin, int oldLength, const std::uint8_t *newPin,
                       int newLength) override;
    ScStatus UnblockPin(std::uint8_t reference, const std::uint8_t *puk, int pukLength, const std::uint8_t *newPin,
                        int newLength) override;
    ScStatus ReadPublicKey(std::uint32_t *modulusLength, std::uint32_t *exponentLength, std::uint8_t *modulus,
                           std::uint8_t *exponent, int *state) override;
    ScStatus ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                              int hashAlgorithm, const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                              std::uint32_t *outLength) override;
    ScStatus Decipher(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                      const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                      std::uint32_t *outLength) override;

private:
    // Selects the key file of `path` (when given) and gives its modulus
    // length; the output must hold a whole block.
    ScStatus PrepareKey(const std::uint16_t *path, int pathLength, const std::uint8_t *out,
                        std::uint32_t *outLength, std::uint32_t *modulusLength);
    // The raw private-key operation on a block of the modulus length; the
    // answer in `result` (its length).
    ScStatus RsaOperation(const std::uint8_t *block, std::uint32_t length, std::uint8_t *result,
                          std::uint32_t *resultLength);

    const char *m_cardName = "SetCOS 4.3.x";
    std::uint32_t m_osVersion;
    std::uint32_t m_chipVersion;
};

// The card factory's detection: a new driver when the ATR is one of the
// table's; no command is sent.
ScStatus DetectSetCOS43Card(SCReader &reader, SCCard **pNewCard);
