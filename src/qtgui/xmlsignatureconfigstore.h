#pragma once

// The process-wide list of XML document types: one built-in entry ("Na końcu
// dokumentu xml", xpointer(/*)) and the user's entries, kept in the file
// xmldoccfg.dat under "Quenzel" in the application's local data folder.
// GUI thread only; the first use creates and loads it.

#include <QHash>
#include <QString>
#include <QStringList>

#include "src/qtgui/xmlsignatureconfigitem.h"

class XmlSignatureConfigStore {
public:
    static XmlSignatureConfigStore &instance();

    // Empties the list, adds the built-in entry, then reads the file when the
    // folder exists. False when the file cannot be opened or is damaged; the
    // list then holds the built-in entry only.
    bool load();
    // Creates the folder when missing and rewrites the file with the entries
    // that are not built in. False when the folder or file cannot be written.
    bool save();

    // Inserts or replaces the entry under its friendlyName.
    void put(const XmlSignatureConfigItem &item);
    void remove(const QString &name);
    QStringList names() const;
    // The entry of that name; null when there is none.
    const XmlSignatureConfigItem *find(const QString &name) const;
    int builtinCount() const { return builtinCount_; }

    void addBuiltinItems();

    // <local data location>/Quenzel and the file in it.
    static QString folder();
    static QString filePath();

private:
    XmlSignatureConfigStore();

    QHash<QString, XmlSignatureConfigItem> items_;
    int builtinCount_ = 0;
};
