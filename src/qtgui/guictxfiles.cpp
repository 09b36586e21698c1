// The per-file task records of a run and the output-file steps around each
// task.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cerrno>
#include <exception>
#include <string>

#include "file/cachefolder.h"
#include "file/fileio.h"
#include "libutils/src/file.h"
#include "src/base/filereplace.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdfsigner.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/outputquestions.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/referencename.h"
#include "src/qtgui/userfiles.h"
#include "src/qtgui/userselectdetachedfilesdialog.h"

namespace {

QString nativePath(const QString &path) { return QDir::toNativeSeparators(path); }

// Always puts a separator between the parts, so an empty folder would give a path at the root:
// callers have to rule that out.
QString joinPath(const QString &folder, const QString &name) {
    return nativePath(folder + QLatin1Char('/') + name);
}

QString folderOf(const QString &path) { return QFileInfo(path).path(); }

// The engine's byte stream can read the file.
bool engineCanRead(const OrvGuiCtx &ctx, const QString &path) {
    File in;
    return in.Open(ctx.enginePath(path).constData(), "br") == 0;
}

QString outputFolder(const OrvGuiCtx &ctx) {
    return ctx.guiConfig ? ctx.guiConfig->currentOutputFolder : QString();
}

// The mapping entry for the file's extension, else the "*.*" entry.
const SignatureFileExtProfile *extensionMapping(const OrvGuiCtx &ctx, const QString &path, bool seal) {
    if (!ctx.guiConfig) return nullptr;
    const SignatureMappingSet &set = seal ? ctx.guiConfig->jPeltMappings : ctx.guiConfig->signatureMappings;
    // The key is the last suffix in capitals: "report.v2.pdf" asks for "*.PDF". A file without a
    // suffix asks for "*." and, if no such entry exists, gets the "*.*" entry. The pointer
    // returned points into the configuration's set and lasts only as long as that entry.
    SignatureFileExtProfile probe;
    probe.pattern = QStringLiteral("*.") + QFileInfo(path).suffix().toUpper();
    auto found = set.find(probe);
    if (found == set.end()) {
        probe.pattern = QStringLiteral("*.*");
        found = set.find(probe);
    }
    return found == set.end() ? nullptr : &*found;
}

bool isPdfFormat(int format) { return format == 3 || format == 5; }

// The output extension of a signature format.
QString formatExtension(const OVTaskParam &task) {
    switch (task.signatureFormat) {
    // Format 0 with type 3 puts the signature into the XML file itself, so the name stays and
    // prepareOutputFile has to ask before the input is replaced.
    case 0: return task.signatureType == 3 ? QString() : QStringLiteral(".xades");
    case 1: return task.useP7mExtension ? QStringLiteral(".p7m") : QStringLiteral(".sig");
    case 2: return QStringLiteral(".p7s");
    case 4: return QStringLiteral(".asics");
    default: return QString();
    }
}

// An empty file, or one that no longer exists.
bool isEmptyFile(const QString &path) { return QFileInfo(path).size() == 0; }

void readInputState(OVTaskParam &task) {
    task.inputAttributes = OVGuiUtils::fileAttributes(task.inputPath);
    task.attributesValid = true;
}

// Documents of a detached signature looked up beside it; 0 or -16.
int resolveDocuments(OrvGuiCtx &ctx, const QString &folder, const QStringList &names, QStringList &pending,
                     QStringList &notSigned, OVTaskParam &task) {
    // Adds one path and one result for each name, so the two lists keep the same index; a miss
    // does not end the loop. With the second of three names missing the results are 0, -16, 0 and
    // the answer is -16.
    int result = 0;
    for (const QString &name : names) {
        QString candidate;
        const bool found = ctx.resolveDetachedDocument(folder, name, pending, notSigned, candidate);
        task.detachedDocuments.append(candidate);
        task.detachedDocumentResults.append(found ? 0 : -16);
        if (!found) result = -16;
    }
    return result;
}

// Format of the signature a seal changes, from the kind the file holds.
int formatOfExistingSignature(int protectionType, int mappedFormat) {
    // An unknown kind gives -1, which prepareSealTask replaces by the mapping's format. Kind 6
    // keeps a mapped 5 and otherwise gives 3: a file mapped to 2 is still sealed as 3.
    switch (protectionType) {
    case 0: return 2;
    case 1:
    case 2: return 1;
    case 4: return 0;
    case 6: return mappedFormat == 5 ? 5 : 3;
    case 7: return 4;
    default: return -1;
    }
}

}  // namespace

QByteArray OrvGuiCtx::enginePath(const QString &path) const {
    return utf8Codec ? utf8Codec->fromUnicode(path) : path.toUtf8();
}

// The answer depends on currentAction, which selects both the mapping and the flag that turns 3
// into 5. Without an entry it is 0, the same number as the .xades format.
int OrvGuiCtx::formatForFileExtension(const QString &path) {
    const bool seal = currentAction == ActionSeal;
    const SignatureFileExtProfile *entry = extensionMapping(*this, path, seal);
    if (!entry) return 0;
    if (entry->sgnFormat == 3 && (seal ? addGraphSeal : addGraphSign)) return 5;
    return entry->sgnFormat;
}

bool OrvGuiCtx::resolveDetachedDocument(const QString &folder, const QString &name, QStringList &pending,
                                        QStringList &notSigned, QString &path) {
    // The name comes from the signature file; one that is not a plain file name is refused, so
    // that the look-up stays inside folder.
    if (!isPlainFileName(name.toUtf8().toStdString())) {
        path.clear();
        return false;
    }
    path = joinPath(folder, name);
    // A document chosen together with its signature is taken off the lists and gets no task of its
    // own. It stands in pending when it comes after the signature, and in notSigned when it came
    // before and was found unsigned; left there it would be reported with 89. Both hits rest on an
    // exact string match.
    if (pending.removeOne(path)) return true;
    if (notSigned.removeOne(path)) return true;
    return QFileInfo::exists(path);
}

// All failures give 58, and copy is set only on success; from then on the file has to be removed
// by the caller's side.
int OrvGuiCtx::makeTemporaryCopy(const QString &path, QString &copy) {
    namespace platform = orvalis::platform;
    const std::string folder = platform::orvalisCacheFolder();
    if (folder.empty()) return 58;
    // Only a regular file is copied: a FIFO or a device could block or never end.
    const platform::FileHandle from = platform::openRegularFile(enginePath(path).constData(), platform::kFileRead, true);
    if (from == platform::kInvalidFileHandle) return 58;
    const std::string stem = folder + "/OV-temporary-file-" +
                             QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy_hh-mm-ss-zzz")).toStdString();
    std::string name;
    platform::FileHandle to = platform::kInvalidFileHandle;
    // Created here and nowhere else: a name that exists (or is a link) is
    // never opened, the next one is tried.
    for (int attempt = 0; attempt < 100 && to == platform::kInvalidFileHandle; ++attempt) {
        name = stem;
        if (attempt) name.append("-").append(std::to_string(attempt));
        name += ".pdf";
        to = platform::openFile(name.c_str(), platform::kFileWrite, platform::FileDisposition::CreateNew);
        if (to == platform::kInvalidFileHandle && errno != EEXIST) break;
    }
    bool ok = to != platform::kInvalidFileHandle && OVGuiUtils::copyFileContent(from, to);
    platform::closeFile(from);
    // A write error may only show up on closing, so a failed close counts as a failed copy.
    if (to != platform::kInvalidFileHandle && !platform::closeFile(to)) ok = false;
    if (!ok) {
        if (to != platform::kInvalidFileHandle) QFile::remove(QString::fromStdString(name));
        return 58;
    }
    copy = nativePath(QString::fromStdString(name));
    return 0;
}

namespace {

// The PDF check of a signing preparation: the input is a PDF the engine can
// read, through a private copy when it cannot read the file itself.
int checkPdfInput(OrvGuiCtx &ctx, OVTaskParam &task) {
    // When the engine cannot read the input, a private copy takes its place and chosenInputPath
    // keeps the user's file. On success the copy stays for the signing and finishOutputFile
    // removes it; when the check fails it is removed here and inputPath goes back. 58 and 59 stand
    // for files that cannot be copied or read, 89 for content that is not a usable PDF.
    File in;
    if (in.Open(ctx.enginePath(task.inputPath).constData(), "br") != 0) {
        task.chosenInputPath = task.inputPath;
        QString copy;
        if (const int copied = ctx.makeTemporaryCopy(task.inputPath, copy)) return copied;
        if (in.Open(ctx.enginePath(copy).constData(), "br") != 0) {
            QFile::remove(copy);
            task.inputPath = task.chosenInputPath;
            return 59;
        }
        task.inputPath = copy;
    }
    int result = 0;
    try {
        PdfSigner signer(ctx.coreCtx);
        bool isPdf = false;
        if (signer.isPdfFile(in, isPdf) != 0 || !isPdf) {
            result = 89;
        } else {
            // The kind test has read from the stream, so loading has to start again at the
            // beginning.
            in.Seek(0);
            PdfDocument document;
            document.load(in);
            if (document.crossRefSectionCount() == 0) result = 89;
        }
    } catch (const std::exception &) {
        result = 59;
    } catch (...) {
        result = 89;
    }
    if (result != 0 && !task.chosenInputPath.isEmpty()) {
        in.Close();
        QFile::remove(task.inputPath);
        task.inputPath = task.chosenInputPath;
    }
    return result;
}

// The output and temporary names of a signing preparation.
int nameSigningOutput(const OrvGuiCtx &ctx, OVTaskParam &task) {
    // The output is named after the user's file, the temporary one after the file really read,
    // which may be the private copy. For /docs/a.txt in format 1 without the .p7m option and with
    // no output folder this gives /docs/a.txt.sig and /docs/a.txt.rpr.
    const QString chosen = task.chosenInputPath.isEmpty() ? task.inputPath : task.chosenInputPath;
    const QString folder = outputFolder(ctx);
    task.outputPath = folder.isEmpty() ? nativePath(chosen) : joinPath(folder, QFileInfo(chosen).fileName());
    task.temporaryOutputPath = task.inputPath + QStringLiteral(".rpr");
    task.writesTemporaryOutput = 1;
    task.outputPath += formatExtension(task);
    // A leftover from an earlier run must go, or finishOutputFile could take it for the new
    // result.
    if (QFileInfo::exists(task.temporaryOutputPath) && !QFile::remove(task.temporaryOutputPath)) return -18;
    task.outputExists = QFileInfo::exists(task.outputPath) ? 1 : 0;
    return 0;
}

// Steps 1 to 4 of both preparations: the input and its mapping entry.
int startSigningPreparation(OrvGuiCtx &ctx, OVTaskParam &task, bool seal, const SignatureFileExtProfile *&entry) {
    // entry is set when the answer is 0, so both callers may use it without a test. The file times
    // are taken before anything is written, so they are those of the untouched input.
    task.action = seal ? ActionSeal : ActionSign;
    task.inputPath = nativePath(task.inputPath);
    readInputState(task);
    OVGuiUtils::readFileTimes(task);
    if (!QFileInfo::exists(task.inputPath)) return kMissingInputFile;
    entry = extensionMapping(ctx, task.inputPath, seal);
    return entry ? 0 : 141;
}

}  // namespace

// The format comes from the signature already in the file if that check is on, else from the task;
// a format of -1 and a type outside 1 to 3 fall back to the mapping.
int OrvGuiCtx::prepareSealTask(const QSharedPointer<OVTaskParam> &shared) {
    OVTaskParam &task = *shared;
    const SignatureFileExtProfile *entry = nullptr;
    if (const int started = startSigningPreparation(*this, task, true, entry)) return started;
    if (task.checkExistingSignature) {
        QStringList documents;
        if (getReferences(task.inputPath, shared, documents) == 0)
            task.signatureFormat = formatOfExistingSignature(task.existingProtectionType, entry->sgnFormat);
    }
    if (task.signatureType < 1 || task.signatureType > 3) task.signatureType = entry->signatureType;
    if (task.signatureFormat == -1) task.signatureFormat = entry->sgnFormat;
    if (task.inputPath.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) && isPdfFormat(task.signatureFormat))
        if (const int checked = checkPdfInput(*this, task)) return checked;
    return nameSigningOutput(*this, task);
}

// XML mode fixes type and format; otherwise the mapping decides when checkExistingSignature is
// set, and if not, what the task brought stays.
int OrvGuiCtx::prepareSignTask(const QSharedPointer<OVTaskParam> &shared) {
    OVTaskParam &task = *shared;
    const SignatureFileExtProfile *entry = nullptr;
    if (const int started = startSigningPreparation(*this, task, false, entry)) return started;
    if (xmlDocumentsMode) {
        task.signatureType = 3;
        task.signatureFormat = 0;
    } else if (task.checkExistingSignature) {
        task.signatureType = entry->signatureType;
        task.signatureFormat = entry->sgnFormat == 3 && addGraphSign ? 5 : entry->sgnFormat;
    }
    // Such a file may already be signed. If getReferences succeeds on it, the task turns into
    // adding a signature; format 4 is kept then, while every other format becomes 0.
    if (task.inputPath.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ||
        task.inputPath.endsWith(QLatin1String(".xades"), Qt::CaseInsensitive) || task.signatureFormat == 4) {
        QStringList documents;
        if (getReferences(task.inputPath, shared, documents) == 0) {
            if (task.signatureFormat != 4) task.signatureFormat = 0;
            return prepareAddSignatureTask(shared);
        }
    }
    if (task.inputPath.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) && isPdfFormat(task.signatureFormat))
        if (const int checked = checkPdfInput(*this, task)) return checked;
    return nameSigningOutput(*this, task);
}

// tasks and failed are cleared first, so params must be another list.
bool OrvGuiCtx::prepareSignTasks(const OVTaskList &params, OVTaskList &tasks, FailedFileList &failed, bool seal) {
    tasks.clear();
    failed.clear();
    OVTaskList kept;
    QStringList referenced;
    for (const QSharedPointer<OVTaskParam> &task : params) {
        const int code = seal ? prepareSealTask(task) : prepareSignTask(task);
        if (code != 0) {
            failed.append({task->inputPath, code});
            continue;
        }
        kept.append(task);
        referenced += task->detachedDocuments;
    }
    // A second pass is needed because a signature may refer to a file that was prepared before it:
    // with data.bin and then a signed XML naming data.bin, the first pass keeps both and this one
    // reports data.bin with 208.
    for (const QSharedPointer<OVTaskParam> &task : kept) {
        if (referenced.contains(task->inputPath))
            failed.append({task->inputPath, 208});
        else
            tasks.append(task);
    }
    return true;
}

void OrvGuiCtx::chooseDetachedDocuments(const OVTaskList &records) {
    UserSelectDetachedFilesDialog dialog(nullptr);
    dialog.setDocuments(records);
    dialog.exec();
}

// Sorts the chosen files into tasks, failures, unsigned files and signatures with documents
// missing. The last two are settled only after all files have been seen, since a later signature
// may claim an unsigned file. False means that the action is not handled here.
bool OrvGuiCtx::prepareFileTasks(int action, const QStringList &files, OVTaskList &tasks, FailedFileList &failed) {
    tasks.clear();
    failed.clear();
    if (action == ActionSign || action == ActionProtect) return false;
    QStringList pending = files;
    QStringList notSigned;
    OVTaskList missingDocuments;
    while (!pending.isEmpty()) {
        // Taken from the front one at a time, because resolveDetachedDocument may shorten pending
        // during the round; an index or iterator into it would not hold.
        const QString chosen = pending.takeFirst();
        QString path = chosen;
        QString copy;
        if (!QFileInfo::exists(chosen)) {
            failed.append({chosen, kMissingInputFile});
            continue;
        }
        if (!engineCanRead(*this, chosen)) {
            if (makeTemporaryCopy(chosen, copy) != 0) {
                failed.append({chosen, 59});
                continue;
            }
            path = copy;
        }
        if (!QFileInfo::exists(path)) {
            failed.append({chosen, 59});
            continue;
        }
        QSharedPointer<OVTaskParam> task(new OVTaskParam);
        task->action = action;
        QStringList documents;
        const int referenced = getReferences(path, task, documents);
        // Not a failure yet: a signature further on may name this file as its document.
        if (referenced == 89) {
            notSigned.append(chosen);
            continue;
        }
        if (referenced != 0) {
            failed.append({chosen, referenced});
            continue;
        }
        int code;
        switch (action) {
        case ActionAddSignature:
            task->signatureFormat = formatForFileExtension(path);
            code = prepareSignatureUpdateTask(path, pending, notSigned, task, documents);
            break;
        case ActionTimestamp:
        case ActionLongForm:
        case ActionArchiveForm:
            code = prepareSignatureUpdateTask(path, pending, notSigned, task, documents);
            break;
        case ActionVerify:
        case ActionUnprotectVerify:
            code = prepareSignedFileTask(path, pending, notSigned, task, documents);
            break;
        case ActionContraSignature:
            code = task->existingProtectionType == 6 ? -19
                                                     : prepareSignedFileTask(path, pending, notSigned, task, documents);
            break;
        default:
            return false;
        }
        // -16 is not final: the user is asked for the missing documents after the loop. The task
        // names the chosen file again, also when a copy was read.
        if (code == 0 || code == -16) {
            task->inputPath = chosen;
            if (!copy.isEmpty()) task->temporaryOutputPath = copy;
            (code == 0 ? tasks : missingDocuments).append(task);
        } else {
            failed.append({chosen, code});
        }
    }
    if (!missingDocuments.isEmpty()) {
        chooseDetachedDocuments(missingDocuments);
        // Added whatever the dialog brought, and after the complete tasks, so the order of the
        // files can differ from the one chosen.
        tasks += missingDocuments;
    }
    for (const QString &path : notSigned) failed.append({path, 89});
    return true;
}

// The signature file is changed in place or, with an output folder, written there under the same
// name: for /in/a.sig and the folder /out the output is /out/a.sig, while the temporary file stays
// beside the input as /in/a.sig.rpr.
int OrvGuiCtx::prepareSignatureUpdateTask(const QString &path, QStringList &pending, QStringList &notSigned,
                                          const QSharedPointer<OVTaskParam> &shared,
                                          const QStringList &documentNames) {
    OVTaskParam &task = *shared;
    task.inputPath = path;
    readInputState(task);
    OVGuiUtils::readFileTimes(task);
    const QFileInfo file(path);
    task.outputPath = path;
    task.temporaryOutputPath = joinPath(file.path(), file.fileName() + QStringLiteral(".rpr"));
    task.replaceTarget = 1;
    task.writesTemporaryOutput = 1;
    const QString folder = outputFolder(*this);
    if (!folder.isEmpty()) task.outputPath = joinPath(folder, file.fileName());
    task.outputExists = QFileInfo::exists(task.outputPath) ? 1 : 0;
    if (!task.detached) return 0;
    return resolveDocuments(*this, file.path(), documentNames, pending, notSigned, task);
}

int OrvGuiCtx::prepareSignedFileTask(const QString &path, QStringList &pending, QStringList &notSigned,
                                     const QSharedPointer<OVTaskParam> &shared, const QStringList &documentNames) {
    OVTaskParam &task = *shared;
    const QFileInfo file(path);
    // A detached signature has no content to write out; its own path serves as the output, and
    // only the documents are looked up.
    if (task.detached) {
        task.inputPath = path;
        task.outputPath = path;
        return resolveDocuments(*this, file.path(), documentNames, pending, notSigned, task);
    }
    task.inputPath = path;
    OVGuiUtils::readFileTimes(task);
    const QString folder = outputFolder(*this);
    if (task.existingProtectionType == 7 && !task.containedDocuments.isEmpty()) {
        // Container entry names are plain file names (getReferences).
        task.outputPath = joinPath(folder.isEmpty() ? file.absolutePath() : folder, task.containedDocuments.first());
    } else {
        // The name without its last extension; a "." of a folder name does
        // not count.
        const QString name = file.fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // "report.pdf.sig" gives "report.pdf". A name without a dot leaves no name for the content
        // and ends with -15.
        if (dot < 0) return -15;
        const QString document = name.left(dot);
        task.outputPath = joinPath(folder.isEmpty() ? file.path() : folder, document);
    }
    task.outputExists = QFileInfo::exists(task.outputPath) ? 1 : 0;
    return 0;
}

namespace {

// Each document into `folder` unless it is there already.
QList<QPair<QString, QString>> copyDocumentsTo(OrvGuiCtx &ctx, const QString &folder, const QStringList &documents) {
    QList<QPair<QString, QString>> copied;
    for (const QString &document : documents) {
        QString target = joinPath(folder, QFileInfo(document).fileName());
        // Copying a file onto itself is left out, so the result can be shorter than documents, and
        // empty when nothing had to move.
        if (QFileInfo(target) == QFileInfo(document)) continue;
        ctx.copyFileAsking(document, target);
        copied.append({document, target});
    }
    return copied;
}

}  // namespace

// True does not promise a copy: leaving the existing file, or giving no new name, counts as
// success. overwriteAll and cancelAll are shared with prepareOutputFile, so an answer given here
// for all files holds there too.
bool OrvGuiCtx::copyFileAsking(const QString &source, QString &target) {
    if (cancelAll) return false;
    if (QFileInfo::exists(target) && !overwriteAll) {
        switch (askOverwriteQuestion(*this, target)) {
        case OverwriteReplace: break;
        case OverwriteReplaceAll: overwriteAll = true; break;
        case OverwriteRename: {
            const QString renamed = askNewFileName(*this, target);
            if (renamed.isEmpty()) return true;
            target = renamed;
            break;
        }
        case OverwriteInterrupt: cancelAll = true; return false;
        default: return true;  // leave
        }
    }
    return OVGuiUtils::copyFile(source, target, false) == 0;
}

QList<QPair<QString, QString>> OrvGuiCtx::copyDocumentsToOutputFolder(const QStringList &documents) {
    // Needs an output folder to be set; finishOutputFile tests that before calling.
    return copyDocumentsTo(*this, outputFolder(*this), documents);
}

int OrvGuiCtx::prepareOutputFile(const QSharedPointer<OVTaskParam> &shared) {
    OVTaskParam &task = *shared;
    if (isEmptyFile(task.inputPath)) return 202;
    for (const QString &document : task.detachedDocuments)
        if (isEmptyFile(document)) return 202;
    // A PDF signature and a new enveloped XML signature replace their input
    // file: that is asked as for any other existing output (a signature
    // added to a signed XML file is meant to go into it).
    const bool envelopedXml = (task.action == ActionSign || task.action == ActionSeal) &&
                              task.signatureFormat == 0 && task.signatureType == 3;
    // Two cases lead to a question: an existing output that is neither the input nor the user's
    // file behind a private copy, and a format that is written over its own input. An a.txt.sig
    // already beside a.txt asks; a PDF signed in place asks although output and input are the
    // same.
    const bool ask = (task.outputExists && task.outputPath != task.chosenInputPath &&
                      task.outputPath != task.inputPath) ||
                     ((isPdfFormat(task.signatureFormat) || envelopedXml) && task.outputPath == task.inputPath);
    if (ask) {
        if (overwriteAll) {
            task.replaceConfirmed = true;
            return 0;
        }
        if (cancelAll) {
            task.skip = true;
            return 0;
        }
        switch (askOverwriteQuestion(*this, task.outputPath)) {
        case OverwriteReplace: task.replaceConfirmed = true; break;
        case OverwriteReplaceAll:
            task.replaceConfirmed = true;
            overwriteAll = true;
            break;
        case OverwriteRename: {
            const QString renamed = askNewFileName(*this, task.outputPath);
            if (renamed.isEmpty())
                task.skip = true;
            else
                task.outputPath = renamed;
            break;
        }
        case OverwriteInterrupt:
            task.skip = true;
            cancelAll = true;
            break;
        default:  // leave
            // A verification still gives its verdict; only the content is
            // not written over the existing file.
            if (task.action == ActionVerify || task.action == ActionUnprotectVerify)
                task.outputPath.clear();
            else
                task.skip = true;
            break;
        }
        // A skipped file gets nothing copied for it.
        if (task.skip) return 0;
    }
    if (task.outputExists && task.outputPath == task.inputPath) task.replaceTarget = 1;
    QList<QPair<QString, QString>> copied;
    if ((task.action == ActionSign || task.action == ActionSeal) && !isPdfFormat(task.signatureFormat) &&
        task.signatureType == 2 && folderOf(task.inputPath) != folderOf(task.outputPath)) {
        // The document goes beside its detached signature: into the output
        // folder, or where a new name put the signature.
        const QString folder = outputFolder(*this);
        copied = copyDocumentsTo(*this, folder.isEmpty() ? folderOf(task.outputPath) : folder, {task.inputPath});
    }
    if (copied.isEmpty()) return 0;
    // The signature is named after the copy, whose name the user may have changed: a copy renamed
    // to b.txt gets b.txt.xades.
    if (task.action == ActionSign && task.signatureFormat == 0 && task.signatureType == 2)
        task.outputPath = copied.first().second + QStringLiteral(".xades");
    task.documentSourcePath = task.inputPath;
    task.inputPath = copied.first().second;
    return 0;
}

int OrvGuiCtx::finishOutputFile(const QSharedPointer<OVTaskParam> &shared) {
    OVTaskParam &task = *shared;
    if (!outputFolder(*this).isEmpty()) {
        if (task.action == ActionSign && task.signatureType == 3 && task.attachments)
            copyDocumentsToOutputFolder(*task.attachments);
        if ((task.action == ActionVerify || task.action == ActionUnprotectVerify) && task.detached)
            copyDocumentsToOutputFolder(task.detachedDocuments);
    }
    if (task.action == ActionContraSignature && task.outputPath.endsWith(QLatin1String(".rpr")))
        task.temporaryOutputPath = task.outputPath;
    // oldFile is the one to be replaced, newFile the finished result and target the name it gets.
    // Signing a.txt to a.txt.sig moves a.txt.rpr there; the actions of the default branch put
    // their output in place of the input.
    QString oldFile, newFile, target;
    switch (task.action) {
    case ActionSign:
    case ActionProtect:
    case ActionAddSignature:
    case ActionTimestamp:
    case ActionLongForm:
    case ActionArchiveForm:
    case ActionSeal:
        oldFile = task.outputPath;
        newFile = task.temporaryOutputPath;
        target = task.outputPath;
        if (task.replaceConfirmed) task.replaceTarget = 1;
        break;
    default:
        oldFile = task.inputPath;
        newFile = task.outputPath;
        target = task.inputPath;
        break;
    }
    // The old file is replaced by the rename below, never removed first;
    // here only whether its folder lets it be replaced.
    if (task.replaceTarget && QFileInfo::exists(oldFile) && !QFileInfo(folderOf(oldFile)).isWritable()) return -5;
    if (task.writesTemporaryOutput) {
        // The private copy has served its turn; the user's path is put back so that the state read
        // at the end is that of the chosen file.
        if (!task.chosenInputPath.isEmpty() && task.inputPath != task.chosenInputPath) {
            if (QFileInfo::exists(task.inputPath) && !QFile::remove(task.inputPath)) return -18;
            task.inputPath = task.chosenInputPath;
        }
        // No result means that the old file must stay, so this is tested before the move.
        if (!QFileInfo::exists(newFile)) return -6;
        if (newFile != target &&
            !moveFileReplacing(enginePath(newFile).toStdString(), enginePath(target).toStdString()))
            return -6;
        task.outputPath = target;
        if (task.temporaryOutputPath != target && QFileInfo::exists(task.temporaryOutputPath))
            QFile::remove(task.temporaryOutputPath);
    }
    if (task.timesValid) OVGuiUtils::touchOutputFile(task);
    readInputState(task);
    return 0;
}
