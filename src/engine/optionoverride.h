#pragma once

// An integer option of an engine context set for the life of the object and
// given back its previous value on every way out: where orvSetOption keeps
// it, or (`perContext`) in the context's own overrides, which work before a
// profile is loaded.

#include <cstdint>

#include "src/engine/cfgmgr.h"

class OptionOverride {
public:
    OptionOverride(ConfigurationManager &cfg, std::int32_t option, std::int32_t value, bool perContext = false)
        : cfg_(cfg), option_(option), previous_(cfg.getIntOption(option)), perContext_(perContext) {
        set(value);
    }
    ~OptionOverride() { set(previous_); }
    OptionOverride(const OptionOverride &) = delete;
    OptionOverride &operator=(const OptionOverride &) = delete;

    void set(std::int32_t value) { cfg_.setOption(option_, value, perContext_); }
    // The value the option had before.
    std::int32_t previous() const { return previous_; }

private:
    ConfigurationManager &cfg_;
    std::int32_t option_;
    std::int32_t previous_;
    bool perContext_;
};
