#include "src/qtgui/tracelog.h"

TraceLog &TraceLog::instance()
{
    static TraceLog log;
    return log;
}

void TraceLog::write(int, const std::string &) {}
