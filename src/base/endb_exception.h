#pragma once

#include <stdexcept>
#include <string>

// The exception of the database configuration.
class EnDb_Exception : public std::runtime_error {
public:
    explicit EnDb_Exception(const std::string &message) : std::runtime_error(message) {}
};
