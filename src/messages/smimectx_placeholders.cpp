#include "src/messages/smimectx_placeholders.h"

#include <algorithm>
#include <functional>
#include <string>

#include "libutils/src/memfile.h"
#include "src/messages/base64codec.h"
#include "src/messages/mimecodes.h"

namespace {
constexpr const char kVididUnit[] = "src/api/smimectx";

// Distance between the starts of consecutive windows, in characters.
constexpr std::int64_t kStep = 1024;

bool isWhite(std::uint8_t c) { return c == '\t' || c == '\n' || c == '\r'; }

// One window: its bytes as read and, in Base64 mode, its characters without
// TAB, LF and CR. Windows are counted in characters (every byte in raw mode),
// so in Base64 mode they start and end on quartets of the text.
struct Window {
    std::vector<std::uint8_t> buf;
    std::string clean;
    std::int64_t characters = 0;
    std::int64_t next = -1;  // file offset of the character kStep of the window
};

// Reads up to `size` characters from `pos`, stopping at `end` or at the end
// of the file. False when the file cannot be read.
bool readWindow(GenericFile *out, std::int64_t pos, std::int64_t end, std::int64_t size, bool base64,
                Window &window) {
    window.buf.clear();
    window.clean.clear();
    window.characters = 0;
    window.next = -1;
    if (out->Seek(static_cast<std::int32_t>(pos)) != 0) return false;
    std::vector<std::uint8_t> chunk;
    for (std::int64_t p = pos; window.characters < size && p < end;) {
        chunk.resize(static_cast<std::size_t>(std::min(size - window.characters, end - p)));
        std::int32_t got = 0;
        if (out->Read(static_cast<std::int32_t>(chunk.size()), chunk.data(), &got) != 0 || got < 0 ||
            got > static_cast<std::int32_t>(chunk.size()))
            return false;
        if (got == 0) break;
        for (std::int32_t i = 0; i < got && window.characters < size; ++i) {
            const std::uint8_t c = chunk[i];
            window.buf.push_back(c);
            if (base64 && isWhite(c)) continue;
            if (window.characters == kStep) window.next = p + i;
            if (base64) window.clean.push_back(static_cast<char>(c));
            ++window.characters;
        }
        p += got;
    }
    return true;
}

std::string contentsOf(MemFile &file) {
    const std::int32_t size = file.GetSize();
    return size > 0 ? std::string(reinterpret_cast<const char *>(file.GetPointer(0)), size) : std::string();
}

// Base64 text without white space to bytes; false when it is no Base64.
bool decodeText(std::string &text, std::string &bytes) {
    MemFile in(text.data(), static_cast<std::int32_t>(text.size()), false);
    MemFile result;
    DecodeBase64 decoder;
    if (decoder.decode(&in, true, &result) != MIME_OK) return false;
    bytes = contentsOf(result);
    return true;
}

// Bytes to Base64 text without white space.
bool encodeText(std::string &bytes, std::string &text) {
    MemFile in(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
    MemFile result;
    EncodeBase64 encoder;
    if (encoder.encode(&in, true, &result) != MIME_OK) return false;
    text.clear();
    for (const char c : contentsOf(result))
        if (!isWhite(static_cast<std::uint8_t>(c))) text.push_back(c);
    return true;
}

// Overwrites in `data` the first occurrence of each placeholder not yet done.
bool replaceIn(std::string &data, std::vector<PlaceholderReplacement> &entries) {
    bool changed = false;
    for (PlaceholderReplacement &entry : entries) {
        if (entry.done || entry.length <= 0 || static_cast<std::size_t>(entry.length) > data.size()) continue;
        const char *pattern = reinterpret_cast<const char *>(entry.placeholder);
        const auto found = std::search(data.begin(), data.end(),
                                       std::boyer_moore_horspool_searcher(pattern, pattern + entry.length));
        if (found == data.end()) continue;
        std::copy(entry.replacement, entry.replacement + entry.length, found);
        entry.done = true;
        changed = true;
    }
    return changed;
}

bool allDone(const std::vector<PlaceholderReplacement> &entries) {
    return std::all_of(entries.begin(), entries.end(), [](const PlaceholderReplacement &e) { return e.done; });
}

}  // namespace

bool replacePlaceholdersInOutput(GenericFile *out, std::vector<PlaceholderReplacement> &entries, std::int32_t start,
                                 std::int32_t end, bool base64) {
    if (out == nullptr) vididAssertFailed("out != NULL", kVididUnit, __LINE__);
    std::int64_t longest = 0;
    for (const PlaceholderReplacement &entry : entries) longest = std::max<std::int64_t>(longest, entry.length);
    if (longest == 0 || start < 0) return allDone(entries);
    const std::int64_t size = (longest + 1027) / 4 * 8;

    Window window;
    std::int64_t pos = start;
    while (pos < end && !allDone(entries)) {
        if (!readWindow(out, pos, end, size, base64, window)) return false;
        std::string data;
        if (base64) {
            if (!decodeText(window.clean, data)) return false;
        } else {
            data.assign(window.buf.begin(), window.buf.end());
        }
        if (replaceIn(data, entries)) {
            std::vector<std::uint8_t> &buf = window.buf;
            if (base64) {
                std::string againBase64WithoutWhiteChars;
                if (!encodeText(data, againBase64WithoutWhiteChars)) return false;
                const long withoutWhiteCharsLen = static_cast<long>(window.clean.size());
                if (withoutWhiteCharsLen != static_cast<long>(againBase64WithoutWhiteChars.length()))
                    vididAssertFailed(
                        "withoutWhiteCharsLen == static_cast<long>(againBase64WithoutWhiteChars.length())",
                        kVididUnit, __LINE__);
                std::size_t next = 0;
                for (std::uint8_t &c : buf)
                    if (!isWhite(c)) c = static_cast<std::uint8_t>(againBase64WithoutWhiteChars[next++]);
            } else {
                std::copy(data.begin(), data.end(), buf.begin());
            }
            if (out->Seek(static_cast<std::int32_t>(pos)) != 0 ||
                out->Write(static_cast<std::int32_t>(buf.size()), buf.data()) != 0)
                return false;
        }
        if (window.characters < size) break;
        pos = window.next;
    }
    return allDone(entries);
}
