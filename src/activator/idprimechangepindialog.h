#pragma once

// The IDPrime card's transport values replaced by the holder's: the user
// PIN, the digital-signature part's PIN and its PUK, in the basic mode (one
// PIN for both) or the advanced mode. The rules are activationentries';
// the card is changed through Pkcs11Utils on the library the GUI context holds.

#include <QDialog>
#include <QPixmap>
#include <QString>

#include <memory>

#include "src/qtgui/tokendescription.h"

namespace Ui {
class IdPrimeChangePinDialog;
}
class QLineEdit;
class QToolButton;

class IdPrimeChangePinDialog : public QDialog {
    Q_OBJECT

public:
    explicit IdPrimeChangePinDialog(QWidget *parent = nullptr);
    ~IdPrimeChangePinDialog() override;

    // Prepares the dialog for the card of `serial` and tests it; false after
    // a message: the dialog is not to be shown.
    bool init(const QString &serial, const QString &userPin, const QString &signaturePin, const QString &puk);
    // After acceptance.
    const QString &newUserPin() const { return newUserPin_; }
    const QString &newSignaturePin() const { return newSignaturePin_; }
    const QString &newPuk() const { return newPuk_; }
    // The library whose path the GUI context holds; set by the window.
    QString libraryPath;

public slots:
    void checkPin();
    void clearNewPasswordLine();
    void clearConfirmPasswordLine();

private slots:
    void on_newPin1VisibilityToolButton_pressed();
    void on_newPin1VisibilityToolButton_released();
    void on_newPin3VisibilityToolButton_pressed();
    void on_newPin3VisibilityToolButton_released();
    void on_newPin4VisibilityToolButton_pressed();
    void on_newPin4VisibilityToolButton_released();
    void on_detailsButton_clicked();
    void on_advancedOptionsCheckBox_clicked();
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The labels of the simple or the advanced mode.
    void applyModeTexts();
    void applyMode();
    void updateLengthInfo();
    bool validate();
    // Loads the library and scans the slots, with the messages; false after one.
    bool loadAndScan();
    bool findRecordToken(const TokenDescription &record);
    void wipeEntries();
    void wipeValues();

    std::unique_ptr<Ui::IdPrimeChangePinDialog> ui;
    QString currentUser_, currentSignature_, currentPuk_;
    QString newUserPin_, newSignaturePin_, newPuk_;
    TokenDescription mainToken_, digitalToken_;
    QPixmap valid_, notValid_;
};
