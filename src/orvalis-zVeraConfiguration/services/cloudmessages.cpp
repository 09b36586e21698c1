/*
 * Turns message numbers and service error names into translated user texts. Both lookups read
 * constant tables of untranslated source strings, and one helper translates the chosen entry at
 * the time of the call. The error names are the codes that the managers' processFault can leave in
 * the error text.
 */
#include "src/orvalis-zVeraConfiguration/services/cloudmessages.h"

#include <QCoreApplication>
#include <QString>

#include <iterator>

#include "src/qtgui/helpline.h"

namespace {

// QT_TRANSLATE_NOOP only marks a literal for extraction, so the real lookup happens here and must
// use the same context, "QObject". Without a matching translation Qt returns the source text, here
// the Polish literal.
std::string translated(const char *source) {
    return QCoreApplication::translate("QObject", source).toUtf8().toStdString();
}

// Number 17 has no text.
const char *const kMessages[] = {
    QT_TRANSLATE_NOOP("QObject", "Wymagany jest identyfikator klucza!!!"),
    QT_TRANSLATE_NOOP("QObject", "Nie znaleziono nowszego certyfikatu niż jest w konfiguracji!!! "),
    QT_TRANSLATE_NOOP("QObject", "Nie udało się zapisać certyfikatu w systemie"),
    QT_TRANSLATE_NOOP("QObject", "Certyfikat został zainstalowany!"),
    QT_TRANSLATE_NOOP("QObject", "Proszę czekać"),
    QT_TRANSLATE_NOOP("QObject", "Anuluj"),
    QT_TRANSLATE_NOOP("QObject", "Wystąpił błąd: "),
    QT_TRANSLATE_NOOP("QObject", "Trwa zapisywanie certyfikatu w sytemie"),
    QT_TRANSLATE_NOOP("QObject", "Orvalis Konfiguracja zVera / kLoma"),
    QT_TRANSLATE_NOOP("QObject", "Trwa pobieranie certyfikatu..."),
    QT_TRANSLATE_NOOP("QObject", "Wymagana jest przyjazna nazwa komputera."),
    QT_TRANSLATE_NOOP("QObject", "Podany klucz został już wcześniej aktywowany na tym urządzeniu!!! "),
    QT_TRANSLATE_NOOP("QObject", "Procedura aktywacji zakończyła się sukcesem."),
    QT_TRANSLATE_NOOP("QObject", "Konfiguracja nie powiodła się!"),
    QT_TRANSLATE_NOOP("QObject", "Wystąpił problem z inicjowaniem połączenia z serwerem"),
    QT_TRANSLATE_NOOP("QObject", "Transakcja została odrzucona!"),
    QT_TRANSLATE_NOOP("QObject", "Upłynął limit czasu oczekiwania na odpowiedź!"),
    nullptr,
    QT_TRANSLATE_NOOP("QObject", "Błędny certyfikat TLS: "),
    QT_TRANSLATE_NOOP("QObject", "Wystąpił błąd odczytu certyfikatu!"),
    QT_TRANSLATE_NOOP("QObject", "Błąd podczas uzgadniania połączenia TLS:"),
    QT_TRANSLATE_NOOP("QObject", "Błąd operacji sieciowych."),
    QT_TRANSLATE_NOOP("QObject", "Serwer zamknął połączenie."),
    QT_TRANSLATE_NOOP("QObject", "Błąd funkcji "),
    QT_TRANSLATE_NOOP("QObject", "W celu uruchomienia programu należy zamknąć drugą instancję "),
    QT_TRANSLATE_NOOP("QObject", "Certyfikat : "),
    QT_TRANSLATE_NOOP("QObject", "Wystąpił błąd w komunikacji z Microsoft CSP "),
};

// The name is only matched, never shown; the message is the source text handed to translated().
struct ServiceError {
    const char *name;
    const char *message;
};

// In the order of comparison.
const ServiceError kServiceErrors[] = {
    {"ACCOUNT_NOT_FOUND", QT_TRANSLATE_NOOP("QObject", "Konto o danym identyfikatorze klucza nie zostało znalezione!")},
    {"DEVICE_NOT_FOUND", QT_TRANSLATE_NOOP("QObject", "Nie znaleziono urządzenia!")},
    {"CERTIFICATE_NOT_FOUND", QT_TRANSLATE_NOOP("QObject", "Nie znaleziono certyfikatu dla konta!")},
    {"VALID_CERTIFICATE_NOT_FOUND", QT_TRANSLATE_NOOP("QObject", "Nie znaleziono ważnego certyfikatu!")},
    {"DEVICE_ID_ALREADY_GENERATED",
     QT_TRANSLATE_NOOP("QObject", "Żądanie wygenerowania identyfikatora dla urządzenia zostało już potwierdzone!")},
    {"IMPROPER_ACCOUNT_STATUS", QT_TRANSLATE_NOOP("QObject", "Status konta nie pozwala na wykonanie operacji!")},
    {"IMPROPER_DEVICE_ID_STATUS",
     QT_TRANSLATE_NOOP("QObject", "Status identyfikatora urządzenia nie pozwala na wykonanie operacji!")},
    {"ACCOUNT_LOCKED", QT_TRANSLATE_NOOP("QObject", "Konto jest obecnie zablokowane, proszę spróbować później!")},
};

}  // namespace

std::string cloudMessageText(unsigned char number) {
    // The table has 27 entries, so 27 to 255 fail the first test before the array is read, and 17
    // fails the second. The null entry keeps the later numbers in place: without it the TLS
    // certificate message would move from 18 to 17.
    if (number >= std::size(kMessages) || !kMessages[number]) return std::string();
    return translated(kMessages[number]);
}

std::string serviceErrorText(const std::string &errorName) {
    // Comparing whole names keeps overlapping ones apart: VALID_CERTIFICATE_NOT_FOUND does not
    // stop at the earlier CERTIFICATE_NOT_FOUND.
    for (const ServiceError &entry : kServiceErrors)
        if (errorName == entry.name) return translated(entry.message);
    // A bracketed return code, the text from missingResult and an empty text equal no name and end
    // here.
    return helplineHint().toUtf8().toStdString();
}
