<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pl">
<context>
    <name>BasicTypeWizardPage</name>
    <message>
        <source>GroupBox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Katalogi wyjściowe</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CardDiagnosticMainWindow</name>
    <message>
        <source>Wyłącz logowanie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas włączania logowania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas wyłączania logowania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logowanie dla biblioteki Kalvex zostało włączone i logi będą tworzyły się w katalogu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proszę ponownie uruchomić program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logowanie dla biblioteki Kalvex zostało wyłączone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Włącz logowanie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat jest zarejestrowany w systemie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat został pomyślnie zarejestrowany w systemie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można zarejestrować certyfikatu w systemie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystapił błąd podczas zapisywania pliku:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pliki certyfikatów (*.crt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat został poprawnie zapisany do pliku:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autoryzacja zakończona niepowodzeniem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Twój PIN administratora to:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak karty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Widok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PKCS#11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PCSC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wykryta karta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nr seryjny:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Producent:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Model:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimalna długość PIN-u:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maksymalna długość PIN-u:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty prywatne:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty prywatne:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty publiczne:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty publiczne:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czytnik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak czytnika</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bajtów</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat nie jest zarejestrowany w systemie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd sprawdzania certyfikatu w systemie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>widok pkcs#11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>widok pcsc</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CardDiagnosticToolBar</name>
    <message>
        <source>Odśwież widok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zarejestruj certyfikat w systemie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz certyfikat na dysku</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pobierz PIN Administratora</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Włącz logowanie</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CertDialog</name>
    <message>
        <source>Eksportuj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Szczegóły certyfikatu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pliki certyfikatów (*.crt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CertExtensionsQTreeWidgetItem</name>
    <message>
        <source>Microsoft Domain Controler GUID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Microsoft Principal Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deklaracje wystawcy certyfikatu kwalifikowanego (QcStatements):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nierozpoznany typ zastosowania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Od</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat urzędu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat użytkownika końcowego</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maksymalna długość ścieżki certyfikacji </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Organizacja: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numery referencyjne: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tekst powiadomienia:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nierozpoznane dane!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kwalifikator typu CPS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kwalifikator typu UserNotice (powiadomienie użytkownika)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kwalifikator o identyfikatorze: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mapowanie polityki </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> na politykę </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parametry certyfikatu wystawcy:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer seryjny: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa wystawcy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Włączone wymuszanie obecności akceptowanych polityk na ścieżce począwszy od certyfikatu nr </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Włączony zakaz mapowania polityk na ścieżce począwszy od certyfikatu nr </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Włączony zakaz używania identyfikatora ANY POLICY począwszy od certyfikatu nr </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Punkt dystrybucji CRL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa punktu dystrybucji (pełna nazwa)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa punktu dystrybucji (nazwa względna)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Przyczyny unieważnień w dystrybuowanych listach CRL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystawca dystrybuowanych list CRL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Metoda dostępu: OCSP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Metoda dostępu: wystawcy certyfikatów urzędu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Metoda dostępu: repozytorium urzędu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Metoda dostępu: sygnatura czasowa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Metoda dostępu: nieznana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>krytyczne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>niekrytyczne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inna nazwa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adres poczty elektronicznej (e-mail)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa domeny internetowej DNS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adres X.400</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Identyfikator wyróżniający</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Identyfikator URI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adres IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zarejestrowany identyfikator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nieznany typ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>brak informacji!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>błąd odczytu wartości!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd odczytu rozszerzenia QcType</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpis elektroniczny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pieczęć elektroniczna</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uwierzytelnianie witryn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lokalizacja polityki kwalifikowanych usług zaufania. Język: %1, URL: %2
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waluta nieznana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nieznana waluta (kod waluty: %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>×10^%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wskazanie w czyim imieniu działa podmiot składając podpis: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa w imieniu własnym</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa jako przedstawiciel innej osoby fizycznej, osoby prawnej, albo jednostki organizacyjnej nie posiadającej osobowości prawnej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa w charakterze członka organu albo organu osoby prawnej, albo jednostki organizacyjnej nie posiadającej osobowości prawnej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa jako organ władzy publicznej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nierozpoznane wskazanie w czyim imieniu działa podmiot składając podpis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Okres przechowywania: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat wystawiony dla osoby fizycznej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nierozpoznany typ informacji semantycznych: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat jest certyfikatem kwalifikowanym</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Klucz publiczny znajduje się na QSCD</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Identyfikator semantyki: Natural</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Identyfikator semantyki: Legal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do podpisów,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>niezaprzeczalność,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do szyfrowania kluczy,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do szyfrowania danych,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do uzgadniania kluczy,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do podpisywania certyfikatów,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do podpisywania CRL-i,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tylko do szyfrowania,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tylko do deszyfrowania,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nieużywane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>kompromitacja klucza</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>kompromitacja klucza urzędu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>zmiana przynależności użytkownika</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>wymiana klucza</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>zakończenie działalności</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>zawieszenie certyfikatu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cofnięcie przywileju zawartego w certyfikacie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>kompromitacja urzędu certyfikacji atrybutów</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Atrybuty katalogu podmiotu (SubjectDirectoryAttributes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zastosowanie klucza (KeyUsage)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Okres stosowania klucza prywatnego (PrivateKeyUsagePeriod)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa alternatywna podmiotu (SubjectAltName)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa alternatywna wystawcy (IssuerAltName)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podstawowe ograniczenia (BasicConstraints)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystawca certyfikatu (CertificateIssuer)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ograniczenia nazw (NameConstraints)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polityki certyfikatu (CertificatePolicies)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mapowanie polityk (PolicyMappings)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Identyfikator klucza wystawcy (AuthorityKeyIdentifier)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ograniczenia polityk (PolicyConstraints)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rozszerzone zastosowania klucza (ExtendedKeyUsage)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>InhibitAnyPolicy (zabronione używanie identyfikatora ANY POLICY)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deklaracje wystawcy certyfikatu kwalifikowanego (QcStatements)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Punkt dystrybucji list CRL (CrlDistibutionPoint)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Punkt dystrybucji najnowszej listy CRL (Freshest CRL)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dostęp do informacji o wystawcy (AuthorityInfoAccess)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CertificateDetailsWidget</name>
    <message>
        <source>Kraj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Miejscowość</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Województwo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Organizacja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jednostka organizacyjna</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa powszechna</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tytuł</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adres</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwisko</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imię</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unikalny identyfikator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer seryjny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer telefonu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer telefonu ISDN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa domeny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pseudonim</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adres ulicy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa niestrukturalna</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adres niestrukturalny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod pocztowy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kwalifikator DN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Identyfikator użytkownika</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Identyfikator organizacji</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do podpisów, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>niezaprzeczalność, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do szyfrowania kluczy, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do szyfrowania danych, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do uzgadniania kluczy, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do podpisywania certyfikatów, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do podpisywania CRL-i, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tylko do szyfrowania, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>tylko do deszyfrowania, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podmiot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystawca</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Okres ważności</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Szczegóły</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Przeznaczenie klucza</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nie określone</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CertificateTreeWidget</name>
    <message>
        <source>bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bitów</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystawca</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podmiot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rozszerzenia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat nr </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>domyślny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystawca:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podmiot:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;nieznany algorytm klucza&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ważność</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ważny od : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ważny do : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Klucz publiczny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wersja certyfikatu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer seryjny</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChangePinDialog</name>
    <message>
        <source>Informacje o karcie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czytnik:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typ karty:</source>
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
        <source>Kod PIN zawiera nieprawidłowe znaki.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChangePinToolBar</name>
    <message>
        <source>Odśwież</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odśwież widok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zmień PIN</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChangeTokenPinWindow</name>
    <message>
        <source>Zmiana PIN w tokenie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak karty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PKCS#11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz token, w którym chcesz zmienić PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat jest zarejestrowany w systemie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czytnik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Producent:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Model:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimalna długość PIN-u:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maksymalna długość PIN-u:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty prywatne:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty prywatne:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty publiczne:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty publiczne:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CloudAcceptOnDeviceDialog</name>
    <message>
        <source>Uruchom aplikację zVera na swoim telefonie i zatwierdź operację.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aby kontynuować, otwórz aplikację &lt;b&gt;zVera&lt;/b&gt; na swoim telefonie i zatwierdź operację.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Naciśnij &lt;b&gt;Zatwierdź&lt;/b&gt;, aby potwierdzić operację.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aby kontynuować, otwórz aplikację &lt;b&gt;kLoma&lt;/b&gt; na swoim telefonie i zatwierdź operację.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Otwórz aplikację &lt;b&gt;kLoma&lt;/b&gt; na swoim urządzeniu mobilnym.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Otwórz aplikację &lt;b&gt;zVera&lt;/b&gt; na swoim urządzeniu mobilnym.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CloudAcceptOnDeviceDialogClass</name>
    <message>
        <source>Oczekiwanie na potwierdzenie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aby kontynuować, otwórz aplikację zVera na swoim telefonie i zatwierdź operację.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Otwórz aplikację zVera lub kLoma na swoim urządzeniu mobilnym.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odszukaj powiadomienie o oczekującej operacji.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Naciśnij Zatwierdź, aby potwierdzić operację.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Oczekiwanie na odpowiedź z aplikacji mobilnej…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CloudPinDialog</name>
    <message>
        <source>Dalmoro - Wprowadź PIN podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wprowadź PIN podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odczytaj PIN podpisu z aplikacji zVera na swoim telefonie i wprowadź go poniżej.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN podpisu </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zatwierdź</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wprowadź PIN pieczęci</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odczytaj PIN pieczęci z aplikacji &lt;b&gt;kLoma&lt;/b&gt; na swoim telefonie i wprowadź go poniżej.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN pieczęci</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odczytaj PIN podpisu z aplikacji &lt;b&gt;zVera&lt;/b&gt; na swoim telefonie i wprowadź go poniżej.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN podpisu</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ContrSignResultWizardPage</name>
    <message>
        <source>Zakończono dodawanie kontrasygnaty</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ContrSignatureWizard</name>
    <message>
        <source>Składanie kontrasygnaty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Weryfikacja zakończona</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dalej&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj kontrasygnatę</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConvertLongStartWizardPage</name>
    <message>
        <source>Nie wybrano żadnego dokumentu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodawanie postaci archiwalnej :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Konwertowanie do postaci LONG :</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CustomTreeWidgetClass</name>
    <message>
        <source>CustomTreeWidget</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogAddSignature</name>
    <message>
        <source>Dodawanie podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pliki z podpisami</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodawanie podpisu :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zakończono operację dodawania podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Przerwano operację dodawania podpisu</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogSign</name>
    <message>
        <source>Pieczęć elektroniczna</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpis elektroniczny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lista dokumentów XML oraz załączników</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dokumenty xml (*.xml)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dokumenty XML (*.xml)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zakończono operację pieczętowania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zakończono operację podpisywania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plik o nazwie &lt;b&gt;%1&lt;/b&gt; występuje na liście kilka razy.
Nie można umieścić pliku z podpisem w katalogu wskazanym przez użytkownika.
Aby kontynuować operację podpisywania ze wskazanymi dokumentami, zaznacz opcję &quot;Zapisz plik z podpisem w katalogu z oryginalnym dokumentem&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie zdefiniowano miejsca, w którym mają zostać złożone podpisy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można ustawić proxy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików do podpisania.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pieczętowanie:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpisywanie:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie wybrano pliku</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz plik, na rzecz którego chcesz zmienić opcje pieczęci.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz plik, na rzecz którego chcesz zmienić opcje podpisu.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DialogTimestamp</name>
    <message>
        <source>Znakowanie czasem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pliki z podpisami (*.pem *.sig *.xades *.signPro *.asics *.asice)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pliki XML (*.xml)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znakowanie czasem :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zakończono operację znakowania czasem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Przerwano operację znakowania czasem</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DocumentViewDialog</name>
    <message>
        <source>Informacje o podpisanym dokumencie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plik z podpisem:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format podpisu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typ podpisu :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz dokument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plik z dokumentem:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas przygotowania profilu dla aplikacji.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plik nie zawiera poprawnego podpisu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas analizy pliku z podpisem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpisane dokumenty:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak aplikacji skojarzonej ze wskazanym typem pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas uruchamiania aplikacji skojarzonej ze wskazanym typem pliku.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas ustanawiania blokady pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dokument ma rozszerzenie pliku &quot;.xades&quot;, dla którego oprogramowaniem domyślnym jest Orvalis Signature. Nie można uruchomić drugiej instancji programu.
Prezentacja nie zostanie wykonana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można uruchomić drugiej instancji programu.
Prezentacja nie zostanie wykonana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileExtListView</name>
    <message>
        <source>Dodaj rozszerzenie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usuń rozszerzenie</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileExtListViewItemDelegate</name>
    <message>
        <source>Rozszerzenie już istnieje!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GraphicalSignature</name>
    <message>
        <source>Nie ma plików do podpisania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Informacje jak poruszać się po pliku PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proszę zaznaczyć obszar w którym zostanie umieszczony podpis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pierwsza strona</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poprzednia strona</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Następna strona</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ostatnia strona</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zastosuj dla pozostałych</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas konwersji pliku PDF na obrazy. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dla pliku: %1 nie udało się zastosować domyślnej lokalizacji efektu graficznego podpisu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proszę wskazać odpowiednie miejsce</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GraphicalSignatureOptions</name>
    <message>
        <source>Dodaj napis &quot;Pieczęć elektroniczna złożona przez ...&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj napis &quot;Podpisano elektronicznie przez ...&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj logo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz obraz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opieczętowany elektronicznie przez</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpisany elektronicznie przez</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files (*.png *.jpg *.jpeg, *.svg)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czy chcesz anulować wszystkie podpisy?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OVGuiUtils</name>
    <message>
        <source>Uwaga!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prezentacja podpisywanych danych odbywa się z wykorzystaniem skojarzenia rozszerzenia pliku z aplikacją przypisaną do niego w systemie operacyjnym. Ponieważ skojarzenia te mogą zostać zmienione bez wiedzy użytkownika, a także z powodu występowania wielu formatów danych, w których aktywna zawartość (np. makra) może zmieniać sposób wyświetlania, oprogramowanie Orvalis nie odpowiada za poprawność prezentacji danych. Użytkownik aplikacji odpowiedzialny jest za stosowanie takich formatów danych, których prezentacja jest uniezależniona od czasu i miejsca.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lista wyszukiwanych lokalizacji z plikiem pomocy:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plik z pomocą nie został odnaleziony.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się uruchomić pliku z pomocą</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd weryfikacji typu podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nieznany</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OVToolBar</name>
    <message>
        <source>Dodaj plik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj katalog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usuń zaznaczony plik z listy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usuń wszystkie pliki z listy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj załącznik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pokaż pomoc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prezentuj podpis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pokaż certyfikat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Konwertuj podpisy do postaci long</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pokaż raport</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pokaż raport zbiorczy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Otwórz katalog zawierający plik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Utwórz raport PDF</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OrvGuiCtx</name>
    <message>
        <source>Opieczętowany elektronicznie przez</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpisany elektronicznie przez</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd usługi podpisującej zVera / kLoma.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta zablokowana !!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowy aktywny PIN podpisu z aplikacji mobilnej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowe hasło do pieczęci</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowy PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowe hasło</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nieprawidłowe hasło do pliku z punktami zaufania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nieprawidłowe hasło do klucza do podpisywania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak uprawnień do klucza</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd połączenia z usługą podpisującą </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transakcja podpisu nie została potwierdzona w aplikacji zVera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transakcja podpisu nie została potwierdzona w aplikacji kLoma.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd usługi podpisującej </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd serwera: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd usługi podpisującej zVera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Nie można kontynuować operacji składania podpisu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można wczytać certyfikatu użytkownika.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat użytkownika został unieważniony.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikatu użytkownika jest poza okresem ważności.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd inicjalizacji biblioteki PKCS#11.
Kod błędu: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można ustawić proxy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod błędu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błędny Pin!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skrót wiadomości (Message digest)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typ zawartości (Content type)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deklarowany czas złożenia podpisu (Signing time)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat klucza podpisującego (Signing certificate)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polityka podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Random nonce</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer kolejny (Sequence number)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Content hint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Issuer and Serial Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KIR signed file name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rodzaj zobowiązania (Commitment type)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signature production place</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rola, w której występuje podpisujący (Signer Role)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data object format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nieznany typ atrybutu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dokument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plik nie zawiera poprawnego podpisu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas analizy pliku z podpisem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dokumenty odłączone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niepoprawna wartość podpisu pod dokumentem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niezgodne skróty z podpisu i dokumentu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd weryfikacji ścieżki certyfikatów.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niepoprawna struktura podpisu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat użytkownika jest przeterminowany. Do pełnej weryfikacji brakuje listy CRL
 wystawionej przed upływem terminu ważności certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status weryfikacji podpisu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontrasygnata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile kontrpodpis został złożony przed </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile podpis został złożony przed </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd orvSetVerifyTime </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znaczniki czasu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znacznik czasu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archiwalne znaczniki czasu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontrasygnaty: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontrasygnata </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpisana przez:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się policzyć skrótu SHA256 z dokumentu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skrot SHA256 z dokumentu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Liczba podpisów: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpis numer: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typ podpisu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak podpisów</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpis </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak certyfikatu wysyłającego</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Funkcja skrótu podpisu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Funkcja skrótu dokumentu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpisany przez: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień podany w znaczniku czasu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat straci ważność za </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> dzień.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> dni.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono karty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rozpoczynanie podpisywania.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można zweryfikować certyfikatu użytkownika.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można pobrać ścieżki weryfikacji dla certyfikatu użytkownika.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można pobrać certyfikatu użytkownika ze ścieżki weryfikacji.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat podpisującego</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpisane atrybuty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystawiony przez:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można uzyskać informacji o wystawcy znacznika. Brak identyfikatora wyróżniającego.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie został uwzględniony przy weryfikacji podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nieweryfikowalna</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nieweryfikowalny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>niepoprawna</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>niepoprawny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nie w pełni zweryfikowana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nie w pełni zweryfikowany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>poprawnie zweryfikowana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>poprawnie zweryfikowany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> nieweryfikowalny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> niepoprawny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> nie w pełni zweryfikowany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rodzaj pieczęci: kwalifikowana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rodzaj podpisu: kwalifikowany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rodzaj pieczęci: zaawansowana, weryfikowana kwalifikowanym certyfikatem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rodzaj podpisu: zaawansowany, weryfikowany kwalifikowanym certyfikatem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rodzaj pieczęci: niekwalifikowana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rodzaj podpisu: niekwalifikowany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat jest certyfikatem kwalifikowanym</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat NIE jest certyfikatem kwalifikowanym</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
(orvGetProfileAttr : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpisy zVera nie są wspierane w bieżącej bibliotece PKCS#11. Aby skorzystać z podpisów zVera pobierz najnowszą wersję oprogramowania Kalvex ze strony </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(orvInitEx kod błędu : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd ustawienia opcji: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>initOrvTls() Błąd funkcji orvCreateProfile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>initOrvTls() Błąd funkcji orvInitEx: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>initOrvTls() Błąd funkcji orvAuthenticateEx: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd wczytywania certyfikatu TLS z konfiguracji. Kod błędu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd dodawania certyfikatu TLS do punktu zaufania. Kod błędu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
(</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd kopiowania ustawień w rejestrze</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas kopiowania profilu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ta wersja programu nie obsługuje profili zapisanych w pliku</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
Nie ma utworzonych żadnych profili. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Konfiguracja pakietu nie zawiera żadnego profilu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
(Błąd odczytu profilu : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd odczytu profilu </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
Nieobsługiwany typ bazy danych.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas tworzenia katalogu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
Nie można utworzyć bazy dla użytkownika. Kod błędu : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OrvalisAbstractActionDialog</name>
    <message>
        <source>Podpis elektroniczny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GroupBox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Katalogi wyjściowe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OrvalisAbstractActionQThread</name>
    <message>
        <source>Błędny Pin!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak Pinu tokenu do podpisu!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd weryfikacji podpisu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci LONG: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci archiwalnej: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dokument pominięty na żądanie użytkownika</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OrvalisAbstractActionWizard</name>
    <message>
        <source>Podpis elektroniczny</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OrvalisMainDialog</name>
    <message>
        <source>Funkcje podstawowe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Funkcje zaawansowane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wersja:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ustawienia..</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ustawienia...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wersja: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OrvalisMainGBox</name>
    <message>
        <source>GroupBox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpisz i szyfruj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odszyfruj i weryfikuj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpisz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pieczętuj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Weryfikuj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontrasygnata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znakuj
czasem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zmień PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odblokuj kartę</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pobierz dane do
 logowania do serwera 
 znakowania czasem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpisz dokument 
XML z załącznikami</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diagnostyka</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odnowienie certyfikatu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Konfiguracja zVera / kLoma</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znakuj czasem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pobierz dane do logowania do serwera znakowania czasem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpisz dokument XML z załącznikami</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dla centrów certyfikacyjnych innych niż Dalmoro nie ma możliwości wykonywania operacji na kartach, takich jak odblokowanie karty, zmiana numeru PIN czy odnowienie certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pieczęć zdalna nie jest skonfigurowana. Jeśli chcesz skonfigurować pieczęć zdalną, naciśnij przycisk „Anuluj”, a później wejdź do ustawień programu i w zakładce „jPelt” wprowadź dane konfiguracyjne.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jeśli masz pieczęć na karcie, użyj klawisza „Podpisz”.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas wyboru certyfikatu!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dane do logowania do serwera znakowania czasem: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adres: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hasło: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OrvalisSignatureGui</name>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OrvalisTranslator</name>
    <message>
        <source>Brak zdefiniowanego serwera znakowania czasem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wskazany plik nie zawiera prawidłowego podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proszę włożyć kartę do czytnika</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas komunikacji z kartą</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wskazany plik nie jest plikiem XML.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd połączenia z serwerem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zbyt duży rozmiar pliku.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się pobrać certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błędny certyfikat SSL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd połączenia przy pomocy SSL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błędny format URL.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się rozpoznać adresu serwera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Przekroczony czas oczekiwania.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zbyt duży rozmiar podpisu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dokument pominięty na żądanie użytkownika</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak dokumentu do weryfikacji podpisu odłączonego</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>W celu złożenia następnego podpisu wybierz &quot;Funkcje zaawansowane\Dodaj podpis&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można utworzyć pliku tymczasowego</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można usunąć pliku wejściowego </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można zmienić nazwy pliku wyjściowego</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operacja niedostępna dla dokumentu pdf</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd wewnętrzny aplikacji</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można otworzyć podpisanego dokumentu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodawanie kontrpodpisu do podpisów w postaci LONG lub archiwalnej nie jest aktualnie obsługiwane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lista CRL jest przeterminowana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niepoprawny format listy CRL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak pamięci</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd bazy danych</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błędne parametry wywołania funkcji API</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd otwarcia pliku wejściowego</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plik wejściowy jest pusty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wewnętrzny błąd Orvalis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>API nie zainicjowane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nieznany wyjątek</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wskazana lista CRL nie może być dodana do bazy danych ponieważ czas jej utworzenia jest późniejszy niż czas aktualny, należy sprawdzić aktualny czas i datę ustawione w komputerze</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd weryfikacji podpisu pod listą CRL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd budowy ścieżki certyfikatów dla listy CRL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd weryfikacji listy CRL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OverwriteExtQuestionDialog</name>
    <message>
        <source>Plik o nazwie: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> już istnieje.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czy chcesz go zastapić nowym plikiem?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Położenie pliku : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uwaga</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zastąp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontynuuj nadpisując ten plik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zastąp wszystkie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontunuuj nadpisując wszystkie pliki</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie zastępuj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pomiń ten dokument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zmień nazwę</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wprowadź nową nazwę dokumentu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Przerwij</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pomiń wszystkie dokumenty</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PdfRaportGenerator</name>
    <message>
        <source>Znaczniki czasu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>znacznik czasu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archiwalne znaczniki czasu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>archiwalny znacznik czasu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontrasygnata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile kontrpodpis został złożony przed </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile podpis został złożony przed </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status weryfikacji podpisu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontrasygnaty: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontrasygnata </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data wygenerowania raportu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plik: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skrót SHA256 z pliku: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak podpisów</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Liczba podpisów: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typ podpisu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Funkcja skrótu podpisu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień podany w znaczniku czasu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpis </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku PDF w zewnętrznym programie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KONIEC RAPORTU</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kwalifikowany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niekwalifikowany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie został uwzględniony przy weryfikacji podpisu</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PinDialog</name>
    <message>
        <source>Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wprowadź PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Pkcs11Utils</name>
    <message>
        <source>Brak karty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer seryjny : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ATR : </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PleaseWaitDialog</name>
    <message>
        <source>PleaseWaitDialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proszę czekać...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Błąd podczas komunikacji z serwerem. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Na serwerze nie ma PUK&apos;u.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas recertyfikacji!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>W celu autoryzacji zostaniesz teraz poproszony o podanie PIN&apos;u do podpisu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystapił błąd podczas zapisywania pliku:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat został poprawnie zapisany do pliku:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nowy PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Długość PIN-u</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odblokuj kartę</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod PUK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odblokuj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zmiana PIN-u</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aktualny PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zmień</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Dla biblioteki: </source>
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
        <source>Nie znaleziono tokenu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN użytkownika nie jest zablokowany.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status PIN&apos;u użytkownika jest nieznany.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN użytkownika nie jest zainicjalizowany.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN użytkownika jest zablokowany.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pozostała liczba prób: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN do podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN do karty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd!
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podany PIN jest taki sam jak poprzedni. Proszę wprowadzić inny PIN!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Pozostaw podłączoną jedynie kartę, którą chcesz odblokować.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Pozostaw podłączoną jedynie kartę, dla której chcesz przeprowadzić zmianę kodu PIN.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono oczekiwanej karty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa tokenu</source>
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
        <source>Nie wszystkie wymagane pola zostały uzupełnione.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzone hasło.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta odblokowana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN zmieniony.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nieprawidłowy kod PUK.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stan PIN&apos;u nieznany.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN zablokowany.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się pobrać z serwera PUK&apos;u do karty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bajtów</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak czytnika</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat jest zarejestrowany w systemie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat nie jest zarejestrowany w systemie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd sprawdzania certyfikatu w systemie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono odpowiedniej biblioteki!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zmieniłeś PIN do podpisu. Czy chcesz też zmienić PIN do karty?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zmieniłeś PIN do karty. Czy chcesz też zmienić PIN do podpisu?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jeśli nie użyłeś opcji „zaawansowanych” przy aktywacji karty, to oba PINy są takie same. Jeśli chcesz, aby tak pozostało kliknij TAK.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zmieniono PIN do podpisu. Karta jest zabezpieczona również PINem do karty, który nie został zmieniony.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zmieniono PIN do karty. Karta jest zabezpieczona również PINem do podpisu, który nie został zmieniony.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas wybierania tokenu!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN&apos;y do podpisu i karty zostały zmienione</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie zmieniono PINu do podpisu, ponieważ ma on inną wartość niż PIN do karty. Jeśli znasz PIN do podpisu, możesz go zmienić poprzez klawisz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie zmieniono PINu do karty, ponieważ ma on inną wartość niż PIN do podpisu. Jeśli znasz PIN do karty, możesz go zmienić poprzez klawisz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono biblioteki IdPrimePkcs11!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>. Proszę zainstalować oprogramowanie SAC ze strony </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas pobierania PIN&apos;u!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;hh:mm:ss&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pomiń</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas czytania pliku PDF. Nie można odczytać liczby stron w pliku.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czy chcesz pominąć dodawanie efektu graficznego dla bieżącego dokumentu?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czy chcesz anulować wszystkie podpisy?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Obraz można przybliżać i oddalać za pomocą przycisków w prawym górnym rogu lub scrolla myszy. Przemieszczanie się po obrazie jest możliwe zarówno za pomocą klawiszy strzałek na klawiaturze, jak i przez przesuwanie myszy z wciśniętym prawym przyciskiem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skontaktuj się z infolinią Dalmoro pod numerem tel. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> lub wysyłając mail na adres </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opcje karty są dostępne tylko dla profilu używającego urządzenia PKCS#11.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony Dalmoro </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie Kalvex ze strony </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> i uruchomić ponownie Orvalis Signature.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak instalacji tego oprogramowania może spowodować, że karta nie będzie widoczna.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można ustawić proxy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Dla biblioteki </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono żadnej biblioteki. Proszę zainstalować oprogramowanie SAC i Kalvex ze strony </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas uruchamiania Orvalis Odnowienie Certyfikatu!!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd przy uruchamianiu Orvalis Konfiguracja zVera / kLoma!!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas uruchamiania Orvalis Konfiguracja zVera / kLoma!!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystapił błąd podczas otwierania pliku:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Brak praw do zapisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj plik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj katalog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usuń plik z listy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wyczyść listę</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj załącznik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pokaż pomoc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Atrybuty podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pokaż certyfikat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rozszerz podpis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pokaż raport</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raport zbiorczy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Otwórz katalog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Utwórz raport PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można pobrać informacji o dostępnej aktualizacji oprogramowania.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serwer odrzucił połączenie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serwer zamknął połączenie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host nie został znaleziony.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Żądanie zostało anulowane.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy wymaga uwierzytelnienia.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serwer wymaga uwierzytelnienia.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proszę spróbować później.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd połączenia z serwerem.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Oryginalna treść błędu zwrócona przez bibliotekę Qt :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odpowiedź otrzymana z serwera nie jest prawidłowa. Brak statusu w odpowiedzi.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Oprogramowanie aktualne.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Istnieje już nowsza wersja oprogramowania Orvalis Signer, można ją pobrać pod adresem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkim użytkownikom certyfikatów Dalmoro zalecamy pobranie i instalację najnowszej wersji oprogramowania, ponieważ zawiera ona najlepsze dostępne rozwiązania funkcjonalne.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wprowadzono niepoprawny PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta została już wcześniej zainicjowana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta nie została zainicjowana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas sprawdzania stanu karty. Nieznany status PIN&apos;u użytkownika.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak pamięci.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operacja nie jest dostępna dla danej biblioteki PKCS#11.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas inicjowania biblioteki PKCS#11.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można wczytać certyfikatu użytkownika.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znaleziono więcej niż jedną kartę.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Karta nie została aktywowana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas wykonywania operacji na urządzeniu pkcs11.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token PKCS#11 nie został odnaleziony. Sprawdź, czy urządzenie jest podłączone do komputera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dla biblioteki: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono karty lub tokenu PKCS#11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quenzel Sp. z o.o.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN użytkownika nie został aktywowany!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można użyć karty, dopóki nie zostanie przeprowadzona aktywacja za pomocą PINu trasportowego.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>W celu aktywacji karty wybierz przycisk &quot;Aktywuj kartę&quot; z zakładki &quot;Karta&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niepoprawna liczba podpisów</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błędny czas żądania!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak czasu w żądaniu!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat nie pasuje do karty!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd wewnętrzny serwera!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd weryfikacji podpisu!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat ma zły format!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Konfiguracja: Brak zdefiniowanego adresu serwera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Konfiguracja: Adres serwera recertyfikacji jest w niepoprawnym formacie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd inicjowania kontekstu TLS.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Konfiguracja: Błąd podczas odczytu ustawień proxy.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas inicjowania bibliotek PKCS#11!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się przeszukać dostępnych certyfikatów!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można zmienić PIN&apos;u jeżeli nie ma na karcie żadnego certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autoryzacja zakończona niepowodzeniem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Liczba pozostałych prób : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Na końcu dokumentu xml</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpis zostanie umieszczony na końcu dokumentu xml, węwnątrz ostatniego znacznika xml.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Położenie podpisu określone za pomocą wyrażenia xpointer:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Przykład:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QtGuiOutputFolderWidget</name>
    <message>
        <source>Wskaż...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz plik z podpisem w katalogu z oryginalnym dokumentem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz plik z podpisem w następującym katalogu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz zabezpieczony plik w katalogu z oryginalnym dokumentem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz zabezpieczony plik w następującym katalogu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz plik z pieczęcią w katalogu z oryginalnym dokumentem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz plik z pieczęcią w następującym katalogu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz plik z dokumentem w katalogu pliku zawierającym plik z podpisem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz plik z dokumentem w następującym katalogu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie wskazano katalogu wyjściowego.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niepoprawna nazwa katalogu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono katalogu :
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czy chcesz go utworzyć?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stwórz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można utworzyć katalogu:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz katalog</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QtGuiProgressDialog</name>
    <message>
        <source>Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anulowanie. Proszę czekać.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QtGuiSelectedFilesTreeWidget</name>
    <message>
        <source>Brak aplikacji skojarzonej ze wskazanym typem pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas uruchamiania aplikacji skojarzonej ze wskazanym typem pliku.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas ustanawiania blokady pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można otworzyć pliku, ponieważ domyślnym programem uruchomienia tego pliku jest Orvalis.
Nie mogą być otwarte dwie instancje programu równocześnie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się otworzyć katalogu zawierającego plik.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas prezentacji dokumentu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz podpis, dla którego chcesz sprawdzić certyfikat.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas pobierania certyfikatu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plik z podpisem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak możliwości przystąpienia do weryfikacji co najmniej jednego z podpisów.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Co najmniej jeden z podpisów został zweryfikowany negatywnie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Co najmniej jeden z podpisów został zweryfikowany niekompletnie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie podpisy zostały zweryfikowane poprawnie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpisane dokumenty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raport z weryfikacji podpisu elektronicznego</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpis został zapisany w pliku: 
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd wykonania podpisu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zabezpieczony dokument został zapisany w pliku: 
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd zabezpieczenia: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd dodania podpisu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znacznik czasu został zapisany w pliku: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd znakowania czasem: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontrpodpisy zostały zapisane w pliku: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd dodania kontrpodpisu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Postać LONG została zapisana w pliku: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci LONG: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Postać archiwalna została zapisana w pliku: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci archiwalnej: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pieczęć została zapisana w pliku: 
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd wykonania pieczęci: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znacznik czasu został zapisany w pliku: 
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kontrpodpisy zostały zapisane w pliku: 
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Postać LONG została zapisana w pliku: 
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci LONG.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Postać archiwalna została zapisana w pliku: 
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci archiwalnej.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uwaga!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Nie udało się rozszerzyć formy podpisu do postaci </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LONG.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>archiwalnej.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Utworzony podpis został oznakowany czasem, ale nie zawiera dodatkowych informacji o unieważnieniach.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nazwa pliku nieznana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Funkcjonalność niedostępna dla formatu: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Miejsce złożenia podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd odczytu pliku: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Żaden z plików nie został dodany do listy przetwarzania.
Sprawdź, czy pliki nie znajdują sie już na liście.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wskazany katalog nie zawiera żadnych plików.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz pliki</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz katalog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wyświetl raport przetwarzania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pokaż certyfikat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pokaż atrybuty podpisu</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QtGuiSignDialogButtonBox</name>
    <message>
        <source>&amp;Opcje...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Dalej &gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Zamknij</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Weryfikuj</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RaportDialog</name>
    <message>
        <source>Raport</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pliki tekstowe (*.xml)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystapił błąd podczas zapisywania pliku:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raport został poprawnie zapisany do pliku:
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RefreshPkcs11DataWorker</name>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie KALVEX ze strony </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RenameFileDialog</name>
    <message>
        <source>Wprowadź nowa nazwę pliku</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aktualna nazwa pliku:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nowa nazwa pliku:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wskazany plik już istnieje.
Podaj nazwę jeszcze nie istniejącego pliku.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SelectFilesWizardPage</name>
    <message>
        <source>Pliki z podpisami</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dokumenty pdf (*.pdf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dokumenty xml (*.xml)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Weryfikowanie podpisów :</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SelectTokenDialog</name>
    <message>
        <source>Wybór tokenu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz token</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie wybrano tokenu</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SelectTokenWidget</name>
    <message>
        <source>Wybór tokenu</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SelectUserCertificateDialog</name>
    <message>
        <source>Wybór certyfikatu użytkownika</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz certyfikat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Użytkownik nie posiada ważnego certyfikatu do podpisu!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd zapisywania certyfikatu do bufora: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Ustawienia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ustawienia zostały zapisane</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsFilesWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Katalogi wyjściowe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Przy składaniu podpisu, umieść dokumenty wynikowe we wskazanym katalogu :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Umieść weryfikowane dokumenty we wskazanym katalogu :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Przy składaniu pieczęci, umieść dokumenty wynikowe we wskazanym katalogu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz katalog</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsFormatGroup</name>
    <message>
        <source>Wystąpił błąd podczas zapisu ustawień.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XAdES (norma ETSI TS 101 903)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XAdES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XAdES otaczający</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XAdES w osobnym pliku</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XAdES otoczony (tylko dla plików XML)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CAdES, CMS  (norma ETSI TS 101 733)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CAdES, CMS w osobnym pliku</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CAdES, S/MIME (norma ETSI TS 101 733)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CAdES, S/MIME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PAdES  (tylko dla plików PDF) (norma ETSI TS 102 778)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PAdES  (tylko dla plików PDF)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PAdES  z efektem graficznym (tylko dla plików PDF) (norma ETSI TS 102 778)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PAdES  z efektem graficznym (tylko dla plików PDF)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ASiC (norma ETSI TS 102 918)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ASiC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 101 733</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 101 903</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 102 778</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 102 918</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsFormatPage</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rozszerzenia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rozszerzenie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj rozszerzenie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usuń rozszerzenie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opcje rozszerzenia</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsGeneralWidget</name>
    <message>
        <source>Ustawienia GUI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Język</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Użyj wbudowanych okien wyboru pliku</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsImportDataWidget</name>
    <message>
        <source>Pomyślnie wczytano listę CRL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas wczytywania listy CRL:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pomyślnie wczytano listę TSL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas wczytywania listy TSL!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz listę CRL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz listę TSL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niepoprawna ścieżka do pliku z listą CRL!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niepoprawna ścieżka do pliku z listą TSL!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pamięć podręczna została wyczyszczona.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import list CRL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ścieżka do listy CRL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj listę CRL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import list TSL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ścieżka do listy TSL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj listę TSL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pamięć podręczna</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wyczyść pamięć podręczną</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsOrvSealWidget</name>
    <message>
        <source>Uzupełnij wszystkie pola konfiguracji serwera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Konfiguracja serwera OrvSeal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adres serwera Orvalis Seal:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Identyfikator Pieczęci:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa użytkownika:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test połączenia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wyczyść</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsPinWidget</name>
    <message>
        <source>Minimalna wartość to 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maksymalna wartość to 60</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wprowadzanie PIN-u</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Każdorazowo pytaj o PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapamiętaj PIN na określony czas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>min.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapamiętaj PIN na czas składania podpisu dla wszystkich wybranych dokumentów</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Włączenie opcji zapamiętywania PIN-u spowoduje przechowywanie PIN w pamięci operacyjnej. Może to grozić jego ujawnieniem jeśli aplikacja jest uruchamiana poza bezpiecznym środowiskiem.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsProxyWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serwer proxy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Używaj ustawień systemowych</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ustawienia proxy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skonfiguruj proxy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Konfiguracja proxy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serwer proxy HTTP:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uwierzytelnianie proxy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa użytkownika:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa użytkownika</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hasło:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hasło</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niepoprawne ustawienia proxy!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czy zapisać ustawienia również dla zVera?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsSealWidget</name>
    <message>
        <source>Format i typ pieczęci </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format pieczęci</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ustawienia dotyczą tylko pieczęci OrvSeal (nie dotyczą pieczęci na kartach i kLoma).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj znacznik czasu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Algorytm skrótu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas zapisu ustawień pieczętowania!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsSignatureDialog</name>
    <message>
        <source>Ustawienia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsSignatureWidget</name>
    <message>
        <source>potwierdzenie pochodzenia (proof of origin)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>potwierdzenie otrzymania (proof of receipt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>potwierdzenie dostarczenia (proof of delivery)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>potwierdzenie wysłania/nadania (proof of sender)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>formalne zatwierdzenie (proof of aproval)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>potwierdzenie utworzenia (proof of creation)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format i typ podpisu </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Format podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj znacznik czasu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj odpowiedź OCSP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zakoduj base64 dokumenty xml podczas składania podpisu otaczającego XAdES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Użyj atrybutu &quot;Wskazanie na certyfikat podpisującego&quot; (ang. Signing Certificate) w wersji 2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj rodzaj zobowiązania </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Algorytmy kryptograficzne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rozszerzenie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Algorytm skrótu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Algorytm szyfrowania</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsTSLListWidget</name>
    <message>
        <source>SettingsTSLListWidget</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Listy TSL:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pobierz Listy TSL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pobieranie ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsTabWidget</name>
    <message>
        <source>Podpisywanie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pieczętowanie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OrvSeal </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pliki</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikaty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Listy TSL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ogólne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aktualizacje</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import danych</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TabWidget</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsUserCertificateWidget</name>
    <message>
        <source>Proszę ponownie uruchomić program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat użytkownika</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>color: #444444;
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ustaw domyślny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resetuj domyślny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zarejestruj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wczytaj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Eksportuj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat urzędu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wczytaj certyfikat urzędu do bazy danych programu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wskaż certyfikat...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod błędu: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu do ustawienia jako domyślny.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas pobierania ID certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ten certyfikat jest już ustawiony jako domyślny.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas ustawiania domyślnego certyfikatu w rejestrze.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat został ustawiony jako domyślny.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas resetowania domyślnego certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Domyślny certyfikat został zresetowany.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu do eksportowania.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pliki certyfikatów (*.crt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat został porawnie zapisany do pliku.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystapił błąd podczas zapisywania pliku</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak praw do zapisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu do zarejestrowania.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat zarejestrowany.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat został zarejestrowany w systemie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie można zarejestrować certyfikatu w magazynie systemowym.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsXmlDocsConfigDialog</name>
    <message>
        <source>Konfiguracja podpisu xml</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsXmlDocsConfigWidget</name>
    <message>
        <source>Zdefiniowane miejsca złożenia podpisu w dokumencie xml:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj do konfiguracji</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usuń z konfiguracji</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodawanie nowej konfiguracji</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa wyświetlana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xpointer:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opis:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodaj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wartość pola nazwa nie może być pusta.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wartość pola xpointer nie może być pusta.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wartość pola nazwa musi być unikalna.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SignatureAttributesDialog</name>
    <message>
        <source>Atrybuty podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ostrzeżenie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dane zawarte w atrybutach podpisu elektronicznego nie mogą być jednoznacznie interpretowane przez aplikację weryfikującą podpis. Ich interpretacja należy do użytkownika.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Atrybuty podpisane</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SignatureInfoDialog</name>
    <message>
        <source>Informacje o podpisie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TSLUtils</name>
    <message>
        <source>Unia Europejska</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Austria</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Belgia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bułgaria</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cypr</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czechy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niemcy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Estonia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grecja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hiszpania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finlandia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Francja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chorwacja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Węgry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Irlandia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Islandia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Włochy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Liechtenstein</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Litwa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Luksemburg</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Łotwa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Malta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Holandia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Norwegia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polska</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portugalia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rumunia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Szwecja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Słowenia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Słowacja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anglia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak listy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Załadowana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niezaładowana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nieznany</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ostatnio pobrana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adres listy</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TokenDetailsWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer seryjny: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateWidget</name>
    <message>
        <source>Aktualizacja nie została sprawdzona, ponieważ nie skonfigurowano adresu serwera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Informacje o programie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>wersja </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>kompilacja </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quenzel </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatycznie sprawdzaj podczas uruchamiania programu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sprawdź aktualizacje</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UserSelectDetachedFilesDialog</name>
    <message>
        <source>Wskaż położenie dokumentów</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie wszystkie dokumenty odłączone zostały odnalezione. Wskaż położenie dokumentów umieszczonych na poniższej liście.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dokument</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Położenie dokumentu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UserSelectDetachedFilesTreeWidget</name>
    <message>
        <source>Wybierz plik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wskaż dokument</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VerifyResultWizardPage</name>
    <message>
        <source>Uwaga!!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Co najmniej jeden z weryfikowanych podpisów nie został oznakowany czasem. Podpisy oznaczone jako poprawnie zweryfikowane mają wartość dowodową, o ile potrafimy udowodnić, że zostały złożone przed określonym czasem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Składanie kontrasygnaty :</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VerifySignatureWizard</name>
    <message>
        <source>Lista plików</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Weryfikacja zakończona</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odszyfruj i zweryfikuj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Weryfikacja podpisu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Utwórz postać LONG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Utwórz postać archiwalną</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dodawanie postaci archiwalnej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Przekształcanie do postaci LONG</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lista plików z podpisami</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zakończono dodawanie postaci archiwalnej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zakończono konwertowanie do postaci LONG</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>XmlDocumentTypeComboBox</name>
    <message>
        <source>Dodaj nowy ...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
