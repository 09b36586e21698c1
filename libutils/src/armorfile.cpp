#include "libutils/src/armorfile.h"

#include <cstdio>
#include <cstring>

#include "libutils/src/b64file.h"
#include "libutils/src/file.h"

namespace {

constexpr std::int32_t kArmorLineLength = 64;

// The standard output as a write-only stream; never flushed or closed here.
class StdoutStream : public GenericFile {
public:
    std::int16_t Read(std::int32_t, void *, std::int32_t *got) override {
        if (got) *got = 0;
        return -1;
    }
    std::int16_t Write(std::int32_t len, const void *buf) override {
        if (len <= 0) return 0;
        return std::fwrite(buf, 1, static_cast<std::size_t>(len), stdout) == static_cast<std::size_t>(len) ? 0 : -1;
    }
    std::int16_t Seek(std::int32_t) override { return -1; }
    std::int32_t Tell() override { return -1; }
    std::int32_t GetSize() override { return -1; }
};

bool writeText(GenericFile &out, const char *text) {
    if (!text || !*text) return true;
    return out.Write(static_cast<std::int32_t>(std::strlen(text)), text) == 0;
}

std::int16_t writeArmoredTo(GenericFile &out, const ArmoredBodyWriter &writer, const char *header,
                            const char *footer) {
    if (!writeText(out, header)) return -2;
    Base64File base64(&out, kArmorLineLength, 0);
    if (writer(base64) <= 0 || base64.Flush() != 0) return -2;
    if (!writeText(out, footer)) return -2;
    return 1;
}

}  // namespace

std::int16_t writeArmoredBody(const char *path, const ArmoredBodyWriter &writer, const char *header,
                              const char *footer, bool append) {
    if (!path) {
        StdoutStream out;
        return writeArmoredTo(out, writer, header, footer);
    }
    File file(false);
    if (file.Open(path, append ? "ab" : "wb") != 0) return -1;
    std::int16_t result = writeArmoredTo(file, writer, header, footer);
    if (file.Close() != 0 && result == 1) result = -2;
    return result;
}

std::int16_t writeArmoredFile(const char *path, const void *data, std::int32_t len, const char *header,
                              const char *footer, bool append) {
    return writeArmoredBody(
        path,
        [&](GenericFile &out) {
            if (len <= 0) return 1;
            return out.Write(len, data) == 0 ? 1 : -1;
        },
        header, footer, append);
}

std::int32_t readArmoredFile(const char *path, GenericFile &dest, const char *begin, const char *end, int flags,
                             std::int32_t *beginPos, std::int32_t *endPos) {
    File file(false);
    if (!path || file.Open(path, "rb") != 0) return -6;
    if (flags & kArmorMime) throw VididException("Niezaimplementowane wczytywanie plików w formacie MIME");
    MemFile text;
    std::int32_t copied = 0;
    if (file.CopyTo(text, -1, &copied) != 0) return -4;
    std::int32_t size = text.GetSize();
    const char *data = size > 0 ? reinterpret_cast<const char *>(text.GetPointer(0)) : "";
    std::int32_t decoded = decodeArmoredBody(data, size, dest, begin, end, flags, beginPos, endPos);
    return decoded > 0 ? 1 : decoded;
}

std::int32_t readArmoredFileToBuffer(const char *path, std::uint8_t *out, std::int32_t *outLen, const char *begin,
                                     const char *end, int flags, std::int32_t *beginPos, std::int32_t *endPos) {
    MemFile body;
    std::int32_t result = readArmoredFile(path, body, begin, end, flags, beginPos, endPos);
    if (result != 1) return result;
    std::int32_t size = body.GetSize();
    if (!outLen) return -5;
    if (!out) {
        *outLen = size;
        return 1;
    }
    if (*outLen < size) {
        *outLen = size;
        return -5;
    }
    if (size > 0) std::memcpy(out, body.GetPointer(0), static_cast<std::size_t>(size));
    *outLen = size;
    return 1;
}

std::int32_t readArmoredFileWith(const char *path, const ArmoredObjectReader &reader, const char *begin,
                                 const char *end, int flags, std::int32_t *beginPos, std::int32_t *endPos) {
    MemFile body;
    std::int32_t result = readArmoredFile(path, body, begin, end, flags, beginPos, endPos);
    if (result != 1) return result;
    return readArmoredObjectBody(body.GetSize(), body, reader) > 0 ? 1 : -3;
}
