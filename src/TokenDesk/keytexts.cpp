/*
 * Builds Polish descriptions of names, keys and certificates as UTF-8. The integer, hex and
 * identifier formatters feed the RSA, DSA and EC texts; PublicKeyInfoText picks one of those by
 * key type, and CertificateText sets its result under the issuer, subject and serial number.
 * Shortening and the closing name and identifier lines travel through the key formatters in one
 * KeyTextExtras. The functions ending in W run their narrow counterpart on a local string and
 * convert the finished text. Nothing is kept between calls except constant object identifiers in
 * function-local statics.
 */
#include "src/TokenDesk/keytexts.h"

#include "libasn/asnbitst.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libutils/src/hexcodec.h"
#include "libx509/attrtypes.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "libx509/dsapukey.h"
#include "libx509/ecparams.h"
#include "libx509/extensions.h"
#include "libx509/rsapukey.h"
#include "libx509/stdcurves.h"
#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/signaturealgorithms.h"
#include "src/TokenDesk/texttools.h"

#include <cinttypes>
#include <exception>

namespace {

// The tail covers the six characters of " (HEX)" plus 20 digits, so a shortened hex value shows 20
// digits at each end and keeps its mark.
constexpr int kAbbreviateHead = 20;
constexpr int kAbbreviateTail = 26;

CString FromUtf8(const std::string &text)
{
    return CStringFromUtf8(text.data(), static_cast<int>(text.size()));
}

// Polish needs three forms, passed in the order one, few, many: 1 bit, 2 bity, 5 bitów.
const char *Bits(unsigned long n)
{
    return PolishPlural(n, "bit", "bity", "bitów");
}

// A long part of a key text, shortened when asked.
std::string Part(std::string text, const KeyTextExtras &extras)
{
    if (extras.abbreviate)
        TextAbbreviate(text, kAbbreviateHead, kAbbreviateTail);
    return text;
}

// The name line and the identifier line.
std::string Trailer(const KeyTextExtras &extras)
{
    // Each line brings its own leading line break, so the result can follow a text that does not
    // end in one, and it is empty when neither part is given.
    std::string out;
    if (extras.name != nullptr && *extras.name != '\0') {
        out += "\n    nazwa: ";
        out += extras.name;
    }
    // The test is on the pointer alone: a non-null identifier of length 0 still gets its line,
    // while an empty name above does not.
    if (extras.id != nullptr) {
        std::string id;
        HexMarkedText(extras.id, extras.idLength, id);
        out += "\n    identyfikator: ";
        out += Part(id, extras);
    }
    return out;
}

// Shortening matters just for the hex form. A decimal comes from at most 8 bytes, so it has at
// most 20 digits, fewer than the 46 characters kept.
std::string IntegerPart(ASNinteger &value, const KeyTextExtras &extras)
{
    std::string text;
    IntegerText(value, text);
    return Part(text, extras);
}

// Counts whole bytes, so the result is a multiple of 8: 256 significant bytes give 2048 even when
// the top bit of the first byte is clear.
unsigned long SignificantBits(ASNinteger &value)
{
    return 8ul * static_cast<unsigned long>(value.significantLength());
}

std::string DottedText(const ASNobjectId &oid)
{
    std::string text;
    oid.toText(text);
    return text;
}

// " (inne nazwy: ...)" with the records of the same curve, or nothing.
std::string OtherCurveNames(const StandardCurve &curve)
{
    const LaGeneralDsaKeyDomain *domain = getStandardKeyDomain(curve.index);
    if (domain == nullptr)
        return {};
    std::string names;
    // Starting from -1, each index found is fed back to get the next record of the same domain,
    // until a negative value ends the walk. The curve itself is skipped, so just its aliases are
    // listed.
    for (int i = nextStandardCurveIndex(*domain, -1); i >= 0; i = nextStandardCurveIndex(*domain, i)) {
        if (i == curve.index)
            continue;
        if (!names.empty())
            names += ", ";
        names += getStandardDomainParameters(i)->shortName;
    }
    // Without aliases the result stays empty instead of showing empty parentheses; aliases A and B
    // give " (inne nazwy: A, B)".
    return names.empty() ? names : " (inne nazwy: " + names + ")";
}

// Tells the two field types apart by their X9.62 identifiers. A prime field is named without a
// size; a binary field also shows its degree m.
void SpecifiedCurveText(ECSpecifiedDomain &domain, std::string &out)
{
    static const ASNobjectId primeField("1.2.840.10045.1.1");
    static const ASNobjectId binaryField("1.2.840.10045.1.2");
    if (domain.fieldID.fieldType == primeField) {
        out = "Krzywa eliptyczna nad ciałem prostym";
        return;
    }
    if (domain.fieldID.fieldType == binaryField) {
        out = "Krzywa eliptyczna nad ciałem binarnym, rozmiar ";
        ECE2NFileld field;
        // This word stays in the text when the field parameters do not read or reading them
        // throws, so a damaged key still gets a description.
        std::string size = "nieznany";
        try {
            if (field.readFromAny(domain.fieldID.parameters) > 0)
                IntegerText(field.m, size);
        } catch (const std::exception &) {
        }
        out += size;
        return;
    }
    out = "<nieznany typ krzywej>";
}

// The text of a name of one RDN that `fill` makes; empty when it cannot.
template <typename Fill>
void OneRdnText(int flags, std::string &out, Fill &&fill)
{
    // The text comes from the whole-name formatter, applied to a temporary name with one RDN, so
    // the flags mean the same as for a full name. The fill step runs inside the try, so its
    // exceptions also end in an empty text.
    try {
        DistinguishedName name;
        RDname *rdn = name.AddNew();
        if (rdn == nullptr || !fill(*rdn)) {
            out.clear();
            return;
        }
        out = name.toString(flags);
    } catch (const std::exception &) {
        out.clear();
    }
}

// Converts once, after the whole text is built, so a multi-byte character such as "ł" is not split
// between conversions. If the builder throws, the CString keeps its earlier value.
template <typename Build>
void Wide(CString &out, Build &&build)
{
    std::string text;
    build(text);
    out = FromUtf8(text);
}

}  // namespace

// Failure is reported as an empty text, and callers get no other sign of it.
void NameText(DistinguishedName &name, int flags, std::string &out)
{
    try {
        out = name.toString(flags);
    } catch (const std::exception &) {
        out.clear();
    }
}

void RdnText(RDname &rdn, int flags, std::string &out)
{
    // The RDN is assigned into the temporary name, so the caller's object is not itself placed in
    // that list.
    OneRdnText(flags, out, [&](RDname &copy) {
        copy = rdn;
        return true;
    });
}

void AttributeValueText(AttributeValue &value, int flags, std::string &out)
{
    // A null result from addAttribute makes the fill step fail, which leaves the text empty.
    OneRdnText(flags, out, [&](RDname &copy) { return copy.addAttribute(value.type, value.value) != nullptr; });
}

void AttributeTypeText(const ASNobjectId &type, int style, std::string &out)
{
    const char *name = attributeTypeName(type, style);
    out = name != nullptr ? name : DottedText(type);
}

// Must accept a null pointer with length 0, because EcKeyText passes that pair for an empty key.
// The bytes 01 AB give "01AB (HEX)".
void HexMarkedText(const void *bytes, std::size_t length, std::string &out)
{
    out = BytesToHexString(bytes, length, "");
    out += " (HEX)";
}

void OidText(const ASNobjectId &oid, bool withName, std::string &out)
{
    const char *name = withName ? GetOidName(oid) : nullptr;
    out = name != nullptr ? name : DottedText(oid);
}

// Reads the bytes as an unsigned big-endian number: FF gives 255, not -1. A null pointer counts as
// no bytes and gives "0".
void IntegerText(const void *bytes, std::size_t length, std::string &out)
{
    const auto *p = static_cast<const std::uint8_t *>(bytes);
    if (p == nullptr)
        length = 0;
    // Dropping leading zeros first makes the limit below count significant bytes, so a 00 sign
    // byte before 8 value bytes still allows decimal. An all-zero input shrinks to length 0 and
    // prints "0".
    while (length > 0 && *p == 0) {
        ++p;
        --length;
    }
    // Eight bytes are what the 64-bit accumulator below can hold; a ninth would push the top byte
    // out.
    if (length > 8) {
        HexMarkedText(p, length, out);
        return;
    }
    std::uint64_t v = 0;
    // For 01 00 01 the value goes 1, 256, 65537.
    for (std::size_t i = 0; i < length; ++i)
        v = (v << 8) | p[i];
    TextFormat(out, "%" PRIu64, v);
}

void IntegerText(ASNinteger &value, std::string &out)
{
    // A zero or negative length becomes 0 before the cast, since a negative one would turn into a
    // huge size_t.
    IntegerText(value.valueData(), value.length > 0 ? static_cast<std::size_t>(value.length) : 0, out);
}

void RsaKeyText(ASNinteger &modulus, ASNinteger &exponent, const KeyTextExtras &extras, std::string &out)
{
    const unsigned long size = SignificantBits(modulus);
    // The temporary strings behind the c_str() pointers live until the end of this full
    // expression, so the formatting must stay within it. The last %s has no line break before it
    // because Trailer supplies its own.
    TextFormat(out, "    długość: %lu %s\n    moduł: %s\n    wykładnik publiczny: %s%s", size, Bits(size),
               IntegerPart(modulus, extras).c_str(), IntegerPart(exponent, extras).c_str(),
               Trailer(extras).c_str());
}

void RsaKeyTextFromKey(RSAPublicKey &key, const KeyTextExtras &extras, std::string &out)
{
    RsaKeyText(key.modulus, key.publicExponent, extras, out);
}

void DsaKeyText(ASNinteger &y, DSAParameters *parameters, const KeyTextExtras &extras, std::string &out)
{
    const unsigned long size = SignificantBits(y);
    std::string domain = "<brak>";
    // This text opens with a line break, so P, Q and G go on deeper-indented lines under the
    // heading, while "<brak>" stays on the heading's own line.
    if (parameters != nullptr)
        TextFormat(domain, "\n      P: %s\n      Q: %s\n      G: %s", IntegerPart(parameters->p, extras).c_str(),
                   IntegerPart(parameters->q, extras).c_str(), IntegerPart(parameters->g, extras).c_str());
    TextFormat(out, "    długość: %lu %s\n    wartość: %s\n    parametry: %s%s", size, Bits(size),
               IntegerPart(y, extras).c_str(), domain.c_str(), Trailer(extras).c_str());
}

void EcParametersText(ECDomainParameters &parameters, std::string &out)
{
    // The choice follows the three forms of EC parameters: an explicitly specified domain, the
    // identifier of a named curve, or implicitCA, which carries no curve data.
    switch (parameters.getParametersType()) {
    case 1:
        SpecifiedCurveText(parameters.specified, out);
        return;
    case 2:
        // A curve missing from the table is still described by its dotted identifier, so the
        // reader can look it up.
        if (const StandardCurve *curve = findStandardCurve(parameters.namedCurve)) {
            out = "Krzywa standardowa: ";
            out += curve->shortName;
            out += OtherCurveNames(*curve);
        } else {
            out = "Krzywa standardowa (nieznana): " + DottedText(parameters.namedCurve);
        }
        return;
    case 3:
        out = "Parametry nieokreślone (implicitCA)";
        return;
    default:
        out = "<nieznany typ parametrów>";
    }
}

void EcKeyText(ASNbitstr &point, ECDomainParameters *parameters, const KeyTextExtras &extras, std::string &out)
{
    // The first content byte of a bit string counts its unused bits and is not part of the point.
    // The length must therefore exceed 1 before there is anything to show; otherwise the pointer
    // is null and both sizes are 0.
    const std::uint8_t *octets = point.length > 1 ? point.octets() : nullptr;
    const std::size_t pointLength = octets != nullptr ? static_cast<std::size_t>(point.length - 1) : 0;
    // Takes the point as a one-byte prefix and two equal coordinates. An uncompressed P-256 point
    // has length 66 here: 65 bytes without the count, halved to 32 as the division drops the
    // prefix, times 8 is 256.
    const unsigned long size = point.length > 1 ? 8ul * static_cast<unsigned long>((point.length - 1) / 2) : 0;
    std::string value;
    HexMarkedText(octets != nullptr ? octets + 1 : nullptr, pointLength, value);
    std::string domain = "<brak>";
    if (parameters != nullptr)
        EcParametersText(*parameters, domain);
    TextFormat(out, "    długość: %lu %s\n    wartość: %s\n    parametry: %s%s", size, Bits(size),
               Part(value, extras).c_str(), domain.c_str(), Trailer(extras).c_str());
}

void PublicKeyInfoText(SubPubKeyInfo &key, const KeyTextExtras &extras, std::string &out)
{
    const int kind = key.getKeyType();
    std::string line;
    std::string text;
    // The kind decides which decoded member is read. Kinds with just a type line leave the key
    // text empty, so for them the name and identifier from the extras do not appear and the result
    // ends in a line break.
    switch (kind) {
    case 1:
    case 4:
    case 5:
        line = kind == 4 ? "    typ klucza: RSA-PSS\n" : kind == 5 ? "    typ klucza: RSA-OAEP\n" : "    typ klucza: RSA\n";
        RsaKeyTextFromKey(key.rsaKey, extras, text);
        break;
    case 2:
        line = "    typ klucza: DSA\n";
        // Absent parameters are passed as null, which DsaKeyText shows as "<brak>"; the EC case
        // does the same.
        DsaKeyText(key.dsaKey, key.algorithm.parametersPresent ? &key.dsaParameters : nullptr, extras, text);
        break;
    case 3:
    case 51:
    case 52:
        line = "    typ klucza: EC\n";
        EcKeyText(key.subjectPublicKey, key.algorithm.parametersPresent ? &key.ecParameters : nullptr, extras,
                  text);
        break;
    case 101:
        line = "    typ klucza: PKCS#3 (Diffie Hellman)\n";
        break;
    case 102:
        line = "    typ klucza: X-9.42 (Diffie Hellman)\n";
        break;
    case 201:
        line = "    typ klucza: KEA (Key Encryption Algorithm)\n";
        break;
    case 202:
        line = "    typ klucza: Gost-94\n";
        break;
    case 203:
        line = "    typ klucza: Gost-2001\n";
        break;
    default: {
        std::string name;
        OidText(key.algorithm.algorithm, true, name);
        line = "    typ klucza: " + name + "\n";
    }
    }
    out = line + text;
}

void CertificateText(SignedCertificate &certificate, const KeyTextExtras &extras, std::string &out)
{
    TBSCertificate &tbs = certificate.tbsCertificate;
    std::string serial;
    // The serial number is formatted directly, so the shortening option does not touch it.
    IntegerText(tbs.serialNumber, serial);
    std::string issuer;
    std::string subject;
    NameText(tbs.issuer, kNameTextOneLine, issuer);
    NameText(tbs.subject, kNameTextOneLine, subject);
    // Compares the formatted names, not the signature or the key, to decide which wording is used
    // below.
    const bool selfIssued = issuer == subject;
    for (std::string *name : {&issuer, &subject}) {
        // The space after a comma stays, so a continuation line is indented by 4 + 1 = 5 spaces,
        // matching the five put before the first line: "O=X, CN=Y" becomes two aligned lines.
        TextReplaceAll(*name, ",", "\n    ");
        TextPrepend(*name, "     ");
    }

    static const ASNobjectId basicConstraintsOid("2.5.29.19");
    bool hasBasicConstraints = false;
    bool isCa = false;
    Extensions &extensions = tbs.extensions.inner;
    // GetNext moves the position forward, so the loop header has no step and the early continue is
    // harmless.
    for (ListPosition pos = extensions.GetHeadPosition(); pos != nullptr;) {
        Extension *extension = extensions.GetNext(pos);
        if (extension->extnID != basicConstraintsOid)
            continue;
        BasicConstraints constraints;
        // An extension that does not read counts as absent. One that reads without cA set still
        // counts as present, and the choice below depends on that difference.
        if (constraints.readFrom(extension->extnValue, 0) > 0) {
            hasBasicConstraints = true;
            isCa = isCa || constraints.cA.value() != 0;
        }
    }
    const char *kind;
    // Self-issued certificates are described as an authority's, with a note added when the
    // extension is present without cA. The others need the extension with cA set to be called
    // intermediate; without it they are a user's.
    if (selfIssued)
        kind = !hasBasicConstraints || isCa ? "urzędu" : "urzędu\n    (UWAGA: certyfikat nie oznaczony jako użytkownika)";
    else
        kind = hasBasicConstraints && isCa ? "urzędu pośredniego" : "użytkownika";

    KeyTextExtras keyExtras = extras;
    // The name already appears in the certificate's heading, so it is cleared in this copy to keep
    // the key text from repeating it. The identifier and the shortening option still pass through.
    keyExtras.name = nullptr;
    std::string key;
    PublicKeyInfoText(tbs.subjectPublicKeyInfo, keyExtras, key);
    std::string namePart;
    if (extras.name != nullptr && *extras.name != '\0')
        TextFormat(namePart, "  o nazwie: %s\n\n", extras.name);
    TextFormat(out, "%s\n%s  wystawiony przez:\n%s,\n  wystawiony dla:\n%s\n  o numerze seryjnym: %s\n\n  wystawiony na klucz:\n%s",
               kind, namePart.c_str(), issuer.c_str(), subject.c_str(), serial.c_str(), key.c_str());
}

void NameTextW(DistinguishedName &name, int flags, CString &out)
{
    // The lambda captures by reference, which is fine because Wide calls it before returning; the
    // wrappers below rely on the same.
    Wide(out, [&](std::string &text) { NameText(name, flags, text); });
}

void RdnTextW(RDname &rdn, int flags, CString &out)
{
    Wide(out, [&](std::string &text) { RdnText(rdn, flags, text); });
}

void AttributeValueTextW(AttributeValue &value, int flags, CString &out)
{
    Wide(out, [&](std::string &text) { AttributeValueText(value, flags, text); });
}

void AttributeTypeTextW(const ASNobjectId &type, int style, CString &out)
{
    Wide(out, [&](std::string &text) { AttributeTypeText(type, style, text); });
}

void HexMarkedTextW(const void *bytes, std::size_t length, CString &out)
{
    Wide(out, [&](std::string &text) { HexMarkedText(bytes, length, text); });
}

void OidTextW(const ASNobjectId &oid, bool withName, CString &out)
{
    Wide(out, [&](std::string &text) { OidText(oid, withName, text); });
}

void IntegerTextW(ASNinteger &value, CString &out)
{
    Wide(out, [&](std::string &text) { IntegerText(value, text); });
}

void RsaKeyTextW(ASNinteger &modulus, ASNinteger &exponent, const KeyTextExtras &extras, CString &out)
{
    Wide(out, [&](std::string &text) { RsaKeyText(modulus, exponent, extras, text); });
}

void RsaKeyTextFromKeyW(RSAPublicKey &key, const KeyTextExtras &extras, CString &out)
{
    Wide(out, [&](std::string &text) { RsaKeyTextFromKey(key, extras, text); });
}

void DsaKeyTextW(ASNinteger &y, DSAParameters *parameters, const KeyTextExtras &extras, CString &out)
{
    // Null parameters pass through unchanged, so the wide text also shows "<brak>".
    Wide(out, [&](std::string &text) { DsaKeyText(y, parameters, extras, text); });
}

void EcParametersTextW(ECDomainParameters &parameters, CString &out)
{
    Wide(out, [&](std::string &text) { EcParametersText(parameters, text); });
}

void EcKeyTextW(ASNbitstr &point, ECDomainParameters *parameters, const KeyTextExtras &extras, CString &out)
{
    Wide(out, [&](std::string &text) { EcKeyText(point, parameters, extras, text); });
}

void PublicKeyInfoTextW(SubPubKeyInfo &key, const KeyTextExtras &extras, CString &out)
{
    Wide(out, [&](std::string &text) { PublicKeyInfoText(key, extras, text); });
}

void CertificateTextW(SignedCertificate &certificate, const KeyTextExtras &extras, CString &out)
{
    // Name comparison and comma replacement happen on the UTF-8 text, before the single
    // conversion.
    Wide(out, [&](std::string &text) { CertificateText(certificate, extras, text); });
}
