#pragma once

// The top of the card tree: one Slot node per reader as the user sees it
// (every PKCS#11 slot with the same description is one token of it), and
// the module item that loads the module and builds the readers and tokens.
// The tree view's 500 ms timer calls Slot::RefreshTokens for each reader.

#include <cstdint>

#include "libutils/src/ptrlist.h"
#include "pkcs11.h"
#include "src/TokenDesk/objectinfo.h"
#include "src/TokenDesk/token.h"

namespace tokendesk {
class WaitNotice;
}

// Node kind code of a reader.
inline constexpr int kKindSlot = 1;

class Slot : public ObjectInfo {
public:
    Slot();
    ~Slot() override;

    // Name and caption from the slot information, rows "Nazwa", "Producent".
    void BuildProperties() override;
    int GetImageIndex() override { return 0; }
    int GetKind() override { return kKindSlot; }
    int ReadFromCard() override { return 1; }

    // Reads again every token whose state changed since the last look: 1
    // when any was read again, else 0.
    int RefreshTokens();
    int HasRecognizedToken() const;
    // A present, recognized token with this label (ignoring case).
    int HasTokenLabeled(const CString &label) const;

    CK_SLOT_INFO slotInfo{};
    CString name = EmptyCString();
    void *treeItem = nullptr;
    TypedPointerList<Token> tokens{1};
    std::int32_t unrecognizedShown = 0;
    std::uint8_t tokenPresent = 0;

    // The first unrecognized token of the reader stays present, later ones
    // are marked not present; a recognized token gets a session (an
    // initialized one without a session is shown as unrecognized) and its
    // objects read. Shared by the build and the refresh.
    void TakeToken(Token &token, tokendesk::WaitNotice &wait, bool refreshing);
};

class ModuleItem {
public:
    ModuleItem() = default;
    ModuleItem(const ModuleItem &) = delete;
    ModuleItem &operator=(const ModuleItem &) = delete;

    // Unloads the module, loads the one at `path` and builds the readers
    // and tokens; 0, else the failing step's device code (-1 no memory).
    std::int32_t LoadModule(tokendesk::P11Device &device, const char16_t *path, const char16_t *params,
                            int version);
    // The reader with this description, else a new one; null without memory.
    Slot *FindOrAddSlot(const CK_SLOT_INFO &info);
    int HasSlots(int requireToken) const;
    // By slot index (the position in the module's slot list).
    Token *FindTokenBySlotId(int slotIndex) const;
    Token *FindTokenByObjectHandle(CK_OBJECT_HANDLE handle) const;

    ObjectProperties root;
    TypedPointerList<Slot> readers{1};
};
