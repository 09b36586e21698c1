#include "csp/device/slotpincache.h"

#include <cstring>
#include <new>

#include "labasic/lasecure.h"

namespace csp {

void PinText::assign(const char *text, std::size_t length) {
    std::vector<char> fresh(length + 1, '\0');
    if (length > 0) std::memcpy(fresh.data(), text, length);
    wipe();
    bytes_.swap(fresh);
}

bool PinText::equals(const char *text, std::size_t length) const {
    return size() == length && (length == 0 || laConstTimeEqual(bytes_.data(), text, length));
}

void PinText::wipe() {
    if (!bytes_.empty()) laSecureZero(bytes_.data(), bytes_.size());
    bytes_.clear();
    bytes_.shrink_to_fit();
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
    if (!e.pin.equals(pin, length)) {
        try {
            e.pin.assign(pin, length);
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
    e.pin.wipe();
}

const char *SlotPinCache::pin(int slot) const {
    const Entry *e = entry(slot);
    return e != nullptr && e->inUse ? e->pin.c_str() : nullptr;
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
