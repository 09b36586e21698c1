/*
 * Turns a decoded certificate into the rich-text fragments of a details card: a subject name, a
 * summary of subject, issuer and validity dates, and a list of key usages. The summary builds on
 * the subject name, while the key usages are read separately from the certificate's extensions.
 * Names go through a shared attribute lookup, and fixed phrases are translated in one context.
 * Nothing is kept between calls.
 */
#include "src/qtgui/certificatecardtexts.h"

#include <QCoreApplication>

#include <exception>

#include "libasn/asnbitst.h"
#include "libasn/asnoids.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "src/qtgui/certificatemodel.h"
#include "src/qtgui/ovguiutils.h"

namespace certificatecard {

namespace {

// Indices of the name attribute table.
constexpr int kCommonName = 5;
// These match the positions in kAttributeLabels below, counted from 0: 9 is "Nazwisko", 10 "Imię"
// and 17 "Pseudonim".
constexpr int kSurname = 9;
constexpr int kGivenName = 10;
constexpr int kPseudonym = 17;

constexpr int kLabelWidth = 16;

QString tr(const char *text)
{
    // The context must equal the one in the QT_TRANSLATE_NOOP marks, or the lookup finds no
    // translation and returns the source text.
    return QCoreApplication::translate("CertificateDetailsWidget", text);
}

QString indent()
{
    return QString(kLabelWidth, QLatin1Char(' '));
}

// "<b>label: </b>", blank-padded to the label width.
QString boldLabel(const char *label)
{
    // The tags count towards the width: untranslated "Podmiot" gives 3 + 9 + 4 = 16 characters and
    // so gets no blanks. Longer labels are kept whole, since leftJustified does not truncate by
    // default.
    return QStringLiteral("<b>%1</b>").arg(tr(label) + QStringLiteral(": ")).leftJustified(kLabelWidth, QLatin1Char(' '));
}

QString nameValue(const QString &value)
{
    return QStringLiteral("<font color=\"#333463\">%1</font>").arg(value);
}

// The text of the name's first attribute of `type`; false when it has none.
bool firstValue(DistinguishedName &name, int type, QString &out)
{
    AttributeValue *attribute = name.findAttribute(type);
    if (!attribute)
        return false;
    int code = 0;
    // Cleared only after the attribute is found, so a miss leaves the caller's string as it was.
    out.clear();
    OVGuiUtils::dnAttributeText(attribute, &code, out);
    return true;
}

// The name table's display names, translated where a line of the name's
// multi-line text starts with one of them.
const char *const kAttributeLabels[] = {
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Kraj"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Miejscowość"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Województwo"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Organizacja"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Jednostka organizacyjna"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Nazwa powszechna"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Tytuł"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Adres"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "E-mail"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Nazwisko"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Imię"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Unikalny identyfikator"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Numer seryjny"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Opis"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Numer telefonu"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Numer telefonu ISDN"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Nazwa domeny"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Pseudonim"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Adres ulicy"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Nazwa niestrukturalna"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Adres niestrukturalny"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Kod pocztowy"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Kwalifikator DN"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Identyfikator użytkownika"),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Identyfikator organizacji"),
};

QString translatedLabel(const QString &label)
{
    // The table holds UTF-8 source texts, so they are decoded before comparing. A label that
    // matches none of them comes back unchanged.
    for (const char *known : kAttributeLabels)
        if (label == QString::fromUtf8(known))
            return tr(known);
    return label;
}

// Key-usage bits 0 to 8, in bit order.
const char *const kKeyUsagePhrases[] = {
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "do podpisów, "),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "niezaprzeczalność, "),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "do szyfrowania kluczy, "),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "do szyfrowania danych, "),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "do uzgadniania kluczy, "),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "do podpisywania certyfikatów, "),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "do podpisywania CRL-i, "),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "tylko do szyfrowania, "),
    QT_TRANSLATE_NOOP("CertificateDetailsWidget", "tylko do deszyfrowania, "),
};

}  // namespace

// Tries the common name, then the pseudonym, then given name with surname, and falls back to the
// whole name as text. The result carries its own line breaks, so summaryText adds none after it.
QString subjectName(DistinguishedName &name)
{
    QString value;
    if (firstValue(name, kCommonName, value) || firstValue(name, kPseudonym, value))
        return nameValue(value) + QStringLiteral("<br>");
    QString surname;
    // Both parts are required: with a given name but no surname, the value read here is dropped
    // and the full listing is used.
    if (firstValue(name, kGivenName, value) && firstValue(name, kSurname, surname))
        return nameValue(value) + indent() + nameValue(surname) + QStringLiteral("<br>") + indent();

    QString lines;
    OVGuiUtils::dnText(&name, lines, 1, 0);
    QString text;
    for (QString line : lines.split(QLatin1Char('\n'))) {
        // Only the first equals sign separates label from value, so "Kraj=A=B" has "Kraj"
        // translated and keeps "=A=B". Lines without one pass through untouched.
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0)
            line = translatedLabel(line.left(equals)) + line.mid(equals);
        text += line + QStringLiteral("<br>") + indent();
    }
    return text;
}

QString summaryText(SignedCertificate &cert)
{
    TBSCertificate &tbs = cert.tbsCertificate;
    QString summary = boldLabel(QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Podmiot")) + subjectName(tbs.subject);
    QString issuerName;
    // The result is ignored on purpose of the empty default: an issuer without a common name
    // leaves a blank after its label.
    firstValue(tbs.issuer, kCommonName, issuerName);
    summary += boldLabel(QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Wystawca")) + issuerName +
               QStringLiteral("<br>");
    summary += boldLabel(QT_TRANSLATE_NOOP("CertificateDetailsWidget", "Okres ważności")) +
               certificatemodel::dateText(tbs.validity.notBefore) + QStringLiteral(" - ") +
               certificatemodel::dateText(tbs.validity.notAfter);
    return summary;
}

QString keyUsageText(SignedCertificate &cert)
{
    QString text;
    if (Extension *keyUsage = findExtensionByOid(cert.getExtensions()->inner, oids::keyUsage)) {
        ASNbitstr bits;
        bool decoded = false;
        try {
            // A result of zero or less, like an exception, leaves decoded false, so the bits are
            // never examined after a failed read.
            decoded = bits.readFrom(keyUsage->extnValue, 0) > 0;
        } catch (const std::exception &) {
        }
        if (decoded)
            for (int bit = 0; bit < 9; ++bit)
                if (bits.getBit(bit) == 1)
                    text += tr(kKeyUsagePhrases[bit]);
    }
    // Reached with no text when the extension is absent, cannot be decoded, or sets none of the
    // nine bits.
    if (text.isEmpty())
        return QCoreApplication::translate("CertificateDetailsWidget", "nie określone");
    // Removes the last phrase's ", ": bits 0 and 1 give "do podpisów, niezaprzeczalność".
    // Translations must therefore keep that two-character ending.
    text.chop(2);
    return text;
}

}  // namespace certificatecard
