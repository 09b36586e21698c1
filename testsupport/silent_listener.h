#pragma once

// A loopback TCP port whose connections the kernel completes and nobody
// ever answers: a remote service that has gone silent.

namespace orvalis::test {

class SilentListener {
public:
    // Throws std::runtime_error when no port can be had.
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    int port() const { return port_; }
    // A client has connected (and waits for an answer that never comes).
    bool called() const;

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace orvalis::test
