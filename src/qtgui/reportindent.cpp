/*
 * Copies an XML report token by token into an indenting writer.
 */
#include "src/qtgui/reportindent.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QString reindentedReport(const QString &report)
{
    QXmlStreamReader reader(report);
    QString formatted;
    QXmlStreamWriter writer(&formatted);
    writer.setAutoFormatting(true);
    while (!reader.atEnd()) {
        reader.readNext();
        // Old whitespace is left out so that it does not mix with the writer's own indentation.
        if (!reader.isWhitespace() && reader.tokenType() != QXmlStreamReader::Invalid)
            writer.writeCurrentToken(reader);
    }
    // An error discards the part already written.
    return reader.hasError() ? report : formatted;
}
