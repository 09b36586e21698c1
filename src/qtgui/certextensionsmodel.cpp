// Rendering of X.509 extension values as text trees.

#include "src/qtgui/certextensionsmodel.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnbitst.h"
#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libutils/src/hexcodec.h"
#include "libx509/certificate.h"
#include "libx509/certpolicies.h"
#include "libx509/extensions.h"
#include "libx509/gennames.h"
#include "src/core/dnutils.h"
#include "src/qtgui/asnvaluereads.h"
#include "src/qtgui/certextensionsqtreewidgetitem.h"
#include "src/qtgui/ovguiutils.h"

using asnvaluereads::decimalText;
using asnvaluereads::oidText;

namespace certextensions {

namespace {

using Elements = ASNsequenceList<ASNany>;

QString tr(const char *text)
{
    return QCoreApplication::translate("CertExtensionsQTreeWidgetItem", text);
}

// A value that does not decode, or an INTEGER wider than 64 bits.
struct Undecodable : std::runtime_error {
    Undecodable() : std::runtime_error("value does not decode") {}
};

void require(bool decoded)
{
    if (!decoded)
        throw Undecodable{};
}

template <typename T>
void decodeValue(Extension &extension, T &value)
{
    require(value.readFrom(extension.extnValue, 0) > 0);
}

QString number(ASNinteger &integer)
{
    QString text;
    require(decimalText(integer, text));
    return text;
}

QString hex(const std::uint8_t *octets, int length)
{
    QString text;
    OVGuiUtils::toHex(octets, length, text);
    return text;
}

QString hexOf(ASNoctstr &octets) { return hex(octets.valueData(), octets.length); }

QString derHex(ASNobject &object)
{
    std::vector<std::uint8_t> der;
    if (object.encode(der) <= 0)
        return QString();
    return hex(der.data(), static_cast<int>(der.size()));
}

void addRawValue(Extension &extension, CertTextNode &node)
{
    if (extension.extnValue.length > 0)
        node.add(hexOf(extension.extnValue));
}

void addKeyUsage(Extension &extension, CertTextNode &node)
{
    static const char *const bitTexts[] = {
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "do podpisów,"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "niezaprzeczalność,"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "do szyfrowania kluczy,"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "do szyfrowania danych,"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "do uzgadniania kluczy,"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "do podpisywania certyfikatów,"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "do podpisywania CRL-i,"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "tylko do szyfrowania,"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "tylko do deszyfrowania,")};
    ASNbitstr bits;
    decodeValue(extension, bits);
    QString text;
    for (int bit = 0; bit < 9; ++bit)
        if (bits.getBit(bit))
            text += tr(bitTexts[bit]);
    node.add(text.isEmpty() ? QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "nierozpoznany typ zastosowania") : text);
}

QString timeText(ASNany &element)
{
    ASNgenTime time(element.tag);
    require(time.decodeFromAny(element) == 1);
    return QStringLiteral("%1-%2-%3 %4:%5:%6 (GMT)")
        .arg(time.year)
        .arg(time.month)
        .arg(time.day)
        .arg(time.hour)
        .arg(time.minute)
        .arg(time.second);
}

// SEQUENCE { notBefore [0] GeneralizedTime OPTIONAL, notAfter [1] OPTIONAL }
void addPrivateKeyUsagePeriod(Extension &extension, CertTextNode &node)
{
    Elements period;
    decodeValue(extension, period);
    int lastTag = -1;
    QStringList items;
    for (ListPosition at = period.GetHeadPosition(); at;) {
        ASNany &element = *period.GetNext(at);
        require((element.tag == 0x80 || element.tag == 0x81) && element.tag > lastTag);
        lastTag = element.tag;
        items << (element.tag == 0x80 ? QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Od") : QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Do")) + QStringLiteral(": ") + timeText(element);
    }
    for (const QString &item : items)
        node.add(item);
}

void addGeneralNames(CertTextNode &node, GeneralNames &names)
{
    for (ListPosition at = names.GetHeadPosition(); at;) {
        QString label;
        QString value;
        generalNameText(*names.GetNext(at), label, value);
        node.add(label + QStringLiteral(": ") + value);
    }
}

void addAltNames(Extension &extension, CertTextNode &node)
{
    GeneralNames names;
    decodeValue(extension, names);
    addGeneralNames(node, names);
}

void addBasicConstraints(Extension &extension, CertTextNode &node)
{
    BasicConstraints constraints;
    decodeValue(extension, constraints);
    QStringList items;
    items << (constraints.cA.value() != 0 ? QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Certyfikat urzędu") : QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Certyfikat użytkownika końcowego"));
    if (constraints.pathLenConstraintPresent)
        items << QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Maksymalna długość ścieżki certyfikacji ") + number(constraints.pathLenConstraint);
    for (const QString &item : items)
        node.add(item);
}

// A DisplayText as 8-bit text in the local code page (UTF-8 here); `known`
// false for a string type explicit texts do not take.
QByteArray explicitTextBytes(ASNany &text, bool &known)
{
    const QByteArray content(reinterpret_cast<const char *>(text.contentData()), text.contentLen);
    known = true;
    switch (text.tag) {
    case 0x0C:  // UTF8String
    case 0x1A:  // VisibleString
        return content;
    case 0x1E:  // BMPString
        return content.size() % 2 ? QByteArray() : asnvaluereads::bmpText(text).toUtf8();
    default:
        known = false;
        return QByteArray();
    }
}

QString organizationText(ASNany &text)
{
    const QByteArray content(reinterpret_cast<const char *>(text.contentData()), text.contentLen);
    switch (text.tag) {
    case 0x0C:
        return QString::fromUtf8(content);
    case 0x1E:
        return asnvaluereads::bmpText(text);
    default:
        return QString::fromLatin1(content);
    }
}

// UserNotice ::= SEQUENCE { noticeRef NoticeReference OPTIONAL, explicitText DisplayText OPTIONAL }
// NoticeReference ::= SEQUENCE { organization DisplayText, noticeNumbers SEQUENCE OF INTEGER }
void addUserNotice(ASNany &qualifier, CertTextNode &node)
{
    Elements notice;
    if (notice.decodeFromAny(qualifier) != 1 || notice.GetCount() > 2)
        return;
    ListPosition at = notice.GetHeadPosition();
    ASNany *reference = nullptr;
    ASNany *explicitText = nullptr;
    if (at && notice.GetHead()->tag == 0x30)
        reference = notice.GetNext(at);
    if (at)
        explicitText = notice.GetNext(at);
    if (explicitText && explicitText->tag == 0x30)
        return;
    CertTextNode rendered;
    if (reference) {
        Elements parts;
        if (parts.decodeFromAny(*reference) != 1 || parts.GetCount() != 2)
            return;
        ASNsequenceList<ASNinteger> numbers;
        if (numbers.decodeFromAny(*parts.GetTail()) != 1)
            return;
        rendered.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Organizacja: ") + organizationText(*parts.GetHead()));
        QStringList numberTexts;
        for (ListPosition n = numbers.GetHeadPosition(); n;) {
            QString text;
            if (!decimalText(*numbers.GetNext(n), text))
                return;
            numberTexts << text;
        }
        if (!numberTexts.isEmpty())
            rendered.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Numery referencyjne: ") + numberTexts.join(QLatin1Char(',')));
    }
    if (explicitText) {
        bool known = false;
        const QByteArray bytes = explicitTextBytes(*explicitText, known);
        if (!known)
            rendered.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Tekst powiadomienia:")).add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Nierozpoznane dane!"));
        else if (!bytes.isEmpty())
            addWrappedTextItems(rendered.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Tekst powiadomienia:")), bytes);
    }
    node.children = std::move(rendered.children);
}

void addCertificatePolicies(Extension &extension, CertTextNode &node)
{
    CertificatePolicies policies;
    decodeValue(extension, policies);
    for (ListPosition at = policies.GetHeadPosition(); at;) {
        PolicyInformation &policy = *policies.GetNext(at);
        CertTextNode &policyNode = node.add(policy.policyIdentifier == "2.5.29.32.0"
                                                ? QStringLiteral(" (anyPolicy)")
                                                : QLatin1Char(' ') + oidText(policy.policyIdentifier));
        for (ListPosition q = policy.policyQualifiers.GetHeadPosition(); q;) {
            PolicyQualifierInfo &qualifier = *policy.policyQualifiers.GetNext(q);
            if (qualifier.policyQualifierId == "1.3.6.1.5.5.7.2.1") {
                policyNode.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Kwalifikator typu CPS"))
                    .add(QString::fromLocal8Bit(reinterpret_cast<const char *>(qualifier.qualifier.contentData()),
                                                qualifier.qualifier.contentLen));
            } else if (qualifier.policyQualifierId == "1.3.6.1.5.5.7.2.2") {
                addUserNotice(qualifier.qualifier,
                              policyNode.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Kwalifikator typu UserNotice (powiadomienie użytkownika)")));
            } else {
                policyNode.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Kwalifikator o identyfikatorze: ") + oidText(qualifier.policyQualifierId))
                    .add(derHex(qualifier.qualifier));
            }
        }
    }
}

void addPolicyMappings(Extension &extension, CertTextNode &node)
{
    PolicyMappings mappings;
    decodeValue(extension, mappings);
    for (ListPosition at = mappings.GetHeadPosition(); at;) {
        PolicyMapping &mapping = *mappings.GetNext(at);
        node.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Mapowanie polityki ") + oidText(mapping.issuerDomainPolicy) + QCoreApplication::translate("CertExtensionsQTreeWidgetItem", " na politykę ") +
                 oidText(mapping.subjectDomainPolicy));
    }
}

QString serialText(AuthorityKeyIdentifier &identifier)
{
    ASNinteger &serial = identifier.authorityCertSerialNumber;
    const std::string octets(reinterpret_cast<const char *>(serial.valueData()), serial.length);
    QString text;
    if (OVGuiUtils::octetStringText(octets, 46, text, false))
        return text;
    // Wider than 23 octets: shown in full.
    std::string full;
    serial.getHex(full, true);
    return QString::fromStdString(full);
}

void addAuthorityKeyIdentifier(Extension &extension, CertTextNode &node)
{
    AuthorityKeyIdentifier identifier;
    decodeValue(extension, identifier);
    if (identifier.keyIdentifierPresent)
        node.add(hexOf(identifier.keyIdentifier));
    if (identifier.issuerAndSerialPresent) {
        CertTextNode &issuer = node.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Parametry certyfikatu wystawcy:"));
        issuer.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Numer seryjny: ") + serialText(identifier) + QStringLiteral(" (HEX)"));
        addGeneralNames(issuer.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Nazwa wystawcy")), identifier.authorityCertIssuer);
    }
}

void addPolicyConstraints(Extension &extension, CertTextNode &node)
{
    PolicyConstraints constraints;
    decodeValue(extension, constraints);
    QStringList items;
    if (constraints.requireExplicitPolicyPresent)
        items << QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Włączone wymuszanie obecności akceptowanych polityk na ścieżce począwszy od certyfikatu nr ") +
                     number(constraints.requireExplicitPolicy);
    if (constraints.inhibitPolicyMappingPresent)
        items << QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Włączony zakaz mapowania polityk na ścieżce począwszy od certyfikatu nr ") +
                     number(constraints.inhibitPolicyMapping);
    for (const QString &item : items)
        node.add(item);
}

void addExtendedKeyUsage(Extension &extension, CertTextNode &node)
{
    ASNsequenceList<ASNobjectId> purposes;
    decodeValue(extension, purposes);
    for (ListPosition at = purposes.GetHeadPosition(); at;)
        node.add(oidText(*purposes.GetNext(at)));
}

void addInhibitAnyPolicy(Extension &extension, CertTextNode &node)
{
    ASNinteger skipCerts;
    decodeValue(extension, skipCerts);
    node.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Włączony zakaz używania identyfikatora ANY POLICY począwszy od certyfikatu nr ") + number(skipCerts));
}

void addQcStatements(Extension &extension, CertTextNode &node)
{
    QcStatements statements;
    decodeValue(extension, statements);
    for (ListPosition at = statements.GetHeadPosition(); at;) {
        QString text;
        if (CertExtensionsQTreeWidgetItem::qcStatementText(statements.GetNext(at), text))
            node.add(text);
    }
}

QString rdnText(RDname &rdn)
{
    int length = 0;
    const int first = rdnToText(rdn, nullptr, &length, false, true);
    if (first != DN_OK && first != DN_HEX_USED && first != DN_UNKNOWN_TYPE)
        return QString();
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    int room = length + 1;
    rdnToText(rdn, buffer.data(), &room, false, true);
    return QString::fromUtf8(buffer.data());
}

void addDistributionPoints(Extension &extension, CertTextNode &node)
{
    static const char *const reasonTexts[] = {
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "nieużywane"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "kompromitacja klucza"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "kompromitacja klucza urzędu"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "zmiana przynależności użytkownika"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "wymiana klucza"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "zakończenie działalności"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "zawieszenie certyfikatu"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "cofnięcie przywileju zawartego w certyfikacie"),
        QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "kompromitacja urzędu certyfikacji atrybutów")};
    CRLDistributionPoints points;
    decodeValue(extension, points);
    int index = 0;
    for (ListPosition at = points.GetHeadPosition(); at;) {
        DistributionPoint &point = *points.GetNext(at);
        CertTextNode &pointNode =
            node.add(QStringLiteral("[%1]").arg(++index) + QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Punkt dystrybucji CRL"));
        if (point.distributionPointPresent) {
            if (point.distributionPoint.chosenIndex() == 0)
                addGeneralNames(pointNode.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Nazwa punktu dystrybucji (pełna nazwa)")),
                                point.distributionPoint.fullName);
            else if (point.distributionPoint.chosenIndex() == 1)
                pointNode.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Nazwa punktu dystrybucji (nazwa względna)"))
                    .add(rdnText(point.distributionPoint.nameRelativeToCRLIssuer));
        }
        if (point.reasonsPresent) {
            CertTextNode &reasons = pointNode.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Przyczyny unieważnień w dystrybuowanych listach CRL"));
            for (int bit = 0; bit < 9; ++bit)
                if (point.reasons.getBit(bit))
                    reasons.add(tr(reasonTexts[bit]));
        }
        if (point.cRLIssuerPresent)
            addGeneralNames(pointNode.add(QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Wystawca dystrybuowanych list CRL")), point.cRLIssuer);
    }
}

void addAuthorityInfoAccess(Extension &extension, CertTextNode &node)
{
    AuthorityInfoAccess access;
    decodeValue(extension, access);
    for (ListPosition at = access.GetHeadPosition(); at;) {
        AccessDescription &description = *access.GetNext(at);
        const ASNobjectId &method = description.accessMethod;
        QString methodText;
        if (method == "1.3.6.1.5.5.7.48.1")
            methodText = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Metoda dostępu: OCSP");
        else if (method == "1.3.6.1.5.5.7.48.2")
            methodText = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Metoda dostępu: wystawcy certyfikatów urzędu");
        else if (method == "1.3.6.1.5.5.7.48.5")
            methodText = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Metoda dostępu: repozytorium urzędu");
        else if (method == "1.3.6.1.5.5.7.48.3")
            methodText = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Metoda dostępu: sygnatura czasowa");
        else
            methodText = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Metoda dostępu: nieznana");
        QString label;
        QString value;
        generalNameText(description.accessLocation, label, value);
        node.add(methodText).add(label + QStringLiteral(": ") + value);
    }
}

struct KnownExtension {
    const char *oid;
    const char *label;
    void (*render)(Extension &, CertTextNode &);
};

const KnownExtension knownExtensions[] = {
    {"2.5.29.9",
     QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Atrybuty katalogu podmiotu (SubjectDirectoryAttributes)"),
     addRawValue},
    {"2.5.29.14", "Identyfikator klucza podmiotu (SubjectKeyIdentifier)",
     [](Extension &e, CertTextNode &n) {
         ASNoctstr keyId;
         decodeValue(e, keyId);
         n.add(hexOf(keyId));
     }},
    {"2.5.29.15", QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Zastosowanie klucza (KeyUsage)"), addKeyUsage},
    {"2.5.29.16",
     QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Okres stosowania klucza prywatnego (PrivateKeyUsagePeriod)"),
     addPrivateKeyUsagePeriod},
    {"2.5.29.17", QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Nazwa alternatywna podmiotu (SubjectAltName)"),
     addAltNames},
    {"2.5.29.18", QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Nazwa alternatywna wystawcy (IssuerAltName)"),
     addAltNames},
    {"2.5.29.19", QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Podstawowe ograniczenia (BasicConstraints)"),
     addBasicConstraints},
    {"2.5.29.29", QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Wystawca certyfikatu (CertificateIssuer)"),
     addAltNames},
    {"2.5.29.30", QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Ograniczenia nazw (NameConstraints)"),
     addRawValue},
    {"2.5.29.32", QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Polityki certyfikatu (CertificatePolicies)"),
     addCertificatePolicies},
    {"2.5.29.33", QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Mapowanie polityk (PolicyMappings)"),
     addPolicyMappings},
    {"2.5.29.35",
     QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Identyfikator klucza wystawcy (AuthorityKeyIdentifier)"),
     addAuthorityKeyIdentifier},
    {"2.5.29.36", QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Ograniczenia polityk (PolicyConstraints)"),
     addPolicyConstraints},
    {"2.5.29.37",
     QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Rozszerzone zastosowania klucza (ExtendedKeyUsage)"),
     addExtendedKeyUsage},
    {"2.5.29.54",
     QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem",
                       "InhibitAnyPolicy (zabronione używanie identyfikatora ANY POLICY)"),
     addInhibitAnyPolicy},
    {"1.3.6.1.5.5.7.1.3",
     QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem",
                       "Deklaracje wystawcy certyfikatu kwalifikowanego (QcStatements)"),
     addQcStatements},
    {"2.5.29.31",
     QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Punkt dystrybucji list CRL (CrlDistibutionPoint)"),
     addDistributionPoints},
    {"2.5.29.46",
     QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Punkt dystrybucji najnowszej listy CRL (Freshest CRL)"),
     addDistributionPoints},
    {"1.3.6.1.5.5.7.1.1",
     QT_TRANSLATE_NOOP("CertExtensionsQTreeWidgetItem", "Dostęp do informacji o wystawcy (AuthorityInfoAccess)"),
     addAuthorityInfoAccess},
};

const KnownExtension *findKnown(const ASNobjectId &id)
{
    for (const KnownExtension &known : knownExtensions)
        if (id == known.oid)
            return &known;
    return nullptr;
}

void addExtension(Extension &extension, CertTextNode &parent)
{
    const KnownExtension *known = findKnown(extension.extnID);
    QString title;
    if (!known)
        title = oidText(extension.extnID);
    else if (extension.extnID == "2.5.29.33")
        title = QString::fromUtf8(known->label);
    else
        title = tr(known->label);
    title += QStringLiteral(" - ") + (extension.critical.value() != 0 ? QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "krytyczne") : QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "niekrytyczne"));
    CertTextNode &node = parent.add(title);
    try {
        (known ? known->render : addRawValue)(extension, node);
    } catch (const std::exception &) {
        // Undecodable, or the library's own errors on malformed input.
        node.children.clear();
    }
}

QString guidText(ASNany &value)
{
    if (value.contentLen != 16)
        return hex(value.contentData(), value.contentLen).toLower();
    return QString::fromLatin1(::guidText(value.contentData(), GuidLayout::WindowsStructure, false, false).c_str());
}

QString ia5Text(ASNoctstr &string)
{
    return QString::fromLatin1(reinterpret_cast<const char *>(string.valueData()), string.length);
}

}  // namespace

void fillExtensions(SignedCertificate *certificate, CertTextNode &parent)
{
    if (!certificate)
        return;
    Extensions &extensions = certificate->getExtensions()->inner;
    for (ListPosition at = extensions.GetHeadPosition(); at;)
        addExtension(*extensions.GetNext(at), parent);
}

void generalNameText(GeneralName &name, QString &label, QString &value)
{
    label.clear();
    value.clear();
    switch (name.chosenIndex()) {
    case 0: {
        OtherName &other = name.otherName;
        ASNany &content = other.value.inner;
        if (other.typeId == "1.3.6.1.4.1.311.25.1") {
            label = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Microsoft Domain Controler GUID");
            value = guidText(content);
        } else if (other.typeId == "1.3.6.1.4.1.311.20.2.3") {
            label = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Microsoft Principal Name");
            value = QString::fromUtf8(reinterpret_cast<const char *>(content.contentData()), content.contentLen);
        } else {
            label = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Inna nazwa");
            value = oidText(other.typeId) + QStringLiteral(" - ") + hex(content.contentData(), content.contentLen);
        }
        break;
    }
    case 1:
        label = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Adres poczty elektronicznej (e-mail)");
        value = ia5Text(name.rfc822Name);
        break;
    case 2:
        label = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Nazwa domeny internetowej DNS");
        value = ia5Text(name.dNSName);
        break;
    case 3:
        label = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Adres X.400");
        break;
    case 4:
        label = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Identyfikator wyróżniający");
        OVGuiUtils::dnText(&name.directoryName.inner.rdnSequence, value, 0, 1);
        break;
    case 5:
        break;
    case 6:
        label = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Identyfikator URI");
        value = ia5Text(name.uniformResourceIdentifier);
        break;
    case 7: {
        label = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Adres IP");
        ASNoctstr &address = name.iPAddress;
        if (address.length == 4) {
            const std::uint8_t *o = address.valueData();
            value = QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
        } else {
            value = hexOf(address);
        }
        break;
    }
    case 8:
        label = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Zarejestrowany identyfikator");
        value = oidText(name.registeredID);
        break;
    default:
        label = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Nieznany typ");
        value = derHex(name);
        break;
    }
}

void addWrappedTextItems(CertTextNode &parent, const QByteArray &text)
{
    if (text.isEmpty())
        return;
    const int size = text.size();
    int start = 0;
    int at = 0;
    auto addLine = [&](int end) { parent.add(QString::fromLocal8Bit(text.mid(start, end - start))); };
    while (at < size) {
        const char c = text[at];
        if (c == '\n' || (c == ' ' && at - start > 75)) {
            addLine(at);
            while (at < size && (text[at] == ' ' || text[at] == '\n'))
                ++at;
            start = at;
            continue;
        }
        ++at;
    }
    addLine(size);
}

}  // namespace certextensions
