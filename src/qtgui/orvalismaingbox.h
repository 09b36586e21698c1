#pragma once

// The main window's column of picture buttons: which actions each view of
// the main window offers, the checks before each action, the action windows
// opened through the application object, the launches of the certificate
// renewal and remote-signature configuration programs, and the card check
// before the PIN change, run on a worker thread.

#include <QGroupBox>
#include <QPointer>
#include <QSemaphore>
#include <QString>

#include <functional>

class ChangeTokenPinWindow;
class MenuCustomButton;
class OrvalisSignatureGui;
class PleaseWaitDialog;
class QScrollArea;
class QVBoxLayout;

class OrvalisMainGBox : public QGroupBox {
    Q_OBJECT
public:
    explicit OrvalisMainGBox(QWidget *parent);
    // Waits for a card check still running.
    ~OrvalisMainGBox() override;

    void setApplication(OrvalisSignatureGui *application);
    int currentView() const { return view; }

    // The form's buttons, in the column's order.
    struct Form {
        QVBoxLayout *verticalLayout_2 = nullptr;
        QScrollArea *scrollArea = nullptr;
        QWidget *scrollAreaWidgetContents = nullptr;
        QVBoxLayout *verticalLayout = nullptr;
        MenuCustomButton *ProtectButton = nullptr;
        MenuCustomButton *UnprotectButton = nullptr;
        MenuCustomButton *SignatureButton = nullptr;
        MenuCustomButton *SealButton = nullptr;
        MenuCustomButton *VerifySignatureButton = nullptr;
        MenuCustomButton *ContrSignatureButton = nullptr;
        MenuCustomButton *TimestampButton = nullptr;
        MenuCustomButton *ChangePinButton = nullptr;
        MenuCustomButton *UnlockCardButton = nullptr;
        MenuCustomButton *TimeStampLoginButton = nullptr;
        MenuCustomButton *XmlSignatureButton = nullptr;
        MenuCustomButton *CardDiagnosticButton = nullptr;
        MenuCustomButton *RecertButton = nullptr;
        MenuCustomButton *ZVeraActivationButton = nullptr;
    };
    const Form &form() const { return ui; }

    // The card check over the ";"-separated `modules` (read on the GUI
    // thread: the read reports its failure in a box): on the worker thread,
    // every message goes out through the request signals. True when a
    // library sees a token.
    bool checkIfCardIsAvailable(const QString &modules);

signals:
    void mainWindowVisibleRequest(bool visible);
    void finishedCheckIfCardIsAvaliable();
    void showCritical(QString title, QString text);
    void showWarning(QString title, QString text);
    void showOrvalisMessageBox(QString title, QString text);
    void showWait();
    void hideWait();

public slots:
    void showView(int viewIdx);

    void on_ProtectButton_clicked();
    void on_UnprotectButton_clicked();
    void on_SignatureButton_clicked();
    void on_SealButton_clicked();
    void on_VerifySignatureButton_clicked();
    void on_ContrSignatureButton_clicked();
    void on_TimestampButton_clicked();
    void on_ChangePinButton_clicked();
    void on_UnlockCardButton_clicked();
    void on_TimeStampLoginButton_clicked();
    void on_XmlSignatureButton_clicked();
    void on_CardDiagnosticButton_clicked();
    void on_RecertButton_clicked();
    void on_ZVeraActivationButton_clicked();

    void on_startCardDiagnosticDialog();
    void on_startChangeTokenPinWindow();

    void on_showCritical(QString title, QString text);
    void on_showWarning(QString title, QString text);
    void on_showOrvalisMessageBox(QString title, QString text);
    void on_showWait();
    void on_hideWait();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void retranslateForm();
    // Reads the profile and (re)creates the engine context.
    void prepareProfile();
    bool remoteSealConfigured();
    bool pkcs11Profile();
    // prepareProfile; false, after a message box, when the profile has no PKCS#11 device.
    bool preparePkcs11Profile();
    // Starts `program` of the installation folder; the texts of a missing
    // folder and of a failed start.
    void launchProgram(const QString &program, const QString &missingFolderText,
                       const QString &failedStartText);
    void hideMainWindow() { emit mainWindowVisibleRequest(false); }
    // Hides the main window and lets `open` start the action's window
    // through the application object.
    void openFromButton(const std::function<void(OrvalisSignatureGui &)> &open);

    Form ui;
    OrvalisSignatureGui *application = nullptr;
    QWidget *parentWidget = nullptr;
    PleaseWaitDialog *waitDialog = nullptr;
    int view = 1;
    bool foreignLibraryWarningShown = false;
    // Held while a card check runs.
    QSemaphore checkRunning{1};
    // The change-PIN window last opened; not deleted on close (its workers
    // may still run), replaced at the next opening.
    QPointer<ChangeTokenPinWindow> changePinWindow;
};
