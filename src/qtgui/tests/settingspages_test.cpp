// The general and PIN pages offscreen, over the GUI context's settings.

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <vector>

#include "src/qtgui/languages.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/settingsgeneralwidget.h"
#include "src/qtgui/settingspinwidget.h"
#include "src/qtgui/tests/settingstest.h"

namespace {

using GeneralPage = SettingsTest;
using PinPage = SettingsTest;

// Each case changes the settings first and then builds a new page.
TEST_F(GeneralPage, OpensOnTheStoredLanguageAndFileDialogChoice)
{
    struct Case {
        const char *language;
        int row;
        bool ownDialogs;
    };
    // "xx" is not in the table, so no row is selected (-1), yet savedLanguageCode() still returns
    // "xx": opening a page must not change the stored language.
    const std::vector<Case> cases{{"pl", 0, false}, {"en", languageIndexByCode("en"), true}, {"xx", -1, false}};
    // The case needs a row of its own: 0 would look like "pl" and -1 like the unknown code.
    ASSERT_GT(languageIndexByCode("en"), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        config().language = QString::fromLatin1(c.language);
        config().DontUseNativeFileDialogs = c.ownDialogs;
        SettingsGeneralWidget page(nullptr);
        const SettingsGeneralWidget::Form &f = *page.form();
        EXPECT_EQ(f.languageComboBox->count(), int(languageTable().size()));
        EXPECT_EQ(f.languageComboBox->currentIndex(), c.row);
        EXPECT_EQ(f.dontUseNativeFileDialogsCheckBox->isChecked(), c.ownDialogs);
        EXPECT_EQ(page.savedLanguageCode(), QString::fromLatin1(c.language));
    }
    // A code the table lacks saves as the table's first.
    SettingsGeneralWidget page(nullptr);
    // The settings still hold "xx" from the last case, so this page opens with no row selected and
    // the save has to pick one.
    EXPECT_TRUE(page.save());
    EXPECT_EQ(page.savedLanguageCode(), QStringLiteral("pl"));
}

// Follows the languageChanged signal: one for a choice, one for taking it back, none when the
// shown language is already the saved one.
TEST_F(GeneralPage, ALanguageChangesAtOnceAndRevertsUntilSaved)
{
    config().language = QStringLiteral("pl");
    SettingsGeneralWidget page(nullptr);
    QSignalSpy spy(&page, &SettingsGeneralWidget::languageChanged);
    QComboBox *combo = page.form()->languageComboBox;
    const int english = languageIndexByCode("en");
    combo->setCurrentIndex(english);
    ASSERT_EQ(spy.count(), 1);
    // takeFirst() also empties the spy, so each count below belongs to a single step.
    EXPECT_EQ(spy.takeFirst().at(0).toString(), QStringLiteral("en"));
    page.revertLanguage();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toString(), QStringLiteral("pl"));
    EXPECT_EQ(combo->currentIndex(), 0);
    page.revertLanguage();  // nothing left to revert
    EXPECT_EQ(spy.count(), 0);

    combo->setCurrentIndex(english);
    EXPECT_TRUE(page.save());
    // Drops the signal from choosing English again, so a revert after the save would be the only
    // one counted.
    spy.clear();
    page.revertLanguage();
    EXPECT_EQ(spy.count(), 0) << "a saved language stays";
    EXPECT_EQ(page.savedLanguageCode(), QStringLiteral("en"));
}

// One click has to change the setting in memory and the options given to file dialogs, while the
// registry waits for a save.
TEST_F(GeneralPage, OwnFileDialogsApplyAtOnceButReachTheRegistryOnlyWithASave)
{
    config().DontUseNativeFileDialogs = false;
    SettingsGeneralWidget page(nullptr);
    page.form()->dontUseNativeFileDialogsCheckBox->click();
    EXPECT_TRUE(config().DontUseNativeFileDialogs);
    EXPECT_TRUE(OVGuiUtils::fileDialogOptions() & QFileDialog::DontUseNativeDialog);
    // Compared with 1 rather than 0, so the check does not depend on what an absent value reads
    // as.
    EXPECT_NE(registry->userSettingNumber("DontUseNativeFileDialogs"), 1);
    page.form()->dontUseNativeFileDialogsCheckBox->click();
    EXPECT_FALSE(config().DontUseNativeFileDialogs);
}

// Types 1 and 2 have their own buttons, and other numbers, such as 0 and 7, open on the batch
// choice.
TEST_F(PinPage, OpensOnTheStoredQueryType)
{
    struct Case {
        int type;
        int minutes;
        const char *checked;
        bool spinEnabled;
        int spinValue;
    };
    // The stored minutes show only with the time choice: 15 stored under type 1 leaves the
    // disabled field at 5. Under type 2 a stored 0 is raised to 1.
    const std::vector<Case> cases{
        {1, 15, "askPinRadioButton", false, 5},
        {2, 15, "keepPinTimeRadioButton", true, 15},
        {2, 0, "keepPinTimeRadioButton", true, 1},  // the field's range
        {0, 15, "keepPinAttemptRadioButton", false, 5},
        {7, 15, "keepPinAttemptRadioButton", false, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        config().pinQueryType = c.type;
        // The settings keep seconds while the page shows minutes, so 15 is stored as 900.
        config().keepPinSeconds = c.minutes * 60;
        SettingsPinWidget page(nullptr);
        const SettingsPinWidget::Form &f = *page.form();
        // Checking all three buttons by object name also proves that the other two are off.
        for (QRadioButton *button : {f.askPinRadioButton, f.keepPinTimeRadioButton, f.keepPinAttemptRadioButton})
            EXPECT_EQ(button->isChecked(), button->objectName() == QLatin1String(c.checked)) << c.checked;
        EXPECT_EQ(f.keepPinTimeSpinBox->isEnabled(), c.spinEnabled);
        EXPECT_EQ(f.keepPinTimeSpinBox->value(), c.spinValue);
        // The field follows the time choice.
        f.keepPinTimeRadioButton->click();
        EXPECT_TRUE(f.keepPinTimeSpinBox->isEnabled());
        f.askPinRadioButton->click();
        EXPECT_FALSE(f.keepPinTimeSpinBox->isEnabled());
    }
}

// The field accepts numbers above 60 while typing and corrects them when editing ends. One page
// serves all cases, so the stored seconds must be read at that moment and not when the page was
// built.
TEST_F(PinPage, MinutesBeyondTheRangeAreCorrectedWithAMessage)
{
    config().pinQueryType = 2;
    config().keepPinSeconds = 15 * 60;
    SettingsPinWidget page(nullptr);
    QSpinBox *spin = page.form()->keepPinTimeSpinBox;
    struct Case {
        int typed;
        int storedSeconds;
        int shown;
    };
    // The replacement is the stored time in minutes, brought into 1 to 60: 900 seconds give 15,
    // 7200 give 120 and so 60, and 0 gives 1.
    for (const Case &c : std::vector<Case>{{90, 15 * 60, 15}, {61, 120 * 60, 60}, {61, 0, 1}}) {
        SCOPED_TRACE(c.typed);
        answerer.boxes.clear();
        config().keepPinSeconds = c.storedSeconds;
        spin->setValue(c.typed);
        // setValue() alone does not emit this signal, so the test sends what leaving the field
        // would.
        emit spin->editingFinished();
        EXPECT_EQ(spin->value(), c.shown);
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answerer.boxes[0].title, QStringLiteral("Orvalis Signature"));
        EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("Maksymalna wartość to 60"));
    }
    answerer.boxes.clear();
    // 60 is the last accepted value: it stays and brings no message.
    spin->setValue(60);
    emit spin->editingFinished();
    EXPECT_EQ(spin->value(), 60);
    EXPECT_TRUE(answerer.boxes.empty());
}

// The PIN timer survives a save only if the page opened on the time choice and still has the same
// minutes.
TEST_F(PinPage, SavesTheTypeAtOnceAndStopsTheTimerUnlessTheTimeStays)
{
    struct Case {
        const char *name;
        const char *choose;
        int minutes;
        int storedType;
        int keepSeconds;
        bool timerRuns;
    };
    // Only the time choice writes the seconds: 20 minutes become 1200, and the other choices leave
    // the 900 that was there.
    const std::vector<Case> cases{
        {"time unchanged", "keepPinTimeRadioButton", 15, 2, 900, true},
        {"time changed", "keepPinTimeRadioButton", 20, 2, 1200, false},
        {"ask every time", "askPinRadioButton", 15, 1, 900, false},
        {"keep for the batch", "keepPinAttemptRadioButton", 15, 0, 900, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, since the previous save leaves its own values behind, such as 1200
        // seconds after the second one. The page compares against what it opened with, so this
        // comes before its construction.
        config().pinQueryType = 2;
        config().keepPinSeconds = 15 * 60;
        SettingsPinWidget page(nullptr);
        // Taken anew for each case, because the save before may have stopped it.
        PinTimer &timer = runningPinTimer();
        page.findChild<QRadioButton *>(QLatin1String(c.choose))->click();
        page.form()->keepPinTimeSpinBox->setValue(c.minutes);
        EXPECT_TRUE(page.save());
        EXPECT_EQ(config().pinQueryType, c.storedType);
        EXPECT_EQ(config().keepPinSeconds, c.keepSeconds);
        EXPECT_EQ(timer.isActive(), c.timerRuns);
        // The type reaches the registry at once, the minutes with the dialog's write.
        EXPECT_EQ(registry->userSettingNumber("GuiPinQueryType"), c.storedType);
        // Only the second case enters 20. There the settings already hold 1200 seconds, but the
        // registry must not have the new minutes yet.
        EXPECT_NE(registry->userSettingNumber("GuiKeepPinMinutes"), 20);
    }
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
}

}  // namespace
