// The visible signature's options window: what the options file and the
// default logo folder make of its controls and preview, in both modes, and
// what OK and a cancel leave behind.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/registry/registry.h"
#include "src/qtgui/graphicalsignatureoptions.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/placementfiles.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/qtgui/visiblesignatureoptions.h"
#include "testsupport/not_regular_file.h"
#include "testsupport/qt/qttestapp.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::NotRegularFile;
using namespace placementfiles;

// Takes the path's narrow string as UTF-8, the encoding fromStdString expects, so paths can be
// joined to the windows' QString messages and compared whole.
QString q(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

// googletest builds a new fixture object for each test, so the registry root, the logos and the
// options file start afresh every time. The shared context behind guiCtx() is not part of the
// fixture, which is why SetUp fills it and TearDown empties it.
class OptionsWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is built, so this comes before
        // everything else.
        EnsureTestApplication();
        guiCtx().guiConfig = std::make_unique<GuiConfig>();
        logos = registry.root.file("logos");
        fs::create_directories(logos);
        // Each logo has its own colour, so a pixel of the preview tells which one was drawn. The
        // two Polish names stand for the plain signature and the seal, and the English one lets a
        // test see a stored logo exchanged for that of the current language.
        writeLogo(logos / "dalmoro_pl.svg", "#004f87");
        writeLogo(logos / "kloma_pl.svg", "#c82a2a");
        writeLogo(logos / "dalmoro_en.svg", "#2e9e44");
        ownLogo = registry.root.file("own.png");
        // A bitmap kept outside the logos folder, so the window has to treat it as the user's own
        // file and keep its path, not swap it for a default one.
        QImage own(120, 60, QImage::Format_RGB32);
        own.fill(QColor(0xf2, 0xc2, 0x3c));
        ASSERT_TRUE(own.save(QString::fromStdString(ownLogo.string())));
        setUserText("GuiLang", "pl");
        setUserText("LogoPath", logos.string());
        // The path is asked of the code under test and not built here, so the tests read and write
        // the very file the window uses.
        optionsFile = VisibleSignatureOptions::filePath();
        ASSERT_FALSE(optionsFile.isEmpty());
    }
    void TearDown() override { guiCtx().guiConfig.reset(); }

    // Creates the Settings key when it is missing and stores a text value under it. A failed
    // ASSERT leaves this helper alone, not the test that called it.
    void setUserText(const char *name, const std::string &value)
    {
        orvalis::platform::RegistryKey key;
        ASSERT_EQ(orvalis::platform::RegistryKey::create(orvalis::platform::RegistryHive::CurrentUser,
                                                         std::string(GuiConfig::kProgramKey) + "\\Settings", key),
                  0);
        key.setValue(name, orvalis::platform::registryString(value));
    }
    // Draws a coloured rectangle from (10, 10) to (190, 90) with a white disc of radius 28 in its
    // middle. The temporary stream closes at the end of the statement, so the file is complete on
    // return.
    static void writeLogo(const fs::path &path, const char *colour)
    {
        std::ofstream(path) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
                               "<rect x=\"10\" y=\"10\" width=\"180\" height=\"80\" rx=\"12\" fill=\""
                            << colour << "\"/><circle cx=\"100\" cy=\"50\" r=\"28\" fill=\"#ffffff\"/></svg>";
    }
    // Replaces the whole file with exactly these bytes. Without the Text flag no line ending is
    // translated, and the file closes on return, before a window is made to read it.
    void writeOptions(const std::string &content)
    {
        QFile file(optionsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content.data(), qint64(content.size()));
    }
    // Gives an empty array for an empty file and also for one that cannot be opened, so a
    // comparison with non-empty text fails in both cases.
    QByteArray optionsText() const
    {
        QFile file(optionsFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    SignerRegistry registry;
    fs::path logos;
    fs::path ownLogo;
    QString optionsFile;
};

// Each row makes a new window over one state of the options file. The first line of that file is a
// logo path or "false", the second says whether the caption is on.
TEST_F(OptionsWindow, OptionsFileCases)
{
    const std::string dalmoro = (logos / "dalmoro_pl.svg").string();
    const std::string own = ownLogo.string();
    const struct {
        const char *name;
        // Tells a missing file from an empty one, since content is "" in both rows.
        bool writeFile;
        std::string content;
        bool seal;
        // The caption box is disabled in the rows without a logo: the caption is then all that is
        // left of the picture, so it stays checked whatever the file says.
        bool logoChecked, textChecked, textEnabled;
        std::string logoPath;  // when the logo box is checked
        // The preview is 612 wide whenever the caption is in it, and half of that, 306, for a logo
        // alone. The height is the same in all rows.
        int previewWidth;
    } rows[] = {
        {"no file: default logo, caption beside it", false, "", false, true, true, true, dalmoro, 612},
        {"empty file as no file", true, "", false, true, true, true, dalmoro, 612},
        {"logo off: caption alone, 612 wide", true, "false\ntrue\n", false, false, true, false, "", 612},
        {"logo off whatever line 2 says", true, "false\nfalse\n", false, false, true, false, "", 612},
        {"a logo of the default folder becomes the current language's", true,
         (logos / "dalmoro_en.svg").string() + "\ntrue\n", false, true, true, true, dalmoro, 612},
        {"own logo without caption", true, own + "\nfalse\n", false, true, false, true, own, 306},
        {"own logo, no line 2: caption on", true, own + "\n", false, true, true, true, own, 612},
        {"a logo that does not load gives the default", true, registry.root.file("gone.png").string() + "\ntrue\n",
         false, true, true, true, dalmoro, 612},
        {"seal: the seal logo by default", false, "", true, true, true, true, (logos / "kloma_pl.svg").string(), 612},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Removes what the row before has written, so that a row with writeFile false really
        // starts without a file.
        QFile::remove(optionsFile);
        if (row.writeFile)
            writeOptions(row.content);
        // The file must be in its final state by now, because the checks below look at the
        // controls straight after construction, without showing the window.
        auto *window = new GraphicalSignatureOptions("Jan Kowalski", row.seal, nullptr);
        EXPECT_EQ(window->logoCheckBox()->isChecked(), row.logoChecked);
        EXPECT_EQ(window->textCheckBox()->isChecked(), row.textChecked);
        EXPECT_EQ(window->textCheckBox()->isEnabled(), row.textEnabled);
        if (row.logoChecked)
            EXPECT_EQ(window->chosenLogoPath().toStdString(), row.logoPath);
        // Stops the test before the next two lines follow a null pixmap.
        ASSERT_NE(window->preview()->pixmap(), nullptr);
        EXPECT_EQ(window->preview()->pixmap()->width(), row.previewWidth);
        EXPECT_EQ(window->preview()->pixmap()->height(), GraphicalSignatureOptions::kCanvasHeight);
        // The caption box names the electronic seal in the seal row and must not name it in the
        // others.
        EXPECT_EQ(window->textCheckBox()->text().contains(QString::fromUtf8("Pieczęć elektroniczna")), row.seal);
        delete window;
    }
}

// Ends with a space, so a test appends the path and compares the complete message.
const QString kNotRegular = QString::fromUtf8("Wskazana ścieżka nie jest zwykłym plikiem: ");

// A FIFO, a device or a folder named as the logo (a bitmap or an SVG) is
// neither waited on nor read: the window says so and takes the default logo,
// the signature's picture is the caption alone, as for a logo that does not
// load.
TEST_F(OptionsWindow, LogoThatIsNoRegularFileIsNotLoaded)
{
    const std::string dalmoro = (logos / "dalmoro_pl.svg").string();
    writeOptions(registry.root.file("gone.png").string() + "\ntrue\n");
    // The size to compare with, taken while the options file names a logo that was never created.
    // The loop then expects the same size from a logo that exists but is no regular file.
    const QSize captionAlone = guiCtx().renderAppearanceImage(450, 150, QStringLiteral("Jan Kowalski"), false).size();
    for (const char *name : {"logo.png", "logo.svg"}) {
        for (const auto kind : NotRegularFile::kKinds) {
            SCOPED_TRACE(std::string(name) + ", " + NotRegularFile::name(kind));
            const fs::path logo = registry.root.file(name);
            // Held by pointer so that it can be dropped at the end of the round, before the next
            // kind is made at the same path.
            auto named = std::make_unique<NotRegularFile>(logo, kind);
            writeOptions(logo.string() + "\ntrue\n");
            {
                // Has to exist before the window, which shows its warning while it is being
                // constructed. A modal box with nobody to answer it would hold up the test.
                ModalAnswerer answerer;
                auto *window = new GraphicalSignatureOptions("Jan Kowalski", false, nullptr);
                EXPECT_EQ(window->chosenLogoPath().toStdString(), dalmoro);
                // An ASSERT, since the following checks index the first box.
                ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
                EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
                EXPECT_EQ(answerer.boxes[0].text, kNotRegular + q(logo));
                delete window;
            }
            // Written again so that the rendering starts from the bad logo path, whatever the
            // window has left in the file.
            writeOptions(logo.string() + "\ntrue\n");
            EXPECT_EQ(guiCtx().renderAppearanceImage(450, 150, QStringLiteral("Jan Kowalski"), false).size(),
                      captionAlone);
            // Checked after both the window and the rendering, so it covers each of the two uses
            // of the path.
            EXPECT_FALSE(named->fired());
            named.reset();
        }
    }
}

// A logo that a FIFO replaced after it was shown is said to be no regular
// file when OK writes the choice, which then names no logo.
TEST_F(OptionsWindow, OkTellsALogoReplacedByAFifo)
{
    writeOptions(ownLogo.string() + "\ntrue\n");
    auto *window = new GraphicalSignatureOptions("Jan Kowalski", false, nullptr);
    ASSERT_EQ(window->chosenLogoPath().toStdString(), ownLogo.string());
    // The picture has to go first, as the FIFO takes the same path. The window has already loaded
    // the logo and still holds its path.
    fs::remove(ownLogo);
    const NotRegularFile fifo(ownLogo, NotRegularFile::Fifo);
    {
        ModalAnswerer answerer;
        window->ok();
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].text, kNotRegular + q(ownLogo));
    }
    // The warning does not stop OK: the window is accepted all the same.
    EXPECT_EQ(window->result(), QDialog::Accepted);
    delete window;
    // The logo line is left empty while the caption flag keeps its value, so the file still has
    // its two lines.
    EXPECT_EQ(optionsText(), "\ntrue\n");
}

TEST_F(OptionsWindow, PreviewShowsTheLogoBesideTheCaption)
{
    QFile::remove(optionsFile);
    auto window = std::make_unique<GraphicalSignatureOptions>("Jan Kowalski", false, nullptr);
    // The unique_ptr owns the window, so closing it must not delete it a second time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // With no options file the window has the default logo and the caption, which gives the full
    // 612 by 264 canvas. The pixel checked next lies at half the height, 132, and to the left of
    // the logo's white disc.
    const QImage preview = window->preview()->pixmap()->toImage();
    // The logo's blue in the left half, dark text and no blue in the right.
    EXPECT_EQ(preview.pixelColor(40, 132), QColor(0x00, 0x4f, 0x87));
    bool dark = false, blue = false;
    // Scans the whole right half, 306 to 611. Text is antialiased, so it is recognised by a
    // lightness under 100 of 255, while the logo's blue is looked for as the exact colour.
    for (int x = 306; x < 612; ++x)
        for (int y = 0; y < 264; ++y) {
            const QColor c = preview.pixelColor(x, y);
            dark = dark || c.lightness() < 100;
            blue = blue || c == QColor(0x00, 0x4f, 0x87);
        }
    EXPECT_TRUE(dark);
    EXPECT_FALSE(blue);
}

TEST_F(OptionsWindow, OkWritesTheChoice)
{
    QFile::remove(optionsFile);
    {
        // The QPointer turns null if the window gets deleted elsewhere, and deleting null does
        // nothing.
        QPointer<GraphicalSignatureOptions> window = new GraphicalSignatureOptions("Jan Kowalski", false, nullptr);
        // click() toggles the box and emits its signals as a user's click does, so the caption box
        // and the preview follow at once.
        window->logoCheckBox()->click();  // off: the caption alone
        EXPECT_TRUE(window->textCheckBox()->isChecked());
        EXPECT_FALSE(window->textCheckBox()->isEnabled());
        EXPECT_EQ(window->preview()->pixmap()->width(), 612);
        window->ok();
        EXPECT_EQ(window->result(), QDialog::Accepted);
        delete window.data();
    }
    // The caption flag is written as true although its box was disabled, and "false" takes the
    // place of the logo path.
    EXPECT_EQ(optionsText(), "false\ntrue\n");

    writeOptions(ownLogo.string() + "\ntrue\n");
    {
        auto *window = new GraphicalSignatureOptions("Jan Kowalski", false, nullptr);
        // Turning the caption off leaves the own logo alone, so the preview shrinks from 612 to
        // 306.
        window->textCheckBox()->click();
        EXPECT_EQ(window->preview()->pixmap()->width(), 306);
        window->ok();
        delete window;
    }
    EXPECT_EQ(optionsText(), QByteArray::fromStdString(ownLogo.string() + "\nfalse\n"));

    // The logo switched on again takes the default logo.
    writeOptions("false\ntrue\n");
    {
        auto *window = new GraphicalSignatureOptions("Jan Kowalski", false, nullptr);
        // The file said "false" where a path would stand, so the window has no earlier logo to
        // return to.
        window->logoCheckBox()->click();
        EXPECT_TRUE(window->logoCheckBox()->isChecked());
        EXPECT_TRUE(window->textCheckBox()->isEnabled());
        window->ok();
        delete window;
    }
    EXPECT_EQ(optionsText(), QByteArray::fromStdString((logos / "dalmoro_pl.svg").string() + "\ntrue\n"));
}

TEST_F(OptionsWindow, ChosenLogoReplacesTheShownOneOnlyWhenItLoads)
{
    // The answerer has to find a QFileDialog made of Qt's own widgets to put a name into it, which
    // a native dialog would not offer.
    guiCtx().guiConfig->DontUseNativeFileDialogs = true;
    writeOptions(ownLogo.string() + "\ntrue\n");
    auto *window = new GraphicalSignatureOptions("Jan Kowalski", false, nullptr);
    ASSERT_EQ(window->chosenLogoPath().toStdString(), ownLogo.string());
    // Named like a picture but filled with text, so it is the content that makes the loading fail,
    // not the suffix.
    const fs::path notImage = registry.root.file("tekst.png");
    std::ofstream(notImage) << "not an image";
    const fs::path other = registry.root.file("inne.png");
    QImage picture(80, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(q(other)));

    const fs::path fifoLogo = registry.root.file("fifo.png");
    const NotRegularFile fifo(fifoLogo, NotRegularFile::Fifo);
    // All rows act on one window, so their order counts: the first three must leave the own logo
    // in place, and the last one replaces it.
    const struct {
        const char *name;
        fs::path chosen;  // empty: the file dialog is cancelled
        fs::path kept;
        bool told;  // the choice is said to be no regular file
    } rows[] = {
        {"cancelled", {}, ownLogo, false},
        {"not an image", notImage, ownLogo, false},
        {"a FIFO", fifoLogo, ownLogo, true},
        {"another picture", other, other, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Runs for each dialog that opens. The captured row outlives the answerer, as both belong
        // to the same round of the loop.
        ModalAnswerer answerer([&row](QDialog &dialog) {
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            if (files && !row.chosen.empty())
                ChooseInFileDialog(files, q(row.chosen));
            else
                dialog.reject();
        });
        window->selectLogoClicked();
        // Message boxes are counted apart from dialogs: the FIFO row has one of each.
        EXPECT_EQ(answerer.dialogs, 1);
        EXPECT_EQ(window->chosenLogoPath().toStdString(), row.kept.string());
        EXPECT_TRUE(window->logoCheckBox()->isChecked());
        ASSERT_EQ(answerer.boxes.size(), row.told ? 1u : 0u) << answerer.texts();
        if (row.told) {
            EXPECT_EQ(answerer.boxes[0].text, kNotRegular + q(row.chosen));
        }
    }
    // Writes the choice that remains after all four rows, the picture taken last.
    window->ok();
    delete window;
    EXPECT_EQ(optionsText(), QByteArray::fromStdString(other.string() + "\ntrue\n"));
}

TEST_F(OptionsWindow, CancelAsksAndKeepsTheFile)
{
    writeOptions("false\ntrue\n");
    auto *window = new GraphicalSignatureOptions("Jan Kowalski", false, nullptr);
    // The window is still examined after it has closed, so it must not delete itself.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    {
        ModalAnswerer answerer;  // No
        window->reject();
        // One question, and an ASSERT because the box is indexed next.
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8("Czy chcesz anulować wszystkie podpisy?"));
        EXPECT_EQ(answerer.boxes[0].title, "Orvalis Signature");
    }
    // Answering No leaves the window open, so the second reject() below asks again.
    EXPECT_TRUE(window->isVisible());
    {
        ModalAnswerer answerer;
        answerer.answerYes = true;
        window->reject();
    }
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Rejected);
    // The text written at the start is untouched, since cancelling does not write the options
    // file.
    EXPECT_EQ(optionsText(), "false\ntrue\n");
    delete window;
}

}  // namespace
