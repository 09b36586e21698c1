#include "src/TokenDesk/slot.h"

#include <cstring>
#include <new>

#include "src/TokenDesk/nodeui.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/p11valuenames.h"
#include "src/TokenDesk/rowtext.h"
#include "src/pkcs11/pkcs11impl/app/pkcs11_format.h"

using tokendesk::E_P11D_NO_TOKEN;
using tokendesk::E_P11D_OK;
using tokendesk::E_P11D_SESSION_OPEN;
using tokendesk::P11Device;
using tokendesk::WaitNotice;

namespace {

CString LabelOf(const Token &token) { return Utf8BytesToCString(token.tokenInfo.label, sizeof token.tokenInfo.label); }

CString ReadingText(const Token &token) { return Tx("Trwa odczyt informacji z %1...").arg(LabelOf(token)); }

bool SameDescription(const CK_SLOT_INFO &a, const CK_SLOT_INFO &b) {
    return std::strncmp(reinterpret_cast<const char *>(a.slotDescription),
                        reinterpret_cast<const char *>(b.slotDescription), sizeof a.slotDescription) == 0;
}

}  // namespace

Slot::Slot() { properties.SetCaption(Tx("Czytnik")); }

Slot::~Slot() { tokens.Clear(); }

void Slot::BuildProperties() {
    name = Utf8BytesToCString(slotInfo.slotDescription, sizeof slotInfo.slotDescription);
    properties.SetCaption(Tx("Czytnik: ") + name);
    properties.AddChild(Tx("Nazwa"), name);
    properties.AddChild(Tx("Producent"), Utf8BytesToCString(slotInfo.manufacturerID, sizeof slotInfo.manufacturerID));
}

int Slot::HasRecognizedToken() const {
    for (ListPosition pos = tokens.GetHeadPosition(); pos;) {
        const Token *token = tokens.GetNext(pos);
        if (token->IsPresent() && !token->IsUnrecognized()) return 1;
    }
    return 0;
}

// PKCS#11 pads labels with blanks: the blanks at the end do not count.
int Slot::HasTokenLabeled(const CString &label) const {
    const QString wanted = WithoutTrailingBlanks(label);
    for (ListPosition pos = tokens.GetHeadPosition(); pos;) {
        const Token *token = tokens.GetNext(pos);
        const QString own = WithoutTrailingBlanks(token->label);
        if (token->IsPresent() && !token->IsUnrecognized() && own.compare(wanted, Qt::CaseInsensitive) == 0) return 1;
    }
    return 0;
}

namespace {

// The token information read again equals the stored one: every field but
// the token's clock (utcTime), which a module with a clock changes every
// second without anything on the token having changed.
bool SameTokenInfo(const CK_TOKEN_INFO &fresh, const CK_TOKEN_INFO &stored) {
    CK_TOKEN_INFO a, b;
    std::memcpy(&a, &fresh, sizeof a);
    std::memcpy(&b, &stored, sizeof b);
    std::memset(a.utcTime, 0, sizeof a.utcTime);
    std::memset(b.utcTime, 0, sizeof b.utcTime);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

void Slot::TakeToken(Token &token, WaitNotice &wait, bool refreshing) {
    if (!token.IsPresent()) return;
    if (token.slotFlags & CKF_TOKEN_PRESENT) tokenPresent = 1;
    if (token.IsUnrecognized()) {
        if (unrecognizedShown)
            token.present = 0;
        else
            unrecognizedShown = 1;
        return;
    }
    const int index = token.GetSlotIndex();
    const std::int32_t opened = device->OpenSession(index, false);
    if (opened != E_P11D_OK && opened != E_P11D_SESSION_OPEN && token.IsInitialized()) {
        token.errorText = Tx("Błąd otwarcia sesji: ") + device->GetErrorText(opened);
        token.unrecognized = 1;
        token.BuildProperties();
        return;
    }
    if (!refreshing) {
        token.RefreshLoginState();
        wait.SetText(ReadingText(token));
        token.ReadObjects();
        return;
    }
    wait.SetText(ReadingText(token));
    token.ReadObjects();
    device->ReadPinList(index);
    token.RefreshLoginState();
    token.BuildProperties();
    wait.Close();
}

int Slot::RefreshTokens() {
    if (device == nullptr) return 0;
    unrecognizedShown = 0;
    tokenPresent = 0;
    int changed = 0;
    WaitNotice wait;
    for (ListPosition pos = tokens.GetHeadPosition(); pos;) {
        Token &token = *tokens.GetNext(pos);
        const int index = token.GetSlotIndex();

        CK_SESSION_INFO session{};
        if (device->GetSessionInfo(index, &session)) {
            tokenPresent = 1;
            const bool loggedOut = session.state == CKS_RO_PUBLIC_SESSION || session.state == CKS_RW_PUBLIC_SESSION;
            if (loggedOut != token.IsLoggedIn()) continue;
            token.RefreshLoginState();
        }
        const CK_RV sessionRv = device->GetLastRv();
        if (sessionRv == CKR_SESSION_CLOSED || sessionRv == CKR_SESSION_HANDLE_INVALID) device->CloseSession(index, true);

        CK_TOKEN_INFO fresh{};
        const std::int32_t r = device->GetTokenInfo(index, &fresh);
        const bool same = SameTokenInfo(fresh, token.tokenInfo);
        bool slotInfoRead = false;
        if (r == E_P11D_NO_TOKEN) {
            if (!token.IsPresent()) continue;
        } else if (r == E_P11D_OK && device->GetLastRv() == CKR_TOKEN_NOT_RECOGNIZED) {
            if (token.IsUnrecognized() && same) {
                device->GetSlotInfo(index, &slotInfo);
                slotInfoRead = true;
                if (slotInfo.flags & CKF_TOKEN_PRESENT) {
                    tokenPresent = 1;
                    continue;
                }
            }
        } else if (r == E_P11D_OK) {
            if (device->GetSessionState(index) == 0 && same) {
                tokenPresent = 1;
                continue;
            }
        }

        // Read again.
        changed = 1;
        if (!slotInfoRead) device->GetSlotInfo(index, &slotInfo);
        token.Clear();
        token.slotFlags = static_cast<std::uint32_t>(slotInfo.flags);
        token.Refresh();
        if (!token.IsPresent()) continue;
        TakeToken(token, wait, true);
    }
    return changed;
}

std::int32_t ModuleItem::LoadModule(P11Device &device, const char16_t *path, const char16_t *params, int version) {
    WaitNotice wait;
    wait.Open();

    std::int32_t r = device.Reload(nullptr);
    if (r != E_P11D_OK) {
        root.SetCaption(Tx("Błąd przy zwalnianiu biblioteki"));
        return r;
    }

    device.SetInitParams(params);
    r = device.Reload(path);
    if (r != E_P11D_OK) {
        const std::string loadError = device.GetLoadError();
        root.DeleteChildren();
        root.SetCaption(Tx(device.HasModule() && !device.IsInitialized() ? "Błąd inicjowania biblioteki"
                                                                          : "Błąd ładowania biblioteki PKCS#11"));
        root.AddChild(Tx("Biblioteka"), path != nullptr ? CStringFromWide(path, -1) : EmptyCString());
        ObjectProperties *code = root.AddChild(Tx("Kod błędu"), device.GetErrorText(r));
        if (code != nullptr) {
            if (r == tokendesk::E_P11D_PKCS)
                code->AddChild(Tx("Kod błędu"), Tx(CkRvName(device.GetLastRv())));
            else if (!loadError.empty())
                code->AddChild(Tx("Opis"), Tx(loadError));
        }
        return r;
    }

    if (version == 0) {
        int major = 0, minor = 0, libraryMajor = 0, libraryMinor = 0;
        char manufacturer[33] = {}, description[33] = {};
        if (device.GetLibraryInfo(major, minor, manufacturer, description, libraryMajor, libraryMinor) == E_P11D_OK) {
            if (major != 0 || minor != 0) version = major * 256 + minor;
            if (device.IsVendorModule() && version < 0x20C) version = 0x20C;
        }
    }
    SetAttributeReadingVersion(static_cast<std::uint32_t>(version));

    r = device.ReadSlotList(false);
    if (r != E_P11D_OK) {
        root.SetCaption(Tx("Wystąpił błąd odczytu: ") + device.GetErrorText(r));
        return r;
    }

    readers.Clear();
    const auto outOfMemory = [this] {
        root.SetCaption(Tx("Wystąpił błąd: \"Brak pamięci!\""));
        return tokendesk::E_P11D_NO_MEMORY;
    };
    for (std::uint32_t i = 0; i < device.GetSlotCount(); ++i) {
        const int index = static_cast<int>(i);
        CK_SLOT_INFO info{};
        if (device.GetSlotInfo(index, &info) != E_P11D_OK) continue;
        if (Utf8BytesToCString(info.slotDescription, sizeof info.slotDescription).isEmpty()) {
            static const char kUnnamed[] = "<bez nazwy>";
            std::memcpy(info.slotDescription, kUnnamed, sizeof kUnnamed);
        }
        Slot *slot = FindOrAddSlot(info);
        if (slot == nullptr) return outOfMemory();
        slot->SetDevice(&device);

        Token *token = new (std::nothrow) Token();
        if (token == nullptr) return outOfMemory();
        token->slotIndex = i;
        token->slot = slot;
        try {
            slot->tokens.AddTail(token);
        } catch (const std::bad_alloc &) {
            delete token;
            return outOfMemory();
        }
        token->slotFlags = static_cast<std::uint32_t>(info.flags);
        token->SetDevice(&device);
        token->Refresh();
        slot->TakeToken(*token, wait, false);
    }

    wait.SetText(Tx("Trwa odczyt informacji o pinach..."));
    device.ReadPinLists();
    root.Clear();
    return E_P11D_OK;
}

Slot *ModuleItem::FindOrAddSlot(const CK_SLOT_INFO &info) {
    for (ListPosition pos = readers.GetHeadPosition(); pos;) {
        Slot *slot = readers.GetNext(pos);
        if (SameDescription(slot->slotInfo, info)) return slot;
    }
    Slot *slot = readers.AddNew();
    if (slot == nullptr) return nullptr;
    slot->slotInfo = info;
    slot->BuildProperties();
    return slot;
}

int ModuleItem::HasSlots(int requireToken) const {
    if (readers.IsEmpty()) return 0;
    if (requireToken == 0) return 1;
    for (ListPosition pos = readers.GetHeadPosition(); pos;)
        if (readers.GetNext(pos)->tokenPresent) return 1;
    return 0;
}

Token *ModuleItem::FindTokenBySlotId(int slotIndex) const {
    for (ListPosition pos = readers.GetHeadPosition(); pos;) {
        const Slot *slot = readers.GetNext(pos);
        for (ListPosition at = slot->tokens.GetHeadPosition(); at;) {
            Token *token = slot->tokens.GetNext(at);
            if (slotIndex >= 0 && token->slotIndex == static_cast<std::uint32_t>(slotIndex)) return token;
        }
    }
    return nullptr;
}

Token *ModuleItem::FindTokenByObjectHandle(CK_OBJECT_HANDLE handle) const {
    for (ListPosition pos = readers.GetHeadPosition(); pos;) {
        const Slot *slot = readers.GetNext(pos);
        for (ListPosition at = slot->tokens.GetHeadPosition(); at;) {
            Token *token = slot->tokens.GetNext(at);
            if (token->FindObject(handle) != nullptr) return token;
        }
    }
    return nullptr;
}
