// The XML document types editor (a type shown, a type being added), the
// type chooser of the signing window, and the extension list with a pattern
// being typed, in real windows (run under xvfb-run).

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include "src/qtgui/fileextlistview.h"
#include "src/qtgui/settingsxmldocsconfigdialog.h"
#include "src/qtgui/settingsxmldocsconfigwidget.h"
#include "src/qtgui/xmldocsconfiglistview.h"
#include "src/qtgui/xmldocumenttypecombobox.h"
#include "src/qtgui/xmlsignatureconfigstore.h"
#include "testsupport/qt/screenshot.h"

namespace {

bool Keep(QWidget &window, const QString &name) { return KeepScreenshot(window, SCREENSHOT_DIR, name); }

}  // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    QApplication app(argc, argv);
    if (!OnXDisplay())
        return 1;
    XmlSignatureConfigStore &store = XmlSignatureConfigStore::instance();
    XmlSignatureConfigItem invoice;
    invoice.friendlyName = QString::fromUtf8("Faktura ustrukturyzowana");
    invoice.xpointer = QStringLiteral("xpointer(/*/*[1])");
    invoice.description = QString::fromUtf8("Podpis w nagłówku faktury.");
    store.put(invoice);

    bool ok = true;
    {
        SettingsXmlDocsConfigDialog dialog;
        dialog.buildView();
        dialog.move(20, 20);
        ok &= Keep(dialog, "xmltypes-editor-user-type");
        auto *list = dialog.form()->widget_2->form()->listView;
        list->setCurrentIndex(list->model()->index(1, 0));
        ok &= Keep(dialog, "xmltypes-editor-builtin");
        SettingsXmlDocsConfigWidget &editor = *dialog.form()->widget_2;
        editor.onAddAction();
        editor.form()->lineEditFriendlyName->setText("Umowa");
        editor.form()->lineEditXpointer->setText("xpointer(id('tresc'))");
        editor.form()->plainTextEditDescription->setPlainText(QString::fromUtf8("Podpis w treści umowy."));
        ok &= Keep(dialog, "xmltypes-editor-adding");
    }
    {
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *combo = new XmlDocumentTypeComboBox(&window);
        combo->setMinimumWidth(300);
        row->addWidget(combo);
        window.move(20, 20);
        window.resize(360, 60);
        ok &= Keep(window, "xmltypes-combobox");
    }
    {
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        QStandardItemModel model;
        for (const SignatureFileExtProfile &profile :
             {SignatureFileExtProfile{true, "*.*", 0, 2}, SignatureFileExtProfile{false, "*.DOC", 1, 2},
              SignatureFileExtProfile{true, "*.PDF", 3, 3}, SignatureFileExtProfile{true, "*.XML", 0, 3}}) {
            auto *item = new QStandardItem(profile.pattern);
            item->setData(QVariant::fromValue(profile), FileExtListView::kProfileRole);
            model.appendRow(item);
        }
        auto *list = new FileExtListView(&window);
        list->setModel(&model);
        list->setItemDelegate(new FileExtListViewItemDelegate(list));
        row->addWidget(list);
        window.move(20, 20);
        window.resize(260, 220);
        window.show();
        list->onAddAction();
        QApplication::processEvents();
        if (auto *editor = qobject_cast<QLineEdit *>(list->indexWidget(model.index(4, 0))))
            QTest::keyClicks(editor, "odt");
        ok &= Keep(window, "fileextlist-new-row");
    }
    return ok ? 0 : 1;
}
