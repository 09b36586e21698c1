#pragma once

// The processing-report writer. A root handle owns the sink; every insertion
// returns a derived handle of one statement, and the text of the statement
// reaches the sink when that statement's handles are destroyed.

#include <cstdint>
#include <list>
#include <string>

#include "libutils/src/memfile.h"

class ReportStream {
public:
    // A root handle writing to `sink` (not owned).
    explicit ReportStream(GenericFile *sink);
    // A derived handle of `root`.
    ReportStream(ReportStream *root, bool raw);
    ~ReportStream();
    ReportStream(const ReportStream &) = delete;
    ReportStream &operator=(const ReportStream &) = delete;

    ReportStream operator<<(const std::string &text);
    ReportStream operator<<(const char *text);
    ReportStream operator<<(char c);
    ReportStream operator<<(int value);
    ReportStream operator<<(unsigned value);

    // The handle's own sink (null for a derived handle).
    GenericFile *sink() const { return sink_; }

    // "<?xml version="1.0"?>" when the sink is still at position 0.
    void writeXmlDeclaration();
    void appendFragment(const std::string &text);
    // A text of something other than white space and zero bytes; wrapped in
    // <I> and </I> unless the handle is raw.
    void writeText(const char *text);

private:
    ReportStream *rootHandle();
    GenericFile *rootSink();
    void flush();

    GenericFile *sink_ = nullptr;
    bool raw_ = false;
    ReportStream *root_ = nullptr;
    std::list<std::string> fragments_;
    std::list<std::string>::iterator cursor_ = fragments_.end();
    std::string pendingClose_;
};
