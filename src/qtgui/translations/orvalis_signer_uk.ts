<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uk" sourcelanguage="pl">
<context>
    <name>BasicTypeWizardPage</name>
    <message>
        <source>GroupBox</source>
        <translation>GroupBox</translation>
    </message>
    <message>
        <source>Katalogi wyjściowe</source>
        <translation>Вихідні каталоги</translation>
    </message>
</context>
<context>
    <name>CardDiagnosticMainWindow</name>
    <message>
        <source>Wyłącz logowanie</source>
        <translation>Вимкнути журналювання</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas włączania logowania</source>
        <translation>Під час увімкнення журналювання сталася помилка</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas wyłączania logowania</source>
        <translation>Під час вимкнення журналювання сталася помилка</translation>
    </message>
    <message>
        <source>Logowanie dla biblioteki Kalvex zostało włączone i logi będą tworzyły się w katalogu:</source>
        <translation>Журналювання для бібліотеки Kalvex увімкнено, журнали створюватимуться в каталозі:</translation>
    </message>
    <message>
        <source>Proszę ponownie uruchomić program</source>
        <translation>Перезапустіть програму</translation>
    </message>
    <message>
        <source>Logowanie dla biblioteki Kalvex zostało wyłączone</source>
        <translation>Журналювання для бібліотеки Kalvex вимкнено</translation>
    </message>
    <message>
        <source>Włącz logowanie</source>
        <translation>Увімкнути журналювання</translation>
    </message>
    <message>
        <source>Certyfikat jest zarejestrowany w systemie.</source>
        <translation>Сертифікат зареєстровано в системі.</translation>
    </message>
    <message>
        <source>Certyfikat został pomyślnie zarejestrowany w systemie.</source>
        <translation>Сертифікат успішно зареєстровано в системі.</translation>
    </message>
    <message>
        <source>Nie można zarejestrować certyfikatu w systemie.</source>
        <translation>Неможливо зареєструвати сертифікат у системі.</translation>
    </message>
    <message>
        <source>Wystapił błąd podczas zapisywania pliku:</source>
        <translation>Під час збереження файлу сталася помилка:</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Зберегти файл</translation>
    </message>
    <message>
        <source>Pliki certyfikatów (*.crt)</source>
        <translation>Файли сертифікатів (*.crt)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Усі файли (*.*)</translation>
    </message>
    <message>
        <source>Certyfikat został poprawnie zapisany do pliku:</source>
        <translation>Сертифікат успішно збережено у файл:</translation>
    </message>
    <message>
        <source>Autoryzacja zakończona niepowodzeniem.</source>
        <translation>Помилка авторизації.</translation>
    </message>
    <message>
        <source>Twój PIN administratora to:</source>
        <translation>Ваш PIN адміністратора:</translation>
    </message>
    <message>
        <source>Brak karty</source>
        <translation>Немає картки</translation>
    </message>
    <message>
        <source>Widok</source>
        <translation>Вигляд</translation>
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
        <translation>Виявлена картка</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Модель</translation>
    </message>
    <message>
        <source>Nr seryjny:</source>
        <translation>Серійний №:</translation>
    </message>
    <message>
        <source>Certyfikat</source>
        <translation>Сертифікат</translation>
    </message>
    <message>
        <source>Token</source>
        <translation>Токен</translation>
    </message>
    <message>
        <source>Nazwa:</source>
        <translation>Назва:</translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation>Серійний номер:</translation>
    </message>
    <message>
        <source>Producent:</source>
        <translation>Виробник:</translation>
    </message>
    <message>
        <source>Model:</source>
        <translation>Модель:</translation>
    </message>
    <message>
        <source>Minimalna długość PIN-u:</source>
        <translation>Мінімальна довжина PIN-коду:</translation>
    </message>
    <message>
        <source>Maksymalna długość PIN-u:</source>
        <translation>Максимальна довжина PIN-коду:</translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty prywatne:</source>
        <translation>Загальний обсяг пам&apos;яті для приватних об&apos;єктів:</translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty prywatne:</source>
        <translation>Вільна пам&apos;ять для приватних об&apos;єктів:</translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty publiczne:</source>
        <translation>Загальний обсяг пам&apos;яті для публічних об&apos;єктів:</translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty publiczne:</source>
        <translation>Вільна пам&apos;ять для публічних об&apos;єктів:</translation>
    </message>
    <message>
        <source>Czytnik</source>
        <translation>Зчитувач</translation>
    </message>
    <message>
        <source>Brak czytnika</source>
        <translation>Немає зчитувача</translation>
    </message>
    <message>
        <source>bajtów</source>
        <translation>байтів</translation>
    </message>
    <message>
        <source>Certyfikat nie jest zarejestrowany w systemie.</source>
        <translation>Сертифікат не зареєстровано в системі.</translation>
    </message>
    <message>
        <source>Błąd sprawdzania certyfikatu w systemie.</source>
        <translation>Помилка перевірки сертифіката в системі.</translation>
    </message>
    <message>
        <source>Typ</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>widok pkcs#11</source>
        <translation>вигляд PKCS#11</translation>
    </message>
    <message>
        <source>widok pcsc</source>
        <translation>вигляд PC/SC</translation>
    </message>
    <message>
        <source>Diagnostyka</source>
        <translation>Діагностика</translation>
    </message>
</context>
<context>
    <name>CardDiagnosticToolBar</name>
    <message>
        <source>Odśwież widok</source>
        <translation>Оновити вигляд</translation>
    </message>
    <message>
        <source>Zarejestruj certyfikat w systemie</source>
        <translation>Зареєструвати сертифікат у системі</translation>
    </message>
    <message>
        <source>Zapisz certyfikat na dysku</source>
        <translation>Зберегти сертифікат на диску</translation>
    </message>
    <message>
        <source>Pobierz PIN Administratora</source>
        <translation>Отримати PIN адміністратора</translation>
    </message>
    <message>
        <source>Włącz logowanie</source>
        <translation>Увімкнути журналювання</translation>
    </message>
</context>
<context>
    <name>CertDialog</name>
    <message>
        <source>Eksportuj</source>
        <translation>Експортувати</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <source>Szczegóły certyfikatu</source>
        <translation>Відомості про сертифікат</translation>
    </message>
    <message>
        <source>Pliki certyfikatów (*.crt)</source>
        <translation>Файли сертифікатів (*.crt)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Усі файли (*.*)</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Зберегти файл</translation>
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
        <translation>Декларації видавця кваліфікованого сертифіката (QcStatements):</translation>
    </message>
    <message>
        <source>nierozpoznany typ zastosowania</source>
        <translation>нерозпізнаний тип використання</translation>
    </message>
    <message>
        <source>Od</source>
        <translation>Від</translation>
    </message>
    <message>
        <source>Do</source>
        <translation>До</translation>
    </message>
    <message>
        <source>Certyfikat urzędu</source>
        <translation>Сертифікат центру сертифікації</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika końcowego</source>
        <translation>Сертифікат кінцевого користувача</translation>
    </message>
    <message>
        <source>Maksymalna długość ścieżki certyfikacji </source>
        <translation>Максимальна довжина ланцюжка сертифікації </translation>
    </message>
    <message>
        <source>Organizacja: </source>
        <translation>Організація: </translation>
    </message>
    <message>
        <source>Numery referencyjne: </source>
        <translation>Довідкові номери: </translation>
    </message>
    <message>
        <source>Tekst powiadomienia:</source>
        <translation>Текст сповіщення:</translation>
    </message>
    <message>
        <source>Nierozpoznane dane!</source>
        <translation>Нерозпізнані дані!</translation>
    </message>
    <message>
        <source>Kwalifikator typu CPS</source>
        <translation>Кваліфікатор типу CPS</translation>
    </message>
    <message>
        <source>Kwalifikator typu UserNotice (powiadomienie użytkownika)</source>
        <translation>Кваліфікатор типу UserNotice (повідомлення користувача)</translation>
    </message>
    <message>
        <source>Kwalifikator o identyfikatorze: </source>
        <translation>Кваліфікатор з ідентифікатором: </translation>
    </message>
    <message>
        <source>Mapowanie polityki </source>
        <translation>Відображення політики </translation>
    </message>
    <message>
        <source> na politykę </source>
        <translation> на політику </translation>
    </message>
    <message>
        <source>Parametry certyfikatu wystawcy:</source>
        <translation>Параметри сертифіката видавця:</translation>
    </message>
    <message>
        <source>Numer seryjny: </source>
        <translation>Серійний номер: </translation>
    </message>
    <message>
        <source>Nazwa wystawcy</source>
        <translation>Ім&apos;я видавця</translation>
    </message>
    <message>
        <source>Włączone wymuszanie obecności akceptowanych polityk na ścieżce począwszy od certyfikatu nr </source>
        <translation>Увімкнено примусову вимогу наявності прийнятних політик у ланцюжку, починаючи із сертифіката № </translation>
    </message>
    <message>
        <source>Włączony zakaz mapowania polityk na ścieżce począwszy od certyfikatu nr </source>
        <translation>Увімкнено заборону відображення політик у ланцюжку, починаючи із сертифіката № </translation>
    </message>
    <message>
        <source>Włączony zakaz używania identyfikatora ANY POLICY począwszy od certyfikatu nr </source>
        <translation>Увімкнено заборону використання ідентифікатора ANY POLICY, починаючи із сертифіката № </translation>
    </message>
    <message>
        <source>Punkt dystrybucji CRL</source>
        <translation>Точка розповсюдження CRL</translation>
    </message>
    <message>
        <source>Nazwa punktu dystrybucji (pełna nazwa)</source>
        <translation>Назва точки розповсюдження (повне ім&apos;я)</translation>
    </message>
    <message>
        <source>Nazwa punktu dystrybucji (nazwa względna)</source>
        <translation>Назва точки розповсюдження (відносне ім&apos;я)</translation>
    </message>
    <message>
        <source>Przyczyny unieważnień w dystrybuowanych listach CRL</source>
        <translation>Причини відкликання в розповсюджуваних списках CRL</translation>
    </message>
    <message>
        <source>Wystawca dystrybuowanych list CRL</source>
        <translation>Видавець розповсюджуваних списків CRL</translation>
    </message>
    <message>
        <source>Metoda dostępu: OCSP</source>
        <translation>Метод доступу: OCSP</translation>
    </message>
    <message>
        <source>Metoda dostępu: wystawcy certyfikatów urzędu</source>
        <translation>Метод доступу: видавці сертифікатів центру сертифікації</translation>
    </message>
    <message>
        <source>Metoda dostępu: repozytorium urzędu</source>
        <translation>Метод доступу: репозиторій центру сертифікації</translation>
    </message>
    <message>
        <source>Metoda dostępu: sygnatura czasowa</source>
        <translation>Метод доступу: позначка часу</translation>
    </message>
    <message>
        <source>Metoda dostępu: nieznana</source>
        <translation>Метод доступу: невідомий</translation>
    </message>
    <message>
        <source>krytyczne</source>
        <translation>критичне</translation>
    </message>
    <message>
        <source>niekrytyczne</source>
        <translation>некритичне</translation>
    </message>
    <message>
        <source>Inna nazwa</source>
        <translation>Інше ім&apos;я</translation>
    </message>
    <message>
        <source>Adres poczty elektronicznej (e-mail)</source>
        <translation>Адреса електронної пошти (e-mail)</translation>
    </message>
    <message>
        <source>Nazwa domeny internetowej DNS</source>
        <translation>Доменне ім&apos;я DNS</translation>
    </message>
    <message>
        <source>Adres X.400</source>
        <translation>Адреса X.400</translation>
    </message>
    <message>
        <source>Identyfikator wyróżniający</source>
        <translation>Унікальний ідентифікатор</translation>
    </message>
    <message>
        <source>Identyfikator URI</source>
        <translation>Ідентифікатор URI</translation>
    </message>
    <message>
        <source>Adres IP</source>
        <translation>IP-адреса</translation>
    </message>
    <message>
        <source>Zarejestrowany identyfikator</source>
        <translation>Зареєстрований ідентифікатор</translation>
    </message>
    <message>
        <source>Nieznany typ</source>
        <translation>Невідомий тип</translation>
    </message>
    <message>
        <source>brak informacji!</source>
        <translation>немає інформації!</translation>
    </message>
    <message>
        <source>błąd odczytu wartości!</source>
        <translation>помилка читання значення!</translation>
    </message>
    <message>
        <source>Błąd odczytu rozszerzenia QcType</source>
        <translation>Помилка читання розширення QcType</translation>
    </message>
    <message>
        <source>Podpis elektroniczny</source>
        <translation>Електронний підпис</translation>
    </message>
    <message>
        <source>Pieczęć elektroniczna</source>
        <translation>Електронна печатка</translation>
    </message>
    <message>
        <source>Uwierzytelnianie witryn</source>
        <translation>Автентифікація сайтів</translation>
    </message>
    <message>
        <source>Lokalizacja polityki kwalifikowanych usług zaufania. Język: %1, URL: %2
</source>
        <translation>Розташування політики кваліфікованих довірчих послуг. Мова: %1, URL: %2
</translation>
    </message>
    <message>
        <source>Waluta nieznana</source>
        <translation>Невідома валюта</translation>
    </message>
    <message>
        <source>Nieznana waluta (kod waluty: %1)</source>
        <translation>Невідома валюта (код валюти: %1)</translation>
    </message>
    <message>
        <source>×10^%1</source>
        <translation>×10^%1</translation>
    </message>
    <message>
        <source>Kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu: </source>
        <translation>Граничний розмір транзакції, яку можна підтвердити за допомогою сертифіката: </translation>
    </message>
    <message>
        <source>Wskazanie w czyim imieniu działa podmiot składając podpis: </source>
        <translation>Вказівка, від чийого імені діє суб&apos;єкт, що створює підпис: </translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa w imieniu własnym</source>
        <translation>Суб&apos;єкт, що створює підпис, діє від власного імені</translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa jako przedstawiciel innej osoby fizycznej, osoby prawnej, albo jednostki organizacyjnej nie posiadającej osobowości prawnej</source>
        <translation>Суб&apos;єкт, що створює підпис, діє як представник іншої фізичної особи, юридичної особи або організаційної одиниці без статусу юридичної особи</translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa w charakterze członka organu albo organu osoby prawnej, albo jednostki organizacyjnej nie posiadającej osobowości prawnej</source>
        <translation>Суб&apos;єкт, що створює підпис, діє як член органу або орган юридичної особи чи організаційної одиниці без статусу юридичної особи</translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa jako organ władzy publicznej</source>
        <translation>Суб&apos;єкт, що створює підпис, діє як орган публічної влади</translation>
    </message>
    <message>
        <source>Nierozpoznane wskazanie w czyim imieniu działa podmiot składając podpis</source>
        <translation>Нерозпізнана вказівка, від чийого імені діє суб&apos;єкт, що створює підпис</translation>
    </message>
    <message>
        <source>Okres przechowywania: </source>
        <translation>Строк зберігання: </translation>
    </message>
    <message>
        <source>Certyfikat wystawiony dla osoby fizycznej</source>
        <translation>Сертифікат, виданий фізичній особі</translation>
    </message>
    <message>
        <source>Nierozpoznany typ informacji semantycznych: %1</source>
        <translation>Нерозпізнаний тип семантичної інформації: %1</translation>
    </message>
    <message>
        <source>Certyfikat jest certyfikatem kwalifikowanym</source>
        <translation>Сертифікат є кваліфікованим сертифікатом</translation>
    </message>
    <message>
        <source>Klucz publiczny znajduje się na QSCD</source>
        <translation>Відкритий ключ розміщено на QSCD</translation>
    </message>
    <message>
        <source>Identyfikator semantyki: Natural</source>
        <translation>Ідентифікатор семантики: Natural</translation>
    </message>
    <message>
        <source>Identyfikator semantyki: Legal</source>
        <translation>Ідентифікатор семантики: Legal</translation>
    </message>
    <message>
        <source>do podpisów,</source>
        <translation>для підписів,</translation>
    </message>
    <message>
        <source>niezaprzeczalność,</source>
        <translation>неспростовність,</translation>
    </message>
    <message>
        <source>do szyfrowania kluczy,</source>
        <translation>для шифрування ключів,</translation>
    </message>
    <message>
        <source>do szyfrowania danych,</source>
        <translation>для шифрування даних,</translation>
    </message>
    <message>
        <source>do uzgadniania kluczy,</source>
        <translation>для узгодження ключів,</translation>
    </message>
    <message>
        <source>do podpisywania certyfikatów,</source>
        <translation>для підписування сертифікатів,</translation>
    </message>
    <message>
        <source>do podpisywania CRL-i,</source>
        <translation>для підписування CRL,</translation>
    </message>
    <message>
        <source>tylko do szyfrowania,</source>
        <translation>лише для шифрування,</translation>
    </message>
    <message>
        <source>tylko do deszyfrowania,</source>
        <translation>лише для розшифрування,</translation>
    </message>
    <message>
        <source>nieużywane</source>
        <translation>не використовується</translation>
    </message>
    <message>
        <source>kompromitacja klucza</source>
        <translation>компрометація ключа</translation>
    </message>
    <message>
        <source>kompromitacja klucza urzędu</source>
        <translation>компрометація ключа центру сертифікації</translation>
    </message>
    <message>
        <source>zmiana przynależności użytkownika</source>
        <translation>зміна приналежності користувача</translation>
    </message>
    <message>
        <source>wymiana klucza</source>
        <translation>заміна ключа</translation>
    </message>
    <message>
        <source>zakończenie działalności</source>
        <translation>припинення діяльності</translation>
    </message>
    <message>
        <source>zawieszenie certyfikatu</source>
        <translation>блокування сертифіката</translation>
    </message>
    <message>
        <source>cofnięcie przywileju zawartego w certyfikacie</source>
        <translation>відкликання привілею, що міститься в сертифікаті</translation>
    </message>
    <message>
        <source>kompromitacja urzędu certyfikacji atrybutów</source>
        <translation>компрометація центру сертифікації атрибутів</translation>
    </message>
    <message>
        <source>Atrybuty katalogu podmiotu (SubjectDirectoryAttributes)</source>
        <translation>Атрибути каталогу суб&apos;єкта (SubjectDirectoryAttributes)</translation>
    </message>
    <message>
        <source>Zastosowanie klucza (KeyUsage)</source>
        <translation>Використання ключа (KeyUsage)</translation>
    </message>
    <message>
        <source>Okres stosowania klucza prywatnego (PrivateKeyUsagePeriod)</source>
        <translation>Строк використання особистого ключа (PrivateKeyUsagePeriod)</translation>
    </message>
    <message>
        <source>Nazwa alternatywna podmiotu (SubjectAltName)</source>
        <translation>Альтернативне ім&apos;я суб&apos;єкта (SubjectAltName)</translation>
    </message>
    <message>
        <source>Nazwa alternatywna wystawcy (IssuerAltName)</source>
        <translation>Альтернативне ім&apos;я видавця (IssuerAltName)</translation>
    </message>
    <message>
        <source>Podstawowe ograniczenia (BasicConstraints)</source>
        <translation>Основні обмеження (BasicConstraints)</translation>
    </message>
    <message>
        <source>Wystawca certyfikatu (CertificateIssuer)</source>
        <translation>Видавець сертифіката (CertificateIssuer)</translation>
    </message>
    <message>
        <source>Ograniczenia nazw (NameConstraints)</source>
        <translation>Обмеження імен (NameConstraints)</translation>
    </message>
    <message>
        <source>Polityki certyfikatu (CertificatePolicies)</source>
        <translation>Політики сертифіката (CertificatePolicies)</translation>
    </message>
    <message>
        <source>Mapowanie polityk (PolicyMappings)</source>
        <translation>Відображення політик (PolicyMappings)</translation>
    </message>
    <message>
        <source>Identyfikator klucza wystawcy (AuthorityKeyIdentifier)</source>
        <translation>Ідентифікатор ключа видавця (AuthorityKeyIdentifier)</translation>
    </message>
    <message>
        <source>Ograniczenia polityk (PolicyConstraints)</source>
        <translation>Обмеження політик (PolicyConstraints)</translation>
    </message>
    <message>
        <source>Rozszerzone zastosowania klucza (ExtendedKeyUsage)</source>
        <translation>Розширене використання ключа (ExtendedKeyUsage)</translation>
    </message>
    <message>
        <source>InhibitAnyPolicy (zabronione używanie identyfikatora ANY POLICY)</source>
        <translation>InhibitAnyPolicy (заборона використання ідентифікатора ANY POLICY)</translation>
    </message>
    <message>
        <source>Deklaracje wystawcy certyfikatu kwalifikowanego (QcStatements)</source>
        <translation>Декларації видавця кваліфікованого сертифіката (QcStatements)</translation>
    </message>
    <message>
        <source>Punkt dystrybucji list CRL (CrlDistibutionPoint)</source>
        <translation>Точка розповсюдження списків CRL (CrlDistibutionPoint)</translation>
    </message>
    <message>
        <source>Punkt dystrybucji najnowszej listy CRL (Freshest CRL)</source>
        <translation>Точка розповсюдження найновішого списку CRL (Freshest CRL)</translation>
    </message>
    <message>
        <source>Dostęp do informacji o wystawcy (AuthorityInfoAccess)</source>
        <translation>Доступ до інформації про видавця (AuthorityInfoAccess)</translation>
    </message>
</context>
<context>
    <name>CertificateDetailsWidget</name>
    <message>
        <source>Kraj</source>
        <translation>Країна</translation>
    </message>
    <message>
        <source>Miejscowość</source>
        <translation>Населений пункт</translation>
    </message>
    <message>
        <source>Województwo</source>
        <translation>Воєводство</translation>
    </message>
    <message>
        <source>Organizacja</source>
        <translation>Організація</translation>
    </message>
    <message>
        <source>Jednostka organizacyjna</source>
        <translation>Організаційний підрозділ</translation>
    </message>
    <message>
        <source>Nazwa powszechna</source>
        <translation>Загальне ім&apos;я</translation>
    </message>
    <message>
        <source>Tytuł</source>
        <translation>Посада</translation>
    </message>
    <message>
        <source>Adres</source>
        <translation>Адреса</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>Ел. пошта</translation>
    </message>
    <message>
        <source>Nazwisko</source>
        <translation>Прізвище</translation>
    </message>
    <message>
        <source>Imię</source>
        <translation>Ім&apos;я</translation>
    </message>
    <message>
        <source>Unikalny identyfikator</source>
        <translation>Унікальний ідентифікатор</translation>
    </message>
    <message>
        <source>Numer seryjny</source>
        <translation>Серійний номер</translation>
    </message>
    <message>
        <source>Opis</source>
        <translation>Опис</translation>
    </message>
    <message>
        <source>Numer telefonu</source>
        <translation>Номер телефону</translation>
    </message>
    <message>
        <source>Numer telefonu ISDN</source>
        <translation>Номер телефону ISDN</translation>
    </message>
    <message>
        <source>Nazwa domeny</source>
        <translation>Доменне ім&apos;я</translation>
    </message>
    <message>
        <source>Pseudonim</source>
        <translation>Псевдонім</translation>
    </message>
    <message>
        <source>Adres ulicy</source>
        <translation>Адреса вулиці</translation>
    </message>
    <message>
        <source>Nazwa niestrukturalna</source>
        <translation>Неструктуроване ім&apos;я</translation>
    </message>
    <message>
        <source>Adres niestrukturalny</source>
        <translation>Неструктурована адреса</translation>
    </message>
    <message>
        <source>Kod pocztowy</source>
        <translation>Поштовий індекс</translation>
    </message>
    <message>
        <source>Kwalifikator DN</source>
        <translation>Кваліфікатор DN</translation>
    </message>
    <message>
        <source>Identyfikator użytkownika</source>
        <translation>Ідентифікатор користувача</translation>
    </message>
    <message>
        <source>Identyfikator organizacji</source>
        <translation>Ідентифікатор організації</translation>
    </message>
    <message>
        <source>do podpisów, </source>
        <translation>для підписів, </translation>
    </message>
    <message>
        <source>niezaprzeczalność, </source>
        <translation>неспростовність, </translation>
    </message>
    <message>
        <source>do szyfrowania kluczy, </source>
        <translation>для шифрування ключів, </translation>
    </message>
    <message>
        <source>do szyfrowania danych, </source>
        <translation>для шифрування даних, </translation>
    </message>
    <message>
        <source>do uzgadniania kluczy, </source>
        <translation>для узгодження ключів, </translation>
    </message>
    <message>
        <source>do podpisywania certyfikatów, </source>
        <translation>для підписування сертифікатів, </translation>
    </message>
    <message>
        <source>do podpisywania CRL-i, </source>
        <translation>для підписування CRL, </translation>
    </message>
    <message>
        <source>tylko do szyfrowania, </source>
        <translation>лише для шифрування, </translation>
    </message>
    <message>
        <source>tylko do deszyfrowania, </source>
        <translation>лише для розшифрування, </translation>
    </message>
    <message>
        <source>Podmiot</source>
        <translation>Суб&apos;єкт</translation>
    </message>
    <message>
        <source>Wystawca</source>
        <translation>Видавець</translation>
    </message>
    <message>
        <source>Okres ważności</source>
        <translation>Строк дії</translation>
    </message>
    <message>
        <source>Szczegóły</source>
        <translation>Докладно</translation>
    </message>
    <message>
        <source>Przeznaczenie klucza</source>
        <translation>Призначення ключа</translation>
    </message>
    <message>
        <source>nie określone</source>
        <translation>не визначено</translation>
    </message>
</context>
<context>
    <name>CertificateTreeWidget</name>
    <message>
        <source>bit</source>
        <translation>біт</translation>
    </message>
    <message>
        <source>bity</source>
        <translation>біти</translation>
    </message>
    <message>
        <source>bitów</source>
        <translation>бітів</translation>
    </message>
    <message>
        <source>Wystawca</source>
        <translation>Видавець</translation>
    </message>
    <message>
        <source>Podmiot</source>
        <translation>Суб&apos;єкт</translation>
    </message>
    <message>
        <source>Rozszerzenia</source>
        <translation>Розширення</translation>
    </message>
    <message>
        <source>Certyfikat nr </source>
        <translation>Сертифікат № </translation>
    </message>
    <message>
        <source>domyślny</source>
        <translation>за замовчуванням</translation>
    </message>
    <message>
        <source>Wystawca:</source>
        <translation>Видавець:</translation>
    </message>
    <message>
        <source>Podmiot:</source>
        <translation>Суб&apos;єкт:</translation>
    </message>
    <message>
        <source>&lt;nieznany algorytm klucza&gt;</source>
        <translation>&lt;невідомий алгоритм ключа&gt;</translation>
    </message>
    <message>
        <source>Ważność</source>
        <translation>Строк дії</translation>
    </message>
    <message>
        <source>ważny od : </source>
        <translation>чинний з : </translation>
    </message>
    <message>
        <source>ważny do : </source>
        <translation>чинний до : </translation>
    </message>
    <message>
        <source>Klucz publiczny</source>
        <translation>Відкритий ключ</translation>
    </message>
    <message>
        <source>Wersja certyfikatu</source>
        <translation>Версія сертифіката</translation>
    </message>
    <message>
        <source>Numer seryjny</source>
        <translation>Серійний номер</translation>
    </message>
</context>
<context>
    <name>ChangePinDialog</name>
    <message>
        <source>Informacje o karcie</source>
        <translation>Інформація про картку</translation>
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
        <source>od</source>
        <translation>від</translation>
    </message>
    <message>
        <source>do</source>
        <translation>до</translation>
    </message>
    <message>
        <source>znaków</source>
        <translation>символів</translation>
    </message>
    <message>
        <source>Kod PIN zawiera nieprawidłowe znaki.</source>
        <translation>PIN-код містить недопустимі символи.</translation>
    </message>
</context>
<context>
    <name>ChangePinToolBar</name>
    <message>
        <source>Odśwież</source>
        <translation>Оновити</translation>
    </message>
    <message>
        <source>Odśwież widok</source>
        <translation>Оновити вигляд</translation>
    </message>
    <message>
        <source>Zmień PIN</source>
        <translation>Змінити PIN</translation>
    </message>
</context>
<context>
    <name>ChangeTokenPinWindow</name>
    <message>
        <source>Zmiana PIN w tokenie</source>
        <translation>Зміна PIN-коду в токені</translation>
    </message>
    <message>
        <source>Brak karty</source>
        <translation>Немає картки</translation>
    </message>
    <message>
        <source>PKCS#11</source>
        <translation>PKCS#11</translation>
    </message>
    <message>
        <source>Wybierz token, w którym chcesz zmienić PIN</source>
        <translation>Виберіть токен, у якому потрібно змінити PIN</translation>
    </message>
    <message>
        <source>Certyfikat</source>
        <translation>Сертифікат</translation>
    </message>
    <message>
        <source>Certyfikat jest zarejestrowany w systemie.</source>
        <translation>Сертифікат зареєстровано в системі.</translation>
    </message>
    <message>
        <source>Token</source>
        <translation>Токен</translation>
    </message>
    <message>
        <source>Czytnik</source>
        <translation>Зчитувач</translation>
    </message>
    <message>
        <source>Nazwa:</source>
        <translation>Назва:</translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation>Серійний номер:</translation>
    </message>
    <message>
        <source>Producent:</source>
        <translation>Виробник:</translation>
    </message>
    <message>
        <source>Model:</source>
        <translation>Модель:</translation>
    </message>
    <message>
        <source>Minimalna długość PIN-u:</source>
        <translation>Мінімальна довжина PIN-коду:</translation>
    </message>
    <message>
        <source>Maksymalna długość PIN-u:</source>
        <translation>Максимальна довжина PIN-коду:</translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty prywatne:</source>
        <translation>Загальний обсяг пам&apos;яті для приватних об&apos;єктів:</translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty prywatne:</source>
        <translation>Вільна пам&apos;ять для приватних об&apos;єктів:</translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty publiczne:</source>
        <translation>Загальний обсяг пам&apos;яті для публічних об&apos;єктів:</translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty publiczne:</source>
        <translation>Вільна пам&apos;ять для публічних об&apos;єктів:</translation>
    </message>
</context>
<context>
    <name>CloudAcceptOnDeviceDialog</name>
    <message>
        <source>Uruchom aplikację zVera na swoim telefonie i zatwierdź operację.</source>
        <translation>Запустіть застосунок zVera на своєму телефоні та підтвердьте операцію.</translation>
    </message>
    <message>
        <source>Aby kontynuować, otwórz aplikację &lt;b&gt;zVera&lt;/b&gt; na swoim telefonie i zatwierdź operację.</source>
        <translation>Щоб продовжити, відкрийте застосунок &lt;b&gt;zVera&lt;/b&gt; на своєму телефоні та підтвердьте операцію.</translation>
    </message>
    <message>
        <source>Naciśnij &lt;b&gt;Zatwierdź&lt;/b&gt;, aby potwierdzić operację.</source>
        <translation>Натисніть &lt;b&gt;Підтвердити&lt;/b&gt;, щоб підтвердити операцію.</translation>
    </message>
    <message>
        <source>Aby kontynuować, otwórz aplikację &lt;b&gt;kLoma&lt;/b&gt; na swoim telefonie i zatwierdź operację.</source>
        <translation>Щоб продовжити, відкрийте застосунок &lt;b&gt;kLoma&lt;/b&gt; на своєму телефоні та підтвердьте операцію.</translation>
    </message>
    <message>
        <source>Otwórz aplikację &lt;b&gt;kLoma&lt;/b&gt; na swoim urządzeniu mobilnym.</source>
        <translation>Відкрийте застосунок &lt;b&gt;kLoma&lt;/b&gt; на своєму мобільному пристрої.</translation>
    </message>
    <message>
        <source>Otwórz aplikację &lt;b&gt;zVera&lt;/b&gt; na swoim urządzeniu mobilnym.</source>
        <translation>Відкрийте застосунок &lt;b&gt;zVera&lt;/b&gt; на своєму мобільному пристрої.</translation>
    </message>
</context>
<context>
    <name>CloudAcceptOnDeviceDialogClass</name>
    <message>
        <source>Oczekiwanie na potwierdzenie.</source>
        <translation>Очікування підтвердження.</translation>
    </message>
    <message>
        <source>Aby kontynuować, otwórz aplikację zVera na swoim telefonie i zatwierdź operację.</source>
        <translation>Щоб продовжити, відкрийте застосунок zVera на своєму телефоні та підтвердьте операцію.</translation>
    </message>
    <message>
        <source>Otwórz aplikację zVera lub kLoma na swoim urządzeniu mobilnym.</source>
        <translation>Відкрийте застосунок zVera або kLoma на своєму мобільному пристрої.</translation>
    </message>
    <message>
        <source>Odszukaj powiadomienie o oczekującej operacji.</source>
        <translation>Знайдіть сповіщення про операцію, що очікує.</translation>
    </message>
    <message>
        <source>Naciśnij Zatwierdź, aby potwierdzić operację.</source>
        <translation>Натисніть «Підтвердити», щоб підтвердити операцію.</translation>
    </message>
    <message>
        <source>Oczekiwanie na odpowiedź z aplikacji mobilnej…</source>
        <translation>Очікування відповіді від мобільного застосунку…</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Скасувати</translation>
    </message>
</context>
<context>
    <name>CloudPinDialog</name>
    <message>
        <source>Dalmoro - Wprowadź PIN podpisu</source>
        <translation>Dalmoro - Введіть PIN-код підпису</translation>
    </message>
    <message>
        <source>Wprowadź PIN podpisu</source>
        <translation>Введіть PIN-код підпису</translation>
    </message>
    <message>
        <source>Odczytaj PIN podpisu z aplikacji zVera na swoim telefonie i wprowadź go poniżej.</source>
        <translation>Прочитайте PIN-код підпису в застосунку zVera на своєму телефоні та введіть його нижче.</translation>
    </message>
    <message>
        <source>PIN podpisu </source>
        <translation>PIN-код підпису </translation>
    </message>
    <message>
        <source>Zatwierdź</source>
        <translation>Підтвердити</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Wprowadź PIN pieczęci</source>
        <translation>Введіть PIN-код печатки</translation>
    </message>
    <message>
        <source>Odczytaj PIN pieczęci z aplikacji &lt;b&gt;kLoma&lt;/b&gt; na swoim telefonie i wprowadź go poniżej.</source>
        <translation>Прочитайте PIN-код печатки в застосунку &lt;b&gt;kLoma&lt;/b&gt; на своєму телефоні та введіть його нижче.</translation>
    </message>
    <message>
        <source>PIN pieczęci</source>
        <translation>PIN-код печатки</translation>
    </message>
    <message>
        <source>Odczytaj PIN podpisu z aplikacji &lt;b&gt;zVera&lt;/b&gt; na swoim telefonie i wprowadź go poniżej.</source>
        <translation>Прочитайте PIN-код підпису в застосунку &lt;b&gt;zVera&lt;/b&gt; на своєму телефоні та введіть його нижче.</translation>
    </message>
    <message>
        <source>PIN podpisu</source>
        <translation>PIN-код підпису</translation>
    </message>
</context>
<context>
    <name>ContrSignResultWizardPage</name>
    <message>
        <source>Zakończono dodawanie kontrasygnaty</source>
        <translation>Додавання контрасигнації завершено</translation>
    </message>
</context>
<context>
    <name>ContrSignatureWizard</name>
    <message>
        <source>Składanie kontrasygnaty</source>
        <translation>Створення контрасигнації</translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation>Список файлів</translation>
    </message>
    <message>
        <source>Weryfikacja zakończona</source>
        <translation>Перевірку завершено</translation>
    </message>
    <message>
        <source>Dodaj kontrasygnatę</source>
        <translation>Додати контрасигнацію</translation>
    </message>
    <message>
        <source>&amp;Dalej &gt;</source>
        <translation>&amp;Далі &gt;</translation>
    </message>
</context>
<context>
    <name>ConvertLongStartWizardPage</name>
    <message>
        <source>Nie wybrano żadnego dokumentu.</source>
        <translation>Не вибрано жодного документа.</translation>
    </message>
    <message>
        <source>Dodawanie postaci archiwalnej :</source>
        <translation>Додавання архівної форми :</translation>
    </message>
    <message>
        <source>Konwertowanie do postaci LONG :</source>
        <translation>Перетворення у форму LONG :</translation>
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
        <translation>Додавання підпису</translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation>Список файлів</translation>
    </message>
    <message>
        <source>Pliki z podpisami</source>
        <translation>Файли з підписами</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Усі файли (*.*)</translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików.</source>
        <translation>Не вказано жодного файлу.</translation>
    </message>
    <message>
        <source>Dodawanie podpisu :</source>
        <translation>Додавання підпису :</translation>
    </message>
    <message>
        <source>Zakończono operację dodawania podpisu</source>
        <translation>Операцію додавання підпису завершено</translation>
    </message>
    <message>
        <source>Przerwano operację dodawania podpisu</source>
        <translation>Операцію додавання підпису перервано</translation>
    </message>
</context>
<context>
    <name>DialogSign</name>
    <message>
        <source>Pieczęć elektroniczna</source>
        <translation>Електронна печатка</translation>
    </message>
    <message>
        <source>Podpis elektroniczny</source>
        <translation>Електронний підпис</translation>
    </message>
    <message>
        <source>Lista dokumentów XML oraz załączników</source>
        <translation>Список документів XML і вкладень</translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation>Список файлів</translation>
    </message>
    <message>
        <source>Dokumenty xml (*.xml)</source>
        <translation>Документи XML (*.xml)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Усі файли (*.*)</translation>
    </message>
    <message>
        <source>Dokumenty XML (*.xml)</source>
        <translation>Документи XML (*.xml)</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Zakończono operację pieczętowania</source>
        <translation>Операцію накладання печатки завершено</translation>
    </message>
    <message>
        <source>Zakończono operację podpisywania</source>
        <translation>Операцію підписування завершено</translation>
    </message>
    <message>
        <source>Plik o nazwie &lt;b&gt;%1&lt;/b&gt; występuje na liście kilka razy.
Nie można umieścić pliku z podpisem w katalogu wskazanym przez użytkownika.
Aby kontynuować operację podpisywania ze wskazanymi dokumentami, zaznacz opcję &quot;Zapisz plik z podpisem w katalogu z oryginalnym dokumentem&quot;.</source>
        <translation>Файл із назвою &lt;b&gt;%1&lt;/b&gt; кілька разів трапляється у списку.
Неможливо розмістити файл із підписом у каталозі, вказаному користувачем.
Щоб продовжити підписування вказаних документів, позначте параметр &quot;Зберігати файл із підписом у каталозі з оригінальним документом&quot;.</translation>
    </message>
    <message>
        <source>Błąd!</source>
        <translation>Помилка!</translation>
    </message>
    <message>
        <source>Nie zdefiniowano miejsca, w którym mają zostać złożone podpisy.</source>
        <translation>Не визначено місце, у якому мають бути розміщені підписи.</translation>
    </message>
    <message>
        <source>Nie można ustawić proxy.</source>
        <translation>Неможливо встановити проксі.</translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików do podpisania.</source>
        <translation>Не вказано жодного файлу для підписання.</translation>
    </message>
    <message>
        <source>Pieczętowanie:</source>
        <translation>Накладання печатки:</translation>
    </message>
    <message>
        <source>Podpisywanie:</source>
        <translation>Підписування:</translation>
    </message>
    <message>
        <source>Nie wybrano pliku</source>
        <translation>Файл не вибрано</translation>
    </message>
    <message>
        <source>Wybierz plik, na rzecz którego chcesz zmienić opcje pieczęci.</source>
        <translation>Виберіть файл, для якого потрібно змінити параметри печатки.</translation>
    </message>
    <message>
        <source>Wybierz plik, na rzecz którego chcesz zmienić opcje podpisu.</source>
        <translation>Виберіть файл, для якого потрібно змінити параметри підпису.</translation>
    </message>
</context>
<context>
    <name>DialogTimestamp</name>
    <message>
        <source>Znakowanie czasem</source>
        <translation>Створення позначки часу</translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation>Список файлів</translation>
    </message>
    <message>
        <source>Pliki XML (*.xml)</source>
        <translation>Файли XML (*.xml)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Усі файли (*.*)</translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików.</source>
        <translation>Не вказано жодного файлу.</translation>
    </message>
    <message>
        <source>Znakowanie czasem :</source>
        <translation>Створення позначки часу :</translation>
    </message>
    <message>
        <source>Zakończono operację znakowania czasem</source>
        <translation>Операцію створення позначки часу завершено</translation>
    </message>
    <message>
        <source>Przerwano operację znakowania czasem</source>
        <translation>Операцію створення позначки часу перервано</translation>
    </message>
    <message>
        <source>Pliki z podpisami (*.pem *.sig *.p7s *.xades *.signPro *.asics *.asice)</source>
        <translation>Файли з підписами (*.pem *.sig *.p7s *.xades *.signPro *.asics *.asice)</translation>
    </message>
</context>
<context>
    <name>DocumentViewDialog</name>
    <message>
        <source>Informacje o podpisanym dokumencie</source>
        <translation>Інформація про підписаний документ</translation>
    </message>
    <message>
        <source>Plik z podpisem:</source>
        <translation>Файл із підписом:</translation>
    </message>
    <message>
        <source>Format podpisu:</source>
        <translation>Формат підпису:</translation>
    </message>
    <message>
        <source>Typ podpisu :</source>
        <translation>Тип підпису :</translation>
    </message>
    <message>
        <source>Zapisz dokument</source>
        <translation>Зберегти документ</translation>
    </message>
    <message>
        <source>Plik z dokumentem:</source>
        <translation>Файл із документом:</translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation>Показати документ</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <source>Błąd podczas przygotowania profilu dla aplikacji.</source>
        <translation>Помилка під час підготовки профілю для застосунку.</translation>
    </message>
    <message>
        <source>Plik nie zawiera poprawnego podpisu.</source>
        <translation>Файл не містить правильного підпису.</translation>
    </message>
    <message>
        <source>Błąd podczas analizy pliku z podpisem.</source>
        <translation>Помилка під час аналізу файлу з підписом.</translation>
    </message>
    <message>
        <source>Podpisane dokumenty:</source>
        <translation>Підписані документи:</translation>
    </message>
    <message>
        <source>Brak aplikacji skojarzonej ze wskazanym typem pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation>Немає застосунку, пов&apos;язаного з указаним типом файлу.
Показ не буде виконано.</translation>
    </message>
    <message>
        <source>Błąd podczas uruchamiania aplikacji skojarzonej ze wskazanym typem pliku.</source>
        <translation>Помилка під час запуску застосунку, пов&apos;язаного з указаним типом файлу.</translation>
    </message>
    <message>
        <source>Błąd podczas ustanawiania blokady pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation>Помилка під час блокування файлу.
Показ не буде виконано.</translation>
    </message>
    <message>
        <source>Dokument ma rozszerzenie pliku &quot;.xades&quot;, dla którego oprogramowaniem domyślnym jest Orvalis Signature. Nie można uruchomić drugiej instancji programu.
Prezentacja nie zostanie wykonana.</source>
        <translation>Документ має розширення файлу &quot;.xades&quot;, для якого програмою за замовчуванням є Orvalis Signature. Неможливо запустити другий екземпляр програми.
Показ не буде виконано.</translation>
    </message>
    <message>
        <source>Nie można uruchomić drugiej instancji programu.
Prezentacja nie zostanie wykonana.</source>
        <translation>Неможливо запустити другий екземпляр програми.
Показ не буде виконано.</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Зберегти файл</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Усі файли (*.*)</translation>
    </message>
    <message>
        <source>Błąd!</source>
        <translation>Помилка!</translation>
    </message>
</context>
<context>
    <name>FileExtListView</name>
    <message>
        <source>Dodaj rozszerzenie</source>
        <translation>Додати розширення</translation>
    </message>
    <message>
        <source>Usuń rozszerzenie</source>
        <translation>Видалити розширення</translation>
    </message>
</context>
<context>
    <name>FileExtListViewItemDelegate</name>
    <message>
        <source>Rozszerzenie już istnieje!</source>
        <translation>Розширення вже існує!</translation>
    </message>
</context>
<context>
    <name>GraphicalSignature</name>
    <message>
        <source>Nie ma plików do podpisania</source>
        <translation>Немає файлів для підписання</translation>
    </message>
    <message>
        <source>Informacje jak poruszać się po pliku PDF</source>
        <translation>Інформація про навігацію у файлі PDF</translation>
    </message>
    <message>
        <source>Proszę zaznaczyć obszar w którym zostanie umieszczony podpis</source>
        <translation>Виділіть область, у якій буде розміщено підпис</translation>
    </message>
    <message>
        <source>Pierwsza strona</source>
        <translation>Перша сторінка</translation>
    </message>
    <message>
        <source>Poprzednia strona</source>
        <translation>Попередня сторінка</translation>
    </message>
    <message>
        <source>Następna strona</source>
        <translation>Наступна сторінка</translation>
    </message>
    <message>
        <source>Ostatnia strona</source>
        <translation>Остання сторінка</translation>
    </message>
    <message>
        <source>Zastosuj dla pozostałych</source>
        <translation>Застосувати для решти</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas konwersji pliku PDF na obrazy. </source>
        <translation>Під час перетворення файлу PDF на зображення сталася помилка. </translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation>Помилка</translation>
    </message>
    <message>
        <source>Dla pliku: %1 nie udało się zastosować domyślnej lokalizacji efektu graficznego podpisu.</source>
        <translation>Для файлу %1 не вдалося застосувати стандартне розташування графічного зображення підпису.</translation>
    </message>
    <message>
        <source>Proszę wskazać odpowiednie miejsce</source>
        <translation>Вкажіть відповідне місце</translation>
    </message>
</context>
<context>
    <name>GraphicalSignatureOptions</name>
    <message>
        <source>Dodaj napis &quot;Pieczęć elektroniczna złożona przez ...&quot;</source>
        <translation>Додати напис &quot;Електронну печатку накладено ...&quot;</translation>
    </message>
    <message>
        <source>Dodaj napis &quot;Podpisano elektronicznie przez ...&quot;</source>
        <translation>Додати напис &quot;Електронно підписано ...&quot;</translation>
    </message>
    <message>
        <source>Dodaj logo</source>
        <translation>Додати логотип</translation>
    </message>
    <message>
        <source>Wybierz obraz</source>
        <translation>Виберіть зображення</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Opieczętowany elektronicznie przez</source>
        <translation>Електронну печатку наклав</translation>
    </message>
    <message>
        <source>Podpisany elektronicznie przez</source>
        <translation>Електронно підписав</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>Вибрати файл</translation>
    </message>
    <message>
        <source>Files (*.png *.jpg *.jpeg, *.svg)</source>
        <translation>Файли (*.png *.jpg *.jpeg, *.svg)</translation>
    </message>
    <message>
        <source>Czy chcesz anulować wszystkie podpisy?</source>
        <translation>Скасувати всі підписи?</translation>
    </message>
</context>
<context>
    <name>OVGuiUtils</name>
    <message>
        <source>Uwaga!</source>
        <translation>Увага!</translation>
    </message>
    <message>
        <source>Prezentacja podpisywanych danych odbywa się z wykorzystaniem skojarzenia rozszerzenia pliku z aplikacją przypisaną do niego w systemie operacyjnym. Ponieważ skojarzenia te mogą zostać zmienione bez wiedzy użytkownika, a także z powodu występowania wielu formatów danych, w których aktywna zawartość (np. makra) może zmieniać sposób wyświetlania, oprogramowanie Orvalis nie odpowiada za poprawność prezentacji danych. Użytkownik aplikacji odpowiedzialny jest za stosowanie takich formatów danych, których prezentacja jest uniezależniona od czasu i miejsca.</source>
        <translation>Показ підписуваних даних здійснюється за допомогою пов&apos;язання розширення файлу із застосунком, призначеним для нього в операційній системі. Оскільки ці пов&apos;язання можуть бути змінені без відома користувача, а також через існування багатьох форматів даних, у яких активний вміст (напр. макроси) може змінювати спосіб відображення, програмне забезпечення Orvalis не відповідає за правильність показу даних. Користувач застосунку відповідає за використання таких форматів даних, показ яких не залежить від часу та місця.</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Lista wyszukiwanych lokalizacji z plikiem pomocy:</source>
        <translation>Список місць пошуку файлу довідки:</translation>
    </message>
    <message>
        <source>Plik z pomocą nie został odnaleziony.</source>
        <translation>Файл довідки не знайдено.</translation>
    </message>
    <message>
        <source>Nie udało się uruchomić pliku z pomocą</source>
        <translation>Не вдалося відкрити файл довідки</translation>
    </message>
    <message>
        <source>Błąd weryfikacji typu podpisu</source>
        <translation>Помилка перевірки типу підпису</translation>
    </message>
    <message>
        <source>Nieznany</source>
        <translation>Невідомий</translation>
    </message>
</context>
<context>
    <name>OVToolBar</name>
    <message>
        <source>Dodaj plik</source>
        <translation>Додати файл</translation>
    </message>
    <message>
        <source>Dodaj katalog</source>
        <translation>Додати каталог</translation>
    </message>
    <message>
        <source>Usuń zaznaczony plik z listy</source>
        <translation>Видалити позначений файл зі списку</translation>
    </message>
    <message>
        <source>Usuń wszystkie pliki z listy</source>
        <translation>Видалити всі файли зі списку</translation>
    </message>
    <message>
        <source>Dodaj załącznik</source>
        <translation>Додати вкладення</translation>
    </message>
    <message>
        <source>Pokaż pomoc</source>
        <translation>Показати довідку</translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation>Показати документ</translation>
    </message>
    <message>
        <source>Prezentuj podpis</source>
        <translation>Показати підпис</translation>
    </message>
    <message>
        <source>Pokaż certyfikat</source>
        <translation>Показати сертифікат</translation>
    </message>
    <message>
        <source>Konwertuj podpisy do postaci long</source>
        <translation>Перетворити підписи у форму LONG</translation>
    </message>
    <message>
        <source>Pokaż raport</source>
        <translation>Показати звіт</translation>
    </message>
    <message>
        <source>Pokaż raport zbiorczy</source>
        <translation>Показати зведений звіт</translation>
    </message>
    <message>
        <source>Otwórz katalog zawierający plik</source>
        <translation>Відкрити каталог, що містить файл</translation>
    </message>
    <message>
        <source>Utwórz raport PDF</source>
        <translation>Створити звіт PDF</translation>
    </message>
</context>
<context>
    <name>OrvGuiCtx</name>
    <message>
        <source>Opieczętowany elektronicznie przez</source>
        <translation>Електронну печатку наклав</translation>
    </message>
    <message>
        <source>Podpisany elektronicznie przez</source>
        <translation>Електронно підписав</translation>
    </message>
    <message>
        <source>Błąd usługi podpisującej zVera / kLoma.</source>
        <translation>Помилка служби підписування zVera / kLoma.</translation>
    </message>
    <message>
        <source>Karta zablokowana !!!</source>
        <translation>Картку заблоковано !!!</translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowy aktywny PIN podpisu z aplikacji mobilnej</source>
        <translation>Введено неправильний активний PIN-код підпису з мобільного застосунку</translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowe hasło do pieczęci</source>
        <translation>Введено неправильний пароль до печатки</translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowy PIN</source>
        <translation>Введено неправильний PIN-код</translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowe hasło</source>
        <translation>Введено неправильний пароль</translation>
    </message>
    <message>
        <source>Nieprawidłowe hasło do pliku z punktami zaufania</source>
        <translation>Неправильний пароль до файлу з довіреними сертифікатами</translation>
    </message>
    <message>
        <source>Nieprawidłowe hasło do klucza do podpisywania</source>
        <translation>Неправильний пароль до ключа підписування</translation>
    </message>
    <message>
        <source>Brak uprawnień do klucza</source>
        <translation>Немає прав доступу до ключа</translation>
    </message>
    <message>
        <source>Błąd połączenia z usługą podpisującą </source>
        <translation>Помилка з&apos;єднання зі службою підписування </translation>
    </message>
    <message>
        <source>Transakcja podpisu nie została potwierdzona w aplikacji zVera.</source>
        <translation>Транзакцію підпису не підтверджено в застосунку zVera.</translation>
    </message>
    <message>
        <source>Transakcja podpisu nie została potwierdzona w aplikacji kLoma.</source>
        <translation>Транзакцію підпису не підтверджено в застосунку kLoma.</translation>
    </message>
    <message>
        <source>Błąd usługi podpisującej </source>
        <translation>Помилка служби підписування </translation>
    </message>
    <message>
        <source>Błąd serwera: </source>
        <translation>Помилка сервера: </translation>
    </message>
    <message>
        <source>Błąd usługi podpisującej zVera.</source>
        <translation>Помилка служби підписування zVera.</translation>
    </message>
    <message>
        <source>
Nie można kontynuować operacji składania podpisu.</source>
        <translation>
Неможливо продовжити створення підпису.</translation>
    </message>
    <message>
        <source>Nie można wczytać certyfikatu użytkownika.</source>
        <translation>Неможливо завантажити сертифікат користувача.</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika został unieważniony.</source>
        <translation>Сертифікат користувача відкликано.</translation>
    </message>
    <message>
        <source>Certyfikatu użytkownika jest poza okresem ważności.</source>
        <translation>Сертифікат користувача поза строком дії.</translation>
    </message>
    <message>
        <source>Błąd inicjalizacji biblioteki PKCS#11.
Kod błędu: %1</source>
        <translation>Помилка ініціалізації бібліотеки PKCS#11.
Код помилки: %1</translation>
    </message>
    <message>
        <source>Nie można ustawić proxy.</source>
        <translation>Неможливо встановити проксі.</translation>
    </message>
    <message>
        <source>Kod błędu: </source>
        <translation>Код помилки: </translation>
    </message>
    <message>
        <source>Błędny Pin!</source>
        <translation>Неправильний PIN!</translation>
    </message>
    <message>
        <source>Skrót wiadomości (Message digest)</source>
        <translation>Геш повідомлення (Message digest)</translation>
    </message>
    <message>
        <source>Typ zawartości (Content type)</source>
        <translation>Тип вмісту (Content type)</translation>
    </message>
    <message>
        <source>Deklarowany czas złożenia podpisu (Signing time)</source>
        <translation>Заявлений час створення підпису (Signing time)</translation>
    </message>
    <message>
        <source>Certyfikat klucza podpisującego (Signing certificate)</source>
        <translation>Сертифікат ключа підписувача (Signing certificate)</translation>
    </message>
    <message>
        <source>Polityka podpisu</source>
        <translation>Політика підпису</translation>
    </message>
    <message>
        <source>Random nonce</source>
        <translation>Випадкове одноразове значення (Random nonce)</translation>
    </message>
    <message>
        <source>Numer kolejny (Sequence number)</source>
        <translation>Порядковий номер (Sequence number)</translation>
    </message>
    <message>
        <source>Content hint</source>
        <translation>Підказка щодо вмісту (Content hint)</translation>
    </message>
    <message>
        <source>Issuer and Serial Number</source>
        <translation>Видавець і серійний номер (Issuer and Serial Number)</translation>
    </message>
    <message>
        <source>KIR signed file name</source>
        <translation>Назва файлу, підписаного KIR (KIR signed file name)</translation>
    </message>
    <message>
        <source>Rodzaj zobowiązania (Commitment type)</source>
        <translation>Тип зобов&apos;язання (Commitment type)</translation>
    </message>
    <message>
        <source>Signature production place</source>
        <translation>Місце створення підпису (Signature production place)</translation>
    </message>
    <message>
        <source>Rola, w której występuje podpisujący (Signer Role)</source>
        <translation>Роль підписувача (Signer Role)</translation>
    </message>
    <message>
        <source>Data object format</source>
        <translation>Формат об&apos;єкта даних (Data object format)</translation>
    </message>
    <message>
        <source>Nieznany typ atrybutu</source>
        <translation>Невідомий тип атрибута</translation>
    </message>
    <message>
        <source>Dokument</source>
        <translation>Документ</translation>
    </message>
    <message>
        <source>Plik nie zawiera poprawnego podpisu.</source>
        <translation>Файл не містить правильного підпису.</translation>
    </message>
    <message>
        <source>Błąd podczas analizy pliku z podpisem.</source>
        <translation>Помилка під час аналізу файлу з підписом.</translation>
    </message>
    <message>
        <source>Dokumenty odłączone</source>
        <translation>Відокремлені документи</translation>
    </message>
    <message>
        <source>Niepoprawna wartość podpisu pod dokumentem.</source>
        <translation>Неправильне значення підпису документа.</translation>
    </message>
    <message>
        <source>Niezgodne skróty z podpisu i dokumentu.</source>
        <translation>Геші з підпису та документа не збігаються.</translation>
    </message>
    <message>
        <source>Błąd weryfikacji ścieżki certyfikatów.</source>
        <translation>Помилка перевірки ланцюжка сертифікатів.</translation>
    </message>
    <message>
        <source>Niepoprawna struktura podpisu.</source>
        <translation>Неправильна структура підпису.</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika jest przeterminowany. Do pełnej weryfikacji brakuje listy CRL
 wystawionej przed upływem terminu ważności certyfikatu.</source>
        <translation>Строк дії сертифіката користувача закінчився. Для повної перевірки бракує списку CRL,
 виданого до закінчення строку дії сертифіката.</translation>
    </message>
    <message>
        <source>Status weryfikacji podpisu: </source>
        <translation>Статус перевірки підпису: </translation>
    </message>
    <message>
        <source>Kontrasygnata</source>
        <translation>Контрасигнація</translation>
    </message>
    <message>
        <source>Podpis</source>
        <translation>Підпис</translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile kontrpodpis został złożony przed </source>
        <translation>Результат перевірки має доказову силу, якщо контрпідпис було створено до </translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile podpis został złożony przed </source>
        <translation>Результат перевірки має доказову силу, якщо підпис було створено до </translation>
    </message>
    <message>
        <source>Błąd orvSetVerifyTime </source>
        <translation>Помилка orvSetVerifyTime </translation>
    </message>
    <message>
        <source>Znaczniki czasu: </source>
        <translation>Позначки часу: </translation>
    </message>
    <message>
        <source>Znacznik czasu</source>
        <translation>Позначка часу</translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation>Позначка часу. Неможливо отримати інформацію про позначку.</translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation>Позначка часу. Неможливо отримати інформацію про статус позначки.</translation>
    </message>
    <message>
        <source>Archiwalne znaczniki czasu: </source>
        <translation>Архівні позначки часу: </translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu</source>
        <translation>Архівна позначка часу</translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation>Архівна позначка часу. Неможливо отримати інформацію про позначку.</translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation>Архівна позначка часу. Неможливо отримати інформацію про статус позначки.</translation>
    </message>
    <message>
        <source>Kontrasygnaty: </source>
        <translation>Контрасигнації: </translation>
    </message>
    <message>
        <source>Kontrasygnata </source>
        <translation>Контрасигнація </translation>
    </message>
    <message>
        <source>Podpisana przez:</source>
        <translation>Підписано:</translation>
    </message>
    <message>
        <source>Nie udało się policzyć skrótu SHA256 z dokumentu: </source>
        <translation>Не вдалося обчислити геш SHA256 документа: </translation>
    </message>
    <message>
        <source>Skrot SHA256 z dokumentu: </source>
        <translation>Геш SHA256 документа: </translation>
    </message>
    <message>
        <source>Liczba podpisów: </source>
        <translation>Кількість підписів: </translation>
    </message>
    <message>
        <source>Podpis numer: </source>
        <translation>Підпис номер: </translation>
    </message>
    <message>
        <source>Typ podpisu: </source>
        <translation>Тип підпису: </translation>
    </message>
    <message>
        <source>Brak podpisów</source>
        <translation>Немає підписів</translation>
    </message>
    <message>
        <source>Podpis </source>
        <translation>Підпис </translation>
    </message>
    <message>
        <source>Brak certyfikatu wysyłającego</source>
        <translation>Немає сертифіката відправника</translation>
    </message>
    <message>
        <source>Funkcja skrótu podpisu: </source>
        <translation>Геш-функція підпису: </translation>
    </message>
    <message>
        <source>Funkcja skrótu dokumentu: </source>
        <translation>Геш-функція документа: </translation>
    </message>
    <message>
        <source>Podpisany przez: </source>
        <translation>Підписав: </translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień podany w znaczniku czasu.</source>
        <translation>Чинність підпису перевірено на дату, указану в позначці часу.</translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień </source>
        <translation>Чинність підпису перевірено на дату </translation>
    </message>
    <message>
        <source>Certyfikat straci ważność za </source>
        <translation>Строк дії сертифіката закінчиться через </translation>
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
        <translation>Картку не знайдено.</translation>
    </message>
    <message>
        <source>Rozpoczynanie podpisywania.</source>
        <translation>Початок підписування.</translation>
    </message>
    <message>
        <source>Nie można zweryfikować certyfikatu użytkownika.</source>
        <translation>Неможливо перевірити сертифікат користувача.</translation>
    </message>
    <message>
        <source>Nie można pobrać ścieżki weryfikacji dla certyfikatu użytkownika.</source>
        <translation>Неможливо отримати ланцюжок перевірки для сертифіката користувача.</translation>
    </message>
    <message>
        <source>Nie można pobrać certyfikatu użytkownika ze ścieżki weryfikacji.</source>
        <translation>Неможливо отримати сертифікат користувача з ланцюжка перевірки.</translation>
    </message>
    <message>
        <source>Certyfikat podpisującego</source>
        <translation>Сертифікат підписувача</translation>
    </message>
    <message>
        <source>Podpisane atrybuty</source>
        <translation>Підписані атрибути</translation>
    </message>
    <message>
        <source>Wystawiony przez:</source>
        <translation>Видавець:</translation>
    </message>
    <message>
        <source>Nie można uzyskać informacji o wystawcy znacznika. Brak identyfikatora wyróżniającego.</source>
        <translation>Неможливо отримати інформацію про видавця позначки. Немає унікального ідентифікатора.</translation>
    </message>
    <message>
        <source>Nie został uwzględniony przy weryfikacji podpisu</source>
        <translation>Не враховано під час перевірки підпису</translation>
    </message>
    <message>
        <source>nieweryfikowalna</source>
        <translation>неперевірна</translation>
    </message>
    <message>
        <source>nieweryfikowalny</source>
        <translation>неперевірний</translation>
    </message>
    <message>
        <source>niepoprawna</source>
        <translation>недійсна</translation>
    </message>
    <message>
        <source>niepoprawny</source>
        <translation>недійсний</translation>
    </message>
    <message>
        <source>nie w pełni zweryfikowana</source>
        <translation>не повністю перевірена</translation>
    </message>
    <message>
        <source>nie w pełni zweryfikowany</source>
        <translation>не повністю перевірений</translation>
    </message>
    <message>
        <source>poprawnie zweryfikowana</source>
        <translation>успішно перевірена</translation>
    </message>
    <message>
        <source>poprawnie zweryfikowany</source>
        <translation>успішно перевірений</translation>
    </message>
    <message>
        <source> nieweryfikowalny</source>
        <translation> неперевірний</translation>
    </message>
    <message>
        <source> niepoprawny</source>
        <translation> недійсний</translation>
    </message>
    <message>
        <source> nie w pełni zweryfikowany</source>
        <translation> не повністю перевірений</translation>
    </message>
    <message>
        <source>Rodzaj pieczęci: kwalifikowana</source>
        <translation>Тип печатки: кваліфікована</translation>
    </message>
    <message>
        <source>Rodzaj podpisu: kwalifikowany</source>
        <translation>Тип підпису: кваліфікований</translation>
    </message>
    <message>
        <source>Rodzaj pieczęci: zaawansowana, weryfikowana kwalifikowanym certyfikatem</source>
        <translation>Тип печатки: удосконалена, перевірена кваліфікованим сертифікатом</translation>
    </message>
    <message>
        <source>Rodzaj podpisu: zaawansowany, weryfikowany kwalifikowanym certyfikatem</source>
        <translation>Тип підпису: удосконалений, перевірений кваліфікованим сертифікатом</translation>
    </message>
    <message>
        <source>Rodzaj pieczęci: niekwalifikowana</source>
        <translation>Тип печатки: некваліфікована</translation>
    </message>
    <message>
        <source>Rodzaj podpisu: niekwalifikowany</source>
        <translation>Тип підпису: некваліфікований</translation>
    </message>
    <message>
        <source>Certyfikat jest certyfikatem kwalifikowanym</source>
        <translation>Сертифікат є кваліфікованим сертифікатом</translation>
    </message>
    <message>
        <source>Certyfikat NIE jest certyfikatem kwalifikowanym</source>
        <translation>Сертифікат НЕ є кваліфікованим сертифікатом</translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
(orvGetProfileAttr : </source>
        <translation>Помилка конфігурації.
(orvGetProfileAttr : </translation>
    </message>
    <message>
        <source>Podpisy zVera nie są wspierane w bieżącej bibliotece PKCS#11. Aby skorzystać z podpisów zVera pobierz najnowszą wersję oprogramowania Kalvex ze strony </source>
        <translation>Підписи zVera не підтримуються поточною бібліотекою PKCS#11. Щоб використовувати підписи zVera, завантажте найновішу версію програмного забезпечення Kalvex із сайту </translation>
    </message>
    <message>
        <source>(orvInitEx kod błędu : </source>
        <translation>(код помилки orvInitEx : </translation>
    </message>
    <message>
        <source>Błąd ustawienia opcji: </source>
        <translation>Помилка встановлення параметра: </translation>
    </message>
    <message>
        <source>initOrvTls() Błąd funkcji orvCreateProfile</source>
        <translation>initOrvTls() Помилка функції orvCreateProfile</translation>
    </message>
    <message>
        <source>initOrvTls() Błąd funkcji orvInitEx: </source>
        <translation>initOrvTls() Помилка функції orvInitEx: </translation>
    </message>
    <message>
        <source>initOrvTls() Błąd funkcji orvAuthenticateEx: </source>
        <translation>initOrvTls() Помилка функції orvAuthenticateEx: </translation>
    </message>
    <message>
        <source>Błąd wczytywania certyfikatu TLS z konfiguracji. Kod błędu: </source>
        <translation>Помилка завантаження сертифіката TLS з конфігурації. Код помилки: </translation>
    </message>
    <message>
        <source>Błąd dodawania certyfikatu TLS do punktu zaufania. Kod błędu: </source>
        <translation>Помилка додавання сертифіката TLS до довірених. Код помилки: </translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
(</source>
        <translation>Помилка конфігурації.
(</translation>
    </message>
    <message>
        <source>Błąd kopiowania ustawień w rejestrze</source>
        <translation>Помилка копіювання налаштувань у реєстрі</translation>
    </message>
    <message>
        <source>Błąd podczas kopiowania profilu</source>
        <translation>Помилка під час копіювання профілю</translation>
    </message>
    <message>
        <source>Ta wersja programu nie obsługuje profili zapisanych w pliku</source>
        <translation>Ця версія програми не підтримує профілі, збережені у файлі</translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
Nie ma utworzonych żadnych profili. </source>
        <translation>Помилка конфігурації.
Не створено жодного профілю. </translation>
    </message>
    <message>
        <source>Konfiguracja pakietu nie zawiera żadnego profilu.</source>
        <translation>Конфігурація пакета не містить жодного профілю.</translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
(Błąd odczytu profilu : </source>
        <translation>Помилка конфігурації.
(Помилка читання профілю : </translation>
    </message>
    <message>
        <source>Błąd odczytu profilu </source>
        <translation>Помилка читання профілю </translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
Nieobsługiwany typ bazy danych.</source>
        <translation>Помилка конфігурації.
Непідтримуваний тип бази даних.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas tworzenia katalogu: </source>
        <translation>Під час створення каталогу сталася помилка: </translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
Nie można utworzyć bazy dla użytkownika. Kod błędu : </source>
        <translation>Помилка конфігурації.
Неможливо створити базу для користувача. Код помилки : </translation>
    </message>
    <message>
        <source>Błąd!</source>
        <translation>Помилка!</translation>
    </message>
</context>
<context>
    <name>OrvalisAbstractActionDialog</name>
    <message>
        <source>Sprawdzanie statusu certyfikatu…</source>
        <translation>Перевірка статусу сертифіката…</translation>
    </message>
    <message>
        <source>Podpis elektroniczny</source>
        <translation>Електронний підпис</translation>
    </message>
    <message>
        <source>GroupBox</source>
        <translation>GroupBox</translation>
    </message>
    <message>
        <source>Katalogi wyjściowe</source>
        <translation>Вихідні каталоги</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Усі файли (*.*)</translation>
    </message>
</context>
<context>
    <name>OrvalisAbstractActionQThread</name>
    <message>
        <source>Błędny Pin!</source>
        <translation>Неправильний PIN!</translation>
    </message>
    <message>
        <source>Brak Pinu tokenu do podpisu!</source>
        <translation>Немає PIN-коду токена для підпису!</translation>
    </message>
    <message>
        <source>Błąd weryfikacji podpisu: </source>
        <translation>Помилка перевірки підпису: </translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci LONG: </source>
        <translation>Помилка створення форми LONG: </translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci archiwalnej: </source>
        <translation>Помилка створення архівної форми: </translation>
    </message>
    <message>
        <source>Dokument pominięty na żądanie użytkownika</source>
        <translation>Документ пропущено на вимогу користувача</translation>
    </message>
</context>
<context>
    <name>OrvalisAbstractActionWizard</name>
    <message>
        <source>Podpis elektroniczny</source>
        <translation>Електронний підпис</translation>
    </message>
</context>
<context>
    <name>OrvalisMainDialog</name>
    <message>
        <source>Funkcje podstawowe</source>
        <translation>Основні функції</translation>
    </message>
    <message>
        <source>Funkcje zaawansowane</source>
        <translation>Розширені функції</translation>
    </message>
    <message>
        <source>Karta</source>
        <translation>Картка</translation>
    </message>
    <message>
        <source>Wersja:</source>
        <translation>Версія:</translation>
    </message>
    <message>
        <source>Ustawienia..</source>
        <translation>Налаштування..</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <source>Ustawienia...</source>
        <translation>Налаштування...</translation>
    </message>
    <message>
        <source>Wersja: </source>
        <translation>Версія: </translation>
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
        <translation>Підписати й зашифрувати</translation>
    </message>
    <message>
        <source>Odszyfruj i weryfikuj</source>
        <translation>Розшифрувати й перевірити</translation>
    </message>
    <message>
        <source>Podpisz</source>
        <translation>Підписати</translation>
    </message>
    <message>
        <source>Pieczętuj</source>
        <translation>Накласти печатку</translation>
    </message>
    <message>
        <source>Weryfikuj</source>
        <translation>Перевірити</translation>
    </message>
    <message>
        <source>Kontrasygnata</source>
        <translation>Контрасигнація</translation>
    </message>
    <message>
        <source>Znakuj
czasem</source>
        <translation>Позначка
часу</translation>
    </message>
    <message>
        <source>Zmień PIN</source>
        <translation>Змінити PIN</translation>
    </message>
    <message>
        <source>Odblokuj kartę</source>
        <translation>Розблокувати картку</translation>
    </message>
    <message>
        <source>Pobierz dane do
 logowania do serwera 
 znakowania czasem</source>
        <translation>Отримати дані для
 входу на сервер 
 позначок часу</translation>
    </message>
    <message>
        <source>Podpisz dokument 
XML z załącznikami</source>
        <translation>Підписати документ 
XML із вкладеннями</translation>
    </message>
    <message>
        <source>Diagnostyka</source>
        <translation>Діагностика</translation>
    </message>
    <message>
        <source>Odnowienie certyfikatu</source>
        <translation>Оновлення сертифіката</translation>
    </message>
    <message>
        <source>Konfiguracja zVera / kLoma</source>
        <translation>Налаштування zVera / kLoma</translation>
    </message>
    <message>
        <source>Znakuj czasem</source>
        <translation>Додати позначку часу</translation>
    </message>
    <message>
        <source>Pobierz dane do logowania do serwera znakowania czasem</source>
        <translation>Отримати дані для входу на сервер позначок часу</translation>
    </message>
    <message>
        <source>Podpisz dokument XML z załącznikami</source>
        <translation>Підписати документ XML із вкладеннями</translation>
    </message>
    <message>
        <source>Dla centrów certyfikacyjnych innych niż Dalmoro nie ma możliwości wykonywania operacji na kartach, takich jak odblokowanie karty, zmiana numeru PIN czy odnowienie certyfikatu.</source>
        <translation>Для центрів сертифікації, відмінних від Dalmoro, неможливо виконувати операції з картками, такі як розблокування картки, зміна PIN-коду чи оновлення сертифіката.</translation>
    </message>
    <message>
        <source>Pieczęć zdalna nie jest skonfigurowana. Jeśli chcesz skonfigurować pieczęć zdalną, naciśnij przycisk „Anuluj”, a później wejdź do ustawień programu i w zakładce „jPelt” wprowadź dane konfiguracyjne.</source>
        <translation>Віддалену печатку не налаштовано. Якщо потрібно налаштувати віддалену печатку, натисніть кнопку «Скасувати», а потім перейдіть до налаштувань програми та введіть дані конфігурації на вкладці «jPelt».</translation>
    </message>
    <message>
        <source>Jeśli masz pieczęć na karcie, użyj klawisza „Podpisz”.</source>
        <translation>Якщо ваша печатка розміщена на картці, натисніть кнопку «Підписати».</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas wyboru certyfikatu!</source>
        <translation>Під час вибору сертифіката сталася помилка!</translation>
    </message>
    <message>
        <source>Dane do logowania do serwera znakowania czasem: </source>
        <translation>Дані для входу на сервер позначок часу: </translation>
    </message>
    <message>
        <source>Adres: </source>
        <translation>Адреса: </translation>
    </message>
    <message>
        <source>Login: </source>
        <translation>Логін: </translation>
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
        <translation>Щоб запустити програму, закрийте інший її екземпляр</translation>
    </message>
    <message>
        <source>Wskazanych plików nie przekazano do działającego programu.</source>
        <translation>Вказані файли не передано програмі, що працює.</translation>
    </message>
    <message>
        <source>Poprzednio uruchomiony program kończy pracę. Spróbuj uruchomić go ponownie za chwilę.</source>
        <translation>Раніше запущена програма завершує роботу. Спробуйте запустити її знову за хвилину.</translation>
    </message>
    <message>
        <source>Działający program nie odpowiedział; nie wiadomo, czy przyjął wskazane pliki.</source>
        <translation>Запущена програма не відповіла; невідомо, чи прийняла вона вказані файли.</translation>
    </message>
</context>
<context>
    <name>OrvalisTranslator</name>
    <message>
        <source>Brak zdefiniowanego serwera znakowania czasem</source>
        <translation>Не визначено сервер позначок часу</translation>
    </message>
    <message>
        <source>Wskazany plik nie zawiera prawidłowego podpisu</source>
        <translation>Указаний файл не містить правильного підпису</translation>
    </message>
    <message>
        <source>Proszę włożyć kartę do czytnika</source>
        <translation>Вставте картку в зчитувач</translation>
    </message>
    <message>
        <source>Błąd podczas komunikacji z kartą</source>
        <translation>Помилка під час обміну даними з карткою</translation>
    </message>
    <message>
        <source>Wskazany plik nie jest plikiem XML.</source>
        <translation>Указаний файл не є файлом XML.</translation>
    </message>
    <message>
        <source>Błąd połączenia z serwerem</source>
        <translation>Помилка з&apos;єднання із сервером</translation>
    </message>
    <message>
        <source>Zbyt duży rozmiar pliku.</source>
        <translation>Завеликий розмір файлу.</translation>
    </message>
    <message>
        <source>Nie udało się pobrać certyfikatu.</source>
        <translation>Не вдалося отримати сертифікат.</translation>
    </message>
    <message>
        <source>Błędny certyfikat SSL</source>
        <translation>Неправильний сертифікат SSL</translation>
    </message>
    <message>
        <source>Błąd połączenia przy pomocy SSL</source>
        <translation>Помилка з&apos;єднання через SSL</translation>
    </message>
    <message>
        <source>Błędny format URL.</source>
        <translation>Неправильний формат URL.</translation>
    </message>
    <message>
        <source>Nie udało się rozpoznać adresu serwera.</source>
        <translation>Не вдалося розпізнати адресу сервера.</translation>
    </message>
    <message>
        <source>Przekroczony czas oczekiwania.</source>
        <translation>Перевищено час очікування.</translation>
    </message>
    <message>
        <source>Zbyt duży rozmiar podpisu.</source>
        <translation>Завеликий розмір підпису.</translation>
    </message>
    <message>
        <source>Dokument pominięty na żądanie użytkownika</source>
        <translation>Документ пропущено на вимогу користувача</translation>
    </message>
    <message>
        <source>Brak dokumentu do weryfikacji podpisu odłączonego</source>
        <translation>Немає документа для перевірки відокремленого підпису</translation>
    </message>
    <message>
        <source>W celu złożenia następnego podpisu wybierz &quot;Funkcje zaawansowane\Dodaj podpis&quot;</source>
        <translation>Щоб створити наступний підпис, виберіть &quot;Розширені функції\Додати підпис&quot;</translation>
    </message>
    <message>
        <source>Nie można utworzyć pliku tymczasowego</source>
        <translation>Неможливо створити тимчасовий файл</translation>
    </message>
    <message>
        <source>Nie można usunąć pliku wejściowego </source>
        <translation>Неможливо видалити вхідний файл </translation>
    </message>
    <message>
        <source>Nie można zmienić nazwy pliku wyjściowego</source>
        <translation>Неможливо змінити назву вихідного файлу</translation>
    </message>
    <message>
        <source>Operacja niedostępna dla dokumentu pdf</source>
        <translation>Операція недоступна для документа PDF</translation>
    </message>
    <message>
        <source>Błąd wewnętrzny aplikacji</source>
        <translation>Внутрішня помилка застосунку</translation>
    </message>
    <message>
        <source>Nie można otworzyć podpisanego dokumentu</source>
        <translation>Неможливо відкрити підписаний документ</translation>
    </message>
    <message>
        <source>Dodawanie kontrpodpisu do podpisów w postaci LONG lub archiwalnej nie jest aktualnie obsługiwane</source>
        <translation>Додавання контрпідпису до підписів у формі LONG або архівній формі наразі не підтримується</translation>
    </message>
    <message>
        <source>Lista CRL jest przeterminowana</source>
        <translation>Строк дії списку CRL закінчився</translation>
    </message>
    <message>
        <source>Niepoprawny format listy CRL</source>
        <translation>Неправильний формат списку CRL</translation>
    </message>
    <message>
        <source>Brak pamięci</source>
        <translation>Недостатньо пам&apos;яті</translation>
    </message>
    <message>
        <source>Błąd bazy danych</source>
        <translation>Помилка бази даних</translation>
    </message>
    <message>
        <source>Błędne parametry wywołania funkcji API</source>
        <translation>Неправильні параметри виклику функції API</translation>
    </message>
    <message>
        <source>Błąd otwarcia pliku wejściowego</source>
        <translation>Помилка відкриття вхідного файлу</translation>
    </message>
    <message>
        <source>Plik wejściowy jest pusty</source>
        <translation>Вхідний файл порожній</translation>
    </message>
    <message>
        <source>Wewnętrzny błąd Orvalis</source>
        <translation>Внутрішня помилка Orvalis</translation>
    </message>
    <message>
        <source>API nie zainicjowane</source>
        <translation>API не ініціалізовано</translation>
    </message>
    <message>
        <source>Nieznany wyjątek</source>
        <translation>Невідомий виняток</translation>
    </message>
    <message>
        <source>Wskazana lista CRL nie może być dodana do bazy danych ponieważ czas jej utworzenia jest późniejszy niż czas aktualny, należy sprawdzić aktualny czas i datę ustawione w komputerze</source>
        <translation>Указаний список CRL неможливо додати до бази даних, оскільки час його створення пізніший за поточний час; перевірте поточний час і дату, встановлені на комп&apos;ютері</translation>
    </message>
    <message>
        <source>Błąd weryfikacji podpisu pod listą CRL</source>
        <translation>Помилка перевірки підпису списку CRL</translation>
    </message>
    <message>
        <source>Błąd budowy ścieżki certyfikatów dla listy CRL</source>
        <translation>Помилка побудови ланцюжка сертифікатів для списку CRL</translation>
    </message>
    <message>
        <source>Wystąpił błąd weryfikacji listy CRL</source>
        <translation>Помилка перевірки списку CRL</translation>
    </message>
    <message>
        <source>Wskazany plik nie istnieje</source>
        <translation>Вказаний файл не існує</translation>
    </message>
</context>
<context>
    <name>OverwriteExtQuestionDialog</name>
    <message>
        <source>Plik o nazwie: </source>
        <translation>Файл із назвою: </translation>
    </message>
    <message>
        <source> już istnieje.
</source>
        <translation> вже існує.
</translation>
    </message>
    <message>
        <source>Czy chcesz go zastapić nowym plikiem?</source>
        <translation>Замінити його новим файлом?</translation>
    </message>
    <message>
        <source>Położenie pliku : </source>
        <translation>Розташування файлу : </translation>
    </message>
    <message>
        <source>Uwaga</source>
        <translation>Увага</translation>
    </message>
    <message>
        <source>Plik</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Zastąp</source>
        <translation>Замінити</translation>
    </message>
    <message>
        <source>Kontynuuj nadpisując ten plik</source>
        <translation>Продовжити з перезаписом цього файлу</translation>
    </message>
    <message>
        <source>Zastąp wszystkie</source>
        <translation>Замінити всі</translation>
    </message>
    <message>
        <source>Kontunuuj nadpisując wszystkie pliki</source>
        <translation>Продовжити з перезаписом усіх файлів</translation>
    </message>
    <message>
        <source>Nie zastępuj</source>
        <translation>Не замінювати</translation>
    </message>
    <message>
        <source>Pomiń ten dokument</source>
        <translation>Пропустити цей документ</translation>
    </message>
    <message>
        <source>Zmień nazwę</source>
        <translation>Перейменувати</translation>
    </message>
    <message>
        <source>Wprowadź nową nazwę dokumentu</source>
        <translation>Введіть нову назву документа</translation>
    </message>
    <message>
        <source>Przerwij</source>
        <translation>Перервати</translation>
    </message>
    <message>
        <source>Pomiń wszystkie dokumenty</source>
        <translation>Пропустити всі документи</translation>
    </message>
</context>
<context>
    <name>PdfRaportGenerator</name>
    <message>
        <source>Znaczniki czasu: </source>
        <translation>Позначки часу: </translation>
    </message>
    <message>
        <source>znacznik czasu</source>
        <translation>позначка часу</translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation>Позначка часу. Неможливо отримати інформацію про позначку.</translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation>Позначка часу. Неможливо отримати інформацію про статус позначки.</translation>
    </message>
    <message>
        <source>Archiwalne znaczniki czasu: </source>
        <translation>Архівні позначки часу: </translation>
    </message>
    <message>
        <source>archiwalny znacznik czasu</source>
        <translation>архівна позначка часу</translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation>Архівна позначка часу. Неможливо отримати інформацію про позначку.</translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation>Архівна позначка часу. Неможливо отримати інформацію про статус позначки.</translation>
    </message>
    <message>
        <source>Kontrasygnata</source>
        <translation>Контрасигнація</translation>
    </message>
    <message>
        <source>Podpis</source>
        <translation>Підпис</translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile kontrpodpis został złożony przed </source>
        <translation>Результат перевірки має доказову силу, якщо контрпідпис було створено до </translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile podpis został złożony przed </source>
        <translation>Результат перевірки має доказову силу, якщо підпис було створено до </translation>
    </message>
    <message>
        <source>Status weryfikacji podpisu: </source>
        <translation>Статус перевірки підпису: </translation>
    </message>
    <message>
        <source>Kontrasygnaty: </source>
        <translation>Контрасигнації: </translation>
    </message>
    <message>
        <source>Kontrasygnata </source>
        <translation>Контрасигнація </translation>
    </message>
    <message>
        <source>Data wygenerowania raportu: </source>
        <translation>Дата створення звіту: </translation>
    </message>
    <message>
        <source>Plik: </source>
        <translation>Файл: </translation>
    </message>
    <message>
        <source>Skrót SHA256 z pliku: </source>
        <translation>Геш SHA256 файлу: </translation>
    </message>
    <message>
        <source>Brak podpisów</source>
        <translation>Немає підписів</translation>
    </message>
    <message>
        <source>Liczba podpisów: </source>
        <translation>Кількість підписів: </translation>
    </message>
    <message>
        <source>Typ podpisu: </source>
        <translation>Тип підпису: </translation>
    </message>
    <message>
        <source>Funkcja skrótu podpisu: </source>
        <translation>Геш-функція підпису: </translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień </source>
        <translation>Чинність підпису перевірено на дату </translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień podany w znaczniku czasu.</source>
        <translation>Чинність підпису перевірено на дату, указану в позначці часу.</translation>
    </message>
    <message>
        <source>Podpis </source>
        <translation>Підпис </translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku PDF w zewnętrznym programie.</source>
        <translation>Не вдалося відкрити файл PDF у зовнішній програмі.</translation>
    </message>
    <message>
        <source>KONIEC RAPORTU</source>
        <translation>КІНЕЦЬ ЗВІТУ</translation>
    </message>
    <message>
        <source>Kwalifikowany</source>
        <translation>Кваліфікований</translation>
    </message>
    <message>
        <source>Niekwalifikowany</source>
        <translation>Некваліфікований</translation>
    </message>
    <message>
        <source>Nie został uwzględniony przy weryfikacji podpisu</source>
        <translation>Не враховано під час перевірки підпису</translation>
    </message>
</context>
<context>
    <name>PinDialog</name>
    <message>
        <source>Anuluj</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Wprowadź PIN</source>
        <translation>Введіть PIN-код</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Wprowadzanie PIN-u</source>
        <translation>Введення PIN-коду</translation>
    </message>
    <message>
        <source>Podaj PIN chroniący klucz do podpisywania</source>
        <translation>Введіть PIN-код, що захищає ключ підпису</translation>
    </message>
    <message>
        <source>Wprowadzanie hasła</source>
        <translation>Введення пароля</translation>
    </message>
    <message>
        <source>Podaj hasło chroniące klucz do podpisywania</source>
        <translation>Введіть пароль, що захищає ключ підпису</translation>
    </message>
    <message>
        <source>Podaj hasło chroniące klucz do szyfrowania</source>
        <translation>Введіть пароль, що захищає ключ шифрування</translation>
    </message>
    <message>
        <source>Podaj hasło chroniące nośnik punktów zaufania</source>
        <translation>Введіть пароль, що захищає сховище довірених точок</translation>
    </message>
    <message>
        <source>Podaj dodatkowy PIN chroniący klucz do podpisywania</source>
        <translation>Введіть додатковий PIN-код, що захищає ключ підпису</translation>
    </message>
    <message>
        <source>Podaj PIN#1 (PIN do karty). Jest on taki sam jak PIN do podpisu jeżeli podczas aktywacji karty użyto ustawień domyślnych.</source>
        <translation>Введіть PIN#1 (PIN-код картки). Він збігається з PIN-кодом підпису, якщо під час активації картки використано налаштування за замовчуванням.</translation>
    </message>
    <message>
        <source>Wprowadzanie hasła do pieczęci</source>
        <translation>Введення пароля печатки</translation>
    </message>
    <message>
        <source>Podaj hasło do pieczęci.</source>
        <translation>Введіть пароль печатки.</translation>
    </message>
</context>
<context>
    <name>Pkcs11Utils</name>
    <message>
        <source>Brak karty</source>
        <translation>Немає картки</translation>
    </message>
    <message>
        <source>Karta : </source>
        <translation>Картка : </translation>
    </message>
    <message>
        <source>Numer seryjny : </source>
        <translation>Серійний номер : </translation>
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
        <translation>Зачекайте...</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Wskazana ścieżka nie jest zwykłym plikiem: </source>
        <translation>Вказаний шлях не є звичайним файлом: </translation>
    </message>
    <message>
        <source>Błąd podczas komunikacji z serwerem. </source>
        <translation>Помилка під час обміну даними із сервером. </translation>
    </message>
    <message>
        <source>Na serwerze nie ma PUK&apos;u.</source>
        <translation>На сервері немає PUK-коду.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas recertyfikacji!</source>
        <translation>Під час повторної сертифікації сталася помилка!</translation>
    </message>
    <message>
        <source>W celu autoryzacji zostaniesz teraz poproszony o podanie PIN&apos;u do podpisu.</source>
        <translation>Для авторизації вам буде запропоновано ввести PIN-код підпису.</translation>
    </message>
    <message>
        <source>Wystapił błąd podczas zapisywania pliku:
</source>
        <translation>Під час збереження файлу сталася помилка:
</translation>
    </message>
    <message>
        <source>Certyfikat został poprawnie zapisany do pliku:
</source>
        <translation>Сертифікат успішно збережено у файл:
</translation>
    </message>
    <message>
        <source>Nowy PIN</source>
        <translation>Новий PIN</translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u</source>
        <translation>Повторне введення PIN-коду</translation>
    </message>
    <message>
        <source>Długość PIN-u</source>
        <translation>Довжина PIN-коду</translation>
    </message>
    <message>
        <source>Odblokuj kartę</source>
        <translation>Розблокувати картку</translation>
    </message>
    <message>
        <source>Kod PUK</source>
        <translation>PUK-код</translation>
    </message>
    <message>
        <source>Odblokuj</source>
        <translation>Розблокувати</translation>
    </message>
    <message>
        <source>Zmiana PIN-u</source>
        <translation>Зміна PIN-коду</translation>
    </message>
    <message>
        <source>Aktualny PIN</source>
        <translation>Поточний PIN</translation>
    </message>
    <message>
        <source>Zmień</source>
        <translation>Змінити</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source> Dla biblioteki: </source>
        <translation> Для бібліотеки: </translation>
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
        <source>Nie znaleziono tokenu.</source>
        <translation>Токен не знайдено.</translation>
    </message>
    <message>
        <source>PIN użytkownika nie jest zablokowany.</source>
        <translation>PIN користувача не заблоковано.</translation>
    </message>
    <message>
        <source>Status PIN&apos;u użytkownika jest nieznany.</source>
        <translation>Статус PIN-коду користувача невідомий.</translation>
    </message>
    <message>
        <source>PIN użytkownika nie jest zainicjalizowany.</source>
        <translation>PIN користувача не ініціалізовано.</translation>
    </message>
    <message>
        <source>PIN użytkownika jest zablokowany.</source>
        <translation>PIN користувача заблоковано.</translation>
    </message>
    <message>
        <source>Pozostała liczba prób: </source>
        <translation>Кількість спроб, що залишилися: </translation>
    </message>
    <message>
        <source>PIN do podpisu</source>
        <translation>PIN-код підпису</translation>
    </message>
    <message>
        <source>PIN do karty</source>
        <translation>PIN-код картки</translation>
    </message>
    <message>
        <source>Wystąpił błąd!
</source>
        <translation>Сталася помилка!
</translation>
    </message>
    <message>
        <source>Podany PIN jest taki sam jak poprzedni. Proszę wprowadzić inny PIN!</source>
        <translation>Введений PIN-код збігається з попереднім. Введіть інший PIN-код!</translation>
    </message>
    <message>
        <source>
Pozostaw podłączoną jedynie kartę, którą chcesz odblokować.</source>
        <translation>
Залиште підключеною лише картку, яку потрібно розблокувати.</translation>
    </message>
    <message>
        <source>
Pozostaw podłączoną jedynie kartę, dla której chcesz przeprowadzić zmianę kodu PIN.</source>
        <translation>
Залиште підключеною лише картку, для якої потрібно змінити PIN-код.</translation>
    </message>
    <message>
        <source>Nie znaleziono oczekiwanej karty!</source>
        <translation>Очікувану картку не знайдено!</translation>
    </message>
    <message>
        <source>Nazwa tokenu</source>
        <translation>Назва токена</translation>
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
        <source>Nie wszystkie wymagane pola zostały uzupełnione.</source>
        <translation>Не всі обов&apos;язкові поля заповнено.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzone hasło.</source>
        <translation>Повторно введений пароль не збігається.</translation>
    </message>
    <message>
        <source>Karta odblokowana.</source>
        <translation>Картку розблоковано.</translation>
    </message>
    <message>
        <source>PIN zmieniony.</source>
        <translation>PIN змінено.</translation>
    </message>
    <message>
        <source>Nieprawidłowy kod PUK.</source>
        <translation>Неправильний PUK-код.</translation>
    </message>
    <message>
        <source>Stan PIN&apos;u nieznany.</source>
        <translation>Стан PIN-коду невідомий.</translation>
    </message>
    <message>
        <source>PIN zablokowany.</source>
        <translation>PIN заблоковано.</translation>
    </message>
    <message>
        <source>Nie udało się pobrać z serwera PUK&apos;u do karty.</source>
        <translation>Не вдалося отримати із сервера PUK-код картки.</translation>
    </message>
    <message>
        <source>bajtów</source>
        <translation>байтів</translation>
    </message>
    <message>
        <source>Brak czytnika</source>
        <translation>Немає зчитувача</translation>
    </message>
    <message>
        <source>Certyfikat jest zarejestrowany w systemie.</source>
        <translation>Сертифікат зареєстровано в системі.</translation>
    </message>
    <message>
        <source>Certyfikat nie jest zarejestrowany w systemie.</source>
        <translation>Сертифікат не зареєстровано в системі.</translation>
    </message>
    <message>
        <source>Błąd sprawdzania certyfikatu w systemie.</source>
        <translation>Помилка перевірки сертифіката в системі.</translation>
    </message>
    <message>
        <source>Nie znaleziono odpowiedniej biblioteki!</source>
        <translation>Відповідну бібліотеку не знайдено!</translation>
    </message>
    <message>
        <source>Zmieniłeś PIN do podpisu. Czy chcesz też zmienić PIN do karty?</source>
        <translation>Ви змінили PIN-код підпису. Змінити також PIN-код картки?</translation>
    </message>
    <message>
        <source>Zmieniłeś PIN do karty. Czy chcesz też zmienić PIN do podpisu?</source>
        <translation>Ви змінили PIN-код картки. Змінити також PIN-код підпису?</translation>
    </message>
    <message>
        <source>Jeśli nie użyłeś opcji „zaawansowanych” przy aktywacji karty, to oba PINy są takie same. Jeśli chcesz, aby tak pozostało kliknij TAK.</source>
        <translation>Якщо під час активації картки ви не використовували «розширені» параметри, обидва PIN-коди однакові. Якщо бажаєте, щоб так і залишилося, натисніть ТАК.</translation>
    </message>
    <message>
        <source>Zmieniono PIN do podpisu. Karta jest zabezpieczona również PINem do karty, który nie został zmieniony.</source>
        <translation>PIN-код підпису змінено. Картку також захищено PIN-кодом картки, який не змінено.</translation>
    </message>
    <message>
        <source>Zmieniono PIN do karty. Karta jest zabezpieczona również PINem do podpisu, który nie został zmieniony.</source>
        <translation>PIN-код картки змінено. Картку також захищено PIN-кодом підпису, який не змінено.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas wybierania tokenu!</source>
        <translation>Під час вибору токена сталася помилка!</translation>
    </message>
    <message>
        <source>PIN&apos;y do podpisu i karty zostały zmienione</source>
        <translation>PIN-коди підпису та картки змінено</translation>
    </message>
    <message>
        <source>Nie zmieniono PINu do podpisu, ponieważ ma on inną wartość niż PIN do karty. Jeśli znasz PIN do podpisu, możesz go zmienić poprzez klawisz</source>
        <translation>PIN-код підпису не змінено, оскільки його значення відрізняється від PIN-коду картки. Якщо ви знаєте PIN-код підпису, його можна змінити за допомогою кнопки</translation>
    </message>
    <message>
        <source>Nie zmieniono PINu do karty, ponieważ ma on inną wartość niż PIN do podpisu. Jeśli znasz PIN do karty, możesz go zmienić poprzez klawisz</source>
        <translation>PIN-код картки не змінено, оскільки його значення відрізняється від PIN-коду підпису. Якщо ви знаєте PIN-код картки, його можна змінити за допомогою кнопки</translation>
    </message>
    <message>
        <source>Nie znaleziono biblioteki IdPrimePkcs11!</source>
        <translation>Бібліотеку IdPrimePkcs11 не знайдено!</translation>
    </message>
    <message>
        <source>. Proszę zainstalować oprogramowanie SAC ze strony </source>
        <translation>. Встановіть програмне забезпечення SAC із сайту </translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas pobierania PIN&apos;u!</source>
        <translation>Під час отримання PIN-коду сталася помилка!</translation>
    </message>
    <message>
        <source>&lt;hh:mm:ss&gt;</source>
        <translation>&lt;hh:mm:ss&gt;</translation>
    </message>
    <message>
        <source>Pomiń</source>
        <translation>Пропустити</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas czytania pliku PDF. Nie można odczytać liczby stron w pliku.</source>
        <translation>Під час читання файлу PDF сталася помилка. Неможливо визначити кількість сторінок у файлі.</translation>
    </message>
    <message>
        <source>Czy chcesz pominąć dodawanie efektu graficznego dla bieżącego dokumentu?</source>
        <translation>Пропустити додавання графічного зображення для поточного документа?</translation>
    </message>
    <message>
        <source>Czy chcesz anulować wszystkie podpisy?</source>
        <translation>Скасувати всі підписи?</translation>
    </message>
    <message>
        <source>Obraz można przybliżać i oddalać za pomocą przycisków w prawym górnym rogu lub scrolla myszy. Przemieszczanie się po obrazie jest możliwe zarówno za pomocą klawiszy strzałek na klawiaturze, jak i przez przesuwanie myszy z wciśniętym prawym przyciskiem.</source>
        <translation>Зображення можна збільшувати та зменшувати за допомогою кнопок у правому верхньому куті або коліщатка миші. Переміщуватися зображенням можна як клавішами зі стрілками на клавіатурі, так і рухаючи мишею з натиснутою правою кнопкою.</translation>
    </message>
    <message>
        <source>Skontaktuj się z infolinią Dalmoro pod numerem tel. </source>
        <translation>Зверніться на гарячу лінію Dalmoro за номером тел. </translation>
    </message>
    <message>
        <source> lub wysyłając mail na adres </source>
        <translation> або надіславши лист на адресу </translation>
    </message>
    <message>
        <source>Opcje karty są dostępne tylko dla profilu używającego urządzenia PKCS#11.</source>
        <translation>Параметри картки доступні лише для профілю, що використовує пристрій PKCS#11.</translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony Dalmoro </source>
        <translation>Встановіть програмне забезпечення SAC із сайту Dalmoro </translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie Kalvex ze strony </source>
        <translation>Встановіть програмне забезпечення Kalvex із сайту </translation>
    </message>
    <message>
        <source> i uruchomić ponownie Orvalis Signature.</source>
        <translation> і повторно запустити Orvalis Signature.</translation>
    </message>
    <message>
        <source>Brak instalacji tego oprogramowania może spowodować, że karta nie będzie widoczna.</source>
        <translation>Якщо це програмне забезпечення не встановлено, картка може бути не видима.</translation>
    </message>
    <message>
        <source>Nie można ustawić proxy.</source>
        <translation>Неможливо встановити проксі.</translation>
    </message>
    <message>
        <source> Dla biblioteki </source>
        <translation> Для бібліотеки </translation>
    </message>
    <message>
        <source>Nie znaleziono żadnej biblioteki. Proszę zainstalować oprogramowanie SAC i Kalvex ze strony </source>
        <translation>Не знайдено жодної бібліотеки. Встановіть програмне забезпечення SAC і Kalvex із сайту </translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas uruchamiania Orvalis Odnowienie Certyfikatu!!!</source>
        <translation>Під час запуску Orvalis Оновлення сертифіката сталася помилка!!!</translation>
    </message>
    <message>
        <source>Wystąpił błąd przy uruchamianiu Orvalis Konfiguracja zVera / kLoma!!!</source>
        <translation>Під час запуску Orvalis Налаштування zVera / kLoma сталася помилка!!!</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas uruchamiania Orvalis Konfiguracja zVera / kLoma!!!</source>
        <translation>Під час запуску Orvalis Налаштування zVera / kLoma сталася помилка!!!</translation>
    </message>
    <message>
        <source>Wystapił błąd podczas otwierania pliku:
</source>
        <translation>Під час відкриття файлу сталася помилка:
</translation>
    </message>
    <message>
        <source>
Brak praw do zapisu</source>
        <translation>
Немає прав на запис</translation>
    </message>
    <message>
        <source>Dodaj plik</source>
        <translation>Додати файл</translation>
    </message>
    <message>
        <source>Dodaj katalog</source>
        <translation>Додати каталог</translation>
    </message>
    <message>
        <source>Usuń plik z listy</source>
        <translation>Видалити файл зі списку</translation>
    </message>
    <message>
        <source>Wyczyść listę</source>
        <translation>Очистити список</translation>
    </message>
    <message>
        <source>Dodaj załącznik</source>
        <translation>Додати вкладення</translation>
    </message>
    <message>
        <source>Pokaż pomoc</source>
        <translation>Показати довідку</translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation>Показати документ</translation>
    </message>
    <message>
        <source>Atrybuty podpisu</source>
        <translation>Атрибути підпису</translation>
    </message>
    <message>
        <source>Pokaż certyfikat</source>
        <translation>Показати сертифікат</translation>
    </message>
    <message>
        <source>Rozszerz podpis</source>
        <translation>Розширити підпис</translation>
    </message>
    <message>
        <source>Pokaż raport</source>
        <translation>Показати звіт</translation>
    </message>
    <message>
        <source>Raport zbiorczy</source>
        <translation>Зведений звіт</translation>
    </message>
    <message>
        <source>Otwórz katalog</source>
        <translation>Відкрити каталог</translation>
    </message>
    <message>
        <source>Utwórz raport PDF</source>
        <translation>Створити звіт PDF</translation>
    </message>
    <message>
        <source>Nie można pobrać informacji o dostępnej aktualizacji oprogramowania.
</source>
        <translation>Неможливо отримати інформацію про доступне оновлення програмного забезпечення.
</translation>
    </message>
    <message>
        <source>Serwer odrzucił połączenie.</source>
        <translation>Сервер відхилив з&apos;єднання.</translation>
    </message>
    <message>
        <source>Serwer zamknął połączenie.</source>
        <translation>Сервер закрив з&apos;єднання.</translation>
    </message>
    <message>
        <source>Host nie został znaleziony.</source>
        <translation>Хост не знайдено.</translation>
    </message>
    <message>
        <source>Żądanie zostało anulowane.</source>
        <translation>Запит скасовано.</translation>
    </message>
    <message>
        <source>Proxy wymaga uwierzytelnienia.</source>
        <translation>Проксі-сервер вимагає автентифікації.</translation>
    </message>
    <message>
        <source>Serwer wymaga uwierzytelnienia.</source>
        <translation>Сервер вимагає автентифікації.</translation>
    </message>
    <message>
        <source>Proszę spróbować później.</source>
        <translation>Спробуйте пізніше.</translation>
    </message>
    <message>
        <source>Błąd połączenia z serwerem.
</source>
        <translation>Помилка з&apos;єднання із сервером.
</translation>
    </message>
    <message>
        <source>Oryginalna treść błędu zwrócona przez bibliotekę Qt :</source>
        <translation>Оригінальний текст помилки, повернений бібліотекою Qt :</translation>
    </message>
    <message>
        <source>Odpowiedź otrzymana z serwera nie jest prawidłowa. Brak statusu w odpowiedzi.</source>
        <translation>Відповідь, отримана від сервера, неправильна. У відповіді немає статусу.</translation>
    </message>
    <message>
        <source>Oprogramowanie aktualne.</source>
        <translation>Програмне забезпечення актуальне.</translation>
    </message>
    <message>
        <source>Istnieje już nowsza wersja oprogramowania Orvalis Signer, można ją pobrać pod adresem</source>
        <translation>Доступна новіша версія програмного забезпечення Orvalis Signer, її можна завантажити за адресою</translation>
    </message>
    <message>
        <source>Wszystkim użytkownikom certyfikatów Dalmoro zalecamy pobranie i instalację najnowszej wersji oprogramowania, ponieważ zawiera ona najlepsze dostępne rozwiązania funkcjonalne.</source>
        <translation>Усім користувачам сертифікатів Dalmoro рекомендуємо завантажити та встановити найновішу версію програмного забезпечення, оскільки вона містить найкращі доступні функціональні рішення.</translation>
    </message>
    <message>
        <source>Wprowadzono niepoprawny PIN</source>
        <translation>Введено неправильний PIN-код</translation>
    </message>
    <message>
        <source>Karta została już wcześniej zainicjowana.</source>
        <translation>Картку вже було ініціалізовано раніше.</translation>
    </message>
    <message>
        <source>Karta nie została zainicjowana.</source>
        <translation>Картку не ініціалізовано.</translation>
    </message>
    <message>
        <source>Błąd podczas sprawdzania stanu karty. Nieznany status PIN&apos;u użytkownika.</source>
        <translation>Помилка під час перевірки стану картки. Невідомий статус PIN-коду користувача.</translation>
    </message>
    <message>
        <source>Brak pamięci.</source>
        <translation>Недостатньо пам&apos;яті.</translation>
    </message>
    <message>
        <source>Operacja nie jest dostępna dla danej biblioteki PKCS#11.</source>
        <translation>Операція недоступна для цієї бібліотеки PKCS#11.</translation>
    </message>
    <message>
        <source>Błąd podczas inicjowania biblioteki PKCS#11.</source>
        <translation>Помилка під час ініціалізації бібліотеки PKCS#11.</translation>
    </message>
    <message>
        <source>Nie można wczytać certyfikatu użytkownika.</source>
        <translation>Неможливо завантажити сертифікат користувача.</translation>
    </message>
    <message>
        <source>Znaleziono więcej niż jedną kartę.</source>
        <translation>Знайдено більше ніж одну картку.</translation>
    </message>
    <message>
        <source>Karta nie została aktywowana.</source>
        <translation>Картку не активовано.</translation>
    </message>
    <message>
        <source>Błąd podczas wykonywania operacji na urządzeniu pkcs11.</source>
        <translation>Помилка під час виконання операції на пристрої pkcs11.</translation>
    </message>
    <message>
        <source>Token PKCS#11 nie został odnaleziony. Sprawdź, czy urządzenie jest podłączone do komputera.</source>
        <translation>Токен PKCS#11 не знайдено. Перевірте, чи підключено пристрій до комп&apos;ютера.</translation>
    </message>
    <message>
        <source>Dla biblioteki: </source>
        <translation>Для бібліотеки: </translation>
    </message>
    <message>
        <source>Nie znaleziono karty lub tokenu PKCS#11</source>
        <translation>Не знайдено картки або токена PKCS#11</translation>
    </message>
    <message>
        <source>Quenzel Sp. z o.o.</source>
        <translation>Quenzel Sp. z o.o.</translation>
    </message>
    <message>
        <source>PIN użytkownika nie został aktywowany!</source>
        <translation>PIN користувача не активовано!</translation>
    </message>
    <message>
        <source>Nie można użyć karty, dopóki nie zostanie przeprowadzona aktywacja za pomocą PINu trasportowego.</source>
        <translation>Картку не можна використовувати, доки не буде виконано активацію за допомогою транспортного PIN-коду.</translation>
    </message>
    <message>
        <source>W celu aktywacji karty wybierz przycisk &quot;Aktywuj kartę&quot; z zakładki &quot;Karta&quot;.</source>
        <translation>Щоб активувати картку, натисніть кнопку &quot;Активувати картку&quot; на вкладці &quot;Картка&quot;.</translation>
    </message>
    <message>
        <source>Niepoprawna liczba podpisów</source>
        <translation>Неправильна кількість підписів</translation>
    </message>
    <message>
        <source>Błędny czas żądania!</source>
        <translation>Неправильний час запиту!</translation>
    </message>
    <message>
        <source>Brak czasu w żądaniu!</source>
        <translation>У запиті немає часу!</translation>
    </message>
    <message>
        <source>Certyfikat nie pasuje do karty!</source>
        <translation>Сертифікат не відповідає картці!</translation>
    </message>
    <message>
        <source>Błąd wewnętrzny serwera!</source>
        <translation>Внутрішня помилка сервера!</translation>
    </message>
    <message>
        <source>Błąd weryfikacji podpisu!</source>
        <translation>Помилка перевірки підпису!</translation>
    </message>
    <message>
        <source>Certyfikat ma zły format!</source>
        <translation>Сертифікат має неправильний формат!</translation>
    </message>
    <message>
        <source>Konfiguracja: Brak zdefiniowanego adresu serwera.</source>
        <translation>Конфігурація: не визначено адресу сервера.</translation>
    </message>
    <message>
        <source>Konfiguracja: Adres serwera recertyfikacji jest w niepoprawnym formacie.</source>
        <translation>Конфігурація: адреса сервера повторної сертифікації має неправильний формат.</translation>
    </message>
    <message>
        <source>Błąd inicjowania kontekstu TLS.</source>
        <translation>Помилка ініціалізації контексту TLS.</translation>
    </message>
    <message>
        <source>Konfiguracja: Błąd podczas odczytu ustawień proxy.</source>
        <translation>Конфігурація: помилка під час читання налаштувань проксі.</translation>
    </message>
    <message>
        <source>Błąd podczas inicjowania bibliotek PKCS#11!</source>
        <translation>Помилка під час ініціалізації бібліотек PKCS#11!</translation>
    </message>
    <message>
        <source>Nie udało się przeszukać dostępnych certyfikatów!</source>
        <translation>Не вдалося виконати пошук доступних сертифікатів!</translation>
    </message>
    <message>
        <source>Nie można zmienić PIN&apos;u jeżeli nie ma na karcie żadnego certyfikatu.</source>
        <translation>Неможливо змінити PIN-код, якщо на картці немає жодного сертифіката.</translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation>Операцію скасовано.</translation>
    </message>
    <message>
        <source>Autoryzacja zakończona niepowodzeniem.</source>
        <translation>Помилка авторизації.</translation>
    </message>
    <message>
        <source>Liczba pozostałych prób : </source>
        <translation>Кількість спроб, що залишилися : </translation>
    </message>
    <message>
        <source>Na końcu dokumentu xml</source>
        <translation>У кінці документа XML</translation>
    </message>
    <message>
        <source>Podpis zostanie umieszczony na końcu dokumentu xml, węwnątrz ostatniego znacznika xml.</source>
        <translation>Підпис буде розміщено в кінці документа XML, усередині останнього тегу XML.</translation>
    </message>
    <message>
        <source>Położenie podpisu określone za pomocą wyrażenia xpointer:</source>
        <translation>Розташування підпису, визначене виразом xpointer:</translation>
    </message>
    <message>
        <source>Przykład:</source>
        <translation>Приклад:</translation>
    </message>
</context>
<context>
    <name>QtGuiOutputFolderWidget</name>
    <message>
        <source>Wskaż...</source>
        <translation>Вказати...</translation>
    </message>
    <message>
        <source>Zapisz plik z podpisem w katalogu z oryginalnym dokumentem.</source>
        <translation>Зберігати файл із підписом у каталозі з оригінальним документом.</translation>
    </message>
    <message>
        <source>Zapisz plik z podpisem w następującym katalogu:</source>
        <translation>Зберігати файл із підписом у такому каталозі:</translation>
    </message>
    <message>
        <source>Zapisz zabezpieczony plik w katalogu z oryginalnym dokumentem.</source>
        <translation>Зберігати захищений файл у каталозі з оригінальним документом.</translation>
    </message>
    <message>
        <source>Zapisz zabezpieczony plik w następującym katalogu:</source>
        <translation>Зберігати захищений файл у такому каталозі:</translation>
    </message>
    <message>
        <source>Zapisz plik z pieczęcią w katalogu z oryginalnym dokumentem.</source>
        <translation>Зберігати файл із печаткою в каталозі з оригінальним документом.</translation>
    </message>
    <message>
        <source>Zapisz plik z pieczęcią w następującym katalogu:</source>
        <translation>Зберігати файл із печаткою в такому каталозі:</translation>
    </message>
    <message>
        <source>Zapisz plik z dokumentem w katalogu pliku zawierającym plik z podpisem.</source>
        <translation>Зберігати файл із документом у каталозі, що містить файл із підписом.</translation>
    </message>
    <message>
        <source>Zapisz plik z dokumentem w następującym katalogu:</source>
        <translation>Зберігати файл із документом у такому каталозі:</translation>
    </message>
    <message>
        <source>Nie wskazano katalogu wyjściowego.</source>
        <translation>Не вказано вихідний каталог.</translation>
    </message>
    <message>
        <source>Niepoprawna nazwa katalogu.</source>
        <translation>Неправильна назва каталогу.</translation>
    </message>
    <message>
        <source>Nie znaleziono katalogu :
</source>
        <translation>Каталог не знайдено :
</translation>
    </message>
    <message>
        <source>Czy chcesz go utworzyć?</source>
        <translation>Створити його?</translation>
    </message>
    <message>
        <source>Stwórz</source>
        <translation>Створити</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Nie można utworzyć katalogu:
</source>
        <translation>Неможливо створити каталог:
</translation>
    </message>
    <message>
        <source>Wybierz katalog</source>
        <translation>Виберіть каталог</translation>
    </message>
</context>
<context>
    <name>QtGuiProgressDialog</name>
    <message>
        <source>Anuluj</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Anulowanie. Proszę czekać.</source>
        <translation>Скасування. Зачекайте.</translation>
    </message>
</context>
<context>
    <name>QtGuiSelectedFilesTreeWidget</name>
    <message>
        <source>Brak aplikacji skojarzonej ze wskazanym typem pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation>Немає застосунку, пов&apos;язаного з указаним типом файлу.
Показ не буде виконано.</translation>
    </message>
    <message>
        <source>Błąd podczas uruchamiania aplikacji skojarzonej ze wskazanym typem pliku.</source>
        <translation>Помилка під час запуску застосунку, пов&apos;язаного з указаним типом файлу.</translation>
    </message>
    <message>
        <source>Błąd podczas ustanawiania blokady pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation>Помилка під час блокування файлу.
Показ не буде виконано.</translation>
    </message>
    <message>
        <source>Nie można otworzyć pliku, ponieważ domyślnym programem uruchomienia tego pliku jest Orvalis.
Nie mogą być otwarte dwie instancje programu równocześnie.</source>
        <translation>Неможливо відкрити файл, оскільки програмою за замовчуванням для цього файлу є Orvalis.
Не можна одночасно відкрити два екземпляри програми.</translation>
    </message>
    <message>
        <source>Nie udało się otworzyć katalogu zawierającego plik.</source>
        <translation>Не вдалося відкрити каталог, що містить файл.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas prezentacji dokumentu.</source>
        <translation>Під час показу документа сталася помилка.</translation>
    </message>
    <message>
        <source>Wybierz podpis, dla którego chcesz sprawdzić certyfikat.</source>
        <translation>Виберіть підпис, сертифікат якого потрібно перевірити.</translation>
    </message>
    <message>
        <source>Błąd podczas pobierania certyfikatu</source>
        <translation>Помилка під час отримання сертифіката</translation>
    </message>
    <message>
        <source>Plik z podpisem</source>
        <translation>Файл із підписом</translation>
    </message>
    <message>
        <source>Brak możliwości przystąpienia do weryfikacji co najmniej jednego z podpisów.</source>
        <translation>Неможливо розпочати перевірку щонайменше одного з підписів.</translation>
    </message>
    <message>
        <source>Co najmniej jeden z podpisów został zweryfikowany negatywnie.</source>
        <translation>Щонайменше один із підписів не пройшов перевірку.</translation>
    </message>
    <message>
        <source>Co najmniej jeden z podpisów został zweryfikowany niekompletnie.</source>
        <translation>Щонайменше один із підписів перевірено не повністю.</translation>
    </message>
    <message>
        <source>Wszystkie podpisy zostały zweryfikowane poprawnie.</source>
        <translation>Усі підписи успішно перевірено.</translation>
    </message>
    <message>
        <source>Podpisane dokumenty</source>
        <translation>Підписані документи</translation>
    </message>
    <message>
        <source>Raport z weryfikacji podpisu elektronicznego</source>
        <translation>Звіт про перевірку електронного підпису</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Усі файли (*.*)</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Зберегти файл</translation>
    </message>
    <message>
        <source>Podpis został zapisany w pliku: 
</source>
        <translation>Підпис збережено у файлі: 
</translation>
    </message>
    <message>
        <source>Błąd wykonania podpisu: </source>
        <translation>Помилка створення підпису: </translation>
    </message>
    <message>
        <source>Zabezpieczony dokument został zapisany w pliku: 
</source>
        <translation>Захищений документ збережено у файлі: 
</translation>
    </message>
    <message>
        <source>Błąd zabezpieczenia: </source>
        <translation>Помилка захисту: </translation>
    </message>
    <message>
        <source>Błąd dodania podpisu: </source>
        <translation>Помилка додавання підпису: </translation>
    </message>
    <message>
        <source>Znacznik czasu został zapisany w pliku: </source>
        <translation>Позначку часу збережено у файлі: </translation>
    </message>
    <message>
        <source>Błąd znakowania czasem: </source>
        <translation>Помилка створення позначки часу: </translation>
    </message>
    <message>
        <source>Kontrpodpisy zostały zapisane w pliku: </source>
        <translation>Контрпідписи збережено у файлі: </translation>
    </message>
    <message>
        <source>Błąd dodania kontrpodpisu: </source>
        <translation>Помилка додавання контрпідпису: </translation>
    </message>
    <message>
        <source>Postać LONG została zapisana w pliku: </source>
        <translation>Форму LONG збережено у файлі: </translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci LONG: </source>
        <translation>Помилка створення форми LONG: </translation>
    </message>
    <message>
        <source>Postać archiwalna została zapisana w pliku: </source>
        <translation>Архівну форму збережено у файлі: </translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci archiwalnej: </source>
        <translation>Помилка створення архівної форми: </translation>
    </message>
    <message>
        <source>Pieczęć została zapisana w pliku: 
</source>
        <translation>Печатку збережено у файлі: 
</translation>
    </message>
    <message>
        <source>Błąd wykonania pieczęci: </source>
        <translation>Помилка створення печатки: </translation>
    </message>
    <message>
        <source>Znacznik czasu został zapisany w pliku: 
</source>
        <translation>Позначку часу збережено у файлі: 
</translation>
    </message>
    <message>
        <source>Kontrpodpisy zostały zapisane w pliku: 
</source>
        <translation>Контрпідписи збережено у файлі: 
</translation>
    </message>
    <message>
        <source>Postać LONG została zapisana w pliku: 
</source>
        <translation>Форму LONG збережено у файлі: 
</translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci LONG.</source>
        <translation>Помилка створення форми LONG.</translation>
    </message>
    <message>
        <source>Postać archiwalna została zapisana w pliku: 
</source>
        <translation>Архівну форму збережено у файлі: 
</translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci archiwalnej.</source>
        <translation>Помилка створення архівної форми.</translation>
    </message>
    <message>
        <source>Uwaga!</source>
        <translation>Увага!</translation>
    </message>
    <message>
        <source>  Nie udało się rozszerzyć formy podpisu do postaci </source>
        <translation>  Не вдалося розширити підпис до форми </translation>
    </message>
    <message>
        <source>LONG.</source>
        <translation>LONG.</translation>
    </message>
    <message>
        <source>archiwalnej.</source>
        <translation>архівної.</translation>
    </message>
    <message>
        <source>  Utworzony podpis został oznakowany czasem, ale nie zawiera dodatkowych informacji o unieważnieniach.</source>
        <translation>  Створений підпис має позначку часу, але не містить додаткової інформації про відкликання.</translation>
    </message>
    <message>
        <source>nazwa pliku nieznana</source>
        <translation>назва файлу невідома</translation>
    </message>
    <message>
        <source> Funkcjonalność niedostępna dla formatu: </source>
        <translation> Функція недоступна для формату: </translation>
    </message>
    <message>
        <source>Plik</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Miejsce złożenia podpisu</source>
        <translation>Місце створення підпису</translation>
    </message>
    <message>
        <source>Format podpisu</source>
        <translation>Формат підпису</translation>
    </message>
    <message>
        <source>Wystąpił błąd odczytu pliku: </source>
        <translation>Помилка читання файлу: </translation>
    </message>
    <message>
        <source>Żaden z plików nie został dodany do listy przetwarzania.
Sprawdź, czy pliki nie znajdują sie już na liście.</source>
        <translation>Жоден із файлів не додано до списку обробки.
Перевірте, чи файли вже не містяться в списку.</translation>
    </message>
    <message>
        <source>Wskazany katalog nie zawiera żadnych plików.</source>
        <translation>Указаний каталог не містить жодного файлу.</translation>
    </message>
    <message>
        <source>Wybierz pliki</source>
        <translation>Виберіть файли</translation>
    </message>
    <message>
        <source>Wybierz katalog</source>
        <translation>Виберіть каталог</translation>
    </message>
    <message>
        <source>Wyświetl raport przetwarzania</source>
        <translation>Показати звіт про обробку</translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation>Показати документ</translation>
    </message>
    <message>
        <source>Pokaż certyfikat</source>
        <translation>Показати сертифікат</translation>
    </message>
    <message>
        <source>Pokaż atrybuty podpisu</source>
        <translation>Показати атрибути підпису</translation>
    </message>
</context>
<context>
    <name>QtGuiSignDialogButtonBox</name>
    <message>
        <source>&amp;Opcje...</source>
        <translation>&amp;Параметри...</translation>
    </message>
    <message>
        <source>&amp;Anuluj</source>
        <translation>&amp;Скасувати</translation>
    </message>
    <message>
        <source>&amp;Dalej &gt;</source>
        <translation>&amp;Далі &gt;</translation>
    </message>
    <message>
        <source>&amp;Zamknij</source>
        <translation>&amp;Закрити</translation>
    </message>
    <message>
        <source>&amp;Weryfikuj</source>
        <translation>&amp;Перевірити</translation>
    </message>
</context>
<context>
    <name>RaportDialog</name>
    <message>
        <source>Raport</source>
        <translation>Звіт</translation>
    </message>
    <message>
        <source>Zapisz</source>
        <translation>Зберегти</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <source>Pliki tekstowe (*.xml)</source>
        <translation>Текстові файли (*.xml)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Усі файли (*.*)</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Зберегти файл</translation>
    </message>
    <message>
        <source>Raport został poprawnie zapisany do pliku:
</source>
        <translation>Звіт успішно збережено у файл:
</translation>
    </message>
</context>
<context>
    <name>RefreshPkcs11DataWorker</name>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony </source>
        <translation>Встановіть програмне забезпечення SAC із сайту </translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie KALVEX ze strony </source>
        <translation>Встановіть програмне забезпечення KALVEX із сайту </translation>
    </message>
</context>
<context>
    <name>RenameFileDialog</name>
    <message>
        <source>Wprowadź nowa nazwę pliku</source>
        <translation>Введіть нову назву файлу</translation>
    </message>
    <message>
        <source>Aktualna nazwa pliku:</source>
        <translation>Поточна назва файлу:</translation>
    </message>
    <message>
        <source>Nowa nazwa pliku:</source>
        <translation>Нова назва файлу:</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Вказати...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Wskazany plik już istnieje.
Podaj nazwę jeszcze nie istniejącego pliku.</source>
        <translation>Указаний файл уже існує.
Вкажіть назву файлу, який ще не існує.</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Зберегти файл</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Усі файли (*.*)</translation>
    </message>
</context>
<context>
    <name>SelectFilesWizardPage</name>
    <message>
        <source>Pliki z podpisami</source>
        <translation>Файли з підписами</translation>
    </message>
    <message>
        <source>Dokumenty pdf (*.pdf)</source>
        <translation>Документи PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Dokumenty xml (*.xml)</source>
        <translation>Документи XML (*.xml)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Усі файли (*.*)</translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików.</source>
        <translation>Не вказано жодного файлу.</translation>
    </message>
    <message>
        <source>Weryfikowanie podpisów :</source>
        <translation>Перевірка підписів :</translation>
    </message>
</context>
<context>
    <name>SelectProfileDialogClass</name>
    <message>
        <source>Wybierz profil</source>
        <translation>Виберіть профіль</translation>
    </message>
</context>
<context>
    <name>SelectTokenDialog</name>
    <message>
        <source>Wybór tokenu</source>
        <translation>Вибір токена</translation>
    </message>
    <message>
        <source>Wybierz token</source>
        <translation>Виберіть токен</translation>
    </message>
    <message>
        <source>Nie wybrano tokenu</source>
        <translation>Токен не вибрано</translation>
    </message>
</context>
<context>
    <name>SelectTokenWidget</name>
    <message>
        <source>Wybór tokenu</source>
        <translation>Вибір токена</translation>
    </message>
</context>
<context>
    <name>SelectUserCertificateDialog</name>
    <message>
        <source>Wybór certyfikatu użytkownika</source>
        <translation>Вибір сертифіката користувача</translation>
    </message>
    <message>
        <source>Wybierz certyfikat</source>
        <translation>Виберіть сертифікат</translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu</source>
        <translation>Сертифікат не вибрано</translation>
    </message>
    <message>
        <source>Użytkownik nie posiada ważnego certyfikatu do podpisu!</source>
        <translation>Користувач не має чинного сертифіката для підпису!</translation>
    </message>
    <message>
        <source>Błąd zapisywania certyfikatu do bufora: </source>
        <translation>Помилка запису сертифіката до буфера: </translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Ustawienia</source>
        <translation>Налаштування</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <source>Zapisz</source>
        <translation>Зберегти</translation>
    </message>
    <message>
        <source>Ustawienia zostały zapisane</source>
        <translation>Налаштування збережено</translation>
    </message>
    <message>
        <source>Ustawienia nie zostały zapisane.</source>
        <translation>Налаштування не збережено.</translation>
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
        <translation>Вихідні каталоги</translation>
    </message>
    <message>
        <source>Przy składaniu podpisu, umieść dokumenty wynikowe we wskazanym katalogu :</source>
        <translation>Під час створення підпису розміщувати результуючі документи в указаному каталозі :</translation>
    </message>
    <message>
        <source>Umieść weryfikowane dokumenty we wskazanym katalogu :</source>
        <translation>Розміщувати перевірені документи в указаному каталозі :</translation>
    </message>
    <message>
        <source>Przy składaniu pieczęci, umieść dokumenty wynikowe we wskazanym katalogu:</source>
        <translation>Під час накладання печатки розміщувати результуючі документи в указаному каталозі:</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Вказати...</translation>
    </message>
    <message>
        <source>Wybierz katalog</source>
        <translation>Виберіть каталог</translation>
    </message>
</context>
<context>
    <name>SettingsFormatGroup</name>
    <message>
        <source>Wystąpił błąd podczas zapisu ustawień.</source>
        <translation>Під час збереження налаштувань сталася помилка.</translation>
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
        <translation>XAdES обгортаючий (enveloping)</translation>
    </message>
    <message>
        <source>XAdES w osobnym pliku</source>
        <translation>XAdES в окремому файлі</translation>
    </message>
    <message>
        <source>XAdES otoczony (tylko dla plików XML)</source>
        <translation>XAdES вкладений (enveloped, лише для файлів XML)</translation>
    </message>
    <message>
        <source>CAdES, CMS  (norma ETSI TS 101 733)</source>
        <translation>CAdES, CMS  (стандарт ETSI TS 101 733)</translation>
    </message>
    <message>
        <source>CAdES, CMS w osobnym pliku</source>
        <translation>CAdES, CMS в окремому файлі</translation>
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
        <translation>PAdES  (лише для файлів PDF) (стандарт ETSI TS 102 778)</translation>
    </message>
    <message>
        <source>PAdES  (tylko dla plików PDF)</source>
        <translation>PAdES  (лише для файлів PDF)</translation>
    </message>
    <message>
        <source>PAdES  z efektem graficznym (tylko dla plików PDF) (norma ETSI TS 102 778)</source>
        <translation>PAdES  із графічним зображенням (лише для файлів PDF) (стандарт ETSI TS 102 778)</translation>
    </message>
    <message>
        <source>PAdES  z efektem graficznym (tylko dla plików PDF)</source>
        <translation>PAdES  із графічним зображенням (лише для файлів PDF)</translation>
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
        <translation>Формат підпису відповідно до стандарту ETSI TS 101 733</translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 101 903</source>
        <translation>Формат підпису відповідно до стандарту ETSI TS 101 903</translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 102 778</source>
        <translation>Формат підпису відповідно до стандарту ETSI TS 102 778</translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 102 918</source>
        <translation>Формат підпису відповідно до стандарту ETSI TS 102 918</translation>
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
        <translation>Розширення</translation>
    </message>
    <message>
        <source>Rozszerzenie</source>
        <translation>Розширення</translation>
    </message>
    <message>
        <source>Dodaj rozszerzenie</source>
        <translation>Додати розширення</translation>
    </message>
    <message>
        <source>Usuń rozszerzenie</source>
        <translation>Видалити розширення</translation>
    </message>
    <message>
        <source>Opcje rozszerzenia</source>
        <translation>Параметри розширення</translation>
    </message>
</context>
<context>
    <name>SettingsGeneralWidget</name>
    <message>
        <source>Ustawienia GUI</source>
        <translation>Налаштування інтерфейсу</translation>
    </message>
    <message>
        <source>Język</source>
        <translation>Мова</translation>
    </message>
    <message>
        <source>Użyj wbudowanych okien wyboru pliku</source>
        <translation>Використовувати вбудовані вікна вибору файлу</translation>
    </message>
</context>
<context>
    <name>SettingsImportDataWidget</name>
    <message>
        <source>Pomyślnie wczytano listę CRL</source>
        <translation>Список CRL успішно завантажено</translation>
    </message>
    <message>
        <source>Błąd podczas wczytywania listy CRL:</source>
        <translation>Помилка під час завантаження списку CRL:</translation>
    </message>
    <message>
        <source>Pomyślnie wczytano listę TSL</source>
        <translation>Список TSL успішно завантажено</translation>
    </message>
    <message>
        <source>Błąd podczas wczytywania listy TSL!</source>
        <translation>Помилка під час завантаження списку TSL!</translation>
    </message>
    <message>
        <source>Wybierz listę CRL</source>
        <translation>Виберіть список CRL</translation>
    </message>
    <message>
        <source>Wszystkie (*.*)</source>
        <translation>Усі (*.*)</translation>
    </message>
    <message>
        <source>Wybierz listę TSL</source>
        <translation>Виберіть список TSL</translation>
    </message>
    <message>
        <source>Niepoprawna ścieżka do pliku z listą CRL!</source>
        <translation>Неправильний шлях до файлу зі списком CRL!</translation>
    </message>
    <message>
        <source>Niepoprawna ścieżka do pliku z listą TSL!</source>
        <translation>Неправильний шлях до файлу зі списком TSL!</translation>
    </message>
    <message>
        <source>Pamięć podręczna została wyczyszczona.</source>
        <translation>Кеш очищено.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Import list CRL</source>
        <translation>Імпорт списків CRL</translation>
    </message>
    <message>
        <source>Ścieżka do listy CRL</source>
        <translation>Шлях до списку CRL</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Вказати...</translation>
    </message>
    <message>
        <source>Dodaj listę CRL</source>
        <translation>Додати список CRL</translation>
    </message>
    <message>
        <source>Import list TSL</source>
        <translation>Імпорт списків TSL</translation>
    </message>
    <message>
        <source>Ścieżka do listy TSL</source>
        <translation>Шлях до списку TSL</translation>
    </message>
    <message>
        <source>Dodaj listę TSL</source>
        <translation>Додати список TSL</translation>
    </message>
    <message>
        <source>Pamięć podręczna</source>
        <translation>Кеш</translation>
    </message>
    <message>
        <source>Wyczyść pamięć podręczną</source>
        <translation>Очистити кеш</translation>
    </message>
</context>
<context>
    <name>SettingsOrvSealWidget</name>
    <message>
        <source>Uzupełnij wszystkie pola konfiguracji serwera.</source>
        <translation>Заповніть усі поля конфігурації сервера.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Konfiguracja serwera OrvSeal</source>
        <translation>Налаштування сервера OrvSeal</translation>
    </message>
    <message>
        <source>Adres serwera Orvalis Seal:</source>
        <translation>Адреса сервера Orvalis Seal:</translation>
    </message>
    <message>
        <source>Identyfikator Pieczęci:</source>
        <translation>Ідентифікатор печатки:</translation>
    </message>
    <message>
        <source>Nazwa użytkownika:</source>
        <translation>Ім&apos;я користувача:</translation>
    </message>
    <message>
        <source>Test połączenia</source>
        <translation>Перевірка з&apos;єднання</translation>
    </message>
    <message>
        <source>Wyczyść</source>
        <translation>Очистити</translation>
    </message>
</context>
<context>
    <name>SettingsPinWidget</name>
    <message>
        <source>Minimalna wartość to 1</source>
        <translation>Мінімальне значення — 1</translation>
    </message>
    <message>
        <source>Maksymalna wartość to 60</source>
        <translation>Максимальне значення — 60</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Wprowadzanie PIN-u</source>
        <translation>Введення PIN-коду</translation>
    </message>
    <message>
        <source>Każdorazowo pytaj o PIN</source>
        <translation>Щоразу запитувати PIN-код</translation>
    </message>
    <message>
        <source>Zapamiętaj PIN na określony czas</source>
        <translation>Запам&apos;ятати PIN-код на певний час</translation>
    </message>
    <message>
        <source>min.</source>
        <translation>мін.</translation>
    </message>
    <message>
        <source>Zapamiętaj PIN na czas składania podpisu dla wszystkich wybranych dokumentów</source>
        <translation>Запам&apos;ятати PIN-код на час підписування всіх вибраних документів</translation>
    </message>
    <message>
        <source>Włączenie opcji zapamiętywania PIN-u spowoduje przechowywanie PIN w pamięci operacyjnej. Może to grozić jego ujawnieniem jeśli aplikacja jest uruchamiana poza bezpiecznym środowiskiem.</source>
        <translation>Увімкнення параметра запам&apos;ятовування PIN-коду призведе до зберігання PIN-коду в оперативній пам&apos;яті. Це може спричинити його розкриття, якщо застосунок запускається поза безпечним середовищем.</translation>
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
        <translation>Проксі-сервер</translation>
    </message>
    <message>
        <source>Używaj ustawień systemowych</source>
        <translation>Використовувати системні налаштування</translation>
    </message>
    <message>
        <source>Ustawienia proxy</source>
        <translation>Налаштування проксі</translation>
    </message>
    <message>
        <source>Skonfiguruj proxy</source>
        <translation>Налаштувати проксі</translation>
    </message>
    <message>
        <source>Konfiguracja proxy</source>
        <translation>Налаштування проксі</translation>
    </message>
    <message>
        <source>Serwer proxy HTTP:</source>
        <translation>Проксі-сервер HTTP:</translation>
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
        <translation>Автентифікація проксі</translation>
    </message>
    <message>
        <source>Nazwa użytkownika:</source>
        <translation>Ім&apos;я користувача:</translation>
    </message>
    <message>
        <source>Nazwa użytkownika</source>
        <translation>Ім&apos;я користувача</translation>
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
        <translation>Неправильні налаштування проксі!</translation>
    </message>
    <message>
        <source>Czy zapisać ustawienia również dla zVera?</source>
        <translation>Зберегти налаштування також для zVera?</translation>
    </message>
</context>
<context>
    <name>SettingsSealWidget</name>
    <message>
        <source>Format i typ pieczęci </source>
        <translation>Формат і тип печатки </translation>
    </message>
    <message>
        <source>Format pieczęci</source>
        <translation>Формат печатки</translation>
    </message>
    <message>
        <source>Ustawienia dotyczą tylko pieczęci OrvSeal (nie dotyczą pieczęci na kartach i kLoma).</source>
        <translation>Налаштування стосуються лише печатки OrvSeal (не стосуються печаток на картках і kLoma).</translation>
    </message>
    <message>
        <source>Dodaj znacznik czasu</source>
        <translation>Додати позначку часу</translation>
    </message>
    <message>
        <source>Algorytm skrótu</source>
        <translation>Алгоритм геш-функції</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas zapisu ustawień pieczętowania!</source>
        <translation>Під час збереження налаштувань накладання печатки сталася помилка!</translation>
    </message>
</context>
<context>
    <name>SettingsSignatureDialog</name>
    <message>
        <source>Ustawienia</source>
        <translation>Налаштування</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Trwa sprawdzanie pliku...</source>
        <translation>Триває перевірка файлу...</translation>
    </message>
</context>
<context>
    <name>SettingsSignatureWidget</name>
    <message>
        <source>potwierdzenie pochodzenia (proof of origin)</source>
        <translation>підтвердження походження (proof of origin)</translation>
    </message>
    <message>
        <source>potwierdzenie otrzymania (proof of receipt)</source>
        <translation>підтвердження отримання (proof of receipt)</translation>
    </message>
    <message>
        <source>potwierdzenie dostarczenia (proof of delivery)</source>
        <translation>підтвердження доставки (proof of delivery)</translation>
    </message>
    <message>
        <source>potwierdzenie wysłania/nadania (proof of sender)</source>
        <translation>підтвердження відправлення (proof of sender)</translation>
    </message>
    <message>
        <source>formalne zatwierdzenie (proof of aproval)</source>
        <translation>офіційне затвердження (proof of aproval)</translation>
    </message>
    <message>
        <source>potwierdzenie utworzenia (proof of creation)</source>
        <translation>підтвердження створення (proof of creation)</translation>
    </message>
    <message>
        <source>Format i typ podpisu </source>
        <translation>Формат і тип підпису </translation>
    </message>
    <message>
        <source>Format podpisu</source>
        <translation>Формат підпису</translation>
    </message>
    <message>
        <source>Dodaj znacznik czasu</source>
        <translation>Додати позначку часу</translation>
    </message>
    <message>
        <source>Dodaj odpowiedź OCSP</source>
        <translation>Додати відповідь OCSP</translation>
    </message>
    <message>
        <source>Zakoduj base64 dokumenty xml podczas składania podpisu otaczającego XAdES</source>
        <translation>Кодувати документи XML у base64 під час створення обгортаючого підпису XAdES</translation>
    </message>
    <message>
        <source>Użyj atrybutu &quot;Wskazanie na certyfikat podpisującego&quot; (ang. Signing Certificate) w wersji 2</source>
        <translation>Використовувати атрибут &quot;Посилання на сертифікат підписувача&quot; (англ. Signing Certificate) версії 2</translation>
    </message>
    <message>
        <source>Dodaj rodzaj zobowiązania </source>
        <translation>Додати тип зобов&apos;язання </translation>
    </message>
    <message>
        <source>Algorytmy kryptograficzne</source>
        <translation>Криптографічні алгоритми</translation>
    </message>
    <message>
        <source>Rozszerzenie</source>
        <translation>Розширення</translation>
    </message>
    <message>
        <source>Algorytm skrótu</source>
        <translation>Алгоритм геш-функції</translation>
    </message>
    <message>
        <source>Algorytm szyfrowania</source>
        <translation>Алгоритм шифрування</translation>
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
        <translation>Завантажити списки TSL</translation>
    </message>
    <message>
        <source>Pobieranie ...</source>
        <translation>Завантаження ...</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Скасувати</translation>
    </message>
</context>
<context>
    <name>SettingsTabWidget</name>
    <message>
        <source>Podpisywanie</source>
        <translation>Підписування</translation>
    </message>
    <message>
        <source>Pieczętowanie</source>
        <translation>Накладання печатки</translation>
    </message>
    <message>
        <source>OrvSeal </source>
        <translation>OrvSeal </translation>
    </message>
    <message>
        <source>Pliki</source>
        <translation>Файли</translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation>Проксі</translation>
    </message>
    <message>
        <source>PIN</source>
        <translation>PIN</translation>
    </message>
    <message>
        <source>Certyfikaty</source>
        <translation>Сертифікати</translation>
    </message>
    <message>
        <source>Listy TSL</source>
        <translation>Списки TSL</translation>
    </message>
    <message>
        <source>Ogólne</source>
        <translation>Загальні</translation>
    </message>
    <message>
        <source>Aktualizacje</source>
        <translation>Оновлення</translation>
    </message>
    <message>
        <source>Import danych</source>
        <translation>Імпорт даних</translation>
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
        <translation>Перезапустіть програму</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika</source>
        <translation>Сертифікат користувача</translation>
    </message>
    <message>
        <source>color: #444444;
</source>
        <translation>color: #444444;
</translation>
    </message>
    <message>
        <source>Ustaw domyślny</source>
        <translation>Встановити за замовчуванням</translation>
    </message>
    <message>
        <source>Resetuj domyślny</source>
        <translation>Скинути за замовчуванням</translation>
    </message>
    <message>
        <source>Zarejestruj</source>
        <translation>Зареєструвати</translation>
    </message>
    <message>
        <source>Wczytaj</source>
        <translation>Завантажити</translation>
    </message>
    <message>
        <source>Eksportuj</source>
        <translation>Експортувати</translation>
    </message>
    <message>
        <source>Certyfikat urzędu</source>
        <translation>Сертифікат центру сертифікації</translation>
    </message>
    <message>
        <source>Wczytaj certyfikat urzędu do bazy danych programu</source>
        <translation>Завантажити сертифікат центру сертифікації до бази даних програми</translation>
    </message>
    <message>
        <source>Wskaż certyfikat...</source>
        <translation>Вкажіть сертифікат...</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>Kod błędu: %2</source>
        <translation>Код помилки: %2</translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu do ustawienia jako domyślny.</source>
        <translation>Не вибрано сертифікат для встановлення за замовчуванням.</translation>
    </message>
    <message>
        <source>Błąd podczas pobierania ID certyfikatu.</source>
        <translation>Помилка під час отримання ID сертифіката.</translation>
    </message>
    <message>
        <source>Ten certyfikat jest już ustawiony jako domyślny.</source>
        <translation>Цей сертифікат уже встановлено як сертифікат за замовчуванням.</translation>
    </message>
    <message>
        <source>Błąd podczas ustawiania domyślnego certyfikatu w rejestrze.</source>
        <translation>Помилка під час установлення сертифіката за замовчуванням у реєстрі.</translation>
    </message>
    <message>
        <source>Certyfikat został ustawiony jako domyślny.</source>
        <translation>Сертифікат встановлено як сертифікат за замовчуванням.</translation>
    </message>
    <message>
        <source>Błąd podczas resetowania domyślnego certyfikatu.</source>
        <translation>Помилка під час скидання сертифіката за замовчуванням.</translation>
    </message>
    <message>
        <source>Domyślny certyfikat został zresetowany.</source>
        <translation>Сертифікат за замовчуванням скинуто.</translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu do eksportowania.</source>
        <translation>Не вибрано сертифікат для експорту.</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Зберегти файл</translation>
    </message>
    <message>
        <source>Pliki certyfikatów (*.crt)</source>
        <translation>Файли сертифікатів (*.crt)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Усі файли (*.*)</translation>
    </message>
    <message>
        <source>Certyfikat został porawnie zapisany do pliku.</source>
        <translation>Сертифікат успішно збережено у файл.</translation>
    </message>
    <message>
        <source>Wystapił błąd podczas zapisywania pliku</source>
        <translation>Під час збереження файлу сталася помилка</translation>
    </message>
    <message>
        <source>Brak praw do zapisu</source>
        <translation>Немає прав на запис</translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu do zarejestrowania.</source>
        <translation>Не вибрано сертифікат для реєстрації.</translation>
    </message>
    <message>
        <source>Certyfikat zarejestrowany.</source>
        <translation>Сертифікат зареєстровано.</translation>
    </message>
    <message>
        <source>Certyfikat został zarejestrowany w systemie.</source>
        <translation>Сертифікат зареєстровано в системі.</translation>
    </message>
    <message>
        <source>Nie można zarejestrować certyfikatu w magazynie systemowym.</source>
        <translation>Неможливо зареєструвати сертифікат у системному сховищі.</translation>
    </message>
</context>
<context>
    <name>SettingsXmlDocsConfigDialog</name>
    <message>
        <source>Konfiguracja podpisu xml</source>
        <translation>Налаштування підпису XML</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрити</translation>
    </message>
</context>
<context>
    <name>SettingsXmlDocsConfigWidget</name>
    <message>
        <source>Zdefiniowane miejsca złożenia podpisu w dokumencie xml:</source>
        <translation>Визначені місця створення підпису в документі XML:</translation>
    </message>
    <message>
        <source>Dodaj do konfiguracji</source>
        <translation>Додати до конфігурації</translation>
    </message>
    <message>
        <source>Usuń z konfiguracji</source>
        <translation>Видалити з конфігурації</translation>
    </message>
    <message>
        <source>Dodawanie nowej konfiguracji</source>
        <translation>Додавання нової конфігурації</translation>
    </message>
    <message>
        <source>Nazwa:</source>
        <translation>Назва:</translation>
    </message>
    <message>
        <source>Nazwa wyświetlana</source>
        <translation>Відображуване ім&apos;я</translation>
    </message>
    <message>
        <source>Xpointer:</source>
        <translation>Xpointer:</translation>
    </message>
    <message>
        <source>Opis:</source>
        <translation>Опис:</translation>
    </message>
    <message>
        <source>Dodaj</source>
        <translation>Додати</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Wartość pola nazwa nie może być pusta.</source>
        <translation>Значення поля «назва» не може бути порожнім.</translation>
    </message>
    <message>
        <source>Wartość pola xpointer nie może być pusta.</source>
        <translation>Значення поля xpointer не може бути порожнім.</translation>
    </message>
    <message>
        <source>Wartość pola nazwa musi być unikalna.</source>
        <translation>Значення поля «назва» має бути унікальним.</translation>
    </message>
</context>
<context>
    <name>SignatureAttributesDialog</name>
    <message>
        <source>Atrybuty podpisu</source>
        <translation>Атрибути підпису</translation>
    </message>
    <message>
        <source>Ostrzeżenie</source>
        <translation>Попередження</translation>
    </message>
    <message>
        <source>Dane zawarte w atrybutach podpisu elektronicznego nie mogą być jednoznacznie interpretowane przez aplikację weryfikującą podpis. Ich interpretacja należy do użytkownika.</source>
        <translation>Дані, що містяться в атрибутах електронного підпису, не можуть бути однозначно інтерпретовані застосунком, який перевіряє підпис. Їх інтерпретація належить користувачеві.</translation>
    </message>
    <message>
        <source>Atrybuty podpisane</source>
        <translation>Підписані атрибути</translation>
    </message>
</context>
<context>
    <name>SignatureInfoDialog</name>
    <message>
        <source>Informacje o podpisie</source>
        <translation>Інформація про підпис</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Закрити</translation>
    </message>
</context>
<context>
    <name>TSLUtils</name>
    <message>
        <source>Unia Europejska</source>
        <translation>Європейський Союз</translation>
    </message>
    <message>
        <source>Austria</source>
        <translation>Австрія</translation>
    </message>
    <message>
        <source>Belgia</source>
        <translation>Бельгія</translation>
    </message>
    <message>
        <source>Bułgaria</source>
        <translation>Болгарія</translation>
    </message>
    <message>
        <source>Cypr</source>
        <translation>Кіпр</translation>
    </message>
    <message>
        <source>Czechy</source>
        <translation>Чехія</translation>
    </message>
    <message>
        <source>Niemcy</source>
        <translation>Німеччина</translation>
    </message>
    <message>
        <source>Dania</source>
        <translation>Данія</translation>
    </message>
    <message>
        <source>Estonia</source>
        <translation>Естонія</translation>
    </message>
    <message>
        <source>Grecja</source>
        <translation>Греція</translation>
    </message>
    <message>
        <source>Hiszpania</source>
        <translation>Іспанія</translation>
    </message>
    <message>
        <source>Finlandia</source>
        <translation>Фінляндія</translation>
    </message>
    <message>
        <source>Francja</source>
        <translation>Франція</translation>
    </message>
    <message>
        <source>Chorwacja</source>
        <translation>Хорватія</translation>
    </message>
    <message>
        <source>Węgry</source>
        <translation>Угорщина</translation>
    </message>
    <message>
        <source>Irlandia</source>
        <translation>Ірландія</translation>
    </message>
    <message>
        <source>Islandia</source>
        <translation>Ісландія</translation>
    </message>
    <message>
        <source>Włochy</source>
        <translation>Італія</translation>
    </message>
    <message>
        <source>Liechtenstein</source>
        <translation>Ліхтенштейн</translation>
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
        <translation>Латвія</translation>
    </message>
    <message>
        <source>Malta</source>
        <translation>Мальта</translation>
    </message>
    <message>
        <source>Holandia</source>
        <translation>Нідерланди</translation>
    </message>
    <message>
        <source>Norwegia</source>
        <translation>Норвегія</translation>
    </message>
    <message>
        <source>Polska</source>
        <translation>Польща</translation>
    </message>
    <message>
        <source>Portugalia</source>
        <translation>Португалія</translation>
    </message>
    <message>
        <source>Rumunia</source>
        <translation>Румунія</translation>
    </message>
    <message>
        <source>Szwecja</source>
        <translation>Швеція</translation>
    </message>
    <message>
        <source>Słowenia</source>
        <translation>Словенія</translation>
    </message>
    <message>
        <source>Słowacja</source>
        <translation>Словаччина</translation>
    </message>
    <message>
        <source>Anglia</source>
        <translation>Англія</translation>
    </message>
    <message>
        <source>Brak listy</source>
        <translation>Немає списку</translation>
    </message>
    <message>
        <source>Załadowana</source>
        <translation>Завантажено</translation>
    </message>
    <message>
        <source>Niezaładowana</source>
        <translation>Не завантажено</translation>
    </message>
    <message>
        <source>Nieznany</source>
        <translation>Невідомий</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Статус</translation>
    </message>
    <message>
        <source>Ostatnio pobrana</source>
        <translation>Останнє завантаження</translation>
    </message>
    <message>
        <source>Adres listy</source>
        <translation>Адреса списку</translation>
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
        <translation>Назва: </translation>
    </message>
    <message>
        <source>Numer seryjny: </source>
        <translation>Серійний номер: </translation>
    </message>
</context>
<context>
    <name>UpdateWidget</name>
    <message>
        <source>Aktualizacja nie została sprawdzona, ponieważ nie skonfigurowano adresu serwera</source>
        <translation>Оновлення не перевірено, оскільки не налаштовано адресу сервера</translation>
    </message>
    <message>
        <source>Informacje o programie</source>
        <translation>Про програму</translation>
    </message>
    <message>
        <source>wersja </source>
        <translation>версія </translation>
    </message>
    <message>
        <source>kompilacja </source>
        <translation>збірка </translation>
    </message>
    <message>
        <source>Quenzel </source>
        <translation>Quenzel </translation>
    </message>
    <message>
        <source>Automatycznie sprawdzaj podczas uruchamiania programu</source>
        <translation>Автоматично перевіряти під час запуску програми</translation>
    </message>
    <message>
        <source>Sprawdź aktualizacje</source>
        <translation>Перевірити оновлення</translation>
    </message>
</context>
<context>
    <name>UserSelectDetachedFilesDialog</name>
    <message>
        <source>Wskaż położenie dokumentów</source>
        <translation>Вкажіть розташування документів</translation>
    </message>
    <message>
        <source>Nie wszystkie dokumenty odłączone zostały odnalezione. Wskaż położenie dokumentów umieszczonych na poniższej liście.</source>
        <translation>Не всі відокремлені документи знайдено. Вкажіть розташування документів, наведених у списку нижче.</translation>
    </message>
    <message>
        <source>Dokument</source>
        <translation>Документ</translation>
    </message>
    <message>
        <source>Położenie dokumentu</source>
        <translation>Розташування документа</translation>
    </message>
    <message>
        <source>Nie znaleziono...</source>
        <translation>Не знайдено...</translation>
    </message>
</context>
<context>
    <name>UserSelectDetachedFilesTreeWidget</name>
    <message>
        <source>Wybierz plik</source>
        <translation>Виберіть файл</translation>
    </message>
    <message>
        <source>Wskaż dokument</source>
        <translation>Вкажіть документ</translation>
    </message>
</context>
<context>
    <name>VerifyResultWizardPage</name>
    <message>
        <source>Uwaga!!!</source>
        <translation>Увага!!!</translation>
    </message>
    <message>
        <source>Co najmniej jeden z weryfikowanych podpisów nie został oznakowany czasem. Podpisy oznaczone jako poprawnie zweryfikowane mają wartość dowodową, o ile potrafimy udowodnić, że zostały złożone przed określonym czasem.</source>
        <translation>Щонайменше один із перевірених підписів не має позначки часу. Підписи, позначені як успішно перевірені, мають доказову силу, якщо можна довести, що їх було створено до певного моменту часу.</translation>
    </message>
    <message>
        <source>Składanie kontrasygnaty :</source>
        <translation>Створення контрасигнації :</translation>
    </message>
</context>
<context>
    <name>VerifySignatureWizard</name>
    <message>
        <source>Lista plików</source>
        <translation>Список файлів</translation>
    </message>
    <message>
        <source>Weryfikacja zakończona</source>
        <translation>Перевірку завершено</translation>
    </message>
    <message>
        <source>Odszyfruj i zweryfikuj</source>
        <translation>Розшифрувати й перевірити</translation>
    </message>
    <message>
        <source>Weryfikacja podpisu</source>
        <translation>Перевірка підпису</translation>
    </message>
    <message>
        <source>Utwórz postać LONG</source>
        <translation>Створити форму LONG</translation>
    </message>
    <message>
        <source>Utwórz postać archiwalną</source>
        <translation>Створити архівну форму</translation>
    </message>
    <message>
        <source>Dodawanie postaci archiwalnej</source>
        <translation>Додавання архівної форми</translation>
    </message>
    <message>
        <source>Przekształcanie do postaci LONG</source>
        <translation>Перетворення у форму LONG</translation>
    </message>
    <message>
        <source>Lista plików z podpisami</source>
        <translation>Список файлів із підписами</translation>
    </message>
    <message>
        <source>Zakończono dodawanie postaci archiwalnej</source>
        <translation>Додавання архівної форми завершено</translation>
    </message>
    <message>
        <source>Zakończono konwertowanie do postaci LONG</source>
        <translation>Перетворення у форму LONG завершено</translation>
    </message>
</context>
<context>
    <name>XmlDocumentTypeComboBox</name>
    <message>
        <source>Dodaj nowy ...</source>
        <translation>Додати новий ...</translation>
    </message>
</context>
</TS>
