#pragma once

// The network manager of an engine context and the process-wide list of
// managers, built before main.

#include <cstdint>

#include "libutils/src/ptrlist.h"

struct ORVctx;

class NetworkManager {
public:
    NetworkManager() = default;
    virtual ~NetworkManager() = default;
    NetworkManager(const NetworkManager &) = delete;
    NetworkManager &operator=(const NetworkManager &) = delete;

    // Binds the manager to `context` and reads the network time-out
    // ("nettimeout" in seconds, the user's value before the machine's): 0.
    int init(ORVctx *context);

    ORVctx *context() const { return ctx_; }

    // The network read time-out in milliseconds.
    std::int32_t timeoutMs = 45000;

private:
    ORVctx *ctx_ = nullptr;
};

// Empty at start-up; it does not own its elements.
extern TypedPointerList<NetworkManager> networkManagerList;
