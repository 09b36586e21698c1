/*
 * Turns a result code into its symbolic name or its Polish message. Both public functions take the
 * same path: zero gives a constant text, a positive code is treated as a success count and
 * formatted into the caller's buffer, and a negative one is looked up in a shared constant table.
 * Codes the table does not hold go on to the card library's own functions. A returned text may lie
 * in the caller's buffer, so it must not be used after that buffer is gone or reused.
 */
#include "libpkcs15/scpkcs15status.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// One row per code. Both texts are string literals, so their pointers can be handed out without
// copying.
struct Entry {
    ScStatus code;
    const char *name;
    const char *text;
};

// The search compares codes one by one, so the order of rows does not matter. A new code in the
// header needs a row here, or it falls through to the card library's texts.
constexpr Entry kTable[] = {
    {SC_E_PKCS15_NO_PROFILES, "SC_E_PKCS15_NO_PROFILES", "Nie znaleziono żadnego profilu PKCS#15 na karcie"},
    {SC_E_PKCS15_DIFFERENT, "SC_E_PKCS15_DIFFERENT", "Porównywane obiekty PKCS#15 są różne"},
    {SC_E_PKCS15_ATTR_NOT_FOUND, "SC_E_PKCS15_ATTR_NOT_FOUND", "Atrybut PKCS#15 nie zosał znaleziony"},
    {SC_E_PKCS15_INVALID_ATTR, "SC_E_PKCS15_INVALID_ATTR", "Niepoprawny atrybut dla danego obiektu"},
    {SC_E_PKCS15_UNSUPPORTED_ATTR, "SC_E_PKCS15_UNSUPPORTED_ATTR", "Niewspierany typ atrybutu"},
    {SC_E_PKCS15_LIB_NOT_INITIATED, "SC_E_PKCS15_LIB_NOT_INITIATED", "Biblioteka PKCS#15 nie została zainicjowana"},
    {SC_E_PKCS15_INVALID_HANDLE, "SC_E_PKCS15_INVALID_HANDLE", "Niepoprawny uchwyt do obiektu PKCS#15"},
    {SC_E_PKCS15_UNSUPPORTED_PROFILE, "SC_E_PKCS15_UNSUPPORTED_PROFILE",
     "Niepoprawna składnia lub błąd podczas odczytu z tokenu PKCS#15 (błędna składnia ASN, brak WYMAGANYCH "
     "plików i inne)"},
    {SC_E_PKCS15_UNSUPPORTED_OBJECT, "SC_E_PKCS15_UNSUPPORTED_OBJECT",
     "Nieznany typ obiektu znajdującego się na karcie"},
    {SC_E_PKCS15_PIN_NOT_FOUND, "SC_E_PKCS15_PIN_NOT_FOUND", "Nie znaleziono wymaganego pinu na karcie"},
    {SC_E_PKCS15_PIN_UNKNOWN, "SC_E_PKCS15_PIN_UNKNOWN",
     "Wymagane jest podanie innego pinu niż PIN do aplikacji PKCS#15"},
    {SC_E_PKCS15_NOT_LOGGED_IN, "SC_E_PKCS15_NOT_LOGGED_IN", "Użytkownik nie jest zalogowany"},
    {SC_E_PKCS15_ATTR_UNEXTRACTABLE, "SC_E_PKCS15_ATTR_UNEXTRACTABLE",
     "Danego atrybutu nie można wyciągnąć, ponieważ nie umożliwia tego sam obiekt"},
    {SC_E_PKCS15_WRONG_HANDLE_TYPE, "SC_E_PKCS15_WRONG_HANDLE_TYPE",
     "Niepoprawny typ obiektu używany przy operacji kryptograficznej; np. została wykonana próba użycia "
     "uchwytu do certyfikatu do operacji wykonania podpisu."},
    {SC_E_PKCS15_KEY_UNSUPPORTED, "SC_E_PKCS15_KEY_UNSUPPORTED",
     "Wskazany klucz prywatny nie umożliwia wygenerowania podpisu RSA za pośrednictwem karty."},
    {SC_E_PKCS15_INVALID_ATTR_VALUE, "SC_E_PKCS15_INVALID_ATTR_VALUE", "Atrybut ma niepoprawną wartość"},
    {SC_E_PKCS15_ATTRIBUTE_READ_ONLY, "SC_E_PKCS15_ATTRIBUTE_READ_ONLY",
     "Atrybut jest tylko do odczytu (nie ma możliwosci jego zmiany)"},
    {SC_E_PKCS15_TEMPLATE_INCOMPLETE, "SC_E_PKCS15_TEMPLATE_INCOMPLETE",
     "Zbyt mało informacji, by móc utworzyć nowy obiekt"},
    {SC_E_PKCS15_TEMPLATE_INCONSISTENT, "SC_E_PKCS15_TEMPLATE_INCONSISTENT",
     "Informacje do utworzenia są niepełne lub jest ich zbyt mało"},
    {SC_E_PKCS15_UNSUPPORTED_TYPE, "SC_E_PKCS15_UNSUPPORTED_TYPE", "Dany typ obiektu nie jest wspierany"},
    {SC_E_PKCS15_FILE, "SC_E_PKCS15_FILE", "Błąd podczas odczytu z pliku (na dysku, bazy danych, itp)"},
    {SC_E_PKCS15_OBJECT_READ_ONLY, "SC_E_PKCS15_OBJECT_READ_ONLY",
     "Obiekt tylko do odczytu - nie może być zmodyfikowany"},
    {SC_W_PKCS15_OPERATION_NOT_RELIABLE, "SC_W_PKCS15_OPERATION_NOT_RELIABLE",
     "Operacja się powiodła, ale uzyskane dane mogą być niepoprawne i wymagają dokładniejszego sprawdzenia"},
};

// Bits common to the error and warning codes of the table: 0xE0020007 and 0xA0020001 both give
// 0x20020000 under this mask.
constexpr std::uint32_t kPkcs15Bits = 0x20020000u;

const Entry *findEntry(ScStatus code) {
    // A quick way out for foreign codes. Passing it proves nothing by itself, since other codes
    // can carry these bits too; the comparison below decides.
    if ((static_cast<std::uint32_t>(code) & kPkcs15Bits) != kPkcs15Bits) return nullptr;
    for (const Entry &entry : kTable)
        if (entry.code == code) return &entry;
    return nullptr;
}

// A success count formatted into `buffer` when it fits there, else `fallback`.
template <std::size_t N>
const char *countText(ScStatus code, const char *format, const char *fallback, char *buffer,
                      std::size_t bufferSize) {
    char local[N];
    // The text is built in a local array first, so a caller's buffer that is too small is left
    // untouched rather than filled with a cut text.
    std::snprintf(local, sizeof local, format, static_cast<long>(static_cast<std::uint32_t>(code)));
    const std::size_t n = std::strlen(local);
    // Room for the terminator is needed as well: code 7 gives "OK (7)", n = 6, so a buffer of 6
    // gets the fallback and one of 7 gets the text.
    if (!buffer || n >= bufferSize) return fallback;
    std::memcpy(buffer, local, n + 1);
    return buffer;
}

}  // namespace

const char *ScErrorText(ScStatus code, char *buffer, std::size_t bufferSize) {
    if (code == 0) return "SC_OK";
    if (code > 0) return countText<50>(code, "OK (%ld)", "OK (>0)", buffer, bufferSize);
    // The warning code has its top bit set like the errors, so as a signed 32-bit value it is
    // negative and reaches the table, not the count branch.
    if (const Entry *entry = findEntry(code)) return entry->name;
    return scStatusName(code, buffer, bufferSize);
}

const char *ScErrorTextPl(ScStatus code, char *buffer, std::size_t bufferSize) {
    if (code == 0) return "Operacja zakończona pomyślnie";
    // The Polish sentence is over 50 bytes long even before the number, so the local array of 50
    // used for the names would cut it.
    if (code > 0)
        return countText<256>(code, "Operacja zakończona najprawdopodobniej pomyślnie (%ld)",
                              "Operacja zakończona najprawdopodobniej pomyślnie (>0)", buffer, bufferSize);
    if (const Entry *entry = findEntry(code)) return entry->text;
    return scStatusText(code, buffer, bufferSize);
}
