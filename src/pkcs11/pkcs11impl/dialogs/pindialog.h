#pragma once

// The PIN prompt (view of PinPromptModel); object names are the control ids.

#include <QDialog>
#include <QPixmap>

#include "src/pkcs11/pkcs11impl/dialogs/pinmodel.h"

class QLabel;
class QLineEdit;
class QTimer;

class P11PinDialog : public QDialog {
    Q_OBJECT
public:
    P11PinDialog(const P11PinRequest &request, CK_ULONG maxLength, QWidget *owner = nullptr);
    ~P11PinDialog() override;

    const PinPromptModel &Model() const { return model_; }
    // After OK: copies the typed PIN into the zeroed buffer and sets *length;
    // the dialog's copies of the PIN are wiped.
    void TakePin(CK_BYTE *buffer, CK_ULONG *length);
    // Reads Caps Lock and shows the matching warning pair (each timer tick).
    void CheckCapsLock();

public slots:
    void accept() override;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void LoadImages();
    void WipeTyped();

    PinPromptModel model_;
    QLineEdit *pin_ = nullptr;
    QLabel *banner_ = nullptr;
    QTimer *timer_ = nullptr;
    QByteArray typed_;
};

// The command line of this process, its arguments joined by blanks.
QString ProcessCommandLine();
