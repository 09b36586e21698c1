// The main window offscreen: views and captions, language change, the two
// ways of closing, and the update check at start-up against the stub.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <vector>

#include "src/qtgui/languages.h"
#include "src/qtgui/orvalismaindialog.h"
#include "src/qtgui/orvalismaingbox.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/updatetest.h"

namespace {

using MainWindow = UpdateService;

// Qt marks a button's mnemonic with an '&' inside its text; dropping it lets the tests compare
// captions without fixing which letter is the key. text() returns a copy, so the button itself
// keeps its mnemonic.
QString plainText(const QAbstractButton *button)
{
    return button->text().remove(QLatin1Char('&'));
}

// Every push button with a text carries one mnemonic, none shared.
void expectDistinctMnemonics(QWidget &window)
{
    // The set holds key sequences, not letters: a text with "&Z" and another with "&z" both give
    // Alt+Z and would count as shared.
    QSet<QKeySequence> seen;
    // findChildren() searches the whole tree and includes hidden widgets, so the buttons of views
    // not on screen must differ from the visible ones too.
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        if (button->text().isEmpty())
            continue;
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        // A text without a usable '&' gives an empty sequence. That is inserted as well, so a
        // second such button fails both checks.
        EXPECT_FALSE(key.isEmpty()) << button->text().toStdString();
        EXPECT_FALSE(seen.contains(key)) << button->text().toStdString();
        seen.insert(key);
    }
}

TEST_F(MainWindow, StartsInTheBasicViewWithItsTexts)
{
    OrvalisMainDialog window;
    const OrvalisMainDialog::Form &f = *window.form();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvalis Signature"));
    // The window and the button column each report a view number, and both must agree: 0 is the
    // advanced view, 1 the basic one, 2 the card view.
    EXPECT_EQ(window.currentView(), 1);
    EXPECT_EQ(f.buttonsWidget->currentView(), 1);
    EXPECT_EQ(f.currentMenuLabel->text(), QStringLiteral("Funkcje podstawowe"));
    EXPECT_EQ(plainText(f.settingsButton), QStringLiteral("Ustawienia..."));
    EXPECT_EQ(plainText(f.closeButton), QStringLiteral("Zamknij"));
    EXPECT_EQ(f.versionLabel_3->text(), QStringLiteral("Wersja: 3.9.28.09"));
    EXPECT_EQ(window.minimumSize(), QSize(700, 450));
    EXPECT_FALSE(f.label_2->pixmap()->isNull()) << "the pictures are in the resources";
    EXPECT_FALSE(f.label->pixmap()->isNull());
}

TEST_F(MainWindow, ViewButtonsSwitchTheColumnAndTheCaption)
{
    OrvalisMainDialog window;
    const OrvalisMainDialog::Form &f = *window.form();
    struct Case {
        QPushButton *button;
        int view;
        const char *caption;
    };
    // The order matters: the window starts in view 1, so going 0, 2, 1 makes each click a real
    // change. Starting with view 1 would pass even if its button did nothing.
    const std::vector<Case> cases{{f.advancedViewButton, 0, "Funkcje zaawansowane"},
                                  {f.cardsOperationsButton, 2, "Karta"},
                                  {f.normalViewButton, 1, "Funkcje podstawowe"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        c.button->click();
        EXPECT_EQ(window.currentView(), c.view);
        EXPECT_EQ(f.buttonsWidget->currentView(), c.view);
        EXPECT_EQ(f.currentMenuLabel->text(), QString::fromUtf8(c.caption));
    }
    // An unknown view is stored but keeps the caption.
    window.setCurrentMenuLabel(5);
    // The loop ended on view 1, so its caption is the one that has to survive the unknown number.
    EXPECT_EQ(window.currentView(), 5);
    EXPECT_EQ(f.currentMenuLabel->text(), QStringLiteral("Funkcje podstawowe"));
    // The settings button shows the column's view again once its dialog is closed.
    f.cardsOperationsButton->click();
    // The last button clicked asked for view 2, then the column alone is told to show 0. Finding 0
    // after the dialog shows that the column's own view is restored, not the one last clicked.
    f.buttonsWidget->showView(0);
    {
        // It has to exist before the click, which returns only when the settings dialog is closed;
        // the answerer's timer rejects the dialog from inside its event loop.
        ModalAnswerer answerer;
        f.settingsButton->click();
    }
    EXPECT_EQ(f.buttonsWidget->currentView(), 0);
}

// A key-file profile has no PKCS#11 module list: switching the views and
// closing the settings show no configuration error.
TEST_F(MainWindow, KeyFileProfileHasNoModuleListAndNoError)
{
    registry->profile("Plik");
    registry->settings("Plik", false);
    OrvGuiCtx &context = guiCtx();
    // Made before the profile is loaded, so a box raised while loading is closed instead of
    // blocking the test, and its text ends up in the failure message.
    ModalAnswerer answerer;
    ASSERT_TRUE(context.load()) << answerer.texts();
    ASSERT_TRUE(context.readProfile(false)) << answerer.texts();
    ASSERT_NE(context.profile, nullptr);
    EXPECT_TRUE(context.externalPkcs11Modules().isEmpty());
    EXPECT_TRUE(context.pkcs11Libraries().isEmpty());
    {
        // The inner scope destroys the window before releaseProfile() is called on the context
        // below.
        OrvalisMainDialog window;
        const OrvalisMainDialog::Form &f = *window.form();
        f.advancedViewButton->click();
        f.cardsOperationsButton->click();
        f.normalViewButton->click();
        f.settingsButton->click();
        settle(50);
    }
    // Other boxes are tolerated here; only one that names the failed attribute call breaks the
    // test.
    for (const ShownBox &box : answerer.boxes)
        EXPECT_FALSE(box.text.contains(QStringLiteral("orvGetProfileAttr"))) << answerer.texts();
    context.releaseProfile();
}

// A translator that marks every text it is asked for.
class MarkingTranslator : public QTranslator {
public:
    // Context and plural number are ignored. An '&' in the source stays inside the brackets, so
    // "&Zamknij" would become "[&Zamknij]" and the mnemonic checks still work on marked texts.
    QString translate(const char *, const char *source, const char *, int) const override
    {
        return QStringLiteral("[") + QString::fromUtf8(source) + QStringLiteral("]");
    }
    // Nothing was loaded from a file, so the base class would report the translator as empty, and
    // installTranslator() sends no language change event for an empty one.
    bool isEmpty() const override { return false; }
};

// The keyboard: Tab reaches the view buttons, the visible action buttons and
// the bottom buttons; a focused button looks different; every button has a
// mnemonic of its own, and Alt with it presses the button.
TEST_F(MainWindow, KeyboardReachesAndPressesEveryButton)
{
    OrvalisMainDialog window;
    const OrvalisMainDialog::Form &f = *window.form();
    window.show();
    QApplication::setActiveWindow(&window);
    // Without an active window focusWidget() can be null, and the key clicks below need a widget
    // to go to, so the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *sign = f.buttonsWidget->findChild<QPushButton *>("SignatureButton");
    auto *verify = f.buttonsWidget->findChild<QPushButton *>("VerifySignatureButton");
    ASSERT_TRUE(sign && verify);

    const auto looks = [](QWidget *w) { return w->grab().toImage(); };
    // The reference pictures have to be taken before the Tab loop moves the focus onto these
    // buttons.
    const QImage signPlain = looks(sign), viewPlain = looks(f.advancedViewButton);
    f.closeButton->setFocus();
    QSet<QWidget *> reached;
    // Tab wraps round at the end of the focus chain, so the starting button does not matter as
    // long as the chain has no more than 30 stops. The set absorbs the repeated visits.
    for (int i = 0; i < 30; ++i) {
        // The target is looked up anew on each turn, because the key must go to the widget that
        // holds the focus now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
        if (QApplication::focusWidget() == sign) {
            EXPECT_NE(looks(sign), signPlain) << "the focus shows on an action button";
        }
        if (QApplication::focusWidget() == f.advancedViewButton) {
            EXPECT_NE(looks(f.advancedViewButton), viewPlain) << "the focus shows on a view button";
        }
    }
    for (QWidget *w : std::initializer_list<QWidget *>{sign, verify, f.normalViewButton, f.advancedViewButton,
                                                     f.cardsOperationsButton, f.settingsButton, f.closeButton})
        EXPECT_TRUE(reached.contains(w)) << w->objectName().toStdString();

    expectDistinctMnemonics(window);
    // The window is still in view 1, so the advanced button goes first and both presses cause a
    // visible change. A mnemonic clicks the button with a short animation, so the view is polled
    // for up to two seconds instead of being read at once.
    QTest::keySequence(&window, QKeySequence::mnemonic(f.advancedViewButton->text()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.currentView() == 0; }, 2000));
    QTest::keySequence(&window, QKeySequence::mnemonic(f.normalViewButton->text()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.currentView() == 1; }, 2000));
    // Pressing an action button keeps it in the Tab order.
    f.buttonsWidget->showView(2);
    auto *unlock = f.buttonsWidget->findChild<QPushButton *>("UnlockCardButton");
    {
        ModalAnswerer answerer;
        unlock->click();
    }
    // The policy is a set of bits: Qt::StrongFocus contains Qt::TabFocus and passes as well.
    EXPECT_TRUE(unlock->focusPolicy() & Qt::TabFocus);
}

TEST_F(MainWindow, LanguageChangeRetranslatesAndKeepsTheView)
{
    OrvalisMainDialog window;
    const OrvalisMainDialog::Form &f = *window.form();
    // Leaving the start view first makes the test stricter: a retranslation that fell back to the
    // start caption would show "[Funkcje podstawowe]" instead of "[Karta]".
    f.cardsOperationsButton->click();
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // The application passes the language change on to its windows as posted events, so the texts
    // change only once these are processed. The same holds after the translator is removed.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.currentMenuLabel->text(), QStringLiteral("[Karta]"));
    EXPECT_EQ(plainText(f.normalViewButton), QStringLiteral("[Funkcje podstawowe]"));
    EXPECT_EQ(plainText(f.advancedViewButton), QStringLiteral("[Funkcje zaawansowane]"));
    EXPECT_EQ(plainText(f.closeButton), QStringLiteral("[Zamknij]"));
    EXPECT_EQ(plainText(f.settingsButton), QStringLiteral("[Ustawienia...]"));
    // Only the label in front is translated; the version number is appended outside the brackets.
    EXPECT_EQ(f.versionLabel_3->text(), QStringLiteral("[Wersja: ]3.9.28.09"));
    expectDistinctMnemonics(window);
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.currentMenuLabel->text(), QStringLiteral("Karta"));
}

TEST_F(MainWindow, LanguageRequestsCarryTheCode)
{
    OrvalisMainDialog window;
    QSignalSpy spy(&window, &OrvalisMainDialog::languageChanged);
    // A negative index is dropped without a signal, while an index past the end, such as 99 below,
    // falls back to "pl".
    window.setLanguage_clicked(-1);
    EXPECT_EQ(spy.count(), 0);
    window.setLanguage_clicked(1);
    window.setLanguage_clicked(99);
    window.onLanguageChanged(QStringLiteral("uk"));
    // Fatal on purpose, since the lines below index the three recorded signals: two from the index
    // calls and one from the code passed on as it is.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[0][0].toString(), QString::fromStdString(languageCodeAt(1)));
    EXPECT_EQ(spy[1][0].toString(), QStringLiteral("pl"));
    EXPECT_EQ(spy[2][0].toString(), QStringLiteral("uk"));
}

// Both ways of closing store the settings; only the button asks the
// application to end.
TEST_F(MainWindow, ClosingSavesTheSettings)
{
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "close button" : "window frame");
        // Each round stores a different number, so the second cannot pass on the value the first
        // left in the registry.
        guiCtx().guiConfig->GuiNetTimeout = byButton ? 17 : 23;
        OrvalisMainDialog window;
        window.show();
        QSignalSpy finished(&window, &OrvalisMainDialog::dialogFinished);
        if (byButton)
            window.form()->closeButton->click();
        else
            window.close();
        EXPECT_EQ(finished.count(), byButton ? 1 : 0);
        EXPECT_EQ(registry->userSettingNumber("GuiNetTimeout"), byButton ? 17 : 23);
        EXPECT_EQ(window.isVisible(), byButton) << "the button leaves the ending to the application";
    }
}

TEST_F(MainWindow, HidesAndShowsAtTheColumnsRequest)
{
    OrvalisMainDialog window;
    window.show();
    // The signal is emitted in the column's place, so this tests the connection between column and
    // window; showing again calls the window directly.
    emit window.form()->buttonsWidget->mainWindowVisibleRequest(false);
    EXPECT_FALSE(window.isVisible());
    window.setMainWindowVisible(true);
    EXPECT_TRUE(window.isVisible());
}

// ---- the update check at start-up

class StartupCheck : public UpdateService {
protected:
    // Opens a window with the check on or off and collects the boxes of the
    // next `ms`.
    std::vector<ShownBox> start(bool check, int ms = 1500)
    {
        // Set before the window is constructed, because the check belongs to its start-up.
        guiCtx().guiConfig->GuiCheckUpdate = check;
        // Declared before the window, so it is destroyed after it and can answer boxes for the
        // window's whole life.
        ModalAnswerer answerer;
        OrvalisMainDialog window;
        settle(ms);
        return answerer.boxes;
    }
};

TEST_F(StartupCheck, OffSendsNothing)
{
    // This reply would bring up the newer-version box if it were fetched, so having no box and no
    // request shows that the check did not run.
    answer(200, "x", {{"DalmoroResponseStatus", "true"}});
    EXPECT_TRUE(start(false).empty());
    EXPECT_TRUE(stub->requests().empty());
}

TEST_F(StartupCheck, SilentWhenUpToDateEvenAfterARedirect)
{
    answer(301, "", {{"Location", "/update/final"}});
    stub->route("/update/final", 200, "Oprogramowanie aktualne", {{"DalmoroResponseStatus", "false"}});
    const auto boxes = start(true);
    EXPECT_TRUE(boxes.empty());
    const auto requests = stub->requests();
    // One request for the original address and one for the redirect target; the size is asserted
    // before the second is indexed.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1]["path"], "/update/final");
}

TEST_F(StartupCheck, OneBoxForANewerVersionOrAnError)
{
    struct Case {
        const char *name;
        int status;
        std::map<std::string, std::string> headers;
        const char *start;
    };
    // The header decides, not the HTTP status: both cases answer 200, but without the header the
    // reply counts as an error. Only the beginning of each text is compared.
    const std::vector<Case> cases{
        {"newer", 200, {{"DalmoroResponseStatus", "true"}}, "Istnieje już nowsza wersja"},
        {"no status", 200, {}, "Nie można pobrać informacji"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.status, "3.9.30", c.headers);
        const auto boxes = start(true);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Orvalis Signature"));
        EXPECT_TRUE(boxes[0].text.startsWith(QString::fromUtf8(c.start))) << boxes[0].text.toStdString();
    }
}

}  // namespace
