// STAND-IN, removed when the authentication code with its own appendReport
// lands: the engine's report appended as it comes, without re-indenting.

#include "src/qtgui/orvguictx.h"

void OrvGuiCtx::appendReport(const QString &text)
{
    if (!text.isEmpty()) {
        resultDetail += text;
        return;
    }
    const char *report = coreCtx ? orvReportText(coreCtx) : nullptr;
    if (report)
        reportText += QString::fromUtf8(report);
}
