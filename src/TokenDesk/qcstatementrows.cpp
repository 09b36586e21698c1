// Rows of the qualified-certificate statements extension.

#include <exception>
#include <string>

#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "libx509/extensions.h"
#include "src/TokenDesk/asnvaluerows.h"
#include "src/TokenDesk/currencies.h"
#include "src/TokenDesk/extensionrows.h"
#include "src/TokenDesk/objectproperties.h"
#include "src/TokenDesk/rowtext.h"

namespace {

using AnySequence = ASNsequenceList<ASNany>;

constexpr std::uint8_t kTagInteger = 2;
constexpr std::uint8_t kTagPrintableString = 19;
constexpr int kMaxZeroExponent = 127;

constexpr const char *kActsAsTexts[] = {
    "podmiot składając podpis działa w imieniu własnym",
    "podmiot składając podpis działa jako przedstawiciel innej osoby fizycznej, osoby prawnej, albo jednostki "
    "organizacyjnej nie posiadającej osobowości prawnej",
    "podmiot składając podpis działa w charakterze członka organu albo organu osoby prawnej, albo jednostki "
    "organizacyjnej nie posiadającej osobowości prawnej",
    "podmiot składając podpis działa jako organ władzy publicznej",
};

std::string SignedText(ASNinteger &value) {
    return DecimalOfSigned(value.valueData(), value.length > 0 ? static_cast<std::size_t>(value.length) : 0);
}

// The amount with as many zeros as the exponent; an exponent that is
// negative or 128 and above is written out: amount "e" exponent.
std::string AmountText(ASNinteger &amount, ASNinteger &exponent) {
    std::string text = SignedText(amount);
    const std::string power = SignedText(exponent);
    if (power.size() <= 3 && power[0] != '-' && std::stoi(power) <= kMaxZeroExponent)
        text.append(static_cast<std::size_t>(std::stoi(power)), '0');
    else
        text += "e" + power;
    return text;
}

CString CurrencyText(ASNany &currency) {
    if (currency.tag == kTagPrintableString) {
        const QString code = QString::fromLatin1(reinterpret_cast<const char *>(currency.contentData()),
                                                 currency.contentLen);
        const char *name = currencyNameByCode(code.toStdString().c_str());
        return name ? code + " (" + Tx(name) + ")" : code;
    }
    ASNinteger number;
    std::uint64_t n = 0;
    try {
        if (!DecodeWhole(number, currency) || number.length <= 0) return Tx("waluta nieznana");
        n = number.toUint64();
    } catch (const std::exception &) {
        return Tx("waluta nieznana");
    }
    const char *code = n <= 0x7FFFFFFF ? currencyCodeByNumber(static_cast<int>(n)) : nullptr;
    const char *name = n <= 0x7FFFFFFF ? currencyNameByNumber(static_cast<int>(n)) : nullptr;
    if (!code || !name) return Tx("waluta nieznana");
    return Tx(code) + " (" + Tx(name) + ")";
}

// MonetaryValue ::= SEQUENCE { currency Iso4217CurrencyCode, amount INTEGER, exponent INTEGER }
void AddLimitValueRow(ObjectProperties &row, QcStatement &statement) {
    AnySequence members;
    if (!statement.statementInfoPresent || !DecodeWhole(members, statement.statementInfo) || members.GetCount() != 3)
        return;
    ListPosition pos = members.GetHeadPosition();
    ASNany *currency = members.GetNext(pos);
    ASNinteger amount, exponent;
    if ((currency->tag != kTagPrintableString && currency->tag != kTagInteger) ||
        !DecodeWhole(amount, *members.GetNext(pos)) || !DecodeWhole(exponent, *members.GetNext(pos)) ||
        amount.length <= 0 || exponent.length <= 0)
        return;
    row.AddChild(Tx("kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu"),
                 Tx(AmountText(amount, exponent)) + " " + CurrencyText(*currency));
}

void AddActsAsRow(ObjectProperties &row, QcStatement &statement) {
    ASNenum value;
    if (!statement.statementInfoPresent || !DecodeWhole(value, statement.statementInfo) || value.length <= 0) return;
    std::uint64_t n = 0;
    try {
        n = value.toUint64();
    } catch (const std::exception &) {
        n = 0;
    }
    const char *text = n >= 1 && n <= 4 ? kActsAsTexts[n - 1]
                                        : "nierozpoznane wskazanie w czyim imieniu działa podmiot składając podpis";
    row.AddChild(Tx(text), EmptyCString());
}

}  // namespace

void AddQcStatementsRows(ObjectProperties &row, Extension &extension) {
    QcStatements statements;
    if (!DecodeWhole(statements, extension.extnValue)) return;
    for (ListPosition pos = statements.GetHeadPosition(); pos;) {
        QcStatement *statement = statements.GetNext(pos);
        const CString id = DottedOid(statement->statementId);
        if (id == "0.4.0.1862.1.1")
            row.AddChild(Tx("certyfikat jest certyfikatem kwalifikowanym"), EmptyCString());
        else if (id == "0.4.0.1862.1.2")
            AddLimitValueRow(row, *statement);
        else if (id == "1.2.616.1.101.3.1.1.2")
            AddActsAsRow(row, *statement);
        else
            AddOidRow(row, Tx("Nierozpoznana deklaracja o identyfikatorze"), statement->statementId);
    }
}
