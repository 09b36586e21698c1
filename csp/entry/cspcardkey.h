#pragma once

// New RSA keys of a container on the card: what happens to the container's
// older key of the same type, the shared-entry split, and the old objects
// removed after the new key is recorded.

#include <cstdint>
#include <ctime>

#include "csp/entry/cspcontext.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/cspkey.h"

namespace csp {

// The old key of a container for one key type and what becomes of it.
struct OldCardKey {
    std::uint32_t policy = 0x10;  // 0x10 replace, 0x20 keep, 0x40 refuse
    bool exists = false;          // a private key of that type is on the card
    bool shared = false;          // its entry served both key types
    CK_OBJECT_HANDLE privateKey = 0, publicKey = 0, certificate = 0;  // to be destroyed
};

// Looks the container's key of `alg` (CALG_RSA_SIGN / CALG_RSA_KEYX) up with
// a refresh and marks by policy what goes; false after the frame's failure
// trace (the look-up's error, or NTE_EXISTS for the refuse policy).
bool findOldCardKey(CspFrame &frame, CSPcontext &context, ALG_ID alg, const char *keyTypeName, OldCardKey &old);
// When the old entry served both key types: a copy of it becomes the
// exchange entry (the second slot), the entry itself the signature entry.
void splitSharedEntry(CSPcontext &context, const OldCardKey &old);
// The marked objects destroyed: certificate, public key, private key;
// failures are warnings.
void destroyOldCardKey(CspFrame &frame, CSPcontext &context, const OldCardKey &old);

// CRYPT_EXPORTABLE on a card key by ExportableFlagBehaviour: false (after
// NTE_BAD_FLAGS) when refused; `exportable` says whether it stands.
bool judgeExportable(CspFrame &frame, bool asked, bool &exportable);
// The start date of new card objects by AddKeyStartDate: null for none.
const std::int64_t *keyStartDate(std::int64_t &storage, bool &longForm);

// The texts of a context's card in the traces of card writes.
struct CardNames {
    explicit CardNames(CSPcontext &context);
    std::string container, token, reader;
    int slot;
};

// The key object's software key pair written to the card as a key of the
// context's container: its private and public key objects (labelled with the
// container, CKA_ID the key identifier of the public key), recorded in the
// container and the list saved. `generated` selects the texts and rules of
// a pair generated for CPGenKey (a failed public-key read is a warning there);
// false after the frame's failure trace.
struct CardKeyWrite {
    bool exportable = false;
    const std::int64_t *startDate = nullptr;
    bool longForm = false;
    bool generated = false;
};
bool writeSoftwareKeyToCard(CspFrame &frame, CSPcontext &context, CSPkey &key, const OldCardKey &old,
                            const CardKeyWrite &how);
// The card stage of CPImportKey for a PRIVATEKEYBLOB outside a verify
// context: settings, token limits, the old key by policy, the write, the old
// objects removed. The key keeps its software copy; CRYPT_EXPORT set as the
// settings decide. False after the frame's failure trace.
bool importPrivateKeyToCard(CspFrame &frame, CSPcontext &context, CSPkey &key, std::uint32_t bits,
                            bool exportableAsked);

}  // namespace csp
