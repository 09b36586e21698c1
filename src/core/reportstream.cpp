#include "src/core/reportstream.h"

#include <cctype>
#include <cstring>

#include "src/core/reportelement.h"
#include "src/core/reportentrytag.h"

ReportStream::ReportStream(GenericFile *sink) : sink_(sink) {}

ReportStream::ReportStream(ReportStream *root, bool raw) : raw_(raw), root_(root) {}

ReportStream::~ReportStream() {
    if (root_) flush();
}

ReportStream *ReportStream::rootHandle() {
    if (!root_) {
        root_ = this;
        cursor_ = fragments_.begin();
    }
    return root_;
}

GenericFile *ReportStream::rootSink() { return root_ && root_ != this ? root_->sink_ : sink_; }

void ReportStream::appendFragment(const std::string &text) {
    ReportStream *root = rootHandle();
    root->fragments_.insert(root->cursor_, text);
}

void ReportStream::writeText(const char *text) {
    if (!text) return;
    bool blank = true;
    for (const char *p = text; *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p))) blank = false;
    if (blank) return;
    if (raw_) {
        appendFragment(text);
        return;
    }
    appendFragment("<I>");
    appendFragment(text);
    appendFragment("</I>");
}

ReportStream ReportStream::operator<<(const std::string &text) {
    appendFragment(text);
    return derived();
}

ReportStream ReportStream::operator<<(const char *text) {
    writeText(text);
    return derived();
}

ReportStream ReportStream::operator<<(char c) {
    appendFragment(c ? std::string(1, c) : std::string());
    return derived();
}

ReportStream ReportStream::operator<<(int value) {
    appendFragment(std::to_string(value));
    return derived();
}

ReportStream ReportStream::operator<<(unsigned value) {
    appendFragment(std::to_string(value));
    return derived();
}

void ReportStream::insertOpeningTag(const char *phrase) {
    std::string name;
    reportElementName(name, phrase);
    appendFragment("<" + name + ">");
}

void ReportStream::insertClosingTag(const char *phrase) {
    std::string name;
    reportElementName(name, phrase);
    appendFragment("</" + name + ">");
}

void ReportStream::closePendingEntry() {
    ReportStream *root = rootHandle();
    if (root->pendingClose_.empty()) return;
    root->fragments_.insert(root->cursor_, root->pendingClose_);
    root->pendingClose_.clear();
}

ReportStream ReportStream::openElement(const ReportEntryTag &tag) {
    closePendingEntry();
    ReportStream *root = rootHandle();
    root->fragments_.insert(root->cursor_, "<" + tag.name() + ">");
    root->cursor_ = root->fragments_.insert(root->cursor_, "</" + tag.name() + ">");
    return derived();
}

ReportStream ReportStream::entry(const ReportEntryTag &tag) {
    closePendingEntry();
    ReportStream *root = rootHandle();
    root->fragments_.insert(root->cursor_, "<" + tag.name() + ">");
    root->pendingClose_ = "</" + tag.name() + ">";
    return ReportStream(root, true);
}

void ReportStream::writeXmlDeclaration() {
    GenericFile *sink = rootSink();
    if (sink && sink->Tell() == 0) sink->Printf("%s", "<?xml version=\"1.0\"?>");
}

void ReportStream::flush() {
    ReportStream *root = root_;
    root->writeXmlDeclaration();
    if (!root->pendingClose_.empty()) {
        root->fragments_.insert(root->cursor_, root->pendingClose_);
        root->pendingClose_.clear();
    }
    if (root->sink_)
        for (const std::string &text : root->fragments_)
            root->sink_->Write(static_cast<std::int32_t>(text.size()), text.data());
    root->fragments_.clear();
    root->cursor_ = root->fragments_.end();
    root->root_ = nullptr;
    if (root != this) root_ = nullptr;
}
