#include "src/core/reportentrytag.h"

#include "src/core/reportelement.h"

ReportEntryTag::ReportEntryTag(const char *phrase) { reportElementName(name_, phrase); }

ReportEntryTag ReportEntryTag::info() { return ReportEntryTag("I", KIND_INFO); }

ReportEntryTag ReportEntryTag::error() { return ReportEntryTag("E", KIND_ERROR); }

ReportEntryTag ReportEntryTag::warning() { return ReportEntryTag("W", KIND_WARNING); }
