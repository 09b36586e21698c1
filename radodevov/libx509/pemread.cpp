#include "libx509/pemread.h"

#include <string_view>

#include "libasn/asnbase.h"
#include "libutils/src/b64file.h"

namespace {

constexpr std::int32_t kPemLineLength = 64;

}  // namespace

int readDerOrPem(GenericFile &in, int maxLength, std::uint8_t readFlags, const char *beginMarker,
                 const char *endMarker, const GenericObjectRead &read) {
    const std::int32_t start = in.Tell();
    const int der = read(in, maxLength, readFlags);
    if (der != 0 || start < 0) return der;
    if (in.Seek(start) != 0) return EASN_FILE;

    MemFile text;
    std::int32_t copied = 0;
    const std::int16_t c = in.CopyTo(text, maxLength < 0 ? -1 : maxLength, &copied);
    if (c == -2) return 0;
    if (c != 0) return EASN_FILE;
    if (copied <= 0) return 0;

    // The whole copy is searched: octets before the block may be anything.
    const std::string_view all(reinterpret_cast<const char *>(text.GetPointer(0)), static_cast<std::size_t>(copied));
    const std::string_view begin(beginMarker);
    const std::string_view end(endMarker);
    const std::size_t beginAt = all.find(begin);
    if (beginAt == std::string_view::npos) return 0;
    const std::size_t bodyAt = beginAt + begin.size();
    const std::size_t endAt = all.find(end, bodyAt);
    if (endAt == std::string_view::npos || endAt == bodyAt) return 0;

    const auto bodyLength = static_cast<std::int32_t>(endAt - bodyAt);
    if (text.Seek(static_cast<std::int32_t>(bodyAt)) != 0) return 0;
    Base64File body(&text, kPemLineLength, bodyLength);
    if (read(body, bodyLength, 0) <= 0) return 0;

    const auto consumed = static_cast<std::int32_t>(endAt + end.size());
    if (in.Seek(start + consumed) != 0) return EASN_FILE;
    return consumed;
}
