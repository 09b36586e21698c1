/*
 * Keeps one pointer per thread to the report in use. Use objects nest like a stack: each puts back
 * the report it replaced, so they must end in reverse order on their own thread.
 */
#include "src/qtgui/taskreport.h"

#include "src/qtgui/orvguictx.h"

namespace {

thread_local TaskReport *reportInUse = nullptr;

}  // namespace

TaskReport::TaskReport(const OrvGuiCtx &context)
    : engine(context.coreCtx), reportText(context.reportText), resultDetail(context.resultDetail)
{
}

TaskReport::Use::Use(TaskReport &report) : previous_(reportInUse)
{
    reportInUse = &report;
}

TaskReport::Use::~Use()
{
    reportInUse = previous_;
}

TaskReport *TaskReport::inUse()
{
    return reportInUse;
}

void TaskReport::deliver(OrvGuiCtx &context) const
{
    context.reportText = reportText;
    context.resultDetail = resultDetail;
}
