#pragma once

// The per-file task record shared by the window, the file list, the task and
// its result event.

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "src/pdf/pdfsigappctx.h"
#include "src/qtgui/ovtaskresult.h"

class MsgInfo;

class OVTaskParam {
public:
    int action = 0;
    int detached = 0;
    int replaceTarget = 0;
    int writesTemporaryOutput = 0;
    int outputExists = 0;
    bool attributesValid = false;
    bool timesValid = false;
    std::uint64_t creationTime = 0;
    std::uint64_t lastAccessTime = 0;
    std::uint64_t lastWriteTime = 0;
    QString chosenInputPath;
    int inputAttributes = 0;
    QString documentSourcePath;
    QString inputPath;
    QString outputPath;
    QString temporaryOutputPath;
    QStringList containedDocuments;
    QStringList detachedDocuments;
    QList<int> detachedDocumentResults;
    int existingProtectionType = -1;
    int signatureFormat = -1;
    int signatureType = 0;
    int signatureForm = 4;
    PdfSigAppCtx visibleSignature;
    bool replaceConfirmed = false;
    bool skip = false;
    bool hasSameDocumentReference = false;
    MsgInfo *messageInfo = nullptr;
    int lowestStatus = 1;
    bool conditionalResult = false;
    QSharedPointer<QStringList> attachments;
    QString xmlPointer;
    QList<OVTaskResult> results;
    bool checkExistingSignature = true;
    int useP7mExtension = 0;
};
