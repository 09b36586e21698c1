#pragma once

// Reads one HTTP response: status line, headers and body. Transfer codings
// are not decoded: a body ends at its Content-Length or when the peer closes.

#include <string>

#include "src/quenzellibs/abs_connection.h"

namespace QUENZELLIBS {

// Results of Http_Client_Connection::readResponse.
inline constexpr int kResponseOk = 0;
inline constexpr int kResponseMalformed = 1;
inline constexpr int kResponseTimeout = 2;
inline constexpr int kResponseReceiveError = 3;
inline constexpr int kResponseBadBody = 4;
inline constexpr int kResponseBodyTooLarge = 5;
inline constexpr int kResponseHeadTooLarge = 6;
inline constexpr int kResponseLineTooLong = 7;
inline constexpr int kResponsePeerClosed = 8;
inline constexpr int kResponseTlsAlert = 9;

class Http_Client_Connection : public Abs_Http_Connection {
public:
    void close() override;
    // The body is read only for status 200 with `readBody`. `clearBuffer`
    // false keeps the bytes after the previous response.
    int readResponse(bool readBody, bool clearBuffer) override;

    // The Location of the last 301, 302 or 303; kept after close.
    std::string location;

private:
    int readHead();
    int readBody();
    bool parseStatusLine(const std::string &line);
    int parseHeaderLine(const std::string &line);
};

}  // namespace QUENZELLIBS
