// The XML document types: the stored file and its damaged forms, the editor
// (adding, checks, edits kept on a row change, deleting) and the combo box of
// the signing window.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>
#include <memory>

#include "src/qtgui/settingsxmldocsconfigdialog.h"
#include "src/qtgui/settingsxmldocsconfigwidget.h"
#include "src/qtgui/tests/modalanswerer.h"
#include "src/qtgui/xmldocsconfiglistview.h"
#include "src/qtgui/xmldocumenttypecombobox.h"
#include "src/qtgui/xmlsignatureconfigreader.h"
#include "src/qtgui/xmlsignatureconfigstore.h"
#include "testsupport/qt/qttestapp.h"

namespace {

const QString kBuiltin = QString::fromUtf8("Na końcu dokumentu xml");

XmlSignatureConfigItem entry(const QString &name, const QString &xpointer, const QString &description = {})
{
    XmlSignatureConfigItem item;
    item.friendlyName = name;
    item.xpointer = xpointer;
    item.description = description;
    return item;
}

QStringList sortedNames()
{
    QStringList names = XmlSignatureConfigStore::instance().names();
    names.sort(Qt::CaseSensitive);
    return names;
}

// Every test on a data folder of its own, the store loaded from it.
class XmlTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataHome.isValid());
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        EnsureTestApplication();
        ASSERT_TRUE(XmlSignatureConfigStore::folder().startsWith(dataHome.path()));
        store().load();
    }
    void TearDown() override
    {
        qunsetenv("XDG_DATA_HOME");
        store().load();
    }
    static XmlSignatureConfigStore &store() { return XmlSignatureConfigStore::instance(); }
    void writeFile(const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir().mkpath(XmlSignatureConfigStore::folder()));
        QFile file(XmlSignatureConfigStore::filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QByteArray readFile()
    {
        QFile file(XmlSignatureConfigStore::filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dataHome;
};

TEST_F(XmlTypes, AFirstStartHasTheBuiltInEntryOnly)
{
    EXPECT_TRUE(store().load());
    EXPECT_EQ(store().names(), QStringList{kBuiltin});
    EXPECT_EQ(store().builtinCount(), 1);
    const XmlSignatureConfigItem *builtin = store().find(kBuiltin);
    ASSERT_TRUE(builtin);
    EXPECT_TRUE(builtin->builtin);
    EXPECT_EQ(builtin->xpointer, "xpointer(/*)");
    EXPECT_TRUE(builtin->reserved1.isEmpty() && builtin->reserved2.isEmpty());
    // The description ends with the decoded example: declaration, root with
    // the signature's namespace, the signature as its last child, CR LF lines.
    const QString &text = builtin->description;
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Podpis zostanie umieszczony na końcu dokumentu xml")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("wyrażenia xpointer:\t xpointer(/*)\n\nPrzykład:\n\n<?xml version=\"1.0\" "
                                                "encoding=\"utf-8\"?>\r\n<Document xmlns:ds=")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("  <ds:Signature>...</ds:Signature>\r\n</Document>\r\n")) << text.toStdString();
}

TEST_F(XmlTypes, EntriesSurviveSaveAndLoadWithoutTheBuiltInOne)
{
    store().put(entry("faktura", "xpointer(/*/*[1])", QString::fromUtf8("pierwsza gałąź")));
    store().put(entry("Faktura", "xpointer(/*)"));
    ASSERT_TRUE(store().save());

    // Only the user's entries are in the file; names differ only in case.
    const QByteArray bytes = readFile();
    QDataStream in(bytes);
    qint32 count = 0;
    in >> count;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("00000002"));

    store().remove("faktura");
    EXPECT_EQ(store().names().size(), 2);
    ASSERT_TRUE(store().load());
    EXPECT_EQ(sortedNames(), (QStringList{"Faktura", kBuiltin, "faktura"}));
    const XmlSignatureConfigItem *lower = store().find("faktura");
    ASSERT_TRUE(lower);
    EXPECT_FALSE(lower->builtin);
    EXPECT_EQ(lower->xpointer, "xpointer(/*/*[1])");
    EXPECT_EQ(lower->description, QString::fromUtf8("pierwsza gałąź"));
    EXPECT_TRUE(store().find(kBuiltin)->builtin);
}

TEST_F(XmlTypes, AFileFromAPlainStreamWriterIsRead)
{
    // Written as any QDataStream writer does, a null description included; a
    // stored entry under the built-in name does not replace that entry.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(3) << QString("Umowa") << QString("xpointer(id('tresc'))") << QString()
        << QString("") << QString("xpointer(/*)") << QString("pusta nazwa") << kBuiltin << QString("xpointer(/x)")
        << QString("obca");
    writeFile(bytes);
    ASSERT_TRUE(store().load());
    EXPECT_EQ(sortedNames(), (QStringList{"", kBuiltin, "Umowa"}));
    EXPECT_EQ(store().find("Umowa")->xpointer, "xpointer(id('tresc'))");
    EXPECT_TRUE(store().find("Umowa")->description.isNull());
    EXPECT_TRUE(store().find(kBuiltin)->builtin);
    EXPECT_EQ(store().find(kBuiltin)->xpointer, "xpointer(/*)");
}

QByteArray be32(quint32 value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

QByteArray text(const QString &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

TEST_F(XmlTypes, ADamagedFileLeavesTheBuiltInEntryOnly)
{
    const QByteArray good = text("A") + text("xpointer(/*)") + text("opis");
    const struct {
        const char *kind;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"count cut short", QByteArray::fromHex("0000")},
        {"negative count", be32(0x80000000u)},
        {"count far beyond the file", be32(0x7FFFFFFFu) + good},
        {"count one beyond the entries", be32(2) + good},
        {"string length beyond the file", be32(1) + be32(0x7FFFFFF0u) + QByteArray(8, '\0')},
        {"last string cut short", be32(1) + text("A") + text("x") + be32(4) + QByteArray::fromHex("0041")},
        {"odd string length", be32(1) + be32(3) + QByteArray::fromHex("004100") + text("x") + text("y")},
        {"second entry cut short", be32(2) + good + text("B") + text("x")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        writeFile(c.bytes);
        store().put(entry("przed", "xpointer(/*)"));
        EXPECT_FALSE(store().load());
        EXPECT_EQ(store().names(), QStringList{kBuiltin});

        QBuffer buffer;
        buffer.setData(c.bytes);
        buffer.open(QIODevice::ReadOnly);
        QList<XmlSignatureConfigItem> entries{entry("x", "y")};
        EXPECT_FALSE(readXmlSignatureConfigEntries(buffer, entries));
        EXPECT_TRUE(entries.isEmpty());
    }
    // A file that cannot be opened counts the same.
    ASSERT_TRUE(QFile::remove(XmlSignatureConfigStore::filePath()));
    ASSERT_TRUE(QDir().mkpath(XmlSignatureConfigStore::filePath()));
    EXPECT_FALSE(store().load());
    EXPECT_EQ(store().names(), QStringList{kBuiltin});
    // Nor can it be written over: the store reports it.
    EXPECT_FALSE(store().save());
}

// ---- the editor

struct Editor {
    Editor() { widget->buildView(); }
    SettingsXmlDocsConfigWidget::Form &f() { return *widget->form(); }
    QStringList rows()
    {
        QStringList names;
        QAbstractItemModel *model = f().listView->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }
    void select(const QString &name)
    {
        const int row = rows().indexOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        f().listView->setCurrentIndex(f().listView->model()->index(row, 0));
    }
    void add(const QString &name, const QString &xpointer, const QString &description = {})
    {
        widget->onAddAction();
        f().lineEditFriendlyName->setText(name);
        f().lineEditXpointer->setText(xpointer);
        f().plainTextEditDescription->setPlainText(description);
        f().buttonBoxNewConfig->button(QDialogButtonBox::Ok)->click();
    }
    bool adding() { return f().buttonBoxNewConfig->isVisibleTo(widget.get()); }
    std::unique_ptr<SettingsXmlDocsConfigWidget> widget = std::make_unique<SettingsXmlDocsConfigWidget>(nullptr);
};

TEST_F(XmlTypes, TheBuiltInEntryCannotBeEditedOrDeleted)
{
    Editor editor;
    EXPECT_EQ(editor.rows(), QStringList{kBuiltin});
    EXPECT_EQ(editor.f().listView->currentIndex().row(), 0);
    EXPECT_EQ(editor.f().lineEditFriendlyName->text(), kBuiltin);
    EXPECT_EQ(editor.f().lineEditXpointer->text(), "xpointer(/*)");
    EXPECT_FALSE(editor.f().lineEditFriendlyName->isEnabled());
    EXPECT_FALSE(editor.f().lineEditXpointer->isEnabled());
    EXPECT_FALSE(editor.f().plainTextEditDescription->isEnabled());
    EXPECT_FALSE(editor.f().deleteToolButton->isEnabled());
    EXPECT_FALSE(editor.adding());
    editor.widget->onDeleteAction();
    EXPECT_EQ(store().names(), QStringList{kBuiltin});
}

TEST_F(XmlTypes, AddingTrimsAndChecksTheFields)
{
    ModalAnswerer answerer;
    Editor editor;
    editor.widget->onAddAction();
    EXPECT_TRUE(editor.adding());
    EXPECT_TRUE(editor.f().labelNewConfigItem->isVisibleTo(editor.widget.get()));
    EXPECT_FALSE(editor.f().listView->isEnabled());
    EXPECT_FALSE(editor.f().addToolButton->isEnabled());
    EXPECT_FALSE(editor.f().deleteToolButton->isEnabled());
    EXPECT_TRUE(editor.f().lineEditFriendlyName->isEnabled());
    EXPECT_TRUE(editor.f().lineEditFriendlyName->text().isEmpty());
    editor.f().buttonBoxNewConfig->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(editor.adding());
    EXPECT_TRUE(editor.f().listView->isEnabled());

    editor.add("  Faktura VAT \t", "  xpointer(/*/*[1]) ", "opis");
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    EXPECT_FALSE(editor.adding());
    ASSERT_TRUE(store().find("Faktura VAT"));
    EXPECT_EQ(store().find("Faktura VAT")->xpointer, "xpointer(/*/*[1])");
    EXPECT_EQ(store().find("Faktura VAT")->description, "opis");
    EXPECT_FALSE(store().find("Faktura VAT")->builtin);
    // Names differing in case are two entries, capitals sorted first.
    editor.add("faktura vat", "xpointer(/*)");
    EXPECT_EQ(editor.rows(), (QStringList{"Faktura VAT", kBuiltin, "faktura vat"}));
    EXPECT_EQ(editor.f().listView->currentIndex().row(), 0);

    const struct {
        const char *name;
        const char *xpointer;
        const char *message;
    } refused[] = {
        {"   ", "xpointer(/*)", "Wartość pola nazwa nie może być pusta."},
        {"Umowa", " \t ", "Wartość pola xpointer nie może być pusta."},
        {" Faktura VAT ", "xpointer(/*)", "Wartość pola nazwa musi być unikalna."},
        {"Na końcu dokumentu xml", "xpointer(/x)", "Wartość pola nazwa musi być unikalna."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.message);
        answerer.boxes.clear();
        editor.add(QString::fromUtf8(c.name), QString::fromUtf8(c.xpointer));
        ASSERT_EQ(answerer.boxes.size(), 1u);
        EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answerer.boxes[0].text, QString::fromUtf8(c.message));
        EXPECT_TRUE(editor.adding());
        editor.f().buttonBoxNewConfig->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(store().names().size(), 3);
    }
    EXPECT_EQ(store().find(kBuiltin)->xpointer, "xpointer(/*)");
}

TEST_F(XmlTypes, AnEditIsKeptWhenAnotherRowBecomesCurrent)
{
    store().put(entry("A", "xpointer(/a)"));
    store().put(entry("B", "xpointer(/b)"));
    {
        Editor editor;
        editor.select("A");
        EXPECT_TRUE(editor.f().lineEditXpointer->isEnabled());
        EXPECT_TRUE(editor.f().deleteToolButton->isEnabled());
        editor.f().lineEditXpointer->setText(" xpointer(/a/b) ");
        editor.f().plainTextEditDescription->setPlainText("nowy opis");
        editor.select("B");
        EXPECT_EQ(editor.f().lineEditXpointer->text(), "xpointer(/b)");
        EXPECT_EQ(store().find("A")->xpointer, "xpointer(/a/b)");
        EXPECT_EQ(store().find("A")->description, "nowy opis");
        // An edit left empty is dropped without a message.
        editor.f().lineEditXpointer->setText("  ");
        editor.select("A");
        EXPECT_EQ(store().find("B")->xpointer, "xpointer(/b)");
        // An edit with no row change afterwards is not kept.
        editor.f().lineEditXpointer->setText("xpointer(/nie)");
    }
    EXPECT_EQ(store().find("A")->xpointer, "xpointer(/a/b)");
    // Destroying the editor saved the store.
    ASSERT_TRUE(store().load());
    EXPECT_EQ(sortedNames(), (QStringList{"A", "B", kBuiltin}));
    EXPECT_EQ(store().find("A")->xpointer, "xpointer(/a/b)");
}

TEST_F(XmlTypes, DeletingRemovesTheSelectedEntryWithoutAQuestion)
{
    store().put(entry("A", "xpointer(/a)"));
    store().put(entry("B", "xpointer(/b)"));
    ModalAnswerer answerer;
    Editor editor;
    editor.select("B");
    editor.widget->onDeleteAction();
    EXPECT_EQ(editor.rows(), (QStringList{"A", kBuiltin}));
    EXPECT_FALSE(store().find("B"));
    EXPECT_EQ(editor.f().listView->currentIndex().row(), 0);
    editor.f().listView->clearSelection();
    editor.widget->onDeleteAction();
    EXPECT_EQ(editor.rows(), (QStringList{"A", kBuiltin}));
    EXPECT_TRUE(answerer.boxes.empty());
}

// ---- the combo box of the signing window

struct ComboItem {
    QString text;
    QString xpointer;
    bool addNew;
};

std::vector<ComboItem> items(const XmlDocumentTypeComboBox &combo)
{
    std::vector<ComboItem> list;
    for (int i = 0; i < combo.count(); ++i)
        list.push_back({combo.itemText(i), combo.itemData(i, XmlDocumentTypeComboBox::kXpointerRole).toString(),
                        combo.itemData(i, XmlDocumentTypeComboBox::kAddNewRole).toInt() == 1});
    return list;
}

TEST_F(XmlTypes, TheComboBoxListsTheTypesSortedThenTheAddItem)
{
    store().put(entry("faktura", "xpointer(/f)", "mała"));
    store().put(entry("Faktura", "xpointer(/F)"));
    XmlDocumentTypeComboBox combo(nullptr);
    const std::vector<ComboItem> list = items(combo);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].text, "Faktura");
    EXPECT_EQ(list[1].text, kBuiltin);
    EXPECT_EQ(list[2].text, "faktura");
    EXPECT_EQ(list[2].xpointer, "xpointer(/f)");
    EXPECT_EQ(combo.itemData(2, Qt::ToolTipRole).toString(), QString::fromUtf8("mała"));
    const auto stored = combo.itemData(2, XmlDocumentTypeComboBox::kItemRole).value<XmlSignatureConfigItem>();
    EXPECT_EQ(stored.friendlyName, "faktura");
    EXPECT_EQ(list[3].text, "Dodaj nowy ...");
    EXPECT_TRUE(list[3].addNew);
    EXPECT_FALSE(list[0].addNew);
    EXPECT_FALSE(combo.itemIcon(3).isNull());

    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.currentXpointer(), "xpointer(/F)");
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.currentXpointer(), "xpointer(/*)");
    // The add item gives no place (set without opening the editor).
    combo.blockSignals(true);
    combo.setCurrentIndex(3);
    combo.blockSignals(false);
    EXPECT_TRUE(combo.currentXpointer().isEmpty());
}

TEST_F(XmlTypes, ChoosingTheAddItemOpensTheEditorAndSelectsTheFirstType)
{
    store().put(entry("B", "xpointer(/b)"));
    XmlDocumentTypeComboBox combo(nullptr);
    combo.setCurrentIndex(1);
    QString shown;
    ModalAnswerer answerer([&shown](QDialog &dialog) {
        shown = dialog.objectName();
        auto *editor = dialog.findChild<SettingsXmlDocsConfigWidget *>();
        if (editor) {
            editor->onAddAction();
            editor->form()->lineEditFriendlyName->setText("A");
            editor->form()->lineEditXpointer->setText("xpointer(/a)");
            editor->form()->buttonBoxNewConfig->button(QDialogButtonBox::Ok)->click();
        }
        dialog.findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Close)->click();
    });
    combo.setCurrentIndex(combo.count() - 1);
    EXPECT_EQ(shown, "SettingsXmlDocsConfigDialog");
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.texts();
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.currentText(), "A");
    EXPECT_EQ(combo.currentXpointer(), "xpointer(/a)");
    // Closing the editor saved the new type.
    ASSERT_TRUE(store().load());
    EXPECT_EQ(sortedNames(), (QStringList{"A", "B", kBuiltin}));
}

TEST_F(XmlTypes, TheEditorWindowFramesTheEditor)
{
    SettingsXmlDocsConfigDialog dialog;
    dialog.buildView();
    EXPECT_EQ(dialog.windowTitle(), "Konfiguracja podpisu xml - Orvalis Signature");
    EXPECT_EQ(dialog.form()->labelTitle->text(), "Konfiguracja podpisu xml");
    EXPECT_EQ(dialog.form()->buttonBox->button(QDialogButtonBox::Close)->text(), "Zamknij");
    EXPECT_EQ(dialog.form()->widget->height(), 64);
    EXPECT_EQ(dialog.form()->widget_2->form()->listView->model()->rowCount(), 1);
}

}  // namespace
