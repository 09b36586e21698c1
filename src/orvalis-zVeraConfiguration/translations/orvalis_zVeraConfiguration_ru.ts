<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="pl">
<context>
    <name>CloudActivationWidget</name>
    <message>
        <source>Certyfikat kLoma został aktywowany, ale wystąpił błąd podczas rejestracji certyfikatu w systemie.</source>
        <translation>Сертификат kLoma активирован, но при регистрации сертификата в системе произошла ошибка.</translation>
    </message>
    <message>
        <source>Certyfikat zVera został aktywowany, ale wystąpił błąd podczas rejestracji certyfikatu w systemie.</source>
        <translation>Сертификат zVera активирован, но при регистрации сертификата в системе произошла ошибка.</translation>
    </message>
</context>
<context>
    <name>CloudActivationWidgetClass</name>
    <message>
        <source>Dalmoro - Aktywacja nowego urządzenia</source>
        <translation>Dalmoro - Активация нового устройства</translation>
    </message>
    <message>
        <source>Aktywacja nowego urządzenia</source>
        <translation>Активация нового устройства</translation>
    </message>
    <message>
        <source>Wprowadź dane konfiguracyjne, aby aktywować podpis/pieczęć.</source>
        <translation>Введите данные конфигурации, чтобы активировать подпись/печать.</translation>
    </message>
    <message>
        <source>Do odczytania danych niezbędnych do aktywacji nowego urządzenia wymagany jest dostęp do aplikacji mobilnej zVera lub kLoma.</source>
        <translation>Для чтения данных, необходимых для активации нового устройства, требуется доступ к мобильному приложению zVera или kLoma.</translation>
    </message>
    <message>
        <source>Przyjazna nazwa komputera </source>
        <translation>Понятное имя компьютера </translation>
    </message>
    <message>
        <source>np. Laptop-Jan-Kowalski</source>
        <translation>напр. Ноутбук-Иван-Иванов</translation>
    </message>
    <message>
        <source>Nazwa identyfikująca to urządzenie na liście aktywnych urządzeń</source>
        <translation>Имя, идентифицирующее это устройство в списке активных устройств</translation>
    </message>
    <message>
        <source>Identyfikator klucza zVera/kLoma </source>
        <translation>Идентификатор ключа zVera/kLoma </translation>
    </message>
    <message>
        <source>np. 78A3F2D1...</source>
        <translation>напр. 78A3F2D1...</translation>
    </message>
    <message>
        <source>Unikalny identyfikator klucza przypisany do certyfikatu (odczytany z aplikacji mobilnej)</source>
        <translation>Уникальный идентификатор ключа, присвоенный сертификату (считанный из мобильного приложения)</translation>
    </message>
    <message>
        <source>Opis</source>
        <translation>Описание</translation>
    </message>
    <message>
        <source>np. Komputer służbowy - dział IT</source>
        <translation>напр. Служебный компьютер — ИТ-отдел</translation>
    </message>
    <message>
        <source>Opcjonalny opis urządzenia</source>
        <translation>Необязательное описание устройства</translation>
    </message>
    <message>
        <source>Aktywuj</source>
        <translation>Активировать</translation>
    </message>
</context>
<context>
    <name>CloudConfigurationDialog</name>
    <message>
        <source>Wersja %1 © %2</source>
        <translation>Версия %1 © %2</translation>
    </message>
    <message>
        <source>Proszę wskazać plik z konfiguracją</source>
        <translation>Укажите файл конфигурации</translation>
    </message>
    <message>
        <source>Wybierz plik z konfiguracją</source>
        <translation>Выберите файл конфигурации</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas konfiguracji. Nie można ustawić ścieżki do pliku z konfiguracją</source>
        <translation>Произошла ошибка при настройке. Невозможно задать путь к файлу конфигурации</translation>
    </message>
    <message>
        <source>Wystąpił błąd odczytu konfiguracji!!! </source>
        <translation>Произошла ошибка чтения конфигурации!!! </translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas uruchamiania Orvalis Odnowienie certyfikatu!!!</source>
        <translation>Произошла ошибка при запуске Orvalis Обновление сертификата!!!</translation>
    </message>
    <message>
        <source>Nie można odczytać wybranego pliku z konfiguracją %1: %2</source>
        <translation>Не удаётся прочитать выбранный файл конфигурации %1: %2</translation>
    </message>
</context>
<context>
    <name>CloudConfigurationDialogClass</name>
    <message>
        <source>Dalmoro - Konfiguracja podpisu kwalifikowanego</source>
        <translation>Dalmoro - Настройка квалифицированной подписи</translation>
    </message>
    <message>
        <source>Aktywacja podpisu / pieczęci zdalnej</source>
        <translation>Активация удалённой подписи / печати</translation>
    </message>
    <message>
        <source>Skonfiguruj i aktywuj nośnik zdalny dla wybranego certyfikatu.</source>
        <translation>Настройте и активируйте удалённый носитель для выбранного сертификата.</translation>
    </message>
    <message>
        <source>Instalacja certyfikatu</source>
        <translation>Установка сертификата</translation>
    </message>
    <message>
        <source>Zainstaluj certyfikat kwalifikowany na zdalnym nośniku.</source>
        <translation>Установите квалифицированный сертификат на удалённый носитель.</translation>
    </message>
    <message>
        <source>Usuwanie konfiguracji</source>
        <translation>Удаление конфигурации</translation>
    </message>
    <message>
        <source>Usuń istniejącą konfigurację nośnika i danych podpisujących.</source>
        <translation>Удалите существующую конфигурацию носителя и данных подписания.</translation>
    </message>
    <message>
        <source>Odnowienie certyfikatu</source>
        <translation>Обновление сертификата</translation>
    </message>
    <message>
        <source>Przedłuż ważność certyfikatu kwalifikowanego osoby fizycznej przed jego wygaśnięciem.</source>
        <translation>Продлите срок действия квалифицированного сертификата физического лица до его истечения.</translation>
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
        <translation>Нет URL-адреса службы активации в файле </translation>
    </message>
    <message>
        <source>Adres usługi aktywacji </source>
        <translation>Адрес службы активации </translation>
    </message>
    <message>
        <source>Brak adresu URL usługi kluczy w pliku </source>
        <translation>Нет URL-адреса службы ключей в файле </translation>
    </message>
    <message>
        <source>Adres usługi kluczy </source>
        <translation>Адрес службы ключей </translation>
    </message>
    <message>
        <source>Nie można utworzyć profilu połączenia TLS</source>
        <translation>Не удалось создать профиль TLS-соединения</translation>
    </message>
    <message>
        <source>Profil połączenia TLS</source>
        <translation>Профиль TLS-соединения</translation>
    </message>
    <message>
        <source>Certyfikat główny TLS </source>
        <translation>Корневой сертификат TLS </translation>
    </message>
    <message>
        <source>Certyfikat pośredni TLS </source>
        <translation>Промежуточный сертификат TLS </translation>
    </message>
</context>
<context>
    <name>DeleteCloudTokenMainWindow</name>
    <message>
        <source>Nośnik klucza</source>
        <translation>Носитель ключа</translation>
    </message>
    <message>
        <source>PKCS#11</source>
        <translation>PKCS#11</translation>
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
        <source>Nazwa:</source>
        <translation>Имя:</translation>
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
        <source>Czytnik</source>
        <translation>Считыватель</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>toolBar</translation>
    </message>
    <message>
        <source>Brak karty</source>
        <translation>Нет карты</translation>
    </message>
    <message>
        <source>Brak czytnika</source>
        <translation>Нет считывателя</translation>
    </message>
    <message>
        <source>widok pkcs#11</source>
        <translation>вид PKCS#11</translation>
    </message>
    <message>
        <source>Czy na pewno chcesz usunąć wybrany token?</source>
        <translation>Вы действительно хотите удалить выбранный токен?</translation>
    </message>
    <message>
        <source>Wystąpił błąd odczytu konfiguracji!!! </source>
        <translation>Произошла ошибка чтения конфигурации!!! </translation>
    </message>
    <message>
        <source>Nie znaleziono wybranego tokenu w pliku z konfiguracją. Plik nie został zmieniony.</source>
        <translation>Выбранный токен не найден в файле конфигурации. Файл не был изменён.</translation>
    </message>
    <message>
        <source>Błąd podczas pobierania ID certyfikatu.</source>
        <translation>Ошибка при получении ID сертификата.</translation>
    </message>
    <message>
        <source>Wybrany token zawiera certyfikat, który jest ustawiony jako domyślny.</source>
        <translation>Выбранный токен содержит сертификат, установленный по умолчанию.</translation>
    </message>
    <message>
        <source>Spowoduje to zresetowanie ustawień domyślnego certyfikatu.</source>
        <translation>Это приведёт к сбросу настроек сертификата по умолчанию.</translation>
    </message>
    <message>
        <source>Błąd podczas resetowania domyślnego certyfikatu.</source>
        <translation>Ошибка при сбросе сертификата по умолчанию.</translation>
    </message>
    <message>
        <source>Nie można zapisać pliku z konfiguracją: </source>
        <translation>Невозможно сохранить файл конфигурации: </translation>
    </message>
    <message>
        <source>Certyfikat został usunięty oraz zresetowano ustawienia domyślnego certyfikatu. Proszę ponownie uruchomić program Orvalis Signature, aby zmiany zostały zastosowane.</source>
        <translation>Сертификат удалён, настройки сертификата по умолчанию сброшены. Перезапустите программу Orvalis Signature, чтобы изменения вступили в силу.</translation>
    </message>
    <message>
        <source>Certyfikat został usunięty.</source>
        <translation>Сертификат удалён.</translation>
    </message>
</context>
<context>
    <name>DeleteCloudTokenToolBar</name>
    <message>
        <source>Odśwież widok</source>
        <translation>Обновить вид</translation>
    </message>
    <message>
        <source>Skasuj token</source>
        <translation>Удалить токен</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Wymagany jest identyfikator klucza!!!</source>
        <translation>Требуется идентификатор ключа!!!</translation>
    </message>
    <message>
        <source>Nie znaleziono nowszego certyfikatu niż jest w konfiguracji!!! </source>
        <translation>Не найден сертификат новее, чем в конфигурации!!! </translation>
    </message>
    <message>
        <source>Nie udało się zapisać certyfikatu w systemie</source>
        <translation>Не удалось сохранить сертификат в системе</translation>
    </message>
    <message>
        <source>Certyfikat został zainstalowany!</source>
        <translation>Сертификат установлен!</translation>
    </message>
    <message>
        <source>Proszę czekać</source>
        <translation>Пожалуйста, подождите</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Wystąpił błąd: </source>
        <translation>Произошла ошибка: </translation>
    </message>
    <message>
        <source>Trwa zapisywanie certyfikatu w sytemie</source>
        <translation>Выполняется сохранение сертификата в системе</translation>
    </message>
    <message>
        <source>Orvalis Konfiguracja zVera / kLoma</source>
        <translation>Orvalis Настройка zVera / kLoma</translation>
    </message>
    <message>
        <source>Trwa pobieranie certyfikatu...</source>
        <translation>Выполняется загрузка сертификата...</translation>
    </message>
    <message>
        <source>Wymagana jest przyjazna nazwa komputera.</source>
        <translation>Требуется понятное имя компьютера.</translation>
    </message>
    <message>
        <source>Podany klucz został już wcześniej aktywowany na tym urządzeniu!!! </source>
        <translation>Указанный ключ уже был ранее активирован на этом устройстве!!! </translation>
    </message>
    <message>
        <source>Procedura aktywacji zakończyła się sukcesem.</source>
        <translation>Процедура активации успешно завершена.</translation>
    </message>
    <message>
        <source>Konfiguracja nie powiodła się!</source>
        <translation>Настройка не удалась!</translation>
    </message>
    <message>
        <source>Wystąpił problem z inicjowaniem połączenia z serwerem</source>
        <translation>Возникла проблема при инициализации соединения с сервером</translation>
    </message>
    <message>
        <source>Transakcja została odrzucona!</source>
        <translation>Транзакция отклонена!</translation>
    </message>
    <message>
        <source>Upłynął limit czasu oczekiwania na odpowiedź!</source>
        <translation>Истекло время ожидания ответа!</translation>
    </message>
    <message>
        <source>Błędny certyfikat TLS: </source>
        <translation>Неверный сертификат TLS: </translation>
    </message>
    <message>
        <source>Wystąpił błąd odczytu certyfikatu!</source>
        <translation>Произошла ошибка чтения сертификата!</translation>
    </message>
    <message>
        <source>Błąd podczas uzgadniania połączenia TLS:</source>
        <translation>Ошибка при согласовании соединения TLS:</translation>
    </message>
    <message>
        <source>Błąd operacji sieciowych.</source>
        <translation>Ошибка сетевых операций.</translation>
    </message>
    <message>
        <source>Serwer zamknął połączenie.</source>
        <translation>Сервер закрыл соединение.</translation>
    </message>
    <message>
        <source>Błąd funkcji </source>
        <translation>Ошибка функции </translation>
    </message>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję </source>
        <translation>Чтобы запустить программу, необходимо закрыть второй экземпляр </translation>
    </message>
    <message>
        <source>Certyfikat : </source>
        <translation>Сертификат : </translation>
    </message>
    <message>
        <source>Wystąpił błąd w komunikacji z Microsoft CSP </source>
        <translation>Произошла ошибка при обмене данными с Microsoft CSP </translation>
    </message>
    <message>
        <source>Konto o danym identyfikatorze klucza nie zostało znalezione!</source>
        <translation>Учётная запись с указанным идентификатором ключа не найдена!</translation>
    </message>
    <message>
        <source>Nie znaleziono urządzenia!</source>
        <translation>Устройство не найдено!</translation>
    </message>
    <message>
        <source>Nie znaleziono certyfikatu dla konta!</source>
        <translation>Не найден сертификат для учётной записи!</translation>
    </message>
    <message>
        <source>Nie znaleziono ważnego certyfikatu!</source>
        <translation>Действительный сертификат не найден!</translation>
    </message>
    <message>
        <source>Żądanie wygenerowania identyfikatora dla urządzenia zostało już potwierdzone!</source>
        <translation>Запрос на генерацию идентификатора для устройства уже подтверждён!</translation>
    </message>
    <message>
        <source>Status konta nie pozwala na wykonanie operacji!</source>
        <translation>Статус учётной записи не позволяет выполнить операцию!</translation>
    </message>
    <message>
        <source>Status identyfikatora urządzenia nie pozwala na wykonanie operacji!</source>
        <translation>Статус идентификатора устройства не позволяет выполнить операцию!</translation>
    </message>
    <message>
        <source>Konto jest obecnie zablokowane, proszę spróbować później!</source>
        <translation>Учётная запись в настоящее время заблокирована, повторите попытку позже!</translation>
    </message>
    <message>
        <source>Błąd sprawdzania certyfikatu w systemie.</source>
        <translation>Ошибка проверки сертификата в системе.</translation>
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
        <source>plik jest za duży</source>
        <translation>файл слишком большой</translation>
    </message>
    <message>
        <source>plik nie istnieje</source>
        <translation>файл не существует</translation>
    </message>
    <message>
        <source>to nie jest zwykły plik, lecz potok, urządzenie lub folder</source>
        <translation>это не обычный файл, а канал, устройство или папка</translation>
    </message>
    <message>
        <source>brak prawa do odczytu pliku</source>
        <translation>нет права на чтение файла</translation>
    </message>
</context>
<context>
    <name>ZVeraInstallCertWidget</name>
    <message>
        <source>Proszę czekać. Trwa pobieranie certyfikatu.</source>
        <translation>Пожалуйста, подождите. Выполняется загрузка сертификата.</translation>
    </message>
</context>
<context>
    <name>ZVeraInstallCertWidgetClass</name>
    <message>
        <source>Dalmoro - Instalacja odnowionego certyfikatu na innym komputerze</source>
        <translation>Dalmoro - Установка обновлённого сертификата на другом компьютере</translation>
    </message>
    <message>
        <source>Instalacja odnowionego certyfikatu na innym komputerze</source>
        <translation>Установка обновлённого сертификата на другом компьютере</translation>
    </message>
    <message>
        <source>Podaj identyfikator klucza, aby zainstalować certyfikat na tym urządzeniu.</source>
        <translation>Введите идентификатор ключа, чтобы установить сертификат на этом устройстве.</translation>
    </message>
    <message>
        <source>Identyfikator klucza znajdziesz w potwierdzeniu odnowienia certyfikatu przesłanym na Twój adres e-mail.</source>
        <translation>Идентификатор ключа указан в подтверждении обновления сертификата, отправленном на ваш адрес электронной почты.</translation>
    </message>
    <message>
        <source>Identyfikator klucza</source>
        <translation>Идентификатор ключа</translation>
    </message>
    <message>
        <source>np. 78A3F2D1...</source>
        <translation>напр. 78A3F2D1...</translation>
    </message>
    <message>
        <source>Unikalny identyfikator klucza przypisany do odnowionego certyfikatu</source>
        <translation>Уникальный идентификатор ключа, присвоенный обновлённому сертификату</translation>
    </message>
    <message>
        <source>Zainstaluj certyfikat</source>
        <translation>Установить сертификат</translation>
    </message>
</context>
</TS>
