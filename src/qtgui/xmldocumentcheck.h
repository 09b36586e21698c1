#pragma once

// Whether a file reads as a well-formed XML document (one root element, no
// error), streamed whatever its size on a thread of its own, so that the
// window asking does not wait for it.

#include <QObject>
#include <QString>

#include <atomic>

// The regular file `path` parsed to its end; false at once for a FIFO, a
// device or a folder, for a file that cannot be read, and when `stop` is
// set before the end.
bool readsAsXmlDocument(const QString &path, const std::atomic<bool> &stop);

class XmlDocumentCheck : public QObject {
    Q_OBJECT
public:
    // Starts checking `path`; `finished` comes on the owner's thread, after
    // which the object deletes itself. Deleted before, it stops the check
    // without waiting for it and its result is dropped.
    XmlDocumentCheck(const QString &path, QObject *parent);

signals:
    void finished(bool xmlDocument);
};
