#include "codepage/codepage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace orvalis::platform {

namespace {

constexpr const char *kDefaultCodePage = "CP1250";
constexpr const char *kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

std::mutex codePageMutex;
std::string chosenCodePage;

// An iconv descriptor, closed on destruction.
class Converter {
public:
    Converter(const std::string &to, const std::string &from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all input; an unconvertible sequence of `unit` input bytes is
    // skipped and `replacement` emitted in its place. Output beyond `outLen`
    // bytes is counted, not stored. Returns the output size in bytes.
    std::int64_t run(const char *in, std::size_t inLen, char *out, std::size_t outLen, std::size_t unit,
                     const char *replacement, std::size_t replacementLen) {
        std::int64_t total = 0;
        char scratch[256];
        bool outFull = out == nullptr;
        auto *src = const_cast<char *>(in);
        std::size_t srcLeft = inLen;
        while (srcLeft > 0) {
            char *dst = outFull ? scratch : out + total;
            std::size_t dstLeft = outFull ? sizeof scratch : outLen - static_cast<std::size_t>(total);
            const std::size_t before = dstLeft;
            const std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            total += static_cast<std::int64_t>(before - dstLeft);
            if (r != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) {
                // Once the caller's buffer is full, the rest is only counted.
                outFull = true;
                continue;
            }
            if (errno != EILSEQ && errno != EINVAL) return -1;
            const std::size_t skip = srcLeft < unit ? srcLeft : unit;
            src += skip;
            srcLeft -= skip;
            if (!outFull && static_cast<std::size_t>(total) + replacementLen <= outLen)
                std::memcpy(out + total, replacement, replacementLen);
            else
                outFull = true;
            total += static_cast<std::int64_t>(replacementLen);
        }
        // Flush any shift state.
        char *dst = scratch;
        std::size_t dstLeft = sizeof scratch;
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        return total + static_cast<std::int64_t>(sizeof scratch - dstLeft);
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string ansiCodePage() {
    std::lock_guard<std::mutex> lock(codePageMutex);
    if (!chosenCodePage.empty()) return chosenCodePage;
    const char *fromEnv = std::getenv("ORVALIS_ANSI_CODEPAGE");
    return fromEnv && *fromEnv ? fromEnv : kDefaultCodePage;
}

void setAnsiCodePage(const std::string &iconvName) {
    std::lock_guard<std::mutex> lock(codePageMutex);
    chosenCodePage = iconvName;
}

std::int64_t ansiToUtf16(const char *text, std::size_t len, char16_t *out, std::size_t outCount) {
    Converter converter(kUtf16, ansiCodePage());
    if (!converter.ok()) return -1;
    const char16_t replacement = u'\uFFFD';
    const std::int64_t bytes =
        converter.run(text, len, reinterpret_cast<char *>(out), outCount * sizeof(char16_t), 1,
                      reinterpret_cast<const char *>(&replacement), sizeof replacement);
    return bytes < 0 ? -1 : bytes / static_cast<std::int64_t>(sizeof(char16_t));
}

std::int64_t utf16ToAnsi(const char16_t *units, std::size_t count, char *out, std::size_t outLen) {
    Converter converter(ansiCodePage(), kUtf16);
    if (!converter.ok()) return -1;
    return converter.run(reinterpret_cast<const char *>(units), count * sizeof(char16_t), out, outLen,
                         sizeof(char16_t), "?", 1);
}

}  // namespace orvalis::platform
