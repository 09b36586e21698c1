#pragma once

// Texts of the module's dialogs (UTF-8).

inline constexpr const char kTextCurrentUser[] = "dla bieżącego użytkownika";                         // 211
inline constexpr const char kTextBadSettings[] = "Błędne ustawienia";                                 // 212
inline constexpr const char kTextBadTokenCount[] =
    "Niepoprawna liczba '%s' określająca maksymalną liczbę tokenów (poprawny zakres: 1-%d).";         // 213
inline constexpr const char kTextSaveFailed[] = "Błąd przy zapisie konfiguracji";                    // 214
inline constexpr const char kTextChooseCloudFile[] = "Wskaż plik z konfiguracją Quenzel Cloud";       // 215

inline constexpr const char kTextProduct[] = "KALVEX PKCS#11/cloud (x64)";
inline constexpr const char kTextOptionsCaptionPrefix[] = "Konfiguracja";
inline constexpr const char kTextPinCaption[] = "KALVEX PKCS#11/cloud (x64): Podaj PIN do podpisu";
inline constexpr const char kTextPinMissing[] = "Należy podać PIN!";
