// The card-verifiable request panel's model.

#include "src/TokenDesk/cvpanel.h"

#include <string>

#include "labasic/lasecure.h"
#include "libx509/ecparams.h"
#include "platform/registry/registry.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/keyfiles.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/p11valuenames.h"
#include "src/TokenDesk/signaturealgorithms.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;

// Upper bound on a stored parameter text; a longer registry value is refused, not cut.
constexpr std::size_t kMaxSavedTextBytes = 64 * 1024;

CString U(const char *utf8) { return CStringFromUtf8(utf8, -1); }

// Named sets live as values under this subkey, while the last used set is the single value
// "UserCVReq" directly under kTokenDeskKey.
std::string SavedKey() { return std::string(kTokenDeskKey) + "\\SavedCVReqs"; }

// Reads a string value as UTF-8. On false `out` is left untouched: the value is missing, has
// another type or exceeds the size limit.
bool ReadStringValue(const RegistryKey &key, const std::string &name, CString &out) {
    RegistryValue value;
    if (key.queryValue(name, value) != 0) return false;
    if (value.type != orvalis::platform::kRegString && value.type != orvalis::platform::kRegExpandString)
        return false;
    if (value.data.size() > kMaxSavedTextBytes) return false;
    // Registry strings may be stored with terminating zeros, which must not become characters of
    // the text. The size check above keeps the length within an int.
    std::size_t length = value.data.size();
    while (length > 0 && value.data[length - 1] == 0) --length;
    out = CStringFromUtf8(reinterpret_cast<const char *>(value.data.data()), static_cast<int>(length));
    return true;
}

// The hex form of the key's id, or empty when the key has none. CK_UNAVAILABLE_INFORMATION is the
// length PKCS#11 reports for an attribute that cannot be read, so it must not be used as a byte
// count.
CString KeyIdText(PrvKey &key) {
    CK_ULONG length = 0;
    const std::uint8_t *id = key.GetId(&length);
    return id != nullptr && length != 0 && length != CK_UNAVAILABLE_INFORMATION ? HexIdText(id, length)
                                                                                 : EmptyCString();
}

// Whether slot `slot`'s key ids fit below the fixed ids.
bool SlotFitsMenu(std::uint32_t slot) { return kKeyMenuBase + 100ULL * slot + 99 < kKeyMenuNoKeys; }

}  // namespace

namespace {

const SavedSetTexts kSavedCvTexts{
    "Podaj &nazwę dla zapamiętywanych parametrów",
    kSavedCvNameMax,
    "Parametry o podanej nazwie %1 już są zapisane.\n\nCzy chcesz je zastąpić?",
    "Czy chcesz zastąpić wybrane parametry %1?",
    "Czy na pewno chcesz skasować zapamiętane parametry '%1'?",
    "Skasuj zapamiętane parametry",
    "Czy na pewno chcesz skasować wszystkie zapamiętane parametry?",
    "Skasuj zapamiętane parametry",
    "<brak zapisanych parametrów>",
    -1,
};

}  // namespace

CCvCertRequestPanel::CCvCertRequestPanel() : CRequestPanel(kSigUsageCv, kSavedCvTexts) {}

// Fills the controls before looking for the last used set, so the early returns below leave a
// complete panel. The saved list is loaded first, because ApplyParameters searches it for an entry
// equal to the restored set.
void CCvCertRequestPanel::OnInitDialog() {
    LoadSavedParameters();
    m_cardKeyText = tokenList != nullptr ? U("<Nie wybrano klucza>") : U("<Brak kluczy>");
    // Key type -1 lists the algorithms without filtering by key type.
    FillAlgorithms(-1, 0);
    UpdateExternalControls();
    RegistryKey key;
    if (RegistryKey::open(RegistryHive::CurrentUser, kTokenDeskKey, key) != 0) return;
    CString text;
    if (!ReadStringValue(key, "UserCVReq", text)) return;
    // Parsed into a local set, so text that cannot be read leaves `defaults` as it was.
    CVRequestParameters set;
    if (!set.FromText(text)) return;
    defaults = set;
    ApplyParameters(defaults, true);
}

// Rebuilds an algorithm list. Key type -2 means no key and lists nothing, -1 applies no filter,
// and other values keep the algorithms usable with that type. Afterwards the list is not empty and
// `selected` is a valid index: the preselected id if it was listed, else 0.
void CCvCertRequestPanel::FillCvList(std::vector<AlgorithmItem> &list, int &selected, int keyType, int preselected,
                                     const char *emptyText) {
    list.clear();
    selected = -1;
    if (keyType != -2) {
        SignatureAlgorithmWalk([&](int id) {
            if (keyType != -1 && !IsSigAlgForKeyKind(id, static_cast<unsigned long>(keyType), kSigUsageCv)) return;
            const char *name = GetSignatureAlgorithmName(id);
            // An algorithm without a name has nothing to display and is left out.
            if (name == nullptr || *name == 0) return;
            if (id == preselected) selected = static_cast<int>(list.size());
            list.push_back({U(name), id});
        });
    }
    // The placeholder carries id 0, so selecting it reads as "no algorithm".
    if (list.empty()) list.push_back({U(emptyText), 0});
    if (selected < 0) selected = 0;
}

void CCvCertRequestPanel::FillAlgorithms(int keyType, int preselectedId) {
    FillCvList(m_algorithms, m_selectedAlgorithm, keyType, preselectedId, "<brak dostępnych algorytmów>");
    // Remembered so that ApplyParameters can refill the list with the same filter and another
    // preselection.
    listKeyType = keyType;
}

// Keeps the list index and the algorithm id in step. An index outside the list is stored, but
// leaves the algorithm unchanged.
void CCvCertRequestPanel::SetSelectedExternalIndex(int index) {
    m_externalSelected = index;
    if (index >= 0 && index < static_cast<int>(m_externalAlgorithms.size()))
        externalAlgorithm = m_externalAlgorithms[static_cast<std::size_t>(index)].id;
}

Token *CCvCertRequestPanel::RequestToken() const {
    return tokenList != nullptr && requestKeySlot >= 0 ? tokenList->FindTokenBySlotId(requestKeySlot) : nullptr;
}

// Finds the chosen key again from its stored handle and slot on each call, so no key pointer is
// kept while token contents change. A negative slot means the slot is unknown, and the token is
// then searched for by handle.
PrvKey *CCvCertRequestPanel::ExternalCardKey(Token **tokenOut) const {
    if (tokenList == nullptr || externalKeyHandle == 0) return nullptr;
    Token *token = externalKeySlot >= 0 ? tokenList->FindTokenBySlotId(externalKeySlot)
                                        : tokenList->FindTokenByObjectHandle(externalKeyHandle);
    if (token == nullptr) return nullptr;
    CardObjectInfo *object = token->FindObject(externalKeyHandle);
    // The handle could denote an object of another kind, so the kind must be checked before the
    // cast below.
    if (object == nullptr || object->GetKind() != kKindPrivateKey) return nullptr;
    if (tokenOut != nullptr) *tokenOut = token;
    return static_cast<PrvKey *>(object);
}

CString CCvCertRequestPanel::KeyLabelText() const {
    // Kind 1 is a key on a card or device, kind 2 a key from a file; other values mean no external
    // signature.
    switch (externalKind) {
        case 1: return U("Kl&ucz prywatny z karty/urządzenia:");
        case 2: return U("Plik z kl&uczem prywatnym:");
        default: return U("Kl&ucz prywatny: <brak>");
    }
}

// Derives key type and field size from the chosen external key, then rebuilds the algorithm list
// for it. Must run after a change of the external key or kind, or the list would still offer
// algorithms for the previous key.
void CCvCertRequestPanel::UpdateExternalControls() {
    int type = -1;
    int bits = 0;
    if (externalKind == 1) {
        if (PrvKey *key = externalKeySlot >= 0 ? ExternalCardKey(nullptr) : nullptr) {
            // The types are PKCS#11 numbers: 0 is CKK_RSA and 3 is CKK_EC. The size matters only
            // for EC, where it guides the choice of algorithm.
            type = static_cast<int>(key->GetKeyType());
            if (type == 3) bits = key->GetKeySizeBits();
        }
    } else if (externalKind == 2 && fileKey != nullptr) {
        const ASNobjectId &oid = fileKey->privateKeyAlgorithm.algorithm;
        // This is the identifier of rsaEncryption; the one in the next branch is id-ecPublicKey.
        if (oid == "1.2.840.113549.1.1.1") {
            type = 0;
        } else if (oid == "1.2.840.10045.2.1") {
            type = 3;
            ECDomainParameters parameters(0x30);
            // The curve size is read only if the parameters are present and decode; otherwise
            // `bits` stays 0.
            if (fileKey->privateKeyAlgorithm.parametersPresent &&
                parameters.decodeFromAny(fileKey->privateKeyAlgorithm.parameters) == 1)
                bits = parameters.getFieldBits();
        }
    }
    // With no key, -1 is turned into -2: FillCvList would take -1 as "no filter" and offer
    // algorithms, while -2 leaves just the placeholder.
    FillCvList(m_externalAlgorithms, m_externalSelected, type == -1 ? -2 : type, externalAlgorithm,
               "Nie wybrano klucza do zewnętrznego podpisu");
    // For an EC key the algorithm matched to the field size takes precedence over the earlier
    // choice, provided it is in the list.
    if (const int id = type == 3 ? EcSignatureAlgorithmFor(bits, kSigUsageCv) : 0; id != 0)
        for (std::size_t i = 0; i < m_externalAlgorithms.size(); ++i)
            if (m_externalAlgorithms[i].id == id) m_externalSelected = static_cast<int>(i);
    // Copies the id of the selected row back to externalAlgorithm; without a key that is the
    // placeholder's 0.
    SetSelectedExternalIndex(m_externalSelected);
}

// Appends one item per private key, or a single disabled item that says why there are none, and
// returns how many items were added. The command ids encode the key's place in the token's list,
// which OnKeyMenuCommand decodes.
int CCvCertRequestPanel::AddTokenPrivateKeysToMenu(std::vector<MenuSpecItem> &menu, Token &token, int base,
                                                   int filter, CK_OBJECT_HANDLE checked) const {
    // Checked before the empty list, since a token without a login may hide its private keys and
    // look as if it had none.
    if (!token.IsLoggedIn(CKU_USER) && !token.IsLoggedIn(0xABEC1001)) {
        MenuSpecItem item =
            MenuSpecItem::Command(kKeyMenuLoginFirst, U("Zaloguj się wcześniej, aby odczytać listę kluczy prywatnych"),
                                  false);
        item.image = 23;
        menu.push_back(item);
        return 1;
    }
    if (token.privateKeys.IsEmpty()) {
        MenuSpecItem item = MenuSpecItem::Command(kKeyMenuNoKeys, U("<brak kluczy>"), false);
        item.image = 14;
        menu.push_back(item);
        return 1;
    }
    // Counts from 1, so `base` itself is no key. Unusable keys are shown disabled and still take a
    // number: skipping one would shift the ids after it, and OnKeyMenuCommand would pick the wrong
    // key.
    int position = 1;
    for (ListPosition pos = token.privateKeys.GetHeadPosition(); pos && position <= kKeyMenuKeysPerToken; ++position) {
        PrvKey *key = token.privateKeys.GetNext(pos);
        CString text = key->GetLabel();
        if (text.isEmpty()) text = U("<bez etykiety>");
        char buffer[64];
        const CK_KEY_TYPE keyType = key->GetKeyType();
        CString typeName = U(CkKeyTypeName(keyType, buffer, sizeof buffer));
        // Drops the four characters of the prefix, so "CKK_RSA" is shown as "RSA".
        if (typeName.startsWith(QStringLiteral("CKK_"), Qt::CaseInsensitive)) typeName = typeName.mid(4);
        text += QStringLiteral(" (") + typeName + ')';
        const CString id = KeyIdText(*key);
        if (!id.isEmpty()) text += QStringLiteral("\t<ID: ") + ShortenedHexText(id) + '>';
        // Only RSA and EC keys can be chosen; a filter other than -1 narrows this to one of the
        // two types.
        const bool usable = (keyType == CKK_RSA || keyType == CKK_EC) &&
                            (filter == -1 || static_cast<CK_KEY_TYPE>(filter) == keyType);
        MenuSpecItem item = MenuSpecItem::Command(base + position, text, usable, checked != 0 && checked == key->handle);
        item.image = 4;
        menu.push_back(item);
    }
    // The loop leaves `position` one past the last item: after three keys it is 4 and the result
    // is 3.
    return position - 1;
}

// Adds one submenu for each further token, or a disabled item for an unrecognized one, and returns
// the number of entries added. BuildKeyMenu relies on 0 meaning that the menu was not touched.
int CCvCertRequestPanel::BuildPrivateKeyMenu(std::vector<MenuSpecItem> &menu, Token *requestToken, int filter,
                                             CK_OBJECT_HANDLE checked) const {
    if (tokenList == nullptr) return 0;
    int added = 0;
    for (ListPosition sp = tokenList->readers.GetHeadPosition(); sp;) {
        Slot *slot = tokenList->readers.GetNext(sp);
        if (!slot->HasRecognizedToken()) continue;
        const CString slotText = slot->name.isEmpty() ? CString() : QStringLiteral(" (") + slot->name + ')';
        for (ListPosition tp = slot->tokens.GetHeadPosition(); tp;) {
            Token *token = slot->tokens.GetNext(tp);
            // The request token's keys are already at the top level of the menu. A slot whose
            // block of ids would run into the fixed ids is left out, as its commands could not be
            // told apart.
            if (token == requestToken || !SlotFitsMenu(token->slotIndex)) continue;
            CString text = token->GetLabelText();
            if (text.isEmpty()) text = U("<bez etykiety>");
            text += slotText;
            if (token->IsUnrecognized()) {
                MenuSpecItem item = MenuSpecItem::Command(kKeyMenuUnrecognized, text, false);
                item.image = 2;
                menu.push_back(item);
                ++added;
            } else if (token->tokenInfo.label[0] != 0 || token->IsPresent()) {
                std::vector<MenuSpecItem> keys;
                // Each slot owns a block of 100 ids: the third key in slot 2 gets kKeyMenuBase +
                // 203.
                AddTokenPrivateKeysToMenu(keys, *token, kKeyMenuBase + 100 * static_cast<int>(token->slotIndex),
                                          filter, checked);
                MenuSpecItem popup = MenuSpecItem::Popup(text, std::move(keys));
                popup.image = 1;
                menu.push_back(popup);
                ++added;
            }
        }
    }
    return added;
}

// Puts the request token's own keys at the top level, then a separator and the other tokens.
std::vector<MenuSpecItem> CCvCertRequestPanel::BuildKeyMenu() const {
    std::vector<MenuSpecItem> menu;
    if (tokenList == nullptr) return menu;
    Token *own = RequestToken();
    if (own != nullptr && SlotFitsMenu(own->slotIndex))
        AddTokenPrivateKeysToMenu(menu, *own, kKeyMenuBase + 100 * static_cast<int>(own->slotIndex), -1,
                                  externalKeyHandle);
    menu.push_back(MenuSpecItem::Separator());
    // If nothing was added, the last item is still the separator, and it is removed so that the
    // menu does not end with one.
    if (BuildPrivateKeyMenu(menu, own, -1, externalKeyHandle) == 0) menu.pop_back();
    return menu;
}

// Builds the text from the label outwards: first the "ten sam: " mark for the request key, then
// the token label if the key sits in another slot, and the id at the end. A key "Podpis" in
// another slot's token "Karta" gives "Karta: Podpis" followed by its id.
CString CCvCertRequestPanel::ExternalKeyDisplayText(Token &token, PrvKey &key) const {
    CString text = key.GetLabel();
    if (text.isEmpty()) text = U("<bez etykiety>");
    if (key.handle == requestKeyHandle) text = U("ten sam: ") + text;
    if (static_cast<int>(token.slotIndex) != requestKeySlot) text = token.GetLabelText() + QStringLiteral(": ") + text;
    const CString id = KeyIdText(key);
    if (!id.isEmpty()) text += QStringLiteral(", ID: ") + ShortenedHexText(id);
    return text;
}

// Reverses the numbering of AddTokenPrivateKeysToMenu: kKeyMenuBase + 203 is slot 2, position 2
// counted from zero, so the third key. Ids outside the key range are ignored.
void CCvCertRequestPanel::OnKeyMenuCommand(int command) {
    if (tokenList == nullptr || command <= kKeyMenuBase || command >= kKeyMenuNoKeys) return;
    const int slot = (command - kKeyMenuBase) / 100;
    const int position = (command - kKeyMenuBase) % 100 - 1;
    Token *token = tokenList->FindTokenBySlotId(slot);
    // A multiple of 100 gives position -1, which is no key. The token may also be gone since the
    // menu was built.
    if (token == nullptr || position < 0) return;
    ListPosition pos = token->privateKeys.FindIndex(position);
    // The key list may have become shorter while the menu was open.
    if (pos == nullptr) return;
    PrvKey *key = token->privateKeys.GetAt(pos);
    // Handle and slot are stored instead of the pointer; ExternalCardKey looks the key up from
    // them.
    externalKeyHandle = key->handle;
    externalKeySlot = slot;
    m_cardKeyText = ExternalKeyDisplayText(*token, *key);
    UpdateExternalControls();
}

// Hands the file's private keys to the caller, appended to `keys`, and passes on the parser's
// result code. Certificates found in the file are dropped.
int ReadKeyFilePrivateKeys(const CString &path, const CString &password,
                           std::vector<std::unique_ptr<PrivateKeyInfo>> &keys) {
    ASNsequenceList<PrivateKeyInfo> found;
    ASNsequenceList<SignedCertificate> certificates;
    std::string secret = ToUtf8String(password);
    const int result = ParseKeyCertFile(ToUtf8String(path), secret, found, certificates);
    // Wipes the UTF-8 copy of the password made for the parser; the empty check avoids a call with
    // nothing to clear.
    if (!secret.empty()) laSecureZero(secret.data(), secret.size());
    while (found.GetCount() > 0) keys.emplace_back(found.RemoveHead());
    return result;
}

void CCvCertRequestPanel::OnChooseKeyFile() {
    if (m_ui == nullptr) return;
    CString path = keyFile;
    if (!m_ui->ChooseKeyFile(path)) return;
    // Tried without a password first; LoadKeyFile asks for one when the file needs it.
    if (!LoadKeyFile(path, CString())) return;
    // LoadKeyFile accepts RSA and EC keys only, so a key that is not RSA is an EC key here.
    const bool rsa = fileKey->privateKeyAlgorithm.algorithm == "1.2.840.113549.1.1.1";
    Message(rsa ? U("Wczytany klucz RSA") : U("Wczytany klucz ECDSA"), CString(), MB_OK | MB_ICONINFORMATION);
    // Set after a successful load, so that a failed or cancelled one leaves the path belonging to
    // the key still held.
    keyFile = path;
    UpdateExternalControls();
}

// Reads the file until it opens, fails for a reason other than the password, or the user gives up.
// Success needs exactly one private key, RSA or EC, which becomes `fileKey`; on failure the
// previous `fileKey` is kept.
bool CCvCertRequestPanel::LoadKeyFile(const CString &path, const CString &firstPassword) {
    CString password = firstPassword;
    bool passwordGiven = !password.isEmpty();
    for (;;) {
        // A new vector for each attempt, so keys from an earlier try cannot add to the count.
        std::vector<std::unique_ptr<PrivateKeyInfo>> keys;
        // Without a reader the result is -3, reported as a wrong file format.
        const int result = m_reader ? m_reader(path, password, keys) : -3;
        switch (result) {
            case 0: {
                if (keys.empty()) {
                    Message(U("W wybranym pliku nie ma żadnego klucza prywatnego."), CString(), MB_OK | MB_ICONERROR);
                    return false;
                }
                if (keys.size() > 1) {
                    Message(U("W wybranym pliku znajduje się więcej niż jeden klucz prywatny - taka sytuacja nie "
                              "jest na razie obsługiwana."),
                            CString(), MB_OK | MB_ICONERROR);
                    return false;
                }
                const ASNobjectId &oid = keys[0]->privateKeyAlgorithm.algorithm;
                if (!(oid == "1.2.840.113549.1.1.1") && !(oid == "1.2.840.10045.2.1")) {
                    Message(U("Nieobsługiwany algorytm klucza prywatnego"), CString(), MB_OK | MB_ICONINFORMATION);
                    return false;
                }
                fileKey = std::move(keys[0]);
                return true;
            }
            case -2:
                // The first refusal with no password supplied just leads to the prompt; the
                // warning appears once a password has been tried.
                if (passwordGiven) Message(U("Niepoprawne hasło do pliku."), CString(), MB_OK | MB_ICONWARNING);
                // Without a user interface or after a cancelled prompt the loop must end here, or
                // the same password would be tried forever.
                if (m_ui == nullptr ||
                    !m_ui->AskPassword(U("Podaj hasło do pliku %1").arg(path), U("Import klucza z pliku"), password))
                    return false;
                passwordGiven = true;
                // Goes back to the start of the for loop and reads the file again with the new
                // password.
                continue;
            case -1:
                Message(U("Błąd odczytu pliku - upewnij się, że ścieżka jest poprawna i masz uprawnienia do jego "
                          "odczytu."),
                        CString(), MB_OK | MB_ICONERROR);
                return false;
            case -3:
                Message(U("Niepoprawny format pliku z kluczem prywatnym."), CString(), MB_OK | MB_ICONERROR);
                return false;
            default:
                Message(U("Nie można wczytać klucza prywatnego z pliku (kod błędu %1).").arg(result), CString(),
                        MB_OK | MB_ICONERROR);
                return false;
        }
    }
}

// Returns 0 if the panel can be accepted, else the number of the control to correct, with its
// message. The first failed check decides; SaveParameters passes the same 1117 and 1120 to Focus
// for CAR and CHR.
int CCvCertRequestPanel::ValidateForOk(CString &message) const {
    // An empty CAR is an error only when the panel is set to use one.
    if (carUsed && car.isEmpty()) {
        message = U("Identyfikator urzędu (CAR) nie może być pusty");
        return 1117;
    }
    if (chr.isEmpty()) {
        message = U("Identyfikator użytkownika (CHR) nie może być pusty");
        return 1120;
    }
    if (externalKind == 1 && externalKeyHandle == 0) {
        message = U("Nie wybrano klucza do zewnętrznego podpisu");
        return 1122;
    }
    if (externalKind == 2 && fileKey == nullptr) {
        message = U("Nie wybrano klucza do zewnętrznego podpisu");
        return 1124;
    }
    return 0;
}

// Takes a snapshot of the panel for saving and comparing. Fields that do not belong to the current
// kind of external signature keep their initial values.
CCvCertRequestPanel::CVRequestParameters CCvCertRequestPanel::CollectParameters() const {
    CVRequestParameters set;
    set.signatureAlgorithm = static_cast<std::uint32_t>(GetSelectedAlgorithm());
    // An unused CAR is stored as empty, which ApplyParameters reads back as "not used".
    set.car = carUsed ? car : EmptyCString();
    set.chr = chr;
    set.externalKind = externalKind;
    if (externalKind == 1) {
        set.externalAlgorithm = static_cast<std::uint32_t>(externalAlgorithm);
        set.previousCar = previousCar;
        // Id and label are recorded, not the handle, because PKCS#11 handles do not identify a key
        // lastingly. ApplyParameters searches for the key by them.
        if (PrvKey *key = ExternalCardKey(nullptr)) {
            set.keyId = KeyIdText(*key);
            set.keyLabel = key->GetLabel();
        }
    } else if (externalKind == 2) {
        set.externalAlgorithm = static_cast<std::uint32_t>(externalAlgorithm);
        set.previousCar = previousCar;
        set.keyFile = keyFile;
    }
    return set;
}

// Puts a stored set into the panel. The external key must be located before
// UpdateExternalControls, since the algorithm list depends on its type, and externalAlgorithm is
// set beforehand to serve as the preselection there.
void CCvCertRequestPanel::ApplyParameters(const CVRequestParameters &set, bool selectMatching) {
    FillAlgorithms(listKeyType, static_cast<int>(set.signatureAlgorithm));
    car = set.car;
    chr = set.chr;
    carUsed = !car.isEmpty();
    externalKind = set.externalKind;
    // A set without an external signature does not clear the previous CAR already in the panel.
    if (externalKind == 1 || externalKind == 2) previousCar = set.previousCar;
    externalAlgorithm = static_cast<int>(set.externalAlgorithm);
    if (externalKind == 1 && tokenList != nullptr && (!set.keyId.isEmpty() || !set.keyLabel.isEmpty())) {
        std::vector<std::uint8_t> id;
        ParseHexIdText(set.keyId, id);
        auto matches = [&](PrvKey &key) {
            // The label decides only if no id was stored, so that two keys with the same label are
            // not confused when the id is known.
            if (set.keyId.isEmpty()) return key.GetLabel() == set.keyLabel;
            CK_ULONG length = 0;
            const std::uint8_t *keyId = key.GetId(&length);
            // Lengths are compared first, because std::equal reads id.size() bytes from the key's
            // id.
            return keyId != nullptr && length == id.size() && std::equal(id.begin(), id.end(), keyId);
        };
        // The request token is searched first, so a matching key there is preferred to one on
        // another token.
        Token *own = RequestToken();
        Token *foundToken = nullptr;
        PrvKey *found = nullptr;
        if (own != nullptr) {
            for (ListPosition pos = own->privateKeys.GetHeadPosition(); pos && found == nullptr;) {
                PrvKey *key = own->privateKeys.GetNext(pos);
                if (matches(*key)) {
                    found = key;
                    foundToken = own;
                }
            }
        }
        if (found == nullptr) {
            for (ListPosition sp = tokenList->readers.GetHeadPosition(); sp;) {
                Slot *slot = tokenList->readers.GetNext(sp);
                for (ListPosition tp = slot->tokens.GetHeadPosition(); tp;) {
                    Token *token = slot->tokens.GetNext(tp);
                    if (token == own) continue;
                    for (ListPosition kp = token->privateKeys.GetHeadPosition(); kp;) {
                        PrvKey *key = token->privateKeys.GetNext(kp);
                        if (matches(*key)) {
                            found = key;
                            foundToken = token;
                        }
                    }
                }
            }
        }
        if (found != nullptr) {
            externalKeyHandle = found->handle;
            externalKeySlot = static_cast<int>(foundToken->slotIndex);
            m_cardKeyText = ExternalKeyDisplayText(*foundToken, *found);
        } else {
            // Drops the earlier choice, so a key the set does not name is not used; ValidateForOk
            // then asks for a key.
            externalKeyHandle = 0;
        }
    }
    // The path changes only if the file could be loaded, which may prompt for its password.
    if (externalKind == 2 && LoadKeyFile(set.keyFile, CString())) keyFile = set.keyFile;
    UpdateExternalControls();
    // Marks the saved entry equal to this set, or -1 if there is none. OnCommand passes false and
    // sets the index itself, as it knows which entry was chosen.
    if (selectMatching) loadedEntry = FindSavedEqual(set);
}

// The result is a zero-based position in savedList, the same numbering that loadedEntry and the
// menu commands use.
int CCvCertRequestPanel::FindSavedEqual(const CVRequestParameters &set) const {
    int position = 0;
    for (ListPosition pos = savedList.GetHeadPosition(); pos; ++position)
        if (savedList.GetNext(pos)->Equals(set, false)) return position;
    return -1;
}

void CCvCertRequestPanel::LoadSavedParameters() {
    // The callback returns null for a value that is not a string, is too long or does not parse.
    LoadSavedSets(savedList, SavedKey(),
                  [](const RegistryKey &key, const std::string &name, std::uint32_t type, const CString &wide) {
                      std::unique_ptr<CVRequestParameters> set;
                      if (type != orvalis::platform::kRegString && type != orvalis::platform::kRegExpandString)
                          return set;
                      CString text;
                      if (!ReadStringValue(key, name, text)) return set;
                      set = std::make_unique<CVRequestParameters>();
                      if (!set->FromText(text)) return std::unique_ptr<CVRequestParameters>();
                      // The set's name comes from the name of the registry value, not from its
                      // text.
                      set->name = wide;
                      return set;
                  });
}

bool CCvCertRequestPanel::StoreSavedParameters() const {
    return StoreSavedSets(savedList, SavedKey(), [](const CVRequestParameters &set, RegistryValue &value) {
        // Stored in the text form that FromText reads back on loading, encoded as UTF-8.
        value = orvalis::platform::registryString(ToUtf8String(set.ToText()));
        return true;
    });
}

// Writes the panel's current state to the value OnInitDialog reads at the next start. Returns 0 on
// success, else the registry error; `defaults` is not changed.
int CCvCertRequestPanel::StoreLastUsedParameters() const {
    RegistryKey key;
    const int r = RegistryKey::create(RegistryHive::CurrentUser, kTokenDeskKey, key);
    if (r != 0) return r;
    return key.setValue("UserCVReq", orvalis::platform::registryString(ToUtf8String(CollectParameters().ToText())));
}

std::vector<MenuSpecItem> CCvCertRequestPanel::ParametersMenu() const {
    std::vector<MenuSpecItem> menu;
    menu.push_back(MenuSpecItem::Command(kCmdIncreaseChr, U("Zwiększ &CHR o 1"), !chr.isEmpty()));
    menu.push_back(MenuSpecItem::Separator());
    menu.push_back(MenuSpecItem::Command(kCmdSaveParameters, U("&Zapisz...")));
    menu.push_back(MenuSpecItem::Separator());
    std::vector<MenuSpecItem> load;
    // An empty CHR marks `defaults` as not set, the same test RestoreLastUsed makes.
    if (!defaults.chr.isEmpty())
        load.push_back(MenuSpecItem::Command(kCmdRestoreLastUsed, U("Przywróć domyślne"), true,
                                             CollectParameters().Equals(defaults, false)));
    if (!savedList.IsEmpty()) {
        // The separator is needed only when the restore item stands above the saved sets.
        if (!load.empty()) load.push_back(MenuSpecItem::Separator());
        AppendSavedItems(load, savedList, kCmdLoadSavedFirst, loadedEntry);
    } else if (load.empty()) {
        // Reached with neither a last used nor a saved set, so the submenu is not left empty.
        load.push_back(NoSavedItem(kCmdNoSavedLoad));
    }
    menu.push_back(MenuSpecItem::Popup(U("Załaduj"), std::move(load)));
    menu.push_back(MenuSpecItem::Popup(U("Usuń"), SavedDeleteMenu(savedList, loadedEntry)));
    return menu;
}

// Returns true for ids that belong to this panel, even if the saved entry is no longer there, and
// false for other ids.
bool CCvCertRequestPanel::OnCommand(int id) {
    switch (id) {
        case kCmdIncreaseChr: IncreaseChr(); return true;
        case kCmdSaveParameters: SaveParameters(); return true;
        case kCmdRestoreLastUsed: RestoreLastUsed(); return true;
        case kCmdDeleteAllSaved: DeleteAllSaved(); return true;
        default: break;
    }
    // Saved sets take consecutive ids from kCmdLoadSavedFirst, so the difference is the position
    // in savedList.
    if (id >= kCmdLoadSavedFirst && id < kCmdLoadSavedFirst + kSavedMenuCapacity) {
        if (CVRequestParameters *set = SavedAt(id - kCmdLoadSavedFirst)) {
            // Works on a copy, as ApplyParameters may open password prompts before it has finished
            // reading the set.
            const CVRequestParameters copy = *set;
            ApplyParameters(copy, false);
            loadedEntry = id - kCmdLoadSavedFirst;
        }
        return true;
    }
    if (id >= kCmdDeleteSavedFirst && id < kCmdDeleteSavedFirst + kSavedMenuCapacity) {
        DeleteSaved(id - kCmdDeleteSavedFirst);
        return true;
    }
    return false;
}

// Raises the sequence number at the end of the CHR by one, keeping its width. The number is looked
// for in the last five characters and runs from the first digit there to the end.
void CCvCertRequestPanel::IncreaseChr() {
    if (chr.isEmpty()) return;
    const int tailStart = chr.size() > 5 ? chr.size() - 5 : 0;
    int digitsStart = tailStart;
    while (digitsStart < chr.size() && !chr[digitsStart].isDigit()) ++digitsStart;
    // isDigit also accepts digits outside ASCII, while this scan takes 0 to 9 only; a number
    // starting with such a digit is therefore rejected below.
    int digitsEnd = digitsStart;
    while (digitsEnd < chr.size() && chr[digitsEnd] >= '0' && chr[digitsEnd] <= '9') ++digitsEnd;
    // Fails if the tail holds no digit or if something else follows the digits: "AB012" passes
    // with "012", "AB1C2" does not.
    if (digitsStart == chr.size() || digitsEnd != chr.size()) {
        Message(U("Niepoprawny numer sekwencji w identyfikatorze CHR."), U("Zwiększ numer sekwencji w CHR"),
                MB_OK | MB_ICONERROR);
        return;
    }
    const CString digits = chr.mid(digitsStart);
    // At most five digits get here, so neither the conversion nor the addition can overflow.
    const unsigned long long n = digits.toULongLong();
    // The original digit count is the minimum width and zeros fill it: "00009" becomes "00010",
    // and "012" becomes "013".
    chr = chr.left(digitsStart) + QStringLiteral("%1").arg(n + 1, digits.size(), 10, QChar('0'));
}

void CCvCertRequestPanel::RestoreLastUsed() {
    if (defaults.chr.isEmpty()) return;
    const CVRequestParameters copy = defaults;
    ApplyParameters(copy, true);
}

void CCvCertRequestPanel::DeleteSaved(int position) {
    if (!DeleteSavedConfirmed(savedList, position)) return;
    StoreSavedParameters();
    // Removing an entry shifts the positions after it, so the old index could point to another
    // set.
    loadedEntry = -1;
}

void CCvCertRequestPanel::DeleteAllSaved() {
    if (!DeleteAllSavedConfirmed(savedList)) return;
    loadedEntry = -1;
    StoreSavedParameters();
}

// Checks the identifiers, proposes a name, asks where to save and then writes the whole list to
// the registry. A refused check or a cancelled question leaves the list as it was.
void CCvCertRequestPanel::SaveParameters() {
    const CString caption = U("Zapisz identyfikator");
    const CVRequestParameters current = CollectParameters();
    auto refuse = [&](const char *text, int control) {
        Message(U(text), caption, MB_OK | MB_ICONERROR);
        if (m_ui != nullptr) m_ui->Focus(control);
    };
    if (current.chr.isEmpty()) return refuse("Identyfikator CHR jest pusty, nie można go zapisać", 1120);
    // Tests the panel's fields and not the snapshot, whose CAR is also empty when none is used.
    if (carUsed && car.isEmpty()) return refuse("Identyfikator CAR jest pusty, nie można go zapisać", 1117);
    if (current.externalKind != 0 && current.previousCar.isEmpty())
        return refuse("Identyfikator zewnętrznego podpisu jest pusty, nie można go zapisać", 1126);
    CVRequestParameters *loaded = SavedAt(loadedEntry);
    // The proposal is the loaded entry's name if it has one, else the identifiers: CAR "PLCA00001"
    // and CHR "PLUSER00001" give "PLCA00001, PLUSER00001".
    CString name;
    if (loaded != nullptr && !loaded->name.isEmpty())
        name = loaded->name;
    else
        name = carUsed ? car + QStringLiteral(", ") + chr : chr;
    if (current.externalKind != 0)
        name += QStringLiteral(" (EXT: ") + current.previousCar + ')';
    if (m_ui == nullptr) return;
    const int target = AskSavedPlace(savedList, loadedEntry, name, caption,
                                     [&](CVRequestParameters &set) { return set.Equals(current, false); });
    // A negative place means that nothing is to be saved.
    if (target < 0) return;
    CVRequestParameters *entry = SavedAt(target);
    *entry = current;
    // Must follow the copy above, which overwrites the entry's name with that of the snapshot, and
    // CollectParameters sets none.
    entry->name = name;
    // The saved entry becomes the loaded one, so the menus mark it and the next save starts from
    // its name.
    loadedEntry = target;
    StoreSavedParameters();
}
