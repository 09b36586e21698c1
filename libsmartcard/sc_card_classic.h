#pragma once

#include <cstdint>

#include "libsmartcard/sc_card_globalplatform.h"

class SCFileHeader_ClassIC;

// The driver of the ClassIC applet on a GlobalPlatform card: a file system
// with PIN and key objects (BS objects: PINs, combination objects, secret
// keys, RSA key components, security environments, addressed by a class
// byte and a reference 1..31). It keeps the applet selected, creates and
// maintains the objects, signs and deciphers with the applet's keys, and
// installs and personalises the applet on an empty card.
class SCCard_ClassIC : public SCCard_GlobalPlatform {
public:
    static constexpr std::uint8_t kAppletAid[16] = {0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x03, 0x00,
                                                    0x06, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
    static constexpr std::uint8_t kLoadFileAid[16] = {0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x00, 0x00,
                                                      0x07, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04};
    static constexpr std::uint8_t kModuleAid[16] = {0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x00, 0x00,
                                                    0x07, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04};

    // `variant`: the ATR row; `appletState`: the life-cycle byte of the ATR (or 1).
    SCCard_ClassIC(int variant, int appletState, bool appletSelected);

    // The system key used when a caller gives none: a setting of the driver
    // (16 bytes; unset, such a call gets SC_E_INVALID_KEY_LENGTH).
    static void SetDefaultSystemKey(const std::uint8_t *key, std::uint32_t length);

    ScStatus OnReconnect(std::uint32_t flags) override;
    SCFileHeader *CreateFileHeader(bool fcp) override;
    const char *GetCardName() override;
    ScStatus GetOsVersion() override;
    ScStatus GetChipVersion() override;
    ScStatus GetCardInfo(SCCardInfo *info) override;
    ScStatus GetCardType(int *variant) override;
    ScStatus GetLifeCycleState() override;
    ScStatus GetFreeMemory() override;
    ScStatus InstallApplet(const std::uint8_t *block, std::uint32_t length) override;
    ScStatus InitializeCard(int type, const SCCardProfile *profile, int lifeCycle, const std::uint8_t *mfName,
                            std::uint32_t mfNameLength, const std::uint8_t *systemKey, std::uint32_t systemKeyLength,
                            const std::uint8_t *soPin, SCPinCreation *soPinParams, const std::uint8_t *userPin,
                            SCPinCreation *userPinParams) override;
    ScStatus EraseCard() override;
    ScStatus CreateDirectory(int subdirectories, std::uint16_t fileId, const std::uint8_t *name,
                             std::uint32_t nameLength, int lifeCycle, int type, const SCCardProfile *profile,
                             SCFileHeader **header) override;
    ScStatus DeleteFile(std::uint16_t fileId) override;
    ScStatus DeleteDirectoryTree(std::uint16_t fileId, const SCCardProfile *profile, const std::uint16_t *childIds,
                                 int childCount) override;
    ScStatus CreateBinaryFile(std::uint32_t size, std::uint16_t fileId, int lifeCycle, std::uint32_t flags,
                              const SCCardProfile *profile, SCFileHeader **header) override;
    ScStatus CreateKeyFile(int type, std::uint32_t bits, std::uint16_t fileId, std::uint32_t flags,
                           const SCCardProfile *profile, std::uint8_t reference, SCFileHeader **header) override;
    ScStatus ResizeFile(std::uint16_t fileId, std::uint32_t newSize) override;
    ScStatus DeleteChildFile(std::uint16_t fileId) override;
    ScStatus DeleteKeyObjects(std::uint8_t reference) override;
    ScStatus SelectFile(std::uint8_t p1, const std::uint16_t *ids, int count, SCFileHeader **header) override;
    ScStatus SelectFileById(std::uint16_t fileId, SCFileHeader **header) override;
    ScStatus SelectFileByPath(const std::uint16_t *ids, int count, SCFileHeader **header) override;
    ScStatus ReadBinary(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length) override;
    // Requests of operation 7 are answered from the directory's header
    // (headers[1]) when the caller gives it.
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
    ScStatus WriteSymmetricKey(std::uint8_t reference, const std::uint8_t *key, std::uint32_t length,
                               int usage) override;
    ScStatus GenerateKeyPair(std::uint32_t bits, std::uint16_t keyReference16, std::uint16_t publicFileId,
                             int reference, std::uint32_t exponentBits, const std::uint8_t *exponent,
                             SCByteBuffer *modulusOut, SCByteBuffer *exponentOut) override;
    ScStatus ImportPrivateKey(const SCRsaPrivateKey &key, std::uint16_t fileId, int reference, std::uint32_t flags,
                              const SCCardProfile *profile, int shortFileId, int templateOption) override;
    ScStatus ImportPublicKey(const std::uint8_t *modulus, std::uint32_t modulusBits, const std::uint8_t *exponent,
                             std::uint32_t exponentBits, std::uint16_t fileId, std::uint32_t flags,
                             const SCCardProfile *profile) override;
    ScStatus ReadPublicKey(std::uint32_t *modulusLength, std::uint32_t *exponentLength, std::uint8_t *modulus,
                           std::uint8_t *exponent, int *state) override;
    // Without the modulus length: COMPUTE DIGITAL SIGNATURE on the card.
    ScStatus ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                              int hashAlgorithm, const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                              std::uint32_t *outLength) override;
    // With a modulus length (bytes) the block is formatted here and
    // deciphered raw; a key that refuses that signs on the card.
    ScStatus ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                              int hashAlgorithm, std::uint32_t modulusLength, const std::uint8_t *data,
                              std::uint32_t length, std::uint8_t *out, std::uint32_t *outLength);
    ScStatus Decipher(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                      const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                      std::uint32_t *outLength) override;
    ScStatus GetCardData(std::uint8_t *buffer, std::uint32_t length) override;
    ScStatus GetSerialNumber(std::uint8_t *buffer, std::uint32_t length) override;
    void TraceCommand(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data,
                      int lc, int expectedLength, const char *prefix) override;
    bool IsSensitiveCommand(const std::uint8_t *header, std::size_t length) override;
    const std::uint8_t *GetDefaultApplicationAid(std::uint16_t *length) override;
    ScStatus SelectDefaultApplication(SCFileHeader **header) override;

    // GET DATA DF64: the free card memory in bytes.
    ScStatus ReadFreeMemory();
    // PUT DATA of one BS object. `type`: creation type (its low byte is the
    // class byte); d, e, f, g: option bytes (FF: the default); `access`: 7
    // bytes or null; `extra`: 16 bytes or null; `header` receives the template.
    ScStatus CreateBsObject(std::uint8_t reference, std::uint32_t type, const std::uint8_t *value,
                            std::uint32_t valueLength, const std::uint8_t *access, std::uint8_t d, std::uint8_t e,
                            std::uint8_t f, std::uint8_t g, const std::uint8_t *extra, SCFileHeader *header,
                            int smScope);
    // `id`: class byte, reference.
    ScStatus DeleteBsObject(std::uint16_t id, int smScope);

    // Personalisation.
    ScStatus AuthenticateWithSystemKey(std::uint8_t reference, const std::uint8_t *key, const std::uint8_t *newMacKey,
                                       const std::uint8_t *newEncKey, int level);
    // nameLength 0xFFFF: NUL-terminated; smScope 3: from the header's SM conditions.
    ScStatus UpdateMfHeader(const std::uint8_t *name, std::uint32_t nameLength, const std::uint8_t *access,
                            const std::uint8_t *smConditions, SCFileHeader *mfHeader, int smScope);
    // PIN lengths below 0: NUL-terminated.
    ScStatus CreateDefaultMfBSObjects(const SCCardProfile *profile, SCFileHeader *mfHeader,
                                      const std::uint8_t *systemKey, std::uint32_t systemKeyLength,
                                      const std::uint8_t *userPin, int userPinLength, SCPinCreation *userPinParams,
                                      const std::uint8_t *soPin, int soPinLength, SCPinCreation *soPinParams, int type,
                                      const std::uint8_t *newSystemKey, std::uint32_t newSystemKeyLength,
                                      std::uint32_t flags);
    ScStatus CreateDfDefaultObjects(const SCCardProfile *profile, SCFileHeader *dirHeader, const std::uint8_t *pin,
                                    int pinLength, SCPinCreation *pinParams, int type);
    // Whether a BS object may be deleted to be created again, by the master
    // file's creation condition (its access byte 3).
    static bool MayReplaceObject(const SCCardProfile &profile, std::uint8_t reference, std::uint8_t condition);
    ScStatus RestoreSecurityEnvironment(std::uint8_t number);
    // Empties the selected directory of the children and its BS objects.
    ScStatus ClearDirectory(const SCCardProfile *profile, const std::uint16_t *childIds, int count, int type,
                            std::uint32_t flags);

    // Keys.
    ScStatus CreatePublicKeyFile(std::uint32_t modulusBits, std::uint32_t exponentBits, std::uint16_t fileId,
                                 std::uint32_t flags, const SCCardProfile *profile, SCFileHeader **header);
    // `length` holds the capacity on entry and the value length on return.
    ScStatus ReadKeyRecord(std::uint8_t identifier, std::uint8_t *buffer, std::uint32_t *length);
    ScStatus WriteKeyComponent(std::uint8_t identifier, const std::uint8_t *value, std::uint32_t length);

private:
    // After 6A86 to a selection: the applet selected again (SC_OK), or what the selection returns.
    ScStatus restoreApplet(ScStatus lost, bool byPath);
    // CREATE FILE of an encoded header (`length` below 0: the encoding's error); 6A84 and 6A89 mapped.
    ScStatus createFromHeader(const std::uint8_t *fcp, int length);
    // The values a PIN object is created with.
    struct PinForm {
        int padByte, minLength, maxLength, tries, unblockCounter;
        std::uint32_t flags;
    };
    // The record's limits with the card's defaults filled in.
    static ScStatus normalisePin(const SCPinLimits &limits, const SCCardInfo &card, bool unblocking, PinForm &form);
    // One PIN object (the unblocking PIN's group of `params` with `unblocking`).
    ScStatus createPinObject(std::uint8_t reference, SCPinCreation &params, const std::uint8_t *value, int length,
                             bool unblocking, int smScope);
    ScStatus createCombination(std::uint8_t reference, std::uint8_t first, std::uint8_t second, std::uint8_t third,
                               std::uint32_t accessTemplate, const SCCardProfile &profile, int smScope);

    std::int32_t m_freeMemory = -1;
    std::uint32_t m_osVersion = 0xFFFFFFFF;
    std::uint32_t m_chipVersion = 0xFFFFFFFF;
    std::int32_t m_variant;
    std::int32_t m_appletState;
    // The trace of a BS object chain hides the blocks after its first.
    bool m_traceChained = false;
};

// The card factory's detection of the ClassIC applet.
ScStatus DetectClassIcCard(SCReader &reader, SCCard **pNewCard);
