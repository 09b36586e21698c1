#pragma once

// Marks a running instance of a program: a named mutex taken when the object
// is made and held until it is destroyed (at process exit). A second
// instance finds it taken.

#include <cstdint>
#include <memory>

namespace orvalis::platform {
class NamedMutex;
}

class SingleInstanceMutex {
public:
    static constexpr std::uint32_t kAlreadyExists = 183;
    static constexpr std::uint32_t kAccessDenied = 5;

    explicit SingleInstanceMutex(const char *name);
    ~SingleInstanceMutex();
    SingleInstanceMutex(const SingleInstanceMutex &) = delete;
    SingleInstanceMutex &operator=(const SingleInstanceMutex &) = delete;

    // True when another instance holds the mutex (183) or its lock may not be
    // opened (5); false when this object holds it or creating it failed otherwise.
    bool alreadyExists() const;
    std::uint32_t creationError() const { return creationError_; }

private:
    std::unique_ptr<orvalis::platform::NamedMutex> handle_;
    std::uint32_t creationError_ = 0;
};
