/*
 * Guides the user through activating zVera in two steps held in step_: 0 asks to install the app
 * and scan the QR code, 1 takes the installation code. layOutStep shows the widgets of the present
 * step, and the button slots change step_ before calling it. A code that passes the check is kept
 * in installCode_ and closes the dialog as accepted. Closing asks for confirmation and sets
 * cancelled_, which raiseIfCancelled later turns into an exception for the caller.
 */
#include "src/recert/windows/recertzveraactivationdialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "src/recert/windows/recertdialogstyle.h"
#include "src/recert/windows/recertificationexception.h"

RecertZVeraActivationDialog::RecertZVeraActivationDialog(const QString &applicationPath, QWidget *parent)
    : QDialog(parent), parent_(parent) {
    // The order matters: layOutStep looks the widgets up by object name and uses them without a
    // null test, so buildForm must have created them.
    buildForm();
    layOutStep();
    applicationPath_ = applicationPath;
    // There is no earlier step at the start. The first move to step 1 shows the button; layOutStep
    // does not touch it.
    findChild<QToolButton *>(QStringLiteral("backButton"))->hide();
    centreOverParent(*this, parent);
}

// The object names are used twice, by the findChild calls in the other methods and by
// connectSlotsByName at the end, so a name changed here must change there too.
void RecertZVeraActivationDialog::buildForm() {
    setObjectName(QStringLiteral("RecertZVeraActivationDialog"));
    prepareRecertDialog(*this, RecertGradient::Vertical);
    resize(849, 398);
    setModal(true);
    setSizeGripEnabled(false);

    auto text = [this](const char *name, const QString &content) {
        auto *l = new QLabel(content, this);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        l->setMaximumWidth(650);
        l->setFont(recertFont(12, true));
        return l;
    };
    QLabel *install = text("installAppLabel",
                           tr("Zainstaluj na swoim telefonie aplikację „zVera by Dalmoro”, a następnie zeskanuj w "
                              "niej kod QR wydrukowany we Wniosku o wystawienie certyfikatu."));
    QLabel *write = text("writeCodeLabel", tr("Wpisz poniżej kod instalacji wyświetlony w aplikacji zVera."));
    auto *code = new QLineEdit(this);
    code->setObjectName(QStringLiteral("installCodeLineEdit"));
    code->setMaximumWidth(300);
    code->setFont(recertFont(12, false));
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setMinimumSize(200, 50);
        b->setFont(recertFont(12, true));
        return b;
    };
    QToolButton *back = button("backButton", tr("Cofnij"));
    QToolButton *show = button("showContractButton", tr("Wyświetl Wniosek"));
    QToolButton *next = button("nextButton", tr("Dalej"));
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("label"));
    logo->setMinimumSize(150, 220);
    logo->setPixmap(QPixmap(QStringLiteral(":/images/images/zVeraLogoBiale.png")));
    logo->setAlignment(Qt::AlignCenter);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(show);
    buttons->addWidget(next);
    auto *texts = new QVBoxLayout;
    texts->addWidget(install);
    texts->addWidget(write);
    texts->addWidget(code);
    texts->addStretch(1);
    texts->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(logo);
    layout->addLayout(texts, 1);
    QMetaObject::connectSlotsByName(this);
}

void RecertZVeraActivationDialog::layOutStep() {
    const bool enterCode = step_ == 1;
    if (step_ == 0 || step_ == 1) {
        findChild<QLabel *>(QStringLiteral("installAppLabel"))->setVisible(!enterCode);
        findChild<QToolButton *>(QStringLiteral("showContractButton"))->setVisible(true);
        findChild<QLabel *>(QStringLiteral("writeCodeLabel"))->setVisible(enterCode);
        findChild<QLineEdit *>(QStringLiteral("installCodeLineEdit"))->setVisible(enterCode);
    }
    // Showing and hiding changes the space needed, so the dialog is refitted first and then
    // centred with its new size.
    refitToContents(*this);
    centreOverParent(*this, parent_);
}

// Takes exactly six characters that convert as a whole to a decimal number: "012345" passes,
// "12345" and "12a456" do not. Base 10 is fixed, so a leading zero does not switch to octal, and
// six characters cannot overflow an int.
bool RecertZVeraActivationDialog::installCodeValid(const QString &code) {
    if (code.size() != 6) return false;
    bool converts = false;
    code.toInt(&converts, 10);
    return converts;
}

void RecertZVeraActivationDialog::on_nextButton_clicked() {
    if (step_ == 0) {
        findChild<QToolButton *>(QStringLiteral("backButton"))->show();
        step_ = 1;
        layOutStep();
        return;
    }
    if (step_ != 1) {
        layOutStep();
        return;
    }
    const QString code = findChild<QLineEdit *>(QStringLiteral("installCodeLineEdit"))->text();
    // An empty field is ignored without a message; a wrong code brings a warning and leaves the
    // dialog open with the text still in place.
    if (code.isEmpty()) return;
    if (!installCodeValid(code)) {
        showRecertBox(QMessageBox::Warning, recertProgramTitle(), tr("Błędny kod instalacji zVera."), nullptr);
        return;
    }
    // Stored as typed, so leading zeros are kept, and before accept(), so that the value is ready
    // when exec() returns.
    installCode_ = code;
    accept();
}

// The field is only hidden, not cleared, so a code already typed is there again after the next
// step forward.
void RecertZVeraActivationDialog::on_backButton_clicked() {
    if (step_ == 1) step_ = 0;
    layOutStep();
}

// Works in both steps and changes neither step_ nor the result; a failed opening only shows a box.
void RecertZVeraActivationDialog::on_showContractButton_clicked() {
    if (!openWithSystemViewer(applicationPath_))
        showRecertBox(QMessageBox::NoIcon, QString(), tr("Nie udało się otworzyć pliku PDF w zewnętrznym programie."),
                      nullptr);
}

// The title bar's close button ends up here too, through QDialog's close handling. If the user
// declines the question, the dialog stays open and cancelled_ stays unset.
void RecertZVeraActivationDialog::reject() {
    if (!askCancelRenewal(recertProgramTitle())) return;
    cancelled_ = true;
    QDialog::reject();
}

void RecertZVeraActivationDialog::cancel() { reject(); }

// Meant to be called after exec() has returned: the exception then starts in the caller's code and
// not inside an event handler, where Qt does not support it.
void RecertZVeraActivationDialog::raiseIfCancelled() const {
    if (cancelled_) throw RecertificationException(tr("Anulowano operację."));
}

// The line edit handles typed characters itself and passes Return on, so Enter in the code field
// acts like the next button.
void RecertZVeraActivationDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) on_nextButton_clicked();
    // Every other key is swallowed: Escape does not reach reject().
}
