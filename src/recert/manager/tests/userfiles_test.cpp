// The renewal's files named by the user as something that is not a regular
// file (a FIFO nobody opens, /dev/zero, a folder): the saved application,
// the saved certificate and the signed application read back are each
// refused at once with the site's own message or result.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/recert/manager/recertificationmanager.h"
#include "src/recert/windows/applicationfile.h"
#include "src/recert/windows/recertificationexception.h"
#include "src/recert/windows/recertificationforeigncadialog.h"
#include "src/recert/windows/recertparametermodels.h"
#include "testsupport/not_regular_file.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::NotRegularFile;

QString q(const std::filesystem::path &path) { return QString::fromStdString(path.string()); }

std::string thrown(const std::function<void()> &call) {
    try {
        call();
    } catch (const RecertificationException &e) {
        return e.what();
    }
    return "";
}

class RenewalFiles : public testing::Test {
protected:
    void SetUp() override { EnsureTestApplication(); }

    // The signed application read through the dialog, which is shown
    // `shown` (a regular file, so that it accepts) and reads `read`: the
    // result and the boxes shown.
    bool agreement(const std::filesystem::path &shown, const std::filesystem::path &read,
                   std::vector<ShownBox> &boxes) {
        const std::filesystem::path link = dir.file("wniosek.pdf");
        std::filesystem::remove(link);
        std::filesystem::create_symlink(shown, link);
        ModalAnswerer answerer([&](QDialog &dialog) {
            ASSERT_NE(dynamic_cast<RecertificationForeignCaDialog *>(&dialog), nullptr);
            dialog.findChild<QLineEdit *>(QStringLiteral("fileLineEdit"))->setText(q(link));
            QTest::mouseClick(dialog.findChild<QToolButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
            // Taken as a file, then replaced before it is read.
            std::filesystem::remove(link);
            std::filesystem::create_symlink(read, link);
        });
        QByteArray bytes, digest;
        QString path;
        const bool accepted = manager.getAndVerifyAgreement(bytes, path, digest);
        boxes = answerer.boxes;
        EXPECT_EQ(answerer.dialogs, 1);
        return accepted;
    }

    SignerRegistry registry;
    orvalis::test::TempDir dir;
    RecertificationManager manager;
};

TEST_F(RenewalFiles, FilesThatAreNotRegularAreRefusedAtOnce) {
    const std::filesystem::path pdf = dir.file("podpisany.pdf");
    std::ofstream(pdf, std::ios::binary) << "%PDF-1.4\n%%EOF\n";
    manager.m_serviceConnector.maxContractFileSize = 6;
    const QByteArray der("\x30\x03\x02\x01\x00", 5);
    struct Site {
        const char *what;
        std::function<void(const std::filesystem::path &)> refused;
    } sites[] = {
        {"saved application",
         [](const std::filesystem::path &p) {
             EXPECT_EQ(thrown([&] { writeApplicationFile(q(p), "%PDF-1.4"); }),
                       "Nie udało się otworzyć pliku do zapisu.");
         }},
        {"saved certificate",
         [&](const std::filesystem::path &p) {
             const auto saved = RecertificationSaveCertificateModel::save(q(p), der);
             EXPECT_TRUE(saved.failed);
             EXPECT_EQ(saved.text, OVGuiUtils::fileOpenErrorText(q(p)));
         }},
        {"signed application",
         [&](const std::filesystem::path &p) {
             std::vector<ShownBox> boxes;
             EXPECT_FALSE(agreement(pdf, p, boxes));
             EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
         }},
    };
    for (const Site &site : sites) {
        for (const auto kind : NotRegularFile::kKinds) {
            SCOPED_TRACE(std::string(site.what) + ", " + NotRegularFile::name(kind));
            NotRegularFile named(dir.file("plik"), kind);
            site.refused(named.path());
            EXPECT_FALSE(named.fired());
        }
    }

    // The size limit holds before anything is read.
    manager.m_serviceConnector.maxContractFileSize = 0;
    std::vector<ShownBox> boxes;
    EXPECT_FALSE(agreement(pdf, pdf, boxes));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("Rozmiar pliku jest zbyt duży!"));

    // A regular application file is created under the umask or truncated.
    const std::filesystem::path application = dir.file("wniosek-zapisany.pdf");
    const mode_t umaskBefore = ::umask(027);
    EXPECT_EQ(thrown([&] { writeApplicationFile(q(application), "%PDF-1.4 dłuższy"); }), "");
    ::umask(umaskBefore);
    EXPECT_EQ(thrown([&] { writeApplicationFile(q(application), "%PDF-1.4"); }), "");
    std::ifstream in(application, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%PDF-1.4");
    struct stat st {};
    ASSERT_EQ(::stat(application.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
