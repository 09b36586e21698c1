#include <cstring>
#include <memory>
#include <string>

#include "labasic/laconv/laconv.h"
#include "labasic/laexception.h"

namespace {

constexpr unsigned int BLOCK_OCTETS = 4096;

struct FileCloser {
    void operator()(FILE *file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// Closes the file and reports whether its buffered output reached it.
bool closeFile(FileHandle &file) { return std::fclose(file.release()) == 0; }

// An fopen mode: r, w or a, then at most three of '+', 'b', 't', 'x'.
bool isWriteMode(const char *mode) {
    const std::size_t n = std::strlen(mode);
    if (n == 0 || n > 4 || std::strchr("rwa", mode[0]) == nullptr) return false;
    return std::strspn(mode + 1, "+btx") == n - 1;
}

// Opens "name" for appending, or "name+mode" with the given mode;
// `modeGiven` tells which form the name had. Null when it cannot be opened.
FILE *openForWrite(const char *fileName, bool &modeGiven) {
    modeGiven = false;
    if (fileName == nullptr) return nullptr;
    std::string name(fileName);
    const std::size_t plus = name.find('+');
    if (plus == std::string::npos) return std::fopen(name.c_str(), "a");
    modeGiven = true;
    const std::string mode = name.substr(plus + 1);
    name.resize(plus);
    return isWriteMode(mode.c_str()) ? std::fopen(name.c_str(), mode.c_str()) : nullptr;
}

}  // namespace

void LaConv::readFile(FILE *file, unsigned int bound) {
    length = 0;
    if (std::feof(file)) return;
    LaOctMem block(BLOCK_OCTETS);
    auto append = [&](std::size_t wanted) {
        const std::size_t n = std::fread(block.getBuffer(), 1, wanted, file);
        if (n != 0) {
            std::memcpy(reserve(length, static_cast<unsigned int>(n)), block.getBuffer(), n);
            length += static_cast<unsigned int>(n);
        }
        return n == wanted;
    };
    unsigned int remaining = bound;
    bool full = true;
    while (full && !std::feof(file) && (bound == 0 || remaining > BLOCK_OCTETS - 1)) {
        full = append(BLOCK_OCTETS);
        remaining -= bound == 0 ? 0 : BLOCK_OCTETS;
    }
    if (bound != 0 && full && !std::feof(file) && remaining > 0) append(remaining);
}

void LaConv::readFile(const char *fileName, unsigned int bound) {
    FileHandle file(fileName == nullptr ? nullptr : std::fopen(fileName, "r"));
    if (!file)
        LA_THROW(LaAccessException, "Couldn't open file to read.",
                 "void LaConv::readFile(const char *fileName, unsigned int bound)");
    readFile(file.get(), bound);
}

void LaConv::readFile(FILE *file) { readFile(file, 0); }

void LaConv::readFile(const char *fileName) { readFile(fileName, 0); }

void LaConv::writeFile(FILE *file) const {
    if (length != 0 && std::fwrite(getData(), 1, length, file) != length)
        LA_THROW(LaAccessException, "Couldn't write to file.", "void LaConv::writeFile(FILE *file) const");
}

void LaConv::writeFile(const char *fileName) const {
    bool modeGiven;
    FileHandle file(openForWrite(fileName, modeGiven));
    if (!file) {
        if (modeGiven)
            LA_THROW(LaAccessException, "Coudn't open file.", "void LaConv::writeFile(const char *fileName) const");
        LA_THROW(LaAccessException, "Coudn't open file to write.",
                 "void LaConv::writeFile(const char *fileName) const");
    }
    writeFile(file.get());
    if (!closeFile(file))
        LA_THROW(LaAccessException, "Couldn't write to file.", "void LaConv::writeFile(const char *fileName) const");
}

void LaConv::print(FILE *file) const { writeFile(file); }

void LaConv::print(const char *fileName) const { writeFile(fileName); }

void LaConv::fprintTxt(FILE *file, const char *beginFrase, const char *endFrase, const char *format) const {
    bool written = true;
    if (beginFrase != nullptr) written &= std::fprintf(file, "%s", beginFrase) >= 0;
    const char *octetFormat = format != nullptr ? format : "0x%02x ";
    const LaOctet *octets = getData();
    for (unsigned int i = 0; i < length; ++i)
        written &= std::fprintf(file, octetFormat, static_cast<unsigned int>(octets[i])) >= 0;
    if (endFrase != nullptr) written &= std::fprintf(file, "%s", endFrase) >= 0;
    if (!written)
        LA_THROW(LaAccessException, "Couldn't write to file.",
                 "void LaConv::fprintTxt(FILE *file, const char *beginFrase, const char *endFrase, "
                 "const char *format) const");
}

void LaConv::fprintTxt(const char *fileName, const char *beginFrase, const char *endFrase,
                       const char *format) const {
    bool modeGiven;
    FileHandle file(openForWrite(fileName, modeGiven));
    if (!file) {
        if (modeGiven)
            LA_THROW(LaAccessException, "Coudn't open file.",
                     "void LaConv::fprintTxt(const char *fileName, const char *beginFrase, const char *endFrase, "
                     "const char *format) const");
        LA_THROW(LaAccessException, "Coudn't open file to write.",
                 "void LaConv::fprintTxt(const char *fileName, const char *beginFrase, const char *endFrase, "
                 "const char *format) const");
    }
    fprintTxt(file.get(), beginFrase, endFrase, format);
    if (!closeFile(file))
        LA_THROW(LaAccessException, "Couldn't write to file.",
                 "void LaConv::fprintTxt(const char *fileName, const char *beginFrase, const char *endFrase, "
                 "const char *format) const");
}
