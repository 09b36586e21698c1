<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="pl">
<context>
    <name>ActivateCardDialog</name>
    <message>
        <source>Orvalis Aktywacja Kart</source>
        <translation>Orvalis Активация карт</translation>
    </message>
    <message>
        <source>Aktywacja karty</source>
        <translation>Активация карты</translation>
    </message>
    <message>
        <source>Status pinu użytkownika:</source>
        <translation>Статус PIN-кода пользователя:</translation>
    </message>
    <message>
        <source>nieznany</source>
        <translation>неизвестен</translation>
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
        <translation>Показать PIN</translation>
    </message>
    <message>
        <source>Potwierdzenie PIN-u:</source>
        <translation>Подтверждение PIN-кода:</translation>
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
        <translation>Показать PUK</translation>
    </message>
    <message>
        <source>Potwierdzenie PUK-a</source>
        <translation>Подтверждение PUK-кода</translation>
    </message>
    <message>
        <source>Informacje o karcie</source>
        <translation>Информация о карте</translation>
    </message>
    <message>
        <source>Ukryj informacje o karcie ...</source>
        <translation>Скрыть информацию о карте ...</translation>
    </message>
    <message>
        <source>Token:</source>
        <translation>Токен:</translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation>Серийный номер:</translation>
    </message>
    <message>
        <source>Czytnik:</source>
        <translation>Считыватель:</translation>
    </message>
    <message>
        <source>Typ karty:</source>
        <translation>Тип карты:</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika:</source>
        <translation>Сертификат пользователя:</translation>
    </message>
    <message>
        <source>nie został wczytany</source>
        <translation>не загружен</translation>
    </message>
    <message>
        <source>Odśwież</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>Język</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Aktywuj</source>
        <translation>Активировать</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Aktywacja karty wersja </source>
        <translation>Активация карты, версия </translation>
    </message>
    <message>
        <source>nieodczytany</source>
        <translation>не прочитан</translation>
    </message>
    <message>
        <source>Kod PIN zawiera nieprawidłowe znaki.</source>
        <translation>PIN-код содержит недопустимые символы.</translation>
    </message>
    <message>
        <source>Kod PIN2 zawiera nieprawidłowe znaki.</source>
        <translation>PIN2-код содержит недопустимые символы.</translation>
    </message>
    <message>
        <source>Kod PUK zawiera nieprawidłowe znaki.</source>
        <translation>PUK-код содержит недопустимые символы.</translation>
    </message>
    <message>
        <source>Pokaż informacje o karcie ...</source>
        <translation>Показать информацию о карте ...</translation>
    </message>
    <message>
        <source>Czy chcesz przerwać aktywację?</source>
        <translation>Вы хотите прервать активацию?</translation>
    </message>
    <message>
        <source>Nie znaleziono biblioteki IdPrimePkcs11!</source>
        <translation>Библиотека IdPrimePkcs11 не найдена!</translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony </source>
        <translation>Установите программное обеспечение SAC с сайта </translation>
    </message>
    <message>
        <source>odczytany</source>
        <translation>прочитан</translation>
    </message>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję</source>
        <translation>Чтобы запустить программу, необходимо закрыть второй экземпляр</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (błędna liczba tokenów)</source>
        <translation>Недопустимый формат файла с кодом активации (неверное количество токенов)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (pusty iv)</source>
        <translation>Недопустимый формат файла с кодом активации (пустой iv)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (pusty certyfikat)</source>
        <translation>Недопустимый формат файла с кодом активации (пустой сертификат)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (błąd deszyfrowania)</source>
        <translation>Недопустимый формат файла с кодом активации (ошибка расшифрования)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (błędna długość PIN&apos;u)</source>
        <translation>Недопустимый формат файла с кодом активации (неверная длина PIN-кода)</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym (nie można odszyfrować PIN&apos;u)</source>
        <translation>Недопустимый формат файла с кодом активации (невозможно расшифровать PIN-код)</translation>
    </message>
    <message>
        <source>Nie wszystkie wymagane pola zostały uzupełnione.</source>
        <translation>Заполнены не все обязательные поля.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod.</source>
        <translation>Код повторён неверно.</translation>
    </message>
</context>
<context>
    <name>ActivationCodeDialog</name>
    <message>
        <source>Orvalis Aktywacja Kart</source>
        <translation>Orvalis Активация карт</translation>
    </message>
    <message>
        <source>Sprawdzanie karty</source>
        <translation>Проверка карты</translation>
    </message>
    <message>
        <source>Zawartość karty można odczytać dopiero po podaniu kodu aktywacyjnego. Podaj kod aktywacyjny do karty otrzymany w wiadomości e-mail lub wskaż plik z otrzymanym kodem.</source>
        <translation>Содержимое карты можно прочитать только после ввода кода активации. Введите код активации карты, полученный по электронной почте, или укажите файл с полученным кодом.</translation>
    </message>
    <message>
        <source>Kod aktywacyjny:</source>
        <translation>Код активации:</translation>
    </message>
    <message>
        <source>Ścieżka do pliku z kodem aktywacyjnym:</source>
        <translation>Путь к файлу с кодом активации:</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Указать...</translation>
    </message>
    <message>
        <source>Aktywuj</source>
        <translation>Активировать</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Zawartość karty można odczytać dopiero po podaniu kodu aktywacyjnego.</source>
        <translation>Содержимое карты можно прочитать только после ввода кода активации.</translation>
    </message>
    <message>
        <source>Import certyfikatu</source>
        <translation>Импорт сертификата</translation>
    </message>
    <message>
        <source>Podaj kod aktywacyjny, z którego zostanie zaimportowany certyfikat.</source>
        <translation>Введите код активации, из которого будет импортирован сертификат.</translation>
    </message>
    <message>
        <source>Importuj certyfikat</source>
        <translation>Импортировать сертификат</translation>
    </message>
    <message>
        <source>Błąd otwarcia pliku z kodem aktywacyjnym</source>
        <translation>Ошибка открытия файла с кодом активации</translation>
    </message>
    <message>
        <source>Nieprawidłowa zawartość pliku z kodem aktywacyjnym</source>
        <translation>Недопустимое содержимое файла с кодом активации</translation>
    </message>
    <message>
        <source>Nieprawidłowy format pliku z kodem aktywacyjnym</source>
        <translation>Недопустимый формат файла с кодом активации</translation>
    </message>
    <message>
        <source>Wybierz plik z kodem aktywacyjnym</source>
        <translation>Выберите файл с кодом активации</translation>
    </message>
    <message>
        <source>Kod aktywacyjny (*.cac)</source>
        <translation>Код активации (*.cac)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>to nie jest zwykły plik, lecz potok, urządzenie lub folder</source>
        <translation>это не обычный файл, а канал, устройство или папка</translation>
    </message>
</context>
<context>
    <name>ActivationModel</name>
    <message>
        <source>nieznany</source>
        <translation>неизвестен</translation>
    </message>
    <message>
        <source>dobry, transportowy</source>
        <translation>в норме, транспортный</translation>
    </message>
    <message>
        <source>zablokowany</source>
        <translation>заблокирован</translation>
    </message>
    <message>
        <source>dobry, zainicjowany</source>
        <translation>в норме, инициализирован</translation>
    </message>
    <message>
        <source>W konfiguracji profilu nie znajduje się żadna biblioteka PKCS#11</source>
        <translation>В конфигурации профиля нет ни одной библиотеки PKCS#11</translation>
    </message>
    <message>
        <source>Nie znaleziono tokenu dla wskazanego kodu! Proszę podłączyć odpowiednią kartę.</source>
        <translation>Не найден токен для указанного кода! Подключите соответствующую карту.</translation>
    </message>
    <message>
        <source>Pozostaw podłączoną jedynie kartę, którą chcesz aktywować</source>
        <translation>Оставьте подключённой только ту карту, которую вы хотите активировать</translation>
    </message>
    <message>
        <source>Nie znaleziono czytnika.</source>
        <translation>Считыватель не найден.</translation>
    </message>
    <message>
        <source>Nie znaleziono karty</source>
        <translation>Карта не найдена</translation>
    </message>
    <message>
        <source>Nie można pobrać informacji o tokenie.</source>
        <translation>Невозможно получить информацию о токене.</translation>
    </message>
    <message>
        <source>Brak dwóch tokenów o takim samym numerze seryjnym</source>
        <translation>Нет двух токенов с одинаковым серийным номером</translation>
    </message>
    <message>
        <source>Nieprawidłowy kod aktywacyjny</source>
        <translation>Неверный код активации</translation>
    </message>
    <message>
        <source>Wystąpił błąd!
</source>
        <translation>Произошла ошибка!
</translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas instalacji certyfikatu na karcie.
Czy chcesz spróbować ponownie?</source>
        <translation>Произошла ошибка при установке сертификата на карту.
Вы хотите повторить попытку?</translation>
    </message>
    <message>
        <source>Nie znaleziono tokenu o określonej nazwie!
</source>
        <translation>Токен с указанным именем не найден!
</translation>
    </message>
    <message>
        <source>Karta aktywowana.</source>
        <translation>Карта активирована.</translation>
    </message>
    <message>
        <source>Karta została aktywowana ale nie udało się zainstalować certyfikatu.</source>
        <translation>Карта активирована, но установить сертификат не удалось.</translation>
    </message>
    <message>
        <source>Czy chcesz zainstalować certyfikat?</source>
        <translation>Вы хотите установить сертификат?</translation>
    </message>
    <message>
        <source>Wystąpił bład podczas logowania</source>
        <translation>Произошла ошибка при входе в систему</translation>
    </message>
    <message>
        <source>Karta została zainicjalizowana ale nie udało się zainstalować certyfikatu.</source>
        <translation>Карта инициализирована, но установить сертификат не удалось.</translation>
    </message>
    <message>
        <source>Błędny PIN do podpisu</source>
        <translation>Неверный PIN-код для подписи</translation>
    </message>
    <message>
        <source>Błędny PIN do karty</source>
        <translation>Неверный PIN-код карты</translation>
    </message>
    <message>
        <source>Certyfikat został nagrany.</source>
        <translation>Сертификат записан.</translation>
    </message>
    <message>
        <source>Nie udało się zainstalować certyfikatu.</source>
        <translation>Не удалось установить сертификат.</translation>
    </message>
    <message>
        <source>od %1 do %2 znaków</source>
        <translation>от %1 до %2 символов</translation>
    </message>
</context>
<context>
    <name>IdPrimeChangePinDialog</name>
    <message>
        <source>Orvalis Aktywacja Kart</source>
        <translation>Orvalis Активация карт</translation>
    </message>
    <message>
        <source>Aktywacja karty</source>
        <translation>Активация карты</translation>
    </message>
    <message>
        <source>Kod PIN:</source>
        <translation>PIN-код:</translation>
    </message>
    <message>
        <source>Pokaż PIN</source>
        <translation>Показать PIN</translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u:</source>
        <translation>Повтор PIN-кода:</translation>
    </message>
    <message>
        <source>Długość PIN-u:</source>
        <translation>Длина PIN-кода:</translation>
    </message>
    <message>
        <source>Kod PIN do podpisu</source>
        <translation>PIN-код для подписи</translation>
    </message>
    <message>
        <source>Kod PIN do podpisu:</source>
        <translation>PIN-код для подписи:</translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u do podpisu:</source>
        <translation>Повтор PIN-кода для подписи:</translation>
    </message>
    <message>
        <source>Długość PIN-u do podpisu:</source>
        <translation>Длина PIN-кода для подписи:</translation>
    </message>
    <message>
        <source>Kod PUK:</source>
        <translation>PUK-код:</translation>
    </message>
    <message>
        <source>Pokaż PUK</source>
        <translation>Показать PUK</translation>
    </message>
    <message>
        <source>Powtórzenie PUK-u:</source>
        <translation>Повтор PUK-кода:</translation>
    </message>
    <message>
        <source>Długość PUK-u:</source>
        <translation>Длина PUK-кода:</translation>
    </message>
    <message>
        <source>Ustawienie innego PIN-u do karty i innego do podpisu może utrudniać codzienne używanie karty. Wybierz tę opcję, jeśli jesteś użytkownikiem zaawansowanym, zamierzasz używać tę kartę do różnych zastosowań (nie tylko do podpisu kwalifikowanego) i zależy Ci na kontroli, która część karty jest w danym momencie uaktywniana.</source>
        <translation>Установка одного PIN-кода для карты и другого для подписи может затруднить повседневное использование карты. Выберите этот вариант, если вы опытный пользователь, собираетесь использовать эту карту для разных целей (не только для квалифицированной подписи) и хотите контролировать, какая часть карты активируется в данный момент.</translation>
    </message>
    <message>
        <source>Opcje zaawansowane</source>
        <translation>Расширенные параметры</translation>
    </message>
    <message>
        <source>Informacje o karcie</source>
        <translation>Информация о карте</translation>
    </message>
    <message>
        <source>Token niekwalifikowany</source>
        <translation>Неквалифицированный токен</translation>
    </message>
    <message>
        <source>Token kwalifikowany</source>
        <translation>Квалифицированный токен</translation>
    </message>
    <message>
        <source>Token:</source>
        <translation>Токен:</translation>
    </message>
    <message>
        <source>Nazwa tokenu</source>
        <translation>Имя токена</translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation>Серийный номер:</translation>
    </message>
    <message>
        <source>Czytnik:</source>
        <translation>Считыватель:</translation>
    </message>
    <message>
        <source>Typ karty:</source>
        <translation>Тип карты:</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Znaleziono więcej niż 2 tokeny o numerze seryjnym: </source>
        <translation>Найдено более 2 токенов с серийным номером: </translation>
    </message>
    <message>
        <source>Znaleziono mniej niż 2 tokeny o numerze seryjnym: </source>
        <translation>Найдено менее 2 токенов с серийным номером: </translation>
    </message>
    <message>
        <source>Status PIN&apos;u użytkownika jest nieznany.</source>
        <translation>Статус PIN-кода пользователя неизвестен.</translation>
    </message>
    <message>
        <source>PIN użytkownika jest zablokowany.</source>
        <translation>PIN-код пользователя заблокирован.</translation>
    </message>
    <message>
        <source>PIN użytkownika jest zainicjalizowany.</source>
        <translation>PIN-код пользователя инициализирован.</translation>
    </message>
    <message>
        <source>Nie znaleziono czytnika.</source>
        <translation>Считыватель не найден.</translation>
    </message>
    <message>
        <source>Nie znaleziono karty.</source>
        <translation>Карта не найдена.</translation>
    </message>
    <message>
        <source>Nie można pobrać informacji o tokenie.</source>
        <translation>Невозможно получить информацию о токене.</translation>
    </message>
    <message>
        <source>Kod PIN do karty:</source>
        <translation>PIN-код карты:</translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u do karty:</source>
        <translation>Повтор PIN-кода карты:</translation>
    </message>
    <message>
        <source>Długość PIN-u do karty:</source>
        <translation>Длина PIN-кода карты:</translation>
    </message>
    <message>
        <source>Kod PUK do podpisu:</source>
        <translation>PUK-код для подписи:</translation>
    </message>
    <message>
        <source>Powtórzenie PUK-u do podpisu:</source>
        <translation>Повтор PUK-кода для подписи:</translation>
    </message>
    <message>
        <source>Długość PUK-u do podpisu:</source>
        <translation>Длина PUK-кода для подписи:</translation>
    </message>
    <message>
        <source>Pozostaw podłączoną jedynie kartę, którą chcesz aktywować.</source>
        <translation>Оставьте подключённой только ту карту, которую вы хотите активировать.</translation>
    </message>
    <message>
        <source>Nie znaleziono oczekiwanej karty!</source>
        <translation>Ожидаемая карта не найдена!</translation>
    </message>
    <message>
        <source>Numer seryjny karty</source>
        <translation>Серийный номер карты</translation>
    </message>
    <message>
        <source>Czytnik</source>
        <translation>Считыватель</translation>
    </message>
    <message>
        <source>Typ karty</source>
        <translation>Тип карты</translation>
    </message>
    <message>
        <source>Wystąpił błąd!</source>
        <translation>Произошла ошибка!</translation>
    </message>
    <message>
        <source>Czy chcesz przerwać proces?</source>
        <translation>Вы хотите прервать процесс?</translation>
    </message>
    <message>
        <source>Kod PIN zawiera nieprawidłowe znaki.</source>
        <translation>PIN-код содержит недопустимые символы.</translation>
    </message>
    <message>
        <source>Kod PIN do podpisu zawiera nieprawidłowe znaki.</source>
        <translation>PIN-код для подписи содержит недопустимые символы.</translation>
    </message>
    <message>
        <source>Kod PUK do podpisu zawiera nieprawidłowe znaki.</source>
        <translation>PUK-код для подписи содержит недопустимые символы.</translation>
    </message>
    <message>
        <source>Nie wszystkie wymagane pola zostały uzupełnione.</source>
        <translation>Заполнены не все обязательные поля.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod PIN do karty.</source>
        <translation>PIN-код карты повторён неверно.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod PIN do podpisu.</source>
        <translation>PIN-код для подписи повторён неверно.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod PUK.</source>
        <translation>PUK-код повторён неверно.</translation>
    </message>
    <message>
        <source>Proszę podać inny kod PIN do karty.</source>
        <translation>Введите другой PIN-код карты.</translation>
    </message>
    <message>
        <source>Proszę podać inny kod PIN do podpisu.</source>
        <translation>Введите другой PIN-код для подписи.</translation>
    </message>
    <message>
        <source>Proszę podać inny kod PUK.</source>
        <translation>Введите другой PUK-код.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzony kod PIN.</source>
        <translation>PIN-код повторён неверно.</translation>
    </message>
    <message>
        <source>Proszę podać inny kod PIN.</source>
        <translation>Введите другой PIN-код.</translation>
    </message>
    <message>
        <source>od %1 do %2 znaków</source>
        <translation>от %1 до %2 символов</translation>
    </message>
</context>
</TS>
