#pragma once

// The one dialog for the two user-PIN operations on a card of the card
// line's module or of the IDPrime module: a change with the current PIN and
// an unblock with the PUK (an IDPrime card PIN's PUK comes from the card
// service). The rules as the user types are ChangePinRules; the PINs go from
// the fields into buffers of their own, wiped after use, and the fields are
// wiped when the dialog goes.

#include <QDialog>
#include <QString>
#include <QStringList>

#include "src/qtgui/tokendescription.h"

class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

// The arrow as the application's override cursor, when one is set (the
// cursor shown once a wait is over).
void setArrowOverrideCursor();

class ChangePinDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { ChangeMode = 0, UnblockMode = 1 };

    explicit ChangePinDialog(QWidget *parent);
    ~ChangePinDialog() override;

    // Prepares the dialog for `mode` on `token` (an empty label: the user
    // picks the card); true when the caller may exec() it, false after a
    // message or a cancelled choice.
    bool runPinOperation(int mode, TokenDescription token);
    // The typed entries, for the caller after the dialog was accepted.
    QString currentPin() const;
    QString newPin() const;

public slots:
    void clearOldPasswordLine();
    void clearNewPasswordLine();
    void clearConfirmPasswordLine();
    void checkPin(const QString &text);
    void on_detailsButton_clicked();
    void on_buttonBox_rejected();
    void on_buttonBox_accepted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Form {
        QWidget *topWidget = nullptr;
        QLabel *labelIcon = nullptr;
        QLabel *labelTitle = nullptr;
        QLabel *actualCodeLabel = nullptr;
        QLineEdit *actualCodeLineEdit = nullptr;
        QLabel *actualCodelHealthLabel = nullptr;
        QLabel *newCodeLabel = nullptr;
        QLineEdit *newCodeLineEdit = nullptr;
        QLabel *newCodeConfirmLabel = nullptr;
        QLineEdit *newCodeConfirmLineEdit = nullptr;
        QLabel *codeLengthLabel = nullptr;
        QLabel *codeLengthInfo = nullptr;
        QLabel *invalidCharsLabel = nullptr;
        QWidget *cardInfoHeader = nullptr;
        QToolButton *detailsButton = nullptr;
        QWidget *detailsInfoWidget = nullptr;
        QLabel *tokenLabel = nullptr;
        QLabel *tokenInfo = nullptr;
        QLabel *snLabel = nullptr;
        QLabel *snInfo = nullptr;
        QLabel *readerLabel = nullptr;
        QLabel *readerInfo = nullptr;
        QLabel *typeLabel = nullptr;
        QLabel *typeInfo = nullptr;
        QDialogButtonBox *buttonBox = nullptr;
    };
    void setupUi();
    void retranslateUi();
    void adjustTwice();
    // The token choice when the caller gave none.
    bool selectToken(const QStringList &libraries, TokenDescription &token);
    // The PUK of an IDPrime card PIN from the card service.
    bool fetchPukFromServer(QString &puk);
    bool pukFromServer() const;
    // Empties the three entries (the confirm button follows).
    void clearEntries();
    void setConfirmEnabled(bool enabled);

    Form ui;
    int mode = ChangeMode;
    int minPinLength = 0;
    int maxPinLength = 0;
    bool soLoginUnblock = true;
    QString libraryPath;
    QString tokenLabel;
    QString serialNumber;
    QString slotDescription;
    QString model;
    QString manufacturer;
    QWidget *parentWidget_ = nullptr;
    bool kalvexLibrary = false;
};
