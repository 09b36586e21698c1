/*
 * Runs the card activation window: it takes the new PIN and PUK entries, checks them while they
 * are typed and hands them to model_, which does the card work. The first Show event queues a
 * refresh; refreshView lets the model read the card and then sets up the window, and the
 * activation button passes the entries on and accepts the dialog on success. While it works, the
 * model can call back into this object through the ActivationPrompts overrides. Three validity
 * flags, one per entry pair, decide together whether live checks enable the button. The remembered
 * PIN status, certificate state and warning pair let retranslate restore texts that a language
 * change has reset.
 */
#include "src/activator/activatecarddialog.h"

#include <QCoreApplication>
#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <QScreen>
#include <QStandardItemModel>
#include <QTimer>

#include "src/activator/activationcodedialog.h"
#include "src/activator/activationentries.h"
#include "src/activator/activatorboxes.h"
#include "src/activator/idprimechangepindialog.h"
#include "src/misc/copyrigh.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/languages.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pindialog.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/secretkind.h"
#include "src/qtgui/secretwipe.h"
#include "src/qtgui/textqlineeditfilter.h"
#include "ui_activatecarddialog.h"

using namespace activationentries;

// The program's own resources (the eye of the entries), also in a static build.
void initActivatorResources() { Q_INIT_RESOURCE(activator); }

namespace {

// Critical leaves the switch for the shared return, which also covers a value outside the
// enumerators.
QMessageBox::Icon iconOf(ActivationPrompts::Box box) {
    switch (box) {
    case ActivationPrompts::Box::Information: return QMessageBox::Information;
    case ActivationPrompts::Box::Warning: return QMessageBox::Warning;
    case ActivationPrompts::Box::Critical: break;
    }
    return QMessageBox::Critical;
}

}  // namespace

ActivateCardDialog::ActivateCardDialog(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::ActivateCardDialog>()) {
    // Comes before the form and the pixmaps below, whose ":/images" paths resolve only once the
    // resources are registered.
    initActivatorResources();
    ui->setupUi(this);
    // The configuration can be null; the model then keeps the minimum lengths it was built with.
    if (GuiConfig *config = guiCtx().guiConfig.get()) {
        model_.settingPinMin = config->GuiActivatorPinMinLength;
        model_.settingPukMin = config->GuiActivatorPukMinLength;
    }
    valid_ = QPixmap(QStringLiteral(":/images/images/checkmark.png"))
                 .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    notValid_ = QPixmap(QStringLiteral(":/images/images/delete-30.png"))
                    .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (QLabel *status : {ui->pinInputStatusLabel, ui->pinInputStatusLabel2, ui->pukInputStatusLabel})
        status->setPixmap(notValid_);
    // One icon holds two pictures: Qt draws the Off file while the button is unchecked and the On
    // file while it is checked, so no code has to swap them.
    QIcon arrows;
    arrows.addFile(QStringLiteral(":/images/images/strzalka-dol.png"), QSize(), QIcon::Normal, QIcon::Off);
    arrows.addFile(QStringLiteral(":/images/images/strzalka-prawo.png"), QSize(), QIcon::Normal, QIcon::On);
    ui->detailsButton->setIcon(arrows);
    ui->invalidCharsLabel->hide();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(activatorboxes::programTitle());
    ui->btnActivate->setEnabled(true);
    // Also marks the second pair as valid, so that a hidden pair cannot hold back the activation
    // button.
    setPin2Visible(false);

    const QString language = QString::fromStdString(usableLanguageCode(guiCtx().language().toStdString()));
    languages_ = std::make_unique<QStandardItemModel>();
    buildLanguageModel(*languages_);
    ui->languageComboBox->setModel(languages_.get());
    fitLanguageList(*ui->languageComboBox);
    setLanguage(language);
    // Done before the connection below, so that selecting the starting entry does not call
    // setLanguage a second time. A negative index, for a code the list lacks, becomes 0, the first
    // language.
    ui->languageComboBox->setCurrentIndex(std::max(0, languageIndexByCode(language.toStdString())));
    connect(ui->languageComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ActivateCardDialog::setLanguage_clicked);
    // After the language, its change delivered now (installing a catalogue
    // posts it to the application, which posts it on to the windows).
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::LanguageChange);
    // The order of the two calls matters: the first lets the application post the event to its
    // windows, the second delivers it here, where changeEvent retranslates.
    QCoreApplication::sendPostedEvents(this, QEvent::LanguageChange);

    const struct {
        QLineEdit *edit;
        void (ActivateCardDialog::*check)();
        void (ActivateCardDialog::*clear)();
    } entries[] = {{ui->pinLineEdit, &ActivateCardDialog::checkPin, &ActivateCardDialog::clearPinLine},
                   {ui->pinConfirmLineEdit, &ActivateCardDialog::checkPinConfirm, &ActivateCardDialog::clearPinConfirmLine},
                   {ui->pinLineEdit2, &ActivateCardDialog::checkPin2, &ActivateCardDialog::clearPinLine2},
                   {ui->pinConfirmLineEdit2, &ActivateCardDialog::checkPinConfirm2,
                    &ActivateCardDialog::clearPinConfirmLine2},
                   {ui->pukLineEdit, &ActivateCardDialog::checkPuk, &ActivateCardDialog::clearPukLine},
                   {ui->pukConfirmLineEdit, &ActivateCardDialog::checkPukConfirm,
                    &ActivateCardDialog::clearPukConfirmLine}};
    for (const auto &entry : entries) {
        connect(entry.edit, &QLineEdit::textChanged, this, entry.check);
        // One filter per entry, owned by the dialog: its signal is tied to the clear slot of that
        // entry, so a shared filter would clear them all.
        auto *filter = new TextQLineEditFilter(this);
        entry.edit->installEventFilter(filter);
        connect(filter, &TextQLineEditFilter::requireLineCleared, this, entry.clear);
    }
    // Keeps the window usable on low screens by leaving 40 pixels free. With 700 available, the
    // limit is 660: a minimum height of 680 is lowered to 660, while one of 600 stays.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const int available = screen->availableGeometry().height() - 40;
        if (available < minimumHeight()) {
            setMinimumHeight(available);
            adjustSize();
        }
    }
}

// Typed text can still be in the entries when the window goes, since closeEvent wipes the model's
// secrets and not these. Clearing a filled entry still runs its live check, which needs ui and
// model_; both outlive this body.
ActivateCardDialog::~ActivateCardDialog() {
    wipeEntries({ui->pinLineEdit, ui->pinConfirmLineEdit, ui->pinLineEdit2, ui->pinConfirmLineEdit2, ui->pukLineEdit,
                 ui->pukConfirmLineEdit});
}

// The text is taken first and the entry cleared second, because QString shares its buffer: while
// the entry still held it, a write could detach and reach a fresh copy instead. Clearing also
// emits textChanged, so the live check of a filled entry runs from here.
void ActivateCardDialog::wipeEntries(std::initializer_list<QLineEdit *> entries) {
    for (QLineEdit *edit : entries) {
        QString text = edit->text();
        edit->clear();
        wipeSecret(text);
    }
}

// ---- language

void ActivateCardDialog::setLanguage(const QString &code) {
    // The choice is stored even when the constructor makes this call. The texts are set directly
    // at the end, without waiting for the LanguageChange event that the new catalogues cause;
    // retranslate may therefore run twice, which it allows by working from stored state.
    if (GuiConfig *config = guiCtx().guiConfig.get()) config->writeLanguage(code);
    QLocale::setDefault(QLocale(code));
    OVGuiUtils::installCatalogues(programTranslator_, qtTranslator_, code);
    retranslate();
}

// retranslateUi must come first: it puts the form's own texts back, and the lines after it restore
// what the card and the entries had changed.
void ActivateCardDialog::retranslate() {
    ui->retranslateUi(this);
    setWindowTitle(activatorboxes::programTitle());
    // The form's banner has no version.
    ui->labelTitle->setText(tr("Aktywacja karty wersja ") + QLatin1String(getProductInfo(4)));
    // The form's texts reset what the card and the entries have shown since.
    if (pinStatusShown_ >= 0) ui->pinStatusLabelValue->setText(ActivationModel::pinStatusText(pinStatusShown_));
    if (certificateRead_ >= 0)
        ui->crtStatusLabelValue->setText(certificateRead_ ? tr("odczytany") : tr("nieodczytany"));
    // Uses isHidden and not isVisible, because a child of a window that is not yet shown reports
    // itself as not visible even when nobody has hidden it.
    ui->detailsButton->setToolTip(ui->detailsInfoWidget->isHidden() ? tr("Pokaż informacje o karcie ...")
                                                                    : tr("Ukryj informacje o karcie ..."));
    if (invalidPair_ >= 0) ui->invalidCharsLabel->setText(invalidCharsText(invalidPair_));
    // Shows the first certificate again so that the tree is filled under the new language. This
    // also sets the certificate status to read, whatever the lines above have put there.
    if (!model_.record.certificates.isEmpty()) {
        showCertificate(model_.record.certificates.first().data());
        model_.record.certificatesShown = true;
    }
    updateLengthHints();
}

void ActivateCardDialog::setLanguage_clicked(int index) {
    setLanguage(QString::fromStdString(languageCodeAt(index)));
}

// Besides the direct call in setLanguage, this reacts to a language change made elsewhere in the
// application.
void ActivateCardDialog::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDialog::changeEvent(event);
}

// ---- rows and hints

void ActivateCardDialog::setPin2Visible(bool visible) {
    for (QWidget *widget : std::initializer_list<QWidget *>{
             ui->token1Label, ui->token2Label, ui->pinLabel2, ui->pinLineEdit2, ui->pinInputStatusLabel2,
             ui->pinLineEdit2VisibilityToolButton, ui->pinConfirmLabel2, ui->pinConfirmLineEdit2, ui->pinLengthLabel2})
        widget->setVisible(visible);
    // A hidden pair counts as valid. A pair just made visible counts as invalid until liveCheck
    // has looked at it, so the button cannot be enabled by the first PIN and the PUK alone.
    pin2Valid_ = !visible;
}

// Leaves btnActivate alone; refreshView and liveCheck decide about it.
void ActivateCardDialog::enableInput(bool enable) {
    for (QWidget *widget : std::initializer_list<QWidget *>{
             ui->pinLineEdit, ui->pinConfirmLineEdit, ui->pinLineEdit2, ui->pinConfirmLineEdit2, ui->pukLineEdit,
             ui->pukConfirmLineEdit, ui->pinLabel, ui->pinConfirmLabel, ui->pinLabel2, ui->pinConfirmLabel2,
             ui->pukLabel, ui->pukConfirmLabel, ui->pinLengthLabel, ui->pinLengthLabel2, ui->pukLengthLabel,
             ui->pinInputStatusLabel, ui->pinInputStatusLabel2, ui->pukInputStatusLabel, ui->token1Label,
             ui->token2Label})
        widget->setEnabled(enable);
}

void ActivateCardDialog::updateLengthHints() {
    // A minimum of 0 is taken as lengths not yet known, and the hints keep their present text.
    // Both PIN pairs share one range, the PUK has its own.
    if (model_.pinMin == 0) return;
    ui->pinLengthLabel->setText(ActivationModel::lengthHint(model_.pinMin, model_.pinMax));
    ui->pinLengthLabel2->setText(ActivationModel::lengthHint(model_.pinMin, model_.pinMax));
    ui->pukLengthLabel->setText(ActivationModel::lengthHint(model_.pukMin, model_.pukMax));
}

void ActivateCardDialog::showTokenDetails() {
    ui->tokenInfo->setText(model_.token.label);
    ui->snInfo->setText(model_.token.serialNumber);
    ui->readerInfo->setText(model_.token.slotDescription);
    ui->typeInfo->setText(model_.token.model);
}

// Unlike resetView, this clears the model's data too and leaves the typed entries and the
// certificate tree as they are. The stored states follow the labels: 0 makes retranslate write the
// unread text again, -1 leaves the PIN status to the form.
void ActivateCardDialog::clearLoadedData() {
    model_.clearLoadedData();
    for (QLabel *label : {ui->pinLengthLabel, ui->pinLengthLabel2, ui->pukLengthLabel, ui->tokenInfo, ui->snInfo,
                          ui->readerInfo, ui->typeInfo})
        label->clear();
    ui->crtStatusLabelValue->setText(tr("nieodczytany"));
    ui->pinStatusLabelValue->setText(tr("nieznany"));
    certificateRead_ = 0;
    pinStatusShown_ = -1;
}

// Works on the view and keeps the model's loaded data, apart from the flag that the certificates
// are shown. Called before a refresh and again when the refresh fails.
void ActivateCardDialog::resetView() {
    for (QLabel *label : {ui->pinLengthLabel, ui->pinLengthLabel2, ui->pukLengthLabel, ui->tokenInfo, ui->snInfo,
                          ui->readerInfo, ui->typeInfo})
        label->clear();
    ui->crtStatusLabelValue->setText(tr("nieodczytany"));
    ui->pinStatusLabelValue->setText(tr("nieznany"));
    certificateRead_ = 0;
    pinStatusShown_ = -1;
    // The tree is told to let go of its certificate before its empty layout is built.
    ui->certificateTreeWidget->setCertificate(nullptr);
    ui->certificateTreeWidget->initLayout();
    // The tree is empty now, so the record must not go on saying that its certificates are on
    // screen.
    model_.record.certificatesShown = false;
    // Clearing a filled entry runs its live check, so the flag, the picture and the button follow
    // without further code here.
    wipeEntries({ui->pinLineEdit, ui->pinConfirmLineEdit, ui->pukLineEdit, ui->pukConfirmLineEdit});
    enableInput(false);
}

// ---- live checks

void ActivateCardDialog::liveCheck(int pair, QLineEdit *edited) {
    // The pair number selects everything below: 0 the first PIN, 1 the second PIN, any other value
    // the PUK. Callers pass 0, 1 or 2.
    QLineEdit *main = pair == 0 ? ui->pinLineEdit : pair == 1 ? ui->pinLineEdit2 : ui->pukLineEdit;
    QLineEdit *confirm = pair == 0 ? ui->pinConfirmLineEdit : pair == 1 ? ui->pinConfirmLineEdit2 : ui->pukConfirmLineEdit;
    QLabel *status = pair == 0 ? ui->pinInputStatusLabel : pair == 1 ? ui->pinInputStatusLabel2 : ui->pukInputStatusLabel;
    // The whole pair is judged again whichever of its two entries was edited. The result goes to
    // the pair's own flag and leaves the other two as their last check set them.
    const bool valid = pair == 2 ? pairValid(main->text(), confirm->text(), model_.pukMin, model_.pukMax, true)
                                 : pairValid(main->text(), confirm->text(), model_.pinMin, model_.pinMax, false);
    (pair == 0 ? pinValid_ : pair == 1 ? pin2Valid_ : pukValid_) = valid;
    ui->invalidCharsLabel->hide();
    // Looks at the main entry alone, not at the confirmation. The pair is remembered so that
    // retranslate can write the warning in the new language; it stays set after the label is
    // hidden, as retranslate changes the text without showing it.
    if (hasInvalidCharacters(main->text())) {
        invalidPair_ = pair;
        ui->invalidCharsLabel->setText(invalidCharsText(pair));
        ui->invalidCharsLabel->show();
    }
    status->setPixmap(valid ? valid_ : notValid_);
    // With one PIN the second flag is true from setPin2Visible, so a valid first PIN pair and a
    // valid PUK pair are enough. With two PINs the button waits for three pairs.
    const bool all = pinValid_ && pin2Valid_ && pukValid_;
    ui->btnActivate->setEnabled(all);
    // Focus jumps to the button at the keystroke that makes the last pair valid; before that it
    // stays with the entry being edited.
    if (all)
        ui->btnActivate->setFocus();
    else
        edited->setFocus();
}

QString ActivateCardDialog::invalidCharsText(int pair) {
    return pair == 0   ? tr("Kod PIN zawiera nieprawidłowe znaki.")
           : pair == 1 ? tr("Kod PIN2 zawiera nieprawidłowe znaki.")
                       : tr("Kod PUK zawiera nieprawidłowe znaki.");
}

// The main entry and its confirmation lead to the same pair check, since a change in either can
// make or break their match. They differ in the entry that gets the focus back.
void ActivateCardDialog::checkPin() { liveCheck(0, ui->pinLineEdit); }
void ActivateCardDialog::checkPinConfirm() { liveCheck(0, ui->pinConfirmLineEdit); }
void ActivateCardDialog::checkPin2() { liveCheck(1, ui->pinLineEdit2); }
void ActivateCardDialog::checkPinConfirm2() { liveCheck(1, ui->pinConfirmLineEdit2); }
void ActivateCardDialog::checkPuk() { liveCheck(2, ui->pukLineEdit); }
void ActivateCardDialog::checkPukConfirm() { liveCheck(2, ui->pukConfirmLineEdit); }
// Slots for the entries' filters. Clearing a filled entry emits textChanged, so the pair is
// checked again at once.
void ActivateCardDialog::clearPinLine() { ui->pinLineEdit->clear(); }
void ActivateCardDialog::clearPinConfirmLine() { ui->pinConfirmLineEdit->clear(); }
void ActivateCardDialog::clearPinLine2() { ui->pinLineEdit2->clear(); }
void ActivateCardDialog::clearPinConfirmLine2() { ui->pinConfirmLineEdit2->clear(); }
void ActivateCardDialog::clearPukLine() { ui->pukLineEdit->clear(); }
void ActivateCardDialog::clearPukConfirmLine() { ui->pukConfirmLineEdit->clear(); }

// The text is readable while the button is held down. Nothing here connects these slots: setupUi
// does it by their names, so renaming a slot or its button silently cuts the link. The
// confirmation entries have no such button and stay masked.
void ActivateCardDialog::on_pinVisibilityToolButton_pressed() { ui->pinLineEdit->setEchoMode(QLineEdit::Normal); }
void ActivateCardDialog::on_pinVisibilityToolButton_released() { ui->pinLineEdit->setEchoMode(QLineEdit::Password); }
void ActivateCardDialog::on_pinLineEdit2VisibilityToolButton_pressed() { ui->pinLineEdit2->setEchoMode(QLineEdit::Normal); }
void ActivateCardDialog::on_pinLineEdit2VisibilityToolButton_released() { ui->pinLineEdit2->setEchoMode(QLineEdit::Password); }
void ActivateCardDialog::on_pukLineEditVisibilityToolButton_pressed() { ui->pukLineEdit->setEchoMode(QLineEdit::Normal); }
void ActivateCardDialog::on_pukLineEditVisibilityToolButton_released() { ui->pukLineEdit->setEchoMode(QLineEdit::Password); }

void ActivateCardDialog::on_detailsButton_clicked() {
    // Read before the toggle, since the tooltip has to name what the next click will do.
    const bool shown = ui->detailsInfoWidget->isVisible();
    ui->detailsInfoWidget->setVisible(!shown);
    ui->detailsButton->setToolTip(shown ? tr("Pokaż informacje o karcie ...") : tr("Ukryj informacje o karcie ..."));
}

// ---- refresh, activation, close

bool ActivateCardDialog::loadActivationCode(bool isInstallCert) {
    // No dialog appears when a code is not needed; readActivationCode clears this flag once it has
    // read one.
    if (!model_.record.codeNeeded) return true;
    // The former certificates go before the dialog opens, so they are gone even if the user then
    // cancels.
    model_.record.certificates.clear();
    model_.record.labels.clear();
    ActivationCodeDialog dialog(this);
    if (!codeFilePath.isEmpty() && QFile::exists(codeFilePath)) dialog.presetFile(codeFilePath);
    if (isInstallCert) dialog.setInstallCertificate();
    if (dialog.exec() != QDialog::Accepted) return false;
    QString code = dialog.takeActivationCode();
    // Stays false unless the parser sets it, which hides the second PIN pair. The code text is
    // wiped before the result is looked at, so a refused code does not linger either.
    bool several = false;
    const bool read = model_.parseActivationCode(code, several);
    wipeSecret(code);
    setPin2Visible(several);
    return read;
}

bool ActivateCardDialog::refreshView() {
    updateLengthHints();
    clearLoadedData();
    enableInput(false);
    // Entries and button stay off while the model works, because its prompts open dialogs with
    // their own event loops and this window could otherwise be used in between.
    ui->btnActivate->setEnabled(false);
    bool activateNow = false;
    if (!model_.refreshView(activateNow)) return false;
    updateLengthHints();
    pinStatusShown_ = model_.pinStatus;
    ui->pinStatusLabelValue->setText(ActivationModel::pinStatusText(model_.pinStatus));
    enableInput(model_.inputAllowed);
    ui->userInputWidget->setVisible(model_.kalvex);
    // Cards without the entry widget have no live checks to enable the button, so the PIN status
    // decides here. For the others it stays off until liveCheck finds the pairs valid.
    if (!model_.kalvex) ui->btnActivate->setEnabled(model_.pinStatus == 2);
    // Keyboard focus goes to the certificate tree when there is nothing to type, and to the first
    // PIN when the state was read and a code is still needed.
    if (!model_.inputAllowed)
        ui->certificateTreeWidget->setFocus();
    else if (model_.activationStateRead && model_.record.codeNeeded)
        ui->pinLineEdit->setFocus();
    showTokenDetails();
    ui->detailsInfoWidget->show();
    ui->detailsButton->setToolTip(tr("Ukryj informacje o karcie ..."));
    // Comes last, when the window already shows the card's data. The slot is called directly, so
    // it runs even with the button disabled, and it may accept the dialog before this method
    // returns true.
    if (activateNow) on_btnActivate_clicked();
    return true;
}

void ActivateCardDialog::on_refreshToolButton_clicked() {
    setCursor(Qt::WaitCursor);
    resetView();
    // A failed refresh can stop after some fields were filled; the second reset removes them.
    if (!refreshView()) resetView();
    setCursor(Qt::ArrowCursor);
    // resetView has cleared the length hints, but the model may still know the lengths, so they
    // are written again.
    updateLengthHints();
}

void ActivateCardDialog::on_btnActivate_clicked() {
    setCursor(Qt::WaitCursor);
    // For these cards the window's entries are hidden, so the PINs come from the record that the
    // activation code filled. A failure leaves the dialog open.
    if (!model_.kalvex) {
        const bool done = model_.activateIdprime(model_.record.userPin, model_.record.signaturePin, true);
        setCursor(Qt::ArrowCursor);
        if (done) accept();
        return;
    }
    // isVisibleTo asks whether the entry would show if the dialog did, so the answer does not
    // depend on the dialog being on screen.
    const bool pin2Shown = ui->pinLineEdit2->isVisibleTo(this);
    const ActivateCheck check = checkActivateEntries(
        ui->pinLineEdit->text(), ui->pinConfirmLineEdit->text(), ui->pinLineEdit2->text(),
        ui->pinConfirmLineEdit2->text(), ui->pukLineEdit->text(), ui->pukConfirmLineEdit->text(), pin2Shown,
        model_.pinMax, model_.pukMax);
    // An empty warning means the entries passed. Otherwise the check also tells which pairs have
    // to be typed again, and nothing reaches the card.
    if (!check.warning.isEmpty()) {
        activatorboxes::show(QMessageBox::Warning, check.warning);
        if (check.clearPin) wipeEntries({ui->pinLineEdit, ui->pinConfirmLineEdit});
        if (check.clearPin2) wipeEntries({ui->pinLineEdit2, ui->pinConfirmLineEdit2});
        if (check.clearPuk) wipeEntries({ui->pukLineEdit, ui->pukConfirmLineEdit});
        // Needed for a warning that clears no pair, since then no live check runs. The next edit
        // decides about the button again.
        ui->btnActivate->setEnabled(false);
        setCursor(Qt::ArrowCursor);
        return;
    }
    // Longer text is cut to the card's maximum: with a maximum of 8, ten typed characters give the
    // first eight. The list order is first PIN, then second.
    QStringList pins{ui->pinLineEdit->text().left(model_.pinMax)};
    if (pin2Shown) pins << ui->pinLineEdit2->text().left(model_.pinMax);
    const bool done = model_.activateKalvex(pins, ui->pukLineEdit->text().left(model_.pukMax));
    setCursor(Qt::ArrowCursor);
    // The entries are wiped on success; after a failure they stay, so the user can try again
    // without retyping.
    if (done) {
        wipeEntries({ui->pinLineEdit, ui->pinConfirmLineEdit, ui->pinLineEdit2, ui->pinConfirmLineEdit2,
                     ui->pukLineEdit, ui->pukConfirmLineEdit});
        accept();
    }
}

// Goes through closeEvent, so the button asks the same question as closing the window does.
void ActivateCardDialog::on_btnClose_clicked() { close(); }

void ActivateCardDialog::closeEvent(QCloseEvent *event) {
    if (!activatorboxes::ask(activatorboxes::programTitle(), tr("Czy chcesz przerwać aktywację?"), this)) {
        event->ignore();
        return;
    }
    activatorboxes::setModuleLogging(false);
    model_.wipeSecrets();
    event->accept();
    // The base class handler is not called, so the result is set here for whoever waits on exec.
    setResult(QDialog::Rejected);
}

bool ActivateCardDialog::event(QEvent *event) {
    // On the first show, not on polish: a dialog kept unshown as the
    // renewal's activation helper is polished by any event loop and must not
    // start a refresh that asks for an activation code.
    if (event->type() == QEvent::Show && !started_) {
        // Set before anything else, so that hiding and showing the window again does not start
        // another refresh.
        started_ = true;
        if (GuiConfig *config = guiCtx().guiConfig.get()) config->readSettings();
        activatorboxes::setModuleLogging(true);
        // Queued rather than called, so the Show event finishes first and the refresh, with its
        // possible prompts, runs from the event loop.
        QTimer::singleShot(0, this, &ActivateCardDialog::on_refreshToolButton_clicked);
    }
    return QDialog::event(event);
}

// ---- prompts

void ActivateCardDialog::message(Box icon, const QString &title, const QString &text) {
    activatorboxes::showTitled(iconOf(icon), title, text);
}

bool ActivateCardDialog::question(const QString &title, const QString &text, bool overWindow) {
    return activatorboxes::ask(title, text, overWindow ? this : nullptr);
}

// A dialog that cannot be prepared is reported as NotShown, apart from Rejected for one the user
// cancelled. The two new PINs are written on acceptance alone.
ActivationPrompts::PinChange ActivateCardDialog::changeIdPrimePins(const QString &serial, const QString &userPin,
                                                                   const QString &signaturePin, const QString &puk,
                                                                   QString &newUserPin, QString &newSignaturePin) {
    IdPrimeChangePinDialog dialog(this);
    dialog.libraryPath = guiCtx().pkcs11LibraryPath;
    if (!dialog.init(serial, userPin, signaturePin, puk)) return PinChange::NotShown;
    // The wait cursor set by the refresh or activation slot would otherwise stay while the user
    // types.
    setCursor(Qt::ArrowCursor);
    if (dialog.exec() != QDialog::Accepted) return PinChange::Rejected;
    newUserPin = dialog.newUserPin();
    newSignaturePin = dialog.newSignaturePin();
    return PinChange::Accepted;
}

// On cancel `pin` keeps its former value, so the result has to be checked first.
bool ActivateCardDialog::askPin(bool cardPin, QString &pin) {
    PinDialog dialog(cardPin ? CardPin1 : SigningKey, nullptr, true, activatorboxes::programTitle());
    if (dialog.exec() != QDialog::Accepted) return false;
    pin = dialog.pin();
    return true;
}

QStringList ActivateCardDialog::pkcs11Libraries() { return guiCtx().pkcs11Libraries(); }

void ActivateCardDialog::setPkcs11Library(const QString &path) { guiCtx().setPkcs11Library(path); }

// The address stays empty without a configuration. It is escaped because it goes inside a quoted
// HTML attribute, where a quotation mark would end the link early.
void ActivateCardDialog::missingIdPrimeLibrary() {
    QString address;
    if (GuiConfig *config = guiCtx().guiConfig.get()) address = config->GuiActivatorSacAddress;
    activatorboxes::showTitled(QMessageBox::Critical, activatorboxes::programTitle(),
                               tr("Nie znaleziono biblioteki IdPrimePkcs11!") + QLatin1Char(' ') +
                                   tr("Proszę zainstalować oprogramowanie SAC ze strony ") +
                                   QStringLiteral("<a href=\"%1\">Dalmoro</a>").arg(address.toHtmlEscaped()),
                               this);
}

// Null empties the tree and leaves the certificate status as it was. Otherwise the state is stored
// along with the label, so that a language change can restore it.
void ActivateCardDialog::showCertificate(SignedCertificate *certificate) {
    ui->certificateTreeWidget->clear();
    ui->certificateTreeWidget->setCertificate(certificate);
    if (!certificate) return;
    certificateRead_ = 1;
    ui->crtStatusLabelValue->setText(tr("odczytany"));
}

void ActivateCardDialog::rejectWindow() { reject(); }

// `token` is written after a successful choice and keeps its value otherwise.
bool ActivateCardDialog::chooseToken(TokenDescription &token) {
    Pkcs11Utils::TokenChoice choice;
    choice.anyActivation = true;
    if (!Pkcs11Utils::instance().chooseToken(choice)) return false;
    token = choice.token;
    return true;
}
