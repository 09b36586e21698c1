// Verifying one signed file through the engine and describing the outcome
// as the result tree.

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include "src/qtgui/orvguictx.h"
#include "src/qtgui/resulttree.h"

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("OrvGuiCtx", text);
}

}  // namespace

QString OrvGuiCtx::signatureStatusText(int reason)
{
    switch (reason) {
    case 3:
    case 4: return tr("Niepoprawna wartość podpisu pod dokumentem.");
    case 5: return tr("Niezgodne skróty z podpisu i dokumentu.");
    case 17: return tr("Błąd weryfikacji ścieżki certyfikatów.");
    case 21: return tr("Niepoprawna struktura podpisu.");
    case 22:
        return tr("Certyfikat użytkownika jest przeterminowany. Do pełnej weryfikacji brakuje listy CRL\n"
                  " wystawionej przed upływem terminu ważności certyfikatu.");
    default: {
        const char *text = orvReasonText(reason);
        return QCoreApplication::translate("OrvalisTranslator", text ? text : "");
    }
    }
}

void OrvGuiCtx::signatureStatusLine(const GuiSignatureStatus &status, bool countersignature, QString &line)
{
    line = tr("Status weryfikacji podpisu: ") + (countersignature ? tr("Kontrasygnata") : tr("Podpis")) +
           QLatin1Char(' ') + ResultTree::signatureStatusWord(status.status, countersignature);
    if (status.status == 4) {
        if (status.proofTime > 0) {
            const QDateTime proof = QDateTime::fromSecsSinceEpoch(status.proofTime, Qt::UTC);
            line += QLatin1Char('\n') +
                    (countersignature
                         ? tr("Wynik weryfikacji ma wartość dowodową, o ile kontrpodpis został złożony przed ")
                         : tr("Wynik weryfikacji ma wartość dowodową, o ile podpis został złożony przed ")) +
                    proof.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral(" (UTC)");
        }
        line += QStringLiteral(". ");
        return;
    }
    line += QStringLiteral(". ") + signatureStatusText(status.reason);
}
