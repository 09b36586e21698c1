#pragma once

// Driving the verification and countersignature wizards in a test: pages,
// buttons and result lines as the user sees them, waiting for the wizard to
// move on.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/qtgui/basictypewizardpage.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/resulttree.h"
#include "src/qtgui/orvalisabstractactionwizard.h"
#include "src/qtgui/qtguiprogressdialog.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/tests/signerregistry.h"
#include "src/qtgui/tests/signingsetup.h"

namespace wizardtest {

inline QString q(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

inline QtGuiSignDialogButtonBox *buttons(OrvalisAbstractActionWizard &wizard)
{
    return wizard.findChild<QtGuiSignDialogButtonBox *>("buttonBox");
}

inline QtGuiSelectedFilesTreeWidget *list(OrvalisAbstractActionWizard &wizard, int page)
{
    return wizard.page(page)->findChild<QtGuiSelectedFilesTreeWidget *>();
}

// The column-0 texts of the top-level entries of a page's list.
inline QStringList entries(OrvalisAbstractActionWizard &wizard, int page)
{
    QStringList texts;
    QtGuiSelectedFilesTreeWidget *files = list(wizard, page);
    for (int row = 0; row < files->topLevelItemCount(); ++row)
        texts << files->topLevelItem(row)->text(0);
    return texts;
}

// A verified file as the verification task hands it on.
inline OVResultEvent verifiedResult(const QString &path, int lowestStatus, int form, int protection,
                                    bool conditional = false)
{
    OVResultEvent event;
    auto task = QSharedPointer<OVTaskParam>::create();
    task->inputPath = path;
    task->lowestStatus = lowestStatus;
    task->signatureForm = form;
    task->existingProtectionType = protection;
    task->conditionalResult = conditional;
    event.taskParam = task;
    event.addResult(0, QString(), ActionVerify, true);
    auto *root = new QTreeWidgetItem(ResultTree::RootItem);
    root->setData(0, ResultTree::roleTaskParam, QVariant::fromValue(task));
    event.resultItem = root;
    return event;
}

// A file's result of a long-term conversion (`action` 8 or 9) with `code`.
inline OVResultEvent conversionResult(const QString &path, int code, int action = ActionLongForm)
{
    OVResultEvent result;
    result.taskParam = QSharedPointer<OVTaskParam>::create();
    result.taskParam->inputPath = path;
    result.taskParam->outputPath = path;
    result.addResult(code, QString(), action, true);
    return result;
}

// Clicks `button` and serves events until the wizard stands on `page` (or
// `limitMs` passed); true when it got there.
inline bool clickUntilPage(OrvalisAbstractActionWizard &wizard, QAbstractButton *button, int page,
                           int limitMs = 120000)
{
    button->click();
    QElapsedTimer clock;
    clock.start();
    while (wizard.currentIndex() != page && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return wizard.currentIndex() == page;
}

// The visible progress window of a run, or null.
inline QtGuiProgressDialog *progressWindow()
{
    for (QWidget *top : QApplication::allWidgets())
        if (auto *progress = qobject_cast<QtGuiProgressDialog *>(top); progress && progress->isVisible())
            return progress;
    return nullptr;
}

// The user cancels `page`'s next run while its first file is processed.
inline void cancelDuringFirstFile(BasicTypeWizardPage &page)
{
    auto *once = new QObject(&page);
    QObject::connect(&page, &BasicTypeWizardPage::processedFileName, once, [&page, once] {
        page.cancelTaskExceution();
        once->deleteLater();
    });
}

// An enveloping CAdES signature of `text` made on the token in `form`, as the
// file `name` followed by the signature's extension; the document itself is
// removed unless `keepDocument` (a verification extracts it beside the
// signature). The signed file's path.
inline std::filesystem::path signedFile(signingsetup::SigningSetup &setup, const std::string &name,
                                        const std::string &text, bool keepDocument, int form = 4)
{
    const std::filesystem::path input = setup.write(name, text);
    const QSharedPointer<OVTaskParam> task = setup.signTask(input, 1, 1, form);
    const int code = setup.sign(task).code;
    EXPECT_EQ(code, 0) << name;
    if (!keepDocument)
        std::filesystem::remove(input);
    return std::filesystem::path(task->outputPath.toStdString());
}

// A test on the softhsm2 set-up that trusts the PKI; skipped where softhsm2
// cannot serve.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!signingsetup::unavailable().empty())
            GTEST_SKIP() << signingsetup::unavailable();
        setup = std::make_unique<signingsetup::SigningSetup>();
        setup->trustPki();
    }
    void TearDown() override { setup.reset(); }

    std::unique_ptr<signingsetup::SigningSetup> setup;
};

// Countersignatures of the basic form (the tests have no timestamp server for
// them), without the signer's own certificate check, which is the
// authentication tests' concern.
inline void basicCountersignaturesUnchecked(signingsetup::SigningSetup &setup)
{
    setup.registry().userSetting("GuiCheckSgnCert", 0);
    guiCtx().guiConfig->checkSigningCertificate = false;
    setup.registry().userSetting("Timestamp", 4);
    guiCtx().guiConfig->Timestamp = 4;
}

// For ModalAnswerer: types the token's PIN into a PIN window, replaces an
// existing output, leaves a run's progress window alone, cancels any other
// window.
inline void typePin(QDialog &dialog)
{
    if (!qobject_cast<QtGuiProgressDialog *>(&dialog))
        signingsetup::answerSigningWindow(dialog);
}

}  // namespace wizardtest
