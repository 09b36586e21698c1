#pragma once

// The activation window's state and card work, without widgets: the
// activation record, the library and token of the card, its PIN state and
// limits, the refresh, the Kalvex and IDPrime activations and the
// certificate installation. Everything the user sees or answers goes
// through ActivationPrompts, which the window implements.

#include <QCoreApplication>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "src/activator/activationcode.h"
#include "src/qtgui/tokendescription.h"

class SignedCertificate;

class ActivationPrompts {
public:
    enum class Box { Information, Warning, Critical };
    // The IDPrime PIN change dialog's outcome.
    enum class PinChange { NotShown, Rejected, Accepted };

    virtual ~ActivationPrompts() = default;
    // A box with one OK button; `title` empty: no title.
    virtual void message(Box icon, const QString &title, const QString &text) = 0;
    // A Yes/No question; true for Yes. `overWindow`: the window is its parent.
    virtual bool question(const QString &title, const QString &text, bool overWindow) = 0;
    // The activation-code dialog and the reader (loadActivationCode).
    virtual bool askActivationCode() = 0;
    // The IDPrime PIN change dialog for the card; on Accepted the new
    // user and signature PINs.
    virtual PinChange changeIdPrimePins(const QString &serial, const QString &userPin, const QString &signaturePin,
                                        const QString &puk, QString &newUserPin, QString &newSignaturePin) = 0;
    // The shared PIN prompt: `cardPin` the card-PIN kind, else the
    // signing-key kind; false when cancelled.
    virtual bool askPin(bool cardPin, QString &pin) = 0;
    // The profile's PKCS#11 libraries and the library handed to the GUI context.
    virtual QStringList pkcs11Libraries() = 0;
    virtual void setPkcs11Library(const QString &path) = 0;
    // The IDPrime library hint (a box over the window with the download link).
    virtual void missingIdPrimeLibrary() = 0;
    // The first certificate shown (null: the tree emptied).
    virtual void showCertificate(SignedCertificate *certificate) = 0;
    // Rejects and closes the window.
    virtual void rejectWindow() = 0;
    // The user chooses one of several tokens (Pkcs11Utils::chooseToken).
    virtual bool chooseToken(TokenDescription &token) = 0;
};

class ActivationModel {
    Q_DECLARE_TR_FUNCTIONS(ActivationModel)
public:
    static constexpr const char *kProgramTitle = QT_TRANSLATE_NOOP("ActivateCardDialog", "Orvalis Aktywacja Kart");

    explicit ActivationModel(ActivationPrompts &prompts) : ui_(prompts) {}
    ~ActivationModel();
    ActivationModel(const ActivationModel &) = delete;
    ActivationModel &operator=(const ActivationModel &) = delete;

    // ---- code (activationcode.h)
    // Reads `text` in full mode (or, with `codesOnly`, as the renewal
    // program's transport code); shows the reader's message; on success
    // the first certificate of a versioned code is shown.
    bool parseActivationCode(const QString &text, bool &severalCertificates, bool codesOnly = false);

    // ---- refresh (activationrefresh.cpp)
    // The refresh after the view's reset; true when the card was loaded.
    // `activateNow` is set for an IDPrime card: the window runs "Aktywuj".
    bool refreshView(bool &activateNow);
    bool findPkcs11Library();
    bool loadToken();
    void clearLoadedData();

    // ---- activation (cardactivation.cpp)
    // PINs in token order and the PUK, each already cut to its maximum.
    bool activateKalvex(QStringList pins, QString puk);
    // Without `codeLoaded` (a transport code) the token to activate is
    // `token`; on success the new user and signature PINs go to the outputs
    // given.
    bool activateIdprime(const QString &userPin, const QString &signaturePin, bool codeLoaded,
                         QString *newUserPin = nullptr, QString *newSignaturePin = nullptr);
    bool importCertificate();
    void installCertificateWithPin();
    // The object label's base: the common name, "QUALIFIED" for a
    // QcCompliance certificate, "SEAL" when the first label is "KALVEX 2".
    QString baseLabel(SignedCertificate &certificate) const;
    // Wipes the decrypted and typed secrets the record still holds.
    void wipeSecrets() { record.wipeSecrets(); }

    // ---- state
    ActivationRecord record;
    ActivationCodeKey key = ActivationCodeKey::fromRegistry();
    QString libraryPath;
    TokenDescription token;  // label, serial number, reader, model, manufacturer
    bool kalvex = false;     // the card line; else IDPrime
    int pinMin = 0, pinMax = 0;
    int pukMin = 8, pukMax = 64;
    int pinStatus = 1;
    bool activationStateRead = false;
    bool inputAllowed = false;
    // Installation minimums ("GuiActivatorPinMinLength", "GuiActivatorPukMinLength").
    int settingPinMin = 0, settingPukMin = 0;

    // The PIN status text of a status.
    static QString pinStatusText(int status);
    // "od <min> do <max> znaków".
    static QString lengthHint(int minimum, int maximum);

private:
    // The card-line error box of the activation steps (3: the code).
    void kalvexStepError(int code);
    // The token with the code's serial number whose label lacks "Digital".
    bool mainIdPrimeToken(TokenDescription &main);

    ActivationPrompts &ui_;
};
