#pragma once

// Overwriting placeholders in a message already written: values known only
// at the end of a message (the device's initialisation vector and encrypted
// keys) are written as placeholders of their final length and replaced here.

#include <cstdint>
#include <vector>

class GenericFile;

// One placeholder and its real bytes, both `length` bytes long and owned by
// the caller, who wipes and frees them.
struct PlaceholderReplacement {
    const std::uint8_t *placeholder = nullptr;
    const std::uint8_t *replacement = nullptr;
    std::int32_t length = 0;
    bool done = false;
};

// Finds the first occurrence of each entry not yet done in the bytes [start,
// end) of `out` and overwrites it with the replacement; two entries with the
// same placeholder take consecutive occurrences. With `base64` the range is
// Base64 text (line breaks anywhere, TAB, LF and CR skipped), searched after
// decoding and written back in its own line layout. The range is searched in
// overlapping windows of about twice the longest placeholder plus 2 KiB,
// and is cut at the end of the file. An entry of length 0 is never found.
// True when every entry is done; false also for an undecodable window or a
// failed read or write (windows already written stay written).
bool replacePlaceholdersInOutput(GenericFile *out, std::vector<PlaceholderReplacement> &entries,
                                 std::int32_t start, std::int32_t end, bool base64);
