// The token node's login, PIN, initialisation and activation operations,
// its mechanism list, the card line's token data and qualified part, and
// its title, image and rows.

#include <algorithm>
#include <cstring>
#include <string>

#include <QStringList>

#include "lahash/lasha1.h"
#include "src/TokenDesk/nodeui.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/p11valuenames.h"
#include "src/TokenDesk/rowtext.h"
#include "src/TokenDesk/texttools.h"
#include "src/TokenDesk/token.h"
#include "src/pkcs11/pkcs11impl/app/pkcs11_format.h"

using tokendesk::E_P11D_NOT_SUPPORTED;
using tokendesk::E_P11D_OK;
using tokendesk::E_P11D_PKCS;
using tokendesk::MessageIcon;
using tokendesk::ShowNodeMessage;

namespace {

// Widened to signed 64 bits to match userType, where -1 means nobody, 0 the security officer and 1
// the normal user.
constexpr std::int64_t kAgent = static_cast<std::int64_t>(CKU_KALVEX_PERSONALIZATION_AGENT);
constexpr CK_STATE kAgentSessionState = 0xABEC1001UL;

// A UTF-16 secret as UTF-8 that wipes itself.
class Utf8Secret {
public:
    // A null pointer leaves the text empty: size() is then 0, while data() and c_str() still
    // return a non-null pointer to an empty string.
    Utf8Secret(const char16_t *wide, int length) {
        if (wide != nullptr) text_ = CStringToUtf8(wide, length);
    }
    ~Utf8Secret() { std::fill(text_.begin(), text_.end(), '\0'); }
    const std::uint8_t *data() const { return reinterpret_cast<const std::uint8_t *>(text_.data()); }
    CK_ULONG size() const { return static_cast<CK_ULONG>(text_.size()); }
    const char *c_str() const { return text_.c_str(); }

private:
    std::string text_;
};

QString Number(std::uint32_t n) { return QString::number(n); }

// "%lu, %lu <bajt>" or "%lu" when the size is 0.
QString CountAndSize(std::uint32_t count, std::uint32_t size) {
    if (size == 0) return Number(count);
    return Number(count) + ", " + Number(size) + " " + Tx(PolishPlural(size, "bajt", "bajty", "bajtów"));
}

// Groups of four from the end joined with blanks; other lengths unchanged.
CString GroupSerial(const CString &serial) {
    // Because the length must divide by four, cutting from the front gives the same groups as
    // cutting from the end. "1234567890123456" becomes "1234 5678 9012 3456", "12345678" followed
    // by eight blanks becomes "1234 5678", and a serial of ten characters stays as it is.
    if (serial.isEmpty() || serial.size() % 4 != 0) return serial;
    QStringList groups;
    for (int i = 0; i < serial.size(); i += 4) groups << serial.mid(i, 4);
    return WithoutTrailingBlanks(groups.join(' '));
}

}  // namespace

// The security officer (0) does not count here, unlike in the plain IsLoggedIn() check.
bool Token::IsUserOrAgentLoggedIn() const { return userType == 1 || userType == kAgent; }

// Brings userType in line with the session. Returns 1 when the state is known, including "nobody",
// and 0 without a device or when the session query fails; in those cases userType keeps its
// earlier value.
int Token::RefreshLoginState() {
    if (device == nullptr) return 0;
    // A login belongs to a session, so with no session open nobody can be logged in and no query
    // is needed.
    if (device->GetSessionState(GetSlotIndex()) == 0) {
        userType = -1;
        return 1;
    }
    CK_SESSION_INFO info{};
    if (!device->GetSessionInfo(GetSlotIndex(), &info)) {
        ShowNodeMessage(MessageIcon::Error, Tx("Błąd"), Tx("Wystąpił błąd odczytu informacji o sesji z karty!"));
        return 0;
    }
    switch (info.state) {
    case CKS_RO_USER_FUNCTIONS:
    case CKS_RW_USER_FUNCTIONS: userType = 1; break;
    case CKS_RW_SO_FUNCTIONS: userType = 0; break;
    case kAgentSessionState: userType = kAgent; break;
    // Public sessions, read-only or read-write, and unknown states count as nobody logged in.
    default: userType = -1; break;
    }
    return 1;
}

// Works from the session's real state rather than the remembered one, because the refresh comes
// before both checks. On success it records the user type and reads the objects again; on refusal
// it returns the module's own code, so callers can tell a wrong PIN from a locked one.
CK_RV Token::Login(const std::uint8_t *pin, CK_ULONG length, CK_USER_TYPE type) {
    RefreshLoginState();
    // The same user being logged in already counts as success, and the PIN passed in is not
    // checked in that case.
    if (IsLoggedIn(static_cast<std::int64_t>(type))) return CKR_OK;
    // PKCS#11 allows one kind of user at a time, so the other one has to log out first; the module
    // is not asked.
    if (IsLoggedIn()) return CKR_USER_ANOTHER_ALREADY_LOGGED_IN;
    if (device == nullptr) return CKR_GENERAL_ERROR;
    if (device->Login(GetSlotIndex(), pin, length, type) != E_P11D_OK) return device->GetLastRv();
    userType = static_cast<std::int64_t>(type);
    // Private objects become visible only after the login, so the lists read before it are
    // incomplete.
    ReadObjects();
    return CKR_OK;
}

// The UTF-8 copy lives until Login returns. The try block covers Login as well as the conversion,
// so a std::exception from either ends as CKR_ARGUMENTS_BAD.
CK_RV Token::LoginWide(const char16_t *pin, int length, CK_USER_TYPE type) {
    try {
        const Utf8Secret secret(pin, length);
        return Login(secret.data(), secret.size(), type);
    } catch (const std::exception &) {
        return CKR_ARGUMENTS_BAD;
    }
}

CK_RV Token::Logout() {
    if (!IsLoggedIn()) return CKR_OK;
    if (device == nullptr) return CKR_GENERAL_ERROR;
    if (device->Logout(GetSlotIndex()) == E_P11D_OK) {
        userType = -1;
        // Private objects are out of reach once the user is logged out, so the lists are read
        // again for the public session.
        ReadObjects();
    }
    RefreshLoginState();
    return device->GetLastRv();
}

// The device's own result is not passed on; callers get the PKCS#11 code, which tells more about
// why a PIN was refused. InitPin and UnblockPin follow the same pattern.
CK_RV Token::ChangePin(int pinIndex, const std::uint8_t *oldPin, CK_ULONG oldLength, const std::uint8_t *newPin,
                       CK_ULONG newLength) {
    if (device == nullptr) return CKR_GENERAL_ERROR;
    device->ChangePin(GetSlotIndex(), pinIndex, oldPin, oldLength, newPin, newLength);
    return device->GetLastRv();
}

CK_RV Token::InitPin(int pinIndex, const std::uint8_t *protecting, CK_ULONG protectingLength,
                     const std::uint8_t *newPin, CK_ULONG newLength, const std::uint8_t *puk, CK_ULONG pukLength) {
    if (device == nullptr) return CKR_GENERAL_ERROR;
    device->InitPin(GetSlotIndex(), pinIndex, protecting, protectingLength, newPin, newLength, puk, pukLength);
    return device->GetLastRv();
}

// Each secret has its own holder, so all those already built are destroyed on every way out,
// exceptions included. A null argument reaches InitPin as length 0 with a non-null pointer, so
// callees must go by the length.
CK_RV Token::InitPinWide(int pinIndex, const char16_t *protecting, int protectingLength, const char16_t *newPin,
                         int newLength, const char16_t *puk, int pukLength) {
    try {
        const Utf8Secret first(protecting, protectingLength);
        const Utf8Secret second(newPin, newLength);
        const Utf8Secret third(puk, pukLength);
        return InitPin(pinIndex, first.data(), first.size(), second.data(), second.size(), third.data(),
                       third.size());
    } catch (const std::exception &) {
        return CKR_ARGUMENTS_BAD;
    }
}

CK_RV Token::UnblockPin(int pinIndex, const std::uint8_t *puk, CK_ULONG pukLength, const std::uint8_t *newPin,
                        CK_ULONG newLength) {
    if (device == nullptr) return CKR_GENERAL_ERROR;
    device->UnblockPin(GetSlotIndex(), pinIndex, puk, pukLength, newPin, newLength);
    return device->GetLastRv();
}

// Closes the session, initialises the token and opens a session again. Returns the device's
// result, while the PKCS#11 code of the initialisation itself stays readable through GetLastRv.
std::int32_t Token::InitToken(const char *soPin, const char *newLabel) {
    if (device == nullptr) return tokendesk::E_P11D_BAD_PARAMS;
    // C_InitToken is refused with CKR_SESSION_EXISTS while a session with the token is open.
    device->CloseSession(GetSlotIndex(), false);
    const CK_ULONG length = soPin != nullptr ? static_cast<CK_ULONG>(std::strlen(soPin)) : 0;
    const std::int32_t r =
        device->InitToken(GetSlotIndex(), reinterpret_cast<const std::uint8_t *>(soPin), length, newLabel);
    // The session closed for C_InitToken comes back whatever it answered: a
    // token without one looks removed. The PIN list's handles belong to the
    // session and are read again with it. The caller reads the answer's rv.
    const CK_RV rv = device->GetLastRv();
    const bool reopened = device->OpenSession(GetSlotIndex(), false) == E_P11D_OK;
    // Initialising destroys the token's objects, so after success the node's contents are dropped.
    // After a failure the token is as before, but closing the session ended the login, so the PIN
    // list and login state are fetched for the new session.
    if (r == E_P11D_OK) {
        Clear();
    } else {
        if (reopened) device->ReadPinList(GetSlotIndex());
        RefreshLoginState();
    }
    // Reopening the session and the queries after it replace the device's last code, so the saved
    // one is put back for the caller.
    device->SetLastRv(rv);
    UpdateStateRows();
    return r;
}

// A null label stays null and so remains distinct from an empty one, while a null PIN arrives in
// InitToken as an empty string of length 0.
std::int32_t Token::InitTokenWide(const char16_t *soPin, const char16_t *newLabel) {
    try {
        const Utf8Secret pin(soPin, -1);
        const std::string labelText = newLabel != nullptr ? CStringToUtf8(newLabel, -1) : std::string();
        return InitToken(pin.c_str(), newLabel != nullptr ? labelText.c_str() : nullptr);
    } catch (const std::exception &) {
        return tokendesk::E_P11D_BAD_PARAMS;
    }
}

// Writes a single zero byte to the token's CKA_KALVEX_NOT_ACTIVATED value. The node is cleared
// only when the write succeeds, but the state rows are refreshed either way.
std::int32_t Token::MarkActivated() {
    if (device == nullptr) return tokendesk::E_P11D_BAD_PARAMS;
    const std::uint8_t zero = 0;
    const std::int32_t r = device->SetTokenData(GetSlotIndex(), CKA_KALVEX_NOT_ACTIVATED, &zero, 1);
    if (r == E_P11D_OK) Clear();
    UpdateStateRows();
    return r;
}

// Hashes eight random bytes from the token with SHA-1 and turns the digest into exactly eight
// decimal digits. Returns 0 and leaves out untouched when there is no device or no random data.
int Token::MakeRandomDigits(CString &out) {
    if (device == nullptr) return 0;
    std::uint8_t random[8] = {};
    if (device->GenerateRandom(GetSlotIndex(), random, sizeof random) != E_P11D_OK) return 0;
    std::uint8_t digest[20] = {};
    LaSha1 sha1;
    sha1.hash(random, sizeof random);
    sha1.getHash(20, digest);
    // The first four digest bytes form a little-endian number, of which the last eight decimal
    // digits are kept. Bytes 15 CD 5B 07 give 123456789 and so "23456789"; 2A 00 00 00 gives 42
    // and so "00000042".
    const std::uint32_t number = static_cast<std::uint32_t>(digest[0]) | static_cast<std::uint32_t>(digest[1]) << 8 |
                                 static_cast<std::uint32_t>(digest[2]) << 16 |
                                 static_cast<std::uint32_t>(digest[3]) << 24;
    out = QString::asprintf("%08u", number % 100000000U);
    std::fill(std::begin(random), std::end(random), 0);
    std::fill(std::begin(digest), std::end(digest), 0);
    return 1;
}

int Token::ReadTokenInfo() {
    if (device == nullptr) return 0;
    const std::int32_t r = device->GetTokenInfo(GetSlotIndex(), &tokenInfo);
    if (r != E_P11D_OK) {
        ShowNodeMessage(MessageIcon::Error, Tx("Błąd"), Tx("Wystąpił błąd odczytu informacji z karty!"));
        return 0;
    }
    // The device call can succeed and still leave this code behind. It must be checked before
    // RefreshLoginState, whose own calls may replace the last code.
    if (device->GetLastRv() == CKR_TOKEN_NOT_RECOGNIZED) unrecognized = 1;
    // Either flag is enough: a token with a user PIN set counts as initialised even if it does not
    // report the token flag.
    initialized = (tokenInfo.flags & (CKF_TOKEN_INITIALIZED | CKF_USER_PIN_INITIALIZED)) != 0 ? 1 : 0;
    // Reading the information does not open a session; the login state is refreshed only when one
    // is open already.
    if (device->GetSessionState(GetSlotIndex()) != 0) RefreshLoginState();
    return 1;
}

// Reads the list once and then answers from the cache. The pointer leads into the mechanisms
// vector, so it is valid only until that vector changes. Null always comes with a count of 0.
const CK_MECHANISM_TYPE *Token::GetMechanisms(CK_ULONG &count) {
    count = 0;
    if (!present || unrecognized || device == nullptr) return nullptr;
    if (mechanismsRefused) return nullptr;
    if (!mechanisms.empty()) {
        count = static_cast<CK_ULONG>(mechanisms.size());
        return mechanisms.data();
    }
    // The usual PKCS#11 pair of calls: a null buffer asks for the number of entries, the second
    // call fetches them.
    CK_ULONG length = 0;
    if (device->GetMechanismList(GetSlotIndex(), nullptr, &length) != E_P11D_OK) {
        // A refusal is remembered, so that repeated SupportsMechanism calls do not go to the token
        // each time.
        mechanismsRefused = true;
        return nullptr;
    }
    // The count comes from the module, so it is bounded before memory is allocated for it. An
    // empty or oversized answer is not remembered as a refusal, and the next call asks again.
    if (length == 0 || length > tokendesk::P11Device::kMaxListCount) return nullptr;
    std::vector<CK_MECHANISM_TYPE> list(length);
    if (device->GetMechanismList(GetSlotIndex(), list.data(), &length) != E_P11D_OK || length > list.size()) {
        mechanismsRefused = true;
        return nullptr;
    }
    // The second call may report fewer entries than the first; without the cut the tail would hold
    // zeros, and zero is a valid mechanism number (CKM_RSA_PKCS_KEY_PAIR_GEN).
    list.resize(length);
    mechanisms = std::move(list);
    count = static_cast<CK_ULONG>(mechanisms.size());
    return mechanisms.empty() ? nullptr : mechanisms.data();
}

bool Token::SupportsMechanism(CK_MECHANISM_TYPE type) {
    CK_ULONG count = 0;
    const CK_MECHANISM_TYPE *list = GetMechanisms(count);
    return list != nullptr && std::find(list, list + count, type) != list + count;
}

// Asks the token for each tokenData entry, opening a session if none is open. activationInfo ends
// as 1 once an entry has been answered, or as 0 when none has; it keeps its earlier value if the
// device or session is missing.
int Token::ReadActivationInfo() {
    if (device == nullptr) return 0;
    if (device->GetSessionState(GetSlotIndex()) == 0 && device->OpenSession(GetSlotIndex(), false) != E_P11D_OK)
        return 0;
    activationInfo = 0;
    attributeErrors.RemoveAll();
    for (TokenDataValue &entry : tokenData) {
        std::uint8_t buffer[512];
        CK_ULONG length = sizeof buffer;
        const std::int32_t r = device->GetTokenData(GetSlotIndex(), entry.type, buffer, &length);
        if (r == E_P11D_OK) {
            // The reported length is capped at the buffer size, so a larger value cannot make the
            // copy run past 512 bytes.
            entry.value.assign(buffer, buffer + std::min<CK_ULONG>(length, sizeof buffer));
            entry.present = true;
            activationInfo = 1;
        } else if (r == E_P11D_PKCS &&
                   (device->GetLastRv() == CKR_ATTRIBUTE_SENSITIVE || device->GetLastRv() == CKR_ATTRIBUTE_TYPE_INVALID)) {
            // A sensitive or unknown attribute is still an answer: the token handles such queries
            // but has no readable value here. The entry is emptied and the code kept in
            // attributeErrors.
            entry.value.clear();
            entry.present = false;
            activationInfo = 1;
            attributeErrors.SetAt(entry.type, device->GetLastRv());
        } else if (r == E_P11D_NOT_SUPPORTED) {
            // The module does not offer the query at all, so the remaining entries are not asked.
            return 0;
        } else if (device->GetLastRv() != CKR_OK) {
            attributeErrors.SetAt(entry.type, device->GetLastRv());
        }
        std::fill(std::begin(buffer), std::end(buffer), 0);
    }
    return 1;
}

// Answers 1 for yes, 0 for no and -1 for unknown. The token's stored attribute decides when
// activation data could be read; otherwise the device is asked directly.
int Token::IsMakerToken() {
    // Gives up only if activationInfo is still -1, which means no device or no session. An
    // unsupported query also returns 0 but has moved activationInfo on, so the device check below
    // gets its turn.
    if (activationInfo == -1 && ReadActivationInfo() == 0 && activationInfo == -1) return -1;
    if (activationInfo == 1) {
        const TokenDataValue *value = GetTokenData(CKA_KALVEX_QUENZEL_TOKEN);
        // One non-zero byte anywhere makes it a yes; an empty or all-zero value is a no.
        return value != nullptr && std::any_of(value->value.begin(), value->value.end(), [](std::uint8_t b) { return b; })
                   ? 1
                   : 0;
    }
    if (device == nullptr) return -1;
    if (device->GetSessionState(GetSlotIndex()) == 0 && device->OpenSession(GetSlotIndex(), false) != E_P11D_OK)
        return -1;
    const std::int32_t r = device->IsMakerToken(GetSlotIndex());
    int answer = -1;
    if (r == E_P11D_OK)
        answer = 1;
    else if (r == E_P11D_PKCS && device->GetLastRv() == 8)
        answer = 0;
    else if (r == E_P11D_NOT_SUPPORTED && device->IsVendorModule())
        answer = 1;
    if (answer == -1) return -1;
    // The answer is stored as one byte, 1 or 0, the form in which the attribute branch above reads
    // it.
    for (TokenDataValue &entry : tokenData)
        if (entry.type == CKA_KALVEX_QUENZEL_TOKEN) {
            entry.value.assign(1, static_cast<std::uint8_t>(answer));
            entry.present = true;
        }
    return answer;
}

bool Token::HasQualifiedObject() const {
    for (ListPosition pos = certificates.GetHeadPosition(); pos;)
        if (certificates.GetNext(pos)->isQualified) return true;
    for (ListPosition pos = privateKeys.GetHeadPosition(); pos;)
        if (privateKeys.GetNext(pos)->isQualified) return true;
    return false;
}

// Leaves 0 when nothing is known. Where the module cannot report the flags, two known token names
// stand in for them, and the result then depends on the certificates and private keys, so those
// must be read first.
void Token::ReadQualifiedPartState() {
    qualifiedPartState = 0;
    if (device == nullptr) return;
    CK_ULONG flags = 0;
    const std::int32_t r = device->GetQualifiedPartCharacteristics(GetSlotIndex(), &flags);
    if (r == E_P11D_OK) {
        qualifiedPartState = static_cast<std::uint32_t>(flags);
    } else if (r == E_P11D_NOT_SUPPORTED) {
        // The label field is padded with blanks.
        const CString name = WithoutTrailingBlanks(DecodedLabel());
        if (name == QStringLiteral("KALVEX Token kwalifikowany") || name == QStringLiteral("VevEZO"))
            qualifiedPartState = HasQualifiedObject() ? 0x5FFD : 0x1119;
    }
}

// The order sets the precedence: unrecognised wins over inactive, and inactive over the
// initialised or uninitialised image.
int Token::GetImageIndex() {
    if (unrecognized) return 2;
    if (IsInactive()) return 31;
    return initialized ? 1 : 32;
}

void Token::BuildProperties() {
    properties.DeleteChildren();
    // The old rows went with DeleteChildren, so both pointers are reset before any return;
    // UpdateStateRows would otherwise write to deleted rows.
    stateRow = objectsRow = nullptr;
    if (!present || device == nullptr) return;
    label = DecodedLabel();
    const CString serial = GroupSerial(Utf8BytesToCString(tokenInfo.serialNumber, sizeof tokenInfo.serialNumber));
    const CString maker = Utf8BytesToCString(tokenInfo.manufacturerID, sizeof tokenInfo.manufacturerID);
    const CString model = Utf8BytesToCString(tokenInfo.model, sizeof tokenInfo.model);

    if (unrecognized) {
        if (label.isEmpty()) {
            label = Tx("Nieobsługiwany token");
            properties.SetCaption(label);
        } else {
            properties.SetCaption(Tx("Nieobsługiwany token: ") + label);
            properties.AddChild(Tx("Nazwa"), label);
        }
        if (!serial.isEmpty()) properties.AddChild(Tx("Numer seryjny"), serial);
        if (!maker.isEmpty()) properties.AddChild(Tx("Producent"), maker);
        if (!model.isEmpty()) properties.AddChild(Tx("Model"), model);
    } else {
        if (!initialized)
            properties.SetCaption(Tx("Niezainicjowany token: ") + label);
        else if (IsInactive())
            properties.SetCaption(Tx("Nieaktywny token: ") + label);
        else
            properties.SetCaption(Tx("Token: ") + label);
        stateRow = properties.AddChild(Tx("Stan"), EmptyCString());
        properties.AddChild(Tx("Nazwa"), label);
        properties.AddChild(Tx("Numer seryjny"), serial);
        properties.AddChild(Tx("Producent"), maker);
        properties.AddChild(Tx("Model"), model);

        // Bit 0x0002 is ignored, so a state of exactly 2 adds no row.
        const std::uint32_t masked = qualifiedPartState & 0xFFFD;
        if (masked != 0) {
            const char *text = "Nie w pełni zainicjowana";
            if (masked == 0x1119)
                text = "przygotowane jest miejsce na część kwalifikowaną";
            else if (masked == 0xFFFD || (qualifiedPartState & 0xFFD) == 0xFFD)
                text = "gotowa do użycia";
            properties.AddChild(Tx("Część kwalifikowana"), Tx(text));
        }

        const tokendesk::PinList *pins = device->GetPinList(GetSlotIndex());
        if (pins != nullptr && !pins->infos.empty()) {
            ObjectProperties *list = properties.AddChild(Tx("Lista PIN-ów"), EmptyCString());
            // Both the reported count and the real vector size limit the loop, as the two may
            // differ.
            for (std::uint32_t i = 0; list != nullptr && i < pins->count && i < pins->infos.size(); ++i) {
                const CK_KALVEX_PIN_INFO &info = pins->infos[i];
                CString caption;
                // The type is checked before the flag, so a PIN of type 1 or 0 keeps its fixed
                // caption even with flag 0x4 set. The token's own label is used only when nothing
                // else fits.
                if (info.pinType == 1)
                    caption = Tx("PIN do karty");
                else if (info.pinType == 0)
                    caption = Tx("PIN administratora");
                else if (info.flags & 0x4)
                    caption = Tx("PIN do podpisów kwalifikowanych");
                else
                    caption = Utf8BytesToCString(info.label, sizeof info.label);
                list->AddChild(caption, EmptyCString());
            }
        }
    }

    const std::uint32_t count = CountObjects(kCountAllObjects);
    objectsRow = properties.AddChild(Tx("Obiekty"), count != 0 ? Number(count) : Tx("<brak>"));
    // Fills in the state and object rows just created. An unrecognised token has no state row, so
    // only its object row is completed.
    UpdateStateRows();
    if (!readError.isEmpty()) properties.AddChild(Tx("Wystąpił błąd odczytu informacji z karty"), readError);
}

// Can be called whenever the login or object state changes, without rebuilding all properties; a
// row that does not exist is skipped. An uninitialised token is shown as such before login or
// activity is looked at.
void Token::UpdateStateRows() {
    if (stateRow != nullptr) {
        CString text;
        if (!initialized) {
            text = Tx("niezainicjowany");
        } else if (IsLoggedIn()) {
            if (userType == 1) {
                text = Tx("zalogowany");
            } else if (userType == 0) {
                text = Tx("zalogowany jako administrator");
            } else if (userType == kAgent) {
                text = Tx("zalogowany jako agent personalizacji");
            } else {
                char buffer[256];
                const char *name = UserTypeName(static_cast<CK_USER_TYPE>(userType), buffer, sizeof buffer);
                text = Tx("zalogowany jako ") + Tx(name != nullptr ? name : "").left(255);
            }
            if (IsInactive()) text += Tx(" (karta nieaktywna)");
        } else if (IsInactive()) {
            text = Tx("karta nieaktywna");
        } else {
            text = Tx("niezalogowany");
        }
        stateRow->SetValue(text);
    }
    if (objectsRow != nullptr) AddObjectsRows();
}

// Rebuilds the rows below objectsRow, which the caller has checked for null.
void Token::AddObjectsRows() {
    ObjectProperties &row = *objectsRow;
    row.Clear();
    std::uint32_t size = 0;
    const std::uint32_t count = CountObjects(kCountAllObjects, &size);
    if (count == 0) {
        row.SetCaption(Tx("Obiekty"));
        // The hint to log in appears only where a user login could reveal more: on an initialised,
        // active token without the normal user logged in. An administrator login still gets it.
        row.SetValue(IsLoggedIn(1) || !initialized || IsInactive()
                         ? Tx("<brak>")
                         : Tx("<brak> (zaloguj się, by uzyskać kompletną liczbę obiektów)"));
        return;
    }

    CString value = Number(count) + " " + Tx(PolishPlural(count, "obiekt", "obiekty", "obiektów"));
    if (size != 0) value += Tx(", rozmiar: ") + Number(size) + " " + Tx(PolishPlural(size, "bajt", "bajty", "bajtów"));
    // For an inactive token the caption and total are not set here; only the group rows below are
    // added.
    if (!IsInactive()) {
        if (initialized && !IsLoggedIn(1)) value += Tx(" (zaloguj się, by uzyskać pełną liczbę obiektów)");
        row.SetCaption(Tx("Obiekty"));
        row.SetValue(value);
    }

    std::uint32_t total = 0;
    if (const std::uint32_t n = CountCertificates(-1, &total); n != 0) {
        CString text = CountAndSize(n, total);
        if (const std::uint32_t withKey = CountCertificatesWithPrivateKey(-1); withKey != 0)
            text += QString(" (%1 z %2)").arg(withKey).arg(Tx(withKey == 1 ? "kluczem" : "kluczami"));
        ObjectProperties *group = row.AddChild(Tx("Certyfikaty"), text);
        // The numbers are PKCS#11 key types: 0 is CKK_RSA, 1 is CKK_DSA and 3 is CKK_EC.
        const std::uint32_t rsa = CountCertificates(0), dsa = CountCertificates(1), ec = CountCertificates(3);
        if (rsa != 0) group->AddNumberRow(Tx("Kluczy RSA"), rsa);
        if (dsa != 0) group->AddNumberRow(Tx("Kluczy DSA"), dsa);
        if (ec != 0) group->AddNumberRow(Tx("Kluczy EC"), ec);
        // What the three types do not cover is shown as a remainder: of 5 certificates with 3 RSA
        // and 1 EC key, 1 is listed as other.
        if (rsa + dsa + ec < n) group->AddNumberRow(Tx("Certyfikaty innych kluczy"), n - rsa - dsa - ec);
    }

    // Shared by private and public keys; only private ones get the note on how many have
    // certificates.
    const auto keyGroup = [&](bool isPrivateKey, std::uint32_t n, std::uint32_t keysTotal) {
        CString text = CountAndSize(n, keysTotal);
        if (isPrivateKey)
            if (const std::uint32_t withCertificates = CountPrivateKeysWithCertificates(-1); withCertificates != 0)
                text += QString(" (%1 z %2)")
                            .arg(withCertificates)
                            .arg(Tx(withCertificates == 1 ? "certyfikatem" : "certyfikatami"));
        ObjectProperties *group = row.AddChild(Tx(isPrivateKey ? "Klucze prywatne" : "Klucze publiczne"), text);
        const auto typed = [&](long type) { return isPrivateKey ? CountPrivateKeys(type) : CountPublicKeys(type); };
        const std::uint32_t rsa = typed(CKK_RSA), dsa = typed(CKK_DSA), ec = typed(CKK_EC), dh = typed(CKK_DH);
        if (rsa != 0) group->AddNumberRow(Tx("Klucze RSA"), rsa);
        if (dsa != 0) group->AddNumberRow(Tx("Klucze DSA"), dsa);
        if (ec != 0) group->AddNumberRow(Tx("Klucze EC"), ec);
        if (dh != 0) group->AddNumberRow(Tx("Klucze DH"), dh);
        if (rsa + dsa + ec + dh < n)
            group->AddNumberRow(Tx(isPrivateKey ? "Inne klucze prywatne" : "Inne klucze publiczne"),
                                n - rsa - dsa - ec - dh);
    };
    if (const std::uint32_t n = CountPrivateKeys(-1, &total); n != 0) keyGroup(true, n, total);
    if (const std::uint32_t n = CountPublicKeys(-1, &total); n != 0) keyGroup(false, n, total);
    if (const std::uint32_t n = CountSecretKeys(-1, &total); n != 0)
        row.AddChild(Tx("Klucze symetryczne"), CountAndSize(n, total));
    if (const std::uint32_t n = CountDataObjects(&total); n != 0) {
        // The size is mentioned only when known to be non-zero; otherwise the row holds the bare
        // count.
        if (total != 0)
            row.AddChild(Tx("Obiekty danych"), Number(n) + Tx(", rozmiar: ") + Number(total) + " " +
                                                   Tx(PolishPlural(total, "bajt", "bajty", "bajtów")));
        else
            row.AddNumberRow(Tx("Obiekty danych"), n);
    }
}
