#include "libutils/src/armor.h"

#include <cstring>
#include <string_view>

#include "libutils/src/base64.h"
#include "libutils/src/base64stream.h"

namespace {

constexpr std::int32_t kArmorLineLength = 64;

bool isArmorSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isMarkerFill(char c, bool dashes) { return c == ' ' || c == '\r' || c == '\n' || (dashes && c == '-'); }

std::string_view viewOf(const char *data, std::int32_t len) {
    return {data, data && len > 0 ? static_cast<std::size_t>(len) : 0};
}

// Start and end of the text between the two markers.
struct BodyRange {
    std::int32_t bodyStart;
    std::int32_t bodyEnd;
    std::int32_t markerStart;
    std::int32_t markerEnd;
};

bool findBody(const char *data, std::int32_t len, const char *begin, const char *end, int flags, BodyRange &range) {
    std::int32_t afterBegin = 0;
    std::int32_t beginAt = findArmorMarker(data, len, begin, flags, &afterBegin);
    if (beginAt < 0) return false;
    std::int32_t afterEnd = 0;
    std::int32_t endAt = findArmorMarker(data + afterBegin, len - afterBegin, end, flags, &afterEnd);
    if (endAt < 0) return false;
    range = {afterBegin, afterBegin + endAt, beginAt, afterBegin + afterEnd};
    return true;
}

// decodeArmoredBody's codes from those of base64DecodeToStream.
std::int32_t bodyResult(std::int32_t decoded) { return decoded > 0 ? decoded : decoded == -2 ? -2 : -1; }

void storePositions(const BodyRange &range, std::int32_t *beginPos, std::int32_t *endPos) {
    if (beginPos) *beginPos = range.markerStart;
    if (endPos) *endPos = range.markerEnd;
}

}  // namespace

std::int32_t extractArmoredBody(char *data, std::int32_t len, const char *begin, const char *end) {
    BodyRange range{};
    if (!data || !findBody(data, len, begin, end, 0, range)) return 0;
    char group[kArmorLineLength];
    std::uint8_t decoded[kArmorLineLength / 4 * 3];
    std::int32_t groupLen = 0;
    std::int32_t out = 0;
    auto flushGroup = [&]() {
        std::int32_t n = base64Decode(group, groupLen, decoded);
        // The output never overtakes the text still to be read.
        std::memcpy(data + out, decoded, static_cast<std::size_t>(n));
        out += n;
        groupLen = 0;
    };
    for (std::int32_t i = range.bodyStart; i < range.bodyEnd; ++i) {
        if (isArmorSpace(data[i])) continue;
        group[groupLen++] = data[i];
        if (groupLen == kArmorLineLength) flushGroup();
    }
    if (groupLen > 0) flushGroup();
    wipeMemory(decoded, sizeof decoded);
    return out;
}

std::int32_t formatArmoredBlock(char *out, const char *header, const void *data, std::int32_t len,
                                const char *footer) {
    std::int32_t pos = 0;
    auto put = [&](const char *text, std::size_t n) {
        std::memcpy(out + pos, text, n);
        pos += static_cast<std::int32_t>(n);
    };
    if (header) put(header, std::strlen(header));
    auto bytes = static_cast<const std::uint8_t *>(data);
    constexpr std::int32_t kLineBytes = kArmorLineLength / 4 * 3;
    for (std::int32_t done = 0; bytes && done < len; done += kLineBytes) {
        if (done > 0) put("\r\n", 2);
        std::int32_t take = len - done < kLineBytes ? len - done : kLineBytes;
        pos += base64Encode(bytes + done, take, out + pos);
    }
    if (footer) put(footer, std::strlen(footer));
    out[pos] = '\0';
    return pos;
}

std::int32_t findArmorMarker(const char *data, std::int32_t len, const char *marker, int flags, std::int32_t *after) {
    if (!marker || !*marker) {
        if (after) *after = 0;
        return 0;
    }
    std::string_view text(marker);
    bool dashesAtStart = false;
    bool dashesAtEnd = false;
    const bool loose = (flags & kArmorLooseMarkers) != 0;
    if (loose) {
        while (!text.empty() && isMarkerFill(text.front(), true)) {
            dashesAtStart |= text.front() == '-';
            text.remove_prefix(1);
        }
        while (!text.empty() && isMarkerFill(text.back(), true)) {
            dashesAtEnd |= text.back() == '-';
            text.remove_suffix(1);
        }
    }
    std::string_view hay = viewOf(data, len);
    std::size_t found = hay.find(text);
    if (found == std::string_view::npos) return -1;
    auto start = static_cast<std::int32_t>(found);
    auto stop = static_cast<std::int32_t>(found + text.size());
    if (loose) {
        while (start > 0 && isMarkerFill(data[start - 1], dashesAtStart)) --start;
        while (stop < len && isMarkerFill(data[stop], dashesAtEnd)) ++stop;
    }
    if (after) *after = stop;
    return start;
}

std::int32_t decodeArmoredBody(const char *data, std::int32_t len, GenericFile &dest, const char *begin,
                               const char *end, int flags, std::int32_t *beginPos, std::int32_t *endPos) {
    BodyRange range{};
    if (!findBody(data, len, begin, end, flags, range)) return 0;
    storePositions(range, beginPos, endPos);
    return bodyResult(base64DecodeToStream(data + range.bodyStart, range.bodyEnd - range.bodyStart, dest, 0));
}

std::int32_t decodeArmoredBodyWithHeaders(const char *data, std::int32_t len, NameAndValueList &list,
                                          GenericFile &dest, const char *begin, const char *end, int flags,
                                          std::int32_t *beginPos, std::int32_t *endPos, char sep) {
    BodyRange range{};
    if (!findBody(data, len, begin, end, flags, range)) return 0;
    storePositions(range, beginPos, endPos);
    std::int32_t bodyStart = range.bodyStart;
    // The line break that ends the begin line is no header line.
    if (bodyStart < range.bodyEnd && data[bodyStart] == '\r') ++bodyStart;
    if (bodyStart < range.bodyEnd && data[bodyStart] == '\n') ++bodyStart;
    return bodyResult(decodeHeadersAndBody(data + bodyStart, range.bodyEnd - bodyStart, list, dest, sep,
                                           (flags & kArmorNoFolding) == 0));
}

std::int32_t decodeHeadersAndBody(const char *data, std::int32_t len, NameAndValueList &list, GenericFile &dest,
                                  char sep, bool allowFolding) {
    if (!data || len <= 0) return 0;
    std::int32_t headers = list.parse(data, len, sep, allowFolding);
    if (headers < 0 || headers > len) headers = 0;
    return base64DecodeToStream(data + headers, len - headers, dest, 0);
}

std::int32_t readArmoredObjectBody(std::int32_t decoded, MemFile &body, const ArmoredObjectReader &reader) {
    if (decoded <= 0) return decoded;
    if (body.Seek(0) != 0) return -3;
    int read = reader(body, decoded);
    return read > 0 ? read : -3;
}
