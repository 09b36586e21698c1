#include "src/TokenDesk/p11result.h"

#include <cstddef>
#include <iterator>

#include "libutils/src/hexcodec.h"

namespace tokendesk {

namespace {

struct CodeName {
    std::int32_t code;
    const char *text;
};

constexpr CodeName kCodeNames[] = {
    {E_P11D_OK, "OK"},
    {E_P11D_PKCS, "Błąd biblioteki PKCS#11"},
    {E_P11D_NO_MEMORY, "Brak pamięci"},
    {E_P11D_LOAD_FAILED, "Błąd ładowania biblioteki"},
    {E_P11D_NO_INTERFACE, "Biblioteka nie zawiera interfejsu PKCS#11"},
    {E_P11D_BAD_INDEX, "Niewłaściwy indeks urządzenia"},
    {E_P11D_SESSION_OPEN, "Sesja była już otwarta"},
    {E_P11D_NO_SESSION, "Sesja nie była otwarta"},
    {E_P11D_NOT_FOUND, "Obiekt nie znaleziony"},
    {E_P11D_TOO_MANY, "Zbyt dużo obiektów"},
    {E_P11D_NO_ATTRIBUTE, "Nie znaleziono atrybutu"},
    {E_P11D_BAD_PARAMS, "Brak wymaganych parametrów"},
    {E_P11D_NO_TOKEN, "Brak tokenu urządzeniu"},
    {E_P11D_ALREADY_INITIALIZED, "Obiekt był już zainicjowany"},
};

struct RvText {
    CK_RV rv;
    const char16_t *text;
};

#define REFRESH u"\n\nNależy odświeżyć zawartość kart w czytnikach."

constexpr RvText kRvTexts[] = {
    {CKR_OK, u"OK"},
    {CKR_CANCEL, u"Operacja anulowana (CKR_CANCEL)"},
    {CKR_HOST_MEMORY, u"Brak pamięci (CKR_HOST_MEMORY)"},
    {CKR_SLOT_ID_INVALID, u"Błędny identyfikator urządzenia (SLOT_ID_INVALID)"},
    {CKR_GENERAL_ERROR, u"Błąd ogólny (GENERAL_ERROR)"},
    {CKR_FUNCTION_FAILED, u"Wykonanie funkcji nie powiodło się (FUNCTION_FAILED)"},
    {CKR_ARGUMENTS_BAD, u"Błędne argumenty funkcji (ARGUMENTS_BAD)"},
    {CKR_NO_EVENT, u"Brak zdarzenia (NO_EVENT)"},
    {CKR_NEED_TO_CREATE_THREADS, u"Biblioteka musi móc tworzyć wątki (NEED_TO_CREATE_THREADS)"},
    {CKR_CANT_LOCK, u"Nie można zapewnić blokowania (CANT_LOCK)"},
    {CKR_ATTRIBUTE_READ_ONLY, u"Atrybut tylko do odczytu (CKR_ATTRIBUTE_READ_ONLY)"},
    {CKR_ATTRIBUTE_SENSITIVE, u"Atrybut poufny, nie może być odczytany (ATTRIBUTE_SENSITIVE)"},
    {CKR_ATTRIBUTE_TYPE_INVALID, u"Błędny typ atrybutu (ATTRIBUTE_TYPE_INVALID)"},
    {CKR_ATTRIBUTE_VALUE_INVALID, u"Błędna wartość atrybutu (ATTRIBUTE_VALUE_INVALID)"},
    {CKR_DATA_INVALID, u"Błędne dane (DATA_INVALID)"},
    {CKR_DATA_LEN_RANGE, u"Niewłaściwa długość danych (DATA_LEN_RANGE)"},
    {CKR_DEVICE_ERROR, u"Błąd urządzenia (DEVICE_ERROR)"},
    {CKR_DEVICE_MEMORY, u"Brak pamięci w urządzeniu (DEVICE_MEMORY)"},
    {CKR_DEVICE_REMOVED, u"Urządzenie zostało odłączone (DEVICE_REMOVED)"},
    {CKR_ENCRYPTED_DATA_INVALID, u"Błędne dane zaszyfrowane (ENCRYPTED_DATA_INVALID)"},
    {CKR_ENCRYPTED_DATA_LEN_RANGE, u"Niewłaściwa długość danych zaszyfrowanych (ENCRYPTED_DATA_LEN_RANGE)"},
    {CKR_FUNCTION_CANCELED, u"Funkcja została anulowana (CKR_FUNCTION_CANCELED)"},
    {CKR_FUNCTION_NOT_PARALLEL, u"Żadna funkcja nie jest aktualnie wykonywana (FUNCTION_NOT_PARALLEL)"},
    {CKR_FUNCTION_NOT_SUPPORTED, u"Funkcja nieobsługiwana (FUNCTION_NOT_SUPPORTED)"},
    {CKR_KEY_HANDLE_INVALID, u"Błędny uchwyt do klucza (KEY_HANDLE_INVALID)"},
    {CKR_KEY_SIZE_RANGE, u"Niewłaściwy rozmiar klucza (KEY_SIZE_RANGE)"},
    {CKR_KEY_TYPE_INCONSISTENT, u"Niewłaściwy typ klucza (KEY_TYPE_INCONSISTENT)"},
    {CKR_KEY_NOT_NEEDED, u"Klucz nie jest potrzebny (CKR_KEY_NOT_NEEDED)"},
    {CKR_KEY_CHANGED, u"Klucz został zmieniony (KEY_CHANGED)"},
    {CKR_KEY_NEEDED, u"Wymagany klucz (KEY_NEEDED)"},
    {CKR_KEY_INDIGESTIBLE, u"Wartość klucza nie może zostać przetworzona (KEY_INDIGESTIBLE)"},
    {CKR_KEY_FUNCTION_NOT_PERMITTED, u"Operacja niedozwolona dla klucza (KEY_FUNCTION_NOT_PERMITTED)"},
    {CKR_KEY_NOT_WRAPPABLE, u"Klucz nie może zostać opakowany (KEY_NOT_WRAPPABLE)"},
    {CKR_KEY_UNEXTRACTABLE, u"Klucz nie może zostać wyprowadzony (KEY_UNEXTRACTABLE)"},
    {CKR_MECHANISM_INVALID, u"Błędny mechanizm (MECHANISM_INVALID)"},
    {CKR_MECHANISM_PARAM_INVALID, u"Błędne parametry mechanizmu (MECHANISM_PARAM_INVALID)"},
    {CKR_OBJECT_HANDLE_INVALID, u"Błędny uchwyt do obiektu (OBJECT_HANDLE_INVALID)" REFRESH},
    {CKR_OPERATION_ACTIVE, u"Inna operacja jest w toku (CKR_OPERATION_ACTIVE)"},
    {CKR_OPERATION_NOT_INITIALIZED, u"Operacja nie została zainicjowana (CKR_OPERATION_NOT_INITIALIZED)"},
    {CKR_PIN_INCORRECT, u"Błędny PIN (PIN_INCORRECT)"},
    {CKR_PIN_INVALID, u"PIN zawiera niedozwolone znaki (PIN_INVALID)"},
    {CKR_PIN_LEN_RANGE, u"Niewłaściwa długość PIN-u (PIN_LEN_RANGE)"},
    {CKR_PIN_EXPIRED, u"PIN utracił ważność (PIN_EXPIRED)"},
    {CKR_PIN_LOCKED, u"PIN zablokowany (CKR_PIN_LOCKED)"},
    {CKR_SESSION_CLOSED, u"Sesja została zamknięta (SESSION_CLOSED)" REFRESH},
    {CKR_SESSION_COUNT, u"Zbyt wiele otwartych sesji (SESSION_COUNT)"},
    {CKR_SESSION_HANDLE_INVALID, u"Błędny uchwyt do sesji (SESSION_HANDLE_INVALID)" REFRESH},
    {CKR_SESSION_PARALLEL_NOT_SUPPORTED, u"Sesje równoległe nie są obsługiwane (SESSION_PARALLEL_NOT_SUPPORTED)"},
    {CKR_SESSION_READ_ONLY, u"Sesja tylko do odczytu (CKR_SESSION_READ_ONLY)"},
    {CKR_SESSION_EXISTS, u"Sesja jest już otwarta (SESSION_EXISTS)"},
    {CKR_SESSION_READ_ONLY_EXISTS, u"Istnieje sesja tylko do odczytu (SESSION_READ_ONLY_EXISTS)"},
    {CKR_SESSION_READ_WRITE_SO_EXISTS,
     u"Istnieje sesja administratora do odczytu i zapisu (CKR_SESSION_READ_WRITE_SO_EXISTS)"},
    {CKR_SIGNATURE_INVALID, u"Błędny podpis (SIGNATURE_INVALID)"},
    {CKR_SIGNATURE_LEN_RANGE, u"Niewłaściwa długość podpisu (SIGNATURE_LEN_RANGE)"},
    {CKR_TEMPLATE_INCOMPLETE, u"Niepełny szablon atrybutów (TEMPLATE_INCOMPLETE)"},
    {CKR_TEMPLATE_INCONSISTENT, u"Sprzeczny szablon atrybutów (TEMPLATE_INCONSISTENT)"},
    {CKR_TOKEN_NOT_PRESENT, u"Brak tokenu w urządzeniu (TOKEN_NOT_PRESENT)"},
    {CKR_TOKEN_NOT_RECOGNIZED, u"Token nierozpoznany (CKR_TOKEN_NOT_RECOGNIZED)"},
    {CKR_TOKEN_WRITE_PROTECTED, u"Token zabezpieczony przed zapisem (CKR_TOKEN_WRITE_PROTECTED)"},
    {CKR_UNWRAPPING_KEY_HANDLE_INVALID, u"Błędny uchwyt do klucza rozpakowującego (UNWRAPPING_KEY_HANDLE_INVALID)"},
    {CKR_UNWRAPPING_KEY_SIZE_RANGE, u"Niewłaściwy rozmiar klucza rozpakowującego (UNWRAPPING_KEY_SIZE_RANGE)"},
    {CKR_UNWRAPPING_KEY_TYPE_INCONSISTENT,
     u"Niewłaściwy typ klucza rozpakowującego (UNWRAPPING_KEY_TYPE_INCONSISTENT)"},
    {CKR_USER_ALREADY_LOGGED_IN, u"Użytkownik jest już zalogowany (USER_ALREADY_LOGGED_IN)"},
    {CKR_USER_NOT_LOGGED_IN, u"Użytkownik nie jest zalogowany (USER_NOT_LOGGED_IN)"},
    {CKR_USER_PIN_NOT_INITIALIZED, u"PIN użytkownika nie został zainicjowany (USER_PIN_NOT_INITIALIZED)"},
    {CKR_USER_TYPE_INVALID, u"Błędny typ użytkownika (USER_TYPE_INVALID)"},
    {CKR_USER_ANOTHER_ALREADY_LOGGED_IN, u"Zalogowany jest już inny użytkownik (USER_ANOTHER_ALREADY_LOGGED_IN)"},
    {CKR_USER_TOO_MANY_TYPES, u"Zbyt wielu różnych użytkowników (USER_TOO_MANY_TYPES)"},
    {CKR_WRAPPED_KEY_INVALID, u"Błędny opakowany klucz (WRAPPED_KEY_INVALID)"},
    {CKR_WRAPPED_KEY_LEN_RANGE, u"Niewłaściwa długość opakowanego klucza (WRAPPED_KEY_LEN_RANGE)"},
    {CKR_WRAPPING_KEY_HANDLE_INVALID, u"Błędny uchwyt do klucza opakowującego (WRAPPING_KEY_HANDLE_INVALID)"},
    {CKR_WRAPPING_KEY_SIZE_RANGE, u"Niewłaściwy rozmiar klucza opakowującego (WRAPPING_KEY_SIZE_RANGE)"},
    {CKR_WRAPPING_KEY_TYPE_INCONSISTENT, u"Niewłaściwy typ klucza opakowującego (WRAPPING_KEY_TYPE_INCONSISTENT)"},
    {CKR_RANDOM_SEED_NOT_SUPPORTED,
     u"Zasilanie generatora liczb losowych nieobsługiwane (RANDOM_SEED_NOT_SUPPORTED)"},
    {CKR_RANDOM_NO_RNG, u"Brak generatora liczb losowych (CKR_RANDOM_NO_RNG)"},
    {CKR_BUFFER_TOO_SMALL, u"Zbyt mały bufor (BUFFER_TOO_SMALL)"},
    {CKR_SAVED_STATE_INVALID, u"Błędny zapisany stan operacji (SAVED_STATE_INVALID)"},
    {CKR_INFORMATION_SENSITIVE, u"Informacja poufna (INFORMATION_SENSITIVE)"},
    {CKR_STATE_UNSAVEABLE, u"Stan operacji nie może zostać zapisany (STATE_UNSAVEABLE)"},
    {CKR_CRYPTOKI_NOT_INITIALIZED, u"Biblioteka nie została zainicjowana (CKR_CRYPTOKI_NOT_INITIALIZED)"},
    {CKR_CRYPTOKI_ALREADY_INITIALIZED, u"Biblioteka była już zainicjowana (CRYPTOKI_ALREADY_INITIALIZED)"},
    {CKR_MUTEX_BAD, u"Błędny mutex (CKR_MUTEX_BAD)"},
    {CKR_MUTEX_NOT_LOCKED, u"Mutex nie był zablokowany (MUTEX_NOT_LOCKED)"},
    {CKR_VENDOR_DEFINED, u"Inny błąd specyficzny dla biblioteki (VENDOR_DEFINED)"},
    {CKR_KALVEX_MASTER_CARD_NOT_FOUND, u"Karta-matka nie została znaleziona (KALVEX_MASTER_CARD_NOT_FOUND)"},
    {CKR_KALVEX_MASTER_CARD_AUTH_FAILED,
     u"Uwierzytelnienie z kartą-matką się nie powiodło (KALVEX_MASTER_CARD_AUTH_FAILED)"},
    {CKR_KALVEX_QUALIFIED_TOKEN_NOT_INITIATED,
     u"Część kwalifikowana tokenu nie zainicjowana poprawnie (KALVEX_QUALIFIED_TOKEN_NOT_INITIATED)"},
    {CKR_KALVEX_QUALIFIED_OBJECT_INITIATED,
     u"Obiekt kwalifikowany jest już zainicjowany (KALVEX_QUALIFIED_OBJECT_INITIATED)"},
};

#undef REFRESH

static_assert(std::size(kRvTexts) == 88);

// Shared by every value the table lacks.
char16_t formatted[128];

// `prefix` followed by the value in eight (or more) lower-case hex digits and ")".
const char16_t *formatUnknown(const char16_t *prefix, CK_RV rv) {
    std::size_t n = 0;
    while (prefix[n] != 0 && n < std::size(formatted) - 20) {
        formatted[n] = prefix[n];
        ++n;
    }
    int digits = 8;
    while (digits < 16 && (rv >> (4 * digits)) != 0) ++digits;
    const auto value = static_cast<std::uint64_t>(rv);
    std::uint8_t bigEndian[8];
    for (int i = 0; i < 8; ++i) bigEndian[i] = static_cast<std::uint8_t>(value >> (8 * (7 - i)));
    char hex[16];
    binaryToHexLower(bigEndian, 8, hex, nullptr);
    for (int i = 16 - digits; i < 16; ++i) formatted[n++] = static_cast<char16_t>(hex[i]);
    formatted[n++] = u')';
    formatted[n] = 0;
    return formatted;
}

}  // namespace

const char *ErrorName(std::int32_t code) {
    for (const CodeName &row : kCodeNames)
        if (row.code == code) return row.text;
    return "Nierozpoznany błąd";
}

const char16_t *CkrText(CK_RV rv) {
    for (const RvText &row : kRvTexts)
        if (row.rv == rv) return row.text;
    if (rv >= CKR_VENDOR_DEFINED) return formatUnknown(u"Inny błąd specyficzny dla biblioteki (", rv);
    return formatUnknown(u"Nierozpoznany błąd PKCS#11 (", rv);
}

}  // namespace tokendesk
