/*
 * Keeps the document types in memory by name, the built-in one together with the user's own. load
 * starts from the built-in type and adds the stored entries, while put and remove change memory
 * only, so a change lasts beyond the run only after save.
 */
#include "src/qtgui/xmlsignatureconfigstore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

#include "src/qtgui/engineholders.h"
#include "src/qtgui/userfiles.h"
#include "src/qtgui/xmlsignatureconfigreader.h"

namespace {

// The largest file of document types read.
constexpr qint64 kMaxFileBytes = 16 << 20;

// An XML document with the signature as the last child of its root element.
constexpr char kExampleDocument[] =
    "PD94bWwgdmVyc2lvbj0iMS4wIiBlbmNvZGluZz0idXRmLTgiPz4NCjxEb2N1bWVudCB4bWxuczpkcz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC8wOS94bWxkc2lnIyIgeG1sbnM9InVybjpvcnZhbGlzOnhtbDpkb2N1bWVudCI+DQogIDxEYXRhPg0KICAgIDxBPi4uLjwvQT4NCiAgICA8Qj4uLi48L0I+DQogIDwvRGF0YT4NCiAgPGRzOlNpZ25hdHVyZT4uLi48L2RzOlNpZ25hdHVyZT4NCjwvRG9jdW1lbnQ+DQo=";

QString exampleDocument()
{
    std::uint8_t *bytes = nullptr;
    int length = 0;
    // Set up before the decoding, so that both returns below release the buffer.
    releaseEngineBuffer<std::uint8_t> guard(bytes, &length);
    // The size is taken without the terminating NUL, which is not part of the Base64 text.
    if (orvBase64DecodeMem(kExampleDocument, int(sizeof kExampleDocument - 1), &bytes, &length) != 0 || !bytes)
        return QString();
    return QString::fromLocal8Bit(reinterpret_cast<const char *>(bytes), length);
}

}  // namespace

XmlSignatureConfigStore::XmlSignatureConfigStore()
{
    qRegisterMetaType<XmlSignatureConfigItem>("XmlSignatureConfigItem");
}

// Created and loaded on the first call and kept until the program ends. A failed load is not
// reported here, but the store then still holds the built-in type.
XmlSignatureConfigStore &XmlSignatureConfigStore::instance()
{
    static XmlSignatureConfigStore *store = [] {
        auto *created = new XmlSignatureConfigStore;
        created->load();
        return created;
    }();
    return *store;
}

QString XmlSignatureConfigStore::folder()
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::DataLocation);
    return (locations.isEmpty() ? QString() : locations.first()) + QStringLiteral("/Quenzel");
}

QString XmlSignatureConfigStore::filePath()
{
    return folder() + QStringLiteral("/xmldoccfg.dat");
}

// The translated name serves as the key, so it depends on the language in effect when load runs.
void XmlSignatureConfigStore::addBuiltinItems()
{
    XmlSignatureConfigItem item;
    item.friendlyName = QCoreApplication::translate("QObject", "Na końcu dokumentu xml");
    item.xpointer = QStringLiteral("xpointer(/*)");
    item.builtin = true;
    item.description = QCoreApplication::translate("QObject", "Podpis zostanie umieszczony na końcu dokumentu xml, węwnątrz ostatniego znacznika xml.") +
                       QStringLiteral("\n\n") +
                       QCoreApplication::translate("QObject", "Położenie podpisu określone za pomocą wyrażenia xpointer:") +
                       QStringLiteral("\t xpointer(/*)\n\n") + QCoreApplication::translate("QObject", "Przykład:") + QStringLiteral("\n\n") +
                       exampleDocument();
    put(item);
    builtinCount_ = 1;
}

// Drops unsaved changes. The built-in type goes in first because the loop at the end looks for it
// by name. On failure it is the only type left.
bool XmlSignatureConfigStore::load()
{
    items_.clear();
    builtinCount_ = 0;
    addBuiltinItems();
    // No folder means that nothing was saved yet, which counts as success; a folder without a
    // readable file does not.
    if (!QDir(folder()).exists())
        return true;
    QByteArray bytes;
    if (!OVGuiUtils::readUserFile(filePath(), bytes, kMaxFileBytes))
        return false;
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    QList<XmlSignatureConfigItem> entries;
    if (!readXmlSignatureConfigEntries(file, entries))
        return false;
    for (const XmlSignatureConfigItem &entry : entries) {
        // A stored entry never replaces a built-in one.
        const XmlSignatureConfigItem *existing = find(entry.friendlyName);
        // Among stored entries of the same name the last one wins.
        if (!existing || !existing->builtin)
            put(entry);
    }
    return true;
}

// QSaveFile writes to a temporary file and replaces the old one on commit, so a failure on the way
// leaves the earlier file as it was.
bool XmlSignatureConfigStore::save()
{
    if (!QDir().mkpath(folder()))
        return false;
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // All items are passed on; the writer leaves out the built-in ones.
    if (!writeXmlSignatureConfigEntries(file, items_.values())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// An item of the same name is replaced, built-in or not; load does its own check before calling
// this.
void XmlSignatureConfigStore::put(const XmlSignatureConfigItem &item)
{
    items_.insert(item.friendlyName, item);
}

void XmlSignatureConfigStore::remove(const QString &name)
{
    items_.remove(name);
}

QStringList XmlSignatureConfigStore::names() const
{
    return items_.keys();
}

// The pointer leads into the store's own container, so use it before the next put, remove or load,
// and copy the item if it is needed longer.
const XmlSignatureConfigItem *XmlSignatureConfigStore::find(const QString &name) const
{
    auto it = items_.constFind(name);
    return it == items_.constEnd() ? nullptr : &it.value();
}
