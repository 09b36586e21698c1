// The output-folders settings page: the rows as the configuration gives
// them, the save (trimmed, created, stored with forward slashes, stopped at
// a folder that cannot be made), Escape in a field and the folder chooser.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <memory>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/settingsfileswidget.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;

QString text(const fs::path &path) { return QString::fromStdString(path.string()); }

class SettingsFilesPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        ::setenv("ORVALIS_REGISTRY_ROOT", dir.file("registry").c_str(), 1);
        saved = std::move(guiCtx().guiConfig);
        guiCtx().guiConfig = std::make_unique<GuiConfig>();
    }
    void TearDown() override
    {
        page.reset();
        guiCtx().guiConfig = std::move(saved);
        ::unsetenv("ORVALIS_REGISTRY_ROOT");
    }
    GuiConfig &config() { return *guiCtx().guiConfig; }
    SettingsFilesWidget::Form &open()
    {
        page = std::make_unique<SettingsFilesWidget>(nullptr);
        return *page->form();
    }

    orvalis::test::TempDir dir;
    std::unique_ptr<GuiConfig> saved;
    std::unique_ptr<SettingsFilesWidget> page;
};

// A switched-on folder shows editable with its button; a switched-off one
// read-only (still enabled), empty, its button disabled. The check box
// switches the row without touching its text.
TEST_F(SettingsFilesPage, RowsFollowTheirSwitches)
{
    config().useProtFilesOutDirectory = true;
    config().ProtFilesOutDirectory = "/srv/podpisane";
    config().useUnprotFilesOutDirectory = false;
    config().UnprotFilesOutDirectory = "/srv/zweryfikowane";
    SettingsFilesWidget::Form &f = open();

    EXPECT_TRUE(f.protPathCheckBox->isChecked());
    EXPECT_FALSE(f.protectPathLineEdit->isReadOnly());
    EXPECT_TRUE(f.protectPathPushButton->isEnabled());
    EXPECT_EQ(f.protectPathLineEdit->text(), "/srv/podpisane");
    EXPECT_FALSE(f.unprotPathCheckBox->isChecked());
    EXPECT_TRUE(f.unprotectPathlineEdit->isReadOnly());
    EXPECT_TRUE(f.unprotectPathlineEdit->isEnabled());
    EXPECT_FALSE(f.unprotectPathPushButton->isEnabled());
    EXPECT_TRUE(f.unprotectPathlineEdit->text().isEmpty());

    f.protPathCheckBox->setChecked(false);
    EXPECT_TRUE(f.protectPathLineEdit->isReadOnly());
    EXPECT_FALSE(f.protectPathPushButton->isEnabled());
    EXPECT_EQ(f.protectPathLineEdit->text(), "/srv/podpisane");
    f.sealPathCheckBox->setChecked(true);
    EXPECT_FALSE(f.sealPathLineEdit->isReadOnly());
    EXPECT_TRUE(f.sealPathPushButton->isEnabled());
}

// Surrounding blanks go (also from the field); a missing folder is made
// with its parents and stored with forward slashes; an unticked row keeps
// its text but is switched off, and shows empty when opened again; a
// ticked empty row is switched off with its stored folder kept.
TEST_F(SettingsFilesPage, SaveTrimsCreatesAndSwitchesOff)
{
    const fs::path target = dir.path() / "wyniki podpisu" / "nowy";
    config().useSealFilesOutDirectory = true;
    config().SealFilesOutDirectory = "/srv/pieczecie";
    SettingsFilesWidget::Form &f = open();
    f.protPathCheckBox->setChecked(true);
    f.protectPathLineEdit->setText("  " + text(target) + " \t");
    f.unprotPathCheckBox->setChecked(false);
    f.unprotectPathlineEdit->setText(text(dir.path() / "nie"));
    f.sealPathLineEdit->setText("   ");

    ASSERT_TRUE(page->save());
    EXPECT_EQ(f.protectPathLineEdit->text(), text(target));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(config().useProtFilesOutDirectory);
    EXPECT_EQ(config().ProtFilesOutDirectory, text(target));
    EXPECT_FALSE(config().ProtFilesOutDirectory.contains('\\'));
    EXPECT_FALSE(config().useUnprotFilesOutDirectory);
    EXPECT_EQ(f.unprotectPathlineEdit->text(), text(dir.path() / "nie"));
    EXPECT_FALSE(fs::exists(dir.path() / "nie"));
    EXPECT_TRUE(f.sealPathLineEdit->text().isEmpty());
    EXPECT_FALSE(config().useSealFilesOutDirectory);
    EXPECT_EQ(config().SealFilesOutDirectory, "/srv/pieczecie");

    SettingsFilesWidget::Form &again = open();
    EXPECT_TRUE(again.protPathCheckBox->isChecked());
    EXPECT_EQ(again.protectPathLineEdit->text(), text(target));
    EXPECT_FALSE(again.unprotPathCheckBox->isChecked());
    EXPECT_TRUE(again.unprotectPathlineEdit->text().isEmpty());
    EXPECT_TRUE(again.unprotectPathlineEdit->isReadOnly());
    EXPECT_FALSE(again.sealPathCheckBox->isChecked());
}

// A folder that cannot be made (its parent is a file) fails the save at
// its row: the rows before it are stored, the rows after it left alone.
TEST_F(SettingsFilesPage, FolderThatCannotBeMadeStopsTheSave)
{
    std::ofstream(dir.path() / "plik") << "x";
    SettingsFilesWidget::Form &f = open();
    const struct {
        QCheckBox *box;
        QLineEdit *line;
        fs::path folder;
    } rows[] = {
        {f.protPathCheckBox, f.protectPathLineEdit, dir.path() / "podpisane"},
        {f.unprotPathCheckBox, f.unprotectPathlineEdit, dir.path() / "plik" / "zweryfikowane"},
        {f.sealPathCheckBox, f.sealPathLineEdit, dir.path() / "pieczecie"},
    };
    for (const auto &row : rows) {
        row.box->setChecked(true);
        row.line->setText(text(row.folder));
    }
    EXPECT_FALSE(page->save());
    EXPECT_TRUE(config().useProtFilesOutDirectory);
    EXPECT_EQ(config().ProtFilesOutDirectory, text(rows[0].folder));
    EXPECT_FALSE(config().useUnprotFilesOutDirectory);
    EXPECT_TRUE(config().UnprotFilesOutDirectory.isEmpty());
    EXPECT_FALSE(config().useSealFilesOutDirectory);
    EXPECT_FALSE(fs::exists(rows[2].folder));
}

// Escape in a folder field empties it; the dialog holding the page stays open.
TEST_F(SettingsFilesPage, EscapeClearsTheFieldOnly)
{
    config().useSealFilesOutDirectory = true;
    config().SealFilesOutDirectory = "/srv/pieczecie";
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *hosted = new SettingsFilesWidget(&dialog);
    layout->addWidget(hosted);
    dialog.show();
    QLineEdit *line = hosted->form()->sealPathLineEdit;
    line->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(line, &press);
    EXPECT_TRUE(line->text().isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
}

// "Wskaż..." opens Qt's own folder chooser when the setting asks for it;
// the chosen folder fills the row and becomes the remembered folder, a
// cancel changes nothing.
TEST_F(SettingsFilesPage, FolderChooser)
{
    config().DontUseNativeFileDialogs = true;
    config().useUnprotFilesOutDirectory = true;
    config().UnprotFilesOutDirectory = "/srv/przed";
    const fs::path chosen = dir.path() / "wybrany";
    fs::create_directory(chosen);
    SettingsFilesWidget::Form &f = open();
    {
        ModalAnswerer answers([&](QDialog &dialog) {
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            ASSERT_TRUE(files);
            EXPECT_TRUE(files->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_TRUE(files->testOption(QFileDialog::ShowDirsOnly));
            EXPECT_EQ(files->windowTitle(), "Wybierz katalog");
            dialog.reject();
        });
        f.unprotectPathPushButton->click();
        EXPECT_EQ(answers.dialogs, 1);
    }
    EXPECT_EQ(f.unprotectPathlineEdit->text(), "/srv/przed");

    ModalAnswerer answers([&](QDialog &dialog) {
        ChooseInFileDialog(qobject_cast<QFileDialog *>(&dialog), text(chosen));
    });
    f.unprotectPathPushButton->click();
    EXPECT_EQ(answers.dialogs, 1);
    EXPECT_EQ(f.unprotectPathlineEdit->text(), text(chosen));
    EXPECT_EQ(OVGuiUtils::documentsDir(), text(chosen));
}

}  // namespace
