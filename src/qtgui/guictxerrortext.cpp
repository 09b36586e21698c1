/*
 * Turns an error code into a text in the user's language. errorText looks through the fixed table
 * first and asks the engine only for codes the table does not hold, so the table's wording takes
 * precedence where both know a code. Both kinds of text go through translatedEngineText and so
 * share one translation context.
 */
#include "src/qtgui/orvguictx.h"

#include <QCoreApplication>

#include <iterator>

namespace {

struct ErrorTextEntry {
    // Engine codes and the GUI's own share this field; -16 and -18, for instance, come from the
    // file steps of the GUI context.
    int code;
    // Source text, only marked for translation; the look-up happens at each request, so a language
    // set later still takes effect.
    const char *text;
};

// Searched from the top; the first entry of a code wins.
const ErrorTextEntry kErrorTexts[] = {
    {125, QT_TRANSLATE_NOOP("OrvalisTranslator", "Brak zdefiniowanego serwera znakowania czasem")},
    {89, QT_TRANSLATE_NOOP("OrvalisTranslator", "Wskazany plik nie zawiera prawidłowego podpisu")},
    {43, QT_TRANSLATE_NOOP("OrvalisTranslator", "Proszę włożyć kartę do czytnika")},
    {44, QT_TRANSLATE_NOOP("OrvalisTranslator", "Błąd podczas komunikacji z kartą")},
    {183, QT_TRANSLATE_NOOP("OrvalisTranslator", "Wskazany plik nie jest plikiem XML.")},
    {204, QT_TRANSLATE_NOOP("OrvalisTranslator", "Błąd połączenia z serwerem")},
    {211, QT_TRANSLATE_NOOP("OrvalisTranslator", "Błąd połączenia z serwerem")},
    {210, QT_TRANSLATE_NOOP("OrvalisTranslator", "Błąd połączenia z serwerem")},
    {217, QT_TRANSLATE_NOOP("OrvalisTranslator", "Zbyt duży rozmiar pliku.")},
    {72, QT_TRANSLATE_NOOP("OrvalisTranslator", "Nie udało się pobrać certyfikatu.")},
    {218, QT_TRANSLATE_NOOP("OrvalisTranslator", "Błędny certyfikat SSL")},
    {219, QT_TRANSLATE_NOOP("OrvalisTranslator", "Błąd połączenia przy pomocy SSL")},
    {220, QT_TRANSLATE_NOOP("OrvalisTranslator", "Błędny format URL.")},
    {221, QT_TRANSLATE_NOOP("OrvalisTranslator", "Nie udało się rozpoznać adresu serwera.")},
    {106, QT_TRANSLATE_NOOP("OrvalisTranslator", "Przekroczony czas oczekiwania.")},
    {222, QT_TRANSLATE_NOOP("OrvalisTranslator", "Zbyt duży rozmiar podpisu.")},
    {-1, QT_TRANSLATE_NOOP("OrvalisTranslator", "Dokument pominięty na żądanie użytkownika")},
    {-16, QT_TRANSLATE_NOOP("OrvalisTranslator", "Brak dokumentu do weryfikacji podpisu odłączonego")},
    {-17, QT_TRANSLATE_NOOP("OrvalisTranslator",
                            "W celu złożenia następnego podpisu wybierz \"Funkcje zaawansowane\\Dodaj podpis\"")},
    {-18, QT_TRANSLATE_NOOP("OrvalisTranslator", "Nie można utworzyć pliku tymczasowego")},
    {-5, QT_TRANSLATE_NOOP("OrvalisTranslator", "Nie można usunąć pliku wejściowego ")},
    {-6, QT_TRANSLATE_NOOP("OrvalisTranslator", "Nie można zmienić nazwy pliku wyjściowego")},
    {-19, QT_TRANSLATE_NOOP("OrvalisTranslator", "Operacja niedostępna dla dokumentu pdf")},
    {-20, QT_TRANSLATE_NOOP("OrvalisTranslator", "Błąd wewnętrzny aplikacji")},
    {-21, QT_TRANSLATE_NOOP("OrvalisTranslator", "Nie można otworzyć podpisanego dokumentu")},
    {kMissingInputFile, QT_TRANSLATE_NOOP("OrvalisTranslator", "Wskazany plik nie istnieje")},
    {-22, QT_TRANSLATE_NOOP(
              "OrvalisTranslator",
              "Dodawanie kontrpodpisu do podpisów w postaci LONG lub archiwalnej nie jest aktualnie obsługiwane")},
    {87, QT_TRANSLATE_NOOP("OrvalisTranslator", "Lista CRL jest przeterminowana")},
    {88, QT_TRANSLATE_NOOP("OrvalisTranslator", "Niepoprawny format listy CRL")},
    {100, QT_TRANSLATE_NOOP("OrvalisTranslator", "Brak pamięci")},
    {158, QT_TRANSLATE_NOOP("OrvalisTranslator", "Błąd bazy danych")},
    {20, QT_TRANSLATE_NOOP("OrvalisTranslator", "Błędne parametry wywołania funkcji API")},
    {56, QT_TRANSLATE_NOOP("OrvalisTranslator", "Błąd otwarcia pliku wejściowego")},
    {202, QT_TRANSLATE_NOOP("OrvalisTranslator", "Plik wejściowy jest pusty")},
    {141, QT_TRANSLATE_NOOP("OrvalisTranslator", "Wewnętrzny błąd Orvalis")},
    {22, QT_TRANSLATE_NOOP("OrvalisTranslator", "API nie zainicjowane")},
    {161, QT_TRANSLATE_NOOP("OrvalisTranslator", "Nieznany wyjątek")},
    {198,
     QT_TRANSLATE_NOOP("OrvalisTranslator",
                       "Wskazana lista CRL nie może być dodana do bazy danych ponieważ czas jej utworzenia jest "
                       "późniejszy niż czas aktualny, należy sprawdzić aktualny czas i datę ustawione w komputerze")},
    {199, QT_TRANSLATE_NOOP("OrvalisTranslator", "Błąd weryfikacji podpisu pod listą CRL")},
    {200, QT_TRANSLATE_NOOP("OrvalisTranslator", "Błąd budowy ścieżki certyfikatów dla listy CRL")},
    {201, QT_TRANSLATE_NOOP("OrvalisTranslator", "Wystąpił błąd weryfikacji listy CRL")},
};
// Fails the build when an entry is added or removed without changing the count, so a lost or
// doubled line is noticed.
static_assert(std::size(kErrorTexts) == 41);

// The context has to be the same as in the QT_TRANSLATE_NOOP marks, or the catalogue finds nothing
// and the source text comes back untranslated. A null text is treated as empty.
QString translatedEngineText(const char *text)
{
    return QCoreApplication::translate("OrvalisTranslator", text ? text : "");
}

}  // namespace

QString OrvGuiCtx::errorText(int code) const
{
    // 89 ends at the second entry without the engine being asked; 59 has no entry and goes on to
    // orvErrorText. Code order does not matter, so an entry can stand anywhere as long as its code
    // occurs once.
    for (const ErrorTextEntry &entry : kErrorTexts)
        if (entry.code == code)
            return translatedEngineText(entry.text);
    // This text comes from the engine and is translated only if the catalogue knows exactly that
    // wording.
    return translatedEngineText(orvErrorText(workCtx(), code));
}

