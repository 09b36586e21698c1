// The renewal code, application and foreign-CA dialogs offscreen: the POK
// line as the code is typed, the keys, saving and showing the application
// in both modes, and choosing a signed application.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/recert/windows/recertificationcodedialog.h"
#include "src/recert/windows/recertificationcontractdialog.h"
#include "src/recert/windows/recertificationforeigncadialog.h"
#include "src/recert/windows/tests/dialogtestsupport.h"
#include "testsupport/tempdir.h"

namespace {

// Opens the renewal code, application and foreign-CA dialogs as real widgets, presses their keys
// and buttons, and checks the result code, the stored values and the files written. Modal
// questions are answered by a ModalAnswerer that lives around the click, and the system viewer is
// replaced by a ViewerStandIn where a test counts what was opened. The tests share a remembered
// documents folder kept by OVGuiUtils, which outlives a single dialog, so the fixture points it at
// a fresh temporary folder before each test. The dialogs read and change that folder when a file
// is saved or chosen.
class RecertCodeDialogs : public testing::Test {
protected:
    // The application must exist before a widget is made. Resetting the documents folder here
    // keeps one test's saves from showing up in the next, which the check for an unchanged folder
    // after a failed save relies on.
    void SetUp() override {
        EnsureTestApplication();
        OVGuiUtils::setDocumentsDir(folder);
    }
    // A file that cannot be opened reads as empty. Since `pdf` is not empty, a missing file fails
    // the comparison with it instead of passing unnoticed.
    QByteArray readAll(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    orvalis::test::TempDir dir;
    // Members are initialized in the order they are declared, so `dir` has to stand above
    // `folder`, whose initializer reads it.
    const QString folder = QString::fromStdString(dir.path().string());
    const QByteArray pdf = QByteArrayLiteral("%PDF-1.7\n% wniosek\n%%EOF\n");
};

// Typed keys make QLineEdit emit textEdited, which setText does not, so the test mixes both ways
// of changing the code to show which one moves the POK line.
TEST_F(RecertCodeDialogs, PokFollowsTheTypedCode) {
    // The parent is declared first so that the dialog, a stack object, is destroyed before it. In
    // the other order the parent would delete its child itself.
    QWidget parent;
    parent.setGeometry(100, 100, 900, 700);
    RecertificationCodeDialog dialog(&parent);
    dialog.show();
    QLineEdit *code = child<QLineEdit>(dialog, "textEditRecertificationCode");
    QLineEdit *pok = child<QLineEdit>(dialog, "textEditPok");
    QLabel *pokLabel = child<QLabel>(dialog, "pokLabel");
    // Five characters are not yet the prefix, so the line stays; the "L" that follows completes
    // UNQUAL and hides the line and its label together.
    QTest::keyClicks(code, "UNQUA");
    EXPECT_TRUE(pok->isVisible());
    QTest::keyClicks(code, "L");
    EXPECT_FALSE(pok->isVisible());
    EXPECT_FALSE(pokLabel->isVisible());
    // Deleting at position 0 takes the leading "U", so UNQUAL becomes NQUAL and no longer begins
    // with the prefix.
    code->setCursorPosition(0);
    QTest::keyClick(code, Qt::Key_Delete);
    EXPECT_EQ(code->text(), "NQUAL");
    EXPECT_TRUE(pok->isVisible());
    EXPECT_TRUE(pokLabel->isVisible());
    // A code set by the program is not looked at.
    code->setText("UNQUAL-9");
    EXPECT_TRUE(pok->isVisible());
    // The caller's initial state, a code holding UNQUAL later on.
    dialog.setPokVisible(false);
    EXPECT_FALSE(pok->isVisible());
    code->clear();
    // The line was hidden just before, so its return must come from the typing. UNQUAL further
    // inside the code does not hide it again.
    QTest::keyClicks(code, "AB-UNQUAL");
    EXPECT_TRUE(pok->isVisible());
    EXPECT_EQ(code->maxLength(), 100);
    EXPECT_EQ(pok->maxLength(), 100);
}

TEST_F(RecertCodeDialogs, CodeDialogKeysAndResult) {
    RecertificationCodeDialog dialog(nullptr);
    dialog.show();
    QLineEdit *code = child<QLineEdit>(dialog, "textEditRecertificationCode");
    // QDialog closes on Escape by default; this dialog has to swallow the key.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    // Four blanks count as no code: Return neither accepts nor closes, and the field is emptied
    // for a new try.
    code->setText("    ");
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(code->text().isEmpty());
    code->setText("  KOD-77  ");
    child<QLineEdit>(dialog, "textEditPok")->setText(" 991 ");
    // Key_Enter is the keypad key, distinct from Key_Return in Qt, so both are exercised. Both
    // fields come back trimmed: "  KOD-77  " as "KOD-77".
    QTest::keyClick(&dialog, Qt::Key_Enter);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.recertificationCode(), "KOD-77");
    EXPECT_EQ(dialog.pokCode(), "991");

    // Unlike Escape, closing the window does end the dialog, with no code handed over.
    RecertificationCodeDialog closed(nullptr);
    closed.show();
    closed.close();
    EXPECT_EQ(closed.result(), QDialog::Rejected);
    EXPECT_TRUE(closed.recertificationCode().isEmpty());
    EXPECT_EQ(closed.windowTitle(), "Orvalis Odnowienie certyfikatu");
    EXPECT_FALSE(closed.windowFlags() & Qt::WindowContextHelpButtonHint);
}

// With `false` as the second argument the dialog stays open after saving and showing, and only
// "Dalej" accepts it.
TEST_F(RecertCodeDialogs, ReviewModeSavesAndShows) {
    RecertificationContractDialog dialog(pdf, false, nullptr);
    dialog.show();
    EXPECT_TRUE(child<QToolButton>(dialog, "nextButton")->isVisible());
    // Must be in place before a show button is pressed, or the request would go to the platform
    // instead of being recorded.
    ViewerStandIn viewer;
    const QString target = folder + "/inny/wniosek.pdf";
    // The target's folder has to exist, because saving into a missing one fails, as the
    // save-signed test shows with "/brak".
    ASSERT_TRUE(QDir().mkpath(folder + "/inny"));
    {
        // The file question opens inside click(), so the answerer has to be alive before the
        // button is pressed.
        ModalAnswerer answerer(fileAnswer(target));
        child<QToolButton>(dialog, "saveContractButton")->click();
        EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.fileName(), target);
    EXPECT_EQ(readAll(target), pdf);
    // A successful save moves the remembered folder to that of the chosen file, here from `folder`
    // to its "inny" subfolder.
    EXPECT_EQ(OVGuiUtils::documentsDir(), folder + "/inny");
    // The saved file is shown without a second question.
    {
        ModalAnswerer answerer([](QDialog &d) {
            ADD_FAILURE() << "asked again";
            d.reject();
        });
        child<QToolButton>(dialog, "showContractButton")->click();
        child<QToolButton>(dialog, "showContractButton")->click();
    }
    // Two presses give two entries for the same path: each press opens the viewer again.
    EXPECT_EQ(viewer.opened, QStringList({target, target}));
    EXPECT_TRUE(dialog.isVisible());
    child<QToolButton>(dialog, "nextButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // "Dalej" without saving: accepted without a file name.
    RecertificationContractDialog unsaved(pdf, false, nullptr);
    unsaved.show();
    child<QToolButton>(unsaved, "nextButton")->click();
    EXPECT_EQ(unsaved.result(), QDialog::Accepted);
    EXPECT_TRUE(unsaved.fileName().isEmpty());
}

// With `true` as the second argument a successful save is what accepts the dialog, so "Dalej" is
// hidden and either button can finish it.
TEST_F(RecertCodeDialogs, SaveSignedModeClosesOnceSaved) {
    ViewerStandIn viewer;
    {
        // A cancelled question leaves the dialog open.
        RecertificationContractDialog dialog(pdf, true, nullptr);
        dialog.show();
        EXPECT_FALSE(child<QToolButton>(dialog, "nextButton")->isVisible());
        EXPECT_TRUE(child<QLabel>(dialog, "signContractLabel")->text().startsWith(u("Zapisz teraz na dysk")));
        EXPECT_TRUE(child<QLabel>(dialog, "signContractLabel")->text().endsWith('\n'));
        // An empty path makes fileAnswer reject the file question.
        ModalAnswerer answerer(fileAnswer(QString()));
        child<QToolButton>(dialog, "showContractButton")->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(viewer.opened.isEmpty());
    }
    {
        // A failed save: the error, no file name, still open; the
        // remembered folder unchanged by "Wyświetl wniosek".
        RecertificationContractDialog dialog(pdf, true, nullptr);
        dialog.show();
        // The folder "brak" was not created, so the file cannot be opened for writing.
        ModalAnswerer answerer(fileAnswer(folder + "/brak/wniosek.pdf"));
        child<QToolButton>(dialog, "showContractButton")->click();
        ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answerer.boxes[0].text, u("Nie udało się zapisać Wniosku na dysku."));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.fileName().isEmpty());
        EXPECT_EQ(OVGuiUtils::documentsDir(), folder);
    }
    {
        // Saved by "Wyświetl wniosek": shown, then closed.
        RecertificationContractDialog dialog(pdf, true, nullptr);
        dialog.show();
        const QString target = folder + "/podpisany.pdf";
        ModalAnswerer answerer(fileAnswer(target));
        child<QToolButton>(dialog, "showContractButton")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(viewer.opened, QStringList{target});
        EXPECT_EQ(readAll(target), pdf);
    }
    {
        RecertificationContractDialog dialog(pdf, true, nullptr);
        dialog.show();
        ModalAnswerer answerer(fileAnswer(folder + "/zapisany.pdf"));
        child<QToolButton>(dialog, "saveContractButton")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(readAll(folder + "/zapisany.pdf"), pdf);
    }
}

// No ViewerStandIn is made here, so the request reaches the platform and fails; the saved file and
// its name are still kept.
TEST_F(RecertCodeDialogs, ViewerThatCannotStart) {
    // No handler for files on the offscreen platform.
    RecertificationContractDialog dialog(pdf, true, nullptr);
    dialog.show();
    ModalAnswerer answerer(fileAnswer(folder + "/bez-przegladarki.pdf"));
    child<QToolButton>(dialog, "showContractButton")->click();
    ASSERT_EQ(answerer.boxes.size(), 1u) << answerer.texts();
    EXPECT_EQ(answerer.boxes[0].text, u("Nie udało się otworzyć pliku PDF w zewnętrznym programie."));
    // Save-signed mode closes whether or not the viewer started.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.fileName(), folder + "/bez-przegladarki.pdf");
}

TEST_F(RecertCodeDialogs, ForeignCaChoosesAnExistingFile) {
    const QString chosen = folder + "/wybrane/podpisany.pdf";
    ASSERT_TRUE(QDir().mkpath(folder + "/wybrane"));
    QFile file(chosen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An empty file is enough, as the dialog looks for the file and not at its content.
    file.close();

    RecertificationForeignCaDialog dialog(nullptr);
    dialog.show();
    QLineEdit *path = child<QLineEdit>(dialog, "fileLineEdit");
    QToolButton *next = child<QToolButton>(dialog, "nextButton");
    // No answerer is alive for this press, so a modal message on an empty path would block the
    // test.
    next->click();
    EXPECT_TRUE(dialog.isVisible());
    {
        ModalAnswerer answerer(fileAnswer(QString()));
        child<QToolButton>(dialog, "selectButton")->click();
    }
    EXPECT_TRUE(path->text().isEmpty());
    {
        ModalAnswerer answerer(fileAnswer(chosen));
        child<QToolButton>(dialog, "selectButton")->click();
    }
    // The field shows native separators, whereas fileName() is compared with the path as Qt writes
    // it.
    EXPECT_EQ(path->text(), QDir::toNativeSeparators(chosen));
    EXPECT_EQ(OVGuiUtils::documentsDir(), folder + "/wybrane");
    // Spaces typed around the path are kept: no such file.
    path->setText(chosen + " ");
    {
        ModalAnswerer answerer;
        next->click();
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].text, "Nie znaleziono pliku");
        EXPECT_EQ(answerer.boxes[0].title, "Orvalis Odnowienie certyfikatu");
    }
    EXPECT_TRUE(dialog.isVisible());
    // After the error the same dialog can be corrected and accepted.
    path->setText(chosen);
    next->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.fileName(), chosen);

    RecertificationForeignCaDialog escaped(nullptr);
    escaped.show();
    // Escape rejects this dialog, in contrast to the renewal code dialog.
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_FALSE(escaped.isVisible());
    EXPECT_EQ(escaped.result(), QDialog::Rejected);
}

}  // namespace
