// FTP replies from outside, read as the FTP client reads them: the bytes
// arrive through a socket that the peer then closes. Every reply read must
// carry a code found in the input and a text no longer than the input; the
// bytes that remain are then read as a data connection.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "src/quenzellibs/abs_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // What fits a socket buffer at once.
    if (size > 65536) return 0;
    int fds[2];
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
    FUZZ_CHECK(::write(fds[1], data, size) == static_cast<ssize_t>(size));
    ::close(fds[1]);
    {
        QUENZELLIBS::Abs_Socket socket(QUENZELLIBS::Abs_Socket::WrapHandle{}, fds[0]);
        QUENZELLIBS::Abs_Connection connection;
        connection.attach(&socket);
        connection.receiveBudget = 2000;
        int r = QUENZELLIBS::kReadOk;
        for (int round = 0; round < 64 && r == QUENZELLIBS::kReadOk; ++round) {
            std::string text;
            int code = -1;
            r = connection.readReply(text, code);
            FUZZ_CHECK(r == QUENZELLIBS::kReadOk || r == QUENZELLIBS::kReadTimeout || r == QUENZELLIBS::kReadError);
            if (r == QUENZELLIBS::kReadOk) {
                FUZZ_CHECK(code >= 0 && code <= 999999999);
                FUZZ_CHECK(text.size() < size);
            }
        }
        std::vector<std::uint8_t> rest;
        r = connection.readUntilClosed(rest, 1024);
        FUZZ_CHECK(r == QUENZELLIBS::kReadOk || r == QUENZELLIBS::kReadTimeout || r == QUENZELLIBS::kReadBodyTooLarge ||
                   r == QUENZELLIBS::kReadError);
        FUZZ_CHECK(rest.size() <= 1024 && rest.size() <= size);
    }  // closes fds[0]
    return 0;
}
