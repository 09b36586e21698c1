<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="pl">
<context>
    <name>BasicTypeWizardPage</name>
    <message>
        <source>GroupBox</source>
        <translation>GroupBox</translation>
    </message>
    <message>
        <source>Katalogi wyjściowe</source>
        <translation>Выходные каталоги</translation>
    </message>
</context>
<context>
    <name>CardDiagnosticMainWindow</name>
    <message>
        <source>Wyłącz logowanie</source>
        <translation>Отключить ведение журнала</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas włączania logowania</source>
        <translation>Произошла ошибка при включении ведения журнала</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas wyłączania logowania</source>
        <translation>Произошла ошибка при отключении ведения журнала</translation>
    </message>
    <message>
        <source>Logowanie dla biblioteki Kalvex zostało włączone i logi będą tworzyły się w katalogu:</source>
        <translation>Ведение журнала для библиотеки Kalvex включено, журналы будут создаваться в каталоге:</translation>
    </message>
    <message>
        <source>Proszę ponownie uruchomić program</source>
        <translation>Перезапустите программу</translation>
    </message>
    <message>
        <source>Logowanie dla biblioteki Kalvex zostało wyłączone</source>
        <translation>Ведение журнала для библиотеки Kalvex отключено</translation>
    </message>
    <message>
        <source>Włącz logowanie</source>
        <translation>Включить ведение журнала</translation>
    </message>
    <message>
        <source>Certyfikat jest zarejestrowany w systemie.</source>
        <translation>Сертификат зарегистрирован в системе.</translation>
    </message>
    <message>
        <source>Certyfikat został pomyślnie zarejestrowany w systemie.</source>
        <translation>Сертификат успешно зарегистрирован в системе.</translation>
    </message>
    <message>
        <source>Nie można zarejestrować certyfikatu w systemie.</source>
        <translation>Невозможно зарегистрировать сертификат в системе.</translation>
    </message>
    <message>
        <source>Wystapił błąd podczas zapisywania pliku:</source>
        <translation>Произошла ошибка при сохранении файла:</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Сохранить файл</translation>
    </message>
    <message>
        <source>Pliki certyfikatów (*.crt)</source>
        <translation>Файлы сертификатов (*.crt)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Certyfikat został poprawnie zapisany do pliku:</source>
        <translation>Сертификат успешно сохранён в файл:</translation>
    </message>
    <message>
        <source>Autoryzacja zakończona niepowodzeniem.</source>
        <translation>Авторизация не удалась.</translation>
    </message>
    <message>
        <source>Twój PIN administratora to:</source>
        <translation>Ваш PIN-код администратора:</translation>
    </message>
    <message>
        <source>Brak karty</source>
        <translation>Нет карты</translation>
    </message>
    <message>
        <source>Widok</source>
        <translation>Вид</translation>
    </message>
    <message>
        <source>PKCS#11</source>
        <translation>PKCS#11</translation>
    </message>
    <message>
        <source>PCSC</source>
        <translation>PCSC</translation>
    </message>
    <message>
        <source>Wykryta karta</source>
        <translation>Обнаруженная карта</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Модель</translation>
    </message>
    <message>
        <source>Nr seryjny:</source>
        <translation>Серийный №:</translation>
    </message>
    <message>
        <source>Certyfikat</source>
        <translation>Сертификат</translation>
    </message>
    <message>
        <source>Token</source>
        <translation>Токен</translation>
    </message>
    <message>
        <source>Nazwa:</source>
        <translation>Имя:</translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation>Серийный номер:</translation>
    </message>
    <message>
        <source>Producent:</source>
        <translation>Производитель:</translation>
    </message>
    <message>
        <source>Model:</source>
        <translation>Модель:</translation>
    </message>
    <message>
        <source>Minimalna długość PIN-u:</source>
        <translation>Минимальная длина PIN-кода:</translation>
    </message>
    <message>
        <source>Maksymalna długość PIN-u:</source>
        <translation>Максимальная длина PIN-кода:</translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty prywatne:</source>
        <translation>Общий объём памяти для закрытых объектов:</translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty prywatne:</source>
        <translation>Свободная память для закрытых объектов:</translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty publiczne:</source>
        <translation>Общий объём памяти для открытых объектов:</translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty publiczne:</source>
        <translation>Свободная память для открытых объектов:</translation>
    </message>
    <message>
        <source>Czytnik</source>
        <translation>Считыватель</translation>
    </message>
    <message>
        <source>Brak czytnika</source>
        <translation>Нет считывателя</translation>
    </message>
    <message>
        <source>bajtów</source>
        <translation>байт</translation>
    </message>
    <message>
        <source>Certyfikat nie jest zarejestrowany w systemie.</source>
        <translation>Сертификат не зарегистрирован в системе.</translation>
    </message>
    <message>
        <source>Błąd sprawdzania certyfikatu w systemie.</source>
        <translation>Ошибка проверки сертификата в системе.</translation>
    </message>
    <message>
        <source>Typ</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>widok pkcs#11</source>
        <translation>вид PKCS#11</translation>
    </message>
    <message>
        <source>widok pcsc</source>
        <translation>вид PC/SC</translation>
    </message>
    <message>
        <source>Diagnostyka</source>
        <translation>Диагностика</translation>
    </message>
</context>
<context>
    <name>CardDiagnosticToolBar</name>
    <message>
        <source>Odśwież widok</source>
        <translation>Обновить вид</translation>
    </message>
    <message>
        <source>Zarejestruj certyfikat w systemie</source>
        <translation>Зарегистрировать сертификат в системе</translation>
    </message>
    <message>
        <source>Zapisz certyfikat na dysku</source>
        <translation>Сохранить сертификат на диск</translation>
    </message>
    <message>
        <source>Pobierz PIN Administratora</source>
        <translation>Получить PIN-код администратора</translation>
    </message>
    <message>
        <source>Włącz logowanie</source>
        <translation>Включить ведение журнала</translation>
    </message>
</context>
<context>
    <name>CertDialog</name>
    <message>
        <source>Eksportuj</source>
        <translation>Экспортировать</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Szczegóły certyfikatu</source>
        <translation>Сведения о сертификате</translation>
    </message>
    <message>
        <source>Pliki certyfikatów (*.crt)</source>
        <translation>Файлы сертификатов (*.crt)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Сохранить файл</translation>
    </message>
</context>
<context>
    <name>CertExtensionsQTreeWidgetItem</name>
    <message>
        <source>Microsoft Domain Controler GUID</source>
        <translation>Microsoft Domain Controler GUID</translation>
    </message>
    <message>
        <source>Microsoft Principal Name</source>
        <translation>Microsoft Principal Name</translation>
    </message>
    <message>
        <source>Deklaracje wystawcy certyfikatu kwalifikowanego (QcStatements):</source>
        <translation>Заявления издателя квалифицированного сертификата (QcStatements):</translation>
    </message>
    <message>
        <source>nierozpoznany typ zastosowania</source>
        <translation>нераспознанный тип назначения</translation>
    </message>
    <message>
        <source>Od</source>
        <translation>С</translation>
    </message>
    <message>
        <source>Do</source>
        <translation>По</translation>
    </message>
    <message>
        <source>Certyfikat urzędu</source>
        <translation>Сертификат удостоверяющего центра</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika końcowego</source>
        <translation>Сертификат конечного пользователя</translation>
    </message>
    <message>
        <source>Maksymalna długość ścieżki certyfikacji </source>
        <translation>Максимальная длина цепочки сертификации </translation>
    </message>
    <message>
        <source>Organizacja: </source>
        <translation>Организация: </translation>
    </message>
    <message>
        <source>Numery referencyjne: </source>
        <translation>Справочные номера: </translation>
    </message>
    <message>
        <source>Tekst powiadomienia:</source>
        <translation>Текст уведомления:</translation>
    </message>
    <message>
        <source>Nierozpoznane dane!</source>
        <translation>Нераспознанные данные!</translation>
    </message>
    <message>
        <source>Kwalifikator typu CPS</source>
        <translation>Квалификатор типа CPS</translation>
    </message>
    <message>
        <source>Kwalifikator typu UserNotice (powiadomienie użytkownika)</source>
        <translation>Квалификатор типа UserNotice (уведомление пользователя)</translation>
    </message>
    <message>
        <source>Kwalifikator o identyfikatorze: </source>
        <translation>Квалификатор с идентификатором: </translation>
    </message>
    <message>
        <source>Mapowanie polityki </source>
        <translation>Сопоставление политики </translation>
    </message>
    <message>
        <source> na politykę </source>
        <translation> на политику </translation>
    </message>
    <message>
        <source>Parametry certyfikatu wystawcy:</source>
        <translation>Параметры сертификата издателя:</translation>
    </message>
    <message>
        <source>Numer seryjny: </source>
        <translation>Серийный номер: </translation>
    </message>
    <message>
        <source>Nazwa wystawcy</source>
        <translation>Имя издателя</translation>
    </message>
    <message>
        <source>Włączone wymuszanie obecności akceptowanych polityk na ścieżce począwszy od certyfikatu nr </source>
        <translation>Включено требование наличия допустимых политик в цепочке, начиная с сертификата № </translation>
    </message>
    <message>
        <source>Włączony zakaz mapowania polityk na ścieżce począwszy od certyfikatu nr </source>
        <translation>Включён запрет сопоставления политик в цепочке, начиная с сертификата № </translation>
    </message>
    <message>
        <source>Włączony zakaz używania identyfikatora ANY POLICY począwszy od certyfikatu nr </source>
        <translation>Включён запрет использования идентификатора ANY POLICY, начиная с сертификата № </translation>
    </message>
    <message>
        <source>Punkt dystrybucji CRL</source>
        <translation>Точка распространения CRL</translation>
    </message>
    <message>
        <source>Nazwa punktu dystrybucji (pełna nazwa)</source>
        <translation>Имя точки распространения (полное имя)</translation>
    </message>
    <message>
        <source>Nazwa punktu dystrybucji (nazwa względna)</source>
        <translation>Имя точки распространения (относительное имя)</translation>
    </message>
    <message>
        <source>Przyczyny unieważnień w dystrybuowanych listach CRL</source>
        <translation>Причины отзыва в распространяемых списках CRL</translation>
    </message>
    <message>
        <source>Wystawca dystrybuowanych list CRL</source>
        <translation>Издатель распространяемых списков CRL</translation>
    </message>
    <message>
        <source>Metoda dostępu: OCSP</source>
        <translation>Метод доступа: OCSP</translation>
    </message>
    <message>
        <source>Metoda dostępu: wystawcy certyfikatów urzędu</source>
        <translation>Метод доступа: издатели сертификатов удостоверяющего центра</translation>
    </message>
    <message>
        <source>Metoda dostępu: repozytorium urzędu</source>
        <translation>Метод доступа: репозиторий удостоверяющего центра</translation>
    </message>
    <message>
        <source>Metoda dostępu: sygnatura czasowa</source>
        <translation>Метод доступа: метка времени</translation>
    </message>
    <message>
        <source>Metoda dostępu: nieznana</source>
        <translation>Метод доступа: неизвестен</translation>
    </message>
    <message>
        <source>krytyczne</source>
        <translation>критическое</translation>
    </message>
    <message>
        <source>niekrytyczne</source>
        <translation>некритическое</translation>
    </message>
    <message>
        <source>Inna nazwa</source>
        <translation>Другое имя</translation>
    </message>
    <message>
        <source>Adres poczty elektronicznej (e-mail)</source>
        <translation>Адрес электронной почты (e-mail)</translation>
    </message>
    <message>
        <source>Nazwa domeny internetowej DNS</source>
        <translation>Доменное имя DNS</translation>
    </message>
    <message>
        <source>Adres X.400</source>
        <translation>Адрес X.400</translation>
    </message>
    <message>
        <source>Identyfikator wyróżniający</source>
        <translation>Отличительный идентификатор</translation>
    </message>
    <message>
        <source>Identyfikator URI</source>
        <translation>Идентификатор URI</translation>
    </message>
    <message>
        <source>Adres IP</source>
        <translation>IP-адрес</translation>
    </message>
    <message>
        <source>Zarejestrowany identyfikator</source>
        <translation>Зарегистрированный идентификатор</translation>
    </message>
    <message>
        <source>Nieznany typ</source>
        <translation>Неизвестный тип</translation>
    </message>
    <message>
        <source>brak informacji!</source>
        <translation>нет информации!</translation>
    </message>
    <message>
        <source>błąd odczytu wartości!</source>
        <translation>ошибка чтения значения!</translation>
    </message>
    <message>
        <source>Błąd odczytu rozszerzenia QcType</source>
        <translation>Ошибка чтения расширения QcType</translation>
    </message>
    <message>
        <source>Podpis elektroniczny</source>
        <translation>Электронная подпись</translation>
    </message>
    <message>
        <source>Pieczęć elektroniczna</source>
        <translation>Электронная печать</translation>
    </message>
    <message>
        <source>Uwierzytelnianie witryn</source>
        <translation>Аутентификация сайтов</translation>
    </message>
    <message>
        <source>Lokalizacja polityki kwalifikowanych usług zaufania. Język: %1, URL: %2
</source>
        <translation>Расположение политики квалифицированных доверенных услуг. Язык: %1, URL: %2
</translation>
    </message>
    <message>
        <source>Waluta nieznana</source>
        <translation>Валюта неизвестна</translation>
    </message>
    <message>
        <source>Nieznana waluta (kod waluty: %1)</source>
        <translation>Неизвестная валюта (код валюты: %1)</translation>
    </message>
    <message>
        <source>×10^%1</source>
        <translation>×10^%1</translation>
    </message>
    <message>
        <source>Kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu: </source>
        <translation>Предельная сумма транзакции, которую можно подтвердить с помощью сертификата: </translation>
    </message>
    <message>
        <source>Wskazanie w czyim imieniu działa podmiot składając podpis: </source>
        <translation>Указание, от чьего имени действует субъект, ставящий подпись: </translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa w imieniu własnym</source>
        <translation>Субъект, ставящий подпись, действует от своего имени</translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa jako przedstawiciel innej osoby fizycznej, osoby prawnej, albo jednostki organizacyjnej nie posiadającej osobowości prawnej</source>
        <translation>Субъект, ставящий подпись, действует как представитель другого физического лица, юридического лица или организационной единицы, не имеющей статуса юридического лица</translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa w charakterze członka organu albo organu osoby prawnej, albo jednostki organizacyjnej nie posiadającej osobowości prawnej</source>
        <translation>Субъект, ставящий подпись, действует в качестве члена органа или органа юридического лица либо организационной единицы, не имеющей статуса юридического лица</translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa jako organ władzy publicznej</source>
        <translation>Субъект, ставящий подпись, действует как орган государственной власти</translation>
    </message>
    <message>
        <source>Nierozpoznane wskazanie w czyim imieniu działa podmiot składając podpis</source>
        <translation>Нераспознанное указание, от чьего имени действует субъект, ставящий подпись</translation>
    </message>
    <message>
        <source>Okres przechowywania: </source>
        <translation>Срок хранения: </translation>
    </message>
    <message>
        <source>Certyfikat wystawiony dla osoby fizycznej</source>
        <translation>Сертификат, выданный физическому лицу</translation>
    </message>
    <message>
        <source>Nierozpoznany typ informacji semantycznych: %1</source>
        <translation>Нераспознанный тип семантической информации: %1</translation>
    </message>
    <message>
        <source>Certyfikat jest certyfikatem kwalifikowanym</source>
        <translation>Сертификат является квалифицированным сертификатом</translation>
    </message>
    <message>
        <source>Klucz publiczny znajduje się na QSCD</source>
        <translation>Открытый ключ находится на QSCD</translation>
    </message>
    <message>
        <source>Identyfikator semantyki: Natural</source>
        <translation>Идентификатор семантики: Natural</translation>
    </message>
    <message>
        <source>Identyfikator semantyki: Legal</source>
        <translation>Идентификатор семантики: Legal</translation>
    </message>
    <message>
        <source>do podpisów,</source>
        <translation>для подписей,</translation>
    </message>
    <message>
        <source>niezaprzeczalność,</source>
        <translation>неотрекаемость,</translation>
    </message>
    <message>
        <source>do szyfrowania kluczy,</source>
        <translation>для шифрования ключей,</translation>
    </message>
    <message>
        <source>do szyfrowania danych,</source>
        <translation>для шифрования данных,</translation>
    </message>
    <message>
        <source>do uzgadniania kluczy,</source>
        <translation>для согласования ключей,</translation>
    </message>
    <message>
        <source>do podpisywania certyfikatów,</source>
        <translation>для подписи сертификатов,</translation>
    </message>
    <message>
        <source>do podpisywania CRL-i,</source>
        <translation>для подписи списков CRL,</translation>
    </message>
    <message>
        <source>tylko do szyfrowania,</source>
        <translation>только для шифрования,</translation>
    </message>
    <message>
        <source>tylko do deszyfrowania,</source>
        <translation>только для расшифрования,</translation>
    </message>
    <message>
        <source>nieużywane</source>
        <translation>не используется</translation>
    </message>
    <message>
        <source>kompromitacja klucza</source>
        <translation>компрометация ключа</translation>
    </message>
    <message>
        <source>kompromitacja klucza urzędu</source>
        <translation>компрометация ключа удостоверяющего центра</translation>
    </message>
    <message>
        <source>zmiana przynależności użytkownika</source>
        <translation>изменение принадлежности пользователя</translation>
    </message>
    <message>
        <source>wymiana klucza</source>
        <translation>обмен ключами</translation>
    </message>
    <message>
        <source>zakończenie działalności</source>
        <translation>прекращение деятельности</translation>
    </message>
    <message>
        <source>zawieszenie certyfikatu</source>
        <translation>приостановление действия сертификата</translation>
    </message>
    <message>
        <source>cofnięcie przywileju zawartego w certyfikacie</source>
        <translation>отзыв привилегии, содержащейся в сертификате</translation>
    </message>
    <message>
        <source>kompromitacja urzędu certyfikacji atrybutów</source>
        <translation>компрометация центра сертификации атрибутов</translation>
    </message>
    <message>
        <source>Atrybuty katalogu podmiotu (SubjectDirectoryAttributes)</source>
        <translation>Атрибуты каталога субъекта (SubjectDirectoryAttributes)</translation>
    </message>
    <message>
        <source>Zastosowanie klucza (KeyUsage)</source>
        <translation>Назначение ключа (KeyUsage)</translation>
    </message>
    <message>
        <source>Okres stosowania klucza prywatnego (PrivateKeyUsagePeriod)</source>
        <translation>Период использования закрытого ключа (PrivateKeyUsagePeriod)</translation>
    </message>
    <message>
        <source>Nazwa alternatywna podmiotu (SubjectAltName)</source>
        <translation>Альтернативное имя субъекта (SubjectAltName)</translation>
    </message>
    <message>
        <source>Nazwa alternatywna wystawcy (IssuerAltName)</source>
        <translation>Альтернативное имя издателя (IssuerAltName)</translation>
    </message>
    <message>
        <source>Podstawowe ograniczenia (BasicConstraints)</source>
        <translation>Основные ограничения (BasicConstraints)</translation>
    </message>
    <message>
        <source>Wystawca certyfikatu (CertificateIssuer)</source>
        <translation>Издатель сертификата (CertificateIssuer)</translation>
    </message>
    <message>
        <source>Ograniczenia nazw (NameConstraints)</source>
        <translation>Ограничения имён (NameConstraints)</translation>
    </message>
    <message>
        <source>Polityki certyfikatu (CertificatePolicies)</source>
        <translation>Политики сертификата (CertificatePolicies)</translation>
    </message>
    <message>
        <source>Mapowanie polityk (PolicyMappings)</source>
        <translation>Сопоставление политик (PolicyMappings)</translation>
    </message>
    <message>
        <source>Identyfikator klucza wystawcy (AuthorityKeyIdentifier)</source>
        <translation>Идентификатор ключа издателя (AuthorityKeyIdentifier)</translation>
    </message>
    <message>
        <source>Ograniczenia polityk (PolicyConstraints)</source>
        <translation>Ограничения политик (PolicyConstraints)</translation>
    </message>
    <message>
        <source>Rozszerzone zastosowania klucza (ExtendedKeyUsage)</source>
        <translation>Расширенное назначение ключа (ExtendedKeyUsage)</translation>
    </message>
    <message>
        <source>InhibitAnyPolicy (zabronione używanie identyfikatora ANY POLICY)</source>
        <translation>InhibitAnyPolicy (запрет использования идентификатора ANY POLICY)</translation>
    </message>
    <message>
        <source>Deklaracje wystawcy certyfikatu kwalifikowanego (QcStatements)</source>
        <translation>Заявления издателя квалифицированного сертификата (QcStatements)</translation>
    </message>
    <message>
        <source>Punkt dystrybucji list CRL (CrlDistibutionPoint)</source>
        <translation>Точка распространения списков CRL (CrlDistibutionPoint)</translation>
    </message>
    <message>
        <source>Punkt dystrybucji najnowszej listy CRL (Freshest CRL)</source>
        <translation>Точка распространения последнего списка CRL (Freshest CRL)</translation>
    </message>
    <message>
        <source>Dostęp do informacji o wystawcy (AuthorityInfoAccess)</source>
        <translation>Доступ к информации об издателе (AuthorityInfoAccess)</translation>
    </message>
</context>
<context>
    <name>CertificateDetailsWidget</name>
    <message>
        <source>Kraj</source>
        <translation>Страна</translation>
    </message>
    <message>
        <source>Miejscowość</source>
        <translation>Населённый пункт</translation>
    </message>
    <message>
        <source>Województwo</source>
        <translation>Воеводство</translation>
    </message>
    <message>
        <source>Organizacja</source>
        <translation>Организация</translation>
    </message>
    <message>
        <source>Jednostka organizacyjna</source>
        <translation>Подразделение организации</translation>
    </message>
    <message>
        <source>Nazwa powszechna</source>
        <translation>Общее имя</translation>
    </message>
    <message>
        <source>Tytuł</source>
        <translation>Должность</translation>
    </message>
    <message>
        <source>Adres</source>
        <translation>Адрес</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>Эл. почта</translation>
    </message>
    <message>
        <source>Nazwisko</source>
        <translation>Фамилия</translation>
    </message>
    <message>
        <source>Imię</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Unikalny identyfikator</source>
        <translation>Уникальный идентификатор</translation>
    </message>
    <message>
        <source>Numer seryjny</source>
        <translation>Серийный номер</translation>
    </message>
    <message>
        <source>Opis</source>
        <translation>Описание</translation>
    </message>
    <message>
        <source>Numer telefonu</source>
        <translation>Номер телефона</translation>
    </message>
    <message>
        <source>Numer telefonu ISDN</source>
        <translation>Номер телефона ISDN</translation>
    </message>
    <message>
        <source>Nazwa domeny</source>
        <translation>Имя домена</translation>
    </message>
    <message>
        <source>Pseudonim</source>
        <translation>Псевдоним</translation>
    </message>
    <message>
        <source>Adres ulicy</source>
        <translation>Адрес улицы</translation>
    </message>
    <message>
        <source>Nazwa niestrukturalna</source>
        <translation>Неструктурированное имя</translation>
    </message>
    <message>
        <source>Adres niestrukturalny</source>
        <translation>Неструктурированный адрес</translation>
    </message>
    <message>
        <source>Kod pocztowy</source>
        <translation>Почтовый индекс</translation>
    </message>
    <message>
        <source>Kwalifikator DN</source>
        <translation>Квалификатор DN</translation>
    </message>
    <message>
        <source>Identyfikator użytkownika</source>
        <translation>Идентификатор пользователя</translation>
    </message>
    <message>
        <source>Identyfikator organizacji</source>
        <translation>Идентификатор организации</translation>
    </message>
    <message>
        <source>do podpisów, </source>
        <translation>для подписей, </translation>
    </message>
    <message>
        <source>niezaprzeczalność, </source>
        <translation>неотрекаемость, </translation>
    </message>
    <message>
        <source>do szyfrowania kluczy, </source>
        <translation>для шифрования ключей, </translation>
    </message>
    <message>
        <source>do szyfrowania danych, </source>
        <translation>для шифрования данных, </translation>
    </message>
    <message>
        <source>do uzgadniania kluczy, </source>
        <translation>для согласования ключей, </translation>
    </message>
    <message>
        <source>do podpisywania certyfikatów, </source>
        <translation>для подписи сертификатов, </translation>
    </message>
    <message>
        <source>do podpisywania CRL-i, </source>
        <translation>для подписи списков CRL, </translation>
    </message>
    <message>
        <source>tylko do szyfrowania, </source>
        <translation>только для шифрования, </translation>
    </message>
    <message>
        <source>tylko do deszyfrowania, </source>
        <translation>только для расшифрования, </translation>
    </message>
    <message>
        <source>Podmiot</source>
        <translation>Субъект</translation>
    </message>
    <message>
        <source>Wystawca</source>
        <translation>Издатель</translation>
    </message>
    <message>
        <source>Okres ważności</source>
        <translation>Срок действия</translation>
    </message>
    <message>
        <source>Szczegóły</source>
        <translation>Подробности</translation>
    </message>
    <message>
        <source>Przeznaczenie klucza</source>
        <translation>Назначение ключа</translation>
    </message>
    <message>
        <source>nie określone</source>
        <translation>не определено</translation>
    </message>
</context>
<context>
    <name>CertificateTreeWidget</name>
    <message>
        <source>bit</source>
        <translation>бит</translation>
    </message>
    <message>
        <source>bity</source>
        <translation>бита</translation>
    </message>
    <message>
        <source>bitów</source>
        <translation>бит</translation>
    </message>
    <message>
        <source>Wystawca</source>
        <translation>Издатель</translation>
    </message>
    <message>
        <source>Podmiot</source>
        <translation>Субъект</translation>
    </message>
    <message>
        <source>Rozszerzenia</source>
        <translation>Расширения</translation>
    </message>
    <message>
        <source>Certyfikat nr </source>
        <translation>Сертификат № </translation>
    </message>
    <message>
        <source>domyślny</source>
        <translation>по умолчанию</translation>
    </message>
    <message>
        <source>Wystawca:</source>
        <translation>Издатель:</translation>
    </message>
    <message>
        <source>Podmiot:</source>
        <translation>Субъект:</translation>
    </message>
    <message>
        <source>&lt;nieznany algorytm klucza&gt;</source>
        <translation>&lt;неизвестный алгоритм ключа&gt;</translation>
    </message>
    <message>
        <source>Ważność</source>
        <translation>Срок действия</translation>
    </message>
    <message>
        <source>ważny od : </source>
        <translation>действителен с : </translation>
    </message>
    <message>
        <source>ważny do : </source>
        <translation>действителен до : </translation>
    </message>
    <message>
        <source>Klucz publiczny</source>
        <translation>Открытый ключ</translation>
    </message>
    <message>
        <source>Wersja certyfikatu</source>
        <translation>Версия сертификата</translation>
    </message>
    <message>
        <source>Numer seryjny</source>
        <translation>Серийный номер</translation>
    </message>
</context>
<context>
    <name>ChangePinDialog</name>
    <message>
        <source>Informacje o karcie</source>
        <translation>Информация о карте</translation>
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
        <source>od</source>
        <translation>с</translation>
    </message>
    <message>
        <source>do</source>
        <translation>до</translation>
    </message>
    <message>
        <source>znaków</source>
        <translation>символов</translation>
    </message>
    <message>
        <source>Kod PIN zawiera nieprawidłowe znaki.</source>
        <translation>PIN-код содержит недопустимые символы.</translation>
    </message>
</context>
<context>
    <name>ChangePinToolBar</name>
    <message>
        <source>Odśwież</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>Odśwież widok</source>
        <translation>Обновить вид</translation>
    </message>
    <message>
        <source>Zmień PIN</source>
        <translation>Изменить PIN</translation>
    </message>
</context>
<context>
    <name>ChangeTokenPinWindow</name>
    <message>
        <source>Zmiana PIN w tokenie</source>
        <translation>Изменение PIN-кода в токене</translation>
    </message>
    <message>
        <source>Brak karty</source>
        <translation>Нет карты</translation>
    </message>
    <message>
        <source>PKCS#11</source>
        <translation>PKCS#11</translation>
    </message>
    <message>
        <source>Wybierz token, w którym chcesz zmienić PIN</source>
        <translation>Выберите токен, в котором вы хотите изменить PIN-код</translation>
    </message>
    <message>
        <source>Certyfikat</source>
        <translation>Сертификат</translation>
    </message>
    <message>
        <source>Certyfikat jest zarejestrowany w systemie.</source>
        <translation>Сертификат зарегистрирован в системе.</translation>
    </message>
    <message>
        <source>Token</source>
        <translation>Токен</translation>
    </message>
    <message>
        <source>Czytnik</source>
        <translation>Считыватель</translation>
    </message>
    <message>
        <source>Nazwa:</source>
        <translation>Имя:</translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation>Серийный номер:</translation>
    </message>
    <message>
        <source>Producent:</source>
        <translation>Производитель:</translation>
    </message>
    <message>
        <source>Model:</source>
        <translation>Модель:</translation>
    </message>
    <message>
        <source>Minimalna długość PIN-u:</source>
        <translation>Минимальная длина PIN-кода:</translation>
    </message>
    <message>
        <source>Maksymalna długość PIN-u:</source>
        <translation>Максимальная длина PIN-кода:</translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty prywatne:</source>
        <translation>Общий объём памяти для закрытых объектов:</translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty prywatne:</source>
        <translation>Свободная память для закрытых объектов:</translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty publiczne:</source>
        <translation>Общий объём памяти для открытых объектов:</translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty publiczne:</source>
        <translation>Свободная память для открытых объектов:</translation>
    </message>
</context>
<context>
    <name>CloudAcceptOnDeviceDialog</name>
    <message>
        <source>Uruchom aplikację zVera na swoim telefonie i zatwierdź operację.</source>
        <translation>Запустите приложение zVera на своём телефоне и подтвердите операцию.</translation>
    </message>
    <message>
        <source>Aby kontynuować, otwórz aplikację &lt;b&gt;zVera&lt;/b&gt; na swoim telefonie i zatwierdź operację.</source>
        <translation>Чтобы продолжить, откройте приложение &lt;b&gt;zVera&lt;/b&gt; на своём телефоне и подтвердите операцию.</translation>
    </message>
    <message>
        <source>Naciśnij &lt;b&gt;Zatwierdź&lt;/b&gt;, aby potwierdzić operację.</source>
        <translation>Нажмите &lt;b&gt;Подтвердить&lt;/b&gt;, чтобы подтвердить операцию.</translation>
    </message>
    <message>
        <source>Aby kontynuować, otwórz aplikację &lt;b&gt;kLoma&lt;/b&gt; na swoim telefonie i zatwierdź operację.</source>
        <translation>Чтобы продолжить, откройте приложение &lt;b&gt;kLoma&lt;/b&gt; на своём телефоне и подтвердите операцию.</translation>
    </message>
    <message>
        <source>Otwórz aplikację &lt;b&gt;kLoma&lt;/b&gt; na swoim urządzeniu mobilnym.</source>
        <translation>Откройте приложение &lt;b&gt;kLoma&lt;/b&gt; на своём мобильном устройстве.</translation>
    </message>
    <message>
        <source>Otwórz aplikację &lt;b&gt;zVera&lt;/b&gt; na swoim urządzeniu mobilnym.</source>
        <translation>Откройте приложение &lt;b&gt;zVera&lt;/b&gt; на своём мобильном устройстве.</translation>
    </message>
</context>
<context>
    <name>CloudAcceptOnDeviceDialogClass</name>
    <message>
        <source>Oczekiwanie na potwierdzenie.</source>
        <translation>Ожидание подтверждения.</translation>
    </message>
    <message>
        <source>Aby kontynuować, otwórz aplikację zVera na swoim telefonie i zatwierdź operację.</source>
        <translation>Чтобы продолжить, откройте приложение zVera на своём телефоне и подтвердите операцию.</translation>
    </message>
    <message>
        <source>Otwórz aplikację zVera lub kLoma na swoim urządzeniu mobilnym.</source>
        <translation>Откройте приложение zVera или kLoma на своём мобильном устройстве.</translation>
    </message>
    <message>
        <source>Odszukaj powiadomienie o oczekującej operacji.</source>
        <translation>Найдите уведомление об ожидающей операции.</translation>
    </message>
    <message>
        <source>Naciśnij Zatwierdź, aby potwierdzić operację.</source>
        <translation>Нажмите «Подтвердить», чтобы подтвердить операцию.</translation>
    </message>
    <message>
        <source>Oczekiwanie na odpowiedź z aplikacji mobilnej…</source>
        <translation>Ожидание ответа от мобильного приложения…</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>CloudPinDialog</name>
    <message>
        <source>Dalmoro - Wprowadź PIN podpisu</source>
        <translation>Dalmoro - Введите PIN-код подписи</translation>
    </message>
    <message>
        <source>Wprowadź PIN podpisu</source>
        <translation>Введите PIN-код подписи</translation>
    </message>
    <message>
        <source>Odczytaj PIN podpisu z aplikacji zVera na swoim telefonie i wprowadź go poniżej.</source>
        <translation>Прочитайте PIN-код подписи в приложении zVera на своём телефоне и введите его ниже.</translation>
    </message>
    <message>
        <source>PIN podpisu </source>
        <translation>PIN-код подписи </translation>
    </message>
    <message>
        <source>Zatwierdź</source>
        <translation>Подтвердить</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Wprowadź PIN pieczęci</source>
        <translation>Введите PIN-код печати</translation>
    </message>
    <message>
        <source>Odczytaj PIN pieczęci z aplikacji &lt;b&gt;kLoma&lt;/b&gt; na swoim telefonie i wprowadź go poniżej.</source>
        <translation>Прочитайте PIN-код печати в приложении &lt;b&gt;kLoma&lt;/b&gt; на своём телефоне и введите его ниже.</translation>
    </message>
    <message>
        <source>PIN pieczęci</source>
        <translation>PIN-код печати</translation>
    </message>
    <message>
        <source>Odczytaj PIN podpisu z aplikacji &lt;b&gt;zVera&lt;/b&gt; na swoim telefonie i wprowadź go poniżej.</source>
        <translation>Прочитайте PIN-код подписи в приложении &lt;b&gt;zVera&lt;/b&gt; на своём телефоне и введите его ниже.</translation>
    </message>
    <message>
        <source>PIN podpisu</source>
        <translation>PIN-код подписи</translation>
    </message>
</context>
<context>
    <name>ContrSignResultWizardPage</name>
    <message>
        <source>Zakończono dodawanie kontrasygnaty</source>
        <translation>Добавление контрподписи завершено</translation>
    </message>
</context>
<context>
    <name>ContrSignatureWizard</name>
    <message>
        <source>Składanie kontrasygnaty</source>
        <translation>Создание контрподписи</translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation>Список файлов</translation>
    </message>
    <message>
        <source>Weryfikacja zakończona</source>
        <translation>Проверка завершена</translation>
    </message>
    <message>
        <source>Dodaj kontrasygnatę</source>
        <translation>Добавить контрподпись</translation>
    </message>
    <message>
        <source>&amp;Dalej &gt;</source>
        <translation>&amp;Далее &gt;</translation>
    </message>
</context>
<context>
    <name>ConvertLongStartWizardPage</name>
    <message>
        <source>Nie wybrano żadnego dokumentu.</source>
        <translation>Не выбрано ни одного документа.</translation>
    </message>
    <message>
        <source>Dodawanie postaci archiwalnej :</source>
        <translation>Добавление архивной формы :</translation>
    </message>
    <message>
        <source>Konwertowanie do postaci LONG :</source>
        <translation>Преобразование в форму LONG :</translation>
    </message>
</context>
<context>
    <name>CustomTreeWidgetClass</name>
    <message>
        <source>CustomTreeWidget</source>
        <translation>CustomTreeWidget</translation>
    </message>
</context>
<context>
    <name>DialogAddSignature</name>
    <message>
        <source>Dodawanie podpisu</source>
        <translation>Добавление подписи</translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation>Список файлов</translation>
    </message>
    <message>
        <source>Pliki z podpisami</source>
        <translation>Файлы с подписями</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików.</source>
        <translation>Не указано ни одного файла.</translation>
    </message>
    <message>
        <source>Dodawanie podpisu :</source>
        <translation>Добавление подписи :</translation>
    </message>
    <message>
        <source>Zakończono operację dodawania podpisu</source>
        <translation>Операция добавления подписи завершена</translation>
    </message>
    <message>
        <source>Przerwano operację dodawania podpisu</source>
        <translation>Операция добавления подписи прервана</translation>
    </message>
</context>
<context>
    <name>DialogSign</name>
    <message>
        <source>Pieczęć elektroniczna</source>
        <translation>Электронная печать</translation>
    </message>
    <message>
        <source>Podpis elektroniczny</source>
        <translation>Электронная подпись</translation>
    </message>
    <message>
        <source>Lista dokumentów XML oraz załączników</source>
        <translation>Список документов XML и вложений</translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation>Список файлов</translation>
    </message>
    <message>
        <source>Dokumenty xml (*.xml)</source>
        <translation>Документы XML (*.xml)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Dokumenty XML (*.xml)</source>
        <translation>Документы XML (*.xml)</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Zakończono operację pieczętowania</source>
        <translation>Операция наложения печати завершена</translation>
    </message>
    <message>
        <source>Zakończono operację podpisywania</source>
        <translation>Операция подписания завершена</translation>
    </message>
    <message>
        <source>Plik o nazwie &lt;b&gt;%1&lt;/b&gt; występuje na liście kilka razy.
Nie można umieścić pliku z podpisem w katalogu wskazanym przez użytkownika.
Aby kontynuować operację podpisywania ze wskazanymi dokumentami, zaznacz opcję &quot;Zapisz plik z podpisem w katalogu z oryginalnym dokumentem&quot;.</source>
        <translation>Файл с именем &lt;b&gt;%1&lt;/b&gt; встречается в списке несколько раз.
Невозможно поместить файл с подписью в каталог, указанный пользователем.
Чтобы продолжить подписание указанных документов, отметьте параметр &quot;Сохранять файл с подписью в каталоге с исходным документом&quot;.</translation>
    </message>
    <message>
        <source>Błąd!</source>
        <translation>Ошибка!</translation>
    </message>
    <message>
        <source>Nie zdefiniowano miejsca, w którym mają zostać złożone podpisy.</source>
        <translation>Не задано место, в котором должны быть размещены подписи.</translation>
    </message>
    <message>
        <source>Nie można ustawić proxy.</source>
        <translation>Невозможно установить прокси.</translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików do podpisania.</source>
        <translation>Не указано ни одного файла для подписания.</translation>
    </message>
    <message>
        <source>Pieczętowanie:</source>
        <translation>Наложение печати:</translation>
    </message>
    <message>
        <source>Podpisywanie:</source>
        <translation>Подписание:</translation>
    </message>
    <message>
        <source>Nie wybrano pliku</source>
        <translation>Файл не выбран</translation>
    </message>
    <message>
        <source>Wybierz plik, na rzecz którego chcesz zmienić opcje pieczęci.</source>
        <translation>Выберите файл, для которого вы хотите изменить параметры печати.</translation>
    </message>
    <message>
        <source>Wybierz plik, na rzecz którego chcesz zmienić opcje podpisu.</source>
        <translation>Выберите файл, для которого вы хотите изменить параметры подписи.</translation>
    </message>
</context>
<context>
    <name>DialogTimestamp</name>
    <message>
        <source>Znakowanie czasem</source>
        <translation>Проставление метки времени</translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation>Список файлов</translation>
    </message>
    <message>
        <source>Pliki XML (*.xml)</source>
        <translation>Файлы XML (*.xml)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików.</source>
        <translation>Не указано ни одного файла.</translation>
    </message>
    <message>
        <source>Znakowanie czasem :</source>
        <translation>Проставление метки времени :</translation>
    </message>
    <message>
        <source>Zakończono operację znakowania czasem</source>
        <translation>Операция проставления метки времени завершена</translation>
    </message>
    <message>
        <source>Przerwano operację znakowania czasem</source>
        <translation>Операция проставления метки времени прервана</translation>
    </message>
    <message>
        <source>Pliki z podpisami (*.pem *.sig *.p7s *.xades *.signPro *.asics *.asice)</source>
        <translation>Файлы с подписями (*.pem *.sig *.p7s *.xades *.signPro *.asics *.asice)</translation>
    </message>
</context>
<context>
    <name>DocumentViewDialog</name>
    <message>
        <source>Informacje o podpisanym dokumencie</source>
        <translation>Информация о подписанном документе</translation>
    </message>
    <message>
        <source>Plik z podpisem:</source>
        <translation>Файл с подписью:</translation>
    </message>
    <message>
        <source>Format podpisu:</source>
        <translation>Формат подписи:</translation>
    </message>
    <message>
        <source>Typ podpisu :</source>
        <translation>Тип подписи :</translation>
    </message>
    <message>
        <source>Zapisz dokument</source>
        <translation>Сохранить документ</translation>
    </message>
    <message>
        <source>Plik z dokumentem:</source>
        <translation>Файл с документом:</translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation>Показать документ</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Błąd podczas przygotowania profilu dla aplikacji.</source>
        <translation>Ошибка при подготовке профиля для приложения.</translation>
    </message>
    <message>
        <source>Plik nie zawiera poprawnego podpisu.</source>
        <translation>Файл не содержит корректной подписи.</translation>
    </message>
    <message>
        <source>Błąd podczas analizy pliku z podpisem.</source>
        <translation>Ошибка при анализе файла с подписью.</translation>
    </message>
    <message>
        <source>Podpisane dokumenty:</source>
        <translation>Подписанные документы:</translation>
    </message>
    <message>
        <source>Brak aplikacji skojarzonej ze wskazanym typem pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation>Нет приложения, связанного с указанным типом файла.
Просмотр не будет выполнен.</translation>
    </message>
    <message>
        <source>Błąd podczas uruchamiania aplikacji skojarzonej ze wskazanym typem pliku.</source>
        <translation>Ошибка при запуске приложения, связанного с указанным типом файла.</translation>
    </message>
    <message>
        <source>Błąd podczas ustanawiania blokady pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation>Ошибка при установке блокировки файла.
Просмотр не будет выполнен.</translation>
    </message>
    <message>
        <source>Dokument ma rozszerzenie pliku &quot;.xades&quot;, dla którego oprogramowaniem domyślnym jest Orvalis Signature. Nie można uruchomić drugiej instancji programu.
Prezentacja nie zostanie wykonana.</source>
        <translation>Документ имеет расширение файла &quot;.xades&quot;, для которого программой по умолчанию является Orvalis Signature. Невозможно запустить второй экземпляр программы.
Просмотр не будет выполнен.</translation>
    </message>
    <message>
        <source>Nie można uruchomić drugiej instancji programu.
Prezentacja nie zostanie wykonana.</source>
        <translation>Невозможно запустить второй экземпляр программы.
Просмотр не будет выполнен.</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Сохранить файл</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Błąd!</source>
        <translation>Ошибка!</translation>
    </message>
</context>
<context>
    <name>FileExtListView</name>
    <message>
        <source>Dodaj rozszerzenie</source>
        <translation>Добавить расширение</translation>
    </message>
    <message>
        <source>Usuń rozszerzenie</source>
        <translation>Удалить расширение</translation>
    </message>
</context>
<context>
    <name>FileExtListViewItemDelegate</name>
    <message>
        <source>Rozszerzenie już istnieje!</source>
        <translation>Расширение уже существует!</translation>
    </message>
</context>
<context>
    <name>GraphicalSignature</name>
    <message>
        <source>Nie ma plików do podpisania</source>
        <translation>Нет файлов для подписания</translation>
    </message>
    <message>
        <source>Informacje jak poruszać się po pliku PDF</source>
        <translation>Информация о навигации по PDF-файлу</translation>
    </message>
    <message>
        <source>Proszę zaznaczyć obszar w którym zostanie umieszczony podpis</source>
        <translation>Выделите область, в которой будет размещена подпись</translation>
    </message>
    <message>
        <source>Pierwsza strona</source>
        <translation>Первая страница</translation>
    </message>
    <message>
        <source>Poprzednia strona</source>
        <translation>Предыдущая страница</translation>
    </message>
    <message>
        <source>Następna strona</source>
        <translation>Следующая страница</translation>
    </message>
    <message>
        <source>Ostatnia strona</source>
        <translation>Последняя страница</translation>
    </message>
    <message>
        <source>Zastosuj dla pozostałych</source>
        <translation>Применить для остальных</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas konwersji pliku PDF na obrazy. </source>
        <translation>Произошла ошибка при преобразовании PDF-файла в изображения. </translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Dla pliku: %1 nie udało się zastosować domyślnej lokalizacji efektu graficznego podpisu.</source>
        <translation>Для файла: %1 не удалось применить расположение графического элемента подписи по умолчанию.</translation>
    </message>
    <message>
        <source>Proszę wskazać odpowiednie miejsce</source>
        <translation>Укажите подходящее место</translation>
    </message>
</context>
<context>
    <name>GraphicalSignatureOptions</name>
    <message>
        <source>Dodaj napis &quot;Pieczęć elektroniczna złożona przez ...&quot;</source>
        <translation>Добавить надпись &quot;Электронная печать поставлена ...&quot;</translation>
    </message>
    <message>
        <source>Dodaj napis &quot;Podpisano elektronicznie przez ...&quot;</source>
        <translation>Добавить надпись &quot;Электронно подписано ...&quot;</translation>
    </message>
    <message>
        <source>Dodaj logo</source>
        <translation>Добавить логотип</translation>
    </message>
    <message>
        <source>Wybierz obraz</source>
        <translation>Выберите изображение</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Opieczętowany elektronicznie przez</source>
        <translation>Электронная печать поставлена</translation>
    </message>
    <message>
        <source>Podpisany elektronicznie przez</source>
        <translation>Электронно подписано</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>Выберите файл</translation>
    </message>
    <message>
        <source>Files (*.png *.jpg *.jpeg, *.svg)</source>
        <translation>Файлы (*.png *.jpg *.jpeg, *.svg)</translation>
    </message>
    <message>
        <source>Czy chcesz anulować wszystkie podpisy?</source>
        <translation>Вы хотите отменить все подписи?</translation>
    </message>
</context>
<context>
    <name>OVGuiUtils</name>
    <message>
        <source>Uwaga!</source>
        <translation>Внимание!</translation>
    </message>
    <message>
        <source>Prezentacja podpisywanych danych odbywa się z wykorzystaniem skojarzenia rozszerzenia pliku z aplikacją przypisaną do niego w systemie operacyjnym. Ponieważ skojarzenia te mogą zostać zmienione bez wiedzy użytkownika, a także z powodu występowania wielu formatów danych, w których aktywna zawartość (np. makra) może zmieniać sposób wyświetlania, oprogramowanie Orvalis nie odpowiada za poprawność prezentacji danych. Użytkownik aplikacji odpowiedzialny jest za stosowanie takich formatów danych, których prezentacja jest uniezależniona od czasu i miejsca.</source>
        <translation>Подписываемые данные отображаются с использованием связи расширения файла с приложением, назначенным ему в операционной системе. Поскольку эти связи могут быть изменены без ведома пользователя, а также из-за существования множества форматов данных, в которых активное содержимое (например, макросы) может изменять способ отображения, программное обеспечение Orvalis не отвечает за корректность отображения данных. Пользователь приложения несёт ответственность за использование таких форматов данных, отображение которых не зависит от времени и места.</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Lista wyszukiwanych lokalizacji z plikiem pomocy:</source>
        <translation>Список мест поиска файла справки:</translation>
    </message>
    <message>
        <source>Plik z pomocą nie został odnaleziony.</source>
        <translation>Файл справки не найден.</translation>
    </message>
    <message>
        <source>Nie udało się uruchomić pliku z pomocą</source>
        <translation>Не удалось открыть файл справки</translation>
    </message>
    <message>
        <source>Błąd weryfikacji typu podpisu</source>
        <translation>Ошибка проверки типа подписи</translation>
    </message>
    <message>
        <source>Nieznany</source>
        <translation>Неизвестный</translation>
    </message>
</context>
<context>
    <name>OVToolBar</name>
    <message>
        <source>Dodaj plik</source>
        <translation>Добавить файл</translation>
    </message>
    <message>
        <source>Dodaj katalog</source>
        <translation>Добавить каталог</translation>
    </message>
    <message>
        <source>Usuń zaznaczony plik z listy</source>
        <translation>Удалить выбранный файл из списка</translation>
    </message>
    <message>
        <source>Usuń wszystkie pliki z listy</source>
        <translation>Удалить все файлы из списка</translation>
    </message>
    <message>
        <source>Dodaj załącznik</source>
        <translation>Добавить вложение</translation>
    </message>
    <message>
        <source>Pokaż pomoc</source>
        <translation>Показать справку</translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation>Показать документ</translation>
    </message>
    <message>
        <source>Prezentuj podpis</source>
        <translation>Показать подпись</translation>
    </message>
    <message>
        <source>Pokaż certyfikat</source>
        <translation>Показать сертификат</translation>
    </message>
    <message>
        <source>Konwertuj podpisy do postaci long</source>
        <translation>Преобразовать подписи в форму LONG</translation>
    </message>
    <message>
        <source>Pokaż raport</source>
        <translation>Показать отчёт</translation>
    </message>
    <message>
        <source>Pokaż raport zbiorczy</source>
        <translation>Показать сводный отчёт</translation>
    </message>
    <message>
        <source>Otwórz katalog zawierający plik</source>
        <translation>Открыть каталог, содержащий файл</translation>
    </message>
    <message>
        <source>Utwórz raport PDF</source>
        <translation>Создать отчёт PDF</translation>
    </message>
</context>
<context>
    <name>OrvGuiCtx</name>
    <message>
        <source>Opieczętowany elektronicznie przez</source>
        <translation>Электронная печать поставлена</translation>
    </message>
    <message>
        <source>Podpisany elektronicznie przez</source>
        <translation>Электронно подписано</translation>
    </message>
    <message>
        <source>Błąd usługi podpisującej zVera / kLoma.</source>
        <translation>Ошибка службы подписания zVera / kLoma.</translation>
    </message>
    <message>
        <source>Karta zablokowana !!!</source>
        <translation>Карта заблокирована !!!</translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowy aktywny PIN podpisu z aplikacji mobilnej</source>
        <translation>Введён неверный активный PIN-код подписи из мобильного приложения</translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowe hasło do pieczęci</source>
        <translation>Введён неверный пароль для печати</translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowy PIN</source>
        <translation>Введён неверный PIN-код</translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowe hasło</source>
        <translation>Введён неверный пароль</translation>
    </message>
    <message>
        <source>Nieprawidłowe hasło do pliku z punktami zaufania</source>
        <translation>Неверный пароль файла с точками доверия</translation>
    </message>
    <message>
        <source>Nieprawidłowe hasło do klucza do podpisywania</source>
        <translation>Неверный пароль ключа подписи</translation>
    </message>
    <message>
        <source>Brak uprawnień do klucza</source>
        <translation>Нет прав доступа к ключу</translation>
    </message>
    <message>
        <source>Błąd połączenia z usługą podpisującą </source>
        <translation>Ошибка соединения со службой подписания </translation>
    </message>
    <message>
        <source>Transakcja podpisu nie została potwierdzona w aplikacji zVera.</source>
        <translation>Транзакция подписи не подтверждена в приложении zVera.</translation>
    </message>
    <message>
        <source>Transakcja podpisu nie została potwierdzona w aplikacji kLoma.</source>
        <translation>Транзакция подписи не подтверждена в приложении kLoma.</translation>
    </message>
    <message>
        <source>Błąd usługi podpisującej </source>
        <translation>Ошибка службы подписания </translation>
    </message>
    <message>
        <source>Błąd serwera: </source>
        <translation>Ошибка сервера: </translation>
    </message>
    <message>
        <source>Błąd usługi podpisującej zVera.</source>
        <translation>Ошибка службы подписания zVera.</translation>
    </message>
    <message>
        <source>
Nie można kontynuować operacji składania podpisu.</source>
        <translation>
Невозможно продолжить операцию подписания.</translation>
    </message>
    <message>
        <source>Nie można wczytać certyfikatu użytkownika.</source>
        <translation>Невозможно загрузить сертификат пользователя.</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika został unieważniony.</source>
        <translation>Сертификат пользователя отозван.</translation>
    </message>
    <message>
        <source>Certyfikatu użytkownika jest poza okresem ważności.</source>
        <translation>Сертификат пользователя находится вне срока действия.</translation>
    </message>
    <message>
        <source>Błąd inicjalizacji biblioteki PKCS#11.
Kod błędu: %1</source>
        <translation>Ошибка инициализации библиотеки PKCS#11.
Код ошибки: %1</translation>
    </message>
    <message>
        <source>Nie można ustawić proxy.</source>
        <translation>Невозможно установить прокси.</translation>
    </message>
    <message>
        <source>Kod błędu: </source>
        <translation>Код ошибки: </translation>
    </message>
    <message>
        <source>Błędny Pin!</source>
        <translation>Неверный PIN-код!</translation>
    </message>
    <message>
        <source>Skrót wiadomości (Message digest)</source>
        <translation>Хеш сообщения (Message digest)</translation>
    </message>
    <message>
        <source>Typ zawartości (Content type)</source>
        <translation>Тип содержимого (Content type)</translation>
    </message>
    <message>
        <source>Deklarowany czas złożenia podpisu (Signing time)</source>
        <translation>Заявленное время подписания (Signing time)</translation>
    </message>
    <message>
        <source>Certyfikat klucza podpisującego (Signing certificate)</source>
        <translation>Сертификат ключа подписи (Signing certificate)</translation>
    </message>
    <message>
        <source>Polityka podpisu</source>
        <translation>Политика подписи</translation>
    </message>
    <message>
        <source>Random nonce</source>
        <translation>Случайное число (Random nonce)</translation>
    </message>
    <message>
        <source>Numer kolejny (Sequence number)</source>
        <translation>Порядковый номер (Sequence number)</translation>
    </message>
    <message>
        <source>Content hint</source>
        <translation>Подсказка о содержимом (Content hint)</translation>
    </message>
    <message>
        <source>Issuer and Serial Number</source>
        <translation>Издатель и серийный номер (Issuer and Serial Number)</translation>
    </message>
    <message>
        <source>KIR signed file name</source>
        <translation>Имя подписанного файла KIR</translation>
    </message>
    <message>
        <source>Rodzaj zobowiązania (Commitment type)</source>
        <translation>Тип обязательства (Commitment type)</translation>
    </message>
    <message>
        <source>Signature production place</source>
        <translation>Место создания подписи (Signature production place)</translation>
    </message>
    <message>
        <source>Rola, w której występuje podpisujący (Signer Role)</source>
        <translation>Роль подписанта (Signer Role)</translation>
    </message>
    <message>
        <source>Data object format</source>
        <translation>Формат объекта данных (Data object format)</translation>
    </message>
    <message>
        <source>Nieznany typ atrybutu</source>
        <translation>Неизвестный тип атрибута</translation>
    </message>
    <message>
        <source>Dokument</source>
        <translation>Документ</translation>
    </message>
    <message>
        <source>Plik nie zawiera poprawnego podpisu.</source>
        <translation>Файл не содержит корректной подписи.</translation>
    </message>
    <message>
        <source>Błąd podczas analizy pliku z podpisem.</source>
        <translation>Ошибка при анализе файла с подписью.</translation>
    </message>
    <message>
        <source>Dokumenty odłączone</source>
        <translation>Отсоединённые документы</translation>
    </message>
    <message>
        <source>Niepoprawna wartość podpisu pod dokumentem.</source>
        <translation>Неверное значение подписи документа.</translation>
    </message>
    <message>
        <source>Niezgodne skróty z podpisu i dokumentu.</source>
        <translation>Хеши подписи и документа не совпадают.</translation>
    </message>
    <message>
        <source>Błąd weryfikacji ścieżki certyfikatów.</source>
        <translation>Ошибка проверки цепочки сертификатов.</translation>
    </message>
    <message>
        <source>Niepoprawna struktura podpisu.</source>
        <translation>Неверная структура подписи.</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika jest przeterminowany. Do pełnej weryfikacji brakuje listy CRL
 wystawionej przed upływem terminu ważności certyfikatu.</source>
        <translation>Срок действия сертификата пользователя истёк. Для полной проверки не хватает списка CRL,
 выпущенного до окончания срока действия сертификата.</translation>
    </message>
    <message>
        <source>Status weryfikacji podpisu: </source>
        <translation>Статус проверки подписи: </translation>
    </message>
    <message>
        <source>Kontrasygnata</source>
        <translation>Контрподпись</translation>
    </message>
    <message>
        <source>Podpis</source>
        <translation>Подпись</translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile kontrpodpis został złożony przed </source>
        <translation>Результат проверки имеет доказательную силу, если контрподпись была поставлена до </translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile podpis został złożony przed </source>
        <translation>Результат проверки имеет доказательную силу, если подпись была поставлена до </translation>
    </message>
    <message>
        <source>Błąd orvSetVerifyTime </source>
        <translation>Ошибка orvSetVerifyTime </translation>
    </message>
    <message>
        <source>Znaczniki czasu: </source>
        <translation>Метки времени: </translation>
    </message>
    <message>
        <source>Znacznik czasu</source>
        <translation>Метка времени</translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation>Метка времени. Не удалось получить информацию о метке.</translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation>Метка времени. Не удалось получить информацию о статусе метки.</translation>
    </message>
    <message>
        <source>Archiwalne znaczniki czasu: </source>
        <translation>Архивные метки времени: </translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu</source>
        <translation>Архивная метка времени</translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation>Архивная метка времени. Не удалось получить информацию о метке.</translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation>Архивная метка времени. Не удалось получить информацию о статусе метки.</translation>
    </message>
    <message>
        <source>Kontrasygnaty: </source>
        <translation>Контрподписи: </translation>
    </message>
    <message>
        <source>Kontrasygnata </source>
        <translation>Контрподпись </translation>
    </message>
    <message>
        <source>Podpisana przez:</source>
        <translation>Подписано:</translation>
    </message>
    <message>
        <source>Nie udało się policzyć skrótu SHA256 z dokumentu: </source>
        <translation>Не удалось вычислить хеш SHA256 документа: </translation>
    </message>
    <message>
        <source>Skrot SHA256 z dokumentu: </source>
        <translation>Хеш SHA256 документа: </translation>
    </message>
    <message>
        <source>Liczba podpisów: </source>
        <translation>Количество подписей: </translation>
    </message>
    <message>
        <source>Podpis numer: </source>
        <translation>Подпись номер: </translation>
    </message>
    <message>
        <source>Typ podpisu: </source>
        <translation>Тип подписи: </translation>
    </message>
    <message>
        <source>Brak podpisów</source>
        <translation>Нет подписей</translation>
    </message>
    <message>
        <source>Podpis </source>
        <translation>Подпись </translation>
    </message>
    <message>
        <source>Brak certyfikatu wysyłającego</source>
        <translation>Нет сертификата отправителя</translation>
    </message>
    <message>
        <source>Funkcja skrótu podpisu: </source>
        <translation>Хеш-функция подписи: </translation>
    </message>
    <message>
        <source>Funkcja skrótu dokumentu: </source>
        <translation>Хеш-функция документа: </translation>
    </message>
    <message>
        <source>Podpisany przez: </source>
        <translation>Подписано: </translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień podany w znaczniku czasu.</source>
        <translation>Действительность подписи проверена на дату, указанную в метке времени.</translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień </source>
        <translation>Действительность подписи проверена на дату </translation>
    </message>
    <message>
        <source>Certyfikat straci ważność za </source>
        <translation>Срок действия сертификата истекает через </translation>
    </message>
    <message>
        <source> dzień.</source>
        <translation> день.</translation>
    </message>
    <message>
        <source> dni.</source>
        <translation> дн.</translation>
    </message>
    <message>
        <source>Nie znaleziono karty.</source>
        <translation>Карта не найдена.</translation>
    </message>
    <message>
        <source>Rozpoczynanie podpisywania.</source>
        <translation>Начало подписания.</translation>
    </message>
    <message>
        <source>Nie można zweryfikować certyfikatu użytkownika.</source>
        <translation>Невозможно проверить сертификат пользователя.</translation>
    </message>
    <message>
        <source>Nie można pobrać ścieżki weryfikacji dla certyfikatu użytkownika.</source>
        <translation>Невозможно получить цепочку проверки для сертификата пользователя.</translation>
    </message>
    <message>
        <source>Nie można pobrać certyfikatu użytkownika ze ścieżki weryfikacji.</source>
        <translation>Невозможно получить сертификат пользователя из цепочки проверки.</translation>
    </message>
    <message>
        <source>Certyfikat podpisującego</source>
        <translation>Сертификат подписанта</translation>
    </message>
    <message>
        <source>Podpisane atrybuty</source>
        <translation>Подписанные атрибуты</translation>
    </message>
    <message>
        <source>Wystawiony przez:</source>
        <translation>Кем выдан:</translation>
    </message>
    <message>
        <source>Nie można uzyskać informacji o wystawcy znacznika. Brak identyfikatora wyróżniającego.</source>
        <translation>Невозможно получить информацию об издателе метки. Отсутствует отличительный идентификатор.</translation>
    </message>
    <message>
        <source>Nie został uwzględniony przy weryfikacji podpisu</source>
        <translation>Не учитывался при проверке подписи</translation>
    </message>
    <message>
        <source>nieweryfikowalna</source>
        <translation>не поддаётся проверке</translation>
    </message>
    <message>
        <source>nieweryfikowalny</source>
        <translation>не поддаётся проверке</translation>
    </message>
    <message>
        <source>niepoprawna</source>
        <translation>недействительна</translation>
    </message>
    <message>
        <source>niepoprawny</source>
        <translation>недействительна</translation>
    </message>
    <message>
        <source>nie w pełni zweryfikowana</source>
        <translation>проверена не полностью</translation>
    </message>
    <message>
        <source>nie w pełni zweryfikowany</source>
        <translation>проверена не полностью</translation>
    </message>
    <message>
        <source>poprawnie zweryfikowana</source>
        <translation>успешно проверена</translation>
    </message>
    <message>
        <source>poprawnie zweryfikowany</source>
        <translation>успешно проверена</translation>
    </message>
    <message>
        <source> nieweryfikowalny</source>
        <translation> не поддаётся проверке</translation>
    </message>
    <message>
        <source> niepoprawny</source>
        <translation> недействительна</translation>
    </message>
    <message>
        <source> nie w pełni zweryfikowany</source>
        <translation> проверена не полностью</translation>
    </message>
    <message>
        <source>Rodzaj pieczęci: kwalifikowana</source>
        <translation>Тип печати: квалифицированная</translation>
    </message>
    <message>
        <source>Rodzaj podpisu: kwalifikowany</source>
        <translation>Тип подписи: квалифицированная</translation>
    </message>
    <message>
        <source>Rodzaj pieczęci: zaawansowana, weryfikowana kwalifikowanym certyfikatem</source>
        <translation>Тип печати: усиленная, проверяемая квалифицированным сертификатом</translation>
    </message>
    <message>
        <source>Rodzaj podpisu: zaawansowany, weryfikowany kwalifikowanym certyfikatem</source>
        <translation>Тип подписи: усиленная, проверяемая квалифицированным сертификатом</translation>
    </message>
    <message>
        <source>Rodzaj pieczęci: niekwalifikowana</source>
        <translation>Тип печати: неквалифицированная</translation>
    </message>
    <message>
        <source>Rodzaj podpisu: niekwalifikowany</source>
        <translation>Тип подписи: неквалифицированная</translation>
    </message>
    <message>
        <source>Certyfikat jest certyfikatem kwalifikowanym</source>
        <translation>Сертификат является квалифицированным сертификатом</translation>
    </message>
    <message>
        <source>Certyfikat NIE jest certyfikatem kwalifikowanym</source>
        <translation>Сертификат НЕ является квалифицированным сертификатом</translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
(orvGetProfileAttr : </source>
        <translation>Ошибка конфигурации.
(orvGetProfileAttr : </translation>
    </message>
    <message>
        <source>Podpisy zVera nie są wspierane w bieżącej bibliotece PKCS#11. Aby skorzystać z podpisów zVera pobierz najnowszą wersję oprogramowania Kalvex ze strony </source>
        <translation>Подписи zVera не поддерживаются текущей библиотекой PKCS#11. Чтобы использовать подписи zVera, загрузите последнюю версию программного обеспечения Kalvex с сайта </translation>
    </message>
    <message>
        <source>(orvInitEx kod błędu : </source>
        <translation>(код ошибки orvInitEx : </translation>
    </message>
    <message>
        <source>Błąd ustawienia opcji: </source>
        <translation>Ошибка установки параметра: </translation>
    </message>
    <message>
        <source>initOrvTls() Błąd funkcji orvCreateProfile</source>
        <translation>initOrvTls() Ошибка функции orvCreateProfile</translation>
    </message>
    <message>
        <source>initOrvTls() Błąd funkcji orvInitEx: </source>
        <translation>initOrvTls() Ошибка функции orvInitEx: </translation>
    </message>
    <message>
        <source>initOrvTls() Błąd funkcji orvAuthenticateEx: </source>
        <translation>initOrvTls() Ошибка функции orvAuthenticateEx: </translation>
    </message>
    <message>
        <source>Błąd wczytywania certyfikatu TLS z konfiguracji. Kod błędu: </source>
        <translation>Ошибка загрузки сертификата TLS из конфигурации. Код ошибки: </translation>
    </message>
    <message>
        <source>Błąd dodawania certyfikatu TLS do punktu zaufania. Kod błędu: </source>
        <translation>Ошибка добавления сертификата TLS в точку доверия. Код ошибки: </translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
(</source>
        <translation>Ошибка конфигурации.
(</translation>
    </message>
    <message>
        <source>Błąd kopiowania ustawień w rejestrze</source>
        <translation>Ошибка копирования настроек в реестре</translation>
    </message>
    <message>
        <source>Błąd podczas kopiowania profilu</source>
        <translation>Ошибка при копировании профиля</translation>
    </message>
    <message>
        <source>Ta wersja programu nie obsługuje profili zapisanych w pliku</source>
        <translation>Эта версия программы не поддерживает профили, сохранённые в файле</translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
Nie ma utworzonych żadnych profili. </source>
        <translation>Ошибка конфигурации.
Не создано ни одного профиля. </translation>
    </message>
    <message>
        <source>Konfiguracja pakietu nie zawiera żadnego profilu.</source>
        <translation>Конфигурация пакета не содержит ни одного профиля.</translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
(Błąd odczytu profilu : </source>
        <translation>Ошибка конфигурации.
(Ошибка чтения профиля : </translation>
    </message>
    <message>
        <source>Błąd odczytu profilu </source>
        <translation>Ошибка чтения профиля </translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
Nieobsługiwany typ bazy danych.</source>
        <translation>Ошибка конфигурации.
Неподдерживаемый тип базы данных.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas tworzenia katalogu: </source>
        <translation>Произошла ошибка при создании каталога: </translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
Nie można utworzyć bazy dla użytkownika. Kod błędu : </source>
        <translation>Ошибка конфигурации.
Невозможно создать базу данных для пользователя. Код ошибки : </translation>
    </message>
    <message>
        <source>Błąd!</source>
        <translation>Ошибка!</translation>
    </message>
</context>
<context>
    <name>OrvalisAbstractActionDialog</name>
    <message>
        <source>Sprawdzanie statusu certyfikatu…</source>
        <translation>Проверка статуса сертификата…</translation>
    </message>
    <message>
        <source>Podpis elektroniczny</source>
        <translation>Электронная подпись</translation>
    </message>
    <message>
        <source>GroupBox</source>
        <translation>GroupBox</translation>
    </message>
    <message>
        <source>Katalogi wyjściowe</source>
        <translation>Выходные каталоги</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
</context>
<context>
    <name>OrvalisAbstractActionQThread</name>
    <message>
        <source>Błędny Pin!</source>
        <translation>Неверный PIN-код!</translation>
    </message>
    <message>
        <source>Brak Pinu tokenu do podpisu!</source>
        <translation>Нет PIN-кода токена для подписи!</translation>
    </message>
    <message>
        <source>Błąd weryfikacji podpisu: </source>
        <translation>Ошибка проверки подписи: </translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci LONG: </source>
        <translation>Ошибка создания формы LONG: </translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci archiwalnej: </source>
        <translation>Ошибка создания архивной формы: </translation>
    </message>
    <message>
        <source>Dokument pominięty na żądanie użytkownika</source>
        <translation>Документ пропущен по запросу пользователя</translation>
    </message>
</context>
<context>
    <name>OrvalisAbstractActionWizard</name>
    <message>
        <source>Podpis elektroniczny</source>
        <translation>Электронная подпись</translation>
    </message>
</context>
<context>
    <name>OrvalisMainDialog</name>
    <message>
        <source>Funkcje podstawowe</source>
        <translation>Основные функции</translation>
    </message>
    <message>
        <source>Funkcje zaawansowane</source>
        <translation>Расширенные функции</translation>
    </message>
    <message>
        <source>Karta</source>
        <translation>Карта</translation>
    </message>
    <message>
        <source>Wersja:</source>
        <translation>Версия:</translation>
    </message>
    <message>
        <source>Ustawienia..</source>
        <translation>Настройки..</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Ustawienia...</source>
        <translation>Настройки...</translation>
    </message>
    <message>
        <source>Wersja: </source>
        <translation>Версия: </translation>
    </message>
</context>
<context>
    <name>OrvalisMainGBox</name>
    <message>
        <source>GroupBox</source>
        <translation>GroupBox</translation>
    </message>
    <message>
        <source>Podpisz i szyfruj</source>
        <translation>Подписать и зашифровать</translation>
    </message>
    <message>
        <source>Odszyfruj i weryfikuj</source>
        <translation>Расшифровать и проверить</translation>
    </message>
    <message>
        <source>Podpisz</source>
        <translation>Подписать</translation>
    </message>
    <message>
        <source>Pieczętuj</source>
        <translation>Поставить печать</translation>
    </message>
    <message>
        <source>Weryfikuj</source>
        <translation>Проверить</translation>
    </message>
    <message>
        <source>Kontrasygnata</source>
        <translation>Контрподпись</translation>
    </message>
    <message>
        <source>Znakuj
czasem</source>
        <translation>Проставить
метку времени</translation>
    </message>
    <message>
        <source>Zmień PIN</source>
        <translation>Изменить PIN</translation>
    </message>
    <message>
        <source>Odblokuj kartę</source>
        <translation>Разблокировать карту</translation>
    </message>
    <message>
        <source>Pobierz dane do
 logowania do serwera 
 znakowania czasem</source>
        <translation>Получить данные для
 входа на сервер 
 меток времени</translation>
    </message>
    <message>
        <source>Podpisz dokument 
XML z załącznikami</source>
        <translation>Подписать XML-документ 
с вложениями</translation>
    </message>
    <message>
        <source>Diagnostyka</source>
        <translation>Диагностика</translation>
    </message>
    <message>
        <source>Odnowienie certyfikatu</source>
        <translation>Обновление сертификата</translation>
    </message>
    <message>
        <source>Konfiguracja zVera / kLoma</source>
        <translation>Настройка zVera / kLoma</translation>
    </message>
    <message>
        <source>Znakuj czasem</source>
        <translation>Проставить метку времени</translation>
    </message>
    <message>
        <source>Pobierz dane do logowania do serwera znakowania czasem</source>
        <translation>Получить данные для входа на сервер меток времени</translation>
    </message>
    <message>
        <source>Podpisz dokument XML z załącznikami</source>
        <translation>Подписать XML-документ с вложениями</translation>
    </message>
    <message>
        <source>Dla centrów certyfikacyjnych innych niż Dalmoro nie ma możliwości wykonywania operacji na kartach, takich jak odblokowanie karty, zmiana numeru PIN czy odnowienie certyfikatu.</source>
        <translation>Для удостоверяющих центров, отличных от Dalmoro, невозможно выполнять операции с картами, такие как разблокировка карты, изменение PIN-кода или обновление сертификата.</translation>
    </message>
    <message>
        <source>Pieczęć zdalna nie jest skonfigurowana. Jeśli chcesz skonfigurować pieczęć zdalną, naciśnij przycisk „Anuluj”, a później wejdź do ustawień programu i w zakładce „jPelt” wprowadź dane konfiguracyjne.</source>
        <translation>Удалённая печать не настроена. Если вы хотите настроить удалённую печать, нажмите кнопку «Отмена», затем откройте настройки программы и на вкладке «jPelt» введите данные конфигурации.</translation>
    </message>
    <message>
        <source>Jeśli masz pieczęć na karcie, użyj klawisza „Podpisz”.</source>
        <translation>Если у вас есть печать на карте, нажмите кнопку «Подписать».</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas wyboru certyfikatu!</source>
        <translation>Произошла ошибка при выборе сертификата!</translation>
    </message>
    <message>
        <source>Dane do logowania do serwera znakowania czasem: </source>
        <translation>Данные для входа на сервер меток времени: </translation>
    </message>
    <message>
        <source>Adres: </source>
        <translation>Адрес: </translation>
    </message>
    <message>
        <source>Login: </source>
        <translation>Логин: </translation>
    </message>
    <message>
        <source>Hasło: </source>
        <translation>Пароль: </translation>
    </message>
</context>
<context>
    <name>OrvalisSignatureGui</name>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję</source>
        <translation>Чтобы запустить программу, необходимо закрыть второй экземпляр</translation>
    </message>
    <message>
        <source>Wskazanych plików nie przekazano do działającego programu.</source>
        <translation>Указанные файлы не переданы работающей программе.</translation>
    </message>
    <message>
        <source>Poprzednio uruchomiony program kończy pracę. Spróbuj uruchomić go ponownie za chwilę.</source>
        <translation>Ранее запущенная программа завершает работу. Попробуйте запустить её снова через минуту.</translation>
    </message>
    <message>
        <source>Działający program nie odpowiedział; nie wiadomo, czy przyjął wskazane pliki.</source>
        <translation>Работающая программа не ответила; неизвестно, приняла ли она указанные файлы.</translation>
    </message>
</context>
<context>
    <name>OrvalisTranslator</name>
    <message>
        <source>Brak zdefiniowanego serwera znakowania czasem</source>
        <translation>Не задан сервер меток времени</translation>
    </message>
    <message>
        <source>Wskazany plik nie zawiera prawidłowego podpisu</source>
        <translation>Указанный файл не содержит корректной подписи</translation>
    </message>
    <message>
        <source>Proszę włożyć kartę do czytnika</source>
        <translation>Вставьте карту в считыватель</translation>
    </message>
    <message>
        <source>Błąd podczas komunikacji z kartą</source>
        <translation>Ошибка при обмене данными с картой</translation>
    </message>
    <message>
        <source>Wskazany plik nie jest plikiem XML.</source>
        <translation>Указанный файл не является XML-файлом.</translation>
    </message>
    <message>
        <source>Błąd połączenia z serwerem</source>
        <translation>Ошибка соединения с сервером</translation>
    </message>
    <message>
        <source>Zbyt duży rozmiar pliku.</source>
        <translation>Слишком большой размер файла.</translation>
    </message>
    <message>
        <source>Nie udało się pobrać certyfikatu.</source>
        <translation>Не удалось получить сертификат.</translation>
    </message>
    <message>
        <source>Błędny certyfikat SSL</source>
        <translation>Неверный сертификат SSL</translation>
    </message>
    <message>
        <source>Błąd połączenia przy pomocy SSL</source>
        <translation>Ошибка соединения по SSL</translation>
    </message>
    <message>
        <source>Błędny format URL.</source>
        <translation>Неверный формат URL.</translation>
    </message>
    <message>
        <source>Nie udało się rozpoznać adresu serwera.</source>
        <translation>Не удалось распознать адрес сервера.</translation>
    </message>
    <message>
        <source>Przekroczony czas oczekiwania.</source>
        <translation>Превышено время ожидания.</translation>
    </message>
    <message>
        <source>Zbyt duży rozmiar podpisu.</source>
        <translation>Слишком большой размер подписи.</translation>
    </message>
    <message>
        <source>Dokument pominięty na żądanie użytkownika</source>
        <translation>Документ пропущен по запросу пользователя</translation>
    </message>
    <message>
        <source>Brak dokumentu do weryfikacji podpisu odłączonego</source>
        <translation>Нет документа для проверки отсоединённой подписи</translation>
    </message>
    <message>
        <source>W celu złożenia następnego podpisu wybierz &quot;Funkcje zaawansowane\Dodaj podpis&quot;</source>
        <translation>Чтобы поставить следующую подпись, выберите &quot;Расширенные функции\Добавить подпись&quot;</translation>
    </message>
    <message>
        <source>Nie można utworzyć pliku tymczasowego</source>
        <translation>Невозможно создать временный файл</translation>
    </message>
    <message>
        <source>Nie można usunąć pliku wejściowego </source>
        <translation>Невозможно удалить входной файл </translation>
    </message>
    <message>
        <source>Nie można zmienić nazwy pliku wyjściowego</source>
        <translation>Невозможно переименовать выходной файл</translation>
    </message>
    <message>
        <source>Operacja niedostępna dla dokumentu pdf</source>
        <translation>Операция недоступна для PDF-документа</translation>
    </message>
    <message>
        <source>Błąd wewnętrzny aplikacji</source>
        <translation>Внутренняя ошибка приложения</translation>
    </message>
    <message>
        <source>Nie można otworzyć podpisanego dokumentu</source>
        <translation>Невозможно открыть подписанный документ</translation>
    </message>
    <message>
        <source>Dodawanie kontrpodpisu do podpisów w postaci LONG lub archiwalnej nie jest aktualnie obsługiwane</source>
        <translation>Добавление контрподписи к подписям в форме LONG или архивной форме в настоящее время не поддерживается</translation>
    </message>
    <message>
        <source>Lista CRL jest przeterminowana</source>
        <translation>Срок действия списка CRL истёк</translation>
    </message>
    <message>
        <source>Niepoprawny format listy CRL</source>
        <translation>Неверный формат списка CRL</translation>
    </message>
    <message>
        <source>Brak pamięci</source>
        <translation>Недостаточно памяти</translation>
    </message>
    <message>
        <source>Błąd bazy danych</source>
        <translation>Ошибка базы данных</translation>
    </message>
    <message>
        <source>Błędne parametry wywołania funkcji API</source>
        <translation>Неверные параметры вызова функции API</translation>
    </message>
    <message>
        <source>Błąd otwarcia pliku wejściowego</source>
        <translation>Ошибка открытия входного файла</translation>
    </message>
    <message>
        <source>Plik wejściowy jest pusty</source>
        <translation>Входной файл пуст</translation>
    </message>
    <message>
        <source>Wewnętrzny błąd Orvalis</source>
        <translation>Внутренняя ошибка Orvalis</translation>
    </message>
    <message>
        <source>API nie zainicjowane</source>
        <translation>API не инициализирован</translation>
    </message>
    <message>
        <source>Nieznany wyjątek</source>
        <translation>Неизвестное исключение</translation>
    </message>
    <message>
        <source>Wskazana lista CRL nie może być dodana do bazy danych ponieważ czas jej utworzenia jest późniejszy niż czas aktualny, należy sprawdzić aktualny czas i datę ustawione w komputerze</source>
        <translation>Указанный список CRL не может быть добавлен в базу данных, так как время его создания позже текущего времени; проверьте текущие время и дату, установленные на компьютере</translation>
    </message>
    <message>
        <source>Błąd weryfikacji podpisu pod listą CRL</source>
        <translation>Ошибка проверки подписи списка CRL</translation>
    </message>
    <message>
        <source>Błąd budowy ścieżki certyfikatów dla listy CRL</source>
        <translation>Ошибка построения цепочки сертификатов для списка CRL</translation>
    </message>
    <message>
        <source>Wystąpił błąd weryfikacji listy CRL</source>
        <translation>Произошла ошибка проверки списка CRL</translation>
    </message>
    <message>
        <source>Wskazany plik nie istnieje</source>
        <translation>Указанный файл не существует</translation>
    </message>
</context>
<context>
    <name>OverwriteExtQuestionDialog</name>
    <message>
        <source>Plik o nazwie: </source>
        <translation>Файл с именем: </translation>
    </message>
    <message>
        <source> już istnieje.
</source>
        <translation> уже существует.
</translation>
    </message>
    <message>
        <source>Czy chcesz go zastapić nowym plikiem?</source>
        <translation>Вы хотите заменить его новым файлом?</translation>
    </message>
    <message>
        <source>Położenie pliku : </source>
        <translation>Расположение файла : </translation>
    </message>
    <message>
        <source>Uwaga</source>
        <translation>Внимание</translation>
    </message>
    <message>
        <source>Plik</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Zastąp</source>
        <translation>Заменить</translation>
    </message>
    <message>
        <source>Kontynuuj nadpisując ten plik</source>
        <translation>Продолжить с перезаписью этого файла</translation>
    </message>
    <message>
        <source>Zastąp wszystkie</source>
        <translation>Заменить все</translation>
    </message>
    <message>
        <source>Kontunuuj nadpisując wszystkie pliki</source>
        <translation>Продолжить с перезаписью всех файлов</translation>
    </message>
    <message>
        <source>Nie zastępuj</source>
        <translation>Не заменять</translation>
    </message>
    <message>
        <source>Pomiń ten dokument</source>
        <translation>Пропустить этот документ</translation>
    </message>
    <message>
        <source>Zmień nazwę</source>
        <translation>Переименовать</translation>
    </message>
    <message>
        <source>Wprowadź nową nazwę dokumentu</source>
        <translation>Введите новое имя документа</translation>
    </message>
    <message>
        <source>Przerwij</source>
        <translation>Прервать</translation>
    </message>
    <message>
        <source>Pomiń wszystkie dokumenty</source>
        <translation>Пропустить все документы</translation>
    </message>
</context>
<context>
    <name>PdfRaportGenerator</name>
    <message>
        <source>Znaczniki czasu: </source>
        <translation>Метки времени: </translation>
    </message>
    <message>
        <source>znacznik czasu</source>
        <translation>метка времени</translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation>Метка времени. Не удалось получить информацию о метке.</translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation>Метка времени. Не удалось получить информацию о статусе метки.</translation>
    </message>
    <message>
        <source>Archiwalne znaczniki czasu: </source>
        <translation>Архивные метки времени: </translation>
    </message>
    <message>
        <source>archiwalny znacznik czasu</source>
        <translation>архивная метка времени</translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation>Архивная метка времени. Не удалось получить информацию о метке.</translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation>Архивная метка времени. Не удалось получить информацию о статусе метки.</translation>
    </message>
    <message>
        <source>Kontrasygnata</source>
        <translation>Контрподпись</translation>
    </message>
    <message>
        <source>Podpis</source>
        <translation>Подпись</translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile kontrpodpis został złożony przed </source>
        <translation>Результат проверки имеет доказательную силу, если контрподпись была поставлена до </translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile podpis został złożony przed </source>
        <translation>Результат проверки имеет доказательную силу, если подпись была поставлена до </translation>
    </message>
    <message>
        <source>Status weryfikacji podpisu: </source>
        <translation>Статус проверки подписи: </translation>
    </message>
    <message>
        <source>Kontrasygnaty: </source>
        <translation>Контрподписи: </translation>
    </message>
    <message>
        <source>Kontrasygnata </source>
        <translation>Контрподпись </translation>
    </message>
    <message>
        <source>Data wygenerowania raportu: </source>
        <translation>Дата создания отчёта: </translation>
    </message>
    <message>
        <source>Plik: </source>
        <translation>Файл: </translation>
    </message>
    <message>
        <source>Skrót SHA256 z pliku: </source>
        <translation>Хеш SHA256 файла: </translation>
    </message>
    <message>
        <source>Brak podpisów</source>
        <translation>Нет подписей</translation>
    </message>
    <message>
        <source>Liczba podpisów: </source>
        <translation>Количество подписей: </translation>
    </message>
    <message>
        <source>Typ podpisu: </source>
        <translation>Тип подписи: </translation>
    </message>
    <message>
        <source>Funkcja skrótu podpisu: </source>
        <translation>Хеш-функция подписи: </translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień </source>
        <translation>Действительность подписи проверена на дату </translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień podany w znaczniku czasu.</source>
        <translation>Действительность подписи проверена на дату, указанную в метке времени.</translation>
    </message>
    <message>
        <source>Podpis </source>
        <translation>Подпись </translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku PDF w zewnętrznym programie.</source>
        <translation>Не удалось открыть PDF-файл во внешней программе.</translation>
    </message>
    <message>
        <source>KONIEC RAPORTU</source>
        <translation>КОНЕЦ ОТЧЁТА</translation>
    </message>
    <message>
        <source>Kwalifikowany</source>
        <translation>Квалифицированный</translation>
    </message>
    <message>
        <source>Niekwalifikowany</source>
        <translation>Неквалифицированный</translation>
    </message>
    <message>
        <source>Nie został uwzględniony przy weryfikacji podpisu</source>
        <translation>Не учитывался при проверке подписи</translation>
    </message>
</context>
<context>
    <name>PinDialog</name>
    <message>
        <source>Anuluj</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Wprowadź PIN</source>
        <translation>Введите PIN-код</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Wprowadzanie PIN-u</source>
        <translation>Ввод PIN-кода</translation>
    </message>
    <message>
        <source>Podaj PIN chroniący klucz do podpisywania</source>
        <translation>Введите PIN-код, защищающий ключ подписи</translation>
    </message>
    <message>
        <source>Wprowadzanie hasła</source>
        <translation>Ввод пароля</translation>
    </message>
    <message>
        <source>Podaj hasło chroniące klucz do podpisywania</source>
        <translation>Введите пароль, защищающий ключ подписи</translation>
    </message>
    <message>
        <source>Podaj hasło chroniące klucz do szyfrowania</source>
        <translation>Введите пароль, защищающий ключ шифрования</translation>
    </message>
    <message>
        <source>Podaj hasło chroniące nośnik punktów zaufania</source>
        <translation>Введите пароль, защищающий хранилище доверенных точек</translation>
    </message>
    <message>
        <source>Podaj dodatkowy PIN chroniący klucz do podpisywania</source>
        <translation>Введите дополнительный PIN-код, защищающий ключ подписи</translation>
    </message>
    <message>
        <source>Podaj PIN#1 (PIN do karty). Jest on taki sam jak PIN do podpisu jeżeli podczas aktywacji karty użyto ustawień domyślnych.</source>
        <translation>Введите PIN#1 (PIN-код карты). Он совпадает с PIN-кодом подписи, если при активации карты использовались настройки по умолчанию.</translation>
    </message>
    <message>
        <source>Wprowadzanie hasła do pieczęci</source>
        <translation>Ввод пароля печати</translation>
    </message>
    <message>
        <source>Podaj hasło do pieczęci.</source>
        <translation>Введите пароль печати.</translation>
    </message>
</context>
<context>
    <name>Pkcs11Utils</name>
    <message>
        <source>Brak karty</source>
        <translation>Нет карты</translation>
    </message>
    <message>
        <source>Karta : </source>
        <translation>Карта : </translation>
    </message>
    <message>
        <source>Numer seryjny : </source>
        <translation>Серийный номер : </translation>
    </message>
    <message>
        <source>ATR : </source>
        <translation>ATR : </translation>
    </message>
</context>
<context>
    <name>PleaseWaitDialog</name>
    <message>
        <source>PleaseWaitDialog</source>
        <translation>PleaseWaitDialog</translation>
    </message>
    <message>
        <source>Proszę czekać...</source>
        <translation>Пожалуйста, подождите...</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Wskazana ścieżka nie jest zwykłym plikiem: </source>
        <translation>Указанный путь не является обычным файлом: </translation>
    </message>
    <message>
        <source>Błąd podczas komunikacji z serwerem. </source>
        <translation>Ошибка при обмене данными с сервером. </translation>
    </message>
    <message>
        <source>Na serwerze nie ma PUK&apos;u.</source>
        <translation>На сервере нет PUK-кода.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas recertyfikacji!</source>
        <translation>Произошла ошибка при повторной сертификации!</translation>
    </message>
    <message>
        <source>W celu autoryzacji zostaniesz teraz poproszony o podanie PIN&apos;u do podpisu.</source>
        <translation>Для авторизации сейчас вам будет предложено ввести PIN-код для подписи.</translation>
    </message>
    <message>
        <source>Wystapił błąd podczas zapisywania pliku:
</source>
        <translation>Произошла ошибка при сохранении файла:
</translation>
    </message>
    <message>
        <source>Certyfikat został poprawnie zapisany do pliku:
</source>
        <translation>Сертификат успешно сохранён в файл:
</translation>
    </message>
    <message>
        <source>Nowy PIN</source>
        <translation>Новый PIN-код</translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u</source>
        <translation>Повтор PIN-кода</translation>
    </message>
    <message>
        <source>Długość PIN-u</source>
        <translation>Длина PIN-кода</translation>
    </message>
    <message>
        <source>Odblokuj kartę</source>
        <translation>Разблокировать карту</translation>
    </message>
    <message>
        <source>Kod PUK</source>
        <translation>PUK-код</translation>
    </message>
    <message>
        <source>Odblokuj</source>
        <translation>Разблокировать</translation>
    </message>
    <message>
        <source>Zmiana PIN-u</source>
        <translation>Изменение PIN-кода</translation>
    </message>
    <message>
        <source>Aktualny PIN</source>
        <translation>Текущий PIN-код</translation>
    </message>
    <message>
        <source>Zmień</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source> Dla biblioteki: </source>
        <translation> Для библиотеки: </translation>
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
        <source>Nie znaleziono tokenu.</source>
        <translation>Токен не найден.</translation>
    </message>
    <message>
        <source>PIN użytkownika nie jest zablokowany.</source>
        <translation>PIN-код пользователя не заблокирован.</translation>
    </message>
    <message>
        <source>Status PIN&apos;u użytkownika jest nieznany.</source>
        <translation>Статус PIN-кода пользователя неизвестен.</translation>
    </message>
    <message>
        <source>PIN użytkownika nie jest zainicjalizowany.</source>
        <translation>PIN-код пользователя не инициализирован.</translation>
    </message>
    <message>
        <source>PIN użytkownika jest zablokowany.</source>
        <translation>PIN-код пользователя заблокирован.</translation>
    </message>
    <message>
        <source>Pozostała liczba prób: </source>
        <translation>Оставшееся количество попыток: </translation>
    </message>
    <message>
        <source>PIN do podpisu</source>
        <translation>PIN-код для подписи</translation>
    </message>
    <message>
        <source>PIN do karty</source>
        <translation>PIN-код карты</translation>
    </message>
    <message>
        <source>Wystąpił błąd!
</source>
        <translation>Произошла ошибка!
</translation>
    </message>
    <message>
        <source>Podany PIN jest taki sam jak poprzedni. Proszę wprowadzić inny PIN!</source>
        <translation>Указанный PIN-код совпадает с предыдущим. Введите другой PIN-код!</translation>
    </message>
    <message>
        <source>
Pozostaw podłączoną jedynie kartę, którą chcesz odblokować.</source>
        <translation>
Оставьте подключённой только ту карту, которую вы хотите разблокировать.</translation>
    </message>
    <message>
        <source>
Pozostaw podłączoną jedynie kartę, dla której chcesz przeprowadzić zmianę kodu PIN.</source>
        <translation>
Оставьте подключённой только ту карту, для которой вы хотите изменить PIN-код.</translation>
    </message>
    <message>
        <source>Nie znaleziono oczekiwanej karty!</source>
        <translation>Ожидаемая карта не найдена!</translation>
    </message>
    <message>
        <source>Nazwa tokenu</source>
        <translation>Имя токена</translation>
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
        <source>Nie wszystkie wymagane pola zostały uzupełnione.</source>
        <translation>Заполнены не все обязательные поля.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzone hasło.</source>
        <translation>Пароль повторён неверно.</translation>
    </message>
    <message>
        <source>Karta odblokowana.</source>
        <translation>Карта разблокирована.</translation>
    </message>
    <message>
        <source>PIN zmieniony.</source>
        <translation>PIN-код изменён.</translation>
    </message>
    <message>
        <source>Nieprawidłowy kod PUK.</source>
        <translation>Неверный PUK-код.</translation>
    </message>
    <message>
        <source>Stan PIN&apos;u nieznany.</source>
        <translation>Состояние PIN-кода неизвестно.</translation>
    </message>
    <message>
        <source>PIN zablokowany.</source>
        <translation>PIN-код заблокирован.</translation>
    </message>
    <message>
        <source>Nie udało się pobrać z serwera PUK&apos;u do karty.</source>
        <translation>Не удалось получить с сервера PUK-код карты.</translation>
    </message>
    <message>
        <source>bajtów</source>
        <translation>байт</translation>
    </message>
    <message>
        <source>Brak czytnika</source>
        <translation>Нет считывателя</translation>
    </message>
    <message>
        <source>Certyfikat jest zarejestrowany w systemie.</source>
        <translation>Сертификат зарегистрирован в системе.</translation>
    </message>
    <message>
        <source>Certyfikat nie jest zarejestrowany w systemie.</source>
        <translation>Сертификат не зарегистрирован в системе.</translation>
    </message>
    <message>
        <source>Błąd sprawdzania certyfikatu w systemie.</source>
        <translation>Ошибка проверки сертификата в системе.</translation>
    </message>
    <message>
        <source>Nie znaleziono odpowiedniej biblioteki!</source>
        <translation>Подходящая библиотека не найдена!</translation>
    </message>
    <message>
        <source>Zmieniłeś PIN do podpisu. Czy chcesz też zmienić PIN do karty?</source>
        <translation>Вы изменили PIN-код для подписи. Изменить также PIN-код карты?</translation>
    </message>
    <message>
        <source>Zmieniłeś PIN do karty. Czy chcesz też zmienić PIN do podpisu?</source>
        <translation>Вы изменили PIN-код карты. Изменить также PIN-код для подписи?</translation>
    </message>
    <message>
        <source>Jeśli nie użyłeś opcji „zaawansowanych” przy aktywacji karty, to oba PINy są takie same. Jeśli chcesz, aby tak pozostało kliknij TAK.</source>
        <translation>Если при активации карты вы не использовали «расширенные» параметры, оба PIN-кода одинаковы. Если вы хотите, чтобы так и осталось, нажмите ДА.</translation>
    </message>
    <message>
        <source>Zmieniono PIN do podpisu. Karta jest zabezpieczona również PINem do karty, który nie został zmieniony.</source>
        <translation>PIN-код для подписи изменён. Карта защищена также PIN-кодом карты, который не был изменён.</translation>
    </message>
    <message>
        <source>Zmieniono PIN do karty. Karta jest zabezpieczona również PINem do podpisu, który nie został zmieniony.</source>
        <translation>PIN-код карты изменён. Карта защищена также PIN-кодом для подписи, который не был изменён.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas wybierania tokenu!</source>
        <translation>Произошла ошибка при выборе токена!</translation>
    </message>
    <message>
        <source>PIN&apos;y do podpisu i karty zostały zmienione</source>
        <translation>PIN-коды для подписи и карты изменены</translation>
    </message>
    <message>
        <source>Nie zmieniono PINu do podpisu, ponieważ ma on inną wartość niż PIN do karty. Jeśli znasz PIN do podpisu, możesz go zmienić poprzez klawisz</source>
        <translation>PIN-код для подписи не изменён, так как его значение отличается от PIN-кода карты. Если вы знаете PIN-код для подписи, вы можете изменить его с помощью кнопки</translation>
    </message>
    <message>
        <source>Nie zmieniono PINu do karty, ponieważ ma on inną wartość niż PIN do podpisu. Jeśli znasz PIN do karty, możesz go zmienić poprzez klawisz</source>
        <translation>PIN-код карты не изменён, так как его значение отличается от PIN-кода для подписи. Если вы знаете PIN-код карты, вы можете изменить его с помощью кнопки</translation>
    </message>
    <message>
        <source>Nie znaleziono biblioteki IdPrimePkcs11!</source>
        <translation>Библиотека IdPrimePkcs11 не найдена!</translation>
    </message>
    <message>
        <source>. Proszę zainstalować oprogramowanie SAC ze strony </source>
        <translation>. Установите программное обеспечение SAC с сайта </translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas pobierania PIN&apos;u!</source>
        <translation>Произошла ошибка при получении PIN-кода!</translation>
    </message>
    <message>
        <source>&lt;hh:mm:ss&gt;</source>
        <translation>&lt;hh:mm:ss&gt;</translation>
    </message>
    <message>
        <source>Pomiń</source>
        <translation>Пропустить</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas czytania pliku PDF. Nie można odczytać liczby stron w pliku.</source>
        <translation>Произошла ошибка при чтении PDF-файла. Невозможно определить количество страниц в файле.</translation>
    </message>
    <message>
        <source>Czy chcesz pominąć dodawanie efektu graficznego dla bieżącego dokumentu?</source>
        <translation>Вы хотите пропустить добавление графического элемента для текущего документа?</translation>
    </message>
    <message>
        <source>Czy chcesz anulować wszystkie podpisy?</source>
        <translation>Вы хотите отменить все подписи?</translation>
    </message>
    <message>
        <source>Obraz można przybliżać i oddalać za pomocą przycisków w prawym górnym rogu lub scrolla myszy. Przemieszczanie się po obrazie jest możliwe zarówno za pomocą klawiszy strzałek na klawiaturze, jak i przez przesuwanie myszy z wciśniętym prawym przyciskiem.</source>
        <translation>Изображение можно увеличивать и уменьшать с помощью кнопок в правом верхнем углу или колёсика мыши. Перемещаться по изображению можно как клавишами со стрелками на клавиатуре, так и перемещая мышь с нажатой правой кнопкой.</translation>
    </message>
    <message>
        <source>Skontaktuj się z infolinią Dalmoro pod numerem tel. </source>
        <translation>Свяжитесь с горячей линией Dalmoro по тел. </translation>
    </message>
    <message>
        <source> lub wysyłając mail na adres </source>
        <translation> или отправив письмо на адрес </translation>
    </message>
    <message>
        <source>Opcje karty są dostępne tylko dla profilu używającego urządzenia PKCS#11.</source>
        <translation>Параметры карты доступны только для профиля, использующего устройство PKCS#11.</translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony Dalmoro </source>
        <translation>Установите программное обеспечение SAC с сайта Dalmoro </translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie Kalvex ze strony </source>
        <translation>Установите программное обеспечение Kalvex с сайта </translation>
    </message>
    <message>
        <source> i uruchomić ponownie Orvalis Signature.</source>
        <translation> и перезапустить Orvalis Signature.</translation>
    </message>
    <message>
        <source>Brak instalacji tego oprogramowania może spowodować, że karta nie będzie widoczna.</source>
        <translation>Если это программное обеспечение не установлено, карта может быть не видна.</translation>
    </message>
    <message>
        <source>Nie można ustawić proxy.</source>
        <translation>Невозможно установить прокси.</translation>
    </message>
    <message>
        <source> Dla biblioteki </source>
        <translation> Для библиотеки </translation>
    </message>
    <message>
        <source>Nie znaleziono żadnej biblioteki. Proszę zainstalować oprogramowanie SAC i Kalvex ze strony </source>
        <translation>Не найдено ни одной библиотеки. Установите программное обеспечение SAC и Kalvex с сайта </translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas uruchamiania Orvalis Odnowienie Certyfikatu!!!</source>
        <translation>Произошла ошибка при запуске Orvalis Обновление сертификата!!!</translation>
    </message>
    <message>
        <source>Wystąpił błąd przy uruchamianiu Orvalis Konfiguracja zVera / kLoma!!!</source>
        <translation>Произошла ошибка при запуске Orvalis Настройка zVera / kLoma!!!</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas uruchamiania Orvalis Konfiguracja zVera / kLoma!!!</source>
        <translation>Произошла ошибка при запуске Orvalis Настройка zVera / kLoma!!!</translation>
    </message>
    <message>
        <source>Wystapił błąd podczas otwierania pliku:
</source>
        <translation>Произошла ошибка при открытии файла:
</translation>
    </message>
    <message>
        <source>
Brak praw do zapisu</source>
        <translation>
Нет прав на запись</translation>
    </message>
    <message>
        <source>Dodaj plik</source>
        <translation>Добавить файл</translation>
    </message>
    <message>
        <source>Dodaj katalog</source>
        <translation>Добавить каталог</translation>
    </message>
    <message>
        <source>Usuń plik z listy</source>
        <translation>Удалить файл из списка</translation>
    </message>
    <message>
        <source>Wyczyść listę</source>
        <translation>Очистить список</translation>
    </message>
    <message>
        <source>Dodaj załącznik</source>
        <translation>Добавить вложение</translation>
    </message>
    <message>
        <source>Pokaż pomoc</source>
        <translation>Показать справку</translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation>Показать документ</translation>
    </message>
    <message>
        <source>Atrybuty podpisu</source>
        <translation>Атрибуты подписи</translation>
    </message>
    <message>
        <source>Pokaż certyfikat</source>
        <translation>Показать сертификат</translation>
    </message>
    <message>
        <source>Rozszerz podpis</source>
        <translation>Расширить подпись</translation>
    </message>
    <message>
        <source>Pokaż raport</source>
        <translation>Показать отчёт</translation>
    </message>
    <message>
        <source>Raport zbiorczy</source>
        <translation>Сводный отчёт</translation>
    </message>
    <message>
        <source>Otwórz katalog</source>
        <translation>Открыть каталог</translation>
    </message>
    <message>
        <source>Utwórz raport PDF</source>
        <translation>Создать отчёт PDF</translation>
    </message>
    <message>
        <source>Nie można pobrać informacji o dostępnej aktualizacji oprogramowania.
</source>
        <translation>Невозможно получить информацию о доступном обновлении программы.
</translation>
    </message>
    <message>
        <source>Serwer odrzucił połączenie.</source>
        <translation>Сервер отклонил соединение.</translation>
    </message>
    <message>
        <source>Serwer zamknął połączenie.</source>
        <translation>Сервер закрыл соединение.</translation>
    </message>
    <message>
        <source>Host nie został znaleziony.</source>
        <translation>Хост не найден.</translation>
    </message>
    <message>
        <source>Żądanie zostało anulowane.</source>
        <translation>Запрос отменён.</translation>
    </message>
    <message>
        <source>Proxy wymaga uwierzytelnienia.</source>
        <translation>Прокси требует аутентификации.</translation>
    </message>
    <message>
        <source>Serwer wymaga uwierzytelnienia.</source>
        <translation>Сервер требует аутентификации.</translation>
    </message>
    <message>
        <source>Proszę spróbować później.</source>
        <translation>Повторите попытку позже.</translation>
    </message>
    <message>
        <source>Błąd połączenia z serwerem.
</source>
        <translation>Ошибка соединения с сервером.
</translation>
    </message>
    <message>
        <source>Oryginalna treść błędu zwrócona przez bibliotekę Qt :</source>
        <translation>Исходный текст ошибки, возвращённый библиотекой Qt :</translation>
    </message>
    <message>
        <source>Odpowiedź otrzymana z serwera nie jest prawidłowa. Brak statusu w odpowiedzi.</source>
        <translation>Ответ, полученный от сервера, недействителен. В ответе отсутствует статус.</translation>
    </message>
    <message>
        <source>Oprogramowanie aktualne.</source>
        <translation>Программа актуальна.</translation>
    </message>
    <message>
        <source>Istnieje już nowsza wersja oprogramowania Orvalis Signer, można ją pobrać pod adresem</source>
        <translation>Доступна более новая версия программы Orvalis Signer, её можно загрузить по адресу</translation>
    </message>
    <message>
        <source>Wszystkim użytkownikom certyfikatów Dalmoro zalecamy pobranie i instalację najnowszej wersji oprogramowania, ponieważ zawiera ona najlepsze dostępne rozwiązania funkcjonalne.</source>
        <translation>Всем пользователям сертификатов Dalmoro мы рекомендуем загрузить и установить последнюю версию программного обеспечения, так как она содержит лучшие доступные функциональные решения.</translation>
    </message>
    <message>
        <source>Wprowadzono niepoprawny PIN</source>
        <translation>Введён неверный PIN-код</translation>
    </message>
    <message>
        <source>Karta została już wcześniej zainicjowana.</source>
        <translation>Карта уже была инициализирована ранее.</translation>
    </message>
    <message>
        <source>Karta nie została zainicjowana.</source>
        <translation>Карта не инициализирована.</translation>
    </message>
    <message>
        <source>Błąd podczas sprawdzania stanu karty. Nieznany status PIN&apos;u użytkownika.</source>
        <translation>Ошибка при проверке состояния карты. Неизвестный статус PIN-кода пользователя.</translation>
    </message>
    <message>
        <source>Brak pamięci.</source>
        <translation>Недостаточно памяти.</translation>
    </message>
    <message>
        <source>Operacja nie jest dostępna dla danej biblioteki PKCS#11.</source>
        <translation>Операция недоступна для данной библиотеки PKCS#11.</translation>
    </message>
    <message>
        <source>Błąd podczas inicjowania biblioteki PKCS#11.</source>
        <translation>Ошибка при инициализации библиотеки PKCS#11.</translation>
    </message>
    <message>
        <source>Nie można wczytać certyfikatu użytkownika.</source>
        <translation>Невозможно загрузить сертификат пользователя.</translation>
    </message>
    <message>
        <source>Znaleziono więcej niż jedną kartę.</source>
        <translation>Найдено более одной карты.</translation>
    </message>
    <message>
        <source>Karta nie została aktywowana.</source>
        <translation>Карта не активирована.</translation>
    </message>
    <message>
        <source>Błąd podczas wykonywania operacji na urządzeniu pkcs11.</source>
        <translation>Ошибка при выполнении операции на устройстве pkcs11.</translation>
    </message>
    <message>
        <source>Token PKCS#11 nie został odnaleziony. Sprawdź, czy urządzenie jest podłączone do komputera.</source>
        <translation>Токен PKCS#11 не найден. Проверьте, подключено ли устройство к компьютеру.</translation>
    </message>
    <message>
        <source>Dla biblioteki: </source>
        <translation>Для библиотеки: </translation>
    </message>
    <message>
        <source>Nie znaleziono karty lub tokenu PKCS#11</source>
        <translation>Не найдена карта или токен PKCS#11</translation>
    </message>
    <message>
        <source>Quenzel Sp. z o.o.</source>
        <translation>Quenzel Sp. z o.o.</translation>
    </message>
    <message>
        <source>PIN użytkownika nie został aktywowany!</source>
        <translation>PIN-код пользователя не активирован!</translation>
    </message>
    <message>
        <source>Nie można użyć karty, dopóki nie zostanie przeprowadzona aktywacja za pomocą PINu trasportowego.</source>
        <translation>Карту нельзя использовать, пока не будет выполнена активация с помощью транспортного PIN-кода.</translation>
    </message>
    <message>
        <source>W celu aktywacji karty wybierz przycisk &quot;Aktywuj kartę&quot; z zakładki &quot;Karta&quot;.</source>
        <translation>Чтобы активировать карту, нажмите кнопку &quot;Активировать карту&quot; на вкладке &quot;Карта&quot;.</translation>
    </message>
    <message>
        <source>Niepoprawna liczba podpisów</source>
        <translation>Неверное количество подписей</translation>
    </message>
    <message>
        <source>Błędny czas żądania!</source>
        <translation>Неверное время запроса!</translation>
    </message>
    <message>
        <source>Brak czasu w żądaniu!</source>
        <translation>В запросе отсутствует время!</translation>
    </message>
    <message>
        <source>Certyfikat nie pasuje do karty!</source>
        <translation>Сертификат не соответствует карте!</translation>
    </message>
    <message>
        <source>Błąd wewnętrzny serwera!</source>
        <translation>Внутренняя ошибка сервера!</translation>
    </message>
    <message>
        <source>Błąd weryfikacji podpisu!</source>
        <translation>Ошибка проверки подписи!</translation>
    </message>
    <message>
        <source>Certyfikat ma zły format!</source>
        <translation>Сертификат имеет неверный формат!</translation>
    </message>
    <message>
        <source>Konfiguracja: Brak zdefiniowanego adresu serwera.</source>
        <translation>Конфигурация: не задан адрес сервера.</translation>
    </message>
    <message>
        <source>Konfiguracja: Adres serwera recertyfikacji jest w niepoprawnym formacie.</source>
        <translation>Конфигурация: адрес сервера повторной сертификации имеет неверный формат.</translation>
    </message>
    <message>
        <source>Błąd inicjowania kontekstu TLS.</source>
        <translation>Ошибка инициализации контекста TLS.</translation>
    </message>
    <message>
        <source>Konfiguracja: Błąd podczas odczytu ustawień proxy.</source>
        <translation>Конфигурация: ошибка при чтении настроек прокси.</translation>
    </message>
    <message>
        <source>Błąd podczas inicjowania bibliotek PKCS#11!</source>
        <translation>Ошибка при инициализации библиотек PKCS#11!</translation>
    </message>
    <message>
        <source>Nie udało się przeszukać dostępnych certyfikatów!</source>
        <translation>Не удалось выполнить поиск доступных сертификатов!</translation>
    </message>
    <message>
        <source>Nie można zmienić PIN&apos;u jeżeli nie ma na karcie żadnego certyfikatu.</source>
        <translation>Невозможно изменить PIN-код, если на карте нет ни одного сертификата.</translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation>Операция отменена.</translation>
    </message>
    <message>
        <source>Autoryzacja zakończona niepowodzeniem.</source>
        <translation>Авторизация не удалась.</translation>
    </message>
    <message>
        <source>Liczba pozostałych prób : </source>
        <translation>Количество оставшихся попыток : </translation>
    </message>
    <message>
        <source>Na końcu dokumentu xml</source>
        <translation>В конце XML-документа</translation>
    </message>
    <message>
        <source>Podpis zostanie umieszczony na końcu dokumentu xml, węwnątrz ostatniego znacznika xml.</source>
        <translation>Подпись будет размещена в конце XML-документа, внутри последнего тега XML.</translation>
    </message>
    <message>
        <source>Położenie podpisu określone za pomocą wyrażenia xpointer:</source>
        <translation>Расположение подписи, заданное выражением xpointer:</translation>
    </message>
    <message>
        <source>Przykład:</source>
        <translation>Пример:</translation>
    </message>
</context>
<context>
    <name>QtGuiOutputFolderWidget</name>
    <message>
        <source>Wskaż...</source>
        <translation>Указать...</translation>
    </message>
    <message>
        <source>Zapisz plik z podpisem w katalogu z oryginalnym dokumentem.</source>
        <translation>Сохранять файл с подписью в каталоге с исходным документом.</translation>
    </message>
    <message>
        <source>Zapisz plik z podpisem w następującym katalogu:</source>
        <translation>Сохранять файл с подписью в следующем каталоге:</translation>
    </message>
    <message>
        <source>Zapisz zabezpieczony plik w katalogu z oryginalnym dokumentem.</source>
        <translation>Сохранять защищённый файл в каталоге с исходным документом.</translation>
    </message>
    <message>
        <source>Zapisz zabezpieczony plik w następującym katalogu:</source>
        <translation>Сохранять защищённый файл в следующем каталоге:</translation>
    </message>
    <message>
        <source>Zapisz plik z pieczęcią w katalogu z oryginalnym dokumentem.</source>
        <translation>Сохранять файл с печатью в каталоге с исходным документом.</translation>
    </message>
    <message>
        <source>Zapisz plik z pieczęcią w następującym katalogu:</source>
        <translation>Сохранять файл с печатью в следующем каталоге:</translation>
    </message>
    <message>
        <source>Zapisz plik z dokumentem w katalogu pliku zawierającym plik z podpisem.</source>
        <translation>Сохранять файл с документом в каталоге, содержащем файл с подписью.</translation>
    </message>
    <message>
        <source>Zapisz plik z dokumentem w następującym katalogu:</source>
        <translation>Сохранять файл с документом в следующем каталоге:</translation>
    </message>
    <message>
        <source>Nie wskazano katalogu wyjściowego.</source>
        <translation>Не указан выходной каталог.</translation>
    </message>
    <message>
        <source>Niepoprawna nazwa katalogu.</source>
        <translation>Неверное имя каталога.</translation>
    </message>
    <message>
        <source>Nie znaleziono katalogu :
</source>
        <translation>Каталог не найден :
</translation>
    </message>
    <message>
        <source>Czy chcesz go utworzyć?</source>
        <translation>Вы хотите его создать?</translation>
    </message>
    <message>
        <source>Stwórz</source>
        <translation>Создать</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Nie można utworzyć katalogu:
</source>
        <translation>Невозможно создать каталог:
</translation>
    </message>
    <message>
        <source>Wybierz katalog</source>
        <translation>Выберите каталог</translation>
    </message>
</context>
<context>
    <name>QtGuiProgressDialog</name>
    <message>
        <source>Anuluj</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Anulowanie. Proszę czekać.</source>
        <translation>Отмена. Пожалуйста, подождите.</translation>
    </message>
</context>
<context>
    <name>QtGuiSelectedFilesTreeWidget</name>
    <message>
        <source>Brak aplikacji skojarzonej ze wskazanym typem pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation>Нет приложения, связанного с указанным типом файла.
Просмотр не будет выполнен.</translation>
    </message>
    <message>
        <source>Błąd podczas uruchamiania aplikacji skojarzonej ze wskazanym typem pliku.</source>
        <translation>Ошибка при запуске приложения, связанного с указанным типом файла.</translation>
    </message>
    <message>
        <source>Błąd podczas ustanawiania blokady pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation>Ошибка при установке блокировки файла.
Просмотр не будет выполнен.</translation>
    </message>
    <message>
        <source>Nie można otworzyć pliku, ponieważ domyślnym programem uruchomienia tego pliku jest Orvalis.
Nie mogą być otwarte dwie instancje programu równocześnie.</source>
        <translation>Невозможно открыть файл, так как программой по умолчанию для этого файла является Orvalis.
Два экземпляра программы не могут быть открыты одновременно.</translation>
    </message>
    <message>
        <source>Nie udało się otworzyć katalogu zawierającego plik.</source>
        <translation>Не удалось открыть каталог, содержащий файл.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas prezentacji dokumentu.</source>
        <translation>Произошла ошибка при отображении документа.</translation>
    </message>
    <message>
        <source>Wybierz podpis, dla którego chcesz sprawdzić certyfikat.</source>
        <translation>Выберите подпись, для которой вы хотите проверить сертификат.</translation>
    </message>
    <message>
        <source>Błąd podczas pobierania certyfikatu</source>
        <translation>Ошибка при получении сертификата</translation>
    </message>
    <message>
        <source>Plik z podpisem</source>
        <translation>Файл с подписью</translation>
    </message>
    <message>
        <source>Brak możliwości przystąpienia do weryfikacji co najmniej jednego z podpisów.</source>
        <translation>Невозможно приступить к проверке как минимум одной из подписей.</translation>
    </message>
    <message>
        <source>Co najmniej jeden z podpisów został zweryfikowany negatywnie.</source>
        <translation>Как минимум одна из подписей не прошла проверку.</translation>
    </message>
    <message>
        <source>Co najmniej jeden z podpisów został zweryfikowany niekompletnie.</source>
        <translation>Как минимум одна из подписей проверена не полностью.</translation>
    </message>
    <message>
        <source>Wszystkie podpisy zostały zweryfikowane poprawnie.</source>
        <translation>Все подписи успешно проверены.</translation>
    </message>
    <message>
        <source>Podpisane dokumenty</source>
        <translation>Подписанные документы</translation>
    </message>
    <message>
        <source>Raport z weryfikacji podpisu elektronicznego</source>
        <translation>Отчёт о проверке электронной подписи</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Сохранить файл</translation>
    </message>
    <message>
        <source>Podpis został zapisany w pliku: 
</source>
        <translation>Подпись сохранена в файле: 
</translation>
    </message>
    <message>
        <source>Błąd wykonania podpisu: </source>
        <translation>Ошибка создания подписи: </translation>
    </message>
    <message>
        <source>Zabezpieczony dokument został zapisany w pliku: 
</source>
        <translation>Защищённый документ сохранён в файле: 
</translation>
    </message>
    <message>
        <source>Błąd zabezpieczenia: </source>
        <translation>Ошибка защиты: </translation>
    </message>
    <message>
        <source>Błąd dodania podpisu: </source>
        <translation>Ошибка добавления подписи: </translation>
    </message>
    <message>
        <source>Znacznik czasu został zapisany w pliku: </source>
        <translation>Метка времени сохранена в файле: </translation>
    </message>
    <message>
        <source>Błąd znakowania czasem: </source>
        <translation>Ошибка проставления метки времени: </translation>
    </message>
    <message>
        <source>Kontrpodpisy zostały zapisane w pliku: </source>
        <translation>Контрподписи сохранены в файле: </translation>
    </message>
    <message>
        <source>Błąd dodania kontrpodpisu: </source>
        <translation>Ошибка добавления контрподписи: </translation>
    </message>
    <message>
        <source>Postać LONG została zapisana w pliku: </source>
        <translation>Форма LONG сохранена в файле: </translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci LONG: </source>
        <translation>Ошибка создания формы LONG: </translation>
    </message>
    <message>
        <source>Postać archiwalna została zapisana w pliku: </source>
        <translation>Архивная форма сохранена в файле: </translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci archiwalnej: </source>
        <translation>Ошибка создания архивной формы: </translation>
    </message>
    <message>
        <source>Pieczęć została zapisana w pliku: 
</source>
        <translation>Печать сохранена в файле: 
</translation>
    </message>
    <message>
        <source>Błąd wykonania pieczęci: </source>
        <translation>Ошибка создания печати: </translation>
    </message>
    <message>
        <source>Znacznik czasu został zapisany w pliku: 
</source>
        <translation>Метка времени сохранена в файле: 
</translation>
    </message>
    <message>
        <source>Kontrpodpisy zostały zapisane w pliku: 
</source>
        <translation>Контрподписи сохранены в файле: 
</translation>
    </message>
    <message>
        <source>Postać LONG została zapisana w pliku: 
</source>
        <translation>Форма LONG сохранена в файле: 
</translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci LONG.</source>
        <translation>Ошибка создания формы LONG.</translation>
    </message>
    <message>
        <source>Postać archiwalna została zapisana w pliku: 
</source>
        <translation>Архивная форма сохранена в файле: 
</translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci archiwalnej.</source>
        <translation>Ошибка создания архивной формы.</translation>
    </message>
    <message>
        <source>Uwaga!</source>
        <translation>Внимание!</translation>
    </message>
    <message>
        <source>  Nie udało się rozszerzyć formy podpisu do postaci </source>
        <translation>  Не удалось расширить форму подписи до </translation>
    </message>
    <message>
        <source>LONG.</source>
        <translation>LONG.</translation>
    </message>
    <message>
        <source>archiwalnej.</source>
        <translation>архивной.</translation>
    </message>
    <message>
        <source>  Utworzony podpis został oznakowany czasem, ale nie zawiera dodatkowych informacji o unieważnieniach.</source>
        <translation>  Созданная подпись снабжена меткой времени, но не содержит дополнительной информации об отзыве.</translation>
    </message>
    <message>
        <source>nazwa pliku nieznana</source>
        <translation>имя файла неизвестно</translation>
    </message>
    <message>
        <source> Funkcjonalność niedostępna dla formatu: </source>
        <translation> Функция недоступна для формата: </translation>
    </message>
    <message>
        <source>Plik</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Miejsce złożenia podpisu</source>
        <translation>Место подписания</translation>
    </message>
    <message>
        <source>Format podpisu</source>
        <translation>Формат подписи</translation>
    </message>
    <message>
        <source>Wystąpił błąd odczytu pliku: </source>
        <translation>Произошла ошибка чтения файла: </translation>
    </message>
    <message>
        <source>Żaden z plików nie został dodany do listy przetwarzania.
Sprawdź, czy pliki nie znajdują sie już na liście.</source>
        <translation>Ни один из файлов не был добавлен в список обработки.
Проверьте, нет ли этих файлов уже в списке.</translation>
    </message>
    <message>
        <source>Wskazany katalog nie zawiera żadnych plików.</source>
        <translation>Указанный каталог не содержит ни одного файла.</translation>
    </message>
    <message>
        <source>Wybierz pliki</source>
        <translation>Выберите файлы</translation>
    </message>
    <message>
        <source>Wybierz katalog</source>
        <translation>Выберите каталог</translation>
    </message>
    <message>
        <source>Wyświetl raport przetwarzania</source>
        <translation>Показать отчёт об обработке</translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation>Показать документ</translation>
    </message>
    <message>
        <source>Pokaż certyfikat</source>
        <translation>Показать сертификат</translation>
    </message>
    <message>
        <source>Pokaż atrybuty podpisu</source>
        <translation>Показать атрибуты подписи</translation>
    </message>
</context>
<context>
    <name>QtGuiSignDialogButtonBox</name>
    <message>
        <source>&amp;Opcje...</source>
        <translation>&amp;Параметры...</translation>
    </message>
    <message>
        <source>&amp;Anuluj</source>
        <translation>&amp;Отмена</translation>
    </message>
    <message>
        <source>&amp;Dalej &gt;</source>
        <translation>&amp;Далее &gt;</translation>
    </message>
    <message>
        <source>&amp;Zamknij</source>
        <translation>&amp;Закрыть</translation>
    </message>
    <message>
        <source>&amp;Weryfikuj</source>
        <translation>&amp;Проверить</translation>
    </message>
</context>
<context>
    <name>RaportDialog</name>
    <message>
        <source>Raport</source>
        <translation>Отчёт</translation>
    </message>
    <message>
        <source>Zapisz</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Pliki tekstowe (*.xml)</source>
        <translation>Текстовые файлы (*.xml)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Сохранить файл</translation>
    </message>
    <message>
        <source>Raport został poprawnie zapisany do pliku:
</source>
        <translation>Отчёт успешно сохранён в файл:
</translation>
    </message>
</context>
<context>
    <name>RefreshPkcs11DataWorker</name>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony </source>
        <translation>Установите программное обеспечение SAC с сайта </translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie KALVEX ze strony </source>
        <translation>Установите программное обеспечение KALVEX с сайта </translation>
    </message>
</context>
<context>
    <name>RenameFileDialog</name>
    <message>
        <source>Wprowadź nowa nazwę pliku</source>
        <translation>Введите новое имя файла</translation>
    </message>
    <message>
        <source>Aktualna nazwa pliku:</source>
        <translation>Текущее имя файла:</translation>
    </message>
    <message>
        <source>Nowa nazwa pliku:</source>
        <translation>Новое имя файла:</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Указать...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Wskazany plik już istnieje.
Podaj nazwę jeszcze nie istniejącego pliku.</source>
        <translation>Указанный файл уже существует.
Укажите имя ещё не существующего файла.</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Сохранить файл</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
</context>
<context>
    <name>SelectFilesWizardPage</name>
    <message>
        <source>Pliki z podpisami</source>
        <translation>Файлы с подписями</translation>
    </message>
    <message>
        <source>Dokumenty pdf (*.pdf)</source>
        <translation>Документы PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Dokumenty xml (*.xml)</source>
        <translation>Документы XML (*.xml)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików.</source>
        <translation>Не указано ни одного файла.</translation>
    </message>
    <message>
        <source>Weryfikowanie podpisów :</source>
        <translation>Проверка подписей :</translation>
    </message>
</context>
<context>
    <name>SelectProfileDialogClass</name>
    <message>
        <source>Wybierz profil</source>
        <translation>Выберите профиль</translation>
    </message>
</context>
<context>
    <name>SelectTokenDialog</name>
    <message>
        <source>Wybór tokenu</source>
        <translation>Выбор токена</translation>
    </message>
    <message>
        <source>Wybierz token</source>
        <translation>Выберите токен</translation>
    </message>
    <message>
        <source>Nie wybrano tokenu</source>
        <translation>Токен не выбран</translation>
    </message>
</context>
<context>
    <name>SelectTokenWidget</name>
    <message>
        <source>Wybór tokenu</source>
        <translation>Выбор токена</translation>
    </message>
</context>
<context>
    <name>SelectUserCertificateDialog</name>
    <message>
        <source>Wybór certyfikatu użytkownika</source>
        <translation>Выбор сертификата пользователя</translation>
    </message>
    <message>
        <source>Wybierz certyfikat</source>
        <translation>Выберите сертификат</translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu</source>
        <translation>Сертификат не выбран</translation>
    </message>
    <message>
        <source>Użytkownik nie posiada ważnego certyfikatu do podpisu!</source>
        <translation>У пользователя нет действительного сертификата для подписи!</translation>
    </message>
    <message>
        <source>Błąd zapisywania certyfikatu do bufora: </source>
        <translation>Ошибка записи сертификата в буфер: </translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Ustawienia</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Zapisz</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Ustawienia zostały zapisane</source>
        <translation>Настройки сохранены</translation>
    </message>
    <message>
        <source>Ustawienia nie zostały zapisane.</source>
        <translation>Настройки не сохранены.</translation>
    </message>
</context>
<context>
    <name>SettingsFilesWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Katalogi wyjściowe</source>
        <translation>Выходные каталоги</translation>
    </message>
    <message>
        <source>Przy składaniu podpisu, umieść dokumenty wynikowe we wskazanym katalogu :</source>
        <translation>При подписании помещать итоговые документы в указанный каталог :</translation>
    </message>
    <message>
        <source>Umieść weryfikowane dokumenty we wskazanym katalogu :</source>
        <translation>Помещать проверенные документы в указанный каталог :</translation>
    </message>
    <message>
        <source>Przy składaniu pieczęci, umieść dokumenty wynikowe we wskazanym katalogu:</source>
        <translation>При наложении печати помещать итоговые документы в указанный каталог:</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Указать...</translation>
    </message>
    <message>
        <source>Wybierz katalog</source>
        <translation>Выберите каталог</translation>
    </message>
</context>
<context>
    <name>SettingsFormatGroup</name>
    <message>
        <source>Wystąpił błąd podczas zapisu ustawień.</source>
        <translation>Произошла ошибка при сохранении настроек.</translation>
    </message>
    <message>
        <source>XAdES (norma ETSI TS 101 903)</source>
        <translation>XAdES (стандарт ETSI TS 101 903)</translation>
    </message>
    <message>
        <source>XAdES</source>
        <translation>XAdES</translation>
    </message>
    <message>
        <source>XAdES otaczający</source>
        <translation>XAdES обволакивающая</translation>
    </message>
    <message>
        <source>XAdES w osobnym pliku</source>
        <translation>XAdES в отдельном файле</translation>
    </message>
    <message>
        <source>XAdES otoczony (tylko dla plików XML)</source>
        <translation>XAdES обволакиваемая (только для XML-файлов)</translation>
    </message>
    <message>
        <source>CAdES, CMS  (norma ETSI TS 101 733)</source>
        <translation>CAdES, CMS  (стандарт ETSI TS 101 733)</translation>
    </message>
    <message>
        <source>CAdES, CMS w osobnym pliku</source>
        <translation>CAdES, CMS в отдельном файле</translation>
    </message>
    <message>
        <source>CAdES, S/MIME (norma ETSI TS 101 733)</source>
        <translation>CAdES, S/MIME (стандарт ETSI TS 101 733)</translation>
    </message>
    <message>
        <source>CAdES, S/MIME</source>
        <translation>CAdES, S/MIME</translation>
    </message>
    <message>
        <source>PAdES  (tylko dla plików PDF) (norma ETSI TS 102 778)</source>
        <translation>PAdES  (только для PDF-файлов) (стандарт ETSI TS 102 778)</translation>
    </message>
    <message>
        <source>PAdES  (tylko dla plików PDF)</source>
        <translation>PAdES  (только для PDF-файлов)</translation>
    </message>
    <message>
        <source>PAdES  z efektem graficznym (tylko dla plików PDF) (norma ETSI TS 102 778)</source>
        <translation>PAdES  с графическим элементом (только для PDF-файлов) (стандарт ETSI TS 102 778)</translation>
    </message>
    <message>
        <source>PAdES  z efektem graficznym (tylko dla plików PDF)</source>
        <translation>PAdES  с графическим элементом (только для PDF-файлов)</translation>
    </message>
    <message>
        <source>ASiC (norma ETSI TS 102 918)</source>
        <translation>ASiC (стандарт ETSI TS 102 918)</translation>
    </message>
    <message>
        <source>ASiC</source>
        <translation>ASiC</translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 101 733</source>
        <translation>Формат подписи в соответствии со стандартом ETSI TS 101 733</translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 101 903</source>
        <translation>Формат подписи в соответствии со стандартом ETSI TS 101 903</translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 102 778</source>
        <translation>Формат подписи в соответствии со стандартом ETSI TS 102 778</translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 102 918</source>
        <translation>Формат подписи в соответствии со стандартом ETSI TS 102 918</translation>
    </message>
</context>
<context>
    <name>SettingsFormatPage</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Rozszerzenia</source>
        <translation>Расширения</translation>
    </message>
    <message>
        <source>Rozszerzenie</source>
        <translation>Расширение</translation>
    </message>
    <message>
        <source>Dodaj rozszerzenie</source>
        <translation>Добавить расширение</translation>
    </message>
    <message>
        <source>Usuń rozszerzenie</source>
        <translation>Удалить расширение</translation>
    </message>
    <message>
        <source>Opcje rozszerzenia</source>
        <translation>Параметры расширения</translation>
    </message>
</context>
<context>
    <name>SettingsGeneralWidget</name>
    <message>
        <source>Ustawienia GUI</source>
        <translation>Настройки интерфейса</translation>
    </message>
    <message>
        <source>Język</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Użyj wbudowanych okien wyboru pliku</source>
        <translation>Использовать встроенные окна выбора файла</translation>
    </message>
</context>
<context>
    <name>SettingsImportDataWidget</name>
    <message>
        <source>Pomyślnie wczytano listę CRL</source>
        <translation>Список CRL успешно загружен</translation>
    </message>
    <message>
        <source>Błąd podczas wczytywania listy CRL:</source>
        <translation>Ошибка при загрузке списка CRL:</translation>
    </message>
    <message>
        <source>Pomyślnie wczytano listę TSL</source>
        <translation>Список TSL успешно загружен</translation>
    </message>
    <message>
        <source>Błąd podczas wczytywania listy TSL!</source>
        <translation>Ошибка при загрузке списка TSL!</translation>
    </message>
    <message>
        <source>Wybierz listę CRL</source>
        <translation>Выберите список CRL</translation>
    </message>
    <message>
        <source>Wszystkie (*.*)</source>
        <translation>Все (*.*)</translation>
    </message>
    <message>
        <source>Wybierz listę TSL</source>
        <translation>Выберите список TSL</translation>
    </message>
    <message>
        <source>Niepoprawna ścieżka do pliku z listą CRL!</source>
        <translation>Неверный путь к файлу со списком CRL!</translation>
    </message>
    <message>
        <source>Niepoprawna ścieżka do pliku z listą TSL!</source>
        <translation>Неверный путь к файлу со списком TSL!</translation>
    </message>
    <message>
        <source>Pamięć podręczna została wyczyszczona.</source>
        <translation>Кэш очищен.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Import list CRL</source>
        <translation>Импорт списков CRL</translation>
    </message>
    <message>
        <source>Ścieżka do listy CRL</source>
        <translation>Путь к списку CRL</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Указать...</translation>
    </message>
    <message>
        <source>Dodaj listę CRL</source>
        <translation>Добавить список CRL</translation>
    </message>
    <message>
        <source>Import list TSL</source>
        <translation>Импорт списков TSL</translation>
    </message>
    <message>
        <source>Ścieżka do listy TSL</source>
        <translation>Путь к списку TSL</translation>
    </message>
    <message>
        <source>Dodaj listę TSL</source>
        <translation>Добавить список TSL</translation>
    </message>
    <message>
        <source>Pamięć podręczna</source>
        <translation>Кэш</translation>
    </message>
    <message>
        <source>Wyczyść pamięć podręczną</source>
        <translation>Очистить кэш</translation>
    </message>
</context>
<context>
    <name>SettingsOrvSealWidget</name>
    <message>
        <source>Uzupełnij wszystkie pola konfiguracji serwera.</source>
        <translation>Заполните все поля конфигурации сервера.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Konfiguracja serwera OrvSeal</source>
        <translation>Настройка сервера OrvSeal</translation>
    </message>
    <message>
        <source>Adres serwera Orvalis Seal:</source>
        <translation>Адрес сервера Orvalis Seal:</translation>
    </message>
    <message>
        <source>Identyfikator Pieczęci:</source>
        <translation>Идентификатор печати:</translation>
    </message>
    <message>
        <source>Nazwa użytkownika:</source>
        <translation>Имя пользователя:</translation>
    </message>
    <message>
        <source>Test połączenia</source>
        <translation>Проверка соединения</translation>
    </message>
    <message>
        <source>Wyczyść</source>
        <translation>Очистить</translation>
    </message>
</context>
<context>
    <name>SettingsPinWidget</name>
    <message>
        <source>Minimalna wartość to 1</source>
        <translation>Минимальное значение — 1</translation>
    </message>
    <message>
        <source>Maksymalna wartość to 60</source>
        <translation>Максимальное значение — 60</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Wprowadzanie PIN-u</source>
        <translation>Ввод PIN-кода</translation>
    </message>
    <message>
        <source>Każdorazowo pytaj o PIN</source>
        <translation>Каждый раз запрашивать PIN-код</translation>
    </message>
    <message>
        <source>Zapamiętaj PIN na określony czas</source>
        <translation>Запомнить PIN-код на определённое время</translation>
    </message>
    <message>
        <source>min.</source>
        <translation>мин.</translation>
    </message>
    <message>
        <source>Zapamiętaj PIN na czas składania podpisu dla wszystkich wybranych dokumentów</source>
        <translation>Запомнить PIN-код на время подписания всех выбранных документов</translation>
    </message>
    <message>
        <source>Włączenie opcji zapamiętywania PIN-u spowoduje przechowywanie PIN w pamięci operacyjnej. Może to grozić jego ujawnieniem jeśli aplikacja jest uruchamiana poza bezpiecznym środowiskiem.</source>
        <translation>Включение параметра запоминания PIN-кода приведёт к хранению PIN-кода в оперативной памяти. Это может привести к его раскрытию, если приложение запускается вне безопасной среды.</translation>
    </message>
</context>
<context>
    <name>SettingsProxyWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Serwer proxy</source>
        <translation>Прокси-сервер</translation>
    </message>
    <message>
        <source>Używaj ustawień systemowych</source>
        <translation>Использовать системные настройки</translation>
    </message>
    <message>
        <source>Ustawienia proxy</source>
        <translation>Настройки прокси</translation>
    </message>
    <message>
        <source>Skonfiguruj proxy</source>
        <translation>Настроить прокси</translation>
    </message>
    <message>
        <source>Konfiguracja proxy</source>
        <translation>Настройка прокси</translation>
    </message>
    <message>
        <source>Serwer proxy HTTP:</source>
        <translation>HTTP-прокси-сервер:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Порт:</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Порт</translation>
    </message>
    <message>
        <source>Uwierzytelnianie proxy</source>
        <translation>Аутентификация прокси</translation>
    </message>
    <message>
        <source>Nazwa użytkownika:</source>
        <translation>Имя пользователя:</translation>
    </message>
    <message>
        <source>Nazwa użytkownika</source>
        <translation>Имя пользователя</translation>
    </message>
    <message>
        <source>Hasło:</source>
        <translation>Пароль:</translation>
    </message>
    <message>
        <source>Hasło</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>Niepoprawne ustawienia proxy!</source>
        <translation>Неверные настройки прокси!</translation>
    </message>
    <message>
        <source>Czy zapisać ustawienia również dla zVera?</source>
        <translation>Сохранить настройки также для zVera?</translation>
    </message>
</context>
<context>
    <name>SettingsSealWidget</name>
    <message>
        <source>Format i typ pieczęci </source>
        <translation>Формат и тип печати </translation>
    </message>
    <message>
        <source>Format pieczęci</source>
        <translation>Формат печати</translation>
    </message>
    <message>
        <source>Ustawienia dotyczą tylko pieczęci OrvSeal (nie dotyczą pieczęci na kartach i kLoma).</source>
        <translation>Настройки относятся только к печати OrvSeal (не относятся к печатям на картах и kLoma).</translation>
    </message>
    <message>
        <source>Dodaj znacznik czasu</source>
        <translation>Добавить метку времени</translation>
    </message>
    <message>
        <source>Algorytm skrótu</source>
        <translation>Алгоритм хеширования</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas zapisu ustawień pieczętowania!</source>
        <translation>Произошла ошибка при сохранении настроек наложения печати!</translation>
    </message>
</context>
<context>
    <name>SettingsSignatureDialog</name>
    <message>
        <source>Ustawienia</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Trwa sprawdzanie pliku...</source>
        <translation>Идёт проверка файла...</translation>
    </message>
</context>
<context>
    <name>SettingsSignatureWidget</name>
    <message>
        <source>potwierdzenie pochodzenia (proof of origin)</source>
        <translation>подтверждение происхождения (proof of origin)</translation>
    </message>
    <message>
        <source>potwierdzenie otrzymania (proof of receipt)</source>
        <translation>подтверждение получения (proof of receipt)</translation>
    </message>
    <message>
        <source>potwierdzenie dostarczenia (proof of delivery)</source>
        <translation>подтверждение доставки (proof of delivery)</translation>
    </message>
    <message>
        <source>potwierdzenie wysłania/nadania (proof of sender)</source>
        <translation>подтверждение отправки (proof of sender)</translation>
    </message>
    <message>
        <source>formalne zatwierdzenie (proof of aproval)</source>
        <translation>официальное утверждение (proof of aproval)</translation>
    </message>
    <message>
        <source>potwierdzenie utworzenia (proof of creation)</source>
        <translation>подтверждение создания (proof of creation)</translation>
    </message>
    <message>
        <source>Format i typ podpisu </source>
        <translation>Формат и тип подписи </translation>
    </message>
    <message>
        <source>Format podpisu</source>
        <translation>Формат подписи</translation>
    </message>
    <message>
        <source>Dodaj znacznik czasu</source>
        <translation>Добавить метку времени</translation>
    </message>
    <message>
        <source>Dodaj odpowiedź OCSP</source>
        <translation>Добавить ответ OCSP</translation>
    </message>
    <message>
        <source>Zakoduj base64 dokumenty xml podczas składania podpisu otaczającego XAdES</source>
        <translation>Кодировать XML-документы в base64 при создании обволакивающей подписи XAdES</translation>
    </message>
    <message>
        <source>Użyj atrybutu &quot;Wskazanie na certyfikat podpisującego&quot; (ang. Signing Certificate) w wersji 2</source>
        <translation>Использовать атрибут &quot;Указание на сертификат подписанта&quot; (англ. Signing Certificate) версии 2</translation>
    </message>
    <message>
        <source>Dodaj rodzaj zobowiązania </source>
        <translation>Добавить тип обязательства </translation>
    </message>
    <message>
        <source>Algorytmy kryptograficzne</source>
        <translation>Криптографические алгоритмы</translation>
    </message>
    <message>
        <source>Rozszerzenie</source>
        <translation>Расширение</translation>
    </message>
    <message>
        <source>Algorytm skrótu</source>
        <translation>Алгоритм хеширования</translation>
    </message>
    <message>
        <source>Algorytm szyfrowania</source>
        <translation>Алгоритм шифрования</translation>
    </message>
</context>
<context>
    <name>SettingsTSLListWidget</name>
    <message>
        <source>SettingsTSLListWidget</source>
        <translation>SettingsTSLListWidget</translation>
    </message>
    <message>
        <source>Listy TSL:</source>
        <translation>Списки TSL:</translation>
    </message>
    <message>
        <source>Pobierz Listy TSL</source>
        <translation>Загрузить списки TSL</translation>
    </message>
    <message>
        <source>Pobieranie ...</source>
        <translation>Загрузка ...</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>SettingsTabWidget</name>
    <message>
        <source>Podpisywanie</source>
        <translation>Подписание</translation>
    </message>
    <message>
        <source>Pieczętowanie</source>
        <translation>Наложение печати</translation>
    </message>
    <message>
        <source>OrvSeal </source>
        <translation>OrvSeal </translation>
    </message>
    <message>
        <source>Pliki</source>
        <translation>Файлы</translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation>Прокси</translation>
    </message>
    <message>
        <source>PIN</source>
        <translation>PIN</translation>
    </message>
    <message>
        <source>Certyfikaty</source>
        <translation>Сертификаты</translation>
    </message>
    <message>
        <source>Listy TSL</source>
        <translation>Списки TSL</translation>
    </message>
    <message>
        <source>Ogólne</source>
        <translation>Общие</translation>
    </message>
    <message>
        <source>Aktualizacje</source>
        <translation>Обновления</translation>
    </message>
    <message>
        <source>Import danych</source>
        <translation>Импорт данных</translation>
    </message>
    <message>
        <source>TabWidget</source>
        <translation>TabWidget</translation>
    </message>
</context>
<context>
    <name>SettingsUserCertificateWidget</name>
    <message>
        <source>Proszę ponownie uruchomić program</source>
        <translation>Перезапустите программу</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika</source>
        <translation>Сертификат пользователя</translation>
    </message>
    <message>
        <source>color: #444444;
</source>
        <translation>color: #444444;
</translation>
    </message>
    <message>
        <source>Ustaw domyślny</source>
        <translation>Установить по умолчанию</translation>
    </message>
    <message>
        <source>Resetuj domyślny</source>
        <translation>Сбросить по умолчанию</translation>
    </message>
    <message>
        <source>Zarejestruj</source>
        <translation>Зарегистрировать</translation>
    </message>
    <message>
        <source>Wczytaj</source>
        <translation>Загрузить</translation>
    </message>
    <message>
        <source>Eksportuj</source>
        <translation>Экспортировать</translation>
    </message>
    <message>
        <source>Certyfikat urzędu</source>
        <translation>Сертификат удостоверяющего центра</translation>
    </message>
    <message>
        <source>Wczytaj certyfikat urzędu do bazy danych programu</source>
        <translation>Загрузить сертификат удостоверяющего центра в базу данных программы</translation>
    </message>
    <message>
        <source>Wskaż certyfikat...</source>
        <translation>Укажите сертификат...</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>Kod błędu: %2</source>
        <translation>Код ошибки: %2</translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu do ustawienia jako domyślny.</source>
        <translation>Не выбран сертификат для установки по умолчанию.</translation>
    </message>
    <message>
        <source>Błąd podczas pobierania ID certyfikatu.</source>
        <translation>Ошибка при получении ID сертификата.</translation>
    </message>
    <message>
        <source>Ten certyfikat jest już ustawiony jako domyślny.</source>
        <translation>Этот сертификат уже установлен по умолчанию.</translation>
    </message>
    <message>
        <source>Błąd podczas ustawiania domyślnego certyfikatu w rejestrze.</source>
        <translation>Ошибка при установке сертификата по умолчанию в реестре.</translation>
    </message>
    <message>
        <source>Certyfikat został ustawiony jako domyślny.</source>
        <translation>Сертификат установлен по умолчанию.</translation>
    </message>
    <message>
        <source>Błąd podczas resetowania domyślnego certyfikatu.</source>
        <translation>Ошибка при сбросе сертификата по умолчанию.</translation>
    </message>
    <message>
        <source>Domyślny certyfikat został zresetowany.</source>
        <translation>Сертификат по умолчанию сброшен.</translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu do eksportowania.</source>
        <translation>Не выбран сертификат для экспорта.</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Сохранить файл</translation>
    </message>
    <message>
        <source>Pliki certyfikatów (*.crt)</source>
        <translation>Файлы сертификатов (*.crt)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Certyfikat został porawnie zapisany do pliku.</source>
        <translation>Сертификат успешно сохранён в файл.</translation>
    </message>
    <message>
        <source>Wystapił błąd podczas zapisywania pliku</source>
        <translation>Произошла ошибка при сохранении файла</translation>
    </message>
    <message>
        <source>Brak praw do zapisu</source>
        <translation>Нет прав на запись</translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu do zarejestrowania.</source>
        <translation>Не выбран сертификат для регистрации.</translation>
    </message>
    <message>
        <source>Certyfikat zarejestrowany.</source>
        <translation>Сертификат зарегистрирован.</translation>
    </message>
    <message>
        <source>Certyfikat został zarejestrowany w systemie.</source>
        <translation>Сертификат зарегистрирован в системе.</translation>
    </message>
    <message>
        <source>Nie można zarejestrować certyfikatu w magazynie systemowym.</source>
        <translation>Невозможно зарегистрировать сертификат в системном хранилище.</translation>
    </message>
</context>
<context>
    <name>SettingsXmlDocsConfigDialog</name>
    <message>
        <source>Konfiguracja podpisu xml</source>
        <translation>Настройка подписи XML</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>SettingsXmlDocsConfigWidget</name>
    <message>
        <source>Zdefiniowane miejsca złożenia podpisu w dokumencie xml:</source>
        <translation>Заданные места размещения подписи в XML-документе:</translation>
    </message>
    <message>
        <source>Dodaj do konfiguracji</source>
        <translation>Добавить в конфигурацию</translation>
    </message>
    <message>
        <source>Usuń z konfiguracji</source>
        <translation>Удалить из конфигурации</translation>
    </message>
    <message>
        <source>Dodawanie nowej konfiguracji</source>
        <translation>Добавление новой конфигурации</translation>
    </message>
    <message>
        <source>Nazwa:</source>
        <translation>Имя:</translation>
    </message>
    <message>
        <source>Nazwa wyświetlana</source>
        <translation>Отображаемое имя</translation>
    </message>
    <message>
        <source>Xpointer:</source>
        <translation>Xpointer:</translation>
    </message>
    <message>
        <source>Opis:</source>
        <translation>Описание:</translation>
    </message>
    <message>
        <source>Dodaj</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Wartość pola nazwa nie może być pusta.</source>
        <translation>Значение поля «имя» не может быть пустым.</translation>
    </message>
    <message>
        <source>Wartość pola xpointer nie może być pusta.</source>
        <translation>Значение поля xpointer не может быть пустым.</translation>
    </message>
    <message>
        <source>Wartość pola nazwa musi być unikalna.</source>
        <translation>Значение поля «имя» должно быть уникальным.</translation>
    </message>
</context>
<context>
    <name>SignatureAttributesDialog</name>
    <message>
        <source>Atrybuty podpisu</source>
        <translation>Атрибуты подписи</translation>
    </message>
    <message>
        <source>Ostrzeżenie</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>Dane zawarte w atrybutach podpisu elektronicznego nie mogą być jednoznacznie interpretowane przez aplikację weryfikującą podpis. Ich interpretacja należy do użytkownika.</source>
        <translation>Данные, содержащиеся в атрибутах электронной подписи, не могут быть однозначно интерпретированы приложением, проверяющим подпись. Их интерпретация остаётся за пользователем.</translation>
    </message>
    <message>
        <source>Atrybuty podpisane</source>
        <translation>Подписанные атрибуты</translation>
    </message>
</context>
<context>
    <name>SignatureInfoDialog</name>
    <message>
        <source>Informacje o podpisie</source>
        <translation>Информация о подписи</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>TSLUtils</name>
    <message>
        <source>Unia Europejska</source>
        <translation>Европейский союз</translation>
    </message>
    <message>
        <source>Austria</source>
        <translation>Австрия</translation>
    </message>
    <message>
        <source>Belgia</source>
        <translation>Бельгия</translation>
    </message>
    <message>
        <source>Bułgaria</source>
        <translation>Болгария</translation>
    </message>
    <message>
        <source>Cypr</source>
        <translation>Кипр</translation>
    </message>
    <message>
        <source>Czechy</source>
        <translation>Чехия</translation>
    </message>
    <message>
        <source>Niemcy</source>
        <translation>Германия</translation>
    </message>
    <message>
        <source>Dania</source>
        <translation>Дания</translation>
    </message>
    <message>
        <source>Estonia</source>
        <translation>Эстония</translation>
    </message>
    <message>
        <source>Grecja</source>
        <translation>Греция</translation>
    </message>
    <message>
        <source>Hiszpania</source>
        <translation>Испания</translation>
    </message>
    <message>
        <source>Finlandia</source>
        <translation>Финляндия</translation>
    </message>
    <message>
        <source>Francja</source>
        <translation>Франция</translation>
    </message>
    <message>
        <source>Chorwacja</source>
        <translation>Хорватия</translation>
    </message>
    <message>
        <source>Węgry</source>
        <translation>Венгрия</translation>
    </message>
    <message>
        <source>Irlandia</source>
        <translation>Ирландия</translation>
    </message>
    <message>
        <source>Islandia</source>
        <translation>Исландия</translation>
    </message>
    <message>
        <source>Włochy</source>
        <translation>Италия</translation>
    </message>
    <message>
        <source>Liechtenstein</source>
        <translation>Лихтенштейн</translation>
    </message>
    <message>
        <source>Litwa</source>
        <translation>Литва</translation>
    </message>
    <message>
        <source>Luksemburg</source>
        <translation>Люксембург</translation>
    </message>
    <message>
        <source>Łotwa</source>
        <translation>Латвия</translation>
    </message>
    <message>
        <source>Malta</source>
        <translation>Мальта</translation>
    </message>
    <message>
        <source>Holandia</source>
        <translation>Нидерланды</translation>
    </message>
    <message>
        <source>Norwegia</source>
        <translation>Норвегия</translation>
    </message>
    <message>
        <source>Polska</source>
        <translation>Польша</translation>
    </message>
    <message>
        <source>Portugalia</source>
        <translation>Португалия</translation>
    </message>
    <message>
        <source>Rumunia</source>
        <translation>Румыния</translation>
    </message>
    <message>
        <source>Szwecja</source>
        <translation>Швеция</translation>
    </message>
    <message>
        <source>Słowenia</source>
        <translation>Словения</translation>
    </message>
    <message>
        <source>Słowacja</source>
        <translation>Словакия</translation>
    </message>
    <message>
        <source>Anglia</source>
        <translation>Англия</translation>
    </message>
    <message>
        <source>Brak listy</source>
        <translation>Нет списка</translation>
    </message>
    <message>
        <source>Załadowana</source>
        <translation>Загружен</translation>
    </message>
    <message>
        <source>Niezaładowana</source>
        <translation>Не загружен</translation>
    </message>
    <message>
        <source>Nieznany</source>
        <translation>Неизвестный</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Статус</translation>
    </message>
    <message>
        <source>Ostatnio pobrana</source>
        <translation>Последняя загрузка</translation>
    </message>
    <message>
        <source>Adres listy</source>
        <translation>Адрес списка</translation>
    </message>
</context>
<context>
    <name>TokenDetailsWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Nazwa: </source>
        <translation>Имя: </translation>
    </message>
    <message>
        <source>Numer seryjny: </source>
        <translation>Серийный номер: </translation>
    </message>
</context>
<context>
    <name>UpdateWidget</name>
    <message>
        <source>Aktualizacja nie została sprawdzona, ponieważ nie skonfigurowano adresu serwera</source>
        <translation>Обновления не проверены, так как не настроен адрес сервера</translation>
    </message>
    <message>
        <source>Informacje o programie</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>wersja </source>
        <translation>версия </translation>
    </message>
    <message>
        <source>kompilacja </source>
        <translation>сборка </translation>
    </message>
    <message>
        <source>Quenzel </source>
        <translation>Quenzel </translation>
    </message>
    <message>
        <source>Automatycznie sprawdzaj podczas uruchamiania programu</source>
        <translation>Автоматически проверять при запуске программы</translation>
    </message>
    <message>
        <source>Sprawdź aktualizacje</source>
        <translation>Проверить обновления</translation>
    </message>
</context>
<context>
    <name>UserSelectDetachedFilesDialog</name>
    <message>
        <source>Wskaż położenie dokumentów</source>
        <translation>Укажите расположение документов</translation>
    </message>
    <message>
        <source>Nie wszystkie dokumenty odłączone zostały odnalezione. Wskaż położenie dokumentów umieszczonych na poniższej liście.</source>
        <translation>Не все отсоединённые документы найдены. Укажите расположение документов из приведённого ниже списка.</translation>
    </message>
    <message>
        <source>Dokument</source>
        <translation>Документ</translation>
    </message>
    <message>
        <source>Położenie dokumentu</source>
        <translation>Расположение документа</translation>
    </message>
    <message>
        <source>Nie znaleziono...</source>
        <translation>Не найдено...</translation>
    </message>
</context>
<context>
    <name>UserSelectDetachedFilesTreeWidget</name>
    <message>
        <source>Wybierz plik</source>
        <translation>Выберите файл</translation>
    </message>
    <message>
        <source>Wskaż dokument</source>
        <translation>Укажите документ</translation>
    </message>
</context>
<context>
    <name>VerifyResultWizardPage</name>
    <message>
        <source>Uwaga!!!</source>
        <translation>Внимание!!!</translation>
    </message>
    <message>
        <source>Co najmniej jeden z weryfikowanych podpisów nie został oznakowany czasem. Podpisy oznaczone jako poprawnie zweryfikowane mają wartość dowodową, o ile potrafimy udowodnić, że zostały złożone przed określonym czasem.</source>
        <translation>Как минимум одна из проверяемых подписей не снабжена меткой времени. Подписи, отмеченные как успешно проверенные, имеют доказательную силу, если можно доказать, что они были поставлены до определённого момента времени.</translation>
    </message>
    <message>
        <source>Składanie kontrasygnaty :</source>
        <translation>Создание контрподписи :</translation>
    </message>
</context>
<context>
    <name>VerifySignatureWizard</name>
    <message>
        <source>Lista plików</source>
        <translation>Список файлов</translation>
    </message>
    <message>
        <source>Weryfikacja zakończona</source>
        <translation>Проверка завершена</translation>
    </message>
    <message>
        <source>Odszyfruj i zweryfikuj</source>
        <translation>Расшифровать и проверить</translation>
    </message>
    <message>
        <source>Weryfikacja podpisu</source>
        <translation>Проверка подписи</translation>
    </message>
    <message>
        <source>Utwórz postać LONG</source>
        <translation>Создать форму LONG</translation>
    </message>
    <message>
        <source>Utwórz postać archiwalną</source>
        <translation>Создать архивную форму</translation>
    </message>
    <message>
        <source>Dodawanie postaci archiwalnej</source>
        <translation>Добавление архивной формы</translation>
    </message>
    <message>
        <source>Przekształcanie do postaci LONG</source>
        <translation>Преобразование в форму LONG</translation>
    </message>
    <message>
        <source>Lista plików z podpisami</source>
        <translation>Список файлов с подписями</translation>
    </message>
    <message>
        <source>Zakończono dodawanie postaci archiwalnej</source>
        <translation>Добавление архивной формы завершено</translation>
    </message>
    <message>
        <source>Zakończono konwertowanie do postaci LONG</source>
        <translation>Преобразование в форму LONG завершено</translation>
    </message>
</context>
<context>
    <name>XmlDocumentTypeComboBox</name>
    <message>
        <source>Dodaj nowy ...</source>
        <translation>Добавить новый ...</translation>
    </message>
</context>
</TS>
