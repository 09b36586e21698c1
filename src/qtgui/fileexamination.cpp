#include "src/qtgui/fileexamination.h"

#include <QFileInfo>

#include <memory>
#include <string>

#include "src/base/api/orvpin.h"
#include "src/qtgui/offguithread.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/referencename.h"

namespace {

struct ReferenceListRelease {
    void operator()(ReferenceList *list) const { orvDeleteObject(list); }
};

struct EngineRelease {
    void operator()(ORVctx *engine) const
    {
        if (engine)
            orvDeinit(engine);
    }
};

// The reference's URI as the engine holds it.
int referenceUri(Reference *reference, std::string &uri)
{
    char *bytes = nullptr;
    int length = 0;
    const int result = orvGetReferenceUri(reference, &bytes, &length);
    if (result == 0 && bytes)
        uri.assign(bytes, length > 0 ? static_cast<std::size_t>(length) : 0);
    if (bytes)
        orvDeleteBuffer(bytes, length);
    return result;
}

// The name of a detached signature's document: the file name without its
// last extension.
QString documentOfSignatureFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// The references of a recognised file of `type` into `found`; 0 or the
// code of the first failure.
int listReferences(ReferenceList *list, int type, const QString &path, FileExamination &found)
{
    int count = 0;
    if (const int counted = orvGetReferenceCount(list, &count))
        return counted;
    for (int i = 0; i < count; ++i) {
        Reference *reference = nullptr;
        int referenceType = 0;
        int uriType = 0;
        if (const int r = orvGetReference(list, i, &reference))
            return r;
        if (const int r = orvGetReferenceType(reference, &referenceType))
            return r;
        if (const int r = orvGetReferenceUriType(reference, &uriType))
            return r;
        if (type == 4 || type == 7) {
            std::string uri;
            if (const int r = referenceUri(reference, uri))
                return r;
            std::string name;
            const bool plain = referenceDocumentName(uri, name);
            const QString decoded = QString::fromUtf8(name.data(), static_cast<int>(name.size()));
            if (type == 7) {
                // Entry names become output file names: a container naming
                // anything but a plain file is not usable.
                if (!plain)
                    return 89;
                found.containedDocuments.append(decoded);
            } else if (referenceType == 0 && uriType == 2) {
                // Joined to a folder only when plain (resolveDetachedDocument).
                found.documents.append(decoded);
            } else if (referenceType == 0 && uriType == 0) {
                found.sameDocumentReference = true;
            }
        } else if (referenceType == 0 && uriType == 2) {
            found.documents.append(documentOfSignatureFile(path));
        }
    }
    return 0;
}

}  // namespace

void FileExamination::writeInto(OVTaskParam &task, QStringList &documentNames) const
{
    task.existingProtectionType = protectionType;
    if (!recognised)
        return;
    task.signatureType = 1;
    task.containedDocuments += containedDocuments;
    documentNames += documents;
    if (sameDocumentReference)
        task.hasSameDocumentReference = true;
    if (!complete)
        return;
    const bool enveloped = protectionType == 4 && task.hasSameDocumentReference;
    task.detached = documentNames.isEmpty() ? 0 : 1;
    if (task.detached)
        task.signatureType = enveloped ? 3 : 2;
    else if (enveloped)
        task.signatureType = 3;
}

FileExamination examineFile(ORVctx *engine, const QByteArray &enginePath, const QString &path)
{
    FileExamination found;
    ReferenceList *rawList = nullptr;
    found.result = orvGetMessageProtType(engine, enginePath.constData(), &found.protectionType, &rawList);
    const std::unique_ptr<ReferenceList, ReferenceListRelease> list(rawList);
    if (found.result != 0)
        return found;
    found.recognised = true;
    // A PDF's signatures are not listed here.
    if (found.protectionType == 6)
        return found;
    found.result = listReferences(list.get(), found.protectionType, path, found);
    found.complete = found.result == 0;
    return found;
}

void examineFileOffGuiThread(const QString &path, QObject *receiver,
                             std::function<void(const FileExamination &)> answer)
{
    OrvGuiCtx &context = guiCtx();
    // The GUI context's engine context is the GUI thread's: the work takes
    // a copy of its own, released when it ends.
    ORVctx *copy = nullptr;
    const int copied = context.coreCtx ? orvCloneCtx(context.coreCtx, &copy) : 0;
    // No PIN is needed to read a file: the copy holds none.
    if (copied <= 10 && copy)
        orvCleanPIN(copy, ORV_PIN_SIGN | ORV_PIN_DECRYPT | ORV_PIN_ROOTS | ORV_PIN_SIGN_KEY | ORV_PIN_JPELT);
    auto engine = std::shared_ptr<ORVctx>(copied > 10 ? nullptr : copy, EngineRelease());
    auto found = std::make_shared<FileExamination>();
    const QByteArray enginePath = context.enginePath(path);
    auto *work = new BackgroundWork(
        [engine = std::move(engine), found, enginePath, path, copied](const std::atomic<bool> &) mutable {
            // Without its copy of the engine context there is no examination.
            if (copied > 10)
                found->result = copied;
            else
                *found = examineFile(engine.get(), enginePath, path);
            engine.reset();
        },
        receiver);
    QObject::connect(work, &BackgroundWork::ended, work, [found, answer = std::move(answer)] { answer(*found); });
}
