// The page images of the visible signature's placement through the real
// renderer (pdftoppm behind the installation's "pdftopng" links), the
// programs' time limit, the page count of documents made by qpdf, and the
// options file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/pagerenderer.h"
#include "src/qtgui/tests/placementfiles.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/qtgui/visiblesignatureoptions.h"
#include "testsupport/qt/qttestapp.h"

namespace {

namespace fs = std::filesystem;
using namespace placementfiles;

// Gives each test a registry and an installation folder of its own, so settings and files changed
// by one test do not reach the next.
class PageRendererTest : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        // The renderer's links are made below the registry's own root folder, so a test can remove
        // them without touching the programs they point to.
        install = installRenderer(registry.root.path());
    }
    SignerRegistry registry;
    fs::path install;
};

TEST_F(PageRendererTest, ProgramsFromInstallationOrUserSetting)
{
    QString renderer, info;
    ASSERT_TRUE(PageRenderer::locatePrograms(renderer, info));
    EXPECT_EQ(renderer, QString::fromStdString((install / "pdftopng" / "pdftopng").string()));
    EXPECT_EQ(info, QString::fromStdString((install / "pdftopng" / "pdfinfo").string()));

    // The user's own renderer wins when it exists; pdfinfo lies beside it.
    const fs::path own = registry.root.file("own");
    fs::create_directories(own / "pdftopng");
    fs::create_symlink("/usr/bin/pdftoppm", own / "pdftopng" / "pdftopng");
    setUserRenderer((own / "pdftopng" / "pdftopng").string());
    ASSERT_TRUE(PageRenderer::locatePrograms(renderer, info));
    EXPECT_EQ(renderer, QString::fromStdString((own / "pdftopng" / "pdftopng").string()));
    // No pdfinfo was put into this folder, so the path is derived from the renderer's place, and
    // the lookup succeeds without the file being there.
    EXPECT_EQ(info, QString::fromStdString((own / "pdftopng" / "pdfinfo").string()));

    // A user setting naming nothing falls back; without the installation's
    // renderer nothing is found.
    setUserRenderer((own / "missing").string());
    ASSERT_TRUE(PageRenderer::locatePrograms(renderer, info));
    EXPECT_EQ(renderer, QString::fromStdString((install / "pdftopng" / "pdftopng").string()));
    // The user setting still names the missing file, so taking away the installation's link leaves
    // neither candidate.
    fs::remove(install / "pdftopng" / "pdftopng");
    EXPECT_FALSE(PageRenderer::locatePrograms(renderer, info));
}

TEST_F(PageRendererTest, ResolutionsAndArguments)
{
    // The rows follow 50 * 1.25^level with the fraction cut off: level 3 is 97.66 and gives 97,
    // level 1 is 62.5 and gives 62, level -2 is exactly 32.
    const struct {
        int level, dpi;
    } rows[] = {{0, 50}, {1, 62}, {2, 78}, {3, 97}, {4, 122}, {-1, 40}, {-2, 32}};
    for (const auto &row : rows)
        EXPECT_EQ(PageRenderer::resolution(row.level), row.dpi) << row.level;
    EXPECT_EQ(PageRenderer::renderArguments(1, 6, 6, "/d/a.pdf", "/i/"),
              (QStringList{"-png", "-r", "62", "-f", "6", "-l", "6", "/d/a.pdf", "/i/"}));
    // A first page of -1 leaves out -f and -l, so the renderer takes the whole document.
    EXPECT_EQ(PageRenderer::renderArguments(0, -1, 0, "/d/a.pdf", "/i/"),
              (QStringList{"-png", "-r", "50", "/d/a.pdf", "/i/"}));
    // A relative name that would read as an option goes as an absolute path.
    const QStringList relative = PageRenderer::renderArguments(0, -1, 0, "-h.pdf", "/i/");
    // Without a page range the document stands at index 3, after "-png", "-r" and "50".
    EXPECT_TRUE(relative.at(3).startsWith('/')) << relative.at(3).toStdString();
    EXPECT_EQ(PageRenderer::pageImageName(1, 3), "1_000003.png");
    // Levels below zero share the names of level 0, so -2 gives the prefix "0_"; the page number
    // is padded to six digits.
    EXPECT_EQ(PageRenderer::pageImageName(-2, 12), "0_000012.png");
}

TEST_F(PageRendererTest, RendersAndNamesPagesOfQpdfDocuments)
{
    QString renderer, info;
    ASSERT_TRUE(PageRenderer::locatePrograms(renderer, info));
    const QString folder = PageRenderer::imagesFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The folder is used as the renderer's output root and is joined to file names by plain
    // concatenation, so both need the trailing slash.
    ASSERT_TRUE(folder.endsWith('/'));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // Page images show the document's content, and this mode keeps them from other users of the
    // machine.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const fs::path seven = qpdfDocument(registry.root.path(), 7);
    // Starts as true to show that a successful count clears it.
    bool readError = true;
    EXPECT_EQ(PageRenderer::countPages(QString::fromStdString(seven.string()), readError), 7);
    EXPECT_FALSE(readError);

    // Pages 2 to 3 at level 1; every other page stays unrendered.
    const PageRenderer::ProgramRun run = PageRenderer::runProgram(
        renderer, PageRenderer::renderArguments(1, 2, 3, QString::fromStdString(seven.string()), folder),
        PageRenderer::kRenderLimitMs);
    ASSERT_TRUE(run.succeeded()) << run.errorOutput.toStdString();
    // With a root that ends in a slash the renderer's own file names are just a dash and the page
    // number, such as "-2.png". This step renames them to level and page and returns how many it
    // renamed.
    EXPECT_EQ(PageRenderer::nameRenderedPages(folder, 1), 2);
    // Comparing the complete sorted list also shows that none of the renderer's own names is left
    // behind.
    EXPECT_EQ(QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name), (QStringList{"1_000002.png", "1_000003.png"}));
    const QImage page(folder + "1_000002.png");
    ASSERT_FALSE(page.isNull());
    // 612 x 792 points at 62 dots per inch.
    EXPECT_NEAR(page.width(), 612 * 62 / 72, 1);
    // The products divide evenly, to 527 wide and 682 high; the tolerance leaves room for a
    // renderer that rounds a page size up by one pixel.
    EXPECT_NEAR(page.height(), 792 * 62 / 72, 1);

    // A document of more than nine pages: the renderer pads to two digits,
    // the names to six.
    const fs::path twelve = qpdfDocument(registry.root.path(), 12);
    ASSERT_TRUE(PageRenderer::runProgram(renderer,
                                         PageRenderer::renderArguments(0, 11, 11, QString::fromStdString(twelve.string()), folder),
                                         PageRenderer::kRenderLimitMs)
                    .succeeded());
    // The two images of level 1 still lie in the folder, so a count of 1 shows that pages already
    // named are not counted again.
    EXPECT_EQ(PageRenderer::nameRenderedPages(folder, 0), 1);
    EXPECT_TRUE(QFileInfo::exists(folder + "0_000011.png"));

    PageRenderer::removePageImages(folder);
    EXPECT_TRUE(QDir(folder).entryList({"*.png"}, QDir::Files).isEmpty());
    // Removing the images leaves the folder itself, which can take the next rendering.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(PageRendererTest, FailuresOfTheRendererAndTheReader)
{
    QString renderer, info;
    ASSERT_TRUE(PageRenderer::locatePrograms(renderer, info));
    const QString folder = PageRenderer::imagesFolder();
    const fs::path corrupt = registry.root.file("corrupt.pdf");
    // The header looks like a PDF, but the trailer names no root and the page tree points to
    // object 9, which does not exist. The unnamed stream is closed at the end of the statement, so
    // the content is on disk before the renderer opens it.
    std::ofstream(corrupt) << "%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 9 0 R>> endobj\ntrailer <<>>\n%%EOF\n";

    // The renderer's own failure text comes back with a failed run.
    const PageRenderer::ProgramRun failed = PageRenderer::runProgram(
        renderer, PageRenderer::renderArguments(0, -1, 0, QString::fromStdString(corrupt.string()), folder),
        PageRenderer::kRenderLimitMs);
    // Started and succeeded are separate answers: the program ran here, and its exit reported the
    // failure.
    EXPECT_TRUE(failed.started);
    EXPECT_FALSE(failed.succeeded());
    EXPECT_FALSE(failed.errorOutput.isEmpty());

    bool readError = false;
    EXPECT_EQ(PageRenderer::countPages(QString::fromStdString(corrupt.string()), readError), 0);
    EXPECT_TRUE(readError);
    // A file that does not exist also counts 0 pages, but is no read error. The flag is still true
    // from the damaged file, so this call must have reset it.
    EXPECT_EQ(PageRenderer::countPages(QString::fromStdString(registry.root.file("none.pdf").string()), readError), 0);
    EXPECT_FALSE(readError);

    // Programs that cannot start, or start by a relative name.
    EXPECT_FALSE(PageRenderer::runProgram(QString::fromStdString(registry.root.file("none").string()), {}, 1000).started);
    // A bare program name is refused even where a search of PATH could find it.
    EXPECT_FALSE(PageRenderer::runProgram("pdftoppm", {"-v"}, 1000).started);
}

TEST_F(PageRendererTest, ProgramStillRunningAtItsLimitIsEndedAsFailed)
{
    const fs::path script = registry.root.file("slow");
    // With exec the sleeper replaces the shell, so ending the started process leaves no child that
    // holds the error output open. Its 30 seconds far exceed the limit of 200 ms.
    std::ofstream(script) << "#!/bin/sh\necho started >&2\nexec sleep 30\n";
    // A newly written file has no execute permission and could not be started without this.
    fs::permissions(script, fs::perms::owner_all);
    const PageRenderer::ProgramRun run =
        PageRenderer::runProgram(QString::fromStdString(script.string()), {}, 200);
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.exitedNormally);
    EXPECT_FALSE(run.succeeded());
    // What the program wrote before it was ended is kept.
    EXPECT_EQ(run.errorOutput, "started\n");

    // A program that closes its error output and exits with a code.
    std::ofstream(script) << "#!/bin/sh\nexec 2>&-\nexit 3\n";
    // Overwriting the script keeps its execute permission. The end of the error output is not
    // taken for the end of the program, so the exit code 3 still arrives.
    const PageRenderer::ProgramRun coded = PageRenderer::runProgram(QString::fromStdString(script.string()), {}, 5000);
    EXPECT_TRUE(coded.exitedNormally);
    EXPECT_EQ(coded.exitCode, 3);
}

TEST(VisibleSignatureOptionsFile, Lines)
{
    using namespace std::literals;
    // The first line holds the logo, the second the text switch. Matching is exact: "False" is a
    // file name and not the off switch, and "TRUE" does not turn the text on. A break at the very
    // end starts no further line, so "/home/u/logo.png\n" has no text line, while "\nfalse\n" has
    // a logo line that is empty.
    const struct {
        // A view carries its length, which keeps the zero byte in the row "/a\0b.png"; as a plain
        // C string that row would end at "/a".
        std::string_view content;
        bool hasLogoLine;
        const char *logo;
        bool logoOff, hasTextLine, text;
    } rows[] = {
        {""sv, false, "", false, false, false},
        {"false\ntrue\n"sv, true, "false", true, true, true},
        {"false\r\ntrue\r\n"sv, true, "false", true, true, true},
        {"False\ntrue\n"sv, true, "False", false, true, true},
        {"/home/u/logo.png\nTRUE\n"sv, true, "/home/u/logo.png", false, true, false},
        {"/home/u/logo.png"sv, true, "/home/u/logo.png", false, false, false},
        {"/home/u/logo.png\n"sv, true, "/home/u/logo.png", false, false, false},
        {"\nfalse\n"sv, true, "", false, true, false},
        {"/a\0b.png\ntrue\n"sv, true, "", false, true, true},
        {"/home/u/ł.svg\ntrue\nmore\nlines\n"sv, true, "/home/u/ł.svg", false, true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.content));
        const VisibleSignatureOptions options =
            VisibleSignatureOptions::parse(QByteArray(row.content.data(), int(row.content.size())));
        EXPECT_EQ(options.hasLogoLine, row.hasLogoLine);
        EXPECT_EQ(options.logo, QString::fromUtf8(row.logo));
        EXPECT_EQ(options.logoOff(), row.logoOff);
        EXPECT_EQ(options.hasTextLine, row.hasTextLine);
        EXPECT_EQ(options.text, row.text);
    }
    // A first line longer than any path names no file.
    const VisibleSignatureOptions longLine = VisibleSignatureOptions::parse(QByteArray(5000, 'a') + "\ntrue\n");
    // The overlong name is dropped by itself, and the text line after it still counts.
    EXPECT_TRUE(longLine.logo.isEmpty());
    EXPECT_TRUE(longLine.text);
}

TEST(VisibleSignatureOptionsFile, WrittenWholeAndReadBack)
{
    SignerRegistry registry;
    const QString path = VisibleSignatureOptions::filePath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).fileName(), "Options.txt");
    VisibleSignatureOptions options;
    // Nothing has been written yet, and a missing file is reported as false.
    EXPECT_FALSE(VisibleSignatureOptions::read(path, options));

    // The long content goes first, so that a shorter write which left the old tail in place would
    // fail the exact comparison below.
    ASSERT_TRUE(VisibleSignatureOptions::write(path, "/home/u/a very long logo name.png", true));
    ASSERT_TRUE(VisibleSignatureOptions::write(path, "false", false));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "false\nfalse\n");
    ASSERT_TRUE(VisibleSignatureOptions::read(path, options));
    EXPECT_TRUE(options.logoOff());
    EXPECT_FALSE(options.text);

    // A line break in a chosen name cannot add a line.
    ASSERT_TRUE(VisibleSignatureOptions::write(path, "/x\ntrue", false));
    ASSERT_TRUE(VisibleSignatureOptions::read(path, options));
    // The break is taken out and the rest joined, "/x" + "true". Left in, it would have made
    // "true" the second line and turned the text on.
    EXPECT_EQ(options.logo, "/xtrue");
    EXPECT_FALSE(options.text);
    EXPECT_FALSE(VisibleSignatureOptions::write(QString(), "false", true));
}

}  // namespace
