/*
 * Lets the user replace an IDPrime card's transport card PIN, signature PIN and signature PUK.
 * `init` must run first: it takes the current values, finds the card's two tokens and tells
 * whether the change is possible. While the user types, `checkPin` recomputes the marks and the OK
 * button; OK then validates, checks that the same card is still there and makes the three changes
 * in a row. The new PINs stay in members until the dialog is destroyed, so the caller can read
 * them after it was accepted.
 */
#include "src/activator/idprimechangepindialog.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QPushButton>

#include "src/activator/activationentries.h"
#include "src/activator/activatecarddialog.h"
#include "src/activator/activatorboxes.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/secretwipe.h"
#include "ui_idprimechangepindialog.h"

using namespace activationentries;

namespace {

// Both values lie above CKU_VENDOR_DEFINED (0x80000000), so they are the token vendor's user types
// and not ones of the PKCS#11 standard. They go to changePinForUserType beside CKU_USER.
constexpr CK_USER_TYPE kSignaturePin = 0x80000002UL;
constexpr CK_USER_TYPE kSignaturePuk = 0x80000003UL;
// New values are cut to this many characters before they go to the card.
constexpr int kCardValueLength = 64;


}  // namespace

IdPrimeChangePinDialog::IdPrimeChangePinDialog(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::IdPrimeChangePinDialog>()) {
    initActivatorResources();
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(activatorboxes::programTitle());
    valid_ = QPixmap(QStringLiteral(":/images/images/checkmark.png"))
                 .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    notValid_ = QPixmap(QStringLiteral(":/images/images/delete-30.png"))
                    .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ui->buttonBox->button(QDialogButtonBox::Close)->setText(tr("Anuluj"));
    // OK starts disabled and is enabled by checkPin once the entries allow it.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    // Programmatic changes count too: a clear() or setText() on one of these six fields also runs
    // checkPin, so marks and OK button follow without further calls.
    for (QLineEdit *edit : {ui->newPin1LineEdit, ui->newPin1ConfirmLineEdit, ui->newPin3LineEdit,
                            ui->newPin3ConfirmLineEdit, ui->newPin4LineEdit, ui->newPin4ConfirmLineEdit})
        connect(edit, &QLineEdit::textChanged, this, &IdPrimeChangePinDialog::checkPin);
    QIcon arrows;
    arrows.addFile(QStringLiteral(":/images/images/strzalka-dol.png"), QSize(), QIcon::Normal, QIcon::Off);
    arrows.addFile(QStringLiteral(":/images/images/strzalka-prawo.png"), QSize(), QIcon::Normal, QIcon::On);
    ui->detailsButton->setIcon(arrows);
    for (QLabel *status : {ui->newPin1InputStatusLabel, ui->newPin3InputStatusLabel, ui->newPin4InputStatusLabel})
        status->setPixmap(notValid_);
    // move() sets the top left corner, hence the subtraction of the dialog's own centre: a parent
    // centred at (500, 400) and a dialog of 300 x 200 give (351, 301).
    if (parent) move(parent->geometry().center() - rect().center());
}

// The body runs while `ui` and the line edits still exist, so the entries can be read and wiped
// here; a member's destructor would come too late for that.
IdPrimeChangePinDialog::~IdPrimeChangePinDialog() {
    wipeEntries();
    wipeValues();
}

void IdPrimeChangePinDialog::wipeEntries() {
    for (QLineEdit *edit : {ui->newPin1LineEdit, ui->newPin1ConfirmLineEdit, ui->newPin3LineEdit,
                            ui->newPin3ConfirmLineEdit, ui->newPin4LineEdit, ui->newPin4ConfirmLineEdit}) {
        // The text is taken before the edit is cleared, since afterwards there would be nothing
        // left to wipe.
        QString text = edit->text();
        edit->clear();
        wipeSecret(text);
    }
}

// Covers the current values from `init` as well as the new ones, so it must not run while the
// caller still needs the new PINs.
void IdPrimeChangePinDialog::wipeValues() {
    for (QString *value : {&currentUser_, &currentSignature_, &currentPuk_, &newUserPin_, &newSignaturePin_, &newPuk_})
        discardSecret(*value);
}

// True only for a card with exactly two tokens of this serial number and a PIN in transport state;
// otherwise a box has already told the user why.
bool IdPrimeChangePinDialog::init(const QString &serial, const QString &userPin, const QString &signaturePin,
                                  const QString &puk) {
    // Brings labels, visible fields and length hints in line with the check box before the size is
    // adjusted.
    applyMode();
    ui->labelTitle->setText(tr("Aktywacja karty"));
    currentUser_ = userPin;
    currentSignature_ = signaturePin;
    currentPuk_ = puk;
    ui->detailsInfoWidget->hide();
    ui->invalidCharsLabel->hide();
    adjustSize();
    updateLengthInfo();
    // Has to come before loadAndScan, because the switch works through the environment and must be
    // set before the module is loaded.
    activatorboxes::setModuleLogging(true);
    if (!loadAndScan()) return false;

    QList<TokenDescription> tokens;
    Pkcs11Utils::instance().listTokens(tokens, false, false);
    int counted = 0;
    // Tokens of other cards are passed over. Of the matching ones, the token with "Digital" in its
    // label is the signature token and the other the card's main token; both are checked again
    // when the user presses OK.
    for (const TokenDescription &token : tokens) {
        if (token.serialNumber != serial) continue;
        ++counted;
        (token.label.contains(QLatin1String("Digital")) ? digitalToken_ : mainToken_) = token;
    }
    ui->tokenInfo->setText(mainToken_.label);
    ui->snInfo->setText(mainToken_.serialNumber);
    ui->readerInfo->setText(mainToken_.slotDescription);
    ui->typeInfo->setText(mainToken_.model);
    ui->tokenInfoSig->setText(digitalToken_.label);
    ui->snInfoSig->setText(digitalToken_.serialNumber);
    ui->readerInfoSig->setText(digitalToken_.slotDescription);
    ui->typeInfoSig->setText(digitalToken_.model);
    // Three or more tokens cannot be assigned to the two roles, and fewer than two leave one role
    // empty, so either count ends the start.
    if (counted >= 3) {
        activatorboxes::show(QMessageBox::Critical, tr("Znaleziono więcej niż 2 tokeny o numerze seryjnym: ") + serial);
        return false;
    }
    if (counted < 2) {
        activatorboxes::show(QMessageBox::Critical, tr("Znaleziono mniej niż 2 tokeny o numerze seryjnym: ") + serial);
        return false;
    }
    int status = 0;
    if (const int r = Pkcs11Utils::instance().getPinStatus(status); r != 0) {
        activatorboxes::show(QMessageBox::Critical, Pkcs11Utils::errorText(r));
        return false;
    }
    // 2 and 4 are the transport states, in which the handed-over PINs can be replaced. The other
    // states get a message and no dialog.
    if (status == 2 || status == 4) return true;
    if (status == 1)
        activatorboxes::show(QMessageBox::Warning, tr("Status PIN'u użytkownika jest nieznany."));
    else if (status == 3)
        activatorboxes::show(QMessageBox::Information, tr("PIN użytkownika jest zablokowany."));
    else
        activatorboxes::show(QMessageBox::Warning, tr("PIN użytkownika jest zainicjalizowany."));
    return false;
}

// Used twice: by `init`, and again on OK, because the card or reader may have been changed while
// the dialog was open.
bool IdPrimeChangePinDialog::loadAndScan() {
    Pkcs11Utils &p11 = Pkcs11Utils::instance();
    if (const int r = p11.loadDevice(libraryPath); r != 0) {
        activatorboxes::show(QMessageBox::Critical, Pkcs11Utils::errorText(r));
        return false;
    }
    int count = 0;
    switch (p11.initSlots(count)) {
    case 0: return true;
    case 9: activatorboxes::show(QMessageBox::Warning, tr("Nie znaleziono czytnika.")); return false;
    case 10: activatorboxes::show(QMessageBox::Warning, tr("Nie znaleziono karty.")); return false;
    default: activatorboxes::show(QMessageBox::Critical, tr("Nie można pobrać informacji o tokenie.")); return false;
    }
}

// Sets texts only and touches no entry, which lets changeEvent call it in the middle of typing. In
// simple mode one PIN serves the card and the signature, so the labels do not tell the two apart.
void IdPrimeChangePinDialog::applyModeTexts() {
    const bool advanced = ui->advancedOptionsCheckBox->isChecked();
    ui->pin1Label->setText(advanced ? tr("Kod PIN do karty:") : tr("Kod PIN:"));
    ui->newPin1Label->setText(advanced ? tr("Kod PIN do karty:") : tr("Kod PIN:"));
    ui->newPin1ConfirmLabel->setText(advanced ? tr("Powtórzenie PIN-u do karty:") : tr("Powtórzenie PIN-u:"));
    ui->pin1LengthLabel->setText(advanced ? tr("Długość PIN-u do karty:") : tr("Długość PIN-u:"));
    ui->pin4Label->setText(advanced ? tr("Kod PUK do podpisu:") : tr("Kod PUK:"));
    ui->newPin4Label->setText(advanced ? tr("Kod PUK do podpisu:") : tr("Kod PUK:"));
    ui->newPin4ConfirmLabel->setText(advanced ? tr("Powtórzenie PUK-u do podpisu:") : tr("Powtórzenie PUK-u:"));
    ui->pin4LengthLabel->setText(advanced ? tr("Długość PUK-u do podpisu:") : tr("Długość PUK-u:"));
}

// Switches between one common PIN and separate card and signature PINs. What was typed is carried
// over, not lost: a PIN typed in simple mode lands in the signature field when advanced mode is
// ticked, and the card PIN is then still to be entered.
void IdPrimeChangePinDialog::applyMode() {
    const bool advanced = ui->advancedOptionsCheckBox->isChecked();
    applyModeTexts();
    ui->pin3LayoutWidget->setVisible(advanced);
    ui->advancedUserLabel->setVisible(advanced);
    const auto move = [](QLineEdit *from, QLineEdit *to) {
        // An empty source is skipped, since it would otherwise erase what the target field already
        // holds.
        if (from->text().isEmpty()) return;
        to->setText(from->text());
        from->clear();
    };
    if (advanced) {
        move(ui->newPin1LineEdit, ui->newPin3LineEdit);
        move(ui->newPin1ConfirmLineEdit, ui->newPin3ConfirmLineEdit);
    } else {
        // On the way back a typed signature PIN becomes the common PIN and replaces the card PIN;
        // without one, the card PIN stays as the common PIN.
        move(ui->newPin3LineEdit, ui->newPin1LineEdit);
        move(ui->newPin3ConfirmLineEdit, ui->newPin1ConfirmLineEdit);
        ui->newPin3LineEdit->clear();
        ui->newPin3ConfirmLineEdit->clear();
    }
    for (QLabel *status : {ui->newPin1InputStatusLabel, ui->newPin3InputStatusLabel, ui->newPin4InputStatusLabel})
        status->setPixmap(notValid_);
    // The limits depend on the mode, so the hints and the checks are both computed anew.
    updateLengthInfo();
    checkPin();
    adjustSize();
}

// Sections 1, 3 and 4 are the card PIN, the signature PIN and the signature PUK; the same numbers
// are used in checkPin and validate. Limits of 4 and 16 would read "od 4 do 16 znaków".
void IdPrimeChangePinDialog::updateLengthInfo() {
    const bool advanced = ui->advancedOptionsCheckBox->isChecked();
    const auto text = [this](IdPrimeLimits l) { return tr("od %1 do %2 znaków").arg(l.minimum).arg(l.maximum); };
    ui->pin1LengthInfo->setText(text(idPrimeLimits(1, advanced)));
    ui->pin3LengthInfo->setText(text(idPrimeLimits(3, advanced)));
    ui->pin4LengthInfo->setText(text(idPrimeLimits(4, advanced)));
}

// Judges all fields again on each change instead of just the edited one, because a PIN and its
// repetition depend on each other and simple mode ignores a separate signature PIN.
void IdPrimeChangePinDialog::checkPin() {
    const bool advanced = ui->advancedOptionsCheckBox->isChecked();
    const IdPrimeEntries e{ui->newPin1LineEdit->text(), ui->newPin1ConfirmLineEdit->text(),
                           ui->newPin3LineEdit->text(), ui->newPin3ConfirmLineEdit->text(),
                           ui->newPin4LineEdit->text(), ui->newPin4ConfirmLineEdit->text()};
    ui->newPin1InputStatusLabel->setPixmap(idPrimeSectionValid(1, e, advanced) ? valid_ : notValid_);
    ui->newPin3InputStatusLabel->setPixmap(idPrimeSectionValid(3, e, advanced) ? valid_ : notValid_);
    ui->newPin4InputStatusLabel->setPixmap(idPrimeSectionValid(4, e, advanced) ? valid_ : notValid_);
    // Hidden first, so that a warning from the previous state disappears once the unwanted
    // characters are gone.
    ui->invalidCharsLabel->hide();
    const QString warning = idPrimeInvalidCharsText(e);
    if (!warning.isEmpty()) {
        ui->invalidCharsLabel->setText(warning);
        ui->invalidCharsLabel->show();
    }
    adjustSize();
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(idPrimeOkEnabled(e, advanced));
}

void IdPrimeChangePinDialog::clearNewPasswordLine() {
    ui->newPin1LineEdit->clear();
    ui->newPin3LineEdit->clear();
    ui->newPin4LineEdit->clear();
}

void IdPrimeChangePinDialog::clearConfirmPasswordLine() {
    ui->newPin1ConfirmLineEdit->clear();
    ui->newPin3ConfirmLineEdit->clear();
    ui->newPin4ConfirmLineEdit->clear();
}

// The entry is readable only while the button is held down; the release handler masks it again.
// The other two pairs work the same way.
void IdPrimeChangePinDialog::on_newPin1VisibilityToolButton_pressed() { ui->newPin1LineEdit->setEchoMode(QLineEdit::Normal); }
void IdPrimeChangePinDialog::on_newPin1VisibilityToolButton_released() { ui->newPin1LineEdit->setEchoMode(QLineEdit::Password); }
void IdPrimeChangePinDialog::on_newPin3VisibilityToolButton_pressed() { ui->newPin3LineEdit->setEchoMode(QLineEdit::Normal); }
void IdPrimeChangePinDialog::on_newPin3VisibilityToolButton_released() { ui->newPin3LineEdit->setEchoMode(QLineEdit::Password); }
void IdPrimeChangePinDialog::on_newPin4VisibilityToolButton_pressed() { ui->newPin4LineEdit->setEchoMode(QLineEdit::Normal); }
void IdPrimeChangePinDialog::on_newPin4VisibilityToolButton_released() { ui->newPin4LineEdit->setEchoMode(QLineEdit::Password); }

void IdPrimeChangePinDialog::on_detailsButton_clicked() {
    // isHidden() tells the widget's own state, which `init` sets to hidden, so each click switches
    // between shown and hidden.
    ui->detailsInfoWidget->setVisible(ui->detailsInfoWidget->isHidden());
    adjustSize();
}

void IdPrimeChangePinDialog::on_advancedOptionsCheckBox_clicked() { applyMode(); }

// The final check on OK. Unlike checkPin it also gets the current PINs and PUK, so it can judge
// the new values against the old ones. An empty warning means that the entries are accepted.
bool IdPrimeChangePinDialog::validate() {
    const bool advanced = ui->advancedOptionsCheckBox->isChecked();
    const IdPrimeEntries e{ui->newPin1LineEdit->text(), ui->newPin1ConfirmLineEdit->text(),
                           ui->newPin3LineEdit->text(), ui->newPin3ConfirmLineEdit->text(),
                           ui->newPin4LineEdit->text(), ui->newPin4ConfirmLineEdit->text()};
    const IdPrimeCheck check = validateIdPrimeEntries(e, advanced, currentUser_, currentSignature_, currentPuk_);
    if (check.warning.isEmpty()) return true;
    // Only the fields at fault are emptied, so the user need not type the others again; clearAll
    // takes precedence over a single section.
    if (check.clearAll) {
        clearNewPasswordLine();
        clearConfirmPasswordLine();
    } else if (check.clearSection == 1) {
        ui->newPin1LineEdit->clear();
        ui->newPin1ConfirmLineEdit->clear();
    } else if (check.clearSection == 3) {
        ui->newPin3LineEdit->clear();
        ui->newPin3ConfirmLineEdit->clear();
    } else if (check.clearSection == 4) {
        ui->newPin4LineEdit->clear();
        ui->newPin4ConfirmLineEdit->clear();
    }
    activatorboxes::show(QMessageBox::Warning, check.warning);
    // Needed for a warning that clears no field, as no textChanged signal would then reach
    // checkPin. The next edit decides about the button again.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    return false;
}

// Confirms that a token recorded by `init` is still the one connected.
bool IdPrimeChangePinDialog::findRecordToken(const TokenDescription &record) {
    // findToken can overwrite its arguments, so it gets copies; the record stays untouched for the
    // comparison and the message below.
    QString label = record.label, serial = record.serialNumber, reader = record.slotDescription, model = record.model,
            manufacturer = record.manufacturer;
    const int r = Pkcs11Utils::instance().findToken(label, serial, reader, model, manufacturer);
    if (r != 0) {
        QString text = Pkcs11Utils::errorText(r);
        // 16 means several matching tokens, where the user can help by removing the other cards.
        if (r == 16) text += QLatin1Char('\n') + tr("Pozostaw podłączoną jedynie kartę, którą chcesz aktywować.");
        activatorboxes::show(QMessageBox::Critical, text);
        return false;
    }
    // A successful search is not enough: if it came back with another label, serial number or
    // reader, a different card is in place and its PINs must not be changed.
    if (label != record.label || serial != record.serialNumber || reader != record.slotDescription) {
        activatorboxes::show(QMessageBox::Warning,
                             tr("Nie znaleziono oczekiwanej karty!") + QStringLiteral("\n\n") + tr("Nazwa tokenu") +
                                 QStringLiteral(": ") + record.label + QLatin1Char('\n') + tr("Numer seryjny karty") +
                                 QStringLiteral(": ") + record.serialNumber + QLatin1Char('\n') + tr("Czytnik") +
                                 QStringLiteral(": ") + record.slotDescription + QLatin1Char('\n') + tr("Typ karty") +
                                 QStringLiteral(": ") + record.model + QLatin1Char('\n'));
        return false;
    }
    return true;
}

// Returning without accept() keeps the dialog open, so the user can correct the entries and press
// OK again.
void IdPrimeChangePinDialog::on_buttonBox_accepted() {
    // Evaluated from left to right with a stop at the first failure: wrong entries never reach the
    // card, and both tokens must be confirmed before a PIN is changed.
    if (!validate() || !loadAndScan() || !findRecordToken(mainToken_) || !findRecordToken(digitalToken_) || !validate())
        return;
    const bool advanced = ui->advancedOptionsCheckBox->isChecked();
    // Values of an earlier attempt that failed are wiped before the new ones are stored.
    discardSecret(newUserPin_);
    discardSecret(newSignaturePin_);
    discardSecret(newPuk_);
    // Copies of their own: the entries are wiped when the dialog goes.
    const auto value = [](const QLineEdit *edit) {
        // left() hands back the shared text when it has 64 characters or fewer; building a string
        // from the characters below makes the real copy.
        const QString text = edit->text().left(kCardValueLength);
        return QString(text.constData(), text.size());
    };
    newUserPin_ = value(ui->newPin1LineEdit);
    // In simple mode the one typed PIN goes to the card and to the signature, since the signature
    // field is hidden and empty.
    newSignaturePin_ = advanced ? value(ui->newPin3LineEdit) : value(ui->newPin1LineEdit);
    newPuk_ = value(ui->newPin4LineEdit);
    Pkcs11Utils &p11 = Pkcs11Utils::instance();
    // The three changes all go through the slot of the main token; the user type, not the slot,
    // tells which value is meant.
    if (const int r = p11.selectTokenSlot(mainToken_); r != 0) {
        activatorboxes::show(QMessageBox::Critical, tr("Wystąpił błąd!") + QLatin1Char('\n') + Pkcs11Utils::errorText(r));
        return;
    }
    // The table holds references to the members, so no further copies of the secrets are made that
    // would need wiping.
    const struct {
        const QString &current, &next;
        CK_USER_TYPE type;
    } steps[] = {{currentUser_, newUserPin_, CKU_USER},
                 {currentSignature_, newSignaturePin_, kSignaturePin},
                 {currentPuk_, newPuk_, kSignaturePuk}};
    for (const auto &step : steps) {
        // Each change proves itself with the current value, so `init` must have received the right
        // ones. The first refusal ends the row.
        const int r = p11.changePinForUserType(step.current, step.next, step.type);
        if (r == 0) continue;
        // A refused PUK or a wrong current value (3) is shown as a warning; other results count as
        // errors.
        if (step.type == kSignaturePuk || r == 3)
            activatorboxes::show(QMessageBox::Warning, Pkcs11Utils::errorText(r));
        else
            activatorboxes::show(QMessageBox::Critical,
                                 tr("Wystąpił błąd!") + QLatin1Char('\n') + Pkcs11Utils::errorText(r));
        return;
    }
    // The typed fields are no longer needed, but the new values in the members must outlive
    // accept() for the caller.
    wipeEntries();
    accept();
}

// Goes through closeEvent, so the cancel button asks the same question as the window's close
// button.
void IdPrimeChangePinDialog::on_buttonBox_rejected() { close(); }

void IdPrimeChangePinDialog::closeEvent(QCloseEvent *event) {
    if (!activatorboxes::ask(activatorboxes::programTitle(), tr("Czy chcesz przerwać proces?"))) {
        // The event must be ignored explicitly; the dialog then stays open with its entries as
        // they were.
        event->ignore();
        return;
    }
    // Only after the user has confirmed: a dialog that stays open still needs its logging.
    activatorboxes::setModuleLogging(false);
    wipeEntries();
    event->accept();
    setResult(QDialog::Rejected);
    QDialog::closeEvent(event);
}

void IdPrimeChangePinDialog::showEvent(QShowEvent *event) {
    // Switched on again at each showing, as closeEvent switches it off.
    activatorboxes::setModuleLogging(true);
    QDialog::showEvent(event);
}

// retranslateUi puts back the texts of the form, so those that depend on the mode, the lengths and
// the warning have to be set again after it.
void IdPrimeChangePinDialog::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // The texts only: the mode's switch would move the typed codes.
        ui->retranslateUi(this);
        applyModeTexts();
        updateLengthInfo();
        checkPin();
    }
    QDialog::changeEvent(event);
}

// changeEvent runs inside QDialog::event, so the button's text can be set for good only here, once
// that call has returned.
bool IdPrimeChangePinDialog::event(QEvent *event) {
    const bool handled = QDialog::event(event);
    // After the children: the button box sets its standard texts again.
    if (event->type() == QEvent::LanguageChange) ui->buttonBox->button(QDialogButtonBox::Close)->setText(tr("Anuluj"));
    return handled;
}
