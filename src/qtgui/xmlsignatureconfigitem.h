#pragma once

// One XML document type: where an enveloped XML signature goes (an XPointer
// expression), under a unique, case-sensitive display name.

#include <QMetaType>
#include <QString>

struct XmlSignatureConfigItem {
    QString xpointer;
    QString description;
    QString friendlyName;
    QString reserved1;  // always empty, not stored
    QString reserved2;  // always empty, not stored
    bool builtin = false;
};

Q_DECLARE_METATYPE(XmlSignatureConfigItem)
