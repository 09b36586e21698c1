/*
 * Reads and writes the list of document types as a counted binary stream. Reading checks each
 * count and length against the bytes left before memory is reserved for it.
 */
#include "src/qtgui/xmlsignatureconfigreader.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace {

// The smallest entry: three empty strings, each its 4-byte length alone.
constexpr qint64 kSmallestEntry = 12;
// The length QDataStream writes for a null QString, as opposed to 0 for an empty one.
constexpr quint32 kNullString = 0xFFFFFFFFu;

// Decodes a QString by hand instead of with the stream operator, so that the length can be checked
// first.
bool readText(QDataStream &in, QIODevice &device, QString &text)
{
    quint32 bytes = 0;
    in >> bytes;
    if (in.status() != QDataStream::Ok)
        return false;
    if (bytes == kNullString) {
        text = QString();
        return true;
    }
    // The length is in bytes, two per UTF-16 unit: 6 gives 3 characters, 7 is refused.
    if ((bytes & 1u) != 0 || qint64(bytes) > device.bytesAvailable())
        return false;
    QByteArray raw(int(bytes), Qt::Uninitialized);
    if (in.readRawData(raw.data(), int(bytes)) != int(bytes))
        return false;
    text = QString(int(bytes / 2), Qt::Uninitialized);
    qFromBigEndian<quint16>(raw.constData(), bytes / 2, text.data());
    return true;
}

}  // namespace

bool readXmlSignatureConfigEntries(QIODevice &device, QList<XmlSignatureConfigItem> &entries)
{
    entries.clear();
    QDataStream in(&device);
    qint32 count = 0;
    in >> count;
    // With 30 bytes left at most 2 entries can follow (30 / 12), so a count of 3 fails before the
    // reserve.
    if (in.status() != QDataStream::Ok || count < 0 || count > device.bytesAvailable() / kSmallestEntry)
        return false;

    // Collected apart from `entries`, which therefore stays empty if a later entry fails.
    QList<XmlSignatureConfigItem> read;
    read.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        XmlSignatureConfigItem item;
        if (!readText(in, device, item.friendlyName) || !readText(in, device, item.xpointer) ||
            !readText(in, device, item.description))
            return false;
        read.append(item);
    }
    entries = read;
    return true;
}

bool writeXmlSignatureConfigEntries(QIODevice &device, const QList<XmlSignatureConfigItem> &entries)
{
    QDataStream out(&device);
    qint32 count = 0;
    // The count precedes the entries, so this must skip the same items as the loop below.
    for (const XmlSignatureConfigItem &item : entries)
        count += item.builtin ? 0 : 1;
    out << count;
    for (const XmlSignatureConfigItem &item : entries) {
        if (!item.builtin)
            out << item.friendlyName << item.xpointer << item.description;
    }
    return out.status() == QDataStream::Ok;
}
