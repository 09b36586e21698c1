// The certificate window: its form and its export to DER ".crt" files, with
// the message boxes answered.

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <string>

#include "src/base/api/orvapi.h"
#include "src/qtgui/certdialog.h"
#include "src/qtgui/certificatetreewidget.h"
#include "src/qtgui/tests/enterkey.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// Each test gets one self-made certificate and its decoded object, which all dialogs of the test
// share by pointer. The dialogs are locals of the test bodies, so they are gone before TearDown
// frees the object.
class CertDialogExport : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        cert = opensslIssueEc(dir.path(), "Eksport", "keyUsage = digitalSignature\n", 7, nullptr);
        // A failed ASSERT in SetUp makes gtest skip the test body, so no dialog is built over a
        // certificate that did not decode.
        ASSERT_EQ(orvAllocateCertFromMem(cert.der.data(), static_cast<int>(cert.der.size()), &decoded), 0);
    }
    void TearDown() override { orvDeleteObject(decoded); }

    // Exports to `name` and answers the message box; returns its text.
    QString exportAs(CertDialog &dialog, const QString &name)
    {
        QString boxText;
        // Set up before exportTo, because the box is answered while that call is still running;
        // boxText holds the text once it returns.
        AcceptBoxWhenShown(boxText);
        dialog.exportTo(name);
        return boxText;
    }
    QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened gives "missing" rather than an empty array, so a failed
        // comparison shows the cause.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }

    TempDir dir;
    OpensslCert cert;
    SignedCertificate *decoded = nullptr;
};

TEST_F(CertDialogExport, FormAndNamesOfTheExportedFile)
{
    const QByteArray der(reinterpret_cast<const char *>(cert.der.data()), static_cast<int>(cert.der.size()));
    const QString folder = QString::fromStdString(dir.path().string());
    // The suffix test is case-sensitive: "named.crt" is kept, "cert" gains ".crt", and "upper.CRT"
    // becomes "upper.CRT.crt".
    const struct {
        const char *chosen;
        const char *written;
    } table[] = {{"cert", "cert.crt"}, {"named.crt", "named.crt"}, {"upper.CRT", "upper.CRT.crt"}};
    for (const auto &row : table) {
        // A successful export ends the dialog with Accepted, so each row needs a new one.
        CertDialog dialog(decoded, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Szczegóły certyfikatu - Orvalis Signature"));
        EXPECT_EQ(dialog.findChild<QLabel *>("labelTitle_2")->text(), QString::fromUtf8("Szczegóły certyfikatu"));
        auto *buttons = dialog.findChild<QDialogButtonBox *>("buttonBox");
        EXPECT_EQ(buttons->button(QDialogButtonBox::Save)->text(), QStringLiteral("Eksportuj"));
        EXPECT_EQ(buttons->button(QDialogButtonBox::Close)->text(), QStringLiteral("Zamknij"));
        EXPECT_EQ(dialog.findChild<CertificateTreeWidget *>("certificateTreeWidget")->topLevelItemCount(), 7);
        dialog.show();
        const QString written = folder + QLatin1Char('/') + QLatin1String(row.written);
        // The message has to name the path really written, with the added suffix, not the one
        // chosen.
        EXPECT_EQ(exportAs(dialog, folder + QLatin1Char('/') + QLatin1String(row.chosen)),
                  QString::fromUtf8("Certyfikat został poprawnie zapisany do pliku:\n") + written);
        EXPECT_EQ(fileBytes(written), der) << row.written;
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

// Enter closes the window; it never starts an export.
TEST_F(CertDialogExport, EnterClosesTheWindow)
{
    CertDialog dialog(decoded, nullptr);
    dialog.show();
    EXPECT_EQ(pressEnterClosingOtherModals(&dialog), QString());
    EXPECT_FALSE(dialog.isVisible());
    // Rejected is 0, which is also the result of a dialog that has not finished; the visibility
    // check is what proves the closing.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// One dialog goes through a cancelled file dialog, a failed export and then Close, so each of the
// first two steps must leave it usable.
TEST_F(CertDialogExport, FailedAndCancelledExportsKeepTheWindowOpen)
{
    CertDialog dialog(decoded, nullptr);
    dialog.show();
    // Registered before the click, since the file dialog is answered while click() is still
    // running. ASSERT_NE returns from the lambda only, not from the test.
    WhenModalShown([](QWidget *modal) {
        ASSERT_NE(qobject_cast<QFileDialog *>(modal), nullptr);
        static_cast<QDialog *>(modal)->reject();
    });
    dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Save)->click();
    EXPECT_TRUE(dialog.isVisible());

    // A folder that does not exist: the file cannot be opened and, not
    // existing, has no write right.
    const QString missing = QString::fromStdString((dir.path() / "gone").string()) + QStringLiteral("/c.crt");
    EXPECT_EQ(exportAs(dialog, missing),
              QString::fromUtf8("Wystapił błąd podczas otwierania pliku:\n") + missing +
                  QStringLiteral("\nBrak praw do zapisu"));
    EXPECT_TRUE(dialog.isVisible());

    dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Close)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
