#pragma once

// The activation window: the card and the code's certificate, the new PINs
// and PUK with their live checks, the card details, the language and the
// close question. The card work is ActivationModel's; this view answers its
// prompts with the program's boxes and dialogs.

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QTranslator>

#include <memory>

#include "src/activator/activationmodel.h"

namespace Ui {
class ActivateCardDialog;
}
class QLineEdit;
class QStandardItemModel;

void initActivatorResources();

class ActivateCardDialog : public QDialog, public ActivationPrompts {
    Q_OBJECT

public:
    explicit ActivateCardDialog(QWidget *parent = nullptr);
    ~ActivateCardDialog() override;

    // The command line's activation-code file.
    QString codeFilePath;
    ActivationModel &model() { return model_; }

    void setLanguage(const QString &code);
    void setPin2Visible(bool visible);
    void enableInput(bool enable);
    // Reset of the view (card details, hints, statuses, tree, PIN and PUK pairs).
    void resetView();
    void updateLengthHints();

    // ---- a new card of the renewal program (renewalactivation.cpp)
    // The token to activate: its record, library and card line.
    void setToken(const TokenDescription &token);
    // Reads an activation code (`transportMode`: the renewal's transport
    // code of exactly 7 fields); the reader's message is shown on failure.
    // `secondPin` tells whether the card gets a second PIN.
    bool parseActivationCode(const QString &code, bool &secondPin, bool transportMode);
    // The card line's activation with the new PINs (token order) and PUK.
    bool activateKalvex(const QStringList &pins, const QString &puk);
    // The IDPrime activation of the token set; the new user and signature
    // PINs typed in its PIN dialog go to `pin1` and `pin2`.
    bool activateIdprime(QString &pin1, QString &pin2, bool codeLoaded);

public slots:
    bool loadActivationCode(bool isInstallCert = false);
    bool refreshView();
    void clearLoadedData();
    void checkPin();
    void checkPinConfirm();
    void checkPin2();
    void checkPinConfirm2();
    void checkPuk();
    void checkPukConfirm();
    void clearPinLine();
    void clearPinConfirmLine();
    void clearPinLine2();
    void clearPinConfirmLine2();
    void clearPukLine();
    void clearPukConfirmLine();
    void setLanguage_clicked(int index);

private slots:
    void on_pinVisibilityToolButton_pressed();
    void on_pinVisibilityToolButton_released();
    void on_pinLineEdit2VisibilityToolButton_pressed();
    void on_pinLineEdit2VisibilityToolButton_released();
    void on_pukLineEditVisibilityToolButton_pressed();
    void on_pukLineEditVisibilityToolButton_released();
    void on_detailsButton_clicked();
    void on_refreshToolButton_clicked();
    void on_btnActivate_clicked();
    void on_btnClose_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

    // ---- ActivationPrompts
    void message(Box icon, const QString &title, const QString &text) override;
    bool question(const QString &title, const QString &text, bool overWindow) override;
    bool askActivationCode() override { return loadActivationCode(false); }
    PinChange changeIdPrimePins(const QString &serial, const QString &userPin, const QString &signaturePin,
                                const QString &puk, QString &newUserPin, QString &newSignaturePin) override;
    bool askPin(bool cardPin, QString &pin) override;
    QStringList pkcs11Libraries() override;
    void setPkcs11Library(const QString &path) override;
    void missingIdPrimeLibrary() override;
    void showCertificate(SignedCertificate *certificate) override;
    void rejectWindow() override;
    bool chooseToken(TokenDescription &token) override;

private:
    // One live check: the pair of the edited entry, the warning, the
    // pictures and "Aktywuj".
    void liveCheck(int pair, QLineEdit *edited);
    void showTokenDetails();
    void wipeEntries(std::initializer_list<QLineEdit *> entries);
    void retranslate();
    static QString invalidCharsText(int pair);

    std::unique_ptr<Ui::ActivateCardDialog> ui;
    ActivationModel model_{*this};
    QTranslator programTranslator_, qtTranslator_;
    QPixmap valid_, notValid_;
    bool pinValid_ = false, pin2Valid_ = true, pukValid_ = false;
    bool started_ = false;
    // What the language change sets again: the PIN state shown (-1: the
    // form's), the certificate read (-1: the form's, 0 no, 1 yes) and the
    // pair whose invalid characters are told (-1: none).
    int pinStatusShown_ = -1;
    int certificateRead_ = -1;
    int invalidPair_ = -1;
    std::unique_ptr<QStandardItemModel> languages_;
};
