#pragma once

// The per-slot PIN cache of the provider's device: the PIN the user last
// logged in with, the session it was given on and the token information of
// that moment. PIN texts live in buffers that are wiped when they are
// replaced, cleared or released.

#include <cstddef>
#include <string>
#include <vector>

#include "pkcs11.h"

namespace csp {

// A PIN text in a wiping buffer (never copied by accident).
class PinText {
public:
    PinText() = default;
    ~PinText() { wipe(); }
    PinText(const PinText &) = delete;
    PinText &operator=(const PinText &) = delete;
    PinText(PinText &&other) noexcept { bytes_.swap(other.bytes_); }
    PinText &operator=(PinText &&other) noexcept {
        if (this != &other) {
            wipe();
            bytes_.swap(other.bytes_);
        }
        return *this;
    }

    // The text and a terminating zero; an allocation failure throws std::bad_alloc.
    void assign(const char *text, std::size_t length);
    bool equals(const char *text, std::size_t length) const;
    const char *c_str() const { return bytes_.empty() ? "" : bytes_.data(); }
    std::size_t size() const { return bytes_.empty() ? 0 : bytes_.size() - 1; }
    bool empty() const { return size() == 0; }
    void wipe();

private:
    std::vector<char> bytes_;
};

class SlotPinCache {
public:
    struct Entry {
        bool inUse = false;
        CK_SESSION_HANDLE session = 0;
        CK_TOKEN_INFO tokenInfo{};
        bool tokenInfoPresent = false;
        PinText pin;
    };

    // False for a slot out of range; a null PIN clears the entry.
    bool store(int slot, const char *pin, CK_SESSION_HANDLE session, const CK_TOKEN_INFO *tokenInfo);
    void clear(int slot);
    // Of an entry in use; null or 0 otherwise.
    const char *pin(int slot) const;
    CK_SESSION_HANDLE session(int slot) const;
    const CK_TOKEN_INFO *tokenInfo(int slot) const;
    bool inUse(int slot) const;
    int size() const { return static_cast<int>(entries_.size()); }
    // Grows to n entries, keeping the existing ones; false when memory fails.
    bool resize(int n);

private:
    const Entry *entry(int slot) const;
    std::vector<Entry> entries_;
};

}  // namespace csp
