#include "src/qtgui/orvguictx.h"

#include <QCoreApplication>

#include <iterator>

namespace {

struct ErrorTextEntry {
    int code;
    const char *text;
};

// Searched from the top; the first entry of a code wins.
const ErrorTextEntry kErrorTexts[] = {
    {125, "Brak zdefiniowanego serwera znakowania czasem"},
    {89, "Wskazany plik nie zawiera prawidłowego podpisu"},
    {43, "Proszę włożyć kartę do czytnika"},
    {44, "Błąd podczas komunikacji z kartą"},
    {183, "Wskazany plik nie jest plikiem XML."},
    {204, "Błąd połączenia z serwerem"},
    {211, "Błąd połączenia z serwerem"},
    {210, "Błąd połączenia z serwerem"},
    {217, "Zbyt duży rozmiar pliku."},
    {72, "Nie udało się pobrać certyfikatu."},
    {218, "Błędny certyfikat SSL"},
    {219, "Błąd połączenia przy pomocy SSL"},
    {220, "Błędny format URL."},
    {221, "Nie udało się rozpoznać adresu serwera."},
    {106, "Przekroczony czas oczekiwania."},
    {222, "Zbyt duży rozmiar podpisu."},
    {-1, "Dokument pominięty na żądanie użytkownika"},
    {-16, "Brak dokumentu do weryfikacji podpisu odłączonego"},
    {-17, "W celu złożenia następnego podpisu wybierz \"Funkcje zaawansowane\\Dodaj podpis\""},
    {-18, "Nie można utworzyć pliku tymczasowego"},
    {-5, "Nie można usunąć pliku wejściowego "},
    {-6, "Nie można zmienić nazwy pliku wyjściowego"},
    {-19, "Operacja niedostępna dla dokumentu pdf"},
    {-20, "Błąd wewnętrzny aplikacji"},
    {-21, "Nie można otworzyć podpisanego dokumentu"},
    {-22, "Dodawanie kontrpodpisu do podpisów w postaci LONG lub archiwalnej nie jest aktualnie obsługiwane"},
    {87, "Lista CRL jest przeterminowana"},
    {88, "Niepoprawny format listy CRL"},
    {100, "Brak pamięci"},
    {158, "Błąd bazy danych"},
    {20, "Błędne parametry wywołania funkcji API"},
    {56, "Błąd otwarcia pliku wejściowego"},
    {202, "Plik wejściowy jest pusty"},
    {141, "Wewnętrzny błąd Orvalis"},
    {22, "API nie zainicjowane"},
    {161, "Nieznany wyjątek"},
    {198, "Wskazana lista CRL nie może być dodana do bazy danych ponieważ czas jej utworzenia jest późniejszy niż "
          "czas aktualny, należy sprawdzić aktualny czas i datę ustawione w komputerze"},
    {199, "Błąd weryfikacji podpisu pod listą CRL"},
    {200, "Błąd budowy ścieżki certyfikatów dla listy CRL"},
    {201, "Wystąpił błąd weryfikacji listy CRL"},
};
static_assert(std::size(kErrorTexts) == 40);

QString translatedEngineText(const char *text)
{
    return QCoreApplication::translate("OrvalisTranslator", text ? text : "");
}

}  // namespace

QString OrvGuiCtx::errorText(int code) const
{
    for (const ErrorTextEntry &entry : kErrorTexts)
        if (entry.code == code)
            return translatedEngineText(entry.text);
    return translatedEngineText(orvErrorText(coreCtx, code));
}

