#pragma once

// Named text values under one key of a configuration store.

#include <string>

class RwCfgStrValue {
public:
    virtual ~RwCfgStrValue() = default;
    // Leaves `out` unchanged when the value is absent.
    virtual void read(const std::string &name, std::string &out) = 0;
    virtual void write(const std::string &name, const std::string &text) = 0;
};
