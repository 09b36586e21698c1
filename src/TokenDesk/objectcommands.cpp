/*
 * Changes the identifier or label of objects on a token, creates data objects there, and turns
 * bytes into PEM or MIME Base64 text. The commands check the selection, log in where needed, take
 * their input from a model or dialog run through ObjectCommandUi, and convert it to bytes before
 * the first write. They write through the token's P11Device, then update the token's nodes and
 * only after that call ObjectsChanged, so the rebuilt tree shows the new state. The helpers at the
 * top gather the related objects and the candidate identifiers that the identifier dialog offers.
 */
#include "src/TokenDesk/objectcommands.h"

#include <QFile>

#include <cstring>

#include "labasic/lasecure.h"
#include "libutils/src/base64.h"
#include "libutils/src/regularfile.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/certificateobj.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/dataobj.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/token.h"

// The literals hold Polish letters as UTF-8 bytes, so they are decoded explicitly and the source
// has to stay in UTF-8.
#define U(text) QString::fromUtf8(text)

namespace {

// A data object's file: far more than a card holds.
constexpr std::size_t kMaxDataFileSize = 16 * 1024 * 1024;

// A null node, a missing identifier and one of zero length give the same empty string, which the
// callers read as "no value".
CString IdHex(CardObjectInfo *node) {
    if (node == nullptr) return EmptyCString();
    CK_ULONG length = 0;
    const std::uint8_t *id = node->GetId(&length);
    return id != nullptr && length > 0 ? BytesToHexCString(id, length) : EmptyCString();
}

// The related objects of a node (its certificates and paired keys).
std::vector<CardObjectInfo *> RelatedObjects(CardObjectInfo *node) {
    std::vector<CardObjectInfo *> related;
    // Leaves out links that are not set and the node itself, so a caller that writes to the node
    // and then to the list does not write to the node twice.
    auto add = [&](CardObjectInfo *object) {
        if (object != nullptr && object != node) related.push_back(object);
    };
    // The casts rely on GetKind matching the real class of the node. A paired key comes before the
    // certificates; other kinds, such as a secret key, give an empty list.
    switch (node->GetKind()) {
    case kKindPrivateKey: {
        auto *key = static_cast<PrvKey *>(node);
        add(key->pairedPublicKey);
        for (CertificateObj *c : key->certificates) add(c);
        break;
    }
    case kKindPublicKey: {
        auto *key = static_cast<PublKey *>(node);
        add(key->pairedPrivateKey);
        for (CertificateObj *c : key->certificates) add(c);
        break;
    }
    case kKindCertificate: {
        auto *certificate = static_cast<CertificateObj *>(node);
        add(certificate->privateKey);
        add(certificate->publicKey);
        break;
    }
    default:
        break;
    }
    return related;
}

// A key with several certificates is represented by the first in its list, so the certificate
// candidates come from that one alone. Null means that the node has no certificate or is of
// another kind.
CertificateObj *CertificateOf(CardObjectInfo *node) {
    switch (node->GetKind()) {
    case kKindCertificate: return static_cast<CertificateObj *>(node);
    case kKindPrivateKey: {
        auto &list = static_cast<PrvKey *>(node)->certificates;
        return list.empty() ? nullptr : list.front();
    }
    case kKindPublicKey: {
        auto &list = static_cast<PublKey *>(node)->certificates;
        return list.empty() ? nullptr : list.front();
    }
    default: return nullptr;
    }
}

// The public key of the node, its pair or its certificate.
bool PublicKeyOf(CardObjectInfo *node, CertificateObj *certificate, SubPubKeyInfo &info) {
    // Tries the nearest source first: the public key object, then the private key's own data, then
    // the certificate. A source that yields nothing falls through to the next. An exception while
    // reading a key counts as "no key", so the command goes on without the key hashes.
    try {
        if (node->GetKind() == kKindPublicKey && static_cast<PublKey *>(node)->MakePublicKeyInfo(info)) return true;
        if (node->GetKind() == kKindPrivateKey) {
            auto *key = static_cast<PrvKey *>(node);
            if (key->pairedPublicKey && key->pairedPublicKey->MakePublicKeyInfo(info)) return true;
            if (key->MakePublicKeyInfo(info)) return true;
        }
        if (node->GetKind() == kKindCertificate) {
            auto *c = static_cast<CertificateObj *>(node);
            if (c->publicKey && c->publicKey->MakePublicKeyInfo(info)) return true;
        }
        return certificate != nullptr && certificate->GetPublicKeyInfo(info);
    } catch (const std::exception &) {
        return false;
    }
}

void FillCertificateCandidates(CertificateObj *certificate, KeyIdCandidates &c) {
    if (certificate == nullptr) return;
    std::uint8_t hash[20];
    if (certificate->ComputeHash(hash)) c.certificateHash = BytesToHexCString(hash, sizeof hash);
    // The hash above needs no decoded certificate, but the serial number and the extension do, so
    // those candidates stay empty when decoding failed.
    if (!certificate->isDecoded) return;
    TBSCertificate &tbs = certificate->certificate.tbsCertificate;
    ASNinteger &serial = tbs.serialNumber;
    const std::uint8_t *s = serial.valueData();
    int n = serial.length;
    // Leading zero bytes are dropped: 00 9A 3F becomes the hex text of 9A 3F. A serial number made
    // up of zeros alone ends with n = 0 and is written as "00" below, so that it still counts as a
    // value.
    while (n > 0 && s != nullptr && *s == 0) {
        ++s;
        --n;
    }
    if (serial.length > 0) c.serialNumber = n > 0 ? BytesToHexCString(s, static_cast<std::size_t>(n)) : U("00");
    if (Extension *ski = tbs.extensions.inner.findByOidText("2.5.29.14")) {
        ASNoctstr keyId;
        if (keyId.readFrom(ski->extnValue.valueData(), ski->extnValue.length, 0) > 0 && keyId.length > 0)
            c.keyIdExtension = BytesToHexCString(keyId.valueData(), static_cast<std::size_t>(keyId.length));
    }
}

// Accepts 0x20 to 0x7E, the printable ASCII range including the space. Zero bytes would pass as
// printable, so the caller checks first that there is an identifier.
bool IsPrintable(const std::uint8_t *bytes, CK_ULONG length) {
    for (CK_ULONG i = 0; i < length; ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x7E) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- change identifier

int WantedKeyIdSource(const KeyIdCandidates &c, const CString *currentHex, const CString &currentText, bool printable,
                      const CString &label) {
    // The pointer from ForSource is used unchecked, so only sources that have a field in the
    // candidates may be asked for here.
    auto value = [&](int source) { return *c.ForSource(source); };
    // The object has no identifier yet: the first source in this order that has a value is
    // suggested. With no key identifier extension but a public key hash, the result is
    // kIdPublicKeyHash. The serial number is not suggested here, though it is recognised further
    // down.
    if (currentHex == nullptr) {
        for (int s : {kIdKeyIdExtension, kIdPublicKeyHash, kIdPrivateKeyId, kIdPublicKeyId, kIdCertificateId,
                      kIdPkcs15Hash, kIdCertificateHash})
            if (!value(s).isEmpty()) return s;
        return kIdFreeHex;
    }
    const int related[3] = {kIdPrivateKeyId, kIdPublicKeyId, kIdCertificateId};
    // A related object is named as the source only when the related objects disagree. With the
    // current value 0A, a private key with 0A and a public key with 0B, the result is
    // kIdPrivateKeyId. If both have 0A, the loop finds no difference and the search below decides.
    for (int s : related) {
        if (value(s) != *currentHex) continue;
        for (int other : related)
            if (other != s && !value(other).isEmpty() && value(other) != *currentHex) return s;
    }
    // The order settles ties: a value equal to both the public key hash and the private key's
    // identifier is reported as the hash. The texts are compared exactly, so both sides must be
    // written in the same hex form.
    for (int s : {kIdKeyIdExtension, kIdPublicKeyHash, kIdPkcs15Hash, kIdSerialNumber, kIdPrivateKeyId,
                  kIdPublicKeyId, kIdCertificateId, kIdCertificateHash})
        if (value(s) == *currentHex) return s;
    // No candidate matches, so the identifier is taken as free input: the label if its text equals
    // it, else text when printable and hex when not.
    if (printable && currentText == label) return kIdLabel;
    return printable ? kIdFreeText : kIdFreeHex;
}

// Works in three stages: collect the candidate identifiers, let the dialog or the `source`
// argument choose one, then write the bytes to the node and, if wanted, to its related objects.
// The result is 1 as soon as the node itself was changed.
int ChangeObjectId(Token *selected, CardObjectInfo *node, ObjectCommandUi &ui, int source, bool ask) {
    const int kind = selected != nullptr && node != nullptr ? node->GetKind() : 0;
    // A missing token or node gives kind 0, so it ends in the same message as an object of the
    // wrong kind.
    if (kind != kKindPrivateKey && kind != kKindPublicKey && kind != kKindCertificate && kind != kKindSecretKey) {
        ui.Ask(U("Należy wybrać klucz lub certyfikat, dla którego ma być zmieniony identyfikator."), QString(),
               MB_OK | MB_ICONERROR);
        return 0;
    }
    Token &token = *selected;
    if ((token.tokenInfo.flags & CKF_LOGIN_REQUIRED) && !token.IsLoggedIn()) {
        // The handle is kept across the login and the node is looked up again by it, so nothing
        // below uses a pointer from before the login. For the same reason the related objects are
        // collected only afterwards.
        const CK_OBJECT_HANDLE handle = node->handle;
        if (!ui.LoginToken(token)) return 0;
        node = token.FindObject(handle);
        if (node == nullptr) {
            ui.Ask(U("Nie można odnaleźć wskazanego obiektu po zalogowaniu."), QString(), MB_OK | MB_ICONERROR);
            return 0;
        }
    }
    tokendesk::P11Device *device = token.GetDevice();
    if (device == nullptr) return 0;
    const std::vector<CardObjectInfo *> related = RelatedObjects(node);

    ChangeKeyIdModel model;
    model.label = node->GetLabel();
    KeyIdCandidates &c = model.chooser.candidates;
    int certificates = 0;
    for (CardObjectInfo *object : related) {
        // Each kind has one field, filled by the first related object of that kind that has an
        // identifier. With two certificates of which the first has none, the second one supplies
        // certificateId. The node's own value is not among these, as the list leaves the node out.
        CString &slot = object->GetKind() == kKindPrivateKey  ? c.privateKeyId
                        : object->GetKind() == kKindPublicKey ? c.publicKeyId
                                                              : c.certificateId;
        if (object->GetKind() == kKindCertificate) ++certificates;
        if (slot.isEmpty()) slot = IdHex(object);
    }
    CertificateObj *certificate = CertificateOf(node);
    FillCertificateCandidates(certificate, c);
    if (kind != kKindSecretKey) {
        SubPubKeyInfo info;
        // Both hashes are computed from the same public key, each in its own way. Without a key,
        // or when one computation fails, its candidate stays empty.
        if (PublicKeyOf(node, certificate, info)) {
            std::uint8_t hash[20];
            if (info.getKeyIdentifier(hash)) c.publicKeyHash = BytesToHexCString(hash, sizeof hash);
            if (info.computePkcs15Id(hash)) c.pkcs15Hash = BytesToHexCString(hash, sizeof hash);
        }
    }
    CK_ULONG idLength = 0;
    const std::uint8_t *id = node->GetId(&idLength);
    const bool hasId = id != nullptr && idLength > 0;
    const CString currentHex = hasId ? BytesToHexCString(id, idLength) : EmptyCString();
    const bool printable = hasId && IsPrintable(id, idLength);
    const CString currentText =
        printable ? QString::fromLatin1(reinterpret_cast<const char *>(id), static_cast<int>(idLength)) : CString();
    // An identifier is offered for free editing in one form: the bytes 41 42 31 appear as the text
    // "AB1", while an identifier with a byte such as 00 appears in hex.
    if (printable) {
        model.chooser.freeText = currentText;
    } else if (hasId) {
        model.chooser.freeHex = currentHex;
    }
    model.value = printable ? currentText : currentHex;
    model.source = WantedKeyIdSource(c, hasId ? &currentHex : nullptr, currentText, printable, model.label);
    // Sets the box for related objects: -1 offers none, 0 starts it unticked, 1 ticked. A private
    // key with a public key and one certificate gives 1. With two certificates it gives 0, so the
    // user has to tick the box before all of them are changed.
    model.relatedObjects = certificates > 1 ? 0 : !related.empty() ? 1 : -1;
    model.caption = hasId ? U("Zmiana identyfikatora obiektu") : U("Ustawienie identyfikatora obiektu");
    model.headerText = (hasId ? U("Zmień identyfikator ") : U("Ustaw identyfikator ")) +
                       (kind == kKindCertificate ? U("certyfikatu") : U("klucza"));
    if (!model.label.isEmpty()) model.headerText += U(" '") + model.label + U("'");

    // The dialog is skipped only when the caller names a source, does not want to ask and that
    // source has a value. Otherwise a named source just becomes the preselected one.
    if (source >= 0 && !ask && model.HasValueForSource(source)) {
        model.source = source;
        model.value = model.ValueForSource(source);
    } else {
        if (source >= 0) model.source = source;
        if (ui.RunChangeKeyId(model) != IDOK) return 0;
    }
    // The text is converted before the device is touched, so input that cannot be converted
    // changes nothing on the card.
    std::vector<std::uint8_t> bytes;
    if (!KeyIdBytesForSource(model.source, model.value, bytes)) {
        ui.Ask(U("Niepoprawny ciąg bajtów zapisany szesnastkowo."), QString(), MB_OK | MB_ICONERROR);
        return 0;
    }
    const int slot = token.GetSlotIndex();
    const std::int32_t rc = device->SetAttribute(slot, node->handle, CKA_ID, bytes.data(), bytes.size());
    if (rc != tokendesk::E_P11D_OK) {
        ui.Ask(U("Błąd przy zmianie identyfikatora: ") + device->GetErrorText(rc), QString(), MB_OK | MB_ICONERROR);
        return 0;
    }
    node->Refresh();
    // The node was written first, so a failure there leaves the related objects untouched. From
    // here on an error is put to the user as a question, since the node has already changed.
    if (model.relatedObjects == 1) {
        for (CardObjectInfo *object : related) {
            const std::int32_t r = device->SetAttribute(slot, object->handle, CKA_ID, bytes.data(), bytes.size());
            if (r == tokendesk::E_P11D_OK) {
                object->Refresh();
                continue;
            }
            const int answer = ui.Ask(U("Błąd przy zmianie identyfikatora powiązanego obiektu") + object->GetLabel() +
                                          U(": ") + device->GetErrorText(r) + U("\n\nCzy kontynuować?"),
                                      QString(), MB_YESNO | MB_ICONERROR);
            // Stopping keeps what was already written; there is no rollback, and the tree is still
            // updated.
            if (answer != IDYES) break;
        }
    }
    ui.ObjectsChanged(token);
    return 1;
}

// ---------------------------------------------------------------- label

int ChangeObjectLabel(Token *selected, CardObjectInfo *node, ObjectCommandUi &ui) {
    // The kind is tested as a bit mask, so any node with the card object bits passes. Other nodes
    // end the command without a message.
    if (selected == nullptr || node == nullptr || !(node->GetKind() & kKindCardObject)) return 0;
    Token &token = *selected;
    const CString caption = U("Zmień etykietę obiektu");
    if ((token.tokenInfo.flags & CKF_LOGIN_REQUIRED) && !token.IsLoggedIn()) {
        // As in ChangeObjectId, the node is found again by its handle after the login.
        const CK_OBJECT_HANDLE handle = node->handle;
        if (!ui.LoginToken(token)) return 0;
        node = token.FindObject(handle);
        if (node == nullptr) {
            ui.Ask(U("Nie można odnaleźć wskazanego obiektu po zalogowaniu."), caption, MB_OK | MB_ICONERROR);
            return 0;
        }
    }
    tokendesk::P11Device *device = token.GetDevice();
    if (device == nullptr) return 0;
    const std::vector<CardObjectInfo *> related = RelatedObjects(node);
    CString label = node->GetLabel();
    // The dialog reads -1 as "no box" and 0 as an unticked box. After IDOK the value is 1 if the
    // user ticked it.
    int option = related.empty() ? -1 : 0;
    if (ui.RunLabelDialog(label, option >= 0 ? U("Zmień także etykietę powiązanych obiektów") : CString(), option) !=
        IDOK)
        return 0;
    std::string bytes;
    // Converting the label can throw. Doing it once before the first write means that a failure
    // changes nothing and that all objects get the same bytes.
    try {
        bytes = ToUtf8String(label);
    } catch (const std::exception &e) {
        ui.Ask(U(e.what()), caption, MB_OK | MB_ICONERROR);
        return 0;
    }
    const int slot = token.GetSlotIndex();
    auto write = [&](CardObjectInfo &object) {
        return device->SetAttribute(slot, object.handle, CKA_LABEL, bytes.data(), bytes.size());
    };
    if (const std::int32_t rc = write(*node); rc != tokendesk::E_P11D_OK) {
        ui.Ask(U("Błąd przy zmianie etykiety: ") + device->GetErrorText(rc), caption, MB_OK | MB_ICONERROR);
        return 0;
    }
    node->Refresh();
    // Related objects follow only after the node itself was written. Answering No to an error ends
    // the loop, and the labels written so far stay.
    if (option == 1) {
        for (CardObjectInfo *object : related) {
            const std::int32_t r = write(*object);
            if (r == tokendesk::E_P11D_OK) {
                object->Refresh();
                continue;
            }
            const int answer = ui.Ask(U("Błąd przy zmianie etykiety powiązanego obiektu ") + object->GetLabel() +
                                          U(": ") + device->GetErrorText(r) + U("\n\nCzy kontynuować?"),
                                      caption, MB_YESNO | MB_ICONERROR);
            if (answer != IDYES) break;
        }
    }
    ui.ObjectsChanged(token);
    return 1;
}

// ---------------------------------------------------------------- data object

int CreateDataObjectOnToken(Token *token, ObjectCommandUi &ui) {
    const CString caption = U("Tworzenie obiektu");
    if (token == nullptr) {
        ui.Ask(U("Należy wybrać token, w którym zostanie utworzony obiekt."), caption, MB_OK | MB_ICONERROR);
        return 0;
    }
    if (!token->IsInitialized()) {
        ui.Ask(U("Wskazany token należy najpierw zainicjować. Wybierz polecenie 'Zainicjuj token' z menu "
                 "'Operacje->Zaawansowane'."),
               caption, MB_OK | MB_ICONERROR);
        return 0;
    }
    if (!token->IsLoggedIn()) {
        // Cancel is offered only when the advanced commands are enabled. In both cases No goes on
        // without a login, and CreateDataObject then reports whether the token accepts the object.
        const unsigned buttons = ui.AdvancedCommandsEnabled() ? MB_YESNOCANCEL : MB_YESNO;
        const int answer = ui.Ask(U("Operacja tworzenia obiektu wymaga zalogowania się do tokenu. \nCzy chcesz się "
                                    "teraz zalogować?"),
                                  caption, buttons | MB_ICONQUESTION);
        if (answer == IDCANCEL) return 0;
        if (answer == IDYES && !ui.LoginToken(*token)) return 0;
    }
    CreateDataObjectModel model;
    if (ui.RunCreateDataObject(model) != IDOK) return 0;
    QByteArray value;
    // Without a path nothing is read and the value stays empty. A file that cannot be read, or is
    // not delivered as Read within the size limit, ends the command before the token is touched.
    if (!model.filePath.isEmpty()) {
        std::string bytes;
        if (readRegularFile(QFile::encodeName(model.filePath).toStdString(), bytes, kMaxDataFileSize) !=
            FileRead::Read) {
            ui.Ask(U("Nie można otworzyć pliku z danymi!"), caption, MB_OK | MB_ICONERROR);
            return 0;
        }
        value = QByteArray::fromStdString(bytes);
    }
    std::vector<std::uint8_t> oid;
    // The vector stays empty when no OID is wanted, and an empty result of the conversion means
    // that the text is not a valid one.
    if (model.useObjectId) {
        oid = ObjectIdDerFromText(model.objectId);
        if (oid.empty()) {
            ui.Ask(InvalidObjectIdText(model.objectId, true), caption, MB_OK | MB_ICONERROR);
            return 0;
        }
    }
    tokendesk::P11Device *device = token->GetDevice();
    if (device == nullptr) return 0;
    // The UTF-8 strings are kept in named variables because the call below gets pointers into
    // them. An empty label or application name is passed as null.
    const std::string label = CStringToUtf8(model.label);
    const std::string application = CStringToUtf8(model.application);
    CK_OBJECT_HANDLE handle = 0;
    const std::int32_t rc = device->CreateDataObject(
        token->GetSlotIndex(), &handle, label.empty() ? nullptr : label.c_str(), model.modifiable != 0,
        model.access == 1, application.empty() ? nullptr : application.c_str(),
        {reinterpret_cast<const std::uint8_t *>(value.constData()), static_cast<CK_ULONG>(value.size())},
        {oid.data(), static_cast<CK_ULONG>(oid.size())});
    if (rc != tokendesk::E_P11D_OK) {
        ui.Ask(device->GetErrorText(rc), caption, MB_OK | MB_ICONERROR);
        return 0;
    }
    // The new object is added to the token's nodes by its handle before ObjectsChanged, so that
    // the rebuilt tree already includes it.
    token->AddDataObjects(&handle, 1);
    ui.ObjectsChanged(*token);
    ui.Ask(U("Obiekt został pomyślnie utworzony."), caption, MB_OK | MB_ICONINFORMATION);
    return 1;
}

// ---------------------------------------------------------------- text forms

std::string PemText(const char *label, const std::uint8_t *data, std::size_t length,
                    const std::vector<std::string> &headers) {
    // The first call, with a null target, only returns the size; the second fills the buffer. The
    // length goes to the encoder as a signed 32-bit number and has to fit into it.
    std::string body(static_cast<std::size_t>(base64Encode(data, static_cast<std::int32_t>(length), nullptr)), '\0');
    base64Encode(data, static_cast<std::int32_t>(length), body.data());
    // The text may hold a key: it is built without copies left behind, and
    // the Base64 body is wiped.
    std::size_t room = 2 * std::strlen(label) + 40 + body.size() + body.size() / 64 + 1;
    for (const std::string &h : headers) room += h.size() + 1;
    std::string out;
    out.reserve(room);
    out.append("-----BEGIN ").append(label).append("-----\n");
    for (const std::string &h : headers) out.append(h).push_back('\n');
    // The blank line marks the end of the headers. Without headers the body follows the begin line
    // directly.
    if (!headers.empty()) out.push_back('\n');
    // Appends straight from `body`, without a temporary string for each line. The last piece may
    // be shorter than 64 characters.
    for (std::size_t i = 0; i < body.size(); i += 64) out.append(body, i, 64).push_back('\n');
    out.append("-----END ").append(label).append("-----\n");
    if (!body.empty()) laSecureZero(body.data(), body.size());
    return out;
}

// Every line ends with CR LF, the last one too: 60 bytes give 80 Base64 characters, so lines of 76
// and 4. Empty input gives an empty string.
std::string MimeBase64Text(const std::uint8_t *data, std::size_t length) {
    std::string body(static_cast<std::size_t>(base64Encode(data, static_cast<std::int32_t>(length), nullptr)), '\0');
    base64Encode(data, static_cast<std::int32_t>(length), body.data());
    std::string out;
    for (std::size_t i = 0; i < body.size(); i += 76) out += body.substr(i, 76) + "\r\n";
    return out;
}
