/*
 * Holds the lookup tables of the signing program and builds each one once, on first use. The
 * tables are function-local statics, so their initialisation is thread-safe, and the two functions
 * that return a reference hand out the same object for the whole run. The two seal functions keep
 * their tables to themselves and go through nameIn, which turns an unknown number into an empty
 * string.
 */
#include "src/qtgui/guitables.h"

// Check contains() before using the number: QMap::value() gives 0 for a missing key, and 0 is also
// the entry of .pem, .sdoc, .xades and .xml. Keys are compared exactly, so .PDF does not match.
const QMap<QString, int> &signedFileExtensions()
{
    static const QMap<QString, int> table{
        {".asice", 4}, {".asics", 4}, {".p7m", 1},   {".pdf", 3},   {".pem", 0},
        {".sdoc", 0},  {".sig", 1},   {".signpro", 2}, {".xades", 0}, {".xml", 0},
    };
    return table;
}

// Codes 3 to 29 have no entry either, so a caller needs find() and a fallback text.
const std::map<int, QString> &remoteServiceMessages()
{
    static const std::map<int, QString> table{
        {1, "Błąd protokołu TLS"},
        {2, "Błąd socka"},
        {30, "Nie znaleziono konta"},
        {31, "Nie znaleziono urządzenia"},
        {32, "Błąd aktywacji"},
        {33, "Nie znaleziono transakcji"},
        {34, "Błąd powiadomienia"},
        {36, "Błędny status urządzenia"},
        {37, "Upłynął okres ważności certyfikatu"},
        {38, "Wyjątek certyfikatu"},
        {39, "Certyfikat nie znaleziony"},
        {40, "Nie znaleziono prawidłowego certyfikatu"},
        {41, "Identyfikator urządzenia został już wygenerowany"},
        {42, "Niewłaściwy status transakcji"},
        {43, "Niewłaściwy status konta"},
        {44, "Generowanie kodu aktywacyjnego"},
        {45, "Błąd generacji QR kodu"},
        {46, "Nieunikalny identyfikator klucza"},
        {47, "Niewłaściwy status sesji podpisywania"},
        {48, "Nie znaleziono sesji podpisywania"},
        {49, "Akcja nie znaleziona"},
        {50, "Osiągnięto limit SMS-ów"},
        {51, "Wewnętrzny błąd"},
        {52, "Błąd ładowania klucza"},
        {53, "Błędne hasło klucza"},
        {54, "Klucz zablokowany"},
        {55, "Brak klucza do podpisu"},
        {56, "Nie znaleziono sesji"},
        {57, "Niepoprany status certyfikatu"},
        {58, "Brak przepustowości"},
        {59, "Nie znaleziono klucza"},
        {60, "Błędne żądanie"},
        {61, "Brak certyfikatu"},
        {62, "Błąd podpisu"},
        {63, "Błędna długość klucza"},
        {64, "Nieprawidłowy status identyfikatora urządzenia"},
        {65, "Wiadomość nie została odebrana"},
        {66, "Nie znaleziono wiadomości"},
    };
    return table;
}

namespace {

std::string nameIn(const std::map<int, std::string> &table, int key)
{
    const auto found = table.find(key);
    return found == table.end() ? std::string() : found->second;
}

}  // namespace

// Formats 3 and 5 share one name, so it cannot be turned back into the number.
std::string sealFormatName(int format)
{
    static const std::map<int, std::string> table{{0, "XAdES"}, {1, "CAdES"}, {3, "PAdES"}, {5, "PAdES"}};
    return nameIn(table, format);
}

std::string sealTypeName(int type)
{
    static const std::map<int, std::string> table{{1, "ENVELOPING"}, {2, "DETACHED"}, {3, "ENVELOPED"}};
    return nameIn(table, type);
}

QString caSoftwareLink()
{
    return QStringLiteral("<a href=\"%1\">Dalmoro</a>").arg(QString::fromLatin1(kCaSoftwareAddress));
}
