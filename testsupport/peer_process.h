#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "testsupport/tempdir.h"

namespace orvalis::test {

// A free TCP port on 127.0.0.1 below the kernel's ephemeral range
// (/proc/sys/net/ipv4/ip_local_port_range), so that no outgoing connection
// can take it before a peer binds it. Each process walks its own pseudo-random
// sequence of ports and returns one it could bind.
int freeLoopbackPort();

// The peer exited before it listened on its port (the port may have been taken).
class PeerExited : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A peer program (a server, a responder) started for a test and stopped when
// the object goes away. argv[0] is looked up in PATH; no shell is involved.
// stdout and stderr go to files in a private TempDir; stdin is a pipe held
// open until closeStdin() or destruction.
class PeerProcess {
public:
    // Starts the program; with waitPort != 0, waits until it listens on
    // 127.0.0.1:waitPort (see waitForPort).
    explicit PeerProcess(std::vector<std::string> argv, int waitPort = 0,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Starts the program that `argvForPort` gives for a free port and waits for
    // it to listen there; a peer that loses its port to another process is
    // started again on a new one (at most five times). `port` receives the port.
    static std::unique_ptr<PeerProcess> onFreePort(const std::function<std::vector<std::string>(int)> &argvForPort,
                                                   int &port,
                                                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
    ~PeerProcess();  // stop()
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    // Waits until this peer (or one of its descendants) listens on
    // 127.0.0.1:port (or on all IPv4 addresses); a listener of another process
    // does not count. Throws PeerExited (with the peer's stderr) when the peer
    // exits first, std::runtime_error when the time runs out.
    void waitForPort(int port, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    pid_t pid() const { return pid_; }
    bool running();                 // false once the process has exited
    std::string out() const;        // stdout written so far
    std::string err() const;        // stderr written so far
    void writeStdin(std::string_view data);
    void closeStdin();

    // SIGTERM, SIGKILL when it has not ended within `grace`, then reaps it.
    // Returns the exit code (-1 when ended by a signal). Repeated calls return
    // the first result.
    int stop(std::chrono::milliseconds grace = std::chrono::seconds(3));

    const std::filesystem::path &workDir() const { return dir_.path(); }

private:
    std::string command_;
    TempDir dir_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    bool reaped_ = false;
    int exitCode_ = -1;
};

}  // namespace orvalis::test
