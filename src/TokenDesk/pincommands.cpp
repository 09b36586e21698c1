/*
 * Turns a PIN command on a token into a dialog, then reports the outcome as a bool. Each dialog
 * command fills the public model of a dialog from the token and its PIN list and then runs it.
 * Login and the single PIN operations leave the card call to the dialog, whereas initialisation
 * and activation call the token themselves and loop over the dialog until the card accepts or the
 * user cancels. After a change to the card the PIN list is read anew, and list pointers and
 * indices taken before that must not be carried over. The last part maps operations and PIN
 * indices to menu ids and back.
 */
#include "src/TokenDesk/pincommands.h"

#include "src/TokenDesk/nodeui.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/p11result.h"
#include "src/TokenDesk/pincheck.h"
#include "src/TokenDesk/pindialogs.h"
#include "src/TokenDesk/seededrandom.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"

#include "libutils/src/base64.h"

#include <QMenu>

#include <algorithm>

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// Takes the first entry that is typed CKU_USER or carries both bits of 0x90. One bit is not
// enough: flags 0x80 give 0x80 & 0x90 = 0x80, which is no match.
int UserPinIndex(const tokendesk::PinList &list)
{
    for (std::uint32_t i = 0; i < list.count; ++i)
        if (list.infos[i].pinType == CKU_USER || (list.infos[i].flags & 0x90) == 0x90)
            return static_cast<int>(i);
    return -1;
}

// Same first-match search with CKU_SO and the mask 0xA0. The two masks share bit 0x80, so flags
// 0xB0 satisfy both searches and one entry can be found as user and administrator PIN alike.
int AdminPinIndex(const tokendesk::PinList &list)
{
    for (std::uint32_t i = 0; i < list.count; ++i)
        if (list.infos[i].pinType == CKU_SO || (list.infos[i].flags & 0xA0) == 0xA0)
            return static_cast<int>(i);
    return -1;
}

// Needs a non-null token. A token without a device still gets a text, so callers can put the
// result straight into a message.
QString ErrorText(Token *token, std::int32_t result)
{
    return token->GetDevice() ? token->GetDevice()->GetErrorText(result) : U("Nierozpoznany błąd");
}

// The question of the card's situation asked before the initialisation
// dialog; empty when there is none to ask. `authorisingStatus` is the
// status of the PIN that authorises it.
QString ReinitialisationQuestion(const Token &token, const tokendesk::PinList *list, bool byAdmin, bool staysInactive,
                                 int authorisingStatus)
{
    const char *question = "\n\nCzy chcesz kontynuować?";
    // An initialised token yields a question in both branches, because its objects are about to be
    // erased. The text differs in how much is lost and in whose PIN is needed.
    if (token.IsInitialized()) {
        // Without the card line's PIN list (the two built-in entries) the
        // whole token is cleared; so is a card that stays inactive.
        if (list == nullptr || list->builtIn || staysInactive)
            return U("Powtórne zainicjowanie tokenu spowoduje skasowanie wszystkich obiektów z karty.") + U(question);
        QString text = U("Powtórne zainicjowanie tokenu spowoduje skasowanie wszystkich obiektów użytkownika.\n");
        if (token.HasQualifiedObject())
            text += U("Żadne obiekty systemowe (w tym klucz oraz certyfikat kwalifikowany) nie zostaną skasowane.\n");
        text += byAdmin ? U("\nDo wykonania tej operacji niezbędna jest znajomość PIN-u administratora.")
                        : U("\nDo wykonania tej operacji niezbędna jest znajomość PIN-u użytkownika.");
        return text + U(question);
    }
    // A status of 0 or more, or -3 (blocked), means the administrator PIN already exists on a card
    // that is not initialised, so the user is told it will be asked for. With -2 there is no such
    // PIN yet, the result is empty and the dialog opens at once.
    if (byAdmin && !staysInactive && (authorisingStatus >= 0 || authorisingStatus == -3))
        return U("Do wykonania tej operacji niezbędna jest znajomość PIN-u administratora, który na wybranym tokenie "
                 "jest już zainicjowany.") +
               U(question);
    return QString();
}

}  // namespace

bool LoginToToken(QWidget *owner, Token *token, const PinCommandOptions &options)
{
    if (token == nullptr)
        return false;
    CLoginView dialog(owner);
    CLoginDlg &m = dialog.model;
    m.m_token = token;
    m.m_grayOutUnavailable = options.grayOutUnavailable;
    m.m_tokenLabel = token->DecodedLabel();
    // PKCS#11 token fields are fixed-width, blank-padded and not null-terminated, hence the
    // explicit size and the trimming. The model below is read the same way.
    m.m_serialNumber = Utf8BytesToCString(token->tokenInfo.serialNumber, sizeof token->tokenInfo.serialNumber).trimmed();
    m.m_cardModel = Utf8BytesToCString(token->tokenInfo.model, sizeof token->tokenInfo.model).trimmed();
    if (token->slot != nullptr)
        m.m_readerName = token->slot->name;
    // With a protected authentication path the PIN can be entered on the reader, and the mode
    // starts at 0; -1 marks a token without that path.
    m.m_keypadMode = (token->tokenInfo.flags & CKF_PROTECTED_AUTHENTICATION_PATH) ? 0 : -1;
    // Without a list, or without a user PIN in it, the dialog keeps the length limits its model
    // was built with.
    if (const tokendesk::PinList *list = TokenPinList(token)) {
        m.m_pinIndex = UserPinIndex(*list);
        if (m.m_pinIndex >= 0) {
            const CK_KALVEX_PIN_INFO &info = list->infos[static_cast<std::size_t>(m.m_pinIndex)];
            m.SetPinLengthRange(info.minLen, info.maxLen);
        }
    }
    return dialog.exec() == IDOK;
}

bool RunPinCommand(QWidget *owner, Token *token, int pinIndex, int operation, const PinCommandOptions &options)
{
    const tokendesk::PinList *list = TokenPinList(token);
    // The index is checked against -1 before the cast to unsigned, where it would turn into a huge
    // number. Past this point the token is known to be non-null, since a null one has no list.
    if (list == nullptr || pinIndex < 0 || static_cast<std::uint32_t>(pinIndex) >= list->count)
        return false;
    const CK_KALVEX_PIN_INFO info = list->infos[static_cast<std::size_t>(pinIndex)];
    // 0xFFFFFFFF in protectedBy means that no PIN protects this one. Otherwise the field holds a
    // PIN identifier, not a position, so it has to be looked up; -1 stands for "none" from here
    // on.
    const int protecting = info.protectedBy == 0xFFFFFFFFU ? -1 : FindPinById(*list, info.protectedBy);
    const CString label = PinLabel(token, pinIndex);
    // Initialising a PIN that can be unblocked, or that demands a random PUK, goes through the
    // dialog with PUK fields. A plain PIN, and the other operations, use the change dialog below.
    const bool initDialog = operation == PinOpInit &&
                            (info.flags & (CKF_KALVEX_PIN_CAN_BE_UNBLOCKED | CKF_KALVEX_PIN_INIT_REQUIRE_RANDOM_PUK));
    if (initDialog) {
        CInitPinView dialog(owner);
        CInitPinDialog &m = dialog.model;
        m.m_token = token;
        m.m_pinIndex = pinIndex;
        m.m_pinName = label;
        m.SetPinLengthRange(info.minLen, info.maxLen);
        m.m_grayOutUnavailable = options.grayOutUnavailable;
        m.m_generatedPukMode = (info.flags & CKF_KALVEX_PIN_INIT_REQUIRE_RANDOM_PUK) != 0;
        m.m_protectingPinIndex = protecting;
        m.m_protectingPinName = PinLabel(token, protecting);
        // Without a protecting PIN in the list, the limit of its field falls back to the token's
        // general maximum PIN length.
        m.m_protectingPinLengthLimit = protecting >= 0
                                           ? list->infos[static_cast<std::size_t>(protecting)].maxLen
                                           : static_cast<int>(token->tokenInfo.ulMaxPinLen);
        return dialog.exec() == IDOK;
    }
    CChangePinView dialog(operation, owner);
    CChangePinDialog &m = dialog.model;
    m.m_token = token;
    m.m_pinIndex = pinIndex;
    m.m_pinName = label;
    m.m_grayOutUnavailable = options.grayOutUnavailable;
    m.SetPinLengthRange(info.minLen, info.maxLen);
    // What the "current PIN" field stands for depends on the operation: the PIN itself for a
    // change, the PUK for an unblock, and the protecting PIN for initialise and set. In the last
    // case the label stays empty when nothing protects the PIN.
    if (operation == PinOpChange) {
        m.m_currentPinIndex = pinIndex;
        m.m_currentPinLabel = U("Aktualny PIN");
        m.m_currentPinMaxLength = info.maxLen;
    } else if (operation == PinOpUnblock) {
        m.m_currentPinIndex = protecting;
        m.m_currentPinLabel = U("Kod PUK");
    } else {
        m.m_currentPinIndex = protecting;
        m.m_currentPinLabel = protecting >= 0 ? PinLabel(token, protecting) : CString();
        if (protecting >= 0)
            m.m_currentPinMaxLength = list->infos[static_cast<std::size_t>(protecting)].maxLen;
    }
    return dialog.exec() == IDOK;
}

bool InitializeToken(QWidget *owner, Token *token, const PinCommandOptions &options)
{
    // MB_DEFBUTTON2 makes Cancel the default button, so pressing Enter by reflex does not start an
    // erasing operation.
    const unsigned question = MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2;
    if (token == nullptr) {
        ShowMessageBox(owner, U("Należy wybrać token, który ma zostać zainicjowany."), QString(), MB_OK | MB_ICONERROR);
        return false;
    }
    // Two gates on the advanced option. An unrecognised token is refused without it and needs a
    // confirmation with it; a token already initialised is refused without it, and its
    // confirmation comes later, once the PIN status is known.
    if (token->IsUnrecognized()) {
        if (!options.advancedCommands) {
            ShowMessageBox(owner, U("Wybrany został token nierozpoznany. Nie można go zainicjować"), QString(),
                           MB_OK | MB_ICONERROR);
            return false;
        }
        if (ShowMessageBox(owner, U("Wybrany został token nierozpoznany. Czy na pewno chcesz spróbować go "
                                    "zainicjować?\n\nPrawdopodobnie próba zainicjowania zwróci błąd."),
                           QString(), question) != IDOK)
            return false;
    } else if (token->IsInitialized() && !options.advancedCommands) {
        ShowMessageBox(owner, U("Powtórne inicjowanie tokenu (karty) jest operacją potencjalnie niebezpieczną, "
                                "dlatego jest wyłaczone.\n\nJeśli rzeczywiście chcesz zainicjować wybrany token, "
                                "musisz włączyć opcję umożliwiającą wykonywanie zaawansowanych (potencjalnie "
                                "niebezpiecznych) poleceń, w menu \"Ustawienia\"."),
                       QString(), MB_OK | MB_ICONWARNING);
        return false;
    }
    const tokendesk::PinList *list = TokenPinList(token);
    const int admin = list ? list->FindAdminPin() : -1;
    const int user = list ? list->FindUserPin() : -1;
    // The administrator PIN authorises the initialisation where the list has one, otherwise the
    // user PIN does. The value is -1 when the list is missing or has neither, and the code below
    // tests for that before indexing.
    const int authorising = admin >= 0 ? admin : user;
    // A card of the card line that is activated later: its administrator
    // PIN is set anew at the activation, nobody types this one.
    const bool staysInactive = token->HasVendorInfo() && token->SupportsActivation();

    CInitTokenView dialog(owner);
    CInitTokenDialog &m = dialog.model;
    m.m_label = LabelWithoutPinSuffix(token->DecodedLabel().trimmed());
    m.m_slot = token->slot;
    m.m_grayOutUnavailable = options.grayOutUnavailable;
    // Brings the authorising PIN's status in the dialog model up to date. It runs once before the
    // first question and again after each failed try, and writes through the reference m, so the
    // dialog shows the new state when it is reopened.
    auto refreshStatus = [&] {
        if (staysInactive)
            return;
        int status = -1;
        m.m_adminPinStatusCode = authorising >= 0 ? static_cast<int>(ReadPinStatus(token, authorising, status)) : 0;
        m.m_adminPinStatus = status;
        // An unreadable status on an uninitialised token is treated as "PIN not set yet" (-2), so
        // the dialog takes a new PIN instead of an existing one. The limits then come from the
        // token, with the maximum cut to 16: 64 becomes 16, while 8 stays 8.
        if (status == -1 && !token->IsInitialized()) {
            m.m_adminPinStatus = -2;
            m.m_adminMinPinLength = static_cast<int>(token->tokenInfo.ulMinPinLen);
            m.m_adminMaxPinLength = std::min<int>(static_cast<int>(token->tokenInfo.ulMaxPinLen), 16);
        }
    };
    // Must come before refreshStatus, which may replace these limits with the token's own.
    if (authorising >= 0) {
        const CK_KALVEX_PIN_INFO &info = list->infos[static_cast<std::size_t>(authorising)];
        m.m_adminMinPinLength = info.minLen;
        m.m_adminMaxPinLength = info.maxLen;
    }
    // The user PIN's limits come from its list entry if there is one, otherwise from the token
    // with the same cut to 16 characters.
    if (user >= 0) {
        m.m_userMinPinLength = list->infos[static_cast<std::size_t>(user)].minLen;
        m.m_userMaxPinLength = list->infos[static_cast<std::size_t>(user)].maxLen;
    } else {
        m.m_userMinPinLength = static_cast<int>(token->tokenInfo.ulMinPinLen);
        m.m_userMaxPinLength = std::min<int>(static_cast<int>(token->tokenInfo.ulMaxPinLen), 16);
    }
    // The question below depends on the status read here, so this call cannot move after it.
    refreshStatus();

    // An unrecognised token has already been confirmed above and is not asked about twice.
    if (!token->IsUnrecognized()) {
        const QString situation = ReinitialisationQuestion(*token, list, admin >= 0, staysInactive, m.m_adminPinStatus);
        if (!situation.isEmpty() && ShowMessageBox(owner, situation, QString(), question) != IDOK)
            return false;
    }

    if (staysInactive) {
        // The initialisation stops when no random bytes can be had, so the card is not given a
        // predictable PIN such as the one the zeroed array would produce.
        std::uint8_t random[4] = {};
        if (!FillRandomFromSeed(random, sizeof random, nullptr, 0)) {
            ShowMessageBox(owner, U("Nie można wygenerować losowego PIN-u administratora."), U("Inicjowanie karty..."),
                           MB_OK | MB_ICONERROR);
            return false;
        }
        // Little-endian: the first byte is the lowest. Bytes FF FF FF FF give 4294967295, and
        // modulo 100000000 leaves "94967295"; bytes 01 00 00 00 give 1, which the padding turns
        // into "00000001". The PIN therefore has exactly eight digits.
        const std::uint32_t number = static_cast<std::uint32_t>(random[0]) | static_cast<std::uint32_t>(random[1]) << 8 |
                                     static_cast<std::uint32_t>(random[2]) << 16 |
                                     static_cast<std::uint32_t>(random[3]) << 24;
        std::fill(std::begin(random), std::end(random), 0);
        m.m_adminPin = QString::asprintf("%08u", number % 100000000U);
        // A value outside PinStatus, so the generated PIN cannot be taken for one whose status was
        // read from the card.
        m.m_adminPinStatus = -4;
        m.m_adminPinCaption = U("PIN &administratora");
        // Only the value 1 makes the code after the loop set a user PIN; here that is left to the
        // activation.
        m.m_setUserPin = -1;
        m.m_message = U("Karta po zainicjowaniu pozostanie w stanie nieaktywnym.\nW tym stanie będzie można "
                        "wygenerować klucze oraz nagrać certyfikaty.\n\nPo utworzeniu wszystkich wymaganych "
                        "obiektów użytkownik będzie musiał nadać piny użytkownika i administratora oraz aktywować "
                        "kartę.");
    } else if (admin >= 0) {
        m.m_adminPinCaption = PinLabel(token, admin) + U(":");
        m.m_setUserPin = 1;
        // The default text tells what a re-initialisation does.
        if (!token->IsInitialized())
            m.m_message.clear();
    } else {
        // Only a user PIN: it authorises, and no user PIN is set afterwards.
        m.m_setUserPin = -1;
        // The expired code is tested first because it tells more than the status: the card holds a
        // transport PIN that has to be typed. Next, status -2 means that a transport PIN is being
        // chosen now, and anything else means an existing user PIN is asked for.
        m.m_adminPinCaption = m.m_adminPinStatusCode == static_cast<int>(CKR_PIN_EXPIRED) ? U("PIN transportowy")
                              : m.m_adminPinStatus == -2                                  ? U("Nowy PIN transportowy")
                                                                                          : U("PIN użytkownika");
        // Three situations: an initialised card needs its PIN and loses its objects; an
        // uninitialised one that already has a PIN needs that PIN, with a warning about blocking
        // it; where there is no PIN yet, nothing needs explaining and the default text is removed.
        if (token->IsInitialized())
            m.m_message = U("Karta jest już zainicjowana, należy podać poprawny PIN użytkownika. Wszystkie obiekty "
                            "na karcie zostaną skasowane.");
        else if (authorising >= 0 && m.m_adminPinStatus != -2)
            m.m_message = U("Karta nie jest jeszcze zainicjowana, ale aby ją zainicjować należy podać poprawny PIN "
                            "użytkownika.\n\nUWAGA:\nJeśli PIN użytkownika zostanie zablokowany, karta będzie "
                            "bezużyteczna.");
        else
            m.m_message.clear();
    }
    // The dialog object lives across the tries, so the label and the options survive a failure and
    // the user does not start over. The loop ends on cancel or on success.
    for (;;) {
        if (dialog.exec() != IDOK)
            return false;
        std::int32_t result = 0;
        {
            // The notice has its own block so that it is gone before a message box opens.
            tokendesk::WaitNotice wait;
            wait.SetText(U("Inicjowanie tokenu %1...").arg(m.m_label));
            // No lengths are passed here, so the call relies on the terminating zero that
            // QString::utf16() provides.
            result = token->InitTokenWide(reinterpret_cast<const char16_t *>(m.m_adminPin.utf16()),
                                          reinterpret_cast<const char16_t *>(m.m_label.utf16()));
        }
        if (result == tokendesk::E_P11D_OK)
            break;
        // Taken before refreshStatus, whose status read goes to the device and may replace the
        // last result. Without a device the code is CKR_OK, which refuses no PIN, so the typed
        // text is kept.
        const CK_RV rv = token->GetDevice() ? token->GetDevice()->GetLastRv() : CKR_OK;
        ShowMessageBox(owner, ErrorText(token, result), U("Inicjowanie karty..."), MB_OK | MB_ICONERROR);
        // A PIN the card refused is not offered again: the next try is only
        // what is typed after the refusal. The random PIN nobody types stays.
        if (!staysInactive && IsPinRefusal(rv)) {
            WipeText(m.m_adminPin);
            WipeText(m.m_adminPinConfirmation);
        }
        // A refused PIN may have used up a try or been blocked, so the status is read again before
        // the dialog returns.
        refreshStatus();
    }
    {
        tokendesk::WaitNotice wait;
        wait.SetText(U("Trwa odczyt informacji z %1...").arg(m.m_label));
        tokendesk::P11Device *device = token->GetDevice();
        // Initialisation makes what was read before obsolete. The token is read first, then a
        // session is opened if there is none, and the PIN list and objects follow. BuildProperties
        // comes last because it shows what the earlier steps have read.
        token->ReadFromCard();
        if (device->GetSessionState(token->GetSlotIndex()) == 0 &&
            device->OpenSession(token->GetSlotIndex(), false) != tokendesk::E_P11D_OK)
            token->readError = U("Błąd otwarcia sesji: %1").arg(device->GetErrorText(1));
        device->ReadPinList(token->GetSlotIndex());
        token->ReadObjects();
        // The new label and state in the token's rows and tree item.
        token->BuildProperties();
    }
    if (m.m_setUserPin == 1) {
        // The list is fetched again and the user PIN searched anew: the pointer and indices from
        // the start describe the token before its initialisation.
        const tokendesk::PinList *fresh = TokenPinList(token);
        const int userIndex = fresh ? fresh->FindUserPin() : -1;
        const std::uint32_t flags = userIndex >= 0 ? fresh->infos[static_cast<std::size_t>(userIndex)].flags : 0;
        // A user PIN that takes a PUK is set through the dialog with PUK fields, otherwise
        // directly. Neither outcome changes the return value, since the token itself is
        // initialised by now.
        if (flags & (CKF_KALVEX_PIN_CAN_BE_UNBLOCKED | CKF_KALVEX_PIN_INIT_REQUIRE_RANDOM_PUK)) {
            CInitPinView pinDialog(owner);
            CInitPinDialog &p = pinDialog.model;
            const CK_KALVEX_PIN_INFO &info = fresh->infos[static_cast<std::size_t>(userIndex)];
            p.m_token = token;
            p.m_pinIndex = userIndex;
            p.m_pinName = PinLabel(token, userIndex);
            p.SetPinLengthRange(info.minLen, info.maxLen);
            p.m_grayOutUnavailable = options.grayOutUnavailable;
            p.m_generatedPukMode = (info.flags & CKF_KALVEX_PIN_INIT_REQUIRE_RANDOM_PUK) != 0;
            p.m_protectingPinIndex = info.protectedBy == 0xFFFFFFFFU ? -1 : FindPinById(*fresh, info.protectedBy);
            p.m_protectingPinName = PinLabel(token, p.m_protectingPinIndex);
            // The administrator PIN used for the initialisation authorises this step, and the user
            // PIN was typed in the first dialog. Both are carried over so that they need not be
            // typed again.
            p.m_protectingPin = m.m_adminPin;
            p.m_newPin = m.m_userPin;
            p.m_newPinConfirmation = m.m_userPin;
            pinDialog.exec();
        } else {
            std::int32_t result = 0;
            {
                tokendesk::WaitNotice wait;
                wait.SetText(U("Ustawianie PIN-u..."));
                result = token->GetDevice()->InitUserPinWide(
                    token->GetSlotIndex(), reinterpret_cast<const char16_t *>(m.m_adminPin.utf16()),
                    m.m_adminPin.size(), reinterpret_cast<const char16_t *>(m.m_userPin.utf16()), m.m_userPin.size());
            }
            // A failure here is reported but does not end the command; the final message concerns
            // the token, not its user PIN.
            if (result != tokendesk::E_P11D_OK)
                ShowMessageBox(owner,
                               U("Nie udało się zainicjować pinu uzytkownika: ") + ErrorText(token, result) +
                                   U("\n\nZalogowanie zwykłego użykownika może nie być możliwe, dopóki jego pin nie "
                                     "zostanie ustawiony."),
                               QString(), MB_OK | MB_ICONERROR);
        }
    }
    ShowMessageBox(owner, U("Token %1 został poprawnie zainicjowany").arg(m.m_label), QString(),
                   MB_OK | MB_ICONINFORMATION);
    return true;
}

bool ActivateCard(QWidget *owner, Token *token, const PinCommandOptions &options)
{
    const QString caption = U("Aktywacja karty");
    if (token == nullptr) {
        ShowMessageBox(owner, U("Należy wybrać token, który chcesz aktywować."), caption, MB_OK | MB_ICONERROR);
        return false;
    }
    if (token->IsUnrecognized()) {
        if (!options.advancedCommands) {
            ShowMessageBox(owner, U("Wybrany został token nierozpoznany. Nie można go aktywować"), caption,
                           MB_OK | MB_ICONERROR);
            return false;
        }
        // For an unrecognised token the inactive state is not tested, so the user confirms the
        // attempt instead.
        if (ShowMessageBox(owner, U("Wybrany został token nierozpoznany. Czy na pewno chcesz spróbować go "
                                    "aktywować?\n\nPrawdopodobnie próba aktywacji zwróci błąd."),
                           caption, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
            return false;
    } else if (!token->IsInactive()) {
        ShowMessageBox(owner, U("Wybrana karta jest już aktywna."), caption, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    CActivateTokenView dialog(owner);
    CActivateTokenDialog &m = dialog.model;
    m.m_grayOutUnavailable = options.grayOutUnavailable;
    m.m_tokenName = token->DecodedLabel().trimmed();
    const tokendesk::PinList *list = TokenPinList(token);
    // The administrator PIN's limits go into the dialog's general range and the user PIN's into
    // fields of their own. Either keeps its default when the list lacks that PIN.
    if (list != nullptr) {
        if (const int user = UserPinIndex(*list); user >= 0) {
            m.m_userMinPinLength = list->infos[static_cast<std::size_t>(user)].minLen;
            m.m_userMaxPinLength = list->infos[static_cast<std::size_t>(user)].maxLen;
        }
        if (const int admin = AdminPinIndex(*list); admin >= 0)
            m.SetPinLengthRange(list->infos[static_cast<std::size_t>(admin)].minLen,
                                list->infos[static_cast<std::size_t>(admin)].maxLen);
    }
    // Outside service mode both options are -1, in service mode they start at 0. The steps below
    // react to 1 alone, so unless the dialog sets it, the administrator PIN is set and no PUK goes
    // with it.
    m.m_pukOption = options.serviceMode ? 0 : -1;
    m.m_noPinOption = options.serviceMode ? 0 : -1;
    // When the token carries the code as data, the field is filled in advance with its base64
    // text.
    if (const Token::TokenDataValue *data = token->GetTokenData(0xABEC1002UL); data && !data->value.empty()) {
        // Two passes: the call with a null output gives the size, the second writes the text. For
        // 16 bytes the base64 text has 24 characters. Reading it back through c_str() stops at the
        // first zero, so spare space at the end of the buffer does no harm.
        std::string text(static_cast<std::size_t>(base64Encode(data->value.data(), static_cast<std::int32_t>(data->value.size()), nullptr)), '\0');
        base64Encode(data->value.data(), static_cast<std::int32_t>(data->value.size()), text.data());
        m.m_activationCode = QString::fromLatin1(text.c_str());
    }
    // Returns false so that a failing step can report and leave the function in one statement.
    auto fail = [&](const char *format, std::int32_t result) {
        ShowMessageBox(owner, U(format).arg(ErrorText(token, result)), caption, MB_OK | MB_ICONERROR);
        return false;
    };
    for (;;) {
        if (dialog.exec() != IDOK)
            return false;
        tokendesk::WaitNotice wait;
        wait.SetText(U("Aktywacja karty %1...").arg(m.m_tokenName));
        // PKCS#11 refuses a login while another kind of user is logged in, so any earlier login is
        // dropped before the code is tried.
        token->Logout();
        const CK_RV rv = token->LoginWide(reinterpret_cast<const char16_t *>(m.m_activationCode.utf16()),
                                          m.m_activationCode.size(), CKU_KALVEX_PERSONALIZATION_AGENT);
        if (rv == CKR_OK)
            break;
        // The notice is closed by hand because it is still in scope while the message boxes below
        // are open.
        wait.Close();
        // These three answers concern the typed code, so the dialog comes back with the text still
        // in it for correction. Any other error ends the command.
        if (rv == CKR_PIN_INVALID || rv == CKR_PIN_LEN_RANGE || rv == CKR_PIN_INCORRECT) {
            ShowMessageBox(owner,
                           rv == CKR_PIN_INVALID ? U("Kod aktywacyjny zawiera niepoprawne znaki")
                           : rv == CKR_PIN_LEN_RANGE
                               ? U("Kod aktywacyjny ma niepoprawną długość. Poprawna długość po zdekodowaniu "
                                   "powinna mieć 16 albo 48 bajtów.")
                               : U("Niepoprawny kod aktywacyjny."),
                           caption, MB_OK | MB_ICONERROR);
            continue;
        }
        ShowMessageBox(owner,
                       U("Wystąpił błąd podczas weryfikacji kodu aktywacyjnego: %1")
                           .arg(CString::fromUtf16(tokendesk::CkrText(rv))),
                       caption, MB_OK | MB_ICONERROR);
        return false;
    }
    // The remaining steps need the login made above and run in a fixed order: PIN list,
    // administrator PIN, user PIN, activation mark. A failure leaves before the mark is set, but a
    // PIN set by an earlier step is not taken back.
    tokendesk::WaitNotice wait;
    tokendesk::P11Device *device = token->GetDevice();
    const int slot = token->GetSlotIndex();
    wait.SetText(U("Aktywacja karty %1 - odświeżanie informacji o PIN-ach...").arg(m.m_tokenName));
    if (const std::int32_t r = device->ReadPinList(slot); r != tokendesk::E_P11D_OK)
        return fail("Wystąpił błąd podczas odświeżania listy pinów: %1.", r);
    // Fetched again because the list has just been re-read; the indices below are searched in the
    // new one.
    list = TokenPinList(token);
    // The agent's login authorises setting the PINs: the code is no PIN of
    // the card and goes to none of them.
    SecureBuffer adminPin, puk, userPin;
    if (m.m_noPinOption != 1) {
        wait.SetText(U("Aktywacja karty %1 - ustawianie pinu administratora...").arg(m.m_tokenName));
        const int admin = list ? AdminPinIndex(*list) : -1;
        adminPin.SetFromPinText(PinEntryUtf8, m.m_adminPin);
        // The PUK is passed on only when its option is 1. Otherwise the buffer stays empty and
        // InitPin gets a null pointer with length 0.
        if (m.m_pukOption == 1)
            puk.SetFromPinText(PinEntryUtf8, m.m_adminPuk);
        if (token->InitPin(admin, nullptr, 0, adminPin.data(),
                           static_cast<CK_ULONG>(adminPin.size()), puk.empty() ? nullptr : puk.data(),
                           static_cast<CK_ULONG>(puk.size())) != CKR_OK)
            return fail("Wystąpił błąd podczas ustawiania pinu administratora: %1.", 1);
    }
    if (m.m_setUserPin) {
        wait.SetText(U("Aktywacja karty %1 - ustawianie pinu użytkownika...").arg(m.m_tokenName));
        const int user = list ? UserPinIndex(*list) : -1;
        userPin.SetFromPinText(PinEntryUtf8, m.m_userPin);
        if (token->InitPin(user, nullptr, 0, userPin.data(),
                           static_cast<CK_ULONG>(userPin.size()), nullptr, 0) != CKR_OK)
            return fail("Wystąpił błąd podczas ustawiania pinu użytkownika: %1.", 1);
    }
    wait.SetText(U("Aktywacja karty %1...").arg(m.m_tokenName));
    // Comes last, so that a card whose PINs could not be set is not marked as activated.
    if (const std::int32_t r = token->MarkActivated(); r != tokendesk::E_P11D_OK)
        return fail("Wystąpił błąd podczas aktywacji karty: %1.", r);
    // The slot's other tokens are read again too, so that none keeps what was read before the
    // activation. GetNext returns the current token and moves pos on, which is why the loop has no
    // step of its own.
    if (token->slot != nullptr)
        for (ListPosition pos = token->slot->tokens.GetHeadPosition(); pos != nullptr;)
            token->slot->tokens.GetNext(pos)->ReadFromCard();
    wait.Close();
    ShowMessageBox(owner, U("Karta '%1' została poprawnie aktywowana.").arg(m.m_tokenName), caption,
                   MB_OK | MB_ICONINFORMATION);
    return true;
}

// Returns 0 for an index or operation out of range, which is no valid id. Operation 3 on PIN 2
// gives 32800 + 2 * 16 + 2 = 32834; the information of PIN 2 is 32882.
int PinCommandId(int operation, int pinIndex)
{
    if (pinIndex < 0 || pinIndex >= kMaxMenuPins)
        return 0;
    if (operation == 0)
        return kCmdPinInfoFirst + pinIndex;
    if (operation < PinOpChange || operation > PinOpSet)
        return 0;
    return kCmdPinOperationFirst + (operation - 1) * kMaxMenuPins + pinIndex;
}

// Reverses PinCommandId. For 32834 the offset is 34, so the operation is 34 / 16 + 1 = 3 and the
// PIN 34 % 16 = 2. The outputs are left untouched when the result is false.
bool DecodePinCommand(int id, int &operation, int &pinIndex)
{
    if (id >= kCmdPinInfoFirst && id < kCmdPinInfoFirst + kMaxMenuPins) {
        operation = 0;
        pinIndex = id - kCmdPinInfoFirst;
        return true;
    }
    if (id < kCmdPinOperationFirst || id >= kCmdPinOperationFirst + PinOpSet * kMaxMenuPins)
        return false;
    operation = (id - kCmdPinOperationFirst) / kMaxMenuPins + 1;
    pinIndex = (id - kCmdPinOperationFirst) % kMaxMenuPins;
    return true;
}

int TokenAdminPinIndex(const Token *token)
{
    const tokendesk::PinList *list = TokenPinList(token);
    return list ? AdminPinIndex(*list) : -1;
}

void AddPinCommands(QMenu *menu, QAction *before, const Token *token)
{
    const tokendesk::PinList *list = TokenPinList(token);
    if (menu == nullptr || list == nullptr)
        return;
    // PINs past the sixteenth get no submenu, because an index of 16 would run into the ids of the
    // next operation.
    const std::uint32_t count = std::min<std::uint32_t>(list->count, kMaxMenuPins);
    for (std::uint32_t i = 0; i < count; ++i) {
        const int index = static_cast<int>(i);
        QString label = PinLabel(token, index);
        if (label.isEmpty())
            label = U("PIN %1").arg(index + 1);
        // Qt takes a single "&" in a title as a mnemonic mark, so it is doubled: "A&B" becomes
        // "A&&B" and is shown as "A&B". The submenu has the menu as its parent and is deleted with
        // it.
        auto *pin = new QMenu(label.replace(u'&', QStringLiteral("&&")), menu);
        // The id is stored twice, as object name for finding the action and as data for
        // DecodePinCommand.
        auto add = [pin](int id, const char *text) {
            auto *action = pin->addAction(U(text));
            action->setObjectName(QString::number(id));
            action->setData(id);
        };
        add(PinCommandId(PinOpChange, index), "&Zmień PIN...");
        // Unblocking needs a protecting PIN to supply the PUK, so the command is left out when
        // there is none.
        if (list->infos[i].protectedBy != 0xFFFFFFFFU)
            add(PinCommandId(PinOpUnblock, index), "&Odblokuj PIN...");
        add(PinCommandId(PinOpInit, index), "Zai&nicjuj PIN...");
        add(PinCommandId(PinOpSet, index), "U&staw PIN...");
        pin->addSeparator();
        add(PinCommandId(0, index), "&Informacje o PIN-ie...");
        menu->insertMenu(before, pin);
    }
}

void ShowPinInformation(QWidget *owner, Token *token, int pinIndex)
{
    const tokendesk::PinList *list = TokenPinList(token);
    if (list == nullptr || pinIndex < 0 || static_cast<std::uint32_t>(pinIndex) >= list->count)
        return;
    const CK_KALVEX_PIN_INFO &info = list->infos[static_cast<std::size_t>(pinIndex)];
    CPinInfoDlg dialog(owner);
    dialog.texts.m_title = PinLabel(token, pinIndex);
    dialog.texts.m_lengthText = DescribePinLengthRange(static_cast<int>(info.minLen), static_cast<int>(info.maxLen));
    int status = -1;
    // Read from the card rather than from the list, so the dialog shows the present state. After a
    // failed read the status is -1 and the code gives PinStatusText the reason.
    const CK_RV code = ReadPinStatus(token, pinIndex, status);
    PinStatusText(status, code, dialog.texts.m_statusText);
    // The administrator test comes first and decides for an entry that both searches would find.
    dialog.texts.m_typeText = pinIndex == AdminPinIndex(*list)  ? U("PIN administratora")
                              : pinIndex == UserPinIndex(*list) ? U("PIN użytkownika")
                                                                : U("PIN");
    dialog.exec();
}
