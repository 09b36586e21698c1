#pragma once

// Multi-line Polish texts that describe names, keys and certificates in the
// card commands' messages and in rows that show a name or an identifier as
// one string. Each writes UTF-8 into `out`; each ...W companion writes the
// same text into a CString. Inputs that do not decode give the marked texts
// ("nieznany", "<brak>", ...), never an error.

#include "src/TokenDesk/textconv.h"

#include <cstddef>
#include <string>

class ASNbitstr;
class ASNinteger;
class ASNobjectId;
class AttributeValue;
class DSAParameters;
class DistinguishedName;
class ECDomainParameters;
class RDname;
class RSAPublicKey;
class SignedCertificate;
class SubPubKeyInfo;

// One-line name: "O=X, CN=Y" (short type names, in the name's order).
inline constexpr int kNameTextOneLine = static_cast<int>(0x8C540120u);

// The optional parts of a key text: an identifier, a name, and whether the
// long parts are shortened (first 20 and last 26 characters).
struct KeyTextExtras {
    const void *id = nullptr;
    std::size_t idLength = 0;
    const char *name = nullptr;
    bool abbreviate = false;
};

// Under the DN text option bits of the ASN.1 library.
void NameText(DistinguishedName &name, int flags, std::string &out);
void RdnText(RDname &rdn, int flags, std::string &out);
void AttributeValueText(AttributeValue &value, int flags, std::string &out);
// The type's name in a naming style of the attribute-type table, else dotted.
void AttributeTypeText(const ASNobjectId &type, int style, std::string &out);
// Contiguous upper-case hex and " (HEX)".
void HexMarkedText(const void *bytes, std::size_t length, std::string &out);
// The identifier's name when asked and known, else its dotted form.
void OidText(const ASNobjectId &oid, bool withName, std::string &out);
// Up to 8 significant bytes in decimal, more as HexMarkedText.
void IntegerText(const void *bytes, std::size_t length, std::string &out);
void IntegerText(ASNinteger &value, std::string &out);

void RsaKeyText(ASNinteger &modulus, ASNinteger &exponent, const KeyTextExtras &extras, std::string &out);
void RsaKeyTextFromKey(RSAPublicKey &key, const KeyTextExtras &extras, std::string &out);
// `parameters` null: "<brak>".
void DsaKeyText(ASNinteger &y, DSAParameters *parameters, const KeyTextExtras &extras, std::string &out);
void EcParametersText(ECDomainParameters &parameters, std::string &out);
void EcKeyText(ASNbitstr &point, ECDomainParameters *parameters, const KeyTextExtras &extras, std::string &out);
void PublicKeyInfoText(SubPubKeyInfo &key, const KeyTextExtras &extras, std::string &out);
// Kind, name, issuer, subject, serial number and key of a certificate.
void CertificateText(SignedCertificate &certificate, const KeyTextExtras &extras, std::string &out);

void NameTextW(DistinguishedName &name, int flags, CString &out);
void RdnTextW(RDname &rdn, int flags, CString &out);
void AttributeValueTextW(AttributeValue &value, int flags, CString &out);
void AttributeTypeTextW(const ASNobjectId &type, int style, CString &out);
void HexMarkedTextW(const void *bytes, std::size_t length, CString &out);
void OidTextW(const ASNobjectId &oid, bool withName, CString &out);
void IntegerTextW(ASNinteger &value, CString &out);
void RsaKeyTextW(ASNinteger &modulus, ASNinteger &exponent, const KeyTextExtras &extras, CString &out);
void RsaKeyTextFromKeyW(RSAPublicKey &key, const KeyTextExtras &extras, CString &out);
void DsaKeyTextW(ASNinteger &y, DSAParameters *parameters, const KeyTextExtras &extras, CString &out);
void EcParametersTextW(ECDomainParameters &parameters, CString &out);
void EcKeyTextW(ASNbitstr &point, ECDomainParameters *parameters, const KeyTextExtras &extras, CString &out);
void PublicKeyInfoTextW(SubPubKeyInfo &key, const KeyTextExtras &extras, CString &out);
void CertificateTextW(SignedCertificate &certificate, const KeyTextExtras &extras, CString &out);
