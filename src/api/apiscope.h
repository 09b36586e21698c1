#pragma once

// What an API core holds for the length of one call: an option switched
// for the call, the message context it made.

#include <cstdint>

#include "src/api/orvapi.h"
#include "src/api/smimectx.h"
#include "src/src/cfgmgr.h"

// Sets an integer option of the context where orvSetOption keeps it, for
// the life of the object, and restores its previous value.
class OptionOverride {
public:
    OptionOverride(ConfigurationManager &cfg, std::int32_t option, std::int32_t value)
        : cfg_(cfg), option_(option), previous_(cfg.getIntOption(option)) {
        cfg_.setOption(option_, value, false);
    }
    ~OptionOverride() { cfg_.setOption(option_, previous_, false); }
    OptionOverride(const OptionOverride &) = delete;
    OptionOverride &operator=(const OptionOverride &) = delete;

private:
    ConfigurationManager &cfg_;
    std::int32_t option_;
    std::int32_t previous_;
};

// The message context of the call, released on every way out.
class MessageContext {
public:
    MessageContext() = default;
    ~MessageContext() {
        if (message) orvDeleteObject(message);
    }
    MessageContext(const MessageContext &) = delete;
    MessageContext &operator=(const MessageContext &) = delete;

    SMIMEctx *message = nullptr;
};
