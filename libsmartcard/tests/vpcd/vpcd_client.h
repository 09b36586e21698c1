#pragma once

#include "libsmartcard/simulator/scsim_card.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace orvalis::test {

// Plays a card model to vpcd (the virtual reader driver of pcscd) over its
// TCP socket on localhost: each message is a 2-octet big-endian length and
// either a command APDU or one control octet (0 power off, 1 power on,
// 2 reset, 4 ATR request). Connecting inserts the card, stop() removes it.
// The ATR is the card's answer to its last power-on or reset, kept here:
// pcscd's presence polls ask for it until the client stops, also when the
// model it plays is no longer there (a test's model ends before the test's
// clients do).
class VpcdClient {
public:
    VpcdClient(ScSimCard &card, int port);
    ~VpcdClient();  // stop()
    VpcdClient(const VpcdClient &) = delete;
    VpcdClient &operator=(const VpcdClient &) = delete;

    // Connects (retrying while vpcd is not listening yet) and serves the card
    // on a thread; false when no connection came within `timeout`.
    bool start(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void stop();

    int powerOns() const { return m_powerOns; }
    int resets() const { return m_resets; }

private:
    void serve();

    ScSimCard &m_card;
    int m_port;
    int m_socket = -1;
    std::thread m_thread;
    std::vector<std::uint8_t> m_atr;
    std::atomic<int> m_powerOns{0};
    std::atomic<int> m_resets{0};
};

}  // namespace orvalis::test
