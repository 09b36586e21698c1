/*
 * Turns the numbers of a verification result into the words, icon paths and lines shown for it.
 * The mapping functions keep no state: each takes one number through a switch or a bit test and
 * has an answer for unknown values. Their texts are looked up in the translation context
 * "OrvGuiCtx", so a changed text or context no longer finds its translation. Two further functions
 * register the status types with Qt.
 */
#include "src/qtgui/resulttree.h"

#include <QCoreApplication>

namespace {

}  // namespace

int registerGuiSignatureStatusType()
{
    // The static runs the registration on the first call only; later calls return the stored id.
    static const int id = qRegisterMetaType<GuiSignatureStatus>("GuiSignatureStatus");
    return id;
}

int registerTimeStampStatusType()
{
    static const int id = qRegisterMetaType<TimeStampStatus>("TimeStampStatus");
    return id;
}

namespace ResultTree {

QString signatureStatusWord(int status, bool countersignature)
{
    switch (status) {
    case 1: return countersignature ? QCoreApplication::translate("OrvGuiCtx", "nieweryfikowalna") : QCoreApplication::translate("OrvGuiCtx", "nieweryfikowalny");
    case 2: return countersignature ? QCoreApplication::translate("OrvGuiCtx", "niepoprawna") : QCoreApplication::translate("OrvGuiCtx", "niepoprawny");
    case 3: return countersignature ? QCoreApplication::translate("OrvGuiCtx", "nie w pełni zweryfikowana") : QCoreApplication::translate("OrvGuiCtx", "nie w pełni zweryfikowany");
    case 4: return countersignature ? QCoreApplication::translate("OrvGuiCtx", "poprawnie zweryfikowana") : QCoreApplication::translate("OrvGuiCtx", "poprawnie zweryfikowany");
    default: return QString();
    }
}

QString timeStampStatusWord(int status)
{
    // 4 falls to the default and gives no word, while timeStampStatusIcon() has a green clock for
    // it.
    switch (status) {
    case 1: return QCoreApplication::translate("OrvGuiCtx", " nieweryfikowalny");
    case 2: return QCoreApplication::translate("OrvGuiCtx", " niepoprawny");
    case 3: return QCoreApplication::translate("OrvGuiCtx", " nie w pełni zweryfikowany");
    default: return QString();
    }
}

QString signatureStatusIcon(int status)
{
    // 1 and 2 share the red pen, so only signatureStatusWord() tells them apart.
    switch (status) {
    case 1:
    case 2: return QStringLiteral(":/images/images/pen_red.png");
    case 3: return QStringLiteral(":/images/images/pen_yellow.png");
    case 4: return QStringLiteral(":/images/images/pen_green.png");
    default: return QString();
    }
}

QString timeStampStatusIcon(int status)
{
    switch (status) {
    case 1:
    case 2: return QStringLiteral(":/images/images/clock_red.png");
    case 3: return QStringLiteral(":/images/images/clock_yellow.png");
    case 4: return QStringLiteral(":/images/images/clock_green.png");
    default: return QString();
    }
}

QString qualificationLine(int qualification)
{
    // The seal bit is read apart from the two grade bits: 7 is a qualified seal (4 + 3), 5 an
    // advanced seal, and 2 a signature that falls to the default.
    const bool seal = (qualification & 4) != 0;
    switch (qualification & 3) {
    case 3: return seal ? QCoreApplication::translate("OrvGuiCtx", "Rodzaj pieczęci: kwalifikowana") : QCoreApplication::translate("OrvGuiCtx", "Rodzaj podpisu: kwalifikowany");
    case 1:
        return seal ? QCoreApplication::translate("OrvGuiCtx", "Rodzaj pieczęci: zaawansowana, weryfikowana kwalifikowanym certyfikatem")
                    : QCoreApplication::translate("OrvGuiCtx", "Rodzaj podpisu: zaawansowany, weryfikowany kwalifikowanym certyfikatem");
    default: return seal ? QCoreApplication::translate("OrvGuiCtx", "Rodzaj pieczęci: niekwalifikowana") : QCoreApplication::translate("OrvGuiCtx", "Rodzaj podpisu: niekwalifikowany");
    }
}

QString countersignatureCertificateLine(int qualification)
{
    // Only bit 0 counts, so 1 and 3 both read as qualified here, whereas qualificationLine() tells
    // them apart.
    return (qualification & 1) ? QCoreApplication::translate("OrvGuiCtx", "Certyfikat jest certyfikatem kwalifikowanym")
                               : QCoreApplication::translate("OrvGuiCtx", "Certyfikat NIE jest certyfikatem kwalifikowanym");
}

int signatureFormatOfMessage(int messageFormat)
{
    // 1 and 2 both become 1; the gaps 3 and 5 give -1 like any unknown value.
    switch (messageFormat) {
    case 0: return 2;
    case 1:
    case 2: return 1;
    case 4: return 0;
    case 6: return 3;
    case 7: return 4;
    default: return -1;
    }
}

}  // namespace ResultTree
