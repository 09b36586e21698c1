// The import-data page: CRLs made by `openssl ca -gencrl` into the signing
// profile's engine context (softhsm2 token profile), trusted lists made by
// the engine's trusted-list fixture, paths refused before the engine, and
// the local cache cleared.

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/tests/tsl_fixture.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/settingsimportdatawidget.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signingsetup.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace fs = std::filesystem;

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
using signingsetup::SigningSetup;

namespace {

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

class ImportDataTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        setup = std::make_unique<SigningSetup>();
        guiCtx().guiConfig->DontUseNativeFileDialogs = true;
    }

    // Presses `button` and returns the boxes it showed.
    static std::vector<ShownBox> press(QPushButton *button)
    {
        ModalAnswerer answerer;
        button->click();
        return answerer.boxes;
    }

    std::unique_ptr<SigningSetup> setup;
};

TEST(ImportDataOutcome, TextsOfTheResults)
{
    EnsureTestApplication();
    using Outcome = SettingsImportDataWidget::Outcome;
    const Outcome ok = SettingsImportDataWidget::crlOutcome(0);
    EXPECT_EQ(ok.icon, QMessageBox::Information);
    EXPECT_EQ(ok.text, utf8("Pomyślnie wczytano listę CRL"));
    // A warning is reported as an error.
    for (int code : {WORV_GENERIC_WARNING, EORV_OP_INFILE}) {
        const Outcome failed = SettingsImportDataWidget::crlOutcome(code);
        EXPECT_EQ(failed.icon, QMessageBox::Warning) << code;
        EXPECT_EQ(failed.text, utf8("Błąd podczas wczytywania listy CRL: ") + guiCtx().errorText(code) + ".") << code;
    }

    EXPECT_EQ(SettingsImportDataWidget::tslOutcome(0).text, utf8("Pomyślnie wczytano listę TSL"));
    EXPECT_EQ(SettingsImportDataWidget::tslOutcome(0).icon, QMessageBox::Information);
    const Outcome known = SettingsImportDataWidget::tslOutcome(EORV_OP_INFILE);
    ASSERT_NE(orvErrorText(nullptr, EORV_OP_INFILE), nullptr);
    EXPECT_EQ(known.icon, QMessageBox::Warning);
    EXPECT_EQ(known.text, utf8("Błąd podczas wczytywania listy TSL!\n") + utf8(orvErrorText(nullptr, EORV_OP_INFILE)));
}

TEST(ImportDataPaths, RefusedBeforeTheEngine)
{
    EnsureTestApplication();
    orvalis::test::TempDir folder;
    SettingsImportDataWidget page(nullptr);
    auto &f = *page.form();
    struct Case {
        QLineEdit *edit;
        QPushButton *button;
        QString path;
        const char *text;
    };
    const QString missing = QString::fromStdString(folder.file("missing.crl").string());
    const QString directory = QString::fromStdString(folder.path().string());
    const char *crl = "Niepoprawna ścieżka do pliku z listą CRL!";
    const char *tsl = "Niepoprawna ścieżka do pliku z listą TSL!";
    const Case cases[] = {
        {f.crlPathLineEdit, f.installCrlListButton, QString(), crl},
        {f.crlPathLineEdit, f.installCrlListButton, missing, crl},
        {f.crlPathLineEdit, f.installCrlListButton, directory, crl},
        {f.tslPathLineEdit, f.installTslButton, QString(), tsl},
        {f.tslPathLineEdit, f.installTslButton, missing, tsl},
        {f.tslPathLineEdit, f.installTslButton, directory, tsl},
    };
    for (const Case &c : cases) {
        c.edit->setText(c.path);
        ModalAnswerer answerer;
        c.button->click();
        ASSERT_EQ(answerer.boxes.size(), 1u) << c.path.toStdString();
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answerer.boxes[0].title, utf8("Orvalis Signature"));
        EXPECT_EQ(answerer.boxes[0].text, utf8(c.text)) << c.path.toStdString();
    }
}

TEST_F(ImportDataTest, CrlFromOpensslCa)
{
    verifypki::VerifyPki &pki = signingsetup::pki();
    setup->trustPki(false);
    SettingsImportDataWidget page(nullptr);
    auto &f = *page.form();

    const fs::path good = setup->write("ca.crl", "");
    orvalis::test::writeFile(good, pki.crl(pki.ca));
    f.crlPathLineEdit->setText(QString::fromStdString(good.string()));
    auto boxes = press(f.installCrlListButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes[0].text, utf8("Pomyślnie wczytano listę CRL"));

    // An older list than the one stored, and a damaged one.
    const fs::path older = setup->write("older.crl", "");
    orvalis::test::writeFile(older, pki.crl(pki.ca, -3 * verifypki::kHour));
    verifypki::Bytes damaged = pki.crl(pki.ca);
    damaged[damaged.size() - 3] ^= 0x01;
    const fs::path bad = setup->write("bad.crl", "");
    orvalis::test::writeFile(bad, damaged);
    const fs::path notCrl = setup->write("text.crl", "not a list");
    f.crlPathLineEdit->setText(QString::fromStdString(bad.string()));
    boxes = press(f.installCrlListButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes[0].text.startsWith(utf8("Błąd podczas wczytywania listy CRL: "))) << boxes[0].text.toStdString();
    for (const auto &[path, code] : {std::pair{older, EORV_OLD_CRL}, std::pair{notCrl, EORV_INV_CRL_FMT}}) {
        f.crlPathLineEdit->setText(QString::fromStdString(path.string()));
        boxes = press(f.installCrlListButton);
        ASSERT_EQ(boxes.size(), 1u) << path;
        EXPECT_EQ(boxes[0].icon, QMessageBox::Warning) << path;
        EXPECT_EQ(boxes[0].text, SettingsImportDataWidget::crlOutcome(code).text) << path;
    }
}

TEST_F(ImportDataTest, TrustedListFromAFile)
{
    tsltest::Pki lists;
    tsltest::XmlsecVerifier verifier;
    setTslSignatureVerifier(&verifier);
    orvalis::test::TempDir data, work;
    tsltest::setEuSigners({&lists.signer("eu")});
    ASSERT_EQ(orvInitTSLManager(nullptr, 0, data.path().c_str()), 0);
    const auto eu = tsltest::sign(tsltest::list("EU", {{"PL", "http://127.0.0.1:9/pl.xml", {lists.signer("pl").base64}}},
                                                {}),
                                  lists.signer("eu"), work.path());
    const auto rogue = tsltest::sign(tsltest::list("EU", {}, {}), lists.signer("rogue"), work.path());

    SettingsImportDataWidget page(nullptr);
    auto &f = *page.form();
    const fs::path rogueFile = work.file("rogue.xml");
    orvalis::test::writeFile(rogueFile, rogue);
    f.tslPathLineEdit->setText(QString::fromStdString(rogueFile.string()));
    auto boxes = press(f.installTslButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes[0].text.startsWith(utf8("Błąd podczas wczytywania listy TSL!"))) << boxes[0].text.toStdString();

    // A path with a non-ASCII folder name reaches the engine in UTF-8.
    const fs::path folder = work.path() / "listy zaufania ąę";
    fs::create_directories(folder);
    orvalis::test::writeFile(folder / "eu.xml", eu);
    f.tslPathLineEdit->setText(QString::fromStdString((folder / "eu.xml").string()));
    boxes = press(f.installTslButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].text, utf8("Pomyślnie wczytano listę TSL"));
    const char *code = nullptr;
    ASSERT_EQ(orvEnumerateTSL(&code, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(code, "PL");
    EXPECT_TRUE(fs::exists(data.path() / "tsl" / "EU.xml"));
    setTslSignatureVerifier(nullptr);
}

TEST_F(ImportDataTest, ClearingTheCacheTwiceConfirmsBothTimes)
{
    const fs::path folder = guiCtx().dataDirectory().toStdString();
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder / "old.crl") << "x";
    std::ofstream(folder / "notes.txt") << "x";
    std::ofstream(folder / "keep.pdf") << "x";
    fs::create_directories(folder / "cache" / "deep");
    std::ofstream(folder / "cache" / "deep" / "entry") << "x";

    SettingsImportDataWidget page(nullptr);
    for (int round = 0; round < 2; ++round) {
        const auto boxes = press(page.form()->clearCacheButton);
        ASSERT_EQ(boxes.size(), 1u) << round;
        EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
        EXPECT_EQ(boxes[0].title, utf8("Orvalis Signature"));
        EXPECT_EQ(boxes[0].text, utf8("Pamięć podręczna została wyczyszczona."));
        EXPECT_FALSE(fs::exists(folder / "old.crl"));
        EXPECT_FALSE(fs::exists(folder / "notes.txt"));
        EXPECT_FALSE(fs::exists(folder / "cache"));
        EXPECT_TRUE(fs::exists(folder / "keep.pdf"));
    }
}

TEST_F(ImportDataTest, FileChoiceFillsTheEditAndRemembersTheFolder)
{
    const fs::path chosen = setup->write("wybrana lista.crl", "x");
    orvalis::test::TempDir start;
    OVGuiUtils::setDocumentsDir(QString::fromStdString(start.path().string()));
    SettingsImportDataWidget page(nullptr);
    auto &f = *page.form();

    // Cancelled: nothing changes.
    f.crlPathLineEdit->setText(QStringLiteral("before"));
    QString caption;
    WhenModalShown([&](QWidget *modal) {
        caption = modal->windowTitle();
        static_cast<QDialog *>(modal)->reject();
    });
    f.crlPathPushButton->click();
    EXPECT_EQ(caption, utf8("Wybierz listę CRL"));
    EXPECT_EQ(f.crlPathLineEdit->text(), QStringLiteral("before"));
    EXPECT_EQ(QDir(OVGuiUtils::documentsDir()), QDir(QString::fromStdString(start.path().string())));

    struct Case {
        QPushButton *button;
        QLineEdit *edit;
        const char *caption;
        const char *firstFilter;
    };
    for (const Case &c : {Case{f.crlPathPushButton, f.crlPathLineEdit, "Wybierz listę CRL", "CRL (*.crl)"},
                          Case{f.tslPathPushButton, f.tslPathLineEdit, "Wybierz listę TSL", "XML (*.xml)"}}) {
        QStringList filters;
        WhenModalShown([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            caption = dialog->windowTitle();
            filters = dialog->nameFilters();
            dialog->selectNameFilter(filters.value(1));
            ChooseInFileDialog(dialog, QString::fromStdString(chosen.string()));
        });
        c.button->click();
        EXPECT_EQ(caption, utf8(c.caption));
        EXPECT_EQ(filters, (QStringList{QString::fromLatin1(c.firstFilter), utf8("Wszystkie (*.*)")}));
        EXPECT_EQ(c.edit->text(), QDir::toNativeSeparators(QString::fromStdString(chosen.string())));
        EXPECT_EQ(QDir(OVGuiUtils::documentsDir()), QDir(QString::fromStdString(chosen.parent_path().string())));
    }
}

}  // namespace
