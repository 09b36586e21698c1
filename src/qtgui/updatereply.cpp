/*
 * Builds the form body sent to the update service and turns a finished answer, already copied into
 * plain data, into a verdict. The cases are tried in a fixed order: a redirect, a transport error,
 * a missing status header, then the decoded body and the header's value; the first that applies
 * ends the evaluation. Nothing here touches the network or keeps state between calls: a redirect
 * is only reported in `next`, and the caller has to post the form again.
 */
#include "src/qtgui/updatereply.h"

#include <QObject>
#include <QRegularExpression>
#include <QTextCodec>

#include "src/misc/copyrigh.h"
#include "src/qtgui/programinfo.h"

namespace {

// An answer without this header is refused before its body is looked at.
constexpr const char kStatusHeader[] = "DalmoroResponseStatus";

QString cannotFetch()
{
    return QObject::tr("Nie można pobrać informacji o dostępnej aktualizacji oprogramowania.\n");
}

// The cases are values of QNetworkReply::NetworkError, written as numbers because no Qt Network
// header is included here. An unlisted error gives an empty string, and the caller then leaves out
// the detail line.
QString transportDetail(int error)
{
    switch (error) {
    case 1: return QObject::tr("Serwer odrzucił połączenie.");
    case 2: return QObject::tr("Serwer zamknął połączenie.");
    case 3: return QObject::tr("Host nie został znaleziony.");
    case 5: return QObject::tr("Żądanie zostało anulowane.");
    case 105: return QObject::tr("Proxy wymaga uwierzytelnienia.");
    case 204: return QObject::tr("Serwer wymaga uwierzytelnienia.");
    default: return QString();
    }
}

// The first matching header wins. The pointer leads into `reply` and lives no longer than it;
// nullptr means the header is absent, which differs from a header present with an empty value.
const QByteArray *headerValue(const UpdateReplyData &reply, const QByteArray &name, Qt::CaseSensitivity cs)
{
    for (const auto &header : reply.headers)
        if (QString::fromLatin1(header.first).compare(QString::fromLatin1(name), cs) == 0)
            return &header.second;
    return nullptr;
}

QTextCodec *bodyCodec(const UpdateReplyData &reply)
{
    QTextCodec *codec = nullptr;
    if (const QByteArray *type = headerValue(reply, "Content-Type", Qt::CaseSensitive)) {
        QString value = QString::fromLatin1(*type);
        // With the whitespace gone, "text/html; charset=iso-8859-2" splits into "text/html" and
        // "charset=iso-8859-2"; mid(8) then skips "charset=" and leaves "ISO-8859-2".
        value.remove(QRegularExpression(QStringLiteral("\\s")));
        for (const QString &part : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (part.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
                const QByteArray name = part.mid(8).toUpper().toLatin1();
                if (!name.isEmpty())
                    codec = QTextCodec::codecForName(name);
                break;
            }
        }
    }
    // The codec is still null when no charset was given or codecForName does not know it.
    return codec ? codec : QTextCodec::codecForName("UTF-8");
}

}  // namespace

QString updateReplyBody(const UpdateReplyData &reply)
{
    return bodyCodec(reply)->toUnicode(reply.body);
}

QByteArray updateRequestForm()
{
    // Values are percent-encoded so that an "&", "=" or space in one of them cannot break the form
    // into wrong fields.
    const auto field = [](const char *name, const QString &value) {
        return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
    };
    const QString os = QString::fromLatin1(kUpdateOperatingSystem);
    return field("progname", QString::fromLatin1(getProductInfo(1))) + '&' +
           field("progvers", QString::fromLatin1(kProgramVersion)) + '&' +
           field("progcomp", QString::fromLatin1(kProgramBuild)) + '&' + field("progos", os) + '&' +
           field("progosversion", os + QLatin1Char('_') + QString::fromLatin1(kUpdatePlatform));
}

UpdateVerdict evaluateUpdateAnswer(const UpdateReplyData &reply)
{
    UpdateVerdict verdict;
    if (!reply.redirectTarget.isEmpty()) {
        const QUrl target = reply.redirectTarget.isRelative() ? reply.url.resolved(reply.redirectTarget)
                                                              : reply.redirectTarget;
        const QString scheme = target.scheme().toLower();
        if (target.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
            reply.redirects < kMaxUpdateRedirects) {
            // `result` stays invalid here, which tells the caller that the check goes on. With a
            // limit of 5, answers with 0 to 4 earlier redirects get this far.
            verdict.next = target;
            return verdict;
        }
        // Too many hops or a target that is no web address: the check ends.
        verdict.result = false;
        verdict.message = cannotFetch() + QObject::tr("Proszę spróbować później.");
        return verdict;
    }
    // From here each exit is a final answer, false unless the body says that the program is
    // current.
    verdict.result = false;
    if (reply.error != 0) {
        const QString detail = transportDetail(reply.error);
        verdict.message = cannotFetch() + QObject::tr("Błąd połączenia z serwerem.\n") +
                          (detail.isEmpty() ? QString() : detail + QLatin1Char('\n')) + QLatin1Char('\n') +
                          QObject::tr("Oryginalna treść błędu zwrócona przez bibliotekę Qt :") +
                          QStringLiteral("\n- ") + reply.errorString;
        return verdict;
    }
    const QByteArray *status = headerValue(reply, kStatusHeader, Qt::CaseInsensitive);
    if (!status) {
        verdict.message = cannotFetch() +
                          QObject::tr("Odpowiedź otrzymana z serwera nie jest prawidłowa. Brak statusu w odpowiedzi.");
        return verdict;
    }
    const QString body = updateReplyBody(reply);
    // The whole body has to equal the phrase, letter case aside. It is tested before the header's
    // value, so it wins even when the status is "true".
    if (!body.isEmpty() && body.compare(QLatin1String("Oprogramowanie aktualne"), Qt::CaseInsensitive) == 0) {
        verdict.result = true;
        verdict.message = QObject::tr("Oprogramowanie aktualne.");
    } else if (QString::fromLatin1(*status).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        const QString address = QString::fromLatin1(kMakerDownloadAddress);
        verdict.message = QObject::tr("Istnieje już nowsza wersja oprogramowania Orvalis Signer, można ją pobrać "
                                      "pod adresem") +
                          QStringLiteral(" <a href=\"%1\">%1</a>.<br>").arg(address) +
                          QObject::tr("Wszystkim użytkownikom certyfikatów Dalmoro zalecamy pobranie i instalację "
                                      "najnowszej wersji oprogramowania, ponieważ zawiera ona najlepsze dostępne "
                                      "rozwiązania funkcjonalne.");
    } else {
        // The status header is there, but neither the body nor its value is a known answer.
        verdict.message = cannotFetch() + QObject::tr("Proszę spróbować później.");
    }
    return verdict;
}
