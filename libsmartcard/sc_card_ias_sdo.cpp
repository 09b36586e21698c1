// The security-data-object layer of SCCard_IAS: PUT DATA of SDOs and their
// components, GET DATA through extended header lists, and deletion.
#include "libsmartcard/sc_card_ias.h"

#include "libsmartcard/sc_card_ias_support.h"
#include "libsmartcard/sc_filehdr_ias.h"
#include "libsmartcard/sc_filehdr_ias_view.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_tlv.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr std::uint16_t kCurrentSdo = 0x3FFF;
constexpr std::uint32_t kChunk = 250;
constexpr std::uint32_t kSmChunk = 232;
constexpr std::uint32_t kNoReaderLimit = 255;
constexpr std::uint32_t kWorkArea = 1024;
constexpr std::uint32_t kMaxEncrypted = 1024;
constexpr std::uint16_t kPlainLe = 256;
constexpr std::uint16_t kSmLe = 0xFFFF;
constexpr std::size_t kMaxAnswer = 0xFFFF;
constexpr std::size_t kMaxHeaderList = 64;
constexpr std::size_t kSdoTagSize = 3;

bool isSdoTag(std::uint32_t tag)
{
    return tag >= 0xBF8000 && tag <= 0xBFFFFF;
}

// The SDO classes a deletion kind addresses, in deletion order.
struct DeletionKind {
    int kind;
    std::uint32_t classes[4];
};

constexpr DeletionKind kDeletions[] = {
    {100, {SC_IAS_SDO_RSA_PRIVATE, SC_IAS_SDO_RSA_PUBLIC, SC_IAS_SDO_EC_PRIVATE, SC_IAS_SDO_EC_PUBLIC}},
    {110, {SC_IAS_SDO_RSA_PRIVATE, SC_IAS_SDO_RSA_PUBLIC}},
    {111, {SC_IAS_SDO_RSA_PRIVATE}},
    {112, {SC_IAS_SDO_RSA_PUBLIC}},
    {130, {SC_IAS_SDO_EC_PRIVATE, SC_IAS_SDO_EC_PUBLIC}},
    {131, {SC_IAS_SDO_EC_PRIVATE}},
    {132, {SC_IAS_SDO_EC_PUBLIC}},
    {145, {SC_IAS_SDO_DH_PARAMETERS}},
    {200, {SC_IAS_SDO_SYMMETRIC, SC_IAS_SDO_SYMMETRIC2}},
    {201, {SC_IAS_SDO_SYMMETRIC}},
    {202, {SC_IAS_SDO_SYMMETRIC2}},
    {300, {SC_IAS_SDO_PIN}},
    {700, {SC_IAS_SDO_SECURITY_ENV}},
};

// Writes the three tag bytes of an SDO tag.
std::size_t putSdoTag(std::uint32_t tag, std::uint8_t *out)
{
    out[0] = static_cast<std::uint8_t>(tag >> 16);
    out[1] = static_cast<std::uint8_t>(tag >> 8);
    out[2] = static_cast<std::uint8_t>(tag);
    return kSdoTagSize;
}

}  // namespace

ScStatus SCCard_IAS::PutSdoData(std::uint16_t p1p2, const std::uint8_t *data, std::uint32_t length)
{
    if (data == nullptr && length != 0)
        return SC_E_BAD_PARAMS;
    std::uint32_t chunk = IsSecureMessagingActive() && length > kSmChunk ? kSmChunk : kChunk;
    const SCReader *reader = GetConnectedReader();
    chunk = std::min<std::uint32_t>(chunk, reader != nullptr ? reader->GetMaxResponseLength() : kNoReaderLimit);
    chunk = std::max<std::uint32_t>(chunk, 1);
    SCCardTransaction transaction(*this, true);
    const std::uint8_t p1 = static_cast<std::uint8_t>(p1p2 >> 8), p2 = static_cast<std::uint8_t>(p1p2);
    std::uint32_t offset = 0;
    do {
        const std::uint32_t n = std::min(chunk, length - offset);
        const bool last = offset + n == length;
        const ScStatus rv = ExchangeApdu(last ? 0x00 : 0x10, 0xDB, p1, p2, n != 0 ? data + offset : nullptr,
                                         static_cast<std::uint16_t>(n), nullptr, nullptr);
        if (rv != SC_OK)
            return rv;
        if (GetLastSw() != 0x9000)
            return scStatusFromSw(GetLastSw());
        offset += n;
    } while (offset < length);
    return SC_OK;
}

ScStatus SCCard_IAS::PutSdoComponent(std::uint32_t sdoTag, std::uint32_t partTag, std::uint32_t componentTag,
                                     const std::uint8_t *value, std::uint32_t length, bool encrypt)
{
    if (value == nullptr && length != 0)
        return SC_E_BAD_PARAMS;
    // The cryptogram of a secret component replaces its value.
    SCIasWorkArea<kWorkArea> plain(kWorkArea);
    SCIasWorkArea<kWorkArea + 64> cryptogram(kWorkArea + 64);
    SCSmCtx *context = GetSmCtx();
    if (encrypt && context != nullptr) {
        if (length > kMaxEncrypted)
            return SC_E_BAD_PARAMS;
        if (length != 0)
            std::memcpy(plain.Data(), value, length);
        const std::uint32_t block = static_cast<std::uint32_t>(std::max(scBcBlockSize(context->GetDekCipher()), 1));
        const std::uint32_t padded = (length + block - 1) / block * block;
        std::uint32_t encrypted = static_cast<std::uint32_t>(cryptogram.Size());
        const ScStatus rv = context->EncryptData(plain.Data(), padded, cryptogram.Data(), &encrypted);
        if (rv != SC_OK)
            return rv;
        value = cryptogram.Data();
        length = encrypted;
    }

    // 70 L { SDO tag L { part L { component L value } } }; the SDO tag is
    // its three bytes, also with the reference FF of a whole class.
    const std::size_t inner = componentTag != 0 ? berTlvSize(componentTag, length) : length;
    const std::size_t part = berTlvSize(partTag, static_cast<std::uint32_t>(inner));
    const std::size_t sdo = kSdoTagSize + berEncodeLength(static_cast<std::uint32_t>(part), nullptr, 0) + part;
    const std::size_t total = berTlvSize(SC_IAS_TAG_SDO_TEMPLATE, static_cast<std::uint32_t>(sdo));
    if (!isSdoTag(sdoTag) || inner == 0 || part == 0 || total == 0)
        return SC_E_BAD_PARAMS;
    SCIasWorkArea<kWorkArea> encoding(total);
    std::uint8_t *out = encoding.Data();
    if (out == nullptr)
        return SC_E_NO_MEMORY;
    std::size_t at = berEncodeHeader(SC_IAS_TAG_SDO_TEMPLATE, static_cast<std::uint32_t>(sdo), out, total);
    at += putSdoTag(sdoTag, out + at);
    at += berEncodeLength(static_cast<std::uint32_t>(part), out + at, total - at);
    at += berEncodeHeader(partTag, static_cast<std::uint32_t>(inner), out + at, total - at);
    if (componentTag != 0)
        at += berEncodeHeader(componentTag, length, out + at, total - at);
    if (length != 0)
        std::memcpy(out + at, value, length);
    return PutSdoData(kCurrentSdo, out, static_cast<std::uint32_t>(total));
}

ScStatus SCCard_IAS::PutSdo(const SCFileHeader_IAS &header, std::uint32_t partTag)
{
    std::uint32_t sdoTag = 0, bodyLength = 0;
    const std::uint8_t *body = header.GetSdoBody(&sdoTag, &bodyLength);
    if (body == nullptr || !isSdoTag(sdoTag)) {
        // Not an SDO of ours: its whole encoding.
        const int needed = header.Encode(nullptr, 0);
        if (needed < 0)
            return needed;
        std::vector<std::uint8_t> encoding;
        try {
            encoding.resize(static_cast<std::size_t>(needed));
        } catch (const std::bad_alloc &) {
            return SC_E_NO_MEMORY;
        }
        const int written = header.Encode(encoding.data(), static_cast<std::uint32_t>(encoding.size()));
        if (written < 0)
            return written;
        return PutSdoData(kCurrentSdo, encoding.data(), static_cast<std::uint32_t>(written));
    }
    if (partTag != 0) {
        std::uint32_t length = 0;
        const std::uint8_t *value = iasFindTop(body, bodyLength, partTag, &length);
        if (value == nullptr)
            return SC_E_BAD_PARAMS;
        return PutSdoComponent(sdoTag, partTag, 0, value, length, false);
    }
    std::uint32_t headerLength = 0, dataLength = 0;
    const std::uint8_t *headerPart = iasFindTop(body, bodyLength, SC_IAS_TAG_SDO_HEADER, &headerLength);
    const std::uint32_t dataTag = SCFileHeader_IAS::GetSdoDataTag(sdoTag & ~0x7Fu);
    const std::uint8_t *dataPart = dataTag != 0 ? iasFindTop(body, bodyLength, dataTag, &dataLength) : nullptr;
    SCCardTransaction transaction(*this, headerPart != nullptr && dataPart != nullptr);
    if (headerPart != nullptr) {
        const ScStatus rv = PutSdoComponent(sdoTag, SC_IAS_TAG_SDO_HEADER, 0, headerPart, headerLength, false);
        if (rv != SC_OK)
            return rv;
    }
    if (dataPart != nullptr)
        return PutSdoComponent(sdoTag, dataTag, 0, dataPart, dataLength, false);
    return SC_OK;
}

ScStatus SCCard_IAS::ReadSdoData(const std::uint8_t *headerList, std::uint32_t length, SCFileHeader_IAS *header)
{
    if (headerList == nullptr || header == nullptr || length > 0xFFFF)
        return SC_E_BAD_PARAMS;
    const std::uint16_t le = IsSecureMessagingActive() ? kSmLe : kPlainLe;
    std::vector<std::uint8_t> answer;
    std::vector<std::uint8_t> chunk;
    try {
        chunk.resize(le);
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    SCCardTransaction transaction(*this, true);
    std::uint16_t received = le;
    ScStatus rv = ExchangeApdu(0x00, 0xCB, 0x3F, 0xFF, headerList, static_cast<std::uint16_t>(length), chunk.data(),
                               &received);
    for (bool chained = false;; chained = true) {
        if (rv != SC_OK)
            return rv;
        const std::uint16_t sw = GetLastSw();
        // A card that announces more data must send some.
        if (chained && received == 0 && (sw >> 8) == 0x61)
            return SC_E_INVALID_DATA_FORMAT;
        // Chained answers stop where the card base's chaining stops.
        if (answer.size() + received > kMaxAnswer)
            return SC_E_TOO_MUCH_DATA;
        try {
            answer.insert(answer.end(), chunk.begin(), chunk.begin() + received);
        } catch (const std::bad_alloc &) {
            return SC_E_NO_MEMORY;
        }
        if ((sw >> 8) != 0x61)
            break;
        received = (sw & 0xFF) == 0 ? 256 : static_cast<std::uint16_t>(sw & 0xFF);
        rv = ExchangeApdu(0x00, 0xC0, 0x00, 0x00, nullptr, 0, chunk.data(), &received);
    }
    if (GetLastSw() != 0x9000)
        return scStatusFromSw(GetLastSw());
    const ScStatus decoded = header->Decode(answer.data(), static_cast<std::uint32_t>(answer.size()));
    return decoded < 0 ? decoded : SC_OK;
}

ScStatus SCCard_IAS::ReadSdo(SCFileHeader_IAS *header, std::uint32_t partTag, bool merge)
{
    if (header == nullptr)
        return SC_E_BAD_PARAMS;
    const std::uint32_t sdoTag = header->GetEffectiveTag();
    if (!isSdoTag(sdoTag))
        return SC_E_BAD_PARAMS;
    if (partTag == 0) {
        const ScStatus rv = ReadSdo(header, SC_IAS_TAG_SDO_HEADER, merge);
        const std::uint32_t dataTag = SCFileHeader_IAS::GetSdoDataTag(sdoTag & ~0x7Fu);
        if (rv != SC_OK || dataTag == 0)
            return rv;
        return ReadSdo(header, dataTag, true);
    }
    std::uint8_t list[kMaxHeaderList];
    const std::size_t listLength = SCFileHeader_IAS::BuildSdoDataRequest(list, sizeof list, sdoTag, partTag);
    if (listLength == 0)
        return SC_E_BAD_PARAMS;
    SCFileHeader_IAS answer;
    const ScStatus rv = ReadSdoData(list, static_cast<std::uint32_t>(listLength), &answer);
    if (rv != SC_OK)
        return rv;
    std::uint32_t valueLength = 0;
    const std::uint8_t *value = iasSdoPart(answer, partTag, &valueLength);
    static const std::uint8_t kEmpty[1] = {0};
    if (value == nullptr)
        value = kEmpty;
    if (merge)
        return header->SetInSdo(sdoTag, partTag, value, valueLength) ? SC_OK : SC_E_NO_MEMORY;
    header->Clear();
    const std::size_t size = berTlvSize(partTag, valueLength);
    std::vector<std::uint8_t> part;
    try {
        part.resize(size);
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
    if (size == 0 || berEncodeTlv(partTag, value, valueLength, part.data(), size) != size)
        return SC_E_NO_MEMORY;
    return header->SetTemplateTag(sdoTag) && header->SetContent(part.data(), static_cast<std::uint32_t>(size))
               ? SC_OK
               : SC_E_NO_MEMORY;
}

ScStatus SCCard_IAS::DeleteKeyObjects(std::uint8_t reference)
{
    return DeleteKeyObjects(reference, 100);
}

ScStatus SCCard_IAS::DeleteKeyObjects(std::uint8_t reference, int kind)
{
    const DeletionKind *row = nullptr;
    for (const DeletionKind &candidate : kDeletions)
        if (candidate.kind == kind)
            row = &candidate;
    if (row == nullptr)
        return SC_E_INVALID_FILE_TYPE;
    const std::size_t count =
        static_cast<std::size_t>(std::count_if(std::begin(row->classes), std::end(row->classes),
                                               [](std::uint32_t c) { return c != 0; }));
    SCCardTransaction transaction(*this, count > 1);
    ScStatus rv = SC_OK;
    bool deleted = false;
    for (std::size_t i = 0; i < count; ++i) {
        // 70 04 BF class ref 00: the SDO tag with an empty value.
        std::uint8_t command[6] = {static_cast<std::uint8_t>(SC_IAS_TAG_SDO_TEMPLATE), 0x04};
        putSdoTag(scIasSdoTag(row->classes[i], reference), command + 2);
        command[5] = 0x00;
        rv = PutSdoData(kCurrentSdo, command, sizeof command);
        if (rv == SC_OK) {
            m_freeMemory = -1;
            deleted = true;
        } else if (rv != SC_E_FILE_NOT_FOUND && rv != SC_E_NO_REFERENCED_DATA) {
            return rv;
        }
    }
    return deleted ? SC_OK : rv;
}

ScStatus SCCard_IAS::DeleteSecurityObject(std::uint8_t reference)
{
    return DeleteKeyObjects(reference, 300);
}
