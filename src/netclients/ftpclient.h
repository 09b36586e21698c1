#pragma once

// A minimal FTP client for CRL downloads: one control connection, login,
// binary type and one file over an active-mode data connection.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/quenzellibs/abs_connection.h"
#include "src/quenzellibs/abs_socket.h"

namespace QUENZELLIBS {

// The connection over one socket: the control connection and, with a fresh
// socket, the data connection.
class Ftp_Connection : public Abs_Connection {
public:
    void close() override;
};

}  // namespace QUENZELLIBS

// Results of the FtpClient operations.
enum FtpResult : int {
    FTP_OK = 0,
    FTP_OTHER = 1,              // the reader's other status, a failed connect wait, SIZE's other codes
    FTP_NOT_CONNECTED = 10,
    FTP_ALREADY_CONNECTED = 11,
    FTP_TIMEOUT = 12,
    FTP_CONNECT_EXCEPTION = 13,
    FTP_IO_ERROR = 14,
    FTP_GREETING_OR_LOGIN = 20,  // greeting not 220, login answered other than 230 or 530
    FTP_LOGIN_REFUSED = 21,
    FTP_TYPE_OR_PORT = 22,
    FTP_RETRIEVE = 23,           // RETR refused, or SIZE answered 550
    FTP_TRANSFER = 24,           // the transfer did not end with 226
    FTP_SIZE_LIMIT = 25,         // the file passed maxDataSize
    FTP_BAD_ARGUMENT = 33,       // a user, password or path holding CR, LF or NUL
};

class FtpClient {
public:
    // Seconds; a connect time-out of 0 connects blocking, a read time-out of
    // 0 keeps the connection's defaults.
    FtpClient(int connectTimeoutSeconds, int readTimeoutSeconds);
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    int connect(const std::string &host, int port);
    int login(const std::string &user, const std::string &password);
    int setBinaryType();
    int size(const std::string &path, std::int64_t &size);
    // Appends the file's bytes to `data`.
    int retrieve(const std::string &path, std::vector<std::uint8_t> &data);
    // Always closes the connections.
    int quit();

    // The status text of the last operation.
    const std::string &statusText() const { return status_; }
    int lastReplyCode() const { return replyCode_; }

    // The largest file retrieved (a setting; the engine's HTTP body limit).
    std::size_t maxDataSize = QUENZELLIBS::Abs_Http_Connection::kDefaultMaxBody;

private:
    // Sends verb + argument + CR LF; FTP_BAD_ARGUMENT for an argument that
    // would end the command line, FTP_IO_ERROR when the send throws.
    int send(const char *verb, const std::string &argument, bool secret = false);
    // Reads the next reply into the status text; FTP_OK, FTP_TIMEOUT,
    // FTP_IO_ERROR or FTP_OTHER.
    int reply();
    // send and reply.
    int command(const char *verb, const std::string &argument = {}, bool secret = false);
    int startConnect(const std::string &host, int port);
    int transfer(std::vector<std::uint8_t> &data);
    int failure(const std::exception &e, int result);
    void closeAll();

    std::unique_ptr<QUENZELLIBS::Abs_Socket> data_;
    std::unique_ptr<QUENZELLIBS::Abs_Socket> control_;
    QUENZELLIBS::Ftp_Connection connection_;
    std::string replyText_;
    int replyCode_ = 0;
    std::string status_;
    int connectTimeout_;
    int readTimeout_;
    bool dataListened_ = false;
    bool connected_ = false;
};
