// An HTTP response from outside, read as the HTTP client reads it: the
// bytes arrive through a socket that the peer then closes. Any result is
// acceptable; the body and the head must lie within what was received, and
// a second response after a 100 is read from the bytes that follow.

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "src/quenzellibs/http_client_connection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // What fits a socket buffer at once.
    if (size > 65536) return 0;
    int fds[2];
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
    FUZZ_CHECK(::write(fds[1], data, size) == static_cast<ssize_t>(size));
    ::close(fds[1]);
    {
        QUENZELLIBS::Abs_Socket socket(QUENZELLIBS::Abs_Socket::WrapHandle{}, fds[0]);
        QUENZELLIBS::Http_Client_Connection connection;
        connection.attach(&socket);
        connection.receiveBudget = 2000;
        bool clear = true;
        for (int round = 0; round < 8; ++round) {
            const int r = connection.readResponse(true, clear);
            FUZZ_CHECK(r >= 0 && r <= 9);
            FUZZ_CHECK(connection.headLength <= size + 1);
            if (r == 0 && connection.status == 200 && connection.body) {
                FUZZ_CHECK(connection.contentLength > 0 && connection.contentLength <= size);
                volatile char last = connection.body[connection.contentLength - 1];
                (void)last;
            }
            if (r != 0 || connection.status != 100) break;
            clear = false;
        }
    }  // closes fds[0]
    return 0;
}
