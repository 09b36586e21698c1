#include "src/core/commonerror.h"

#include <atomic>
#include <iterator>

#include "libutils/src/vidid.h"

namespace {

struct CommonErrorRow {
    int code;
    const char *text;
};

// In code order, ended by the row of code 54.
constexpr CommonErrorRow kCommonErrors[] = {
    {0, "Sukces"},
    {1, "Brak pamięci"},
    {2, "Błąd bazy danych"},
    {3, "Błąd operacji RSA"},
    {4, "Błędny format wiadomości CRL"},
    {5, "Błędny format certyfikatu"},
    {6, "Import przeterminowanej listy CRL"},
    {7, "Błędny podpis pod CRL"},
    {8, "Identyfikator wyróżniający wystawcy CRL nie odpowiada certyfikatowi CCK Tirvy"},
    {9, "Błąd urządzenia tirva"},
    {10, "Ścieżka certyfikacji nie znaleziona"},
    {11, "Ścieżka certyfikacji nie zweryfikowana"},
    {12, "Błąd operacji na pliku"},
    {13, "Certyfikat już istnieje"},
    {14, "Certyfikat nie znaleziony"},
    {15, "Niepoprawny format certyfikatu"},
    {16, "CRL nie znaleziony"},
    {17, "Błąd nawiązywania połączenia"},
    {18, "Błędna nazwa użytkownika lub hasło dostępu do serwera"},
    {19, "Serwer zamknął połączenie"},
    {20, "Błąd gniazdka"},
    {21, "Przekroczony limit czasu oczekiwania"},
    {22, "Przekroczony limit rozmiaru obiektów"},
    {23, "Błąd inicjacji WindowsSocket"},
    {24, "Operacja przerwana przez użytkownika"},
    {25, "Błąd protokołu"},
    {26, "Nie można pobrać wskazanego pliku"},
    {27, "Serwer odrzuca wykonanie polecenia"},
    {28, "Niepoprawny format danych z sieci"},
    {29, "W identyfikatorze wyróżniającym brak pola wybranego typu"},
    {30, "Serwer o podanej nazwie już istnieje"},
    {31, "Serwer nie znaleziony"},
    {32, "CRL pobrany z sieci należy do niewłaściwego urzędu"},
    {33, "Błędny parametr"},
    {34, "Bufor zbyt krótki"},
    {35, "Nieznany typ ciagu"},
    {36, "Nieznany rodzaj atrybutu"},
    {37, "Wartość domyślna"},
    {38, "Brak wartości"},
    {39, "Brak profilu"},
    {40, "Inny błąd"},
    {41, "Nieobecny PIN"},
    {42, "Obiekt nie znaleziony"},
    {43, "Błąd podczas kopiowania domyślnej bazy danych"},
    {44, "Długość klucza nie jest wspierana przez Tirvę"},
    {45, "Czas utworzenia listy CRL późniejszy niż czas aktualny"},
    {46, "Niepoprawna wersja bazy danych"},
    {47, "Baza danych nie znaleziona"},
    {48, "Odpowiedź OCSP zawiera informację o błędzie, jest niepoprawna, lub nie odpowiada certyfikatowi"},
    {49, "Brak uprawnień do bazy danych"},
    {50, "Wymagane uwierzytelnienie proxy"},
    {51, "Niepoprawna nazwa użytkownika lub hasło dla serwera proxy"},
    {52, "Rekurencja: żeby pobrać crl po https trzeba zweryfikować certyfikat serwera, żeby zweryfikować certyfikat serwera trzeba pobrać crl po https"},
    {53, "Funkcjonalność nie zaimplementowana"},
    {CE_CODE_COUNT, nullptr},
};

std::atomic<bool> tableChecked{false};

}  // namespace

const char *commonErrorText(int code) {
    if (!tableChecked) {
        constexpr std::size_t last = std::size(kCommonErrors) - 1;
        if (last != CE_CODE_COUNT || kCommonErrors[last].code != CE_CODE_COUNT)
            vididAssertFailed("kCommonErrors[CE_CODE_COUNT].code == CE_CODE_COUNT", "src/src/commonerror", __LINE__);
        tableChecked = true;
    }
    for (const CommonErrorRow *row = kCommonErrors; row->code != CE_CODE_COUNT; ++row)
        if (row->code == code) return row->text;
    return nullptr;
}
