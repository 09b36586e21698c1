// Base64 coding of memory, big numbers written as DER, decimal text or a
// 32-bit value, and the signature policy of a context.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "laalgebra/lanumbers/lan.h"
#include "libutils/src/base64stream.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "radodevov/libasn/asnint.h"
#include "src/api/apiint.h"
#include "src/base/api/apiguard.h"
#include "src/engine/apicalltracer.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"

namespace {

// The signature-policy digest types of the API as the engine's digest ids.
int policyDigest(int apiValue) {
    if (apiValue >= 1 && apiValue <= 8) return apiValue;
    if (apiValue >= 9 && apiValue <= 12) return apiValue + 1;
    return 0;
}

// The decimal text of big-endian unsigned bytes.
std::string unsignedDecimal(const std::uint8_t *bytes, std::size_t count) {
    const LaN value(bytes, static_cast<unsigned int>(count), 0);
    const LaConvASCII decimal = value.asConvASCII();
    return std::string(decimal.getChars(), strnlen(decimal.getChars(), decimal.getLength()));
}

// The decimal text of an INTEGER, two's complement: a negative value gets a minus sign.
std::string integerDecimal(ASNinteger &number) {
    const std::uint8_t *octets = number.valueData();
    const auto count = static_cast<std::size_t>(number.length > 0 ? number.length : 0);
    if (count == 0 || !(octets[0] & 0x80)) return unsignedDecimal(octets, count);
    std::vector<std::uint8_t> magnitude(octets, octets + count);
    for (auto &octet : magnitude) octet = static_cast<std::uint8_t>(~octet);
    for (std::size_t i = count; i-- > 0 && ++magnitude[i] == 0;) {
    }
    std::string text = "-";
    text += unsignedDecimal(magnitude.data(), count);
    return text;
}

}  // namespace

int orvBase64DecodeMemAPI(const char *text, int length, std::uint8_t **out, int *outLength) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return orvApiGuard(0, [&] {
            if (!text || length <= 0 || !out || !outLength) return EORV_API_INV_PAR;
            const std::int32_t capacity = length / 4 * 3;
            MemFile decoded(0, true);
            const std::int32_t n = base64DecodeToStream(text, length, decoded, capacity);
            if (n == 0) return EORV_TEXT_CONVERT;
            VIDID_ASSERT(n > 0);
            auto buffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(capacity > 0 ? capacity : 1));
            std::memcpy(buffer.get(), decoded.GetPointer(0), static_cast<std::size_t>(n));
            *out = buffer.release();
            *outLength = n;
            return ORV_OK;
        });
    };
    return orvApiTracer.call(body, traceArg("inBase64Mem", traceAsText(text, length)), traceArg("inBase64MemLen", length), traceArg("outMem", out), traceArg("outMemLen", outLength));
}

int orvBase64EncodeMemAPI(const void *bytes, int length, char **out, int *outLength, int lineLength) {
    ORV_API_TRACER(__func__);
    const auto body = [&]() -> int {
        return orvApiGuard(0, [&] {
            if (!bytes || length <= 0 || !out || !outLength || lineLength < 0) return EORV_API_INV_PAR;
            const std::int32_t capacity = 2 * length + 6;
            MemFile text(0, false);
            const std::int32_t n = base64EncodeToStream(bytes, length, text, lineLength);
            if (n == 0) return EORV_TEXT_CONVERT;
            VIDID_ASSERT(n > 0);
            const std::int32_t written = text.GetSize();
            VIDID_ASSERT(written < capacity);
            auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(capacity));
            std::memcpy(buffer.get(), text.GetPointer(0), static_cast<std::size_t>(written));
            *outLength = static_cast<int>(std::strlen(buffer.get()));
            *out = buffer.release();
            return ORV_OK;
        });
    };
    return orvApiTracer.call(body, traceArg("inMem", bytes), traceArg("inMemLen", length), traceArg("outBase64", out), traceArg("outBase64Len", outLength), traceArg("lineLen", lineLength));
}

int orvWriteNumberToMemAPI(ASNinteger *number, int format, std::uint8_t *buffer, int *length) {
    return orvApiGuard(ORV_CATCH_API | ORV_CATCH_STD, [&] {
        if (!number || !length) return EORV_API_INV_PAR;
        switch (format) {
        case 0: {
            const int n = number->encodedLength();
            if (buffer) {
                if (*length < n) {
                    *length = n;
                    return EORV_BUFF_TO_SHORT;
                }
                MemFile der(0, false);
                VIDID_ASSERT(number->write(der) > 0 && der.GetSize() == n);
                std::memcpy(buffer, der.GetPointer(0), static_cast<std::size_t>(n));
            }
            *length = n;
            return ORV_OK;
        }
        case 1: {
            const std::string text = integerDecimal(*number);
            const int n = static_cast<int>(text.size());
            if (*length < n) {
                *length = n;
                return EORV_BUFF_TO_SHORT;
            }
            if (buffer) {
                std::memcpy(buffer, text.data(), text.size());
                if (*length > n) buffer[n] = 0;
            }
            *length = n;
            return ORV_OK;
        }
        case 2: {
            if (*length != 4 || !buffer) return EORV_API_INV_PAR;
            std::uint32_t value = 0;
            const std::uint8_t *octets = number->valueData();
            for (std::int32_t i = number->length > 4 ? number->length - 4 : 0; i < number->length; ++i)
                value = value << 8 | octets[i];
            std::memcpy(buffer, &value, 4);
            return ORV_OK;
        }
        default:
            return EORV_API_INV_PAR;
        }
    });
}

int integerBytesToDecimal(const std::uint8_t *bytes, int count, char *out, int size) {
    if (!bytes || !out || count <= 0 || size <= 0) return 1;
    std::string text;
    try {
        const LaN value(bytes, static_cast<unsigned int>(count), 0);
        try {
            const LaConvASCII decimal = value.asConvASCII();
            text.assign(decimal.getChars(), strnlen(decimal.getChars(), decimal.getLength()));
        } catch (...) {
            return 2;
        }
    } catch (...) {
        return 1;
    }
    if (text.size() > static_cast<std::size_t>(size)) return 1;
    std::memcpy(out, text.data(), text.size());
    return 0;
}

int orvSetSigPolicyAPI(ORVctx *context, const char *policyId, int digest, const char *text,
                       const char *optionalText) {
    return orvApiGuard(ORV_CATCH_API, [&] {
        if (const int check = orvCheckCtx(context)) return check;
        if (!policyId || !text) return EORV_API_INV_PAR;
        context->resetCallState();
        context->cfgManager.setSignaturePolicy(policyId, policyDigest(digest), text, optionalText ? optionalText : "");
        return context->warnings ? WORV_GENERIC_WARNING : ORV_OK;
    });
}
