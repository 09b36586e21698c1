/*
 * Asks for a short PIN in a modal dialog and hands it to the caller as a trimmed copy. One flag,
 * seal, picks the texts and the picture. The form is first filled with the signature texts and
 * applyModeTexts then overwrites them, an order that a language change repeats. Blank input is
 * refused twice, by the disabled submit button and again by pin_accepted. runCloudPinPrompt wraps
 * the whole life of the dialog: it empties the caller's string, runs the dialog, copies the entry
 * on acceptance and lets the destructor wipe the field.
 */
#include "src/qtgui/cloudpindialog.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "src/qtgui/guitables.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/remotedialogstyle.h"
#include "src/qtgui/secretentry.h"
#include "src/qtgui/secretwipe.h"

namespace {
// The limit applies to what is typed, before trimming, so blanks at the ends use up places: an
// entry of one blank, 1234 and one blank takes six of the eight and comes back as four characters.
constexpr int kMaxPinLength = 8;
constexpr char kZVeraPicture[] = ":/images/images/ic_phone_zvera_pin.svg";
constexpr char kKLomaPicture[] = ":/images/images/ic_phone_kloma_pin.svg";
}  // namespace

CloudPinDialog::CloudPinDialog(QWidget *parent, bool seal) : QDialog(parent), seal(seal)
{
    // The order matters: applyModeTexts and showPhonePicture work on widgets that buildForm
    // creates, and both replace something that it has put there.
    buildForm();
    applyModeTexts();
    showPhonePicture();
    versionLabel->setText(remoteDialogVersionText());
    // Pushes an arrow over a cursor the application may have set, such as a busy one, so that the
    // dialog does not show it. The destructor pops this entry, and the two calls must stay paired.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    connect(submitButton, &QPushButton::clicked, this, &CloudPinDialog::pin_accepted);
    connect(cancelButton, &QPushButton::clicked, this, &CloudPinDialog::pin_rejected);
    // Three blanks leave the button disabled, because the test is on the trimmed text.
    connect(inputPin, &QLineEdit::textChanged, this,
            [this](const QString &text) { submitButton->setEnabled(!text.trimmed().isEmpty()); });
    // textChanged is not emitted for the field's initial empty text, so the starting state has to
    // be set by hand.
    submitButton->setEnabled(false);

    if (parent) {
        const QRect area = parent->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

CloudPinDialog::~CloudPinDialog()
{
    // The field is a child widget and is deleted by the base class after this body, so it still
    // exists here. The wipe covers accepted and rejected dialogs alike.
    wipeSecretEntry(*inputPin);
    QApplication::restoreOverrideCursor();
}

void CloudPinDialog::buildForm()
{
    setObjectName("CloudPinDialog");
    resize(580, 363);
    setModal(true);
    setStyleSheet(remoteDialogStyleSheet());
    setWindowIcon(QIcon(":/images/images/app_icon.png"));

    auto *gridLayout = new QGridLayout(this);
    gridLayout->setObjectName("gridLayout");
    gridLayout->setContentsMargins(0, 0, 0, 0);

    auto *contentLayout = new QHBoxLayout;
    contentLayout->setObjectName("contentLayout");
    contentLayout->setSpacing(30);
    contentLayout->setContentsMargins(40, 32, 30, 28);
    phoneImageLabel = new QLabel(this);
    phoneImageLabel->setObjectName("phoneImageLabel");
    phoneImageLabel->setMinimumSize(84, 148);
    phoneImageLabel->setMaximumSize(84, 148);
    phoneImageLabel->setPixmap(QPixmap(kZVeraPicture));
    phoneImageLabel->setScaledContents(false);
    phoneImageLabel->setAlignment(Qt::AlignCenter);
    contentLayout->addWidget(phoneImageLabel);

    auto *rightLayout = new QVBoxLayout;
    rightLayout->setObjectName("rightLayout");
    rightLayout->setSpacing(14);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    titleLabel = new QLabel(this);
    titleLabel->setObjectName("titleLabel");
    rightLayout->addWidget(titleLabel);
    subtitleLabel = new QLabel(this);
    subtitleLabel->setObjectName("subtitleLabel");
    subtitleLabel->setWordWrap(true);
    rightLayout->addWidget(subtitleLabel);

    auto *formLayout = new QVBoxLayout;
    formLayout->setObjectName("formLayout");
    formLayout->setSpacing(16);
    formLayout->setContentsMargins(22, 20, 22, 20);
    auto *pinFieldLayout = new QVBoxLayout;
    pinFieldLayout->setObjectName("pinFieldLayout");
    pinFieldLayout->setSpacing(8);
    fieldLabel = new QLabel(this);
    fieldLabel->setObjectName("fieldLabel");
    pinFieldLayout->addWidget(fieldLabel);
    inputPin = new QLineEdit(this);
    inputPin->setObjectName("inputPin");
    inputPin->setMaxLength(kMaxPinLength);
    inputPin->setEchoMode(QLineEdit::Password);
    inputPin->setPlaceholderText(QString::fromUtf8("••••••"));
    pinFieldLayout->addWidget(inputPin);
    formLayout->addLayout(pinFieldLayout);
    formLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto *actionsLayout = new QHBoxLayout;
    actionsLayout->setObjectName("actionsLayout");
    actionsLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    submitButton = new QPushButton(this);
    submitButton->setObjectName("submitButton");
    submitButton->setMinimumSize(120, 40);
    submitButton->setMaximumSize(100, 38);
    submitButton->setCursor(Qt::PointingHandCursor);
    // As the default button it also answers the Enter key, but not while it is disabled.
    submitButton->setDefault(true);
    actionsLayout->addWidget(submitButton);
    cancelButton = new QPushButton(this);
    cancelButton->setObjectName("cancelButton");
    cancelButton->setMinimumSize(120, 38);
    cancelButton->setMaximumSize(100, 38);
    cancelButton->setCursor(Qt::PointingHandCursor);
    actionsLayout->addWidget(cancelButton);
    formLayout->addLayout(actionsLayout);
    rightLayout->addLayout(formLayout);
    contentLayout->addLayout(rightLayout);
    gridLayout->addLayout(contentLayout, 0, 0);

    auto *line = new QFrame(this);
    line->setObjectName("line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setMaximumHeight(2);
    gridLayout->addWidget(line, 1, 0);

    auto *versionLayout = new QHBoxLayout;
    versionLayout->setObjectName("versionLayout");
    versionLayout->setContentsMargins(28, 0, 28, 15);
    versionLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    versionLabel = new QLabel(this);
    versionLabel->setObjectName("versionLabel");
    versionLayout->addWidget(versionLabel);
    gridLayout->addLayout(versionLayout, 2, 0);

    setTabOrder(inputPin, submitButton);
    setTabOrder(submitButton, cancelButton);
    // Submitting goes through pin_accepted only, which refuses a blank entry.
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it writes to labels and buttons that must all have been created.
    retranslateForm();
}

// Sets the signature texts whatever the mode is, so each call has to be followed by
// applyModeTexts; otherwise a seal dialog would ask for the signature PIN. The button texts are
// set here alone, being the same in both modes.
void CloudPinDialog::retranslateForm()
{
    setWindowTitle(tr("Dalmoro - Wprowadź PIN podpisu"));
    titleLabel->setText(tr("Wprowadź PIN podpisu"));
    subtitleLabel->setText(tr("Odczytaj PIN podpisu z aplikacji zVera na swoim telefonie i wprowadź go poniżej."));
    fieldLabel->setText(tr("PIN podpisu "));
    submitButton->setText(tr("Zatwierdź"));
    cancelButton->setText(tr("Anuluj"));
}

void CloudPinDialog::applyModeTexts()
{
    if (seal) {
        titleLabel->setText(tr("Wprowadź PIN pieczęci"));
        // The label keeps its default automatic text format, which recognises the bold tag as rich
        // text.
        subtitleLabel->setText(
            tr("Odczytaj PIN pieczęci z aplikacji <b>kLoma</b> na swoim telefonie i wprowadź go poniżej."));
        fieldLabel->setText(tr("PIN pieczęci"));
    } else {
        titleLabel->setText(tr("Wprowadź PIN podpisu"));
        subtitleLabel->setText(
            tr("Odczytaj PIN podpisu z aplikacji <b>zVera</b> na swoim telefonie i wprowadź go poniżej."));
        fieldLabel->setText(tr("PIN podpisu"));
    }
    // The window title is derived from the heading, so this has to follow both branches. It
    // replaces the fixed title from retranslateForm.
    setWindowTitle(OVGuiUtils::windowTitleOf(titleLabel->text()));
}

void CloudPinDialog::showPhonePicture()
{
    // The size hint comes from the picture that buildForm has put into the label, so a pixmap must
    // be there before this runs. The hint replaces the earlier maximum of 84 by 148 and is also
    // the size asked for below, for the seal picture too.
    phoneImageLabel->setMaximumSize(phoneImageLabel->sizeHint());
    phoneImageLabel->setScaledContents(false);
    const QIcon icon(QString::fromLatin1(seal ? kKLomaPicture : kZVeraPicture));
    phoneImageLabel->setPixmap(icon.pixmap(phoneImageLabel->sizeHint(), QIcon::Normal, QIcon::Off));
}

// The destructor wipes the field and not this copy, so whoever receives the copy has to clear it.
QString CloudPinDialog::pin() const
{
    return trimmedSecretCopy(*inputPin);
}

void CloudPinDialog::pin_accepted()
{
    // The slot is public and can be called without the button, so it checks for itself. On a blank
    // entry nothing happens and the dialog stays open.
    if (!secretEntryIsBlank(*inputPin))
        accept();
}

void CloudPinDialog::pin_rejected()
{
    reject();
}

void CloudPinDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Both calls are needed, in this order: the first translates the shared texts, the second puts
    // back those of the mode. The typed PIN is not touched.
    if (event->type() == QEvent::LanguageChange) {
        retranslateForm();
        applyModeTexts();
    }
}

int runCloudPinPrompt(bool seal, QString &pin)
{
    // Emptied before the dialog opens, so a PIN from an earlier prompt cannot survive a cancel.
    discardSecret(pin);
    CloudPinDialog dialog(nullptr, seal);
    const int code = dialog.exec();
    // The entry must be read while the dialog still exists, as its destructor wipes the field when
    // the function returns. Without a parent the dialog skips its own centring.
    if (code == QDialog::Accepted)
        pin = dialog.pin();
    return code;
}
