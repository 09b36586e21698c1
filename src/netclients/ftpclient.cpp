/*
 * An FTP client in active mode: commands and replies use the control connection, and for each file
 * the server connects back to a listening data socket. The calls go connect, login, setBinaryType
 * if wanted, size or retrieve, then quit. command() pairs one sent command with one reply, whose
 * code the public methods turn into their results, while status_ keeps a text for the caller. A
 * failed connect and quit close everything; a failure elsewhere leaves the client connected.
 */
#include "src/netclients/ftpclient.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "labasic/lasecure.h"
#include "src/core/commonerror.h"

using namespace QUENZELLIBS;

namespace {

constexpr char kReplyPrefix[] = "Odpowiedz serwera ftp: ";
constexpr char kTimeoutText[] = "timeout";
constexpr char kIoErrorText[] = "blad odczytu lub zapisu danych";
constexpr char kOtherText[] = "nierozpoznany status bledu";

// A CR, LF or NUL would end the command early and start another.
bool safeArgument(const std::string &argument) { return argument.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

}  // namespace

void Ftp_Connection::close() { attach(nullptr); }

// Negative timeouts become 0. For connecting, 0 means a plain blocking connect; for reading, it
// leaves the connection's own settings in place.
FtpClient::FtpClient(int connectTimeoutSeconds, int readTimeoutSeconds)
    : connectTimeout_(std::max(connectTimeoutSeconds, 0)), readTimeout_(std::max(readTimeoutSeconds, 0)) {}

// Closes without sending QUIT; a polite end needs quit() first.
FtpClient::~FtpClient() { closeAll(); }

void FtpClient::closeAll() {
    // The connection uses the socket control_ owns, so it lets go before that socket is destroyed.
    connection_.close();
    control_.reset();
    data_.reset();
    dataListened_ = false;
    connected_ = false;
}

int FtpClient::failure(const std::exception &e, int result) {
    status_ = e.what();
    return result;
}

// Sends one command without waiting for its reply. The verb brings its own trailing space when an
// argument follows.
int FtpClient::send(const char *verb, const std::string &argument, bool secret) {
    if (!safeArgument(argument)) {
        status_ = commonErrorText(CE_BAD_PARAM);
        return FTP_BAD_ARGUMENT;
    }
    // Reserved at once, so that no copy of a password is left behind.
    std::string line;
    line.reserve(std::strlen(verb) + argument.size() + 2);
    line.append(verb).append(argument).append("\r\n");
    try {
        connection_.sendCounted(line.data(), static_cast<int>(line.size()));
    } catch (const abs_socket_exception &e) {
        // Wiped here and again on the ordinary path, since freeing a string leaves its bytes in
        // memory.
        if (secret) laSecureZero(line.data(), line.size());
        return failure(e, FTP_IO_ERROR);
    }
    if (secret) laSecureZero(line.data(), line.size());
    return FTP_OK;
}

// FTP_OK means only that a reply arrived. A refusal such as 550 is FTP_OK too, so callers must
// look at replyCode_. The budget is set back first, so that each reply gets the full time.
int FtpClient::reply() {
    connection_.receiveBudget = connection_.secondTimeout;
    const int r = connection_.readReply(replyText_, replyCode_);
    switch (r) {
        case kReadOk:
            status_ = kReplyPrefix + replyText_;
            return FTP_OK;
        case kReadTimeout:
            status_ = kTimeoutText;
            return FTP_TIMEOUT;
        case kReadError:
            status_ = kIoErrorText;
            return FTP_IO_ERROR;
        default:
            status_ = kOtherText;
            return FTP_OTHER;
    }
}

int FtpClient::command(const char *verb, const std::string &argument, bool secret) {
    const int r = send(verb, argument, secret);
    return r != FTP_OK ? r : reply();
}

int FtpClient::startConnect(const std::string &host, int port) {
    data_ = std::make_unique<Abs_Socket>(SOCK_STREAM);
    // Port 0 lets the system choose a free port, which retrieve reads back. Listening starts only
    // there.
    data_->bind(nullptr, 0);
    control_ = std::make_unique<Abs_Socket>(SOCK_STREAM);
    if (connectTimeout_ > 0) {
        // A non-blocking connect returns at once, and the wait then bounds the time, in
        // milliseconds: 5 seconds become 5000. Blocking mode is restored before the first reply is
        // read.
        control_->setNonBlocking(true);
        control_->connect(host.c_str(), port, nullptr);
        const int w = control_->wait(2, connectTimeout_ * 1000);
        if (w == kWaitTimeout) {
            status_ = kTimeoutText;
            return FTP_TIMEOUT;
        }
        if (w != kWaitWritable) {
            status_ = kOtherText;
            return FTP_OTHER;
        }
        control_->setNonBlocking(false);
    } else {
        control_->connect(host.c_str(), port, nullptr);
    }
    connection_.attach(control_.get());
    if (readTimeout_ > 0) {
        connection_.receiveBudget = connection_.secondTimeout = static_cast<std::uint32_t>(readTimeout_) * 1000;
        control_->ioTimeout = readTimeout_ * 1000;
    }
    const int r = reply();
    if (r != FTP_OK) return r;
    if (replyCode_ != 220) return FTP_GREETING_OR_LOGIN;
    // Set only after the 220 greeting, so the other methods refuse to work on a connection that
    // got no further.
    connected_ = true;
    return FTP_OK;
}

// Turns socket exceptions into a result and undoes a partial connection, so connect can be tried
// again. closeAll leaves status_ alone, and the reason stays readable.
int FtpClient::connect(const std::string &host, int port) {
    if (connected_) return FTP_ALREADY_CONNECTED;
    int r;
    try {
        r = startConnect(host, port);
    } catch (const abs_socket_exception &e) {
        r = failure(e, FTP_CONNECT_EXCEPTION);
    }
    if (r != FTP_OK) closeAll();
    return r;
}

int FtpClient::login(const std::string &user, const std::string &password) {
    if (!connected_) return FTP_NOT_CONNECTED;
    // Checked before USER goes out. send would refuse the password as well, but only when the
    // server was already waiting for it.
    if (!safeArgument(password)) {
        status_ = commonErrorText(CE_BAD_PARAM);
        return FTP_BAD_ARGUMENT;
    }
    int r = command("USER ", user);
    if (r != FTP_OK) return r;
    // A server may accept the user at once with 230, and then no password is sent. After 331 the
    // reply to PASS decides: 230 is success, 530 a refusal, anything else the general login error.
    if (replyCode_ == 331) {
        r = command("PASS ", password, true);
        if (r != FTP_OK) return r;
    }
    if (replyCode_ == 230) return FTP_OK;
    return replyCode_ == 530 ? FTP_LOGIN_REFUSED : FTP_GREETING_OR_LOGIN;
}

int FtpClient::setBinaryType() {
    if (!connected_) return FTP_NOT_CONNECTED;
    // Image type carries the bytes unchanged, whereas ASCII type may convert line ends.
    const int r = command("TYPE I");
    if (r != FTP_OK) return r;
    return replyCode_ == 200 ? FTP_OK : FTP_TYPE_OR_PORT;
}

int FtpClient::size(const std::string &path, std::int64_t &size) {
    if (!connected_) return FTP_NOT_CONNECTED;
    const int r = command("SIZE ", path);
    if (r != FTP_OK) return r;
    if (replyCode_ == 550) return FTP_RETRIEVE;
    if (replyCode_ != 213) return FTP_OTHER;
    const char *start = replyText_.c_str();
    char *end = nullptr;
    // strtoll reports overflow only through errno and does not clear it, so an old ERANGE would
    // reject a good number. Missing digits, overflow and negative values are refused, text after
    // the number is ignored, and the caller's size is written only on success.
    errno = 0;
    const long long value = std::strtoll(start, &end, 10);
    if (end == start || errno == ERANGE || value < 0) return FTP_OTHER;
    size = value;
    return FTP_OK;
}

// Takes the server's connection and reads until it is closed, which is how the end of the file is
// marked.
int FtpClient::transfer(std::vector<std::uint8_t> &data) {
    const int waitMs = static_cast<int>(connection_.secondTimeout);
    if (data_->wait(1, waitMs) != kWaitReadable) {
        status_ = kTimeoutText;
        return FTP_TIMEOUT;
    }
    // Declared before the channel that uses it, so it is destroyed after it.
    Abs_Socket accepted(Abs_Socket::WrapHandle{}, data_->accept(nullptr));
    Ftp_Connection channel;
    channel.attach(&accepted);
    channel.receiveBudget = channel.secondTimeout = connection_.secondTimeout;
    switch (channel.readUntilClosed(data, maxDataSize)) {
        case kReadOk:
            return FTP_OK;
        case kReadTimeout:
            status_ = kTimeoutText;
            return FTP_TIMEOUT;
        case kReadBodyTooLarge:
            status_ = commonErrorText(22);
            return FTP_SIZE_LIMIT;
        default:
            status_ = kIoErrorText;
            return FTP_IO_ERROR;
    }
}

int FtpClient::retrieve(const std::string &path, std::vector<std::uint8_t> &data) {
    if (!connected_) return FTP_NOT_CONNECTED;
    if (!safeArgument(path)) {
        status_ = commonErrorText(CE_BAD_PARAM);
        return FTP_BAD_ARGUMENT;
    }
    try {
        std::int64_t announced = 0;
        // SIZE only helps to reserve memory; a server that refuses it can still deliver the file.
        if (size(path, announced) == FTP_OK && announced > 0) {
            // A hint only, never beyond what may be received.
            const std::size_t room = maxDataSize > data.size() ? maxDataSize - data.size() : 0;
            // A fifth is added: 1000000 announced bytes reserve 1200000. Calculating in double
            // keeps a huge announced size from overflowing before it is compared with the room
            // left.
            const double wanted = static_cast<double>(announced) * 1.2;
            data.reserve(data.size() + (wanted >= static_cast<double>(room) ? room : static_cast<std::size_t>(wanted)));
        }
        if (dataListened_) {
            // A data connection left from an earlier PORT must not be taken
            // for this file.
            data_ = std::make_unique<Abs_Socket>(SOCK_STREAM);
            data_->bind(nullptr, 0);
        }
        dataListened_ = true;
        sockaddr_in local, listening;
        // The address comes from the control connection, whose local end the server already talks
        // to; the data socket was bound without one and supplies only the port.
        connection_.localAddress(&local);
        data_->localAddress(&listening);
        // Must precede PORT, as the server may connect once it knows the target.
        data_->listen(1);
        const std::uint32_t address = ntohl(local.sin_addr.s_addr);
        const std::uint16_t port = ntohs(listening.sin_port);
        // PORT takes the four address bytes and the two port bytes as decimals, high byte first:
        // port 50000 becomes 195,80.
        const std::string target = std::to_string(address >> 24) + "," + std::to_string((address >> 16) & 0xFF) +
                                   "," + std::to_string((address >> 8) & 0xFF) + "," +
                                   std::to_string(address & 0xFF) + "," + std::to_string(port >> 8) + "," +
                                   std::to_string(port & 0xFF);
        int r = command("PORT ", target);
        if (r != FTP_OK) return r;
        if (replyCode_ != 200) return FTP_TYPE_OR_PORT;
        r = command("RETR ", path);
        if (r != FTP_OK) return r;
        // 150 announces that the data connection will be opened, 125 that it is open already.
        if (replyCode_ != 150 && replyCode_ != 125) return FTP_RETRIEVE;
        r = transfer(data);
        if (r != FTP_OK) return r;
        // RETR is answered twice. This second reply has to be read, or the next command would take
        // it for its own.
        r = reply();
        if (r != FTP_OK) return r;
        return replyCode_ == 226 ? FTP_OK : FTP_TRANSFER;
    } catch (const abs_socket_exception &e) {
        return failure(e, FTP_IO_ERROR);
    }
}

// Closes whatever the server answers; the result tells only how the QUIT exchange went.
int FtpClient::quit() {
    const int r = connected_ ? command("QUIT") : FTP_NOT_CONNECTED;
    closeAll();
    return r;
}
