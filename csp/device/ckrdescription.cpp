/*
 * Turns a PKCS#11 return code into a Polish message for the user. The messages sit in a constant
 * table sorted by code, and the one public function searches it by halving and falls back to a
 * general text for codes without a row. Nothing is allocated or changed at run time, so the
 * function can be called from several threads at once, and its result stays valid while the module
 * is loaded. The search depends on the order of the rows: a new code has to go in at its numeric
 * place, and the asserted row count has to follow.
 */
#include "csp/device/ckrdescription.h"

#include <algorithm>
#include <iterator>

namespace csp {
namespace {

// One code and its message. The text points to a string literal, so a row owns nothing and the
// whole table can be built at compile time.
struct Row {
    CK_RV rv;
    const char *text;
};

// Advice to refresh the contents of the cards in the readers, set off from the message by an empty
// line. It is a macro because adjacent string literals are joined at compile time, which a
// constant variable would not allow. It follows the messages for an invalid object handle, a
// closed session and an invalid session handle, so those three texts span several lines and a
// caller that shows them needs room for that.
#define REFRESH "\n\nNależy odświeżyć zawartość kart w czytnikach."

// In ascending order of value (looked up by binary search).
constexpr Row kRows[] = {
    {CKR_OK, "OK"},
    {CKR_CANCEL, "Operacja anulowana (CKR_CANCEL)"},
    {CKR_HOST_MEMORY, "Brak pamięci komputera (CKR_HOST_MEMORY)"},
    {CKR_SLOT_ID_INVALID, "Błędny identyfikator urządzenia (CKR_SLOT_ID_INVALID)"},
    {CKR_GENERAL_ERROR, " (CKR_GENERAL_ERROR)"},
    {CKR_FUNCTION_FAILED, "Funkcja zakończona niepowodzeniem (CKR_FUNCTION_FAILED)"},
    {CKR_ARGUMENTS_BAD, "Błedne argumenty funkcji (CKR_ARGUMENTS_BAD)"},
    {CKR_NO_EVENT, "Brak obiektu synchronizującego (CKR_NO_EVENT)"},
    {CKR_NEED_TO_CREATE_THREADS, "Nie można utworzyć wątku (CKR_NEED_TO_CREATE_THREADS)"},
    {CKR_CANT_LOCK, "Nie można wykonać blokowania (CKR_CANT_LOCK)"},
    {CKR_ATTRIBUTE_READ_ONLY, "Atrybut tylko do odczytu (CKR_ATTRIBUTE_READ_ONLY)"},
    {CKR_ATTRIBUTE_SENSITIVE, "Atrybut wrażliwy (CKR_ATTRIBUTE_SENSITIVE)"},
    {CKR_ATTRIBUTE_TYPE_INVALID, "Niewłaściwy typ atrybutu (CKR_ATTRIBUTE_TYPE_INVALID)"},
    {CKR_ATTRIBUTE_VALUE_INVALID, "Niewłaściwa wartość atrybutu (CKR_ATTRIBUTE_VALUE_INVALID)"},
    {CKR_DATA_INVALID, "Błędne dane (CKR_DATA_INVALID)"},
    {CKR_DATA_LEN_RANGE, "Niewłaściwy rozmiar danych (CKR_DATA_LEN_RANGE)"},
    {CKR_DEVICE_ERROR, "Błąd urządzenia (CKR_DEVICE_ERROR)"},
    {CKR_DEVICE_MEMORY, "Brak pamięci na urządzeniu (CKR_DEVICE_MEMORY)"},
    {CKR_DEVICE_REMOVED, "Urządzenie zostało wyjęte (CKR_DEVICE_REMOVED)"},
    {CKR_ENCRYPTED_DATA_INVALID, "Nieprawidłowe dane zaszyfrowane (CKR_ENCRYPTED_DATA_INVALID)"},
    {CKR_ENCRYPTED_DATA_LEN_RANGE, "Niewłaściwa długość danych zaszyfrowanych (CKR_ENCRYPTED_DATA_LEN_RANGE)"},
    {CKR_FUNCTION_CANCELED, "Funkcja anulowana (CKR_FUNCTION_CANCELED)"},
    {CKR_FUNCTION_NOT_PARALLEL, "Żadna funkcja nie jest aktualnie wykonywana (CKR_FUNCTION_NOT_PARALLEL)"},
    {CKR_FUNCTION_NOT_SUPPORTED, "Funkcja niedostępna (CKR_FUNCTION_NOT_SUPPORTED)"},
    {CKR_KEY_HANDLE_INVALID, "Błędny uchwyt klucza (CKR_KEY_HANDLE_INVALID)"},
    {CKR_KEY_SIZE_RANGE, "Niewłaściwa długość klucza (CKR_KEY_SIZE_RANGE)"},
    {CKR_KEY_TYPE_INCONSISTENT, "Niezgodny typ klucza (CKR_KEY_TYPE_INCONSISTENT)"},
    {CKR_KEY_NOT_NEEDED, "Klucz nie jest potrzebny (CKR_KEY_NOT_NEEDED)"},
    {CKR_KEY_CHANGED, "Klucz został zmieniony (CKR_KEY_CHANGED)"},
    {CKR_KEY_NEEDED, "Nie wskazano klucza (CKR_KEY_NEEDED)"},
    {CKR_KEY_INDIGESTIBLE, "Nie można wyznaczyć skrótu z klucza (CKR_KEY_INDIGESTIBLE)"},
    {CKR_KEY_FUNCTION_NOT_PERMITTED, "Operacja na tym kluczu jest niedostępna (CKR_KEY_FUNCTION_NOT_PERMITTED)"},
    {CKR_KEY_NOT_WRAPPABLE, "Klucza nie można odkodować (CKR_KEY_NOT_WRAPPABLE)"},
    {CKR_KEY_UNEXTRACTABLE, "Klucza nie można odtworzyć (CKR_KEY_UNEXTRACTABLE)"},
    {CKR_MECHANISM_INVALID, "Błędny mechanizm (CKR_MECHANISM_INVALID)"},
    {CKR_MECHANISM_PARAM_INVALID, "Błędny parametr mechanizmu (CKR_MECHANISM_PARAM_INVALID)"},
    {CKR_OBJECT_HANDLE_INVALID, "Błędny uchwyt do obiektu (CKR_OBJECT_HANDLE_INVALID)" REFRESH},
    {CKR_OPERATION_ACTIVE, "Operacja aktywna (CKR_OPERATION_ACTIVE)"},
    {CKR_OPERATION_NOT_INITIALIZED, "Operacja nie zainicjowana (CKR_OPERATION_NOT_INITIALIZED)"},
    {CKR_PIN_INCORRECT, "Błędny PIN (CKR_PIN_INCORRECT)"},
    {CKR_PIN_INVALID, "PIN nieprawidłowy (CKR_PIN_INVALID)"},
    {CKR_PIN_LEN_RANGE, "Niewłaściwa długość PINu (CKR_PIN_LEN_RANGE)"},
    {CKR_PIN_EXPIRED, "PIN nieważny (CKR_PIN_EXPIRED)"},
    {CKR_PIN_LOCKED, "PIN zablokowany (CKR_PIN_LOCKED)"},
    {CKR_SESSION_CLOSED, "Sesja została zamknięta (CKR_SESSION_CLOSED)" REFRESH},
    {CKR_SESSION_COUNT, "Przekroczono dopuszczalną ilość sesji (CKR_SESSION_COUNT)"},
    {CKR_SESSION_HANDLE_INVALID, "Błędny uchwyt do sesji (CKR_SESSION_HANDLE_INVALID)" REFRESH},
    {CKR_SESSION_PARALLEL_NOT_SUPPORTED,
     "Nie można otwierać równoległuch sesji (CKR_SESSION_PARALLEL_NOT_SUPPORTED)"},
    {CKR_SESSION_READ_ONLY, "Sesja tylko do odczytu (CKR_SESSION_READ_ONLY)"},
    {CKR_SESSION_EXISTS, "Sesja już jest otwarta (CKR_SESSION_EXISTS)"},
    {CKR_SESSION_READ_ONLY_EXISTS, "Sesja tylko do odczytu już jest otwarta (CKR_SESSION_READ_ONLY_EXISTS)"},
    {CKR_SESSION_READ_WRITE_SO_EXISTS,
     "Sesja superoperatora już jest otwarta (CKR_SESSION_READ_WRITE_SO_EXISTS)"},
    {CKR_SIGNATURE_INVALID, "Błędny podpis (CKR_SIGNATURE_INVALID)"},
    {CKR_SIGNATURE_LEN_RANGE, "Niewłaściwa długość podpisu (CKR_SIGNATURE_LEN_RANGE)"},
    {CKR_TEMPLATE_INCOMPLETE, "Niekomplenty wzorzec atrybutów (CKR_TEMPLATE_INCOMPLETE)"},
    {CKR_TEMPLATE_INCONSISTENT, "Wzorzec atrybutów jest niezgodny z wymaganiami (CKR_TEMPLATE_INCONSISTENT)"},
    {CKR_TOKEN_NOT_PRESENT, "Brak tokenu w urządzeniu (CKR_TOKEN_NOT_PRESENT)"},
    {CKR_TOKEN_NOT_RECOGNIZED, "Token nierozpoznany (CKR_TOKEN_NOT_RECOGNIZED)"},
    {CKR_TOKEN_WRITE_PROTECTED, "Token zabezpieczony przed zapisem (CKR_TOKEN_WRITE_PROTECTED)"},
    {CKR_UNWRAPPING_KEY_HANDLE_INVALID,
     "Błędny uchwyt do odkodowywanego klucza (CKR_UNWRAPPING_KEY_HANDLE_INVALID)"},
    {CKR_UNWRAPPING_KEY_SIZE_RANGE, "Niewłaściwy rozmiar odkodowywanego klucza (CKR_UNWRAPPING_KEY_SIZE_RANGE)"},
    {CKR_UNWRAPPING_KEY_TYPE_INCONSISTENT,
     "Niewłaściwy typ odkodowywanego klucza (CKR_UNWRAPPING_KEY_TYPE_INCONSISTENT)"},
    {CKR_USER_ALREADY_LOGGED_IN, "Użytkownik jest już zalogowany (CKR_USER_ALREADY_LOGGED_IN)"},
    {CKR_USER_NOT_LOGGED_IN, "Użytkownik nie był zalogowany (CKR_USER_NOT_LOGGED_IN)"},
    {CKR_USER_PIN_NOT_INITIALIZED, "Nie zainicjowano PINu użytkownika (CKR_USER_PIN_NOT_INITIALIZED)"},
    {CKR_USER_TYPE_INVALID, "Niewłaściwy typ użytkownika (CKR_USER_TYPE_INVALID)"},
    {CKR_USER_ANOTHER_ALREADY_LOGGED_IN,
     "Inny użytkownik jest już zalogowany (CKR_USER_ANOTHER_ALREADY_LOGGED_IN)"},
    {CKR_USER_TOO_MANY_TYPES,
     "Nie można jednocześnie logować różnych typów użytkowników (CKR_USER_TOO_MANY_TYPES)"},
    {CKR_WRAPPED_KEY_INVALID, "Niewłaściwy klucz zakodowany (CKR_WRAPPED_KEY_INVALID)"},
    {CKR_WRAPPED_KEY_LEN_RANGE, "Niewłaściwa długość klucza zakodowanego (CKR_WRAPPED_KEY_LEN_RANGE)"},
    {CKR_WRAPPING_KEY_HANDLE_INVALID,
     "Niewłaściwy uchwyt do klucza do zakodowania (CKR_WRAPPING_KEY_HANDLE_INVALID)"},
    {CKR_WRAPPING_KEY_SIZE_RANGE, "Niewłaściwy rozmiar klucza do zakodowania (CKR_WRAPPING_KEY_SIZE_RANGE)"},
    {CKR_WRAPPING_KEY_TYPE_INCONSISTENT,
     "Niewłaściwy typ klucza do zakodowania (CKR_WRAPPING_KEY_TYPE_INCONSISTENT)"},
    {CKR_RANDOM_SEED_NOT_SUPPORTED,
     "Nie można zainicjować z zewnątrz generatora losowego (CKR_RANDOM_SEED_NOT_SUPPORTED)"},
    {CKR_RANDOM_NO_RNG, "Token nie posiada generatora losowego (CKR_RANDOM_NO_RNG)"},
    {CKR_BUFFER_TOO_SMALL, "Zbyt mały bufor (CKR_BUFFER_TOO_SMALL)"},
    {CKR_SAVED_STATE_INVALID, "Błędny stan operacji (CKR_SAVED_STATE_INVALID)"},
    {CKR_INFORMATION_SENSITIVE, "Informacja wrażliwa, nie można jej odczytać (CKR_INFORMATION_SENSITIVE)"},
    {CKR_STATE_UNSAVEABLE, "Nie można ustawić stanu operacji (CKR_STATE_UNSAVEABLE)"},
    {CKR_CRYPTOKI_NOT_INITIALIZED, "Biblioteka nie zainicjowana (CKR_CRYPTOKI_NOT_INITIALIZED)"},
    {CKR_CRYPTOKI_ALREADY_INITIALIZED, "Biblioteka była już zainicjowana (CKR_CRYPTOKI_ALREADY_INITIALIZED)"},
    {CKR_MUTEX_BAD, "Błędny mutex (CKR_MUTEX_BAD)"},
    {CKR_MUTEX_NOT_LOCKED, "Mutex nie został zajęty (CKR_MUTEX_NOT_LOCKED)"},
    {CKR_VENDOR_DEFINED, "Inny błąd (CKR_VENDOR_DEFINED)"},
};

// Stops the build when a row is added or lost without this number being changed. It checks the
// count only: rows in the wrong order still compile, and the search could then miss codes that are
// in the table.
static_assert(std::size(kRows) == 84);

}  // namespace

// Never returns null: an unknown code gets the general text. The result belongs to the module and
// must not be freed. The code itself is not part of the general text, so a caller that needs the
// number has to report it separately.
const char *ckrDescription(CK_RV rv) {
    const auto *end = std::end(kRows);
    // Finds the first row whose code is not below rv, in about seven comparisons for 84 rows.
    // CK_RV is unsigned, so CKR_VENDOR_DEFINED (0x80000000) compares as the largest value and
    // belongs at the end.
    const auto *found = std::lower_bound(std::begin(kRows), end, rv, [](const Row &row, CK_RV v) { return row.rv < v; });
    // The row found may belong to a higher code, so it must also be equal. 4 has no row and lands
    // on CKR_GENERAL_ERROR (5), which is rejected here. 0x80000001 lies beyond the last row and
    // gives end, which must be tested before the row is read. Vendor codes above
    // CKR_VENDOR_DEFINED therefore get the general text, not the vendor message.
    if (found != end && found->rv == rv) return found->text;
    return "Nierozpoznany błąd PKCS#11";
}

}  // namespace csp
