#include "version/fileversion.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace orvalis::platform {

namespace {

// Bounds on what an ELF file may make us read.
constexpr std::uint32_t kMaxSections = 4096;
constexpr std::uint64_t kMaxNoteSection = 1 << 20;

bool readAt(std::ifstream &in, std::uint64_t offset, void *out, std::size_t length) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    return in.read(static_cast<char *>(out), static_cast<std::streamsize>(length)) && in.gcount() == static_cast<std::streamsize>(length);
}

// The version note among the notes of one section.
bool findInNotes(const std::vector<std::uint8_t> &notes, FixedFileInfo &out) {
    const auto align4 = [](std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; };
    for (std::uint64_t at = 0; at + 12 <= notes.size();) {
        std::uint32_t header[3];
        std::memcpy(header, notes.data() + at, sizeof header);
        const std::uint64_t name = at + 12;
        const std::uint64_t desc = name + align4(header[0]);
        const std::uint64_t next = desc + align4(header[1]);
        if (next > notes.size()) return false;
        if (header[0] == 8 && header[2] == 1 && std::memcmp(notes.data() + name, "Orvalis", 8) == 0 &&
            header[1] >= sizeof(FixedFileInfo)) {
            FixedFileInfo info;
            std::memcpy(&info, notes.data() + desc, sizeof info);
            if (info.signature == kFixedFileInfoSignature) {
                out = info;
                return true;
            }
        }
        at = next;
    }
    return false;
}

}  // namespace

bool readFileVersionInfo(const std::string &path, FixedFileInfo &out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    Elf64_Ehdr header;
    if (!readAt(in, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum > kMaxSections)
        return false;
    for (std::uint32_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        if (!readAt(in, header.e_shoff + std::uint64_t{i} * sizeof section, &section, sizeof section)) return false;
        if (section.sh_type != SHT_NOTE || section.sh_size > kMaxNoteSection) continue;
        std::vector<std::uint8_t> notes(section.sh_size);
        if (!readAt(in, section.sh_offset, notes.data(), notes.size())) continue;
        if (findInNotes(notes, out)) return true;
    }
    return false;
}

}  // namespace orvalis::platform
