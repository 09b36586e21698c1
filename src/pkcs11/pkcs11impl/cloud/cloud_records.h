#pragma once

// The records of the remote-token manager: one per remote slot and one per
// PKCS#11 session on a remote slot.

#include <cstdint>
#include <memory>
#include <string>

#include "cloud/cloud_object_part.h"
#include "pkcs11.h"

namespace quenzelcloud {

class remoteToken;

// One remote slot. It holds its own copy of the account, so a reload of the
// configuration (which replaces the token lists) never leaves it pointing at
// a freed record. The object templates point into this record: a slot stays
// where it was made (the manager keeps slots in a list) and is not copied.
struct CloudSlot {
    CloudSlot() = default;
    CloudSlot(const CloudSlot &) = delete;
    CloudSlot &operator=(const CloudSlot &) = delete;
    ~CloudSlot();

    // Replaces the account by a copy of `account` (of its concrete kind).
    void setToken(const remoteToken &account);
    // Wipes and empties the server-session state.
    void clearServerSession() noexcept;

    CK_SLOT_ID slotId = 0;
    std::string kind;  // "zVera", "kLoma" or "jPelt"
    std::string label;
    std::shared_ptr<remoteToken> token;  // the slot's copy of its account; null when none
    std::string sessionId;               // server session at the remote service; empty when none
    std::string sessionPassword;         // PIN (sign-session kinds) or seal password of the open session
    std::int32_t maxInactivity = 0;      // seconds the server session lives without a signature; 0 unknown
    std::int64_t inactivityDeadline = 0; // seconds since 1970 when the session lapses; 0 not set
    std::int64_t validTo = 0;            // seconds since 1970 when the session ends
    CloudSlotObjects objects;            // certificate, key, CA certificate and data objects
};

// One PKCS#11 session on a remote slot (keyed by its handle in the manager).
struct CloudSession {
    CloudSession() = default;
    CloudSession(const CloudSession &) = delete;
    CloudSession &operator=(const CloudSession &) = delete;
    ~CloudSession();

    std::int32_t pinState = 0;   // 0 no login yet, 1 PIN accepted, 2 login failed
    std::string loginPassword;   // sign-session PIN or seal password used when signing
    CK_SESSION_INFO info{};      // what C_GetSessionInfo reports
    std::int32_t userType = -1;  // -1 nobody logged in, 1 CKU_USER
    CloudSessionObjects objects; // description, object handles, search results, signature cache
};

}  // namespace quenzelcloud
