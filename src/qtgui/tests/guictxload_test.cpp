/*
 * Tests how OrvGuiCtx::load picks and opens a profile: the single one, the configured one among
 * several, or the one chosen in a dialog. Each test first writes settings and profiles through a
 * SignerRegistry, then creates a ModalAnswerer that handles the dialogs and records the boxes, and
 * calls load last. A refused start has to give false with exactly one message, whereas a cancelled
 * choice gives false with none.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>
#include <functional>

#include "src/base/api/orvapi.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/tests/signerregistry.h"
#include "testsupport/qt/qttestapp.h"

namespace {

class GuiCtxLoad : public testing::Test {
protected:
    // No settings are written here, since each test needs its own.
    void SetUp() override { EnsureTestApplication(); }

    SignerRegistry registry;
    OrvGuiCtx context;
};

// Picks the row named `name` in the profile choice and presses OK.
std::function<void(QDialog &)> choose(const QString &name, QStringList *listed)
{
    // The name is copied into the function but the list is held by pointer, so the list must
    // outlive the answerer that keeps the function.
    return [name, listed](QDialog &dialog) {
        auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        ASSERT_NE(tree, nullptr);
        // The loop does not stop at the match, so `listed` receives every row in the order shown.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            listed->append(tree->topLevelItem(i)->text(0));
            if (tree->topLevelItem(i)->text(0) == name)
                tree->setCurrentItem(tree->topLevelItem(i));
        }
        // Pressing the real button takes the dialog through its own way of accepting.
        dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    };
}

TEST_F(GuiCtxLoad, OneProfileNamedBySettingsIsOpenedWithItsDatabase)
{
    registry.settings("Karta", false);
    registry.profile("Karta");
    ModalAnswerer answerer;
    ASSERT_TRUE(context.load()) << answerer.texts();
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_EQ(answerer.dialogs, 0);
    // The store keeps profile names in capitals.
    EXPECT_EQ(context.profileName, QStringLiteral("KARTA"));
    EXPECT_EQ(context.profileKind, 1);
    ASSERT_NE(context.profile, nullptr);
    // The folder ends with a slash, so a file name can be appended directly. load also creates the
    // folder, as the next check shows.
    EXPECT_EQ(context.dataDirectory(), QString::fromStdString(registry.databaseFolder("Karta").string() + "/"));
    EXPECT_TRUE(std::filesystem::is_directory(registry.databaseFolder("Karta")));
    EXPECT_FALSE(context.guiConfig->hasDefaultCertificate);
}

TEST_F(GuiCtxLoad, SeveralProfilesAreOfferedAndTheChosenOneOpens)
{
    // The second argument makes the difference: with true the user is asked even though the
    // settings name a profile, and the choice, "TRZECI", wins over the configured "Pierwszy".
    registry.settings("Pierwszy", true);
    for (const char *name : {"Pierwszy", "Drugi", "Trzeci"})
        registry.profile(name);
    QStringList listed;
    ModalAnswerer answerer(choose(QStringLiteral("TRZECI"), &listed));
    ASSERT_TRUE(context.load()) << answerer.texts();
    EXPECT_EQ(answerer.dialogs, 1);
    // The rows are in alphabetical order, not in the order of registration.
    EXPECT_EQ(listed, (QStringList{"DRUGI", "PIERWSZY", "TRZECI"}));
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_EQ(context.profileName, QStringLiteral("TRZECI"));
    EXPECT_TRUE(std::filesystem::is_directory(registry.databaseFolder("Trzeci")));
}

TEST_F(GuiCtxLoad, CancellingTheChoiceEndsWithoutAMessage)
{
    registry.settings("Pierwszy", true);
    registry.profile("Pierwszy");
    registry.profile("Drugi");
    ModalAnswerer answerer;  // rejects the choice
    EXPECT_FALSE(context.load());
    EXPECT_EQ(answerer.dialogs, 1);
    EXPECT_TRUE(answerer.boxes.empty());
    EXPECT_EQ(context.profile, nullptr);
}

TEST_F(GuiCtxLoad, SeveralProfilesWithADefaultOpenItWithoutAsking)
{
    // With false the configured profile opens without a dialog. The name keeps the spelling of the
    // settings, "Drugi", whereas the single profile above came back in capitals.
    registry.settings("Drugi", false);
    registry.profile("Pierwszy");
    registry.profile("Drugi");
    ModalAnswerer answerer;
    ASSERT_TRUE(context.load()) << answerer.texts();
    EXPECT_EQ(answerer.dialogs, 0);
    EXPECT_EQ(context.profileName, QStringLiteral("Drugi"));
}

// One row of the table below: setUp prepares an empty registry, and icon and text are what the
// single box must show.
struct RefusedStart {
    const char *name;
    std::function<void(SignerRegistry &)> setUp;
    QMessageBox::Icon icon;
    const char *text;
};

TEST_F(GuiCtxLoad, RefusedStartsShowTheirMessage)
{
    // In the third row a usable profile exists under another name. It is not opened in place of
    // the configured one, and the message gives the configured name, "Zapisany".
    const RefusedStart cases[] = {
        {"profiles in a file",
         [](SignerRegistry &r) {
             r.settings("Karta", false);
             r.profile("Karta");
             r.commonProfiles(2);
         },
         QMessageBox::Critical, "Ta wersja programu nie obsługuje profili zapisanych w pliku"},
        {"no profile",
         [](SignerRegistry &r) {
             r.settings("Karta", false);
             r.emptyProfileKey();
         },
         QMessageBox::Critical, "Błąd konfiguracji.\nNie ma utworzonych żadnych profili. "},
        {"the one profile is not the configured one",
         [](SignerRegistry &r) {
             r.settings("Zapisany", false);
             r.profile("Inny");
         },
         QMessageBox::Critical, "Błąd konfiguracji.\n(Błąd odczytu profilu : Zapisany)"},
        {"a database of another type",
         [](SignerRegistry &r) {
             r.settings("Karta", false);
             r.profile("Karta", "w pamieci");
         },
         QMessageBox::Critical, "Błąd konfiguracji.\nNieobsługiwany typ bazy danych."},
    };
    for (const RefusedStart &c : cases) {
        SCOPED_TRACE(c.name);
        // Registry, context and answerer are new for each row, so nothing carries over. The
        // registry is filled before the context is created.
        SignerRegistry own;
        c.setUp(own);
        OrvGuiCtx fresh;
        ModalAnswerer answerer;
        EXPECT_FALSE(fresh.load());
        // Fatal, because the checks after it read the first box and there must be one.
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].icon, c.icon);
        EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8(c.text));
        // The title follows from the icon. All rows are critical at present, so "Błąd!" is
        // expected; the other title applies to a row with a milder icon.
        const QString title = c.icon == QMessageBox::Critical ? QString::fromUtf8("Błąd!") : "Orvalis Signature";
        EXPECT_EQ(answerer.boxes[0].title, title);
    }
}

}  // namespace
