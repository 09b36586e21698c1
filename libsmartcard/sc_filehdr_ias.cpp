// The IAS-ECC header: file fields of the FCP, the SDO view of a header
// (effective tag, body, header and data parts) and the editing of nested
// SDO parts.
#include "libsmartcard/sc_filehdr_ias.h"

#include "libsmartcard/sc_filehdr_ias_view.h"
#include "libsmartcard/sc_tlv.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::uint32_t TAG_FILE_SIZE = 0x80;
constexpr std::uint32_t TAG_DESCRIPTOR = 0x82;
constexpr std::uint32_t TAG_DF_NAME = 0x84;
constexpr std::uint32_t TAG_SECURITY = 0xA1;
constexpr std::uint32_t TAG_PIN_MAX_LENGTH = 0x80;
constexpr std::uint32_t TAG_MODULUS = 0x81;
constexpr std::uint32_t TAG_DH_PRIME = 0x98;
constexpr int kSearchDepth = 10;
constexpr int kMaxWrappers = 3;
constexpr std::uint16_t kDirectorySize = 127;
constexpr std::uint32_t kSdoFirst = 0xBF8000;
constexpr std::uint32_t kSdoLast = 0xBFFFFF;
constexpr std::uint8_t kDescriptorDirectory = 0x38;
constexpr std::uint8_t kDescriptorNamedDirectory = 0xFF;
constexpr std::uint8_t kDescriptorTransparent = 0x01;
constexpr std::size_t kLocalBuffer = 512;

struct SdoClass {
    std::uint32_t classTag;
    std::uint16_t fileType;
    std::uint32_t dataTag;
};

constexpr SdoClass kClasses[] = {
    {SC_IAS_SDO_PIN, SC_FILE_TYPE_PIN, 0x7F41},
    {SC_IAS_SDO_SYMMETRIC, SC_FILE_TYPE_SYMMETRIC, 0xA2},
    {SC_IAS_SDO_SYMMETRIC2, SC_FILE_TYPE_SYMMETRIC2, 0xA2},
    {SC_IAS_SDO_RSA_PRIVATE, SC_FILE_TYPE_RSA_PRIVATE, 0x7F48},
    {SC_IAS_SDO_EC_PRIVATE, SC_FILE_TYPE_EC_PRIVATE, 0x7F48},
    {SC_IAS_SDO_RSA_PUBLIC, SC_FILE_TYPE_RSA_PUBLIC, 0x7F49},
    {SC_IAS_SDO_DH_PARAMETERS, SC_FILE_TYPE_SDO_PUBLIC, 0xA3},
    {SC_IAS_SDO_EC_PUBLIC, SC_FILE_TYPE_EC_PUBLIC, 0x7F49},
    {SC_IAS_SDO_SECURITY_ENV, SC_FILE_TYPE_SECURITY_ENV, 0x7B},
};

const SdoClass *classOf(std::uint32_t classTag)
{
    for (const SdoClass &row : kClasses)
        if (row.classTag == classTag)
            return &row;
    return nullptr;
}

const SdoClass *classOfType(std::uint16_t fileType)
{
    for (const SdoClass &row : kClasses)
        if (row.fileType == fileType)
            return &row;
    return nullptr;
}

bool isDataTag(std::uint32_t tag)
{
    for (const SdoClass &row : kClasses)
        if (row.dataTag == tag)
            return true;
    return false;
}

// The length of a value without its leading zero bytes.
std::uint16_t significantLength(const std::uint8_t *value, std::uint32_t length)
{
    while (length > 0 && *value == 0) {
        ++value;
        --length;
    }
    return static_cast<std::uint16_t>(length > 0xFFFF ? 0xFFFF : length);
}

// A byte area on the stack, on the heap when larger.
class WorkArea {
public:
    explicit WorkArea(std::size_t size)
        : m_heap(size > kLocalBuffer ? new (std::nothrow) std::uint8_t[size] : nullptr),
          m_data(size > kLocalBuffer ? m_heap.get() : m_local)
    {
    }
    std::uint8_t *Data() { return m_data; }

private:
    std::uint8_t m_local[kLocalBuffer];
    std::unique_ptr<std::uint8_t[]> m_heap;
    std::uint8_t *m_data;
};

// The pending change of ReplaceAt.
struct Change {
    std::size_t offset;
    bool insertion;
    std::size_t oldLength;
    const std::uint8_t *object; // the new TLV, encoded
    std::size_t objectLength;
    int applied = 0;
};

// Writes bytes[0, n) (at `base` in the content) with the change applied,
// re-encoding the constructed objects around it; `out` null measures.
// 0 for malformed input (when n is not 0).
std::size_t rebuild(const std::uint8_t *bytes, std::size_t n, std::size_t base, Change &change, std::uint8_t *out,
                    int depth)
{
    std::size_t written = 0;
    const auto put = [&](const std::uint8_t *from, std::size_t count) {
        if (out != nullptr && count != 0)
            std::memcpy(out + written, from, count);
        written += count;
    };
    std::size_t pos = 0;
    while (pos < n) {
        if (change.insertion && base + pos == change.offset) {
            put(change.object, change.objectLength);
            ++change.applied;
        }
        std::uint32_t tag = 0;
        std::size_t header = 0, value = 0;
        int form = 0;
        const std::size_t total = berMeasureTlv20(bytes + pos, n - pos, &tag, &header, &value, &form);
        if (total == 0)
            return 0;
        const std::size_t start = base + pos;
        const std::size_t valueStart = start + header;
        const std::size_t valueEnd = valueStart + value;
        const bool inside = change.insertion
                                ? valueStart <= change.offset && change.offset < valueEnd
                                : valueStart <= change.offset && change.offset + change.oldLength <= valueEnd;
        if (!change.insertion && start == change.offset && total == change.oldLength) {
            put(change.object, change.objectLength);
            ++change.applied;
        } else if (inside && berTagIsConstructed(tag) && depth < 32) {
            const int before = change.applied;
            const std::size_t inner = rebuild(bytes + pos + header, value, valueStart, change, nullptr, depth + 1);
            change.applied = before;
            if (inner == 0 && value != 0)
                return 0;
            const std::size_t newHeader = berHeaderSize(tag, static_cast<std::uint32_t>(inner));
            if (newHeader == 0)
                return 0;
            if (out != nullptr)
                berEncodeHeader(tag, static_cast<std::uint32_t>(inner), out + written, newHeader);
            written += newHeader;
            rebuild(bytes + pos + header, value, valueStart, change, out != nullptr ? out + written : nullptr,
                    depth + 1);
            written += inner;
        } else {
            put(bytes + pos, total);
        }
        pos += total;
    }
    return written;
}

}  // namespace

std::uint32_t iasNumber(const std::uint8_t *bytes, std::uint32_t length)
{
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < length && i < 4; ++i)
        value = value << 8 | bytes[i];
    return value;
}

const std::uint8_t *iasFindTop(const std::uint8_t *bytes, std::uint32_t length, std::uint32_t tag,
                               std::uint32_t *valueLength)
{
    std::size_t header = 0, value = 0;
    int form = 0;
    const std::uint8_t *object = bytes != nullptr ? berFindTlv(bytes, length, tag, &header, &value, &form, 0) : nullptr;
    if (valueLength != nullptr)
        *valueLength = object != nullptr ? static_cast<std::uint32_t>(value) : 0;
    return object != nullptr ? object + header : nullptr;
}

IasSdoView iasSdoView(std::uint32_t templateTag, const std::uint8_t *content, std::uint32_t length)
{
    IasSdoView view;
    view.tag = templateTag;
    const std::uint8_t *value = content;
    std::uint32_t valueLength = length;
    for (int i = 0; i < kMaxWrappers && (view.tag == SC_IAS_TAG_HEADER_LIST || view.tag == SC_IAS_TAG_SDO_TEMPLATE);
         ++i) {
        std::uint32_t inner = 0;
        const std::uint8_t *innerValue = nullptr;
        std::size_t innerLength = 0;
        const std::size_t total =
            value != nullptr ? berGetValue(value, valueLength, &inner, &innerValue, &innerLength) : 0;
        if (total == 0)
            return view;
        view.tag = inner;
        view.objectOffset = value - content;
        view.objectLength = static_cast<std::uint32_t>(total);
        value = innerValue;
        valueLength = static_cast<std::uint32_t>(innerLength);
    }
    if (view.tag < kSdoFirst || view.tag > kSdoLast)
        return view;
    view.classTag = view.tag & ~0x7Fu;
    view.body = value;
    view.bodyLength = valueLength;
    return view;
}

IasSdoView iasSdoView(const SCFileHeader &header)
{
    std::uint32_t length = 0;
    const std::uint8_t *content = header.GetContent(&length);
    return iasSdoView(header.GetTemplateTag(), content, length);
}

const std::uint8_t *iasSdoPart(const SCFileHeader &header, std::uint32_t partTag, std::uint32_t *length)
{
    if (length != nullptr)
        *length = 0;
    std::uint32_t contentLength = 0;
    const std::uint8_t *content = header.GetContent(&contentLength);
    if (header.GetTemplateTag() == partTag) {
        if (length != nullptr)
            *length = contentLength;
        return content;
    }
    const IasSdoView view = iasSdoView(header);
    if (view.body == nullptr)
        return nullptr;
    return iasFindTop(view.body, view.bodyLength, partTag, length);
}

SCFileHeader_IAS::SCFileHeader_IAS(bool) : SCFileHeader_GlobalPlatform(true, false) {}

SCFileHeader *SCFileHeader_IAS::Create(bool fcp)
{
    return new (std::nothrow) SCFileHeader_IAS(fcp);
}

SCFileHeader *SCFileHeader_IAS::NewHeader(bool fcp) const
{
    return Create(fcp);
}

std::uint32_t SCFileHeader_IAS::GetEffectiveTag() const
{
    return iasSdoView(m_templateTag, m_content, m_contentLength).tag;
}

std::uint32_t SCFileHeader_IAS::GetSdoClass() const
{
    return iasSdoView(m_templateTag, m_content, m_contentLength).classTag;
}

std::uint32_t SCFileHeader_IAS::GetSdoDataTag(std::uint32_t classTag)
{
    const SdoClass *row = classOf(classTag);
    return row != nullptr ? row->dataTag : 0;
}

const std::uint8_t *SCFileHeader_IAS::GetSdoBody(std::uint32_t *tag, std::uint32_t *length) const
{
    const IasSdoView view = iasSdoView(m_templateTag, m_content, m_contentLength);
    if (tag != nullptr)
        *tag = view.tag;
    if (length != nullptr)
        *length = view.bodyLength;
    return view.body;
}

const std::uint8_t *SCFileHeader_IAS::GetSdoHeaderPart(std::uint32_t *length) const
{
    return iasSdoPart(*this, SC_IAS_TAG_SDO_HEADER, length);
}

const std::uint8_t *SCFileHeader_IAS::FindInSdoHeader(std::uint32_t tag, std::uint32_t *length) const
{
    std::uint32_t partLength = 0;
    const std::uint8_t *part = GetSdoHeaderPart(&partLength);
    return iasFindTop(part, partLength, tag, length);
}

const std::uint8_t *SCFileHeader_IAS::GetSdoDataPart(std::uint32_t *length) const
{
    if (isDataTag(m_templateTag)) {
        if (length != nullptr)
            *length = m_contentLength;
        return m_content;
    }
    return iasSdoPart(*this, GetSdoDataTag(GetSdoClass()), length);
}

const std::uint8_t *SCFileHeader_IAS::FindInSdoData(std::uint32_t tag, std::uint32_t *length) const
{
    std::uint32_t partLength = 0;
    const std::uint8_t *part = GetSdoDataPart(&partLength);
    return iasFindTop(part, partLength, tag, length);
}

bool SCFileHeader_IAS::IsFileHeader() const
{
    return !IsSdo() && (m_templateTag == SC_TEMPLATE_FCP || m_templateTag == SC_TEMPLATE_FCI ||
                        m_templateTag == SC_TEMPLATE_NONE);
}

std::uint16_t SCFileHeader_IAS::GetFileType() const
{
    if (const std::uint32_t classTag = GetSdoClass()) {
        const SdoClass *row = classOf(classTag);
        return row != nullptr ? row->fileType : SC_FILE_TYPE_UNKNOWN;
    }
    if (!IsFileHeader())
        return SC_FILE_TYPE_UNKNOWN;
    std::uint16_t length = 0;
    const std::uint8_t *descriptor = FindTag(TAG_DESCRIPTOR, &length);
    if (descriptor == nullptr || length == 0)
        return SC_FILE_TYPE_UNKNOWN;
    // FF is the descriptor SetFileType writes for a directory with a name.
    if (descriptor[0] == kDescriptorNamedDirectory)
        return SC_FILE_TYPE_DIRECTORY;
    switch (descriptor[0] & 0x3F) {
    case kDescriptorTransparent:
        return SC_FILE_TYPE_TRANSPARENT;
    case kDescriptorDirectory:
        return SC_FILE_TYPE_DIRECTORY;
    default:
        return SC_FILE_TYPE_UNKNOWN;
    }
}

bool SCFileHeader_IAS::SetFileType(std::uint16_t type)
{
    if (GetFileType() == type)
        return true;
    if (type == SC_FILE_TYPE_DIRECTORY || type == SC_FILE_TYPE_TRANSPARENT) {
        std::uint16_t nameLength = 0;
        const std::uint8_t descriptor = type == SC_FILE_TYPE_TRANSPARENT          ? kDescriptorTransparent
                                        : FindTag(TAG_DF_NAME, &nameLength) != nullptr ? kDescriptorNamedDirectory
                                                                                       : kDescriptorDirectory;
        return SetTag(TAG_DESCRIPTOR, &descriptor, 1);
    }
    const SdoClass *row = classOfType(type);
    if (row == nullptr)
        return false;
    return SetTemplateTag(row->classTag | (GetShortFileId() & 0x7Fu));
}

std::uint16_t SCFileHeader_IAS::GetFileSize() const
{
    std::uint16_t length = 0;
    if (IsFileHeader()) {
        const std::uint8_t *size = FindTag(TAG_FILE_SIZE, &length);
        if (size != nullptr && length == 2)
            return static_cast<std::uint16_t>(size[0] << 8 | size[1]);
        return IsDirectory() ? kDirectorySize : 0;
    }
    const std::uint32_t classTag = GetSdoClass();
    if (classTag == 0)
        return 0;
    std::uint32_t valueLength = 0;
    const std::uint8_t *size = FindInSdoHeader(TAG_FILE_SIZE, &valueLength);
    if (size != nullptr && valueLength == 2)
        return static_cast<std::uint16_t>(size[0] << 8 | size[1]);
    const std::uint8_t *value = nullptr;
    switch (classTag) {
    case SC_IAS_SDO_PIN:
        value = FindInSdoData(TAG_PIN_MAX_LENGTH, &valueLength);
        return value != nullptr && valueLength == 1 ? value[0] : 0;
    case SC_IAS_SDO_RSA_PUBLIC:
        value = FindInSdoData(TAG_MODULUS, &valueLength);
        return value != nullptr ? significantLength(value, valueLength) : 0;
    case SC_IAS_SDO_DH_PARAMETERS:
        value = FindInSdoData(TAG_DH_PRIME, &valueLength);
        return value != nullptr ? significantLength(value, valueLength) : 0;
    default:
        return 0;
    }
}

bool SCFileHeader_IAS::SetFileSize(std::uint16_t size)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    return SetTag(TAG_FILE_SIZE, bytes, 2);
}

bool SCFileHeader_IAS::SetLifeCycle(int state)
{
    if (state != 0 && state != SC_LIFE_CYCLE_ACTIVATED && state != SC_LIFE_CYCLE_DEACTIVATED &&
        state != SC_LIFE_CYCLE_TERMINATION)
        return false;
    return SCFileHeader::SetLifeCycle(state);
}

const std::uint8_t *SCFileHeader_IAS::FindTag(std::uint32_t tag, std::uint16_t *length) const
{
    if (length != nullptr)
        *length = 0;
    std::uint32_t header = 0, value = 0;
    const std::uint8_t *object = FindTlv(tag, &header, &value, kSearchDepth);
    if (object == nullptr || value > 0xFFFF)
        return nullptr;
    if (length != nullptr)
        *length = static_cast<std::uint16_t>(value);
    return object + header;
}

const std::uint8_t *SCFileHeader_IAS::GetSecurityAttributes(std::uint16_t *length) const
{
    if (!IsSdo())
        return FindTag(TAG_SECURITY, length);
    std::uint32_t valueLength = 0;
    const std::uint8_t *rules = FindInSdoHeader(TAG_SECURITY, &valueLength);
    if (length != nullptr)
        *length = rules != nullptr && valueLength <= 0xFFFF ? static_cast<std::uint16_t>(valueLength) : 0;
    return rules != nullptr && valueLength <= 0xFFFF ? rules : nullptr;
}

bool SCFileHeader_IAS::SetSecurityAttributes(const std::uint8_t *attributes, std::uint16_t length)
{
    if (IsSdo())
        return SetInSdoHeader(TAG_SECURITY, attributes, length);
    return SetTag(TAG_SECURITY, attributes, length);
}

int SCFileHeader_IAS::GetDirectoryCapacity(std::int16_t *used) const
{
    if (used != nullptr)
        *used = -1;
    return IsDirectory() ? kDirectorySize : 0;
}

bool SCFileHeader_IAS::SetDirectoryCapacity(std::uint16_t)
{
    return IsDirectory();
}

bool SCFileHeader_IAS::IsKeyFile() const
{
    switch (GetFileType()) {
    case SC_FILE_TYPE_RSA_PRIVATE:
    case SC_FILE_TYPE_RSA_PUBLIC:
    case SC_FILE_TYPE_EC_PRIVATE:
    case SC_FILE_TYPE_EC_PUBLIC:
    case SC_FILE_TYPE_SYMMETRIC:
    case SC_FILE_TYPE_SYMMETRIC2:
        return true;
    default:
        return false;
    }
}

bool SCFileHeader_IAS::ReplaceAt(std::uint32_t offset, int oldLength, std::uint32_t tag, const std::uint8_t *data,
                                 std::uint32_t length)
{
    // The extended header list 4D is primitive by its tag but holds objects.
    const bool objects = HasSearchableContent() || m_templateTag == SC_IAS_TAG_HEADER_LIST;
    if (!objects || (data == nullptr && length != 0) || offset > m_contentLength ||
        (oldLength >= 0 && offset + static_cast<std::uint64_t>(oldLength) > m_contentLength))
        return false;
    const std::size_t objectLength = berTlvSize(tag, length);
    if (objectLength == 0)
        return false;
    WorkArea object(objectLength);
    if (object.Data() == nullptr)
        return false;
    berEncodeTlv(tag, data, length, object.Data(), objectLength);

    Change change{offset, oldLength < 0, oldLength < 0 ? 0 : static_cast<std::size_t>(oldLength), object.Data(),
                  objectLength};
    std::size_t needed = rebuild(m_content, m_contentLength, 0, change, nullptr, 0);
    if (change.insertion && offset == m_contentLength) {
        needed += objectLength;
        ++change.applied;
    }
    if (change.applied != 1 || (needed == 0 && objectLength != 0))
        return false;
    WorkArea rebuilt(needed);
    if (rebuilt.Data() == nullptr)
        return false;
    change.applied = 0;
    std::size_t written = rebuild(m_content, m_contentLength, 0, change, rebuilt.Data(), 0);
    if (change.insertion && offset == m_contentLength) {
        std::memcpy(rebuilt.Data() + written, object.Data(), objectLength);
        written += objectLength;
    }
    return written == needed && SetContent(rebuilt.Data(), static_cast<std::uint32_t>(written));
}

bool SCFileHeader_IAS::SetInSdo(std::uint32_t outer, std::uint32_t inner, const std::uint8_t *data,
                                std::uint32_t length)
{
    if (data == nullptr && length != 0)
        return false;
    const IasSdoView view = iasSdoView(m_templateTag, m_content, m_contentLength);
    // The object that receives the new one: its place in the content (-1:
    // the content itself), its tag and its value.
    struct Holder {
        std::int64_t offset = -1;
        std::size_t total = 0;
        std::uint32_t tag = 0;
        const std::uint8_t *value = nullptr;
        std::size_t length = 0;
    } holder;
    bool found = false;
    if (view.body != nullptr && outer == view.tag) {
        holder = {view.objectOffset, view.objectLength, view.tag, view.body, view.bodyLength};
        found = true;
    } else if (view.body != nullptr) {
        std::size_t header = 0, value = 0;
        int form = 0;
        const std::uint8_t *object = berFindTlv(view.body, view.bodyLength, outer, &header, &value, &form, 0);
        if (object != nullptr && form == SC_BER_FORM_DEFINITE) {
            std::uint32_t tag = 0;
            berParseHeader(object, header, &tag, nullptr);
            holder = {object - m_content, header + value, tag, object + header, value};
            found = true;
        }
    }
    if (found) {
        std::size_t header = 0, value = 0;
        int form = 0;
        const std::uint8_t *existing = berFindTlv(holder.value, holder.length, inner, &header, &value, &form, 0);
        if (existing != nullptr) {
            const std::size_t total =
                berMeasureTlv20(existing, holder.length - static_cast<std::size_t>(existing - holder.value), nullptr,
                                nullptr, nullptr, nullptr);
            return total != 0 && ReplaceAt(static_cast<std::uint32_t>(existing - m_content), static_cast<int>(total),
                                           inner, data, length);
        }
        if (holder.offset < 0)
            return ReplaceAt(m_contentLength, -1, inner, data, length);
        // The holder is rewritten whole with the new object at its end.
        const std::size_t innerSize = berTlvSize(inner, length);
        WorkArea grown(holder.length + innerSize);
        if (innerSize == 0 || grown.Data() == nullptr)
            return false;
        if (holder.length != 0)
            std::memcpy(grown.Data(), holder.value, holder.length);
        berEncodeTlv(inner, data, length, grown.Data() + holder.length, innerSize);
        return ReplaceAt(static_cast<std::uint32_t>(holder.offset), static_cast<int>(holder.total), holder.tag,
                         grown.Data(), static_cast<std::uint32_t>(holder.length + innerSize));
    }
    // No SDO, or no `outer` yet: outer { inner } at the end of the SDO body
    // (of the content for a header that is no SDO).
    const std::size_t innerSize = berTlvSize(inner, length);
    const std::size_t outerSize = berTlvSize(outer, static_cast<std::uint32_t>(innerSize));
    if (innerSize == 0 || outerSize == 0)
        return false;
    const std::size_t bodyLength = view.objectOffset >= 0 ? view.bodyLength : 0;
    WorkArea grown(bodyLength + outerSize);
    if (grown.Data() == nullptr)
        return false;
    if (bodyLength != 0)
        std::memcpy(grown.Data(), view.body, bodyLength);
    std::uint8_t *wrapped = grown.Data() + bodyLength;
    const std::size_t outerHeader = berEncodeHeader(outer, static_cast<std::uint32_t>(innerSize), wrapped, outerSize);
    berEncodeTlv(inner, data, length, wrapped + outerHeader, innerSize);
    if (view.body == nullptr || view.objectOffset < 0)
        return ReplaceAt(m_contentLength, -1, outer, wrapped + outerHeader, static_cast<std::uint32_t>(innerSize));
    return ReplaceAt(static_cast<std::uint32_t>(view.objectOffset), static_cast<int>(view.objectLength), view.tag,
                     grown.Data(), static_cast<std::uint32_t>(bodyLength + outerSize));
}

bool SCFileHeader_IAS::SetInSdoHeader(std::uint32_t tag, const std::uint8_t *data, std::uint32_t length)
{
    return SetInSdo(SC_IAS_TAG_SDO_HEADER, tag, data, length);
}

bool SCFileHeader_IAS::SetInSdoData(std::uint32_t tag, const std::uint8_t *data, std::uint32_t length)
{
    const std::uint32_t dataTag = GetSdoDataTag(GetSdoClass());
    return dataTag != 0 && SetInSdo(dataTag, tag, data, length);
}

bool SCFileHeader_IAS::BuildSecurityEnvironment(std::uint8_t keyRef, std::uint8_t usage, std::uint8_t algorithm,
                                                std::uint8_t sc1, std::uint8_t sc2, std::uint8_t seNumber)
{
    // A0 { 80 0001, A1 { 8C 85 sc1 sc2 } }, 7B { A4 { 80 algorithm, 83 keyRef, 95 usage } }.
    const std::uint8_t body[26] = {0xA0, 0x0B, 0x80, 0x02, 0x00, 0x01, 0xA1, 0x05, 0x8C, 0x03, 0x85, sc1, sc2,
                                   0x7B, 0x0B, 0xA4, 0x09, 0x80, 0x01, algorithm,
                                   0x83, 0x01, keyRef, 0x95, 0x01, usage};
    if (seNumber != 0xFF)
        return SetTemplateTag(SC_IAS_SDO_SECURITY_ENV | (seNumber & 0x7Fu)) && SetContent(body, sizeof body);
    if ((m_templateTag & ~0x7Fu) == SC_IAS_SDO_SECURITY_ENV)
        return SetContent(body, sizeof body);
    const IasSdoView view = iasSdoView(m_templateTag, m_content, m_contentLength);
    if (view.classTag != SC_IAS_SDO_SECURITY_ENV || view.objectOffset < 0)
        return false;
    return ReplaceAt(static_cast<std::uint32_t>(view.objectOffset), static_cast<int>(view.objectLength), view.tag, body,
                     sizeof body);
}

bool SCFileHeader_IAS::BuildPinEnvironment(std::uint8_t pinRef, std::uint8_t sc1, std::uint8_t sc2,
                                           std::uint8_t seNumber)
{
    return BuildSecurityEnvironment(pinRef, 0x08, 0x00, sc1, sc2, seNumber);
}

std::size_t SCFileHeader_IAS::BuildSdoDataRequest(std::uint8_t *buffer, std::size_t length, std::uint32_t sdoTag,
                                                  std::uint32_t dataTag)
{
    const std::size_t sdoTagSize = berEncodeTag(sdoTag, nullptr, 0);
    const std::size_t dataTagSize = berEncodeTag(dataTag, nullptr, 0);
    if (buffer == nullptr || sdoTagSize == 0 || dataTagSize == 0)
        return 0;
    const std::size_t l3 = dataTagSize + 1;
    const std::size_t l2 = sdoTagSize + 1 + l3;
    const std::size_t l1 = 2 + l2;
    const std::size_t total = 2 + l1;
    if (total > length || l1 > 0x7F)
        return 0;
    std::size_t at = 0;
    buffer[at++] = static_cast<std::uint8_t>(SC_IAS_TAG_HEADER_LIST);
    buffer[at++] = static_cast<std::uint8_t>(l1);
    buffer[at++] = static_cast<std::uint8_t>(SC_IAS_TAG_SDO_TEMPLATE);
    buffer[at++] = static_cast<std::uint8_t>(l2);
    at += berEncodeTag(sdoTag, buffer + at, length - at);
    buffer[at++] = static_cast<std::uint8_t>(l3);
    at += berEncodeTag(dataTag, buffer + at, length - at);
    buffer[at++] = 0x80;
    return at;
}

std::int32_t SCFileHeader_IAS::SymmetricAlgorithmId(int kind, std::uint32_t keyBytes)
{
    const int family = kind / 10;
    const int index = keyBytes == 16 ? 0 : keyBytes == 24 ? 1 : keyBytes == 32 ? 2 : -1;
    if (kind == 101)
        return 12;
    if (kind == 102)
        return 140;
    if (kind % 10 < 1 || kind % 10 > 3 || index < 0)
        return -1;
    switch (family) {
    case 20:
        return index == 0 ? static_cast<std::int32_t>(0xFF401059u) : -1;
    case 21:
        return index == 0 ? static_cast<std::int32_t>(0xFF401049u) : -1;
    case 22: {
        constexpr std::uint32_t kIds[3] = {0xFF40105Cu, 0xFF40107Cu, 0xFF40109Cu};
        return static_cast<std::int32_t>(kIds[index]);
    }
    case 23: {
        constexpr std::uint32_t kIds[3] = {0xFF40104Cu, 0xFF40106Cu, 0xFF40108Cu};
        return static_cast<std::int32_t>(kIds[index]);
    }
    default:
        return -1;
    }
}

bool SCFileHeader_IAS::SetAid(const std::uint8_t *aid, std::size_t length)
{
    try {
        m_aid.assign(aid, aid + (aid != nullptr ? length : 0));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

const std::uint8_t *SCFileHeader_IAS::GetAid(std::size_t *length) const
{
    if (length != nullptr)
        *length = m_aid.size();
    return m_aid.empty() ? nullptr : m_aid.data();
}
