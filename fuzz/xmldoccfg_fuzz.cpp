// Any bytes as the signing program's file of XML document types. The reader
// never crashes and never reserves more than the bytes hold; what it accepts
// is written back and read again unchanged, and damage leaves no entries.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QBuffer>
#include <QByteArray>

#include "src/qtgui/xmlsignatureconfigreader.h"

namespace {

bool readBytes(const QByteArray &bytes, QList<XmlSignatureConfigItem> &entries)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readXmlSignatureConfigEntries(buffer, entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 65536) return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<int>(size));
    QList<XmlSignatureConfigItem> entries{XmlSignatureConfigItem{}};
    if (!readBytes(input, entries)) {
        if (!entries.isEmpty()) std::abort();
        return 0;
    }
    // Each entry holds at least its three 4-byte lengths.
    if (size < 4 + std::size_t(entries.size()) * 12) std::abort();

    QByteArray written;
    {
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        if (!writeXmlSignatureConfigEntries(out, entries)) std::abort();
    }
    // Trailing bytes after the last entry are not part of the list.
    if (written.size() > input.size() || input.left(written.size()) != written) std::abort();
    QList<XmlSignatureConfigItem> again;
    if (!readBytes(written, again) || again.size() != entries.size()) std::abort();
    for (int i = 0; i < entries.size(); ++i) {
        const XmlSignatureConfigItem &a = entries[i];
        const XmlSignatureConfigItem &b = again[i];
        if (a.friendlyName != b.friendlyName || a.xpointer != b.xpointer || a.description != b.description ||
            a.friendlyName.isNull() != b.friendlyName.isNull() || b.builtin)
            std::abort();
    }
    return 0;
}
