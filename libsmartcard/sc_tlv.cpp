/*
 * Reads, searches and writes BER-TLV objects, and reads the compact form with one header byte. A
 * tag is held as its encoded bytes packed into 32 bits, so 5F 2D is 0x5F2D. Reading goes through
 * berParseHeader for the header and measure() for the extent of the object, on which the search
 * and value functions build. Writing first computes the size and then emits tag, length and value.
 * Sizes are returned as byte counts with 0 for failure, and results point into the caller's bytes
 * without copying.
 */
#include "libsmartcard/sc_tlv.h"

namespace {

// How many indefinite-length objects may be nested inside the outermost one when the caller sets
// no limit.
constexpr int kDefaultDepth = 20;
// A packed tag has to fit in 32 bits.
constexpr std::size_t kMaxTagBytes = 4;
// Counts significant bytes only; leading zeros in a long length are skipped before this limit
// applies.
constexpr std::size_t kMaxLengthBytes = 4;

// Makes every output parameter optional: a null pointer means the caller does not want that
// result.
template <class T> void put(T *out, T value)
{
    if (out != nullptr)
        *out = value;
}

// Tag 0 has no bytes at all, which is how the other functions recognise it as invalid.
std::size_t tagByteCount(std::uint32_t tag)
{
    std::size_t n = 0;
    for (; tag != 0; tag >>= 8)
        ++n;
    return n;
}

std::uint8_t tagFirstByte(std::uint32_t tag)
{
    const std::size_t n = tagByteCount(tag);
    return n == 0 ? 0 : static_cast<std::uint8_t>(tag >> (8 * (n - 1)));
}

// Five low one-bits in the first byte announce further tag bytes, so they must be present exactly
// when the tag is longer than one byte.
bool tagIsValid(std::uint32_t tag)
{
    const std::size_t n = tagByteCount(tag);
    if (n == 0)
        return false;
    const std::uint8_t first = tagFirstByte(tag);
    if (n == 1)
        return (first & 0x1F) != 0x1F;
    if ((first & 0x1F) != 0x1F)
        return false;
    // Each following byte except the last must have its top bit set. 0x5F8101 passes, while 0x5F81
    // fails because its last byte promises another.
    for (std::size_t i = n - 1; i-- > 0;) {
        const bool more = ((tag >> (8 * i)) & 0x80) != 0;
        if (more != (i != 0))
            return false;
    }
    return true;
}

// Lengths below 0x80 fit in one byte. From there a count byte is added: 0x80 takes two bytes and
// 0x1234 takes three.
std::size_t lengthByteCount(std::uint32_t length)
{
    if (length == SC_BER_INDEFINITE || length < 0x80)
        return 1;
    return 1 + (length <= 0xFF ? 1 : length <= 0xFFFF ? 2 : length <= 0xFFFFFF ? 3 : 4);
}

// Returns the full size of the object at `bytes`, or 0 if it is malformed or cut off. The outputs
// are written only on success. A definite length is taken from the header without looking inside
// the value; an indefinite one is found by walking over the children.
std::size_t measure(const std::uint8_t *bytes, std::size_t available, std::uint32_t *tagOut,
                    std::size_t *headerOut, std::size_t *valueOut, int *formOut, int depth)
{
    std::uint32_t tag = 0, length = 0;
    const std::size_t header = berParseHeader(bytes, available, &tag, &length);
    if (header == 0)
        return 0;
    std::size_t value = 0, total = 0;
    if (length != SC_BER_INDEFINITE) {
        // Written as a subtraction so that a huge length cannot overflow; the header never exceeds
        // `available`.
        if (length > available - header)
            return 0;
        value = length;
        total = header + value;
    } else {
        std::size_t pos = header;
        for (;;) {
            if (pos >= available)
                return 0;
            // Two zero bytes end an indefinite value. A single zero cannot start a child, since a
            // tag never begins with 0.
            if (bytes[pos] == 0) {
                if (available - pos < 2 || bytes[pos + 1] != 0)
                    return 0;
                break;
            }
            std::uint32_t childLength = 0;
            if (berParseHeader(bytes + pos, available - pos, nullptr, &childLength) == 0)
                return 0;
            // Only indefinite children use up depth, because a definite child is measured without
            // further recursion.
            if (childLength == SC_BER_INDEFINITE && depth <= 0)
                return 0;
            const std::size_t child =
                measure(bytes + pos, available - pos, nullptr, nullptr, nullptr, nullptr, depth - 1);
            if (child == 0)
                return 0;
            pos += child;
        }
        // The value excludes the end marker but the total includes it: 30 80 02 01 05 00 00 has a
        // header of 2, a value of 3 and a total of 7.
        value = pos - header;
        total = pos + 2;
    }
    put(tagOut, tag);
    put(headerOut, header);
    put(valueOut, value);
    put(formOut, length == SC_BER_INDEFINITE ? SC_BER_FORM_INDEFINITE : SC_BER_FORM_DEFINITE);
    return total;
}

} // namespace

// Checks the header alone. The value may still run past `available`, which measure() tests
// afterwards.
std::size_t berParseHeader(const std::uint8_t *bytes, std::size_t available, std::uint32_t *tagOut,
                           std::uint32_t *lengthOut)
{
    if (bytes == nullptr || available == 0 || bytes[0] == 0)
        return 0;
    std::uint32_t tag = bytes[0];
    std::size_t pos = 1;
    if ((bytes[0] & 0x1F) == 0x1F) {
        do {
            // Stops both at the end of the data and at a fifth tag byte, which would push the
            // first one out of the 32 bits.
            if (pos >= available || pos >= kMaxTagBytes)
                return 0;
            tag = (tag << 8) | bytes[pos];
        } while ((bytes[pos++] & 0x80) != 0);
    }
    if (pos >= available)
        return 0;
    const std::uint8_t first = bytes[pos++];
    std::uint32_t length = first;
    // The byte 80 means indefinite length, which is allowed only for constructed tags because the
    // end is found by parsing children.
    if (first == 0x80) {
        if (!berTagIsConstructed(tag))
            return 0;
        length = SC_BER_INDEFINITE;
    } else if (first > 0x80) {
        const std::size_t count = first & 0x7F;
        if (count > available - pos)
            return 0;
        length = 0;
        std::size_t significant = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t b = bytes[pos + i];
            // Leading zeros are dropped, so 85 00 00 00 01 00 is accepted as length 256 although
            // it uses five bytes.
            if (significant == 0 && b == 0)
                continue;
            if (++significant > kMaxLengthBytes)
                return 0;
            length = (length << 8) | b;
        }
        // All ones would read as the indefinite length, and cannot fit anyway.
        if (length == SC_BER_INDEFINITE)
            return 0;
        pos += count;
    }
    put(tagOut, tag);
    put(lengthOut, length);
    return pos;
}

std::size_t berMeasureTlv(const std::uint8_t *bytes, std::size_t available, std::uint32_t *tag,
                          std::size_t *headerLength, std::size_t *valueLength, int *form, int depth)
{
    return measure(bytes, available, tag, headerLength, valueLength, form, depth);
}

std::size_t berMeasureTlv20(const std::uint8_t *bytes, std::size_t available, std::uint32_t *tag,
                            std::size_t *headerLength, std::size_t *valueLength, int *form)
{
    return measure(bytes, available, tag, headerLength, valueLength, form, kDefaultDepth);
}

// `*value` points into `bytes`, so it is valid only as long as that buffer. It is not set on
// failure.
std::size_t berGetValue(const std::uint8_t *bytes, std::size_t available, std::uint32_t *tag,
                        const std::uint8_t **value, std::size_t *valueLength)
{
    std::size_t header = 0;
    const std::size_t total = measure(bytes, available, tag, &header, valueLength, nullptr, kDefaultDepth);
    if (total != 0)
        put(value, bytes + header);
    return total;
}

// Searches depth first in the order of the data. `depth` limits how far it descends into
// constructed objects; with 0 only the objects at this level are compared.
const std::uint8_t *berFindTlv(const std::uint8_t *buffer, std::size_t length, std::uint32_t tag,
                               std::size_t *headerLength, std::size_t *valueLength, int *form,
                               int depth)
{
    const std::uint32_t wantedClass = berTagClass(tag), wantedNumber = berTagNumber(tag);
    std::size_t pos = 0;
    while (buffer != nullptr && pos < length) {
        std::uint32_t found = 0;
        std::size_t header = 0, value = 0;
        int objectForm = 0;
        const std::size_t total =
            measure(buffer + pos, length - pos, &found, &header, &value, &objectForm, kDefaultDepth);
        // A malformed object ends the search at this level, since the start of the next one is
        // unknown. Inside a nested value it ends only the inner search, and the outer one goes on.
        if (total == 0)
            return nullptr;
        const std::uint8_t *object = buffer + pos;
        // The constructed bit is ignored, so searching for 0x10 also finds 0x30.
        if (berTagClass(found) == wantedClass && berTagNumber(found) == wantedNumber) {
            put(headerLength, header);
            put(valueLength, value);
            put(form, objectForm);
            return object;
        }
        if (depth > 0 && berTagIsConstructed(found)) {
            if (const std::uint8_t *inner = berFindTlv(object + header, value, tag, headerLength,
                                                       valueLength, form, depth - 1))
                return inner;
        }
        pos += total;
    }
    return nullptr;
}

std::size_t berReadInteger(const std::uint8_t *bytes, std::size_t length, std::uint32_t *tagOut,
                           const std::uint8_t **valueOut, std::size_t *valueLengthOut)
{
    std::uint32_t tag = 0;
    std::size_t header = 0, value = 0;
    const std::size_t total =
        measure(bytes, length, &tag, &header, &value, nullptr, kDefaultDepth - 1);
    if (total == 0)
        return 0;
    if (berTagIsConstructed(tag))
        return 1;
    // Without `tagOut` the caller cannot see the tag, so only a true INTEGER is accepted. With it,
    // any primitive tag passes and is reported.
    if (tagOut == nullptr && tag != 0x02)
        return 0;
    const std::uint8_t *start = bytes + header;
    // Drops leading zeros but keeps at least one byte: 02 02 00 80 gives the single byte 80. The
    // returned total stays 4, so the caller can still step to the next object.
    while (value > 1 && *start == 0) {
        ++start;
        --value;
    }
    put(tagOut, tag);
    put(valueOut, start);
    put(valueLengthOut, value);
    return total;
}

// The class stays in the top two bits, the form berMakeTag expects.
std::uint32_t berTagClass(std::uint32_t tag)
{
    return tagFirstByte(tag) & 0xC0u;
}

// Joins the low seven bits of each following byte: 0x5F2D gives 45 and 0x5F8101 gives 129.
std::uint32_t berTagNumber(std::uint32_t tag)
{
    const std::uint8_t first = tagFirstByte(tag);
    if ((first & 0x1F) != 0x1F)
        return first & 0x1Fu;
    std::uint32_t number = 0;
    for (std::size_t i = tagByteCount(tag) - 1; i-- > 0;)
        number = (number << 7) | ((tag >> (8 * i)) & 0x7Fu);
    return number;
}

bool berTagIsConstructed(std::uint32_t tag)
{
    return (tagFirstByte(tag) & 0x20) != 0;
}

// With a null `out` this only returns the size needed. The other encoders follow the same
// convention.
std::size_t berEncodeTag(std::uint32_t tag, std::uint8_t *out, std::size_t room)
{
    if (!tagIsValid(tag))
        return 0;
    const std::size_t n = tagByteCount(tag);
    if (out == nullptr)
        return n;
    if (room < n)
        return 0;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(tag >> (8 * (n - 1 - i)));
    return n;
}

std::size_t berEncodeLength(std::uint32_t length, std::uint8_t *out, std::size_t room)
{
    const std::size_t n = lengthByteCount(length);
    if (out == nullptr)
        return n;
    if (room < n)
        return 0;
    // Has to be tested before the one-byte case, because an indefinite length also has size 1 and
    // would otherwise be cut to FF.
    if (length == SC_BER_INDEFINITE) {
        out[0] = 0x80;
    } else if (n == 1) {
        out[0] = static_cast<std::uint8_t>(length);
    } else {
        // The first byte gives the number of length bytes that follow: 300 is written as 82 01 2C.
        out[0] = static_cast<std::uint8_t>(0x80 + (n - 1));
        for (std::size_t i = 1; i < n; ++i)
            out[i] = static_cast<std::uint8_t>(length >> (8 * (n - 1 - i)));
    }
    return n;
}

std::size_t berHeaderSize(std::uint32_t tag, std::uint32_t length)
{
    if (!tagIsValid(tag) || (length == SC_BER_INDEFINITE && !berTagIsConstructed(tag)))
        return 0;
    return tagByteCount(tag) + lengthByteCount(length);
}

// An indefinite length has no total that could be computed here, so berEncodeTlv can write only
// definite objects.
std::size_t berTlvSize(std::uint32_t tag, std::uint32_t length)
{
    if (length == SC_BER_INDEFINITE)
        return 0;
    const std::size_t header = berHeaderSize(tag, length);
    return header == 0 ? 0 : header + length;
}

// Tag 0x30 with length 200 becomes 30 81 C8.
std::size_t berEncodeHeader(std::uint32_t tag, std::uint32_t length, std::uint8_t *out,
                            std::size_t room)
{
    const std::size_t n = berHeaderSize(tag, length);
    if (n == 0 || out == nullptr)
        return n;
    if (room < n)
        return 0;
    const std::size_t tagBytes = berEncodeTag(tag, out, room);
    return tagBytes + berEncodeLength(length, out + tagBytes, room - tagBytes);
}

std::size_t berEncodeTlv(std::uint32_t tag, const std::uint8_t *value, std::uint32_t valueLength,
                         std::uint8_t *out, std::size_t room)
{
    const std::size_t n = berTlvSize(tag, valueLength);
    if (n == 0 || out == nullptr)
        return n;
    // A null value is accepted for an empty object only. The size query above returns before this
    // check.
    if (room < n || (value == nullptr && valueLength != 0))
        return 0;
    const std::size_t header = berEncodeHeader(tag, valueLength, out, room);
    for (std::size_t i = 0; i < valueLength; ++i)
        out[header + i] = value[i];
    return n;
}

// Numbers below 31 fit in the first byte. Larger ones are split into groups of seven bits: number
// 45 in class 0x40 gives 0x5F2D, and 201 in class 0x80, constructed, gives 0xBF8149.
std::uint32_t berMakeTag(std::uint32_t number, std::uint32_t tagClass, bool constructed)
{
    const std::uint32_t first = (tagClass & 0xC0u) | (constructed ? 0x20u : 0u);
    if (number < 31)
        return first | number;
    // At most three groups fit beside the first byte, so numbers above 0x1FFFFF give 0, which the
    // encoders reject.
    const std::size_t groups = number <= 0x7F ? 1 : number <= 0x3FFF ? 2 : number <= 0x1FFFFF ? 3 : 0;
    if (groups == 0)
        return 0;
    std::uint32_t tag = first | 0x1Fu;
    for (std::size_t i = groups; i-- > 0;)
        tag = (tag << 8) | ((number >> (7 * i)) & 0x7Fu) | (i != 0 ? 0x80u : 0u);
    return tag;
}

// Walks objects of one header byte plus value and returns a pointer to the first matching value
// inside `bytes`.
const std::uint8_t *compactTlvFind(const std::uint8_t *bytes, std::size_t length,
                                   unsigned tagNumber, std::size_t *valueLength)
{
    std::size_t pos = 0;
    unsigned tag = 0;
    std::size_t objectLength = 0;
    while (bytes != nullptr && compactTlvHeader(bytes + pos, length - pos, &tag, &objectLength)) {
        // A zero header byte ends the search, as does a value that would run past the end. The
        // subtraction is sound because the header test has shown that at least one byte remains.
        if (bytes[pos] == 0 || objectLength > length - pos - 1)
            return nullptr;
        if (tag == tagNumber) {
            put(valueLength, objectLength);
            return bytes + pos + 1;
        }
        pos += 1 + objectLength;
    }
    return nullptr;
}

// The high half of the byte is the tag and the low half the length, so 73 means tag 7 with 3 value
// bytes. It does not check that those bytes are present.
bool compactTlvHeader(const std::uint8_t *bytes, std::size_t available, unsigned *tag,
                      std::size_t *length)
{
    if (bytes == nullptr || available == 0)
        return false;
    put(tag, static_cast<unsigned>(bytes[0] >> 4));
    put(length, static_cast<std::size_t>(bytes[0] & 0x0F));
    return true;
}
