/*
 * Builds two reads on the connection's buffer: an FTP reply, parsed from the lines of readLine,
 * and a raw stream, copied block by block from receiveOnce until the peer closes. Both work only
 * with an attached socket and reduce the many receive codes to the few their callers need.
 */
#include <cctype>

#include "src/quenzellibs/abs_connection.h"

namespace QUENZELLIBS {

namespace {

constexpr std::uint32_t kDataBlock = 16384;
// More digits than any reply code has; a longer number is no code.
constexpr std::size_t kMaxCodeDigits = 9;

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The decimal number at the start of `line` after white space; `end` is the
// position after its digits.
bool leadingCode(const std::string &line, int &code, std::size_t &end) {
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    const std::size_t first = i;
    int value = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        // Nine digits reach 999999999 at most, which fits an int, so the sum above this limit is
        // never formed.
        if (i - first == kMaxCodeDigits) return false;
        value = value * 10 + (line[i] - '0');
        ++i;
    }
    if (i == first) return false;
    code = value;
    end = i;
    return true;
}

int lineResult(int r) { return r == kReadTimeout ? kReadTimeout : kReadError; }

}  // namespace

int Abs_Connection::readReply(std::string &text, int &code) {
    if (!socket_) return kReadError;
    std::string line;
    bool crlf = false;
    int r = readLine(line, crlf);
    if (r != kReadOk) return lineResult(r);
    int first = 0;
    std::size_t pos = 0;
    // A bare number is refused: "220" alone is an error, while "220 Ready" leaves pos at 3.
    if (!leadingCode(line, first, pos) || pos == line.size()) return kReadError;
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    text.assign(line, pos, std::string::npos);
    if (!text.empty() && text[0] == '-') {
        for (;;) {
            // Lines already read are dropped so a long reply does not pile up.
            resetForResponse(0, false);
            r = readLine(line, crlf);
            if (r != kReadOk) return lineResult(r);
            int lineCode = 0;
            std::size_t end = 0;
            // After "220-Hello", the lines "220-more" and "331 x" are skipped; "220 Ready" ends
            // the reply with the text "Ready".
            if (leadingCode(line, lineCode, end) && lineCode == first && end < line.size() && line[end] == ' ') {
                text.assign(line, end + 1, std::string::npos);
                break;
            }
        }
    }
    code = first;
    return kReadOk;
}

int Abs_Connection::readUntilClosed(std::vector<std::uint8_t> &data, std::size_t maxSize) {
    if (!socket_) return kReadError;
    resetForResponse(kDataBlock, true);
    for (;;) {
        const int r = receiveOnce();
        if (r == kReadPeerClosed) return kReadOk;
        if (r == kReadTimeout) return kReadTimeout;
        if (r != kReadOk) return kReadError;
        // The first test keeps the subtraction from wrapping. With maxSize 100 and 90 bytes held,
        // a block of 10 fits and one of 11 is refused; data keeps the earlier blocks.
        if (data.size() > maxSize || buffer_.size() > maxSize - data.size()) {
            buffer_.clear();
            return kReadBodyTooLarge;
        }
        data.insert(data.end(), buffer_.begin(), buffer_.end());
        buffer_.clear();
    }
}

}  // namespace QUENZELLIBS
