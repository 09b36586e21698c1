/*
 * Independent helpers for converting UTF-8 to UTF-16, making directories, reading a file's size
 * and editing text bytes in buffers. Both Utf8ToUnicode forms and UnicodeSecret convert through
 * appendUnicode, and createDirectories can make its levels through createDirectoryWithAcl. Success
 * is reported differently from one helper to the next, so each result needs its own test.
 */
#include "src/misc/no_oop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "labasic/lasecure.h"
#include "libutils/src/utfcodec.h"
#include "libutils/src/vidid.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr std::size_t kFullPathMax = 256;

// Appends the UTF-16 of `n` bytes of UTF-8 to `out`; at most one unit per byte.
void appendUnicode(const char *text, std::size_t n, std::u16string &out) {
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(text);
    for (std::size_t i = 0; i < n;) {
        const std::size_t start = i;
        const std::int32_t cp = utf8NextCodePoint(bytes, n, i);
        if (cp < 0) {
            out.push_back(kReplacement);
            i = start + 1;
        } else if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600, which gives the pair 0xD83D 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    if (n > 0 && out.empty()) throw std::runtime_error("Utf8ToUnicode: conversion UTF8 to UNICODE error");
}

}  // namespace

std::u16string Utf8ToUnicode(const char *text) {
    std::u16string out;
    if (text) appendUnicode(text, std::strlen(text), out);
    return out;
}

std::u16string Utf8ToUnicode(const std::string &text) { return Utf8ToUnicode(text.c_str()); }

UnicodeSecret::UnicodeSecret(const std::string &utf8) {
    const std::size_t n = std::strlen(utf8.c_str());
    // Room for the longest result up front keeps the string from reallocating, which would leave
    // parts of the secret in freed memory.
    text_.reserve(n);
    appendUnicode(utf8.c_str(), n, text_);
}

void UnicodeSecret::wipe() noexcept { laSecureWipe(text_); }

int createDirectoryWithAcl(const char *path) {
    // The owner's only; the umask may narrow it further.
    return path && ::mkdir(path, 0700) == 0 ? 0 : 1;
}

// Returns 1 for success and 0 for failure, the reverse of createDirectoryWithAcl.
int createDirectories(const char *path, bool withAcl) {
    if (!path || !*path) return 0;
    std::error_code error;
    const std::string full = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error || full.size() >= kFullPathMax || full.find('/') == std::string::npos) return 0;
    struct stat st {};
    // A directory another thread or process made meanwhile counts as made.
    const auto make = [withAcl, &st](const std::string &dir) {
        if (withAcl ? createDirectoryWithAcl(dir.c_str()) == 0 : ::mkdir(dir.c_str(), 0777) == 0) return true;
        return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    // The search starts after the root slash: for /a/b/c it tests or makes /a, then /a/b, and the
    // last level follows below.
    for (std::size_t slash = full.find('/', 1); slash != std::string::npos; slash = full.find('/', slash + 1)) {
        const std::string prefix = full.substr(0, slash);
        if (::stat(prefix.c_str(), &st) != 0 && !make(prefix)) return 0;
    }
    if (::stat(full.c_str(), &st) == 0) return 1;
    return make(full) ? 1 : 0;
}

// Opens the file for writing too, so one the process may not write gives -1; the size comes back
// modulo 2^32.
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
    // Source and target may overlap, hence memmove. For two spaces, ab and one space, start is 2
    // and end 4; a text of spaces only has both equal and becomes empty.
    std::memmove(text, text + start, end - start);
    text[end - start] = '\0';
}

// `second` is the second byte of a two-byte UTF-8 letter. `first` matters for 132 alone, which
// ends both ń (197 132) and Ą (196 132).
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
        // Each half byte is added to the character 0, so 10 to 15 give the characters from : to ?
        // and not letters: 0x3C becomes 3<. No closing zero is written.
        out[2 * i] = static_cast<char>('0' + (digest[i] >> 4));
        out[2 * i + 1] = static_cast<char>('0' + (digest[i] & 0x0F));
    }
}
