#pragma once

// An output file that removes itself unless its owner sets the removal mode
// to 0 once the output is complete.

#include <cstdint>
#include <string>

#include "libutils/src/file.h"

class SafeFile : public File {
public:
    static constexpr std::int32_t kKeep = 0;
    static constexpr std::int32_t kWipe = 1;    // overwritten, then deleted
    static constexpr std::int32_t kDelete = 2;

    SafeFile() = default;
    SafeFile(const char *path, std::int32_t mode) : removalMode(mode), path_(path ? path : "") {}
    ~SafeFile() override;

    // True on success; the path is remembered.
    bool open(const char *path, const char *mode);
    bool close();
    // Writes size * count bytes at once: the count, or -1.
    std::int32_t write(const void *buffer, std::int32_t size, std::int32_t count);

    std::int32_t removalMode = kKeep;

private:
    std::string path_;
};
