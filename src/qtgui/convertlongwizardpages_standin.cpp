// STAND-IN, removed when the long-term form pages land: just enough of
// ConvertLongStartWizardPage and ConvertLongEndWizardPage for the
// verification wizard to link and list the offered files. No conversion.

#include <QTreeWidgetItem>

#include "src/qtgui/convertlongwizardpages.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"

ConvertLongStartWizardPage::ConvertLongStartWizardPage(QWidget *parent) : BasicTypeWizardPage(parent)
{
    fileList()->initTree();
}

void ConvertLongStartWizardPage::showStoredResults()
{
    for (const QString &path : files) {
        auto *item = new QTreeWidgetItem(0);
        item->setText(0, path);
        item->setCheckState(0, Qt::Checked);
        fileList()->addTopLevelItem(item);
    }
}

void ConvertLongStartWizardPage::setFiles(QStringList &fileList)
{
    files = fileList;
}

void ConvertLongStartWizardPage::startConversion()
{
    emit tasksFinished();
}

ConvertLongEndWizardPage::ConvertLongEndWizardPage(QWidget *parent) : BasicTypeWizardPage(parent)
{
    fileList()->initTree();
}

void ConvertLongEndWizardPage::showStoredResults()
{
    takeStoredResults(&QtGuiSelectedFilesTreeWidget::setResultCreateItem);
}

void ConvertLongEndWizardPage::initializePage() {}
