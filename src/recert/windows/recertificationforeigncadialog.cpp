/*
 * Obtains the path of a signed application, typed by hand or picked in a file dialog. The line
 * edit is the meeting point: picking a file just fills it, and "Dalej" reads it, so later edits by
 * hand count. The path is then checked, and the dialog is accepted if the file is found. A caller
 * should read fileName() after acceptance, since a rejected path is stored there too.
 */
#include "src/recert/windows/recertificationforeigncadialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include "src/qtgui/ovguiutils.h"
#include "src/recert/windows/recertcodemodels.h"
#include "src/recert/windows/recertdialogstyle.h"

RecertificationForeignCaDialog::RecertificationForeignCaDialog(QWidget *parent) : QDialog(parent) { buildForm(); }

void RecertificationForeignCaDialog::buildForm() {
    setObjectName(QStringLiteral("RecertificationForeignCaDialog"));
    // Icon, title and style sheet are set one by one instead of through prepareRecertDialog, so
    // the window flags stay as QDialog set them.
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    setWindowTitle(recertProgramTitle());
    setStyleSheet(recertStyleSheet(RecertGradient::Horizontal));
    resize(717, 252);
    // The select button is given no font of its own and takes this one; the other texts set theirs
    // below.
    setFont(recertFont(12, false));
    setSizeGripEnabled(false);

    auto *title = new QLabel(tr("Wskaż ścieżkę do podpisanego wniosku"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setFont(recertFont(14, true));
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("label"));
    picture->setPixmap(QPixmap(QStringLiteral(":/images/images/open-contract.png"))
                           .scaled(180, 210, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The limit equals the box the picture was scaled into, so the label does not take width from
    // the column beside it.
    picture->setMaximumSize(180, 210);
    auto *path = new QLineEdit(this);
    path->setObjectName(QStringLiteral("fileLineEdit"));
    path->setMinimumWidth(370);
    path->setFont(recertFont(11, false));
    auto *select = new QToolButton(this);
    select->setObjectName(QStringLiteral("selectButton"));
    select->setText(tr("Wskaż..."));
    auto *next = new QToolButton(this);
    next->setObjectName(QStringLiteral("nextButton"));
    next->setText(tr("Dalej"));
    next->setFont(recertFont(12, true));
    next->setMinimumHeight(50);

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(path, 5);
    pathRow->addWidget(select, 2);
    auto *nextRow = new QHBoxLayout;
    // In a right-to-left row the first item added is the rightmost: "Dalej" sits at the right edge
    // and the stretch fills the space to its left.
    nextRow->setDirection(QBoxLayout::RightToLeft);
    nextRow->addWidget(next, 2);
    nextRow->addStretch(5);
    auto *column = new QVBoxLayout;
    column->addWidget(title);
    column->addLayout(pathRow);
    column->addLayout(nextRow);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    layout->addLayout(column, 1);

    // These slots do not follow the on_<object>_<signal> pattern and the form makes no by-name
    // binding, so both connections must be made here.
    connect(select, &QToolButton::clicked, this, &RecertificationForeignCaDialog::onSelectButtonClicked);
    connect(next, &QToolButton::clicked, this, &RecertificationForeignCaDialog::onNextButtonClicked);
}

void RecertificationForeignCaDialog::onSelectButtonClicked() {
    const QString chosen = QFileDialog::getOpenFileName(
        this, tr("Wybierz podpisany wniosek"), OVGuiUtils::documentsDir(),
        QStringLiteral("PDF(*.pdf);;") + tr("Wszystkie (*.*)"), nullptr, OVGuiUtils::fileDialogOptions());
    // Cancelling leaves the typed path and the remembered folder as they were.
    if (chosen.isEmpty()) return;
    OVGuiUtils::setDocumentsDir(QFileInfo(chosen).absoluteDir().absolutePath());
    // Qt returns forward slashes; on Windows "C:/docs/a.pdf" is shown as "C:\docs\a.pdf".
    findChild<QLineEdit *>(QStringLiteral("fileLineEdit"))->setText(QDir::toNativeSeparators(chosen));
}

void RecertificationForeignCaDialog::onNextButtonClicked() {
    fileName_ = findChild<QLineEdit *>(QStringLiteral("fileLineEdit"))->text();
    // An empty line is ignored silently and a missing file gets a message; in both cases the
    // dialog stays open for another try.
    switch (checkSignedApplicationPath(fileName_)) {
    case ForeignCaPathCheck::Empty: return;
    case ForeignCaPathCheck::Found: accept(); return;
    case ForeignCaPathCheck::NotFound: {
        showRecertBox(QMessageBox::Information, recertProgramTitle(), tr("Nie znaleziono pliku"), nullptr);
        return;
    }
    }
}
