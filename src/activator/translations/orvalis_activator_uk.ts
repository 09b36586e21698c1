<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uk" sourcelanguage="pl">
<context>
    <name>ActivateCardDialog</name>
    <message>
        <source>Orvalis Aktywacja Kart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aktywacja karty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status pinu użytkownika:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nieznany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token 1:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod PIN:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pokaż PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Potwierdzenie PIN-u:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token 2:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod PUK:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pokaż PUK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Potwierdzenie PUK-a</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Informacje o karcie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ukryj informacje o karcie ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XXXX XXXX XXXX XXXX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czytnik:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Very long SmartCard Reader name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typ karty:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Card model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat użytkownika:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nie został wczytany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odśwież</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Język</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aktywuj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aktywacja karty wersja </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nieodczytany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod PIN zawiera nieprawidłowe znaki.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod PIN2 zawiera nieprawidłowe znaki.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod PUK zawiera nieprawidłowe znaki.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pokaż informacje o karcie ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czy chcesz przerwać aktywację?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono biblioteki IdPrimePkcs11!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>odczytany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ActivationCodeDialog</name>
    <message>
        <source>Orvalis Aktywacja Kart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sprawdzanie karty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zawartość karty można odczytać dopiero po podaniu kodu aktywacyjnego. Podaj kod aktywacyjny do karty otrzymany w wiadomości e-mail lub wskaż plik z otrzymanym kodem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod aktywacyjny:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ścieżka do pliku z kodem aktywacyjnym:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aktywuj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zawartość karty można odczytać dopiero po podaniu kodu aktywacyjnego.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import certyfikatu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podaj kod aktywacyjny, z którego zostanie zaimportowany certyfikat.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importuj certyfikat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd otwarcia pliku z kodem aktywacyjnym</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nieprawidłowa zawartość pliku z kodem aktywacyjnym</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz plik z kodem aktywacyjnym</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod aktywacyjny (*.cac)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ActivationModel</name>
    <message>
        <source>nieznany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dobry, transportowy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>zablokowany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dobry, zainicjowany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>od</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>znaków</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>W konfiguracji profilu nie znajduje się żadna biblioteka PKCS#11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono tokenu dla wskazanego kodu! Proszę podłączyć odpowiednią kartę.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pozostaw podłączoną jedynie kartę, którą chcesz aktywować</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono czytnika.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono karty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można pobrać informacji o tokenie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak dwóch tokenów o takim samym numerze seryjnym</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nieprawidłowy kod aktywacyjny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd!
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas instalacji certyfikatu na karcie.
Czy chcesz spróbować ponownie?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono tokenu o określonej nazwie!
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta aktywowana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta została aktywowana ale nie udało się zainstalować certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czy chcesz zainstalować certyfikat?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił bład podczas logowania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta została zainicjalizowana ale nie udało się zainstalować certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błędny PIN do podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błędny PIN do karty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat został nagrany.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się zainstalować certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IdPrimeChangePinDialog</name>
    <message>
        <source>Orvalis Aktywacja Kart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aktywacja karty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod PIN:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pokaż PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Długość PIN-u:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod PIN do podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod PIN do podpisu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u do podpisu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Długość PIN-u do podpisu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod PUK:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pokaż PUK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Powtórzenie PUK-u:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Długość PUK-u:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ustawienie innego PIN-u do karty i innego do podpisu może utrudniać codzienne używanie karty. Wybierz tę opcję, jeśli jesteś użytkownikiem zaawansowanym, zamierzasz używać tę kartę do różnych zastosowań (nie tylko do podpisu kwalifikowanego) i zależy Ci na kontroli, która część karty jest w danym momencie uaktywniana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opcje zaawansowane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Informacje o karcie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token niekwalifikowany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token kwalifikowany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa tokenu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XXXX XXXX XXXX XXXX</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czytnik:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bardzo długa nazwa czynika, która się nie mieści w jednym wierszu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typ karty:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Model karty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znaleziono więcej niż 2 tokeny o numerze seryjnym: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znaleziono mniej niż 2 tokeny o numerze seryjnym: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status PIN&apos;u użytkownika jest nieznany.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN użytkownika jest zablokowany.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN użytkownika jest zainicjalizowany.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono czytnika.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono karty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można pobrać informacji o tokenie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod PIN do karty:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u do karty:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Długość PIN-u do karty:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod PUK do podpisu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Powtórzenie PUK-u do podpisu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Długość PUK-u do podpisu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>od</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>znaków</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pozostaw podłączoną jedynie kartę, którą chcesz aktywować.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono oczekiwanej karty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer seryjny karty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czytnik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typ karty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czy chcesz przerwać proces?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
