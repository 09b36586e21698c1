// The texts of the last operation: the engine's processing reports and the
// GUI's own notes.

#include "src/qtgui/orvguictx.h"
#include "src/qtgui/reportindent.h"
#include "src/qtgui/taskreport.h"

// An empty text asks for the engine's report, which is reindented and added to the report text.
// Any other text goes to the detail. Both land in the record of the task in use, or in this
// context's own strings when there is none.
void OrvGuiCtx::appendReport(const QString &text)
{
    TaskReport *task = TaskReport::inUse();
    if (!text.isEmpty()) {
        (task ? task->resultDetail : resultDetail).append(text);
        return;
    }
    const char *report = orvReportText(workCtx());
    if (!report || !*report)
        return;
    (task ? task->reportText : reportText).append(reindentedReport(QString::fromUtf8(report)));
}

QString OrvGuiCtx::resultText()
{
    if (const TaskReport *task = TaskReport::inUse())
        return task->reportText + QLatin1Char('\n') + task->resultDetail;
    return reportText + QLatin1Char('\n') + resultDetail;
}

// Follows the same choice as appendReport, so the report is read from the engine that did the
// work.
ORVctx *OrvGuiCtx::workCtx() const
{
    const TaskReport *task = TaskReport::inUse();
    return task ? task->engine : coreCtx;
}
