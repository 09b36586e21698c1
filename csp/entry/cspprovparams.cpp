// CPGetProvParam, CPSetProvParam and CPGenRandom.

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cryptoapi/cspinterface.h"
#include "csp/device/ckrdescription.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/cspnames.h"
#include "libutils/src/utfcodec.h"

using namespace orvalis::platform;
using csp::CspFrame;
using csp::CSPcontext;

namespace {

constexpr DWORD kMaxPath = 260;

std::vector<BYTE> dwordValue(DWORD v) {
    std::vector<BYTE> out(4);
    std::memcpy(out.data(), &v, 4);
    return out;
}

std::vector<BYTE> stringValue(const std::string &text) {
    std::vector<BYTE> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

template <class T>
std::vector<BYTE> structValue(const T &value) {
    std::vector<BYTE> out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

DWORD keySizeStep(const std::string &model) {
    auto starts = [&](const char *prefix) { return ::strncasecmp(model.c_str(), prefix, std::strlen(prefix)) == 0; };
    if (starts("CosmopolIC") || starts("ClassIC")) return 256;
    if (starts("SetCOS 4.4.1")) return 128;
    return 64;
}

void putBigEndianGuidPart(std::vector<BYTE> &out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// The card GUID from the token's serial number and maker; false without a
// hexadecimal serial number.
bool cardGuid(CSPcontext &context, std::vector<BYTE> &value, std::string &text) {
    std::string serial;
    const std::string serialText = context.getCardSerialNumber();
    if (serialText.empty() || !csp::decodeHexString(serialText.c_str(), -1, "", false, serial) || serial.empty())
        return false;
    std::uint8_t data4[8] = {};
    const std::size_t n = std::min<std::size_t>(serial.size(), 8);
    std::memcpy(data4 + 8 - n, serial.data() + serial.size() - n, n);
    std::uint32_t d1 = 0, d2 = 0, d3 = 0;
    const std::string maker = context.getTokenManufacturer();
    if (maker == "Quenzel Sp. z o.o.") {
        d1 = 0xD6160000u, d2 = 0x0700, d3 = 0;
    } else if (!maker.empty()) {
        std::uint8_t h[20];
        csp::sha1Of(maker.data(), maker.size(), h);
        d1 = static_cast<std::uint32_t>(h[0]) << 24 | h[1] << 16 | h[2] << 8 | h[3];
        d2 = static_cast<std::uint32_t>(h[4] << 8 | h[5]);
        d3 = static_cast<std::uint32_t>(h[6] << 8 | h[7]);
    }
    value.clear();
    putBigEndianGuidPart(value, d1, 4);
    putBigEndianGuidPart(value, d2, 2);
    putBigEndianGuidPart(value, d3, 2);
    value.insert(value.end(), data4, data4 + 8);
    std::string hex;
    csp::bytesToHexText(data4, 8, hex, "");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "{%08lx-%04hx-%04hx-%s-%s}", static_cast<unsigned long>(d1),
                  static_cast<unsigned short>(d2), static_cast<unsigned short>(d3), hex.substr(0, 4).c_str(),
                  hex.substr(4).c_str());
    text = buffer;
    return true;
}

std::string wideText(const BYTE *data) {
    if (data == nullptr) return "<null>";
    const auto *units = reinterpret_cast<const char16_t *>(data);
    std::int32_t count = 0;
    while (count < 4096 && units[count] != 0) ++count;
    std::string out(static_cast<std::size_t>(count) * 3 + 1, '\0');
    const std::int32_t n = utf16ToUtf8(units, count, out.data(), static_cast<std::int32_t>(out.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL CPGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE *pbData,
                                                           DWORD *pcbDataLen, DWORD dwFlags) {
    CspFrame frame("CPGetProvParam");
    return csp::runGuarded(
        frame,
        [&]() -> BOOL {
            CSPcontext *context = CSPcontext::isValid(hProv) ? reinterpret_cast<CSPcontext *>(hProv) : nullptr;
            const char *name = csp::provParamName(dwParam, false);
            csp::logMessage(csp::kCspStart, frame.function,
                            "hProv: %p (#%u), dwParam: %s (%ld), pbData: %p, pcbDataLen: %p (maxlen: %ld), dwFlags: 0x%08x",
                            reinterpret_cast<void *>(hProv), context != nullptr ? context->number : 0u, name,
                            static_cast<long>(dwParam), static_cast<void *>(pbData), static_cast<void *>(pcbDataLen),
                            pcbDataLen != nullptr ? static_cast<long>(*pcbDataLen) : 0L, dwFlags);
            if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID: %p", reinterpret_cast<void *>(hProv));
            if (pcbDataLen == nullptr)
                return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER: pcbDataLen is NULL");
            auto badFlags = [&]() {
                return frame.fail(NTE_BAD_FLAGS, "NTE_BAD_FLAGS: unsupported flags 0x%08lx for type %s",
                                  static_cast<unsigned long>(dwFlags), name);
            };
            std::vector<BYTE> value;
            std::string text;
            DWORD reported = 0;  // 0: the value's length
            int *cursor = nullptr;
            bool containerCursor = false;
            switch (dwParam) {
            case PP_ENUMALGS:
            case PP_ENUMALGS_EX: {
                if (dwFlags > CRYPT_NEXT) return badFlags();
                cursor = dwParam == PP_ENUMALGS ? &context->algorithmCursor : &context->algorithmCursorEx;
                if (dwFlags == CRYPT_FIRST) {
                    if (!context->readMechanismInfo())
                        return frame.failKept("%s: Failed to read supported mechanisms", name);
                    *cursor = 0;
                }
                PROV_ENUMALGS_EX entry{};
                if (!context->getAlgorithmEntry(*cursor, &entry)) {
                    csp::logMessage(csp::kCspEnd, frame.function, "ERROR_NO_MORE_ITEMS: %s: all algorithms were enumerated.",
                                    name);
                    csp::setCspLastError(ERROR_NO_MORE_ITEMS);
                    return FALSE;
                }
                char buffer[256];
                if (dwParam == PP_ENUMALGS) {
                    PROV_ENUMALGS small{};
                    small.aiAlgid = entry.aiAlgid;
                    small.dwBitLen = entry.dwDefaultLen;
                    small.dwNameLen = entry.dwNameLen;
                    std::memcpy(small.szName, entry.szName, sizeof small.szName);
                    value = structValue(small);
                    std::snprintf(buffer, sizeof buffer, "%s: 0x%08lx, %s (%ld bits)", csp::algIdName(entry.aiAlgid),
                                  static_cast<unsigned long>(entry.aiAlgid), entry.szName,
                                  static_cast<long>(entry.dwDefaultLen));
                } else {
                    value = structValue(entry);
                    std::snprintf(buffer, sizeof buffer,
                                  "%s: 0x%08lx: %s (%s), %ld-%ld bits (default: %ld, protocols: 0x%08lx)",
                                  csp::algIdName(entry.aiAlgid), static_cast<unsigned long>(entry.aiAlgid),
                                  entry.szName, entry.szLongName, static_cast<long>(entry.dwMinLen),
                                  static_cast<long>(entry.dwMaxLen), static_cast<long>(entry.dwDefaultLen),
                                  static_cast<unsigned long>(entry.dwProtocols));
                }
                text = buffer;
                break;
            }
            case PP_ENUMCONTAINERS: {
                if (dwFlags > CRYPT_NEXT) return badFlags();
                if (dwFlags & CRYPT_FIRST) context->collectContainerNames();
                const char *current = context->currentContainerName();
                if (current == nullptr) {
                    csp::logMessage(csp::kCspEnd, frame.function,
                                    "ERROR_NO_MORE_ITEMS: PP_ENUMCONTAINERS: all containers were enumerated.");
                    csp::setCspLastError(ERROR_NO_MORE_ITEMS);
                    return FALSE;
                }
                value = stringValue(current);
                text = current;
                containerCursor = true;
                if (dwFlags == CRYPT_FIRST && pbData == nullptr && value.size() < kMaxPath) {
                    reported = kMaxPath;
                    csp::logMessage(csp::kLogDebug, frame.function,
                                    "PP_ENUMCONTAINERS: returning max length for containers: _MAX_PATH (%d)",
                                    static_cast<int>(kMaxPath));
                }
                break;
            }
            case PP_IMPTYPE:
                if (dwFlags != 0) return badFlags();
                value = dwordValue(11);
                text = "CRYPT_IMPL_MIXED | CRYPT_IMPL_REMOVABLE";
                break;
            case PP_NAME:
                if (dwFlags != 0) return badFlags();
                text = context->getProviderName();
                value = stringValue(text);
                break;
            case PP_VERSION:
                if (dwFlags != 0) return badFlags();
                value = dwordValue(0x00040063);
                text = "4.99";
                break;
            case PP_CONTAINER:
            case PP_UNIQUE_CONTAINER: {
                const char *n = context->hasContainer() ? context->getContainer().getName() : nullptr;
                text = n != nullptr ? n : "";
                value = stringValue(text);
                break;
            }
            case PP_KEYSET_SEC_DESCR:
                if (dwFlags > 15) return badFlags();
                value.assign(40, 0);
                value[0] = 1;  // revision; no owner, group or lists
                csp::bytesToHexText(value.data(), value.size(), text, " ");
                break;
            case PP_PROVTYPE:
                if (dwFlags != 0) return badFlags();
                value = dwordValue(context->getProviderType());
                text = csp::provTypeName(context->getProviderType());
                break;
            case PP_KEYSTORAGE:
                value = dwordValue(6);
                text = "CRYPT_PSTORE | CRYPT_UI_PROMPT";
                break;
            case PP_KEYSET_TYPE:
                value = dwordValue(context->flags & CRYPT_MACHINE_KEYSET);
                text = (context->flags & CRYPT_MACHINE_KEYSET) ? "CRYPT_MACHINE_KEYSET" : "";
                break;
            case PP_SIG_KEYSIZE_INC:
            case PP_KEYX_KEYSIZE_INC: {
                if (dwFlags != 0) return badFlags();
                const DWORD step = keySizeStep(context->getTokenModel());
                value = dwordValue(step);
                text = std::to_string(step) + " bits";
                break;
            }
            case PP_KEYSPEC:
                if (dwFlags != 0) return badFlags();
                value = dwordValue(3);
                text = "AT_SIGNATURE | AT_KEYEXCHANGE";
                break;
            case PP_SMARTCARD_READER:
                text = context->getReaderName();
                value = stringValue(text);
                break;
            case PP_SMARTCARD_GUID:
                if (!cardGuid(*context, value, text))
                    return frame.fail(NTE_BAD_TYPE, "NTE_BAD_TYPE: PP_SMARTCARD_GUID: current context is not connected to "
                                                    "card with valid serial number, which is used for generating card GUID");
                break;
            default:
                return frame.fail(NTE_BAD_TYPE, "NTE_BAD_TYPE: unsupported prov type: %s", name);
            }
            const auto length = static_cast<unsigned long>(reported != 0 ? reported : value.size());
            if (pbData == nullptr) {
                *pcbDataLen = static_cast<DWORD>(length);
                return frame.ok("context #%u, param: %s (%ld), pbData = <null>, reqlen: %lu, value: %s", context->number,
                                name, static_cast<long>(dwParam), length, text.c_str());
            }
            if (*pcbDataLen < value.size()) {
                const unsigned long given = *pcbDataLen;
                *pcbDataLen = static_cast<DWORD>(value.size());
                return frame.fail(ERROR_MORE_DATA,
                                  "ERROR_MORE_DATA: context #%u, param: %s (%ld), pbData = <null>, reqlen: %lu > "
                                  "*pcbDatalen: %lu, value: %s",
                                  context->number, name, static_cast<long>(dwParam),
                                  static_cast<unsigned long>(value.size()), given, text.c_str());
            }
            std::memcpy(pbData, value.data(), value.size());
            *pcbDataLen = static_cast<DWORD>(value.size());
            const int copied = static_cast<int>(value.size());
            csp::logMessageData(csp::kLogDebug, frame.function, "pbData, len: %d", pbData, &copied);
            if (cursor != nullptr) ++*cursor;
            if (containerCursor) context->nextContainerName();
            return frame.ok("context #%u, param: %s (%ld), reqlen: %lu, value: '%s'", context->number, name,
                            static_cast<long>(dwParam), static_cast<unsigned long>(value.size()), text.c_str());
        },
        true);
}

__attribute__((visibility("default"))) BOOL CPSetProvParam(HCRYPTPROV hProv, DWORD dwParam, const BYTE *pbData,
                                                           DWORD dwFlags) {
    CspFrame frame("CPSetProvParam");
    return csp::runGuarded(frame, [&]() -> BOOL {
        CSPcontext *context = CSPcontext::isValid(hProv) ? reinterpret_cast<CSPcontext *>(hProv) : nullptr;
        const char *name = csp::provParamName(dwParam, true);
        csp::logMessage(csp::kCspStart, frame.function, "hProv: %p (#%u), dwParam: %s (%ld), pbData: %p, dwFlags: 0x%08x",
                        reinterpret_cast<void *>(hProv), context != nullptr ? context->number : 0u, name,
                        static_cast<long>(dwParam), static_cast<const void *>(pbData), dwFlags);
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID: %p", reinterpret_cast<void *>(hProv));
        switch (dwParam) {
        case PP_KEYSET_SEC_DESCR: {
            const int shown = 20;
            csp::logMessageData(csp::kCspEnd, frame.function, "PP_KEYSET_SEC_DESCR, ignoring, first 20 bytes: %s",
                                pbData, &shown);
            return TRUE;
        }
        case PP_UI_PROMPT:
        case PP_PIN_PROMPT_STRING:
            return frame.ok("%s, ignoring: '%s'", name, wideText(pbData).c_str());
        case PP_KEYEXCHANGE_PIN:
        case PP_SIGNATURE_PIN:
            if (!context->setPin(reinterpret_cast<const char *>(pbData))) {
                const DWORD e = csp::getCspLastError();
                return frame.failKept("%s: Error setting pin for container, last error: %08lx, %s", name,
                                      static_cast<unsigned long>(e),
                                      csp::ckrDescription(csp::getPkcs11Device().getLastRv()));
            }
            return frame.ok("OK %s set for container %s", name, context->getContainerName());
        case PP_ROOT_CERTSTORE: {
            // Stores of the caller are not enumerated here: the count is 0.
            const void *store = pbData != nullptr ? *reinterpret_cast<const void *const *>(pbData) : nullptr;
            if (store == nullptr) return frame.ok("PP_ROOT_CERTSTORE: ignored, hCertStore: NULL");
            return frame.ok("PP_ROOT_CERTSTORE: ignored, hCertStore: 0x%08lx, %lu certificates",
                            static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(store)), 0UL);
        }
        default:
            return frame.fail(NTE_BAD_TYPE, "NTE_BAD_TYPE: %s: unsupported parameter", name);
        }
    });
}

__attribute__((visibility("default"))) BOOL CPGenRandom(HCRYPTPROV hProv, DWORD dwLen, BYTE *pbBuffer) {
    CspFrame frame("CPGenRandom");
    return csp::runGuarded(frame, [&]() -> BOOL {
        CSPcontext *context = CSPcontext::isValid(hProv) ? reinterpret_cast<CSPcontext *>(hProv) : nullptr;
        csp::logMessage(csp::kCspStart, frame.function, "hProv: %p (#%u), cbLen: %ld, pbBuffer: %p",
                        reinterpret_cast<void *>(hProv), context != nullptr ? context->number : 0u,
                        static_cast<long>(dwLen), static_cast<void *>(pbBuffer));
        if (context == nullptr) return frame.fail(NTE_BAD_UID, "NTE_BAD_UID");
        if (pbBuffer == nullptr) return frame.fail(ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER");
        if (!context->genRandom(pbBuffer, dwLen)) return frame.fail(NTE_FAIL, "NTE_FAIL: generate random failed");
        csp::logMessage(csp::kLogDebug, frame.function, "random data [len=%lu]", static_cast<unsigned long>(dwLen));
        return frame.ok("OK");
    });
}

}  // extern "C"
