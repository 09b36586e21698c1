// The texts of the last operation: the engine's processing reports and the
// GUI's own notes.

#include "src/qtgui/orvguictx.h"
#include "src/qtgui/reportindent.h"

void OrvGuiCtx::appendReport(const QString &text)
{
    if (!text.isEmpty()) {
        resultDetail.append(text);
        return;
    }
    const char *report = orvReportText(coreCtx);
    if (!report || !*report)
        return;
    reportText.append(reindentedReport(QString::fromUtf8(report)));
}

QString OrvGuiCtx::resultText()
{
    return reportText + QLatin1Char('\n') + resultDetail;
}
