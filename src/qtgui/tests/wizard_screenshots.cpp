// The wizard window with the long-term conversion pages, and the choice of
// missing detached documents, in real windows (run under xvfb-run); keeps a
// screenshot of each in SCREENSHOT_DIR for review.

#include <QApplication>
#include <QTreeWidgetItem>

#include "src/engine/orvprofile.h"
#include "src/qtgui/convertlongwizardpages.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalisabstractactionwizard.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/tests/wizardtest.h"
#include "src/qtgui/userselectdetachedfilesdialog.h"
#include "testsupport/qt/screenshot.h"

namespace {

// A two-page wizard, start and end of a conversion, with no task behind it. The pages are public
// so that main can put results on the end page itself.
class LongFormWizard : public OrvalisAbstractActionWizard {
public:
    LongFormWizard()
    {
        setActionTitle("Weryfikacja podpisu");
        setActionIcon(":/images/images/long.png");
        start = new ConvertLongStartWizardPage;
        QStringList files{"/home/anna/umowa.pdf", "/home/anna/faktura.xml", "/home/anna/aneks.txt.p7s"};
        // The files have to be set before addPage, because adding the first page enters it at once
        // and the page lists its files on entry.
        start->setFiles(files);
        start->setGroupTitle("Pliki, które można przekształcić do postaci LONG");
        addPage(start);
        end = new ConvertLongEndWizardPage;
        end->setGroupTitle("Wynik konwersji");
        addPage(end);
    }
    // Already called from the constructor, by addPage(start), while end is still null; it must
    // therefore not touch the end page. Each call first resets the buttons, and page 1 then
    // switches them to the finished state.
    void initializePage(int idx) override
    {
        QtGuiSignDialogButtonBox *buttons = actionButtons();
        buttons->showInitialState();
        buttons->setButtonVisible(QtGuiSignDialogButtonBox::OptionsButton, false);
        if (idx == 1)
            buttons->showFinishedState();
    }
    ConvertLongStartWizardPage *start = nullptr;
    ConvertLongEndWizardPage *end = nullptr;
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    bool ok = true;
    // The settings, the profile and the current action are in place before the first window is
    // built, because the wizard and its pages work on this shared context.
    guiCtx().guiConfig = std::make_unique<GuiConfig>();
    guiCtx().profile = createProfile(ORVPROFILE_PKCS11).release();
    guiCtx().currentAction = 8;
    {
        LongFormWizard wizard;
        wizard.move(20, 20);
        ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, "wizard-long-form-start");
        // Stored before nextPage, since the end page turns its stored results into entries when it
        // is entered.
        wizard.end->setResult(wizardtest::conversionResult("/home/anna/umowa.pdf", 0));
        wizard.end->setResult(wizardtest::conversionResult("/home/anna/faktura.xml", 137));
        wizard.nextPage();
        ok &= KeepScreenshot(wizard, SCREENSHOT_DIR, "wizard-long-form-end");
    }
    {
        auto partial = QSharedPointer<OVTaskParam>::create();
        partial->inputPath = "/home/anna/pakiet.xml";
        partial->detachedDocuments = QStringList{"/home/anna/zalacznik1.pdf", "/home/anna/regulamin.txt",
                                      "/home/anna/zalacznik2.pdf"};
        // The codes match the paths by position: regulamin.txt has 0, and the two attachments
        // around it have -16.
        partial->detachedDocumentResults = {-16, 0, -16};
        auto lone = QSharedPointer<OVTaskParam>::create();
        lone->inputPath = "/home/anna/umowa.txt.p7s";
        lone->detachedDocuments = QStringList{"/home/anna/umowa.txt"};
        lone->detachedDocumentResults = {-16};
        UserSelectDetachedFilesDialog dialog(nullptr);
        dialog.setDocuments({partial, lone});
        // Sets a choice by hand, as the path in column 1 and a flag under ChosenRole, so the
        // picture shows a chosen file beside one still open. The item exists only after
        // setDocuments has filled the tree.
        QTreeWidgetItem *chosen = dialog.documentTree()->topLevelItem(0)->child(1);
        chosen->setText(1, "/home/anna/archiwum/zalacznik2.pdf");
        chosen->setData(1, UserSelectDetachedFilesTreeWidget::ChosenRole, true);
        dialog.move(20, 20);
        ok &= KeepScreenshot(dialog, SCREENSHOT_DIR, "detached-documents-choice");
    }
    return ok ? 0 : 1;
}
