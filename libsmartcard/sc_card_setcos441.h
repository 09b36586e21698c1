#pragma once

#include "libsmartcard/sc_card.h"

#include <cstddef>
#include <cstdint>

// The driver of SetCOS 4.4.1 cards (the card line's own cards and the
// plain cards they are based on), recognised by the ATR alone: directories
// with their internal security file, transparent files and RSA key files,
// PIN records, RSA key generation and import, signature and decipherment
// through MSE and PSO, the card identifier and the master file of a new card.
class SCCard_SetCOS441 : public SCCard {
public:
    explicit SCCard_SetCOS441(int variant);

    SCFileHeader *CreateFileHeader(bool fcp) override;
    const char *GetCardName() override;
    ScStatus GetOsVersion() override;
    ScStatus GetChipVersion() override;
    ScStatus GetCardInfo(SCCardInfo *info) override;
    ScStatus GetCardType(int *variant) override;
    ScStatus GetFreeMemory() override;
    ScStatus InitializeCard(int type, const SCCardProfile *profile, int lifeCycle, const std::uint8_t *mfName,
                            std::uint32_t mfNameLength, const std::uint8_t *systemKey, std::uint32_t systemKeyLength,
                            const std::uint8_t *soPin, SCPinCreation *soPinParams, const std::uint8_t *userPin,
                            SCPinCreation *userPinParams) override;
    ScStatus EraseCard() override;
    ScStatus TerminateCard() override;
    ScStatus ListFiles(std::uint16_t *ids, int count) override;
    ScStatus CreateDirectory(int subdirectories, std::uint16_t fileId, const std::uint8_t *name,
                             std::uint32_t nameLength, int lifeCycle, int type, const SCCardProfile *profile,
                             SCFileHeader **header) override;
    ScStatus DeleteFile(std::uint16_t fileId) override;
    ScStatus CreateBinaryFile(std::uint32_t size, std::uint16_t fileId, int lifeCycle, std::uint32_t flags,
                              const SCCardProfile *profile, SCFileHeader **header) override;
    // Type 111 only: an RSA key file for a 17-bit exponent, operational,
    // with `reference` as its short file id (FF: none).
    ScStatus CreateKeyFile(int type, std::uint32_t bits, std::uint16_t fileId, std::uint32_t flags,
                           const SCCardProfile *profile, std::uint8_t reference, SCFileHeader **header) override;
    ScStatus ResizeFile(std::uint16_t fileId, std::uint32_t newSize) override;
    ScStatus DeleteChildFile(std::uint16_t fileId) override;
    ScStatus SelectApplication(const std::uint8_t *aid, std::uint8_t length, std::uint8_t p2,
                               SCFileHeader **header) override;
    ScStatus ReadWholeFile(std::uint8_t *buffer, std::uint32_t length) override;
    ScStatus ReadBinary(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length) override;
    ScStatus UpdateBinary(std::uint32_t offset, const std::uint8_t *data, std::uint32_t length) override;
    ScStatus EraseBinary(std::uint32_t offset, std::uint32_t length) override;
    ScStatus GetAccessConditions(const std::uint16_t *path, int count, SCAccessCondition *requests, int requestCount,
                                 SCFileHeader **headers, int headerCount, bool keepHeader,
                                 const SCCardProfile *profile) override;

    ScStatus CreatePin(std::uint8_t reference, SCPinCreation *params, const std::uint8_t *value, int length,
                       int smScope) override;
    ScStatus VerifyPin(std::uint8_t reference, const std::uint8_t *pin, int length) override;
    ScStatus ChangePin(std::uint8_t reference, const std::uint8_t *oldPin, int oldLength, const std::uint8_t *newPin,
                       int newLength) override;
    ScStatus UnblockPin(std::uint8_t reference, const std::uint8_t *puk, int pukLength, const std::uint8_t *newPin,
                        int newLength) override;
    ScStatus WriteSymmetricKey(std::uint8_t reference, const std::uint8_t *key, std::uint32_t length,
                               int usage) override;

    // keyReference16 is the key file (FFFF: the selected one).
    ScStatus GenerateKeyPair(std::uint32_t bits, std::uint16_t keyReference16, std::uint16_t publicFileId,
                             int reference, std::uint32_t exponentBits, const std::uint8_t *exponent,
                             SCByteBuffer *modulusOut, SCByteBuffer *exponentOut) override;
    ScStatus ImportPrivateKey(const SCRsaPrivateKey &key, std::uint16_t fileId, int reference, std::uint32_t flags,
                              const SCCardProfile *profile, int shortFileId, int templateOption) override;
    ScStatus ReadPublicKey(std::uint32_t *modulusLength, std::uint32_t *exponentLength, std::uint8_t *modulus,
                           std::uint8_t *exponent, int *state) override;
    // A key reference of FF is not given.
    ScStatus ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                              int hashAlgorithm, const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                              std::uint32_t *outLength) override;
    ScStatus Decipher(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                      const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                      std::uint32_t *outLength) override;

    ScStatus ActivateCard() override;
    ScStatus WriteCardId(const std::uint8_t *id, std::uint32_t length) override;
    ScStatus GetCardData(std::uint8_t *buffer, std::uint32_t length) override;
    ScStatus GetSerialNumber(std::uint8_t *buffer, std::uint32_t length) override;
    // Also PUT DATA of PIN records and secret keys (INS DA, P2 01, 02, 09, 0A).
    bool IsSensitiveCommand(const std::uint8_t *header, std::size_t length) override;

    // The internal security file (PIN records and keys) of the current directory.
    ScStatus CreateSecurityFile(std::uint16_t fileId, int lifeCycle, int type, const SCCardProfile *profile);
    // An RSA key file; shortFileId FF: none.
    ScStatus CreateRsaKeyFile(std::uint32_t bits, std::uint32_t exponentBits, std::uint16_t fileId, int lifeCycle,
                              std::uint32_t flags, const SCCardProfile *profile, int shortFileId, int templateOption,
                              SCFileHeader **header);
    // The header of the current file (GET DATA 00 6F).
    ScStatus ReadCurrentFileHeader(SCFileHeader **header);

private:
    // CREATE FILE of a header under a transaction; 9000 resets the free memory.
    ScStatus CreateFromHeader(const SCFileHeader &header);
    // Exponent or modulus of the selected key file (GET DATA 01 02 / 01 01);
    // `capacity` in, the value's length out.
    ScStatus ReadKeyComponent(std::uint8_t p2, std::uint32_t length, std::uint8_t *buffer, std::uint32_t *capacity);
    // MANAGE SECURITY ENVIRONMENT of a signature (B6) or decipherment (B8)
    // key, after selecting the key's directory.
    ScStatus SetKeyEnvironment(std::uint8_t p2, std::uint8_t algorithm, const std::uint16_t *path, int pathLength,
                               std::uint8_t reference);
    // 0 when the selected key file can take a key of `bits` bits (an empty
    // key, or one the card does not let us read: `readable` false).
    ScStatus EmptyKeyCheck(std::uint32_t bits, bool *readable);

    std::int32_t m_freeMemory = -1;
    std::int32_t m_variant;
};

// The card factory's detection: a new driver when the ATR is one of the
// table's; no command is sent.
ScStatus DetectSetCos441Card(SCReader &reader, SCCard **pNewCard);

// LIST FILES (80 AA) of the current directory: the number of ids read.
ScStatus scSetCosListFiles(SCCard &card, std::uint16_t *ids, int count);
