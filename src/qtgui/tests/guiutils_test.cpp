// Texts, tables, files, folders, translators and the help document of the
// GUI utilities.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>
#include <QVariant>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalisobject.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/randombytes.h"
#include "src/qtgui/tests/urlcatcher.h"
#include "testsupport/qt/qttestapp.h"

namespace {

TEST(GuiTexts, OctetStringText)
{
    const struct {
        // A std::string built with an explicit length, because a zero octet would end a plain C
        // string: std::string("\0\1", 2) holds two octets.
        std::string octets;
        // Counted in hex digits, two for each octet. Unpadded, one leading zero octet is dropped:
        // 00 01 at width 4 gives "01", and 00 00 01 at width 6 gives "0001". A lone zero octet
        // still gives "00", as does an empty string.
        int width;
        // Fills up with zeros on the left to the full width: the octet 01 at width 8 gives
        // "00000001".
        bool padded;
        // 1 means that the text was written. 0 means refused with the output untouched, as for the
        // odd width 5, or for three octets, which need 6 digits, at width 4.
        int result;
        QString text;
    } table[] = {
        {std::string("\0", 1), 2, false, 1, "00"},
        {std::string("\0\1", 2), 4, false, 1, "01"},
        {std::string("\0\0\1", 3), 6, false, 1, "0001"},
        {"", 2, false, 1, "00"},
        {"\x7f\xab", 4, false, 1, "7FAB"},
        {"\x01", 8, true, 1, "00000001"},
        {std::string("\0\x01", 2), 6, true, 1, "000001"},
        {"\x01", 5, false, 0, "kept"},
        {"\x01\x02\x03", 4, true, 0, "kept"},
    };
    for (const auto &row : table) {
        QString out = "kept";
        EXPECT_EQ(OVGuiUtils::octetStringText(row.octets, row.width, out, row.padded), row.result) << row.width;
        EXPECT_EQ(out, row.text) << row.width;
    }
}

TEST(GuiTexts, SignatureFormNames)
{
    const struct {
        // The format picks the family, but the protection can override it: 6 with format 1 gives
        // PAdES, not CAdES, and 7 with format 0 gives ASiC, not XAdES. Format 2 holds against 7
        // and stays MIME. The level picks the ending, so 12 gives "-A" and 3 gives none. A
        // protection of -1 or a level of 0 yields the error text in place of a name.
        int protection, level, format;
        const char *name;
    } table[] = {
        {4, 4, 0, "XAdES-BES"},       {7, 9, 0, "ASiC-X-L"},     {6, 12, 1, "PAdES-A"},
        {1, 5, 1, "CAdES-T"},         {0, 6, 2, "MIME-C"},       {6, 7, 3, "PAdES-X Typ 1"},
        {7, 8, 4, "ASiC-X Typ 2"},    {6, 10, 5, "PAdES-X-L Typ 1"}, {1, 11, 1, "CAdES-X-L Typ 2"},
        {1, 3, 1, "CAdES"},           {1, 4, 6, "Nieznany-BES"}, {7, 4, 2, "MIME-BES"},
        {-1, 4, 0, "Błąd weryfikacji typu podpisu"}, {1, 0, 1, "Błąd weryfikacji typu podpisu"},
    };
    for (const auto &row : table)
        EXPECT_EQ(OVGuiUtils::signatureFormName(row.protection, row.level, row.format), QString(row.name))
            << row.protection << " " << row.level << " " << row.format;
}

TEST(GuiTexts, FormatTypeAndLevelNames)
{
    // Types 1 and 2 share one name; 3 and 8 have none and give an empty text.
    const std::pair<int, const char *> formats[] = {{0, "CAdES, S/MIME"}, {1, "CAdES, CMS"}, {2, "CAdES, CMS"},
                                                    {3, ""},              {4, "XAdES"},      {5, "Orvalis 3.0"},
                                                    {6, "PAdES"},         {7, "ASiC"},       {8, ""}};
    for (const auto &[type, name] : formats) {
        QString out;
        OVGuiUtils::signatureFormatName(type, out);
        EXPECT_EQ(out, QString(name)) << type;
    }
    const std::pair<int, const char *> levels[] = {{4, "BES (basic)"}, {5, "T (timestamped)"}, {9, "X-L (long)"},
                                                   {11, "X-L Type 2 (long)"}, {12, "A (archive)"}, {3, ""}, {13, ""}};
    for (const auto &[level, text] : levels) {
        QString out = "old";
        // The answer is true even for levels 3 and 13, which have no description: there the old
        // text is replaced by an empty one. The two functions checked next answer false in that
        // case.
        EXPECT_TRUE(OVGuiUtils::formLevelDescription(level, out));
        EXPECT_EQ(out, QString(text)) << level;
    }
    // A null name marks a number that must be refused, with the answer false and the output
    // emptied.
    const std::pair<int, const char *> extensions[] = {{0, "XAdES"}, {2, "CAdES S/MIME"}, {5, "PAdES Graficzny"},
                                                       {-1, nullptr}, {6, nullptr}};
    for (const auto &[format, name] : extensions) {
        QString out = "old";
        EXPECT_EQ(OVGuiUtils::extensionFormatName(format, out), name != nullptr) << format;
        // Qt compares a null QString equal to an empty one, so either form of cleared output
        // passes.
        EXPECT_EQ(out, name ? QString(name) : QString()) << format;
    }
    const std::pair<int, const char *> types[] = {{1, "podpis otaczający"}, {2, "podpis odłączony"},
                                                  {3, "podpis otoczony"}, {0, nullptr}, {4, nullptr}};
    for (const auto &[type, name] : types) {
        QString out = "old";
        EXPECT_EQ(OVGuiUtils::signatureTypeName(type, out), name != nullptr) << type;
        EXPECT_EQ(out, name ? QString(name) : QString()) << type;
    }
}

TEST(GuiTexts, HexAttributeListsAndCharacterChecks)
{
    // 0x00 and 0x0f show that each byte takes two digits, with its leading zero, and 0xa5 that the
    // letters are capitals.
    const unsigned char bytes[] = {0x00, 0x0f, 0xa5, 0xff};
    std::string narrow = "old";
    OVGuiUtils::toHexString(bytes, 4, narrow);
    EXPECT_EQ(narrow, "000FA5FF");
    QString wide = "old";
    // A length of zero must still replace the old text.
    OVGuiUtils::toHex(bytes, 0, wide);
    EXPECT_EQ(wide, "");

    // The list is added to the text already there. Blanks around names and values are trimmed, and
    // an empty value still gets its tabbed line, so each pair takes two lines.
    QString list = "start\n";
    EXPECT_TRUE(OVGuiUtils::attributeListText({{"  Nazwa ", " wartość  "}, {"Drugi", ""}}, list));
    EXPECT_EQ(list, "start\nNazwa\n\twartość\nDrugi\n\t\n");

    EXPECT_TRUE(OVGuiUtils::containsNonAscii("zażółć"));
    // 0x7f is the last ASCII character and must not count as foreign.
    EXPECT_FALSE(OVGuiUtils::containsNonAscii("plain~\x7f"));
    EXPECT_TRUE(OVGuiUtils::containsWhitespace("a\tb"));
    // The no-break space lies outside ASCII but counts as whitespace too.
    EXPECT_TRUE(OVGuiUtils::containsWhitespace(QString("a") + QChar(0x00a0)));
    EXPECT_FALSE(OVGuiUtils::containsWhitespace("ab_c"));
}

// A frame goes into the available area of a 1280 x 800 screen below a
// 30-pixel panel: moved, and shrunk first where it is larger.
TEST(GuiWindows, FrameInsideArea)
{
    // The area ends at 1280 on the right and at 30 + 770 = 800 at the bottom.
    const QRect area(0, 30, 1280, 770);
    struct Case {
        const char *what;
        QRect frame;
        QRect expected;
    };
    // A frame of 814 x 704 therefore fits as far as x = 1280 - 814 = 466 and y = 800 - 704 = 96,
    // which are the values expected below. The frame 1024 high is first cut to 770 and then moved
    // to y = 30; its x and width stay, because it fits sideways.
    const Case cases[] = {
        {"inside", {100, 60, 814, 704}, {100, 60, 814, 704}},
        {"title bar above the area", {100, -40, 814, 704}, {100, 30, 814, 704}},
        {"buttons below the screen", {100, 300, 814, 704}, {100, 96, 814, 704}},
        {"off to the left", {-500, 60, 814, 704}, {0, 60, 814, 704}},
        {"past the right edge", {900, 60, 814, 704}, {466, 60, 814, 704}},
        {"taller than the screen", {285, -53, 710, 1024}, {285, 30, 710, 770}},
        {"larger both ways", {-10, -10, 1400, 900}, {0, 30, 1280, 770}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OVGuiUtils::frameInsideArea(c.frame, area), c.expected) << c.what;
    // An empty area means that there is nothing to fit into: the frame comes back as it was, not
    // shrunk to nothing.
    EXPECT_EQ(OVGuiUtils::frameInsideArea({-5, -5, 10, 10}, QRect()), QRect(-5, -5, 10, 10)) << "no screen";
}

TEST(GuiTables, SharedTables)
{
    // The lists are compared in order, so the keys must come out sorted.
    EXPECT_EQ(signedFileExtensions().keys(), QStringList({".asice", ".asics", ".p7m", ".pdf", ".pem", ".sdoc", ".sig",
                                                          ".signpro", ".xades", ".xml"}));
    EXPECT_EQ(signedFileExtensions().value(".signpro"), 2);
    EXPECT_EQ(signedFileExtensions().value(".p7m"), 1);
    EXPECT_EQ(remoteServiceMessages().size(), 38u);
    // The message numbers have gaps: 35 has no text although 57 and 66 do, so a number is a key
    // and not a position.
    EXPECT_EQ(remoteServiceMessages().count(35), 0u);
    EXPECT_EQ(remoteServiceMessages().at(57), "Niepoprany status certyfikatu");
    EXPECT_EQ(remoteServiceMessages().at(66), "Nie znaleziono wiadomości");
    // 3 and 5 share one name, and 2 has none and gives an empty text.
    const std::pair<int, const char *> formats[] = {{0, "XAdES"}, {1, "CAdES"}, {2, ""}, {3, "PAdES"}, {5, "PAdES"}};
    for (const auto &[format, name] : formats)
        EXPECT_EQ(sealFormatName(format), name) << format;
    EXPECT_EQ(sealTypeName(2), "DETACHED");
    EXPECT_EQ(sealTypeName(0), "");
}

TEST(GuiObjects, OrvalisObjectAnswersOnlyForItsKind)
{
    registerOrvalisObjectType();
    // Registering the type a second time must give the same id, so repeated calls do no harm.
    EXPECT_EQ(QMetaType::type("OrvalisObject"), registerOrvalisObjectType());
    // Made-up addresses that the test does not follow. The object has to hand back the pointer it
    // was given without looking at what it points to.
    auto *certificate = reinterpret_cast<SignedCertificate *>(0x1000);
    auto *signature = reinterpret_cast<SigInfo *>(0x2000);
    const QVariant carried = QVariant::fromValue(OrvalisObject(certificate));
    const auto back = carried.value<OrvalisObject>();
    EXPECT_EQ(back.kind(), OrvalisObject::Certificate);
    EXPECT_EQ(back.certificate(), certificate);
    // Asking for another kind gives null, so a pointer is not handed out under the wrong type.
    EXPECT_EQ(back.signature(), nullptr);
    const OrvalisObject sig(signature);
    EXPECT_EQ(sig.kind(), OrvalisObject::Signature);
    EXPECT_EQ(sig.signature(), signature);
    EXPECT_EQ(sig.certificate(), nullptr);
    // The kind follows from the pointer type that selects the constructor.
    EXPECT_EQ(OrvalisObject(reinterpret_cast<DistinguishedName *>(0x3000)).kind(), OrvalisObject::Name);
}

TEST(GuiRandom, BytesOfTheSystemSource)
{
    EXPECT_TRUE(randomBytes(0).empty());
    const auto first = randomBytes(32);
    const auto second = randomBytes(32);
    ASSERT_EQ(first.size(), 32u);
    // Two equal draws of 32 random bytes have a chance of 1 in 2 to the power of 256, so equality
    // means a source that repeats itself.
    EXPECT_NE(first, second);
    // Not the low bytes of one 32-bit generator: 1000 bytes take far more than 4 distinct values per position.
    const auto many = randomBytes(1000);
    // 1000 random bytes hit about 251 of the 256 values on average, so a limit of 200 does not
    // fail by chance.
    EXPECT_GT(std::set<std::uint8_t>(many.begin(), many.end()).size(), 200u);
}

class GuiFiles : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a folder
    // that was not made.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString path(const QString &name) const { return folder.filePath(name); }
    // The file is closed when the QFile goes out of scope, so the text can be read back as soon as
    // the helper returns.
    static void write(const QString &file, const char *text)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    static QByteArray read(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<none>");
    }
    QTemporaryDir folder;
};

TEST_F(GuiFiles, CopyFileAnswers)
{
    write(path("source"), "new");
    write(path("target"), "old");
    // The answers checked here: 3 for an empty name on either side, 2 for a missing source, 1 for
    // an existing target that may not be replaced, 5 for a target in a folder that does not exist,
    // and 0 for a finished copy.
    EXPECT_EQ(OVGuiUtils::copyFile("", path("x"), false), 3);
    EXPECT_EQ(OVGuiUtils::copyFile(path("source"), "", false), 3);
    EXPECT_EQ(OVGuiUtils::copyFile(path("missing"), path("x"), false), 2);
    EXPECT_EQ(OVGuiUtils::copyFile(path("source"), path("target"), true), 1);
    EXPECT_EQ(read(path("target")), "old");
    EXPECT_EQ(OVGuiUtils::copyFile(path("source"), path("target"), false), 0);
    EXPECT_EQ(read(path("target")), "new");
    // The flag forbids replacing, not copying: a target that does not exist yet is still written.
    EXPECT_EQ(OVGuiUtils::copyFile(path("source"), path("fresh"), true), 0);
    EXPECT_EQ(read(path("fresh")), "new");
    EXPECT_EQ(OVGuiUtils::copyFile(path("source"), path("no/such/folder/x"), false), 5);
}

TEST_F(GuiFiles, RemovalsKeepWhatLinksPointTo)
{
    QTemporaryDir outside;
    write(outside.filePath("kept.txt"), "keep");
    QDir(folder.path()).mkpath("tree/sub/.hidden");
    write(path("tree/a.tmp"), "x");
    write(path("tree/.b.tmp"), "x");
    write(path("tree/c.log"), "x");
    write(path("tree/d.txt"), "x");
    write(path("tree/sub/e.tmp"), "x");
    write(path("tree/sub/.hidden/f"), "x");
    // One link leads to a folder and one to a file, both outside the tree. Each removal may take
    // the link itself but not what it points to.
    ASSERT_TRUE(QFile::link(outside.path(), path("tree/sub/outside")));
    ASSERT_TRUE(QFile::link(outside.filePath("kept.txt"), path("tree/g.tmp")));

    // The patterns are separated by semicolons and apply to this folder alone: .b.tmp goes
    // although it is hidden, and the link g.tmp goes too, but sub/e.tmp stays.
    OVGuiUtils::removeFiles(path("tree"), "*.tmp;*.log");
    // QDir::System also lists broken links, so a leftover one would show up here.
    EXPECT_EQ(QDir(path("tree")).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList({"d.txt"}));
    EXPECT_TRUE(QFile::exists(path("tree/sub/e.tmp")));
    EXPECT_EQ(read(outside.filePath("kept.txt")), "keep");

    // The tree still holds a hidden folder and a link to a folder. Following that link would empty
    // the folder outside.
    EXPECT_TRUE(OVGuiUtils::removeDirectory(path("tree")));
    EXPECT_FALSE(QFileInfo::exists(path("tree")));
    EXPECT_EQ(read(outside.filePath("kept.txt")), "keep");
    // A folder that is already gone counts as removed.
    EXPECT_TRUE(OVGuiUtils::removeDirectory(path("tree")));
}

TEST_F(GuiFiles, TaskFileTimes)
{
    const auto windowsTime = [](const QDateTime &time) {
        // Windows counts 100-nanosecond steps from 1601. The constant is the distance to 1970, and
        // one millisecond is 10000 steps: 2020-03-04T05:06:07Z is 1583298367000 ms and becomes
        // 132277719670000000.
        return 116444736000000000u + static_cast<std::uint64_t>(time.toMSecsSinceEpoch()) * 10000u;
    };
    const QDateTime old = QDateTime::fromString("2020-03-04T05:06:07Z", Qt::ISODate);
    write(path("in.txt"), "input");
    write(path("out.txt"), "output");
    for (const char *name : {"in.txt", "out.txt"}) {
        QFile file(path(name));
        // Qt sets times just on an open file, and ReadWrite, unlike WriteOnly, does not cut off
        // the content.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileAccessTime));
    }
    OVTaskParam task;
    task.inputPath = path("in.txt");
    task.outputPath = path("out.txt");
    EXPECT_EQ(OVGuiUtils::touchOutputFile(task), 0) << "times not read: nothing to do";
    EXPECT_EQ(QFileInfo(path("out.txt")).lastModified(), old);

    // Fills the task from its input file. The creation time is checked just for being set, as the
    // test does not choose it.
    ASSERT_EQ(OVGuiUtils::readFileTimes(task), 0);
    EXPECT_TRUE(task.timesValid);
    EXPECT_EQ(task.lastWriteTime, windowsTime(old));
    EXPECT_EQ(task.lastAccessTime, windowsTime(old));
    EXPECT_NE(task.creationTime, 0u);

    // With valid times the output file gets the present time, not the input's, and its content
    // stays.
    EXPECT_EQ(OVGuiUtils::touchOutputFile(task), 0);
    EXPECT_LE(std::llabs(QFileInfo(path("out.txt")).lastModified().secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(read(path("out.txt")), "output");

    task.outputPath = path("never-written.txt");
    // A missing output must be reported and not created by the attempt to touch it. 57 stands for
    // the output side, 56 below for the input side.
    EXPECT_EQ(OVGuiUtils::touchOutputFile(task), 57);
    EXPECT_FALSE(QFileInfo::exists(path("never-written.txt")));
    OVTaskParam missing;
    missing.inputPath = path("no-input.txt");
    EXPECT_EQ(OVGuiUtils::readFileTimes(missing), 56);
    EXPECT_FALSE(missing.timesValid);

    // -1 has each bit set, the read-only bit 0x1 too, so a caller must rule it out before testing
    // single bits.
    EXPECT_EQ(OVGuiUtils::fileAttributes(path("no-input.txt")), -1);
    ASSERT_TRUE(QFile::setPermissions(path("in.txt"), QFileDevice::ReadOwner));
    EXPECT_EQ(OVGuiUtils::fileAttributes(path("in.txt")) & 0x1, 0x1) << "read-only";
}

TEST_F(GuiFiles, RemembersFoldersUntilTheyGo)
{
    const QByteArray home = qgetenv("HOME");
    // Moves the user's documents folder into the temporary one, so the fallback checked below lies
    // there too.
    qputenv("HOME", folder.path().toUtf8());
    QDir(folder.path()).mkpath("Documents");
    QDir(folder.path()).mkpath("picked");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    OVGuiUtils::setDocumentsDir(path("picked"));
    EXPECT_EQ(OVGuiUtils::documentsDir(), path("picked"));
    QDir(path("picked")).removeRecursively();
    // The folder is checked when it is asked for, not just when it is set: once it has been
    // removed, the answer falls back to the documents folder.
    EXPECT_EQ(OVGuiUtils::documentsDir(), documents);
    OVGuiUtils::setDocumentsDir(path("never-made"));
    EXPECT_EQ(OVGuiUtils::documentsDir(), documents);
    OVGuiUtils::setDocumentsDir("");
    EXPECT_EQ(OVGuiUtils::documentsDir(), documents);
    // The environment belongs to the whole process, so later tests need the former value back.
    qputenv("HOME", home);
}

TEST_F(GuiFiles, TranslatorInstalledOnlyWhenItLoads)
{
    // Qt installs translators on the application object, so that has to exist first.
    EnsureTestApplication();
    QTranslator translator;
    OVGuiUtils::installTranslator(translator, "orvalis_xx.qm");
    EXPECT_TRUE(translator.isEmpty());
    // Not installed: removing it finds nothing.
    EXPECT_FALSE(QCoreApplication::removeTranslator(&translator));
}

TEST_F(GuiFiles, HelpFileLookupAndOpening)
{
    EnsureTestApplication();
    write(path("guide.pdf"), "%PDF-");
    // Locations are separated by semicolons and tried in order; the first file that exists is
    // taken.
    const QString locations = path("missing.pdf") + ";" + path("guide.pdf");
    EXPECT_EQ(OVGuiUtils::findHelpFile(locations, 0), path("guide.pdf"));
    EXPECT_EQ(OVGuiUtils::findHelpFile(path("missing.pdf"), 0), "");

    // Relative locations are taken from the program's folder.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString relative = "Help/OV Signature Users Guide UKR.pdf";
    ASSERT_TRUE(programFolder.mkpath("Help"));
    write(programFolder.filePath(relative), "%PDF-");
    // With no locations given, the language number picks the document. Language 1 has another one,
    // which is not there, so the answer is empty and the Ukrainian file is not offered instead.
    EXPECT_EQ(OVGuiUtils::findHelpFile("", 2), programFolder.filePath(relative));
    EXPECT_EQ(OVGuiUtils::findHelpFile("", 1), "");

    UrlCatcher catcher;
    // Sends file addresses to the catcher, so no viewer is started and the opened address can be
    // checked.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    EXPECT_EQ(OVGuiUtils::openHelp(2), 0);
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.front().toLocalFile(), programFolder.filePath(relative));
    // The handler refers to a local object, so it has to be taken out before the test returns.
    QDesktopServices::unsetUrlHandler("file");
    QFile::remove(programFolder.filePath(relative));
    // The program's folder is not a temporary one, so the test tidies up by hand. rmdir removes
    // just an empty folder, so other help files would be kept.
    programFolder.rmdir("Help");

    // Codes are compared with their case: "PL" falls back to 1, as an empty code does.
    const std::pair<const char *, int> languages[] = {{"pl", 0}, {"uk", 2}, {"ru", 3}, {"en", 1}, {"PL", 1}, {"", 1}};
    for (const auto &[code, number] : languages)
        EXPECT_EQ(OVGuiUtils::helpLanguageNumber(code), number) << code;
}

}  // namespace
