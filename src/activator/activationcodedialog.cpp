/*
 * Lets the user supply an activation code as pasted text or as a file path, and closes with
 * success only once a code has been read. The continue button runs readActivationCodeFile, which
 * fills activationCode_; takeActivationCode then hands that text to the caller. The file preset
 * and the certificate import are two flags, and retranslateMode turns them into wording again
 * after a language change. Copies of the code are wiped along the way, so new code that touches
 * the text must keep track of which strings share a buffer.
 */
#include "src/activator/activationcodedialog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "file/fileio.h"
#include "labasic/lasecure.h"
#include "libutils/src/regularfile.h"
#include "src/activator/activatorboxes.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/secretwipe.h"
#include "ui_activationcodedialog.h"

namespace {

// The folder the file dialog starts in: the shared last-used one when it
// exists, else the home folder when that exists, else none.
QString startFolder() {
    const QString remembered = OVGuiUtils::documentsDir();
    if (QFileInfo(remembered).isDir()) return remembered;
    const QString home = QDir::homePath();
    return QFileInfo(home).isDir() ? home : QString();
}

}  // namespace

// The file type is tested first because a folder or pipe may leave an error number that says
// little to the user. An `error` of 0 is reported as EIO, since strerror(0) would describe
// success.
QString ActivationCodeDialog::unopenedReason(const QString &path, int error) {
    if (isNotRegularFile(QFile::encodeName(path).toStdString()))
        return tr("to nie jest zwykły plik, lecz potok, urządzenie lub folder");
    return QString::fromLocal8Bit(std::strerror(error != 0 ? error : EIO));
}

ActivationCodeDialog::ActivationCodeDialog(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::ActivationCodeDialog>()) {
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(activatorboxes::programTitle());
    // Centres the dialog on its parent: a parent centre of (500, 400) and a dialog centre of (200,
    // 150) put the top left corner at (300, 250).
    if (parent) move(parent->geometry().center() - rect().center());
}

// The widgets still exist here, as members are destroyed only after this body has run, so the
// paste box can be read and cleared.
ActivationCodeDialog::~ActivationCodeDialog() {
    QString pasted = ui->textEditActivationCode->toPlainText();
    ui->textEditActivationCode->clear();
    wipeSecret(pasted);
    discardSecret(activationCode_);
}

// The member is reset so that `out` is left as the sole holder of the shared buffer. With two
// holders, a later write to the caller's string would detach and leave the original characters in
// memory.
QString ActivationCodeDialog::takeActivationCode() {
    QString out = activationCode_;
    activationCode_ = QString();
    return out;
}

void ActivationCodeDialog::presetFile(const QString &path) {
    ui->textEditActivationFile->setText(path);
    ui->textEditActivationCode->hide();
    ui->labelTitleActivationCode->hide();
    filePreset_ = true;
    // The wording is set before the height is measured, because the new label text counts towards
    // sizeHint.
    retranslateMode();
    resize(width(), sizeHint().height());
    setFixedHeight(sizeHint().height());
}

void ActivationCodeDialog::setInstallCertificate() {
    installCertificate_ = true;
    retranslateMode();
}

void ActivationCodeDialog::retranslateMode() {
    if (filePreset_)
        ui->labelActivationCodeInfo->setText(
            tr("Zawartość karty można odczytać dopiero po podaniu kodu aktywacyjnego."));
    // The import wording comes last and so replaces the preset file's info text when both flags
    // are set.
    if (!installCertificate_) return;
    ui->labelTitle->setText(tr("Import certyfikatu"));
    ui->labelActivationCodeInfo->setText(tr("Podaj kod aktywacyjny, z którego zostanie zaimportowany certyfikat."));
    ui->buttonContinue->setText(tr("Importuj certyfikat"));
}

void ActivationCodeDialog::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        setWindowTitle(activatorboxes::programTitle());
        // retranslateUi puts back the form's default texts, so the wording of the mode has to be
        // applied after it.
        retranslateMode();
    }
    QDialog::changeEvent(event);
}

bool ActivationCodeDialog::readActivationCodeFile() {
    discardSecret(activationCode_);
    QString pasted = ui->textEditActivationCode->toPlainText();
    const bool havePasted = !pasted.trimmed().isEmpty();
    if (havePasted) {
        const QString trimmed = pasted.trimmed();
        // trimmed() may return a string that shares its buffer with `pasted` when there is nothing
        // to trim; building from pointer and length forces a separate copy that survives the wipe
        // below.
        activationCode_ = QString(trimmed.constData(), trimmed.size());  // no buffer shared with `pasted`
    }
    else
        ui->textEditActivationCode->clear();
    wipeSecret(pasted);

    // Stays true until a file has been read, so an empty path counts as no file and pasted text
    // alone decides the result.
    bool fileFailed = true;
    const QString path = ui->textEditActivationFile->text().trimmed();
    if (path.isEmpty()) {
        ui->textEditActivationFile->clear();
    } else {
        std::vector<std::uint8_t> bytes;
        const orvalis::platform::WholeFileRead read =
            orvalis::platform::readRegularFile(QFile::encodeName(path).constData(), kMaxFileBytes, bytes);
        if (read == orvalis::platform::WholeFileRead::NotOpened) {
            // Saved before anything else runs, since the translation and message box calls may
            // change errno.
            const int error = errno;
            activatorboxes::show(QMessageBox::Critical, tr("Błąd otwarcia pliku z kodem aktywacyjnym") +
                                                            QLatin1Char('\n') + path + QStringLiteral(": ") +
                                                            unopenedReason(path, error));
        } else if (read != orvalis::platform::WholeFileRead::Read || bytes.empty()) {
            activatorboxes::show(QMessageBox::Critical, tr("Nieprawidłowa zawartość pliku z kodem aktywacyjnym"));
        } else {
            // Read as the file was, line ends included; the bytes are not copied.
            QBuffer file;
            // fromRawData only points into `bytes`, so the vector must stay unchanged and outlive
            // `file`; it is declared one scope further out and zeroed after the buffer is gone.
            file.setData(QByteArray::fromRawData(reinterpret_cast<const char *>(bytes.data()),
                                                 static_cast<int>(bytes.size())));
            file.open(QIODevice::ReadOnly | QIODevice::Text);
            QTextStream in(&file);
            in.setCodec("UTF-8");
            in.setAutoDetectUnicode(true);
            // Decoding never yields more UTF-16 units than the file has bytes, so this limit takes
            // in the whole content.
            QString content = in.read(kMaxFileBytes + 1);
            discardSecret(activationCode_);
            const QString trimmed = content.trimmed();
            activationCode_ = QString(trimmed.constData(), trimmed.size());
            wipeSecret(content);
            fileFailed = false;
            if (activationCode_.isEmpty()) {
                activatorboxes::show(QMessageBox::Critical, tr("Nieprawidłowa zawartość pliku z kodem aktywacyjnym"));
                fileFailed = true;
            }
            if (!activationCode_.startsWith(QLatin1Char(';'))) {
                activatorboxes::show(QMessageBox::Critical, tr("Nieprawidłowy format pliku z kodem aktywacyjnym"));
                fileFailed = true;
            }
        }
        // Capacity rather than size, because a vector that shrank or failed part way can hold
        // bytes past its end.
        laSecureZero(bytes.data(), bytes.capacity());  // the code, or what a failed read left
    }
    return havePasted || !fileFailed;
}

void ActivationCodeDialog::on_pushButtonSelectActivationFile_clicked() {
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Wybierz plik z kodem aktywacyjnym"), startFolder(),
        tr("Kod aktywacyjny (*.cac)") + QStringLiteral(";;") + tr("Wszystkie pliki (*.*)"), nullptr,
        QFileDialog::DontResolveSymlinks);
    // A cancelled file dialog returns an empty path, which leaves the earlier entry in place.
    if (!path.isEmpty()) ui->textEditActivationFile->setText(QDir::toNativeSeparators(path));
}

void ActivationCodeDialog::on_buttonContinue_clicked() {
    if (readActivationCodeFile()) accept();
}

void ActivationCodeDialog::on_buttonCancel_clicked() { reject(); }
