#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "labasic/lasecure.h"

// Secret values that wipe their whole storage when they go: key material,
// PINs, passwords and the scratch that held them. Not copyable; reserve
// before growing (a reallocation frees the old storage unwiped) and never
// move the value out into a plain container.
template <class Container>
class LaWiped : public Container {
public:
    using Container::Container;
    using Container::operator=;
    LaWiped() = default;
    LaWiped(const LaWiped &) = delete;
    LaWiped &operator=(const LaWiped &) = delete;
    ~LaWiped() { laSecureWipe(static_cast<Container &>(*this)); }
};

// Secret bytes of a length known at run time.
using LaWipedBytes = LaWiped<std::vector<std::uint8_t>>;
// A secret text: a PIN, a password.
using LaWipedText = LaWiped<std::string>;

// A fixed byte array for keys, seeds and cryptograms, zero at the start.
template <std::size_t N>
struct LaWipedArray {
    LaWipedArray() = default;
    LaWipedArray(const LaWipedArray &) = delete;
    LaWipedArray &operator=(const LaWipedArray &) = delete;
    ~LaWipedArray() { laSecureZero(bytes, N); }

    std::uint8_t bytes[N] = {};
};

// Wipes a container that lives on (a member, an argument, a local the code
// hands around) when the scope ends, whatever the way out.
template <class Container>
class LaWipeGuard {
public:
    explicit LaWipeGuard(Container &value) : value_(value) {}
    LaWipeGuard(const LaWipeGuard &) = delete;
    LaWipeGuard &operator=(const LaWipeGuard &) = delete;
    ~LaWipeGuard() { laSecureWipe(value_); }

private:
    Container &value_;
};
