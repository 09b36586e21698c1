#pragma once

#include <cstdint>

#include "libsmartcard/sc_card_globalplatform.h"

// The driver of CosmopolIC cards: the AuthentIC applet on a GlobalPlatform
// card. It recognises the card by its ATR (and a SELECT of the applet),
// selects the applet again when another application took the card over,
// and speaks the applet's file, key-file and PIN commands. PINs travel in
// blocks padded with FF whose length the card fixes; other lengths are
// tried while the card answers 6700. Every key is a file of its own whose
// components are written with PUT KEY and read back with 80 B4.
class SCCard_CosmopolIC : public SCCard_GlobalPlatform {
public:
    static constexpr std::uint8_t kAppletAid[16] = {0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x03, 0x03,
                                                    0x00, 0x00, 0x00, 0xF1, 0x00, 0x00, 0x00, 0x02};

    // `variant`: the row of the ATR table (0..4).
    explicit SCCard_CosmopolIC(int variant);

    ScStatus OnReconnect(std::uint32_t flags) override;
    SCFileHeader *CreateFileHeader(bool fcp) override;
    const char *GetCardName() override;
    ScStatus GetOsVersion() override;
    ScStatus GetChipVersion() override;
    ScStatus GetCardInfo(SCCardInfo *info) override;
    ScStatus GetCardType(int *variant) override;
    ScStatus GetFreeMemory() override;
    // Cards are personalised elsewhere: 0 only when 3F00/2F00 is missing.
    ScStatus InitializeCard(int type, const SCCardProfile *profile, int lifeCycle, const std::uint8_t *mfName,
                            std::uint32_t mfNameLength, const std::uint8_t *systemKey, std::uint32_t systemKeyLength,
                            const std::uint8_t *soPin, SCPinCreation *soPinParams, const std::uint8_t *userPin,
                            SCPinCreation *userPinParams) override;
    ScStatus ListFiles(std::uint16_t *ids, int count) override;
    // `type` is the access template.
    ScStatus CreateDirectory(int subdirectories, std::uint16_t fileId, const std::uint8_t *name,
                             std::uint32_t nameLength, int lifeCycle, int type, const SCCardProfile *profile,
                             SCFileHeader **header) override;
    ScStatus DeleteFile(std::uint16_t fileId) override;
    // `flags` is the access template.
    ScStatus CreateBinaryFile(std::uint32_t size, std::uint16_t fileId, int lifeCycle, std::uint32_t flags,
                              const SCCardProfile *profile, SCFileHeader **header) override;
    ScStatus ResizeFile(std::uint16_t fileId, std::uint32_t newSize) override;
    ScStatus DeleteChildFile(std::uint16_t fileId) override;
    ScStatus SelectFileById(std::uint16_t fileId, SCFileHeader **header) override;
    ScStatus SelectFileByPath(const std::uint16_t *ids, int count, SCFileHeader **header) override;
    ScStatus ReadBinary(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length) override;
    // headers[0] is the file's header, headers[1] its directory's.
    ScStatus GetAccessConditions(const std::uint16_t *path, int count, SCAccessCondition *requests, int requestCount,
                                 SCFileHeader **headers, int headerCount, bool keepHeader,
                                 const SCCardProfile *profile) override;

    ScStatus CreatePin(std::uint8_t reference, SCPinCreation *params, const std::uint8_t *value, int length,
                       int smScope) override;
    ScStatus VerifyPin(std::uint8_t reference, const std::uint8_t *pin, int length) override;
    ScStatus ResetPinStatus(std::uint8_t reference) override;
    ScStatus ChangePin(std::uint8_t reference, const std::uint8_t *oldPin, int oldLength, const std::uint8_t *newPin,
                       int newLength) override;
    ScStatus UnblockPin(std::uint8_t reference, const std::uint8_t *puk, int pukLength, const std::uint8_t *newPin,
                        int newLength) override;
    ScStatus ResetSecurityStatus(std::uint8_t reference) override;

    // Keys. The slots' single flags word is the access template (the option
    // word is 0); the forms with both take them apart.
    ScStatus CreateKeyFile(int type, std::uint32_t bits, std::uint16_t fileId, std::uint32_t flags,
                           const SCCardProfile *profile, std::uint8_t reference, SCFileHeader **header) override;
    // `flags`: bit 0x100 refuses the CRT form, the low 16 bits are the key
    // template's variant. `reference` FF: no key reference, else 1..30.
    ScStatus CreateKeyFile(int type, std::uint32_t bits, std::uint16_t fileId, std::uint32_t flags,
                           std::uint32_t accessTemplate, const SCCardProfile *profile, std::uint8_t reference,
                           SCFileHeader **header);
    // `keyReference16`: the private key file, `publicFileId` the public one.
    ScStatus GenerateKeyPair(std::uint32_t bits, std::uint16_t keyReference16, std::uint16_t publicFileId,
                             int reference, std::uint32_t exponentBits, const std::uint8_t *exponent,
                             SCByteBuffer *modulusOut, SCByteBuffer *exponentOut) override;
    // `flags` is the option word, `templateOption` the access template of
    // a key file created here.
    ScStatus ImportPrivateKey(const SCRsaPrivateKey &key, std::uint16_t fileId, int reference, std::uint32_t flags,
                              const SCCardProfile *profile, int shortFileId, int templateOption) override;
    ScStatus ImportPublicKey(const std::uint8_t *modulus, std::uint32_t modulusBits, const std::uint8_t *exponent,
                             std::uint32_t exponentBits, std::uint16_t fileId, std::uint32_t flags,
                             const SCCardProfile *profile) override;
    ScStatus ImportPublicKey(const std::uint8_t *modulus, std::uint32_t modulusBits, const std::uint8_t *exponent,
                             std::uint32_t exponentBits, std::uint16_t fileId, std::uint8_t reference,
                             std::uint32_t flags, std::uint32_t accessTemplate, const SCCardProfile *profile);
    ScStatus ReadPublicKey(std::uint32_t *modulusLength, std::uint32_t *exponentLength, std::uint8_t *modulus,
                           std::uint8_t *exponent, int *state) override;
    // Kind 1 goes to Decipher (raw); 2 and 258 sign on the card.
    ScStatus ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                              int hashAlgorithm, const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                              std::uint32_t *outLength) override;
    ScStatus Decipher(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                      const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                      std::uint32_t *outLength) override;

    // One component into the selected key file of `kind` (PUT KEY, chained
    // for long public components).
    ScStatus WriteKeyComponent(int kind, std::uint8_t componentId, const std::uint8_t *data, std::uint32_t length);
    // One component of the selected key file, without its leading zeros;
    // `length` holds the capacity on entry and the length on return.
    ScStatus ReadKeyComponent(std::uint8_t componentId, std::uint32_t *length, std::uint8_t *buffer);

    ScStatus GetCardData(std::uint8_t *buffer, std::uint32_t length) override;
    ScStatus GetSerialNumber(std::uint8_t *buffer, std::uint32_t length) override;
    bool IsSensitiveCommand(const std::uint8_t *header, std::size_t length) override;
    const std::uint8_t *GetDefaultApplicationAid(std::uint16_t *length) override;

private:
    // After 6A86 to a selection: the applet selected again (SC_OK) or the failure.
    ScStatus restoreApplet(ScStatus lost);
    // CREATE FILE of an encoded header (`length` below 0: the encoding's error).
    ScStatus createFile(const std::uint8_t *fcp, int length);
    // A value into the caller's buffer: the length only without a buffer,
    // SC_E_INSUFFICIENT_BUFFER (and the length) when it does not fit.
    static ScStatus deliver(const std::uint8_t *value, std::uint32_t valueLength, std::uint8_t *out,
                            std::uint32_t *outLength);
    // GET DATA 80 CA DF p2 of five bytes: (b3 << 8) | b4, or the failure.
    ScStatus readCardWord(std::uint8_t p2, std::uint16_t *value);

    std::int32_t m_freeMemory = -1;
    std::uint32_t m_osVersion = 0xFFFFFFFF;
    std::uint32_t m_chipVersion = 0xFFFFFFFF;
    std::int32_t m_variant;
};

// The card factory's detection of the AuthentIC applet.
ScStatus DetectCosmopolicCard(SCReader &reader, SCCard **pNewCard);
