/*
 * Builds the prompt's widgets by hand and then fills in heading, message and possibly the window
 * title from the kind of secret and the wording asked for. The form has to exist before any text
 * is set, and the kind's texts overwrite the placeholders of `retranslateForm`; a language change
 * repeats these two steps. OK leads to `pin_accepted`, which closes the dialog only for an entry
 * that isn't blank. The caller reads the entry with `pin` while the dialog still exists, since the
 * destructor wipes the field.
 */
#include "src/qtgui/pindialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "src/qtgui/guitables.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/secretkind.h"
#include "src/qtgui/secretentry.h"

namespace {

const char kHeaderStyle[] =
    "QLabel{\nbackground-color: white;\nborder: 0px;\nborder-bottom: 3px solid QLinearGradient( x1: 0, y1: 0, "
    "x2: 0, y2: 1,stop: 0 #777777,  stop: 0.7 #bbbbbb, stop: 0.7 #ffffff, stop: 1 #ffffff);\ncolor: #222222;\n}";

// Untranslated source strings for one kind; both pointers are null for a kind that has no texts.
struct KindTexts {
    const char *heading;
    const char *prompt;
};

// The texts stay Polish here; the dialog translates them when it shows them.
KindTexts kindTexts(int kind, bool pinWording)
{
    switch (kind) {
    case SigningKey:
        // The context "PinDialog" has to match the class whose `tr` looks the string up later, or
        // no translation is found. Only this kind heeds `pinWording`; the others have fixed
        // wording.
        return pinWording ? KindTexts{QT_TRANSLATE_NOOP("PinDialog", "Wprowadzanie PIN-u"),
                                      QT_TRANSLATE_NOOP("PinDialog", "Podaj PIN chroniący klucz do podpisywania")}
                          : KindTexts{QT_TRANSLATE_NOOP("PinDialog", "Wprowadzanie hasła"),
                                      QT_TRANSLATE_NOOP("PinDialog", "Podaj hasło chroniące klucz do podpisywania")};
    case DecryptionKey:
        return {QT_TRANSLATE_NOOP("PinDialog", "Wprowadzanie hasła"),
                QT_TRANSLATE_NOOP("PinDialog", "Podaj hasło chroniące klucz do szyfrowania")};
    case TrustedListStore:
        return {QT_TRANSLATE_NOOP("PinDialog", "Wprowadzanie hasła"),
                QT_TRANSLATE_NOOP("PinDialog", "Podaj hasło chroniące nośnik punktów zaufania")};
    case AdditionalSigningPin:
        return {QT_TRANSLATE_NOOP("PinDialog", "Wprowadzanie PIN-u"),
                QT_TRANSLATE_NOOP("PinDialog", "Podaj dodatkowy PIN chroniący klucz do podpisywania")};
    case CardPin1:
        return {QT_TRANSLATE_NOOP("PinDialog", "Wprowadzanie PIN-u"),
                QT_TRANSLATE_NOOP("PinDialog",
                                  "Podaj PIN#1 (PIN do karty). Jest on taki sam jak PIN do podpisu jeżeli podczas "
                                  "aktywacji karty użyto ustawień domyślnych.")};
    case SealPassword:
        return {QT_TRANSLATE_NOOP("PinDialog", "Wprowadzanie hasła do pieczęci"),
                QT_TRANSLATE_NOOP("PinDialog", "Podaj hasło do pieczęci.")};
    default:
        // An unknown kind leaves both labels empty and the window title as the caller gave it.
        return {nullptr, nullptr};
    }
}

}  // namespace

PinDialog::PinDialog(int kind, QWidget *parent, bool pinWording, const QString &title)
    : QDialog(parent), kind(kind), pinWording(pinWording)
{
    buildForm();
    // Stored before `applyKindTexts` runs, which compares it to decide whether the heading may
    // replace the window title.
    ownTitle = title;
    setWindowTitle(title);
    // Takes the "?" button off the title bar. Changing window flags hides a visible window, so
    // this belongs before the dialog is shown.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    applyKindTexts();
    buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Anuluj"));
    // Goes through the dialog's own slot instead of straight to accept(), so that a blank entry
    // can keep the dialog open.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &PinDialog::pin_accepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &PinDialog::pin_rejected);
    if (parent) {
        const QRect area = parent->geometry();
        // Centres the dialog using the fixed 450 x 215 from `buildForm`: over a parent at x 100
        // with width 1000, x becomes 100 + (1000 - 450) / 2 = 375. Without a parent the position
        // is left to Qt.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // Override cursors form an application-wide stack. The arrow covers a wait cursor set earlier,
    // and the destructor has to pop exactly this one entry to bring that cursor back.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
}

PinDialog::~PinDialog()
{
    // The line edit is a child widget, deleted by the base class only after this body, so it is
    // still alive to be wiped here.
    wipeSecretEntry(*passwordLineEdit);
    QApplication::restoreOverrideCursor();
}

void PinDialog::buildForm()
{
    setObjectName("PinDialog");
    setFixedSize(450, 215);
    setWindowIcon(QIcon(":/images/images/app_icon.png"));
    setSizeGripEnabled(false);

    auto *verticalLayout2 = new QVBoxLayout(this);
    verticalLayout2->setObjectName("verticalLayout_2");

    header = OVGuiUtils::whiteHeaderBand(this, QStringLiteral("widget"), 56);
    header->setStyleSheet(kHeaderStyle);
    auto *horizontalLayout = new QHBoxLayout(header);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(0);
    labelTitle = new QLabel(header);
    labelTitle->setObjectName("labelTitle");
    QFont titleFont = labelTitle->font();
    titleFont.setPointSize(10);
    titleFont.setBold(true);
    titleFont.setWeight(75);
    labelTitle->setFont(titleFont);
    labelTitle->setStyleSheet("font-weight: bold;\npadding-left:10px;");
    labelTitle->setScaledContents(true);
    horizontalLayout->addWidget(labelTitle);
    verticalLayout2->addWidget(header);

    auto *horizontalLayout2 = new QHBoxLayout;
    horizontalLayout2->setObjectName("horizontalLayout_2");
    horizontalLayout2->setContentsMargins(0, 0, 9, 0);
    labelIcon = new QLabel(this);
    labelIcon->setObjectName("labelIcon");
    labelIcon->setFixedSize(110, 120);
    labelIcon->setPixmap(QPixmap(":/images/images/szyfr.png"));
    labelIcon->setScaledContents(true);
    labelIcon->setStyleSheet("padding-bottom:4px; \npadding-top:4px;\npadding-right:8px;\npadding-left:0px;");
    horizontalLayout2->addWidget(labelIcon);

    auto *verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName("verticalLayout");
    labelMessage = new QLabel(this);
    labelMessage->setObjectName("labelMessage");
    labelMessage->setMinimumWidth(150);
    labelMessage->setSizeIncrement(10, 0);
    labelMessage->setWordWrap(true);
    verticalLayout->addWidget(labelMessage);
    passwordLineEdit = new QLineEdit(this);
    passwordLineEdit->setObjectName("passwordLineEdit");
    passwordLineEdit->setEchoMode(QLineEdit::Password);
    verticalLayout->addWidget(passwordLineEdit);
    // The expanding spacer takes up the spare height and keeps the buttons at the bottom, whatever
    // the length of the message.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName("buttonBox");
    verticalLayout->addWidget(buttonBox);
    horizontalLayout2->addLayout(verticalLayout);
    verticalLayout2->addLayout(horizontalLayout2);

    retranslateForm();
}

void PinDialog::retranslateForm()
{
    // Placeholders only: both the constructor and `changeEvent` run `applyKindTexts` afterwards.
    labelTitle->setText(tr("Wprowadź PIN"));
    labelIcon->setText(QString());
    labelMessage->setText(tr("TextLabel"));
}

void PinDialog::applyKindTexts()
{
    // The title test below looks at `ownTitle`, not at windowTitle(), which may already hold a
    // heading from an earlier call. That way the title is translated again after a language
    // change, while a caller's own title stays.
    const KindTexts texts = kindTexts(kind, pinWording);
    labelTitle->setText(texts.heading ? tr(texts.heading) : QString());
    labelMessage->setText(texts.prompt ? tr(texts.prompt) : QString());
    // Titled by what it asks for, unless the caller named the window.
    if (texts.heading && (ownTitle.isEmpty() || ownTitle == QString::fromUtf8(kApplicationTitle)))
        setWindowTitle(OVGuiUtils::windowTitleOf(labelTitle->text()));
}

QString PinDialog::pin() const
{
    return trimmedSecretCopy(*passwordLineEdit);
}

void PinDialog::pin_accepted()
{
    // A blank entry is ignored without a message: the dialog stays open and the user can go on
    // typing.
    if (!secretEntryIsBlank(*passwordLineEdit))
        accept();
}

void PinDialog::pin_rejected()
{
    reject();
}

void PinDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The order matters, since `retranslateForm` resets heading and message to placeholders.
        retranslateForm();
        applyKindTexts();
    }
}
