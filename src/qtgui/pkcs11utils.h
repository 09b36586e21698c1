#pragma once

// The signing program's one PKCS#11 module outside the engine: loaded into a
// device of the card line's or of any other vendor's kind, its tokens found,
// listed and checked before an action, PIN operations on the selected slot,
// the remote-token session time, and the tree model of readers, tokens and
// certificates. Every operation answers a Pkcs11Ret (0 success; texts by
// errorText). No lock: callers serialise their calls.

#include <QByteArray>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

#include "src/qtgui/tokendescription.h"

class PKCS11ExtDevice;
class QMainWindow;
class QStandardItemModel;
class SignedCertificate;

class Pkcs11Utils {
public:
    using Pkcs11Ret = int;

    // What chooseToken looks for, and the token it chose.
    struct TokenChoice {
        TokenDescription token;  // out
        bool wantedNotActivated = false;
        bool anyActivation = false;  // keep tokens whatever their notActivated
        bool keepRemoteTokens = false;  // else models "zVera" and "kLoma" are dropped
        bool withPublicKeys = false;  // passed to listTokens
        bool withoutCertificates = false;  // passed to listTokens
        // Drops the IDPrime tokens whose label lacks "Digital".
        bool signaturePinOnly = false;
        // Modules to list, each loaded in turn; empty: the loaded module.
        QStringList libraries;
    };

    static Pkcs11Utils &instance();
    Pkcs11Utils(const Pkcs11Utils &) = delete;
    Pkcs11Utils &operator=(const Pkcs11Utils &) = delete;

    // ---- module and slots (pkcs11utils.cpp)

    // Loads the module of `path` as the device, after finalising every module
    // the process has loaded (the engine's too); the path loaded already
    // answers 0 at once. A path that fails is forgotten, so that the next
    // call tries it again.
    Pkcs11Ret loadDevice(const QString &path);
    // Logs out and closes the device's session and forgets the module.
    void unloadDevice();
    // Whether the path names the card line's own module.
    static bool findKalvexModule(const QString &path);
    // Empties the IDPrime middleware's cache folder (etokencache.cpp).
    void clearETokenCache();
    // The folder clearETokenCache empties: the user setting
    // "ETokenCacheFolder", else "eToken.cache" in the temporary folder.
    static QString eTokenCacheFolder();
    // 11 when a slot list cannot be read, 9 without a slot, 10 without a
    // token; `count` the slots (with a token, when there are slots).
    Pkcs11Ret initSlots(int &count);

    // ---- token lookup and description (tokenlookup.cpp)

    // The arguments are criteria on entry (empty: any) and receive the found
    // token's values; the token's slot becomes the selected one. 16 when the
    // criteria are all empty and several tokens are present (the first is
    // selected), 10 when none matches.
    Pkcs11Ret findToken(QString &label, QString &serialNumber, QString &slotDescription, QString &model,
                        QString &manufacturer);
    // The same test on the token of slot `row` only.
    Pkcs11Ret findTokenInSlot(int row, QString &label, QString &serialNumber, QString &slotDescription,
                              QString &model, QString &manufacturer);
    // The slot whose token has the description's label, serial number, model
    // and manufacturer becomes the selected one; 0 also when none has.
    Pkcs11Ret selectTokenSlot(const TokenDescription &token);
    // Writes that slot's index and reader into the description instead.
    Pkcs11Ret fillTokenSlot(TokenDescription &token);
    static void fillTokenDescription(const CK_TOKEN_INFO &tokenInfo, const CK_SLOT_INFO &slotInfo, int slotIndex,
                                     TokenDescription &token);
    // Every token of the loaded module with its card flags; withPublicKeys
    // keeps only tokens with a public key, withoutCertificates only tokens
    // without a certificate.
    Pkcs11Ret listTokens(QList<TokenDescription> &tokens, bool withPublicKeys, bool withoutCertificates);
    // Lists, filters and, when several remain, lets the user choose; the
    // chosen token's module is loaded and its slot selected. False when no
    // token qualifies or the user cancels.
    bool chooseToken(TokenChoice &choice);

    // ---- PIN and token operations on the selected slot (tokenpins.cpp)

    Pkcs11Ret changePin(const QString &currentPin, const QString &newPin);
    Pkcs11Ret changePinForUserType(const QString &currentPin, const QString &newPin, CK_USER_TYPE userType);
    // Logs the security officer in with the PUK and sets the user PIN.
    Pkcs11Ret unblockPinWithPukLogin(const QString &puk, const QString &newPin);
    // Unblocks a blocked user PIN with the PUK; a PIN not blocked is told in
    // a message box (with its tries left: 0, else 11).
    Pkcs11Ret unblockBlockedPin(const QString &puk, const QString &newPin);
    // Of the user PIN. `state`: 0 usable, 1 undetermined, 2 not initialised,
    // 3 blocked, 4 expired; `tries` as reported (0 when the state gives none).
    Pkcs11Ret getPinInfo(int &minLength, int &maxLength, int &state, int &tries, bool &soLoginUnblock);
    Pkcs11Ret getPinStatus(int &status);
    Pkcs11Ret getCardFlags(bool &notActivated, bool &agentAuthenticated, bool &quenzelToken);
    Pkcs11Ret setRemoteProxy(const QString &url, int port, const QString &user, const QString &password);

    // ---- card activation (tokenactivation.cpp)

    // Closes the device's session, opens a read-write one on the selected
    // slot and logs in (the PIN as local 8-bit text; already logged in counts).
    Pkcs11Ret login(const QString &pin, CK_USER_TYPE userType);
    // A read-write session of its own on slot index `slot`, logged in;
    // `session` receives it (closed again on a failed login).
    Pkcs11Ret loginOnSlot(int slot, const QString &pin, CK_USER_TYPE userType, CK_SESSION_HANDLE &session);
    // C_Logout and C_CloseSession of a loginOnSlot session.
    Pkcs11Ret logout(CK_SESSION_HANDLE session);
    // The card line only, in the current session: the PUK into the token's
    // PUK entry, then CKA_KALVEX_NOT_ACTIVATED written as 0.
    Pkcs11Ret setPuk(const QString &puk);
    // The slot whose token label and reader equal these (trimmed) becomes
    // the selected one; false when there is none.
    bool selectToken(const QString &label, const QString &slotDescription);
    // A certificate object in the current session, labelled `baseLabel`,
    // "-" and the key usage's suffix (no label for an empty base), CKA_ID the
    // SHA-1 of the public key bits: 0, 2 without a key identifier, 11 when
    // the module refuses it.
    Pkcs11Ret importCertificate(SignedCertificate &certificate, const QString &baseLabel);
    // "SGN", "ENC", "SGN_ENC", "" (none of the four bits) or "UNKNOWN"
    // (no key usage that decodes).
    static QString keyUsageSuffix(SignedCertificate &certificate);

    // ---- key pairs and certificate objects of a token (tokenkeys.cpp)

    // One key pair: CKA_ID and the RSA SubjectPublicKeyInfo (DER).
    struct PublicKey {
        QByteArray id;
        QByteArray subjectPublicKeyInfo;
    };
    // The RSA keys of `token` with a CKA_ID, a modulus and an exponent, in
    // the order the module lists them (private keys first, then public keys
    // of other ids), in a session of their own: 0 also when there is none,
    // 10 when no slot holds the token.
    Pkcs11Ret publicKeys(QList<PublicKey> &keys, const TokenDescription &token);
    // The first certificate object of `token` whose CKA_ID is `keyId` and
    // whose value decodes: 0, 15 none, 12 when it cannot be copied, 10 when
    // no slot holds the token.
    Pkcs11Ret findCertificate(SignedCertificate &certificate, const TokenDescription &token, const QByteArray &keyId);
    // Destroys, in the current session, the certificate objects whose value
    // equals `certificate`: 0, 15 when there is none, 11 when the module
    // refuses, 2 without a session.
    Pkcs11Ret deleteCertificate(SignedCertificate &certificate);
    // The first slot whose token has this serial number, label and reader
    // (trimmed) becomes the selected one; false when there is none.
    bool selectToken(const QString &serialNumber, const QString &label, const QString &slotDescription);

    // ---- checks and queries (tokenchecks.cpp)

    // Tries the ";"-separated libraries in order; 0 as soon as one has a
    // usable token. A library failing with a message shows it in a box; "no
    // reader" and "no card" show one box after the last library only.
    Pkcs11Ret checkTokens(const QString &libraryList);
    // One library's verdict and its message (empty: none to show).
    std::pair<Pkcs11Ret, QString> checkLibraryTokens(const QString &path);
    // Whether a certificate object on the selected slot's token equals `certificate`.
    Pkcs11Ret tokenHasCertificate(SignedCertificate *certificate, bool &found);
    // The end of the remote-token session ("yyyyMMddHHmmss" and two more
    // characters) of the reader `slotDescription` names; empty: the first
    // token with a session, 16 when several have one. `slotDescription`
    // receives the reader of the token found.
    Pkcs11Ret tokenValidityTime(QString &time, QString &slotDescription);

    // ---- token model (tokenmodel.cpp)

    // Adds the loaded module's readers, tokens and certificates to `model`
    // (a new model holding the old one's readers after this scan's, sorted).
    Pkcs11Ret buildTokenModel(QSharedPointer<QStandardItemModel> &model, QMainWindow *parent,
                              bool includeRemoteTokens = true, bool idPrimeLabels = false);

    // ---- results (pkcs11utils.cpp)

    static QString errorText(Pkcs11Ret code);
    // A device result as a Pkcs11Ret, the module's last result deciding for 1.
    Pkcs11Ret mapDeviceResult(int result) const;
    static Pkcs11Ret mapResult(int result, unsigned long lastRv);

    // ---- reader model and card variant (pkcs11readers.cpp)

    // Replaces `model` by the PC/SC readers with their cards (a reader row;
    // under it the card with its serial number and ATR, or "Brak karty");
    // clears it when there is no reader. False (model unchanged) when the
    // reader list is empty at the size query. `parent` is not used.
    static bool buildReaderModel(QSharedPointer<QStandardItemModel> &model, QMainWindow *parent);
    // "A" or "B" for an IAS Classic v4 card in the reader (a trailing
    // " (Digital Signature Pin)" of the name is dropped); "" otherwise.
    static QString cardVariant(QString readerName);
    // The model suffix of the IDPrime card in the reader (a trailing
    // " (Digital Signature Pin)" dropped): its production data (GET DATA
    // 9F7F after selecting the card application) read by
    // idPrimeModelSuffix. std::runtime_error on reader or card errors.
    static QString idPrimeModelName(QString slotDescription);
    // "A" or "B" for the chips cardVariant knows, "" for others.
    static QString idPrimeModelSuffix(const unsigned char *productionData, int length);
    // The first of `patterns` (hex) found in the upper-case hex of `answer`;
    // std::runtime_error "not found in (...)" when none is.
    static QString findPattern(const unsigned char *answer, int length, const QStringList &patterns);

    // ---- state
    const QString &libraryPath() const { return libraryPath_; }
    bool isKalvex() const { return isKalvex_; }
    // The loaded device; null without one. Owned here.
    PKCS11ExtDevice *device() const { return device_.get(); }
    // The selected slot (index into the device's slot list).
    int slotIndex = 0;

private:
    Pkcs11Utils();
    ~Pkcs11Utils();
    void dropDevice();
    // The device's slot list read again: 0, 2 without a device, else the
    // mapped device result.
    Pkcs11Ret refreshSlots();
    // The token of slot `index` described, with its token information;
    // false with the failing device result in `failure`.
    bool describeSlot(int index, TokenDescription &description, CK_TOKEN_INFO &token, int &failure);
    // The first slot whose token has the label, serial number, model and
    // manufacturer of `wanted`: into `found` when given, else selected.
    Pkcs11Ret findTokenSlot(const TokenDescription &wanted, TokenDescription *found);
    // The first slot of the slot list as read (not read again) whose token
    // `matches`, described into `found`.
    bool firstTokenSlot(const std::function<bool(const TokenDescription &)> &matches, TokenDescription &found);
    // C_SetPIN, or the change of `userType`'s PIN when given.
    Pkcs11Ret changePinAs(const QString &currentPin, const QString &newPin, const CK_USER_TYPE *userType);

    // selectToken with or without the serial number.
    bool selectTokenWith(const QString *serialNumber, const QString &label, const QString &slotDescription);
    // A read-only session of its own on the slot holding `token`.
    Pkcs11Ret openTokenSession(const TokenDescription &token, CK_SESSION_HANDLE &session);

    std::unique_ptr<PKCS11ExtDevice> device_;
    QString libraryPath_;
    bool isKalvex_ = false;
};
