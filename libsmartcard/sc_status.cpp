/*
 * Turns a status code into a Polish message or a symbolic name. Both public functions run the same
 * describe() and differ only in the StatusForms table they hand over, which supplies the formats,
 * the fallbacks and the column of kStatusRows to read. Zero and listed codes give static strings,
 * while other codes are formatted into a local array and passed to deliver(), which copies them to
 * the caller's buffer or picks a static fallback. Callers must use the returned pointer, since the
 * buffer is often left untouched. No state is shared between calls apart from constant tables.
 */
#include "libsmartcard/sc_status.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// One known code with both of its strings; a StatusForms entry selects which of the two is
// returned.
struct StatusRow {
    ScStatus code;
    const char *name;
    const char *text;
};

// Holds a row for each status constant of the header except SC_OK, which describe() answers before
// it looks here. The search is linear and the first match wins, so a second row with the same code
// would never be reached. The order of the rows has no other effect.
constexpr StatusRow kStatusRows[] = {
    {SC_E_NO_READER_SUBSYSTEM, "SC_E_NO_READER_SUBSYSTEM", "Brak warstwy pośredniczącej w komunikacji z czytnikami (błąd ładowania PC/SC lub innej biblioteki)"},
    {SC_E_READER_SUBSYSTEM_NOT_RUNNING, "SC_E_READER_SUBSYSTEM_NOT_RUNNING", "Warstwa komunikacji z czytnikami nie działa (brak uruchomionej usługi kart inteligentnych)"},
    {SC_E_READER_SUBSYSTEM_RESTARTED, "SC_E_READER_SUBSYSTEM_RESTARTED", "Warstwa komunikacji z kartami została zrestartowana, więc należy odnowić połączenia do niej"},
    {SC_E_READER_NOT_FOUND, "SC_E_READER_NOT_FOUND", "Wybrany czytnik kart nie jest zdefiniowany w systemie (nie istnieje)"},
    {SC_E_READER_NOT_AVAILABLE, "SC_E_READER_NOT_AVAILABLE", "Wybrany czytnik nie jest aktualnie dostępny dla operacji"},
    {SC_E_NO_SMARTCARD, "SC_E_NO_SMARTCARD", "Brak karty inteligentnej w czytniku"},
    {SC_E_CARD_UNSUPPORTED, "SC_E_CARD_UNSUPPORTED", "Karta w wybranym czytniku nie jest obsługiwana"},
    {SC_E_CARD_REMOVED, "SC_E_CARD_REMOVED", "Karta zostala wyjęta z czytnika"},
    {SC_E_CARD_WAS_RESET, "SC_E_CARD_WAS_RESET", "Karta została zresetowana, więc cały stan uwierzytelnienia PINów został utracony"},
    {SC_E_CARD_IS_USED, "SC_E_CARD_IS_USED", "Nie można podłaczyć karty w wybranym czytniku, gdyż jest ona już podłączona przez inną aplikację w sposób uniemożliwiający jej współużytkownie"},
    {SC_E_CARD_NEEDED_REINIT, "SC_E_CARD_NEEDED_REINIT", "Karta wymagała wykonania ponownego resetu, wiec jej stan został utracony"},
    {SC_E_CARD_PROTO_MISMATCH, "SC_E_CARD_PROTO_MISMATCH", "Karta nie mogła być podłączona przy użyciu wybranego protokołu"},
    {SC_E_TRANSMISSION_FAILED, "SC_E_TRANSMISSION_FAILED", "Wystąpił błąd podczas transmisji danych do karty"},
    {SC_E_COMM_FAILED, "SC_E_COMM_FAILED", "Wystąpił nieokreślony błąd w komunikacji z kartą"},
    {SC_E_TIMEOUT, "SC_E_TIMEOUT", "Wystąpił timeout oczekiwania na zakończenie operacji z kartą"},
    {SC_E_SYSTEM_ERROR, "SC_E_SYSTEM_ERROR", "Wystąpił nieokreślony błąd systemowy"},
    {SC_E_UNIMPLEMENTED_FEATURE, "SC_E_UNIMPLEMENTED_FEATURE", "Funkcja lub polecenie nie jest zaimplementowane na danej karcie"},
    {SC_E_INSUFFICIENT_BUFFER, "SC_E_INSUFFICIENT_BUFFER", "Zbyt krótki bufor na odczytywane dane"},
    {SC_E_TOO_MUCH_DATA, "SC_E_TOO_MUCH_DATA", "Zbyt dużo danych przesyłanych w poleceniu APDU - karta lub czytnik nie są w stanie tyle obsłużyć"},
    {SC_E_BAD_USAGE, "SC_E_BAD_USAGE", "Struktura którejś z klas nie została poprawnie zainicjowana"},
    {SC_E_ASN_UNIMPLEMENTED, "SC_E_ASN_UNIMPLEMENTED", "Dany obiekt ASN-owy nie moży być zanalizowany, ze względu na ograniczenia w analizie"},
    {SC_E_CARD_NOT_CONNECTED, "SC_E_CARD_NOT_CONNECTED", "Korzystając z karty próbowano wykonać operację wymagającą fizycznego dostępu do karty w czytniku, ale karta nie była podłączona"},
    {SC_E_NOT_DIR, "SC_E_NOT_DIR", "Wskazany identyfikatorem plik na karcie nie jest katalogiem"},
    {SC_E_NOT_FILE, "SC_E_NOT_FILE", "Wskazany identyfikatorem katalog na karcie jest zwykłym plikiem"},
    {SC_E_ALREADY_INITIALIZED, "SC_E_ALREADY_INITIALIZED", "Karta jest już zainicjowana"},
    {SC_E_AID_TOO_LONG, "SC_E_AID_TOO_LONG", "Zbyt długa etykieta dla tworzonego katalogu lub aplikacji na karcie"},
    {SC_E_FILE_STATUS_UNKNOWN, "SC_E_FILE_STATUS_UNKNOWN", "Niepoprawny lub nieobsługiwany format stanu życia pliku"},
    {SC_E_INVALID_FILE_TYPE, "SC_E_INVALID_FILE_TYPE", "Niepoprawny lub nieobsługiwany typ pliku na karcie"},
    {SC_E_UNKNOWN_AC_TEMPLATE, "SC_E_UNKNOWN_AC_TEMPLATE", "Niepoprawny lub nieobsługiwany szablon uprawnień do pliku"},
    {SC_E_UNSUPPORTED_KEY_LENGTH, "SC_E_UNSUPPORTED_KEY_LENGTH", "Niepoprawna lub nieobsługiwana długość klucza"},
    {SC_E_LIFE_STATUS_CHANGE, "SC_E_LIFE_STATUS_CHANGE", "Zmiana na dany stan cyklu życia nie jest mozliwa"},
    {SC_E_FILE_TOO_SMALL, "SC_E_FILE_TOO_SMALL", "Plik jest zbyt mały, by pomieścić zawartość danych, które są zapisywane"},
    {SC_E_FILE_DEACTIVATED, "SC_E_FILE_DEACTIVATED", "Plik, którego dotyczyła operacja jest nieaktywny"},
    {SC_E_NO_MEMORY, "SC_E_NO_MEMORY", "Zbyt mało pamięci w komputerze, by zakończyć wykonywaną operację"},
    {SC_E_BAD_PARAMS, "SC_E_BAD_PARAMS", "Niepoprawne parametry"},
    {SC_E_UNSUPPORTED_FEATURE, "SC_E_UNSUPPORTED_FEATURE", "Operacja jest niedostępna na danej karcie"},
    {SC_E_PIN_TOO_SHORT, "SC_E_PIN_TOO_SHORT", "Podany PIN do karty jest zbyt krótki"},
    {SC_E_PUK_TOO_SHORT, "SC_E_PUK_TOO_SHORT", "Podany kod odblokowujący (PUK) jest zbyt krótki"},
    {SC_E_PIN_ALREADY_INITIALIZED, "SC_E_PIN_ALREADY_INITIALIZED", "Podany PIN jest już zainicjowany"},
    {SC_E_PIN_NOT_INITIALIZED, "SC_E_PIN_NOT_INITIALIZED", "Wskazany PIN nie jest zainicjowany"},
    {SC_E_INVALID_KEY_LENGTH, "SC_E_INVALID_KEY_LENGTH", "Długość klucza nie jest poprawna dla wybranego pliku na karcie"},
    {SC_E_KEY_ALREADY_INITIALIZED, "SC_E_KEY_ALREADY_INITIALIZED", "Podany klucz jest już zainicjowany"},
    {SC_E_KEY_CONTAINS_NO_DATA, "SC_E_KEY_CONTAINS_NO_DATA", "Wskazany plik klucza na karcie nie zawiera danych"},
    {SC_E_UNSUPPORTED_EXPONENT, "SC_E_UNSUPPORTED_EXPONENT", "Wskazany wykładnik publiczny nie jest wspierany przez kartę (ma niepoprawną długość bądź też niepoprawną wartość)"},
    {SC_E_INVALID_EXPONENT, "SC_E_INVALID_EXPONENT", "Niepoprawny wykładnik publiczny (np. parzysty)"},
    {SC_E_UNSUPPORTED_RSA_ALGO, "SC_E_UNSUPPORTED_RSA_ALGO", "Nieznany lub niewspierany przez kartę typ przekształcenia RSA (nieznany sposób podpisu lub szyfrowania)"},
    {SC_E_UNSUPPORTED_HASH_ALGO, "SC_E_UNSUPPORTED_HASH_ALGO", "Nieznany lub niewspierany algorytm funkcji skrótu"},
    {SC_E_CRYPT_ERROR, "SC_E_CRYPT_ERROR", "Błąd podczas odszyfrowywania lub weryfikacji wiadomości - niepoprawny format odszyfrowanej wiadomosc"},
    {SC_E_CARDS_MISMATCH, "SC_E_CARDS_MISMATCH", "Karta - matka nie pasuje do karty roboczej"},
    {SC_E_CARD_INCORRECTLY_INITIALIZED, "SC_E_CARD_INCORRECTLY_INITIALIZED", "Karta nie jest poprawnie zainicjowana"},
    {SC_E_INVALID_KEY, "SC_E_INVALID_KEY", "Podany klucz nie jest poprawny lub jest słabym kluczem"},
    {SC_E_INVALID_FILE_OFFSET, "SC_E_INVALID_FILE_OFFSET", "Niepoprawne parametry - nieprawidłowe przesunięcie w pliku na karcie - poza plikiem"},
    {SC_E_INVALID_DATA_FORMAT, "SC_E_INVALID_DATA_FORMAT", "Niepoprawny format zawartości pliku"},
    {SC_E_NO_SPACE_ON_CARD, "SC_E_NO_SPACE_ON_CARD", "Brak miejsca na karcie na wykonanie danej operacji"},
    {SC_E_WRITE_PROTECTED, "SC_E_WRITE_PROTECTED", "Karta jest chroniona przed zapisem"},
    {SC_E_MISMATCHED_HEADER, "SC_E_MISMATCHED_HEADER", "Wskazany nagłówek nie pasuje do ścieżki"},
    {SC_E_PIN_NOT_BLOCKED, "SC_E_PIN_NOT_BLOCKED", "Wskazany pin nie jest zablokowany, więc nie można go odblokować"},
    {SC_E_INSUFFICIENT_DATA, "SC_E_INSUFFICIENT_DATA", "Podane parametry nie wystarczają do poprawnego wykonania żądanej operacji (zbyt mało danych)"},
    {SC_E_INCONSISTENT_DATA, "SC_E_INCONSISTENT_DATA", "Podane parametry nie są ze sobą zgodne"},
    {SC_E_SECURE_MESSAGING_CORRUPTED, "SC_E_SECURE_MESSAGING_CORRUPTED", "Zerwana sesja Secure Messaging"},
    {SC_E_INVALID_DATA_VALUE, "SC_E_INVALID_DATA_VALUE", "Niepoprawna wartość danych"},
    {SC_E_DIR_NOT_EMPTY, "SC_E_DIR_NOT_EMPTY", "Kasowany katalog na karcie nie jest pusty"},
    {SC_E_CSE_NOT_SET, "SC_E_CSE_NOT_SET", "Nie jest ustawione bieżące środowisko zabezpieczeń (Current Security Environment)"},
    {SC_E_SECURE_MESSAGING_TOO_LONG, "SC_E_SECURE_MESSAGING_TOO_LONG", "Zbyt długie dane dla Secure Messaging"},
    {SC_E_CARD_DATA_CHECK_FAILED, "SC_E_CARD_DATA_CHECK_FAILED", "Dane od karty są niepoprawne lub nieoczekiwane, np. niepoprawna suma kontrolna"},
    {SC_E_SECURE_CHANNEL_CLOSED, "SC_E_SECURE_CHANNEL_CLOSED", "Bezpieczna sesja z Secure Messaging została zamknięta"},
    {SC_E_SHARED_MEM_CORRUPTED, "SC_E_SHARED_MEM_CORRUPTED", "Pamięć dzielona używana do cache'owania zawartości karty jest nieprawidłowa"},
    {SC_E_SHARED_MEM_UNKNOWN_VERSION, "SC_E_SHARED_MEM_UNKNOWN_VERSION", "Pamięć dzielona używana do cache'owania ma inną wersję zawartości niż oczekiwana (oznacza to zazwyczaj uruchomionych kilka wersji oprogramowania)"},
    {SC_E_SHARED_MEM_ACCESS, "SC_E_SHARED_MEM_ACCESS", "Wystąpił błąd dostępu do pamięci dzielonej"},
    {SC_F_INTERNAL_ERROR, "SC_F_INTERNAL_ERROR", "Błąd wewnętrzny"},
    {SC_E_FILE_NOT_FOUND, "SC_E_FILE_NOT_FOUND", "Katalog lub plik, do którego chcieliśmy przejść, nie istnieje"},
    {SC_E_ACCESS_DENIED, "SC_E_ACCESS_DENIED", "Warunki użycia określonego polecenia na karcie nie zostały spełnione - brak uprawnień do wykonania danej operacji"},
    {SC_E_VERIFY_FAILED, "SC_E_VERIFY_FAILED", "Podany PIN jest niepoprawny"},
    {SC_E_PIN_BLOCKED, "SC_E_PIN_BLOCKED", "Wskazany PIN został zablokowany"},
    {SC_E_NO_REFERENCED_DATA, "SC_E_NO_REFERENCED_DATA", "Nie znaleziono danych w określonym pliku"},
    {SC_E_INVALID_DATA_LENGTH, "SC_E_INVALID_DATA_LENGTH", "Niepoprawna długość danych podawanych do karty do deszyfrowania lub podpisu"},
    {SC_E_AUTH_FAILED, "SC_E_AUTH_FAILED", "Nie udało się uwierzytelnienie do karty (typu EXTERNAL AUTHENTICATION)"},
    {SC_W_INVALID_FILEHDR_FORMAT, "SC_W_INVALID_FILEHDR_FORMAT", "Niepoprawna struktura opisująca plik (FCI)"},
    {SC_W_UNKNOWN_DATA_OBJECT, "SC_W_UNKNOWN_DATA_OBJECT", "Nieznany tag obiektu w FCI"},
    {SC_W_FEATURE_NOT_REQUIRED, "SC_W_FEATURE_NOT_REQUIRED", "Dana operacja nie jest wymagana na karcie"},
};

// The texts of one of the two functions; each formatted form has the static
// fallback returned when the formatted text does not fit the caller's buffer.
struct StatusForms {
    // Returned for code 0 as it stands, so it must contain no conversion.
    const char *zero;
    // Takes one `long`, so the format must use %ld.
    const char *positive, *positiveFallback;
    // Used for a card status that carries the master card bit. Takes one `unsigned`, the low 16
    // bits of the code.
    const char *masterCard, *masterCardFallback;
    // Used for a card status without the master card bit, with the same argument as the master
    // card form.
    const char *card, *cardFallback;
    // Takes the whole 32-bit code as `unsigned long`, which the %08lx conversion matches; the
    // system form gets the same argument.
    const char *library, *libraryFallback;
    const char *system, *systemFallback;
    // Pointer to the StatusRow member to return for a listed code. It lets one search loop serve
    // both the text and the name.
    const char *StatusRow::*rowField;
    // Limit in bytes for the formatted text, terminator included. It must not exceed kMaxWorkSize,
    // because it is passed to snprintf as the size of an array of that length.
    std::size_t workSize;
};

// The initializers are positional, so they must stay in the order of the StatusForms fields.
// Swapping a format with its fallback would still compile, as both are plain strings.
constexpr StatusForms kTextForms = {
    "Operacja zakończona pomyślnie",
    "Operacja zakończona pomyślnie (%ld)", "Operacja zakończona pomyślnie (>0)",
    "Karta-matka zwróciła kod %04x", "Karta-matka zwróciła nieznany kod",
    "Karta zwróciła kod %04x", "Karta zwróciła nieznany kod",
    "Nieznany błąd biblioteki SC(%08lx)", "Nieznany błąd biblioteki SC",
    "Nieznany błąd systemowy(%08lx)", "Nieznany błąd systemowy",
    &StatusRow::text, 4096,
};

// The same layout for symbolic names. Fifty bytes are ample: the longest formatted name, such as
// MASTER CARD STATUS(6d00), takes 24 characters and a terminator.
constexpr StatusForms kNameForms = {
    "SC_OK",
    "OK (%ld)", "OK (>0)",
    "MASTER CARD STATUS(%04x)", "MASTER CARD_STATUS(unknown)",
    "CARD STATUS(%04x)", "CARD STATUS(unknown)",
    "SC_ERROR(%08lx)", "SC_ERROR(unknown)",
    "SYSTEM ERROR(%08lx)", "SYSTEM ERROR(unknown)",
    &StatusRow::name, 50,
};

// Size of the work array in describe() and the upper bound for `workSize` in both tables.
constexpr std::size_t kMaxWorkSize = 4096;

// Copies the formatted work text to the caller's buffer when it fits with its
// terminator; otherwise gives the fallback (never a truncated text).
const char *deliver(const char *work, int length, std::size_t workSize, char *buffer,
                    std::size_t bufferSize, const char *fallback)
{
    // snprintf returns the length the full text would have had, so a value of `workSize` or more
    // means the work text was cut, and a negative value means formatting failed. The caller's
    // buffer needs one byte more than the length: CARD STATUS(6d00) has 17 characters, so a
    // 17-byte buffer gets the fallback and an 18-byte one gets the text. A zero `bufferSize`
    // always ends in the fallback.
    if (length < 0 || static_cast<std::size_t>(length) >= workSize || buffer == nullptr ||
        static_cast<std::size_t>(length) >= bufferSize)
        return fallback;
    // The extra byte copies the terminator that snprintf wrote.
    std::memcpy(buffer, work, static_cast<std::size_t>(length) + 1);
    return buffer;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Tries the cases from the most specific to the most general: zero, positive, listed, card status,
// then library or system error. The formats come from a table instead of literals, which is why
// the format warning is switched off around this function. Each format therefore has to be matched
// by hand with the cast at its snprintf call.
const char *describe(ScStatus code, char *buffer, std::size_t bufferSize, const StatusForms &forms)
{
    if (code == 0)
        return forms.zero;
    char work[kMaxWorkSize];
    const std::size_t workSize = forms.workSize;
    // Positive codes are counts, not errors, and are never looked up in the table. A count of 5
    // gives the name OK (5).
    if (code > 0) {
        const int n = std::snprintf(work, workSize, forms.positive, static_cast<long>(code));
        return deliver(work, n, workSize, buffer, bufferSize, forms.positiveFallback);
    }
    // The table must be searched before the card bits are tested. SC_E_FILE_NOT_FOUND is
    // 0xE0016A82 and has those bits set too, so in the other order its own message would be lost
    // behind a bare 6a82.
    for (const StatusRow &row : kStatusRows)
        if (row.code == code)
            return row.*forms.rowField;

    // The bit tests work on an unsigned copy, because at this point the code is negative.
    const auto bits = static_cast<std::uint32_t>(code);
    // Both mask bits must be set, so the result is compared with the mask and not with zero. A
    // plain library code such as 0xE0004E91 has only one of them and falls through.
    if ((bits & SC_STATUS_CARD_MASK) == SC_STATUS_CARD_MASK) {
        // 0xE0016D00 is reported as CARD STATUS(6d00), and 0xE8016D00, with the extra bit, as
        // MASTER CARD STATUS(6d00).
        const bool master = (bits & SC_STATUS_MASTER_CARD_BIT) != 0;
        // The low 16 bits are the status word that scStatusFromSw added to the base, so the
        // message shows what the card itself returned.
        const int n = std::snprintf(work, workSize, master ? forms.masterCard : forms.card,
                                    static_cast<unsigned>(bits & 0xFFFFu));
        return deliver(work, n, workSize, buffer, bufferSize,
                       master ? forms.masterCardFallback : forms.cardFallback);
    }
    // Unlisted warnings count as library codes too, since 0xA0000004 has this bit set: it becomes
    // SC_ERROR(a0000004). A code without the bit, such as 0x80100002, becomes SYSTEM
    // ERROR(80100002).
    const bool library = (bits & SC_STATUS_LIBRARY_BIT) != 0;
    // The full code is printed here, not just its low half, because the upper bits are needed to
    // recognise where it came from.
    const int n = std::snprintf(work, workSize, library ? forms.library : forms.system,
                                static_cast<unsigned long>(bits));
    return deliver(work, n, workSize, buffer, bufferSize,
                   library ? forms.libraryFallback : forms.systemFallback);
}
#pragma GCC diagnostic pop

// Guards against a row being lost or added unnoticed. A new status constant needs a new row and a
// higher number here; without the row, describe() would show it only as a formatted number.
static_assert(std::size(kStatusRows) == 80);

} // namespace

// A result that is not `buffer` itself is a static string, valid for the whole run and not to be
// freed. A formatted text lives only as long as the caller's buffer.
const char *scStatusText(ScStatus code, char *buffer, std::size_t bufferSize)
{
    return describe(code, buffer, bufferSize, kTextForms);
}

// Gives the same kind of pointer as scStatusText, so the same lifetime rule holds. Unlisted codes
// give a descriptive form such as SC_ERROR(e0000027), not an identifier that exists in the code.
const char *scStatusName(ScStatus code, char *buffer, std::size_t bufferSize)
{
    return describe(code, buffer, bufferSize, kNameForms);
}
