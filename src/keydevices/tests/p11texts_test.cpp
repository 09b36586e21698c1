/*
 * Pins the texts that p11ReturnValueText and p11DeviceCodeText give for a numeric code and a
 * language index from 0 to 3, in the order Polish, English, Ukrainian, Russian. The first takes
 * PKCS#11 return values and the second a small signed set of device codes, so one number can mean
 * two things: 1 is CANCEL to the first and a library error to the second. The first is tested by
 * exact sample texts, by the constant name that ends a text and by gaps in its numbering; the
 * second is compared text by text. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "src/keydevices/p11texts.h"

namespace {

// The comparison is byte for byte, so spelling, spacing and punctuation of a row are part of what
// is pinned, and a reworded text needs the same change here.
TEST(P11ReturnValueText, QuotedRowsInFourLanguages) {
    const struct {
        std::uint32_t value;
        // A row that lists two texts leaves the last two pointers null by aggregate
        // initialization, so 0x7 is compared in Polish and English only, while 0xA0 is compared in
        // four languages.
        const char *texts[4];  // null: not checked
    } cases[] = {
        {0x0, {"OK", "OK", "OK", "OK"}},
        {0xA0,
         {"Błędny PIN (CKR_PIN_INCORRECT)", "PIN incorrect (CKR_PIN_INCORRECT)",
          "Неправильний PIN-код (CKR_PIN_INCORRECT)", "Неправильный PIN-код (CKR_PIN_INCORRECT)"}},
        {0x7, {"Błedne argumenty funkcji (CKR_ARGUMENTS_BAD)", "Bad function arguments (CKR_ARGUMENTS_BAD)"}},
        {0xA, {"Nie można wykonać blokowania (CKR_CANT_LOCK)", "Cant lock (CKR_CANT_LOCK)"}},
        {0x31, {"Brak pamięci na urządzeniu (CKR_DEVICE_MEMORY)", "Not enough device memory(CKR_DEVICE_MEMORY)"}},
        {0xF0,
         {"Błędny uchwyt do odkodowywanego klucza (CKR_UNWRAPPING_KEY_HANDLE_INVALID)",
          "Invalid unwrapping key handle invalid (CKR_UNWRAPPING_KEY_HANDLE_INVALID)"}},
        {0xF1,
         {"Niewłaściwy rozmiar odkodowywanego klucza (CKR_UNWRAPPING_KEY_SIZE_RANGE)",
          "Ivalid unwrapping key size (CKR_UNWRAPPING_KEY_SIZE_RANGE)"}},
        {0x101, {"Użytkownik nie był zalogowany (CKR_USER_NOT_LOGGED_IN)", "User not logged in (CKR_USER_NOT_LOGGED_IN)"}},
        {0x150, {"Zbyt mały bufor (CKR_BUFFER_TOO_SMALL)", "Buffer too small (CKR_BUFFER_TOO_SMALL)"}},
        {0x190,
         {"Biblioteka nie zainicjowana (CKR_CRYPTOKI_NOT_INITIALIZED)",
          "Cryptoki not initialized (CKR_CRYPTOKI_NOT_INITIALIZED)"}},
        {0x1A1, {"Mutex nie został zajęty (CKR_MUTEX_NOT_LOCKED)", "Mutex not locked"}},
        {0x80000000, {"Inny błąd (CKR_VENDOR_DEFINED)", "Other error (CKR_VENDOR_DEFINED)"}},
    };
    for (const auto &c : cases)
        for (int language = 0; language < 4; ++language)
            if (c.texts[language]) {
                // The streamed value prints in decimal, so a failure on 0xA0 shows up as 160.
                EXPECT_EQ(p11ReturnValueText(c.value, language), c.texts[language]) << c.value;
            }
}

// Instead of repeating whole texts, this checks that a text ends in the name of its constant. That
// catches a value that falls through to the default group or is paired with a neighbour's text,
// whatever the wording in front of the name.
TEST(P11ReturnValueText, EveryListedValueHasItsOwnTexts) {
    const struct {
        std::uint32_t value;
        const char *name;
    } listed[] = {
        {0x1, "CANCEL"}, {0x2, "HOST_MEMORY"}, {0x3, "SLOT_ID_INVALID"}, {0x5, "GENERAL_ERROR"},
        {0x6, "FUNCTION_FAILED"}, {0x7, "ARGUMENTS_BAD"}, {0x8, "NO_EVENT"}, {0x9, "NEED_TO_CREATE_THREADS"},
        {0xA, "CANT_LOCK"}, {0x10, "ATTRIBUTE_READ_ONLY"}, {0x11, "ATTRIBUTE_SENSITIVE"},
        {0x12, "ATTRIBUTE_TYPE_INVALID"}, {0x13, "ATTRIBUTE_VALUE_INVALID"}, {0x20, "DATA_INVALID"},
        {0x21, "DATA_LEN_RANGE"}, {0x30, "DEVICE_ERROR"}, {0x31, "DEVICE_MEMORY"}, {0x32, "DEVICE_REMOVED"},
        {0x40, "ENCRYPTED_DATA_INVALID"}, {0x41, "ENCRYPTED_DATA_LEN_RANGE"}, {0x50, "FUNCTION_CANCELED"},
        {0x51, "FUNCTION_NOT_PARALLEL"}, {0x54, "FUNCTION_NOT_SUPPORTED"}, {0x60, "KEY_HANDLE_INVALID"},
        {0x62, "KEY_SIZE_RANGE"}, {0x63, "KEY_TYPE_INCONSISTENT"}, {0x64, "KEY_NOT_NEEDED"}, {0x65, "KEY_CHANGED"},
        {0x66, "KEY_NEEDED"}, {0x67, "KEY_INDIGESTIBLE"}, {0x68, "KEY_FUNCTION_NOT_PERMITTED"},
        {0x69, "KEY_NOT_WRAPPABLE"}, {0x6A, "KEY_UNEXTRACTABLE"}, {0x70, "MECHANISM_INVALID"},
        {0x71, "MECHANISM_PARAM_INVALID"}, {0x82, "OBJECT_HANDLE_INVALID"}, {0x90, "OPERATION_ACTIVE"},
        {0x91, "OPERATION_NOT_INITIALIZED"}, {0xA0, "PIN_INCORRECT"}, {0xA1, "PIN_INVALID"},
        {0xA2, "PIN_LEN_RANGE"}, {0xA3, "PIN_EXPIRED"}, {0xA4, "PIN_LOCKED"}, {0xB0, "SESSION_CLOSED"},
        {0xB1, "SESSION_COUNT"}, {0xB3, "SESSION_HANDLE_INVALID"}, {0xB4, "SESSION_PARALLEL_NOT_SUPPORTED"},
        {0xB5, "SESSION_READ_ONLY"}, {0xB6, "SESSION_EXISTS"}, {0xB7, "SESSION_READ_ONLY_EXISTS"},
        {0xB8, "SESSION_READ_WRITE_SO_EXISTS"}, {0xC0, "SIGNATURE_INVALID"}, {0xC1, "SIGNATURE_LEN_RANGE"},
        {0xD0, "TEMPLATE_INCOMPLETE"}, {0xD1, "TEMPLATE_INCONSISTENT"}, {0xE0, "TOKEN_NOT_PRESENT"},
        {0xE1, "TOKEN_NOT_RECOGNIZED"}, {0xE2, "TOKEN_WRITE_PROTECTED"}, {0xF0, "UNWRAPPING_KEY_HANDLE_INVALID"},
        {0xF1, "UNWRAPPING_KEY_SIZE_RANGE"}, {0xF2, "UNWRAPPING_KEY_TYPE_INCONSISTENT"},
        {0x100, "USER_ALREADY_LOGGED_IN"}, {0x101, "USER_NOT_LOGGED_IN"}, {0x102, "USER_PIN_NOT_INITIALIZED"},
        {0x103, "USER_TYPE_INVALID"}, {0x104, "USER_ANOTHER_ALREADY_LOGGED_IN"}, {0x105, "USER_TOO_MANY_TYPES"},
        {0x110, "WRAPPED_KEY_INVALID"}, {0x112, "WRAPPED_KEY_LEN_RANGE"}, {0x113, "WRAPPING_KEY_HANDLE_INVALID"},
        {0x114, "WRAPPING_KEY_SIZE_RANGE"}, {0x115, "WRAPPING_KEY_TYPE_INCONSISTENT"},
        {0x120, "RANDOM_SEED_NOT_SUPPORTED"}, {0x121, "RANDOM_NO_RNG"}, {0x150, "BUFFER_TOO_SMALL"},
        {0x160, "SAVED_STATE_INVALID"}, {0x170, "INFORMATION_SENSITIVE"}, {0x180, "STATE_UNSAVEABLE"},
        {0x190, "CRYPTOKI_NOT_INITIALIZED"}, {0x191, "CRYPTOKI_ALREADY_INITIALIZED"}, {0x1A0, "MUTEX_BAD"},
        {0x1A1, "MUTEX_NOT_LOCKED"}, {0x80000000, "VENDOR_DEFINED"},
    };
    // Guards the list itself: a row dropped by accident would otherwise just go unchecked. Adding
    // a value means changing this number too.
    ASSERT_EQ(std::size(listed), 83u);  // and CKR_OK
    for (const auto &row : listed) {
        // For 0xA0 this gives " (CKR_PIN_INCORRECT)", 20 characters with the leading space, so the
        // space before the parenthesis is checked as well.
        const std::string suffix = std::string(" (CKR_") + row.name + ")";
        // English, index 1, is left out here because two of its texts end differently; it is
        // handled after this loop.
        for (int language : {0, 2, 3}) {
            const std::string text = p11ReturnValueText(row.value, language);
            // Strictly greater, so some wording must stand before the suffix. It also has to come
            // before the substr, as the unsigned subtraction would wrap on a shorter text.
            ASSERT_GT(text.size(), suffix.size()) << row.name;
            EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix) << row.name << " " << language;
        }
        const std::string english = p11ReturnValueText(row.value, 1);
        // The English text of 0x1A1 is plain "Mutex not locked", and that of 0x31 has no space
        // before its parenthesis, so neither ends in the suffix. Both are pinned word for word in
        // QuotedRowsInFourLanguages.
        if (row.value != 0x1A1 && row.value != 0x31) {
            EXPECT_EQ(english.substr(english.size() - suffix.size()), suffix) << row.name;
        }
    }
}

// A value without a row of its own must still give a readable text in the language asked for, not
// an empty string or a neighbour's text.
TEST(P11ReturnValueText, UnlistedValuesGetTheDefaultGroup) {
    const char *defaults[] = {"Nierozpoznany błąd PKCS#11", "Unknown PKCS#11 error", "PKCS#11 Нерозпізнана помилка",
                              "Нераспознанная ошибка PKCS#11"};
    // The values sit in gaps and just past the ends: 0x4 lies between 0x3 and 0x5, 0x61 between
    // 0x60 and 0x62, and 0x1B0 above 0x1A1. 0x80000001 shows that VENDOR_DEFINED matches by its
    // exact value, not as the start of a range. The u suffixes give the braced list one element
    // type, which its deduction needs.
    for (std::uint32_t value : {0x4u, 0x61u, 0x130u, 0x1B0u, 0x80000001u, 0x80000100u, 0xFFFFFFFFu})
        for (int language = 0; language < 4; ++language)
            EXPECT_EQ(p11ReturnValueText(value, language), defaults[language]) << value;
}

// The codes are the ones PKCS11Device returns or throws, and the Polish column is the wording its
// error reports end in.
TEST(P11DeviceCodeText, WholeTable) {
    const struct {
        int code;
        const char *texts[4];
    } cases[] = {
        {0, {"OK", "OK", "OK", "OK"}},
        {1, {"Błąd biblioteki PKCS#11", "PKCS#11 library error", "Помилка бібліотеки PKCS#11", "Ошибка библиотеки PKCS#11"}},
        {-1, {"Brak pamięci", "Not enough memory", "Немає пам'яті", "Нет памяти"}},
        {-2, {"Błąd ładowania biblioteki", "Library loading error", "Помилка завантаження бібліотеки",
              "Ошибка загрузки библиотеки"}},
        {-3, {"Biblioteka nie zawiera interfejsu PKCS#11", "No PKCS#11 library",
              "Бібліотека не містить інтерфейсу PKCS#11", "Библиотека не содержит интерфейса PKCS#11"}},
        {-4, {"Niewłaściwy indeks urządzenia", "Invalid slot index", "Неправильний індекс приладу",
              "Неправильный индекс прибора"}},
        {-5, {"Sesja była już otwarta", "Session already exists", "Сесія вже була відкрита", "Сеанс уже был открыт"}},
        {-6, {"Sesja nie była otwarta", "Session not exist", "Сесія не була відкритою", "Сессия не была открыта"}},
        {-7, {"Obiekt nie znaleziony", "Object not found", "Об'єкт не знайдено", "Объект не найден"}},
        {-8, {"Zbyt dużo obiektów", "Too many objects", "Занадто багато об'єктів", "Слишком много объектов"}},
        {-9, {"Nie znaleziono atrybutu", "Attribute not found", "Атрибут не знайдено", "Атрибут не найден"}},
        {-10, {"Brak wymaganych parametrów", "Parameters inconsistent", "Параметри не потрібні",
               "Параметры не требуются"}},
        {-11, {"Brak tokenu urządzeniu", "Token not present", "Немає токену пристрою", "Отсутствие маркера устройства"}},
        {-12, {"Obiekt był już zainicjowany", "Object already initialized", "Об'єкт вже ініціалізовано",
               "Объект уже был инициализирован"}},
        {-13, {"Nierozpoznany błąd", "Unknown error", "Нерозпізнана помилка", "Нераспознанная ошибка"}},
        {2, {"Nierozpoznany błąd", "Unknown error", "Нерозпізнана помилка", "Нераспознанная ошибка"}},
    };
    // Codes from -12 to 1 have their own texts. The last two rows, -13 and 2, step just outside
    // that run on either side and share the unknown-error text.
    for (const auto &c : cases)
        for (int language = 0; language < 4; ++language)
            EXPECT_EQ(p11DeviceCodeText(c.code, language), c.texts[language]) << c.code;
}

}  // namespace
