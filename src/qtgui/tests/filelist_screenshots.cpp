// The file list in real windows (run under xvfb-run), kept as screenshots in
// SCREENSHOT_DIR: a signing list before its run, the same list with the
// results of the run, and a verification result tree.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSharedPointer>

#include <memory>

#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/resulttree.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/tempdir.h"

namespace {

// The name is written into the content, so no two files made under different names hold the same
// bytes.
QString writeFile(const orvalis::test::TempDir &dir, const std::string &name)
{
    const QString path = QString::fromStdString(dir.file(name).string());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("content of " + QByteArray::fromStdString(name));
    return path;
}

// Builds the event for one row of the list as a finished run would report it. The first code goes
// in under the current action; a nonzero extensionCode adds a second entry under ActionLongForm.
// Zero means no second entry, so a successful extension can't be expressed here. The event lives
// on the stack and is gone on return, while its taskParam is shared and may outlive it.
void addResult(QtGuiSelectedFilesTreeWidget &list, const QString &input, int code, const QString &output,
               int extensionCode = 0)
{
    OVResultEvent event;
    event.taskParam = QSharedPointer<OVTaskParam>::create();
    event.taskParam->inputPath = input;
    event.taskParam->outputPath = output;
    event.addResult(code, QStringLiteral("<raport><krok>podpis</krok></raport>"), guiCtx().currentAction, false);
    if (extensionCode)
        event.addResult(extensionCode, QString(), ActionLongForm, false);
    list.appendResult(&event);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Without an X display the run counts as failed and ends before any file or list is made.
    if (!OnXDisplay())
        return 1;
    orvalis::test::TempDir dir;
    OrvGuiCtx &ctx = guiCtx();
    ctx.guiConfig = std::make_unique<GuiConfig>();
    // Of the files below, umowa.odt and notatki.txt have a pattern for their extension; the .doc
    // and .png files fit only the catch-all.
    for (auto [pattern, format] : {std::pair{"*.*", 1}, {"*.ODT", 0}, {"*.TXT", 2}}) {
        SignatureFileExtProfile mapping;
        mapping.pattern = pattern;
        mapping.sgnFormat = format;
        mapping.signatureType = 2;
        ctx.guiConfig->signatureMappings.insert(mapping);
    }
    bool kept = true;

    // Set before the list is built, and also read by addResult for each event.
    ctx.currentAction = ActionSign;
    {
        QtGuiSelectedFilesTreeWidget list;
        list.initTree();
        list.resize(900, 320);
        const QString contract = writeFile(dir, "umowa.odt"), invoice = writeFile(dir, "faktura 2026-06.doc");
        const QString notes = writeFile(dir, "notatki.txt"), scan = writeFile(dir, "skan.png");
        list.addFiles({contract, invoice, notes, scan}, true);
        // &= always evaluates its right side, so a failed screenshot does not keep the later ones
        // from being taken.
        kept &= KeepScreenshot(list, SCREENSHOT_DIR, "filelist-before-run");

        // Four different outcomes: success, success with a failed extension, failure with code 56,
        // and failure with -1. The failed ones have no output path.
        addResult(list, contract, 0, contract + ".xades");
        addResult(list, invoice, 0, invoice + ".sig", 56);
        addResult(list, notes, 56, QString());
        addResult(list, scan, -1, QString());
        kept &= KeepScreenshot(list, SCREENSHOT_DIR, "filelist-after-run");
    }

    ctx.currentAction = ActionVerify;
    {
        QtGuiSelectedFilesTreeWidget list;
        list.initTree();
        list.resize(900, 320);
        // The result code is 0 in each round, so the rows differ only in file name and
        // lowestStatus.
        for (int status : {4, 3, 2}) {
            OVResultEvent event;
            event.taskParam = QSharedPointer<OVTaskParam>::create();
            event.taskParam->inputPath = writeFile(dir, "podpisany-" + std::to_string(status) + ".pdf");
            event.taskParam->lowestStatus = status;
            event.addResult(0, QString(), ActionVerify, false);
            // Created without a parent and passed on through event.resultItem. The count and
            // signature items hang below it through their constructors, so they move and die with
            // it.
            auto *root = new QTreeWidgetItem(ResultTree::RootItem);
            root->setData(0, ResultTree::roleTaskParam, QVariant::fromValue(event.taskParam));
            auto *count = new QTreeWidgetItem(root, QStringList("Liczba podpisów: 1"), ResultTree::SignatureCountItem);
            new QTreeWidgetItem(count, QStringList("Podpis 1"), ResultTree::SignatureItem);
            event.resultItem = root;
            list.setResult(&event);
        }
        kept &= KeepScreenshot(list, SCREENSHOT_DIR, "filelist-verification");
    }
    // Drops the config while the QApplication still exists, after both lists are destroyed.
    ctx.guiConfig.reset();
    return kept ? 0 : 1;
}
