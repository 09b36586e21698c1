#pragma once

// The engine's exceptions: OrvException carries a message, OrvApiException
// adds the result code an API call ends with.

#include <cstdint>
#include <stdexcept>
#include <string>

class OrvException : public std::runtime_error {
public:
    explicit OrvException(const std::string &message) : std::runtime_error(message) {}
};

class OrvApiException : public OrvException {
public:
    explicit OrvApiException(std::int32_t code) : OrvException(std::string()), code(code) {}
    OrvApiException(std::int32_t code, const char *text) : OrvException(text ? text : ""), code(code) {}
    OrvApiException(std::int32_t code, const std::string &text) : OrvException(text), code(code) {}
    OrvApiException(const OrvApiException &other) = default;

    std::int32_t code;
};
