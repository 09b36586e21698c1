<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pl">
<context>
    <name>CloudActivationWidget</name>
    <message>
        <source>Certyfikat kLoma został aktywowany, ale wystąpił błąd podczas rejestracji certyfikatu w systemie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat zVera został aktywowany, ale wystąpił błąd podczas rejestracji certyfikatu w systemie.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeleteCloudTokenToolBar</name>
    <message>
        <source>Odśwież widok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skasuj token</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Wymagany jest identyfikator klucza!!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono nowszego certyfikatu niż jest w konfiguracji!!! </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się zapisać certyfikatu w systemie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat został zainstalowany!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proszę czekać</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trwa zapisywanie certyfikatu w sytemie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orvalis Konfiguracja zVera / kLoma</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trwa pobieranie certyfikatu...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wymagana jest przyjazna nazwa komputera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podany klucz został już wcześniej aktywowany na tym urządzeniu!!! </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Procedura aktywacji zakończyła się sukcesem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Konfiguracja nie powiodła się!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił problem z inicjowaniem połączenia z serwerem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transakcja została odrzucona!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upłynął limit czasu oczekiwania na odpowiedź!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błędny certyfikat TLS: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd odczytu certyfikatu!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas uzgadniania połączenia TLS:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd operacji sieciowych.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serwer zamknął połączenie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd funkcji </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd w komunikacji z Microsoft CSP </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Konto o danym identyfikatorze klucza nie zostało znalezione!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono urządzenia!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono certyfikatu dla konta!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono ważnego certyfikatu!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Żądanie wygenerowania identyfikatora dla urządzenia zostało już potwierdzone!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status konta nie pozwala na wykonanie operacji!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status identyfikatora urządzenia nie pozwala na wykonanie operacji!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Konto jest obecnie zablokowane, proszę spróbować później!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZVeraInstallCertWidget</name>
    <message>
        <source>Proszę czekać. Trwa pobieranie certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
