#pragma once

#include <cstdint>

#include "libutils/src/memfile.h"

// A stream in front of `binFile` (not owned): bytes written reach it as Base64
// text in lines of `lineLen` characters ended by CR LF; bytes read are decoded
// from its Base64 text, reading at most `encodedLimit` characters (0: no
// limit) and never more than the groups the requested bytes need. Used either
// for writing or for reading, not both.
class Base64File : public GenericFile {
public:
    explicit Base64File(GenericFile *binFile, std::int32_t lineLen = 64, std::int32_t encodedLimit = 0);
    ~Base64File() override;
    Base64File &operator=(const Base64File &) = delete;

    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override;
    std::int16_t Write(std::int32_t len, const void *buf) override;
    // Writes the pending one or two bytes as a padded group; call once after
    // the last Write.
    std::int16_t Flush();
    // Restarts decoding at the start of the text and skips `pos` bytes.
    std::int16_t Seek(std::int32_t pos) override;
    std::int32_t Tell() override { return decodedPos; }
    // The decoded length, found by decoding the rest of the text once.
    std::int32_t GetSize() override;

private:
    // A reader continuing from the same state, for GetSize.
    Base64File(const Base64File &other);
    void resetDecoding();

    GenericFile *binFile;
    char carry[3] = {};
    int carryCount = 0;
    std::uint8_t pending[3] = {};
    int pendingCount = 0;
    std::int32_t lineLen;
    std::int32_t linePos = 0;
    std::int32_t startPos;
    std::int32_t decodedPos = 0;
    std::int32_t decodedSize = -1;
    std::int32_t encodedLimit;
    std::int64_t encodedCount = 0;
    bool writing = false;
};
