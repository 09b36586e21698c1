/*
 * Collects the renewal code and the optional POK code and hands both to the model, which decides
 * whether they will do. Typing in the code line makes the model choose whether the POK line is
 * shown. The button and the Return key share one path: the dialog is accepted after the model
 * takes the input, and the getters then read the model. Widgets are found again by object name, so
 * the form has to be built before anything else runs.
 */
#include "src/recert/windows/recertificationcodedialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "src/recert/windows/recertdialogstyle.h"

RecertificationCodeDialog::RecertificationCodeDialog(QWidget *parent) : QDialog(parent), parent_(parent) {
    buildForm();
    centreOverParent(*this, parent);
}

void RecertificationCodeDialog::buildForm() {
    setObjectName(QStringLiteral("RecertificationCodeDialog"));
    prepareRecertDialog(*this, RecertGradient::Horizontal);
    resize(570, 403);
    setSizeGripEnabled(true);

    auto *title = new QLabel(tr("Podaj kod do odnowienia certyfikatu"), this);
    title->setObjectName(QStringLiteral("labelTitle"));
    title->setFont(recertFont(12, true));
    title->setAlignment(Qt::AlignCenter);
    auto *code = new QLineEdit(this);
    code->setObjectName(QStringLiteral("textEditRecertificationCode"));
    code->setPlaceholderText(tr("Kod..."));
    code->setMinimumSize(420, 25);
    code->setFont(recertFont(12, true));
    code->setMaxLength(100);
    auto *pokLabel = new QLabel(tr("Kod POK (opcjonalnie)"), this);
    pokLabel->setObjectName(QStringLiteral("pokLabel"));
    auto *pok = new QLineEdit(this);
    pok->setObjectName(QStringLiteral("textEditPok"));
    pok->setPlaceholderText(tr("Kod POK..."));
    pok->setMinimumSize(420, 25);
    pok->setMaxLength(100);
    auto *next = new QToolButton(this);
    next->setObjectName(QStringLiteral("continueButton"));
    next->setText(tr("Dalej"));
    next->setMinimumSize(250, 50);
    next->setMaximumSize(250, 60);
    next->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    next->setIconSize(QSize(64, 64));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addStretch(1);
    layout->addWidget(code, 0, Qt::AlignHCenter);
    layout->addWidget(pokLabel, 0, Qt::AlignHCenter);
    layout->addWidget(pok, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(next, 0, Qt::AlignHCenter);

    // textEdited reports typing but not changes made by code, so the clear() after a refused code
    // does not touch the POK line. The slot's name does not follow the on_<object>_<signal>
    // pattern, hence the explicit connection.
    connect(code, &QLineEdit::textEdited, this, &RecertificationCodeDialog::recertificationCode_edited);
    // Binds on_continueButton_clicked through the object name "continueButton". It must come after
    // the widgets are created and named, or the button does nothing.
    QMetaObject::connectSlotsByName(this);
}

void RecertificationCodeDialog::setPokVisible(bool visible) {
    findChild<QLabel *>(QStringLiteral("pokLabel"))->setVisible(visible);
    findChild<QLineEdit *>(QStringLiteral("textEditPok"))->setVisible(visible);
    pokVisible_ = visible;
    if (parent_) {
        // A window's pos() and move() include the frame, while the setGeometry() inside
        // refitToContents does not. Saving the corner and moving back keeps the dialog from
        // creeping by the frame's size at each refit.
        const QPoint corner = pos();
        refitToContents(*this);
        move(corner);
    }
}

void RecertificationCodeDialog::recertificationCode_edited(const QString &text) {
    setPokVisible(RecertificationCodeModel::pokVisibleFor(text));
}

void RecertificationCodeDialog::on_continueButton_clicked() {
    auto *code = findChild<QLineEdit *>(QStringLiteral("textEditRecertificationCode"));
    auto *pok = findChild<QLineEdit *>(QStringLiteral("textEditPok"));
    // A refused code is wiped and the dialog stays open; the POK text is left as typed.
    if (!model_.submit(code->text(), pok->text())) {
        code->clear();
        return;
    }
    accept();
}

void RecertificationCodeDialog::on_cancelButton_clicked() { reject(); }

void RecertificationCodeDialog::keyPressEvent(QKeyEvent *event) {
    // Key_Return is the main key and Key_Enter the one on the keypad. Both run the same check as
    // the button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) on_continueButton_clicked();
    // Every other key is swallowed: Escape does not close the dialog.
}
