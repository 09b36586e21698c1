// The signing program's reads and writes of the user's files: a FIFO, a
// device or a folder in a file's place is refused at once with the site's
// own answer (a watchdog releases a site that waits, and the test fails);
// regular files keep working.

#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

#include "src/base/api/orvapi.h"
#include "src/qtgui/certdialog.h"
#include "src/qtgui/desktopentry.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pdfraportgenerator.h"
#include "src/qtgui/raportdialog.h"
#include "src/qtgui/settingsusercertificatemodel.h"
#include "src/qtgui/visiblesignatureoptions.h"
#include "src/qtgui/xmlsignatureconfigstore.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/not_regular_file.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::FifoWatchdog;
using orvalis::test::NotRegularFile;
using orvalis::test::TempDir;

const QString kOpenError = QString::fromUtf8("Wystapił błąd podczas otwierania pliku:\n");
const QString kWriteError = QString::fromUtf8("Wystapił błąd podczas zapisywania pliku:\n");
const QString kNotRegular = QString::fromUtf8("Wskazana ścieżka nie jest zwykłym plikiem: ");

QString q(const fs::path &path) { return QString::fromStdString(path.string()); }

std::string fileText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class UserFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // A write into a FIFO whose reader has gone ends in EPIPE, not in the
        // end of the test program.
        std::signal(SIGPIPE, SIG_IGN);
        setenv("HOME", dir.path().c_str(), 1);
        setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (dir.path() / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
        setenv("ORVALIS_REGISTRY_ROOT", (dir.path() / "registry").c_str(), 1);
        EnsureTestApplication();
        guiCtx().guiConfig = std::make_unique<GuiConfig>();
        cert = orvalis::test::opensslIssueEc(dir.path(), "Plik", "keyUsage = digitalSignature\n", 7, nullptr);
        ASSERT_EQ(orvAllocateCertFromMem(cert.der.data(), static_cast<int>(cert.der.size()), &decoded), 0);
    }
    void TearDown() override
    {
        orvDeleteObject(decoded);
        guiCtx().guiConfig.reset();
    }

    // Runs `call` and returns the text of the message box it shows.
    static QString boxTextOf(const std::function<void()> &call)
    {
        QString text;
        AcceptBoxWhenShown(text);
        call();
        return text;
    }

    QByteArray der() const
    {
        return QByteArray(reinterpret_cast<const char *>(cert.der.data()), static_cast<int>(cert.der.size()));
    }

    TempDir dir;
    orvalis::test::OpensslCert cert;
    SignedCertificate *decoded = nullptr;
};

// One site: `refused` hands it the name chosen (the file's own name less
// `suffix`, which the site adds; a site with a file of its own reads that)
// and tells whether it answered as it does for a file it cannot use.
struct Site {
    const char *name;
    const char *suffix;
    QString ownFile;
    // The device put in the file's place.
    const char *device;
    std::function<bool(const QString &chosen)> refused;
};

TEST_F(UserFiles, NonRegularFilesAreRefusedAtOnce)
{
    const QString documents = q(dir.path());
    const std::vector<Site> sites = {
        {"visible signature options read", "", {}, "/dev/zero",
         [](const QString &path) {
             VisibleSignatureOptions options;
             return !VisibleSignatureOptions::read(path, options) && !options.hasLogoLine;
         }},
        {"visible signature options write", "", {}, "/dev/null",
         [](const QString &path) { return !VisibleSignatureOptions::write(path, QStringLiteral("logo.png"), true); }},
        {"XML document types", "", XmlSignatureConfigStore::filePath(), "/dev/zero",
         [](const QString &) {
             XmlSignatureConfigStore &store = XmlSignatureConfigStore::instance();
             return !store.load() && store.names().size() == 1;
         }},
        {"settings certificate export", ".crt", {}, "/dev/null",
         [this](const QString &chosen) {
             QString path;
             return SettingsUserCertificateModel::exportCertificate(*decoded, chosen, path) ==
                        SettingsUserCertificateModel::ExportResult::NotOpened &&
                    path == chosen + QStringLiteral(".crt");
         }},
        {"certificate window save", ".crt", {}, "/dev/null",
         [this](const QString &chosen) {
             CertDialog dialog(decoded, nullptr);
             const QString path = chosen + QStringLiteral(".crt");
             return boxTextOf([&] { dialog.exportTo(chosen); }) == kNotRegular + path;
         }},
        {"report save", ".xml", {}, "/dev/null",
         [](const QString &chosen) {
             RaportDialog dialog;
             dialog.appendText(QStringLiteral("<r/>"));
             const QString path = chosen + QStringLiteral(".xml");
             return boxTextOf([&] { dialog.saveTo(chosen); }) == kNotRegular + path;
         }},
        {"PDF report", "", {}, "/dev/null",
         [](const QString &chosen) {
             PdfRaportGenerator report;
             report.title = QStringLiteral("Raport");
             report.body = QStringLiteral("<p>tekst</p>");
             bool written = true;
             return boxTextOf([&] { written = report.createPdf(chosen, false); }) == kNotRegular + chosen &&
                    !written;
         }},
        {"GUI log", "", q(dir.path() / "log" / "orvalis_signer" / GuiLogger::fileName()), "/dev/null",
         [this](const QString &) { return !GuiLogger((dir.path() / "log").string()).isEnabled(); }},
        {"desktop entry", "", {}, "/dev/zero",
         [](const QString &path) { return desktopEntryCommand(path.toStdString(), "/tmp/dokument.pdf").empty(); }},
        // Not /dev/zero: a copy that does not refuse it would fill the disk.
        {"file copy from", "", {}, "/dev/null",
         [documents](const QString &path) {
             return OVGuiUtils::copyFile(path, documents + QStringLiteral("/copy"), false) == 5 &&
                    !QFile::exists(documents + QStringLiteral("/copy"));
         }},
    };
    for (const Site &site : sites) {
        for (const auto kind : NotRegularFile::kKinds) {
            SCOPED_TRACE(std::string(site.name) + ", " + NotRegularFile::name(kind));
            const fs::path chosen = dir.path() / "chosen";
            const fs::path file = site.ownFile.isEmpty() ? fs::path(chosen.string() + site.suffix)
                                                         : fs::path(site.ownFile.toStdString());
            fs::create_directories(file.parent_path());
            auto named = std::make_unique<NotRegularFile>(file, kind, site.device);
            EXPECT_TRUE(site.refused(q(chosen)));
            EXPECT_FALSE(named->fired());
            EXPECT_FALSE(fs::is_regular_file(file));
            named.reset();
        }
    }
}

// A FIFO in a copy's target is removed like any file there, and the copy
// made without waiting on it.
TEST_F(UserFiles, CopyReplacesAFifoTarget)
{
    std::ofstream(dir.path() / "source") << "tekst";
    FifoWatchdog target(dir.path() / "target");
    EXPECT_EQ(OVGuiUtils::copyFile(q(dir.path() / "source"), q(target.path()), false), 0);
    EXPECT_FALSE(target.fired());
    EXPECT_TRUE(fs::is_regular_file(target.path()));
    EXPECT_EQ(fileText(target.path()), "tekst");
}

// Regular files: written whole, an existing one truncated and its
// permissions kept, a new one 0666 less the umask; a copy takes the
// source's permissions.
TEST_F(UserFiles, RegularFilesAsBefore)
{
    const mode_t before = ::umask(027);
    const fs::path options = dir.path() / "Options.txt";
    ASSERT_TRUE(VisibleSignatureOptions::write(q(options), QString::fromUtf8("/ścieżka/logo.svg"), false));
    EXPECT_EQ(fileText(options), "/ścieżka/logo.svg\nfalse\n");
    EXPECT_EQ(fs::status(options).permissions(), fs::perms(0640));
    VisibleSignatureOptions read;
    ASSERT_TRUE(VisibleSignatureOptions::read(q(options), read));
    EXPECT_EQ(read.logo, QString::fromUtf8("/ścieżka/logo.svg"));
    EXPECT_TRUE(read.hasTextLine);

    // Only the start of a larger options file is read.
    std::ofstream(options, std::ios::trunc) << "false\ntrue\n" << std::string(VisibleSignatureOptions::kMaxFileBytes, 'x');
    ASSERT_TRUE(VisibleSignatureOptions::read(q(options), read));
    EXPECT_TRUE(read.logoOff());
    EXPECT_TRUE(read.text);

    const fs::path crt = dir.path() / "c.crt";
    std::ofstream(crt) << std::string(5000, 'o');
    fs::permissions(crt, fs::perms(0604));
    QString path;
    EXPECT_EQ(SettingsUserCertificateModel::exportCertificate(*decoded, q(dir.path() / "c"), path),
              SettingsUserCertificateModel::ExportResult::Written);
    EXPECT_EQ(QByteArray::fromStdString(fileText(crt)), der());
    EXPECT_EQ(fs::status(crt).permissions(), fs::perms(0604));

    fs::permissions(crt, fs::perms(0751));
    EXPECT_EQ(OVGuiUtils::copyFile(q(crt), q(dir.path() / "copy.crt"), false), 0);
    EXPECT_EQ(QByteArray::fromStdString(fileText(dir.path() / "copy.crt")), der());
    EXPECT_EQ(fs::status(dir.path() / "copy.crt").permissions(), fs::perms(0751));
    ::umask(before);
}

// The report is written as UTF-8; a write that fails (the file size limit)
// is told as such, not as a save.
TEST_F(UserFiles, ReportWrittenOrItsWriteFailureTold)
{
    RaportDialog dialog;
    const QString text = QString::fromUtf8("<Raport>Zażółć gęślą jaźń</Raport>");
    dialog.appendText(text);
    const QString saved = q(dir.path() / "raport.xml");
    EXPECT_EQ(boxTextOf([&] { dialog.saveTo(q(dir.path() / "raport")); }),
              QString::fromUtf8("Raport został poprawnie zapisany do pliku:\n") + saved);
    EXPECT_EQ(QString::fromStdString(fileText(saved.toStdString())), text);

    RaportDialog failing;
    failing.appendText(text);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit small{8, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString text2 = boxTextOf([&] { failing.saveTo(q(dir.path() / "duzy.xml")); });
    ::setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(text2, kWriteError + q(dir.path() / "duzy.xml"));
}

}  // namespace
