/*
 * Turns the issuer name, serial number and subject name texts of a signature into ASN.1 objects.
 * The element readers check the tag and take its text, then pass it to readIssuerSerial or
 * readDistinguishedNameText, where the parsing happens. Failures travel as OrvApiException; the
 * two bool readers turn every code of it but EORV_MEM into false.
 */
#include "src/xml/libxmlsignature/xmlissuerserial.h"

#include <new>
#include <string>

#include "libasn/asnint.h"
#include "libx509/dn.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/conv_xml.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"

namespace {

// The non-empty text of `element`, which must be `localName` in the XML
// Signature namespace.
std::string requiredText(xmlNodePtr element, const char *localName) {
    std::string text;
    if (!isElementExact(element, localName, xns::Ds) || !elementText(element, text) || text.empty())
        throw OrvApiException(EORV_INV_ORV_MSG);
    return text;
}

// The issuer and serial of their texts; the outputs are set only on success.
void readIssuerSerial(const std::string &name, const std::string &number, DistinguishedName &issuer,
                      ASNinteger &serial) {
    DistinguishedName readIssuer;
    readDistinguishedNameText(name, readIssuer);
    ASNinteger readSerial;
    decimalToInteger(number, readSerial);
    // A bad_alloc from the copies becomes EORV_MEM, the code by which the bool readers recognise a
    // memory failure.
    try {
        issuer = readIssuer;
        serial.copyFrom(readSerial);
    } catch (const std::bad_alloc &) {
        throw OrvApiException(EORV_MEM);
    }
}

}  // namespace

// The text form lists the last RDN first; the name takes the RDNs in the
// certificate's order.
void readDistinguishedNameText(const std::string &text, DistinguishedName &name) {
    DistinguishedName read;
    stringToDistinguishedName(text, read);
    // The text CN=A,O=B,C=PL thus becomes the sequence C, O, CN.
    read.reverse();
    try {
        name = read;
    } catch (const std::bad_alloc &) {
        throw OrvApiException(EORV_MEM);
    }
}

void readX509IssuerSerial(xmlNodePtr element, DistinguishedName &issuer, ASNinteger &serial) {
    if (!element) throw OrvApiException(EORV_INV_ORV_MSG);
    xmlNodePtr nameElement = firstElement(element->children);
    const std::string name = requiredText(nameElement, xel::X509IssuerName);
    // requiredText has refused a null element by now, so nameElement can be dereferenced; reading
    // its sibling before that check would fail on an element without children.
    const std::string number = requiredText(firstElement(nameElement->next), xel::X509SerialNumber);
    readIssuerSerial(name, number, issuer, serial);
}

bool readIssuerSerialText(const std::string &name, const std::string &number, DistinguishedName &issuer,
                          ASNinteger &serial) {
    if (name.empty() || number.empty()) return false;
    try {
        readIssuerSerial(name, number, issuer, serial);
    } catch (const OrvApiException &e) {
        // A memory failure says nothing about the input, so it must not come back as "malformed".
        if (e.code == EORV_MEM) throw;
        return false;
    }
    return true;
}

void readX509SubjectName(xmlNodePtr element, DistinguishedName &name) {
    readDistinguishedNameText(requiredText(element, xel::X509SubjectName), name);
}

bool readXadesIssuerSerial(xmlNodePtr element, DistinguishedName &issuer, ASNinteger &serial) {
    try {
        readX509IssuerSerial(element, issuer, serial);
    } catch (const OrvApiException &e) {
        if (e.code == EORV_MEM) throw;
        return false;
    }
    return true;
}
