#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "testsupport/tempdir.h"

namespace orvalis::test {

// A free TCP port on 127.0.0.1 (bound to port 0, read back, released).
int freeLoopbackPort();

// A peer program (a server, a responder) started for a test and stopped when
// the object goes away. argv[0] is looked up in PATH; no shell is involved.
// stdout and stderr go to files in a private TempDir; stdin is a pipe held
// open until closeStdin() or destruction.
class PeerProcess {
public:
    // Starts the program; with waitPort != 0, waits until 127.0.0.1:waitPort
    // accepts a connection (see waitForPort).
    explicit PeerProcess(std::vector<std::string> argv, int waitPort = 0,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
    ~PeerProcess();  // stop()
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    // Waits until 127.0.0.1:port accepts a connection. Throws std::runtime_error
    // (with the peer's stderr) when the peer exits first or the time runs out.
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
