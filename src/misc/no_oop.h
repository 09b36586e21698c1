#pragma once

// Small engine utilities: UTF-8 to UTF-16, directory trees, file sizes,
// blank trimming, the folding of Polish letters to ASCII and the text key of
// a digest in the local certificate database.

#include <cstddef>
#include <cstdint>
#include <string>

// UTF-16 of a UTF-8 text; invalid sequences become U+FFFD. An empty or null
// text gives an empty string.
std::u16string Utf8ToUnicode(const char *text);
std::u16string Utf8ToUnicode(const std::string &text);

// A PIN or password in UTF-16, as PKCS#12 takes it: converted as
// Utf8ToUnicode does into storage sized once for the text, so that no
// partial copy is left in freed memory, and wiped, the string's own inline
// buffer included, when the object goes.
class UnicodeSecret {
public:
    explicit UnicodeSecret(const std::string &utf8);
    ~UnicodeSecret() { wipe(); }
    UnicodeSecret(const UnicodeSecret &) = delete;
    UnicodeSecret &operator=(const UnicodeSecret &) = delete;

    const std::u16string &text() const noexcept { return text_; }
    // Zeroes the whole storage (its capacity) and empties the text.
    void wipe() noexcept;

private:
    std::u16string text_;
};

// Creates one directory for the process's user (mode 0700 under the umask);
// 0, or 1 on any failure (an existing directory included).
int createDirectoryWithAcl(const char *path);

// Makes every directory of the path exist (new ones through
// createDirectoryWithAcl when `withAcl`); 1 on success, 0 on failure.
int createDirectories(const char *path, bool withAcl);

// The low 32 bits of a file's size, or -1 when it cannot be opened for
// reading and writing.
std::int64_t getFileSize(const char *fileName);

// Removes leading and trailing spaces (only ' ') in place.
void trimSpaces(char *text);

// The plain ASCII letter of the second byte of a two-byte UTF-8 Polish
// letter whose first byte is `first`; any other byte unchanged.
unsigned char transliterateChar(unsigned char second, unsigned char first);

// Two characters per byte, high half first, half n written as '0' + n (so
// 10 to 15 become ":;<=>?"); no terminating zero. `outSize` must hold twice
// the digest length.
void digestToDbKey(char *out, std::size_t outSize, const std::uint8_t *digest, std::size_t digestLength);
