/*
 * Asks whether the new certificate should be valid from now or from the end of the old one. Each
 * of the two picture buttons stores its answer in choice_ and accepts the dialog. Closing the
 * window runs neither slot, so a caller must check the result of exec() before relying on the
 * choice.
 */
#include "src/recert/windows/recertificationtimedialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "src/recert/windows/recertdialogstyle.h"

namespace {

void setPicture(QToolButton &button, const char *path) {
    // Fits the picture into 150 × 150 and keeps its proportions: 300 × 200 becomes 150 × 100.
    const QPixmap picture = QPixmap(QLatin1String(path)).scaled(150, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    button.setIcon(QIcon(picture));
    // Without this the button would draw the icon at the style's much smaller default size.
    button.setIconSize(picture.size());
}

}  // namespace

RecertificationTimeDialog::RecertificationTimeDialog(QWidget *parent) : QDialog(parent) {
    buildForm();
    // findChild is dereferenced unchecked, so buildForm has to come first. It searches nested
    // children too, which matters because the buttons belong to the group box.
    setPicture(*findChild<QToolButton *>(QStringLiteral("oldCertEndDateButton")), ":/images/images/calendar2.png");
    setPicture(*findChild<QToolButton *>(QStringLiteral("dateNowButton")), ":/images/images/calendar.png");
    centreOverParent(*this, parent);
}

void RecertificationTimeDialog::buildForm() {
    setObjectName(QStringLiteral("RecertificationTimeDialog"));
    prepareRecertDialog(*this, RecertGradient::Vertical);
    resize(768, 310);
    setModal(true);
    setSizeGripEnabled(false);

    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto *question = new QLabel(tr("Od kiedy ma być ważny nowy certyfikat?"), group);
    question->setObjectName(QStringLiteral("label"));
    question->setFont(recertFont(12, true));
    question->setAlignment(Qt::AlignCenter);
    auto button = [group](const char *name, const QString &text) {
        auto *b = new QToolButton(group);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setFont(recertFont(12, true));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        return b;
    };
    QToolButton *now = button("dateNowButton", tr("Od chwili obecnej"));
    now->setMinimumWidth(348);
    QToolButton *later = button("oldCertEndDateButton", tr("Od daty zakończenia \nstarego certyfikatu\n(aplikację trzeba "
                                                           "będzie\nuruchomić ponownie za jakiś czas)"));
    auto *grid = new QGridLayout(group);
    grid->addWidget(question, 0, 0, 1, 2);
    grid->addWidget(now, 1, 0);
    grid->addWidget(later, 1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    setTabOrder(now, later);
    // The by-name search also descends into the group box, so both buttons are bound although they
    // are not direct children.
    QMetaObject::connectSlotsByName(this);
}

void RecertificationTimeDialog::on_dateNowButton_clicked() {
    // Set before accept(), which ends exec(), so the answer is in place when the caller resumes. 0
    // means from now.
    choice_ = 0;
    accept();
}

void RecertificationTimeDialog::on_oldCertEndDateButton_clicked() {
    // 1 means from the end date of the old certificate.
    choice_ = 1;
    accept();
}
