// The BS objects of SCCard_ClassIC (PUT DATA and DELETE) and the masking
// of their secrets in the command trace.
#include "libsmartcard/sc_card_classic.h"

#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_smctx.h"

#include "labasic/lasecure.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr std::uint32_t kTemplateLength = 23;
constexpr std::uint32_t kExtraLength = 16;
constexpr std::uint32_t kSmReserve = 24;
constexpr std::uint32_t kMaxBlock = 256;
constexpr std::uint32_t kMaxFirstValue = 128;
constexpr std::uint8_t kDefault = 0xFF;

// The first option byte and the default third one of the key components.
struct KeyForm {
    std::uint32_t type;
    std::uint8_t v, d;
};
constexpr KeyForm kKeyForms[] = {
    {0x5020, 0x83, 0x03}, {0x4020, 0x22, 0x0C}, {0x4021, 0x02, 0x0C}, {0x4030, 0x22, 0x0D}, {0x4031, 0x22, 0x0D},
    {0x4032, 0x22, 0x0D}, {0x4033, 0x22, 0x0D}, {0x4034, 0x22, 0x0D}, {0x4035, 0x21, 0x0D}, {0x4036, 0x01, 0x0D},
};

std::uint8_t orDefault(std::uint8_t given, std::uint8_t fallback)
{
    return given == kDefault ? fallback : given;
}

// The eight option bytes chosen by the high byte of the creation type;
// false for a type without a template.
bool optionBytes(std::uint32_t type, std::uint8_t d, std::uint8_t e, std::uint8_t f, std::uint8_t g,
                 std::uint8_t (&options)[8])
{
    const auto set = [&options](std::initializer_list<std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), options);
    };
    switch ((type >> 8) & 0xFF) {
    case 0x00:
        set({0x02, orDefault(e, 3), 0x87, orDefault(e, 3), 0xFF, 0xFF, g, orDefault(f, 4)});
        return true;
    case 0x10:
        set({0x02, 0x00, 0x7F, 0x0F, 0xFF, 0xFF, 0x00, 0x00});
        return true;
    case 0x20: {
        const std::uint8_t v = type == 0x2001 ? 0x02 : type == 0x12001 ? 0x01 : type == 0x2000 ? 0x83 : 0x00;
        set({v, orDefault(e, 0x00), 0x87, orDefault(e, 0x00), 0xFF, 0xFF, g, orDefault(f, 0x08)});
        return true;
    }
    case 0x30:
        set({0x83, orDefault(e, 0x0F), orDefault(d, 0x03), orDefault(e, 0x0F), 0xFF, 0xFF, 0x00, orDefault(f, 0x08)});
        return true;
    case 0x40:
    case 0x50: {
        std::uint8_t v = 0x00, dDefault = d;
        for (const KeyForm &form : kKeyForms) {
            if (form.type == type) {
                v = form.v;
                dDefault = form.d;
            }
        }
        set({v, 0x00, orDefault(d, dDefault), 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
        return true;
    }
    default:
        return false;
    }
}

bool allZero(const std::uint8_t *bytes, int count)
{
    return count <= 0 || std::all_of(bytes, bytes + count, [](std::uint8_t b) { return b == 0; });
}

}  // namespace

ScStatus SCCard_ClassIC::CreateBsObject(std::uint8_t reference, std::uint32_t type, const std::uint8_t *value,
                                        std::uint32_t valueLength, const std::uint8_t *access, std::uint8_t d,
                                        std::uint8_t e, std::uint8_t f, std::uint8_t g, const std::uint8_t *extra,
                                        SCFileHeader *header, int smScope)
{
    std::uint8_t options[8];
    if (!optionBytes(type, d, e, f, g, options))
        return SC_E_BAD_PARAMS;
    const std::uint8_t kind = (type >> 8) & 0xFF;
    const bool combination = kind == 0x10;
    const bool component = kind == 0x40;
    if (combination && (value == nullptr || valueLength != 3))
        return SC_E_BAD_PARAMS;
    // The value's length bytes are single bytes.
    if (valueLength > (component ? 253u : 255u))
        return SC_E_BAD_PARAMS;

    std::uint8_t object[kTemplateLength + 2 + kExtraLength + 4 + 255];
    std::uint32_t n = 0;
    const auto put = [&](std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes)
            object[n++] = b;
    };
    put({0x83, 0x02, static_cast<std::uint8_t>(type), reference, 0x85, 0x08});
    std::memcpy(object + n, options, sizeof options);
    n += sizeof options;
    put({0x86, 0x07});
    if (access != nullptr)
        std::memcpy(object + n, access, 7);
    else
        std::memset(object + n, 0, 7);
    n += 7;
    if (extra != nullptr) {
        put({0xCB, kExtraLength});
        std::memcpy(object + n, extra, kExtraLength);
        n += kExtraLength;
    }
    const std::uint32_t headerLength = n;
    if (header != nullptr && (header->Decode(object, headerLength) != SC_OK || !header->SetTemplateTag(0)))
        return SC_E_NO_MEMORY;
    if (component)
        put({0x8F, static_cast<std::uint8_t>(valueLength + 2), static_cast<std::uint8_t>(valueLength + 1), 0x00});
    else
        put({0x8F, static_cast<std::uint8_t>(valueLength)});
    const std::uint32_t prefixLength = n - headerLength;
    if (value != nullptr)
        std::memcpy(object + n, value, valueLength);
    else
        std::memset(object + n, 0, valueLength);
    n += valueLength;

    // PINs and keys are masked in every form their command takes.
    std::optional<SCCardSecretTrace> secret;
    if (!combination)
        secret.emplace(*this);
    SCCardTransaction transaction(*this, true);
    SCSmCtxStateGuard scope(GetSmCtx(), smScope);
    std::uint32_t block = std::min(GetConnectedReader()->GetMaxCommandLength(), kMaxBlock);
    block = std::max(block, headerLength + kSmReserve);
    if (IsSecureMessagingActive())
        block -= kSmReserve;

    ScStatus rv = SC_OK;
    if (n <= block) {
        rv = SendCommand(0x00, 0xDA, 0x01, 0x6E, object, static_cast<std::uint16_t>(n));
    } else {
        const std::uint32_t room = block > headerLength + prefixLength ? block - headerLength - prefixLength : 0;
        std::uint32_t sent = headerLength + prefixLength + std::min({kMaxFirstValue, room, valueLength});
        rv = SendCommand(0x10, 0xDA, 0x01, 0x6E, object, static_cast<std::uint16_t>(sent));
        while (rv == SC_OK && sent < n) {
            const std::uint32_t part = std::min(block, n - sent);
            const bool last = sent + part == n;
            rv = SendCommand(last ? 0x00 : 0x10, 0xDA, 0x01, 0x6E, object + sent, static_cast<std::uint16_t>(part));
            sent += part;
        }
    }
    laSecureZero(object, sizeof object);
    m_freeMemory = -1;
    return rv == scStatusFromSw(0x6F00) ? SC_E_NO_SPACE_ON_CARD : rv;
}

ScStatus SCCard_ClassIC::DeleteBsObject(std::uint16_t id, int smScope)
{
    SCSmCtxStateGuard scope(GetSmCtx(), smScope);
    const std::uint8_t data[2] = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
    const ScStatus rv = SendCommand(0x80, 0xE4, 0x01, 0x6E, data, sizeof data);
    m_freeMemory = -1;
    return rv == scStatusFromSw(0x6984) ? SC_E_NO_REFERENCED_DATA : rv;
}

void SCCard_ClassIC::TraceCommand(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                                  const std::uint8_t *data, int lc, int expectedLength, const char *prefix)
{
    if (ins != 0xDA) {
        m_traceChained = false;
        SCCard_GlobalPlatform::TraceCommand(cla, ins, p1, p2, data, lc, expectedLength, prefix);
        return;
    }
    if (data == nullptr)
        lc = 0;
    int shown = SC_TRACE_SHOW_ALL;
    if ((cla == 0x00 || cla == 0x10) && p1 == 0x01 && p2 == 0x6E) {
        shown = 0;
        std::uint8_t first = 0x02, third = 0x87, cls = 0x00;
        if (!m_traceChained && lc > 22 && data[0] == 0x83 && data[1] == 0x02 && data[4] == 0x85 && data[5] == 0x08 &&
            data[14] == 0x86 && data[15] == 0x07) {
            cls = data[2];
            first = data[6];
            third = data[8];
            const int end = lc > 24 && data[23] == 0xCB && data[24] == kExtraLength ? 41 : 23;
            shown = lc > end && data[end] == 0x8F ? end + 2 : 0;
        }
        switch (first) {
        case 0x02:
            if (third == 0x7F)
                shown = SC_TRACE_SHOW_ALL;
            break;
        case 0x22:
            if (cls == 0x20 || allZero(data + shown, lc - shown))
                shown = SC_TRACE_SHOW_ALL;
            break;
        case 0x83:
            break;
        default:
            shown = SC_TRACE_SHOW_ALL;
            break;
        }
    }
    m_traceChained = cla == 0x10 && shown != SC_TRACE_SHOW_ALL;
    WriteCommandTrace(ReaderName(), cla, ins, p1, p2, data, lc, expectedLength, prefix, TracesSecrets() ? 0 : shown);
}

bool SCCard_ClassIC::IsSensitiveCommand(const std::uint8_t *header, std::size_t length)
{
    if (header != nullptr && length >= 3 && header[0] == 0x80 && header[1] == 0xDA && header[2] == 0x01)
        return true;
    // INSTALL carries the system key, CHANGE REFERENCE DATA of class 80 a new one.
    if (header != nullptr && length >= 2 && header[0] == 0x80 && (header[1] == 0xE6 || header[1] == 0x24))
        return true;
    return SCCard_GlobalPlatform::IsSensitiveCommand(header, length);
}
