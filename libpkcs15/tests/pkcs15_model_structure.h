#pragma once

// A new PKCS#15 application written by SCPkcs15Card onto a card model
// through its own driver: the card's files read back through the driver
// and decoded by the Python reader.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libpkcs15/scpkcs15card.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_filehdr.h"
#include "pkcs15test.h"

namespace pkcs15test {

// The contents of the transparent file at `path` (empty for a file of
// size 0), or none when the card cannot select or read it.
inline std::optional<Bytes> cardFile(SCCard &card, const std::vector<std::uint16_t> &path)
{
    SCFileHeader *header = nullptr;
    if (card.SelectFileByPath(path.data(), static_cast<std::uint16_t>(path.size()), &header) != SC_OK)
        return std::nullopt;
    const bool directory = header != nullptr && header->GetFileType() == SC_FILE_TYPE_DIRECTORY;
    const bool empty = header != nullptr && header->GetFileSize() == 0;
    ReleaseHeader(header);
    if (directory)
        return std::nullopt;
    if (empty)
        return Bytes{};
    Bytes content(8192);
    const ScStatus n = card.ReadWholeFile(content.data(), size32(content));
    if (n < 0)
        return std::nullopt;
    content.resize(static_cast<std::size_t>(n));
    return content;
}

// The DER elements of a file's records up to its 00 or FF padding.
inline std::vector<Bytes> derRecords(const Bytes &content)
{
    std::vector<Bytes> out;
    std::size_t at = 0;
    while (at + 2 <= content.size() && content[at] != 0x00 && content[at] != 0xFF) {
        std::size_t length = content[at + 1];
        std::size_t header = 2;
        if (length & 0x80) {
            const std::size_t n = length & 0x7F;
            length = 0;
            for (std::size_t i = 0; i < n && at + 2 + i < content.size(); ++i)
                length = (length << 8) | content[at + 2 + i];
            header += n;
        }
        if (at + header + length > content.size())
            break;
        out.emplace_back(content.begin() + static_cast<std::ptrdiff_t>(at),
                         content.begin() + static_cast<std::ptrdiff_t>(at + header + length));
        at += header + length;
    }
    return out;
}

// Each record of a file decoded as `type`.
inline std::vector<nlohmann::json> decodedRecords(const Bytes &content, const std::string &type)
{
    std::vector<nlohmann::json> out;
    for (const Bytes &record : derRecords(content))
        out.push_back(pyDecode(type, record));
    return out;
}

// A path written as hex ("3f005015") as file ids.
inline std::vector<std::uint16_t> pathIds(const std::string &hex)
{
    const Bytes bytes = fromHex(hex);
    std::vector<std::uint16_t> ids;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        ids.push_back(static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]));
    return ids;
}

}  // namespace pkcs15test
