/*
 * Announces from when an issued certificate is valid and saves copies of it on request. The
 * constructor reads the start date from the bytes first and builds the form if that succeeds. Each
 * save asks for a path, lets the model derive the target and write the file, and shows the model's
 * message. Saving leaves the dialog open; the finish button accepts it.
 */
#include "src/recert/windows/recertificationsavecertificatedialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "src/qtgui/ovguiutils.h"
#include "src/recert/windows/recertdialogstyle.h"
#include "src/recert/windows/recertificationexception.h"
#include "src/recert/windows/recertparametermodels.h"

RecertificationSaveCertificateDialog::RecertificationSaveCertificateDialog(
    const std::vector<unsigned char> &certificate, QWidget *parent)
    : QDialog(parent),
      certificate_(reinterpret_cast<const char *>(certificate.data()), static_cast<int>(certificate.size())) {
    QString validFrom;
    // Thrown before any widget is made. The object never comes into being, so callers must be
    // ready to catch this around the construction itself.
    if (!RecertificationSaveCertificateModel::validFromText(certificate_, validFrom))
        throw RecertificationException(tr("Nie udało się odczytać wystawionego certyfikatu."));
    buildForm();
    findChild<QLabel *>(QStringLiteral("label"))->setText(RecertificationSaveCertificateModel::announcement(validFrom));
    centreOverParent(*this, parent);
}

void RecertificationSaveCertificateDialog::buildForm() {
    setObjectName(QStringLiteral("RecertificationSaveCertificateDialog"));
    prepareRecertDialog(*this, RecertGradient::Vertical);
    resize(852, 221);
    setFont(recertFont(12, false));
    setModal(true);
    setSizeGripEnabled(false);

    auto *text = new QLabel(this);
    text->setObjectName(QStringLiteral("label"));
    text->setFont(recertFont(12, true));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMinimumHeight(50);
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setFont(recertFont(12, true));
        b->setFixedHeight(50);
        return b;
    };
    QToolButton *save = button("saveCertButton", tr("Zapisz certyfikat na dysku"));
    QToolButton *finish = button("nextButton", tr("Zakończ"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(finish);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
    // Connects the two buttons by their object names, so it must come after both exist.
    QMetaObject::connectSlotsByName(this);
}

void RecertificationSaveCertificateDialog::on_saveCertButton_clicked() {
    const QString chosen =
        QFileDialog::getSaveFileName(this, tr("Zapisz plik"), OVGuiUtils::documentsDir(),
                                     RecertificationSaveCertificateModel::fileFilters(), nullptr,
                                     OVGuiUtils::fileDialogOptions());
    if (chosen.isEmpty()) return;
    // The folder is remembered as soon as a file is chosen, whether or not the save then succeeds.
    OVGuiUtils::setDocumentsDir(QFileInfo(chosen).absoluteDir().absolutePath());
    // The path written to comes from the model and can differ from the one chosen, so the save
    // below must use target.
    const QString target = RecertificationSaveCertificateModel::targetPath(chosen);
    const RecertificationSaveCertificateModel::SaveResult result =
        RecertificationSaveCertificateModel::save(target, certificate_);
    // Success and failure differ in the icon and the model's text; after either one the user can
    // save again.
    showRecertBox(result.failed ? QMessageBox::Critical : QMessageBox::Information, QString(), result.text, nullptr);
}

void RecertificationSaveCertificateDialog::on_nextButton_clicked() { accept(); }
