<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pl">
<context>
    <name>CloudActivationWidget</name>
    <message>
        <source>Certyfikat kLoma został aktywowany, ale wystąpił błąd podczas rejestracji certyfikatu w systemie.</source>
        <translation>The kLoma certificate has been activated, but an error occurred while registering the certificate in the system.</translation>
    </message>
    <message>
        <source>Certyfikat zVera został aktywowany, ale wystąpił błąd podczas rejestracji certyfikatu w systemie.</source>
        <translation>The zVera certificate has been activated, but an error occurred while registering the certificate in the system.</translation>
    </message>
</context>
<context>
    <name>CloudActivationWidgetClass</name>
    <message>
        <source>Dalmoro - Aktywacja nowego urządzenia</source>
        <translation>Dalmoro - New device activation</translation>
    </message>
    <message>
        <source>Aktywacja nowego urządzenia</source>
        <translation>New device activation</translation>
    </message>
    <message>
        <source>Wprowadź dane konfiguracyjne, aby aktywować podpis/pieczęć.</source>
        <translation>Enter the configuration data to activate the signature/seal.</translation>
    </message>
    <message>
        <source>Do odczytania danych niezbędnych do aktywacji nowego urządzenia wymagany jest dostęp do aplikacji mobilnej zVera lub kLoma.</source>
        <translation>Reading the data required to activate a new device requires access to the zVera or kLoma mobile app.</translation>
    </message>
    <message>
        <source>Przyjazna nazwa komputera </source>
        <translation>Friendly computer name </translation>
    </message>
    <message>
        <source>np. Laptop-Jan-Kowalski</source>
        <translation>e.g. Laptop-John-Smith</translation>
    </message>
    <message>
        <source>Nazwa identyfikująca to urządzenie na liście aktywnych urządzeń</source>
        <translation>Name identifying this device in the list of active devices</translation>
    </message>
    <message>
        <source>Identyfikator klucza zVera/kLoma </source>
        <translation>zVera/kLoma key identifier </translation>
    </message>
    <message>
        <source>np. 78A3F2D1...</source>
        <translation>e.g. 78A3F2D1...</translation>
    </message>
    <message>
        <source>Unikalny identyfikator klucza przypisany do certyfikatu (odczytany z aplikacji mobilnej)</source>
        <translation>Unique key identifier assigned to the certificate (read from the mobile app)</translation>
    </message>
    <message>
        <source>Opis</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>np. Komputer służbowy - dział IT</source>
        <translation>e.g. Work computer - IT department</translation>
    </message>
    <message>
        <source>Opcjonalny opis urządzenia</source>
        <translation>Optional device description</translation>
    </message>
    <message>
        <source>Aktywuj</source>
        <translation>Activate</translation>
    </message>
</context>
<context>
    <name>CloudConfigurationDialog</name>
    <message>
        <source>Wersja %1 © %2</source>
        <translation>Version %1 © %2</translation>
    </message>
    <message>
        <source>Proszę wskazać plik z konfiguracją</source>
        <translation>Please select the configuration file</translation>
    </message>
    <message>
        <source>Wybierz plik z konfiguracją</source>
        <translation>Select the configuration file</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas konfiguracji. Nie można ustawić ścieżki do pliku z konfiguracją</source>
        <translation>An error occurred during configuration. Unable to set the path to the configuration file</translation>
    </message>
    <message>
        <source>Wystąpił błąd odczytu konfiguracji!!! </source>
        <translation>An error occurred while reading the configuration!!! </translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas uruchamiania Orvalis Odnowienie certyfikatu!!!</source>
        <translation>An error occurred while starting Orvalis Certificate Renewal!!!</translation>
    </message>
    <message>
        <source>Nie można odczytać wybranego pliku z konfiguracją %1: %2</source>
        <translation>The chosen configuration file %1 cannot be read: %2</translation>
    </message>
</context>
<context>
    <name>CloudConfigurationDialogClass</name>
    <message>
        <source>Dalmoro - Konfiguracja podpisu kwalifikowanego</source>
        <translation>Dalmoro - Qualified signature configuration</translation>
    </message>
    <message>
        <source>Aktywacja podpisu / pieczęci zdalnej</source>
        <translation>Remote signature / seal activation</translation>
    </message>
    <message>
        <source>Skonfiguruj i aktywuj nośnik zdalny dla wybranego certyfikatu.</source>
        <translation>Configure and activate a remote key medium for the selected certificate.</translation>
    </message>
    <message>
        <source>Instalacja certyfikatu</source>
        <translation>Certificate installation</translation>
    </message>
    <message>
        <source>Zainstaluj certyfikat kwalifikowany na zdalnym nośniku.</source>
        <translation>Install a qualified certificate on a remote key medium.</translation>
    </message>
    <message>
        <source>Usuwanie konfiguracji</source>
        <translation>Removing configuration</translation>
    </message>
    <message>
        <source>Usuń istniejącą konfigurację nośnika i danych podpisujących.</source>
        <translation>Remove the existing key medium and signing data configuration.</translation>
    </message>
    <message>
        <source>Odnowienie certyfikatu</source>
        <translation>Certificate renewal</translation>
    </message>
    <message>
        <source>Przedłuż ważność certyfikatu kwalifikowanego osoby fizycznej przed jego wygaśnięciem.</source>
        <translation>Extend the validity of a natural person&apos;s qualified certificate before it expires.</translation>
    </message>
    <message>
        <source> Cofnij</source>
        <translation> Back</translation>
    </message>
</context>
<context>
    <name>CloudManager</name>
    <message>
        <source>Brak adresu URL usługi aktywacji w pliku </source>
        <translation>No URL of the activation service in the file </translation>
    </message>
    <message>
        <source>Adres usługi aktywacji </source>
        <translation>Activation service address </translation>
    </message>
    <message>
        <source>Brak adresu URL usługi kluczy w pliku </source>
        <translation>No URL of the key service in the file </translation>
    </message>
    <message>
        <source>Adres usługi kluczy </source>
        <translation>Key service address </translation>
    </message>
    <message>
        <source>Nie można utworzyć profilu połączenia TLS</source>
        <translation>The TLS connection profile cannot be created</translation>
    </message>
    <message>
        <source>Profil połączenia TLS</source>
        <translation>TLS connection profile</translation>
    </message>
    <message>
        <source>Certyfikat główny TLS </source>
        <translation>TLS root certificate </translation>
    </message>
    <message>
        <source>Certyfikat pośredni TLS </source>
        <translation>TLS intermediate certificate </translation>
    </message>
</context>
<context>
    <name>DeleteCloudTokenMainWindow</name>
    <message>
        <source>Nośnik klucza</source>
        <translation>Key medium</translation>
    </message>
    <message>
        <source>PKCS#11</source>
        <translation>PKCS#11</translation>
    </message>
    <message>
        <source>Certyfikat</source>
        <translation>Certificate</translation>
    </message>
    <message>
        <source>Certyfikat jest zarejestrowany w systemie.</source>
        <translation>The certificate is registered in the system.</translation>
    </message>
    <message>
        <source>Token</source>
        <translation>Token</translation>
    </message>
    <message>
        <source>Nazwa:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Producent:</source>
        <translation>Manufacturer:</translation>
    </message>
    <message>
        <source>Model:</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>Czytnik</source>
        <translation>Reader</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>toolBar</translation>
    </message>
    <message>
        <source>Brak karty</source>
        <translation>No card</translation>
    </message>
    <message>
        <source>Brak czytnika</source>
        <translation>No reader</translation>
    </message>
    <message>
        <source>widok pkcs#11</source>
        <translation>PKCS#11 view</translation>
    </message>
    <message>
        <source>Czy na pewno chcesz usunąć wybrany token?</source>
        <translation>Are you sure you want to delete the selected token?</translation>
    </message>
    <message>
        <source>Wystąpił błąd odczytu konfiguracji!!! </source>
        <translation>An error occurred while reading the configuration!!! </translation>
    </message>
    <message>
        <source>Nie znaleziono wybranego tokenu w pliku z konfiguracją. Plik nie został zmieniony.</source>
        <translation>The selected token was not found in the configuration file. The file has not been changed.</translation>
    </message>
    <message>
        <source>Błąd podczas pobierania ID certyfikatu.</source>
        <translation>Error retrieving the certificate ID.</translation>
    </message>
    <message>
        <source>Wybrany token zawiera certyfikat, który jest ustawiony jako domyślny.</source>
        <translation>The selected token contains a certificate that is set as default.</translation>
    </message>
    <message>
        <source>Spowoduje to zresetowanie ustawień domyślnego certyfikatu.</source>
        <translation>This will reset the default certificate settings.</translation>
    </message>
    <message>
        <source>Błąd podczas resetowania domyślnego certyfikatu.</source>
        <translation>Error resetting the default certificate.</translation>
    </message>
    <message>
        <source>Nie można zapisać pliku z konfiguracją: </source>
        <translation>Unable to save the configuration file: </translation>
    </message>
    <message>
        <source>Certyfikat został usunięty oraz zresetowano ustawienia domyślnego certyfikatu. Proszę ponownie uruchomić program Orvalis Signature, aby zmiany zostały zastosowane.</source>
        <translation>The certificate has been deleted and the default certificate settings have been reset. Please restart Orvalis Signature for the changes to take effect.</translation>
    </message>
    <message>
        <source>Certyfikat został usunięty.</source>
        <translation>The certificate has been deleted.</translation>
    </message>
</context>
<context>
    <name>DeleteCloudTokenToolBar</name>
    <message>
        <source>Odśwież widok</source>
        <translation>Refresh view</translation>
    </message>
    <message>
        <source>Skasuj token</source>
        <translation>Delete token</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Wymagany jest identyfikator klucza!!!</source>
        <translation>A key identifier is required!!!</translation>
    </message>
    <message>
        <source>Nie znaleziono nowszego certyfikatu niż jest w konfiguracji!!! </source>
        <translation>No certificate newer than the one in the configuration was found!!! </translation>
    </message>
    <message>
        <source>Nie udało się zapisać certyfikatu w systemie</source>
        <translation>Failed to save the certificate in the system</translation>
    </message>
    <message>
        <source>Certyfikat został zainstalowany!</source>
        <translation>The certificate has been installed!</translation>
    </message>
    <message>
        <source>Proszę czekać</source>
        <translation>Please wait</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Wystąpił błąd: </source>
        <translation>An error occurred: </translation>
    </message>
    <message>
        <source>Trwa zapisywanie certyfikatu w sytemie</source>
        <translation>Saving the certificate in the system</translation>
    </message>
    <message>
        <source>Orvalis Konfiguracja zVera / kLoma</source>
        <translation>Orvalis zVera / kLoma Configuration</translation>
    </message>
    <message>
        <source>Trwa pobieranie certyfikatu...</source>
        <translation>Downloading the certificate...</translation>
    </message>
    <message>
        <source>Wymagana jest przyjazna nazwa komputera.</source>
        <translation>A friendly computer name is required.</translation>
    </message>
    <message>
        <source>Podany klucz został już wcześniej aktywowany na tym urządzeniu!!! </source>
        <translation>The specified key has already been activated on this device!!! </translation>
    </message>
    <message>
        <source>Procedura aktywacji zakończyła się sukcesem.</source>
        <translation>The activation procedure completed successfully.</translation>
    </message>
    <message>
        <source>Konfiguracja nie powiodła się!</source>
        <translation>Configuration failed!</translation>
    </message>
    <message>
        <source>Wystąpił problem z inicjowaniem połączenia z serwerem</source>
        <translation>There was a problem initializing the connection to the server</translation>
    </message>
    <message>
        <source>Transakcja została odrzucona!</source>
        <translation>The transaction was rejected!</translation>
    </message>
    <message>
        <source>Upłynął limit czasu oczekiwania na odpowiedź!</source>
        <translation>Timed out waiting for a response!</translation>
    </message>
    <message>
        <source>Błędny certyfikat TLS: </source>
        <translation>Invalid TLS certificate: </translation>
    </message>
    <message>
        <source>Wystąpił błąd odczytu certyfikatu!</source>
        <translation>An error occurred while reading the certificate!</translation>
    </message>
    <message>
        <source>Błąd podczas uzgadniania połączenia TLS:</source>
        <translation>Error during the TLS handshake:</translation>
    </message>
    <message>
        <source>Błąd operacji sieciowych.</source>
        <translation>Network operation error.</translation>
    </message>
    <message>
        <source>Serwer zamknął połączenie.</source>
        <translation>The server closed the connection.</translation>
    </message>
    <message>
        <source>Błąd funkcji </source>
        <translation>Error in function </translation>
    </message>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję </source>
        <translation>To start the program, close the other instance </translation>
    </message>
    <message>
        <source>Certyfikat : </source>
        <translation>Certificate: </translation>
    </message>
    <message>
        <source>Wystąpił błąd w komunikacji z Microsoft CSP </source>
        <translation>An error occurred in communication with Microsoft CSP </translation>
    </message>
    <message>
        <source>Konto o danym identyfikatorze klucza nie zostało znalezione!</source>
        <translation>No account with the given key identifier was found!</translation>
    </message>
    <message>
        <source>Nie znaleziono urządzenia!</source>
        <translation>Device not found!</translation>
    </message>
    <message>
        <source>Nie znaleziono certyfikatu dla konta!</source>
        <translation>No certificate found for the account!</translation>
    </message>
    <message>
        <source>Nie znaleziono ważnego certyfikatu!</source>
        <translation>No valid certificate found!</translation>
    </message>
    <message>
        <source>Żądanie wygenerowania identyfikatora dla urządzenia zostało już potwierdzone!</source>
        <translation>The request to generate an identifier for the device has already been confirmed!</translation>
    </message>
    <message>
        <source>Status konta nie pozwala na wykonanie operacji!</source>
        <translation>The account status does not allow the operation!</translation>
    </message>
    <message>
        <source>Status identyfikatora urządzenia nie pozwala na wykonanie operacji!</source>
        <translation>The device identifier status does not allow the operation!</translation>
    </message>
    <message>
        <source>Konto jest obecnie zablokowane, proszę spróbować później!</source>
        <translation>The account is currently locked, please try again later!</translation>
    </message>
    <message>
        <source>Błąd sprawdzania certyfikatu w systemie.</source>
        <translation>Error checking the certificate in the system.</translation>
    </message>
    <message>
        <source>Certyfikat jest zarejestrowany w systemie.</source>
        <translation>The certificate is registered in the system.</translation>
    </message>
    <message>
        <source>Certyfikat nie jest zarejestrowany w systemie.</source>
        <translation>The certificate is not registered in the system.</translation>
    </message>
    <message>
        <source>plik jest za duży</source>
        <translation>the file is too large</translation>
    </message>
    <message>
        <source>plik nie istnieje</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>to nie jest zwykły plik, lecz potok, urządzenie lub folder</source>
        <translation>this is not a regular file but a pipe, a device or a folder</translation>
    </message>
    <message>
        <source>brak prawa do odczytu pliku</source>
        <translation>no permission to read the file</translation>
    </message>
</context>
<context>
    <name>ZVeraInstallCertWidget</name>
    <message>
        <source>Proszę czekać. Trwa pobieranie certyfikatu.</source>
        <translation>Please wait. Downloading the certificate.</translation>
    </message>
</context>
<context>
    <name>ZVeraInstallCertWidgetClass</name>
    <message>
        <source>Dalmoro - Instalacja odnowionego certyfikatu na innym komputerze</source>
        <translation>Dalmoro - Installing the renewed certificate on another computer</translation>
    </message>
    <message>
        <source>Instalacja odnowionego certyfikatu na innym komputerze</source>
        <translation>Installing the renewed certificate on another computer</translation>
    </message>
    <message>
        <source>Podaj identyfikator klucza, aby zainstalować certyfikat na tym urządzeniu.</source>
        <translation>Enter the key identifier to install the certificate on this device.</translation>
    </message>
    <message>
        <source>Identyfikator klucza znajdziesz w potwierdzeniu odnowienia certyfikatu przesłanym na Twój adres e-mail.</source>
        <translation>You will find the key identifier in the certificate renewal confirmation sent to your e-mail address.</translation>
    </message>
    <message>
        <source>Identyfikator klucza</source>
        <translation>Key identifier</translation>
    </message>
    <message>
        <source>np. 78A3F2D1...</source>
        <translation>e.g. 78A3F2D1...</translation>
    </message>
    <message>
        <source>Unikalny identyfikator klucza przypisany do odnowionego certyfikatu</source>
        <translation>Unique key identifier assigned to the renewed certificate</translation>
    </message>
    <message>
        <source>Zainstaluj certyfikat</source>
        <translation>Install certificate</translation>
    </message>
</context>
</TS>
