// Texts of qualified-certificate statements.

#include <QCoreApplication>

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "libx509/extensions.h"
#include "src/api/apiint.h"
#include "src/qtgui/asnvaluereads.h"
#include "src/qtgui/certextensionsqtreewidgetitem.h"
#include "src/qtgui/currencytable.h"

using asnvaluereads::decimalText;
using asnvaluereads::latin1Text;
using asnvaluereads::oidText;
using asnvaluereads::signedValue;

namespace {

// ASN.1 universal tags, compared with an element's tag before its content is read as text or as a
// number.
constexpr std::uint8_t tagInteger = 0x02;
constexpr std::uint8_t tagPrintableString = 0x13;
constexpr std::uint8_t tagIA5String = 0x16;

using Elements = ASNsequenceList<ASNany>;

// Translates strings known only at run time, here the currency names from the table, in the same
// context as the literals of this file.
QString tr(const char *text)
{
    return QCoreApplication::translate("CertExtensionsQTreeWidgetItem", text);
}

// The first stands for a statement without information, the second for information that is there
// but does not decode.
QString absentText() { return QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "brak informacji!"); }
QString unreadableText() { return QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "błąd odczytu wartości!"); }

// The statement's information decoded into `target`; false when absent or
// not decoding.
bool decodeInfo(QcStatement &statement, ASNobject &target)
{
    // The presence flag is tested first, so absent information is not decoded. Callers that word
    // the two cases differently test the flag themselves beforehand.
    return statement.statementInfoPresent && target.decodeFromAny(statement.statementInfo) == 1;
}

QString qcTypeText(QcStatement &statement)
{
    ASNsequenceList<ASNobjectId> types;
    if (!decodeInfo(statement, types))
        return QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Błąd odczytu rozszerzenia QcType");
    QStringList kept;
    // GetNext returns the current element and advances the position, so the loop needs no step of
    // its own.
    for (ListPosition at = types.GetHeadPosition(); at;) {
        const ASNobjectId &type = *types.GetNext(at);
        // Types other than these three are passed over. If none is known the joined text is empty,
        // which statementText still reports as a success.
        if (type == "0.4.0.1862.1.6.1")
            kept << QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Podpis elektroniczny");
        else if (type == "0.4.0.1862.1.6.2")
            kept << QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Pieczęć elektroniczna");
        else if (type == "0.4.0.1862.1.6.3")
            kept << QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Uwierzytelnianie witryn");
    }
    return kept.join(QStringLiteral(", "));
}

QString pdsText(QcStatement &statement)
{
    ASNsequenceList<Elements> locations;
    if (!decodeInfo(statement, locations))
        return QString();
    QString text;
    for (ListPosition at = locations.GetHeadPosition(); at;) {
        Elements &location = *locations.GetNext(at);
        // The count is checked before head and tail are used. One malformed location discards the
        // whole text, including the locations already gathered.
        if (location.GetCount() != 2)
            return QString();
        ASNany &url = *location.GetHead();
        ASNany &language = *location.GetTail();
        if (url.tag != tagIA5String || language.tag != tagPrintableString)
            return QString();
        // Both values go into one arg() call, so a "%2" inside the language text is not taken for
        // a placeholder. The URL comes first in the data but second in the text.
        text += QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Lokalizacja polityki kwalifikowanych usług zaufania. Język: %1, URL: %2\n")
                    .arg(latin1Text(language), latin1Text(url));
    }
    return text.trimmed();
}

QString amountText(ASNinteger &amount)
{
    // The converter is told 256, so the last byte stays zero. Working from the value's bytes keeps
    // amounts beyond 64 bits readable, which signedValue's 64-bit result could not hold.
    char digits[257] = {};
    if (integerBytesToDecimal(amount.valueData(), amount.length, digits, 256) != 0)
        return QString();
    // The converter writes no terminator; its length is the digits' count.
    int count = 0;
    // Stops at the first byte that is not a digit; if that is the very first one, the amount is
    // empty.
    while (count < 256 && digits[count] >= '0' && digits[count] <= '9')
        ++count;
    return QString::fromLatin1(digits, count);
}

QString currencyText(ASNany &currency)
{
    // The currency comes either as a letter code or as a number. A letter code is shown first with
    // the name in brackets, or alone when the table lacks it; a number gives the name first and
    // the code in brackets.
    if (currency.tag == tagPrintableString) {
        const QString code = latin1Text(currency);
        const CurrencyRow *row = currencyByCode(code);
        return row ? QStringLiteral("%1 (%2)").arg(code, tr(row->name)) : code;
    }
    ASNinteger number;
    std::int64_t value = 0;
    // The order of the tests matters: the tag is checked, then decoding fills `number`, and only
    // then does signedValue read it.
    if (currency.tag != tagInteger || number.decodeFromAny(currency) != 1 || !signedValue(number, value))
        return QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Waluta nieznana");
    // A number missing from the table is still shown to the user, unlike one that could not be
    // read.
    if (const CurrencyRow *row = currencyByNumber(value))
        return QStringLiteral("%1 (%2)").arg(tr(row->name), QLatin1String(row->code));
    return QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Nieznana waluta (kod waluty: %1)").arg(value);
}

// Amount, exponent and currency of a MonetaryValue; false when it does not decode.
bool limitValueText(QcStatement &statement, QString &out)
{
    Elements value;
    // Exactly three elements are required, which is what lets the three GetNext calls below go
    // without checks.
    if (!decodeInfo(statement, value) || value.GetCount() != 3)
        return false;
    ListPosition at = value.GetHeadPosition();
    ASNany &currency = *value.GetNext(at);
    ASNinteger amount;
    ASNinteger exponentValue;
    std::int64_t exponent = 0;
    // The elements are taken in the order currency, amount, exponent. The two GetNext calls rely
    // on || running left to right; swapping the operands would exchange amount and exponent.
    if (amount.decodeFromAny(*value.GetNext(at)) != 1 || exponentValue.decodeFromAny(*value.GetNext(at)) != 1 ||
        !signedValue(exponentValue, exponent) || (currency.tag != tagPrintableString && currency.tag != tagInteger))
        return false;
    // Appending starts after every check has passed, so a false return leaves `out` as it was.
    out += amountText(amount);
    // Small exponents are written out: amount 5 with exponent 3 gives "5000". Others keep the
    // power, so 12345 with -2 gives "12345×10^-2". The upper bound keeps a huge exponent from
    // producing an endless row of zeros and makes the cast to int fit.
    if (exponent >= 1 && exponent <= 24)
        out += QString(static_cast<int>(exponent), QLatin1Char('0'));
    else if (exponent != 0)
        out += QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "×10^%1").arg(exponent);
    out += QLatin1Char(' ') + currencyText(currency);
    return true;
}

QString limitText(QcStatement &statement)
{
    QString text = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu: ");
    if (!statement.statementInfoPresent)
        return text + absentText();
    QString value;
    // A failure becomes part of the text behind the label, so the statement still gets its line.
    return text + (limitValueText(statement, value) ? value : unreadableText());
}

QString nationalText(QcStatement &statement)
{
    // The label is used just for the two failure texts; the sentences below are complete without
    // it.
    const QString label = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Wskazanie w czyim imieniu działa podmiot składając podpis: ");
    if (!statement.statementInfoPresent)
        return label + absentText();
    ASNenum value;
    std::int64_t number = 0;
    if (!decodeInfo(statement, value) || !signedValue(value, number))
        return label + unreadableText();
    switch (number) {
    case 1:
        return QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Podmiot składając podpis działa w imieniu własnym");
    case 2:
        return QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Podmiot składając podpis działa jako przedstawiciel innej osoby fizycznej, osoby prawnej, "
                  "albo jednostki organizacyjnej nie posiadającej osobowości prawnej");
    case 3:
        return QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Podmiot składając podpis działa w charakterze członka organu albo organu osoby prawnej, "
                  "albo jednostki organizacyjnej nie posiadającej osobowości prawnej");
    case 4:
        return QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Podmiot składając podpis działa jako organ władzy publicznej");
    default:
        return QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Nierozpoznane wskazanie w czyim imieniu działa podmiot składając podpis");
    }
}

QString retentionText(QcStatement &statement)
{
    const QString label = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Okres przechowywania: ");
    if (!statement.statementInfoPresent)
        return label + absentText();
    ASNinteger years;
    QString number;
    // The number is shown as decimal text with no unit added. The decoding has to come first, as
    // decimalText reads its result.
    if (!decodeInfo(statement, years) || !decimalText(years, number))
        return label + unreadableText();
    return label + number;
}

// False when the information is absent or does not decode.
bool semanticsText(QcStatement &statement, QString &out)
{
    InfoTypeAndValue semantics;
    if (!decodeInfo(statement, semantics))
        return false;
    // One semantics type has its own sentence; any other is shown by its identifier, so that it
    // can still be looked up.
    if (semantics.infoType == "0.4.0.194121.1.1")
        out = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Certyfikat wystawiony dla osoby fizycznej");
    else
        out = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Nierozpoznany typ informacji semantycznych: %1").arg(oidText(semantics.infoType));
    return true;
}

// Picks the wording by statement identifier. False means an unknown identifier or semantics
// information that is absent or does not decode; the other handlers put their failures into the
// text, or leave it empty, and count as success. A new statement kind needs its branch before the
// final else.
bool statementText(QcStatement &statement, QString &out)
{
    const ASNobjectId &id = statement.statementId;
    if (id == "0.4.0.1862.1.1")
        out = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Certyfikat jest certyfikatem kwalifikowanym");
    else if (id == "0.4.0.1862.1.6")
        out = qcTypeText(statement);
    else if (id == "0.4.0.1862.1.4")
        out = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Klucz publiczny znajduje się na QSCD");
    else if (id == "0.4.0.1862.1.6.1")
        out = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Podpis elektroniczny");
    else if (id == "0.4.0.194121.1.1")
        out = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Identyfikator semantyki: Natural");
    else if (id == "0.4.0.194121.1.2")
        out = QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Identyfikator semantyki: Legal");
    else if (id == "0.4.0.1862.1.5")
        out = pdsText(statement);
    else if (id == "0.4.0.1862.1.2")
        out = limitText(statement);
    else if (id == "1.2.616.1.101.3.1.1.2")
        out = nationalText(statement);
    else if (id == "0.4.0.1862.1.3")
        out = retentionText(statement);
    else if (id == "1.3.6.1.5.5.7.11.2")
        return semanticsText(statement, out);
    else
        return false;
    return true;
}

}  // namespace

bool CertExtensionsQTreeWidgetItem::qcStatementText(QcStatement *statement, QString &out)
{
    if (!statement)
        return false;
    // A local text is filled first, so the caller's `out` changes only on success.
    QString text;
    if (!statementText(*statement, text))
        return false;
    out = text;
    return true;
}

bool CertExtensionsQTreeWidgetItem::qcStatementsText(SignedCertificate *certificate, QString &out)
{
    if (!certificate)
        return false;
    // Appends to what `out` already holds. The heading is added before any statement has been
    // found, so it is there even when the result is false; callers must go by the return value.
    out += QCoreApplication::translate("CertExtensionsQTreeWidgetItem", "Deklaracje wystawcy certyfikatu kwalifikowanego (QcStatements):");
    bool appended = false;
    Extensions &extensions = certificate->getExtensions()->inner;
    for (ListPosition at = extensions.GetHeadPosition(); at;) {
        Extension &extension = *extensions.GetNext(at);
        if (!(extension.extnID == "1.3.6.1.5.5.7.1.3"))
            continue;
        QcStatements statements;
        // A QcStatements extension that cannot be read is skipped, and the search goes on with the
        // next extension.
        if (statements.readFrom(extension.extnValue, 0) <= 0)
            continue;
        for (ListPosition s = statements.GetHeadPosition(); s;) {
            QcStatement *statement = statements.GetNext(s);
            QString text;
            // The plain "is a qualified certificate" statement is left out of this list, although
            // qcStatementText can word it when called directly. Statements without a text are
            // dropped silently.
            if (statement->statementId == "0.4.0.1862.1.1" || !qcStatementText(statement, text))
                continue;
            // Each statement starts its own line, indented by eight spaces under the heading.
            out += QStringLiteral("\n        ") + text;
            appended = true;
        }
    }
    // True once at least one statement line has been added, even if its text was empty.
    return appended;
}
