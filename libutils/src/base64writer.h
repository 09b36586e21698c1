#pragma once

// Base64 text writer shared by the encoding functions and the Base64 filter:
// cuts the text into lines of `lineLen` characters (0: one unbroken line),
// each followed by CR LF, except that a final padded group is never followed
// by CR LF. The text is collected in a wiped buffer of 3202 bytes and
// written to the destination whenever more than 3195 bytes wait.

#include <cstdint>

#include "libutils/src/memfile.h"

class Base64LineWriter {
public:
    Base64LineWriter(GenericFile &dest, std::int32_t lineLen, std::int32_t linePos = 0);
    ~Base64LineWriter();
    Base64LineWriter(const Base64LineWriter &) = delete;
    Base64LineWriter &operator=(const Base64LineWriter &) = delete;

    // Encodes `n` bytes, a multiple of 3. False when writing failed.
    bool putGroups(const std::uint8_t *data, std::size_t n);
    // Encodes the last 1 or 2 bytes as a padded group.
    bool putFinal(const std::uint8_t *data, int n);
    // Writes what is buffered.
    bool flush();

    // Base64 characters produced so far (line breaks not counted).
    std::int64_t characters() const { return characters_; }
    // Characters on the current line.
    std::int32_t linePosition() const { return linePos_; }

private:
    bool put(char c);
    bool putGroup(const char *group, bool breakAfter);

    static constexpr std::int32_t kBufferSize = 3202;
    static constexpr std::int32_t kFlushAbove = 3195;

    GenericFile &dest_;
    std::int32_t lineLen_;
    std::int32_t linePos_;
    std::int64_t characters_ = 0;
    char text_[kBufferSize];
    std::int32_t used_ = 0;
    ZeroizedMemFile wipe_{text_, kBufferSize};
};
