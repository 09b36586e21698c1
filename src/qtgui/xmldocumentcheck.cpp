#include "src/qtgui/xmldocumentcheck.h"

#include <QFile>
#include <QThread>
#include <QXmlStreamReader>

#include "file/fileio.h"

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
    const bool xml = file.open(handle, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) && parsesWhole(file, stop);
    file.close();
    platform::closeFile(handle);
    return xml;
}

struct XmlDocumentCheck::State {
    std::atomic<bool> stop{false};
    bool xmlDocument = false;
};

XmlDocumentCheck::XmlDocumentCheck(const QString &path, QObject *parent)
    : QObject(parent), state_(std::make_shared<State>())
{
    const std::shared_ptr<State> state = state_;
    // The thread owns itself: it is deleted once it has ended, whether or not
    // this object still wants its result.
    QThread *thread = QThread::create([state, path] { state->xmlDocument = readsAsXmlDocument(path, state->stop); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [this, state] {
        emit finished(state->xmlDocument);
        deleteLater();
    });
    thread->start();
}

XmlDocumentCheck::~XmlDocumentCheck()
{
    state_->stop = true;
}
