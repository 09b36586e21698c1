// Changes to files that are already signed: a parallel signature, a
// countersignature of every signature, a signature timestamp, the long-term
// and archive forms; and the signed content extracted for viewing.

#include <QFile>
#include <QFileInfo>
#include <QTreeWidgetItem>
#include <QVariant>

#include <memory>
#include <string>

#include "libutils/src/file.h"
#include "src/base/filereplace.h"
#include "src/base/publishgate.h"
#include "src/base/safefile.h"
#include "src/engine/siginfo.h"
#include "src/misc/mimetypes.h"
#include "src/pdf/pdfsigner.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/resulttree.h"
#include "src/xml/libxmlsignature/orvxml.h"

namespace {

// Engine options.
constexpr int kOptionLongFormXml = 29;
constexpr int kOptionSkipMessageInfo = 31;
constexpr int kOptionSigningCertificateVersion = 45;
// XML context options.
constexpr int kXmlCommitmentType = 3;
constexpr int kXmlLongForm = 5;
// ovXmlAddDocFile kinds.
constexpr int kXmlEnvelopingDocument = 0;
constexpr int kXmlBinaryDocument = 1;
constexpr int kEnvelopedSignatureTransform = 11;
constexpr int kMimeTypeItem = 2;

constexpr int kPdf = 6;
constexpr int kXml = 4;
constexpr int kDetachedType = 2;
constexpr int kEnvelopedType = 3;

// Codes from 0 to 10 count as success: failed(10) is false, failed(56) true. Negative codes such
// as -6 or -16 don't count as failed either, so cleaning up after one needs a test for `code < 0`
// as well.
bool failed(int code) { return code > 10; }

struct MessageRelease {
    void operator()(MsgInfo *message) const { orvDeleteObject(message); }
};

std::string ctxPath(const OrvGuiCtx &ctx, const QString &path) { return ctx.enginePath(path).toStdString(); }

// The XML context of one call, deleted on every path.
class XmlContext {
public:
    XmlContext() = default;
    ~XmlContext() {
        if (ctx) ovXmlDeleteCtx(ctx);
    }
    // A copy would make two destructors delete the same context.
    XmlContext(const XmlContext &) = delete;
    XmlContext &operator=(const XmlContext &) = delete;
    int create() { return ovXmlCreateCtx(&ctx); }
    int setOption(int option, int value) { return ovXmlSetOption(ctx, option, &value, 4); }

    OVxmlCtx *ctx = nullptr;
};

// Without a configuration the result is 4, the highest value for which counterSign adds no
// timestamp.
int timestampSetting(const OrvGuiCtx &ctx) { return ctx.guiConfig ? ctx.guiConfig->Timestamp : 4; }

// The reference's DataObjectFormat names the MIME type of `extension`.
int setMimeType(XmlRef *reference, const std::string &extension) {
    DataObjectFormatInfo *format = nullptr;
    if (const int r = ovXmlRefGetDataObjectFormat(reference, &format); failed(r)) return r;
    std::string type;
    mimeTypeOfExtension(extension, type);
    return ovXmlSetDataObjectFormat(format, kMimeTypeItem, type.c_str());
}

// The PDF at `source` opened for the signer and `target` made for its
// output, written beside it and moved into place when complete; 56 or 57
// when one of them cannot be opened.
struct PdfFiles {
    int open(const OrvGuiCtx &ctx, const QString &source, const QString &target) {
        if (in.Open(ctx.enginePath(source).constData(), "r+") != 0) return 56;
        out.removalMode = SafeFile::kDelete;
        if (!out.open(ctx.enginePath(target).constData(), "w+b")) return 57;
        return 0;
    }
    // The signer's code, or 62 when the output could not be completed.
    int close(int code) {
        // The input is closed whatever the code, but the target is committed only for a code up to
        // 10: close(0) gives 0, or 62 when the commit fails, while close(20) returns 20 and leaves
        // the target uncommitted.
        in.Close();
        if (failed(code)) return code;
        return out.commit() ? code : 62;
    }
    File in;
    SafeFile out;
};

// The long-term (or archive) form of an enveloped XML signature document.
int xmlSignatureForm(OrvGuiCtx &ctx, const QStringList &documents, const QString &source, const QString &target,
                     bool archive) {
    // The form set in the engine context (option 29) is carried over to the new XML context
    // (option 5) before the form itself is added below.
    int longForm = 0;
    if (const int r = orvGetOption(ctx.workCtx(), kOptionLongFormXml, &longForm); failed(r)) return r;
    XmlContext xml;
    if (const int r = xml.create(); failed(r)) return r;
    if (const int r = xml.setOption(kXmlLongForm, longForm); failed(r)) return r;
    OVxmlDoc *document = nullptr;
    if (const int r = ovXmlAddDocFile(xml.ctx, ctx.enginePath(source).constData(), kXmlEnvelopingDocument, &document);
        failed(r))
        return r;
    XmlRef *reference = nullptr;
    if (const int r = ovXmlAddDocRef(document, "", &reference); failed(r)) return r;
    // Documents kept outside the XML are added as binary data, each with a reference made from its
    // path; an empty list adds none. One that can't be added ends the conversion before anything
    // is written.
    for (const QString &entry : documents) {
        const QByteArray path = ctx.enginePath(entry);
        OVxmlDoc *detached = nullptr;
        if (const int r = ovXmlAddDocFile(xml.ctx, path.constData(), kXmlBinaryDocument, &detached); failed(r)) return r;
        XmlRef *detachedReference = nullptr;
        if (const int r = ovXmlAddRef(detached, path.constData(), &detachedReference); failed(r)) return r;
    }
    const int extended = archive ? ovXmlAddArchiveForm(ctx.workCtx(), xml.ctx, nullptr, document, nullptr)
                                 : ovXmlAddLongForm(ctx.workCtx(), xml.ctx, document, nullptr);
    if (failed(extended)) return extended;
    return ovXmlWriteFile(xml.ctx, ctx.enginePath(target).constData());
}

// Common path of convertToLongWorker and addArchiveFormWorker, which differ in `archive` alone.
// The protection type is looked at first, then the signature type: PDF goes to PdfSigner,
// enveloped XML to xmlSignatureForm, and the rest to the engine's file calls, detached or not.
int signatureForm(OrvGuiCtx &ctx, const QStringList &documents, const QString &source, const QString &target,
                  int protectionType, int signatureType, bool archive) {
    if (protectionType == kPdf) {
        PdfFiles files;
        if (const int r = files.open(ctx, source, target)) return r;
        PdfSigner signer(ctx.workCtx());
        const int code = archive ? signer.addLtvForm(files.in, files.out, nullptr)
                                 : signer.addLongForm(files.in, files.out);
        return files.close(code);
    }
    if (protectionType == kXml && signatureType == kEnvelopedType)
        return xmlSignatureForm(ctx, documents, source, target, archive);
    const QByteArray from = ctx.enginePath(source);
    const QByteArray to = ctx.enginePath(target);
    if (signatureType == kDetachedType) {
        // A detached signature is extended against its document.
        if (documents.isEmpty()) return -16;
        // The detached calls take a single document, so only the first entry counts here, unlike
        // in xmlSignatureForm, which adds each one.
        const QByteArray document = ctx.enginePath(documents.first());
        return archive ? orvAddDetachedArchiveFormFile(ctx.workCtx(), document.constData(), from.constData(),
                                                       to.constData(), nullptr)
                       : orvAddDetachedLongFormFile(ctx.workCtx(), document.constData(), from.constData(),
                                                    to.constData());
    }
    return archive ? orvAddArchiveFormFile(ctx.workCtx(), from.constData(), to.constData(), nullptr)
                   : orvAddLongFormFile(ctx.workCtx(), from.constData(), to.constData());
}

// A parallel enveloped XML signature over the whole document; `wrote` tells
// whether the call came as far as writing the output.
int addEnvelopedXmlSignature(OrvGuiCtx &ctx, OVTaskParam &task, int addTimestamp, bool &wrote) {
    wrote = false;
    XmlContext xml;
    if (const int r = xml.create(); failed(r)) return r;
    const int commitment = ctx.guiConfig ? ctx.guiConfig->GuiCommitmentType : 0;
    if (const int r = xml.setOption(kXmlCommitmentType, commitment); failed(r)) return r;
    const bool certificateV2 = ctx.guiConfig && ctx.guiConfig->SigningCertificateV2;
    // This goes to the engine context, not to `xml`, so unlike the commitment type it outlives the
    // call. Without a configuration the value is 1.
    orvSetOption(ctx.workCtx(), kOptionSigningCertificateVersion, certificateV2 ? 2 : 1);
    // The default selects the root element and is written back into the task, so a later run finds
    // it filled in.
    if (task.xmlPointer.isEmpty()) task.xmlPointer = QStringLiteral("xpointer(/*)");
    OVxmlDoc *document = nullptr;
    if (const int r = ovXmlAddDocFile(xml.ctx, ctx.enginePath(task.inputPath).constData(), kXmlEnvelopingDocument,
                                      &document);
        failed(r))
        return r;
    XmlRef *reference = nullptr;
    if (const int r = ovXmlAddDocRef(document, "", &reference); failed(r)) return r;
    // The signature will lie inside the document it covers; this transform leaves it out of the
    // digest, which its own insertion would otherwise change.
    if (const int r = ovXmlRefAddTransform(reference, kEnvelopedSignatureTransform, nullptr, 0); failed(r)) return r;
    if (const int r = setMimeType(reference, "xml"); failed(r)) return r;
    const QByteArray pointer = task.xmlPointer.toLocal8Bit();
    if (const int r = ovXmlSign(ctx.workCtx(), xml.ctx, document, pointer.constData(), addTimestamp); failed(r))
        return r;
    // Set before the write, so a write that fails still counts: addSignature then reports its code
    // as a result, while an earlier failure is returned without one.
    wrote = true;
    return ovXmlWriteFile(xml.ctx, ctx.enginePath(task.temporaryOutputPath).constData());
}

}  // namespace

// Adds a signature to the signed input and writes to temporaryOutputPath, by a branch for PDF,
// enveloped XML, a signature with its content, or a detached one. The code is both added to
// `event` and returned, except for an XML signature that failed before its write and a detached
// one without documents, where it is only returned.
int OrvGuiCtx::addSignature(QSharedPointer<OVTaskParam> param, OVResultEvent *event) {
    OVTaskParam &task = *param;
    // Forms from 5 up ask for a timestamp: 4 gives 0, while 5 and 9 give 1.
    const int addTimestamp = task.signatureForm > 4 ? 1 : 0;
    if (task.existingProtectionType == kPdf) {
        PdfFiles files;
        int code = files.open(*this, task.inputPath, task.temporaryOutputPath);
        if (code == 0) {
            PdfSigner signer(workCtx());
            code = files.close(signer.signFile(files.in, files.out, addTimestamp != 0));
        }
        event->addResult(code, resultText(), ActionAddSignature, false);
        return code;
    }
    int code = 0;
    if (!task.detached && task.signatureFormat == 0 && task.hasSameDocumentReference) {
        bool wrote = false;
        code = addEnvelopedXmlSignature(*this, task, addTimestamp, wrote);
        if (!wrote) return code;
    } else if (!task.detached) {
        code = orvAddMessageSignatureFile(workCtx(), enginePath(task.inputPath).constData(),
                                          enginePath(task.temporaryOutputPath).constData(), addTimestamp);
    } else {
        if (task.detachedDocuments.isEmpty()) return -16;
        code = orvAddDetachedSignatureFile(workCtx(), enginePath(task.detachedDocuments.first()).constData(),
                                           enginePath(task.inputPath).constData(),
                                           enginePath(task.temporaryOutputPath).constData(), addTimestamp);
    }
    event->addResult(code, resultText(), ActionAddSignature, false);
    // Form 9 takes a second step over the file just written. Its code goes into the event as a
    // result of its own; what is returned stays the code of the signature.
    if (!failed(code) && task.signatureForm == 9) {
        // The new signature sits in a file of its own: a detached one is
        // extended against the documents the signature file refers to.
        const QStringList documents = task.detached ? task.detachedDocuments : QStringList{task.inputPath};
        convertSignedOutput(param, documents, ActionLongForm, event);
    }
    return code;
}

// Extends the signature in temporaryOutputPath: the result is written beside it and then moved
// over it, so for "a.sig" the working file is "a.sig.001". Any action but ActionArchiveForm makes
// the long form.
int OrvGuiCtx::convertSignedOutput(const QSharedPointer<OVTaskParam> &param, const QStringList &documents, int action,
                                   OVResultEvent *event) {
    OVTaskParam &task = *param;
    const QString converted = task.temporaryOutputPath + QStringLiteral(".001");
    int code = action == ActionArchiveForm
                   ? addArchiveFormWorker(documents, task.temporaryOutputPath, converted, task.existingProtectionType,
                                          task.signatureType)
                   : convertToLongWorker(documents, task.temporaryOutputPath, converted, task.existingProtectionType,
                                         task.signatureType);
    // The signature stays as it was unless the converted file replaces it.
    if (!failed(code) && !moveFileReplacing(ctxPath(*this, converted), ctxPath(*this, task.temporaryOutputPath)))
        code = -6;
    // Both tests are needed: a failed move gives -6, which failed() lets pass, and the leftover
    // ".001" file must go then too.
    if (failed(code) || code < 0) removePublishedFile(ctxPath(*this, converted));
    appendReport(QString());
    event->addResult(code, resultText(), action, false);
    return code;
}

int OrvGuiCtx::timestamp(QSharedPointer<OVTaskParam> param) {
    const QByteArray input = enginePath(param->inputPath);
    const QByteArray output = enginePath(param->temporaryOutputPath);
    const int code = param->detached
                         ? orvTimeStampDetachedSignatureFile(workCtx(), nullptr, input.constData(), output.constData())
                         : orvTimeStampMessageFile(workCtx(), nullptr, input.constData(), output.constData());
    appendReport(QString());
    return code;
}

int OrvGuiCtx::counterSign(QSharedPointer<OVTaskParam> param, OVResultEvent *event) {
    OVTaskParam &task = *param;
    const int configuredForm = timestampSetting(*this);
    const int addTimestamp = configuredForm > 4 ? 1 : 0;
    auto *root = new QTreeWidgetItem(ResultTree::RootItem);
    root->setText(0, task.inputPath);
    root->setData(0, ResultTree::roleTaskParam, QVariant::fromValue(param));
    // In place before the first return, so a task refused below still has a root item in its
    // event. The item held until now is deleted, as its pointer is about to be overwritten.
    delete event->resultItem;
    event->resultItem = root;
    // A form above 8 needs a configured form at least as high: form 9 with 4 configured gives -22,
    // form 9 with 9 goes on, and form 8 is not held back.
    if (task.signatureForm > 8 && configuredForm < task.signatureForm) return -22;
    // An XML signature is countersigned inside its verified document. Only
    // the first run takes the verification's: a run given up on may still
    // be adding its countersignatures to it, so a later run reads the file
    // afresh.
    MsgInfo *message = task.messageInfo;
    std::unique_ptr<MsgInfo, MessageRelease> ownMessage;
    // The exchange sets the flag and returns its old value in one step, so two runs can't both see
    // false. The type is tested first, so other formats leave the flag alone and use messageInfo
    // on every run.
    if (task.existingProtectionType == kXml && task.xmlMessageTaken.exchange(true)) {
        OVxmlCtx *xml = nullptr;
        MsgInfoXml *fresh = nullptr;
        if (const int r = readXmlMessage(task, xml, fresh)) return r;
        // Released when counterSign returns, after the engine call that uses it. The task's own
        // message is never put in here, so this run doesn't delete it.
        ownMessage.reset(fresh);
        message = fresh;
    }
    const QByteArray input = enginePath(task.inputPath);
    if (task.detached) {
        // The test keeps a repeated run from adding the ending twice: "a.xml" becomes "a.xml.rpr",
        // and "a.xml.rpr" stays.
        if (!task.outputPath.endsWith(QLatin1String(".rpr"))) task.outputPath += QStringLiteral(".rpr");
        task.temporaryOutputPath = task.outputPath;
        return orvCounterSignAllDetachedSignaturesFile(workCtx(), message, input.constData(),
                                                       enginePath(task.outputPath).constData(), addTimestamp);
    }
    return orvCounterSignAllSignaturesFile(workCtx(), message, input.constData(),
                                           enginePath(task.outputPath).constData(), addTimestamp);
}

int OrvGuiCtx::extractDocument(QSharedPointer<OVTaskParam> param) {
    OVTaskParam &task = *param;
    // An existing file of the chosen name stays until the extraction worked.
    const QString target = task.outputPath;
    // True when the output would land directly on an existing file. Otherwise the engine writes to
    // temporaryOutputPath as given, and its code is returned without a move.
    const bool beside = QFileInfo::exists(task.temporaryOutputPath) && task.temporaryOutputPath == task.outputPath;
    if (beside) {
        // With "a.txt" as the target the engine writes "a.txt.rpm"; a file already there under
        // that name is removed first.
        task.temporaryOutputPath += QStringLiteral(".rpm");
        if (QFileInfo::exists(task.temporaryOutputPath)) QFile::remove(task.temporaryOutputPath);
    }
    // Meant for this one call. The engine context serves the other operations too, so the option
    // has to go back to 0 whatever the code; keep returns out of the lines between the two
    // settings.
    orvSetOption(workCtx(), kOptionSkipMessageInfo, 1);
    MsgInfo *info = nullptr;
    int code = orvUnprotectMessageFile(workCtx(), enginePath(task.inputPath).constData(),
                                       enginePath(task.temporaryOutputPath).constData(), &info);
    if (info) orvDeleteObject(info);
    orvSetOption(workCtx(), kOptionSkipMessageInfo, 0);
    if (!beside) return code;
    if (!failed(code) && !moveFileReplacing(ctxPath(*this, task.temporaryOutputPath), ctxPath(*this, target)))
        code = -6;
    if (failed(code) || code < 0) removePublishedFile(ctxPath(*this, task.temporaryOutputPath));
    // The task gets its chosen name back on success and on failure, so the caller doesn't see the
    // ".rpm" path.
    task.temporaryOutputPath = target;
    return code;
}

int OrvGuiCtx::convertToLong(QSharedPointer<OVTaskParam> param, OVResultEvent *) {
    OVTaskParam &task = *param;
    // Anything but enveloped is worked out afresh and stored in the task: no detached documents
    // give 1, one or more give 2, the value that leads signatureForm to the detached calls.
    if (task.signatureType != kEnvelopedType) task.signatureType = task.detachedDocuments.isEmpty() ? 1 : kDetachedType;
    return convertToLongWorker(task.detachedDocuments, task.inputPath, task.temporaryOutputPath,
                               task.existingProtectionType, task.signatureType);
}

int OrvGuiCtx::addArchiveForm(QSharedPointer<OVTaskParam> param, OVResultEvent *) {
    OVTaskParam &task = *param;
    // The signature type is used as the task holds it; unlike in convertToLong it isn't worked out
    // from the documents, so it must be set beforehand.
    return addArchiveFormWorker(task.detachedDocuments, task.inputPath, task.temporaryOutputPath,
                                task.existingProtectionType, task.signatureType);
}

int OrvGuiCtx::convertToLongWorker(const QStringList &documents, const QString &source, const QString &target,
                                   int existingProtectionType, int signatureType) {
    return signatureForm(*this, documents, source, target, existingProtectionType, signatureType, false);
}

int OrvGuiCtx::addArchiveFormWorker(const QStringList &documents, const QString &source, const QString &target,
                                    int existingProtectionType, int signatureType) {
    return signatureForm(*this, documents, source, target, existingProtectionType, signatureType, true);
}
