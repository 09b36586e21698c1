#pragma once

// Exceptions of the signing program's GUI code.

#include <stdexcept>
#include <string>

class OrvGuiException : public std::runtime_error {
public:
    explicit OrvGuiException(const std::string &message) : std::runtime_error(message) {}
};

// Failures of the key-container listing of the card screens.
class CspException : public OrvGuiException {
public:
    explicit CspException(const std::string &message) : OrvGuiException(message) {}
};
