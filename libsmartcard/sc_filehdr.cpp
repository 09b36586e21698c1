/*
 * Keeps the control information of one card file as raw content bytes plus the tag of the template
 * around them. Decode strips the wrapper and chooses the tag, and Encode puts the wrapper back.
 * Tag lookups and edits work directly on the content buffer and refuse opaque content. Clone,
 * Assign and the comparisons go through the encoded form, with TakeEncoding restoring a source tag
 * that the bytes alone cannot express. The header owns its buffer, and lookups return pointers
 * into it, so an edit can invalidate them.
 */
#include "libsmartcard/sc_filehdr.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "libsmartcard/sc_tlv.h"

namespace {

// Keeps every encoded length within an int.
constexpr std::uint32_t kMaxContent = 0x7FFFFF00u;
// Searches descend no deeper than this whatever the caller asks.
constexpr int kMaxSearchDepth = 32;

// A top-level object of the content: its offset and its whole length.
struct Located {
    std::size_t offset = 0;
    std::size_t total = 0;
    std::size_t header = 0;
    // Leaves out the two end bytes of an object of indefinite length; total includes them.
    std::size_t value = 0;
    bool indefinite = false;
};

bool locate(const std::uint8_t *content, std::size_t length, std::uint32_t tag, Located &out)
{
    std::size_t header = 0, value = 0;
    int form = 0;
    // Depth 0 keeps the search at the top level, so edits never touch an object nested in another.
    const std::uint8_t *object = berFindTlv(content, length, tag, &header, &value, &form, 0);
    if (object == nullptr)
        return false;
    out.offset = static_cast<std::size_t>(object - content);
    out.header = header;
    out.value = value;
    out.indefinite = form == SC_BER_FORM_INDEFINITE;
    // An indefinite length is closed by two 00 bytes: a 2-byte header and 5 value bytes make a
    // total of 9.
    out.total = header + value + (out.indefinite ? 2 : 0);
    return true;
}

// Whether the bytes are complete TLV objects ending exactly at the end.
bool isTlvChain(const std::uint8_t *bytes, std::size_t length)
{
    std::size_t pos = 0;
    while (pos < length) {
        const std::size_t total =
            berMeasureTlv20(bytes + pos, length - pos, nullptr, nullptr, nullptr, nullptr);
        if (total == 0)
            return false;
        pos += total;
    }
    // Empty input is no chain, so Decode treats it as opaque.
    return length != 0;
}

// A header's encoding: on the stack up to the clone limit, else on the heap.
class EncodingBuffer {
public:
    // False without memory or when the encoding fails.
    bool Fill(const SCFileHeader &header, std::uint32_t limit)
    {
        // Encode runs twice, first with a null buffer for the size and then for the bytes. It is
        // virtual, so card kinds with their own format are measured correctly.
        const int needed = header.Encode(nullptr, 0);
        if (needed < 0 || static_cast<std::uint32_t>(needed) > limit)
            return false;
        std::uint8_t *target = m_local;
        if (static_cast<std::uint32_t>(needed) > sizeof m_local) {
            m_heap.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(needed)]);
            if (!m_heap)
                return false;
            target = m_heap.get();
        }
        const int written = header.Encode(target, static_cast<std::uint32_t>(needed));
        if (written < 0)
            return false;
        // Set only after success; after a failed first Fill the data stays null and the length 0.
        m_data = target;
        m_length = static_cast<std::uint32_t>(written);
        return true;
    }

    // Small encodings lie inside this object, so the pointer is good only while the object lives
    // and stays in place.
    const std::uint8_t *Data() const { return m_data; }
    std::uint32_t Length() const { return m_length; }

private:
    std::uint8_t m_local[SC_FILEHDR_CLONE_LIMIT];
    std::unique_ptr<std::uint8_t[]> m_heap;
    const std::uint8_t *m_data = nullptr;
    std::uint32_t m_length = 0;
};

} // namespace

SCFileHeader::SCFileHeader(bool fcp) : m_templateTag(fcp ? SC_TEMPLATE_FCP : SC_TEMPLATE_FCI) {}

SCFileHeader *SCFileHeader::Create(bool fcp)
{
    return new (std::nothrow) SCFileHeader(fcp);
}

SCFileHeader::~SCFileHeader()
{
    delete[] m_content;
}

// Card kinds override this so that Clone creates an object of their own class.
SCFileHeader *SCFileHeader::NewHeader(bool fcp) const
{
    return Create(fcp);
}

void SCFileHeader::Release()
{
    // The header must come from new and must not be used after this call.
    delete this;
}

int SCFileHeader::Clear()
{
    delete[] m_content;
    m_content = nullptr;
    // Pointer and length change together: a length of 0 goes with a null pointer.
    m_contentLength = 0;
    return 0;
}

const std::uint8_t *SCFileHeader::GetContent(std::uint32_t *length) const
{
    if (length != nullptr)
        *length = m_contentLength;
    return m_content;
}

bool SCFileHeader::SetContent(const std::uint8_t *content, std::uint32_t length)
{
    // The limit leaves 255 bytes below the largest int for a template header.
    if (length > kMaxContent || (content == nullptr && length != 0))
        return false;
    std::uint8_t *copy = nullptr;
    if (length != 0) {
        copy = new (std::nothrow) std::uint8_t[length];
        if (copy == nullptr)
            return false;
        std::memcpy(copy, content, length);
    }
    // The old buffer goes only after the copy is made, so the input may point into it, and running
    // out of memory leaves the header unchanged.
    delete[] m_content;
    m_content = copy;
    m_contentLength = length;
    return true;
}

bool SCFileHeader::SetTemplateTag(std::uint32_t tag)
{
    // A real template tag must be encodable and constructed: 62 has the constructed bit 20 set and
    // passes, 80 does not.
    if (tag != SC_TEMPLATE_NONE && tag != SC_TEMPLATE_OPAQUE &&
        (!berTagIsConstructed(tag) || berEncodeTag(tag, nullptr, 0) == 0))
        return false;
    m_templateTag = tag;
    return true;
}

std::uint32_t SCFileHeader::GetTemplateTag() const
{
    return m_templateTag;
}

bool SCFileHeader::IsTlv() const
{
    return m_templateTag != SC_TEMPLATE_OPAQUE;
}

bool SCFileHeader::HasSearchableContent() const
{
    // The constructed check is needed because Decode stores whatever tag it reads. The bytes 80 02
    // 01 00 give tag 80 with content 01 00, which must not be walked as TLV.
    return m_templateTag == SC_TEMPLATE_NONE ||
           (m_templateTag != SC_TEMPLATE_OPAQUE && berTagIsConstructed(m_templateTag));
}

const std::uint8_t *SCFileHeader::FindTag(std::uint32_t tag, std::uint16_t *length) const
{
    if (length != nullptr)
        *length = 0;
    Located found;
    // The length result has 16 bits, so a longer value is reported as absent; FindTlv can still
    // return it.
    if (!HasSearchableContent() || !locate(m_content, m_contentLength, tag, found) || found.value > 0xFFFF)
        return nullptr;
    if (length != nullptr)
        *length = static_cast<std::uint16_t>(found.value);
    return m_content + found.offset + found.header;
}

const std::uint8_t *SCFileHeader::FindTlv(std::uint32_t tag, std::uint32_t *headerLength,
                                          std::uint32_t *valueLength, int depth) const
{
    std::size_t header = 0, value = 0;
    int form = 0;
    const std::uint8_t *object = nullptr;
    // The depth is clamped: -1 searches as 0, and 100 as 32.
    if (HasSearchableContent())
        object = berFindTlv(m_content, m_contentLength, tag, &header, &value, &form,
                            std::clamp(depth, 0, kMaxSearchDepth));
    if (object == nullptr)
        header = value = 0;
    if (headerLength != nullptr)
        *headerLength = static_cast<std::uint32_t>(header);
    if (valueLength != nullptr)
        *valueLength = static_cast<std::uint32_t>(value);
    return object;
}

bool SCFileHeader::SetTag(std::uint32_t tag, const std::uint8_t *value, std::uint16_t length)
{
    if (!HasSearchableContent() || (value == nullptr && length != 0))
        return false;
    Located found;
    const bool present = locate(m_content, m_contentLength, tag, found);
    // An object of indefinite length ends where its content says: new
    // bytes there would move its end, so it is rewritten whole instead.
    if (present && found.value == length && !found.indefinite) {
        // The new value may overlap the content, for example when it came from FindTag, hence
        // memmove.
        if (length != 0)
            std::memmove(m_content + found.offset + found.header, value, length);
        return true;
    }
    const std::size_t objectSize = berTlvSize(tag, length);
    // Size 0 means that the object cannot be encoded; nothing has been changed yet.
    if (objectSize == 0)
        return false;
    // A replaced object keeps its position, a new one goes to the end.
    const std::size_t at = present ? found.offset : m_contentLength;
    const std::size_t removed = present ? found.total : 0;
    // Replacing a 4-byte object by a 6-byte one in 20 bytes of content gives 20 - 4 + 6 = 22.
    const std::size_t newLength = m_contentLength - removed + objectSize;
    if (newLength > kMaxContent)
        return false;
    auto *fresh = new (std::nothrow) std::uint8_t[newLength];
    if (fresh == nullptr)
        return false;
    // The content pointer is null when there is no content, so empty parts are not copied.
    if (at != 0)
        std::memcpy(fresh, m_content, at);
    berEncodeTlv(tag, value, length, fresh + at, objectSize);
    const std::size_t after = m_contentLength - at - removed;
    if (after != 0)
        std::memcpy(fresh + at + objectSize, m_content + at + removed, after);
    // Freed only now, since the value and the copied parts may lie in the old buffer.
    delete[] m_content;
    m_content = fresh;
    m_contentLength = static_cast<std::uint32_t>(newLength);
    return true;
}

// Takes out one object per call; a second one with the same tag stays.
bool SCFileHeader::RemoveTag(std::uint32_t tag)
{
    Located found;
    if (!HasSearchableContent() || !locate(m_content, m_contentLength, tag, found))
        return false;
    const std::size_t after = m_contentLength - found.offset - found.total;
    // The tail moves down within the same allocation, which is not shrunk.
    std::memmove(m_content + found.offset, m_content + found.offset + found.total, after);
    m_contentLength -= static_cast<std::uint32_t>(found.total);
    // Removing the last object frees the buffer, so that empty content is again a null pointer.
    if (m_contentLength == 0)
        Clear();
    return true;
}

int SCFileHeader::GetEncodedLength() const
{
    if (m_templateTag == SC_TEMPLATE_NONE || m_templateTag == SC_TEMPLATE_OPAQUE)
        return static_cast<int>(m_contentLength);
    // A tag that cannot be encoded gives 0 here, where Encode returns an error code.
    return static_cast<int>(berTlvSize(m_templateTag, m_contentLength));
}

int SCFileHeader::Encode(std::uint8_t *buffer, std::uint32_t length) const
{
    const bool wrapped = m_templateTag != SC_TEMPLATE_NONE && m_templateTag != SC_TEMPLATE_OPAQUE;
    const std::size_t header = wrapped ? berHeaderSize(m_templateTag, m_contentLength) : 0;
    if (wrapped && header == 0)
        return SC_E_INVALID_DATA_FORMAT;
    const std::size_t needed = header + m_contentLength;
    // The size query is answered before the length check, so callers can pass length 0 with it.
    if (buffer == nullptr)
        return static_cast<int>(needed);
    if (length < needed)
        return SC_E_INSUFFICIENT_BUFFER;
    if (wrapped)
        berEncodeHeader(m_templateTag, m_contentLength, buffer, length);
    if (m_contentLength != 0)
        std::memcpy(buffer + header, m_content, m_contentLength);
    return static_cast<int>(needed);
}

ScStatus SCFileHeader::Decode(const std::uint8_t *bytes, std::uint32_t length)
{
    if (bytes == nullptr && length != 0)
        return SC_E_BAD_PARAMS;
    if (length > kMaxContent)
        return SC_E_TOO_MUCH_DATA;
    std::uint32_t tag = 0;
    std::size_t header = 0, value = 0;
    // The bytes 6F 04 83 02 3F 00 are one object filling all 6 bytes, so the tag becomes 6F and
    // the content 83 02 3F 00. In 83 02 3F 00 82 01 01 the first object covers only 4 of 7 bytes,
    // so the whole is kept as a chain.
    const std::size_t first = berMeasureTlv20(bytes, length, &tag, &header, &value, nullptr);
    std::uint32_t newTag = SC_TEMPLATE_OPAQUE;
    const std::uint8_t *content = bytes;
    std::uint32_t contentLength = length;
    if (first != 0 && first == length) {
        newTag = tag;
        content = bytes + header;
        contentLength = static_cast<std::uint32_t>(value);
    } else if (isTlvChain(bytes, length)) {
        newTag = SC_TEMPLATE_NONE;
    }
    if (!SetContent(content, contentLength))
        return SC_E_NO_MEMORY;
    // Stored after the content, so a failed copy leaves the old header whole. SetTemplateTag is
    // bypassed because it would refuse a primitive tag.
    m_templateTag = newTag;
    return SC_OK;
}

ScStatus SCFileHeader::TakeEncoding(const std::uint8_t *bytes, std::uint32_t length, std::uint32_t sourceTag)
{
    // Kinds with a fixed format report the bytes they read.
    const ScStatus status = Decode(bytes, length);
    // Only negative values are errors; a positive byte count is turned into SC_OK below.
    if (status < 0)
        return status;
    // Without a wrapper the encoding is the bare content: decoding alone
    // would read a content of one TLV object as a template of its own.
    if ((sourceTag == SC_TEMPLATE_NONE || sourceTag == SC_TEMPLATE_OPAQUE) && GetTemplateTag() != sourceTag) {
        // Bare content 83 02 3F 00 would have been decoded as tag 83 with content 3F 00; this puts
        // back all four bytes under the source tag.
        if (!SetContent(bytes, length))
            return SC_E_NO_MEMORY;
        m_templateTag = sourceTag;
    }
    return SC_OK;
}

SCFileHeader *SCFileHeader::Clone() const
{
    std::unique_ptr<SCFileHeader> copy(NewHeader(false));
    if (!copy)
        return nullptr;
    copy->SetTemplateTag(GetTemplateTag());
    std::uint8_t encoding[SC_FILEHDR_CLONE_LIMIT];
    const int length = Encode(encoding, sizeof encoding);
    // Encode fails when the encoding exceeds the local buffer, and the half-made copy is then
    // deleted by its unique_ptr.
    if (length < 0 || copy->TakeEncoding(encoding, static_cast<std::uint32_t>(length), GetTemplateTag()) != SC_OK)
        return nullptr;
    return copy.release();
}

ScStatus SCFileHeader::Assign(const SCFileHeader &other)
{
    EncodingBuffer encoding;
    // The limit is the exact size needed, so Assign copies headers that are too long for Clone.
    const int needed = other.Encode(nullptr, 0);
    if (needed < 0)
        return needed;
    if (!encoding.Fill(other, static_cast<std::uint32_t>(needed)))
        return SC_E_NO_MEMORY;
    // The bytes come from a separate buffer, so assigning a header to itself works.
    return TakeEncoding(encoding.Data(), encoding.Length(), other.GetTemplateTag());
}

bool SCFileHeader::EqualsEncoding(const std::uint8_t *bytes, std::uint32_t length) const
{
    // The length is compared first to avoid a needless encoding. Empty input never matches, so two
    // distinct headers that encode to nothing are unequal.
    if (bytes == nullptr || length == 0 || GetEncodedLength() != static_cast<int>(length))
        return false;
    EncodingBuffer encoding;
    // Equality is byte for byte: the order of the objects counts, but the way the tag is held does
    // not. Bare content 62 02 80 00 equals a header with tag 62 and content 80 00.
    return encoding.Fill(*this, length) && encoding.Length() == length &&
           std::memcmp(encoding.Data(), bytes, length) == 0;
}

bool SCFileHeader::Equals(const SCFileHeader *other) const
{
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    EncodingBuffer encoding;
    const int needed = other->Encode(nullptr, 0);
    return needed >= 0 && encoding.Fill(*other, static_cast<std::uint32_t>(needed)) &&
           EqualsEncoding(encoding.Data(), encoding.Length());
}

void ReleaseHeader(SCFileHeader *header)
{
    // The marker is an address with all bits set and no object behind it, so a virtual call
    // through it must not happen.
    if (header != nullptr && header != SC_FILEHDR_UNAVAILABLE)
        header->Release();
}

// The base starts as owning, which makes the assignment clone even when the source list only
// borrows its headers.
SCFileHeaderList::SCFileHeaderList(const SCFileHeaderList &other) : TypedPointerList<SCFileHeader>(1)
{
    *this = other;
}

SCFileHeaderList &SCFileHeaderList::operator=(const SCFileHeaderList &other)
{
    // Clearing first would empty the source as well if it were the same list.
    if (&other == this)
        return *this;
    Clear();
    for (ListPosition pos = other.GetHeadPosition(); pos != nullptr;) {
        SCFileHeader *header = other.GetNext(pos);
        // A borrowing list shares the pointers, so the headers must outlive it.
        SCFileHeader *item = IsOwning() ? header->Clone() : header;
        // A header that cannot be cloned is skipped, so the copy may be shorter than the source.
        if (item == nullptr)
            continue;
        try {
            AddTail(item);
        } catch (const std::bad_alloc &) {
            // The clone did not get into the list, so nothing else would free it; a borrowed
            // header belongs to someone else and is left alone.
            if (IsOwning())
                delete item;
        }
    }
    return *this;
}
