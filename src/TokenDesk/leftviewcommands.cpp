// The card tree's delete, logout and certificate registration commands.

#include "certstore/usercertstore.h"
#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/certstores.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/dataobj.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/leftview.h"
#include "src/TokenDesk/nodeui.h"
#include "src/TokenDesk/p11result.h"
#include "src/TokenDesk/pincommands.h"
#include "src/TokenDesk/propertiesview.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"
#include "src/TokenDesk/tokendeskapp.h"
#include "src/TokenDesk/treehelpers.h"

#include <cstring>

namespace {

// The message texts in this file are UTF-8 literals with Polish letters, so they become QString
// through this helper and not through a conversion that depends on the locale.
QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// The store the registrations write to, and the provider named in the link
// when none is configured (the provider of the token's CSP data object).
constexpr const char *kRegistrationStore = "MY";
constexpr const char *kDefaultCspName = "KALVEX CSP 1.1";
// Goes into providerType of the certificate's link; it has the value of PROV_RSA_FULL in the
// Windows CryptoAPI.
constexpr std::uint32_t kProvRsaFull = 1;

// Adds no quotation marks, which belong to the message texts; it only puts a placeholder in place
// of an empty label. A token label of nothing but blanks is trimmed to empty by TokenName and so
// gets the placeholder too.
QString Quoted(const QString &label) { return label.isEmpty() ? U("<bez etykiety>") : label; }

// The token's label without the blanks that pad its field.
QString TokenName(const Token &token) { return Quoted(token.DecodedLabel().trimmed()); }

// Returns the identifier of the pressed button, to be compared with IDYES, IDNO or IDCANCEL. The
// question icon is added here, so callers pass only the button set and the default button.
int Ask(QWidget *owner, const QString &text, const char *caption, unsigned style)
{
    return ShowMessageBox(owner, text, U(caption), style | MB_ICONQUESTION);
}

// Finds a certificate by its content, because node pointers do not survive a new reading of the
// objects. The result is null when no node matches, and the first match when several hold the same
// bytes.
CertificateObj *FindCertificateByValue(Token &token, const std::vector<std::uint8_t> &der)
{
    for (ListPosition p = token.certificates.GetHeadPosition(); p;) {
        CertificateObj *node = token.certificates.GetNext(p);
        CK_ULONG length = 0;
        const std::uint8_t *value = node->GetValue(&length);
        // The lengths are compared before the bytes, so memcmp never reads past the shorter value:
        // a node of 900 bytes is passed over at once when 1200 are sought.
        if (value && length == der.size() && std::memcmp(value, der.data(), der.size()) == 0)
            return node;
    }
    return nullptr;
}

}  // namespace

// The token pointer stays usable after this call, but a caller must drop its pointers to the
// token's objects once the login was tried, whether it succeeded or not. A token already logged in
// as user returns 1 with no question and no new reading.
int CLeftView::AskToLogIn(Token *token, const QString &question, bool withCancel)
{
    if (token->IsLoggedIn(CKU_USER))
        return 1;
    const int answer = Ask(this, question, "Logowanie", (withCancel ? MB_YESNOCANCEL : MB_YESNO));
    if (answer == IDNO)
        return 0;
    // Whatever is neither Yes nor No counts as Cancel.
    if (answer != IDYES)
        return -1;
    // The login reads the objects again: nothing may show the old nodes.
    if (m_details)
        m_details->ShowItem(nullptr, -1);
    // The tree is rebuilt before the result is looked at, so its items match the token's nodes
    // after a failed login as well.
    const bool loggedIn = LoginToToken(this, token, CommandOptions());
    RebuildTokenItems(token);
    // Both conditions must hold: the login reported success and the token is now in the user role.
    // Otherwise the caller gets -1 and stops.
    return loggedIn && token->IsLoggedIn(CKU_USER) ? 1 : -1;
}

// A selected token leads to the deletion of all its objects, a selected object to its own deletion
// with or without the related ones. Both paths ask first, then empty the details view, delete
// through the token and rebuild the tree.
void CLeftView::OnDeleteObject()
{
    // The message boxes below run their own event loop, in which timer ticks and further commands
    // can arrive. The flag stays set until the function returns by any path.
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    ObjectInfo *node = GetSelectedNode();
    // With nothing selected the kind is 0, which matches neither the token nor the card object
    // test and ends in the message asking for a selection.
    const int kind = node ? node->GetKind() : 0;
    if (kind == kKindToken) {
        auto *token = static_cast<Token *>(node);
        const char *caption = "Usuwanie obiektów";
        const QString label = TokenName(*token);
        // Only a negative result stops the command. After the answer No (0) it goes on without the
        // login, with the objects the token has read so far.
        if (AskToLogIn(token,
                       U("Usunięcie wszystkich obiektów, także prywatnych, wymaga zalogowania się do tokenu.\n"
                         "Czy chcesz się teraz zalogować?"),
                       true) < 0)
            return;
        // Counted after the login question, since a login reads the objects again and may bring
        // private ones into the count.
        const std::uint32_t count = token->CountObjects(kKindCardObject);
        if (count == 0) {
            ShowMessageBox(this, U("Na tokenie '%1' nie ma obiektów do usunięcia.").arg(label), U(caption),
                           MB_OK | MB_ICONINFORMATION);
            return;
        }
        if (Ask(this,
                U("Czy na pewno chcesz usunąć wszystkie obiekty z tokenu '%1'?\n\nLiczba obiektów: %2.")
                    .arg(label)
                    .arg(count),
                caption, MB_YESNO | MB_DEFBUTTON2) != IDYES)
            return;
        // A second confirmation, because this cannot be undone. In both boxes the second button is
        // the default, so pressing Enter deletes nothing.
        if (ShowMessageBox(this, U("Usuniętych obiektów nie będzie można odtworzyć. Czy kontynuować?"), U(caption),
                           MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK)
            return;
        if (m_details)
            m_details->ShowItem(nullptr, -1);
        const int done = token->DeleteAllObjects();
        // Rebuilt whatever the result, as the nodes may have changed even when not everything was
        // deleted; only the success message depends on the result.
        RebuildTokenItems(token);
        if (done)
            ShowMessageBox(this, U("Wszystkie obiekty zostały usunięte z tokenu '%1'.").arg(label), U(caption),
                           MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Kinds are tested as bits here: every kind of card object carries the kKindCardObject bit,
    // while the switches below compare the exact kind.
    if (!(kind & kKindCardObject)) {
        ShowMessageBox(this, U("Należy wybrać obiekt, który ma zostać usunięty."), QString(),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    auto *object = static_cast<CardObjectInfo *>(node);
    // Object items hang directly below their token's item, and the cast of the parent's node to
    // Token relies on that. Another level in the tree would break it here and in
    // RegisterCertificate.
    QTreeWidgetItem *tokenItem = currentItem()->parent();
    auto *token = tokenItem ? static_cast<Token *>(NodeOf(tokenItem)) : nullptr;
    if (!token)
        return;
    const QString label = Quoted(object->GetLabel());
    const char *caption = "Usuwanie obiektu";
    // The starting texts are those for a data object, which has no case of its own in the switch
    // and no related objects.
    const char *question = "Czy na pewno chcesz usunąć obiekt danych '%1'?";
    const char *relatedQuestion = nullptr;
    bool hasRelated = false;
    switch (kind) {
    case kKindCertificate: {
        auto *certificate = static_cast<CertificateObj *>(object);
        caption = "Usuwanie certyfikatu";
        question = "Czy na pewno chcesz usunąć certyfikat '%1'?";
        relatedQuestion = "Z certyfikatem są powiązane klucze na tokenie. Czy usunąć je razem z certyfikatem?";
        // One linked key is enough for the second question; with neither key the certificate is
        // deleted after a single confirmation.
        hasRelated = certificate->publicKey || certificate->privateKey;
        break;
    }
    case kKindPrivateKey: {
        auto *key = static_cast<PrvKey *>(object);
        caption = "Usuwanie klucza prywatnego";
        question = "Czy na pewno chcesz usunąć klucz prywatny '%1'?";
        relatedQuestion = "Z kluczem są powiązane inne obiekty na tokenie (klucz publiczny, certyfikaty). Czy usunąć je "
                          "razem z kluczem?";
        hasRelated = key->pairedPublicKey || !key->certificates.empty();
        break;
    }
    case kKindPublicKey: {
        auto *key = static_cast<PublKey *>(object);
        caption = "Usuwanie klucza publicznego";
        question = "Czy na pewno chcesz usunąć klucz publiczny '%1'?";
        relatedQuestion = "Z kluczem są powiązane inne obiekty na tokenie (klucz prywatny, certyfikaty). Czy usunąć je "
                          "razem z kluczem?";
        hasRelated = key->pairedPrivateKey || !key->certificates.empty();
        break;
    }
    case kKindSecretKey:
        caption = "Usuwanie klucza sekretnego";
        question = "Czy na pewno chcesz usunąć klucz sekretny '%1'?";
        break;
    default:
        break;
    }
    QString text = U(question).arg(label);
    // The warning is added after the label was filled in, and only for a data object whose
    // cspObjectState is 1.
    if (kind == kKindData && static_cast<DataObj *>(object)->cspObjectState == 1)
        text += U("\n\nObiekt zawiera informacje o kontenerach KALVEX CSP. Po jego usunięciu certyfikaty trzeba będzie "
                  "zarejestrować ponownie.");
    if (Ask(this, text, caption, MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    bool withRelated = false;
    if (hasRelated) {
        // Yes deletes the related objects too, No deletes just the selected one, and Cancel drops
        // the whole command although the first question was answered Yes. No is the default.
        const int answer = Ask(this, U(relatedQuestion), caption, MB_YESNOCANCEL | MB_DEFBUTTON2);
        if (answer == IDCANCEL)
            return;
        withRelated = answer == IDYES;
    }
    // The view may be showing the node about to be deleted, so it is emptied first. This comes
    // after the last question, so a cancelled command leaves the view as it was.
    if (m_details)
        m_details->ShowItem(nullptr, -1);
    // From here on `object` may be gone; the code below the switch uses only the token.
    switch (kind) {
    case kKindCertificate:
        token->DeleteCertificate(static_cast<CertificateObj *>(object), withRelated);
        break;
    case kKindPrivateKey:
        token->DeletePrivateKey(static_cast<PrvKey *>(object), withRelated);
        break;
    case kKindPublicKey:
        token->DeletePublicKey(static_cast<PublKey *>(object), withRelated);
        break;
    case kKindData:
        token->DeleteDataObject(static_cast<DataObj *>(object));
        break;
    case kKindSecretKey:
        token->DeleteSecretKey(static_cast<SecretKeyObj *>(object));
        break;
    default:
        break;
    }
    // A refused destroy was reported by the token and changed nothing.
    RebuildTokenItems(token);
}

void CLeftView::OnLogout()
{
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    Token *token = GetSelectedToken();
    if (!token) {
        ShowMessageBox(this, U("Należy wybrać token, z którego chcesz się wylogować."), QString(),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The login state is read anew before the test, so that the answer does not rest on an
    // outdated one.
    token->RefreshLoginState();
    // Asked without a role, unlike the CKU_USER tests elsewhere in this file.
    if (!token->IsLoggedIn()) {
        ShowMessageBox(this, U("Nikt nie jest zalogowany do tokenu '%1'.").arg(TokenName(*token)),
                       QString(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (m_details)
        m_details->ShowItem(nullptr, -1);
    const CK_RV rv = token->Logout();
    // The result is kept and reported only after the rebuild, so the tree already matches the
    // token while the error box is open.
    RebuildTokenItems(token);
    if (rv != CKR_OK)
        ShowMessageBox(this, U("Wystąpił błąd podczas wylogowania z tokenu: %1").arg(QString::fromUtf16(tokendesk::CkrText(rv))),
                       QString(), MB_OK | MB_ICONERROR);
}

void CLeftView::OnRegisterInCsp() { RegisterCertificate(false); }

void CLeftView::OnRegisterLogonCertificate() { RegisterCertificate(true); }

// Works in two stages: the container is recorded in the token's CSP data object first, then the
// certificate goes into the system store with a link to that container. A failure of the first
// stage ends the command before the store is touched.
void CLeftView::RegisterCertificate(bool logon)
{
    BusyScope busy(*this);
    if (!busy.Entered())
        return;
    const char *caption = logon ? "Certyfikat logowania" : "Rejestracja certyfikatu";
    CertificateObj *certificate = GetSelectedCertificate();
    QTreeWidgetItem *tokenItem = certificate ? currentItem()->parent() : nullptr;
    auto *token = tokenItem ? static_cast<Token *>(NodeOf(tokenItem)) : nullptr;
    if (!certificate || !token) {
        ShowMessageBox(this, U("Należy wybrać certyfikat, który ma zostać zarejestrowany."), U(caption),
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    CK_ULONG length = 0;
    const std::uint8_t *value = certificate->GetValue(&length);
    if (!certificate->isDecoded || !value || length == 0) {
        ShowMessageBox(this, U("Wybrany obiekt nie zawiera poprawnego certyfikatu."), U(caption),
                       MB_OK | MB_ICONERROR);
        return;
    }
    // A copy, because the login below replaces the node that owns `value`. The bytes later serve
    // to find the certificate again and as the content added to the store.
    const std::vector<std::uint8_t> der(value, value + length);
    if (logon && !certificate->HasLogonUsage() &&
        Ask(this,
            U("Wybrany certyfikat nie ma rozszerzenia pozwalającego na logowanie do systemu Windows kartą "
              "inteligentną. Czy mimo to chcesz go zarejestrować jako certyfikat logowania?"),
            caption, MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    // The container is written to the token's CSP data object, which needs
    // the user's login; the login reads the objects again.
    if (!token->IsLoggedIn(CKU_USER)) {
        // There is no going on without the login here, so No ends the command just as a failed
        // login does.
        if (AskToLogIn(token,
                       U("Rejestracja certyfikatu wymaga zalogowania się do tokenu. \nCzy chcesz się teraz "
                         "zalogować?"),
                       false) != 1)
            return;
        certificate = FindCertificateByValue(*token, der);
        if (!certificate) {
            ShowMessageBox(this, U("Nie można odnaleźć wskazanego obiektu po zalogowaniu."), U(caption),
                           MB_OK | MB_ICONERROR);
            return;
        }
    }
    // Read only now, after the login: private objects are normally visible only to a logged-in
    // user, so an earlier look could miss the key.
    PrvKey *key = certificate->privateKey;
    if (!key) {
        ShowMessageBox(this,
                       U("Na tokenie nie ma klucza prywatnego wybranego certyfikatu. Certyfikatu nie można "
                         "zarejestrować."),
                       U(caption), MB_OK | MB_ICONERROR);
        return;
    }
    // An existing name is kept, the certificate's before the key's. Only when both are empty is
    // one made from the certificate's public key.
    CString container = !certificate->cspContainerName.isEmpty() ? certificate->cspContainerName
                                                                  : key->cspContainerName;
    if (container.isEmpty()) {
        SubPubKeyInfo info;
        if (!certificate->GetPublicKeyInfo(info) || !ContainerNameFromPublicKey(info, container)) {
            ShowMessageBox(this, U("Nie można utworzyć nazwy kontenera dla klucza wybranego certyfikatu."),
                           U(caption), MB_OK | MB_ICONERROR);
            return;
        }
    }
    // Only the two low bits count, and 0 means not set. A certificate value of 4 gives 4 & 3 = 0,
    // so the key's value is tried; a key value of 5 then gives 1, which is used.
    int keySpec = certificate->cspKeySpec & 3;
    if (keySpec == 0)
        keySpec = key->cspKeySpec & 3;
    // Reached when neither node has a value. A signing-only certificate then gets kCspSignature in
    // a plain registration but kCspKeyExchange for logon; a value found above is kept in both
    // cases.
    if (keySpec == 0)
        keySpec = !logon && certificate->IsSigningOnlyCertificate() ? kCspSignature : kCspKeyExchange;
    // Certificate and key must carry the same container and key specification, and they are set
    // before the record is rebuilt. If writing fails, ApplyCspDataObject is called to bring the
    // nodes back to the unchanged record.
    certificate->cspContainerName = container;
    certificate->cspKeySpec = keySpec;
    key->cspContainerName = container;
    key->cspKeySpec = keySpec;
    if (logon)
        token->defaultContainerName = container;
    if (m_details)
        m_details->ShowItem(nullptr, -1);
    tokendesk::WaitCursor wait;
    if (!token->RebuildCspDataObject(true)) {
        // The record on the card and in the token stays as it was.
        token->ApplyCspDataObject();
        RebuildTokenItems(token);
        ShowMessageBox(this, U("Nie udało się zapisać informacji o kontenerze w obiekcie danych KALVEX CSP na tokenie."),
                       U(caption), MB_OK | MB_ICONERROR);
        return;
    }
    // Writing may have added the CSP data object's node: the certificate is
    // found again by its value.
    certificate = FindCertificateByValue(*token, der);

    // The link repeats the container and key specification just recorded on the token, so that the
    // store and the card name the same key.
    orvalis::platform::CertKeyLink link;
    link.containerName = CStringToUtf8(container);
    const CString provider = tokendesk::GetConfiguredCspName();
    link.providerName = provider.isEmpty() ? kDefaultCspName : CStringToUtf8(provider);
    link.providerType = kProvRsaFull;
    link.keySpec = static_cast<std::uint32_t>(keySpec);
    orvalis::platform::WritableCertStore store;
    // The first error is kept: when the store does not open, nothing is added. The record already
    // written to the card stays in place either way.
    int error = orvalis::platform::WritableCertStore::open(kRegistrationStore, store);
    if (error == 0)
        error = store.add(der, &link, true);
    // The certificate may be null if it was not found again. The store entry does not depend on
    // it, as it was made from the copied bytes; only the rows and the selection are skipped.
    if (certificate) {
        certificate->RebuildCspRows(true);
        certificate->RebuildStoreRows(true);
    }
    if (token->cspObjectNode) {
        token->cspObjectNode->BuildProperties();
        token->cspObjectNode->AddCspContainerRows(token->cspRecord);
    }
    RebuildTokenItems(token);
    // The rebuild selected the token's item, so the certificate is looked up and selected again. A
    // null start makes the search take the first match; it is a variable because the function
    // takes it by reference.
    QTreeWidgetItem *start = nullptr;
    if (QTreeWidgetItem *item = certificate ? FindTreeItemByData(this, topLevelItem(0), certificate, start) : nullptr)
        setCurrentItem(item);
    // Reported only now, when rows, tree and selection are up to date. The error is an errno
    // value, hence strerror and the local 8-bit conversion.
    if (error != 0) {
        ShowMessageBox(this,
                       U("Wystąpił błąd podczas zapisu certyfikatu w magazynie systemowym: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(error))),
                       U(caption), MB_OK | MB_ICONERROR);
        return;
    }
    const QString storeName = GetStoreDisplayName(U(kRegistrationStore));
    ShowMessageBox(this,
                   logon ? U("Certyfikat został zarejestrowany w magazynie \"%1\" jako certyfikat logowania (kontener "
                             "\"%2\").")
                               .arg(storeName, container)
                         : U("Certyfikat został zarejestrowany w magazynie \"%1\" (kontener \"%2\").")
                               .arg(storeName, container),
                   U(caption), MB_OK | MB_ICONINFORMATION);
}
