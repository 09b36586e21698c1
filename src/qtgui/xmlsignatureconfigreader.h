#pragma once

// The stream form of the user's XML document types (file xmldoccfg.dat):
// QDataStream, Qt's default version, big-endian; a qint32 count, then per
// entry three QStrings (name, XPointer, description). Qt Core only.

#include <QList>

#include "src/qtgui/xmlsignatureconfigitem.h"

class QIODevice;

// Reads the entries from the device's current position to its end. False on
// the first stream error, a negative count, a count or string length beyond
// what the device still holds, or an odd UTF-16 byte length; `entries` is
// then empty. Entries read are not built in.
bool readXmlSignatureConfigEntries(QIODevice &device, QList<XmlSignatureConfigItem> &entries);

// Writes the entries that are not built in; false when the device refuses.
bool writeXmlSignatureConfigEntries(QIODevice &device, const QList<XmlSignatureConfigItem> &entries);
