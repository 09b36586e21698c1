// The texts of the last operation: the engine's processing reports and the
// GUI's own notes.

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "src/qtgui/orvguictx.h"

namespace {

// The report as indented XML; the raw text when it is not well-formed.
QByteArray formattedReport(const QByteArray &raw)
{
    QByteArray formatted;
    QXmlStreamReader reader(raw);
    QXmlStreamWriter writer(&formatted);
    writer.setAutoFormatting(true);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.tokenType() != QXmlStreamReader::Invalid && reader.tokenType() != QXmlStreamReader::EndDocument)
            writer.writeCurrentToken(reader);
    }
    return reader.hasError() ? raw : formatted;
}

}  // namespace

void OrvGuiCtx::appendReport(const QString &text)
{
    if (!text.isEmpty()) {
        resultDetail.append(text);
        return;
    }
    const char *report = orvReportText(coreCtx);
    if (!report || !*report)
        return;
    reportText.append(QString::fromUtf8(formattedReport(QByteArray(report))));
}

QString OrvGuiCtx::resultText()
{
    return reportText + QLatin1Char('\n') + resultDetail;
}
