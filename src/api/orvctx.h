#pragma once

// The engine context: the configuration manager in force and the report
// stream of the processing report.

#include "src/src/cfgmgr.h"

class ReportStream;

struct ORVctx {
    ORVctx() { configurationManager.setContext(this); }
    ORVctx(const ORVctx &) = delete;
    ORVctx &operator=(const ORVctx &) = delete;

    ConfigurationManager configurationManager;
    ReportStream *report = nullptr;
};
