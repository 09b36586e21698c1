#pragma once

// One XML element of a processing report, open for the life of the object:
// construction writes the XML declaration (on an empty sink) and the opening
// tag to the report stream's sink, destruction the closing tag.

#include <string>

class ReportStream;

class ReportDocument {
public:
    // `report` must be given; `caption` is a zero-terminated UTF-8 text.
    ReportDocument(ReportStream *report, const char *caption);
    ~ReportDocument();
    ReportDocument(const ReportDocument &) = delete;
    ReportDocument &operator=(const ReportDocument &) = delete;

    const std::string &name() const { return name_; }

private:
    void writeTag(const std::string &tag);

    std::string name_;
    ReportStream *report_;
};
