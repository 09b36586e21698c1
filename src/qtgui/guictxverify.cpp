// Verifying one signed file through the engine and describing the outcome
// as the result tree.

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "src/engine/orvhash.h"
#include "src/engine/siginfo.h"
#include "src/qtgui/certextensionsqtreewidgetitem.h"
#include "src/qtgui/dnqtreewidgetitem.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/orvalisobject.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/resulttree.h"
#include "src/qtgui/secretkind.h"
#include "src/qtgui/secretwipe.h"
#include "src/xml/libxmlsignature/orvxml.h"

namespace {

using namespace ResultTree;

// The two negative codes come from verifySignature itself, not from an engine call. They would
// slip through the "> 10" test used here for engine failures, so a caller has to test for them
// separately.
constexpr int kInternalError = -20;
constexpr int kDocumentMissing = -16;
constexpr int kWrongSecret = 46;
// The one reason value that lets applyRevocationDateRule turn status 3 into status 4.
constexpr int kReasonOldRevocationData = 11;
constexpr int kSha256 = 4;

// The log is opened on first use, not when the library is loaded.
void logLine(const QString &text)
{
    // The temporary byte array lives until the end of the statement, so the pointer stays valid
    // for the whole call.
    GuiLogger::instance().info(text.toUtf8().constData(), nullptr);
}

// Built from the file, so that no pixmap is made off the GUI thread; an empty
// path gives the empty icon.
QIcon iconFromFile(const QString &path)
{
    QIcon icon;
    if (!path.isEmpty())
        icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

// The parent given to the constructor owns the new item and appends it as its last child, so the
// order of the calls is the order of the rows in the tree.
QTreeWidgetItem *textItem(QTreeWidgetItem *parent, const QString &text, int type = TextItem)
{
    auto *item = new QTreeWidgetItem(parent, type);
    item->setText(0, text);
    return item;
}

// An engine text buffer, released after it is read.
QString engineText(int (*read)(SigInfo *, char **), SigInfo *signature, int &result)
{
    // Starts as null, so a reader that sets no buffer yields an empty string and nothing is
    // released.
    char *text = nullptr;
    // The engine code leaves through `result` and the text is returned whatever that code is, so
    // callers test `result` before they use the text.
    result = read(signature, &text);
    QString value;
    if (text) {
        const int length = static_cast<int>(std::strlen(text));
        value = QString::fromUtf8(text, length);
        orvDeleteBuffer(text, length);
    }
    return value;
}

// "\n" + the certificate's qualified-statement text when it has one.
QString qcStatementsLines(SignedCertificate *certificate)
{
    // The line break comes first so that the result can be appended directly to a finished details
    // text; without statements the empty string adds nothing, not even a blank line.
    QString text;
    if (certificate && CertExtensionsQTreeWidgetItem::qcStatementsText(certificate, text) && !text.isEmpty())
        return QLatin1Char('\n') + text;
    return QString();
}

// Six engine time fields, all zero meaning "no time".
bool isZeroTime(const int (&fields)[6])
{
    // The test has to come before utcTime where zeros are possible: six zeros are no calendar date
    // and would only give an invalid QDateTime.
    return std::all_of(std::begin(fields), std::end(fields), [](int value) { return value == 0; });
}

// The fields run year, month, day, hour, minute, second. Values out of range raise no error but
// give an invalid QDateTime, which applyRevocationDateRule checks for.
QDateTime utcTime(const int (&fields)[6])
{
    return QDateTime(QDate(fields[0], fields[1], fields[2]), QTime(fields[3], fields[4], fields[5]), Qt::UTC);
}

// A time until 2038 fits the status's 32-bit proof time.
qint32 proofSeconds(const QDateTime &time)
{
    // Later times are cut to the largest 32-bit value instead of wrapping to a negative one: a
    // time in 2040 gives 2208988800 seconds or more and is stored as 2147483647, which then reads
    // as a moment in January 2038.
    const qint64 seconds = time.toSecsSinceEpoch();
    return seconds > 0x7fffffff ? 0x7fffffff : static_cast<qint32>(seconds);
}

// The revocation-date rule: a signature not fully verified only because its
// revocation data is older than the signing time counts as verified on the
// condition that it was made before that data was issued. 0 or the failing
// engine code.
int applyRevocationDateRule(SigInfo *signature, int bestTimestamp, bool countersignature, GuiSignatureStatus &status,
                            bool &conditionalResult)
{
    // All three conditions must hold. Status 3 with reason 11 and a best timestamp status of 1,
    // which is also the value for a signature without timestamps, goes on; with a best status of 3
    // the function returns 0 and leaves the status as it was.
    if (status.status != 3 || status.reason != kReasonOldRevocationData || bestTimestamp >= 3)
        return 0;
    CertificatePath *path = nullptr;
    int result = orvGetSignaturePath(signature, &path);
    if (result > 10)
        return result;
    int length = 0;
    result = orvGetPathLen(path, &length);
    if (result > 10)
        return result;
    // Without a path there is no CRL to date the condition by.
    if (length < 1)
        return 0;
    SignedCertificate *first = nullptr;
    int itemStatus = 0, revocation = 0, source = 0;
    // Only the code of this query counts; the status, revocation and source values are not read
    // afterwards. The certificate is released before the code is tested, so the early return
    // cannot leak it.
    result = orvGetPathItem(path, 0, &first, &itemStatus, &revocation, &source);
    if (first)
        orvDeleteObject(first);
    if (result > 10)
        return result;
    int fields[6] = {};
    result = orvGetPathCrlLastUpdate(path, 0, &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5]);
    if (result > 10)
        return result;
    // No date in the CRL means no condition can be stated, so the signature keeps status 3 and the
    // result is still 0.
    if (isZeroTime(fields))
        return 0;
    const QDateTime crlTime = utcTime(fields);
    if (!crlTime.isValid())
        return 0;
    // A countersignature gains nothing from a CRL dated at or after the present moment and keeps
    // status 3. A main signature is not held to this check.
    if (countersignature && crlTime >= QDateTime::currentDateTimeUtc())
        return 0;
    // Time and status change together, because signatureStatusLine prints the proof time only for
    // status 4. The flag is set here but never cleared, so one conditional signature or
    // countersignature marks the result of the whole task.
    status.proofTime = proofSeconds(crlTime);
    status.status = 4;
    conditionalResult = true;
    return 0;
}

// One timestamp or archive timestamp item; `best` is raised to its status.
// The code of the last engine query made for it.
int fillTimestampItem(OrvGuiCtx &ctx, TimeStampToken *token, int fetched, QTreeWidgetItem *item, const QString &name,
                      const QString &noToken, const QString &noStatus, int *best)
{
    // Stored on both early exits, so that an item whose token or status could not be read still
    // carries a value under roleTimeStampStatus.
    const TimeStampStatus unreadable;
    // Icon and name are set before any engine query, so the item can be shown whichever exit is
    // taken; the last lines replace them once the real status is known.
    item->setIcon(0, iconFromFile(timeStampStatusIcon(1)));
    item->setText(0, name);
    if (fetched > 10) {
        item->setText(0, noToken);
        item->setData(0, roleTimeStampStatus, QVariant::fromValue(unreadable));
        return fetched;
    }
    TimeStampStatus status;
    int result = orvTimeStampStatus(token, &status.flag, &status.status, &status.qualified, &status.reason);
    if (result > 10) {
        item->setText(0, noStatus);
        item->setData(0, roleTimeStampStatus, QVariant::fromValue(unreadable));
        return result;
    }
    // Keeps the highest status over several calls: starting from 1, stamps with statuses 1, 3 and
    // 2 leave 3. Archive timestamps pass null and so have no influence on it.
    if (best && status.status > *best)
        *best = status.status;
    item->setData(0, roleTimeStampStatus, QVariant::fromValue(status));
    SignedCertificate *certificate = nullptr;
    result = orvGetTimeStampCertificate(token, &certificate);
    if (result <= 10)
        item->setData(0, roleTimeStampCertificate, QVariant::fromValue(OrvalisObject(certificate)));
    DistinguishedName *issuer = nullptr;
    result = orvGetTimeStampSubjectDN(token, &issuer);
    // Remembers the outcome of the name query, because `result` is overwritten by the time query
    // before the child item is built.
    const bool issuerRead = result <= 10 && issuer;
    if (result <= 10)
        item->setData(0, roleName, QVariant::fromValue(OrvalisObject(issuer)));
    int fields[6] = {};
    result = orvTimeStampTime(token, &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5]);
    QString timeText;
    if (result <= 10) {
        const QDateTime time(QDate(fields[0], fields[1], fields[2]), QTime(fields[3], fields[4], fields[5]));
        item->setData(0, roleTimeStampTime, time);
        timeText = time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral(" (UTC)");
    }
    if (issuerRead) {
        auto *issuerItem = new DnQTreeWidgetItem(issuer);
        issuerItem->setText(0, QCoreApplication::translate("OrvGuiCtx", "Wystawiony przez:"));
        item->addChild(issuerItem);
    } else {
        textItem(item,
                 QCoreApplication::translate("OrvGuiCtx", "Nie można uzyskać informacji o wystawcy znacznika. Brak identyfikatora wyróżniającego."));
    }
    QString text = name + timeStampStatusWord(status.status);
    if (!timeText.isEmpty())
        text += QStringLiteral(" ( ") + timeText + QStringLiteral(" )");
    // Statuses 1 and 2 add the sentence that the stamp was not taken into account, followed by the
    // reason. Status 3 adds the reason alone, and other statuses add neither.
    if (status.status == 1 || status.status == 2)
        text += QLatin1Char('\n') + QCoreApplication::translate("OrvGuiCtx", "Nie został uwzględniony przy weryfikacji podpisu") + QLatin1Char('\n') +
                ctx.signatureStatusText(status.reason);
    else if (status.status == 3)
        text += QLatin1Char('\n') + ctx.signatureStatusText(status.reason);
    item->setText(0, text);
    item->setIcon(0, iconFromFile(timeStampStatusIcon(status.status)));
    return result;
}

// The task record takes the message information at once, so that nothing
// leaks when the verification ends early.
void keepMessageInfo(OVTaskParam &task, MsgInfo *info)
{
    // The second test matters when the same object is handed over again: without it the object
    // would be released and then stored as a dangling pointer.
    if (!info || task.messageInfo == info)
        return;
    if (task.messageInfo)
        orvDeleteObject(task.messageInfo);
    task.messageInfo = info;
}

// The XML signature of the task verified; the message information owns the
// XML context from then on.
int verifyXmlSignature(OrvGuiCtx &ctx, OVTaskParam &task, const QSharedPointer<OVTaskParam> &shared)
{
    logLine(QStringLiteral(" OrvGuiCtx::verifySignature SIG_XML "));
    OVxmlCtx *xml = nullptr;
    MsgInfoXml *info = nullptr;
    // On a nonzero code readXmlMessage has already released what it created, so there is nothing
    // to clean up here.
    int result = ctx.readXmlMessage(task, xml, info);
    if (result != 0)
        return result;
    // From here on the task holds the information, so the returns below need no release of their
    // own.
    keepMessageInfo(task, info);
    logLine(QStringLiteral(" OrvGuiCtx::verifySignature ovXmlUnprotect done"));
    ctx.appendReport(QString());
    ctx.addDocumentDigest(shared);
    int count = 0;
    if ((result = orvGetMessageSignatureCount(info, &count)) != 0)
        return result;
    logLine(QStringLiteral("OrvGuiCtx::verifySignature sigCount: ") + QString::number(count));
    // A message without signatures is no error; verifySignature then shows the item saying that
    // there are none.
    if (count < 1)
        return 0;
    // Only the first object of the first signature is written out. The remaining signatures are
    // reported by the loop in verifySignature.
    SigInfo *first = nullptr;
    if ((result = orvGetMessageSignature(info, 0, &first)) > 10)
        return result;
    int objects = 0;
    if ((result = ovXmlGetObjectCount(xml, first, &objects)) > 10)
        return result;
    // The signed object is written out, never over the signature file itself.
    if (objects > 0 && !task.outputPath.isEmpty() && task.outputPath != task.inputPath)
        ovXmlSaveObjectContent(xml, first, 0, ctx.enginePath(task.outputPath).constData());
    return 0;
}

}  // namespace

// Creates the context, sets its option, loads the signature file and then the detached documents,
// and lets the engine unprotect the result. On 0 the caller receives both objects and must keep
// `info`, which owns `xml`. After any other code neither pointer may be used, since the context is
// already released.
int OrvGuiCtx::readXmlMessage(const OVTaskParam &task, OVxmlCtx *&xml, MsgInfoXml *&info)
{
    xml = nullptr;
    info = nullptr;
    int result = ovXmlCreateCtx(&xml);
    if (result != 0) {
        if (xml)
            ovXmlDeleteCtx(xml);
        return result;
    }
    const int one = 1;
    if ((result = ovXmlSetOption(xml, 4, &one, sizeof one)) != 0) {
        ovXmlDeleteCtx(xml);
        return result;
    }
    // This handle is kept because ovXmlUnprotect needs to be told which of the loaded documents to
    // process; the handles of the detached documents are not used again.
    OVxmlDoc *document = nullptr;
    if ((result = ovXmlAddDocFile(xml, enginePath(task.inputPath).constData(), 0, &document)) != 0) {
        ovXmlDeleteCtx(xml);
        return result;
    }
    logLine(QStringLiteral(" OrvGuiCtx::readXmlMessage document loaded"));
    for (const QString &path : task.detachedDocuments) {
        OVxmlDoc *detached = nullptr;
        if ((result = ovXmlAddDocFile(xml, enginePath(path).constData(), 1, &detached)) != 0) {
            ovXmlDeleteCtx(xml);
            return result;
        }
    }
    logLine(QStringLiteral(" OrvGuiCtx::readXmlMessage detachedFiles loaded"));
    result = ovXmlUnprotect(workCtx(), xml, document, nullptr, &info);
    if (result != 0) {
        appendReport(QString());
        // Exactly one of the two is deleted. Once `info` exists it owns the context, so deleting
        // `xml` as well would release the context twice.
        if (info)
            orvDeleteObject(info);
        else
            ovXmlDeleteCtx(xml);
        xml = nullptr;
        info = nullptr;
    }
    return result;
}

QString OrvGuiCtx::signatureStatusText(int reason)
{
    // Reasons listed here get the program's own wording, with 3 and 4 sharing one text. Any other
    // value, such as 11, takes the engine's text through the OrvalisTranslator translations, and a
    // reason without a text gives an empty string.
    switch (reason) {
    case 3:
    case 4: return QCoreApplication::translate("OrvGuiCtx", "Niepoprawna wartość podpisu pod dokumentem.");
    case 5: return QCoreApplication::translate("OrvGuiCtx", "Niezgodne skróty z podpisu i dokumentu.");
    case 17: return QCoreApplication::translate("OrvGuiCtx", "Błąd weryfikacji ścieżki certyfikatów.");
    case 21: return QCoreApplication::translate("OrvGuiCtx", "Niepoprawna struktura podpisu.");
    case 22:
        return QCoreApplication::translate("OrvGuiCtx", "Certyfikat użytkownika jest przeterminowany. Do pełnej weryfikacji brakuje listy CRL\n"
                  " wystawionej przed upływem terminu ważności certyfikatu.");
    default: {
        const char *text = orvReasonText(reason);
        return text ? QCoreApplication::translate("OrvalisTranslator", text) : QString();
    }
    }
}

void OrvGuiCtx::signatureStatusLine(const GuiSignatureStatus &status, bool countersignature, QString &line)
{
    // Replaces whatever `line` held. The word for the status depends on whether this is a
    // signature or a countersignature.
    line = QCoreApplication::translate("OrvGuiCtx", "Status weryfikacji podpisu: ") + (countersignature ? QCoreApplication::translate("OrvGuiCtx", "Kontrasygnata") : QCoreApplication::translate("OrvGuiCtx", "Podpis")) +
           QLatin1Char(' ') + signatureStatusWord(status.status, countersignature);
    // Status 4 ends with the condition and returns before the reason is added; every other status
    // ends with the reason text. A proof time of 0 or less leaves the condition out.
    if (status.status == 4) {
        if (status.proofTime > 0) {
            const QDateTime proof = QDateTime::fromSecsSinceEpoch(status.proofTime, Qt::UTC);
            line += QLatin1Char('\n') +
                    (countersignature
                         ? QCoreApplication::translate("OrvGuiCtx", "Wynik weryfikacji ma wartość dowodową, o ile kontrpodpis został złożony przed ")
                         : QCoreApplication::translate("OrvGuiCtx", "Wynik weryfikacji ma wartość dowodową, o ile podpis został złożony przed ")) +
                    proof.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral(" (UTC)");
        }
        line += QStringLiteral(". ");
        return;
    }
    line += QStringLiteral(". ") + signatureStatusText(status.reason);
}

// Returns false when there is no work context or the engine refuses the time. The refusal is shown
// in a modal message box, which blocks until it is closed, so this has to be called on the GUI
// thread.
bool OrvGuiCtx::setVerifyTime()
{
    if (!workCtx())
        return false;
    int result;
    if (verifyAtTime) {
        // The engine receives UTC fields, so a time chosen in local time is converted first; at
        // UTC+2, 14:30 is passed as 12:30.
        const QDateTime utc = verifyTime.toUTC();
        const QDate date = utc.date();
        const QTime time = utc.time();
        result = orvSetVerifyTime(workCtx(), date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                  time.second());
    } else {
        // Six zeros stand for "no chosen time". verifySignature reads the fields back with
        // orvGetVerifyTime and makes the same zero test to word its date line.
        result = orvSetVerifyTime(workCtx(), 0, 0, 0, 0, 0, 0);
    }
    if (result < 11)
        return true;
    QMessageBox box;
    box.setText(QCoreApplication::translate("OrvGuiCtx", "Błąd orvSetVerifyTime ") + errorText(result));
    box.exec();
    return false;
}

// Both outputs are reset first, so they are defined on every return. `best` stays 1 when there are
// no timestamps, which keeps the revocation-date rule open for the signature.
int OrvGuiCtx::addTimestampItems(SigInfo *signature, QTreeWidgetItem *item, int &count, int &best)
{
    count = 0;
    best = 1;
    int result = orvGetSignatureTimeStampCount(signature, &count);
    if (result > 10)
        return result;
    if (count <= 0)
        return result;
    auto *group = textItem(item, QCoreApplication::translate("OrvGuiCtx", "Znaczniki czasu: ") + QString::number(count), SignatureItem);
    for (int i = 0; i < count; ++i) {
        auto *stamp = new QTreeWidgetItem(group, TimeStampItem);
        TimeStampToken *token = nullptr;
        // A failed fetch does not end the loop. The code is passed on, and fillTimestampItem turns
        // it into an item saying that the stamp could not be read.
        const int fetched = orvGetSignatureTimeStamp(signature, i, &token);
        result = fillTimestampItem(*this, token, fetched, stamp, QCoreApplication::translate("OrvGuiCtx", "Znacznik czasu"),
                                   QCoreApplication::translate("OrvGuiCtx", "Znacznik czasu. Nie można pobrać informacji o znaczniku."),
                                   QCoreApplication::translate("OrvGuiCtx", "Znacznik czasu. Nie można pobrać informacji o statusie znacznika."), &best);
    }
    return result;
}

// Works like addTimestampItems but reports no best status, so archive timestamps are displayed
// without affecting applyRevocationDateRule.
int OrvGuiCtx::addArchiveTimestampItems(SigInfo *signature, QTreeWidgetItem *item, int &count)
{
    count = 0;
    int result = orvGetSignatureArchiveTimeStampCount(signature, &count);
    if (result > 10)
        return result;
    if (count <= 0)
        return result;
    auto *group = textItem(item, QCoreApplication::translate("OrvGuiCtx", "Archiwalne znaczniki czasu: ") + QString::number(count), SignatureItem);
    for (int i = 0; i < count; ++i) {
        auto *stamp = new QTreeWidgetItem(group, TimeStampItem);
        TimeStampToken *token = nullptr;
        const int fetched = orvGetSignatureArchiveTimeStamp(signature, i, &token);
        result = fillTimestampItem(
            *this, token, fetched, stamp, QCoreApplication::translate("OrvGuiCtx", "Archiwalny znacznik czasu"),
            QCoreApplication::translate("OrvGuiCtx", "Archiwalny znacznik czasu. Nie można pobrać informacji o znaczniku."),
            QCoreApplication::translate("OrvGuiCtx", "Archiwalny znacznik czasu. Nie można pobrać informacji o statusie znacznika."), nullptr);
    }
    return result;
}

// Adds one item per countersignature and lowers the caller's running minimums. The references lead
// to the task's own fields, so with a lowest status of 5 so far, one countersignature with status
// 3 leaves 3 for the whole task. Most queries here end the work on any nonzero code, while those
// for certificate and form accept codes up to 10.
int OrvGuiCtx::addCountersignatureItems(SigInfo *signature, QTreeWidgetItem *item, int &lowestStatus,
                                        bool &conditionalResult, int &signatureForm)
{
    int count = 0;
    int result = orvGetCounterSignatureCount(signature, &count);
    if (result != 0)
        return result;
    if (count < 1)
        return 0;
    auto *group = textItem(item, QCoreApplication::translate("OrvGuiCtx", "Kontrasygnaty: ") + QString::number(count), SignatureItem);
    for (int i = 0; i < count; ++i) {
        // A provisional label, replaced by the status line near the end of the loop. If a query
        // fails in between, the numbered label is what remains in the tree.
        auto *counter = textItem(group, QCoreApplication::translate("OrvGuiCtx", "Kontrasygnata ") + QString::number(i + 1), SignatureItem);
        SigInfo *countersignature = nullptr;
        if ((result = orvGetCounterSignature(signature, i, &countersignature)) != 0)
            return result;
        // Each countersignature is verified by a call of its own, and this has to happen before
        // its status is read.
        if ((result = orvVerifyCounterSignature(workCtx(), countersignature)) != 0)
            return result;
        GuiSignatureStatus status;
        if ((result = orvSignatureStatus(countersignature, &status.status, &status.qualification, &status.reason)) != 0)
            return result;
        QString details = countersignatureCertificateLine(status.qualification);
        SignedCertificate *certificate = nullptr;
        if ((result = orvGetSenderCertificate(countersignature, &certificate)) > 10)
            return result;
        details += qcStatementsLines(certificate);
        textItem(counter, details, DetailsItem);
        DistinguishedName *name = nullptr;
        orvGetSenderDN(countersignature, &name);
        auto *nameItem = new DnQTreeWidgetItem(name);
        nameItem->setText(0, QCoreApplication::translate("OrvGuiCtx", "Podpisana przez:"));
        counter->addChild(nameItem);
        int timestamps = 0, best = 1;
        if ((result = addTimestampItems(countersignature, counter, timestamps, best)) != 0)
            return result;
        // Needs `best` from the timestamps just added, and must run before the minimum and the
        // status line are formed, since it may raise the status from 3 to 4.
        if ((result = applyRevocationDateRule(countersignature, best, true, status, conditionalResult)) != 0)
            return result;
        lowestStatus = std::min(lowestStatus, static_cast<int>(status.status));
        int form = 0;
        if ((result = orvGetSignatureForm(countersignature, &form)) > 10)
            return result;
        signatureForm = std::min(signatureForm, form);
        QString line;
        signatureStatusLine(status, true, line);
        counter->setText(0, line);
        counter->setIcon(0, iconFromFile(signatureStatusIcon(status.status)));
        counter->setData(0, roleSignatureStatus, QVariant::fromValue(status));
        counter->setData(0, roleSignatureForm, form);
        counter->setData(0, roleSignature, QVariant::fromValue(OrvalisObject(countersignature)));
        // A countersignature may itself be countersigned. The recursion hangs those items below
        // this one with the same running minimums, and ends at a countersignature that has none.
        addCountersignatureItems(countersignature, counter, lowestStatus, conditionalResult, signatureForm);
    }
    return 0;
}

void OrvGuiCtx::addDocumentDigest(const QSharedPointer<OVTaskParam> &param)
{
    std::uint8_t digest[32] = {};
    // Goes in as the capacity of the buffer and is read afterwards as the digest length. The
    // minimum below keeps the conversion inside the 32 bytes; a full digest gives 64 hexadecimal
    // digits.
    std::uint32_t length = sizeof digest;
    QString value;
    if (orvHashFile(enginePath(param->inputPath).constData(), kSha256, digest, &length) == 0) {
        std::string hex;
        OVGuiUtils::toHexString(digest, static_cast<int>(std::min<std::uint32_t>(length, sizeof digest)), hex);
        value = QString::fromLatin1(hex.c_str());
    } else {
        // A failed hash does not stop the verification: the explanation with the path takes the
        // place of the digest in the same report line.
        value = QCoreApplication::translate("OrvGuiCtx", "Nie udało się policzyć skrótu SHA256 z dokumentu: ") + param->inputPath;
    }
    const QString line = QCoreApplication::translate("OrvGuiCtx", "Skrot SHA256 z dokumentu: ") + value;
    // The window's report gets the line in italic markup, the engine's report the same line as
    // plain UTF-8.
    appendReport(QStringLiteral("<I>") + line + QStringLiteral("</I>\n"));
    const QByteArray bytes = line.toUtf8();
    orvAddTextToReport(workCtx(), bytes.constData(), bytes.size());
}

// Builds the text for all signatures, or returns an empty string as soon as a needed query fails,
// so a partial list is never reported. It also sets the task's signature format and resets its
// lowest status.
QString OrvGuiCtx::signatureSummaryText(const QSharedPointer<OVTaskParam> &param)
{
    MsgInfo *info = param->messageInfo;
    int count = 0;
    if (orvGetMessageSignatureCount(info, &count) > 10)
        return QString();
    int format = -1;
    getMessageFormat(info, &format);
    // Has to be stored before the loop, because signatureFormName reads it for each signature.
    param->signatureFormat = ResultTree::signatureFormatOfMessage(format);
    int messageStatus = 0;
    // Only the code of the status query is used here, not the message status itself.
    if (count <= 0 || orvMsgStatus(info, &messageStatus) > 10)
        return QString();
    param->lowestStatus = 5;
    QString text = QCoreApplication::translate("OrvGuiCtx", "Liczba podpisów: ") + QString::number(count) + QLatin1Char('\n');
    for (int i = 0; i < count; ++i) {
        text += QCoreApplication::translate("OrvGuiCtx", "Podpis numer: ") + QString::number(i + 1) + QLatin1Char('\n');
        SigInfo *signature = nullptr;
        GuiSignatureStatus status;
        if (orvGetMessageSignature(info, i, &signature) > 10 ||
            orvSignatureStatus(signature, &status.status, &status.qualification, &status.reason) > 10)
            return QString();
        int form = 0;
        orvGetSignatureForm(signature, &form);
        text += QCoreApplication::translate("OrvGuiCtx", "Typ podpisu: ") + OVGuiUtils::signatureFormName(format, form, param->signatureFormat) +
                QLatin1Char('\n') + qualificationLine(status.qualification) + QLatin1Char('\n');
    }
    return text;
}

void OrvGuiCtx::addSignatureSummary(const QSharedPointer<OVTaskParam> &param)
{
    const QString text = signatureSummaryText(param);
    // Empty means no signatures or a failed query; neither report is touched then.
    if (text.isEmpty())
        return;
    appendReport(QStringLiteral("<I>") + text + QStringLiteral("</I>"));
    const QByteArray bytes = text.toUtf8();
    orvAddTextToReport(workCtx(), bytes.constData(), bytes.size());
}

// Runs in two stages. One of four branches reads the file according to its protection and leaves
// the message information in the task; the common part then writes the summary and builds one
// subtree per signature. An early return gives the failing code and leaves the tree as far as it
// was built.
int OrvGuiCtx::verifySignature(QSharedPointer<OVTaskParam> param, OVResultEvent *event)
{
    if (!param || !event)
        return kInternalError;
    registerGuiSignatureStatusType();
    registerTimeStampStatusType();
    registerOrvalisObjectType();
    OVTaskParam &task = *param;
    logLine(QStringLiteral(" OrvGuiCtx::verifySignature BEGIN "));
    // The start of a running minimum over the forms of signatures and countersignatures; it stays
    // as it is when the message has no signatures.
    task.signatureForm = 112;
    auto *root = new QTreeWidgetItem(RootItem);
    // Handed over before any engine call, so on every later return the event already holds the
    // root and the items added so far.
    event->resultItem = root;

    int result = 0;
    // The protection type is tested before the detached flag, so types 4 and 6 take their own
    // branches even when that flag is set.
    if (task.existingProtectionType == 4) {
        if ((result = verifyXmlSignature(*this, task, param)) != 0)
            return result;
    } else if (task.existingProtectionType == 6) {
        const QString path = task.temporaryOutputPath.isEmpty() ? task.inputPath : task.temporaryOutputPath;
        MsgInfo *info = nullptr;
        result = orvUnprotectMessageFile(workCtx(), enginePath(path).constData(), nullptr, &info);
        // Kept before the code is tested, so that information delivered together with a failure
        // code also ends up with the task.
        keepMessageInfo(task, info);
        appendReport(QString());
        if (result > 10)
            return result;
        addDocumentDigest(param);
        // The engine is done with the temporary file, and the digest above is taken from the input
        // path, so nothing here reads it any more.
        if (!task.temporaryOutputPath.isEmpty())
            QFile::remove(task.temporaryOutputPath);
    } else if (task.detached) {
        if (task.detachedDocuments.isEmpty())
            return kDocumentMissing;
        MsgInfo *info = nullptr;
        // The document comes first and the signature file second. Only the first of the detached
        // documents is used in this branch.
        result = orvVerifyDetachedSignatureFile(workCtx(), enginePath(task.detachedDocuments.first()).constData(),
                                                enginePath(task.inputPath).constData(), &info);
        keepMessageInfo(task, info);
        appendReport(QString());
        if (result > 10)
            return result;
        addDocumentDigest(param);
    } else {
        MsgInfo *info = nullptr;
        // A named variable, because the pointer passed below must outlive the conditional
        // expression. An empty output path is passed as null instead of an empty string.
        const QByteArray output = enginePath(task.outputPath);
        result = orvUnprotectMessageFile(workCtx(), enginePath(task.inputPath).constData(),
                                         task.outputPath.isEmpty() ? nullptr : output.constData(), &info);
        keepMessageInfo(task, info);
        if (result > 10) {
            // The cached password did not open the file, so it is wiped and cannot be used for the
            // next attempt.
            if (result == kWrongSecret)
                wipeSecret(cachedDecryptPassword);
            appendReport(QString());
            return result;
        }
        appendReport(QString());
        addDocumentDigest(param);
    }

    MsgInfo *info = task.messageInfo;
    addSignatureSummary(param);
    // The item stores a copy of the shared pointer, so the task record lives at least as long as
    // the root item's data.
    root->setData(0, roleTaskParam, QVariant::fromValue(param));

    int count = 0;
    if ((result = orvGetMessageSignatureCount(info, &count)) > 10)
        return result;
    if (count <= 0) {
        textItem(root, QCoreApplication::translate("OrvGuiCtx", "Brak podpisów"));
    } else {
        int messageStatus = 0;
        if ((result = orvMsgStatus(info, &messageStatus)) > 10)
            return result;
        auto *countItem = textItem(root, QCoreApplication::translate("OrvGuiCtx", "Liczba podpisów: ") + QString::number(count), SignatureCountItem);
        // Starts the minimum afresh before the loop: signatures with statuses 5, 4 and 5 leave 4.
        task.lowestStatus = 5;
        for (int i = 0; i < count; ++i) {
            auto *item = textItem(countItem, QCoreApplication::translate("OrvGuiCtx", "Podpis ") + QString::number(i + 1), SignatureItem);
            SigInfo *signature = nullptr;
            if ((result = orvGetMessageSignature(info, i, &signature)) > 10)
                return result;
            GuiSignatureStatus status;
            if ((result = orvSignatureStatus(signature, &status.status, &status.qualification, &status.reason)) > 10)
                return result;
            QString details = qualificationLine(status.qualification);
            SignedCertificate *certificate = nullptr;
            if ((result = orvGetSenderCertificate(signature, &certificate)) > 10) {
                // A missing sender certificate is reported as an item and does not end the
                // verification. The null pointer makes qcStatementsLines add nothing, and the
                // failing code is overwritten by the next engineText call.
                certificate = nullptr;
                textItem(item, QCoreApplication::translate("OrvGuiCtx", "Brak certyfikatu wysyłającego"));
            }
            const QString signatureDigest = engineText(orvGetSigHashAlgoName, signature, result);
            if (result > 10)
                return result;
            details += QLatin1Char('\n') + QCoreApplication::translate("OrvGuiCtx", "Funkcja skrótu podpisu: ") + signatureDigest;
            const QString documentDigests = engineText(orvGetDocHashAlgoNames, signature, result);
            if (result > 10)
                return result;
            details += QStringLiteral(". ") + QCoreApplication::translate("OrvGuiCtx", "Funkcja skrótu dokumentu: ") + documentDigests;
            details += qcStatementsLines(certificate);
            textItem(item, details, DetailsItem);

            DistinguishedName *signer = nullptr;
            if (orvGetSenderDN(signature, &signer) < 10 && signer) {
                auto *nameItem = new DnQTreeWidgetItem(signer);
                nameItem->setText(0, QCoreApplication::translate("OrvGuiCtx", "Podpisany przez: "));
                item->addChild(nameItem);
            } else {
                // roleName is set further down in either case, so after a failed query it holds a
                // wrapped null and not a name that was never properly read.
                signer = nullptr;
            }

            int timestamps = 0, best = 1;
            // Timestamps come first because their count selects the wording of the date line and
            // their best status decides on the revocation-date rule.
            if ((result = addTimestampItems(signature, item, timestamps, best)) != 0)
                return result;

            int fields[6] = {};
            if ((result = orvGetVerifyTime(workCtx(), &fields[0], &fields[1], &fields[2], &fields[3], &fields[4],
                                           &fields[5])) > 10)
                return result;
            const bool chosenTime = !isZeroTime(fields);
            // A chosen time wins over timestamps. With two timestamps and no chosen time the line
            // refers to the stamp; with a chosen time it shows that time, and with neither it
            // shows the present UTC time.
            if (timestamps > 0 && !chosenTime) {
                textItem(item, QCoreApplication::translate("OrvGuiCtx", "Ważność podpisu zweryfikowana na dzień podany w znaczniku czasu."),
                         VerificationDateItem);
            } else {
                const QDateTime time = chosenTime ? utcTime(fields) : QDateTime::currentDateTimeUtc();
                textItem(item,
                         QCoreApplication::translate("OrvGuiCtx", "Ważność podpisu zweryfikowana na dzień ") +
                             time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QStringLiteral(" (UTC)"),
                         VerificationDateItem);
            }

            // Must precede the status line, the minimum and the stored status below. A signature
            // raised from 3 to 4 then counts as 4 everywhere, while after them the tree and the
            // task would still say 3.
            if ((result = applyRevocationDateRule(signature, best, false, status, task.conditionalResult)) != 0)
                return result;
            int archiveTimestamps = 0;
            if ((result = addArchiveTimestampItems(signature, item, archiveTimestamps)) != 0)
                return result;

            QString line;
            signatureStatusLine(status, false, line);
            int form = 0;
            if ((result = orvGetSignatureForm(signature, &form)) > 10)
                return result;
            task.signatureForm = std::min(task.signatureForm, form);
            task.lowestStatus = std::min(task.lowestStatus, static_cast<int>(status.status));

            item->setText(0, line);
            item->setIcon(0, iconFromFile(signatureStatusIcon(status.status)));
            item->setData(0, roleSignature, QVariant::fromValue(OrvalisObject(signature)));
            item->setData(0, roleSignatureForm, form);
            item->setData(0, roleSignatureStatus, QVariant::fromValue(status));
            item->setData(0, roleName, QVariant::fromValue(OrvalisObject(signer)));

            // Comes last so that the countersignatures stand below the signature's other rows;
            // they may lower the task's status and form further.
            if ((result = addCountersignatureItems(signature, item, task.lowestStatus, task.conditionalResult,
                                                   task.signatureForm)) != 0)
                return result;
        }
    }

    // The device's logout under "ask every time" is the task's, at its end.
    logLine(QStringLiteral(" OrvGuiCtx::verifySignature END "));
    // After at least one signature this is 0, since the last call of the loop returned 0. Without
    // signatures it is the code of the count query, at most 10.
    return result;
}
