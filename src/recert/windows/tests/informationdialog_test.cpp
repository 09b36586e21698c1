// The renewal flow's information dialog offscreen: captions, the hidden
// buttons and pictures, and what its keys and buttons answer.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "src/recert/windows/informationdialog.h"
#include "testsupport/qt/qttestapp.h"

namespace {

// Builds the information dialog through both of its constructors, checks what is visible for each
// button kind, and runs it modally to see which number a key or button returns. The modal checks
// go through answer(), which queues the action before exec() blocks and ends a dialog that the
// action left open. Visibility is read after show(), since a child of a hidden window does not
// count as visible.
class InformationDialogTest : public testing::Test {
protected:
    void SetUp() override { EnsureTestApplication(); }

    // What exec() answers when `act` runs once the dialog shows.
    static int answer(InformationDialog &dialog, const std::function<void(InformationDialog &)> &act) {
        QTimer::singleShot(0, &dialog, [&] {
            act(dialog);
            // A dialog still open after the action is closed as a reject.
            if (dialog.isVisible()) QTimer::singleShot(0, &dialog, [&] { dialog.done(-1); });
        });
        return dialog.exec();
    }
    static QPushButton *button(InformationDialog &dialog, const char *name) {
        return dialog.findChild<QPushButton *>(name);
    }
};

// The caption follows the kind, and an unknown kind such as 9 falls back to "Dalej". Kind 4 hides
// the button only through the constructor without a header; with a header the same kind still
// shows it.
TEST_F(InformationDialogTest, ButtonKindsAndPictures) {
    struct Row {
        int kind;
        bool second;  // the constructor without a header
        const char *caption;
        bool nextShown;
    };
    const Row rows[] = {{0, false, "Dalej", true},          {1, false, "Ok", true},
                        {2, true, "Zakończ", true},         {3, true, "Spróbuj ponownie", true},
                        {4, true, "Dalej", false},          {4, false, "Dalej", true},
                        {9, true, "Dalej", true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.kind);
        auto dialog = row.second ? std::make_unique<InformationDialog>("Tytuł", "Tekst", row.kind, NoPicture, nullptr, false)
                                 : std::make_unique<InformationDialog>("Tytuł", "Nagłówek", "Tekst", row.kind, NoPicture,
                                                                       nullptr, false);
        dialog->show();
        EXPECT_EQ(button(*dialog, "nextButton")->text(), QString::fromUtf8(row.caption));
        EXPECT_EQ(button(*dialog, "nextButton")->isVisible(), row.nextShown);
        EXPECT_FALSE(button(*dialog, "breakButton")->isVisible());
        // Only the constructor with a header has something to put in the title label, so its
        // visibility is the opposite of `second`.
        EXPECT_EQ(dialog->findChild<QLabel *>("titleLabel")->isVisible(), !row.second);
        EXPECT_FALSE(dialog->findChild<QLabel *>("IconLabel")->isVisible());
        EXPECT_EQ(dialog->windowTitle(), "Tytuł");
    }
    // The program's own title keeps the form's; the warning picture shows.
    InformationDialog warning("Orvalis Odnowienie certyfikatu", "Tekst", NoButton, Warning, nullptr, true);
    warning.show();
    EXPECT_EQ(warning.windowTitle(), QString::fromUtf8("Orvalis Odnowienie certyfikatu"));
    EXPECT_TRUE(button(warning, "breakButton")->isVisible());
    QLabel *icon = warning.findChild<QLabel *>("IconLabel");
    EXPECT_TRUE(icon->isVisible());
    const QPixmap picture = icon->pixmap(Qt::ReturnByValue);
    EXPECT_FALSE(picture.isNull());
    // The picture is limited to 150 pixels in each direction.
    EXPECT_LE(picture.width(), 150);
    EXPECT_LE(picture.height(), 150);
    EXPECT_EQ(warning.findChild<QLabel *>("informationLabel")->text(), "Tekst");
}

// Escape and closing the window give different answers, -1 and 0, and the break button shares the
// 0, so a caller comparing results has to tell the three values apart.
TEST_F(InformationDialogTest, KeysAndButtonsAnswer) {
    struct Row {
        const char *what;
        std::function<void(InformationDialog &)> act;
        int result;
    };
    const Row rows[] = {
        {"next", [](InformationDialog &d) { button(d, "nextButton")->click(); }, 1},
        {"break", [](InformationDialog &d) { button(d, "breakButton")->click(); }, 0},
        {"Return", [](InformationDialog &d) { QTest::keyClick(&d, Qt::Key_Return); }, 1},
        {"Enter", [](InformationDialog &d) { QTest::keyClick(&d, Qt::Key_Enter); }, 1},
        {"Escape", [](InformationDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }, -1},
        {"close", [](InformationDialog &d) { d.close(); }, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A new dialog for each row keeps one result from carrying over to the next.
        InformationDialog dialog("Tytuł", "Tekst", Finish, Warning, nullptr, true);
        EXPECT_EQ(answer(dialog, row.act), row.result);
    }
}

}  // namespace
