// The PDF verification report's markup over arbitrary texts from signed
// files and the engine (a path, a signer's name lines, an algorithm name, a
// statement, a reason, a title), put together as the report does. Every
// "<" and ">" of the page must belong to one of the report's own tags, and
// each outside text must come back whole once the markup is read as text.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "fuzz_support.h"
#include "src/qtgui/pdfraportmarkup.h"

namespace {

using namespace PdfRaportMarkup;

// The tags the report writes; anything else in angle brackets came from outside.
const QRegularExpression &reportTags()
{
    static const QRegularExpression tags(QStringLiteral(
        "<(/?(b|i|p|div|body|h1|style)|br|img src=\":/images/images/dalmoro_logo.png\"|div class=\"indentedText\\d+\""
        "|p class=\"(success|warning|fail) indentedText\\d+\"|p align=center|h1 align=center"
        "|style type = \"text/css\")>"));
    return tags;
}

// The markup read back as characters: tags dropped, entities resolved.
QString asText(QString markup)
{
    markup.remove(reportTags());
    markup.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    markup.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    markup.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    markup.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return markup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 8192)
        return 0;
    QStringList parts = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size))
                            .split(QChar(0));
    while (parts.size() < 6)
        parts << QString();
    const QString &path = parts[0], &names = parts[1], &algorithm = parts[2], &statement = parts[3],
                  &reason = parts[4], &title = parts[5];

    const QString body = bold(QStringLiteral("Plik: ")) + text(path) + QStringLiteral("\n") +
                         div(1, QStringLiteral("Funkcja skrótu podpisu: ") + text(algorithm)) +
                         div(1, QStringLiteral("Rodzaj podpisu: niekwalifikowany\n") + text(statement)) +
                         div(2, nameLines(names)) +
                         bold(div(2, QStringLiteral("Status weryfikacji podpisu: ")) +
                              para(Verdict::Fail, 2, QStringLiteral("Podpis niepoprawny. ") + text(reason)));
    const QString page = pageMarkup(title, htmlElement(QStringLiteral("body"), body));

    QString outside = page;
    outside.remove(reportTags());
    FUZZ_CHECK(!outside.contains(QLatin1Char('<')) && !outside.contains(QLatin1Char('>')));

    // Line breaks of the body become <br>, one of the report's tags;
    // those of the title stay.
    QString read = asText(page);
    read.remove(QLatin1Char('\n'));
    for (QString part : {path, algorithm, statement, reason, title, names}) {
        part.remove(QLatin1Char('\n'));
        FUZZ_CHECK(read.contains(part));
    }
    return 0;
}
