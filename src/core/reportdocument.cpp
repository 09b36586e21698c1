#include "src/core/reportdocument.h"

#include "libutils/src/memfile.h"
#include "src/core/reportelement.h"
#include "src/core/reportstream.h"

ReportDocument::ReportDocument(ReportStream *report, const char *caption) : report_(report) {
    reportElementName(name_, caption);
    report_->writeXmlDeclaration();
    writeTag("<" + name_ + ">");
}

ReportDocument::~ReportDocument() { writeTag("</" + name_ + ">"); }

void ReportDocument::writeTag(const std::string &tag) {
    // The sink's results are not examined: a failed write loses the tag.
    if (GenericFile *sink = report_->sink()) sink->Write(static_cast<std::int32_t>(tag.size()), tag.data());
}
