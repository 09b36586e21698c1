/*
 * Turns the bytes of a response into status, header fields and body, on top of the buffer and time
 * budget of Abs_Http_Connection. readResponse resets the per-response values, lets readHead take
 * lines up to the blank one, and calls readBody just for a 200 whose body was asked for. The
 * status line has to be parsed before the headers, because parseHeaderLine consults status. body
 * points into buffer_, so it holds only until that buffer is next changed. The kRead codes of the
 * lower layer are translated into kResponse codes on the way up.
 */
#include "src/quenzellibs/http_client_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace QUENZELLIBS {

namespace {

constexpr std::uint32_t kResponseReserve = 8192;
// At most this much is reserved ahead of the bytes that have arrived.
constexpr std::uint64_t kReserveStep = 16u << 20;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool endsToken(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

std::size_t skipBlanks(const std::string &s, std::size_t i) {
    while (i < s.size() && isBlank(s[i])) ++i;
    return i;
}

// Returns i itself when no token starts there, so callers get an empty substring.
std::size_t tokenEnd(const std::string &s, std::size_t i) {
    while (i < s.size() && !endsToken(s[i])) ++i;
    return i;
}

// A decimal number at the start of `text` (leading digits), within 32 bits.
bool leadingDecimal(const std::string &text, bool allowSign, long long limitLow, long long limitHigh,
                    long long &value) {
    std::size_t i = 0;
    bool negative = false;
    if (allowSign && i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Testing after each digit keeps v at or below limitHigh + 1 before the next
        // multiplication, so a long run of digits can't overflow. The extra 1 lets 2147483648
        // through as the magnitude of INT32_MIN; the range test below still rejects it when
        // positive.
        if (v > limitHigh + 1) return false;
    }
    v = negative ? -v : v;
    if (v < limitLow || v > limitHigh) return false;
    value = v;
    return true;
}

}  // namespace

void Http_Client_Connection::close() { Abs_Http_Connection::close(); }

// "HTTP/1.0 200 OK" yields version "HTTP/1.0", number "1.0" and code "200"; the rest of the line
// is ignored. status is written last, so a line that fails leaves it as it was.
bool Http_Client_Connection::parseStatusLine(const std::string &line) {
    std::size_t i = skipBlanks(line, 0);
    const std::size_t end = tokenEnd(line, i);
    const std::string version = line.substr(i, end - i);
    const std::size_t slash = version.find('/');
    if (slash == std::string::npos) return false;
    const std::string number = version.substr(slash + 1);
    char *stop = nullptr;
    errno = 0;
    // Only the stop position matters: it shows whether a number begins right after the slash.
    std::strtod(number.c_str(), &stop);
    if (stop == number.c_str()) return false;
    i = skipBlanks(line, end);
    const std::string code = line.substr(i, tokenEnd(line, i) - i);
    long long value;
    if (!leadingDecimal(code, true, INT32_MIN, INT32_MAX, value)) return false;
    status = static_cast<std::int32_t>(value);
    return true;
}

// The colon must close the first token, so "Content-Length:10" without a blank is malformed, and
// so is a folded line such as "  c". Unknown names are accepted and dropped; a repeated name
// overwrites the earlier value.
int Http_Client_Connection::parseHeaderLine(const std::string &line) {
    std::size_t i = skipBlanks(line, 0);
    const std::size_t end = tokenEnd(line, i);
    std::string name = line.substr(i, end - i);
    if (name.empty() || name.back() != ':') return kResponseMalformed;
    name.pop_back();
    // Only the name is lowered. Values keep their case, so "Close" and "close" stay different.
    for (char &c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string value = line.substr(skipBlanks(line, end));
    if (name == "location") {
        if (status == 301 || status == 302 || status == 303) location = value;
    } else if (name == "host") {
        host_ = value;
    } else if (name == "from") {
        from_ = value;
    } else if (name == "user-agent") {
        userAgent_ = value;
    } else if (name == "content-type") {
        contentType_ = value;
    } else if (name == "content-encoding") {
        contentEncoding_ = value;
    } else if (name == "content-length") {
        long long length;
        // "-1" and "4294967296" are malformed, while "10x" gives 10.
        if (!leadingDecimal(value, false, 0, UINT32_MAX, length)) return kResponseMalformed;
        contentLength = static_cast<std::uint32_t>(length);
        contentLengthFlag = true;
    } else if (name == "connection") {
        connection_ = value;
    }
    return kResponseOk;
}

int Http_Client_Connection::readHead() {
    headLength = 0;
    bool statusRead = false;
    std::string line;
    bool crlf;
    for (;;) {
        const int r = readLine(line, crlf);
        switch (r) {
        case kReadOk: break;
        case kReadTimeout: return kResponseTimeout;
        case kReadLineTooLong: return kResponseLineTooLong;
        case kReadPeerClosed: return kResponsePeerClosed;
        // Before a status line an alert gets a result of its own; later it counts as an ordinary
        // receive error.
        case kReadTlsAlert: return statusRead ? kResponseReceiveError : kResponseTlsAlert;
        default: return kResponseReceiveError;
        }
        // Terminators count too: "HTTP/1.0 200 OK" with CR and LF adds 17.
        headLength += static_cast<std::uint32_t>(line.size()) + (crlf ? 2 : 1);
        if (headLength >= maxHeadSize) return kResponseHeadTooLarge;
        if (!statusRead) {
            // Blank lines ahead of the status line are skipped but still counted, so an endless
            // run of them ends at the head limit.
            if (line.empty()) continue;
            if (!parseStatusLine(line)) return kResponseMalformed;
            statusRead = true;
            continue;
        }
        if (line.empty()) return kResponseOk;
        const int h = parseHeaderLine(line);
        if (h != kResponseOk) return h;
    }
}

int Http_Client_Connection::readBody() {
    // An offset, not a pointer, because receiving may move the buffer. Body bytes that arrived
    // together with the head already lie behind it.
    const std::size_t start = readPos_;
    auto buffered = [&] { return buffer_.size() - start; };
    if (contentLengthFlag) {
        // A declared length is not trusted with an allocation of its own:
        // held to the limit and to a step ahead of what has arrived.
        if (contentLength > maxBodySize) return kReadBodyTooLarge;
        if (buffer_.capacity() < start + contentLength) {
            // With nothing buffered and a high limit, a length of 1000 reserves 1500 and one of
            // 40000000 reserves 16777216. The 64-bit product keeps the factor 3 from wrapping.
            const std::uint64_t wanted = std::min<std::uint64_t>(
                {static_cast<std::uint64_t>(contentLength) * 3 / 2, maxBodySize, buffered() + kReserveStep});
            buffer_.reserve(start + wanted);
        }
        while (buffered() < contentLength) {
            const std::int64_t since = GetClock();
            const int r = receiveOnce();
            // Charged before the result is examined, so a failed wait uses up budget as well.
            spend(since);
            if (r != kReadOk) return r;
        }
        // Bytes past the declared length spoil the body: "okk" for a length of 2 fails.
        if (buffered() > contentLength) return kReadBadBody;
        if (buffered() == 0) return kReadBadBody;
        body = buffer_.data() + start;
        return kReadOk;
    }
    for (;;) {
        const std::int64_t since = GetClock();
        const int r = receiveOnce();
        spend(since);
        // Tested before the close, so the last bytes received are held to the limit too.
        if (buffered() > maxBodySize) return kReadBodyTooLarge;
        if (r == kReadPeerClosed) break;
        if (r != kReadOk) return r;
    }
    if (buffered() == 0) return kReadBadBody;
    body = buffer_.data() + start;
    // Callers read body and contentLength as a pair in both cases; contentLengthFlag stays false
    // here.
    contentLength = static_cast<std::uint32_t>(buffered());
    return kReadOk;
}

int Http_Client_Connection::readResponse(bool readBody_, bool clearBuffer) {
    resetForResponse(kResponseReserve, clearBuffer);
    maxHeadSize = kMaxHead;
    // The declared length belongs to one response.
    contentLength = 0;
    contentLengthFlag = false;
    body = nullptr;
    const int head = readHead();
    if (head != kResponseOk) return head;
    // For other statuses body stays null and whatever followed the head is left unread for a later
    // call.
    if (status != 200 || !readBody_) return kResponseOk;
    switch (readBody()) {
    case kReadOk: return kResponseOk;
    case kReadTimeout: return kResponseTimeout;
    case kReadBadBody: return kResponseBadBody;
    case kReadPeerClosed: return kResponsePeerClosed;
    case kReadBodyTooLarge: return kResponseBodyTooLarge;
    default: return kResponseReceiveError;
    }
}

}  // namespace QUENZELLIBS
