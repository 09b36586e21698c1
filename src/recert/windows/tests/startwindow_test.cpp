// The renewal program's start against the python3 renewal stub: the
// minimum-version check, the language choice, a service down at start, a
// second instance, the renewal code dialog cancelled, the views.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "src/qtgui/languages.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guilogger.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/recert/connector/recertificationserviceconnector.h"
#include "src/recert/manager/tests/recertstubrun.h"
#include "src/recert/windows/recertmainwindow.h"
#include "src/recert/windows/recertstartup.h"
#include "src/recert/manager/tests/silentservices.h"
#include "testsupport/qt/markedlanguage.h"

namespace {

using recerttest::RecertStubRun;
using recerttest::SilentServices;

std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// An empty minimum leaves the version element out of the answer altogether instead of sending it
// empty. The limits 80 and 40 are the same in every answer, so a test can look for them in the
// manager.
std::string parameters(const char *minimum) {
    return std::string("<recertificationParametersResponse><recertDaysBeforeEndCrtValid>30</recertDaysBeforeEndCrtValid>") +
           (*minimum ? std::string("<orvalisMinVersionWindows>") + minimum + "</orvalisMinVersionWindows>" : "") +
           "<maxContractFileSize>6</maxContractFileSize><maxAdditionalPeriod>80</maxAdditionalPeriod>"
           "<foreignCaMaxAdditionalPeriod>40</foreignCaMaxAdditionalPeriod></recertificationParametersResponse>";
}

// The text goes on after these words, so the tests match it as a prefix.
const char kWarning[] = "Aby móc odnowić swój certyfikat zainstaluj najnowszą wersję Orvalis Signature ze strony ";

class StartWindow : public testing::Test {
protected:
    // A stub that can't start skips the test body with its reason. The stub and the stored
    // language outlive a single test: one test leaves the services down and others store another
    // language, so requests, hosts and language are put back here before each test.
    void SetUp() override {
        if (const std::string &skip = RecertStubRun::start(); !skip.empty()) GTEST_SKIP() << skip;
        stub().clear();
        stub().hosts();
        guiCtx().guiConfig->writeLanguage(QStringLiteral("pl"));
    }
    static RecertStubRun &stub() { return RecertStubRun::get(); }
};

TEST_F(StartWindow, MinimumVersionComparedAsText) {
    const struct {
        const char *minimum;
        bool passes;
    } rows[] = {{"3.9.26.71", false}, {"3.9.26.70", true}, {"3.9.26.72", false},
                {"", true},           {"3.9.3.0", false},  {"3.9.100.1", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.minimum);
        stub().answer("getRecertificationParameters", parameters(row.minimum));
        // The answerer has to exist before the window, since the constructor itself raises the
        // warning and would otherwise wait there for somebody to close it.
        ModalAnswerer answerer;
        RecertMainWindow window(QStringLiteral("Orvalis Odnowienie certyfikatu"));
        auto *languages = window.findChild<QComboBox *>(QStringLiteral("languageComboBox"));
        ASSERT_NE(languages, nullptr);
        // A refused version leaves the language box unfilled, so its count tells whether the
        // constructor went on after the check.
        EXPECT_EQ(languages->count(), row.passes ? 4 : 0);
        // The limits of later steps came with the same answer.
        EXPECT_EQ(window.manager().m_maxAdditionalPeriod, 80);
        EXPECT_EQ(window.manager().m_foreignCaMaxAdditionalPeriod, 40);
        // rfind from position 0 finds kWarning only at the very start, which makes it a prefix
        // test. The check for an empty list comes first because a passing row may have no box to
        // look at.
        const bool warned = !answerer.boxes.empty() && utf8(answerer.boxes[0].text).rfind(kWarning, 0) == 0;
        EXPECT_EQ(warned, !row.passes) << answerer.texts();
        if (row.passes) continue;
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
        // A later press warns again without asking the server.
        std::filesystem::remove(stub().folder().file("getRecertificationParameters.xml"));
        // Emptied so that the size and index 0 below speak of the button press alone and not of
        // the construction.
        answerer.boxes.clear();
        window.on_recertButton_clicked();
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(utf8(answerer.boxes[0].text).rfind(kWarning, 0), 0u);
        // The recorded file was removed before the press, so an empty text shows that no new
        // request was sent.
        EXPECT_EQ(stub().sent("getRecertificationParameters"), "");
        // The press stops at the warning; the code dialog does not open.
        EXPECT_EQ(answerer.dialogs, 0);
    }
}

TEST_F(StartWindow, AnUnknownStoredLanguageStartsInTheSystemLanguageAndAsksTheDictionaryInEnglish) {
    // Stored before the window is made, because the constructor reads the language.
    guiCtx().guiConfig->writeLanguage(QStringLiteral("de"));
    ModalAnswerer answerer;
    RecertMainWindow window(QStringLiteral("Orvalis Odnowienie certyfikatu"));
    auto *languages = window.findChild<QComboBox *>(QStringLiteral("languageComboBox"));
    // The box shows the language in use.
    const std::string code = systemLanguageCode();
    EXPECT_EQ(languages->currentIndex(), languageIndexByCode(code));
    EXPECT_EQ(window.manager().m_language.toStdString(), code);
    // The dictionary is asked for during construction, so the stub already holds the request here.
    // It carries EN whatever the system language is.
    EXPECT_NE(stub().sent("getDictionary").find("<language>EN</language>"), std::string::npos)
        << stub().sent("getDictionary");
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();

    // A choice in the box switches at once and is stored for the signing program too.
    languages->setCurrentIndex(1);
    EXPECT_EQ(GuiConfig::readLanguage(), QStringLiteral("en"));
    EXPECT_EQ(window.manager().m_language, QStringLiteral("en"));
}

TEST_F(StartWindow, LanguageChangeReachesEveryTextOfTheViewShown) {
    ModalAnswerer answerer;
    RecertMainWindow window(QStringLiteral("Orvalis Odnowienie certyfikatu"));
    auto *renewal = window.findChild<QToolButton *>(QStringLiteral("recertButton"));
    ASSERT_NE(renewal, nullptr);
    {
        // The marks last as long as this object. The checks inside the block cover the change to
        // the marked texts, and those after it the change back, both on the same living window.
        MarkedLanguage marked;
        // Lists the texts that the change did not reach; an empty result means that none was
        // missed.
        EXPECT_EQ(unmarkedTexts(window), "");
        EXPECT_EQ(window.windowTitle(), QStringLiteral("[[Orvalis Odnowienie certyfikatu]]"));
        EXPECT_EQ(renewal->text(), QString::fromUtf8("[[Chcę odnowić mój certyfikat]]"));
    }
    EXPECT_EQ(renewal->text(), QString::fromUtf8("Chcę odnowić mój certyfikat"));
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("languageLabel"))->text(), QString::fromUtf8("Język:"));

    // A running renewal keeps its own text.
    window.setViewState(1);
    {
        MarkedLanguage marked;
        EXPECT_EQ(renewal->text(), QStringLiteral("[[Trwa procedura odnowienia certyfikatu]]"));
    }
    EXPECT_EQ(renewal->text(), QStringLiteral("Trwa procedura odnowienia certyfikatu"));
    // Leaving the running view has to bring back the button's start text, not just translate the
    // running one.
    window.setViewState(0);
    EXPECT_EQ(renewal->text(), QString::fromUtf8("Chcę odnowić mój certyfikat"));
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

TEST_F(StartWindow, AServiceDownAtStartEndsTheProgramAfterTheConnectorsText) {
    stub().hostsDown();
    // The tests use different mutex names, so a mark from one of them can't turn another's start
    // into a second instance.
    SingleInstanceMutex mark("ORVALIS_RECERT_TEST_DOWN");
    ModalAnswerer answerer;
    // A service that is down still gives exit code 0; the second instance is the case that gives
    // 1.
    EXPECT_EQ(runRecert(mark), 0);
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(utf8(answerer.boxes[0].title), "Orvalis Odnowienie certyfikatu");
    // Compared with the connector's own text, so a change of its wording needs no change here.
    EXPECT_EQ(answerer.boxes[0].text, RecertificationServiceConnector::communicationText());
    // The start window never came up.
    EXPECT_EQ(answerer.dialogs, 0);
}

TEST_F(StartWindow, ASecondInstanceIsToldAndEndsWithOne) {
    // The order matters: the first mark has to be alive when the second is made, and stay so, for
    // the second to find the name taken.
    SingleInstanceMutex first("ORVALIS_RECERT_TEST_SECOND");
    SingleInstanceMutex second("ORVALIS_RECERT_TEST_SECOND");
    ASSERT_TRUE(second.alreadyExists());
    ModalAnswerer answerer;
    EXPECT_EQ(runRecert(second), 1);
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(utf8(answerer.boxes[0].text),
              "W celu uruchomienia programu należy zamknąć drugą instancję Orvalis Odnowienie certyfikatu");
}

TEST_F(StartWindow, ACancelledCodeDialogReturnsToTheStartView) {
    std::unique_ptr<RecertMainWindow> made;
    {
        // Construction has an answerer of its own, so that its boxes and dialogs don't count in
        // the checks below. The pointer lets the window outlive this block.
        ModalAnswerer construction;
        made = std::make_unique<RecertMainWindow>(QStringLiteral("Orvalis Odnowienie certyfikatu"));
    }
    RecertMainWindow &window = *made;
    auto *recert = window.findChild<QToolButton *>(QStringLiteral("recertButton"));
    auto *install = window.findChild<QToolButton *>(QStringLiteral("installCertButton"));
    QString runningText;
    bool installHidden = false;
    // The handler runs while the code dialog is open, inside the click call further down. That is
    // the one moment when the running view can be read, as it is gone again once the call returns.
    ModalAnswerer answerer([&](QDialog &dialog) {
        runningText = recert->text();
        // isHidden() tells whether the button itself was hidden; isVisible() would also be false
        // merely because its window is not shown.
        installHidden = install->isHidden();
        // Cancelling ends the dialog and lets the click call go on to its message and back to the
        // start view.
        dialog.reject();
    });
    window.on_recertButton_clicked();
    EXPECT_EQ(answerer.dialogs, 1);
    EXPECT_EQ(utf8(runningText), "Trwa procedura odnowienia certyfikatu");
    EXPECT_TRUE(installHidden);
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(utf8(answerer.boxes[0].text), "Anulowano operację.");
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
    // Both buttons are checked again after the call, since a cancelled run has to undo the text of
    // one and the hiding of the other.
    EXPECT_EQ(utf8(recert->text()), "Chcę odnowić mój certyfikat");
    EXPECT_FALSE(install->isHidden());
}

TEST_F(StartWindow, ViewsShowOnlyTheRunningAction) {
    ModalAnswerer answerer;
    RecertMainWindow window(QStringLiteral("Orvalis Odnowienie certyfikatu"));
    auto *recert = window.findChild<QToolButton *>(QStringLiteral("recertButton"));
    auto *install = window.findChild<QToolButton *>(QStringLiteral("installCertButton"));
    auto *title = window.findChild<QLabel *>(QStringLiteral("titleLabel"));
    // Stands for data of a run under way, so that the return to view 0 has something to clear.
    window.manager().m_email = QStringLiteral("a@b.pl");
    window.setViewState(2);
    EXPECT_TRUE(recert->isHidden());
    EXPECT_TRUE(title->isHidden());
    EXPECT_EQ(utf8(install->text()), "Trwa procedura instalacji certyfikatu");
    // A number that is no view is ignored: view 2 stays as it was, with the renewal button still
    // hidden.
    window.setViewState(7);  // no change
    EXPECT_TRUE(recert->isHidden());
    window.setViewState(0);
    EXPECT_FALSE(recert->isHidden());
    EXPECT_FALSE(title->isHidden());
    EXPECT_EQ(utf8(install->text()), "Mój nowy certyfikat czeka na mnie na serwerze,\nchcę go zapisać na karcie");
    EXPECT_TRUE(window.manager().m_email.isEmpty());  // the run was reset
}

TEST_F(StartWindow, ButtonsShowTheirPicturesAndWholeTextsAtTheirMinimumWidth) {
    // QPixmap reports a picture it can't load by being null and not by an error, so a missing
    // resource would otherwise pass unnoticed.
    for (const char *name : {":/images/images/recertification.png", ":/images/images/recert-cert-time-end.png"})
        EXPECT_FALSE(QPixmap(QString::fromLatin1(name)).isNull()) << name;
    // The texts differ in length between the languages, so a width that suits one says nothing
    // about the other.
    for (const char *language : {"pl", "en"}) {
        SCOPED_TRACE(language);
        guiCtx().guiConfig->writeLanguage(QString::fromLatin1(language));
        ModalAnswerer answerer;
        RecertMainWindow window(QStringLiteral("Orvalis Odnowienie certyfikatu"));
        for (int view : {0, 1, 2}) {
            SCOPED_TRACE(view);
            window.setViewState(view);
            // Layout changes are normally applied on a later pass of the event loop. Without this
            // call the widths below could still be those of the previous view.
            window.layout()->activate();
            for (const char *name : {"recertButton", "installCertButton"}) {
                auto *button = window.findChild<QToolButton *>(QString::fromLatin1(name));
                ASSERT_NE(button, nullptr);
                // Views 1 and 2 each hide one of the two buttons, and the width of a hidden one is
                // not kept up by the layout.
                if (button->isHidden()) continue;
                EXPECT_FALSE(button->icon().isNull()) << name;
                // The window is at its smallest after a view change; a
                // tool button elides a line wider than itself.
                const QFontMetrics metrics(button->font());
                // horizontalAdvance() measures a single line, while the Polish installation text
                // has two, so each is measured by itself.
                for (const QString &line : button->text().split(QLatin1Char('\n')))
                    EXPECT_GT(button->width(), metrics.horizontalAdvance(line)) << name << " " << utf8(line);
            }
        }
    }
}

// The program's GUI log: its own file beside the signing program's, the
// version lines first.
TEST(RecertProgramLog, NamedBeforeItsFirstLine) {
    // Needs neither the stub nor a window, hence no fixture. The log goes into a temporary folder.
    orvalis::test::TempDir data;
    // Has to come before prepareRecertApplication(), because the log's path is derived from this
    // variable.
    ASSERT_EQ(setenv("XDG_DATA_HOME", data.path().c_str(), 1), 0);
    prepareRecertApplication();
    GuiLogger &log = GuiLogger::instance();
    ASSERT_TRUE(log.isEnabled());
    EXPECT_EQ(log.filePath(), (data.path() / "orvalis_signer" / "OVRecertificationLogs.txt").string());
    // Read while the logger is still alive, so the lines must have reached the file by now and not
    // wait for its end.
    std::ifstream in(log.filePath());
    std::string version, date;
    // The two reads also fix the order: the version on the first line, the source date on the
    // second. Just a part of each line is compared, so what else it holds is free to vary.
    std::getline(in, version);
    std::getline(in, date);
    EXPECT_NE(version.find("[INFO] [OV Version] 3.9.26.71"), std::string::npos) << version;
    EXPECT_NE(date.find("[INFO] [OV Source Date] K.2026052201"), std::string::npos) << date;
}

// The start window shows where the keyboard is: the renewal button has the
// focus, Tab moves it to the installation button, and a focused button is
// drawn otherwise than an unfocused one.
TEST_F(StartWindow, KeyboardFocusIsShown) {
    ModalAnswerer answerer;
    RecertMainWindow window(QStringLiteral("Orvalis Odnowienie certyfikatu"));
    window.activateWindow();
    // activateWindow() is a request to the window system that may take effect later; this makes
    // the window active for Qt at once.
    QApplication::setActiveWindow(&window);
    auto *recert = window.findChild<QToolButton *>(QStringLiteral("recertButton"));
    auto *install = window.findChild<QToolButton *>(QStringLiteral("installCertButton"));
    ASSERT_TRUE(recert && install);
    EXPECT_EQ(window.focusWidget(), recert);
    // Taken before Tab moves the focus away. The same button is grabbed again afterwards, so the
    // difference between the pictures comes from the focus and not from another text or icon.
    const QImage focused = recert->grab().toImage();
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), install);
    EXPECT_NE(recert->grab().toImage(), focused);
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

// Finds the window that runRecert() makes for itself, to which a test has no other way. Null while
// none is visible, so callers running from a timer have to check for that.
RecertMainWindow *startWindowShown() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<RecertMainWindow *>(widget); window && window->isVisible()) return window;
    return nullptr;
}

// The boxes shown before the start window applies its language come up in
// the stored one: the second instance's, the service down, the version too old.
TEST_F(StartWindow, TheStartsBoxesComeInTheStoredLanguage) {
    // The boxes below come before the window applies its language, so the stored value has to be
    // in place before each start.
    guiCtx().guiConfig->writeLanguage(QStringLiteral("en"));
    const char kTitle[] = "Orvalis Certificate Renewal";
    {
        SingleInstanceMutex first("ORVALIS_RECERT_TEST_SECOND_EN");
        SingleInstanceMutex second("ORVALIS_RECERT_TEST_SECOND_EN");
        ModalAnswerer answerer;
        EXPECT_EQ(runRecert(second), 1);
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(utf8(answerer.boxes[0].title), kTitle);
        EXPECT_EQ(utf8(answerer.boxes[0].text), "To start the program, close the other instance Orvalis Certificate Renewal");
    }
    {
        // The minimum equals the running version, which is enough for a refusal.
        stub().answer("getRecertificationParameters", parameters("3.9.26.71"));
        SingleInstanceMutex mark("ORVALIS_RECERT_TEST_OLD_EN");
        ModalAnswerer answerer;
        // The window stays after the warning; closed, the program ends.
        QTimer closer;
        // runRecert() blocks until the window is closed, so a timer inside its event loop has to
        // do that. It tries again every 50 ms and closes once the window is up, the warning has
        // been recorded and no modal box is open; closing earlier could end the program before its
        // warning.
        QObject::connect(&closer, &QTimer::timeout, [&answerer] {
            RecertMainWindow *window = startWindowShown();
            if (window && !answerer.boxes.empty() && !QApplication::activeModalWidget()) window->close();
        });
        closer.start(50);
        EXPECT_EQ(runRecert(mark), 0);
        ASSERT_FALSE(answerer.boxes.empty());
        EXPECT_EQ(utf8(answerer.boxes[0].title), kTitle);
        EXPECT_EQ(utf8(answerer.boxes[0].text).rfind("To renew your certificate, install the latest version", 0), 0u)
            << answerer.texts();
    }
    {
        stub().hostsDown();
        SingleInstanceMutex mark("ORVALIS_RECERT_TEST_DOWN_EN");
        ModalAnswerer answerer;
        EXPECT_EQ(runRecert(mark), 0);
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(utf8(answerer.boxes[0].title), kTitle);
        EXPECT_EQ(utf8(answerer.boxes[0].text).rfind("Error communicating with the server.", 0), 0u)
            << answerer.texts();
    }
    // SetUp writes just the stored language. The texts in use belong to the whole application, so
    // installLanguage puts them back to Polish for the tests that follow.
    guiCtx().guiConfig->writeLanguage(QStringLiteral("pl"));
    RecertMainWindow::installLanguage(QStringLiteral("pl"));
}

// A silent service at start: the start window shows at once, with its wait
// text, and keeps processing events while the version is asked; closed, the
// program ends without a message; left open, the time-out ends the call
// with the connector's text.
TEST_F(StartWindow, ASilentServiceAtStartLeavesTheWindowShownAndClosable) {
    for (const bool closeIt : {true, false}) {
        SCOPED_TRACE(closeIt ? "closed" : "left open");
        // Made before the start, so that the very first call, the version check, already meets the
        // silence.
        SilentServices silent;
        SingleInstanceMutex mark("ORVALIS_RECERT_TEST_SILENT");
        bool shown = false, disabled = false;
        QString title;
        const auto started = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration seenAfter{};
        // Nothing but runRecert() processes events here, so this firing in time is itself the
        // proof that the wait does not block them.
        QTimer::singleShot(300, [&] {
            RecertMainWindow *window = startWindowShown();
            seenAfter = std::chrono::steady_clock::now() - started;
            // Leaves shown false, which the checks after the run report; a missing window must not
            // crash the timer.
            if (!window) return;
            shown = true;
            disabled = !window->isEnabled();
            title = window->findChild<QLabel *>(QStringLiteral("titleLabel"))->text();
            // Closing while the call is pending is the case under test; the other pass lets the
            // time-out come.
            if (closeIt) window->close();
        });
        ModalAnswerer answerer;
        EXPECT_EQ(runRecert(mark), 0);
        const auto ended = std::chrono::steady_clock::now() - started;
        EXPECT_TRUE(shown);
        EXPECT_TRUE(disabled);
        EXPECT_EQ(utf8(title), "Trwa łączenie z usługą odnowienia certyfikatu...");
        // The timer is due at 300 ms. Had the call blocked the events, it could fire only after
        // the time-out, at 950 ms or later, and so miss the limit of 900.
        EXPECT_LT(seenAfter, std::chrono::milliseconds(900));
        // Holds for both passes: closing the window does not cut the pending call short, so the
        // program ends only when the call does.
        EXPECT_GE(ended, std::chrono::milliseconds(950));
        EXPECT_LT(ended, std::chrono::seconds(15));
        if (closeIt) {
            EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
        } else {
            ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
            EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
            EXPECT_EQ(answerer.boxes[0].text, RecertificationServiceConnector::communicationText());
        }
    }
}

// The renewal code checked against a silent service: the start window
// processes events meanwhile (its close is honoured at once), and the
// renewal ends without another code dialog or message.
TEST_F(StartWindow, ASilentServiceDuringTheCodeCheckLeavesTheWindowClosable) {
    std::unique_ptr<RecertMainWindow> made;
    {
        ModalAnswerer construction;
        made = std::make_unique<RecertMainWindow>(QStringLiteral("Orvalis Odnowienie certyfikatu"));
    }
    RecertMainWindow &window = *made;
    window.show();
    // Comes after the window is made, so the stub still answers the construction and the silence
    // begins with the code check.
    SilentServices silent;
    int codeDialogs = 0;
    std::chrono::steady_clock::time_point accepted{}, closedAt{};
    ModalAnswerer answerer([&](QDialog &dialog) {
        // Another dialog is turned down at once, so that it can't hold up the run.
        if (dialog.objectName() != QStringLiteral("RecertificationCodeDialog")) {
            dialog.reject();
            return;
        }
        ++codeDialogs;
        dialog.findChild<QLineEdit *>(QStringLiteral("textEditRecertificationCode"))->setText(QStringLiteral("ABC123"));
        accepted = std::chrono::steady_clock::now();
        // Set before the click, because the click leads straight to the check and the timer has to
        // fire during it. The window as context drops the timer if the window goes first.
        QTimer::singleShot(300, &window, [&] {
            closedAt = std::chrono::steady_clock::now();
            window.close();
        });
        dialog.findChild<QToolButton *>(QStringLiteral("continueButton"))->click();
    });
    window.on_recertButton_clicked();
    const auto ended = std::chrono::steady_clock::now();
    // A second code dialog would raise the count, as it would after a code that was refused.
    EXPECT_EQ(codeDialogs, 1);
    EXPECT_FALSE(window.isVisible());
    // Still at its initial value if the timer did not fire; the difference below would then mean
    // nothing.
    ASSERT_NE(closedAt, std::chrono::steady_clock::time_point{});
    // Closed about 300 ms after the code was accepted, well before the call ends. The run itself
    // still lasts until the time-out, hence the lower limit of 950 ms on the next check.
    EXPECT_LT(closedAt - accepted, std::chrono::milliseconds(900));
    EXPECT_GE(ended - accepted, std::chrono::milliseconds(950));
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

// A language change asks the silent service for its dictionary: the window
// is disabled but processes events meanwhile; closed, the change ends without
// a message; left open, the failure is told once the socket time-out ends it.
TEST_F(StartWindow, ASilentServiceDuringTheDictionaryDownloadLeavesTheWindowClosable) {
    for (const bool closeIt : {true, false}) {
        SCOPED_TRACE(closeIt ? "closed" : "left open");
        // The second pass follows one with silent services, so the stub is put back for the
        // construction; without its answer the language box would not get its four entries.
        stub().hosts();
        std::unique_ptr<RecertMainWindow> made;
        {
            ModalAnswerer construction;
            made = std::make_unique<RecertMainWindow>(QStringLiteral("Orvalis Odnowienie certyfikatu"));
        }
        RecertMainWindow &window = *made;
        window.show();
        auto *languages = window.findChild<QComboBox *>(QStringLiteral("languageComboBox"));
        ASSERT_NE(languages, nullptr);
        ASSERT_EQ(languages->count(), 4);
        SilentServices silent;
        // The connector was already in use while the window was made, so it is set up once more
        // now that the silent services are in place.
        window.manager().m_serviceConnector.init(true);
        bool ticked = false, disabled = false;
        // Fires inside the setCurrentIndex() call below, which returns only when the download has
        // ended.
        QTimer::singleShot(300, &window, [&] {
            ticked = true;
            disabled = !window.isEnabled();
            if (closeIt) window.close();
        });
        std::vector<std::string> dialogs;
        ModalAnswerer answerer([&](QDialog &dialog) {
            // The class names are kept because the failure is told in a dialog of the program's
            // own and not in a message box.
            dialogs.push_back(dialog.metaObject()->className());
            dialog.reject();
        });
        // Picks another entry in any case, going from the last, index 3 of 4, round to 0. Setting
        // the current index again would emit no change and start no download.
        languages->setCurrentIndex((languages->currentIndex() + 1) % languages->count());
        EXPECT_TRUE(ticked);
        EXPECT_TRUE(disabled);
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
        if (closeIt) {
            EXPECT_FALSE(window.isVisible());
            EXPECT_TRUE(dialogs.empty());
        } else {
            // Left open, the window has to become usable again, and the failure is told exactly
            // once.
            EXPECT_TRUE(window.isEnabled());
            EXPECT_EQ(dialogs, std::vector<std::string>{"InformationDialog"});
        }
    }
}

}  // namespace
