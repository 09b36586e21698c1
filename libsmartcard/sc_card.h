#pragma once

#include "libsmartcard/sc_pincreation.h"
#include "libsmartcard/sc_reader.h"
#include "libsmartcard/sc_smctx_exchange.h"
#include "libsmartcard/sc_status.h"
#include "libsmartcard/sc_trace.h"

#include <cstdint>
#include <memory>

class LaRbgDss32;
class SCAccessCondition;
class SCByteBuffer;
class SCCardProfile;
class SCDhParams;
class SCFileHeader;
class SCSmCtx;

// The card capability record of GetCardInfo (72 bytes).
struct SCCardInfo {
    std::uint8_t minPinLength;
    std::uint8_t maxPinLength;
    std::uint8_t pinPadByte;
    std::uint8_t reserved0;
    std::uint32_t memorySize;
    std::uint32_t flags;
    std::uint32_t algorithms;  // bit 2: RSA private keys importable, bit 3: public keys
    std::uint32_t minRsaBits;
    std::uint32_t maxRsaBits;
    std::uint32_t driverWord1;
    std::uint32_t driverWord2;
    std::uint32_t reserved1[3];
    std::uint32_t curveAlgorithms;
    std::uint32_t minCurveBits;
    std::uint32_t maxCurveBits;
    std::uint32_t thirdAlgorithms;
    std::uint32_t reserved2;
    std::uint32_t cardType;
    std::int32_t variant;
};
static_assert(sizeof(SCCardInfo) == 72, "the capability record has 72 bytes");

// The components of an RSA private key handed to ImportPrivateKey
// (big-endian; a null pointer or 0 bits: not given).
struct SCRsaPrivateKey {
    const std::uint8_t *modulus = nullptr;
    std::uint32_t modulusBits = 0;
    const std::uint8_t *privateExponent = nullptr;
    std::uint32_t privateExponentBits = 0;
    const std::uint8_t *publicExponent = nullptr;
    std::uint32_t publicExponentBits = 0;
    const std::uint8_t *p = nullptr;
    std::uint32_t pBits = 0;
    const std::uint8_t *q = nullptr;
    std::uint32_t qBits = 0;
    const std::uint8_t *dP = nullptr;
    std::uint32_t dPBits = 0;
    const std::uint8_t *dQ = nullptr;
    std::uint32_t dQBits = 0;
    const std::uint8_t *qInv = nullptr;
    std::uint32_t qInvBits = 0;
};

// Card type codes.
constexpr std::uint32_t SC_CARD_TYPE_GENERIC = 0;
constexpr std::uint32_t SC_CARD_TYPE_SETCOS441 = 1;
constexpr std::uint32_t SC_CARD_TYPE_SETCOS43 = 2;
constexpr std::uint32_t SC_CARD_TYPE_COSMOPOLIC = 3;
constexpr std::uint32_t SC_CARD_TYPE_CLASSIC = 4;
constexpr std::uint32_t SC_CARD_TYPE_QVX = 5;
constexpr std::uint32_t SC_CARD_TYPE_GLOBALPLATFORM = 6;
constexpr std::uint32_t SC_CARD_TYPE_IAS_ECC = 7;

// Whether a status code carries a card status word (0xE001xxxx).
constexpr bool scCarriesCardSw(ScStatus rv)
{
    return (static_cast<std::uint32_t>(rv) & SC_STATUS_CARD_MASK) == SC_STATUS_CARD_MASK;
}

// How a negative PIN length reads: -1 alone as a NUL-terminated PIN (the
// generic commands), or any negative length (the drivers).
enum class ScPinLengthForm { MinusOneTerminated, NegativeTerminated };
// The length of a PIN handed to a PIN command: 0 for a null PIN, the text
// length for a NUL-terminated one, else `length` as given.
int scPinLength(const std::uint8_t *pin, int length,
                ScPinLengthForm form = ScPinLengthForm::NegativeTerminated);

// Which status words of a PIN command report tries: 63Cx always, with 6300
// (no counter: none left) or with 6301-630F where the card answers so.
enum class ScTriesStatus { Only63Cx, With6300, With630x };
bool scIsTriesStatus(std::uint16_t sw, ScTriesStatus form);
// The tries a tries status reports, its low nibble; SC_E_PIN_BLOCKED when none is left.
ScStatus scPinTriesLeft(std::uint16_t sw);
// A tries status as a PIN command's result: a failed verification when a
// value was sent, else (a query) the tries left.
ScStatus scPinTriesAnswer(std::uint16_t sw, bool valueSent);

// Capability word bits changed by selections by path.
constexpr std::uint32_t SC_CARD_CAPS_INITIAL = 0xA888;
constexpr std::uint32_t SC_CARD_CAPS_MF_PATH_OK = 0x1000;
constexpr std::uint32_t SC_CARD_CAPS_MF_PATH_UNTRIED = 0x2000;
constexpr std::uint32_t SC_CARD_CAPS_DF_PATH_OK = 0x4000;
constexpr std::uint32_t SC_CARD_CAPS_DF_PATH_UNTRIED = 0x8000;

// How a driver reads a transparent file (SCCard::ReadBinaryInChunks): the
// chunk it asks for and the status words it answers in a way of its own.
struct SCBinaryReadForm {
    // The most one READ BINARY asks for, within the reader's response limit.
    std::uint32_t maxChunk = 128;
    // Under secure messaging each answer leaves room for it: `smReserve`
    // bytes, or what the context names when `smReserveFromContext`.
    std::uint32_t smReserve = 0;
    bool smReserveFromContext = false;
    // 6700 asks again for half as much, SC_E_UNSUPPORTED_FEATURE below 2 bytes.
    bool halveOnWrongLength = false;
    // 6981 (not a transparent file) gives SC_E_INVALID_FILE_TYPE.
    bool wrongTypeOn6981 = false;
    // 6282 (end of file before Le bytes) ends the file with the data it came with.
    bool endOn6282 = false;
    // 9402 ends the file as 6B00 does.
    bool endOn9402 = false;
    // Reads on to the end of the file, not `length` bytes: a file longer than
    // `length` gives SC_E_INSUFFICIENT_BUFFER (its first bytes in the buffer),
    // and an offset at or past the end 0 bytes.
    bool toFileEnd = false;
};

// The card bound to a connected reader: connection hooks, the APDU exchange
// (plain with length correction, under secure messaging with response
// chaining, and the main exchange that re-establishes a lost channel) and
// the generic ISO/IEC 7816-4 commands. Card drivers derive from it.
class SCCard : public SCReaderCard, public SCApduTransport {
public:
    SCCard();
    SCCard(const SCCard &) = delete;
    SCCard &operator=(const SCCard &) = delete;
    ~SCCard() override;

    // Connection and transaction hooks.
    virtual ScStatus AttachReader(SCReader *reader, bool owned);
    ScStatus DetachReader() override;
    ScStatus OnConnect(std::uint32_t flags) override;
    void OnDisconnect(std::uint32_t flags) override;
    ScStatus OnReconnect(std::uint32_t flags) override;
    ScStatus OnTransactionStart(int depth) override;
    void OnTransactionEnd(int depth) override;

    // The exchanges. `length` holds the capacity of `response` on entry and
    // the received data length on return (null: no response data expected).
    // They return the transport or secure-messaging status; the card's
    // answer is in GetLastSw().
    virtual ScStatus ExchangeApdu(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                                  const std::uint8_t *data, std::uint16_t lc, std::uint8_t *response,
                                  std::uint16_t *length);
    virtual ScStatus TransmitApdu(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                                  const std::uint8_t *data, std::uint16_t lc, std::uint8_t *response,
                                  std::uint16_t *length);
    virtual ScStatus TransmitApduSm(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                                    const std::uint8_t *data, std::uint16_t lc, std::uint8_t *response,
                                    std::uint16_t *length);
    virtual SCFileHeader *CreateFileHeader(bool fcp);
    virtual const char *GetCardName();

    // Generic commands. Unless stated otherwise, 9000 gives 0 and another
    // status word 0xE0010000 + SW.
    virtual ScStatus GetOsVersion();
    virtual ScStatus GetChipVersion();
    virtual ScStatus GetCardInfo(SCCardInfo *info);
    virtual ScStatus GetCardType(int *variant);
    // The master file's life-cycle state (-1 without a header).
    virtual ScStatus GetLifeCycleState();
    virtual ScStatus GetFreeMemory();
    virtual ScStatus InstallApplet(const std::uint8_t *block, std::uint32_t length);
    // The PINs are NUL-terminated; their records may be null (a default record).
    virtual ScStatus InitializeCard(int type, const SCCardProfile *profile, int lifeCycle, const std::uint8_t *mfName,
                                    std::uint32_t mfNameLength, const std::uint8_t *systemKey,
                                    std::uint32_t systemKeyLength, const std::uint8_t *soPin,
                                    SCPinCreation *soPinParams, const std::uint8_t *userPin,
                                    SCPinCreation *userPinParams);
    virtual ScStatus EraseCard();
    virtual ScStatus TerminateCard();
    // The ids of the current directory's files (their count).
    virtual ScStatus ListFiles(std::uint16_t *ids, int count);
    virtual ScStatus CreateDirectory(int subdirectories, std::uint16_t fileId, const std::uint8_t *name,
                                     std::uint32_t nameLength, int lifeCycle, int type, const SCCardProfile *profile,
                                     SCFileHeader **header);

    virtual ScStatus DeleteFile(std::uint16_t fileId);
    virtual ScStatus DeleteDirectoryTree(std::uint16_t fileId, const SCCardProfile *profile,
                                         const std::uint16_t *childIds, int childCount);
    virtual ScStatus CreateFile(const std::uint8_t *fcp, std::uint16_t length);
    virtual ScStatus CreateBinaryFile(std::uint32_t size, std::uint16_t fileId, int lifeCycle, std::uint32_t flags,
                                      const SCCardProfile *profile, SCFileHeader **header);
    virtual ScStatus CreateBinaryFileWithData(const std::uint8_t *data, std::uint32_t size, std::uint16_t fileId,
                                              int lifeCycle, std::uint32_t flags, const SCCardProfile *profile,
                                              SCFileHeader **header);
    virtual ScStatus CreateKeyFile(int type, std::uint32_t bits, std::uint16_t fileId, std::uint32_t flags,
                                   const SCCardProfile *profile, std::uint8_t reference, SCFileHeader **header);
    // A slot no card implements.
    virtual ScStatus ReservedFileOperation();
    virtual ScStatus ResizeFile(std::uint16_t fileId, std::uint32_t newSize);
    // FFFF: the current file.
    virtual ScStatus DeleteChildFile(std::uint16_t fileId);
    virtual ScStatus DeleteKeyObjects(std::uint8_t reference);

    virtual ScStatus SelectFile(std::uint8_t p1, const std::uint16_t *ids, int count, SCFileHeader **header);
    virtual ScStatus SelectFileById(std::uint16_t fileId, SCFileHeader **header);
    virtual ScStatus SelectFileByPath(const std::uint16_t *ids, int count, SCFileHeader **header);
    virtual ScStatus SelectDirectoryById(std::uint16_t fileId, SCFileHeader **header);
    virtual ScStatus SelectDirectoryByPath(const std::uint16_t *ids, int count, SCFileHeader **header);
    virtual ScStatus SelectApplication(const std::uint8_t *aid, std::uint8_t length, std::uint8_t p2,
                                       SCFileHeader **header);
    virtual ScStatus SelectParent(SCFileHeader **header);
    virtual ScStatus SelectMasterFile(SCFileHeader **header);
    virtual ScStatus SelectEf(std::uint16_t fileId, SCFileHeader **header);
    virtual ScStatus SelectFileInDirectory(const std::uint16_t *dirIds, int count, std::uint16_t fileId,
                                           SCFileHeader **header);
    virtual ScStatus SelectEfByPath(const std::uint16_t *ids, int count, SCFileHeader **header);
    virtual ScStatus SelectEfQuiet(std::uint16_t fileId);

    // A file id (0100-EFFF, not 2F00 or 3F00) free in the directory, or the
    // status of 6A82 when none is or the directory cannot be selected.
    virtual ScStatus FindFreeFileId(const std::uint16_t *dirIds, int count, std::uint16_t start);
    virtual ScStatus ActivateFile();
    virtual ScStatus DeactivateFile();

    // Binary files; the reads return the number of bytes read.
    virtual ScStatus ReadFileById(std::uint16_t fileId, std::uint8_t *buffer, std::uint32_t length,
                                  SCFileHeader **header);
    virtual ScStatus ReadWholeFile(std::uint8_t *buffer, std::uint32_t length);
    virtual ScStatus ReadBinaryById(std::uint16_t fileId, std::uint32_t offset, std::uint8_t *buffer,
                                    std::uint32_t length, SCFileHeader **header);
    virtual ScStatus ReadBinary(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length);
    virtual ScStatus UpdateWholeFile(const std::uint8_t *data, std::uint32_t length);
    virtual ScStatus UpdateBinary(std::uint32_t offset, const std::uint8_t *data, std::uint32_t length);
    virtual ScStatus EraseWholeFile();
    virtual ScStatus EraseBinary(std::uint32_t offset, std::uint32_t length);

    // Records and data objects; `length` holds the capacity on entry and the
    // record or object length on return.
    virtual ScStatus ReadRecord(std::uint8_t record, std::uint8_t *buffer, std::uint32_t *length);
    virtual ScStatus UpdateRecord(std::uint8_t record, const std::uint8_t *data, std::uint16_t length);
    virtual ScStatus AppendRecord(const std::uint8_t *data, std::uint16_t length);
    virtual ScStatus PutData(std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data, std::uint16_t length);
    virtual ScStatus PutDataObject(std::uint32_t tag, const std::uint8_t *data, std::uint16_t length);
    virtual ScStatus GetData(std::uint8_t p1, std::uint8_t p2, std::uint8_t *buffer, std::uint32_t *length);
    virtual ScStatus GetDataObject(std::uint32_t tag, std::uint8_t *buffer, std::uint32_t *length);
    // Fills each request (its operation set by the caller) from the header
    // of the file at `path` (empty or from 3F00). `headers` are the headers
    // of the path already known, the file's first, then its parents'; with
    // `keepHeader` a header selected here is handed over in headers[0].
    virtual ScStatus GetAccessConditions(const std::uint16_t *path, int count, SCAccessCondition *requests,
                                         int requestCount, SCFileHeader **headers, int headerCount, bool keepHeader,
                                         const SCCardProfile *profile);

    // PINs; a length of -1 means NUL-terminated.
    virtual ScStatus CreatePin(std::uint8_t reference, SCPinCreation *params, const std::uint8_t *value, int length,
                               int smScope);
    virtual ScStatus DeleteSecurityObject(std::uint8_t reference);
    virtual ScStatus VerifyPin(std::uint8_t reference, const std::uint8_t *pin, int length);
    virtual ScStatus ResetPinStatus(std::uint8_t reference);
    virtual ScStatus ChangePin(std::uint8_t reference, const std::uint8_t *oldPin, int oldLength,
                               const std::uint8_t *newPin, int newLength);
    virtual ScStatus UnblockPin(std::uint8_t reference, const std::uint8_t *puk, int pukLength,
                                const std::uint8_t *newPin, int newLength);
    virtual ScStatus BlockPin(std::uint8_t reference);
    virtual ScStatus WriteSymmetricKey(std::uint8_t reference, const std::uint8_t *key, std::uint32_t length,
                                       int usage);
    virtual ScStatus GetChallengeLengths(int *largest, int *preferred);
    // Symmetric card-pair keys and the mutual authentication of two cards;
    // failures of the master card carry SC_STATUS_MASTER_CARD_BIT.
    virtual ScStatus InstallCardPairKeys(SCCard *masterCard, const std::uint8_t *keyA, std::uint32_t keyALength,
                                         const std::uint8_t *keyB, std::uint32_t keyBLength);
    virtual ScStatus AuthenticateCardPair(SCCard *masterCard);
    // GET CHALLENGE of `length` bytes; the number of bytes received.
    virtual ScStatus GetChallenge(std::uint8_t *out, std::uint32_t length);
    // The authentication commands; the count ones return the response length.
    virtual ScStatus InternalAuthenticate(std::uint8_t p2, const std::uint8_t *data, std::uint32_t length,
                                          std::uint8_t *out, std::uint32_t outCapacity);
    virtual ScStatus ExternalAuthenticate(std::uint8_t p2, const std::uint8_t *data, std::uint32_t length);
    virtual ScStatus MutualAuthenticate(std::uint8_t p2, const std::uint8_t *data, std::uint32_t length,
                                        std::uint8_t *out, std::uint32_t outCapacity);
    virtual ScStatus ResetSecurityStatus(std::uint8_t reference);

    // Keys and cryptography. A `reference` below 0 is not given; the
    // output lengths hold the capacity on entry and the length on return.
    virtual ScStatus GenerateKeyPair(std::uint32_t bits, std::uint16_t keyReference16, std::uint16_t publicFileId,
                                     int reference, std::uint32_t exponentBits, const std::uint8_t *exponent,
                                     SCByteBuffer *modulusOut, SCByteBuffer *exponentOut);
    // The components given depend on the card; shortFileId and
    // templateOption are -1 when not given.
    virtual ScStatus ImportPrivateKey(const SCRsaPrivateKey &key, std::uint16_t fileId, int reference,
                                      std::uint32_t flags, const SCCardProfile *profile, int shortFileId,
                                      int templateOption);
    virtual ScStatus ImportPublicKey(const std::uint8_t *modulus, std::uint32_t modulusBits,
                                     const std::uint8_t *exponent, std::uint32_t exponentBits, std::uint16_t fileId,
                                     std::uint32_t flags, const SCCardProfile *profile);
    virtual ScStatus ReadPublicKey(std::uint32_t *modulusLength, std::uint32_t *exponentLength,
                                   std::uint8_t *modulus, std::uint8_t *exponent, int *state);
    virtual ScStatus ComputeSignature(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                                      int hashAlgorithm, const std::uint8_t *data, std::uint32_t length,
                                      std::uint8_t *out, std::uint32_t *outLength);
    // The five operation arguments are the driver's.
    virtual ScStatus PublicKeyTransform(int op1, int op2, int op3, int op4, int op5, const std::uint8_t *input,
                                        std::uint32_t inputLength, std::uint8_t *output,
                                        std::uint32_t *outputLength);
    // PublicKeyTransform compared with the expected output: 0 when equal,
    // else SC_E_CRYPT_ERROR.
    virtual ScStatus VerifyByTransform(int op1, int op2, int op3, int op4, int op5, const std::uint8_t *input,
                                       std::uint32_t inputLength, const std::uint8_t *expected,
                                       std::uint32_t expectedLength);
    virtual ScStatus Decipher(const std::uint16_t *path, int pathLength, std::uint8_t reference, int kind,
                              const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                              std::uint32_t *outLength);
    // A slot no card implements.
    virtual ScStatus ReservedCryptoOperation();
    virtual ScStatus DecipherWithKeyReference(const std::uint16_t *path, int pathLength, std::uint8_t keyReference,
                                              const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                                              std::uint32_t *outLength);

    // Diffie-Hellman domain parameters and public keys of the card; the raw
    // writes take the lengths in bits.
    virtual ScStatus WriteDhParameters(const SCByteBuffer &first, const SCByteBuffer &second,
                                       const SCByteBuffer &third, std::uint8_t keyReference, int type);
    virtual ScStatus WriteDhParametersRaw(const std::uint8_t *first, std::uint32_t firstBits,
                                          const std::uint8_t *second, std::uint32_t secondBits,
                                          const std::uint8_t *third, std::uint32_t thirdBits,
                                          std::uint8_t keyReference, int type);
    virtual ScStatus ReadDhParameters(SCByteBuffer *first, SCByteBuffer *second, SCByteBuffer *third,
                                      std::uint8_t keyReference, int *type);
    virtual ScStatus ReadDhParametersRaw(std::uint8_t *first, std::uint32_t *firstLength, std::uint8_t *second,
                                         std::uint32_t *secondLength, std::uint8_t *third,
                                         std::uint32_t *thirdLength, std::uint8_t keyReference, int *type);
    virtual ScStatus ImportDhPublicKey(const SCByteBuffer &value, std::uint8_t keyReference, int hash);
    virtual ScStatus ImportDhPublicKeyRaw(const std::uint8_t *value, std::uint32_t length,
                                          std::uint8_t keyReference, int type);
    // `hash` in/out: the card may report the hash it insists on.
    virtual ScStatus ReadDhPublicKey(SCByteBuffer *value, std::uint8_t keyReference, int *hash);
    virtual ScStatus ReadDhPublicKeyRaw(std::uint8_t *buffer, std::uint32_t *length);

    // `length` random bytes from repeated GET CHALLENGE.
    virtual ScStatus GetRandom(std::uint8_t *buffer, std::uint32_t length);

    // MANAGE SECURITY ENVIRONMENT, chained in parts of 255 bytes when the data is long.
    virtual ScStatus ManageSecurityEnvironment(std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data,
                                               std::uint16_t length);
    virtual ScStatus ActivateCard();
    virtual ScStatus WriteCardId(const std::uint8_t *id, std::uint32_t length);
    // The card's data (its length) and the serial number in it (its length).
    virtual ScStatus GetCardData(std::uint8_t *buffer, std::uint32_t length);
    virtual ScStatus GetSerialNumber(std::uint8_t *buffer, std::uint32_t length);

    // The card's secure-messaging context: opened for (mode, impl), keeping
    // the keys when both are unchanged; closing deletes (wipes) it.
    virtual bool OpenSecureChannel(int mode, int impl);
    virtual void CloseSecureChannel();

    // Secure-channel set-ups. smType: 0 detects, 1 symmetric authentication,
    // 2 key exchange, 3 to 5 GlobalPlatform SCP01, SCP02, SCP10.
    virtual ScStatus EstablishSecureChannel(std::uint8_t keyRef, std::uint8_t keyVersion, const std::uint8_t *data,
                                            int dataLength, const std::uint8_t *baseKey, int baseKeyLength,
                                            const std::uint8_t *encKey, int encKeyLength, const std::uint8_t *dek,
                                            int dekLength, int level, int smType, int impl, int bc, int mac,
                                            int macBc, int macPad, int encMode, int encBc, int encPad);
    virtual ScStatus AuthenticateWithSymmetricKey(std::uint8_t keyRef, int bc, const std::uint8_t *hostData,
                                                  int hostDataLength, const std::uint8_t *key, int keyLength,
                                                  int level, int mode, int impl, int mac, int macBc, int macPad,
                                                  int encMode, int encBc, int encPad);
    // hostRandom: RND.IFD and K.IFD (24 bytes); keySeed: 16 bytes.
    virtual ScStatus AuthenticateWithKeyExchange(const std::uint8_t *hostRandom, const std::uint8_t *keySeed,
                                                 std::uint8_t keyRef, bool keepActive);
    virtual ScStatus SetupDhSecureMessaging(const SCDhParams &dhParams, const SCByteBuffer &sessionPrivate,
                                            const SCByteBuffer &sessionPublic, std::uint8_t dhParamRef, int hash,
                                            int level, int mode, int impl, int mac, int macBc, int macPad,
                                            int encMode, int encBc, int encPad, const std::uint8_t *ssc,
                                            int sscLength);
    virtual ScStatus SetupDhSecureMessagingWithNewKey(const SCDhParams &dhParams, std::uint8_t dhParamRef, int hash,
                                                      LaRbgDss32 *rbg, int level, int mode, int impl, int mac,
                                                      int macBc, int macPad, int encMode, int encBc, int encPad,
                                                      const std::uint8_t *ssc, int sscLength);
    // The key arrays hold keySets keys of 16 bytes each (null: none).
    virtual ScStatus OpenGpSecureChannel(std::uint8_t keyVersion, std::uint8_t keyId,
                                         const std::uint8_t *hostChallenge, int hostChallengeLength,
                                         const std::uint8_t *macOrBaseKeys, const std::uint8_t *encKeys,
                                         const std::uint8_t *deks, int level, int scp, int impl, int keySets);

    // Secure channel re-established from what the context keeps (level -2,
    // mode 0 and impl -1 keep the context's values).
    virtual ScStatus ReestablishSecureChannel(int level, int mode, int impl, const std::uint8_t *data,
                                              int dataLength);

    // Trace of this card's traffic (the reader's name, "<unknown reader>"
    // without one). Command data is masked when IsSensitiveCommand says so
    // or while the card traces secrets (SCCardSecretTrace).
    void TraceCommand(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                      const std::uint8_t *data, int lc, int expectedLength, const char *prefix) override;
    virtual void WriteCommandTrace(const char *readerName, std::uint8_t cla, std::uint8_t ins, std::uint8_t p1,
                                   std::uint8_t p2, const std::uint8_t *data, int lc, int expectedLength,
                                   const char *prefix, int bytesToShow);
    void TraceResponse(std::uint16_t sw, const std::uint8_t *data, int length, const char *prefix) override;
    virtual void TraceMessage(const char *format, ...) __attribute__((format(printf, 2, 3)));
    virtual void TraceBytes(const std::uint8_t *bytes, std::size_t count, const char *label, bool dump);
    void TraceError(ScStatus code, const char *prefix) override;

    virtual ScStatus DecodeFileHeader(SCFileHeader **header, const std::uint8_t *bytes, std::uint32_t length);
    // VERIFY, CHANGE REFERENCE DATA, RESET RETRY COUNTER of an interindustry class.
    virtual bool IsSensitiveCommand(const std::uint8_t *header, std::size_t length);

    // SCApduTransport: the plain exchange for the secure-messaging layer.
    ScStatus Transmit(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data,
                      std::uint32_t lc, std::uint32_t le, std::uint8_t *response, std::uint32_t *responseLen,
                      std::uint16_t *sw) override;

    std::uint32_t GetTraceFlags() const override { return m_traceFlags; }
    void SetTraceFlags(std::uint32_t flags) { m_traceFlags = flags; }

    ScStatus ResetCard();
    ScStatus GetCardState();
    SCReader *GetConnectedReader() const { return m_pConnectedReader; }
    std::uint16_t GetLastSw() const { return m_lastSw; }
    std::uint16_t GetInnerSw() const { return m_innerSw; }
    bool IsStateUnknown() const { return m_stateUnknown != 0; }
    void SetStateUnknown(bool unknown) { m_stateUnknown = unknown ? 1 : 0; }
    std::uint32_t GetCapabilities() const { return m_capabilities; }
    // The global card option bits as they were when the card object was made.
    std::uint16_t GetCardOptions() const { return m_cardOptions; }

    // The master-file header cache: null (not read), a header, or
    // SC_FILEHDR_UNAVAILABLE; the accessor gives null for the last.
    SCFileHeader *GetCachedMfHeader() const;
    void SetCachedMfHeader(SCFileHeader *header);
    ScStatus RefreshMfHeader();

    SCSmCtx *GetSmCtx() const { return m_smCtx.get(); }
    std::unique_ptr<SCSmCtx> &SmCtx() { return m_smCtx; }
    // Keyed, active and with a non-zero level.
    bool IsSecureMessagingActive() const;

protected:
    friend class SCCardSecretTrace;

    const char *ReaderName() const;
    // One command without response data through ExchangeApdu; a transport
    // error, else the status word mapped (9000: 0).
    ScStatus SendCommand(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                         const std::uint8_t *data, std::uint16_t lc);
    bool TracesSecrets() const { return m_secretTrace > 0; }
    // Puts back a status word a driver's own repair command replaced.
    void SetLastSw(std::uint16_t sw) { m_lastSw = sw; }
    // UPDATE BINARY in chunks of at most `chunk` bytes, from the end of the
    // range towards its start; 6700 gives SC_E_FILE_TOO_SMALL.
    ScStatus UpdateBinaryInChunks(std::uint32_t offset, const std::uint8_t *data, std::uint32_t length,
                                  std::uint32_t chunk);
    // READ BINARY in chunks from `offset` into `buffer`: the number of bytes
    // read (0 for `length` 0 unless form.toFileEnd), fewer when the file ends
    // first (6B00, a short answer or the 15-bit offset limit);
    // SC_E_INVALID_FILE_OFFSET when it ends before the first byte,
    // SC_E_BAD_USAGE without a buffer.
    ScStatus ReadBinaryInChunks(std::uint32_t offset, std::uint8_t *buffer, std::uint32_t length,
                                const SCBinaryReadForm &form);
    void SetCapabilityBits(std::uint32_t set, std::uint32_t cleared)
    {
        m_capabilities = (m_capabilities | set) & ~cleared;
    }

private:
    // One exchange through the reader, traced with `sentPrefix`/`responsePrefix`.
    ScStatus readerExchange(bool trace, std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                            const std::uint8_t *data, std::uint16_t lc, std::uint8_t *response,
                            std::uint16_t *length, const char *sentPrefix, const char *responsePrefix);
    bool tracesPlainApdus() const;
    ScStatus selectWith(std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data, std::uint16_t lc,
                        SCFileHeader **header);

    SCFileHeader *m_mfHeader = nullptr;
    std::unique_ptr<SCSmCtx> m_smCtx;
    std::uint32_t m_traceFlags;
    SCReader *m_pConnectedReader = nullptr;
    std::uint16_t m_lastSw = 0;
    std::uint16_t m_innerSw = 0;
    std::uint8_t m_stateUnknown = 0;
    std::uint32_t m_capabilities = SC_CARD_CAPS_INITIAL;
    std::uint16_t m_cardOptions;

    // What the secure-messaging layer did during the current TransmitApduSm.
    struct SmSendLog {
        bool protectedSent = false;  // a command went out while the context was active
        bool challengeTaken = false; // the plain GET CHALLENGE gave its 8 bytes
        bool verified = false;       // response data passed the secure-messaging check
    } m_smSend;
    int m_secretTrace = 0;
};

// Global card option bits, copied into every card object made afterwards.
void setCardOptions(std::uint16_t options);
std::uint16_t getCardOptions();

// While alive, the card's trace shows no command or response data: for
// commands whose header does not reveal that they carry secrets (a PIN
// under a secure channel, a deciphered key).
class SCCardSecretTrace {
public:
    explicit SCCardSecretTrace(SCCard &card) : m_card(card) { ++m_card.m_secretTrace; }
    SCCardSecretTrace(const SCCardSecretTrace &) = delete;
    SCCardSecretTrace &operator=(const SCCardSecretTrace &) = delete;
    ~SCCardSecretTrace() { --m_card.m_secretTrace; }

private:
    SCCard &m_card;
};

// Holds a reader transaction for a multi-command operation.
class SCCardTransaction {
public:
    // The card must be bound to a reader.
    SCCardTransaction(SCCard &card, bool beginNow);
    // `reader` may be null (nothing is begun then).
    SCCardTransaction(SCReader *reader, bool beginNow);
    SCCardTransaction(const SCCardTransaction &) = delete;
    SCCardTransaction &operator=(const SCCardTransaction &) = delete;
    ~SCCardTransaction();

    ScStatus Begin();
    ScStatus End();
    bool Began() const { return m_began; }

private:
    SCReader *m_reader;
    bool m_began = false;
};
