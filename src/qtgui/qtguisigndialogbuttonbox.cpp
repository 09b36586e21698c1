#include "src/qtgui/qtguisigndialogbuttonbox.h"

#include <QPushButton>

QtGuiSignDialogButtonBox::QtGuiSignDialogButtonBox(QWidget *parent) : QDialogButtonBox(parent)
{
    setOrientation(Qt::Horizontal);
    setContentsMargins(0, 5, 0, 5);
    optionsButton = new QPushButton(this);
    cancelButton = new QPushButton(this);
    closeButton = new QPushButton(this);
    nextButton = new QPushButton(this);
    verifyButton = new QPushButton(this);
    optionsButton->setObjectName("optionsButton");
    optionsButton->setText(tr("&Opcje..."));
    cancelButton->setObjectName("cancelButton");
    cancelButton->setText(tr("&Anuluj"));
    nextButton->setObjectName("nextButton");
    nextButton->setText(tr("&Dalej >"));
    closeButton->setObjectName("closeButton");
    closeButton->setText(tr("&Zamknij"));
    verifyButton->setObjectName("verifyButton");
    verifyButton->setText(tr("&Weryfikuj"));

    addButton(optionsButton, QDialogButtonBox::ResetRole);
    addButton(cancelButton, QDialogButtonBox::RejectRole);
    addButton(closeButton, QDialogButtonBox::RejectRole);
    addButton(nextButton, QDialogButtonBox::ActionRole);
    addButton(verifyButton, QDialogButtonBox::ActionRole);
    nextButton->setAutoDefault(true);
    nextButton->setDefault(true);
}

QPushButton *QtGuiSignDialogButtonBox::button(int kind) const
{
    switch (kind) {
    case OptionsButton: return optionsButton;
    case CancelButton: return cancelButton;
    case NextButton: return nextButton;
    case CloseButton: return closeButton;
    case VerifyButton: return verifyButton;
    default: return nullptr;
    }
}

void QtGuiSignDialogButtonBox::setButtonEnabled(int kind, bool enabled)
{
    if (QPushButton *target = button(kind))
        target->setEnabled(enabled);
}

void QtGuiSignDialogButtonBox::setButtonVisible(int kind, bool visible)
{
    QPushButton *target = button(kind);
    if (!target)
        return;
    target->setVisible(visible);
    switch (kind) {
    case CancelButton:
        cancelButton->setDefault(visible);
        break;
    case NextButton:
        if (visible)
            nextButton->setDefault(true);
        else
            verifyButton->setDefault(true);
        break;
    case VerifyButton:
        if (!visible)
            nextButton->setDefault(true);
        break;
    default:
        break;
    }
}

void QtGuiSignDialogButtonBox::showInitialState()
{
    setButtonVisible(OptionsButton, true);
    setButtonVisible(CancelButton, true);
    setButtonVisible(NextButton, true);
    setButtonVisible(CloseButton, false);
    setButtonVisible(VerifyButton, false);
}

void QtGuiSignDialogButtonBox::showFinishedState()
{
    setButtonVisible(OptionsButton, false);
    setButtonVisible(CancelButton, false);
    setButtonVisible(NextButton, false);
    setButtonVisible(CloseButton, true);
}
