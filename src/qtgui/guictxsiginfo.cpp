// What a signed file holds: its kind of signature and the documents it refers
// to, its signed attributes, and the tree of the signature information window.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardItem>

#include <memory>
#include <string>

#include "src/engine/siginfo.h"
#include "src/qtgui/certificatetreewidget.h"
#include "src/qtgui/fileexamination.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/referencename.h"
#include "src/xml/libxmlsignature/orvxml.h"

namespace {

QString tr(const char *text) { return QCoreApplication::translate("OrvGuiCtx", text); }

// Returns the source text, not a translation: QT_TRANSLATE_NOOP only marks it for the translation
// tools, and describeSignedAttributes passes it through tr. Some types share a label, such as 3
// and 8. An unknown type still gets a label, so its row is not lost.
const char *signedAttributeName(int type) {
    switch (type) {
    case 1: return QT_TRANSLATE_NOOP("OrvGuiCtx", "Skrót wiadomości (Message digest)");
    case 2: return QT_TRANSLATE_NOOP("OrvGuiCtx", "Typ zawartości (Content type)");
    case 3:
    case 8: return QT_TRANSLATE_NOOP("OrvGuiCtx", "Deklarowany czas złożenia podpisu (Signing time)");
    case 4:
    case 9: return QT_TRANSLATE_NOOP("OrvGuiCtx", "Certyfikat klucza podpisującego (Signing certificate)");
    case 5:
    case 15: return QT_TRANSLATE_NOOP("OrvGuiCtx", "Polityka podpisu");
    case 6: return QT_TRANSLATE_NOOP("OrvGuiCtx", "Random nonce");
    case 7: return QT_TRANSLATE_NOOP("OrvGuiCtx", "Numer kolejny (Sequence number)");
    case 10: return QT_TRANSLATE_NOOP("OrvGuiCtx", "Content hint");
    case 11: return QT_TRANSLATE_NOOP("OrvGuiCtx", "Issuer and Serial Number");
    case 12: return QT_TRANSLATE_NOOP("OrvGuiCtx", "KIR signed file name");
    case 13:
    case 14: return QT_TRANSLATE_NOOP("OrvGuiCtx", "Rodzaj zobowiązania (Commitment type)");
    case 16: return QT_TRANSLATE_NOOP("OrvGuiCtx", "Signature production place");
    case 17: return QT_TRANSLATE_NOOP("OrvGuiCtx", "Rola, w której występuje podpisujący (Signer Role)");
    case 18: return QT_TRANSLATE_NOOP("OrvGuiCtx", "Data object format");
    default: return QT_TRANSLATE_NOOP("OrvGuiCtx", "Nieznany typ atrybutu");
    }
}

// Uses the same type numbers as signedAttributeName, so the two have to change together: both
// signing times, 3 and 8, are marked as UTC and the sequence number 7 as hexadecimal.
QString signedAttributeSuffix(int type) {
    if (type == 3 || type == 8) return QStringLiteral(" UTC");
    if (type == 7) return QStringLiteral(" (HEX)");
    return QString();
}

// The engine's language number for attribute values.
int attributeLanguage(const QString &language) {
    if (language == QLatin1String("pl")) return 0;
    if (language == QLatin1String("uk")) return 2;
    if (language == QLatin1String("ru")) return 3;
    return 1;
}

const QString kBlanks = QStringLiteral("   ");

// The label has to be a source text, as it is translated here, while the value is shown as it
// stands. For "Typ podpisu" and the value X the untranslated line reads "   Typ podpisu:   X".
QString infoLine(const char *label, const QString &value) {
    return kBlanks + tr(label) + QLatin1Char(':') + kBlanks + value;
}

// The new item has no owner until the caller appends it to a row, which hands it to the tree.
QStandardItem *penItem(const char *text) {
    return new QStandardItem(QIcon(QStringLiteral(":/images/images/pen-48.png")), tr(text));
}

}  // namespace

// The findings are written into the record and the document list whatever the result, so a caller
// has to look at the returned code before it relies on them.
int OrvGuiCtx::getReferences(const QString &path, const QSharedPointer<OVTaskParam> &shared, QStringList &documents) {
    const FileExamination examination = examineFile(coreCtx, enginePath(path), path);
    examination.writeInto(*shared, documents);
    return examination.result;
}

int OrvGuiCtx::getSenderCertificate(SigInfo *signature, SignedCertificate **certificate) {
    return orvGetSenderCertificate(signature, certificate);
}

// Appends label and value pairs to the list without clearing it first. Only a failure to count the
// attributes is returned as an error.
int OrvGuiCtx::describeSignedAttributes(SigInfo *signature, QList<QPair<QString, QString>> &attributes) {
    int count = 0;
    const int counted = orvGetSignatureSignedAttributesCount(signature, &count);
    if (counted > 10) return counted;
    const int languageCode = attributeLanguage(guiLanguage());
    for (int i = 0; i < count; ++i) {
        int type = 0;
        char *value = nullptr;
        int length = 0;
        orvGetSignatureSignedAttribute(signature, i, &type, languageCode, &value, &length);
        // Leaves the last byte of the value out: a length of 11 gives 10 bytes of text. A length
        // of 1 is kept whole, and a null value or a length below 1 gives an empty text.
        const int textLength = !value || length < 1 ? 0 : length > 1 ? length - 1 : length;
        const QString text = QString::fromUtf8(value, textLength);
        attributes.append({tr(signedAttributeName(type)), text + signedAttributeSuffix(type)});
        // The buffer is given back with the engine's own length, not the shortened one. By now
        // text holds its own copy of the bytes.
        if (value) orvDeleteBuffer(value, length);
    }
    return 0;
}

// Gives the key under which the file's signature mapping is found. For "a.pdf" that is "*.PDF" if
// the settings have such a mapping, otherwise "*.*". The general key is set first, so it also
// stands when there is no configuration.
void OrvGuiCtx::documentTypeKey(const QString &path, QString &key) {
    const QString candidate = QStringLiteral("*.") + QFileInfo(path).suffix().toUpper();
    key = QStringLiteral("*.*");
    if (!guiConfig) return;
    // Sealing has mappings of its own, so an extension may have its own key for signing and only
    // the general one for sealing.
    const SignatureMappingSet &set =
        currentAction == ActionSeal ? guiConfig->jPeltMappings : guiConfig->signatureMappings;
    SignatureFileExtProfile probe;
    probe.pattern = candidate;
    if (set.contains(probe)) key = candidate;
}

// Examines the signed file, then lets prepareSignatureUpdateTask fill in the record. Here every
// nonzero code of the examination ends the call, also those up to 10 that other callers let pass.
int OrvGuiCtx::prepareAddSignatureTask(const QSharedPointer<OVTaskParam> &task) {
    task->action = ActionAddSignature;
    task->signatureFormat = formatForFileExtension(task->inputPath);
    QStringList documents;
    if (const int referenced = getReferences(task->inputPath, task, documents)) return referenced;
    // Copied because the whole record is handed to the preparation below. After a success the
    // input path is set back from this copy.
    const QString path = task->inputPath;
    QStringList pending{path};
    QStringList notSigned;
    const int prepared = prepareSignatureUpdateTask(path, pending, notSigned, task, documents);
    if (prepared == 0) {
        task->inputPath = path;
    } else if (prepared == -16) {
        // Code -16 is not passed on to the caller: the choice of the detached documents takes over
        // for this record, and the call counts as done.
        chooseDetachedDocuments({task});
        return 0;
    }
    return prepared;
}

// The new ending is added to the full name, so "a.pdf.sig" gives "a.pdf.sig.rpr". An output that
// already exists is only noted in the record and does not stop the preparation.
int OrvGuiCtx::prepareCountersignatureOutput(const QSharedPointer<OVTaskParam> &task) {
    task->outputPath = task->inputPath + QStringLiteral(".rpr");
    task->replaceTarget = 1;
    task->writesTemporaryOutput = 1;
    task->outputExists = QFileInfo::exists(task->outputPath) ? 1 : 0;
    return 0;
}

namespace {

// The certificate and attribute rows of one signature under `item`; the
// lowest form is lowered when `lowestForm` is given.
int addSignatureRows(OrvGuiCtx &ctx, SigInfo *signature, QStandardItem *item, int *lowestForm) {
    SignedCertificate *certificate = nullptr;
    if (const int r = ctx.getSenderCertificate(signature, &certificate); r > 10) return r;
    QString summary;
    CertificateTreeWidget::certificateSummary(certificate, summary);
    // Countersignatures come with a null pointer, so their form does not lower the one shown for
    // the file.
    if (lowestForm) {
        int form = 0;
        if (const int r = orvGetSignatureForm(signature, &form); r > 10) return r;
        if (form < *lowestForm) *lowestForm = form;
    }
    auto *certificateRow = new QStandardItem(QCoreApplication::translate("OrvGuiCtx", "Certyfikat podpisującego"));
    certificateRow->appendRow(new QStandardItem(summary));
    // Appended before the attributes are read, so that a failure there leaves the row owned by the
    // tree and not lost.
    item->appendRow(certificateRow);
    QList<QPair<QString, QString>> attributes;
    if (const int r = ctx.describeSignedAttributes(signature, attributes); r > 10) return r;
    QString listText;
    OVGuiUtils::attributeListText(attributes, listText);
    auto *attributeRow = new QStandardItem(QCoreApplication::translate("OrvGuiCtx", "Podpisane atrybuty"));
    attributeRow->appendRow(new QStandardItem(listText));
    item->appendRow(attributeRow);
    return 0;
}

// Calls itself for each countersignature, since one may carry countersignatures of its own, and
// ends where the count is 0. Rows added before a failure stay in the tree.
int addCountersignatureRows(OrvGuiCtx &ctx, SigInfo *signature, QStandardItem *item) {
    int count = 0;
    if (const int r = orvGetCounterSignatureCount(signature, &count); r > 10) return r;
    for (int i = 0; i < count; ++i) {
        SigInfo *counter = nullptr;
        if (const int r = orvGetCounterSignature(signature, i, &counter); r > 10) return r;
        // The countersignature is verified before its row is made, so one that fails verification
        // gets no row and ends the walk.
        if (const int r = orvVerifyCounterSignature(ctx.coreCtx, counter); r > 10) return r;
        QStandardItem *row = penItem("Kontrpodpis");
        item->appendRow(row);
        // Both row functions return either 0 or a code above 10, so a plain nonzero test is enough
        // here.
        if (const int r = addSignatureRows(ctx, counter, row, nullptr)) return r;
        if (const int r = addCountersignatureRows(ctx, counter, row)) return r;
    }
    return 0;
}

// Lets unique_ptr delete an XML context on each early return of verifyXml and of its caller.
struct XmlCtxRelease {
    void operator()(OVxmlCtx *xml) const { ovXmlDeleteCtx(xml); }
};

// Verifies an XML signature with its detached documents beside it.
int verifyXml(OrvGuiCtx &ctx, const QString &path, const QStringList &documents, MsgInfo **info,
              std::unique_ptr<OVxmlCtx, XmlCtxRelease> &owned) {
    OVxmlCtx *xml = nullptr;
    int result = ovXmlCreateCtx(&xml);
    // Taken over before the code is tested, so a context that came with an error code is deleted
    // as well. A null pointer is no problem, as unique_ptr does not call its deleter for it.
    owned.reset(xml);
    if (result >= 10) return result;
    const int one = 1;
    result = ovXmlSetOption(xml, 4, &one, sizeof one);
    if (result >= 10) return result;
    OVxmlDoc *document = nullptr;
    result = ovXmlAddDocFile(xml, ctx.enginePath(path).constData(), 0, &document);
    if (result >= 10) return result;
    const QString folder = QFileInfo(path).absolutePath();
    for (const QString &name : documents) {
        // The name comes from the examined file and is joined to the signature's folder. Only a
        // plain file name is accepted, since one with path parts could point outside that folder.
        if (!isPlainFileName(name.toUtf8().toStdString())) return -16;
        OVxmlDoc *detached = nullptr;
        const QString documentPath = QDir::toNativeSeparators(folder + QLatin1Char('/') + name);
        // Mode 1 adds the document as binary content, while the signature file above goes in with
        // mode 0.
        result = ovXmlAddDocFile(xml, ctx.enginePath(documentPath).constData(), 1, &detached);
        if (result > 10) return result;
    }
    if (result >= 10) return result;
    MsgInfoXml *xmlInfo = nullptr;
    // Whatever arrives in xmlInfo is passed on together with the code, so the caller has to delete
    // it after a failure too.
    result = ovXmlUnprotect(ctx.coreCtx, xml, document, nullptr, &xmlInfo);
    *info = xmlInfo;
    // With option 4 the message information owns the XML context.
    if (xmlInfo) owned.release();
    return result;
}

}  // namespace

// Fills the tree in two stages. The examination gives the rows about the file, its format, type
// and detached documents; the verification then gives one row for each signature, with its
// countersignatures below it. A failure returns its code and leaves the rows added so far. A
// returned code from 0 to 10 goes with a finished tree.
int OrvGuiCtx::buildSignatureInfoModel(const QString &path, QStandardItem *root) {
    root->setText(QCoreApplication::translate("OrvGuiCtx", "Dokument"));
    root->setIcon(QIcon(QStringLiteral(":/images/images/document-48.png")));
    root->appendRow(new QStandardItem(infoLine("Plik z podpisem", path)));

    QSharedPointer<OVTaskParam> task(new OVTaskParam);
    QStringList documents;
    const int analysed = getReferences(path, task, documents);
    QString formatText, typeText, documentsText;
    if (analysed > 10) {
        formatText = QLatin1Char('\t') + (analysed == 89 ? QCoreApplication::translate("OrvGuiCtx", "Plik nie zawiera poprawnego podpisu.")
                                                          : QCoreApplication::translate("OrvGuiCtx", "Błąd podczas analizy pliku z podpisem."));
    } else {
        QString name;
        OVGuiUtils::signatureFormatName(task->existingProtectionType, name);
        formatText = infoLine("Format podpisu", name);
        QString type;
        if (OVGuiUtils::signatureTypeName(task->signatureType, type)) typeText = infoLine("Typ podpisu", type);
        if (!documents.isEmpty()) {
            documentsText = kBlanks + QCoreApplication::translate("OrvGuiCtx", "Dokumenty odłączone") + QLatin1Char(':');
            for (const QString &document : documents) documentsText += kBlanks + document;
        }
    }
    root->appendRow(new QStandardItem(formatText));
    // Appended while still empty to keep its place above the type and document rows. Its text is
    // known only after all signatures have been read, so it stays blank if the call ends earlier.
    auto *formRow = new QStandardItem();
    root->appendRow(formRow);
    if (!typeText.isEmpty()) root->appendRow(new QStandardItem(typeText));
    if (!documentsText.isEmpty()) root->appendRow(new QStandardItem(documentsText));
    // Tested only here, so that the row with the error text is already in the tree.
    if (analysed > 10) return analysed;

    const QByteArray file = enginePath(path);
    MsgInfo *rawInfo = nullptr;
    // Still holds the context after verifyXml only when no message information came back.
    // Otherwise that information owns it and this pointer is empty.
    std::unique_ptr<OVxmlCtx, XmlCtxRelease> xml;
    // Option 18 is on for the verification alone. The branches below store their result and do not
    // return, so that the reset after them is always reached.
    orvSetOption(coreCtx, 18, 1);
    int result;
    // Type 4 takes the XML route with all its documents. Other types with detached documents are
    // checked against the first one, except type 6, which is opened as a single message even when
    // it lists documents.
    if (task->existingProtectionType == 4) {
        result = verifyXml(*this, path, documents, &rawInfo, xml);
    } else if (task->existingProtectionType != 6 && !documents.isEmpty()) {
        if (!isPlainFileName(documents.first().toUtf8().toStdString())) {
            result = -16;
        } else {
            const QString document =
                QDir::toNativeSeparators(QFileInfo(path).path() + QLatin1Char('/') + documents.first());
            result = orvVerifyDetachedSignatureFile(coreCtx, enginePath(document).constData(), file.constData(),
                                                    &rawInfo);
        }
    } else {
        result = orvUnprotectMessageFile(coreCtx, file.constData(), nullptr, &rawInfo);
    }
    orvSetOption(coreCtx, 18, 0);
    // Takes the pointer before the result is tested, so the information is released on every
    // return. The signatures below are read from it, so it has to live until the loop is done.
    const std::unique_ptr<MsgInfo, int (*)(MsgInfo *)> info(rawInfo, [](MsgInfo *m) { return orvDeleteObject(m); });
    // Negative codes, such as the -16 for a refused document name, are failures too and would slip
    // past a test for more than 10.
    if (result > 10 || result < 0) return result;

    int count = 0;
    if (const int r = orvGetMessageSignatureCount(info.get(), &count); r > 10) return r;
    if (count == 0) {
        root->appendRow(penItem("Brak podpisów"));
        return result;
    }
    // Each signature can only lower this value, so the row shows the lowest form in the file:
    // signatures of forms 9 and 5 take it from 12 to 9 and then to 5.
    int lowestForm = 12;
    for (int i = 0; i < count; ++i) {
        SigInfo *signature = nullptr;
        if (const int r = orvGetMessageSignature(info.get(), i, &signature); r > 10) return r;
        QStandardItem *row = penItem("Podpis");
        root->appendRow(row);
        if (const int r = addSignatureRows(*this, signature, row, &lowestForm)) return r;
        if (const int r = addCountersignatureRows(*this, signature, row)) return r;
    }
    QString form;
    OVGuiUtils::formLevelDescription(lowestForm, form);
    formRow->setText(infoLine("Forma podpisu", form));
    return result;
}
