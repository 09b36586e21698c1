#pragma once

// The processing-report writer. A root handle owns the sink; every insertion
// returns a derived handle of one statement, and the text of the statement
// reaches the sink when that statement's handles are destroyed.

#include <cstdint>
#include <list>
#include <string>

#include "libutils/src/memfile.h"

class ASNgenTime;
class ASNoctstr;
class DistinguishedName;
class ReportEntryTag;
class SignedCertificate;
class SignedCertRevList;
class X509time;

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
    ReportStream operator<<(const ASNgenTime &time);
    ReportStream operator<<(const X509time &time);
    ReportStream operator<<(ASNoctstr &octets);
    ReportStream operator<<(DistinguishedName &name);
    // OrvApiException EORV_INV_CRL_FMT for a bad issuingDistributionPoint.
    ReportStream operator<<(SignedCertRevList &crl);
    ReportStream operator<<(SignedCertificate &certificate);

    // The element of `tag`, open for the rest of the statement.
    ReportStream openElement(const ReportEntryTag &tag);
    // The opening tag of `tag`; the value written next is its content and
    // the next element or the end of the statement closes it.
    ReportStream entry(const ReportEntryTag &tag);

    // The handle's own sink (null for a derived handle).
    GenericFile *sink() const { return sink_; }
    // Points a root handle at `sink` (not owned).
    void setSink(GenericFile *sink) { sink_ = sink; }

    // "<?xml version="1.0"?>" when the sink is still at position 0.
    void writeXmlDeclaration();
    void appendFragment(const std::string &text);
    // A text of something other than white space and zero bytes; wrapped in
    // <I> and </I> unless the handle is raw.
    void writeText(const char *text);
    // "<name>" and "</name>" of the element name formed from `phrase`.
    void insertOpeningTag(const char *phrase);
    void insertClosingTag(const char *phrase);
    // Octets without leading zeros: up to 4 as "v (HEX: XXXX)", more as
    // "HEX: " and two digits per octet.
    void writeHex(ASNoctstr &octets);
    // One element per attribute, named by its Polish display name.
    void writeName(DistinguishedName &name);
    void writeCrl(SignedCertRevList &crl);
    void writeCertificate(SignedCertificate &certificate);

private:
    ReportStream *rootHandle();
    GenericFile *rootSink();
    ReportStream derived() { return ReportStream(rootHandle(), false); }
    void closePendingEntry();
    // Broken-down fields as "2024.03.07 09:05:01", through writeText.
    template <class Time>
    void writeTime(const Time &time);
    void flush();

    GenericFile *sink_ = nullptr;
    bool raw_ = false;
    ReportStream *root_ = nullptr;
    std::list<std::string> fragments_;
    std::list<std::string>::iterator cursor_ = fragments_.end();
    std::string pendingClose_;
};
