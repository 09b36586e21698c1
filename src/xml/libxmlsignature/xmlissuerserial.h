#pragma once

// Readers of the certificate names and serial numbers that XML signatures
// carry as text: ds:X509IssuerSerial and ds:X509SubjectName of KeyInfo, and
// xades:IssuerSerial of the signing-certificate property. A name is written
// most specific attribute first (as from a certificate) and is returned in
// the certificate's order; a serial number is a non-negative decimal integer.

#include <libxml/tree.h>

#include <string>

class ASNinteger;
class DistinguishedName;

// ds:X509IssuerName with a name, then ds:X509SerialNumber. OrvApiException
// EORV_INV_ORV_MSG when malformed, EORV_MEM when memory fails; the outputs
// are set only on success.
void readX509IssuerSerial(xmlNodePtr element, DistinguishedName &issuer, ASNinteger &serial);
// A name in the text form (most specific attribute first) into `name`;
// failures as readX509IssuerSerial.
void readDistinguishedNameText(const std::string &text, DistinguishedName &name);
// The name of the element's text; failures as readX509IssuerSerial.
void readX509SubjectName(xmlNodePtr element, DistinguishedName &name);
// An issuer name and decimal serial number held as texts (the
// signing-certificate property); false when either is malformed.
bool readIssuerSerialText(const std::string &name, const std::string &number, DistinguishedName &issuer,
                          ASNinteger &serial);
// The content of readX509IssuerSerial; false when it is malformed (memory
// failures are passed on).
bool readXadesIssuerSerial(xmlNodePtr element, DistinguishedName &issuer, ASNinteger &serial);
