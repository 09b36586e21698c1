#pragma once

// X servers that pass a display check and then fail the program that trusts
// it: Xvfb started for the test, resetting when its last client leaves (its
// default) or not, and a display in front of such a server that takes a
// given number of connections and closes each later one at once, as a
// server at its client limit or a failing ssh forwarding does. The caller
// under test runs in a child process, so that the test sees how it ended.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/peer_process.h"

namespace orvalis::test {

class VirtualXServer {
public:
    // Xvfb on a display number it picks; with `resets` false it keeps its
    // state when its last client leaves (-noreset). When it cannot start,
    // started() is false and why() says why.
    explicit VirtualXServer(bool resets);
    bool started() const { return number_ >= 0; }
    const std::string &why() const { return why_; }
    int number() const { return number_; }
    std::string display() const { return ":" + std::to_string(number_); }

private:
    std::unique_ptr<PeerProcess> server_;
    int number_ = -1;
    std::string why_;
};

class RefusingDisplay {
public:
    // A display of its own (its socket, abstract and in /tmp/.X11-unix, and
    // its lock file), served by a process of its own: the first `accepted`
    // connections pass through to the server on display `serverNumber`.
    RefusingDisplay(int serverNumber, int accepted);
    ~RefusingDisplay();
    RefusingDisplay(const RefusingDisplay &) = delete;
    RefusingDisplay &operator=(const RefusingDisplay &) = delete;
    bool serving() const { return pid_ > 0; }  // false: no free display number
    std::string display() const { return ":" + std::to_string(number_); }

private:
    pid_t pid_ = -1;
    int number_ = -1;
    dev_t device_[2] = {};
    ino_t inode_[2] = {};  // of the lock file and the socket file, removed by identity
};

// A display for the callers' table: a plain server, one that resets, the
// refusing display passing every connection (it shows the dialogs as the
// server does), and refusing displays that take 1, 2 or 3 connections (the
// display checks take the first ones).
struct DisplayCase {
    const char *what;
    bool resets;
    int accepted;   // connections the refusing display passes; -1: the server itself
    bool mustShow;  // the dialog is shown, in one round at least
    int rounds;     // callers run one after the other
};
// A caller may come while the server resets after the one before it left,
// and then gets the no-window answer: the resetting server's callers are
// many, and one of them at least sees the dialog.
inline constexpr DisplayCase kDisplayCases[] = {
    {"a server that takes every connection", false, -1, true, 1},
    {"a server that resets when its last client leaves", true, -1, true, 6},
    {"a display in front of it that passes every connection", false, 1000, true, 1},
    {"a display that takes one connection", false, 1, false, 1},
    {"a display that takes two connections", false, 2, false, 1},
    {"a display that takes three connections", false, 3, false, 1},
};

// The display of a case while the object lives.
class CaseDisplay {
public:
    explicit CaseDisplay(const DisplayCase &displayCase);
    bool started() const { return server_.started() && (!refusing_ || refusing_->serving()); }
    std::string why() const { return server_.started() ? "no free display number" : server_.why(); }
    std::string display() const { return refusing_ ? refusing_->display() : server_.display(); }

private:
    VirtualXServer server_;
    std::unique_ptr<RefusingDisplay> refusing_;
};

// How a caller ends: its dialog shown (and answered), the no-window answer,
// or anything else.
enum CallerEnding { kDialogShown = 10, kNoWindowAnswer = 11, kOtherAnswer = 12 };

// The case's rounds of `caller`, each in a child process (statusInChild):
// each exits, with no signal, with kDialogShown or kNoWindowAnswer, and
// where the case says so one shows the dialog.
::testing::AssertionResult callersEndedAsAllowed(const DisplayCase &displayCase, const std::function<int()> &caller);

// The wait status of a forked child of this process that runs `body` and
// ends with its result (through _exit: no exit handlers of the program run).
// A child still running after two minutes is ended by SIGALRM.
int statusInChild(const std::function<int()> &body);

// "exited with N" or "killed by signal S (name)", for failure messages.
std::string describeStatus(int status);

}  // namespace orvalis::test
