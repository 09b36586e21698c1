/*
 * Streams a file through an XML reader on a background thread and signals the verdict. The stop
 * flag is polled before each token, so a check of a large file can end early.
 */
#include "src/qtgui/xmldocumentcheck.h"

#include <QFile>
#include <QXmlStreamReader>

#include <memory>

#include "file/fileio.h"
#include "src/qtgui/offguithread.h"

namespace platform = orvalis::platform;

namespace {

bool parsesWhole(QIODevice &file, const std::atomic<bool> &stop)
{
    QXmlStreamReader reader(&file);
    bool element = false;
    while (!reader.atEnd()) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        if (reader.readNext() == QXmlStreamReader::StartElement)
            element = true;
    }
    return element && !reader.hasError();
}

}  // namespace

bool readsAsXmlDocument(const QString &path, const std::atomic<bool> &stop)
{
    const platform::FileHandle handle =
        platform::openRegularFile(QFile::encodeName(path).constData(), platform::kFileRead, true);
    if (handle == platform::kInvalidFileHandle)
        return false;
    QFile file;
    // QFile only borrows the handle, so closeFile below is the one place that closes it, even when
    // open fails.
    const bool xml = file.open(handle, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) && parsesWhole(file, stop);
    file.close();
    platform::closeFile(handle);
    return xml;
}

XmlDocumentCheck::XmlDocumentCheck(const QString &path, QObject *parent) : QObject(parent)
{
    // Shared by the worker and the slot, so the worker still has a valid target if this object is
    // deleted before it ends.
    auto xmlDocument = std::make_shared<bool>(false);
    auto *check = new BackgroundWork(
        [xmlDocument, path](const std::atomic<bool> &stop) { *xmlDocument = readsAsXmlDocument(path, stop); }, this);
    connect(check, &BackgroundWork::ended, this, [this, xmlDocument] {
        emit finished(*xmlDocument);
        deleteLater();
    });
}
