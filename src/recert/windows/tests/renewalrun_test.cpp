// Renewals run from the start window against the python3 renewal stub, the
// user played by RenewalDriver: how a renewal ends in the start window's box,
// the cancel questions inside a run.

#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>

#include "src/qtgui/guiconfig.h"
#include "src/recert/connector/recertificationserviceconnector.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/recert/manager/tests/recertstubrun.h"
#include "src/recert/windows/recertmainwindow.h"
#include "src/recert/windows/tests/renewaldriver.h"
#include "src/recert/manager/tests/silentservices.h"
#include "scriptedpkcs11.h"

namespace {

using recerttest::RecertStubRun;
using recerttest::RenewalDriver;

const char kTitle[] = "Orvalis Odnowienie certyfikatu";
const char kCancelQuestion[] = "Czy chcesz anulować recertyfikację?";
const char kCancelled[] = "Anulowano operację.";
// The signing profile's PKCS#11 libraries: a module without readers, then
// three that are not installed.
const std::string &libraries() {
    static orvalis::test::TempDir *folder = new orvalis::test::TempDir;
    static orvalis::test::ScriptedPkcs11 *module = [] {
        auto *script = new orvalis::test::ScriptedPkcs11(folder->path());
        script->write();
        return script;
    }();
    static const std::string list = module->moduleAs("libpusty.so") +
                                    ";/brak/libkalvexp11.so;/brak/libIDPrimePKCS11.so;/brak/libinny.so";
    return list;
}

std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// The session of a qualified renewal code: carrier "WITHOUT_CHANGES",
// "NEW_CARD" or "NEW_ZVERA".
std::string session(const std::string &carrier, bool foreignCa) {
    return "<recerSessionDto><sessionId>S-77</sessionId><recertData><carriereType>" + carrier +
           "</carriereType><validPeriod>24</validPeriod><cardExchangeProgram>false</cardExchangeProgram>"
           "<plusRemainingDays>0</plusRemainingDays></recertData><isRecertForeignCA>" +
           (foreignCa ? "true" : "false") + "</isRecertForeignCA></recerSessionDto>";
}

// Yes to the questions whose text starts with `text`, No to the others.
RenewalDriver::Question yesTo(const std::string &text) {
    return [text](const QString &asked) {
        return utf8(asked).rfind(text, 0) == 0 ? QMessageBox::Yes : QMessageBox::No;
    };
}

class RenewalRun : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string &skip = RecertStubRun::start(libraries()); !skip.empty()) GTEST_SKIP() << skip;
        stub().clear();
        stub().hosts();
        guiCtx().guiConfig->writeLanguage(QStringLiteral("pl"));
        ModalAnswerer construction;
        window = std::make_unique<RecertMainWindow>(QString::fromUtf8(kTitle));
        ASSERT_TRUE(construction.boxes.empty()) << construction.texts();
    }
    static RecertStubRun &stub() { return RecertStubRun::get(); }
    // The start window's box that ended the run, after `driver` played it.
    const ShownBox *endingBox(const RenewalDriver &driver) const {
        return driver.boxes.empty() ? nullptr : &driver.boxes.back();
    }
    void expectStartView() const {
        auto *recert = window->findChild<QToolButton *>(QStringLiteral("recertButton"));
        auto *install = window->findChild<QToolButton *>(QStringLiteral("installCertButton"));
        EXPECT_EQ(utf8(recert->text()), "Chcę odnowić mój certyfikat");
        EXPECT_FALSE(install->isHidden());
        // The run's state went with it.
        EXPECT_TRUE(window->manager().m_sessionId.empty());
    }

    orvalis::test::TempDir files;
    std::unique_ptr<RecertMainWindow> window;
};

TEST_F(RenewalRun, FailuresEndInTheStartWindowsBox) {
    const std::string serviceFault =
        "<s:Fault><faultcode>s:Server</faultcode><faultstring>Odmowa</faultstring><detail><r:WSRecertException>"
        "<problem><errors><code>OPERATION_ERROR</code><message> serwer nie działa</message></errors></problem>"
        "</r:WSRecertException></detail></s:Fault>";
    const struct Row {
        const char *name;
        std::string carrier;
        bool foreignCa;
        std::function<void(RenewalDriver &)> play;
        std::string text;
    } rows[] = {
        {"parameters cancelled", "WITHOUT_CHANGES", false,
         [](RenewalDriver &d) {
             d.on("RecertificationParametersDialog", [](QDialog &dialog) { dialog.reject(); });
             d.question = yesTo(kCancelQuestion);
         },
         kCancelled},
        {"start date cancelled", "NEW_CARD", false,
         [](RenewalDriver &d) {
             d.on("RecertificationTimeDialog", [](QDialog &dialog) { dialog.reject(); });
             d.question = yesTo(kCancelQuestion);
         },
         kCancelled},
        {"application refused by the service", "NEW_ZVERA", true,
         [&](RenewalDriver &) { stub().answer("prepareAgreement", serviceFault); },
         "Wystąpił błąd podczas certyfikacji! serwer nie działa"},
        {"signing elsewhere put off", "NEW_ZVERA", true,
         [](RenewalDriver &d) {
             d.on("InformationDialog", [&d](QDialog &dialog) {
                 d.information.push_back(RenewalDriver::labels(dialog));
                 RenewalDriver::click(dialog, "breakButton");
             });
             d.question = yesTo("Czy chcesz przerwać recertyfikację?");
         },
         "Proces został wstrzymany."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        stub().clear();
        stub().answer("openRecertSessionNew", session(row.carrier, row.foreignCa));
        RenewalDriver driver(files.path());
        row.play(driver);
        window->on_recertButton_clicked();
        const ShownBox *box = endingBox(driver);
        ASSERT_NE(box, nullptr) << driver.trail();
        EXPECT_EQ(utf8(box->text), row.text) << driver.trail();
        EXPECT_EQ(box->icon, QMessageBox::Critical);
        EXPECT_EQ(utf8(box->title), kTitle);
        // A session of another authority asks first whether it resumes.
        EXPECT_EQ(driver.count("box: Czy kontynuujesz rozpoczęty wcześniej proces przeniesienia certyfikatu i masz "
                               "już podpisany wniosek o wydanie nowego certyfikatu?"),
                  row.foreignCa ? 1 : 0)
            << driver.trail();
        expectStartView();
    }
}

// A new card not found: every PKCS#11 library of the profile that does not
// load gets its install hint (none for the one that loads), then the "no card" dialog; confirming it asks
// for the new card again, breaking it off ends the run without a box.
TEST_F(RenewalRun, NoNewCardFoundShowsEachLibrarysInstallHint) {
    stub().answer("openRecertSessionNew", session("NEW_CARD", false));
    RenewalDriver driver(files.path());
    int notFound = 0;
    driver.on("InformationDialog", [&](QDialog &dialog) {
        const std::string text = RenewalDriver::labels(dialog);
        driver.information.push_back(text);
        if (text.find("Nie znaleziono karty przygotowanej do nagrania nowego certyfikatu.") != std::string::npos &&
            ++notFound == 2)
            RenewalDriver::click(dialog, "breakButton");
        else
            RenewalDriver::click(dialog, "nextButton");
    });
    window->on_recertButton_clicked();

    EXPECT_EQ(notFound, 2) << driver.trail();
    EXPECT_EQ(driver.count("InformationDialog"), 4) << driver.trail();  // the card asked for twice
    const std::string link = "<a href=\"https://www.kalvex.pl/pobierz\">Dalmoro</a>";
    const std::string closing = " i uruchomić ponownie Orvalis Odnowienie certyfikatu.<br>Brak instalacji tego "
                                "oprogramowania może spowodować, że karta nie będzie widoczna.";
    const std::string hints[] = {"Proszę zainstalować oprogramowanie KALVEX ze strony " + link,
                                 "Proszę zainstalować oprogramowanie SAC ze strony Dalmoro " + link, ""};
    ASSERT_EQ(driver.boxes.size(), 6u) << driver.trail();
    for (std::size_t i = 0; i < driver.boxes.size(); ++i) {
        const ShownBox &box = driver.boxes[i];
        const std::string text = utf8(box.text);
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(utf8(box.title), kTitle);
        const std::string tail = "<br>" + hints[i % 3] + closing;
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
        EXPECT_GT(text.size(), tail.size()) << "the library's error text first";
    }
    expectStartView();
}

TEST_F(RenewalRun, ANoToTheCancelQuestionShowsTheStepAgain) {
    stub().answer("openRecertSessionNew", session("NEW_CARD", false));
    RenewalDriver driver(files.path());
    int parameterRuns = 0;
    driver.on("RecertificationParametersDialog", [&](QDialog &dialog) {
        if (++parameterRuns == 1)
            dialog.reject();
        else
            RenewalDriver::click(dialog, "nextButton");
    });
    driver.on("RecertificationTimeDialog", [](QDialog &dialog) { dialog.reject(); });
    // No to the first question (after the parameters), Yes to the second.
    int questions = 0;
    driver.question = [&](const QString &text) {
        EXPECT_EQ(utf8(text), kCancelQuestion);
        return ++questions == 1 ? QMessageBox::No : QMessageBox::Yes;
    };
    window->on_recertButton_clicked();
    const std::vector<std::string> expected = {"RecertificationCodeDialog",
                                               "RecertificationParametersDialog",
                                               std::string("box: ") + kCancelQuestion,
                                               "RecertificationParametersDialog",
                                               "RecertificationTimeDialog",
                                               std::string("box: ") + kCancelQuestion,
                                               std::string("box: ") + kCancelled};
    EXPECT_EQ(driver.seen, expected) << driver.trail();
    // The cancel questions are titled "Błąd".
    ASSERT_GE(driver.boxes.size(), 2u);
    EXPECT_EQ(utf8(driver.boxes[0].title), "Błąd");
    EXPECT_EQ(driver.boxes[0].icon, QMessageBox::Question);
    expectStartView();
}

// The service goes silent after the parameters: the card models are asked
// off the window's thread, the start window disabled but processing events.
// Closed meanwhile, the run ends without another window or box once the
// call has ended; left open, the time-out ends the run with the connector's
// text in the start window's box.
TEST_F(RenewalRun, ASilentServiceAfterTheStartWindowLeavesItClosable) {
    for (const bool closeIt : {true, false}) {
        SCOPED_TRACE(closeIt ? "closed" : "left open");
        stub().clear();
        stub().hosts();
        window->show();
        stub().answer("openRecertSessionNew", session("WITHOUT_CHANGES", false));
        RenewalDriver driver(files.path());
        std::unique_ptr<recerttest::SilentServices> silent;
        bool ticked = false, disabled = false;
        std::size_t boxesBefore = 0;
        driver.on("RecertificationParametersDialog", [&](QDialog &dialog) {
            silent = std::make_unique<recerttest::SilentServices>();
            window->manager().m_serviceConnector.init(true);
            boxesBefore = driver.boxes.size();
            QTimer::singleShot(300, window.get(), [&] {
                ticked = true;
                disabled = !window->isEnabled();
                if (closeIt) window->close();
            });
            RenewalDriver::click(dialog, "nextButton");
        });
        window->on_recertButton_clicked();
        EXPECT_TRUE(ticked) << driver.trail();
        EXPECT_TRUE(disabled);
        EXPECT_EQ(driver.seen.back(), closeIt ? "RecertificationParametersDialog"
                                              : "box: " + utf8(RecertificationServiceConnector::communicationText()))
            << driver.trail();
        EXPECT_EQ(driver.boxes.size(), boxesBefore + (closeIt ? 0 : 1)) << driver.trail();
        EXPECT_EQ(window->isVisible(), !closeIt);
        EXPECT_TRUE(window->isEnabled());
        expectStartView();
    }
}

}  // namespace
