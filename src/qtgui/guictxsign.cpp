// Signing and sealing one file of a run: the signature in the record's
// format, type and form into its temporary output, the long-term or archive
// step after it, and the seal through the remote seal service.

#include <QFileInfo>

#include <cstdint>
#include <string>

#include "libutils/src/file.h"
#include "libutils/src/logger.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/publishgate.h"
#include "src/misc/mimetypes.h"
#include "src/pdf/pdfsigner.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/xml/libxmlsignature/orvxml.h"

namespace {

// These codes all lie above 10, so failed() holds for each of them. Any code added here has to
// keep to that.
constexpr int kCannotOpenInput = 56;
constexpr int kCannotWriteOutput = 57;
constexpr int kNotXmlDocument = 183;
constexpr int kNoFolderPermission = 238;
// XML context options: ASiC container, commitment type, write the container.
constexpr int kXmlAsic = 0;
constexpr int kXmlCommitmentType = 3;
constexpr int kXmlWriteContainer = 6;
// Engine options: CMS output, S/MIME output, signing-certificate attribute.
constexpr int kOptionCmsOutput = 7;
constexpr int kOptionSmimeOutput = 8;
constexpr int kOptionSigningCertificateVersion = 45;
constexpr int kEnvelopedSignatureTransform = 11;
constexpr int kMimeTypeItem = 2;
// ovXmlAddDocFile modes.
constexpr int kEnvelopingDocument = 0;
constexpr int kBinaryContent = 1;
constexpr int kXmlContent = 2;

// Codes from 1 to 10 are hints that go with a success, so 10 passes and 11 fails. Negative codes
// pass as well, which is why seal tests for them separately.
bool failed(int code)
{
    return code > 10;
}

// The settings' signature policy handed to the engine for CMS and PDF
// signatures; 0 when none is used.
int setMessageSignaturePolicy(const GuiConfig &config, ORVctx *ctx)
{
    if (!config.useSigPolicy)
        return 0;
    return orvSetSigPolicy(ctx, config.sigPolicyId.c_str(), config.sigPolicyDigestAlg,
                           config.sigPolicyDigest.constData(), nullptr);
}

// The XML context of one call, deleted on every way out.
struct XmlContext {
    OVxmlCtx *xml = nullptr;
    XmlContext() = default;
    // Copying is barred because two copies would both delete the same context.
    XmlContext(const XmlContext &) = delete;
    XmlContext &operator=(const XmlContext &) = delete;
    ~XmlContext()
    {
        if (xml)
            ovXmlDeleteCtx(xml);
    }
};

// The engine reads the value through a pointer and a size, so the number is first put into a
// variable of fixed width.
int setXmlOption(OVxmlCtx *xml, int option, int value)
{
    const std::int32_t number = value;
    return ovXmlSetOption(xml, option, &number, sizeof number);
}

// The extension is lowered first, so "PDF" and "pdf" are looked up alike.
std::string mimeTypeForExtension(const QString &extension)
{
    std::string type;
    mimeTypeOfExtension(extension.toLower().toStdString(), type);
    return type;
}

std::string mimeTypeOfFile(const QString &path)
{
    return mimeTypeForExtension(QFileInfo(path).suffix());
}

// The MIME type of the reference's data object format.
int setMimeType(XmlRef *reference, const std::string &type)
{
    DataObjectFormatInfo *format = nullptr;
    const int code = ovXmlRefGetDataObjectFormat(reference, &format);
    if (failed(code))
        return code;
    return ovXmlSetDataObjectFormat(format, kMimeTypeItem, type.c_str());
}

// A failed write to a folder that cannot be written is told as such.
int writeResult(int code, const QString &temporaryOutput)
{
    // The folder is examined only after a failed write. If it can be written, the cause lies
    // elsewhere and the engine's code 57 is kept.
    if (code == kCannotWriteOutput && !QFileInfo(QFileInfo(temporaryOutput).absolutePath()).isWritable())
        return kNoFolderPermission;
    return code;
}

// Forms from 5 up are sealed as "T" and lower ones as "BES". The limit is the one at which sign
// adds a timestamp, so the two should stay in step.
std::string sealFormName(int form)
{
    return form > 4 ? "T" : "BES";
}

void logInfo(const std::string &line)
{
    Logger *logger = getLogger();
    if (logger->isLevelEnabled(kLogInfo))
        logger->info(line.c_str());
}

}  // namespace

// Reads the PDF and prepares its pages for a visible signature. Both signPdf and seal take any
// nonzero code from here as a failure, not only those above 10.
int OrvGuiCtx::loadVisibleSignaturePages(const QString &path, PdfSigAppCtx &visible)
{
    File in;
    if (in.Open(enginePath(path).constData(), "rb") != 0)
        return kCannotOpenInput;
    PdfSigner signer(workCtx());
    // The signer works on the caller's object through a pointer, so the page data outlives the
    // signer.
    signer.appCtx = &visible;
    const int code = signer.prepareVisibleSignature(in);
    // Closed before returning, since the callers next have the engine open the same path.
    in.Close();
    return code;
}

// Through ended the caller learns whether a failure came before the engine's signing call. It is
// true for a refused policy or unreadable pages, whose codes are returned without a report, and
// false once orvProtectPdfFile is about to run.
int OrvGuiCtx::signPdf(OVTaskParam &task, int flags, bool &ended)
{
    ended = true;
    if (const int code = setMessageSignaturePolicy(*guiConfig, workCtx()); failed(code))
        return code;
    const QByteArray input = enginePath(task.inputPath);
    const QByteArray output = enginePath(task.temporaryOutputPath);
    PdfSigAppCtx *visible = nullptr;
    // A signature without both a width and a height is invisible: the pages are not loaded and the
    // engine is given a null pointer.
    if (task.visibleSignature.width > 0 && task.visibleSignature.height > 0) {
        if (const int code = loadVisibleSignaturePages(task.inputPath, task.visibleSignature))
            return code;
        // Drawn only after the pages have been loaded into the same object. The flag is false for
        // a signature and true for a seal.
        renderVisibleSignature(task.visibleSignature, false);
        visible = &task.visibleSignature;
    }
    ended = false;
    const int code = orvProtectPdfFile(workCtx(), nullptr, input.constData(), output.constData(), flags, visible);
    return writeResult(code, task.temporaryOutputPath);
}

int OrvGuiCtx::signAsic(OVTaskParam &task, int addTimestamp, bool &ended)
{
    ended = true;
    XmlContext context;
    int code = ovXmlCreateCtx(&context.xml);
    if (failed(code))
        return code;
    OVxmlCtx *xml = context.xml;
    // A commitment of 0 is not passed on here, whereas signXml sets the option whatever its value.
    const int commitment = guiConfig->GuiCommitmentType;
    if (commitment != 0 && failed(code = setXmlOption(xml, kXmlCommitmentType, commitment)))
        return code;
    if (failed(code = setXmlOption(xml, kXmlAsic, 1)) || failed(code = setXmlOption(xml, kXmlWriteContainer, 1)))
        return code;
    // From here every failure ends the call after the engine's report.
    ended = false;
    OVxmlDoc *document = nullptr;
    XmlRef *reference = nullptr;
    // Each step needs the result of the one before: the reference needs the document, the MIME
    // type needs the reference, and signing needs them all. The chain stops at the first failure,
    // with that step's code left in code.
    if (failed(code = ovXmlAddDocFile(xml, enginePath(task.inputPath).constData(), kBinaryContent, &document)) ||
        failed(code = ovXmlAddRef(document, task.inputPath.toUtf8().constData(), &reference)) ||
        failed(code = setMimeType(reference, mimeTypeOfFile(task.inputPath))) ||
        failed(code = ovXmlSign(workCtx(), xml, nullptr, nullptr, addTimestamp)))
        return code;
    return ovXmlWriteFile(xml, enginePath(task.temporaryOutputPath).constData());
}

// Builds one XML context from options, documents and references, signs it once and writes the
// result to the temporary output. The signature type decides the references: 2 points to the file
// outside the signature, 1 embeds the file in it, and 3 puts the signature into the file itself.
int OrvGuiCtx::signXml(OVTaskParam &task, int addTimestamp, bool &ended)
{
    ended = true;
    XmlContext context;
    int code = ovXmlCreateCtx(&context.xml);
    if (failed(code))
        return code;
    OVxmlCtx *xml = context.xml;
    const GuiConfig &config = *guiConfig;
    if (failed(code = setXmlOption(xml, kXmlCommitmentType, config.GuiCommitmentType)))
        return code;
    if (config.useSigPolicy) {
        const QByteArray uri = config.sigPolicyUri.toUtf8();
        ovXmlSetSignaturePolicy(xml, config.sigPolicyId.c_str(), config.sigPolicyDigestAlg,
                                config.sigPolicyDigest.constData(), uri.isEmpty() ? nullptr : uri.constData());
    }
    // Both values are written out, so that a 2 set for an earlier signature does not stay in the
    // engine when the setting has changed.
    orvSetOption(workCtx(), kOptionSigningCertificateVersion, config.SigningCertificateV2 ? 2 : 1);

    const QByteArray input = enginePath(task.inputPath);
    OVxmlDoc *document = nullptr;
    XmlRef *reference = nullptr;
    OVxmlDoc *envelopingDocument = nullptr;
    // Declared outside the lambda because ovXmlSign reads its bytes after the reference steps have
    // returned.
    QByteArray pointer;
    // The reference steps; a failure ends the call after the engine's report
    // (but those of the detached document and of the whole-document
    // reference, which end it without).
    const auto references = [&]() -> int {
        int result = 0;
        switch (task.signatureType) {
        case 2:
            if (failed(result = ovXmlAddDocFile(xml, input.constData(), kBinaryContent, &document)))
                return result;
            ended = false;
            if (failed(result = ovXmlAddRef(document, input.constData(), &reference)))
                return result;
            return setMimeType(reference, mimeTypeOfFile(task.inputPath));
        case 1:
            ended = false;
            // The setting decides whether an XML file is embedded as XML or as plain bytes.
            if (failed(result = ovXmlAddDocFile(xml, input.constData(),
                                                config.GuiEnvelopeXmlDocAsBinary ? kBinaryContent : kXmlContent,
                                                &document)) ||
                failed(result = ovXmlAddObjectRef(document, nullptr, &reference)))
                return result;
            return setMimeType(reference, mimeTypeOfFile(task.inputPath));
        case 3: {
            // The default points to the root element of the document. It is stored in the record
            // as well, so the record shows the place that was used.
            if (task.xmlPointer.isEmpty())
                task.xmlPointer = QStringLiteral("xpointer(/*)");
            pointer = task.xmlPointer.toLocal8Bit();
            ended = false;
            if (failed(result = ovXmlAddDocFile(xml, input.constData(), kEnvelopingDocument, &document)))
                return result;
            // In XML signatures an empty reference means the whole document that contains the
            // signature.
            if (failed(result = ovXmlAddDocRef(document, "", &reference))) {
                ended = true;
                return result;
            }
            // The signature will lie inside the document it refers to. This transform leaves it
            // out of the digest; without it, inserting the signature would change the very content
            // that was signed.
            if (failed(result = ovXmlRefAddTransform(reference, kEnvelopedSignatureTransform, nullptr, 0)) ||
                failed(result = setMimeType(reference, mimeTypeForExtension(QStringLiteral("xml")))))
                return result;
            // Set for type 3 alone. For the other types ovXmlSign gets null for both the document
            // and the pointer.
            envelopingDocument = document;
            const QStringList attachments = task.attachments ? *task.attachments : QStringList();
            // Each attachment gets its own document and reference in the same context, so the one
            // signature covers them all. A null list in the record counts as no attachments.
            for (const QString &attachment : attachments) {
                const QByteArray path = enginePath(attachment);
                OVxmlDoc *attached = nullptr;
                XmlRef *attachedReference = nullptr;
                if (failed(result = ovXmlAddDocFile(xml, path.constData(), kBinaryContent, &attached)) ||
                    failed(result = ovXmlAddRef(attached, path.constData(), &attachedReference)) ||
                    failed(result = setMimeType(attachedReference, mimeTypeOfFile(attachment))))
                    return result;
            }
            return result;
        }
        default:
            ended = false;
            return result;
        }
    };
    if (failed(code = references()))
        return code;
    // From here on a failure in signing or writing is followed by the engine's report.
    ended = false;
    code = ovXmlSign(workCtx(), xml, envelopingDocument, envelopingDocument ? pointer.constData() : nullptr,
                     addTimestamp);
    if (failed(code))
        return code;
    return writeResult(ovXmlWriteFile(xml, enginePath(task.temporaryOutputPath).constData()),
                       task.temporaryOutputPath);
}

// Signs CMS and S/MIME messages; sign has already set the engine's output options for the format.
// The detached call takes the timestamp as an argument of its own, while the other finds it in
// flags.
int OrvGuiCtx::signMessage(OVTaskParam &task, int flags, int addTimestamp)
{
    // A refused policy ends the call after the engine's report.
    if (const int code = setMessageSignaturePolicy(*guiConfig, workCtx()); failed(code))
        return code;
    const QByteArray input = enginePath(task.inputPath);
    const QByteArray output = enginePath(task.temporaryOutputPath);
    if (task.signatureType == 2)
        return orvDetachedSignMessageFile(workCtx(), input.constData(), output.constData(), addTimestamp);
    return orvProtectMessageFile(workCtx(), nullptr, input.constData(), output.constData(), flags);
}

// Sets the engine's output for the format, runs the signing function that fits it, takes the
// engine's report and then runs the long-term or archive step. A missing record or configuration
// gives -20 before anything is touched.
int OrvGuiCtx::sign(QSharedPointer<OVTaskParam> param, OVResultEvent *event)
{
    if (!param || !guiConfig)
        return -20;
    OVTaskParam &task = *param;
    // Forms from 5 up need a timestamp. Form 9, for example, gives 1 here and MSG_ADD_TIME_STAMP
    // in flags, as the XML and message functions expect it in different ways.
    const int addTimestamp = task.signatureForm >= 5 ? 1 : 0;
    const int flags = int(MSG_SIGN | (addTimestamp ? MSG_ADD_TIME_STAMP : 0));

    // Format 1 turns CMS output on. Format 2 turns it off and S/MIME output on, and the second
    // option is tried only if the first was accepted. The other formats leave both options as they
    // are.
    if (task.signatureFormat == 1) {
        const int code = orvSetOption(workCtx(), kOptionCmsOutput, 1);
        if (failed(code))
            return code;
    } else if (task.signatureFormat == 2) {
        int code = orvSetOption(workCtx(), kOptionCmsOutput, 0);
        if (!failed(code))
            code = orvSetOption(workCtx(), kOptionSmimeOutput, 1);
        if (failed(code))
            return code;
    }

    // Failures that end the call before the engine's report is taken.
    bool ended = false;
    int code = 0;
    // Formats 3 and 5 share the PDF function, and whatever is not PDF, ASiC or XML is signed as a
    // message.
    switch (task.signatureFormat) {
    case 3:
    case 5:
        code = signPdf(task, flags, ended);
        break;
    case 4:
        code = signAsic(task, addTimestamp, ended);
        break;
    case 0:
        code = signXml(task, addTimestamp, ended);
        break;
    default:
        code = signMessage(task, flags, addTimestamp);
        break;
    }
    // signMessage has no ended argument, so the flag stays false and its failures always go on to
    // the report.
    if (failed(code) && ended)
        return code;
    // The empty text makes appendReport fetch the engine's report, after a success as well as
    // after a failure.
    appendReport(QString());
    if (failed(code))
        return code;

    // Both steps build on the signature just written, so they come after the failure test. The
    // code returned below remains that of the signing; the outcome of the step goes through the
    // event.
    if (task.signatureForm == 9 || task.signatureForm == 12) {
        // Without the task's event the step's entry goes to the record alone.
        OVResultEvent own;
        own.taskParam = param;
        convertSignedOutput(param, QStringList{task.inputPath},
                            task.signatureForm == 9 ? ActionLongForm : ActionArchiveForm, event ? event : &own);
    }
    return code;
}

// Hands the whole seal to one engine call, which takes format, type and form as names and not as
// numbers. The visible signature is prepared here first when the format has one.
int OrvGuiCtx::seal(QSharedPointer<OVTaskParam> param, OVResultEvent *)
{
    if (!param)
        return -20;
    OVTaskParam &task = *param;
    logInfo("OrvGuiCtx::seal BEGIN");
    // Type 0 is replaced in the record itself, before the names are taken from it, so later
    // readers of the record see type 1.
    if (task.signatureType == 0)
        task.signatureType = 1;
    const std::string format = sealFormatName(task.signatureFormat);
    const std::string type = sealTypeName(task.signatureType);
    const std::string form = sealFormName(task.signatureForm);
    logInfo("OrvGuiCtx::seal signatureFormat: " + format + " ,signatureType: " + type + " ,signatureForm: " + form);
    logInfo("OrvGuiCtx::seal signatureFormat: " + std::to_string(task.signatureFormat) +
            " ,signatureType: " + std::to_string(task.signatureType));

    const QByteArray input = enginePath(task.inputPath);
    const QByteArray output = enginePath(task.temporaryOutputPath);
    int code = 0;
    // A seal placed inside the document needs an input that is XML, so the file is opened once
    // beforehand. The context serves this check alone and is deleted at the end of the block,
    // before the sealing starts.
    if (task.signatureFormat == 0 && task.signatureType == 3) {
        XmlContext context;
        code = ovXmlCreateCtx(&context.xml);
        if (failed(code))
            return code;
        OVxmlDoc *document = nullptr;
        code = ovXmlAddDocFile(context.xml, input.constData(), kEnvelopingDocument, &document);
        if (failed(code)) {
            appendReport(QString());
            return code;
        }
        // Only the code for a file that is not XML ends the call here. Any other result leaves the
        // decision to the seal call.
        if (ovXmlOpenDoc(workCtx(), context.xml, document) == kNotXmlDocument)
            return kNotXmlDocument;
    }
    // Format 5 is the one sealed with a visible signature; the rest pass null, format 3 included.
    // If the pages cannot be loaded, the seal is not attempted and the code goes on to the removal
    // of the output below.
    if (task.signatureFormat == 5) {
        code = loadVisibleSignaturePages(task.inputPath, task.visibleSignature);
        if (code == 0) {
            renderVisibleSignature(task.visibleSignature, true);
            code = orvSignSeal(workCtx(), input.constData(), output.constData(), format.c_str(), type.c_str(),
                               form.c_str(), &task.visibleSignature);
        }
    } else {
        code = orvSignSeal(workCtx(), input.constData(), output.constData(), format.c_str(), type.c_str(), form.c_str(),
                           nullptr);
    }
    // A failed seal leaves no output; a success with a hint keeps it.
    if ((failed(code) || code < 0) && QFileInfo::exists(task.temporaryOutputPath))
        removePublishedFile(output.toStdString());
    logInfo("OrvGuiCtx::seal END return:" + std::to_string(code));
    return code;
}
