/*
 * Drives the profile selection dialog through its modal loop as a user would and checks what it
 * returns. A table of cases gives the profiles, an optional click on a row and the way of leaving;
 * for each case a fresh dialog is filled, the actions are registered with WhenModalShown, and
 * exec() then blocks until they have closed it. The registration must therefore come before
 * exec(). A second test pins the form's object names, title and size without showing it.
 */
#include "src/qtgui/selectprofiledialog.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>

#include "testsupport/qt/qttestapp.h"

namespace {

struct ChoiceCase {
    const char *what;
    QStringList profiles;
    int clickedRow;  // -1: the list is not touched
    QDialogButtonBox::StandardButton button;  // NoButton: the window is closed
    // What exec() returns; closing the window counts as a rejection, like Cancel.
    int result;
    // Null for the rejected cases, where the selected profile is not looked at.
    const char *chosen;
};

TEST(SelectProfileDialog, TheChosenRowIsTheProfileAndCancelOrClosingRejects) {
    EnsureTestApplication();
    const ChoiceCase cases[] = {
        {"one profile, accepted", {"Podpis"}, -1, QDialogButtonBox::Ok, QDialog::Accepted, "Podpis"},
        {"untouched list: the first", {"Podpis", "Pieczęć"}, -1, QDialogButtonBox::Ok, QDialog::Accepted, "Podpis"},
        {"clicked row", {"Podpis", "Pieczęć", "Zdalny"}, 2, QDialogButtonBox::Ok, QDialog::Accepted, "Zdalny"},
        {"clicked middle row", {"Podpis", "Pieczęć", "Zdalny"}, 1, QDialogButtonBox::Ok, QDialog::Accepted,
         "Pieczęć"},
        {"cancel", {"Podpis", "Pieczęć"}, 1, QDialogButtonBox::Cancel, QDialog::Rejected, nullptr},
        {"closed", {"Podpis", "Pieczęć", "Zdalny"}, -1, QDialogButtonBox::NoButton, QDialog::Rejected, nullptr},
    };
    for (const ChoiceCase &c : cases) {
        SCOPED_TRACE(c.what);
        SelectProfileDialog dialog(nullptr);
        dialog.setProfiles(c.profiles);
        auto *tree = dialog.findChild<QTreeWidget *>("treeWidget");
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), c.profiles.size());
        // The first row is current before any click, which is why accepting an untouched list
        // yields the first profile.
        EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
        WhenModalShown([&](QWidget *shown) {
            ASSERT_EQ(shown, &dialog);
            if (c.clickedRow >= 0) {
                // The item's rectangle is in viewport coordinates, so the click goes to the
                // viewport and not to the tree itself. Rows count from 0: row 2 of three profiles
                // is "Zdalny".
                const QRect row = tree->visualItemRect(tree->topLevelItem(c.clickedRow));
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
            }
            if (c.button == QDialogButtonBox::NoButton)
                dialog.close();
            else
                dialog.findChild<QDialogButtonBox *>("buttonBox")->button(c.button)->click();
        });
        EXPECT_EQ(dialog.exec(), c.result);
        if (c.chosen) EXPECT_EQ(dialog.selectedProfile(), QString::fromUtf8(c.chosen));
    }
}

TEST(SelectProfileDialog, TheFormKeepsItsNamesAndTitle) {
    EnsureTestApplication();
    SelectProfileDialog dialog(nullptr);
    EXPECT_EQ(dialog.objectName(), "SelectProfileDialogClass");
    EXPECT_EQ(dialog.windowTitle(), "Wybierz profil - Orvalis Signature");
    EXPECT_EQ(dialog.size(), QSize(393, 285));
    // A missing name does not stop the loop, so one run reports every name that is gone.
    for (const char *name : {"groupBox", "labelIcon", "labelTitle", "mainwidget", "groupBox_2"})
        EXPECT_NE(dialog.findChild<QWidget *>(name), nullptr) << name;
    auto *title = dialog.findChild<QLabel *>("labelTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Wybierz profil");
    // No profiles were set here, and the selection is then an empty string.
    EXPECT_TRUE(dialog.selectedProfile().isEmpty());
}

}  // namespace
