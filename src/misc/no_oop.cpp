#include "src/misc/no_oop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "libutils/src/vidid.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr std::size_t kFullPathMax = 256;

// The code point of the sequence at `p` (at most `left` bytes) and its
// length; 0 length for an invalid, overlong or surrogate sequence.
char32_t decodeUtf8(const unsigned char *p, std::size_t left, std::size_t &length) {
    length = 0;
    const unsigned char b = p[0];
    std::size_t n;
    char32_t cp;
    char32_t minimum;
    if (b < 0x80) {
        length = 1;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, cp = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (left < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    length = n;
    return cp;
}

}  // namespace

std::u16string Utf8ToUnicode(const char *text) {
    std::u16string out;
    if (!text || !*text) return out;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    std::size_t left = std::strlen(text);
    while (left > 0) {
        std::size_t length = 0;
        const char32_t cp = decodeUtf8(p, left, length);
        if (length == 0) {
            out.push_back(kReplacement);
            length = 1;
        } else if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        p += length;
        left -= length;
    }
    if (out.empty()) throw std::runtime_error("Utf8ToUnicode: conversion UTF8 to UNICODE error");
    return out;
}

std::u16string Utf8ToUnicode(const std::string &text) { return Utf8ToUnicode(text.c_str()); }

int createDirectoryWithAcl(const char *path) {
    if (!path || ::mkdir(path, 0700) != 0) return 1;
    // Read and write for every local user, as a shared folder of the product.
    return ::chmod(path, S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO) == 0 ? 0 : 1;
}

int createDirectories(const char *path, bool withAcl) {
    if (!path || !*path) return 0;
    std::error_code error;
    const std::string full = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error || full.size() >= kFullPathMax || full.find('/') == std::string::npos) return 0;
    const auto make = [withAcl](const std::string &dir) {
        return withAcl ? createDirectoryWithAcl(dir.c_str()) == 0 : ::mkdir(dir.c_str(), 0777) == 0;
    };
    struct stat st {};
    for (std::size_t slash = full.find('/', 1); slash != std::string::npos; slash = full.find('/', slash + 1)) {
        const std::string prefix = full.substr(0, slash);
        if (::stat(prefix.c_str(), &st) != 0 && !make(prefix)) return 0;
    }
    if (::stat(full.c_str(), &st) == 0) return 1;
    return make(full) ? 1 : 0;
}

std::int64_t getFileSize(const char *fileName) {
    const int fd = fileName ? ::open(fileName, O_RDWR | O_CLOEXEC) : -1;
    if (fd < 0) return -1;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    return ok ? static_cast<std::int64_t>(static_cast<std::uint64_t>(st.st_size) & 0xFFFFFFFFu) : -1;
}

void trimSpaces(char *text) {
    if (!text) return;
    std::size_t start = 0;
    while (text[start] == ' ') ++start;
    std::size_t end = std::strlen(text);
    while (end > start && text[end - 1] == ' ') --end;
    std::memmove(text, text + start, end - start);
    text[end - start] = '\0';
}

unsigned char transliterateChar(unsigned char second, unsigned char first) {
    switch (second) {
    case 129: return 'L';
    case 130: return 'l';
    case 131: return 'N';
    case 132: return first == 197 ? 'n' : 'A';
    case 133: return 'a';
    case 134: return 'C';
    case 135: return 'c';
    case 147: return 'O';
    case 152: return 'E';
    case 153: return 'e';
    case 154: return 'S';
    case 155: return 's';
    case 179: return 'o';
    case 185:
    case 187: return 'Z';
    case 186:
    case 188: return 'z';
    default: return second;
    }
}

void digestToDbKey(char *out, std::size_t outSize, const std::uint8_t *digest, std::size_t digestLength) {
    if (!out || outSize < 2 * digestLength) vididAssertFailed("outSize >= 2 * digestLength", "src/misc/no_oop", __LINE__);
    for (std::size_t i = 0; i < digestLength; ++i) {
        out[2 * i] = static_cast<char>('0' + (digest[i] >> 4));
        out[2 * i + 1] = static_cast<char>('0' + (digest[i] & 0x0F));
    }
}
