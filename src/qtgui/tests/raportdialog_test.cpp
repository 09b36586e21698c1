// The processing-report window: its form, the status pictures, the texts
// shown and the one saved, and saving through the program's own file dialog.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>

#include <filesystem>
#include <functional>
#include <memory>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/raportdialog.h"
#include "src/qtgui/tests/enterkey.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

using orvalis::test::TempDir;

// Sits in the global namespace, where QString is declared, so that GoogleTest finds it by
// argument-dependent lookup. A failed comparison then prints the text itself instead of a dump of
// the object.
inline void PrintTo(const QString &text, std::ostream *out) { *out << text.toStdString(); }

namespace {

const QString kReport = QString::fromUtf8("<RaportPrzetwarzaniaWiadomości>\n  <Wynik>0</Wynik>\n"
                                          "</RaportPrzetwarzaniaWiadomości>");
// Starts with a newline of its own because appendText puts nothing between two texts: the window
// is expected to hold exactly kReport + kSummary.
const QString kSummary = QString::fromUtf8("\nPlik z podpisem : /tmp/a.xml.xades\n - Wszystkie podpisy zostały "
                                           "zweryfikowane poprawnie.");

// Gives a test a fresh GuiConfig in the process-wide guiCtx() and a folder to save into. The
// helpers drive the modal windows, which block the calling code until they are answered.
class RaportDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        guiCtx().guiConfig = std::make_unique<GuiConfig>();
        // saveAs works on the QFileDialog widget itself, which needs Qt's own dialog and not the
        // desktop's.
        guiCtx().guiConfig->DontUseNativeFileDialogs = true;
    }
    // The context outlives the test, so the config is dropped here and its settings do not carry
    // over.
    void TearDown() override { guiCtx().guiConfig.reset(); }

    QString folder() const { return QString::fromStdString(dir.path().string()); }
    // Gives "missing" for a file that cannot be opened, so that a save that wrote nothing does not
    // look like one that wrote an empty file.
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }
    static QPushButton *button(RaportDialog &dialog, QDialogButtonBox::StandardButton which)
    {
        return dialog.findChild<QDialogButtonBox *>("buttonBox")->button(which);
    }

    // Clicks "Zapisz", types `name` into the program's own file dialog (or
    // cancels it when `name` is empty) and answers the box that follows;
    // returns the box's text.
    QString saveAs(RaportDialog &dialog, const QString &name)
    {
        QString boxText;
        // Stays false if the handler does not run, or if its ASSERT leaves early; that ASSERT
        // returns from the lambda alone, so the check after the click is what tells saveAs about
        // it.
        bool wasQtDialog = false;
        // Set up before the click, since the click runs the file dialog's event loop and comes
        // back when the dialog has been dealt with.
        WhenModalShown([&](QWidget *modal) {
            auto *chooser = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(chooser, nullptr);
            wasQtDialog = chooser->testOption(QFileDialog::DontUseNativeDialog);
            EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Zapisz plik"));
            EXPECT_EQ(chooser->nameFilters(), QStringList({QStringLiteral("Pliki tekstowe (*.xml)"),
                                                           QStringLiteral("Wszystkie pliki (*.*)")}));
            // No box is awaited on this path, so boxText stays null and the caller can compare the
            // result with QString().
            if (name.isEmpty()) {
                chooser->reject();
                return;
            }
            // Has to be armed before the name is chosen: choosing closes the file dialog and lets
            // the save go on to its message box, which would otherwise wait with nobody to answer
            // it.
            AcceptBoxWhenShown(boxText);
            ChooseInFileDialog(chooser, name);
        });
        button(dialog, QDialogButtonBox::Save)->click();
        EXPECT_TRUE(wasQtDialog);
        return boxText;
    }

    // Runs `step` and answers the message box it shows; the box's text.
    static QString boxTextOf(const std::function<void()> &step)
    {
        QString boxText;
        // Same order as in saveAs: the answer is arranged first, because step() does not return
        // while its box is open.
        AcceptBoxWhenShown(boxText);
        step();
        return boxText;
    }

    TempDir dir;
};

TEST_F(RaportDialogTest, FormShowsReportThenSummary)
{
    RaportDialog dialog;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("RaportDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Raport - Orvalis Signature"));
    EXPECT_EQ(dialog.findChild<QLabel *>("labelTitle")->text(), QStringLiteral("Raport"));
    EXPECT_EQ(button(dialog, QDialogButtonBox::Save)->text(), QStringLiteral("Zapisz"));
    EXPECT_EQ(button(dialog, QDialogButtonBox::Close)->text(), QStringLiteral("Zamknij"));
    auto *text = dialog.findChild<QTextEdit *>("textEdit");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(dialog.findChild<QWidget *>("widget")->height(), 64);

    dialog.appendText(kReport);
    dialog.appendText(kSummary);
    // Markup in a report is shown as it is, never rendered.
    EXPECT_EQ(text->toPlainText(), kReport + kSummary);
}

// Enter closes the window; it never starts a save.
TEST_F(RaportDialogTest, EnterClosesTheWindow)
{
    RaportDialog dialog;
    dialog.appendText(kReport);
    dialog.show();
    EXPECT_EQ(pressEnterClosingOtherModals(&dialog), QString());
    EXPECT_FALSE(dialog.isVisible());
    // Rejected is 0, which is also the result of a dialog that was not finished at all, so the
    // visibility check above is what proves the window closed.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(RaportDialogTest, StatusPictures)
{
    // QImage's comparison also takes the pixel format into account, so both sides are brought to
    // ARGB32 before they are compared.
    const auto picture = [](const char *name) {
        return QImage(QString(":/images/images/") + name).convertToFormat(QImage::Format_ARGB32);
    };
    // 0 and 1 have pictures of their own; the other values tried, the negative -1 and the
    // out-of-range 7 included, fall to the error picture like 2.
    const struct {
        int status;
        const char *picture;
    } table[] = {{0, "raport-ok.png"}, {1, "raport-warning.png"}, {2, "raport-error.png"},
                 {-1, "raport-error.png"}, {7, "raport-error.png"}};
    // Pictures missing from the resources would load as null images and equal one another, which
    // would let the table pass without showing anything. These two checks rule that out.
    ASSERT_NE(picture("raport-ok.png"), picture("raport-warning.png"));
    ASSERT_NE(picture("raport-ok.png"), picture("raport-error.png"));
    for (const auto &row : table) {
        // A new window per row, so that the first check sees the picture set at construction and
        // not the one left by the row before.
        RaportDialog dialog;
        auto *icon = dialog.findChild<QLabel *>("labelIcon");
        EXPECT_EQ(icon->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32), picture("raport-ok.png")) << "before setStatus";
        dialog.setStatus(row.status);
        EXPECT_EQ(icon->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32), picture(row.picture)) << row.status;
    }
}

TEST_F(RaportDialogTest, SavesTheFirstNonEmptyTextUnderAnXmlName)
{
    // The suffix is added when the name does not already end in a lower-case ".xml": "raport"
    // becomes "raport.xml", while "gotowy.xml" is kept.
    const struct {
        const char *chosen;
        const char *written;
        bool withReport;
    } table[] = {{"raport", "raport.xml", true},
                 {"gotowy.xml", "gotowy.xml", true},
                 // The extension test is case-sensitive.
                 {"duze.XML", "duze.XML.xml", true},
                 {"tylko-podsumowanie", "tylko-podsumowanie.xml", false}};
    for (const auto &row : table) {
        RaportDialog dialog;
        dialog.show();
        // The last row appends a null text in place of the report. It must not count as the first
        // text, so the file gets the summary.
        if (row.withReport)
            dialog.appendText(kReport);
        else
            dialog.appendText(QString());
        dialog.appendText(kSummary);
        const QString written = folder() + QLatin1Char('/') + QLatin1String(row.written);
        EXPECT_EQ(saveAs(dialog, folder() + QLatin1Char('/') + QLatin1String(row.chosen)),
                  QString::fromUtf8("Raport został poprawnie zapisany do pliku:\n") + written);
        // The file holds one text although the window shows both: with a report present the
        // summary is left out.
        EXPECT_EQ(QString::fromUtf8(fileBytes(written)), row.withReport ? kReport : kSummary) << row.written;
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(RaportDialogTest, CancelledOrFailedSavesKeepTheWindowOpen)
{
    RaportDialog dialog;
    dialog.show();
    dialog.appendText(kReport);

    EXPECT_EQ(saveAs(dialog, QString()), QString());
    EXPECT_TRUE(dialog.isVisible());
    // Has to come before the link and the FIFO are made in the same folder; at this point an empty
    // folder proves that cancelling created nothing.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // A folder that does not exist: not openable, and without write rights.
    const QString missing = folder() + QStringLiteral("/brak/r.xml");
    // saveTo is called directly, without the file dialog, so the path arrives exactly as written
    // here.
    EXPECT_EQ(boxTextOf([&] { dialog.saveTo(missing); }), QString::fromUtf8("Wystapił błąd podczas otwierania pliku:\n") + missing +
                                           QStringLiteral("\nBrak praw do zapisu"));
    EXPECT_TRUE(dialog.isVisible());

    // A device (a full one) or a FIFO in the file's place: refused as no
    // regular file, without waiting on the FIFO.
    const QString full = folder() + QStringLiteral("/pelny.xml");
    // Writes to /dev/full fail for lack of space. The link gives the device an ordinary .xml name,
    // so the refusal has to come from what the path leads to and not from how it is spelled.
    std::filesystem::create_symlink("/dev/full", full.toStdString());
    const QString fifo = folder() + QStringLiteral("/kolejka.xml");
    // A plain open of a FIFO for writing blocks until somebody reads from it, and nobody does
    // here: a save that opened before checking the file type would hang the test.
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    for (const QString &path : {full, fifo}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(boxTextOf([&] { dialog.saveTo(path); }),
                  QString::fromUtf8("Wskazana ścieżka nie jest zwykłym plikiem: ") + path);
        EXPECT_TRUE(dialog.isVisible());
    }

    // The same window has been through a cancelled save and three failed ones, and must still
    // close normally.
    button(dialog, QDialogButtonBox::Close)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
