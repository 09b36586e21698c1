<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pl">
<context>
    <name>ActivateCardDialog</name>
    <message>
        <source>Orvalis Aktywacja Kart</source>
        <translation>Orvalis Card Activation</translation>
    </message>
    <message>
        <source>Aktywacja karty</source>
        <translation>Card activation</translation>
    </message>
    <message>
        <source>Status pinu użytkownika:</source>
        <translation>User PIN status:</translation>
    </message>
    <message>
        <source>nieznany</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>Token 1:</source>
        <translation>Token 1:</translation>
    </message>
    <message>
        <source>Kod PIN:</source>
        <translation>PIN:</translation>
    </message>
    <message>
        <source>Pokaż PIN</source>
        <translation>Show PIN</translation>
    </message>
    <message>
        <source>Potwierdzenie PIN-u:</source>
        <translation>Confirm PIN:</translation>
    </message>
    <message>
        <source>Token 2:</source>
        <translation>Token 2:</translation>
    </message>
    <message>
        <source>Kod PUK:</source>
        <translation>PUK:</translation>
    </message>
    <message>
        <source>Pokaż PUK</source>
        <translation>Show PUK</translation>
    </message>
    <message>
        <source>Potwierdzenie PUK-a</source>
        <translation>Confirm PUK</translation>
    </message>
    <message>
        <source>Informacje o karcie</source>
        <translation>Card information</translation>
    </message>
    <message>
        <source>Ukryj informacje o karcie ...</source>
        <translation>Hide card information ...</translation>
    </message>
    <message>
        <source>Token:</source>
        <translation>Token:</translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>Czytnik:</source>
        <translation>Reader:</translation>
    </message>
    <message>
        <source>Typ karty:</source>
        <translation>Card type:</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika:</source>
        <translation>User certificate:</translation>
    </message>
    <message>
        <source>nie został wczytany</source>
        <translation>not loaded</translation>
    </message>
    <message>
        <source>Odśwież</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Język</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Aktywuj</source>
        <translation>Activate</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Aktywacja karty wersja </source>
        <translation>Card activation version </translation>
    </message>
    <message>
        <source>nieodczytany</source>
        <translation>not read</translation>
    </message>
    <message>
        <source>Kod PIN zawiera nieprawidłowe znaki.</source>
        <translation>The PIN contains invalid characters.</translation>
    </message>
    <message>
        <source>Kod PIN2 zawiera nieprawidłowe znaki.</source>
        <translation>The PIN2 contains invalid characters.</translation>
    </message>
    <message>
        <source>Kod PUK zawiera nieprawidłowe znaki.</source>
        <translation>The PUK contains invalid characters.</translation>
    </message>
    <message>
        <source>Pokaż informacje o karcie ...</source>
        <translation>Show card information ...</translation>
    </message>
    <message>
        <source>Czy chcesz przerwać aktywację?</source>
        <translation>Do you want to abort the activation?</translation>
    </message>
    <message>
        <source>Nie znaleziono biblioteki IdPrimePkcs11!</source>
        <translation>The IdPrimePkcs11 library was not found!</translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony </source>
        <translation>Please install the SAC software from </translation>
    </message>
    <message>
        <source>odczytany</source>
        <translation>read</translation>
    </message>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję</source>
        <translation>To start the program, close the other instance</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (błędna liczba tokenów)</source>
        <translation>Invalid activation code file format (invalid number of tokens)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (pusty iv)</source>
        <translation>Invalid activation code file format (empty IV)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (pusty certyfikat)</source>
        <translation>Invalid activation code file format (empty certificate)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (błąd deszyfrowania)</source>
        <translation>Invalid activation code file format (decryption error)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (błędna długość PIN&apos;u)</source>
        <translation>Invalid activation code file format (invalid PIN length)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (nie można odszyfrować PIN&apos;u)</source>
        <translation>Invalid activation code file format (unable to decrypt the PIN)</translation>
    </message>
    <message>
        <source>Nie wszystkie wymagane pola zostały uzupełnione.</source>
        <translation>Not all required fields have been filled in.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod.</source>
        <translation>The repeated code does not match.</translation>
    </message>
</context>
<context>
    <name>ActivationCodeDialog</name>
    <message>
        <source>Orvalis Aktywacja Kart</source>
        <translation>Orvalis Card Activation</translation>
    </message>
    <message>
        <source>Sprawdzanie karty</source>
        <translation>Checking the card</translation>
    </message>
    <message>
        <source>Zawartość karty można odczytać dopiero po podaniu kodu aktywacyjnego. Podaj kod aktywacyjny do karty otrzymany w wiadomości e-mail lub wskaż plik z otrzymanym kodem.</source>
        <translation>The card&apos;s contents can only be read after the activation code is entered. Enter the card&apos;s activation code received by e-mail or choose the file with the received code.</translation>
    </message>
    <message>
        <source>Kod aktywacyjny:</source>
        <translation>Activation code:</translation>
    </message>
    <message>
        <source>Ścieżka do pliku z kodem aktywacyjnym:</source>
        <translation>Path to the activation code file:</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>Aktywuj</source>
        <translation>Activate</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Zawartość karty można odczytać dopiero po podaniu kodu aktywacyjnego.</source>
        <translation>The card contents can be read only after entering the activation code.</translation>
    </message>
    <message>
        <source>Import certyfikatu</source>
        <translation>Certificate import</translation>
    </message>
    <message>
        <source>Podaj kod aktywacyjny, z którego zostanie zaimportowany certyfikat.</source>
        <translation>Enter the activation code from which the certificate will be imported.</translation>
    </message>
    <message>
        <source>Importuj certyfikat</source>
        <translation>Import certificate</translation>
    </message>
    <message>
        <source>Błąd otwarcia pliku z kodem aktywacyjnym</source>
        <translation>Error opening the activation code file</translation>
    </message>
    <message>
        <source>Nieprawidłowa zawartość pliku z kodem aktywacyjnym</source>
        <translation>Invalid content of the activation code file</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym</source>
        <translation>Invalid activation code file format</translation>
    </message>
    <message>
        <source>Wybierz plik z kodem aktywacyjnym</source>
        <translation>Select the activation code file</translation>
    </message>
    <message>
        <source>Kod aktywacyjny (*.cac)</source>
        <translation>Activation code (*.cac)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>to nie jest zwykły plik, lecz potok, urządzenie lub folder</source>
        <translation>this is not a regular file but a pipe, a device or a folder</translation>
    </message>
</context>
<context>
    <name>ActivationModel</name>
    <message>
        <source>nieznany</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>dobry, transportowy</source>
        <translation>good, transport</translation>
    </message>
    <message>
        <source>zablokowany</source>
        <translation>blocked</translation>
    </message>
    <message>
        <source>dobry, zainicjowany</source>
        <translation>good, initialized</translation>
    </message>
    <message>
        <source>W konfiguracji profilu nie znajduje się żadna biblioteka PKCS#11</source>
        <translation>The profile configuration contains no PKCS#11 library</translation>
    </message>
    <message>
        <source>Nie znaleziono tokenu dla wskazanego kodu! Proszę podłączyć odpowiednią kartę.</source>
        <translation>No token found for the specified code! Please connect the appropriate card.</translation>
    </message>
    <message>
        <source>Pozostaw podłączoną jedynie kartę, którą chcesz aktywować</source>
        <translation>Leave connected only the card you want to activate</translation>
    </message>
    <message>
        <source>Nie znaleziono czytnika.</source>
        <translation>No reader found.</translation>
    </message>
    <message>
        <source>Nie znaleziono karty</source>
        <translation>No card found</translation>
    </message>
    <message>
        <source>Nie można pobrać informacji o tokenie.</source>
        <translation>Unable to retrieve token information.</translation>
    </message>
    <message>
        <source>Brak dwóch tokenów o takim samym numerze seryjnym</source>
        <translation>There are no two tokens with the same serial number</translation>
    </message>
    <message>
        <source>Nieprawidłowy kod aktywacyjny</source>
        <translation>Invalid activation code</translation>
    </message>
    <message>
        <source>Wystąpił błąd!
</source>
        <translation>An error occurred!
</translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas instalacji certyfikatu na karcie.
Czy chcesz spróbować ponownie?</source>
        <translation>An error occurred while installing the certificate on the card.
Do you want to try again?</translation>
    </message>
    <message>
        <source>Nie znaleziono tokenu o określonej nazwie!
</source>
        <translation>No token with the specified name was found!
</translation>
    </message>
    <message>
        <source>Karta aktywowana.</source>
        <translation>Card activated.</translation>
    </message>
    <message>
        <source>Karta została aktywowana ale nie udało się zainstalować certyfikatu.</source>
        <translation>The card has been activated, but the certificate could not be installed.</translation>
    </message>
    <message>
        <source>Czy chcesz zainstalować certyfikat?</source>
        <translation>Do you want to install the certificate?</translation>
    </message>
    <message>
        <source>Wystąpił bład podczas logowania</source>
        <translation>An error occurred while logging in</translation>
    </message>
    <message>
        <source>Karta została zainicjalizowana ale nie udało się zainstalować certyfikatu.</source>
        <translation>The card has been initialized, but the certificate could not be installed.</translation>
    </message>
    <message>
        <source>Błędny PIN do podpisu</source>
        <translation>Incorrect signing PIN</translation>
    </message>
    <message>
        <source>Błędny PIN do karty</source>
        <translation>Incorrect card PIN</translation>
    </message>
    <message>
        <source>Certyfikat został nagrany.</source>
        <translation>The certificate has been written.</translation>
    </message>
    <message>
        <source>Nie udało się zainstalować certyfikatu.</source>
        <translation>Failed to install the certificate.</translation>
    </message>
    <message>
        <source>od %1 do %2 znaków</source>
        <translation>from %1 to %2 characters</translation>
    </message>
</context>
<context>
    <name>IdPrimeChangePinDialog</name>
    <message>
        <source>Orvalis Aktywacja Kart</source>
        <translation>Orvalis Card Activation</translation>
    </message>
    <message>
        <source>Aktywacja karty</source>
        <translation>Card activation</translation>
    </message>
    <message>
        <source>Kod PIN:</source>
        <translation>PIN:</translation>
    </message>
    <message>
        <source>Pokaż PIN</source>
        <translation>Show PIN</translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u:</source>
        <translation>Repeat PIN:</translation>
    </message>
    <message>
        <source>Długość PIN-u:</source>
        <translation>PIN length:</translation>
    </message>
    <message>
        <source>Kod PIN do podpisu</source>
        <translation>Signature PIN</translation>
    </message>
    <message>
        <source>Kod PIN do podpisu:</source>
        <translation>Signature PIN:</translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u do podpisu:</source>
        <translation>Repeat the signature PIN:</translation>
    </message>
    <message>
        <source>Długość PIN-u do podpisu:</source>
        <translation>Signature PIN length:</translation>
    </message>
    <message>
        <source>Kod PUK:</source>
        <translation>PUK:</translation>
    </message>
    <message>
        <source>Pokaż PUK</source>
        <translation>Show PUK</translation>
    </message>
    <message>
        <source>Powtórzenie PUK-u:</source>
        <translation>Repeat PUK:</translation>
    </message>
    <message>
        <source>Długość PUK-u:</source>
        <translation>PUK length:</translation>
    </message>
    <message>
        <source>Ustawienie innego PIN-u do karty i innego do podpisu może utrudniać codzienne używanie karty. Wybierz tę opcję, jeśli jesteś użytkownikiem zaawansowanym, zamierzasz używać tę kartę do różnych zastosowań (nie tylko do podpisu kwalifikowanego) i zależy Ci na kontroli, która część karty jest w danym momencie uaktywniana.</source>
        <translation>Setting one PIN for the card and another for signing can make everyday use of the card harder. Choose this option if you are an advanced user, intend to use this card for various purposes (not only for qualified signatures) and want control over which part of the card is activated at a given moment.</translation>
    </message>
    <message>
        <source>Opcje zaawansowane</source>
        <translation>Advanced options</translation>
    </message>
    <message>
        <source>Informacje o karcie</source>
        <translation>Card information</translation>
    </message>
    <message>
        <source>Token niekwalifikowany</source>
        <translation>Non-qualified token</translation>
    </message>
    <message>
        <source>Token kwalifikowany</source>
        <translation>Qualified token</translation>
    </message>
    <message>
        <source>Token:</source>
        <translation>Token:</translation>
    </message>
    <message>
        <source>Nazwa tokenu</source>
        <translation>Token name</translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>Czytnik:</source>
        <translation>Reader:</translation>
    </message>
    <message>
        <source>Typ karty:</source>
        <translation>Card type:</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Znaleziono więcej niż 2 tokeny o numerze seryjnym: </source>
        <translation>More than 2 tokens found with serial number: </translation>
    </message>
    <message>
        <source>Znaleziono mniej niż 2 tokeny o numerze seryjnym: </source>
        <translation>Fewer than 2 tokens found with serial number: </translation>
    </message>
    <message>
        <source>Status PIN&apos;u użytkownika jest nieznany.</source>
        <translation>The user PIN status is unknown.</translation>
    </message>
    <message>
        <source>PIN użytkownika jest zablokowany.</source>
        <translation>The user PIN is blocked.</translation>
    </message>
    <message>
        <source>PIN użytkownika jest zainicjalizowany.</source>
        <translation>The user PIN is initialized.</translation>
    </message>
    <message>
        <source>Nie znaleziono czytnika.</source>
        <translation>No reader found.</translation>
    </message>
    <message>
        <source>Nie znaleziono karty.</source>
        <translation>No card found.</translation>
    </message>
    <message>
        <source>Nie można pobrać informacji o tokenie.</source>
        <translation>Unable to retrieve token information.</translation>
    </message>
    <message>
        <source>Kod PIN do karty:</source>
        <translation>Card PIN:</translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u do karty:</source>
        <translation>Repeat card PIN:</translation>
    </message>
    <message>
        <source>Długość PIN-u do karty:</source>
        <translation>Card PIN length:</translation>
    </message>
    <message>
        <source>Kod PUK do podpisu:</source>
        <translation>Signing PUK:</translation>
    </message>
    <message>
        <source>Powtórzenie PUK-u do podpisu:</source>
        <translation>Repeat signing PUK:</translation>
    </message>
    <message>
        <source>Długość PUK-u do podpisu:</source>
        <translation>Signing PUK length:</translation>
    </message>
    <message>
        <source>Pozostaw podłączoną jedynie kartę, którą chcesz aktywować.</source>
        <translation>Leave connected only the card you want to activate.</translation>
    </message>
    <message>
        <source>Nie znaleziono oczekiwanej karty!</source>
        <translation>The expected card was not found!</translation>
    </message>
    <message>
        <source>Numer seryjny karty</source>
        <translation>Card serial number</translation>
    </message>
    <message>
        <source>Czytnik</source>
        <translation>Reader</translation>
    </message>
    <message>
        <source>Typ karty</source>
        <translation>Card type</translation>
    </message>
    <message>
        <source>Wystąpił błąd!</source>
        <translation>An error occurred!</translation>
    </message>
    <message>
        <source>Czy chcesz przerwać proces?</source>
        <translation>Do you want to abort the process?</translation>
    </message>
    <message>
        <source>Kod PIN zawiera nieprawidłowe znaki.</source>
        <translation>The PIN contains invalid characters.</translation>
    </message>
    <message>
        <source>Kod PIN do podpisu zawiera nieprawidłowe znaki.</source>
        <translation>The signing PIN contains invalid characters.</translation>
    </message>
    <message>
        <source>Kod PUK do podpisu zawiera nieprawidłowe znaki.</source>
        <translation>The signing PUK contains invalid characters.</translation>
    </message>
    <message>
        <source>Nie wszystkie wymagane pola zostały uzupełnione.</source>
        <translation>Not all required fields have been filled in.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod PIN do karty.</source>
        <translation>The repeated card PIN does not match.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod PIN do podpisu.</source>
        <translation>The repeated signing PIN does not match.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod PUK.</source>
        <translation>The repeated PUK does not match.</translation>
    </message>
    <message>
        <source>Proszę podać inny kod PIN do karty.</source>
        <translation>Please enter a different card PIN.</translation>
    </message>
    <message>
        <source>Proszę podać inny kod PIN do podpisu.</source>
        <translation>Please enter a different signing PIN.</translation>
    </message>
    <message>
        <source>Proszę podać inny kod PUK.</source>
        <translation>Please enter a different PUK.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod PIN.</source>
        <translation>The repeated PIN does not match.</translation>
    </message>
    <message>
        <source>Proszę podać inny kod PIN.</source>
        <translation>Please enter a different PIN.</translation>
    </message>
    <message>
        <source>od %1 do %2 znaków</source>
        <translation>from %1 to %2 characters</translation>
    </message>
</context>
</TS>
