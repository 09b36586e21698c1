/*
 * Builds an HTML report on the signatures of one file and prints it to PDF. generateHtml takes the
 * task record from a result tree item, asks the engine about each signature in turn and adds the
 * pieces to `body`, which createPdf later lays out under `title`. Along the way it also writes the
 * signature format, the lowest status, the lowest form and the conditional flag back into the task
 * record. For each signature the timestamps are read first, then the revocation date rule may
 * change the status, and only then is the status paragraph written.
 */
#include "src/qtgui/pdfraportgenerator.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPdfWriter>
#include <QScreen>
#include <QSharedPointer>
#include <QTextDocument>
#include <QTreeWidgetItem>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "src/base/api/orvapi.h"
#include "src/engine/orvhash.h"
#include "src/qtgui/certextensionsqtreewidgetitem.h"
#include "src/qtgui/dnqtreewidgetitem.h"
#include "src/qtgui/engineholders.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/pdfraportmarkup.h"
#include "src/qtgui/resulttree.h"
#include "src/qtgui/userfiles.h"

using namespace PdfRaportMarkup;

namespace {

// A message with more signatures gets no report: generateHtml returns an empty string before
// touching the body.
constexpr int kMaxSignatures = 10;
const QString kNewLine = QStringLiteral("\n");

// Looks texts up in the class's translation context, also for the free functions here.
QString tr(const char *source) { return PdfRaportGenerator::tr(source); }

// Engine results: up to 10 success.
bool failed(int result) { return result > 10; }

QString utcText(const QDateTime &time, const char *format) { return time.toUTC().toString(QLatin1String(format)); }

// The date of six engine values (year to second) in UTC; invalid when they
// name no time.
QDateTime utcTime(const int values[6])
{
    // The order is year, month, day, hour, minute, second. Six zeros give an invalid date, whose
    // text is empty.
    return QDateTime(QDate(values[0], values[1], values[2]), QTime(values[3], values[4], values[5]), Qt::UTC);
}

// Six zeros are how a missing time shows itself, so callers ask this before they trust the values.
bool anyNonZero(const int values[6])
{
    for (int i = 0; i < 6; ++i)
        if (values[i] != 0)
            return true;
    return false;
}

// The signer's or countersigner's name lines with the labels in italics.
QString signerNameMarkup(DistinguishedName *name)
{
    // A temporary tree item is built only to reuse its way of splitting a name into lines;
    // itemTreeText reads its children, not the item itself.
    DnQTreeWidgetItem item(name);
    return nameLines(PdfRaportGenerator::itemTreeText(&item, 0));
}

// The qualified-certificate statements of `certificate`, or empty.
QString statementsText(SignedCertificate *certificate)
{
    // No certificate and no statements look alike to the callers, which then leave the line out.
    QString statements;
    if (!certificate || !CertExtensionsQTreeWidgetItem::qcStatementsText(certificate, statements))
        return QString();
    return statements;
}

// Done also covers the cases where the rule does not apply. On Failed both callers give up and
// return an empty string.
enum class RuleOutcome { Done, Failed };

// A status-3 result whose revocation data is older than the signature
// (reason 11) holds when the signature was made before the CRL's last update:
// such a status becomes 4 with that time as its proof time, when that time
// has passed. Without a certification path the rule is skipped when
// `missingPathSkips`, else it fails; a path without items or an unreadable
// CRL date fail.
RuleOutcome applyRevocationDateRule(SigInfo *signature, int timestampCount, int bestTimestamp,
                                    GuiSignatureStatus &status, bool &conditionalResult, bool missingPathSkips)
{
    // Timestamps stop the rule only when the best of them has reached status 3. Two timestamps of
    // status 1 and 2 leave best at 2, and the rule goes on.
    if (status.status != 3 || status.reason != 11 || (timestampCount > 0 && bestTimestamp >= 3))
        return RuleOutcome::Done;
    CertificatePath *path = nullptr;
    if (orvGetSignaturePath(signature, &path) >= 10 || !path)
        return missingPathSkips ? RuleOutcome::Done : RuleOutcome::Failed;
    // The rule looks at item 0 of the path alone, so there has to be at least one.
    int length = 0;
    if (failed(orvGetPathLen(path, &length)) || length <= 0)
        return RuleOutcome::Failed;
    SignedCertificate *first = nullptr;
    int itemStatus = 0, revocation = 0, source = 0;
    orvGetPathItem(path, 0, &first, &itemStatus, &revocation, &source);
    releaseEngineObject<SignedCertificate> releaseFirst(first);
    int update[6] = {};
    if (failed(orvGetPathCrlLastUpdate(path, 0, &update[0], &update[1], &update[2], &update[3], &update[4],
                                       &update[5])))
        return RuleOutcome::Failed;
    // No update time is known, so the status stays 3 and the report goes on.
    if (!anyNonZero(update))
        return RuleOutcome::Done;
    const QDateTime crlTime = utcTime(update);
    // A time still to come proves nothing, and the status stays 3. When the rule applies, `reason`
    // keeps its 11, so later code must look at the status first. The flag is only ever set here,
    // never cleared, so one such signature marks the whole result.
    if (crlTime.isValid() && crlTime < QDateTime::currentDateTimeUtc()) {
        status.proofTime = static_cast<qint32>(crlTime.toSecsSinceEpoch());
        status.status = 4;
        conditionalResult = true;
    }
    return RuleOutcome::Done;
}

// What differs between signature and archive timestamps, so that timestampList can serve both. The
// texts are untranslated sources and go through tr() at the moment of use, when the translator is
// installed.
struct TimestampCalls {
    int (*count)(SigInfo *, int *);
    int (*at)(SigInfo *, int, TimeStampToken **);
    const char *heading;
    const char *name;
    const char *unreadable;
    const char *statusUnreadable;
};

// The initializers go by position and must follow the order of the struct's fields.
const TimestampCalls kSignatureTimestamps{
    orvGetSignatureTimeStampCount,
    orvGetSignatureTimeStamp,
    QT_TRANSLATE_NOOP("PdfRaportGenerator", "Znaczniki czasu: "),
    QT_TRANSLATE_NOOP("PdfRaportGenerator", "znacznik czasu"),
    QT_TRANSLATE_NOOP("PdfRaportGenerator", "Znacznik czasu. Nie można pobrać informacji o znaczniku."),
    QT_TRANSLATE_NOOP("PdfRaportGenerator", "Znacznik czasu. Nie można pobrać informacji o statusie znacznika."),
};

const TimestampCalls kArchiveTimestamps{
    orvGetSignatureArchiveTimeStampCount,
    orvGetSignatureArchiveTimeStamp,
    QT_TRANSLATE_NOOP("PdfRaportGenerator", "Archiwalne znaczniki czasu: "),
    QT_TRANSLATE_NOOP("PdfRaportGenerator", "archiwalny znacznik czasu"),
    QT_TRANSLATE_NOOP("PdfRaportGenerator", "Archiwalny znacznik czasu. Nie można pobrać informacji o znaczniku."),
    QT_TRANSLATE_NOOP("PdfRaportGenerator",
                      "Archiwalny znacznik czasu. Nie można pobrać informacji o statusie znacznika."),
};

QString timestampList(const TimestampCalls &calls, SigInfo *signature, int &count, int &best, int level)
{
    // Both outputs are set afresh, so a caller's earlier values do not matter. Without a readable
    // timestamp best stays 1, below the 3 that the revocation date rule asks for.
    count = 0;
    best = 1;
    calls.count(signature, &count);
    QString html;
    if (count > 0)
        html = bold(tr(calls.heading) + QString::number(count));
    for (int i = 0; i < count; ++i) {
        TimeStampToken *token = nullptr;
        // An unreadable timestamp gets its own line and does not end the list. It still belongs to
        // `count` but has no say in `best`.
        if (failed(calls.at(signature, i, &token))) {
            html += tr(calls.unreadable) + kNewLine;
            continue;
        }
        TimeStampStatus state;
        if (failed(orvTimeStampStatus(token, &state.flag, &state.status, &state.qualified, &state.reason))) {
            html += tr(calls.statusUnreadable) + kNewLine;
            continue;
        }
        // The highest status wins, so one good timestamp is enough: statuses 1, 3 and 2 give 3.
        best = std::max(best, static_cast<int>(state.status));
        int values[6] = {};
        QString time;
        // When the time cannot be read the text stays empty, and the brackets are left out below.
        if (!failed(orvTimeStampTime(token, &values[0], &values[1], &values[2], &values[3], &values[4], &values[5])))
            time = utcText(utcTime(values), "yyyy-MM-dd hh:mm:ss (UTC)");
        QString line = (state.qualified == 1 ? QCoreApplication::translate("PdfRaportGenerator", "Kwalifikowany") : QCoreApplication::translate("PdfRaportGenerator", "Niekwalifikowany")) + QLatin1Char(' ') +
                       tr(calls.name) + ResultTree::timeStampStatusWord(state.status);
        if (!time.isEmpty())
            line += QStringLiteral(" ( ") + time + QStringLiteral(" )");
        // Statuses 1 and 2 say that the timestamp was not taken into account and why; status 3
        // gives the reason alone; other values add nothing.
        if (state.status == 1 || state.status == 2)
            line += kNewLine + QCoreApplication::translate("PdfRaportGenerator", "Nie został uwzględniony przy weryfikacji podpisu") + kNewLine +
                    text(guiCtx().signatureStatusText(state.reason));
        else if (state.status == 3)
            line += kNewLine + text(guiCtx().signatureStatusText(state.reason));
        html += div(level + 1, line);
    }
    return html;
}

}  // namespace

// The cast is unchecked; for a value other than SignatureReport, generateHtml hands back the body
// unchanged.
PdfRaportGenerator::PdfRaportGenerator(int type) : documentType(static_cast<DocumentType>(type)) {}

// Expects the status as the revocation date rule left it, since that rule supplies both the 4 and
// the proof time printed here.
QString PdfRaportGenerator::statusParagraph(const GuiSignatureStatus &status, bool counterSignature, int level)
{
    QString line = (counterSignature ? QCoreApplication::translate("PdfRaportGenerator", "Kontrasygnata") : QCoreApplication::translate("PdfRaportGenerator", "Podpis")) + QLatin1Char(' ') +
                   ResultTree::signatureStatusWord(status.status, counterSignature);
    if (status.status == 4 && status.proofTime > 0)
        line += kNewLine +
                (counterSignature ? QCoreApplication::translate("PdfRaportGenerator", "Wynik weryfikacji ma wartość dowodową, o ile kontrpodpis został złożony przed ")
                                  : QCoreApplication::translate("PdfRaportGenerator", "Wynik weryfikacji ma wartość dowodową, o ile podpis został złożony przed ")) +
                utcText(QDateTime::fromSecsSinceEpoch(status.proofTime, Qt::UTC), "yyyy-MM-dd hh:mm:ss (UTC)");
    line += QStringLiteral(". ");
    // A status raised to 4 by the rule still carries the reason of its former 3, which would
    // contradict the verdict, so no reason is printed for 4.
    if (status.status != 4)
        line += text(guiCtx().signatureStatusText(status.reason));
    // Only 4 is a success and 3 a warning; any other value is shown as a failure.
    const Verdict verdict = status.status == 4 ? Verdict::Success : status.status == 3 ? Verdict::Warning : Verdict::Fail;
    return bold(div(level + 1, QCoreApplication::translate("PdfRaportGenerator", "Status weryfikacji podpisu: ")) + para(verdict, level + 1, line));
}

QString PdfRaportGenerator::timestampsHtml(SigInfo *signature, int &count, int &bestStatus, int level)
{
    return timestampList(kSignatureTimestamps, signature, count, bestStatus, level);
}

QString PdfRaportGenerator::archiveTimestampsHtml(SigInfo *signature, int level)
{
    // The count and the best status are dropped: archive timestamps are listed but do not
    // influence the revocation date rule.
    int count = 0, best = 1;
    return timestampList(kArchiveTimestamps, signature, count, best, level);
}

// Walks the countersignatures depth first, each followed by its own countersignatures one level
// deeper. The three reference parameters gather over the whole walk: status and form only go down,
// and the flag is only set. An empty result means either that there are none or that a query
// failed, and what was gathered before a failure stays.
QString PdfRaportGenerator::countersignaturesHtml(SigInfo *signature, int &lowestStatus, bool &conditionalResult,
                                                  int &signatureForm, int level)
{
    int count = 0;
    orvGetCounterSignatureCount(signature, &count);
    if (count <= 0)
        return QString();
    QString html = div(level, bold(QCoreApplication::translate("PdfRaportGenerator", "Kontrasygnaty: ") + QString::number(count)) + kNewLine);
    for (int i = 0; i < count; ++i) {
        SigInfo *counter = nullptr;
        GuiSignatureStatus status;
        // Stricter than failed(): anything but 0 ends the list here.
        if (orvGetCounterSignature(signature, i, &counter) != 0 ||
            orvSignatureStatus(counter, &status.status, &status.qualification, &status.reason) != 0)
            return QString();
        QString certificateLine = ResultTree::countersignatureCertificateLine(status.qualification);
        SignedCertificate *certificate = nullptr;
        if (failed(orvGetSenderCertificate(counter, &certificate)))
            return QString();
        const QString statements = statementsText(certificate);
        if (!statements.isEmpty())
            certificateLine += kNewLine + text(statements);
        QString block = div(level + 1, bold(QCoreApplication::translate("PdfRaportGenerator", "Kontrasygnata ") + QString::number(i + 1) + kNewLine) + certificateLine);
        DistinguishedName *name = nullptr;
        if (orvGetSenderDN(counter, &name) != 0 || !name)
            return QString();
        block += div(level + 2, signerNameMarkup(name));
        int timestampCount = 0, best = 1;
        // Must come before the rule, which needs the count and the best status filled in here.
        block += timestampsHtml(counter, timestampCount, best, level + 1);
        // False makes a missing certification path a failure for a countersignature, while
        // generateHtml lets it pass for a signature.
        if (applyRevocationDateRule(counter, timestampCount, best, status, conditionalResult, false) ==
            RuleOutcome::Failed)
            return QString();
        // Taken after the rule, so a status raised from 3 to 4 counts as 4.
        lowestStatus = std::min(lowestStatus, static_cast<int>(status.status));
        int form = 0;
        if (failed(orvGetSignatureForm(counter, &form)))
            return QString();
        signatureForm = std::min(signatureForm, form);
        // The status paragraph stands at the top of the block but can be written only now, after
        // the rule.
        block = statusParagraph(status, true, level + 1) + kNewLine + block;
        // An empty nested list adds nothing and does not stop this one.
        block += countersignaturesHtml(counter, lowestStatus, conditionalResult, signatureForm, level + 1);
        html += block;
    }
    return html;
}

// Reads the descendants depth first and leaves out the item's own text. Children at depth 0 get no
// tab, their children one, and so on.
QString PdfRaportGenerator::itemTreeText(QTreeWidgetItem *item, int depth)
{
    QString result;
    if (!item)
        return result;
    const QString tabs(depth, QLatin1Char('\t'));
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        for (int column = 0; column < child->columnCount(); ++column) {
            QString columnText = child->text(column);
            // Continued lines keep the indentation: at depth 1, "a" and "b" on two lines both
            // start with one tab.
            columnText.replace(QLatin1Char('\n'), kNewLine + tabs);
            result += tabs + columnText;
        }
        // Text that already ends its line gets no second break.
        if (!result.endsWith(QLatin1Char('\n')))
            result += kNewLine;
        // The text from below ends with a line break of its own, so the added one leaves a blank
        // line after each subtree.
        const QString below = itemTreeText(child, depth + 1);
        if (!below.isEmpty())
            result += below + kNewLine;
    }
    return result;
}

QString PdfRaportGenerator::generateHtml(QTreeWidgetItem *item)
{
    // Without a fitting type, an item or a task record the body comes back as it was, which is not
    // the empty string of a failure.
    if (documentType != SignatureReport || !item)
        return body;
    const QSharedPointer<OVTaskParam> task =
        item->data(0, ResultTree::roleTaskParam).value<QSharedPointer<OVTaskParam>>();
    if (!task)
        return body;
    MsgInfo *message = task->messageInfo;
    int count = 0;
    if (failed(orvGetMessageSignatureCount(message, &count)) || count > kMaxSignatures)
        return QString();

    // Text already in the body is kept, under the date line and above the file's data, so a second
    // call on the same object carries the first report along.
    body = kNewLine + bold(QCoreApplication::translate("PdfRaportGenerator", "Data wygenerowania raportu: ")) +
           QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + kNewLine + body + kNewLine;
    body += bold(QCoreApplication::translate("PdfRaportGenerator", "Plik: ")) + text(task->inputPath) + kNewLine;
    // 32 bytes hold a SHA-256 digest. The length goes in as the room available and comes back as
    // the number of bytes turned into hex. A file that cannot be hashed only loses this line.
    std::uint8_t digest[32] = {};
    std::uint32_t digestLength = sizeof digest;
    const QByteArray path = guiCtx().enginePath(task->inputPath);
    if (!failed(orvHashFile(path.constData(), ORV_HASH_SHA256, digest, &digestLength))) {
        std::string hex;
        OVGuiUtils::toHexString(digest, static_cast<int>(digestLength), hex);
        body += bold(QCoreApplication::translate("PdfRaportGenerator", "Skrót SHA256 z pliku: ")) + QString::fromStdString(hex) + kNewLine;
    }
    // Stays -1 when the engine sets no format. The derived format is stored in the task record and
    // is used again for the name of the signature type.
    int messageFormat = -1;
    getMessageFormat(message, &messageFormat);
    task->signatureFormat = ResultTree::signatureFormatOfMessage(messageFormat);

    if (count == 0) {
        body += QCoreApplication::translate("PdfRaportGenerator", "Brak podpisów");
    } else {
        // Only the success of this query matters; the value itself goes into no line of the
        // report.
        int messageStatus = 0;
        if (failed(orvMsgStatus(message, &messageStatus)))
            return QString();
        body += bold(QCoreApplication::translate("PdfRaportGenerator", "Liczba podpisów: ") + QString::number(count)) + kNewLine;
        // Starts at 5 so that the first lower status replaces it: signatures with 4 and 3 leave 3.
        // Countersignatures lower the same field.
        task->lowestStatus = 5;
        // `n` is the number shown to the reader; the engine counts from 0, hence n - 1.
        for (int n = 1; n <= count; ++n) {
            SigInfo *signature = nullptr;
            GuiSignatureStatus status;
            // On this and the later failures the finished signatures stay in the body, but the one
            // in progress is lost and the outer body element is not added.
            if (failed(orvGetMessageSignature(message, n - 1, &signature)) ||
                failed(orvSignatureStatus(signature, &status.status, &status.qualification, &status.reason)))
                return QString();
            int form = 0;
            orvGetSignatureForm(signature, &form);
            QString block = div(1, QCoreApplication::translate("PdfRaportGenerator", "Typ podpisu: ") +
                                       text(OVGuiUtils::signatureFormName(messageFormat, form, task->signatureFormat)));
            char *hashName = nullptr;
            orvGetSigHashAlgoName(signature, &hashName);
            {
                // The braces bound the life of the name's holder; fromUtf8 has copied the text by
                // then. A null name prints as empty text.
                releaseEngineBuffer<char> releaseName(hashName);
                block += div(1, QCoreApplication::translate("PdfRaportGenerator", "Funkcja skrótu podpisu: ") + text(QString::fromUtf8(hashName ? hashName : "")));
            }
            QString qualification = ResultTree::qualificationLine(status.qualification);
            SignedCertificate *certificate = nullptr;
            // A missing certificate or signer name only drops its line here, unlike in
            // countersignaturesHtml, where it ends the list.
            if (orvGetSenderCertificate(signature, &certificate) < 10) {
                const QString statements = statementsText(certificate);
                if (!statements.isEmpty())
                    qualification += kNewLine + text(statements);
            }
            block += div(1, qualification) + kNewLine;
            DistinguishedName *name = nullptr;
            if (orvGetSenderDN(signature, &name) < 10 && name)
                block += div(2, signerNameMarkup(name));
            int timestampCount = 0, best = 1;
            block += div(1, timestampsHtml(signature, timestampCount, best, 1)) + kNewLine;
            // The engine fills seven values, but anyNonZero and utcTime read only the first six.
            int when[7] = {};
            if (orvGetSignatureTime(signature, &when[0], &when[1], &when[2], &when[3], &when[4], &when[5], &when[6]) <
                10) {
                // A known time is printed as it is. With no time and no timestamps the present
                // moment is named, and with timestamps the line refers to the time given in them.
                const bool known = anyNonZero(when);
                const QDateTime time = known ? utcTime(when) : QDateTime::currentDateTimeUtc();
                if (timestampCount == 0 || known)
                    block += div(1, QCoreApplication::translate("PdfRaportGenerator", "Ważność podpisu zweryfikowana na dzień ") +
                                        utcText(time, "dd.MM.yyyy HH:mm:ss (UTC)")) +
                             kNewLine;
                else
                    block += div(1, QCoreApplication::translate("PdfRaportGenerator", "Ważność podpisu zweryfikowana na dzień podany w znaczniku czasu.")) + kNewLine;
            }
            // Needs the count and best status from timestampsHtml above, and has to run before the
            // status paragraph and the lowest status below, since both use the status it may
            // change.
            if (applyRevocationDateRule(signature, timestampCount, best, status, task->conditionalResult, true) ==
                RuleOutcome::Failed)
                return QString();
            block += div(1, archiveTimestampsHtml(signature, 1));
            // Heading and status go in front of what was gathered so far; only the
            // countersignatures still follow.
            block = bold(QCoreApplication::translate("PdfRaportGenerator", "Podpis ") + QString::number(n)) + kNewLine + statusParagraph(status, false, 1) + block;
            task->signatureForm = std::min(task->signatureForm, form);
            task->lowestStatus = std::min(task->lowestStatus, static_cast<int>(status.status));
            // Lowers the same task fields as the two lines above, so a weak countersignature pulls
            // down the result of the whole file.
            block += div(1, countersignaturesHtml(signature, task->lowestStatus, task->conditionalResult,
                                                  task->signatureForm, 1));
            body += div(1, block);
        }
    }
    // Wrapped only once the last signature is in, so a body without this element is an unfinished
    // one.
    body = htmlElement(QStringLiteral("body"), body);
    return body;
}

// Prints whatever `title` and `body` hold at the moment, so generateHtml has to run first for a
// report to appear.
bool PdfRaportGenerator::createPdf(const QString &fileName, bool open)
{
    QTextDocument document;
    document.setHtml(pageMarkup(title, body));
    // Printed into memory and written whole as a user's file, so that a FIFO
    // or a device in the target's place is refused at once.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer before `pdf` is used, so nothing can still write through
        // the buffer when the bytes are saved.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Point);
        writer.setResolution(600);
        // Laid out on pages of the paper (in the document's own pixels), so
        // that the printout carries no page numbers after the closing line.
        const QPaintDevice *layoutDevice = document.documentLayout()->paintDevice();
        const QScreen *screen = QGuiApplication::primaryScreen();
        // The page size has to be in the units of the layout's device, so its resolution comes
        // first, then the screen's, and 96 when there is neither.
        const qreal dpi = layoutDevice ? layoutDevice->logicalDpiY() : screen ? screen->logicalDotsPerInchY() : 96.0;
        // The printable area is A4 less 10 points on each side, about 7.99 by 11.42 inches; at 96
        // dots per inch that makes about 767 by 1096 pixels.
        document.setPageSize(writer.pageLayout().paintRect(QPageLayout::Inch).size() * dpi);
        document.print(&writer);
    }
    // True means that the write failed and the user has been told, so the caller need not show a
    // message.
    if (OVGuiUtils::toldWriteFailure(OVGuiUtils::writeUserFile(fileName, pdf), fileName))
        return false;
    // The name is made absolute because a viewer need not share our working directory. A viewer
    // that does not start brings up a box, but the result stays true: the file has been written.
    if (open && !QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()))) {
        OrvalisMessageBox box;
        box.setText(QCoreApplication::translate("PdfRaportGenerator", "Nie udało się otworzyć pliku PDF w zewnętrznym programie."));
        box.exec();
    }
    return true;
}
