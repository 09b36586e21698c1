/*
 * Lets the user set the codes of a new card in a modal form built in code. Widgets are not kept as
 * members but looked up by object name, so the names given in buildForm() tie the rest of the
 * class together. prepare() has to run before the dialog is shown: it loads the limits and decides
 * whether the second PIN counts. From then on each text change goes through a small slot into
 * checkGroup(), which refreshes one validity flag, its picture and the Dalej button. The caller
 * reads the codes after exec() and before the dialog is destroyed.
 */
#include "src/recert/windows/activatekalvexpindialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "src/activator/activationmodel.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/secretentry.h"
#include "src/recert/windows/recertdialogstyle.h"

namespace {

// The entries the destructor wipes. A new secret entry has to be listed here as well, under
// exactly the name it gets in buildForm(), because the destructor dereferences the lookup result.
const char *const kSecretEdits[] = {"pinLineEdit", "pinConfirmLineEdit", "pinLineEdit2",
                                    "pinConfirmLineEdit2", "pukLineEdit", "pukConfirmLineEdit"};

}  // namespace

ActivateKalvexPinDialog::ActivateKalvexPinDialog(QWidget *parent) : QDialog(parent), parent_(parent) {
    buildForm();
    validPicture_ = QPixmap(QStringLiteral(":/images/images/done.png"))
                        .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    notValidPicture_ = QPixmap(QStringLiteral(":/images/images/close.png"))
                           .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // No check slot runs before a text changes, so the initial state, not valid and Dalej
    // disabled, is set by hand.
    for (const char *name : {"pinInputStatusLabel", "pinInputStatusLabel2", "pukInputStatusLabel"})
        findChild<QLabel *>(QLatin1String(name))->setPixmap(notValidPicture_);
    findChild<QToolButton *>(QStringLiteral("nextButton"))->setEnabled(false);
    centreOverParent(*this, parent);
}

// The entries are child widgets that Qt deletes only after this body, so they can still be found
// and wiped here.
ActivateKalvexPinDialog::~ActivateKalvexPinDialog() {
    for (const char *name : kSecretEdits) wipeSecretEntry(*edit(name));
}

QLineEdit *ActivateKalvexPinDialog::edit(const char *name) const { return findChild<QLineEdit *>(QLatin1String(name)); }

void ActivateKalvexPinDialog::buildForm() {
    setObjectName(QStringLiteral("ActivateKalvexPinDialog"));
    prepareRecertDialog(*this, RecertGradient::Vertical);
    resize(692, 521);
    setModal(true);
    setSizeGripEnabled(false);

    auto *title = new QLabel(tr("Aktywacja nowej karty"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setFont(recertFont(14, true));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setMaximumHeight(100);
    auto *subtitle = new QLabel(tr("Nadaj nowe kody PIN i PUK do nowej karty"), this);
    subtitle->setObjectName(QStringLiteral("label"));

    // Rows 0 to 3 hold the first token, 5 to 8 the second, 10 to 13 the PUK; column 3 holds the
    // status pictures, beside the confirmation entries.
    auto *grid = new QGridLayout;
    // Captions in the first column, the length hints under the entries.
    auto caption = [this, grid](const char *name, const QString &text, int row, int column = 1) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        grid->addWidget(l, row, column);
        return l;
    };
    auto secret = [this, grid](const char *name, int row) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        grid->addWidget(e, row, 2);
        return e;
    };
    auto status = [this, grid](const char *name, int row) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        grid->addWidget(l, row, 3);
    };
    caption("token1Label", tr("Token1:"), 0);
    caption("pinLabel", tr("Kod PIN:"), 1);
    QLineEdit *pin = secret("pinLineEdit", 1);
    caption("pinConfirmLabel", tr("Potwierdzenie PIN-u:"), 2);
    QLineEdit *pinConfirm = secret("pinConfirmLineEdit", 2);
    status("pinInputStatusLabel", 2);
    caption("pinLengthLabel", QString(), 3, 2);
    caption("token2Label", tr("Token2:"), 5);
    caption("pinLabel2", tr("Kod PIN:"), 6);
    QLineEdit *pin2 = secret("pinLineEdit2", 6);
    caption("pinConfirmLabel2", tr("Potwierdzenie PIN-u:"), 7);
    QLineEdit *pin2Confirm = secret("pinConfirmLineEdit2", 7);
    status("pinInputStatusLabel2", 7);
    caption("pinLengthLabel2", QString(), 8, 2);
    caption("pukLabel", tr("Kod PUK:"), 10);
    QLineEdit *puk = secret("pukLineEdit", 10);
    caption("pukConfirmLabel", tr("Potwierdzenie PUK-a"), 11);
    QLineEdit *pukConfirm = secret("pukConfirmLineEdit", 11);
    status("pukInputStatusLabel", 11);
    caption("pukLengthLabel", QString(), 13, 2);

    auto *breakButton = new QToolButton(this);
    breakButton->setObjectName(QStringLiteral("breakButton"));
    breakButton->setText(tr("Przerwij recertyfikację"));
    breakButton->setFont(recertFont(11, true));
    breakButton->setMinimumSize(200, 50);
    auto *next = new QToolButton(this);
    next->setObjectName(QStringLiteral("nextButton"));
    next->setText(tr("Dalej"));
    next->setFont(recertFont(12, true));
    next->setMinimumSize(200, 50);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(breakButton);
    buttons->addStretch(1);
    buttons->addWidget(next);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    setTabOrder(pin, pinConfirm);
    setTabOrder(pinConfirm, pin2);
    setTabOrder(pin2, pin2Confirm);
    setTabOrder(pin2Confirm, puk);
    setTabOrder(puk, pukConfirm);
    setTabOrder(pukConfirm, breakButton);
    setTabOrder(breakButton, next);

    connect(pin, &QLineEdit::textChanged, this, &ActivateKalvexPinDialog::checkPin);
    connect(pinConfirm, &QLineEdit::textChanged, this, &ActivateKalvexPinDialog::checkPinConfirm);
    connect(pin2, &QLineEdit::textChanged, this, &ActivateKalvexPinDialog::checkPin2);
    connect(pin2Confirm, &QLineEdit::textChanged, this, &ActivateKalvexPinDialog::checkPinConfirm2);
    connect(puk, &QLineEdit::textChanged, this, &ActivateKalvexPinDialog::checkPuk);
    connect(pukConfirm, &QLineEdit::textChanged, this, &ActivateKalvexPinDialog::checkPukConfirm);
    // Connects on_nextButton_clicked and on_breakButton_clicked by matching object names, so it
    // must run after the buttons are named.
    QMetaObject::connectSlotsByName(this);
}

bool ActivateKalvexPinDialog::prepare(bool withPin2) {
    // Without a second PIN its flag is set to true, so allValid() depends on the other two alone;
    // with one it stays false until checkGroup() accepts the pair.
    pin2Valid_ = !withPin2;
    for (const char *name : {"token1Label", "token2Label", "pinLabel2", "pinLineEdit2", "pinInputStatusLabel2",
                             "pinConfirmLabel2", "pinConfirmLineEdit2", "pinLengthLabel2"})
        findChild<QWidget *>(QLatin1String(name))->setVisible(withPin2);
    // Hidden widgets free their room in the layout, so the size is recomputed after the change and
    // the dialog centred again with its new size.
    adjustSize();
    centreOverParent(*this, parent_);

    int minimum = 0, maximum = 0, state = 0, tries = 0;
    bool mustChange = false;
    const Pkcs11Utils::Pkcs11Ret result =
        Pkcs11Utils::instance().getPinInfo(minimum, maximum, state, tries, mustChange);
    // On failure limits_ and the hints keep their former values, so false means the dialog is not
    // ready to be shown.
    if (result != 0) {
        showRecertBox(QMessageBox::Critical, recertProgramTitle(), Pkcs11Utils::errorText(result), nullptr);
        return false;
    }
    int settingPin = 0, settingPuk = 0;
    if (const GuiConfig *config = guiCtx().guiConfig.get()) {
        settingPin = config->GuiActivatorPinMinLength;
        settingPuk = config->GuiActivatorPukMinLength;
    }
    limits_ = NewCardPinLimits::from(minimum, maximum, settingPin, settingPuk);
    const QString pinHint = ActivationModel::lengthHint(limits_.pinMinLength, limits_.pinMaxLength);
    findChild<QLabel *>(QStringLiteral("pinLengthLabel"))->setText(pinHint);
    findChild<QLabel *>(QStringLiteral("pinLengthLabel2"))->setText(pinHint);
    findChild<QLabel *>(QStringLiteral("pukLengthLabel"))
        ->setText(ActivationModel::lengthHint(limits_.pukMinLength, limits_.pukMaxLength));
    return true;
}

QStringList ActivateKalvexPinDialog::pins() const {
    // The first PIN is always element 0, even when empty; the second is added only if typed, so
    // the list has one or two elements.
    QStringList list{separateSecretCopy(edit("pinLineEdit")->text())};
    const QString second = edit("pinLineEdit2")->text();
    if (!second.isEmpty()) list << separateSecretCopy(second);
    return list;
}

QString ActivateKalvexPinDialog::puk() const { return separateSecretCopy(edit("pukLineEdit")->text()); }

// Re-evaluates one pair and what depends on it. For example, when the first PIN pair becomes valid
// while pukValid_ is still false, its picture changes to the valid one, but Dalej stays disabled
// and the focus stays in the edited entry.
void ActivateKalvexPinDialog::checkGroup(Group group, QLineEdit *edited) {
    bool *flag = nullptr;
    const char *status = nullptr;
    switch (group) {
    case FirstPin:
        pinValid_ = limits_.pinPairValid(edit("pinLineEdit")->text(), edit("pinConfirmLineEdit")->text());
        flag = &pinValid_;
        status = "pinInputStatusLabel";
        break;
    case SecondPin:
        pin2Valid_ = limits_.pinPairValid(edit("pinLineEdit2")->text(), edit("pinConfirmLineEdit2")->text());
        flag = &pin2Valid_;
        status = "pinInputStatusLabel2";
        break;
    case Puk:
        pukValid_ = limits_.pukPairValid(edit("pukLineEdit")->text(), edit("pukConfirmLineEdit")->text());
        flag = &pukValid_;
        status = "pukInputStatusLabel";
        break;
    }
    // Both pointers are null unless a case above set them, so a new Group value needs its own
    // case.
    findChild<QLabel *>(QLatin1String(status))->setPixmap(*flag ? validPicture_ : notValidPicture_);
    auto *next = findChild<QToolButton *>(QStringLiteral("nextButton"));
    // Enabling has to precede setFocus(), because Qt gives no focus to a disabled widget. Once all
    // pairs are valid the focus leaves the entry, so further typing no longer reaches it.
    next->setEnabled(allValid());
    if (allValid())
        next->setFocus();
    else
        edited->setFocus();
}

// Either entry of a pair can change the result for the pair, so both lead to the same group and
// differ only in where the focus goes back.
void ActivateKalvexPinDialog::checkPin() { checkGroup(FirstPin, edit("pinLineEdit")); }
void ActivateKalvexPinDialog::checkPinConfirm() { checkGroup(FirstPin, edit("pinConfirmLineEdit")); }
void ActivateKalvexPinDialog::checkPin2() { checkGroup(SecondPin, edit("pinLineEdit2")); }
void ActivateKalvexPinDialog::checkPinConfirm2() { checkGroup(SecondPin, edit("pinConfirmLineEdit2")); }
void ActivateKalvexPinDialog::checkPuk() { checkGroup(Puk, edit("pukLineEdit")); }
void ActivateKalvexPinDialog::checkPukConfirm() { checkGroup(Puk, edit("pukConfirmLineEdit")); }

void ActivateKalvexPinDialog::clearPinLine() { wipeSecretEntry(*edit("pinLineEdit")); }
void ActivateKalvexPinDialog::clearPinLine2() { wipeSecretEntry(*edit("pinLineEdit2")); }
void ActivateKalvexPinDialog::clearPinConfirmLine() { wipeSecretEntry(*edit("pinConfirmLineEdit")); }
void ActivateKalvexPinDialog::clearPinConfirmLine2() { wipeSecretEntry(*edit("pinConfirmLineEdit2")); }
void ActivateKalvexPinDialog::clearPukLine() { wipeSecretEntry(*edit("pukLineEdit")); }
void ActivateKalvexPinDialog::clearPukConfirmLine() { wipeSecretEntry(*edit("pukConfirmLineEdit")); }

void ActivateKalvexPinDialog::on_nextButton_clicked() { accept(); }

void ActivateKalvexPinDialog::on_breakButton_clicked() { reject(); }

// QDialog also calls this when the window is closed from the title bar, so that route asks too;
// without a confirmation the dialog stays open.
void ActivateKalvexPinDialog::reject() {
    if (askCancelRenewal(tr("Błąd"))) QDialog::reject();
}

void ActivateKalvexPinDialog::keyPressEvent(QKeyEvent *event) {
    // Applies the same condition as the button, since Return and Enter reach this handler even
    // while Dalej is disabled.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && allValid()) accept();
    // Every other key is swallowed: Escape does not close the dialog.
}
