#pragma once

// The per-slot PIN cache of the provider's device: the PIN the user last
// logged in with, the session it was given on and the token information of
// that moment. PIN texts live in buffers that are wiped when they are
// replaced, cleared or released (tokendesk's SecureBuffer).

#include <cstddef>
#include <memory>
#include <vector>

#include "pkcs11.h"
#include "src/TokenDesk/pintext.h"

namespace csp {

// A PIN with its terminating zero in a wiping buffer; "" when none.
const char *pinTextOf(const SecureBuffer &buffer);
// Replaces the buffer's contents by the text and its terminating zero.
void assignPinText(SecureBuffer &buffer, const char *text, std::size_t length);

class SlotPinCache {
public:
    struct Entry {
        bool inUse = false;
        CK_SESSION_HANDLE session = 0;
        CK_TOKEN_INFO tokenInfo{};
        bool tokenInfoPresent = false;
        std::unique_ptr<SecureBuffer> pin;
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
