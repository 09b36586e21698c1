/*
 * Lets the user save the renewal application to disk and view it from there. The form is built for
 * review mode, and the constructor then adapts it when the signed application is to be saved. Both
 * the save and the show button go through askFileName and saveApplication, which share fileName_:
 * it holds the target before writing and is emptied if writing fails. In save-signed mode a
 * successful save or a showing also accepts the dialog, while in review mode it stays open until
 * "Dalej".
 */
#include "src/recert/windows/recertificationcontractdialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "src/qtgui/ovguiutils.h"
#include "src/recert/windows/applicationfile.h"
#include "src/recert/windows/recertcodemodels.h"
#include "src/recert/windows/recertdialogstyle.h"

RecertificationContractDialog::RecertificationContractDialog(const QByteArray &application, bool saveSignedMode,
                                                             QWidget *parent)
    : QDialog(parent), application_(application), saveSignedMode_(saveSignedMode) {
    // The lookups below use object names and are not checked for null, so the form must exist
    // first.
    buildForm();
    auto *text = findChild<QLabel *>(QStringLiteral("signContractLabel"));
    auto *icon = findChild<QLabel *>(QStringLiteral("iconLabel"));
    QString picture = QStringLiteral(":/images/images/document.png");
    if (saveSignedMode_) {
        // In this mode saving or showing closes the dialog, so there is no button to go on without
        // a saved file.
        findChild<QToolButton *>(QStringLiteral("nextButton"))->hide();
        text->setText(tr("Zapisz teraz na dysk podpisany Wniosek o wystawienie certyfikatu. Zawiera on m.in. Twoje "
                         "hasło do unieważnienia certyfikatu oraz informacje dotyczące przetwarzania przez nas "
                         "Twoich danych osobowych.") +
                      QLatin1Char('\n'));
        picture = QStringLiteral(":/images/images/documentSign.png");
    }
    // The picture is fitted into 240 × 300 without distortion: one of 480 × 480 is halved to 240 ×
    // 240.
    icon->setPixmap(QPixmap(picture).scaled(240, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    centreOverParent(*this, parent);
}

void RecertificationContractDialog::buildForm() {
    setObjectName(QStringLiteral("RecertificationContractDialog"));
    prepareRecertDialog(*this, RecertGradient::Vertical);
    resize(1000, 427);

    auto *title = new QLabel(tr("Wniosek o wystawienie certyfikatu"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setFont(recertFont(14, true));
    title->setAlignment(Qt::AlignCenter);
    auto *sign = new QLabel(tr("Możesz teraz wyświetlić Wniosek o wystawienie certyfikatu. Zawiera on m.in. Twoje "
                               "hasło do unieważnienia certyfikatu oraz informacje dotyczące przetwarzania przez nas "
                               "Twoich danych osobowych."),
                            this);
    sign->setObjectName(QStringLiteral("signContractLabel"));
    sign->setFont(recertFont(12, true));
    sign->setWordWrap(true);
    sign->setMinimumHeight(110);
    sign->setMaximumWidth(700);
    auto *adobe = new QLabel(tr("Przy wyświetlaniu wniosku PDF aplikacja Acrobat może zgłaszać problem z niektórymi "
                                "podpisami. Jest to sytuacja normalna."),
                             this);
    adobe->setObjectName(QStringLiteral("adobeLabel"));
    adobe->setFont(recertFont(10, true));
    adobe->setWordWrap(true);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("iconLabel"));
    icon->setMinimumSize(100, 150);
    icon->setAlignment(Qt::AlignCenter);

    // The name given here is what connectSlotsByName matches: "saveContractButton" leads to
    // on_saveContractButton_clicked. Renaming one without the other leaves the button dead, with
    // no compile error.
    auto button = [this](const char *name, const QString &text, Qt::ToolButtonStyle style) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setFont(recertFont(12, true));
        b->setToolButtonStyle(style);
        b->setMinimumHeight(50);
        return b;
    };
    QToolButton *show = button("showContractButton", tr("Wyświetl wniosek"), Qt::ToolButtonTextUnderIcon);
    QToolButton *save = button("saveContractButton", tr("Zapisz wniosek"), Qt::ToolButtonTextUnderIcon);
    QToolButton *next = button("nextButton", tr("Dalej"), Qt::ToolButtonTextOnly);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(show);
    buttons->addWidget(save);
    buttons->addWidget(next);
    auto *texts = new QVBoxLayout;
    texts->addWidget(sign);
    texts->addWidget(adobe);
    texts->addLayout(buttons);
    auto *row = new QHBoxLayout;
    // Stretch 7 to 3 gives the texts about 700 and the picture about 300 of the 1000 pixels,
    // before margins and spacing.
    row->addLayout(texts, 7);
    row->addWidget(icon, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(row);
    QMetaObject::connectSlotsByName(this);
}

QString RecertificationContractDialog::askFileName() {
    // Returns an empty string when the user cancels. The mode is passed on because the proposed
    // path depends on it.
    return QFileDialog::getSaveFileName(
        this, tr("Zapisz podpisany wniosek recertyfikacyjny"),
        RecertificationContractModel::proposedPath(OVGuiUtils::documentsDir(), saveSignedMode_),
        RecertificationContractModel::fileFilters(), nullptr, OVGuiUtils::fileDialogOptions());
}

bool RecertificationContractDialog::saveApplication() {
    try {
        // Failure is signalled by an exception. Catching it here turns it into a message and a
        // false result, so that it does not escape from a slot into Qt's event loop.
        writeApplicationFile(fileName_, application_);
        return true;
    } catch (const std::exception &) {
        showRecertBox(QMessageBox::Critical, windowTitle(), tr("Nie udało się zapisać Wniosku na dysku."), nullptr);
        // With the name emptied, the show button asks for a new place instead of trying to open a
        // file that was not written.
        fileName_.clear();
        return false;
    }
}

void RecertificationContractDialog::on_saveContractButton_clicked() {
    fileName_ = askFileName();
    if (fileName_.isEmpty()) return;
    // The folder is remembered before writing, so it is kept even if the save then fails.
    OVGuiUtils::setDocumentsDir(QFileInfo(fileName_).absoluteDir().absolutePath());
    // After a failed save the dialog stays open in both modes, and the user can try another place.
    if (saveApplication() && saveSignedMode_) accept();
}

void RecertificationContractDialog::on_showContractButton_clicked() {
    // A name left by an earlier save means the file is already on disk, so it is opened without
    // asking or writing again.
    if (fileName_.isEmpty()) {
        // Saved first; the remembered folder stays as it was.
        fileName_ = askFileName();
        if (fileName_.isEmpty() || !saveApplication()) return;
    }
    // A viewer that does not start is reported but does not undo the save, so save-signed mode
    // still accepts below.
    if (!openWithSystemViewer(fileName_)) {
        showRecertBox(QMessageBox::NoIcon, QString(), tr("Nie udało się otworzyć pliku PDF w zewnętrznym programie."),
                      nullptr);
    }
    if (saveSignedMode_) accept();
}

void RecertificationContractDialog::on_nextButton_clicked() { accept(); }
