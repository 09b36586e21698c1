#include "libutils/src/base64writer.h"

#include "libutils/src/base64core.h"

Base64LineWriter::Base64LineWriter(GenericFile &dest, std::int32_t lineLen, std::int32_t linePos)
    : dest_(dest), lineLen_(lineLen > 0 ? lineLen : 0), linePos_(linePos) {}

Base64LineWriter::~Base64LineWriter() = default;

bool Base64LineWriter::flush() {
    if (used_ == 0) return true;
    const bool ok = dest_.Write(used_, text_) == 0;
    used_ = 0;
    return ok;
}

bool Base64LineWriter::put(char c) {
    if (used_ == kBufferSize && !flush()) return false;
    text_[used_++] = c;
    return true;
}

bool Base64LineWriter::putGroup(const char *group, bool breakAfter) {
    for (int i = 0; i < 4; ++i) {
        if (!put(group[i])) return false;
        ++characters_;
        if (lineLen_ && ++linePos_ == lineLen_) {
            linePos_ = 0;
            if ((i < 3 || breakAfter) && !(put('\r') && put('\n'))) return false;
        }
    }
    return used_ <= kFlushAbove || flush();
}

bool Base64LineWriter::putGroups(const std::uint8_t *data, std::size_t n) {
    char group[4];
    for (std::size_t i = 0; i + 3 <= n; i += 3) {
        base64core::encodeGroup(data + i, 3, group);
        if (!putGroup(group, true)) return false;
    }
    return true;
}

bool Base64LineWriter::putFinal(const std::uint8_t *data, int n) {
    char group[4];
    base64core::encodeGroup(data, n, group);
    return putGroup(group, false);
}
