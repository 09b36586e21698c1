<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uk" sourcelanguage="pl">
<context>
    <name>ActivateCardDialog</name>
    <message>
        <source>Orvalis Aktywacja Kart</source>
        <translation>Orvalis Активація карток</translation>
    </message>
    <message>
        <source>Aktywacja karty</source>
        <translation>Активація картки</translation>
    </message>
    <message>
        <source>Status pinu użytkownika:</source>
        <translation>Статус PIN-коду користувача:</translation>
    </message>
    <message>
        <source>nieznany</source>
        <translation>невідомий</translation>
    </message>
    <message>
        <source>Token 1:</source>
        <translation>Токен 1:</translation>
    </message>
    <message>
        <source>Kod PIN:</source>
        <translation>PIN-код:</translation>
    </message>
    <message>
        <source>Pokaż PIN</source>
        <translation>Показати PIN</translation>
    </message>
    <message>
        <source>Potwierdzenie PIN-u:</source>
        <translation>Підтвердження PIN-коду:</translation>
    </message>
    <message>
        <source>Token 2:</source>
        <translation>Токен 2:</translation>
    </message>
    <message>
        <source>Kod PUK:</source>
        <translation>PUK-код:</translation>
    </message>
    <message>
        <source>Pokaż PUK</source>
        <translation>Показати PUK</translation>
    </message>
    <message>
        <source>Potwierdzenie PUK-a</source>
        <translation>Підтвердження PUK-коду</translation>
    </message>
    <message>
        <source>Informacje o karcie</source>
        <translation>Інформація про картку</translation>
    </message>
    <message>
        <source>Ukryj informacje o karcie ...</source>
        <translation>Приховати інформацію про картку ...</translation>
    </message>
    <message>
        <source>Token:</source>
        <translation>Токен:</translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation>Серійний номер:</translation>
    </message>
    <message>
        <source>Czytnik:</source>
        <translation>Зчитувач:</translation>
    </message>
    <message>
        <source>Typ karty:</source>
        <translation>Тип картки:</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika:</source>
        <translation>Сертифікат користувача:</translation>
    </message>
    <message>
        <source>nie został wczytany</source>
        <translation>не завантажено</translation>
    </message>
    <message>
        <source>Odśwież</source>
        <translation>Оновити</translation>
    </message>
    <message>
        <source>Język</source>
        <translation>Мова</translation>
    </message>
    <message>
        <source>Aktywuj</source>
        <translation>Активувати</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <source>Aktywacja karty wersja </source>
        <translation>Активація картки, версія </translation>
    </message>
    <message>
        <source>nieodczytany</source>
        <translation>не прочитано</translation>
    </message>
    <message>
        <source>Kod PIN zawiera nieprawidłowe znaki.</source>
        <translation>PIN-код містить недопустимі символи.</translation>
    </message>
    <message>
        <source>Kod PIN2 zawiera nieprawidłowe znaki.</source>
        <translation>PIN2-код містить недопустимі символи.</translation>
    </message>
    <message>
        <source>Kod PUK zawiera nieprawidłowe znaki.</source>
        <translation>PUK-код містить недопустимі символи.</translation>
    </message>
    <message>
        <source>Pokaż informacje o karcie ...</source>
        <translation>Показати інформацію про картку ...</translation>
    </message>
    <message>
        <source>Czy chcesz przerwać aktywację?</source>
        <translation>Перервати активацію?</translation>
    </message>
    <message>
        <source>Nie znaleziono biblioteki IdPrimePkcs11!</source>
        <translation>Бібліотеку IdPrimePkcs11 не знайдено!</translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony </source>
        <translation>Встановіть програмне забезпечення SAC із сайту </translation>
    </message>
    <message>
        <source>odczytany</source>
        <translation>прочитано</translation>
    </message>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję</source>
        <translation>Щоб запустити програму, закрийте інший її екземпляр</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (błędna liczba tokenów)</source>
        <translation>Неправильний формат файлу з кодом активації (неправильна кількість токенів)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (pusty iv)</source>
        <translation>Неправильний формат файлу з кодом активації (порожній iv)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (pusty certyfikat)</source>
        <translation>Неправильний формат файлу з кодом активації (порожній сертифікат)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (błąd deszyfrowania)</source>
        <translation>Неправильний формат файлу з кодом активації (помилка розшифрування)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (błędna długość PIN&apos;u)</source>
        <translation>Неправильний формат файлу з кодом активації (неправильна довжина PIN-коду)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (nie można odszyfrować PIN&apos;u)</source>
        <translation>Неправильний формат файлу з кодом активації (неможливо розшифрувати PIN-код)</translation>
    </message>
    <message>
        <source>Nie wszystkie wymagane pola zostały uzupełnione.</source>
        <translation>Не всі обов&apos;язкові поля заповнено.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod.</source>
        <translation>Повторно введений код не збігається.</translation>
    </message>
</context>
<context>
    <name>ActivationCodeDialog</name>
    <message>
        <source>Orvalis Aktywacja Kart</source>
        <translation>Orvalis Активація карток</translation>
    </message>
    <message>
        <source>Sprawdzanie karty</source>
        <translation>Перевірка картки</translation>
    </message>
    <message>
        <source>Zawartość karty można odczytać dopiero po podaniu kodu aktywacyjnego. Podaj kod aktywacyjny do karty otrzymany w wiadomości e-mail lub wskaż plik z otrzymanym kodem.</source>
        <translation>Вміст картки можна прочитати лише після введення коду активації. Введіть код активації картки, отриманий електронною поштою, або вкажіть файл з отриманим кодом.</translation>
    </message>
    <message>
        <source>Kod aktywacyjny:</source>
        <translation>Код активації:</translation>
    </message>
    <message>
        <source>Ścieżka do pliku z kodem aktywacyjnym:</source>
        <translation>Шлях до файлу з кодом активації:</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Вказати...</translation>
    </message>
    <message>
        <source>Aktywuj</source>
        <translation>Активувати</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Zawartość karty można odczytać dopiero po podaniu kodu aktywacyjnego.</source>
        <translation>Вміст картки можна прочитати лише після введення коду активації.</translation>
    </message>
    <message>
        <source>Import certyfikatu</source>
        <translation>Імпорт сертифіката</translation>
    </message>
    <message>
        <source>Podaj kod aktywacyjny, z którego zostanie zaimportowany certyfikat.</source>
        <translation>Введіть код активації, з якого буде імпортовано сертифікат.</translation>
    </message>
    <message>
        <source>Importuj certyfikat</source>
        <translation>Імпортувати сертифікат</translation>
    </message>
    <message>
        <source>Błąd otwarcia pliku z kodem aktywacyjnym</source>
        <translation>Помилка відкриття файлу з кодом активації</translation>
    </message>
    <message>
        <source>Nieprawidłowa zawartość pliku z kodem aktywacyjnym</source>
        <translation>Неправильний вміст файлу з кодом активації</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym</source>
        <translation>Неправильний формат файлу з кодом активації</translation>
    </message>
    <message>
        <source>Wybierz plik z kodem aktywacyjnym</source>
        <translation>Виберіть файл із кодом активації</translation>
    </message>
    <message>
        <source>Kod aktywacyjny (*.cac)</source>
        <translation>Код активації (*.cac)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Усі файли (*.*)</translation>
    </message>
    <message>
        <source>to nie jest zwykły plik, lecz potok, urządzenie lub folder</source>
        <translation>це не звичайний файл, а канал, пристрій або папка</translation>
    </message>
</context>
<context>
    <name>ActivationModel</name>
    <message>
        <source>nieznany</source>
        <translation>невідомий</translation>
    </message>
    <message>
        <source>dobry, transportowy</source>
        <translation>справний, транспортний</translation>
    </message>
    <message>
        <source>zablokowany</source>
        <translation>заблоковано</translation>
    </message>
    <message>
        <source>dobry, zainicjowany</source>
        <translation>справний, ініціалізований</translation>
    </message>
    <message>
        <source>W konfiguracji profilu nie znajduje się żadna biblioteka PKCS#11</source>
        <translation>Конфігурація профілю не містить жодної бібліотеки PKCS#11</translation>
    </message>
    <message>
        <source>Nie znaleziono tokenu dla wskazanego kodu! Proszę podłączyć odpowiednią kartę.</source>
        <translation>Не знайдено токена для вказаного коду! Підключіть відповідну картку.</translation>
    </message>
    <message>
        <source>Pozostaw podłączoną jedynie kartę, którą chcesz aktywować</source>
        <translation>Залиште підключеною лише картку, яку потрібно активувати</translation>
    </message>
    <message>
        <source>Nie znaleziono czytnika.</source>
        <translation>Зчитувач не знайдено.</translation>
    </message>
    <message>
        <source>Nie znaleziono karty</source>
        <translation>Картку не знайдено</translation>
    </message>
    <message>
        <source>Nie można pobrać informacji o tokenie.</source>
        <translation>Неможливо отримати інформацію про токен.</translation>
    </message>
    <message>
        <source>Brak dwóch tokenów o takim samym numerze seryjnym</source>
        <translation>Немає двох токенів з однаковим серійним номером</translation>
    </message>
    <message>
        <source>Nieprawidłowy kod aktywacyjny</source>
        <translation>Неправильний код активації</translation>
    </message>
    <message>
        <source>Wystąpił błąd!
</source>
        <translation>Сталася помилка!
</translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation>Помилка</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas instalacji certyfikatu na karcie.
Czy chcesz spróbować ponownie?</source>
        <translation>Під час встановлення сертифіката на картку сталася помилка.
Спробувати ще раз?</translation>
    </message>
    <message>
        <source>Nie znaleziono tokenu o określonej nazwie!
</source>
        <translation>Не знайдено токена з указаною назвою!
</translation>
    </message>
    <message>
        <source>Karta aktywowana.</source>
        <translation>Картку активовано.</translation>
    </message>
    <message>
        <source>Karta została aktywowana ale nie udało się zainstalować certyfikatu.</source>
        <translation>Картку активовано, але не вдалося встановити сертифікат.</translation>
    </message>
    <message>
        <source>Czy chcesz zainstalować certyfikat?</source>
        <translation>Встановити сертифікат?</translation>
    </message>
    <message>
        <source>Wystąpił bład podczas logowania</source>
        <translation>Під час входу сталася помилка</translation>
    </message>
    <message>
        <source>Karta została zainicjalizowana ale nie udało się zainstalować certyfikatu.</source>
        <translation>Картку ініціалізовано, але не вдалося встановити сертифікат.</translation>
    </message>
    <message>
        <source>Błędny PIN do podpisu</source>
        <translation>Неправильний PIN-код підпису</translation>
    </message>
    <message>
        <source>Błędny PIN do karty</source>
        <translation>Неправильний PIN-код картки</translation>
    </message>
    <message>
        <source>Certyfikat został nagrany.</source>
        <translation>Сертифікат записано.</translation>
    </message>
    <message>
        <source>Nie udało się zainstalować certyfikatu.</source>
        <translation>Не вдалося встановити сертифікат.</translation>
    </message>
    <message>
        <source>od %1 do %2 znaków</source>
        <translation>від %1 до %2 символів</translation>
    </message>
</context>
<context>
    <name>IdPrimeChangePinDialog</name>
    <message>
        <source>Orvalis Aktywacja Kart</source>
        <translation>Orvalis Активація карток</translation>
    </message>
    <message>
        <source>Aktywacja karty</source>
        <translation>Активація картки</translation>
    </message>
    <message>
        <source>Kod PIN:</source>
        <translation>PIN-код:</translation>
    </message>
    <message>
        <source>Pokaż PIN</source>
        <translation>Показати PIN</translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u:</source>
        <translation>Повторне введення PIN-коду:</translation>
    </message>
    <message>
        <source>Długość PIN-u:</source>
        <translation>Довжина PIN-коду:</translation>
    </message>
    <message>
        <source>Kod PIN do podpisu</source>
        <translation>PIN-код для підпису</translation>
    </message>
    <message>
        <source>Kod PIN do podpisu:</source>
        <translation>PIN-код для підпису:</translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u do podpisu:</source>
        <translation>Повторення PIN-коду для підпису:</translation>
    </message>
    <message>
        <source>Długość PIN-u do podpisu:</source>
        <translation>Довжина PIN-коду для підпису:</translation>
    </message>
    <message>
        <source>Kod PUK:</source>
        <translation>PUK-код:</translation>
    </message>
    <message>
        <source>Pokaż PUK</source>
        <translation>Показати PUK</translation>
    </message>
    <message>
        <source>Powtórzenie PUK-u:</source>
        <translation>Повторне введення PUK-коду:</translation>
    </message>
    <message>
        <source>Długość PUK-u:</source>
        <translation>Довжина PUK-коду:</translation>
    </message>
    <message>
        <source>Ustawienie innego PIN-u do karty i innego do podpisu może utrudniać codzienne używanie karty. Wybierz tę opcję, jeśli jesteś użytkownikiem zaawansowanym, zamierzasz używać tę kartę do różnych zastosowań (nie tylko do podpisu kwalifikowanego) i zależy Ci na kontroli, która część karty jest w danym momencie uaktywniana.</source>
        <translation>Встановлення одного PIN-коду для картки та іншого для підпису може ускладнити щоденне використання картки. Виберіть цей варіант, якщо ви досвідчений користувач, збираєтеся використовувати цю картку для різних цілей (не лише для кваліфікованого підпису) і хочете контролювати, яка частина картки активується в даний момент.</translation>
    </message>
    <message>
        <source>Opcje zaawansowane</source>
        <translation>Розширені параметри</translation>
    </message>
    <message>
        <source>Informacje o karcie</source>
        <translation>Інформація про картку</translation>
    </message>
    <message>
        <source>Token niekwalifikowany</source>
        <translation>Некваліфікований токен</translation>
    </message>
    <message>
        <source>Token kwalifikowany</source>
        <translation>Кваліфікований токен</translation>
    </message>
    <message>
        <source>Token:</source>
        <translation>Токен:</translation>
    </message>
    <message>
        <source>Nazwa tokenu</source>
        <translation>Назва токена</translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation>Серійний номер:</translation>
    </message>
    <message>
        <source>Czytnik:</source>
        <translation>Зчитувач:</translation>
    </message>
    <message>
        <source>Typ karty:</source>
        <translation>Тип картки:</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Znaleziono więcej niż 2 tokeny o numerze seryjnym: </source>
        <translation>Знайдено більше ніж 2 токени із серійним номером: </translation>
    </message>
    <message>
        <source>Znaleziono mniej niż 2 tokeny o numerze seryjnym: </source>
        <translation>Знайдено менше ніж 2 токени із серійним номером: </translation>
    </message>
    <message>
        <source>Status PIN&apos;u użytkownika jest nieznany.</source>
        <translation>Статус PIN-коду користувача невідомий.</translation>
    </message>
    <message>
        <source>PIN użytkownika jest zablokowany.</source>
        <translation>PIN користувача заблоковано.</translation>
    </message>
    <message>
        <source>PIN użytkownika jest zainicjalizowany.</source>
        <translation>PIN користувача ініціалізовано.</translation>
    </message>
    <message>
        <source>Nie znaleziono czytnika.</source>
        <translation>Зчитувач не знайдено.</translation>
    </message>
    <message>
        <source>Nie znaleziono karty.</source>
        <translation>Картку не знайдено.</translation>
    </message>
    <message>
        <source>Nie można pobrać informacji o tokenie.</source>
        <translation>Неможливо отримати інформацію про токен.</translation>
    </message>
    <message>
        <source>Kod PIN do karty:</source>
        <translation>PIN-код картки:</translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u do karty:</source>
        <translation>Повторне введення PIN-коду картки:</translation>
    </message>
    <message>
        <source>Długość PIN-u do karty:</source>
        <translation>Довжина PIN-коду картки:</translation>
    </message>
    <message>
        <source>Kod PUK do podpisu:</source>
        <translation>PUK-код підпису:</translation>
    </message>
    <message>
        <source>Powtórzenie PUK-u do podpisu:</source>
        <translation>Повторне введення PUK-коду підпису:</translation>
    </message>
    <message>
        <source>Długość PUK-u do podpisu:</source>
        <translation>Довжина PUK-коду підпису:</translation>
    </message>
    <message>
        <source>Pozostaw podłączoną jedynie kartę, którą chcesz aktywować.</source>
        <translation>Залиште підключеною лише картку, яку потрібно активувати.</translation>
    </message>
    <message>
        <source>Nie znaleziono oczekiwanej karty!</source>
        <translation>Очікувану картку не знайдено!</translation>
    </message>
    <message>
        <source>Numer seryjny karty</source>
        <translation>Серійний номер картки</translation>
    </message>
    <message>
        <source>Czytnik</source>
        <translation>Зчитувач</translation>
    </message>
    <message>
        <source>Typ karty</source>
        <translation>Тип картки</translation>
    </message>
    <message>
        <source>Wystąpił błąd!</source>
        <translation>Сталася помилка!</translation>
    </message>
    <message>
        <source>Czy chcesz przerwać proces?</source>
        <translation>Перервати процес?</translation>
    </message>
    <message>
        <source>Kod PIN zawiera nieprawidłowe znaki.</source>
        <translation>PIN-код містить недопустимі символи.</translation>
    </message>
    <message>
        <source>Kod PIN do podpisu zawiera nieprawidłowe znaki.</source>
        <translation>PIN-код підпису містить недопустимі символи.</translation>
    </message>
    <message>
        <source>Kod PUK do podpisu zawiera nieprawidłowe znaki.</source>
        <translation>PUK-код підпису містить недопустимі символи.</translation>
    </message>
    <message>
        <source>Nie wszystkie wymagane pola zostały uzupełnione.</source>
        <translation>Не всі обов&apos;язкові поля заповнено.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod PIN do karty.</source>
        <translation>Повторно введений PIN-код картки не збігається.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod PIN do podpisu.</source>
        <translation>Повторно введений PIN-код підпису не збігається.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod PUK.</source>
        <translation>Повторно введений PUK-код не збігається.</translation>
    </message>
    <message>
        <source>Proszę podać inny kod PIN do karty.</source>
        <translation>Введіть інший PIN-код картки.</translation>
    </message>
    <message>
        <source>Proszę podać inny kod PIN do podpisu.</source>
        <translation>Введіть інший PIN-код підпису.</translation>
    </message>
    <message>
        <source>Proszę podać inny kod PUK.</source>
        <translation>Введіть інший PUK-код.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod PIN.</source>
        <translation>Повторно введений PIN-код не збігається.</translation>
    </message>
    <message>
        <source>Proszę podać inny kod PIN.</source>
        <translation>Введіть інший PIN-код.</translation>
    </message>
    <message>
        <source>od %1 do %2 znaków</source>
        <translation>від %1 до %2 символів</translation>
    </message>
</context>
</TS>
