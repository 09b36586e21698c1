/*
 * Asks for the PIN of a card that was already activated and, while the advanced options are
 * ticked, for a signature PIN. Dalej, Return and Enter lead to nextButtonClicked(), which lets
 * cardActivatedNext() decide from the state of the entries what to store and whether to close.
 * Typed PINs thus live in two places, the entries and the members; cardPin() and signPin() read
 * only the members, so they give a typed PIN only after that step has stored it.
 */
#include "src/recert/windows/cardactivateddialog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

#include "src/qtgui/secretentry.h"
#include "src/qtgui/secretwipe.h"
#include "src/recert/windows/newcardpinmodels.h"
#include "src/recert/windows/recertdialogstyle.h"

CardActivatedDialog::CardActivatedDialog(bool showAdvancedOptions, QWidget *parent) : QDialog(parent) {
    buildForm();
    // With the box hidden, advancedOptions_ stays 0 and the signature PIN entry cannot be brought
    // up.
    if (!showAdvancedOptions) findChild<QCheckBox *>(QStringLiteral("advancedOptionsCheckBox"))->hide();
    findChild<QLabel *>(QStringLiteral("signPinLabel"))->hide();
    findChild<QLineEdit *>(QStringLiteral("signPinLineEdit"))->hide();
    // Runs after the hiding, so the size fits only the visible widgets; the centring below comes
    // last because it depends on the final size.
    refitToContents(*this);
    // Replaces the top override cursor instead of pushing another, so the restore calls of whoever
    // set it still balance.
    if (QGuiApplication::overrideCursor()) QGuiApplication::changeOverrideCursor(Qt::ArrowCursor);
    centreOverParent(*this, parent);
}

CardActivatedDialog::~CardActivatedDialog() {
    // Both copies of each PIN are wiped: the one in the entry and the one stored by
    // nextButtonClicked().
    wipeSecretEntry(*findChild<QLineEdit *>(QStringLiteral("cardPinLineEdit")));
    wipeSecretEntry(*findChild<QLineEdit *>(QStringLiteral("signPinLineEdit")));
    wipeSecret(cardPin_);
    wipeSecret(signPin_);
}

void CardActivatedDialog::buildForm() {
    setObjectName(QStringLiteral("CardActivatedDialog"));
    prepareRecertDialog(*this, RecertGradient::Vertical);
    resize(819, 634);
    setModal(true);
    setSizeGripEnabled(false);

    auto *info = new QLabel(tr("Twoja nowa karta została aktywowana już wcześniej, w tym posiada nadane już kody PIN, "
                               "PUK. Jeśli to Ty nadałeś kody PIN, PUK (przy wcześniejszym uruchomieniu programu), "
                               "wprowadź poniżej kod PIN do karty i wciśnij „Dalej\""),
                            this);
    info->setObjectName(QStringLiteral("infoLabel"));
    info->setFont(recertFont(12, true));
    info->setWordWrap(true);
    auto *info2 = new QLabel(tr("Jeśli jednak to nie Ty nadałeś kody PIN, PUK do tej karty, NIE może być ona użyta do "
                                "odnowienia certyfikatu (bo inna osoba miała możliwość wykonania podpisu tą kartą). W "
                                "takim przypadku zakończ program i skontaktuj się z infolinią Dalmoro."),
                             this);
    info2->setObjectName(QStringLiteral("infoLabel2"));
    info2->setFont(recertFont(10, true));
    info2->setWordWrap(true);
    auto *cardLabel = new QLabel(tr("Podaj kod PIN do nowej karty:"), this);
    cardLabel->setObjectName(QStringLiteral("cardPinLabel"));
    auto *cardPin = new QLineEdit(this);
    cardPin->setObjectName(QStringLiteral("cardPinLineEdit"));
    cardPin->setEchoMode(QLineEdit::Password);
    cardPin->setFont(recertFont(12, false));
    auto *signLabel = new QLabel(tr("Podaj kod PIN do podpisu na nowej karcie"), this);
    signLabel->setObjectName(QStringLiteral("signPinLabel"));
    auto *signPin = new QLineEdit(this);
    signPin->setObjectName(QStringLiteral("signPinLineEdit"));
    signPin->setEchoMode(QLineEdit::Password);
    signPin->setFont(recertFont(12, false));
    auto *advanced = new QCheckBox(tr("Opcje zaawansowane"), this);
    advanced->setObjectName(QStringLiteral("advancedOptionsCheckBox"));
    QPalette palette = advanced->palette();
    // Active and inactive are set alike, so the caption stays white when the window loses the
    // focus.
    palette.setColor(QPalette::Active, QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::gray);
    advanced->setPalette(palette);
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setFont(recertFont(12, true));
        b->setMinimumSize(267, 50);
        return b;
    };
    QToolButton *end = button("endButton", tr("Zakończ program"));
    QToolButton *next = button("nextButton", tr("Dalej"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(end);
    buttons->addStretch(1);
    buttons->addWidget(next);
    auto *layout = new QVBoxLayout(this);
    // The list type is spelled out because the pointers have different types; its order is the
    // order on screen.
    for (QWidget *widget : std::initializer_list<QWidget *>{info, info2, cardLabel, cardPin, signLabel, signPin, advanced})
        layout->addWidget(widget);
    layout->addLayout(buttons);

    connect(advanced, &QCheckBox::stateChanged, this, &CardActivatedDialog::advancedOptionsCheckBoxClicked);
    connect(next, &QToolButton::clicked, this, &CardActivatedDialog::nextButtonClicked);
    // Here reject() is QDialog's own, so ending asks no question.
    connect(end, &QToolButton::clicked, this, &CardActivatedDialog::reject);
}

void CardActivatedDialog::advancedOptionsCheckBoxClicked(int state) {
    // Qt passes 0 for unticked and 2 for ticked. Unticking hides the entry but leaves its text, so
    // nextButtonClicked() hands this state to cardActivatedNext() along with whether the text is
    // empty.
    advancedOptions_ = state;
    findChild<QLabel *>(QStringLiteral("signPinLabel"))->setVisible(state != 0);
    findChild<QLineEdit *>(QStringLiteral("signPinLineEdit"))->setVisible(state != 0);
}

void CardActivatedDialog::nextButtonClicked() {
    const QLineEdit *card = findChild<QLineEdit *>(QStringLiteral("cardPinLineEdit"));
    const QLineEdit *sign = findChild<QLineEdit *>(QStringLiteral("signPinLineEdit"));
    const CardActivatedStep step =
        cardActivatedNext(card->text().isEmpty(), advancedOptions_ != 0, sign->text().isEmpty());
    // The old value is wiped first, since a plain assignment would release its buffer with the PIN
    // still in it. The store flags are separate from accept, so a PIN can be stored while the
    // dialog stays open, and a later press replaces it.
    if (step.storeCardPin) {
        wipeSecret(cardPin_);
        cardPin_ = separateSecretCopy(card->text());
    }
    if (step.storeSignPin) {
        wipeSecret(signPin_);
        signPin_ = separateSecretCopy(sign->text());
    }
    if (step.accept) accept();
}

QString CardActivatedDialog::cardPin() const { return separateSecretCopy(cardPin_); }

QString CardActivatedDialog::signPin() const { return separateSecretCopy(signPin_); }

void CardActivatedDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) nextButtonClicked();
    // Every other key is swallowed: Escape does not close the dialog.
}
