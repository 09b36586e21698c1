#pragma once

// Marks a running instance of a program: a named mutex taken when the object
// is made and held until it is destroyed (at process exit). A second
// instance finds it taken. An instance whose windows are gone and whose
// process is ending marks itself finishing, so that a new start can say so.

#include <cstdint>
#include <memory>
#include <string>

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

    // Marks the holding instance finishing until its process ends.
    void markFinishing();
    // True when the instance holding the mutex has marked itself finishing.
    bool otherIsFinishing() const;

private:
    std::string name_;
    std::unique_ptr<orvalis::platform::NamedMutex> handle_;
    std::unique_ptr<orvalis::platform::NamedMutex> finishing_;
    std::uint32_t creationError_ = 0;
};
