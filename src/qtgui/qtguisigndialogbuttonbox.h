#pragma once

// The button row of the action windows and wizards: options, cancel, next,
// close and verify, switched between the views by kind number.

#include <QDialogButtonBox>

class QEvent;
class QPushButton;

class QtGuiSignDialogButtonBox : public QDialogButtonBox {
    Q_OBJECT
public:
    enum ButtonKind { OptionsButton = 0, CancelButton = 1, NextButton = 2, CloseButton = 3, VerifyButton = 4 };

    explicit QtGuiSignDialogButtonBox(QWidget *parent = nullptr);

    void setButtonEnabled(int kind, bool enabled);
    void setButtonVisible(int kind, bool visible);
    // Options, cancel and next shown; close and verify hidden.
    void showInitialState();
    // Options, cancel and next hidden; close shown; verify as it was.
    void showFinishedState();

    QPushButton *optionsButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *nextButton = nullptr;
    QPushButton *closeButton = nullptr;
    QPushButton *verifyButton = nullptr;

signals:
    void options();
    void closeDialog();

protected:
    // Texts given with OVGuiUtils::setRememberedText follow the language.
    void changeEvent(QEvent *event) override;

private:
    QPushButton *button(int kind) const;
};
