/*
 * Turns the fields of a decoded certificate into display texts without using any widget.
 * addValueNodes gathers them as headings with value lines below a parent node, taking the dates
 * from dateText and the key line from publicKeyText. The tree and the plain-text summary of
 * CertificateTreeWidget both use these nodes, so a change here shows in both.
 */
#include "src/qtgui/certificatemodel.h"

#include <QCoreApplication>

#include <cstdint>
#include <string>

#include "libx509/certificate.h"
#include "src/core/algutils.h"
#include "src/qtgui/asnvaluereads.h"
#include "src/qtgui/ovguiutils.h"

namespace certificatemodel {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("CertificateTreeWidget", text); }

QString bitsWord(int n)
{
    // The NOOP macros only mark the three forms for translation; the form polishPluralForm returns
    // is looked up by tr at run time.
    return tr(polishPluralForm(n, QT_TRANSLATE_NOOP("CertificateTreeWidget", "bit"),
                               QT_TRANSLATE_NOOP("CertificateTreeWidget", "bity"),
                               QT_TRANSLATE_NOOP("CertificateTreeWidget", "bitów")));
}

// The version field plus one; 1 when it is absent, empty when it is unreadable.
QString versionText(TBSCertificate &tbs)
{
    if (tbs.isVersion(0))
        return QStringLiteral("1");
    std::int64_t version = 0;
    // INT64_MAX is refused because adding one below would overflow. The field counts from zero, so
    // a stored 2 is shown as "3".
    if (!asnvaluereads::signedValue(tbs.version.inner, version) || version >= INT64_MAX)
        return QString();
    return QString::number(static_cast<qlonglong>(version + 1));
}

}  // namespace

QString dateText(const X509time &time)
{
    // Each arg() fills the lowest marker left, so the calls must follow the order of the fields.
    // Padding with zeros turns month 3 into "03".
    return QStringLiteral("%1-%2-%3 %4:%5:%6 (UTC)")
        .arg(time.year, 4, 10, QLatin1Char('0'))
        .arg(time.month, 2, 10, QLatin1Char('0'))
        .arg(time.day, 2, 10, QLatin1Char('0'))
        .arg(time.hour, 2, 10, QLatin1Char('0'))
        .arg(time.minute, 2, 10, QLatin1Char('0'))
        .arg(time.second, 2, 10, QLatin1Char('0'));
}

QString publicKeyText(SignedCertificate &certificate)
{
    SubPubKeyInfo &key = certificate.tbsCertificate.subjectPublicKeyInfo;
    std::string algorithm;
    // The name counts only if the lookup succeeds and gives some text; otherwise the placeholder
    // stands in and the size and curve are still added.
    QString text = getPublicKeyAlgorithmName(algorithm, key.algorithm, false) && !algorithm.empty()
                       ? QString::fromLocal8Bit(algorithm.c_str())
                       : QCoreApplication::translate("CertificateTreeWidget", "<nieznany algorytm klucza>");
    const char *curve = ecCurveName(key.algorithm);
    const QString curveText = curve ? QStringLiteral("krzywa standardowa: ") + QString::fromLocal8Bit(curve) : QString();
    const int bits = key.getKeyBits();
    // Size and curve share one pair of brackets. With 256 bits and a curve both appear, separated
    // by a comma; with size 0 only the curve is shown, and with neither there are no brackets.
    if (bits != 0) {
        text += QStringLiteral(" (%1 ").arg(bits) + bitsWord(bits);
        if (curve)
            text += QStringLiteral(", ") + curveText;
        text += QLatin1Char(')');
    } else if (curve) {
        text += QStringLiteral(" (") + curveText + QLatin1Char(')');
    }
    return text;
}

void addValueNodes(SignedCertificate &certificate, CertTextNode &parent)
{
    TBSCertificate &tbs = certificate.tbsCertificate;
    // Validity has to stay the first heading, because CertificateTreeWidget expands the first one
    // when it builds its items.
    CertTextNode &validity = parent.add(QCoreApplication::translate("CertificateTreeWidget", "Ważność"));
    validity.add(QCoreApplication::translate("CertificateTreeWidget", "ważny od : ") + dateText(tbs.validity.notBefore));
    validity.add(QCoreApplication::translate("CertificateTreeWidget", "ważny do : ") + dateText(tbs.validity.notAfter));
    parent.add(QCoreApplication::translate("CertificateTreeWidget", "Klucz publiczny")).add(publicKeyText(certificate));
    parent.add(QCoreApplication::translate("CertificateTreeWidget", "Wersja certyfikatu")).add(versionText(tbs));
    // Built with an explicit length, since a serial number may contain zero bytes that would end a
    // C string.
    const std::string serial(reinterpret_cast<const char *>(tbs.serialNumber.valueData()), tbs.serialNumber.length);
    QString serialText;
    OVGuiUtils::octetStringText(serial, 46, serialText, false);
    parent.add(QCoreApplication::translate("CertificateTreeWidget", "Numer seryjny")).add(serialText + QStringLiteral(" (HEX)"));
}

}  // namespace certificatemodel
