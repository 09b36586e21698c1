#pragma once

// What the examination of a file (OrvGuiCtx::getReferences) finds, kept
// apart from the task record it goes into, so that the examination can run
// on a thread of its own while the window keeps answering.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

#include "src/base/api/orvapi.h"

class OVTaskParam;
class QObject;

struct FileExamination {
    // The engine's code: 0 for a recognised file, 89 for a file without a
    // usable signature.
    int result = -1;
    // orvGetMessageProtType's type; -1 when unknown.
    int protectionType = -1;
    // The engine recognised the file: what follows was looked for.
    bool recognised = false;
    // Every reference was read: the detached mode follows from them.
    bool complete = false;
    // An XML signature refers to its own document.
    bool sameDocumentReference = false;
    // Entry names of an ASiC container.
    QStringList containedDocuments;
    // Names of the documents of a detached signature.
    QStringList documents;

    // Writes into `task` what OrvGuiCtx::getReferences writes there, and
    // appends the detached documents to `documentNames`.
    void writeInto(OVTaskParam &task, QStringList &documentNames) const;
};

// The examination of `path` on the calling thread, with `engine` (may be
// null); `enginePath` is the path as the engine takes it.
FileExamination examineFile(ORVctx *engine, const QByteArray &enginePath, const QString &path);

// GUI thread: starts the examination of `path` on a thread of its own, with
// a copy of the GUI context's engine context. `answer` gets what it found on
// the GUI thread, unless `receiver` has gone by then: the work is its child.
void examineFileOffGuiThread(const QString &path, QObject *receiver,
                             std::function<void(const FileExamination &)> answer);
