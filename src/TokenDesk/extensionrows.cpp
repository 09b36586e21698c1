/*
 * Turns a certificate's extensions into rows of an ObjectProperties tree. DescribeExtensions walks
 * the list and hands each extension to DescribeExtension, which finds the dotted OID in a table
 * and switches on the Kind stored there. Kinds that need one text or build their own row are
 * finished in a first switch; the rest get a parent row that a second switch fills with children.
 * The decoding helpers read extnValue with DecodeWhole into local ASN.1 objects, and on failure
 * they leave an empty text, a row without children or the raw octets, depending on the kind.
 */
#include "src/TokenDesk/extensionrows.h"

#include <cstdio>
#include <exception>
#include <string>

#include "libasn/asnbitst.h"
#include "libasn/asngent.h"
#include "libasn/asnoids.h"
#include "libx509/certificate.h"
#include "libx509/certpolicies.h"
#include "libx509/extensions.h"
#include "src/TokenDesk/asnvaluerows.h"
#include "src/TokenDesk/daterows.h"
#include "src/TokenDesk/generalnames.h"
#include "src/TokenDesk/objectproperties.h"
#include "src/TokenDesk/oidnames.h"
#include "src/TokenDesk/rowtext.h"
#include "src/TokenDesk/keytexts.h"

namespace {

constexpr int kRelativeNameFormat = 0x50000;
constexpr std::uint8_t kTagBmpString = 30;

using AnySequence = ASNsequenceList<ASNany>;
using OidSequence = ASNsequenceList<ASNobjectId>;

struct PurposeName {
    const char *oid;
    const char *name;
};

// Matched by the exact dotted text. The lookup loop does not stop at a match, so if an OID were
// listed twice the later name would win.
constexpr PurposeName kPurposeNames[] = {
    {"1.3.6.1.5.5.7.3.1", "Uwierzytelnienie serwera"},
    {"1.3.6.1.5.5.7.3.2", "Uwierzytelnienie klienta"},
    {"1.3.6.1.5.5.7.3.3", "Podpisywanie kodu"},
    {"1.3.6.1.5.5.7.3.4", "Ochrona poczty e-mail"},
    {"1.3.6.1.5.5.7.3.5", "IPSEC - końcówka"},
    {"1.3.6.1.5.5.7.3.6", "IPSEC - tunel"},
    {"1.3.6.1.5.5.7.3.7", "IPSEC - użytkownik"},
    {"1.3.6.1.5.5.7.3.8", "Znakowanie czasem"},
    {"1.3.6.1.5.5.7.3.9", "Podpisywanie odpowiedzi OCSP"},
    {"1.3.6.1.5.5.7.3.10", "Data Validation and Certification Server Protocol"},
    {"1.3.6.1.5.5.7.3.11", "sbgpCertAAServerAuth"},
    {"1.3.6.1.5.5.7.3.12", "scvp-responder"},
    {"1.3.6.1.5.5.7.3.13", "eapOverPPP"},
    {"1.3.6.1.5.5.7.3.14", "eapOverLAN"},
    {"1.3.6.1.5.5.7.3.15", "scvpServer"},
    {"1.3.6.1.5.5.7.3.16", "scvpClient"},
    {"1.3.6.1.5.5.7.3.17", "ipsecIKE"},
    {"1.3.6.1.5.5.7.3.18", "capwapAC"},
    {"1.3.6.1.5.5.7.3.19", "capwapWTP"},
    {"1.3.6.1.5.5.7.3.20", "sipDomain"},
    {"1.3.6.1.5.5.7.3.21", "Secure Shell client"},
    {"1.3.6.1.5.5.7.3.22", "Secure Shell server"},
    {"1.3.6.1.5.5.7.3.23", "sendRouter"},
    {"1.3.6.1.5.5.7.3.24", "sendProxy"},
    {"1.3.6.1.5.5.7.3.25", "sendOwner"},
    {"1.3.6.1.4.1.311.20.2.2", "Logowanie do systemu Windows"},
    {"1.3.6.1.4.1.311.10.3.4", "Szyfrowanie systemu plików EFS (Windows)"},
    {"1.3.6.1.4.1.311.10.3.1", "Podpisywanie listy zaufania (Microsoft)"},
    {"1.3.6.1.4.1.311.20.2.3", "NT Principal Name"},
};

// The index is the KeyUsage bit number, from digitalSignature (0) to decipherOnly (8), so the
// order is fixed. Each text must end with a comma and a space, because KeyUsageText cuts exactly
// two bytes from the end.
constexpr const char *kKeyUsageTexts[] = {
    "do podpisów, ",          "niezaprzeczalność, ",          "do szyfrowania kluczy, ",
    "do szyfrowania danych, ", "do uzgadniania kluczy, ",      "do podpisywania certyfikatów, ",
    "do podpisywania CRL-i, ", "tylko do szyfrowania, ",       "tylko do deszyfrowania, ",
};

// The index is the ReasonFlags bit number, with bit 0 the unused one. These texts carry no
// separator; ReasonsText puts it between them.
constexpr const char *kReasonTexts[] = {
    "nieużywane",
    "kompromitacja klucza",
    "kompromitacja klucza urzędu",
    "zmiana przynależności użytkownika",
    "wymiana klucza",
    "zakończenie działalności",
    "zawieszenie certyfikatu",
    "cofnięcie przywileju zawartego w certyfikacie",
    "kompromitacja urzędu certyfikacji atrybutów",
};

CString Caption(const char *caption, bool critical) {
    return Tx(caption) + (critical ? Tx(" - krytyczne") : EmptyCString());
}

CString Numbered(int n, const char *text) { return "[" + QString::number(n) + "] " + Tx(text); }

// Bits 0 and 2 give "do podpisów, do szyfrowania kluczy". A value that cannot be decoded gives an
// empty text, while a decoded one with none of the nine bits set is reported as unrecognised.
CString KeyUsageText(Extension &extension) {
    ASNbitstr bits;
    if (!DecodeWhole(bits, extension.extnValue)) return EmptyCString();
    std::string text;
    for (int bit = 0; bit < 9; ++bit)
        if (bits.getBit(bit)) text += kKeyUsageTexts[bit];
    if (text.empty()) return Tx("nierozpoznany typ zastosowania");
    // The check above guarantees at least one text, so there are two bytes to remove; on an empty
    // string the subtraction would wrap around.
    text.resize(text.size() - 2);
    return Tx(text);
}

// "od|do yyyy-mm-dd hh:mm:ss (GMT)" of one end of the period.
std::string PeriodEndText(const char *prefix, const ASNgenTime &time) {
    // An ordinary result such as "od 2024-01-31 23:59:59 (GMT)" takes 28 characters, and snprintf
    // cuts anything that would exceed the buffer.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s %.4d-%.2d-%.2d %.2d:%.2d:%.2d (GMT)", prefix, time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return buffer;
}

// PrivateKeyUsagePeriod ::= SEQUENCE { notBefore [0] GeneralizedTime
// OPTIONAL, notAfter [1] GeneralizedTime OPTIONAL }
CString KeyUsagePeriodText(Extension &extension) {
    // Both members are optional and differ only by their context tag, so they are read as untyped
    // values and sorted out by tag.
    AnySequence members;
    if (!DecodeWhole(members, extension.extnValue)) return EmptyCString();
    std::string notBefore, notAfter;
    // The lowest tag still allowed. It becomes 0x81 after notBefore and 0x82 after notAfter, so a
    // repeated member, a reversed order or a third member makes the whole text empty.
    int expected = 0x80;
    for (ListPosition pos = members.GetHeadPosition(); pos;) {
        ASNany *member = members.GetNext(pos);
        const int tag = member->tag;
        if (tag < expected || tag > 0x81) return EmptyCString();
        // The context tag replaces the GeneralizedTime tag (implicit tagging), so the time object
        // has to be told which tag to expect.
        ASNgenTime time(static_cast<std::uint8_t>(tag));
        if (!DecodeWhole(time, *member)) return EmptyCString();
        (tag == 0x80 ? notBefore : notAfter) = PeriodEndText(tag == 0x80 ? "od" : "do", time);
        expected = tag + 1;
    }
    return Tx(notBefore + " " + notAfter);
}

CString BasicConstraintsText(Extension &extension) {
    BasicConstraints constraints;
    if (!DecodeWhole(constraints, extension.extnValue)) return EmptyCString();
    if (!constraints.cA.notEquals(0)) return Tx("Certyfikat użytkownika końcowego");
    // Presence is a separate flag, so a path length of 0, which allows no further intermediate
    // authority below, is shown as a number and not taken for a missing limit.
    if (!constraints.pathLenConstraintPresent) return Tx("Certyfikat urzędu");
    return Tx("Certyfikat urzędu, maksymalna długość ścieżki certyfikacji: ") +
           Tx(DecimalOfMagnitude(constraints.pathLenConstraint.valueData(),
                                 static_cast<std::size_t>(constraints.pathLenConstraint.length)));
}

// Each mapping becomes one row, with the issuer's policy as the caption and the subject's policy
// in the value. If decoding fails, the parent row stays without children.
void AddPolicyMappingsRows(ObjectProperties &row, Extension &extension) {
    PolicyMappings mappings;
    if (!DecodeWhole(mappings, extension.extnValue)) return;
    for (ListPosition pos = mappings.GetHeadPosition(); pos;) {
        PolicyMapping *mapping = mappings.GetNext(pos);
        row.AddChild(DottedOid(mapping->issuerDomainPolicy),
                     Tx("mapowana na politykę ") + DottedOid(mapping->subjectDomainPolicy));
    }
}

// Makes its own row, unlike the kinds handled in the second switch, because the row's value is the
// key identifier and is known only after decoding.
void AddAuthorityKeyIdentifierRows(ObjectProperties &holder, Extension &extension, const CString &caption) {
    AuthorityKeyIdentifier identifier;
    if (!DecodeWhole(identifier, extension.extnValue)) return;
    // Without a key identifier an empty row is still made, so that the issuer's name and serial
    // number have a parent.
    ObjectProperties *row =
        identifier.keyIdentifierPresent
            ? holder.AddOctetStringRow(caption, identifier.keyIdentifier)
            : holder.AddChild(caption, EmptyCString());
    // One flag covers both the issuer and the serial number, so they are shown together or not at
    // all.
    if (!row || !identifier.issuerAndSerialPresent) return;
    row->AddIntegerRow(Tx("Numer seryjny certyfikatu wystawcy"), identifier.authorityCertSerialNumber);
    AddGeneralNamesRows(*row, identifier.authorityCertIssuer, Tx("Nazwa wystawcy"));
}

// The two limits are independent: either, both or neither may be present, and each one present
// gets its own row.
void AddPolicyConstraintsRows(ObjectProperties &row, Extension &extension) {
    PolicyConstraints constraints;
    if (!DecodeWhole(constraints, extension.extnValue)) return;
    if (constraints.requireExplicitPolicyPresent)
        row.AddIntegerRow(Tx("Włączone wymuszanie obecności akceptowanych polityk na ścieżce począwszy od certyfikatu"),
                          constraints.requireExplicitPolicy);
    if (constraints.inhibitPolicyMappingPresent)
        row.AddIntegerRow(Tx("Włączony zakaz mapowania polityk na ścieżce począwszy od certyfikatu"),
                          constraints.inhibitPolicyMapping);
}

void AddExtendedKeyUsageRows(ObjectProperties &row, Extension &extension) {
    OidSequence purposes;
    if (!DecodeWhole(purposes, extension.extnValue)) return;
    for (ListPosition pos = purposes.GetHeadPosition(); pos;) {
        ASNobjectId *purpose = purposes.GetNext(pos);
        const CString dotted = DottedOid(*purpose);
        CString name;
        for (const PurposeName &entry : kPurposeNames)
            if (dotted == entry.oid) name = Tx(entry.name);
        // A null name means the table had no match, and only then is GetOidSystemName asked. If
        // that gives null too, the dotted OID stands alone with an empty value.
        if (name.isNull()) name = GetOidSystemName(*purpose, 0);
        row.AddChild(dotted, name.isNull() ? EmptyCString() : name);
    }
}

void AddInhibitAnyPolicyRows(ObjectProperties &row, Extension &extension) {
    ASNinteger skipCerts;
    if (DecodeWhole(skipCerts, extension.extnValue))
        row.AddIntegerRow(Tx("Włączony zakaz używania identyfikatora ANY POLICY począwszy od certyfikatu"), skipCerts);
}

// Bits 1 and 3 give "kompromitacja klucza, zmiana przynależności użytkownika". The separator goes
// before every text but the first, so nothing has to be trimmed, and no bits give an empty text.
CString ReasonsText(ASNbitstr &reasons) {
    std::string text;
    for (int bit = 0; bit < 9; ++bit) {
        if (!reasons.getBit(bit)) continue;
        if (!text.empty()) text += ", ";
        text += kReasonTexts[bit];
    }
    return Tx(text);
}

// Takes both levels of the tree: decoded points go under `row`, while a value that cannot be
// decoded is added to `holder` as raw octets under the same caption.
void AddDistributionPointsRows(ObjectProperties &holder, ObjectProperties &row, Extension &extension,
                               const CString &caption) {
    CRLDistributionPoints points;
    if (!DecodeWhole(points, extension.extnValue)) {
        holder.AddOctetStringRow(caption, extension.extnValue);
        return;
    }
    int n = 0;
    for (ListPosition pos = points.GetHeadPosition(); pos;) {
        DistributionPoint *point = points.GetNext(pos);
        // The number counts every point, including one without a name, so the numbers match the
        // positions in the extension.
        ObjectProperties *numbered = row.AddChild(Numbered(++n, "Punkt dystrybucji CRL"), EmptyCString());
        if (numbered && point->distributionPointPresent) {
            DistributionPointName &name = point->distributionPoint;
            // The name is an ASN.1 CHOICE, and m_chosenObject points at the member that is in use,
            // so the alternative is found by comparing addresses. If neither matches, no name row
            // is added.
            if (name.m_chosenObject == &name.nameRelativeToCRLIssuer) {
                CString text;
                RdnTextW(name.nameRelativeToCRLIssuer, kRelativeNameFormat, text);
                numbered->AddChild(Tx("Nazwa punktu dystrybucji (nazwa względna)"), text);
            } else if (name.m_chosenObject == &name.fullName) {
                AddGeneralNamesRows(*numbered, name.fullName, Tx("Nazwa punktu dystrybucji (pełna nazwa)"));
            }
        }
        if (point->reasonsPresent)
            row.AddChild(Tx("Przyczyny unieważnień w dystrybuowanych listach CRL"), ReasonsText(point->reasons));
        if (point->cRLIssuerPresent)
            AddGeneralNamesRows(row, point->cRLIssuer, Tx("Wystawca dystrybuowanych list CRL"));
    }
}

// Method 1.3.6.1.5.5.7.48.1 in first place gives "[1] OCSP (Protokół stanu certyfikatu online)".
// An OID outside the three fixed ones shows its system name, or its dotted form when there is
// none.
CString AccessMethodCaption(int n, const ASNobjectId &method) {
    const CString dotted = DottedOid(method);
    if (dotted == "1.3.6.1.5.5.7.48.1") return Numbered(n, "OCSP (Protokół stanu certyfikatu online)");
    if (dotted == "1.3.6.1.5.5.7.48.2") return Numbered(n, "caIssuers (Urząd certyfikacji - wystawca)");
    if (dotted == "1.3.6.1.5.5.7.48.3") return Numbered(n, "timestamping (Znakowanie czasem)");
    const CString name = GetOidSystemName(method, 0);
    return "[" + QString::number(n) + "] " + (name.isEmpty() ? dotted : name);
}

// Uses `holder` and `row` in the same way as AddDistributionPointsRows: children for a decoded
// value, an octet row beside the parent when decoding fails.
void AddAuthorityInfoAccessRows(ObjectProperties &holder, ObjectProperties &row, Extension &extension,
                                const CString &caption) {
    AuthorityInfoAccess access;
    if (!DecodeWhole(access, extension.extnValue)) {
        holder.AddOctetStringRow(caption, extension.extnValue);
        return;
    }
    int n = 0;
    for (ListPosition pos = access.GetHeadPosition(); pos;) {
        AccessDescription *description = access.GetNext(pos);
        CString locationCaption, location;
        // Fills both strings, and has to come before the rows because the location is passed to
        // the numbered row as well as to its child.
        DescribeGeneralName(&description->accessLocation, locationCaption, location);
        ObjectProperties *numbered =
            row.AddChild(AccessMethodCaption(++n, description->accessMethod), EmptyCString(), location);
        if (numbered) numbered->AddChild(locationCaption, location);
    }
}

// The value is shown as text only if it decodes as a whole and carries the BMPString tag;
// everything else appears as raw octets, so nothing is hidden.
void AddTemplateRow(ObjectProperties &holder, Extension &extension, const CString &caption) {
    ASNoctstr name(kTagBmpString);
    if (DecodeWhole(name, extension.extnValue) && name.tag == kTagBmpString)
        AddAsn1ValueRow(holder, caption, name);
    else
        holder.AddOctetStringRow(caption, extension.extnValue);
}

void AddOtherExtensionRow(ObjectProperties &holder, Extension &extension, bool critical) {
    const CString dotted = DottedOid(extension.extnID);
    const CString name = GetOidSystemName(extension.extnID, 0);
    CString caption = name.isEmpty() ? Tx("Nieznane rozszerzenie: ") + dotted : name + " (" + dotted + ")";
    if (critical) caption += Tx(" - krytyczne");
    holder.AddOctetStringRow(caption, extension.extnValue);
}

// Says how a value is shown, not which extension it is, so several OIDs can share a kind. A new
// kind needs a case in one of the two switches of DescribeExtension; without it the extension
// shows just a caption with an empty value.
enum class Kind {
    Hex,
    KeyIdentifier,
    KeyUsage,
    KeyUsagePeriod,
    AltName,
    BasicConstraints,
    CertificateIssuer,
    Policies,
    PolicyMappings,
    AuthorityKeyIdentifier,
    PolicyConstraints,
    ExtendedKeyUsage,
    InhibitAnyPolicy,
    QcStatements,
    DistributionPoints,
    AuthorityInfoAccess,
    Template,
};

struct KnownExtension {
    const char *oid;
    const char *caption;  // " - krytyczne" follows for a critical extension
    Kind kind;
};

// Searched by exact dotted OID without stopping at a match. The OIDs are all different, so the
// order of the entries has no effect. An extension missing here goes to AddOtherExtensionRow.
constexpr KnownExtension kKnownExtensions[] = {
    {"2.5.29.9", "SubjectDirectoryAttributes", Kind::Hex},
    {"2.5.29.14", "SubjectKeyIdentifier (identyfikator klucza podmiotu)", Kind::KeyIdentifier},
    {"2.5.29.15", "KeyUsage (zastosowanie klucza)", Kind::KeyUsage},
    {"2.5.29.16", "PrivateKeyUsagePeriod (okres stosowania klucza prywatnego)", Kind::KeyUsagePeriod},
    {"2.5.29.17", "SubjectAltName (alternatywna nazwa podmiotu)", Kind::AltName},
    {"2.5.29.18", "IssuerAltName (alternatywna nazwa wystawcy)", Kind::AltName},
    {"2.5.29.19", "BasicConstraints (podstawowe ograniczenia)", Kind::BasicConstraints},
    {"2.5.29.29", "CertificateIssuer (wystawca certyfikatu)", Kind::CertificateIssuer},
    {"2.5.29.30", "NameConstraints (ograniczenia nazw)", Kind::Hex},
    {"2.5.29.32", "CertificatePolicies (polityki certyfikatu)", Kind::Policies},
    {"2.5.29.33", "PolicyMappings (mapowanie polityk)", Kind::PolicyMappings},
    {"2.5.29.35", "AuthorityKeyIdentifier (identyfikator klucza wystawcy)", Kind::AuthorityKeyIdentifier},
    {"2.5.29.36", "PolicyConstraints (ograniczenia polityk)", Kind::PolicyConstraints},
    {"2.5.29.37", "ExtendedKeyUsage (rozszerzone zastosowania klucza)", Kind::ExtendedKeyUsage},
    {"2.5.29.54", "InhibitAnyPolicy (zabronione używanie identyfikatora ANY POLICY)", Kind::InhibitAnyPolicy},
    {"1.3.6.1.5.5.7.1.3", "Deklaracje wystawcy certyfikatu kwalifikowanego", Kind::QcStatements},
    {"2.5.29.31", "CrlDistibutionPoint (Punkt dystrybucji list CRL)", Kind::DistributionPoints},
    {"2.5.29.46", "Freshest CRL (Punkt dystrybucji najnowszej listy CRL)", Kind::DistributionPoints},
    {"1.3.6.1.5.5.7.1.1", "Authority Info Access (informacje o dostępie do urzędu)", Kind::AuthorityInfoAccess},
    {"1.3.6.1.4.1.311.20.2", "Certificate template (Szablon certyfikatu)", Kind::Template},
};

void DescribeExtension(ObjectProperties &holder, Extension &extension) {
    const bool critical = extension.critical.notEquals(0);
    const CString dotted = DottedOid(extension.extnID);
    const KnownExtension *known = nullptr;
    for (const KnownExtension &entry : kKnownExtensions)
        if (dotted == entry.oid) known = &entry;
    if (!known) {
        AddOtherExtensionRow(holder, extension, critical);
        return;
    }
    const CString caption = Caption(known->caption, critical);
    // Every case here returns. Kinds left to the default go on to the parent row and the second
    // switch, so a kind handled here must not fall out of it, or it would get a second row.
    switch (known->kind) {
    case Kind::Hex:
        holder.AddOctetStringRow(caption, extension.extnValue);
        return;
    // The extension value is itself an encoded OCTET STRING. Decoding removes that inner header:
    // 04 14 followed by 20 bytes shows just the 20 bytes.
    case Kind::KeyIdentifier: {
        ASNoctstr identifier;
        if (DecodeWhole(identifier, extension.extnValue))
            holder.AddOctetStringRow(caption, identifier);
        else
            holder.AddChild(caption, EmptyCString());
        return;
    }
    case Kind::KeyUsage:
        holder.AddChild(caption, KeyUsageText(extension));
        return;
    case Kind::KeyUsagePeriod:
        holder.AddChild(caption, KeyUsagePeriodText(extension));
        return;
    case Kind::BasicConstraints:
        holder.AddChild(caption, BasicConstraintsText(extension));
        return;
    case Kind::AuthorityKeyIdentifier:
        AddAuthorityKeyIdentifierRows(holder, extension, caption);
        return;
    case Kind::Template:
        AddTemplateRow(holder, extension, caption);
        return;
    default:
        break;
    }
    // Rows that hold children are added before the value is decoded.
    ObjectProperties *row = holder.AddChild(caption, EmptyCString());
    if (!row) return;
    switch (known->kind) {
    case Kind::AltName: {
        GeneralNames names;
        if (DecodeWhole(names, extension.extnValue)) AddGeneralNamesRows(*row, names);
        break;
    }
    case Kind::CertificateIssuer: {
        GeneralNames names;
        if (DecodeWhole(names, extension.extnValue)) AddGeneralNamesRows(*row, names, caption);
        break;
    }
    case Kind::Policies: AddCertificatePoliciesRows(*row, extension); break;
    case Kind::PolicyMappings: AddPolicyMappingsRows(*row, extension); break;
    case Kind::PolicyConstraints: AddPolicyConstraintsRows(*row, extension); break;
    case Kind::ExtendedKeyUsage: AddExtendedKeyUsageRows(*row, extension); break;
    case Kind::InhibitAnyPolicy: AddInhibitAnyPolicyRows(*row, extension); break;
    case Kind::QcStatements: AddQcStatementsRows(*row, extension); break;
    // These two kinds also get `holder` and the caption, which they need for the octet row they
    // add when decoding fails.
    case Kind::DistributionPoints: AddDistributionPointsRows(holder, *row, extension, caption); break;
    case Kind::AuthorityInfoAccess: AddAuthorityInfoAccessRows(holder, *row, extension, caption); break;
    default: break;
    }
}

}  // namespace

// Chooses the character decoding by the universal tag: 12 is UTF8String, 30 BMPString, 22
// IA5String and 26 VisibleString. Any other tag gives an empty text, so callers cannot tell it
// from an empty string.
CString DisplayTextOf(ASNany &text) {
    const std::uint8_t *bytes = text.contentData();
    const int length = text.contentLen;
    switch (text.tag) {
    case 12:
        return Utf8ToText(bytes, static_cast<std::size_t>(length));
    case 30: {
        std::u16string wide;
        // BMPString holds big-endian pairs: the bytes 01 42 make U+0142. The bound i + 1 < length
        // drops a lone last byte, so with 5 bytes two characters are read and nothing past the
        // end.
        for (int i = 0; i + 1 < length; i += 2)
            wide.push_back(static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]));
        return CStringFromWide(wide.data(), static_cast<int>(wide.size()));
    }
    case 22:
    case 26:
        // Both types are ASCII subsets. Latin-1 gives one character per byte and cannot fail, even
        // for bytes above 127.
        return QString::fromLatin1(reinterpret_cast<const char *>(bytes), length);
    default:
        return EmptyCString();
    }
}

// Returns the row that says there are no extensions, or the object that received the rows, or null
// when no such object could be had.
ObjectProperties *DescribeExtensions(ObjectProperties &parent, Extensions &extensions, const CString &caption) {
    // Only a null caption is replaced by the default; one that is empty but not null is used as
    // given.
    if (extensions.IsEmpty())
        return parent.AddChild(caption.isNull() ? Tx("Rozszerzenia certyfikatu") : caption, Tx("<brak rozszerzeń>"));
    ObjectProperties *holder = RowsTarget(parent, caption);
    if (!holder) return nullptr;
    for (ListPosition pos = extensions.GetHeadPosition(); pos;)
        if (Extension *extension = extensions.GetNext(pos)) DescribeExtension(*holder, *extension);
    return holder;
}
