// The countersignature wizard on the softhsm2 set-up: the pages and their
// buttons, countersignatures checked by openssl and by the engine, a result
// page with nothing to countersign, a cancelled run followed by another.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "src/qtgui/contrsignaturewizard.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/overwriteextquestiondialog.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/qtguiprogressdialog.h"
#include "src/qtgui/selectfileswizardpage.h"
#include "src/qtgui/settingssignaturedialog.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/verifiedtree.h"
#include "src/qtgui/tests/waitwatch.h"
#include "src/qtgui/tests/wizardtest.h"
#include "src/qtgui/verifyresultwizardpage.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/silent_listener.h"

namespace {

namespace fs = std::filesystem;
using signingsetup::SigningSetup;
using wizardtest::buttons;
using wizardtest::clickUntilPage;
using wizardtest::entries;
using wizardtest::q;
using wizardtest::typePin;

// How many countersignatures openssl finds in a DER CMS file.
int countersignatures(const fs::path &file)
{
    const orvalis::test::CommandResult printed =
        orvalis::test::runCommand({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", file.string()});
    EXPECT_TRUE(printed.ok()) << printed.err;
    int count = 0;
    for (size_t at = printed.out.find("countersignature"); at != std::string::npos;
         at = printed.out.find("countersignature", at + 1))
        ++count;
    return count;
}

class CountersignatureWizard : public wizardtest::WizardTest {
protected:
    fs::path signedFile(const std::string &name)
    {
        return wizardtest::signedFile(*setup, name, "Umowa do kontrasygnaty.\n", true);
    }

    void basicCountersignaturesUnchecked() { wizardtest::basicCountersignaturesUnchecked(*setup); }
};

TEST_F(CountersignatureWizard, CountersignsEveryListedFile)
{
    const fs::path a = signedFile("a.txt");
    const fs::path b = signedFile("b.txt");
    basicCountersignaturesUnchecked();
    // The options window: which of its groups are there to use.
    QStringList options;
    ModalAnswerer answerer([&options](QDialog &dialog) {
        auto *settings = qobject_cast<SettingsSignatureDialog *>(&dialog);
        if (!settings)
            return typePin(dialog);
        const auto usable = [settings](const char *name) {
            const auto *widget = settings->findChild<QWidget *>(name);
            return QString::fromLatin1(name) + (widget && widget->isVisibleTo(settings) && widget->isEnabled() ? "+" : "-");
        };
        options << QString::fromLatin1(settings->isModal() ? "modal" : "modeless") << usable("groupBox_FormatPodpisu")
                << usable("rozszerzenia") << usable("addCommitmentCheckBox");
        dialog.reject();
    });
    ContrSignatureWizard wizard;
    EXPECT_EQ(guiCtx().currentAction, ActionContraSignature);
    EXPECT_EQ(wizard.findChild<QLabel *>("textLabel")->text(), QString::fromUtf8("Składanie kontrasygnaty"));
    QtGuiSignDialogButtonBox *box = buttons(wizard);
    EXPECT_EQ(box->verifyButton->text(), "&Dalej >") << "as the other wizards' Next";
    EXPECT_FALSE(box->optionsButton->isVisibleTo(&wizard));
    EXPECT_FALSE(box->closeButton->isVisibleTo(&wizard));
    // Countersignatures replace their file: no output folder to choose.
    EXPECT_FALSE(wizard.page(0)->findChild<QWidget *>("optionsTabWidget")->isVisibleTo(wizard.page(0)));

    wizard.addFiles({q(a), q(b)});
    ASSERT_TRUE(clickUntilPage(wizard, box->verifyButton, 1)) << answerer.texts();
    EXPECT_EQ(entries(wizard, 1), (QStringList{q(a), q(b)}));
    EXPECT_EQ(box->verifyButton->text(), QString::fromUtf8("Dodaj kontrasygnatę"));
    EXPECT_TRUE(box->optionsButton->isVisibleTo(&wizard));
    EXPECT_TRUE(box->closeButton->isVisibleTo(&wizard));
    EXPECT_FALSE(box->cancelButton->isVisibleTo(&wizard));
    // Options opens the signature settings with only the commitment choice
    // among the format rows; no error box.
    box->optionsButton->click();
    EXPECT_EQ(options, (QStringList{"modal", "groupBox_FormatPodpisu-", "rozszerzenia-", "addCommitmentCheckBox+"}));
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();

    ASSERT_TRUE(clickUntilPage(wizard, box->verifyButton, 2)) << answerer.texts();
    EXPECT_EQ(entries(wizard, 2), (QStringList{q(a), q(b)})) << answerer.texts();
    EXPECT_FALSE(box->optionsButton->isVisibleTo(&wizard));
    EXPECT_FALSE(box->verifyButton->isVisibleTo(&wizard));
    EXPECT_TRUE(box->closeButton->isVisibleTo(&wizard));
    for (int row = 0; row < 2; ++row) {
        QTreeWidgetItem *item = wizardtest::list(wizard, 2)->topLevelItem(row);
        EXPECT_EQ(item->data(0, Qt::UserRole + 4).toInt(), 0) << verifiedtree::childTexts(item).join("|");
    }

    for (const fs::path &file : {a, b}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(countersignatures(file), 1);
        EXPECT_FALSE(fs::exists(file.string() + ".rpr"));
    }

    // The engine verifies each signature and its countersignature, on the
    // context the run built.
    for (const fs::path &file : {a, b}) {
        SCOPED_TRACE(file.string());
        OVTaskList tasks;
        FailedFileList failed;
        ASSERT_TRUE(guiCtx().prepareFileTasks(ActionVerify, {q(file)}, tasks, failed));
        ASSERT_EQ(tasks.size(), 1);
        const signingsetup::TaskOutcome outcome = setup->verify(tasks.first());
        ASSERT_LE(outcome.code, 10) << outcome.resultTexts();
        EXPECT_EQ(tasks.first()->lowestStatus, 4);
        EXPECT_TRUE(verifiedtree::containsText(outcome.resultItem.get(), "Kontrasygnaty: 1"))
            << verifiedtree::dump(outcome.resultItem.get());
    }
}

TEST_F(CountersignatureWizard, NothingToCountersignWhenNoFileWasVerified)
{
    const fs::path plain = setup->write("zwykly.txt", "bez podpisu");
    ModalAnswerer answerer(typePin);
    ContrSignatureWizard wizard;
    wizard.addFiles({q(plain)});
    ASSERT_TRUE(clickUntilPage(wizard, buttons(wizard)->verifyButton, 1, 20000)) << answerer.texts();
    ASSERT_EQ(entries(wizard, 1), QStringList{q(plain)});
    const int dialogs = answerer.dialogs;
    buttons(wizard)->verifyButton->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(wizard.currentIndex(), 1);
    EXPECT_EQ(answerer.dialogs, dialogs);
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

// An OCSP responder that never answers while the result page checks the
// signer's certificate before countersigning: the wizard repaints and takes
// its close meanwhile, goes at once, and nothing is countersigned or told,
// also once the check left behind has returned.
TEST_F(CountersignatureWizard, ASilentOcspResponderLeavesTheWizardClosableBeforeCountersigning)
{
    const fs::path a = signedFile("a.txt");
    ContrSignatureWizard wizard;
    wizard.addFiles({q(a)});
    {
        ModalAnswerer answerer(typePin);
        ASSERT_TRUE(clickUntilPage(wizard, buttons(wizard)->verifyButton, 1)) << answerer.texts();
    }
    orvalis::test::SilentListener silent;
    setup->askOcspAt("http://127.0.0.1:" + std::to_string(silent.port()) + "/", 1000);
    wizard.show();
    // Watched from the PIN on, which comes before the check.
    std::unique_ptr<WaitWatch> watch;
    ModalAnswerer answerer([&](QDialog &dialog) {
        typePin(dialog);
        if (!watch)
            watch = std::make_unique<WaitWatch>(wizard, WaitEnd::Closed);
    });
    const auto started = std::chrono::steady_clock::now();
    buttons(wizard)->verifyButton->click();
    const auto took = std::chrono::steady_clock::now() - started;
    expectWaitedClosable(watch.get(), wizard, WaitEnd::Closed, took, WaitView::Disabled);
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    EXPECT_EQ(countersignatures(a), 0);
    EXPECT_FALSE(wizardtest::progressWindow());
}

// A timestamp server that never answers while a file is countersigned:
// Anuluj of the progress window ends the run at once, and nothing is
// countersigned, left beside the file or told, also once the
// countersignature left behind has returned.
TEST_F(CountersignatureWizard, ASilentTimestampServerIsLeftBehindByACancel)
{
    orvalis::test::SilentListener silent;
    setup.reset();
    signingsetup::Options options;
    options.timestampServer = true;
    options.timestampUrl = "http://127.0.0.1:" + std::to_string(silent.port()) + "/";
    setup = std::make_unique<SigningSetup>(options);
    setup->trustPki();
    const fs::path a = signedFile("a.txt");
    basicCountersignaturesUnchecked();
    // Countersignatures with a timestamp.
    setup->registry().userSetting("Timestamp", 5);
    guiCtx().guiConfig->Timestamp = 5;
    setup->waitForServices(4000);
    const auto files = [&] {
        std::set<std::string> names;
        for (const auto &entry : fs::directory_iterator(setup->folder()))
            names.insert(entry.path().filename().string());
        return names;
    };
    ContrSignatureWizard wizard;
    wizard.addFiles({q(a)});
    wizard.show();
    {
        ModalAnswerer answerer(typePin);
        ASSERT_TRUE(clickUntilPage(wizard, buttons(wizard)->verifyButton, 1)) << answerer.texts();
    }
    const std::set<std::string> before = files();
    std::chrono::steady_clock::time_point cancelled{};
    bool cancelEnabled = false;
    QTimer::singleShot(1000, &wizard, [&] {
        QtGuiProgressDialog *progress = wizardtest::progressWindow();
        ASSERT_TRUE(progress);
        QAbstractButton *cancel = progress->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel);
        cancelEnabled = cancel->isEnabled();
        cancelled = std::chrono::steady_clock::now();
        cancel->click();
    });
    ModalAnswerer answerer(typePin);
    buttons(wizard)->verifyButton->click();
    EXPECT_TRUE(cancelEnabled);
    EXPECT_NE(cancelled, std::chrono::steady_clock::time_point{});
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(2));
    EXPECT_FALSE(wizardtest::progressWindow());
    EXPECT_EQ(wizard.currentIndex(), 1);
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(waitForAbandonedWork());
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    EXPECT_EQ(countersignatures(a), 0);
    EXPECT_EQ(files(), before);
}

TEST_F(CountersignatureWizard, AfterACancelledRunASecondRunTakesEachFileOnce)
{
    const fs::path a = signedFile("a.txt");
    const fs::path b = signedFile("b.txt");
    basicCountersignaturesUnchecked();
    ContrSignatureWizard wizard;
    wizard.addFiles({q(a), q(b)});
    {
        ModalAnswerer answerer(typePin);
        ASSERT_TRUE(clickUntilPage(wizard, buttons(wizard)->verifyButton, 1)) << answerer.texts();
    }
    {
        // The file being countersigned completes, the other is not started.
        ModalAnswerer answerer(typePin);
        wizardtest::cancelDuringFirstFile(*wizard.resultPage());
        buttons(wizard)->verifyButton->click();
        EXPECT_EQ(wizard.currentIndex(), 1) << answerer.texts();
    }
    EXPECT_FALSE(wizardtest::progressWindow());
    EXPECT_EQ(countersignatures(a), 1);
    EXPECT_EQ(countersignatures(b), 0);
    EXPECT_TRUE(wizard.countersignaturePage()->storedResults().empty());

    ModalAnswerer answerer(typePin);
    ASSERT_TRUE(clickUntilPage(wizard, buttons(wizard)->verifyButton, 2)) << answerer.texts();
    EXPECT_EQ(entries(wizard, 2), (QStringList{q(a), q(b)}));
    // Each file countersigned without error; the file countersigned before
    // the cancel got one more on its signature and one on the earlier
    // countersignature, as every signature of the file is countersigned.
    for (int row = 0; row < 2; ++row) {
        QTreeWidgetItem *item = wizardtest::list(wizard, 2)->topLevelItem(row);
        EXPECT_EQ(item->data(0, Qt::UserRole + 4).toInt(), 0) << verifiedtree::childTexts(item).join("|");
    }
    EXPECT_EQ(countersignatures(a), 3);
    EXPECT_EQ(countersignatures(b), 1);
}

// "Nie zastępuj" at the question about the file an earlier run left, asked
// while the files are verified: the document is skipped, its entry says why,
// and "Dodaj kontrasygnatę", with nothing left to run, is not offered.
TEST_F(CountersignatureWizard, ADocumentSkippedAtTheOverwriteQuestionSaysSo)
{
    const fs::path a = signedFile("a.txt");
    basicCountersignaturesUnchecked();
    std::ofstream(a.string() + ".rpr") << "poprzedni wynik";
    ContrSignatureWizard wizard;
    wizard.addFiles({q(a)});
    int questions = 0;
    ModalAnswerer answerer([&questions](QDialog &dialog) {
        if (auto *question = qobject_cast<OverwriteExtQuestionDialog *>(&dialog)) {
            ++questions;
            question->findChild<QAbstractButton *>("buttonLeave")->click();
            return;
        }
        typePin(dialog);
    });
    ASSERT_TRUE(clickUntilPage(wizard, buttons(wizard)->verifyButton, 1)) << answerer.texts();
    EXPECT_EQ(questions, 1);
    QtGuiSelectedFilesTreeWidget *results = wizardtest::list(wizard, 1);
    ASSERT_EQ(results->topLevelItemCount(), 1);
    QTreeWidgetItem *item = results->topLevelItem(0);
    EXPECT_EQ(item->text(0), q(a));
    EXPECT_EQ(verifiedtree::childTexts(item), QStringList{"Dokument pominięty na żądanie użytkownika"});
    QPushButton *countersign = buttons(wizard)->verifyButton;
    EXPECT_FALSE(countersign->isVisibleTo(&wizard) && countersign->isEnabled());
    EXPECT_TRUE(buttons(wizard)->closeButton->isVisibleTo(&wizard));
    EXPECT_EQ(countersignatures(a), 0);
    std::ifstream left(a.string() + ".rpr");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(left), {}), "poprzedni wynik");
}

}  // namespace
