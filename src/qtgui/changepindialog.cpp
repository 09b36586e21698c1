/*
 * Runs the change or the unblock of a user PIN from one dialog. runPinOperation has to come before
 * exec(): it finds the card's module, fixes the token's identity and the length limits, and sets
 * the labels by mode. While the user types, checkPin switches the confirm button.
 * on_buttonBox_accepted then looks the card up again, compares it with the stored identity, checks
 * the fields and sends the codes. Both steps work on the one Pkcs11Utils instance, which the
 * destructor unloads.
 */
#include "src/qtgui/changepindialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <string_view>

#include "src/base/api/orvapi.h"
#include "src/qtgui/cardservicemanager.h"
#include "src/qtgui/changepinrules.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/pleasewaitdialog.h"
#include "src/qtgui/secretentry.h"
#include "src/qtgui/secretwipe.h"
#include "src/qtgui/selecttokendialog.h"
#include "src/qtgui/textqlineeditfilter.h"

namespace {

// The selector matches the object name given in setupUi, so the two have to change together.
const char kTopStyle[] =
    "QWidget #topWidget {\n  background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 #004f87, "
    "stop: 1 #709ccf);\n  border-bottom: 1px solid #a0a0a0;\n}";
const char kCardInfoHeaderStyle[] =
    "QWidget #cardInfoHeader {\n  background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #f4f4f4, "
    "stop: 1 #dcdcdc);\n  border-top: 1px solid #b0b0b0;\n  border-bottom: 1px solid #b0b0b0;\n}";

QString title()
{
    return QString::fromUtf8(kApplicationTitle);
}

// Views the string's UTF-16 units without copying them. The view holds only as long as the
// QString: a temporary passed here lives to the end of the full expression, so the result must not
// be stored past it.
std::u16string_view view(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())};
}

// Tells the module by a piece of its file path, in any letter case; the module itself is not
// asked.
bool isIdPrimePath(const QString &path)
{
    return path.contains(QLatin1String("IDPrimePKCS11"), Qt::CaseInsensitive);
}

// An exact, case-sensitive match. selectToken drops tokens of these models before it counts what
// is left to choose from.
bool isRemoteTokenModel(const QString &model)
{
    return model == QLatin1String("zVera") || model == QLatin1String("kLoma");
}

// A PIN copied out of its field into a buffer of its own (at most `limit`
// characters), wiped when it goes; the field keeps its text.
class PinCopy {
public:
    // Building from pointer and length makes a deep copy, so wiping `value` later does not touch
    // the text the field shares. With a limit of 8, for example, 12 typed characters give the
    // first 8.
    PinCopy(const QString &typed, int limit) : value(typed.constData(), qMin(typed.size(), limit)) {}
    ~PinCopy() { wipeSecret(value); }
    // A copied object would put the same PIN under a second owner, so copying is switched off.
    PinCopy(const PinCopy &) = delete;
    PinCopy &operator=(const PinCopy &) = delete;
    // Takes over a code from elsewhere, here the PUK from the server, and empties the source. The
    // limit of the constructor is not applied to it.
    void replace(QString &other)
    {
        // The wipe has to come before the assignment, which would otherwise release the old buffer
        // with the code still in it.
        wipeSecret(value);
        value = QString(other.constData(), other.size());
        discardSecret(other);
    }
    QString value;
};

void critical(const QString &text)
{
    QMessageBox::critical(nullptr, title(), text, QMessageBox::Ok);
}

void warning(const QString &text)
{
    QMessageBox::warning(nullptr, title(), text, QMessageBox::Ok);
}

void information(const QString &text)
{
    QMessageBox::information(nullptr, title(), text, QMessageBox::Ok);
}

void statusBox(QMessageBox::Icon icon, const QString &text)
{
    OrvalisMessageBox box;
    box.setIcon(icon);
    box.setText(text);
    box.exec();
}

// The pointer may be null, so callers test it before use; ownership stays with the context.
GuiConfig *guiConfig()
{
    return guiCtx().guiConfig.get();
}

}  // namespace

void setArrowOverrideCursor()
{
    // The cursor is changed and not popped, so Qt's stack of override cursors stays as deep as
    // before and whoever pushed one still has to restore it.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::ArrowCursor);
}

ChangePinDialog::ChangePinDialog(QWidget *parent) : QDialog(parent), parentWidget_(parent)
{
    setupUi();
    // The new PIN reports each change of its text, also one made by code, while the repeat field
    // reports only edits by the user. Both hand their own text to checkPin. The current code is
    // not connected; a missing one is found by checkFields on confirming.
    connect(ui.newCodeLineEdit, &QLineEdit::textChanged, this, &ChangePinDialog::checkPin);
    connect(ui.newCodeConfirmLineEdit, &QLineEdit::textEdited, this, &ChangePinDialog::checkPin);
    const std::pair<QLineEdit *, void (ChangePinDialog::*)()> fields[] = {
        {ui.actualCodeLineEdit, &ChangePinDialog::clearOldPasswordLine},
        {ui.newCodeLineEdit, &ChangePinDialog::clearNewPasswordLine},
        {ui.newCodeConfirmLineEdit, &ChangePinDialog::clearConfirmPasswordLine},
    };
    // The filter signals that a line must be cleared, and the slot does the wipe, with the same
    // code that clearEntries uses.
    for (const auto &[field, slot] : fields) {
        auto *filter = new TextQLineEditFilter(field);
        field->installEventFilter(filter);
        connect(filter, &TextQLineEditFilter::requireLineCleared, this, slot);
    }
    // showEvent comes only after runPinOperation has already called the module, so logging is
    // switched on here as well.
    if (GuiConfig *config = guiConfig())
        config->enableModuleLogging();
    ui.invalidCharsLabel->hide();
    ui.detailsInfoWidget->hide();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // setupUi leaves labelTitle without text, so the window carries the application title until
    // runPinOperation sets one for the mode.
    setWindowTitle(ui.labelTitle->text().isEmpty() ? title() : OVGuiUtils::windowTitleOf(ui.labelTitle->text()));
    adjustTwice();
    if (parent) {
        // move() places the top left corner of the frame, so the frame's rectangle is centred
        // first. A parent 800 wide at x 100 and a dialog frame 400 wide give x 300.
        QRect frame = frameGeometry();
        frame.moveCenter(parent->geometry().center());
        move(frame.topLeft());
    } else {
        OVGuiUtils::centerOnScreen(this);
    }
}

ChangePinDialog::~ChangePinDialog()
{
    // The fields are child widgets, deleted only later by the base class, so they can still be
    // wiped here. The caller has to read currentPin() and newPin() before the dialog goes.
    for (QLineEdit *field : {ui.actualCodeLineEdit, ui.newCodeLineEdit, ui.newCodeConfirmLineEdit})
        wipeSecretEntry(*field);
    // The module stays loaded between runPinOperation and the confirmation; this releases it
    // whether the dialog was accepted or cancelled.
    Pkcs11Utils::instance().unloadDevice();
    setArrowOverrideCursor();
}

// Builds the form in code, with Qt's parent widgets owning what is created. The object names
// matter: the style sheets and connectSlotsByName find the widgets by them.
void ChangePinDialog::setupUi()
{
    setObjectName("ChangePinDialog");
    setWindowIcon(QIcon(":/images/images/app_icon.png"));
    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    // No margins at the sides, so that the title strip and the card strip reach the dialog's
    // edges; the grid and the button row set their own.
    verticalLayout->setContentsMargins(0, 0, 0, 9);

    ui.topWidget = new QWidget(this);
    ui.topWidget->setObjectName("topWidget");
    ui.topWidget->setFixedHeight(64);
    ui.topWidget->setAttribute(Qt::WA_StyledBackground, true);
    ui.topWidget->setStyleSheet(kTopStyle);
    auto *topLayout = new QHBoxLayout(ui.topWidget);
    topLayout->setObjectName("horizontalLayout");
    topLayout->setContentsMargins(12, 8, 12, 8);
    ui.labelIcon = new QLabel(ui.topWidget);
    ui.labelIcon->setObjectName("labelIcon");
    ui.labelIcon->setFixedSize(48, 48);
    ui.labelIcon->setPixmap(QPixmap(":/images/images/card.png"));
    ui.labelIcon->setScaledContents(true);
    topLayout->addWidget(ui.labelIcon);
    ui.labelTitle = new QLabel(ui.topWidget);
    ui.labelTitle->setObjectName("labelTitle");
    ui.labelTitle->setStyleSheet("color: white; font-weight: bold; padding-left: 8px;");
    QFont titleFont = ui.labelTitle->font();
    titleFont.setPointSize(11);
    titleFont.setBold(true);
    ui.labelTitle->setFont(titleFont);
    topLayout->addWidget(ui.labelTitle, 1);
    verticalLayout->addWidget(ui.topWidget);

    auto *grid = new QGridLayout;
    grid->setObjectName("gridLayout");
    grid->setContentsMargins(18, 12, 18, 6);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    const auto rightLabel = [this](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    // Password echo masks the characters on screen, and with it Qt also refuses to copy or cut
    // them; text() still returns what was typed.
    const auto pinField = [this](const char *name) {
        auto *field = new QLineEdit(this);
        field->setObjectName(name);
        field->setEchoMode(QLineEdit::Password);
        field->setMinimumWidth(220);
        return field;
    };
    ui.actualCodeLabel = rightLabel("actualCodeLabel");
    ui.actualCodeLineEdit = pinField("actualCodeLineEdit");
    ui.actualCodelHealthLabel = new QLabel(this);
    ui.actualCodelHealthLabel->setObjectName("actualCodelHealthLabel");
    ui.newCodeLabel = rightLabel("newCodeLabel");
    ui.newCodeLineEdit = pinField("newCodeLineEdit");
    ui.newCodeConfirmLabel = rightLabel("newCodeConfirmLabel");
    ui.newCodeConfirmLineEdit = pinField("newCodeConfirmLineEdit");
    ui.codeLengthLabel = rightLabel("codeLengthLabel");
    ui.codeLengthInfo = new QLabel(this);
    ui.codeLengthInfo->setObjectName("codeLengthInfo");
    ui.invalidCharsLabel = rightLabel("invalidCharsLabel");
    ui.invalidCharsLabel->setFixedHeight(24);
    ui.invalidCharsLabel->setStyleSheet("color: #d9534f;");
    ui.invalidCharsLabel->setWordWrap(false);
    QFont bold = ui.invalidCharsLabel->font();
    bold.setBold(true);
    ui.invalidCharsLabel->setFont(bold);
    grid->addWidget(ui.actualCodeLabel, 0, 0);
    grid->addWidget(ui.actualCodeLineEdit, 0, 1);
    grid->addWidget(ui.actualCodelHealthLabel, 1, 1);
    grid->addWidget(ui.newCodeLabel, 2, 0);
    grid->addWidget(ui.newCodeLineEdit, 2, 1);
    grid->addWidget(ui.newCodeConfirmLabel, 3, 0);
    grid->addWidget(ui.newCodeConfirmLineEdit, 3, 1);
    grid->addWidget(ui.codeLengthLabel, 4, 0);
    grid->addWidget(ui.codeLengthInfo, 4, 1);
    // The message spans both columns. The constructor hides it, and checkPin shows it when a
    // character is not allowed.
    grid->addWidget(ui.invalidCharsLabel, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    verticalLayout->addLayout(grid);

    ui.cardInfoHeader = new QWidget(this);
    ui.cardInfoHeader->setObjectName("cardInfoHeader");
    ui.cardInfoHeader->setFixedHeight(24);
    ui.cardInfoHeader->setAttribute(Qt::WA_StyledBackground, true);
    ui.cardInfoHeader->setStyleSheet(kCardInfoHeaderStyle);
    auto *headerLayout = new QHBoxLayout(ui.cardInfoHeader);
    headerLayout->setObjectName("horizontalLayout_2");
    headerLayout->setContentsMargins(9, 0, 9, 0);
    ui.detailsButton = new QToolButton(ui.cardInfoHeader);
    ui.detailsButton->setObjectName("detailsButton");
    ui.detailsButton->setCheckable(true);
    ui.detailsButton->setAutoExclusive(true);
    ui.detailsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ui.detailsButton->setIconSize(QSize(12, 12));
    // The picture follows the button's checked state, which a click flips, so the slot for the
    // click only has to deal with the panel.
    QIcon arrows;
    arrows.addFile(":/images/images/strzalka-dol.png", QSize(), QIcon::Normal, QIcon::Off);
    arrows.addFile(":/images/images/strzalka-prawo.png", QSize(), QIcon::Normal, QIcon::On);
    ui.detailsButton->setIcon(arrows);
    ui.detailsButton->setAutoRaise(false);
    ui.detailsButton->setStyleSheet("background: transparent; border: none;");
    headerLayout->addWidget(ui.detailsButton);
    headerLayout->addStretch(1);
    verticalLayout->addWidget(ui.cardInfoHeader);

    ui.detailsInfoWidget = new QWidget(this);
    ui.detailsInfoWidget->setObjectName("detailsInfoWidget");
    auto *details = new QGridLayout(ui.detailsInfoWidget);
    details->setObjectName("gridLayout_2");
    details->setContentsMargins(18, 6, 18, 6);
    // The two label pointers are taken by reference, so that the call fills the members of `ui`
    // that runPinOperation later writes to.
    const auto detailRow = [&](int row, QLabel *&name, const char *nameId, QLabel *&value, const char *valueId) {
        name = new QLabel(ui.detailsInfoWidget);
        name->setObjectName(nameId);
        value = new QLabel(ui.detailsInfoWidget);
        value->setObjectName(valueId);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        details->addWidget(name, row, 0);
        details->addWidget(value, row, 1);
    };
    detailRow(0, ui.tokenLabel, "tokenLabel", ui.tokenInfo, "tokenInfo");
    detailRow(1, ui.snLabel, "snLabel", ui.snInfo, "snInfo");
    detailRow(2, ui.readerLabel, "readerLabel", ui.readerInfo, "readerInfo");
    detailRow(3, ui.typeLabel, "typeLabel", ui.typeInfo, "typeInfo");
    ui.readerInfo->setWordWrap(true);
    details->setColumnStretch(1, 1);
    verticalLayout->addWidget(ui.detailsInfoWidget);

    // Close has the reject role in Qt, so pressing it emits rejected() and ends in
    // on_buttonBox_rejected.
    ui.buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Close, this);
    ui.buttonBox->setObjectName("buttonBox");
    ui.buttonBox->setContentsMargins(9, 0, 9, 0);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(9, 0, 9, 0);
    buttons->addWidget(ui.buttonBox);
    verticalLayout->addLayout(buttons);

    retranslateUi();
    // Connects the slots named on_<object>_<signal> to the children of that name, so it has to run
    // after the widgets exist and are named. Renaming detailsButton or buttonBox would cut off its
    // slots with no error from the compiler.
    QMetaObject::connectSlotsByName(this);
}

// Sets the texts that are the same in both modes; runPinOperation sets the others. It also runs on
// a change of language, when the test below keeps the details of a card already found from being
// overwritten.
void ChangePinDialog::retranslateUi()
{
    ui.labelIcon->setText(QString());
    ui.detailsButton->setText(tr("Informacje o karcie"));
    ui.tokenLabel->setText(tr("Token:"));
    ui.snLabel->setText(tr("Numer seryjny:"));
    ui.readerLabel->setText(tr("Czytnik:"));
    ui.typeLabel->setText(tr("Typ karty:"));
    // Placeholders until runPinOperation fills the panel.
    if (tokenLabel.isEmpty() && serialNumber.isEmpty()) {
        for (QLabel *value : {ui.tokenInfo, ui.snInfo, ui.readerInfo, ui.typeInfo})
            value->setText(QStringLiteral("-"));
    }
}

void ChangePinDialog::adjustTwice()
{
    // readerInfo wraps its text, so the height needed can depend on the width that the first call
    // sets; the second call sizes again from there.
    adjustSize();
    adjustSize();
}

void ChangePinDialog::setConfirmEnabled(bool enabled)
{
    // keyPressEvent reads this same state, so switching the button off also blocks confirming with
    // Enter.
    ui.buttonBox->button(QDialogButtonBox::Ok)->setEnabled(enabled);
}

QString ChangePinDialog::currentPin() const
{
    // The whole typed text, not the shortened copy used for the card. When the PUK comes from the
    // server the field is hidden, and the fetched PUK is not put into it.
    return ui.actualCodeLineEdit->text();
}

QString ChangePinDialog::newPin() const
{
    return ui.newCodeLineEdit->text();
}

bool ChangePinDialog::pukFromServer() const
{
    // Depends on members that runPinOperation sets, so the answer counts only after it. An unblock
    // on the IDPrime module with a label containing "Digital" gives false, and the user types the
    // PUK; any other label there gives true.
    return mode == UnblockMode && isIdPrimePath(libraryPath) && !tokenLabel.contains(QLatin1String("Digital"));
}

// Searches the modules for the token, stores its identity, then asks for the PIN's state and
// length limits. `token` is passed by value because the choice made here may replace it. False
// means the user has already seen a message or cancelled, and the dialog must not be run.
bool ChangePinDialog::runPinOperation(int operationMode, TokenDescription token)
{
    using namespace ChangePinRules;
    mode = operationMode;
    const QString separator = QStringLiteral(" :");
    ui.newCodeLabel->setText(QObject::tr("Nowy PIN") + separator);
    ui.newCodeConfirmLabel->setText(QObject::tr("Powtórzenie PIN-u") + separator);
    ui.codeLengthLabel->setText(QObject::tr("Długość PIN-u") + separator);
    QString confirmText;
    if (mode == UnblockMode) {
        ui.labelTitle->setText(QObject::tr("Odblokuj kartę"));
        ui.actualCodeLabel->setText(QObject::tr("Kod PUK") + separator);
        confirmText = QObject::tr("Odblokuj");
    } else {
        ui.labelTitle->setText(QObject::tr("Zmiana PIN-u"));
        ui.actualCodeLabel->setText(QObject::tr("Aktualny PIN") + separator);
        confirmText = QObject::tr("Zmień");
    }
    ui.buttonBox->button(QDialogButtonBox::Ok)->setText(confirmText);
    setWindowTitle(OVGuiUtils::windowTitleOf(ui.labelTitle->text()));
    // Confirming stays off until checkPin has seen an acceptable entry.
    setConfirmEnabled(false);
    ui.buttonBox->button(QDialogButtonBox::Close)->setText(QObject::tr("Anuluj"));
    ui.detailsInfoWidget->hide();
    adjustSize();

    // split() keeps empty parts: "a;;b" gives three entries, the middle one empty. selectToken
    // skips such entries.
    QStringList libraries = guiCtx().externalPkcs11Modules().split(';');
    if (token.label.isEmpty() && !selectToken(libraries, token))
        return false;
    // A token that names its module narrows the search to that one.
    if (!token.libraryPath.isEmpty())
        libraries = QStringList{token.libraryPath};

    Pkcs11Utils &utils = Pkcs11Utils::instance();
    QString foundIn;
    for (const QString &path : libraries) {
        // Modules of neither kind are passed over without a message. It follows that a module
        // found here which is not a Kalvex one is an IDPrime one, which the branches below rely
        // on.
        if (!Pkcs11Utils::findKalvexModule(path) && !isIdPrimePath(path))
            continue;
        const int loaded = utils.loadDevice(path);
        // A failure with one module is shown and the search goes on, since the token may be in the
        // next.
        if (loaded != 0) {
            critical(Pkcs11Utils::errorText(loaded));
            continue;
        }
        int count = 0;
        const int listed = utils.initSlots(count);
        const QString forLibrary = QObject::tr(" Dla biblioteki: ") + path;
        if (listed == 9) {
            information(QObject::tr("Nie znaleziono czytnika.") + forLibrary);
            continue;
        }
        if (listed == 10) {
            information(QObject::tr("Nie znaleziono karty.") + forLibrary);
            continue;
        }
        if (listed == 11) {
            information(QObject::tr("Nie można pobrać informacji o tokenie.") + forLibrary);
            continue;
        }
        // findToken is given the members themselves, so they are set afresh for each module, and a
        // failed try leaves nothing behind for the next.
        tokenLabel = token.label;
        serialNumber = token.serialNumber;
        slotDescription = token.slotDescription;
        model = token.model;
        manufacturer = token.manufacturer;
        const int found = utils.findToken(tokenLabel, serialNumber, slotDescription, model, manufacturer);
        if (found == 0) {
            foundIn = path;
            break;
        }
        if (found == 16) {
            Pkcs11Utils::TokenChoice choice;
            choice.token = token;
            utils.chooseToken(choice);
            token = choice.token;
        }
    }
    if (foundIn.isEmpty()) {
        critical(QObject::tr("Nie znaleziono tokenu."));
        return false;
    }

    libraryPath = foundIn;
    kalvexLibrary = Pkcs11Utils::findKalvexModule(foundIn);
    // Starts from `token` to keep whatever else the description holds, then takes the identity as
    // it stands after findToken.
    TokenDescription found = token;
    found.label = tokenLabel;
    found.serialNumber = serialNumber;
    found.slotDescription = slotDescription;
    found.model = model;
    found.manufacturer = manufacturer;
    found.libraryPath = foundIn;
    utils.selectTokenSlot(found);
    ui.tokenInfo->setText(tokenLabel);
    ui.snInfo->setText(serialNumber);
    ui.readerInfo->setText(slotDescription);
    ui.typeInfo->setText(model);

    // Shows the message for a verdict and returns true when the operation has to stop. Only
    // Proceed returns false; the four other cases break out of the switch to the final return.
    const auto refuse = [](StateVerdict verdict) {
        switch (verdict) {
        case StateVerdict::NotBlocked:
            statusBox(QMessageBox::Information, QObject::tr("PIN użytkownika nie jest zablokowany."));
            break;
        case StateVerdict::Unknown:
            statusBox(QMessageBox::Warning, QObject::tr("Status PIN'u użytkownika jest nieznany."));
            break;
        case StateVerdict::NotInitialised:
            statusBox(QMessageBox::Warning, QObject::tr("PIN użytkownika nie jest zainicjalizowany."));
            break;
        case StateVerdict::Blocked:
            statusBox(QMessageBox::Information, QObject::tr("PIN użytkownika jest zablokowany."));
            break;
        case StateVerdict::Proceed:
            return false;
        }
        return true;
    };

    if (kalvexLibrary) {
        int minimum = 0, maximum = 0, state = 1, tries = 0;
        // The call is also given soLoginUnblock, which on_buttonBox_accepted uses to pick between
        // the two ways of unblocking.
        const int info = utils.getPinInfo(minimum, maximum, state, tries, soLoginUnblock);
        if (info != 0) {
            critical(Pkcs11Utils::errorText(info));
            return false;
        }
        bool notActivated = false, agentAuthenticated = false, quenzelToken = false;
        const int flags = utils.getCardFlags(notActivated, agentAuthenticated, quenzelToken);
        // notActivated is looked at only when the call gave 0.
        if (flags == 0 && notActivated) {
            critical(Pkcs11Utils::errorText(18));
            return false;
        }
        // Results 13 and 17 do not stop the operation. With 13, for example, neither this test nor
        // the one before applies, and the PIN's state is judged next.
        if (flags != 0 && flags != 13 && flags != 17) {
            critical(Pkcs11Utils::errorText(flags));
            return false;
        }
        const auto rulesMode = mode == UnblockMode ? ChangePinRules::Mode::Unblock : ChangePinRules::Mode::Change;
        if (refuse(judgeCardLineState(rulesMode, state)))
            return false;
        // In unblock mode the field above takes the PUK, so the number of PIN tries is not shown
        // beside it.
        if (mode == UnblockMode)
            ui.actualCodelHealthLabel->hide();
        else
            ui.actualCodelHealthLabel->setText(QObject::tr("Pozostała liczba prób: ") + " " + QString::number(tries));
        // checkPin measures entries against these two; until a card is found both are 0.
        minPinLength = minimum;
        maxPinLength = maximum;
    } else {
        int state = 1;
        utils.getPinStatus(state);
        if (refuse(judgeIdPrimeState(state)))
            return false;
        ui.actualCodelHealthLabel->setText(QString());
        // The limits here are constants of ChangePinRules, as this branch does not ask the module
        // for any.
        minPinLength = kIdPrimeMinLength;
        maxPinLength = kIdPrimeMaxLength;
        // The path has passed isIdPrimePath to get here, so this agrees with pukFromServer: the
        // field is hidden exactly when its code will be fetched. The two conditions have to be
        // kept in step.
        if (mode == UnblockMode && !tokenLabel.contains(QLatin1String("Digital"))) {
            ui.actualCodeLabel->hide();
            ui.actualCodeLineEdit->hide();
            adjustSize();
        }
    }
    // Limits of 4 and 8 would read "od 4 do 8 znaków".
    ui.codeLengthInfo->setText(tr("od") + " " + QString::number(minPinLength) + " " + tr("do") + " " +
                               QString::number(maxPinLength) + " " + tr("znaków"));
    return true;
}

bool ChangePinDialog::selectToken(const QStringList &libraries, TokenDescription &token)
{
    // Clears what the caller passed in, so a cancelled choice or an empty list leaves an empty
    // description.
    token = TokenDescription();
    const QString signaturePrefix = QObject::tr("PIN do podpisu") + " ";
    const QString cardPrefix = QObject::tr("PIN do karty") + " ";
    Pkcs11Utils &utils = Pkcs11Utils::instance();
    QList<TokenDescription> tokens;
    for (const QString &path : libraries) {
        // A module that does not load is skipped in silence, so the others can still offer their
        // tokens.
        if (path.isEmpty() || utils.loadDevice(path) != 0)
            continue;
        QList<TokenDescription> listed;
        utils.listTokens(listed, false, false);
        // The prefix tells the user which PIN an entry stands for: a label with "Digital" is shown
        // as the signature PIN, any other of this module as the card PIN. It is for display only
        // and is taken off again below.
        if (path.contains(QLatin1String("IDPrimePKCS11"))) {
            for (TokenDescription &entry : listed)
                entry.label.prepend(entry.label.contains(QLatin1String("Digital")) ? signaturePrefix : cardPrefix);
        }
        tokens += listed;
    }
    // remove_if moves the entries to keep to the front and erase cuts off the rest. This comes
    // before the counting, so one usable token beside a dropped one is taken without asking.
    tokens.erase(std::remove_if(tokens.begin(), tokens.end(),
                                [](const TokenDescription &entry) { return isRemoteTokenModel(entry.model); }),
                 tokens.end());
    if (tokens.isEmpty()) {
        warning(QObject::tr("Nie znaleziono tokenu."));
        return false;
    }
    if (tokens.size() > 1) {
        SelectTokenDialog choice(this);
        choice.setTokens(tokens);
        if (!choice.exec())
            return false;
        token = choice.selectedToken();
    } else {
        token = tokens.front();
    }
    // The search by label needs the card's own text: "PIN do karty ABC" becomes "ABC" again. For a
    // label without a prefix these calls change nothing.
    token.label.remove(signaturePrefix);
    token.label.remove(cardPrefix);
    return true;
}

// Also called when the card refuses a code, so that the new PIN and its repeat stay and only this
// entry has to be typed again.
void ChangePinDialog::clearOldPasswordLine()
{
    wipeSecretEntry(*ui.actualCodeLineEdit);
}

void ChangePinDialog::clearNewPasswordLine()
{
    wipeSecretEntry(*ui.newCodeLineEdit);
}

void ChangePinDialog::clearConfirmPasswordLine()
{
    wipeSecretEntry(*ui.newCodeConfirmLineEdit);
}

// The repeat goes before the new PIN, because a change of the new PIN runs checkPin, which reads
// the length of the repeat.
void ChangePinDialog::clearEntries()
{
    clearConfirmPasswordLine();
    clearNewPasswordLine();
    clearOldPasswordLine();
}

// `text` is that of whichever field changed, so the new PIN and its repeat go through the same
// check. Only the length of the repeat is passed along; whether the two are equal is settled by
// checkFields on confirming.
void ChangePinDialog::checkPin(const QString &text)
{
    // Hidden first, so that the message disappears once the entry has been corrected.
    ui.invalidCharsLabel->hide();
    const ChangePinRules::EntryCheck check = ChangePinRules::checkEntry(
        view(text), std::size_t(ui.newCodeConfirmLineEdit->text().size()), minPinLength, maxPinLength);
    // A forbidden character switches confirming off whatever the length, and the dialog is resized
    // because the message takes up a row.
    if (check.invalidCharacters) {
        ui.invalidCharsLabel->setText(tr("Kod PIN zawiera nieprawidłowe znaki."));
        ui.invalidCharsLabel->show();
        setConfirmEnabled(false);
        adjustSize();
        return;
    }
    setConfirmEnabled(check.confirmEnabled);
}

void ChangePinDialog::on_detailsButton_clicked()
{
    // Turns the panel's own visibility round; the dialog is then resized to the space the layout
    // needs.
    ui.detailsInfoWidget->setVisible(!ui.detailsInfoWidget->isVisible());
    adjustTwice();
}

void ChangePinDialog::on_buttonBox_rejected()
{
    // reject() sets the result and hides the dialog without a close event; close() then delivers
    // one, and closeEvent switches the module logging off.
    reject();
    close();
}

// Reached from the confirm button and from Enter. The steps run from the cheapest to the one the
// card counts: compare the codes, find the card again, check the fields, fetch the PUK if needed,
// and only then send anything. Each refusal leaves the dialog open for another try.
void ChangePinDialog::on_buttonBox_accepted()
{
    using ChangePinRules::Refusal;
    // Both copies are wiped by their destructors on each way out, the early returns included.
    PinCopy current(ui.actualCodeLineEdit->text(), int(ChangePinRules::kPinCut));
    PinCopy fresh(ui.newCodeLineEdit->text(), int(ChangePinRules::kPinCut));
    // Compared before the module is touched, so a new PIN equal to the current one does not use up
    // a try.
    if (ChangePinRules::checkNotSame(view(current.value), view(fresh.value)) == Refusal::SameAsCurrent) {
        clearEntries();
        critical(QObject::tr("Wystąpił błąd!\n") +
                 QObject::tr("Podany PIN jest taki sam jak poprzedni. Proszę wprowadzić inny PIN!"));
        return;
    }

    Pkcs11Utils &utils = Pkcs11Utils::instance();
    // Time has passed since runPinOperation, and the card or the reader may have been taken away,
    // so the module and its slots are gone through again.
    const int loaded = utils.loadDevice(libraryPath);
    if (loaded != 0) {
        critical(Pkcs11Utils::errorText(loaded));
        return;
    }
    int count = 0;
    const int listed = utils.initSlots(count);
    if (listed == 9) {
        warning(QObject::tr("Nie znaleziono czytnika."));
        return;
    }
    if (listed == 10) {
        warning(QObject::tr("Nie znaleziono karty."));
        return;
    }
    if (listed == 11) {
        critical(QObject::tr("Nie można pobrać informacji o tokenie."));
        return;
    }
    // Copies, so that findToken cannot change the stored identity with which the result is
    // compared below.
    QString label = tokenLabel, serial = serialNumber, reader = slotDescription, type = model,
            maker = manufacturer;
    const int found = utils.findToken(label, serial, reader, type, maker);
    if (found != 0) {
        QString text = Pkcs11Utils::errorText(found);
        // For 16 the text gains the advice to leave only the wanted card connected.
        if (found == 16)
            text += mode == UnblockMode
                        ? QObject::tr("\nPozostaw podłączoną jedynie kartę, którą chcesz odblokować.")
                        : QObject::tr("\nPozostaw podłączoną jedynie kartę, dla której chcesz przeprowadzić zmianę "
                                      "kodu PIN.");
        critical(text);
        return;
    }
    // Guards against sending the codes to another card. Label, serial number and reader all have
    // to match, so the same card in a different reader is refused too.
    if (label != tokenLabel || serial != serialNumber || reader != slotDescription) {
        const QString colon = QStringLiteral(": ");
        warning(QObject::tr("Nie znaleziono oczekiwanej karty!") + "\n\n" + QObject::tr("Nazwa tokenu") + colon +
                tokenLabel + "\n" + QObject::tr("Numer seryjny karty") + colon + serialNumber + "\n" +
                QObject::tr("Czytnik") + colon + slotDescription + "\n" + QObject::tr("Typ karty") + colon + model +
                "\n");
        return;
    }

    const bool serverPuk = pukFromServer();
    // checkFields sees the full text of the fields, not the shortened copies, and is told when the
    // PUK will come from the server, as its field is then hidden. The temporary strings live until
    // the switch has its value.
    switch (ChangePinRules::checkFields(serverPuk, view(ui.actualCodeLineEdit->text()),
                                        view(ui.newCodeLineEdit->text()), view(ui.newCodeConfirmLineEdit->text()))) {
    case Refusal::MissingField:
        warning(QObject::tr("Nie wszystkie wymagane pola zostały uzupełnione."));
        clearEntries();
        setConfirmEnabled(false);
        return;
    case Refusal::RepeatMismatch:
        warning(QObject::tr("Niepoprawnie powtórzone hasło."));
        clearEntries();
        setConfirmEnabled(false);
        return;
    default:
        break;
    }
    // Fetched only after the fields have passed, so a mistyped repeat causes no request. On
    // failure whatever `puk` holds is discarded; on success replace() takes it over and empties
    // it.
    if (serverPuk) {
        QString puk;
        if (!fetchPukFromServer(puk)) {
            discardSecret(puk);
            setArrowOverrideCursor();
            return;
        }
        current.replace(puk);
    }

    int result = 0;
    QString success;
    // `current` holds the PUK here, typed or fetched, and the current PIN in the other branch.
    if (mode == UnblockMode) {
        result = soLoginUnblock ? utils.unblockPinWithPukLogin(current.value, fresh.value)
                                : utils.unblockBlockedPin(current.value, fresh.value);
        success = QObject::tr("Karta odblokowana.");
    } else {
        result = utils.changePin(current.value, fresh.value);
        success = QObject::tr("PIN zmieniony.");
    }
    if (result == 0) {
        // accept() and close() hide the dialog but do not empty the fields, so the caller can
        // still read the codes.
        information(success);
        accept();
        close();
        return;
    }
    if (result == 3) {
        // The refused code goes, so that the next one is not typed after it.
        clearOldPasswordLine();
        ui.actualCodeLineEdit->setFocus();
    }
    if (result == 3 && mode == UnblockMode) {
        warning(QObject::tr("Nieprawidłowy kod PUK."));
        return;
    }
    if (result == 3) {
        // Only a change of PIN gets this far, as an unblock returned above. The tries are asked
        // for again because the refusal may have altered them. The local soLogin keeps the
        // dialog's own setting unchanged.
        int minimum = 0, maximum = 0, state = 1, tries = 0;
        bool soLogin = false;
        const int info = utils.getPinInfo(minimum, maximum, state, tries, soLogin);
        QString line;
        switch (ChangePinRules::triesLine(info, state, tries)) {
        case ChangePinRules::TriesLine::Unknown:
            line = QObject::tr("Stan PIN'u nieznany.");
            break;
        case ChangePinRules::TriesLine::Blocked:
            line = QObject::tr("PIN zablokowany.");
            break;
        case ChangePinRules::TriesLine::TriesLeft:
            line = QObject::tr("Pozostała liczba prób: ") + QString::number(tries);
            break;
        }
        // The label and the message show the same line; with 2 tries left both say "Pozostała
        // liczba prób: 2".
        ui.actualCodelHealthLabel->setText(line);
        warning(Pkcs11Utils::errorText(3) + "\n" + line);
        return;
    }
    // For other errors the entries stay as typed, and the dialog stays open.
    critical(QObject::tr("Wystąpił błąd!\n") + Pkcs11Utils::errorText(result));
}

// Returns true only with a PUK that is not empty. The caller owns `puk` and has to discard it in
// both cases.
bool ChangePinDialog::fetchPukFromServer(QString &puk)
{
    auto wait = std::make_unique<PleaseWaitDialog>(nullptr);
    ORVctx *engine = guiCtx().coreCtx;
    int keptOption = 0;
    // Read before the service object exists, so the value put back later is the one from before
    // its calls.
    orvGetOption(engine, CardServiceManager::kSkipCertificateChecksOption, &keptOption);
    // Can be run twice: after the first call `wait` is null and only the cursor is set. That
    // happens when getAdminPin throws, since the wait has ended by then and the handler ends it
    // again.
    const auto endWait = [&wait] {
        if (wait) {
            wait->hide();
            wait.reset();
        }
        setArrowOverrideCursor();
    };
    try {
        auto service = std::make_unique<CardServiceManager>();
        if (!service->checkAdminPinAvailable(libraryPath, serialNumber)) {
            endWait();
            warning(QObject::tr("Nie udało się pobrać z serwera PUK'u do karty."));
            clearEntries();
            setConfirmEnabled(false);
            return false;
        }
        endWait();
        puk = service->getAdminPin(libraryPath, tokenLabel, serialNumber);
        orvSetOption(engine, CardServiceManager::kSkipCertificateChecksOption, keptOption);
        orvLogoutDevice(engine);
        return !puk.isEmpty();
    } catch (const std::exception &error) {
        // The option is put back before the message, which blocks until the user closes it.
        // Exceptions not derived from std::exception are not caught here.
        orvSetOption(engine, CardServiceManager::kSkipCertificateChecksOption, keptOption);
        endWait();
        warning(QString::fromUtf8(error.what()));
        clearEntries();
        setConfirmEnabled(false);
        return false;
    }
}

// QLineEdit passes Enter on, so it arrives here from the fields and confirms only while the button
// is enabled. QDialog's own handler is not called, so its reject on Escape does not happen.
void ChangePinDialog::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && ui.buttonBox->button(QDialogButtonBox::Ok)->isEnabled())
        on_buttonBox_accepted();
    else
        event->ignore();
}

// Qt sends LanguageChange when a translator is installed or removed; the base class still gets the
// event afterwards.
void ChangePinDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void ChangePinDialog::showEvent(QShowEvent *event)
{
    // Runs on each showing, so logging comes back on if the dialog is shown again after a close.
    if (GuiConfig *config = guiConfig())
        config->enableModuleLogging();
    QDialog::showEvent(event);
}

void ChangePinDialog::closeEvent(QCloseEvent *event)
{
    // Hiding the dialog does not lead here, which is why the button slots call close() after
    // accept() or reject().
    if (GuiConfig *config = guiConfig())
        config->disableModuleLogging();
    QDialog::closeEvent(event);
}
