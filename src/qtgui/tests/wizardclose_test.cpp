// The countersignature and archive-form wizards on the softhsm2 set-up,
// closed while their run waits for a timestamp service that answers only
// after the close: the run is given up on, the wizard goes at once, and the
// signed file stays as it was once the late answer has come.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/messages/signatureverifier.h"
#include "src/qtgui/contrsignaturewizard.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/qtguiprogressdialog.h"
#include "src/qtgui/tests/eventwait.h"
#include "src/qtgui/tests/heldrelay.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signingsetup.h"
#include "src/qtgui/tests/verifiedtree.h"
#include "src/qtgui/tests/wizardtest.h"
#include "src/qtgui/verifysignaturewizard.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/qt/qttestapp.h"

namespace {

namespace fs = std::filesystem;
using signingsetup::SigningSetup;
using wizardtest::buttons;
using wizardtest::clickUntilPage;
using wizardtest::q;
using wizardtest::typePin;

std::set<std::string> namesIn(const fs::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A wizard opened on `file` and brought to the page whose button starts
// its run; that button.
struct WizardToRun {
    std::unique_ptr<OrvalisAbstractActionWizard> wizard;
    QPushButton *start = nullptr;
};

WizardToRun countersignatureWizard(const fs::path &file)
{
    auto wizard = std::make_unique<ContrSignatureWizard>();
    wizard->addFiles({q(file)});
    QPushButton *verify = buttons(*wizard)->verifyButton;
    ModalAnswerer answerer(typePin);
    EXPECT_TRUE(clickUntilPage(*wizard, verify, 1)) << answerer.texts();
    return {std::move(wizard), verify};
}

WizardToRun archiveFormWizard(const fs::path &file)
{
    auto wizard = std::make_unique<VerifySignatureWizard>(ActionVerify);
    wizard->addFiles({q(file)});
    QtGuiSignDialogButtonBox *box = buttons(*wizard);
    ModalAnswerer answerer(typePin);
    EXPECT_TRUE(clickUntilPage(*wizard, box->verifyButton, 1)) << answerer.texts();
    EXPECT_TRUE(box->nextButton->isEnabled())
        << "the archive form not offered: " << verifiedtree::dump(wizardtest::list(*wizard, 1)->topLevelItem(0));
    EXPECT_TRUE(clickUntilPage(*wizard, box->nextButton, 2)) << answerer.texts();
    return {std::move(wizard), box->nextButton};
}

class WizardClosedDuringItsRun : public wizardtest::WizardTest {
protected:
    void SetUp() override
    {
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        const std::string authority = signingsetup::pki().tsaServers().front().url;
        held = std::make_unique<HeldRelay>(HeldRelay::portOf(authority), HeldRelay::Start::Passing);
        signingsetup::Options options;
        options.timestampServer = true;
        options.timestampUrl = held->urlFor(authority);
        setup = std::make_unique<SigningSetup>(options);
        setup->trustPki();
        // The PKI's CRLs were issued before the signatures: the archive form
        // takes the verdict at the signing time as it is.
        for (ORVctx *core : {guiCtx().coreCtx, guiCtx().baseCtx})
            ASSERT_LE(orvSetOption(core, ORVOPT_STRICT_FOR_FORMS, 0), 10);
        // Countersignatures with a timestamp, the signer's certificate not
        // checked (the authentication tests' concern).
        wizardtest::basicCountersignaturesUnchecked(*setup);
        setup->registry().userSetting("Timestamp", 5);
        guiCtx().guiConfig->Timestamp = 5;
    }
    void TearDown() override
    {
        if (held)
            held->releaseAll();
        wizardtest::WizardTest::TearDown();
    }

    // Revocation data from after the signatures made so far, so that they
    // verify fully.
    void installFreshRevocationData()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        verifypki::VerifyPki &pki = signingsetup::pki();
        const orvalis::test::Bytes rootCrl = pki.crl(pki.root, -1), caCrl = pki.crl(pki.ca, -1);
        for (ORVctx *core : {guiCtx().coreCtx, guiCtx().baseCtx}) {
            ASSERT_EQ(pki.installCrl(*core, rootCrl), ORV_OK);
            ASSERT_EQ(pki.installCrl(*core, caCrl), ORV_OK);
        }
    }

    fs::path countersignAgainAfterACancel(int format, const char *name);

    std::unique_ptr<HeldRelay> held;
};

TEST_F(WizardClosedDuringItsRun, TheFileStaysAsItWasAndTheWizardGoesAtOnce)
{
    struct Case {
        const char *what;
        std::function<WizardToRun(const fs::path &)> open;
        std::string name;
        fs::path file = {};
    };
    Case cases[] = {
        {"countersignature", countersignatureWizard, "c.txt"},
        {"archive form", archiveFormWizard, "a.txt"},
    };
    // With a signature timestamp, so that the archive form is offered; made
    // before a wizard releases the engine.
    for (Case &c : cases)
        c.file = wizardtest::signedFile(*setup, c.name, "Umowa.\n", false, 5);
    ASSERT_NO_FATAL_FAILURE(installFreshRevocationData());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path &file = c.file;
        const orvalis::test::Bytes before = orvalis::test::readFileBytes(file);
        WizardToRun run = c.open(file);
        ASSERT_TRUE(run.wizard && run.start);
        OrvalisAbstractActionWizard &wizard = *run.wizard;
        wizard.show();
        const std::set<std::string> names = namesIn(setup->folder());
        const int askedBefore = held->connections();

        // Once the run waits for the service: the window's close, and a
        // moment later the service answers.
        held->hold();
        using Clock = std::chrono::steady_clock;
        Clock::time_point closed{}, finished{};
        int abandonedAtClose = 0;
        QObject::connect(&wizard, &QDialog::finished, &wizard, [&finished] { finished = Clock::now(); });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (closed == Clock::time_point{} && held->connections() > askedBefore) {
                closed = Clock::now();
                wizard.close();
                abandonedAtClose = abandonedWorkCount();
            } else if (closed != Clock::time_point{} && Clock::now() - closed > std::chrono::milliseconds(300)) {
                held->releaseAll();
            }
        });
        poll.start(20);
        ModalAnswerer answerer(typePin);
        run.start->click();
        EXPECT_TRUE(waitFor([&] { return finished != Clock::time_point{}; }, 20000));
        poll.stop();
        ASSERT_NE(closed, Clock::time_point{}) << "the run never asked the service " << answerer.texts();
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_EQ(wizard.result(), QDialog::Rejected);
        EXPECT_LT(finished - closed, std::chrono::seconds(2));
        EXPECT_FALSE(wizardtest::progressWindow());
        // The task left behind does not hold the program's end.
        EXPECT_EQ(abandonedAtClose, 1);

        held->releaseAll();
        EXPECT_TRUE(waitFor([&] { return held->answered() == held->connections(); }, 20000));
        EXPECT_TRUE(waitForAbandonedWork());
        waitFor([] { return false; }, 200);
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
        EXPECT_TRUE(orvalis::test::readFileBytes(file) == before) << "the file was written after the close";
        EXPECT_EQ(namesIn(setup->folder()), names);
    }
}

// Anuluj in the progress window while the countersignature of a file signed
// in `format` waits for its timestamp, with the PIN asked at the
// authentication, then the run again in the same wizard: the first run is
// still inside its engine context, so the second takes a fresh one (the test
// build ends the program where two threads enter one context), and only the
// second writes the file. The file.
fs::path WizardClosedDuringItsRun::countersignAgainAfterACancel(int format, const char *name)
{
    const fs::path input = setup->write(name, "Umowa.\n");
    const QSharedPointer<OVTaskParam> signing = setup->signTask(input, format, 1, 5);
    EXPECT_EQ(setup->sign(signing).code, 0);
    fs::remove(input);
    const fs::path file(signing->outputPath.toStdString());
    installFreshRevocationData();
    const orvalis::test::Bytes before = orvalis::test::readFileBytes(file);
    guiCtx().guiConfig->GuiVerifyAskPin = true;
    WizardToRun run = countersignatureWizard(file);
    if (!run.wizard || !run.start) {
        ADD_FAILURE() << "no wizard";
        return file;
    }
    run.wizard->show();
    EXPECT_TRUE(guiCtx().pinAskedInAuth);
    const int askedBefore = held->connections();
    held->hold();

    int step = 0;
    ORVctx *firstContext = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (step == 0 && held->connections() > askedBefore) {
            if (QtGuiProgressDialog *progress = wizardtest::progressWindow()) {
                step = 1;
                firstContext = guiCtx().coreCtx;
                progress->reject();
            }
        } else if (step == 1 && !wizardtest::progressWindow()) {
            step = 2;
            QTimer::singleShot(0, run.start, &QAbstractButton::click);
        } else if (step == 2 && held->connections() > askedBefore + 1) {
            step = 3;
            held->releaseAll();
        }
    });
    poll.start(20);
    ModalAnswerer answerer(typePin);
    run.start->click();
    EXPECT_TRUE(waitFor([&] { return step == 3; }, 30000)) << "step " << step << ": " << answerer.texts();
    EXPECT_TRUE(waitFor(
        [&] { return !wizardtest::progressWindow() && orvalis::test::readFileBytes(file) != before; }, 30000))
        << "the second run did not countersign: " << answerer.texts();
    poll.stop();
    EXPECT_NE(guiCtx().coreCtx, firstContext);
    held->releaseAll();
    EXPECT_TRUE(waitFor([&] { return held->answered() == held->connections(); }, 20000));
    EXPECT_TRUE(waitForAbandonedWork());
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    for (const std::string &entry : namesIn(setup->folder()))
        EXPECT_EQ(entry.find(".tmp"), std::string::npos) << entry;
    return file;
}

// The start tags of XAdES countersignatures in `file`.
int countersignatureTagsIn(const fs::path &file)
{
    const orvalis::test::Bytes bytes = orvalis::test::readFileBytes(file);
    const std::string text(bytes.begin(), bytes.end());
    static const std::regex start("<([A-Za-z0-9_.-]+:)?CounterSignature[\\s>]");
    return int(std::distance(std::sregex_iterator(text.begin(), text.end(), start), std::sregex_iterator()));
}

TEST_F(WizardClosedDuringItsRun, ACountersignatureRunAgainAfterACancelTakesAContextOfItsOwn)
{
    countersignAgainAfterACancel(1, "r.txt");
}

// The first run's countersignature, made in the verified XML document after
// its cancel, stays out of the file: it gets the second run's alone.
TEST_F(WizardClosedDuringItsRun, AnXmlCountersignatureRunAgainAfterACancelWritesOnlyItsOwn)
{
    const fs::path file = countersignAgainAfterACancel(0, "x.txt");
    EXPECT_EQ(countersignatureTagsIn(file), 1);
}

}  // namespace
