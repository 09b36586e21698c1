#pragma once

#include <cstdint>

#include "libsmartcard/sc_card_globalplatform.h"

class SCFileHeader_IAS;

// The driver of the IAS-ECC applet on a GlobalPlatform card: detection by
// the ATR and the applet SELECT, the applet kept selected (and selected
// again when another application took the card), secure messaging kept to
// the applet, files, PINs and the card life cycle. PINs, keys and security
// environments are security data objects (SDOs) written with PUT DATA and
// read with GET DATA through extended header lists; the key operations
// build on that layer. The secure channel is the EN 14890 device
// authentication with ISO/IEC 7816-4 secure messaging.
class SCCard_IAS : public SCCard_GlobalPlatform {
public:
    static constexpr std::uint8_t kAppletAid[16] = {0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x08, 0x00,
                                                    0x07, 0x00, 0x00, 0xFE, 0x00, 0x00, 0x01, 0x00};
    static constexpr std::uint8_t kLoadFileAid[16] = {0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x08, 0x00,
                                                      0x07, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E};
    static constexpr std::uint8_t kModuleAid[16] = {0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x08, 0x00,
                                                    0x07, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0E};
    static constexpr std::uint8_t kLoadFileAidV8[16] = {0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x08, 0x00,
                                                        0x07, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13};
    static constexpr std::uint8_t kModuleAidV8[16] = {0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x08, 0x00,
                                                      0x07, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x13};
    // The host's serial number SN.IFD of the device authentication.
    static constexpr std::uint8_t kHostSerialNumber[8] = {0x4F, 0x52, 0x56, 0x41, 0x4C, 0x49, 0x53, 0x01};

    // Applet states (bits 0-7 of m_appletState).
    static constexpr std::int32_t kStateUnknown = 0;
    static constexpr std::int32_t kStateNoApplet = 1;
    static constexpr std::int32_t kStateNoMasterFile = 2;
    static constexpr std::int32_t kStatePersonalisation = 3;
    static constexpr std::int32_t kStateOperational = 4;

    SCCard_IAS();

    // The card factory's detection.
    static ScStatus DetectIasCard(SCReader &reader, SCCard **pNewCard);

    ScStatus OnReconnect(std::uint32_t flags) override;
    ScStatus ExchangeApdu(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                          const std::uint8_t *data, std::uint16_t lc, std::uint8_t *response,
                          std::uint16_t *length) override;
    SCFileHeader *CreateFileHeader(bool fcp) override;
    const char *GetCardName() override;
    ScStatus GetOsVersion() override;
    ScStatus GetChipVersion() override;
    ScStatus GetCardInfo(SCCardInfo *info) override;
    ScStatus GetCardType(int *variant) override;
    ScStatus GetLifeCycleState() override;
    ScStatus GetFreeMemory() override;
    ScStatus InstallApplet(const std::uint8_t *block, std::uint32_t length) override;
    // `type`: the master file's access template, `profile`: the access-rule
    // set, `lifeCycle`: the finish mode (0 or 3 activate the card); the SO
    // PIN is the rules' first PIN, the user PIN their second.
    ScStatus InitializeCard(int type, const SCCardProfile *profile, int lifeCycle, const std::uint8_t *mfName,
                            std::uint32_t mfNameLength, const std::uint8_t *systemKey, std::uint32_t systemKeyLength,
                            const std::uint8_t *soPin, SCPinCreation *soPinParams, const std::uint8_t *userPin,
                            SCPinCreation *userPinParams) override;
    ScStatus EraseCard() override;
    ScStatus TerminateCard() override;
    // `type`: the directory's access template and kind.
    ScStatus CreateDirectory(int subdirectories, std::uint16_t fileId, const std::uint8_t *name,
                             std::uint32_t nameLength, int lifeCycle, int type, const SCCardProfile *profile,
                             SCFileHeader **header) override;
    ScStatus DeleteFile(std::uint16_t fileId) override;
    // `flags`: the file's access template.
    ScStatus CreateBinaryFile(std::uint32_t size, std::uint16_t fileId, int lifeCycle, std::uint32_t flags,
                              const SCCardProfile *profile, SCFileHeader **header) override;
    ScStatus ResizeFile(std::uint16_t fileId, std::uint32_t newSize) override;
    ScStatus DeleteChildFile(std::uint16_t fileId) override;
    ScStatus SelectFile(std::uint8_t p1, const std::uint16_t *ids, int count, SCFileHeader **header) override;
    ScStatus SelectFileById(std::uint16_t fileId, SCFileHeader **header) override;
    ScStatus SelectFileByPath(const std::uint16_t *ids, int count, SCFileHeader **header) override;
    ScStatus SelectApplication(const std::uint8_t *aid, std::uint8_t length, std::uint8_t p2,
                               SCFileHeader **header) override;
    ScStatus ReadBinary(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length) override;
    ScStatus GetAccessConditions(const std::uint16_t *path, int count, SCAccessCondition *requests, int requestCount,
                                 SCFileHeader **headers, int headerCount, bool keepHeader,
                                 const SCCardProfile *profile) override;
    ScStatus VerifyPin(std::uint8_t reference, const std::uint8_t *pin, int length) override;
    ScStatus ResetPinStatus(std::uint8_t reference) override;
    ScStatus ChangePin(std::uint8_t reference, const std::uint8_t *oldPin, int oldLength, const std::uint8_t *newPin,
                       int newLength) override;
    ScStatus UnblockPin(std::uint8_t reference, const std::uint8_t *puk, int pukLength, const std::uint8_t *newPin,
                        int newLength) override;
    // The CPLC of the card manager and the chip serial in it.
    ScStatus GetCardData(std::uint8_t *buffer, std::uint32_t length) override;
    ScStatus GetSerialNumber(std::uint8_t *buffer, std::uint32_t length) override;
    // The EN 14890 device authentication (sc_card_ias_sm.cpp).
    ScStatus AuthenticateWithSymmetricKey(std::uint8_t keyRef, int bc, const std::uint8_t *hostData,
                                          int hostDataLength, const std::uint8_t *key, int keyLength, int level,
                                          int mode, int impl, int mac, int macBc, int macPad, int encMode, int encBc,
                                          int encPad) override;
    bool IsSensitiveCommand(const std::uint8_t *header, std::size_t length) override;
    const std::uint8_t *GetDefaultApplicationAid(std::uint16_t *length) override;
    ScStatus SelectDefaultApplication(SCFileHeader **header) override;
    ScStatus SelectIsd(SCFileHeader **header) override;

    // Security data objects, PINs and security environments. The slot's
    // form deletes every asymmetric key SDO of the reference (kind 100).
    ScStatus DeleteKeyObjects(std::uint8_t reference) override;
    // The SDOs of a kind (100 all asymmetric keys, 110-112 RSA, 130-132
    // elliptic curve, 145 DH parameters, 200-202 symmetric, 300 PIN, 700
    // security environment); FF addresses every object of the class.
    ScStatus DeleteKeyObjects(std::uint8_t reference, int kind);
    ScStatus CreatePin(std::uint8_t reference, SCPinCreation *params, const std::uint8_t *value, int length,
                       int smScope) override;
    ScStatus DeleteSecurityObject(std::uint8_t reference) override;
    // A PIN and its unblocking PIN; `rules` chooses the contact and
    // contactless templates (null: contact).
    ScStatus CreatePinObjects(std::uint8_t reference, SCPinCreation *params, const std::uint8_t *value, int length,
                              const SCCardProfile *rules);
    ScStatus PutSdoData(std::uint16_t p1p2, const std::uint8_t *data, std::uint32_t length);
    // componentTag 0: the whole part.
    ScStatus PutSdoComponent(std::uint32_t sdoTag, std::uint32_t partTag, std::uint32_t componentTag,
                             const std::uint8_t *value, std::uint32_t length, bool encrypt);
    // partTag 0: the header part, then the data part.
    ScStatus PutSdo(const SCFileHeader_IAS &header, std::uint32_t partTag);
    ScStatus ReadSdoData(const std::uint8_t *headerList, std::uint32_t length, SCFileHeader_IAS *header);
    // partTag 0: the header part and the data part.
    ScStatus ReadSdo(SCFileHeader_IAS *header, std::uint32_t partTag, bool merge);
    ScStatus CreatePinSdo(std::uint8_t reference, int tries, int remaining, int maxLength, int minLength,
                          const std::uint8_t *attributes, std::uint32_t attributesLength, const std::uint8_t *value,
                          std::uint32_t valueLength, const std::uint8_t *label, std::uint32_t labelLength,
                          int unblockCounter, int remainingUnblock);
    // A label length of -1: NUL-terminated.
    ScStatus CreateDhParameters(std::uint8_t keyReference, const std::uint8_t *p97, std::uint32_t length97,
                                const std::uint8_t *p98, std::uint32_t length98, const std::uint8_t *p99,
                                std::uint32_t length99, std::uint8_t algorithm, std::uint8_t amByte1,
                                std::uint8_t amByte2, const std::uint8_t *label, int labelLength,
                                const std::uint8_t *extraTlv, std::uint32_t extraLength);
    // The security environments, PINs, DH parameters and reference tables
    // of the rules, for the master file or for a directory. PIN lengths of
    // -1: NUL-terminated.
    ScStatus WriteGlobalSecurityObjects(const SCCardProfile *rules, const std::uint8_t *firstPin, int firstPinLength,
                                        SCPinCreation *firstPinParams, const std::uint8_t *secondPin,
                                        int secondPinLength, SCPinCreation *secondPinParams);
    ScStatus WriteLocalSecurityObjects(const SCCardProfile *rules, const std::uint8_t *firstPin, int firstPinLength,
                                       SCPinCreation *firstPinParams, const std::uint8_t *secondPin,
                                       int secondPinLength, SCPinCreation *secondPinParams);

    // Key operations.
    ScStatus CreateKeyFile(int type, std::uint32_t bits, std::uint16_t fileId, std::uint32_t flags,
                           const SCCardProfile *profile, std::uint8_t reference, SCFileHeader **header) override;
    ScStatus GenerateKeyPair(std::uint32_t bits, std::uint16_t keyReference16, std::uint16_t publicFileId,
                             int reference, std::uint32_t exponentBits, const std::uint8_t *exponent,
                             SCByteBuffer *modulusOut, SCByteBuffer *exponentOut) override;
    ScStatus ImportPrivateKey(const SCRsaPrivateKey &key, std::uint16_t fileId, int reference, std::uint32_t flags,
                              const SCCardProfile *profile, int shortFileId, int templateOption) override;
    ScStatus ImportPublicKey(const std::uint8_t *modulus, std::uint32_t modulusBits, const std::uint8_t *exponent,
                             std::uint32_t exponentBits, std::uint16_t fileId, std::uint32_t flags,
                             const SCCardProfile *profile) override;
    using SCCard_GlobalPlatform::ReadPublicKey;
    // The RSA public key of a key reference.
    ScStatus ReadPublicKey(std::uint32_t *modulusLength, std::uint32_t *exponentLength, std::uint8_t *modulus,
                           std::uint8_t *exponent, int *keyType, std::uint8_t keyReference);
    // The slot's form has flags 0.
    ScStatus ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                              int hashAlgorithm, const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                              std::uint32_t *outLength) override;
    // With the caller's flags (0: a 6984 answer means the algorithm).
    ScStatus ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                              int hashAlgorithm, std::uint32_t flags, const std::uint8_t *data, std::uint32_t length,
                              std::uint8_t *out, std::uint32_t *outLength);
    ScStatus Decipher(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                      const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                      std::uint32_t *outLength) override;
    ScStatus DecipherWithKeyReference(const std::uint16_t *path, int pathLength, std::uint8_t keyReference,
                                      const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                                      std::uint32_t *outLength) override;
    ScStatus ReadDhParametersRaw(std::uint8_t *first, std::uint32_t *firstLength, std::uint8_t *second,
                                 std::uint32_t *secondLength, std::uint8_t *third, std::uint32_t *thirdLength,
                                 std::uint8_t keyReference, int *type) override;
    ScStatus ImportDhPublicKeyRaw(const std::uint8_t *value, std::uint32_t length, std::uint8_t keyReference,
                                  int type) override;
    ScStatus ReadDhPublicKeyRaw(std::uint8_t *buffer, std::uint32_t *length) override;
    ScStatus GenerateEcKeyPair(std::uint8_t keyReference, std::uint32_t keyBits, std::uint64_t accessTemplate,
                               const SCCardProfile *rules, std::uint8_t value9E, const std::uint8_t *oid,
                               std::uint32_t oidLength);
    // The public key as a SubjectPublicKeyInfo in a new file at `path`.
    ScStatus ExportEcPublicKey(std::uint8_t keyReference, const std::uint16_t *path, int pathLength,
                               const SCCardProfile *rules, std::uint64_t accessTemplate, const std::uint8_t *oid,
                               std::uint32_t oidLength);
    ScStatus ComputeEcdsaSignature(const std::uint16_t *path, int pathLength, std::uint8_t keyReference,
                                   const std::uint8_t *hash, std::uint32_t hashLength, std::uint8_t *out,
                                   std::uint32_t *outLength);

    // Card life cycle and the channel's re-opening.
    ScStatus CreateMasterFile(std::uint64_t accessTemplate, const SCCardProfile *rules, const std::uint8_t *name,
                              int nameLength, SCFileHeader **header);
    ScStatus RefreshAppletState();
    ScStatus RefreshLifeCycleFromAtr();
    std::int32_t GetAtrLifeCycle() const;
    std::int32_t GetAppletState() const { return m_appletState & 0xFF; }
    bool IsSecureMessagingAutoReopen() const;
    bool SetSecureMessagingAutoReopen(bool on);

private:
    // A context that holds keys in a GlobalPlatform mode (3, 4 or 5).
    SCSmCtx *reopenableContext() const;
    void setAppletState(std::int32_t state) { m_appletState = (m_appletState & ~0xFF) | (state & 0xFF); }
    void setLifeCycleByte(std::uint8_t lifeCycle) { m_appletState = (m_appletState & 0xFF) | (lifeCycle << 8); }
    // The applet state found by selecting the master file and asking for a challenge.
    ScStatus determineAppletState();
    // After 6A86 to a selection: the applet selected again (SC_OK) or why not.
    ScStatus reselectApplet(ScStatus lost);
    // CREATE FILE of an encoded FCP (`length` below 0: the encoding's error).
    ScStatus createFromFcp(const std::uint8_t *fcp, int length);
    ScStatus readFreeMemory();

    std::int32_t m_freeMemory;
    std::int32_t m_appletState;
    std::uint32_t m_osVersion;
    std::uint32_t m_chipVersion;
    std::int32_t m_variant;
};
