/*
 * Builds one row of five buttons and afterwards changes only their texts, visibility, enabled
 * state and which of them answers Enter. The constructor makes the buttons once; callers then
 * address them by kind number, which button() turns into a pointer. Both view methods go through
 * setButtonVisible, so the default button moves along with visibility, and the order of their
 * calls decides which button ends up with it.
 */
#include "src/qtgui/qtguisigndialogbuttonbox.h"

#include <QEvent>
#include <QPushButton>

#include "src/qtgui/ovguiutils.h"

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
    OVGuiUtils::setRememberedText(optionsButton, "QtGuiSignDialogButtonBox", QT_TR_NOOP("&Opcje..."));
    cancelButton->setObjectName("cancelButton");
    OVGuiUtils::setRememberedText(cancelButton, "QtGuiSignDialogButtonBox", QT_TR_NOOP("&Anuluj"));
    nextButton->setObjectName("nextButton");
    OVGuiUtils::setRememberedText(nextButton, "QtGuiSignDialogButtonBox", QT_TR_NOOP("&Dalej >"));
    closeButton->setObjectName("closeButton");
    OVGuiUtils::setRememberedText(closeButton, "QtGuiSignDialogButtonBox", QT_TR_NOOP("&Zamknij"));
    verifyButton->setObjectName("verifyButton");
    OVGuiUtils::setRememberedText(verifyButton, "QtGuiSignDialogButtonBox", QT_TR_NOOP("&Weryfikuj"));

    // The roles decide what the box emits: Cancel and Close both raise rejected(), while Options,
    // Next and Verify raise only clicked().
    addButton(optionsButton, QDialogButtonBox::ResetRole);
    addButton(cancelButton, QDialogButtonBox::RejectRole);
    addButton(closeButton, QDialogButtonBox::RejectRole);
    addButton(nextButton, QDialogButtonBox::ActionRole);
    addButton(verifyButton, QDialogButtonBox::ActionRole);
    nextButton->setAutoDefault(true);
    nextButton->setDefault(true);
}

void QtGuiSignDialogButtonBox::changeEvent(QEvent *event)
{
    QDialogButtonBox::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    for (QPushButton *each : {optionsButton, cancelButton, nextButton, closeButton, verifyButton})
        OVGuiUtils::retranslateRemembered(each);
}

// Hides the base class's button(StandardButton) overload. An unknown kind, such as 7, gives null,
// which both callers check, so their call does nothing.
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
    // A dialog has one default button, so giving the role to one takes it from another. Hiding
    // Next hands it to Verify, and hiding Verify hands it back to Next.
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
    // Cancel claims the default when shown, so Next has to come after it to take it over.
    setButtonVisible(OptionsButton, true);
    setButtonVisible(CancelButton, true);
    setButtonVisible(NextButton, true);
    setButtonVisible(CloseButton, false);
    setButtonVisible(VerifyButton, false);
}

void QtGuiSignDialogButtonBox::showFinishedState()
{
    // Hiding Next moves the default to Verify; Close has no case of its own in the switch, so
    // showing it leaves the default there.
    setButtonVisible(OptionsButton, false);
    setButtonVisible(CancelButton, false);
    setButtonVisible(NextButton, false);
    setButtonVisible(CloseButton, true);
}
