/*
 * Presents the tokens handed to it in a list and ends with 1 or 0 for a choice or a cancel. The
 * list and the reading of its selection belong to an inner widget, to which the dialog passes the
 * tokens and from which it takes the chosen description. OK and a double click meet in the same
 * slot, which refuses to close without a labelled token.
 */
#include "src/qtgui/selecttokendialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/selecttokenwidget.h"
#include "src/qtgui/tokenlistwidget.h"

SelectTokenDialog::SelectTokenDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SelectTokenDialog"));
    resize(575, 403);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);

    QWidget *header = OVGuiUtils::whiteHeaderBand(this, QStringLiteral("widget_2"), 64);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setObjectName(QStringLiteral("horizontalLayout"));
    headerLayout->setSpacing(6);
    headerLayout->setContentsMargins(11, 11, 11, 11);
    auto *labelIcon = new QLabel(header);
    labelIcon->setObjectName(QStringLiteral("labelIcon"));
    labelIcon->setFixedSize(48, 48);
    labelIcon->setScaledContents(true);
    labelIcon->setPixmap(QPixmap(QStringLiteral(":/images/images/card-blue.png")));
    headerLayout->addWidget(labelIcon);
    auto *label = new QLabel(header);
    label_ = label;
    label->setObjectName(QStringLiteral("label"));
    QFont bold = label->font();
    bold.setPointSize(10);
    bold.setBold(true);
    label->setFont(bold);
    headerLayout->addWidget(label);
    layout->addWidget(header);

    // Passing the dialog as parent matters beyond ownership: the widget connects its double click
    // to on_buttonboxAccepted() of that parent by name, so renaming the slot breaks the double
    // click at run time, not at compile time.
    widget_ = new SelectTokenWidget(this);
    widget_->setObjectName(QStringLiteral("widget"));
    widget_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    layout->addWidget(widget_);

    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttons->setSpacing(6);
    // A margin of -1 leaves the left side at the layout's default, while the other three sides are
    // fixed at 9.
    buttons->setContentsMargins(-1, 9, 9, 9);
    buttonBox_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox_->setObjectName(QStringLiteral("buttonBox"));
    buttons->addWidget(buttonBox_);
    layout->addLayout(buttons);

    retranslateForm();
    connect(buttonBox_, &QDialogButtonBox::accepted, this, &SelectTokenDialog::on_buttonboxAccepted);
    connect(buttonBox_, &QDialogButtonBox::rejected, this, &SelectTokenDialog::on_buttonboxRejected);

    // Centred on the parent, else on the screen the dialog is on.
    QRect area;
    // The parent's geometry() is in screen coordinates when the parent is a window; for a nested
    // child widget it is relative to that widget's own parent.
    if (parent)
        area = parent->geometry();
    else if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        area = screen->geometry();
    // With neither a parent nor a screen the rectangle stays invalid and the position is left to
    // the window system. On a 1920 by 1080 screen starting at (0, 0), a frame of 575 by 403 goes
    // to (672, 338).
    if (area.isValid()) {
        QRect frame = frameGeometry();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

void SelectTokenDialog::retranslateForm() {
    label_->setText(tr("Wybór tokenu"));
    setWindowTitle(OVGuiUtils::windowTitleOf(label_->text()));
}

void SelectTokenDialog::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateForm();
}

void SelectTokenDialog::setTokens(const QList<TokenDescription> &tokens) { widget_->listWidget()->setTokens(tokens); }

TokenDescription SelectTokenDialog::selectedToken() const { return widget_->selectedToken(); }

void SelectTokenDialog::on_buttonboxAccepted() {
    // The label decides, because a missing selection comes back as an empty description, not as an
    // error.
    if (!selectedToken().label.isEmpty()) {
        // The values 1 and 0 equal QDialog::Accepted and QDialog::Rejected, so a caller of exec()
        // can compare with either form.
        done(1);
        return;
    }
    QMessageBox::warning(this, tr("Wybierz token"), tr("Nie wybrano tokenu"), QMessageBox::Ok);
}

void SelectTokenDialog::on_buttonboxRejected() { done(0); }
