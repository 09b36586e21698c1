#pragma once

// The server store interface of the local database: one import number per
// certificate server.

#include <cstdint>
#include <string>

class DbSrvBase {
public:
    virtual ~DbSrvBase() = default;

    virtual void remove(std::int32_t type, const std::string &name) = 0;
    virtual void get(std::int32_t type, const std::string &name, std::int32_t &number) = 0;
    virtual void set(std::int32_t type, const std::string &name, std::int32_t number) = 0;
};
