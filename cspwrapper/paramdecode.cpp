#include "cspwrapper/paramdecode.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cspwrapper/cspconstants.h"
#include "cspwrapper/objmap.h"
#include "cspwrapper/wrapperlog.h"
#include "cspwrapper/wrappersettings.h"
#include "libsmartcard/sc_tlv.h"
#include "libutils/src/hexcodec.h"

namespace cspwrapper {

namespace {

// Provider parameters.
constexpr std::uint32_t kPpEnumAlgs = 1, kPpEnumContainers = 2, kPpImpType = 3, kPpName = 4, kPpVersion = 5,
                        kPpContainer = 6, kPpKeyExchangeKeySize = 12, kPpSignatureKeySize = 13,
                        kPpKeyExchangeAlg = 14, kPpSignatureAlg = 15, kPpProvType = 16, kPpSymKeySize = 19,
                        kPpSessionKeySize = 20, kPpUiPrompt = 21, kPpEnumAlgsEx = 22, kPpKeysetType = 27,
                        kPpAdminPin = 31, kPpKeyExchangePin = 32, kPpSignaturePin = 33, kPpKeyxKeySizeInc = 35,
                        kPpUniqueContainer = 36, kPpKeySpec = 39, kPpUserCertStore = 42, kPpSmartcardReader = 43,
                        kPpPinPromptString = 44, kPpSmartcardGuid = 45, kPpRootCertStore = 46;
// Key parameters.
constexpr std::uint32_t kKpIv = 1, kKpSalt = 2, kKpPadding = 3, kKpMode = 4, kKpModeBits = 5, kKpPermissions = 6,
                        kKpAlgId = 7, kKpBlockLen = 8, kKpKeyLen = 9, kKpSaltEx = 10, kKpP = 11, kKpG = 12,
                        kKpQ = 13, kKpX = 14, kKpY = 15, kKpEffectiveKeyLen = 19, kKpCertificate = 26,
                        kKpKeyVal = 30, kKpAdminPin = 31, kKpKeyExchangePin = 32, kKpSignaturePin = 33,
                        kKpOaepParams = 36, kKpPubParams = 39, kKpHighestVersion = 41;
// Hash parameters.
constexpr std::uint32_t kHpAlgId = 1, kHpHashVal = 2, kHpHashSize = 4;
constexpr std::uint32_t kCryptFirst = 1;
constexpr std::uint32_t kErrorMoreData = 234;
// The longest PIN or reader name looked at.
constexpr std::size_t kMaxText = 4096;

std::uint32_t dwordAt(const std::uint8_t *p) {
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}
std::uint16_t wordAt(const std::uint8_t *p) {
    std::uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}
const void *pointerAt(const std::uint8_t *p) {
    const void *value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

const char *text(const std::uint8_t *p) { return reinterpret_cast<const char *>(p); }

// A fixed-size name field: at most `field` characters, and no more than `length`.
std::string fieldText(const std::uint8_t *p, std::size_t field, std::uint32_t length) {
    const std::size_t n = strnlen(text(p), field);
    return std::string(text(p), std::min<std::size_t>(n, length));
}

bool unsafeParameters() { return theWrapperSettings.getLogUnsafeParameters(); }

bool isPinKeyParam(std::uint32_t param) {
    return param == kKpX || param == kKpKeyVal || param == kKpAdminPin || param == kKpKeyExchangePin ||
           param == kKpSignaturePin;
}

// Logs a missing length or buffer of a Get*Param result; true when both are there.
bool hasReturnedData(const char *function, const std::uint8_t *pbData, const std::uint32_t *pcbDataLen) {
    if (!pcbDataLen) {
        WrapperLog::text(LOG_FUNC_END, function, "pbDataLen: <null>");
        return false;
    }
    if (!pbData) {
        WrapperLog::message(LOG_FUNC_END, function, "pbData: <null>, *pcbDataLen: %ld",
                            static_cast<long>(*pcbDataLen));
        return false;
    }
    return true;
}

void logReturnedLength(const char *function, std::uint32_t size) {
    WrapperLog::message(LOG_FUNC_END, function, "OK, *pcbDataLen: %ld", static_cast<long>(size));
}

// "<label>: <text>" when the text ends within the buffer; false when it does not.
bool logReturnedText(const char *function, const char *label, const std::uint8_t *pbData, std::uint32_t size) {
    if (!isTerminatedWithin(pbData, size)) return false;
    WrapperLog::message(LOG_FUNC_END, function, "%s: %s", label, text(pbData));
    return true;
}

// "<label>: <signed value>" for a DWORD result; false when the size is not one.
bool logReturnedSigned(const char *function, const char *label, const std::uint8_t *pbData, std::uint32_t size) {
    if (size != 4) return false;
    WrapperLog::message(LOG_FUNC_END, function, "%s: %ld", label,
                        static_cast<long>(static_cast<std::int32_t>(dwordAt(pbData))));
    return true;
}

// Certificates of a store: at DEBUG with the DEBUG level, else at INFO.
std::uint32_t storeCertificateKind() { return WrapperLog::isEnabled(LOG_DEBUG) ? LOG_DEBUG : LOG_INFO; }

// A store returned by CPGetProvParam: each certificate, counted from 1, then the END line.
void describeStore(std::uint32_t param, const void *store, const char *function) {
    const char *word = param == kPpUserCertStore ? "user certificate" : "root certificate";
    const std::vector<CertificateContext> certificates = certificatesInStore(store);
    for (std::size_t i = 0; i < certificates.size(); ++i) {
        char label[48];
        std::snprintf(label, sizeof label, "%d. %s:", static_cast<int>(i + 1), word);
        describeCertificate(storeCertificateKind(), function, label, certificates[i]);
    }
    WrapperLog::message(LOG_FUNC_END, function, "%s: HCERTSTORE: %p, %d certificates", word, store,
                        static_cast<int>(certificates.size()));
}

}  // namespace

bool isTerminatedWithin(const void *buffer, std::size_t n) {
    return buffer && n > 0 && std::memchr(buffer, 0, n) != nullptr;
}

bool isPublicKeyBlob(const std::uint8_t *blob, std::size_t length) {
    constexpr std::size_t kHeader = 8, kRsaPubKey = 12;
    constexpr std::uint8_t kPublicKeyBlobType = 6;
    constexpr std::uint32_t kRsa1 = 0x31415352;  // "RSA1"
    if (!blob || length < kHeader + kRsaPubKey || blob[0] != kPublicKeyBlobType) return false;
    auto le32 = [&](std::size_t at) {
        return std::uint32_t(blob[at]) | std::uint32_t(blob[at + 1]) << 8 | std::uint32_t(blob[at + 2]) << 16 |
               std::uint32_t(blob[at + 3]) << 24;
    };
    const std::uint32_t bits = le32(kHeader + 4);
    if (le32(kHeader) != kRsa1 || bits == 0) return false;
    return (std::uint64_t(bits) + 7) / 8 == length - kHeader - kRsaPubKey;
}

bool isPinProvParam(std::uint32_t param) {
    return param == kPpAdminPin || param == kPpKeyExchangePin || param == kPpSignaturePin;
}

void logGetProvParamEnd(const char *function, std::uint32_t param, const std::uint8_t *pbData,
                        const std::uint32_t *pcbDataLen, std::uint32_t flags) {
    if (!WrapperLog::isEnabled(LOG_FUNC_END) || !hasReturnedData(function, pbData, pcbDataLen)) return;
    const std::uint32_t size = *pcbDataLen;
    const char *first = (flags & kCryptFirst) ? " (first)" : "";
    switch (param) {
    case kPpEnumAlgs:
        if (size == 32) {
            WrapperLog::message(LOG_FUNC_END, function, "PROV_ENUMALGS%s: %s: %s, len: %ld bits", first,
                                describeAlgId(dwordAt(pbData)).c_str(),
                                fieldText(pbData + 12, 20, dwordAt(pbData + 8)).c_str(),
                                static_cast<long>(dwordAt(pbData + 4)));
            return;
        }
        break;
    case kPpEnumAlgsEx:
        if (size == 88) {
            WrapperLog::message(LOG_FUNC_END, function,
                                "PROV_ENUMALGS_EX%s: %s: %s (%s), len: %ld (%ld-%ld) bits, protocols: 0x%08lx", first,
                                describeAlgId(dwordAt(pbData)).c_str(),
                                fieldText(pbData + 24, 20, dwordAt(pbData + 20)).c_str(),
                                fieldText(pbData + 48, 40, dwordAt(pbData + 44)).c_str(),
                                static_cast<long>(dwordAt(pbData + 4)), static_cast<long>(dwordAt(pbData + 8)),
                                static_cast<long>(dwordAt(pbData + 12)), static_cast<unsigned long>(dwordAt(pbData + 16)));
            return;
        }
        break;
    case kPpEnumContainers:
        if (isTerminatedWithin(pbData, size)) {
            WrapperLog::message(LOG_FUNC_END, function, "container%s: %s", first, text(pbData));
            return;
        }
        break;
    case kPpName:
        if (logReturnedText(function, "name", pbData, size)) return;
        break;
    case kPpContainer:
    case kPpUniqueContainer:
        if (logReturnedText(function, "container", pbData, size)) return;
        break;
    case kPpSmartcardReader:
        if (logReturnedText(function, "reader", pbData, size)) return;
        break;
    case kPpVersion:
        if (size == 4) {
            WrapperLog::message(LOG_FUNC_END, function, "param value: 0x%08lx", static_cast<unsigned long>(dwordAt(pbData)));
            return;
        }
        break;
    case kPpImpType:
    case kPpProvType:
    case kPpSymKeySize:
    case kPpSessionKeySize:
    case kPpKeysetType:
    case kPpKeyxKeySizeInc:
        if (logReturnedSigned(function, "param value", pbData, size)) return;
        break;
    case kPpKeySpec:
        if (size == 4) {
            WrapperLog::message(LOG_FUNC_END, function, "param value: %s", describeKeySpec(dwordAt(pbData)).c_str());
            return;
        }
        break;
    case kPpSmartcardGuid:
        if (size == 16) {
            WrapperLog::message(LOG_FUNC_END, function, "reader: 0x%s",
                                guidText(pbData, GuidLayout::WindowsStructure, false, false).c_str());
            return;
        }
        break;
    case kPpUserCertStore:
    case kPpRootCertStore:
        if (size == sizeof(void *)) {
            describeStore(param, pointerAt(pbData), function);
            return;
        }
        break;
    default: break;
    }
    logReturnedLength(function, size);
}

void logGetHashParamEnd(const char *function, std::uintptr_t, std::uint32_t param, const std::uint8_t *pbData,
                        const std::uint32_t *pcbDataLen) {
    if (!WrapperLog::isEnabled(LOG_FUNC_END) || !hasReturnedData(function, pbData, pcbDataLen)) return;
    const std::uint32_t size = *pcbDataLen;
    if (param == kHpAlgId && size == 4) {
        WrapperLog::message(LOG_FUNC_END, function, "algid: %s", describeAlgId(dwordAt(pbData)).c_str());
    } else if (param == kHpHashVal && size >= 1 && size <= 255) {
        std::string hex;
        binaryToHexString(pbData, static_cast<std::int32_t>(size), " ", hex);
        WrapperLog::message(LOG_FUNC_END, function, "hash: len: %d, %s", static_cast<int>(size), hex.c_str());
    } else if (param == kHpHashSize && size == 4) {
        WrapperLog::message(LOG_FUNC_END, function, "hashsize: %d", static_cast<int>(dwordAt(pbData)));
    } else {
        logReturnedLength(function, size);
    }
}

void logGetKeyParamEnd(const char *function, std::uintptr_t hKey, std::uint32_t param, const std::uint8_t *pbData,
                       const std::uint32_t *pcbDataLen, bool succeeded, std::uint32_t error) {
    ObjMap &map = theObjMap();
    if (param == kKpSalt && pcbDataLen) {
        if (!succeeded && error != kErrorMoreData)
            map.removeProperty(hKey, "saltlen");
        else if (!map.setIntProperty(hKey, "saltlen", static_cast<std::int32_t>(*pcbDataLen)))
            map.removeProperty(hKey, "saltlen");
    }
    if (!succeeded || !pbData || !pcbDataLen) return;
    const std::uint32_t size = *pcbDataLen;
    if (param == kKpKeyLen && size == 4) map.setIntProperty(hKey, "keylen", static_cast<std::int32_t>(dwordAt(pbData)));
    if (!WrapperLog::isEnabled(LOG_FUNC_END)) return;
    switch (param) {
    case kKpPadding:
    case kKpMode:
    case kKpModeBits:
    case kKpEffectiveKeyLen:
        if (logReturnedSigned(function, "param", pbData, size)) return;
        break;
    case kKpPermissions:
        if (size == 4) {
            WrapperLog::message(LOG_FUNC_END, function, "permissions: 0x%08lx",
                                static_cast<unsigned long>(dwordAt(pbData)));
            return;
        }
        break;
    case kKpAlgId:
        if (size == 4) {
            WrapperLog::message(LOG_FUNC_END, function, "algid: %s", describeAlgId(dwordAt(pbData)).c_str());
            return;
        }
        break;
    case kKpBlockLen:
        if (logReturnedSigned(function, "blocklen", pbData, size)) return;
        break;
    case kKpKeyLen:
        if (logReturnedSigned(function, "keylen", pbData, size)) return;
        break;
    case kKpCertificate:
        WrapperLog::data(LOG_DEBUG, function, "Encoded certificate", pbData, size);
        WrapperLog::certificate(LOG_FUNC_END, function, "Certificate: ", pbData, size);
        return;
    default:
        // Private values and PINs: their length only.
        if (isPinKeyParam(param)) {
            WrapperLog::lengthOnly(LOG_FUNC_END, function, "OK, param data", size);
            return;
        }
        break;
    }
    WrapperLog::dataAt(LOG_FUNC_END, function, "OK, param data", pbData, pcbDataLen);
}

void logSetProvParamDetails(const char *function, std::uint32_t param, const std::uint8_t *pbData) {
    if (!pbData || !WrapperLog::isEnabled(LOG_INFO) || !unsafeParameters()) return;
    const std::string name = describeProvParam(param, true);
    switch (param) {
    case 1:  // PP_CLIENT_HWND
        WrapperLog::message(LOG_INFO, function, "%s: %p", name.c_str(), pointerAt(pbData));
        break;
    case kPpKeyExchangeKeySize:
    case kPpSignatureKeySize:
        WrapperLog::message(LOG_INFO, function, "%s: %lu (0x%08lx) bits", name.c_str(),
                            static_cast<unsigned long>(dwordAt(pbData)), static_cast<unsigned long>(dwordAt(pbData)));
        break;
    case kPpKeyExchangeAlg:
    case kPpSignatureAlg:
        WrapperLog::message(LOG_INFO, function, "%s: algo: %s (0x%08lx)", name.c_str(),
                            describeAlgId(dwordAt(pbData)).c_str(), static_cast<unsigned long>(dwordAt(pbData)));
        break;
    case kPpUiPrompt:
    case kPpPinPromptString: {
        std::u16string prompt;
        for (std::size_t i = 0; i < kMaxText; ++i) {
            const char16_t c = static_cast<char16_t>(wordAt(pbData + 2 * i));
            if (!c) break;
            prompt += c;
        }
        WrapperLog::message(LOG_INFO, function, "%s: '%s'", name.c_str(), wideToAnsi(prompt.c_str()).c_str());
        break;
    }
    case kPpAdminPin:
    case kPpKeyExchangePin:
    case kPpSignaturePin:
        WrapperLog::message(LOG_INFO, function, "%s: pin length: %lu bytes", name.c_str(),
                            static_cast<unsigned long>(strnlen(text(pbData), kMaxText)));
        break;
    case kPpSmartcardReader:
        WrapperLog::message(LOG_INFO, function, "%s: reader name: '%s'", name.c_str(),
                            std::string(text(pbData), strnlen(text(pbData), kMaxText)).c_str());
        break;
    case kPpSmartcardGuid:
        WrapperLog::message(LOG_INFO, function, "%s: guid: %s", name.c_str(),
                            guidText(pbData, GuidLayout::WindowsStructure, false, true).c_str());
        break;
    case kPpUserCertStore:
    case kPpRootCertStore: {
        const void *store = pointerAt(pbData);
        const std::vector<CertificateContext> certificates = certificatesInStore(store);
        WrapperLog::message(LOG_INFO, function, "%s, hCertStore: %p, %d certificates", name.c_str(), store,
                            static_cast<int>(certificates.size()));
        const char *word = param == kPpUserCertStore ? "user" : "root";
        for (std::size_t i = 0; i < certificates.size(); ++i) {
            char label[48];
            std::snprintf(label, sizeof label, "% 2d. %s certificate: ", static_cast<int>(i), word);
            describeCertificate(storeCertificateKind(), function, label, certificates[i]);
        }
        break;
    }
    default: break;
    }
}

void logSetKeyParamDetails(const char *function, std::uintptr_t hKey, std::uint32_t param, const std::uint8_t *pbData) {
    if (!pbData || !WrapperLog::isEnabled(LOG_DEBUG) || !unsafeParameters()) return;
    ObjMap &map = theObjMap();
    const std::string name = describeKeyParam(param);
    switch (param) {
    case kKpIv: {
        std::uint32_t length = 0;
        switch (map.algIdOf(hKey)) {
        case 0x6601:  // CALG_DES
        case 0x6602:  // CALG_RC2
        case 0x6603:  // CALG_3DES
        case 0x6604:  // CALG_DESX
        case 0x6609:  // CALG_3DES_112
        case 0x660d:  // CALG_RC5
            length = 8;
            break;
        case 0x660e:  // CALG_AES_128
        case 0x660f:  // CALG_AES_192
        case 0x6610:  // CALG_AES_256
        case 0x6611:  // CALG_AES
            length = 16;
            break;
        default: break;
        }
        if (length) WrapperLog::data(LOG_DEBUG, function, "KP_IV", pbData, length);
        break;
    }
    case kKpSalt: {
        const std::int32_t length = map.intProperty(hKey, "saltlen");
        if (length > 0)
            WrapperLog::data(LOG_DEBUG, function, "KP_SALT", pbData, static_cast<std::uint32_t>(length));
        else
            WrapperLog::text(LOG_DEBUG, function, "KP_SALT: unknown length, not dumped");
        break;
    }
    case kKpPadding:
    case kKpMode:
    case kKpModeBits:
    case kKpPermissions:
    case kKpEffectiveKeyLen:
    case kKpHighestVersion:
        WrapperLog::message(LOG_DEBUG, function, "%s: 0x%08lx", name.c_str(), static_cast<unsigned long>(dwordAt(pbData)));
        break;
    case kKpAlgId:
        WrapperLog::message(LOG_DEBUG, function, "KP_ALGID: %s (0x%08lx)", describeAlgId(dwordAt(pbData)).c_str(),
                            static_cast<unsigned long>(dwordAt(pbData)));
        break;
    case kKpSaltEx:
    case kKpP:
    case kKpG:
    case kKpQ:
    case kKpY:
    case kKpOaepParams:
    case kKpPubParams: {
        // CRYPT_DATA_BLOB: cbData, then the pointer (natural alignment).
        const std::uint32_t cbData = dwordAt(pbData);
        const void *data = pointerAt(pbData + sizeof(void *));
        WrapperLog::data(LOG_DEBUG, function, (name + ": CRYPT_DATA_BLOB").c_str(), data, cbData);
        break;
    }
    case kKpX:
        WrapperLog::message(LOG_DEBUG, function, "KP_X: CRYPT_DATA_BLOB len: %d", static_cast<int>(dwordAt(pbData)));
        break;
    case kKpCertificate: {
        std::uint32_t tag = 0, length = 0;
        const std::size_t header = berParseHeader(pbData, 20, &tag, &length);
        if (header != 0 && tag == 0x30 && length != SC_BER_INDEFINITE && length <= 0x10000)
            WrapperLog::certificate(LOG_DEBUG, function, "KP_CERTIFICATE", pbData,
                                    static_cast<std::uint32_t>(header + length));
        else
            WrapperLog::text(LOG_DEBUG, function, "KP_CERTIFICATE: invalid certificate format, not dumped");
        break;
    }
    default: break;
    }
}

void logSetHashParamDetails(const char *function, std::uintptr_t hHash, std::uint32_t param,
                            const std::uint8_t *pbData) {
    if (param != kHpHashVal || !pbData || !WrapperLog::isEnabled(LOG_DEBUG) || !unsafeParameters()) return;
    std::uint32_t length = 0;
    switch (theObjMap().algIdOf(hHash)) {
    case 0x8001:
    case 0x8002:
    case 0x8003: length = 16; break;
    case 0x8004: length = 20; break;
    case 0x8008: length = 36; break;
    case 0x800c: length = 32; break;
    case 0x800d: length = 48; break;
    case 0x800e: length = 64; break;
    default: break;
    }
    if (length) WrapperLog::data(LOG_DEBUG, function, "HP_HASHVAL", pbData, length);
}

}  // namespace cspwrapper
