#pragma once

// The Tirva device's own library (trv.so): its 73 entry points, bound by
// name once per process, and the step callbacks its streaming calls take.
// Unless noted, a call takes 0 first and returns non-zero for success; after
// a failure TvGetLastError gives the device's error number.

#include <cstdint>
#include <string>

// Error numbers the engine interprets.
inline constexpr std::int32_t TV_ERR_OK = 1;
inline constexpr std::int32_t TV_ERR_NO_MORE = 531;
inline constexpr std::int32_t TV_ERR_CALLBACK_ABORT = 522;

// Step types and callback answers.
inline constexpr std::int32_t TV_STEP_INPUT = 0x1001;
inline constexpr std::int32_t TV_STEP_RBG_OUTPUT = 0x1002;
inline constexpr std::int32_t TV_CB_CONTINUE = 1;
inline constexpr std::int32_t TV_CB_ABORT = 522;
inline constexpr std::int32_t TV_CB_LAST_BLOCK = 523;
inline constexpr std::int32_t TV_CB_MORE_INPUT = 524;

// Sizes of the records and buffers of the calls.
inline constexpr std::int32_t TV_DEVICE_INFO_SIZE = 332;
inline constexpr std::int32_t TV_DEVICE_ID_OFFSET = 24;
inline constexpr std::int32_t TV_QVX_INFO_SIZE = 97;
inline constexpr std::int32_t TV_CARD_ID_OFFSET = 16;
inline constexpr std::int32_t TV_ID_SIZE = 16;
inline constexpr std::int32_t TV_CERT_BUFFER_SIZE = 32768;
inline constexpr std::int32_t TV_SIGNATURE_SIZE = 512;
inline constexpr std::int32_t TV_DECRYPT_OUT_SIZE = 64;
// The chunk a step callback exchanges at most.
inline constexpr std::int32_t TV_CHUNK_SIZE = 4096;

extern "C" {

// The buffer a step callback reads or fills.
struct TvBuffer {
    std::uint8_t *data;
    std::int32_t length;
};

// (descriptor, ignored, step type, buffer wanted, produced length, user context)
typedef std::int32_t (*TvStepCallback)(TvBuffer *descriptor, void *ignored, std::int32_t stepType,
                                       std::int32_t bufferWanted, std::int32_t producedLength, void *context);

typedef std::int32_t (*TvGetLastErrorFn)();
typedef std::int32_t (*TvIsCompatibleFn)(std::int32_t requiredVersion);
typedef std::int32_t (*TvGetTirvaInfoFn)(std::int32_t zero, std::int32_t deviceIndex, std::uint8_t *deviceInfo);
typedef std::int32_t (*TvGetQVXInfoFn)(const std::uint8_t *deviceInfo, std::int32_t zero1, std::int32_t zero2,
                                       std::uint8_t *cardInfo);
typedef std::int32_t (*TvGetCACertFn)(std::int32_t zero, const std::uint8_t *deviceId, std::uint8_t *buffer,
                                      std::int32_t size, std::int32_t *outLength);
typedef std::int32_t (*TvGetCertFn)(std::int32_t zero, const std::uint8_t *cardId, std::int32_t selector,
                                    std::uint8_t *buffer, std::int32_t size, std::int32_t *outLength);
// (0, sequence id, certificate DER, its length or -1 for a streamed encoding)
typedef std::int32_t (*TvCheckCertFn)(std::int32_t zero, std::uint32_t sequence, const std::uint8_t *der,
                                      std::int32_t length);
typedef std::uint32_t (*TvBeginSeqFn)(std::int32_t zero, const std::uint8_t *cardId);
typedef std::int32_t (*TvEndSeqFn)(std::int32_t zero, std::uint32_t sequence);
typedef std::int32_t (*TvSignMsgFn)(std::int32_t zero, const std::uint8_t *cardId, std::int32_t digestCode,
                                    std::int32_t one, std::uint8_t *signature, std::int32_t size,
                                    std::int32_t *outLength, TvStepCallback callback, void *context);
typedef std::int32_t (*TvSignDataFn)(std::int32_t zero, const std::uint8_t *deviceId, const std::uint8_t *data,
                                     std::int32_t length, std::uint8_t *signature, std::int32_t keyLength,
                                     std::int32_t *outLength);
typedef std::int32_t (*TvEncryptSesKeyFn)(std::int32_t zero, std::uint32_t sequence, std::uint8_t *buffer,
                                          std::int32_t size, std::int32_t *outLength);
typedef std::int32_t (*TvEncryptSignMsgFn)(std::int32_t zero, std::uint32_t sequence, std::int32_t cipherCode,
                                           std::int32_t three, std::int32_t two, std::int32_t digestCode,
                                           std::int32_t one, std::uint8_t *signature, std::int32_t size,
                                           std::int32_t *outLength, const std::uint8_t *iv, std::int32_t ivLength,
                                           std::int32_t *ivLengthInOut, TvStepCallback callback, void *context);
typedef std::int32_t (*TvDecryptMsgFn)(std::int32_t zero, std::uint32_t sequence, std::int32_t cipherCode,
                                       std::int32_t three, std::int32_t two1, std::int32_t two2,
                                       const std::uint8_t *input, std::int32_t inputLength, const std::uint8_t *iv,
                                       std::int32_t ivLength, std::uint8_t *out, std::int32_t size,
                                       std::int32_t *outLength, TvStepCallback callback, void *context);
typedef std::int32_t (*TvGetRBGSamplesFn)(std::int32_t zero, const std::uint8_t *deviceId, std::int32_t count,
                                          TvStepCallback callback, void *context);
// The entry points the engine binds but never calls.
typedef void (*TvUncalledFn)();

}  // extern "C"

// The 73 entry points in the order they are bound, each with its type.
#define TIRVA_ENTRY_POINTS(X)                                                                                   \
    X(TvWriteAppData, TvUncalledFn) X(TvReadAppData, TvUncalledFn) X(TvQVXListFiles, TvUncalledFn)              \
    X(TvQVXWriteFile, TvUncalledFn) X(TvQVXReadFile, TvUncalledFn) X(TvQVXDelFile, TvUncalledFn)                \
    X(TvQVXDefrag, TvUncalledFn) X(TvQVXDestroy, TvUncalledFn) X(TvCheckCertPubCANv, TvCheckCertFn)             \
    X(TvCheckCertPubCARam, TvCheckCertFn) X(TvCheckCAAutoCert, TvCheckCertFn) X(TvSignCert, TvUncalledFn)       \
    X(TvWriteCert, TvUncalledFn) X(TvWriteCAAutoCert, TvUncalledFn) X(TvWriteCACert, TvUncalledFn)              \
    X(TvGetCert, TvGetCertFn) X(TvGetCACertEx, TvUncalledFn) X(TvGetCACert, TvGetCACertFn)                      \
    X(TvGetPubKey, TvUncalledFn) X(TvSignCRL, TvUncalledFn) X(TvRefCRL, TvUncalledFn) X(TvGetCRL, TvUncalledFn) \
    X(TvWriteAppLog, TvUncalledFn) X(TvReadAppLog, TvUncalledFn) X(TvReadTirvaActivityLog, TvUncalledFn)        \
    X(TvReadQVXActivityLog, TvUncalledFn) X(TvReadQVXSecurityLog, TvUncalledFn)                                 \
    X(TvEncryptSignMsg, TvEncryptSignMsgFn) X(TvEncryptSesKey, TvEncryptSesKeyFn)                               \
    X(TvDecryptMsg, TvDecryptMsgFn) X(TvSignMsg, TvSignMsgFn) X(TvDecryptHash, TvUncalledFn)                    \
    X(TvDigestMsg, TvUncalledFn) X(TvGetRBGSamples, TvGetRBGSamplesFn) X(TvSignData, TvSignDataFn)              \
    X(TvGetLastError, TvGetLastErrorFn) X(TvLocalizeDev, TvUncalledFn) X(TvFormatMessage, TvUncalledFn)         \
    X(TvLocalFree, TvUncalledFn) X(TvWriteSamples, TvUncalledFn) X(TvPerson, TvUncalledFn)                      \
    X(TvGenRsaKey, TvUncalledFn) X(TvQVXWriteConf, TvUncalledFn) X(TvQVXReadConf, TvUncalledFn)                 \
    X(TvChangePIN, TvUncalledFn) X(TvBeginSeq, TvBeginSeqFn) X(TvEndSeq, TvEndSeqFn)                            \
    X(TvGetTirvaInfo, TvGetTirvaInfoFn) X(TvGetQVXInfo, TvGetQVXInfoFn) X(TvCreateDeviceTable, TvUncalledFn)    \
    X(TvDestroyDeviceTable, TvUncalledFn) X(TvGetDeviceTableEntry, TvUncalledFn)                                \
    X(TvGetDeviceShortestQue, TvUncalledFn) X(TvRegisterNotification, TvUncalledFn)                             \
    X(TvUnRegisterNotification, TvUncalledFn) X(TvGetBinTimeEx, TvUncalledFn) X(TvGetTimeEx, TvUncalledFn)      \
    X(TvGetBinTime, TvUncalledFn) X(TvGetTime, TvUncalledFn) X(TvIsCompatible, TvIsCompatibleFn)                \
    X(TvGetVer, TvUncalledFn) X(TvGetTirvaInfoEx, TvUncalledFn) X(TvBegInstall, TvUncalledFn)                   \
    X(TvBegDeinstall, TvUncalledFn) X(TvBegChangeQVXPin, TvUncalledFn) X(TvBegChangeAdminPin, TvUncalledFn)     \
    X(TvBegChangeAudytPin, TvUncalledFn) X(TvBegChangeTime, TvUncalledFn) X(TvCreateGammaQVX, TvUncalledFn)     \
    X(TvCreateRoQVX, TvUncalledFn) X(TvBegChangeInspecPin, TvUncalledFn) X(TvBegSetAdminPin, TvUncalledFn)      \
    X(TvBegSetAudytPin, TvUncalledFn)

struct TirvaFunctions {
#define TIRVA_MEMBER(name, type) type name = nullptr;
    TIRVA_ENTRY_POINTS(TIRVA_MEMBER)
#undef TIRVA_MEMBER
};

// Results of the loader.
inline constexpr int TIRVA_LIB_NOT_FOUND = 37;
inline constexpr int TIRVA_FUNCTION_MISSING = 145;

// Binds the library at `path` (null or empty: "trv.so") once per process:
// 0 bound (also when it already was), TIRVA_LIB_NOT_FOUND, TIRVA_FUNCTION_MISSING;
// a failure stores its text as the calling thread's last error text, and the
// next call tries again.
int loadTirvaLibrary(const char *path);
// Fills `functions` from `module` in table order: 0, or TIRVA_FUNCTION_MISSING
// with "Nie znaleziono funkcji: " and the first missing name in `message`.
int bindTirvaFunctions(void *module, TirvaFunctions &functions, std::string &message);
// The bound entry points; calling it before the library is bound is an
// assertion failure.
const TirvaFunctions &tirvaFunctions();
