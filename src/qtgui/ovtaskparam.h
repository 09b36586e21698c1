#pragma once

// The task record of one file of a run: filled by the GUI context before the
// tasks start and shared, as QSharedPointer<OVTaskParam>, by the window, the
// file list, the task, the result event and the result tree.

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

#include "src/pdf/pdfsigappctx.h"
#include "src/qtgui/ovtaskresult.h"

class MsgInfo;

class OVTaskParam {
public:
    OVTaskParam() = default;
    // Releases messageInfo.
    ~OVTaskParam();
    OVTaskParam(const OVTaskParam &) = delete;
    OVTaskParam &operator=(const OVTaskParam &) = delete;

    // The GuiAction this file is prepared for; -1 until a preparation step.
    int action = -1;
    // The file's existing signature is detached.
    int detached = 0;
    // The final output replaces an existing file.
    int replaceTarget = 0;
    // The action writes temporaryOutputPath, which the finishing step moves
    // to outputPath.
    int writesTemporaryOutput = 0;
    // outputPath named an existing file when the task was prepared.
    int outputExists = 0;
    bool attributesValid = false;
    bool timesValid = false;
    // The input's times, as Windows file times (100 ns units since 1601).
    std::uint64_t creationTime = 0;
    std::uint64_t lastAccessTime = 0;
    std::uint64_t lastWriteTime = 0;
    // The path the user chose, kept while inputPath names a temporary copy.
    QString chosenInputPath;
    // Windows file attributes of the input; -1 when unreadable.
    int inputAttributes = 0;
    // The input before the output step replaced it by its copy in the output
    // folder.
    QString documentSourcePath;
    // The file the action reads, with native separators.
    QString inputPath;
    QString outputPath;
    // The file the action writes first.
    QString temporaryOutputPath;
    // Names of the documents inside an ASiC container.
    QStringList containedDocuments;
    // Full paths of the documents of a detached signature, in reference
    // order, with 0 (found) or -16 (missing) for each.
    QStringList detachedDocuments;
    QList<int> detachedDocumentResults;
    // The file's existing signature: 0 S/MIME, 1 and 2 CMS, 4 XML, 5 the
    // engine's text form, 6 PDF, 7 ASiC; -1 until asked.
    int existingProtectionType = -1;
    // 0 XAdES, 1 CAdES CMS, 2 CAdES S/MIME, 3 PAdES, 4 ASiC-S, 5 PAdES with a
    // visible signature; -1 not chosen.
    int signatureFormat = -1;
    // 1 enveloping, 2 detached, 3 enveloped; 0 not chosen.
    int signatureType = 0;
    // 4 basic, 5 and above with a signature timestamp, 9 long-term, 12 archive.
    int signatureForm = 4;
    PdfSigAppCtx visibleSignature;
    bool replaceConfirmed = false;
    bool skip = false;
    // The file's XML signature refers to its own document.
    bool hasSameDocumentReference = false;
    // The verification result, owned by the record.
    MsgInfo *messageInfo = nullptr;
    // A countersignature run has taken messageInfo's XML document, to which
    // it adds its countersignatures (a run given up on may still be doing
    // so): later runs read the file afresh.
    std::atomic<bool> xmlMessageTaken{false};
    int lowestStatus = 1;
    bool conditionalResult = false;
    // Attachments of an enveloped XML signature.
    QSharedPointer<QStringList> attachments;
    // XPointer of the element receiving an enveloped XML signature; empty
    // means "xpointer(/*)".
    QString xmlPointer;
    QList<OVTaskResult> results;
    // The preparation takes format and type from the existing signature and
    // the extension mapping.
    bool checkExistingSignature = true;
    // CAdES CMS output is named ".p7m" instead of ".sig".
    int useP7mExtension = 0;
};

// The records of a run, in file order.
using OVTaskList = QList<QSharedPointer<OVTaskParam>>;
// (path, code) of every file refused before the run.
using FailedFileList = QList<QPair<QString, int>>;

// Carried by the items of the file list and the result tree (column 0, Qt::UserRole + 1).
Q_DECLARE_METATYPE(QSharedPointer<OVTaskParam>)
