#include "csp/device/slotpincache.h"

#include <cstring>
#include <new>

#include "labasic/lasecure.h"

namespace csp {

const char *pinTextOf(const SecureBuffer &buffer) {
    return buffer.empty() ? "" : reinterpret_cast<const char *>(buffer.data());
}

void assignPinText(SecureBuffer &buffer, const char *text, std::size_t length) {
    std::vector<char> copy(length + 1, '\0');
    if (length > 0) std::memcpy(copy.data(), text, length);
    buffer.Assign(copy.data(), copy.size());
    laSecureZero(copy.data(), copy.size());
}

const SlotPinCache::Entry *SlotPinCache::entry(int slot) const {
    if (slot < 0 || slot >= size()) return nullptr;
    return &entries_[static_cast<std::size_t>(slot)];
}

bool SlotPinCache::store(int slot, const char *pin, CK_SESSION_HANDLE session, const CK_TOKEN_INFO *tokenInfo) {
    if (entries_.empty() || slot < 0 || slot >= size()) return false;
    if (pin == nullptr) {
        clear(slot);
        return true;
    }
    Entry &e = entries_[static_cast<std::size_t>(slot)];
    const std::size_t length = std::strlen(pin);
    // The very text stored already stays; another replaces it (wiped).
    const bool same = e.pin && e.pin->size() == length + 1 && laConstTimeEqual(e.pin->data(), pin, length);
    if (!same) {
        try {
            if (!e.pin) e.pin = std::make_unique<SecureBuffer>();
            assignPinText(*e.pin, pin, length);
        } catch (const std::bad_alloc &) {
            return false;
        }
    }
    e.session = session;
    if (tokenInfo != nullptr) {
        e.tokenInfo = *tokenInfo;
        e.tokenInfoPresent = true;
    } else {
        e.tokenInfo = CK_TOKEN_INFO{};
        e.tokenInfoPresent = false;
    }
    e.inUse = true;
    return true;
}

void SlotPinCache::clear(int slot) {
    if (slot < 0 || slot >= size()) return;
    Entry &e = entries_[static_cast<std::size_t>(slot)];
    e.inUse = false;
    e.session = 0;
    e.tokenInfoPresent = false;
    laSecureZero(&e.tokenInfo, sizeof e.tokenInfo);
    if (e.pin) e.pin->Clear();
}

const char *SlotPinCache::pin(int slot) const {
    const Entry *e = entry(slot);
    if (e == nullptr || !e->inUse) return nullptr;
    return e->pin ? pinTextOf(*e->pin) : "";
}

CK_SESSION_HANDLE SlotPinCache::session(int slot) const {
    const Entry *e = entry(slot);
    return e != nullptr && e->inUse ? e->session : 0;
}

const CK_TOKEN_INFO *SlotPinCache::tokenInfo(int slot) const {
    const Entry *e = entry(slot);
    return e != nullptr && e->inUse && e->tokenInfoPresent ? &e->tokenInfo : nullptr;
}

bool SlotPinCache::inUse(int slot) const {
    const Entry *e = entry(slot);
    return e != nullptr && e->inUse;
}

bool SlotPinCache::resize(int n) {
    if (n <= size()) return true;
    try {
        entries_.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

}  // namespace csp
