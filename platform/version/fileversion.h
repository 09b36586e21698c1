#pragma once

// The version of one of our files: a note our builds put into the ELF file,
// shaped as the fixed part of a version resource (signature 0xFEEF04BD, the
// file version's most and least significant 32 bits).

#include <cstdint>
#include <string>

namespace orvalis::platform {

inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

struct FixedFileInfo {
    std::uint32_t signature = 0;
    std::uint32_t structVersion = 0;
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
};

// The note's layout: its header, its name "Orvalis" (type 1) and the record.
struct VersionNote {
    std::uint32_t nameSize;
    std::uint32_t descSize;
    std::uint32_t type;
    char name[8];
    FixedFileInfo info;
};

// The version note of the ELF file at `path`; false when the file is not an
// ELF file of this machine's class and byte order, or carries no such note
// with the signature.
bool readFileVersionInfo(const std::string &path, FixedFileInfo &out);

}  // namespace orvalis::platform

// Puts the version a.b.c.d into the file being built (once per file).
#define ORVALIS_VERSION_NOTE(a, b, c, d)                                                                     \
    extern "C" __attribute__((section(".note.orvalis.version"), used, aligned(4)))                          \
    const orvalis::platform::VersionNote orvalisVersionNote = {                                             \
        8, sizeof(orvalis::platform::FixedFileInfo), 1, "Orvalis",                                          \
        {orvalis::platform::kFixedFileInfoSignature, 0x10000, ((a) << 16) | (b), ((c) << 16) | (d)}}
