/*
 * Assembles the report's HTML bottom-up as strings. `htmlElement` joins tag, attributes and
 * content, and the helpers for divisions, bold, paragraphs and centred text only choose what to
 * pass to it. Content is inserted as finished markup, so outside text has to be escaped before it
 * is wrapped, not after. `pageMarkup` comes last, because it rewrites the newlines and the closing
 * heading of the collected body.
 */
#include "src/qtgui/pdfraportmarkup.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace PdfRaportMarkup {

namespace {

// Letters of a label: the ASCII ones, the Polish ones and blanks.
#define RAPORT_LABEL_LETTERS "A-Za-zżźćńółęąśŻŹĆĄŚĘŁÓŃ "

const QRegularExpression &labelPattern()
{
    // The class holds neither colon nor newline, so a match stays within one line and ends at the
    // next colon: in "CN: Jan" it is "CN:".
    static const QRegularExpression pattern(QStringLiteral("([" RAPORT_LABEL_LETTERS "]+?:)"));
    return pattern;
}

const QRegularExpression &closingHeadingPattern()
{
    // Group 2 holds the breaks between the heading and the closing tag, which `pageMarkup` puts
    // back behind the tag.
    static const QRegularExpression pattern(
        QStringLiteral("(<br>)*-+ [" RAPORT_LABEL_LETTERS "]+ -+((<br>)*)</p>"));
    return pattern;
}

}  // namespace

QString htmlElement(const QString &tag, const QString &content, const QString &attributes)
{
    QString element = QLatin1Char('<') + tag;
    if (!attributes.isEmpty())
        element += QLatin1Char(' ') + attributes;
    return element + QLatin1Char('>') + content + QStringLiteral("</") + tag + QLatin1Char('>');
}

QString div(int level, const QString &content)
{
    return htmlElement(QStringLiteral("div"), content, QStringLiteral("class=\"indentedText%1\"").arg(level));
}

QString bold(const QString &content) { return htmlElement(QStringLiteral("b"), content); }

QString para(Verdict verdict, int level, const QString &content)
{
    const char *kind = verdict == Verdict::Success ? "success" : verdict == Verdict::Warning ? "warning" : "fail";
    return htmlElement(QStringLiteral("p"), content,
                       QStringLiteral("class=\"%1 indentedText%2\"").arg(QLatin1String(kind)).arg(level));
}

QString centred(const QString &tag, const QString &content)
{
    return htmlElement(tag, content, QStringLiteral("align=center"));
}

QString text(const QString &outside) { return outside.toHtmlEscaped(); }

QString nameLines(const QString &lines)
{
    // Escaping leaves the letters, blanks and colons the pattern looks at,
    // and an entity never ends in a colon, so no entity is cut.
    QString marked = text(lines);
    marked.replace(labelPattern(), QStringLiteral("<i>\\1</i>"));
    return marked;
}

QString styleSheet()
{
    QString sheet = QStringLiteral(
        "<style type = \"text/css\">body{font-family:Verdana; font-size:10pt; } .success{ color: green; } "
        ".fail{ color: red; } .warning{ color: orange; } ");
    // Level 10 gets 80em and level 1 gets 8em. A level outside 1 to 10 still produces a class name
    // in `div` and `para`, but no rule here matches it.
    for (int level = 10; level >= 1; --level)
        sheet += QStringLiteral(" .indentedText%1{ margin-left:%2em; } ").arg(level).arg(8 * level);
    return sheet + QStringLiteral("</style>");
}

QString pageMarkup(const QString &title, const QString &body)
{
    QString content = body;
    // Trailing newlines go before the others become <br>, so a closing heading stands directly
    // before the </p> the pattern needs.
    while (content.endsWith(QLatin1Char('\n')))
        content.chop(1);
    content.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    QString page = QStringLiteral("<img src=\":/images/images/dalmoro_logo.png\">") +
                   centred(QStringLiteral("h1"), text(title)) + QStringLiteral("<br>") +
                   htmlElement(QStringLiteral("p"), content);
    // Must run before the end line is appended: that line is also text between dashes in front of
    // </p> and could be removed as well.
    page.replace(closingHeadingPattern(), QStringLiteral("</p>\\2"));
    page += centred(QStringLiteral("p"),
                    QStringLiteral("<br>------------------------ ") +
                        QCoreApplication::translate("PdfRaportGenerator", "KONIEC RAPORTU") +
                        QStringLiteral(" ------------------------"));
    return styleSheet() + htmlElement(QStringLiteral("body"), page);
}

}  // namespace PdfRaportMarkup
