#pragma once

// An integer option of an engine context set for the life of the object,
// where orvSetOption keeps it, and given back its previous value on every
// way out.

#include <cstdint>

#include "src/src/cfgmgr.h"

class OptionOverride {
public:
    OptionOverride(ConfigurationManager &cfg, std::int32_t option, std::int32_t value)
        : cfg_(cfg), option_(option), previous_(cfg.getIntOption(option)) {
        set(value);
    }
    ~OptionOverride() { cfg_.setOption(option_, previous_, false); }
    OptionOverride(const OptionOverride &) = delete;
    OptionOverride &operator=(const OptionOverride &) = delete;

    void set(std::int32_t value) { cfg_.setOption(option_, value, false); }
    // The value the option had before.
    std::int32_t previous() const { return previous_; }

private:
    ConfigurationManager &cfg_;
    std::int32_t option_;
    std::int32_t previous_;
};
