<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uk" sourcelanguage="pl">
<context>
    <name>CloudActivationWidget</name>
    <message>
        <source>Certyfikat kLoma został aktywowany, ale wystąpił błąd podczas rejestracji certyfikatu w systemie.</source>
        <translation>Сертифікат kLoma активовано, але під час реєстрації сертифіката в системі сталася помилка.</translation>
    </message>
    <message>
        <source>Certyfikat zVera został aktywowany, ale wystąpił błąd podczas rejestracji certyfikatu w systemie.</source>
        <translation>Сертифікат zVera активовано, але під час реєстрації сертифіката в системі сталася помилка.</translation>
    </message>
</context>
<context>
    <name>CloudActivationWidgetClass</name>
    <message>
        <source>Dalmoro - Aktywacja nowego urządzenia</source>
        <translation>Dalmoro - Активація нового пристрою</translation>
    </message>
    <message>
        <source>Aktywacja nowego urządzenia</source>
        <translation>Активація нового пристрою</translation>
    </message>
    <message>
        <source>Wprowadź dane konfiguracyjne, aby aktywować podpis/pieczęć.</source>
        <translation>Введіть дані конфігурації, щоб активувати підпис/печатку.</translation>
    </message>
    <message>
        <source>Do odczytania danych niezbędnych do aktywacji nowego urządzenia wymagany jest dostęp do aplikacji mobilnej zVera lub kLoma.</source>
        <translation>Для зчитування даних, необхідних для активації нового пристрою, потрібен доступ до мобільного застосунку zVera або kLoma.</translation>
    </message>
    <message>
        <source>Przyjazna nazwa komputera </source>
        <translation>Зрозуміла назва комп&apos;ютера </translation>
    </message>
    <message>
        <source>np. Laptop-Jan-Kowalski</source>
        <translation>напр. Laptop-Ivan-Petrenko</translation>
    </message>
    <message>
        <source>Nazwa identyfikująca to urządzenie na liście aktywnych urządzeń</source>
        <translation>Назва, що ідентифікує цей пристрій у списку активних пристроїв</translation>
    </message>
    <message>
        <source>Identyfikator klucza zVera/kLoma </source>
        <translation>Ідентифікатор ключа zVera/kLoma </translation>
    </message>
    <message>
        <source>np. 78A3F2D1...</source>
        <translation>напр. 78A3F2D1...</translation>
    </message>
    <message>
        <source>Unikalny identyfikator klucza przypisany do certyfikatu (odczytany z aplikacji mobilnej)</source>
        <translation>Унікальний ідентифікатор ключа, призначений сертифікату (прочитаний із мобільного застосунку)</translation>
    </message>
    <message>
        <source>Opis</source>
        <translation>Опис</translation>
    </message>
    <message>
        <source>np. Komputer służbowy - dział IT</source>
        <translation>напр. Службовий комп&apos;ютер - ІТ-відділ</translation>
    </message>
    <message>
        <source>Opcjonalny opis urządzenia</source>
        <translation>Необов&apos;язковий опис пристрою</translation>
    </message>
    <message>
        <source>Aktywuj</source>
        <translation>Активувати</translation>
    </message>
</context>
<context>
    <name>CloudConfigurationDialog</name>
    <message>
        <source>Wersja %1 © %2</source>
        <translation>Версія %1 © %2</translation>
    </message>
    <message>
        <source>Proszę wskazać plik z konfiguracją</source>
        <translation>Вкажіть файл конфігурації</translation>
    </message>
    <message>
        <source>Wybierz plik z konfiguracją</source>
        <translation>Виберіть файл конфігурації</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas konfiguracji. Nie można ustawić ścieżki do pliku z konfiguracją</source>
        <translation>Під час налаштування сталася помилка. Неможливо встановити шлях до файлу конфігурації</translation>
    </message>
    <message>
        <source>Wystąpił błąd odczytu konfiguracji!!! </source>
        <translation>Помилка читання конфігурації!!! </translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas uruchamiania Orvalis Odnowienie certyfikatu!!!</source>
        <translation>Під час запуску Orvalis Оновлення сертифіката сталася помилка!!!</translation>
    </message>
    <message>
        <source>Nie można odczytać wybranego pliku z konfiguracją %1: %2</source>
        <translation>Не вдається прочитати вибраний файл конфігурації %1: %2</translation>
    </message>
</context>
<context>
    <name>CloudConfigurationDialogClass</name>
    <message>
        <source>Dalmoro - Konfiguracja podpisu kwalifikowanego</source>
        <translation>Dalmoro - Налаштування кваліфікованого підпису</translation>
    </message>
    <message>
        <source>Aktywacja podpisu / pieczęci zdalnej</source>
        <translation>Активація віддаленого підпису / печатки</translation>
    </message>
    <message>
        <source>Skonfiguruj i aktywuj nośnik zdalny dla wybranego certyfikatu.</source>
        <translation>Налаштуйте й активуйте віддалений носій для вибраного сертифіката.</translation>
    </message>
    <message>
        <source>Instalacja certyfikatu</source>
        <translation>Встановлення сертифіката</translation>
    </message>
    <message>
        <source>Zainstaluj certyfikat kwalifikowany na zdalnym nośniku.</source>
        <translation>Встановіть кваліфікований сертифікат на віддалений носій.</translation>
    </message>
    <message>
        <source>Usuwanie konfiguracji</source>
        <translation>Видалення конфігурації</translation>
    </message>
    <message>
        <source>Usuń istniejącą konfigurację nośnika i danych podpisujących.</source>
        <translation>Видаліть наявну конфігурацію носія та даних підписувача.</translation>
    </message>
    <message>
        <source>Odnowienie certyfikatu</source>
        <translation>Оновлення сертифіката</translation>
    </message>
    <message>
        <source>Przedłuż ważność certyfikatu kwalifikowanego osoby fizycznej przed jego wygaśnięciem.</source>
        <translation>Продовжте строк дії кваліфікованого сертифіката фізичної особи до його закінчення.</translation>
    </message>
    <message>
        <source> Cofnij</source>
        <translation> Назад</translation>
    </message>
</context>
<context>
    <name>CloudManager</name>
    <message>
        <source>Brak adresu URL usługi aktywacji w pliku </source>
        <translation>Немає URL-адреси служби активації у файлі </translation>
    </message>
    <message>
        <source>Adres usługi aktywacji </source>
        <translation>Адреса служби активації </translation>
    </message>
    <message>
        <source>Brak adresu URL usługi kluczy w pliku </source>
        <translation>Немає URL-адреси служби ключів у файлі </translation>
    </message>
    <message>
        <source>Adres usługi kluczy </source>
        <translation>Адреса служби ключів </translation>
    </message>
    <message>
        <source>Nie można utworzyć profilu połączenia TLS</source>
        <translation>Не вдалося створити профіль TLS-з&apos;єднання</translation>
    </message>
    <message>
        <source>Profil połączenia TLS</source>
        <translation>Профіль TLS-з&apos;єднання</translation>
    </message>
    <message>
        <source>Certyfikat główny TLS </source>
        <translation>Кореневий сертифікат TLS </translation>
    </message>
    <message>
        <source>Certyfikat pośredni TLS </source>
        <translation>Проміжний сертифікат TLS </translation>
    </message>
</context>
<context>
    <name>DeleteCloudTokenMainWindow</name>
    <message>
        <source>Nośnik klucza</source>
        <translation>Носій ключа</translation>
    </message>
    <message>
        <source>PKCS#11</source>
        <translation>PKCS#11</translation>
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
        <source>Nazwa:</source>
        <translation>Назва:</translation>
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
        <source>Czytnik</source>
        <translation>Зчитувач</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>toolBar</translation>
    </message>
    <message>
        <source>Brak karty</source>
        <translation>Немає картки</translation>
    </message>
    <message>
        <source>Brak czytnika</source>
        <translation>Немає зчитувача</translation>
    </message>
    <message>
        <source>widok pkcs#11</source>
        <translation>вигляд PKCS#11</translation>
    </message>
    <message>
        <source>Czy na pewno chcesz usunąć wybrany token?</source>
        <translation>Ви дійсно бажаєте видалити вибраний токен?</translation>
    </message>
    <message>
        <source>Wystąpił błąd odczytu konfiguracji!!! </source>
        <translation>Помилка читання конфігурації!!! </translation>
    </message>
    <message>
        <source>Nie znaleziono wybranego tokenu w pliku z konfiguracją. Plik nie został zmieniony.</source>
        <translation>Вибраний токен не знайдено у файлі конфігурації. Файл не змінено.</translation>
    </message>
    <message>
        <source>Błąd podczas pobierania ID certyfikatu.</source>
        <translation>Помилка під час отримання ID сертифіката.</translation>
    </message>
    <message>
        <source>Wybrany token zawiera certyfikat, który jest ustawiony jako domyślny.</source>
        <translation>Вибраний токен містить сертифікат, установлений як сертифікат за замовчуванням.</translation>
    </message>
    <message>
        <source>Spowoduje to zresetowanie ustawień domyślnego certyfikatu.</source>
        <translation>Це призведе до скидання налаштувань сертифіката за замовчуванням.</translation>
    </message>
    <message>
        <source>Błąd podczas resetowania domyślnego certyfikatu.</source>
        <translation>Помилка під час скидання сертифіката за замовчуванням.</translation>
    </message>
    <message>
        <source>Nie można zapisać pliku z konfiguracją: </source>
        <translation>Неможливо зберегти файл конфігурації: </translation>
    </message>
    <message>
        <source>Certyfikat został usunięty oraz zresetowano ustawienia domyślnego certyfikatu. Proszę ponownie uruchomić program Orvalis Signature, aby zmiany zostały zastosowane.</source>
        <translation>Сертифікат видалено, а налаштування сертифіката за замовчуванням скинуто. Перезапустіть програму Orvalis Signature, щоб зміни набули чинності.</translation>
    </message>
    <message>
        <source>Certyfikat został usunięty.</source>
        <translation>Сертифікат видалено.</translation>
    </message>
</context>
<context>
    <name>DeleteCloudTokenToolBar</name>
    <message>
        <source>Odśwież widok</source>
        <translation>Оновити вигляд</translation>
    </message>
    <message>
        <source>Skasuj token</source>
        <translation>Видалити токен</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Wymagany jest identyfikator klucza!!!</source>
        <translation>Потрібно вказати ідентифікатор ключа!!!</translation>
    </message>
    <message>
        <source>Nie znaleziono nowszego certyfikatu niż jest w konfiguracji!!! </source>
        <translation>Не знайдено сертифіката, новішого за наявний у конфігурації!!! </translation>
    </message>
    <message>
        <source>Nie udało się zapisać certyfikatu w systemie</source>
        <translation>Не вдалося зберегти сертифікат у системі</translation>
    </message>
    <message>
        <source>Certyfikat został zainstalowany!</source>
        <translation>Сертифікат встановлено!</translation>
    </message>
    <message>
        <source>Proszę czekać</source>
        <translation>Зачекайте</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Wystąpił błąd: </source>
        <translation>Сталася помилка: </translation>
    </message>
    <message>
        <source>Trwa zapisywanie certyfikatu w sytemie</source>
        <translation>Триває збереження сертифіката в системі</translation>
    </message>
    <message>
        <source>Orvalis Konfiguracja zVera / kLoma</source>
        <translation>Orvalis Налаштування zVera / kLoma</translation>
    </message>
    <message>
        <source>Trwa pobieranie certyfikatu...</source>
        <translation>Триває завантаження сертифіката...</translation>
    </message>
    <message>
        <source>Wymagana jest przyjazna nazwa komputera.</source>
        <translation>Потрібно вказати зрозумілу назву комп&apos;ютера.</translation>
    </message>
    <message>
        <source>Podany klucz został już wcześniej aktywowany na tym urządzeniu!!! </source>
        <translation>Вказаний ключ уже було активовано на цьому пристрої раніше!!! </translation>
    </message>
    <message>
        <source>Procedura aktywacji zakończyła się sukcesem.</source>
        <translation>Процедуру активації успішно завершено.</translation>
    </message>
    <message>
        <source>Konfiguracja nie powiodła się!</source>
        <translation>Помилка конфігурації!</translation>
    </message>
    <message>
        <source>Wystąpił problem z inicjowaniem połączenia z serwerem</source>
        <translation>Виникла проблема з ініціалізацією з&apos;єднання із сервером</translation>
    </message>
    <message>
        <source>Transakcja została odrzucona!</source>
        <translation>Транзакцію відхилено!</translation>
    </message>
    <message>
        <source>Upłynął limit czasu oczekiwania na odpowiedź!</source>
        <translation>Минув час очікування відповіді!</translation>
    </message>
    <message>
        <source>Błędny certyfikat TLS: </source>
        <translation>Неправильний сертифікат TLS: </translation>
    </message>
    <message>
        <source>Wystąpił błąd odczytu certyfikatu!</source>
        <translation>Помилка читання сертифіката!</translation>
    </message>
    <message>
        <source>Błąd podczas uzgadniania połączenia TLS:</source>
        <translation>Помилка під час узгодження з&apos;єднання TLS:</translation>
    </message>
    <message>
        <source>Błąd operacji sieciowych.</source>
        <translation>Помилка мережевих операцій.</translation>
    </message>
    <message>
        <source>Serwer zamknął połączenie.</source>
        <translation>Сервер закрив з&apos;єднання.</translation>
    </message>
    <message>
        <source>Błąd funkcji </source>
        <translation>Помилка функції </translation>
    </message>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję </source>
        <translation>Щоб запустити програму, закрийте інший її екземпляр </translation>
    </message>
    <message>
        <source>Certyfikat : </source>
        <translation>Сертифікат : </translation>
    </message>
    <message>
        <source>Wystąpił błąd w komunikacji z Microsoft CSP </source>
        <translation>Помилка обміну даними з Microsoft CSP </translation>
    </message>
    <message>
        <source>Konto o danym identyfikatorze klucza nie zostało znalezione!</source>
        <translation>Обліковий запис із цим ідентифікатором ключа не знайдено!</translation>
    </message>
    <message>
        <source>Nie znaleziono urządzenia!</source>
        <translation>Пристрій не знайдено!</translation>
    </message>
    <message>
        <source>Nie znaleziono certyfikatu dla konta!</source>
        <translation>Не знайдено сертифіката для облікового запису!</translation>
    </message>
    <message>
        <source>Nie znaleziono ważnego certyfikatu!</source>
        <translation>Не знайдено чинного сертифіката!</translation>
    </message>
    <message>
        <source>Żądanie wygenerowania identyfikatora dla urządzenia zostało już potwierdzone!</source>
        <translation>Запит на генерування ідентифікатора для пристрою вже підтверджено!</translation>
    </message>
    <message>
        <source>Status konta nie pozwala na wykonanie operacji!</source>
        <translation>Статус облікового запису не дозволяє виконати операцію!</translation>
    </message>
    <message>
        <source>Status identyfikatora urządzenia nie pozwala na wykonanie operacji!</source>
        <translation>Статус ідентифікатора пристрою не дозволяє виконати операцію!</translation>
    </message>
    <message>
        <source>Konto jest obecnie zablokowane, proszę spróbować później!</source>
        <translation>Обліковий запис наразі заблоковано, спробуйте пізніше!</translation>
    </message>
    <message>
        <source>Błąd sprawdzania certyfikatu w systemie.</source>
        <translation>Помилка перевірки сертифіката в системі.</translation>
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
        <source>plik jest za duży</source>
        <translation>файл завеликий</translation>
    </message>
    <message>
        <source>plik nie istnieje</source>
        <translation>файл не існує</translation>
    </message>
    <message>
        <source>to nie jest zwykły plik, lecz potok, urządzenie lub folder</source>
        <translation>це не звичайний файл, а канал, пристрій або папка</translation>
    </message>
    <message>
        <source>brak prawa do odczytu pliku</source>
        <translation>немає права на читання файлу</translation>
    </message>
</context>
<context>
    <name>ZVeraInstallCertWidget</name>
    <message>
        <source>Proszę czekać. Trwa pobieranie certyfikatu.</source>
        <translation>Зачекайте. Триває завантаження сертифіката.</translation>
    </message>
</context>
<context>
    <name>ZVeraInstallCertWidgetClass</name>
    <message>
        <source>Dalmoro - Instalacja odnowionego certyfikatu na innym komputerze</source>
        <translation>Dalmoro - Встановлення оновленого сертифіката на іншому комп&apos;ютері</translation>
    </message>
    <message>
        <source>Instalacja odnowionego certyfikatu na innym komputerze</source>
        <translation>Встановлення оновленого сертифіката на іншому комп&apos;ютері</translation>
    </message>
    <message>
        <source>Podaj identyfikator klucza, aby zainstalować certyfikat na tym urządzeniu.</source>
        <translation>Введіть ідентифікатор ключа, щоб встановити сертифікат на цьому пристрої.</translation>
    </message>
    <message>
        <source>Identyfikator klucza znajdziesz w potwierdzeniu odnowienia certyfikatu przesłanym na Twój adres e-mail.</source>
        <translation>Ідентифікатор ключа міститься в підтвердженні оновлення сертифіката, надісланому на вашу адресу електронної пошти.</translation>
    </message>
    <message>
        <source>Identyfikator klucza</source>
        <translation>Ідентифікатор ключа</translation>
    </message>
    <message>
        <source>np. 78A3F2D1...</source>
        <translation>напр. 78A3F2D1...</translation>
    </message>
    <message>
        <source>Unikalny identyfikator klucza przypisany do odnowionego certyfikatu</source>
        <translation>Унікальний ідентифікатор ключа, призначений оновленому сертифікату</translation>
    </message>
    <message>
        <source>Zainstaluj certyfikat</source>
        <translation>Встановити сертифікат</translation>
    </message>
</context>
</TS>
