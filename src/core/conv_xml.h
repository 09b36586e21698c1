#pragma once

// Text forms of ASN.1 values in XML documents: names as one-line strings
// with keywords and escapes, times as xs:dateTime, integers as decimal
// digits. Format errors throw OrvApiException with EORV_INV_ORV_MSG,
// encoding and memory failures of names with EORV_MEM.

#include <string>

class ASNgenTime;
class ASNinteger;
class DistinguishedName;
class X509time;

// The attributes from the last to the first, joined by commas.
void distinguishedNameToString(DistinguishedName *name, std::string &out);
// Appends the attributes of `text` to `name` in text order, each as an RDN.
void stringToDistinguishedName(const std::string &text, DistinguishedName &name);

// YYYY-MM-DDThh:mm:ssZ from the fields of the time.
void x509TimeToXmlDateTime(const ASNgenTime &time, std::string &out);
void x509TimeToXmlDateTime(const X509time &time, std::string &out);
// An xs:dateTime as UTC fields; a time without a zone is local time.
void parseXmlDateTime(const std::string &text, int &year, int &month, int &day, int &hour, int &minute, int &second);
void xmlDateTimeToGenTime(const std::string &text, ASNgenTime &time);
void xmlDateTimeToX509Time(const std::string &text, X509time &time);

// The content of the integer as an unsigned big-endian number.
void integerToDecimal(ASNinteger *integer, std::string &out);
void decimalToInteger(const std::string &text, ASNinteger &integer);
