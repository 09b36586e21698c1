#pragma once

// Display texts of X.509 names, name attributes built from text, and the
// e-mail addresses of certificates.
//
// Text functions take a buffer (or null) and an in/out length: without a
// buffer they store the size needed with the terminating zero; with a buffer
// that is long enough they write the text and a zero and store the length
// without the zero; with one that is too short they store the size needed
// and return DN_BUFFER_SMALL.

#include <string>

class ASNany;
class ASNinteger;
class AttributeValue;
class DistinguishedName;
class RDname;
class SignedCertificate;
class TextStringList;

inline constexpr int DN_OK = 0;
inline constexpr int DN_ERROR = '!';         // a value could not be decoded
inline constexpr int DN_BUFFER_SMALL = '"';  // the needed size has been stored
inline constexpr int DN_HEX_USED = '#';      // a value was written as hexadecimal
inline constexpr int DN_UNKNOWN_TYPE = '$';  // a type was written as its identifier

// Bits of the value flags of avaValueToText.
inline constexpr int DN_FLAG_UNKNOWN_TYPE = 0x10;
inline constexpr int DN_FLAG_ADDRESS_HEX = 0x20;

// Two upper-case digits per byte; `out` holds 2 * count + 1 characters.
void binToHex(const unsigned char *bytes, int count, char *out);
// Hexadecimal of an integer's content for display ("00" when empty), one
// leading zero byte skipped; `out` holds 2 * length + 1 characters.
void integerToHex(ASNinteger &integer, char *out);

int attributeValueToText(ASNany &value, char *out, int *inOutLen);
int attributeTypeToText(AttributeValue &ava, char *out, int *inOutLen, bool shortNames);
// Stores the attribute's code (0 for a type outside the attribute table).
int avaValueToText(AttributeValue &ava, int *codeOut, char *out, int *inOutLen, int *flagsOut);
int avaToText(AttributeValue &ava, char *out, int *inOutLen, bool shortNames);
int rdnToText(RDname &rdn, char *out, int *inOutLen, bool lineBreaks, bool shortNames);
// Every value of the attribute type `type` (libx509's attribute type
// number) in `name`, in order, joined by `separator`; empty when there is
// none.
int dnAttributeValuesText(DistinguishedName &name, char *out, int *inOutLen, int type, char separator);
// The same in the certificate's subject, or with `issuer` in its issuer.
int dnAttributeValuesText(SignedCertificate &certificate, char *out, int *inOutLen, int type, bool issuer,
                          char separator);
// Attributes joined by CR LF, or by `separator` and a space.
int dnToText(DistinguishedName &name, char *out, int *inOutLen, bool lineBreaks, bool shortNames, char separator);
// The text of dnToText; empty when it fails.
std::string dnToString(DistinguishedName &name, bool lineBreaks, bool shortNames, char separator);

// Appends the attribute of `code` as a new RDN: 0 added, 1 the value could
// not be set or converted or the name refused it, 2 a missing value, an
// unknown code or a DER value that does not decode.
int addAttributeToDN(DistinguishedName &name, int code, const unsigned char *value, int length, bool valueIsUtf8,
                     bool valueIsDer);

// The emailAddress values of the subject, then the rfc822Names of the
// subject alternative name.
void getCertificateEmails(SignedCertificate &certificate, TextStringList &list, bool lowerCase);
// One address equals `address` ignoring case, or (pattern) matches it as a
// wildcard pattern.
bool certificateHasEmail(SignedCertificate &certificate, const char *address, bool pattern);

// Shell-style, case-sensitive: 1 match, 2 the pattern ended before the text,
// 3 the text ended before the pattern, 4 a class did not match, 5 a literal
// did not match, 6 a malformed pattern.
int wildcardMatchEx(const char *pattern, const char *text);
bool wildcardMatch(const char *pattern, const char *text);
