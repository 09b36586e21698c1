<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pl">
<context>
    <name>BasicTypeWizardPage</name>
    <message>
        <source>GroupBox</source>
        <translation>GroupBox</translation>
    </message>
    <message>
        <source>Katalogi wyjściowe</source>
        <translation>Output folders</translation>
    </message>
</context>
<context>
    <name>CardDiagnosticMainWindow</name>
    <message>
        <source>Wyłącz logowanie</source>
        <translation>Disable logging</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas włączania logowania</source>
        <translation>An error occurred while enabling logging</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas wyłączania logowania</source>
        <translation>An error occurred while disabling logging</translation>
    </message>
    <message>
        <source>Logowanie dla biblioteki Kalvex zostało włączone i logi będą tworzyły się w katalogu:</source>
        <translation>Logging for the Kalvex library has been enabled and logs will be created in the folder:</translation>
    </message>
    <message>
        <source>Proszę ponownie uruchomić program</source>
        <translation>Please restart the program</translation>
    </message>
    <message>
        <source>Logowanie dla biblioteki Kalvex zostało wyłączone</source>
        <translation>Logging for the Kalvex library has been disabled</translation>
    </message>
    <message>
        <source>Włącz logowanie</source>
        <translation>Enable logging</translation>
    </message>
    <message>
        <source>Certyfikat jest zarejestrowany w systemie.</source>
        <translation>The certificate is registered in the system.</translation>
    </message>
    <message>
        <source>Certyfikat został pomyślnie zarejestrowany w systemie.</source>
        <translation>The certificate has been successfully registered in the system.</translation>
    </message>
    <message>
        <source>Nie można zarejestrować certyfikatu w systemie.</source>
        <translation>Unable to register the certificate in the system.</translation>
    </message>
    <message>
        <source>Wystapił błąd podczas zapisywania pliku:</source>
        <translation>An error occurred while saving the file:</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>Pliki certyfikatów (*.crt)</source>
        <translation>Certificate files (*.crt)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>Certyfikat został poprawnie zapisany do pliku:</source>
        <translation>The certificate has been successfully saved to file:</translation>
    </message>
    <message>
        <source>Autoryzacja zakończona niepowodzeniem.</source>
        <translation>Authorization failed.</translation>
    </message>
    <message>
        <source>Twój PIN administratora to:</source>
        <translation>Your administrator PIN is:</translation>
    </message>
    <message>
        <source>Brak karty</source>
        <translation>No card</translation>
    </message>
    <message>
        <source>Widok</source>
        <translation>View</translation>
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
        <translation>Detected card</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>Nr seryjny:</source>
        <translation>Serial no.:</translation>
    </message>
    <message>
        <source>Certyfikat</source>
        <translation>Certificate</translation>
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
        <source>Numer seryjny:</source>
        <translation>Serial number:</translation>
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
        <source>Minimalna długość PIN-u:</source>
        <translation>Minimum PIN length:</translation>
    </message>
    <message>
        <source>Maksymalna długość PIN-u:</source>
        <translation>Maximum PIN length:</translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty prywatne:</source>
        <translation>Total memory for private objects:</translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty prywatne:</source>
        <translation>Free memory for private objects:</translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty publiczne:</source>
        <translation>Total memory for public objects:</translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty publiczne:</source>
        <translation>Free memory for public objects:</translation>
    </message>
    <message>
        <source>Czytnik</source>
        <translation>Reader</translation>
    </message>
    <message>
        <source>Brak czytnika</source>
        <translation>No reader</translation>
    </message>
    <message>
        <source>bajtów</source>
        <translation>bytes</translation>
    </message>
    <message>
        <source>Certyfikat nie jest zarejestrowany w systemie.</source>
        <translation>The certificate is not registered in the system.</translation>
    </message>
    <message>
        <source>Błąd sprawdzania certyfikatu w systemie.</source>
        <translation>Error checking the certificate in the system.</translation>
    </message>
    <message>
        <source>Typ</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>widok pkcs#11</source>
        <translation>PKCS#11 view</translation>
    </message>
    <message>
        <source>widok pcsc</source>
        <translation>PC/SC view</translation>
    </message>
    <message>
        <source>Diagnostyka</source>
        <translation>Diagnostics</translation>
    </message>
</context>
<context>
    <name>CardDiagnosticToolBar</name>
    <message>
        <source>Odśwież widok</source>
        <translation>Refresh view</translation>
    </message>
    <message>
        <source>Zarejestruj certyfikat w systemie</source>
        <translation>Register certificate in the system</translation>
    </message>
    <message>
        <source>Zapisz certyfikat na dysku</source>
        <translation>Save certificate to disk</translation>
    </message>
    <message>
        <source>Pobierz PIN Administratora</source>
        <translation>Get Administrator PIN</translation>
    </message>
    <message>
        <source>Włącz logowanie</source>
        <translation>Enable logging</translation>
    </message>
</context>
<context>
    <name>CertDialog</name>
    <message>
        <source>Eksportuj</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Szczegóły certyfikatu</source>
        <translation>Certificate details</translation>
    </message>
    <message>
        <source>Pliki certyfikatów (*.crt)</source>
        <translation>Certificate files (*.crt)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Save file</translation>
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
        <translation>Qualified certificate statements (QcStatements):</translation>
    </message>
    <message>
        <source>nierozpoznany typ zastosowania</source>
        <translation>unrecognized usage type</translation>
    </message>
    <message>
        <source>Od</source>
        <translation>From</translation>
    </message>
    <message>
        <source>Do</source>
        <translation>To</translation>
    </message>
    <message>
        <source>Certyfikat urzędu</source>
        <translation>CA certificate</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika końcowego</source>
        <translation>End-entity certificate</translation>
    </message>
    <message>
        <source>Maksymalna długość ścieżki certyfikacji </source>
        <translation>Maximum certification path length </translation>
    </message>
    <message>
        <source>Organizacja: </source>
        <translation>Organization: </translation>
    </message>
    <message>
        <source>Numery referencyjne: </source>
        <translation>Reference numbers: </translation>
    </message>
    <message>
        <source>Tekst powiadomienia:</source>
        <translation>Notice text:</translation>
    </message>
    <message>
        <source>Nierozpoznane dane!</source>
        <translation>Unrecognized data!</translation>
    </message>
    <message>
        <source>Kwalifikator typu CPS</source>
        <translation>CPS qualifier</translation>
    </message>
    <message>
        <source>Kwalifikator typu UserNotice (powiadomienie użytkownika)</source>
        <translation>UserNotice qualifier (user notice)</translation>
    </message>
    <message>
        <source>Kwalifikator o identyfikatorze: </source>
        <translation>Qualifier with identifier: </translation>
    </message>
    <message>
        <source>Mapowanie polityki </source>
        <translation>Policy mapping </translation>
    </message>
    <message>
        <source> na politykę </source>
        <translation> to policy </translation>
    </message>
    <message>
        <source>Parametry certyfikatu wystawcy:</source>
        <translation>Issuer certificate parameters:</translation>
    </message>
    <message>
        <source>Numer seryjny: </source>
        <translation>Serial number: </translation>
    </message>
    <message>
        <source>Nazwa wystawcy</source>
        <translation>Issuer name</translation>
    </message>
    <message>
        <source>Włączone wymuszanie obecności akceptowanych polityk na ścieżce począwszy od certyfikatu nr </source>
        <translation>Requirement for explicit acceptable policies on the path enabled starting from certificate no. </translation>
    </message>
    <message>
        <source>Włączony zakaz mapowania polityk na ścieżce począwszy od certyfikatu nr </source>
        <translation>Policy mapping prohibited on the path starting from certificate no. </translation>
    </message>
    <message>
        <source>Włączony zakaz używania identyfikatora ANY POLICY począwszy od certyfikatu nr </source>
        <translation>Use of the ANY POLICY identifier prohibited starting from certificate no. </translation>
    </message>
    <message>
        <source>Punkt dystrybucji CRL</source>
        <translation>CRL distribution point</translation>
    </message>
    <message>
        <source>Nazwa punktu dystrybucji (pełna nazwa)</source>
        <translation>Distribution point name (full name)</translation>
    </message>
    <message>
        <source>Nazwa punktu dystrybucji (nazwa względna)</source>
        <translation>Distribution point name (relative name)</translation>
    </message>
    <message>
        <source>Przyczyny unieważnień w dystrybuowanych listach CRL</source>
        <translation>Revocation reasons in distributed CRLs</translation>
    </message>
    <message>
        <source>Wystawca dystrybuowanych list CRL</source>
        <translation>Issuer of distributed CRLs</translation>
    </message>
    <message>
        <source>Metoda dostępu: OCSP</source>
        <translation>Access method: OCSP</translation>
    </message>
    <message>
        <source>Metoda dostępu: wystawcy certyfikatów urzędu</source>
        <translation>Access method: CA issuers</translation>
    </message>
    <message>
        <source>Metoda dostępu: repozytorium urzędu</source>
        <translation>Access method: CA repository</translation>
    </message>
    <message>
        <source>Metoda dostępu: sygnatura czasowa</source>
        <translation>Access method: timestamping</translation>
    </message>
    <message>
        <source>Metoda dostępu: nieznana</source>
        <translation>Access method: unknown</translation>
    </message>
    <message>
        <source>krytyczne</source>
        <translation>critical</translation>
    </message>
    <message>
        <source>niekrytyczne</source>
        <translation>non-critical</translation>
    </message>
    <message>
        <source>Inna nazwa</source>
        <translation>Other name</translation>
    </message>
    <message>
        <source>Adres poczty elektronicznej (e-mail)</source>
        <translation>E-mail address</translation>
    </message>
    <message>
        <source>Nazwa domeny internetowej DNS</source>
        <translation>DNS domain name</translation>
    </message>
    <message>
        <source>Adres X.400</source>
        <translation>X.400 address</translation>
    </message>
    <message>
        <source>Identyfikator wyróżniający</source>
        <translation>Distinguished name</translation>
    </message>
    <message>
        <source>Identyfikator URI</source>
        <translation>URI</translation>
    </message>
    <message>
        <source>Adres IP</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>Zarejestrowany identyfikator</source>
        <translation>Registered ID</translation>
    </message>
    <message>
        <source>Nieznany typ</source>
        <translation>Unknown type</translation>
    </message>
    <message>
        <source>brak informacji!</source>
        <translation>no information!</translation>
    </message>
    <message>
        <source>błąd odczytu wartości!</source>
        <translation>error reading the value!</translation>
    </message>
    <message>
        <source>Błąd odczytu rozszerzenia QcType</source>
        <translation>Error reading the QcType extension</translation>
    </message>
    <message>
        <source>Podpis elektroniczny</source>
        <translation>Electronic signature</translation>
    </message>
    <message>
        <source>Pieczęć elektroniczna</source>
        <translation>Electronic seal</translation>
    </message>
    <message>
        <source>Uwierzytelnianie witryn</source>
        <translation>Website authentication</translation>
    </message>
    <message>
        <source>Lokalizacja polityki kwalifikowanych usług zaufania. Język: %1, URL: %2
</source>
        <translation>Location of the qualified trust service policy. Language: %1, URL: %2
</translation>
    </message>
    <message>
        <source>Waluta nieznana</source>
        <translation>Unknown currency</translation>
    </message>
    <message>
        <source>Nieznana waluta (kod waluty: %1)</source>
        <translation>Unknown currency (currency code: %1)</translation>
    </message>
    <message>
        <source>×10^%1</source>
        <translation>×10^%1</translation>
    </message>
    <message>
        <source>Kwota limitu transakcji, którą można potwierdzić za pomocą certyfikatu: </source>
        <translation>Transaction limit amount that can be confirmed with the certificate: </translation>
    </message>
    <message>
        <source>Wskazanie w czyim imieniu działa podmiot składając podpis: </source>
        <translation>Indication of on whose behalf the signatory acts: </translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa w imieniu własnym</source>
        <translation>The signatory acts on their own behalf</translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa jako przedstawiciel innej osoby fizycznej, osoby prawnej, albo jednostki organizacyjnej nie posiadającej osobowości prawnej</source>
        <translation>The signatory acts as a representative of another natural person, a legal person or an organizational unit without legal personality</translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa w charakterze członka organu albo organu osoby prawnej, albo jednostki organizacyjnej nie posiadającej osobowości prawnej</source>
        <translation>The signatory acts as a member of a body or as a body of a legal person or an organizational unit without legal personality</translation>
    </message>
    <message>
        <source>Podmiot składając podpis działa jako organ władzy publicznej</source>
        <translation>The signatory acts as a public authority</translation>
    </message>
    <message>
        <source>Nierozpoznane wskazanie w czyim imieniu działa podmiot składając podpis</source>
        <translation>Unrecognized indication of on whose behalf the signatory acts</translation>
    </message>
    <message>
        <source>Okres przechowywania: </source>
        <translation>Retention period: </translation>
    </message>
    <message>
        <source>Certyfikat wystawiony dla osoby fizycznej</source>
        <translation>Certificate issued to a natural person</translation>
    </message>
    <message>
        <source>Nierozpoznany typ informacji semantycznych: %1</source>
        <translation>Unrecognized semantics information type: %1</translation>
    </message>
    <message>
        <source>Certyfikat jest certyfikatem kwalifikowanym</source>
        <translation>The certificate is a qualified certificate</translation>
    </message>
    <message>
        <source>Klucz publiczny znajduje się na QSCD</source>
        <translation>The public key is located on a QSCD</translation>
    </message>
    <message>
        <source>Identyfikator semantyki: Natural</source>
        <translation>Semantics identifier: Natural</translation>
    </message>
    <message>
        <source>Identyfikator semantyki: Legal</source>
        <translation>Semantics identifier: Legal</translation>
    </message>
    <message>
        <source>do podpisów,</source>
        <translation>digital signature,</translation>
    </message>
    <message>
        <source>niezaprzeczalność,</source>
        <translation>non-repudiation,</translation>
    </message>
    <message>
        <source>do szyfrowania kluczy,</source>
        <translation>key encipherment,</translation>
    </message>
    <message>
        <source>do szyfrowania danych,</source>
        <translation>data encipherment,</translation>
    </message>
    <message>
        <source>do uzgadniania kluczy,</source>
        <translation>key agreement,</translation>
    </message>
    <message>
        <source>do podpisywania certyfikatów,</source>
        <translation>certificate signing,</translation>
    </message>
    <message>
        <source>do podpisywania CRL-i,</source>
        <translation>CRL signing,</translation>
    </message>
    <message>
        <source>tylko do szyfrowania,</source>
        <translation>encipher only,</translation>
    </message>
    <message>
        <source>tylko do deszyfrowania,</source>
        <translation>decipher only,</translation>
    </message>
    <message>
        <source>nieużywane</source>
        <translation>unused</translation>
    </message>
    <message>
        <source>kompromitacja klucza</source>
        <translation>key compromise</translation>
    </message>
    <message>
        <source>kompromitacja klucza urzędu</source>
        <translation>CA compromise</translation>
    </message>
    <message>
        <source>zmiana przynależności użytkownika</source>
        <translation>affiliation changed</translation>
    </message>
    <message>
        <source>wymiana klucza</source>
        <translation>key exchange</translation>
    </message>
    <message>
        <source>zakończenie działalności</source>
        <translation>cessation of operation</translation>
    </message>
    <message>
        <source>zawieszenie certyfikatu</source>
        <translation>certificate hold</translation>
    </message>
    <message>
        <source>cofnięcie przywileju zawartego w certyfikacie</source>
        <translation>privilege withdrawn</translation>
    </message>
    <message>
        <source>kompromitacja urzędu certyfikacji atrybutów</source>
        <translation>AA compromise</translation>
    </message>
    <message>
        <source>Atrybuty katalogu podmiotu (SubjectDirectoryAttributes)</source>
        <translation>Subject directory attributes (SubjectDirectoryAttributes)</translation>
    </message>
    <message>
        <source>Zastosowanie klucza (KeyUsage)</source>
        <translation>Key usage (KeyUsage)</translation>
    </message>
    <message>
        <source>Okres stosowania klucza prywatnego (PrivateKeyUsagePeriod)</source>
        <translation>Private key usage period (PrivateKeyUsagePeriod)</translation>
    </message>
    <message>
        <source>Nazwa alternatywna podmiotu (SubjectAltName)</source>
        <translation>Subject alternative name (SubjectAltName)</translation>
    </message>
    <message>
        <source>Nazwa alternatywna wystawcy (IssuerAltName)</source>
        <translation>Issuer alternative name (IssuerAltName)</translation>
    </message>
    <message>
        <source>Podstawowe ograniczenia (BasicConstraints)</source>
        <translation>Basic constraints (BasicConstraints)</translation>
    </message>
    <message>
        <source>Wystawca certyfikatu (CertificateIssuer)</source>
        <translation>Certificate issuer (CertificateIssuer)</translation>
    </message>
    <message>
        <source>Ograniczenia nazw (NameConstraints)</source>
        <translation>Name constraints (NameConstraints)</translation>
    </message>
    <message>
        <source>Polityki certyfikatu (CertificatePolicies)</source>
        <translation>Certificate policies (CertificatePolicies)</translation>
    </message>
    <message>
        <source>Mapowanie polityk (PolicyMappings)</source>
        <translation>Policy mappings (PolicyMappings)</translation>
    </message>
    <message>
        <source>Identyfikator klucza wystawcy (AuthorityKeyIdentifier)</source>
        <translation>Authority key identifier (AuthorityKeyIdentifier)</translation>
    </message>
    <message>
        <source>Ograniczenia polityk (PolicyConstraints)</source>
        <translation>Policy constraints (PolicyConstraints)</translation>
    </message>
    <message>
        <source>Rozszerzone zastosowania klucza (ExtendedKeyUsage)</source>
        <translation>Extended key usage (ExtendedKeyUsage)</translation>
    </message>
    <message>
        <source>InhibitAnyPolicy (zabronione używanie identyfikatora ANY POLICY)</source>
        <translation>InhibitAnyPolicy (use of the ANY POLICY identifier prohibited)</translation>
    </message>
    <message>
        <source>Deklaracje wystawcy certyfikatu kwalifikowanego (QcStatements)</source>
        <translation>Qualified certificate statements (QcStatements)</translation>
    </message>
    <message>
        <source>Punkt dystrybucji list CRL (CrlDistibutionPoint)</source>
        <translation>CRL distribution points (CrlDistibutionPoint)</translation>
    </message>
    <message>
        <source>Punkt dystrybucji najnowszej listy CRL (Freshest CRL)</source>
        <translation>Freshest CRL distribution point (Freshest CRL)</translation>
    </message>
    <message>
        <source>Dostęp do informacji o wystawcy (AuthorityInfoAccess)</source>
        <translation>Authority information access (AuthorityInfoAccess)</translation>
    </message>
</context>
<context>
    <name>CertificateDetailsWidget</name>
    <message>
        <source>Kraj</source>
        <translation>Country</translation>
    </message>
    <message>
        <source>Miejscowość</source>
        <translation>Locality</translation>
    </message>
    <message>
        <source>Województwo</source>
        <translation>State/Province</translation>
    </message>
    <message>
        <source>Organizacja</source>
        <translation>Organization</translation>
    </message>
    <message>
        <source>Jednostka organizacyjna</source>
        <translation>Organizational unit</translation>
    </message>
    <message>
        <source>Nazwa powszechna</source>
        <translation>Common name</translation>
    </message>
    <message>
        <source>Tytuł</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Adres</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Nazwisko</source>
        <translation>Surname</translation>
    </message>
    <message>
        <source>Imię</source>
        <translation>Given name</translation>
    </message>
    <message>
        <source>Unikalny identyfikator</source>
        <translation>Unique identifier</translation>
    </message>
    <message>
        <source>Numer seryjny</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Opis</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Numer telefonu</source>
        <translation>Telephone number</translation>
    </message>
    <message>
        <source>Numer telefonu ISDN</source>
        <translation>ISDN telephone number</translation>
    </message>
    <message>
        <source>Nazwa domeny</source>
        <translation>Domain name</translation>
    </message>
    <message>
        <source>Pseudonim</source>
        <translation>Pseudonym</translation>
    </message>
    <message>
        <source>Adres ulicy</source>
        <translation>Street address</translation>
    </message>
    <message>
        <source>Nazwa niestrukturalna</source>
        <translation>Unstructured name</translation>
    </message>
    <message>
        <source>Adres niestrukturalny</source>
        <translation>Unstructured address</translation>
    </message>
    <message>
        <source>Kod pocztowy</source>
        <translation>Postal code</translation>
    </message>
    <message>
        <source>Kwalifikator DN</source>
        <translation>DN qualifier</translation>
    </message>
    <message>
        <source>Identyfikator użytkownika</source>
        <translation>User identifier</translation>
    </message>
    <message>
        <source>Identyfikator organizacji</source>
        <translation>Organization identifier</translation>
    </message>
    <message>
        <source>do podpisów, </source>
        <translation>digital signature, </translation>
    </message>
    <message>
        <source>niezaprzeczalność, </source>
        <translation>non-repudiation, </translation>
    </message>
    <message>
        <source>do szyfrowania kluczy, </source>
        <translation>key encipherment, </translation>
    </message>
    <message>
        <source>do szyfrowania danych, </source>
        <translation>data encipherment, </translation>
    </message>
    <message>
        <source>do uzgadniania kluczy, </source>
        <translation>key agreement, </translation>
    </message>
    <message>
        <source>do podpisywania certyfikatów, </source>
        <translation>certificate signing, </translation>
    </message>
    <message>
        <source>do podpisywania CRL-i, </source>
        <translation>CRL signing, </translation>
    </message>
    <message>
        <source>tylko do szyfrowania, </source>
        <translation>encipher only, </translation>
    </message>
    <message>
        <source>tylko do deszyfrowania, </source>
        <translation>decipher only, </translation>
    </message>
    <message>
        <source>Podmiot</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>Wystawca</source>
        <translation>Issuer</translation>
    </message>
    <message>
        <source>Okres ważności</source>
        <translation>Validity period</translation>
    </message>
    <message>
        <source>Szczegóły</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Przeznaczenie klucza</source>
        <translation>Key usage</translation>
    </message>
    <message>
        <source>nie określone</source>
        <translation>not specified</translation>
    </message>
</context>
<context>
    <name>CertificateTreeWidget</name>
    <message>
        <source>bit</source>
        <translation>bit</translation>
    </message>
    <message>
        <source>bity</source>
        <translation>bits</translation>
    </message>
    <message>
        <source>bitów</source>
        <translation>bits</translation>
    </message>
    <message>
        <source>Wystawca</source>
        <translation>Issuer</translation>
    </message>
    <message>
        <source>Podmiot</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>Rozszerzenia</source>
        <translation>Extensions</translation>
    </message>
    <message>
        <source>Certyfikat nr </source>
        <translation>Certificate no. </translation>
    </message>
    <message>
        <source>domyślny</source>
        <translation>default</translation>
    </message>
    <message>
        <source>Wystawca:</source>
        <translation>Issuer:</translation>
    </message>
    <message>
        <source>Podmiot:</source>
        <translation>Subject:</translation>
    </message>
    <message>
        <source>&lt;nieznany algorytm klucza&gt;</source>
        <translation>&lt;unknown key algorithm&gt;</translation>
    </message>
    <message>
        <source>Ważność</source>
        <translation>Validity</translation>
    </message>
    <message>
        <source>ważny od : </source>
        <translation>valid from : </translation>
    </message>
    <message>
        <source>ważny do : </source>
        <translation>valid to : </translation>
    </message>
    <message>
        <source>Klucz publiczny</source>
        <translation>Public key</translation>
    </message>
    <message>
        <source>Wersja certyfikatu</source>
        <translation>Certificate version</translation>
    </message>
    <message>
        <source>Numer seryjny</source>
        <translation>Serial number</translation>
    </message>
</context>
<context>
    <name>ChangePinDialog</name>
    <message>
        <source>Informacje o karcie</source>
        <translation>Card information</translation>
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
        <source>od</source>
        <translation>from</translation>
    </message>
    <message>
        <source>do</source>
        <translation>to</translation>
    </message>
    <message>
        <source>znaków</source>
        <translation>characters</translation>
    </message>
    <message>
        <source>Kod PIN zawiera nieprawidłowe znaki.</source>
        <translation>The PIN contains invalid characters.</translation>
    </message>
</context>
<context>
    <name>ChangePinToolBar</name>
    <message>
        <source>Odśwież</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Odśwież widok</source>
        <translation>Refresh view</translation>
    </message>
    <message>
        <source>Zmień PIN</source>
        <translation>Change PIN</translation>
    </message>
</context>
<context>
    <name>ChangeTokenPinWindow</name>
    <message>
        <source>Zmiana PIN w tokenie</source>
        <translation>Changing the PIN in the token</translation>
    </message>
    <message>
        <source>Brak karty</source>
        <translation>No card</translation>
    </message>
    <message>
        <source>PKCS#11</source>
        <translation>PKCS#11</translation>
    </message>
    <message>
        <source>Wybierz token, w którym chcesz zmienić PIN</source>
        <translation>Select the token in which you want to change the PIN</translation>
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
        <source>Czytnik</source>
        <translation>Reader</translation>
    </message>
    <message>
        <source>Nazwa:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation>Serial number:</translation>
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
        <source>Minimalna długość PIN-u:</source>
        <translation>Minimum PIN length:</translation>
    </message>
    <message>
        <source>Maksymalna długość PIN-u:</source>
        <translation>Maximum PIN length:</translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty prywatne:</source>
        <translation>Total memory for private objects:</translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty prywatne:</source>
        <translation>Free memory for private objects:</translation>
    </message>
    <message>
        <source>Całkowita pamięć na obiekty publiczne:</source>
        <translation>Total memory for public objects:</translation>
    </message>
    <message>
        <source>Wolna pamięć na obiekty publiczne:</source>
        <translation>Free memory for public objects:</translation>
    </message>
</context>
<context>
    <name>CloudAcceptOnDeviceDialog</name>
    <message>
        <source>Uruchom aplikację zVera na swoim telefonie i zatwierdź operację.</source>
        <translation>Launch the zVera app on your phone and approve the operation.</translation>
    </message>
    <message>
        <source>Aby kontynuować, otwórz aplikację &lt;b&gt;zVera&lt;/b&gt; na swoim telefonie i zatwierdź operację.</source>
        <translation>To continue, open the &lt;b&gt;zVera&lt;/b&gt; app on your phone and approve the operation.</translation>
    </message>
    <message>
        <source>Naciśnij &lt;b&gt;Zatwierdź&lt;/b&gt;, aby potwierdzić operację.</source>
        <translation>Press &lt;b&gt;Approve&lt;/b&gt; to confirm the operation.</translation>
    </message>
    <message>
        <source>Aby kontynuować, otwórz aplikację &lt;b&gt;kLoma&lt;/b&gt; na swoim telefonie i zatwierdź operację.</source>
        <translation>To continue, open the &lt;b&gt;kLoma&lt;/b&gt; app on your phone and approve the operation.</translation>
    </message>
    <message>
        <source>Otwórz aplikację &lt;b&gt;kLoma&lt;/b&gt; na swoim urządzeniu mobilnym.</source>
        <translation>Open the &lt;b&gt;kLoma&lt;/b&gt; app on your mobile device.</translation>
    </message>
    <message>
        <source>Otwórz aplikację &lt;b&gt;zVera&lt;/b&gt; na swoim urządzeniu mobilnym.</source>
        <translation>Open the &lt;b&gt;zVera&lt;/b&gt; app on your mobile device.</translation>
    </message>
</context>
<context>
    <name>CloudAcceptOnDeviceDialogClass</name>
    <message>
        <source>Oczekiwanie na potwierdzenie.</source>
        <translation>Waiting for confirmation.</translation>
    </message>
    <message>
        <source>Aby kontynuować, otwórz aplikację zVera na swoim telefonie i zatwierdź operację.</source>
        <translation>To continue, open the zVera app on your phone and approve the operation.</translation>
    </message>
    <message>
        <source>Otwórz aplikację zVera lub kLoma na swoim urządzeniu mobilnym.</source>
        <translation>Open the zVera or kLoma app on your mobile device.</translation>
    </message>
    <message>
        <source>Odszukaj powiadomienie o oczekującej operacji.</source>
        <translation>Find the notification about the pending operation.</translation>
    </message>
    <message>
        <source>Naciśnij Zatwierdź, aby potwierdzić operację.</source>
        <translation>Press Approve to confirm the operation.</translation>
    </message>
    <message>
        <source>Oczekiwanie na odpowiedź z aplikacji mobilnej…</source>
        <translation>Waiting for a response from the mobile app…</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CloudPinDialog</name>
    <message>
        <source>Dalmoro - Wprowadź PIN podpisu</source>
        <translation>Dalmoro - Enter signing PIN</translation>
    </message>
    <message>
        <source>Wprowadź PIN podpisu</source>
        <translation>Enter signing PIN</translation>
    </message>
    <message>
        <source>Odczytaj PIN podpisu z aplikacji zVera na swoim telefonie i wprowadź go poniżej.</source>
        <translation>Read the signing PIN from the zVera app on your phone and enter it below.</translation>
    </message>
    <message>
        <source>PIN podpisu </source>
        <translation>Signing PIN </translation>
    </message>
    <message>
        <source>Zatwierdź</source>
        <translation>Approve</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Wprowadź PIN pieczęci</source>
        <translation>Enter seal PIN</translation>
    </message>
    <message>
        <source>Odczytaj PIN pieczęci z aplikacji &lt;b&gt;kLoma&lt;/b&gt; na swoim telefonie i wprowadź go poniżej.</source>
        <translation>Read the seal PIN from the &lt;b&gt;kLoma&lt;/b&gt; app on your phone and enter it below.</translation>
    </message>
    <message>
        <source>PIN pieczęci</source>
        <translation>Seal PIN</translation>
    </message>
    <message>
        <source>Odczytaj PIN podpisu z aplikacji &lt;b&gt;zVera&lt;/b&gt; na swoim telefonie i wprowadź go poniżej.</source>
        <translation>Read the signing PIN from the &lt;b&gt;zVera&lt;/b&gt; app on your phone and enter it below.</translation>
    </message>
    <message>
        <source>PIN podpisu</source>
        <translation>Signing PIN</translation>
    </message>
</context>
<context>
    <name>ContrSignResultWizardPage</name>
    <message>
        <source>Zakończono dodawanie kontrasygnaty</source>
        <translation>Countersignature completed</translation>
    </message>
</context>
<context>
    <name>ContrSignatureWizard</name>
    <message>
        <source>Składanie kontrasygnaty</source>
        <translation>Creating a countersignature</translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation>File list</translation>
    </message>
    <message>
        <source>Weryfikacja zakończona</source>
        <translation>Verification completed</translation>
    </message>
    <message>
        <source>Dodaj kontrasygnatę</source>
        <translation>Add countersignature</translation>
    </message>
    <message>
        <source>&amp;Dalej &gt;</source>
        <translation>&amp;Next &gt;</translation>
    </message>
</context>
<context>
    <name>ConvertLongStartWizardPage</name>
    <message>
        <source>Nie wybrano żadnego dokumentu.</source>
        <translation>No document selected.</translation>
    </message>
    <message>
        <source>Dodawanie postaci archiwalnej :</source>
        <translation>Adding archive form :</translation>
    </message>
    <message>
        <source>Konwertowanie do postaci LONG :</source>
        <translation>Converting to LONG form :</translation>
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
        <translation>Adding a signature</translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation>File list</translation>
    </message>
    <message>
        <source>Pliki z podpisami</source>
        <translation>Signature files</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików.</source>
        <translation>No files were specified.</translation>
    </message>
    <message>
        <source>Dodawanie podpisu :</source>
        <translation>Adding a signature :</translation>
    </message>
    <message>
        <source>Zakończono operację dodawania podpisu</source>
        <translation>Signing operation completed</translation>
    </message>
    <message>
        <source>Przerwano operację dodawania podpisu</source>
        <translation>The signing operation was aborted</translation>
    </message>
</context>
<context>
    <name>DialogSign</name>
    <message>
        <source>Pieczęć elektroniczna</source>
        <translation>Electronic seal</translation>
    </message>
    <message>
        <source>Podpis elektroniczny</source>
        <translation>Electronic signature</translation>
    </message>
    <message>
        <source>Lista dokumentów XML oraz załączników</source>
        <translation>List of XML documents and attachments</translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation>File list</translation>
    </message>
    <message>
        <source>Dokumenty xml (*.xml)</source>
        <translation>XML documents (*.xml)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>Dokumenty XML (*.xml)</source>
        <translation>XML documents (*.xml)</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Zakończono operację pieczętowania</source>
        <translation>Sealing operation completed</translation>
    </message>
    <message>
        <source>Zakończono operację podpisywania</source>
        <translation>Signing operation completed</translation>
    </message>
    <message>
        <source>Plik o nazwie &lt;b&gt;%1&lt;/b&gt; występuje na liście kilka razy.
Nie można umieścić pliku z podpisem w katalogu wskazanym przez użytkownika.
Aby kontynuować operację podpisywania ze wskazanymi dokumentami, zaznacz opcję &quot;Zapisz plik z podpisem w katalogu z oryginalnym dokumentem&quot;.</source>
        <translation>The file named &lt;b&gt;%1&lt;/b&gt; appears in the list more than once.
The signature file cannot be placed in the folder specified by the user.
To continue signing the selected documents, select the option &quot;Save the signature file in the folder of the original document&quot;.</translation>
    </message>
    <message>
        <source>Błąd!</source>
        <translation>Error!</translation>
    </message>
    <message>
        <source>Nie zdefiniowano miejsca, w którym mają zostać złożone podpisy.</source>
        <translation>The place where the signatures are to be created has not been defined.</translation>
    </message>
    <message>
        <source>Nie można ustawić proxy.</source>
        <translation>Unable to set the proxy.</translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików do podpisania.</source>
        <translation>No files to sign were specified.</translation>
    </message>
    <message>
        <source>Pieczętowanie:</source>
        <translation>Sealing:</translation>
    </message>
    <message>
        <source>Podpisywanie:</source>
        <translation>Signing:</translation>
    </message>
    <message>
        <source>Nie wybrano pliku</source>
        <translation>No file selected</translation>
    </message>
    <message>
        <source>Wybierz plik, na rzecz którego chcesz zmienić opcje pieczęci.</source>
        <translation>Select the file for which you want to change the seal options.</translation>
    </message>
    <message>
        <source>Wybierz plik, na rzecz którego chcesz zmienić opcje podpisu.</source>
        <translation>Select the file for which you want to change the signature options.</translation>
    </message>
</context>
<context>
    <name>DialogTimestamp</name>
    <message>
        <source>Znakowanie czasem</source>
        <translation>Timestamping</translation>
    </message>
    <message>
        <source>Lista plików</source>
        <translation>File list</translation>
    </message>
    <message>
        <source>Pliki XML (*.xml)</source>
        <translation>XML files (*.xml)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików.</source>
        <translation>No files were specified.</translation>
    </message>
    <message>
        <source>Znakowanie czasem :</source>
        <translation>Timestamping :</translation>
    </message>
    <message>
        <source>Zakończono operację znakowania czasem</source>
        <translation>Timestamping operation completed</translation>
    </message>
    <message>
        <source>Przerwano operację znakowania czasem</source>
        <translation>The timestamping operation was aborted</translation>
    </message>
    <message>
        <source>Pliki z podpisami (*.pem *.sig *.p7s *.xades *.signPro *.asics *.asice)</source>
        <translation>Signature files (*.pem *.sig *.p7s *.xades *.signPro *.asics *.asice)</translation>
    </message>
</context>
<context>
    <name>DocumentViewDialog</name>
    <message>
        <source>Informacje o podpisanym dokumencie</source>
        <translation>Signed document information</translation>
    </message>
    <message>
        <source>Plik z podpisem:</source>
        <translation>Signature file:</translation>
    </message>
    <message>
        <source>Format podpisu:</source>
        <translation>Signature format:</translation>
    </message>
    <message>
        <source>Typ podpisu :</source>
        <translation>Signature type :</translation>
    </message>
    <message>
        <source>Zapisz dokument</source>
        <translation>Save document</translation>
    </message>
    <message>
        <source>Plik z dokumentem:</source>
        <translation>Document file:</translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation>Display document</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Błąd podczas przygotowania profilu dla aplikacji.</source>
        <translation>Error preparing the profile for the application.</translation>
    </message>
    <message>
        <source>Plik nie zawiera poprawnego podpisu.</source>
        <translation>The file does not contain a valid signature.</translation>
    </message>
    <message>
        <source>Błąd podczas analizy pliku z podpisem.</source>
        <translation>Error while parsing the signature file.</translation>
    </message>
    <message>
        <source>Podpisane dokumenty:</source>
        <translation>Signed documents:</translation>
    </message>
    <message>
        <source>Brak aplikacji skojarzonej ze wskazanym typem pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation>No application is associated with the selected file type.
The file will not be displayed.</translation>
    </message>
    <message>
        <source>Błąd podczas uruchamiania aplikacji skojarzonej ze wskazanym typem pliku.</source>
        <translation>Error launching the application associated with the selected file type.</translation>
    </message>
    <message>
        <source>Błąd podczas ustanawiania blokady pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation>Error setting the file lock.
The file will not be displayed.</translation>
    </message>
    <message>
        <source>Dokument ma rozszerzenie pliku &quot;.xades&quot;, dla którego oprogramowaniem domyślnym jest Orvalis Signature. Nie można uruchomić drugiej instancji programu.
Prezentacja nie zostanie wykonana.</source>
        <translation>The document has the &quot;.xades&quot; file extension, for which Orvalis Signature is the default software. A second instance of the program cannot be started.
The file will not be displayed.</translation>
    </message>
    <message>
        <source>Nie można uruchomić drugiej instancji programu.
Prezentacja nie zostanie wykonana.</source>
        <translation>A second instance of the program cannot be started.
The file will not be displayed.</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>Błąd!</source>
        <translation>Error!</translation>
    </message>
</context>
<context>
    <name>FileExtListView</name>
    <message>
        <source>Dodaj rozszerzenie</source>
        <translation>Add extension</translation>
    </message>
    <message>
        <source>Usuń rozszerzenie</source>
        <translation>Remove extension</translation>
    </message>
</context>
<context>
    <name>FileExtListViewItemDelegate</name>
    <message>
        <source>Rozszerzenie już istnieje!</source>
        <translation>The extension already exists!</translation>
    </message>
</context>
<context>
    <name>GraphicalSignature</name>
    <message>
        <source>Nie ma plików do podpisania</source>
        <translation>There are no files to sign</translation>
    </message>
    <message>
        <source>Informacje jak poruszać się po pliku PDF</source>
        <translation>How to navigate the PDF file</translation>
    </message>
    <message>
        <source>Proszę zaznaczyć obszar w którym zostanie umieszczony podpis</source>
        <translation>Please select the area where the signature will be placed</translation>
    </message>
    <message>
        <source>Pierwsza strona</source>
        <translation>First page</translation>
    </message>
    <message>
        <source>Poprzednia strona</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>Następna strona</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>Ostatnia strona</source>
        <translation>Last page</translation>
    </message>
    <message>
        <source>Zastosuj dla pozostałych</source>
        <translation>Apply to the rest</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas konwersji pliku PDF na obrazy. </source>
        <translation>An error occurred while converting the PDF file to images. </translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Dla pliku: %1 nie udało się zastosować domyślnej lokalizacji efektu graficznego podpisu.</source>
        <translation>For file: %1 the default location of the graphical signature effect could not be applied.</translation>
    </message>
    <message>
        <source>Proszę wskazać odpowiednie miejsce</source>
        <translation>Please indicate the appropriate place</translation>
    </message>
</context>
<context>
    <name>GraphicalSignatureOptions</name>
    <message>
        <source>Dodaj napis &quot;Pieczęć elektroniczna złożona przez ...&quot;</source>
        <translation>Add the text &quot;Electronic seal applied by ...&quot;</translation>
    </message>
    <message>
        <source>Dodaj napis &quot;Podpisano elektronicznie przez ...&quot;</source>
        <translation>Add the text &quot;Electronically signed by ...&quot;</translation>
    </message>
    <message>
        <source>Dodaj logo</source>
        <translation>Add logo</translation>
    </message>
    <message>
        <source>Wybierz obraz</source>
        <translation>Select image</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Opieczętowany elektronicznie przez</source>
        <translation>Electronically sealed by</translation>
    </message>
    <message>
        <source>Podpisany elektronicznie przez</source>
        <translation>Electronically signed by</translation>
    </message>
    <message>
        <source>Select File</source>
        <translation>Select File</translation>
    </message>
    <message>
        <source>Files (*.png *.jpg *.jpeg, *.svg)</source>
        <translation>Files (*.png *.jpg *.jpeg, *.svg)</translation>
    </message>
    <message>
        <source>Czy chcesz anulować wszystkie podpisy?</source>
        <translation>Do you want to cancel all signatures?</translation>
    </message>
</context>
<context>
    <name>OVGuiUtils</name>
    <message>
        <source>Uwaga!</source>
        <translation>Warning!</translation>
    </message>
    <message>
        <source>Prezentacja podpisywanych danych odbywa się z wykorzystaniem skojarzenia rozszerzenia pliku z aplikacją przypisaną do niego w systemie operacyjnym. Ponieważ skojarzenia te mogą zostać zmienione bez wiedzy użytkownika, a także z powodu występowania wielu formatów danych, w których aktywna zawartość (np. makra) może zmieniać sposób wyświetlania, oprogramowanie Orvalis nie odpowiada za poprawność prezentacji danych. Użytkownik aplikacji odpowiedzialny jest za stosowanie takich formatów danych, których prezentacja jest uniezależniona od czasu i miejsca.</source>
        <translation>The data being signed is presented using the association of the file extension with the application assigned to it in the operating system. Because these associations can be changed without the user&apos;s knowledge, and because there are many data formats in which active content (e.g. macros) can change the way the data is displayed, the Orvalis software is not responsible for the correct presentation of the data. The user of the application is responsible for using data formats whose presentation is independent of time and place.</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Lista wyszukiwanych lokalizacji z plikiem pomocy:</source>
        <translation>List of locations searched for the help file:</translation>
    </message>
    <message>
        <source>Plik z pomocą nie został odnaleziony.</source>
        <translation>The help file was not found.</translation>
    </message>
    <message>
        <source>Nie udało się uruchomić pliku z pomocą</source>
        <translation>Failed to open the help file</translation>
    </message>
    <message>
        <source>Błąd weryfikacji typu podpisu</source>
        <translation>Signature type verification error</translation>
    </message>
    <message>
        <source>Nieznany</source>
        <translation>Unknown</translation>
    </message>
</context>
<context>
    <name>OVToolBar</name>
    <message>
        <source>Dodaj plik</source>
        <translation>Add file</translation>
    </message>
    <message>
        <source>Dodaj katalog</source>
        <translation>Add folder</translation>
    </message>
    <message>
        <source>Usuń zaznaczony plik z listy</source>
        <translation>Remove the selected file from the list</translation>
    </message>
    <message>
        <source>Usuń wszystkie pliki z listy</source>
        <translation>Remove all files from list</translation>
    </message>
    <message>
        <source>Dodaj załącznik</source>
        <translation>Add attachment</translation>
    </message>
    <message>
        <source>Pokaż pomoc</source>
        <translation>Show help</translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation>Display document</translation>
    </message>
    <message>
        <source>Prezentuj podpis</source>
        <translation>Display signature</translation>
    </message>
    <message>
        <source>Pokaż certyfikat</source>
        <translation>Show certificate</translation>
    </message>
    <message>
        <source>Konwertuj podpisy do postaci long</source>
        <translation>Convert signatures to LONG form</translation>
    </message>
    <message>
        <source>Pokaż raport</source>
        <translation>Show report</translation>
    </message>
    <message>
        <source>Pokaż raport zbiorczy</source>
        <translation>Show summary report</translation>
    </message>
    <message>
        <source>Otwórz katalog zawierający plik</source>
        <translation>Open the folder containing the file</translation>
    </message>
    <message>
        <source>Utwórz raport PDF</source>
        <translation>Create PDF report</translation>
    </message>
</context>
<context>
    <name>OrvGuiCtx</name>
    <message>
        <source>Opieczętowany elektronicznie przez</source>
        <translation>Electronically sealed by</translation>
    </message>
    <message>
        <source>Podpisany elektronicznie przez</source>
        <translation>Electronically signed by</translation>
    </message>
    <message>
        <source>Błąd usługi podpisującej zVera / kLoma.</source>
        <translation>zVera / kLoma signing service error.</translation>
    </message>
    <message>
        <source>Karta zablokowana !!!</source>
        <translation>Card blocked !!!</translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowy aktywny PIN podpisu z aplikacji mobilnej</source>
        <translation>An incorrect active signing PIN from the mobile app was entered</translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowe hasło do pieczęci</source>
        <translation>An incorrect seal password was entered</translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowy PIN</source>
        <translation>An incorrect PIN was entered</translation>
    </message>
    <message>
        <source>Wprowadzono nieprawidłowe hasło</source>
        <translation>An incorrect password was entered</translation>
    </message>
    <message>
        <source>Nieprawidłowe hasło do pliku z punktami zaufania</source>
        <translation>Incorrect password for the trust point file</translation>
    </message>
    <message>
        <source>Nieprawidłowe hasło do klucza do podpisywania</source>
        <translation>Incorrect signing key password</translation>
    </message>
    <message>
        <source>Brak uprawnień do klucza</source>
        <translation>No permission to use the key</translation>
    </message>
    <message>
        <source>Błąd połączenia z usługą podpisującą </source>
        <translation>Error connecting to the signing service </translation>
    </message>
    <message>
        <source>Transakcja podpisu nie została potwierdzona w aplikacji zVera.</source>
        <translation>The signing transaction was not approved in the zVera app.</translation>
    </message>
    <message>
        <source>Transakcja podpisu nie została potwierdzona w aplikacji kLoma.</source>
        <translation>The signing transaction was not approved in the kLoma app.</translation>
    </message>
    <message>
        <source>Błąd usługi podpisującej </source>
        <translation>Signing service error </translation>
    </message>
    <message>
        <source>Błąd serwera: </source>
        <translation>Server error: </translation>
    </message>
    <message>
        <source>Błąd usługi podpisującej zVera.</source>
        <translation>zVera signing service error.</translation>
    </message>
    <message>
        <source>
Nie można kontynuować operacji składania podpisu.</source>
        <translation>
The signing operation cannot continue.</translation>
    </message>
    <message>
        <source>Nie można wczytać certyfikatu użytkownika.</source>
        <translation>Unable to load the user certificate.</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika został unieważniony.</source>
        <translation>The user certificate has been revoked.</translation>
    </message>
    <message>
        <source>Certyfikatu użytkownika jest poza okresem ważności.</source>
        <translation>The user certificate is outside its validity period.</translation>
    </message>
    <message>
        <source>Błąd inicjalizacji biblioteki PKCS#11.
Kod błędu: %1</source>
        <translation>PKCS#11 library initialization error.
Error code: %1</translation>
    </message>
    <message>
        <source>Nie można ustawić proxy.</source>
        <translation>Unable to set the proxy.</translation>
    </message>
    <message>
        <source>Kod błędu: </source>
        <translation>Error code: </translation>
    </message>
    <message>
        <source>Błędny Pin!</source>
        <translation>Incorrect PIN!</translation>
    </message>
    <message>
        <source>Skrót wiadomości (Message digest)</source>
        <translation>Message digest</translation>
    </message>
    <message>
        <source>Typ zawartości (Content type)</source>
        <translation>Content type</translation>
    </message>
    <message>
        <source>Deklarowany czas złożenia podpisu (Signing time)</source>
        <translation>Claimed signing time (Signing time)</translation>
    </message>
    <message>
        <source>Certyfikat klucza podpisującego (Signing certificate)</source>
        <translation>Signing key certificate (Signing certificate)</translation>
    </message>
    <message>
        <source>Polityka podpisu</source>
        <translation>Signature policy</translation>
    </message>
    <message>
        <source>Random nonce</source>
        <translation>Random nonce</translation>
    </message>
    <message>
        <source>Numer kolejny (Sequence number)</source>
        <translation>Sequence number</translation>
    </message>
    <message>
        <source>Content hint</source>
        <translation>Content hint</translation>
    </message>
    <message>
        <source>Issuer and Serial Number</source>
        <translation>Issuer and Serial Number</translation>
    </message>
    <message>
        <source>KIR signed file name</source>
        <translation>KIR signed file name</translation>
    </message>
    <message>
        <source>Rodzaj zobowiązania (Commitment type)</source>
        <translation>Commitment type</translation>
    </message>
    <message>
        <source>Signature production place</source>
        <translation>Signature production place</translation>
    </message>
    <message>
        <source>Rola, w której występuje podpisujący (Signer Role)</source>
        <translation>Role of the signer (Signer Role)</translation>
    </message>
    <message>
        <source>Data object format</source>
        <translation>Data object format</translation>
    </message>
    <message>
        <source>Nieznany typ atrybutu</source>
        <translation>Unknown attribute type</translation>
    </message>
    <message>
        <source>Dokument</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>Plik nie zawiera poprawnego podpisu.</source>
        <translation>The file does not contain a valid signature.</translation>
    </message>
    <message>
        <source>Błąd podczas analizy pliku z podpisem.</source>
        <translation>Error while parsing the signature file.</translation>
    </message>
    <message>
        <source>Dokumenty odłączone</source>
        <translation>Detached documents</translation>
    </message>
    <message>
        <source>Niepoprawna wartość podpisu pod dokumentem.</source>
        <translation>Invalid signature value for the document.</translation>
    </message>
    <message>
        <source>Niezgodne skróty z podpisu i dokumentu.</source>
        <translation>The hashes in the signature and the document do not match.</translation>
    </message>
    <message>
        <source>Błąd weryfikacji ścieżki certyfikatów.</source>
        <translation>Certificate path verification error.</translation>
    </message>
    <message>
        <source>Niepoprawna struktura podpisu.</source>
        <translation>Invalid signature structure.</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika jest przeterminowany. Do pełnej weryfikacji brakuje listy CRL
 wystawionej przed upływem terminu ważności certyfikatu.</source>
        <translation>The user certificate has expired. Full verification requires a CRL
 issued before the certificate&apos;s expiry date.</translation>
    </message>
    <message>
        <source>Status weryfikacji podpisu: </source>
        <translation>Signature verification status: </translation>
    </message>
    <message>
        <source>Kontrasygnata</source>
        <translation>Countersignature</translation>
    </message>
    <message>
        <source>Podpis</source>
        <translation>Signature</translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile kontrpodpis został złożony przed </source>
        <translation>The verification result has evidential value provided that the countersignature was created before </translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile podpis został złożony przed </source>
        <translation>The verification result has evidential value provided that the signature was created before </translation>
    </message>
    <message>
        <source>Błąd orvSetVerifyTime </source>
        <translation>orvSetVerifyTime error </translation>
    </message>
    <message>
        <source>Znaczniki czasu: </source>
        <translation>Timestamps: </translation>
    </message>
    <message>
        <source>Znacznik czasu</source>
        <translation>Timestamp</translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation>Timestamp. Unable to retrieve timestamp information.</translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation>Timestamp. Unable to retrieve timestamp status information.</translation>
    </message>
    <message>
        <source>Archiwalne znaczniki czasu: </source>
        <translation>Archive timestamps: </translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu</source>
        <translation>Archive timestamp</translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation>Archive timestamp. Unable to retrieve timestamp information.</translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation>Archive timestamp. Unable to retrieve timestamp status information.</translation>
    </message>
    <message>
        <source>Kontrasygnaty: </source>
        <translation>Countersignatures: </translation>
    </message>
    <message>
        <source>Kontrasygnata </source>
        <translation>Countersignature </translation>
    </message>
    <message>
        <source>Podpisana przez:</source>
        <translation>Signed by:</translation>
    </message>
    <message>
        <source>Nie udało się policzyć skrótu SHA256 z dokumentu: </source>
        <translation>Failed to compute the SHA256 hash of the document: </translation>
    </message>
    <message>
        <source>Skrot SHA256 z dokumentu: </source>
        <translation>SHA256 hash of the document: </translation>
    </message>
    <message>
        <source>Liczba podpisów: </source>
        <translation>Number of signatures: </translation>
    </message>
    <message>
        <source>Podpis numer: </source>
        <translation>Signature number: </translation>
    </message>
    <message>
        <source>Typ podpisu: </source>
        <translation>Signature type: </translation>
    </message>
    <message>
        <source>Brak podpisów</source>
        <translation>No signatures</translation>
    </message>
    <message>
        <source>Podpis </source>
        <translation>Signature </translation>
    </message>
    <message>
        <source>Brak certyfikatu wysyłającego</source>
        <translation>No sender certificate</translation>
    </message>
    <message>
        <source>Funkcja skrótu podpisu: </source>
        <translation>Signature hash function: </translation>
    </message>
    <message>
        <source>Funkcja skrótu dokumentu: </source>
        <translation>Document hash function: </translation>
    </message>
    <message>
        <source>Podpisany przez: </source>
        <translation>Signed by: </translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień podany w znaczniku czasu.</source>
        <translation>Signature validity verified as of the time given in the timestamp.</translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień </source>
        <translation>Signature validity verified as of </translation>
    </message>
    <message>
        <source>Certyfikat straci ważność za </source>
        <translation>The certificate will expire in </translation>
    </message>
    <message>
        <source> dzień.</source>
        <translation> day.</translation>
    </message>
    <message>
        <source> dni.</source>
        <translation> days.</translation>
    </message>
    <message>
        <source>Nie znaleziono karty.</source>
        <translation>No card found.</translation>
    </message>
    <message>
        <source>Rozpoczynanie podpisywania.</source>
        <translation>Starting signing.</translation>
    </message>
    <message>
        <source>Nie można zweryfikować certyfikatu użytkownika.</source>
        <translation>Unable to verify the user certificate.</translation>
    </message>
    <message>
        <source>Nie można pobrać ścieżki weryfikacji dla certyfikatu użytkownika.</source>
        <translation>Unable to retrieve the verification path for the user certificate.</translation>
    </message>
    <message>
        <source>Nie można pobrać certyfikatu użytkownika ze ścieżki weryfikacji.</source>
        <translation>Unable to retrieve the user certificate from the verification path.</translation>
    </message>
    <message>
        <source>Certyfikat podpisującego</source>
        <translation>Signer&apos;s certificate</translation>
    </message>
    <message>
        <source>Podpisane atrybuty</source>
        <translation>Signed attributes</translation>
    </message>
    <message>
        <source>Wystawiony przez:</source>
        <translation>Issued by:</translation>
    </message>
    <message>
        <source>Nie można uzyskać informacji o wystawcy znacznika. Brak identyfikatora wyróżniającego.</source>
        <translation>Unable to retrieve information about the timestamp issuer. No distinguished name.</translation>
    </message>
    <message>
        <source>Nie został uwzględniony przy weryfikacji podpisu</source>
        <translation>Not taken into account in signature verification</translation>
    </message>
    <message>
        <source>nieweryfikowalna</source>
        <translation>unverifiable</translation>
    </message>
    <message>
        <source>nieweryfikowalny</source>
        <translation>unverifiable</translation>
    </message>
    <message>
        <source>niepoprawna</source>
        <translation>invalid</translation>
    </message>
    <message>
        <source>niepoprawny</source>
        <translation>invalid</translation>
    </message>
    <message>
        <source>nie w pełni zweryfikowana</source>
        <translation>not fully verified</translation>
    </message>
    <message>
        <source>nie w pełni zweryfikowany</source>
        <translation>not fully verified</translation>
    </message>
    <message>
        <source>poprawnie zweryfikowana</source>
        <translation>successfully verified</translation>
    </message>
    <message>
        <source>poprawnie zweryfikowany</source>
        <translation>successfully verified</translation>
    </message>
    <message>
        <source> nieweryfikowalny</source>
        <translation> unverifiable</translation>
    </message>
    <message>
        <source> niepoprawny</source>
        <translation> invalid</translation>
    </message>
    <message>
        <source> nie w pełni zweryfikowany</source>
        <translation> not fully verified</translation>
    </message>
    <message>
        <source>Rodzaj pieczęci: kwalifikowana</source>
        <translation>Seal type: qualified</translation>
    </message>
    <message>
        <source>Rodzaj podpisu: kwalifikowany</source>
        <translation>Signature type: qualified</translation>
    </message>
    <message>
        <source>Rodzaj pieczęci: zaawansowana, weryfikowana kwalifikowanym certyfikatem</source>
        <translation>Seal type: advanced, supported by a qualified certificate</translation>
    </message>
    <message>
        <source>Rodzaj podpisu: zaawansowany, weryfikowany kwalifikowanym certyfikatem</source>
        <translation>Signature type: advanced, supported by a qualified certificate</translation>
    </message>
    <message>
        <source>Rodzaj pieczęci: niekwalifikowana</source>
        <translation>Seal type: non-qualified</translation>
    </message>
    <message>
        <source>Rodzaj podpisu: niekwalifikowany</source>
        <translation>Signature type: non-qualified</translation>
    </message>
    <message>
        <source>Certyfikat jest certyfikatem kwalifikowanym</source>
        <translation>The certificate is a qualified certificate</translation>
    </message>
    <message>
        <source>Certyfikat NIE jest certyfikatem kwalifikowanym</source>
        <translation>The certificate is NOT a qualified certificate</translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
(orvGetProfileAttr : </source>
        <translation>Configuration error.
(orvGetProfileAttr: </translation>
    </message>
    <message>
        <source>Podpisy zVera nie są wspierane w bieżącej bibliotece PKCS#11. Aby skorzystać z podpisów zVera pobierz najnowszą wersję oprogramowania Kalvex ze strony </source>
        <translation>zVera signatures are not supported by the current PKCS#11 library. To use zVera signatures, download the latest version of the Kalvex software from </translation>
    </message>
    <message>
        <source>(orvInitEx kod błędu : </source>
        <translation>(orvInitEx error code: </translation>
    </message>
    <message>
        <source>Błąd ustawienia opcji: </source>
        <translation>Error setting option: </translation>
    </message>
    <message>
        <source>initOrvTls() Błąd funkcji orvCreateProfile</source>
        <translation>initOrvTls() Error in function orvCreateProfile</translation>
    </message>
    <message>
        <source>initOrvTls() Błąd funkcji orvInitEx: </source>
        <translation>initOrvTls() Error in function orvInitEx: </translation>
    </message>
    <message>
        <source>initOrvTls() Błąd funkcji orvAuthenticateEx: </source>
        <translation>initOrvTls() Error in function orvAuthenticateEx: </translation>
    </message>
    <message>
        <source>Błąd wczytywania certyfikatu TLS z konfiguracji. Kod błędu: </source>
        <translation>Error loading the TLS certificate from the configuration. Error code: </translation>
    </message>
    <message>
        <source>Błąd dodawania certyfikatu TLS do punktu zaufania. Kod błędu: </source>
        <translation>Error adding the TLS certificate to the trust point. Error code: </translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
(</source>
        <translation>Configuration error.
(</translation>
    </message>
    <message>
        <source>Błąd kopiowania ustawień w rejestrze</source>
        <translation>Error copying settings in the registry</translation>
    </message>
    <message>
        <source>Błąd podczas kopiowania profilu</source>
        <translation>Error copying the profile</translation>
    </message>
    <message>
        <source>Ta wersja programu nie obsługuje profili zapisanych w pliku</source>
        <translation>This version of the program does not support profiles saved in a file</translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
Nie ma utworzonych żadnych profili. </source>
        <translation>Configuration error.
No profiles have been created. </translation>
    </message>
    <message>
        <source>Konfiguracja pakietu nie zawiera żadnego profilu.</source>
        <translation>The package configuration does not contain any profile.</translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
(Błąd odczytu profilu : </source>
        <translation>Configuration error.
(Error reading profile: </translation>
    </message>
    <message>
        <source>Błąd odczytu profilu </source>
        <translation>Error reading profile </translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
Nieobsługiwany typ bazy danych.</source>
        <translation>Configuration error.
Unsupported database type.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas tworzenia katalogu: </source>
        <translation>An error occurred while creating the folder: </translation>
    </message>
    <message>
        <source>Błąd konfiguracji.
Nie można utworzyć bazy dla użytkownika. Kod błędu : </source>
        <translation>Configuration error.
Unable to create the user database. Error code: </translation>
    </message>
    <message>
        <source>Błąd!</source>
        <translation>Error!</translation>
    </message>
</context>
<context>
    <name>OrvalisAbstractActionDialog</name>
    <message>
        <source>Sprawdzanie statusu certyfikatu…</source>
        <translation>Checking the certificate status…</translation>
    </message>
    <message>
        <source>Podpis elektroniczny</source>
        <translation>Electronic signature</translation>
    </message>
    <message>
        <source>GroupBox</source>
        <translation>GroupBox</translation>
    </message>
    <message>
        <source>Katalogi wyjściowe</source>
        <translation>Output folders</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
</context>
<context>
    <name>OrvalisAbstractActionQThread</name>
    <message>
        <source>Błędny Pin!</source>
        <translation>Incorrect PIN!</translation>
    </message>
    <message>
        <source>Brak Pinu tokenu do podpisu!</source>
        <translation>No signing PIN for the token!</translation>
    </message>
    <message>
        <source>Błąd weryfikacji podpisu: </source>
        <translation>Signature verification error: </translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci LONG: </source>
        <translation>Error creating the LONG form: </translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci archiwalnej: </source>
        <translation>Error creating the archive form: </translation>
    </message>
    <message>
        <source>Dokument pominięty na żądanie użytkownika</source>
        <translation>Document skipped at the user&apos;s request</translation>
    </message>
</context>
<context>
    <name>OrvalisAbstractActionWizard</name>
    <message>
        <source>Podpis elektroniczny</source>
        <translation>Electronic signature</translation>
    </message>
</context>
<context>
    <name>OrvalisMainDialog</name>
    <message>
        <source>Funkcje podstawowe</source>
        <translation>Basic functions</translation>
    </message>
    <message>
        <source>Funkcje zaawansowane</source>
        <translation>Advanced functions</translation>
    </message>
    <message>
        <source>Karta</source>
        <translation>Card</translation>
    </message>
    <message>
        <source>Wersja:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>Ustawienia..</source>
        <translation>Settings..</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Ustawienia...</source>
        <translation>Settings...</translation>
    </message>
    <message>
        <source>Wersja: </source>
        <translation>Version: </translation>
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
        <translation>Sign and encrypt</translation>
    </message>
    <message>
        <source>Odszyfruj i weryfikuj</source>
        <translation>Decrypt and verify</translation>
    </message>
    <message>
        <source>Podpisz</source>
        <translation>Sign</translation>
    </message>
    <message>
        <source>Pieczętuj</source>
        <translation>Seal</translation>
    </message>
    <message>
        <source>Weryfikuj</source>
        <translation>Verify</translation>
    </message>
    <message>
        <source>Kontrasygnata</source>
        <translation>Countersignature</translation>
    </message>
    <message>
        <source>Znakuj
czasem</source>
        <translation>Add
timestamp</translation>
    </message>
    <message>
        <source>Zmień PIN</source>
        <translation>Change PIN</translation>
    </message>
    <message>
        <source>Odblokuj kartę</source>
        <translation>Unblock card</translation>
    </message>
    <message>
        <source>Pobierz dane do
 logowania do serwera 
 znakowania czasem</source>
        <translation>Get login credentials
 for the timestamping 
 server</translation>
    </message>
    <message>
        <source>Podpisz dokument 
XML z załącznikami</source>
        <translation>Sign XML document 
with attachments</translation>
    </message>
    <message>
        <source>Diagnostyka</source>
        <translation>Diagnostics</translation>
    </message>
    <message>
        <source>Odnowienie certyfikatu</source>
        <translation>Certificate renewal</translation>
    </message>
    <message>
        <source>Konfiguracja zVera / kLoma</source>
        <translation>zVera / kLoma configuration</translation>
    </message>
    <message>
        <source>Znakuj czasem</source>
        <translation>Add timestamp</translation>
    </message>
    <message>
        <source>Pobierz dane do logowania do serwera znakowania czasem</source>
        <translation>Get login credentials for the timestamping server</translation>
    </message>
    <message>
        <source>Podpisz dokument XML z załącznikami</source>
        <translation>Sign XML document with attachments</translation>
    </message>
    <message>
        <source>Dla centrów certyfikacyjnych innych niż Dalmoro nie ma możliwości wykonywania operacji na kartach, takich jak odblokowanie karty, zmiana numeru PIN czy odnowienie certyfikatu.</source>
        <translation>For certification authorities other than Dalmoro, card operations such as unblocking the card, changing the PIN or renewing the certificate are not available.</translation>
    </message>
    <message>
        <source>Pieczęć zdalna nie jest skonfigurowana. Jeśli chcesz skonfigurować pieczęć zdalną, naciśnij przycisk „Anuluj”, a później wejdź do ustawień programu i w zakładce „jPelt” wprowadź dane konfiguracyjne.</source>
        <translation>The remote seal is not configured. If you want to configure a remote seal, press the “Cancel” button, then open the program settings and enter the configuration data in the “jPelt” tab.</translation>
    </message>
    <message>
        <source>Jeśli masz pieczęć na karcie, użyj klawisza „Podpisz”.</source>
        <translation>If you have a seal on the card, use the “Sign” button.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas wyboru certyfikatu!</source>
        <translation>An error occurred while selecting the certificate!</translation>
    </message>
    <message>
        <source>Dane do logowania do serwera znakowania czasem: </source>
        <translation>Timestamping server login credentials: </translation>
    </message>
    <message>
        <source>Adres: </source>
        <translation>Address: </translation>
    </message>
    <message>
        <source>Login: </source>
        <translation>Login: </translation>
    </message>
    <message>
        <source>Hasło: </source>
        <translation>Password: </translation>
    </message>
</context>
<context>
    <name>OrvalisSignatureGui</name>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję</source>
        <translation>To start the program, close the other instance</translation>
    </message>
    <message>
        <source>Wskazanych plików nie przekazano do działającego programu.</source>
        <translation>The files given were not handed to the running program.</translation>
    </message>
    <message>
        <source>Poprzednio uruchomiony program kończy pracę. Spróbuj uruchomić go ponownie za chwilę.</source>
        <translation>The program started before is finishing. Try to start it again in a moment.</translation>
    </message>
    <message>
        <source>Działający program nie odpowiedział; nie wiadomo, czy przyjął wskazane pliki.</source>
        <translation>The running program did not answer; it is not known whether it took the files given.</translation>
    </message>
</context>
<context>
    <name>OrvalisTranslator</name>
    <message>
        <source>Brak zdefiniowanego serwera znakowania czasem</source>
        <translation>No timestamping server defined</translation>
    </message>
    <message>
        <source>Wskazany plik nie zawiera prawidłowego podpisu</source>
        <translation>The selected file does not contain a valid signature</translation>
    </message>
    <message>
        <source>Proszę włożyć kartę do czytnika</source>
        <translation>Please insert the card into the reader</translation>
    </message>
    <message>
        <source>Błąd podczas komunikacji z kartą</source>
        <translation>Error communicating with the card</translation>
    </message>
    <message>
        <source>Wskazany plik nie jest plikiem XML.</source>
        <translation>The selected file is not an XML file.</translation>
    </message>
    <message>
        <source>Błąd połączenia z serwerem</source>
        <translation>Server connection error</translation>
    </message>
    <message>
        <source>Zbyt duży rozmiar pliku.</source>
        <translation>The file is too large.</translation>
    </message>
    <message>
        <source>Nie udało się pobrać certyfikatu.</source>
        <translation>Failed to retrieve the certificate.</translation>
    </message>
    <message>
        <source>Błędny certyfikat SSL</source>
        <translation>Invalid SSL certificate</translation>
    </message>
    <message>
        <source>Błąd połączenia przy pomocy SSL</source>
        <translation>SSL connection error</translation>
    </message>
    <message>
        <source>Błędny format URL.</source>
        <translation>Invalid URL format.</translation>
    </message>
    <message>
        <source>Nie udało się rozpoznać adresu serwera.</source>
        <translation>Failed to resolve the server address.</translation>
    </message>
    <message>
        <source>Przekroczony czas oczekiwania.</source>
        <translation>Timeout exceeded.</translation>
    </message>
    <message>
        <source>Zbyt duży rozmiar podpisu.</source>
        <translation>The signature is too large.</translation>
    </message>
    <message>
        <source>Dokument pominięty na żądanie użytkownika</source>
        <translation>Document skipped at the user&apos;s request</translation>
    </message>
    <message>
        <source>Brak dokumentu do weryfikacji podpisu odłączonego</source>
        <translation>No document to verify the detached signature</translation>
    </message>
    <message>
        <source>W celu złożenia następnego podpisu wybierz &quot;Funkcje zaawansowane\Dodaj podpis&quot;</source>
        <translation>To create another signature, select &quot;Advanced functions\Add signature&quot;</translation>
    </message>
    <message>
        <source>Nie można utworzyć pliku tymczasowego</source>
        <translation>Unable to create a temporary file</translation>
    </message>
    <message>
        <source>Nie można usunąć pliku wejściowego </source>
        <translation>Unable to delete the input file </translation>
    </message>
    <message>
        <source>Nie można zmienić nazwy pliku wyjściowego</source>
        <translation>Unable to rename the output file</translation>
    </message>
    <message>
        <source>Operacja niedostępna dla dokumentu pdf</source>
        <translation>Operation not available for PDF documents</translation>
    </message>
    <message>
        <source>Błąd wewnętrzny aplikacji</source>
        <translation>Internal application error</translation>
    </message>
    <message>
        <source>Nie można otworzyć podpisanego dokumentu</source>
        <translation>Unable to open the signed document</translation>
    </message>
    <message>
        <source>Dodawanie kontrpodpisu do podpisów w postaci LONG lub archiwalnej nie jest aktualnie obsługiwane</source>
        <translation>Adding a countersignature to signatures in LONG or archive form is currently not supported</translation>
    </message>
    <message>
        <source>Lista CRL jest przeterminowana</source>
        <translation>The CRL has expired</translation>
    </message>
    <message>
        <source>Niepoprawny format listy CRL</source>
        <translation>Invalid CRL format</translation>
    </message>
    <message>
        <source>Brak pamięci</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>Błąd bazy danych</source>
        <translation>Database error</translation>
    </message>
    <message>
        <source>Błędne parametry wywołania funkcji API</source>
        <translation>Invalid API function call parameters</translation>
    </message>
    <message>
        <source>Błąd otwarcia pliku wejściowego</source>
        <translation>Error opening the input file</translation>
    </message>
    <message>
        <source>Plik wejściowy jest pusty</source>
        <translation>The input file is empty</translation>
    </message>
    <message>
        <source>Wewnętrzny błąd Orvalis</source>
        <translation>Orvalis internal error</translation>
    </message>
    <message>
        <source>API nie zainicjowane</source>
        <translation>API not initialized</translation>
    </message>
    <message>
        <source>Nieznany wyjątek</source>
        <translation>Unknown exception</translation>
    </message>
    <message>
        <source>Wskazana lista CRL nie może być dodana do bazy danych ponieważ czas jej utworzenia jest późniejszy niż czas aktualny, należy sprawdzić aktualny czas i datę ustawione w komputerze</source>
        <translation>The selected CRL cannot be added to the database because its creation time is later than the current time; check the current time and date set on the computer</translation>
    </message>
    <message>
        <source>Błąd weryfikacji podpisu pod listą CRL</source>
        <translation>Error verifying the CRL signature</translation>
    </message>
    <message>
        <source>Błąd budowy ścieżki certyfikatów dla listy CRL</source>
        <translation>Error building the certificate path for the CRL</translation>
    </message>
    <message>
        <source>Wystąpił błąd weryfikacji listy CRL</source>
        <translation>A CRL verification error occurred</translation>
    </message>
    <message>
        <source>Wskazany plik nie istnieje</source>
        <translation>The file does not exist</translation>
    </message>
</context>
<context>
    <name>OverwriteExtQuestionDialog</name>
    <message>
        <source>Plik o nazwie: </source>
        <translation>The file named: </translation>
    </message>
    <message>
        <source> już istnieje.
</source>
        <translation> already exists.
</translation>
    </message>
    <message>
        <source>Czy chcesz go zastapić nowym plikiem?</source>
        <translation>Do you want to replace it with the new file?</translation>
    </message>
    <message>
        <source>Położenie pliku : </source>
        <translation>File location : </translation>
    </message>
    <message>
        <source>Uwaga</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Plik</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Zastąp</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Kontynuuj nadpisując ten plik</source>
        <translation>Continue and overwrite this file</translation>
    </message>
    <message>
        <source>Zastąp wszystkie</source>
        <translation>Replace all</translation>
    </message>
    <message>
        <source>Kontunuuj nadpisując wszystkie pliki</source>
        <translation>Continue and overwrite all files</translation>
    </message>
    <message>
        <source>Nie zastępuj</source>
        <translation>Do not replace</translation>
    </message>
    <message>
        <source>Pomiń ten dokument</source>
        <translation>Skip this document</translation>
    </message>
    <message>
        <source>Zmień nazwę</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Wprowadź nową nazwę dokumentu</source>
        <translation>Enter a new document name</translation>
    </message>
    <message>
        <source>Przerwij</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>Pomiń wszystkie dokumenty</source>
        <translation>Skip all documents</translation>
    </message>
</context>
<context>
    <name>PdfRaportGenerator</name>
    <message>
        <source>Znaczniki czasu: </source>
        <translation>Timestamps: </translation>
    </message>
    <message>
        <source>znacznik czasu</source>
        <translation>timestamp</translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation>Timestamp. Unable to retrieve timestamp information.</translation>
    </message>
    <message>
        <source>Znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation>Timestamp. Unable to retrieve timestamp status information.</translation>
    </message>
    <message>
        <source>Archiwalne znaczniki czasu: </source>
        <translation>Archive timestamps: </translation>
    </message>
    <message>
        <source>archiwalny znacznik czasu</source>
        <translation>archive timestamp</translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o znaczniku.</source>
        <translation>Archive timestamp. Unable to retrieve timestamp information.</translation>
    </message>
    <message>
        <source>Archiwalny znacznik czasu. Nie można pobrać informacji o statusie znacznika.</source>
        <translation>Archive timestamp. Unable to retrieve timestamp status information.</translation>
    </message>
    <message>
        <source>Kontrasygnata</source>
        <translation>Countersignature</translation>
    </message>
    <message>
        <source>Podpis</source>
        <translation>Signature</translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile kontrpodpis został złożony przed </source>
        <translation>The verification result has evidential value provided that the countersignature was created before </translation>
    </message>
    <message>
        <source>Wynik weryfikacji ma wartość dowodową, o ile podpis został złożony przed </source>
        <translation>The verification result has evidential value provided that the signature was created before </translation>
    </message>
    <message>
        <source>Status weryfikacji podpisu: </source>
        <translation>Signature verification status: </translation>
    </message>
    <message>
        <source>Kontrasygnaty: </source>
        <translation>Countersignatures: </translation>
    </message>
    <message>
        <source>Kontrasygnata </source>
        <translation>Countersignature </translation>
    </message>
    <message>
        <source>Data wygenerowania raportu: </source>
        <translation>Report generated on: </translation>
    </message>
    <message>
        <source>Plik: </source>
        <translation>File: </translation>
    </message>
    <message>
        <source>Skrót SHA256 z pliku: </source>
        <translation>SHA256 hash of the file: </translation>
    </message>
    <message>
        <source>Brak podpisów</source>
        <translation>No signatures</translation>
    </message>
    <message>
        <source>Liczba podpisów: </source>
        <translation>Number of signatures: </translation>
    </message>
    <message>
        <source>Typ podpisu: </source>
        <translation>Signature type: </translation>
    </message>
    <message>
        <source>Funkcja skrótu podpisu: </source>
        <translation>Signature hash function: </translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień </source>
        <translation>Signature validity verified as of </translation>
    </message>
    <message>
        <source>Ważność podpisu zweryfikowana na dzień podany w znaczniku czasu.</source>
        <translation>Signature validity verified as of the time given in the timestamp.</translation>
    </message>
    <message>
        <source>Podpis </source>
        <translation>Signature </translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku PDF w zewnętrznym programie.</source>
        <translation>Failed to open the PDF file in an external program.</translation>
    </message>
    <message>
        <source>KONIEC RAPORTU</source>
        <translation>END OF REPORT</translation>
    </message>
    <message>
        <source>Kwalifikowany</source>
        <translation>Qualified</translation>
    </message>
    <message>
        <source>Niekwalifikowany</source>
        <translation>Non-qualified</translation>
    </message>
    <message>
        <source>Nie został uwzględniony przy weryfikacji podpisu</source>
        <translation>Not taken into account in signature verification</translation>
    </message>
</context>
<context>
    <name>PinDialog</name>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Wprowadź PIN</source>
        <translation>Enter PIN</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Wprowadzanie PIN-u</source>
        <translation>PIN entry</translation>
    </message>
    <message>
        <source>Podaj PIN chroniący klucz do podpisywania</source>
        <translation>Enter the PIN that protects the signing key</translation>
    </message>
    <message>
        <source>Wprowadzanie hasła</source>
        <translation>Password entry</translation>
    </message>
    <message>
        <source>Podaj hasło chroniące klucz do podpisywania</source>
        <translation>Enter the password that protects the signing key</translation>
    </message>
    <message>
        <source>Podaj hasło chroniące klucz do szyfrowania</source>
        <translation>Enter the password that protects the encryption key</translation>
    </message>
    <message>
        <source>Podaj hasło chroniące nośnik punktów zaufania</source>
        <translation>Enter the password that protects the trust anchor store</translation>
    </message>
    <message>
        <source>Podaj dodatkowy PIN chroniący klucz do podpisywania</source>
        <translation>Enter the additional PIN that protects the signing key</translation>
    </message>
    <message>
        <source>Podaj PIN#1 (PIN do karty). Jest on taki sam jak PIN do podpisu jeżeli podczas aktywacji karty użyto ustawień domyślnych.</source>
        <translation>Enter PIN#1 (the card PIN). It is the same as the signing PIN if the default settings were used when the card was activated.</translation>
    </message>
    <message>
        <source>Wprowadzanie hasła do pieczęci</source>
        <translation>Seal password entry</translation>
    </message>
    <message>
        <source>Podaj hasło do pieczęci.</source>
        <translation>Enter the seal password.</translation>
    </message>
</context>
<context>
    <name>Pkcs11Utils</name>
    <message>
        <source>Brak karty</source>
        <translation>No card</translation>
    </message>
    <message>
        <source>Karta : </source>
        <translation>Card: </translation>
    </message>
    <message>
        <source>Numer seryjny : </source>
        <translation>Serial number: </translation>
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
        <translation>Please wait...</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Wskazana ścieżka nie jest zwykłym plikiem: </source>
        <translation>The path is not a regular file: </translation>
    </message>
    <message>
        <source>Błąd podczas komunikacji z serwerem. </source>
        <translation>Error communicating with the server. </translation>
    </message>
    <message>
        <source>Na serwerze nie ma PUK&apos;u.</source>
        <translation>There is no PUK on the server.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas recertyfikacji!</source>
        <translation>An error occurred during recertification!</translation>
    </message>
    <message>
        <source>W celu autoryzacji zostaniesz teraz poproszony o podanie PIN&apos;u do podpisu.</source>
        <translation>For authorization, you will now be asked to enter the signing PIN.</translation>
    </message>
    <message>
        <source>Wystapił błąd podczas zapisywania pliku:
</source>
        <translation>An error occurred while saving the file:
</translation>
    </message>
    <message>
        <source>Certyfikat został poprawnie zapisany do pliku:
</source>
        <translation>The certificate has been successfully saved to file:
</translation>
    </message>
    <message>
        <source>Nowy PIN</source>
        <translation>New PIN</translation>
    </message>
    <message>
        <source>Powtórzenie PIN-u</source>
        <translation>Repeat PIN</translation>
    </message>
    <message>
        <source>Długość PIN-u</source>
        <translation>PIN length</translation>
    </message>
    <message>
        <source>Odblokuj kartę</source>
        <translation>Unblock card</translation>
    </message>
    <message>
        <source>Kod PUK</source>
        <translation>PUK</translation>
    </message>
    <message>
        <source>Odblokuj</source>
        <translation>Unblock</translation>
    </message>
    <message>
        <source>Zmiana PIN-u</source>
        <translation>PIN change</translation>
    </message>
    <message>
        <source>Aktualny PIN</source>
        <translation>Current PIN</translation>
    </message>
    <message>
        <source>Zmień</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source> Dla biblioteki: </source>
        <translation> For library: </translation>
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
        <source>Nie znaleziono tokenu.</source>
        <translation>Token not found.</translation>
    </message>
    <message>
        <source>PIN użytkownika nie jest zablokowany.</source>
        <translation>The user PIN is not blocked.</translation>
    </message>
    <message>
        <source>Status PIN&apos;u użytkownika jest nieznany.</source>
        <translation>The user PIN status is unknown.</translation>
    </message>
    <message>
        <source>PIN użytkownika nie jest zainicjalizowany.</source>
        <translation>The user PIN is not initialized.</translation>
    </message>
    <message>
        <source>PIN użytkownika jest zablokowany.</source>
        <translation>The user PIN is blocked.</translation>
    </message>
    <message>
        <source>Pozostała liczba prób: </source>
        <translation>Remaining attempts: </translation>
    </message>
    <message>
        <source>PIN do podpisu</source>
        <translation>Signing PIN</translation>
    </message>
    <message>
        <source>PIN do karty</source>
        <translation>Card PIN</translation>
    </message>
    <message>
        <source>Wystąpił błąd!
</source>
        <translation>An error occurred!
</translation>
    </message>
    <message>
        <source>Podany PIN jest taki sam jak poprzedni. Proszę wprowadzić inny PIN!</source>
        <translation>The PIN entered is the same as the previous one. Please enter a different PIN!</translation>
    </message>
    <message>
        <source>
Pozostaw podłączoną jedynie kartę, którą chcesz odblokować.</source>
        <translation>
Leave connected only the card you want to unblock.</translation>
    </message>
    <message>
        <source>
Pozostaw podłączoną jedynie kartę, dla której chcesz przeprowadzić zmianę kodu PIN.</source>
        <translation>
Leave connected only the card whose PIN you want to change.</translation>
    </message>
    <message>
        <source>Nie znaleziono oczekiwanej karty!</source>
        <translation>The expected card was not found!</translation>
    </message>
    <message>
        <source>Nazwa tokenu</source>
        <translation>Token name</translation>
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
        <source>Nie wszystkie wymagane pola zostały uzupełnione.</source>
        <translation>Not all required fields have been filled in.</translation>
    </message>
    <message>
        <source>Niepoprawnie powtórzone hasło.</source>
        <translation>The repeated password does not match.</translation>
    </message>
    <message>
        <source>Karta odblokowana.</source>
        <translation>Card unblocked.</translation>
    </message>
    <message>
        <source>PIN zmieniony.</source>
        <translation>PIN changed.</translation>
    </message>
    <message>
        <source>Nieprawidłowy kod PUK.</source>
        <translation>Invalid PUK.</translation>
    </message>
    <message>
        <source>Stan PIN&apos;u nieznany.</source>
        <translation>PIN status unknown.</translation>
    </message>
    <message>
        <source>PIN zablokowany.</source>
        <translation>PIN blocked.</translation>
    </message>
    <message>
        <source>Nie udało się pobrać z serwera PUK&apos;u do karty.</source>
        <translation>Failed to retrieve the card PUK from the server.</translation>
    </message>
    <message>
        <source>bajtów</source>
        <translation>bytes</translation>
    </message>
    <message>
        <source>Brak czytnika</source>
        <translation>No reader</translation>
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
        <source>Błąd sprawdzania certyfikatu w systemie.</source>
        <translation>Error checking the certificate in the system.</translation>
    </message>
    <message>
        <source>Nie znaleziono odpowiedniej biblioteki!</source>
        <translation>No suitable library found!</translation>
    </message>
    <message>
        <source>Zmieniłeś PIN do podpisu. Czy chcesz też zmienić PIN do karty?</source>
        <translation>You have changed the signing PIN. Do you also want to change the card PIN?</translation>
    </message>
    <message>
        <source>Zmieniłeś PIN do karty. Czy chcesz też zmienić PIN do podpisu?</source>
        <translation>You have changed the card PIN. Do you also want to change the signing PIN?</translation>
    </message>
    <message>
        <source>Jeśli nie użyłeś opcji „zaawansowanych” przy aktywacji karty, to oba PINy są takie same. Jeśli chcesz, aby tak pozostało kliknij TAK.</source>
        <translation>If you did not use the “advanced” options when activating the card, both PINs are the same. If you want to keep it that way, click YES.</translation>
    </message>
    <message>
        <source>Zmieniono PIN do podpisu. Karta jest zabezpieczona również PINem do karty, który nie został zmieniony.</source>
        <translation>The signing PIN has been changed. The card is also protected by the card PIN, which has not been changed.</translation>
    </message>
    <message>
        <source>Zmieniono PIN do karty. Karta jest zabezpieczona również PINem do podpisu, który nie został zmieniony.</source>
        <translation>The card PIN has been changed. The card is also protected by the signing PIN, which has not been changed.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas wybierania tokenu!</source>
        <translation>An error occurred while selecting the token!</translation>
    </message>
    <message>
        <source>PIN&apos;y do podpisu i karty zostały zmienione</source>
        <translation>The signing and card PINs have been changed</translation>
    </message>
    <message>
        <source>Nie zmieniono PINu do podpisu, ponieważ ma on inną wartość niż PIN do karty. Jeśli znasz PIN do podpisu, możesz go zmienić poprzez klawisz</source>
        <translation>The signing PIN was not changed because it differs from the card PIN. If you know the signing PIN, you can change it using the button</translation>
    </message>
    <message>
        <source>Nie zmieniono PINu do karty, ponieważ ma on inną wartość niż PIN do podpisu. Jeśli znasz PIN do karty, możesz go zmienić poprzez klawisz</source>
        <translation>The card PIN was not changed because it differs from the signing PIN. If you know the card PIN, you can change it using the button</translation>
    </message>
    <message>
        <source>Nie znaleziono biblioteki IdPrimePkcs11!</source>
        <translation>The IdPrimePkcs11 library was not found!</translation>
    </message>
    <message>
        <source>. Proszę zainstalować oprogramowanie SAC ze strony </source>
        <translation>. Please install the SAC software from </translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas pobierania PIN&apos;u!</source>
        <translation>An error occurred while retrieving the PIN!</translation>
    </message>
    <message>
        <source>&lt;hh:mm:ss&gt;</source>
        <translation>&lt;hh:mm:ss&gt;</translation>
    </message>
    <message>
        <source>Pomiń</source>
        <translation>Skip</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas czytania pliku PDF. Nie można odczytać liczby stron w pliku.</source>
        <translation>An error occurred while reading the PDF file. Unable to read the number of pages in the file.</translation>
    </message>
    <message>
        <source>Czy chcesz pominąć dodawanie efektu graficznego dla bieżącego dokumentu?</source>
        <translation>Do you want to skip adding the graphical effect for the current document?</translation>
    </message>
    <message>
        <source>Czy chcesz anulować wszystkie podpisy?</source>
        <translation>Do you want to cancel all signatures?</translation>
    </message>
    <message>
        <source>Obraz można przybliżać i oddalać za pomocą przycisków w prawym górnym rogu lub scrolla myszy. Przemieszczanie się po obrazie jest możliwe zarówno za pomocą klawiszy strzałek na klawiaturze, jak i przez przesuwanie myszy z wciśniętym prawym przyciskiem.</source>
        <translation>You can zoom the image in and out using the buttons in the top right corner or the mouse wheel. You can move around the image using the arrow keys on the keyboard or by moving the mouse with the right button pressed.</translation>
    </message>
    <message>
        <source>Skontaktuj się z infolinią Dalmoro pod numerem tel. </source>
        <translation>Contact the Dalmoro helpline at </translation>
    </message>
    <message>
        <source> lub wysyłając mail na adres </source>
        <translation> or by sending an e-mail to </translation>
    </message>
    <message>
        <source>Opcje karty są dostępne tylko dla profilu używającego urządzenia PKCS#11.</source>
        <translation>Card options are available only for a profile using a PKCS#11 device.</translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony Dalmoro </source>
        <translation>Please install the SAC software from the Dalmoro website </translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie Kalvex ze strony </source>
        <translation>Please install the Kalvex software from </translation>
    </message>
    <message>
        <source> i uruchomić ponownie Orvalis Signature.</source>
        <translation> and restart Orvalis Signature.</translation>
    </message>
    <message>
        <source>Brak instalacji tego oprogramowania może spowodować, że karta nie będzie widoczna.</source>
        <translation>If this software is not installed, the card may not be visible.</translation>
    </message>
    <message>
        <source>Nie można ustawić proxy.</source>
        <translation>Unable to set the proxy.</translation>
    </message>
    <message>
        <source> Dla biblioteki </source>
        <translation> For library </translation>
    </message>
    <message>
        <source>Nie znaleziono żadnej biblioteki. Proszę zainstalować oprogramowanie SAC i Kalvex ze strony </source>
        <translation>No library found. Please install the SAC and Kalvex software from </translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas uruchamiania Orvalis Odnowienie Certyfikatu!!!</source>
        <translation>An error occurred while starting Orvalis Certificate Renewal!!!</translation>
    </message>
    <message>
        <source>Wystąpił błąd przy uruchamianiu Orvalis Konfiguracja zVera / kLoma!!!</source>
        <translation>An error occurred when starting Orvalis zVera / kLoma Configuration!!!</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas uruchamiania Orvalis Konfiguracja zVera / kLoma!!!</source>
        <translation>An error occurred while starting Orvalis zVera / kLoma Configuration!!!</translation>
    </message>
    <message>
        <source>Wystapił błąd podczas otwierania pliku:
</source>
        <translation>An error occurred while opening the file:
</translation>
    </message>
    <message>
        <source>
Brak praw do zapisu</source>
        <translation>
No write permission</translation>
    </message>
    <message>
        <source>Dodaj plik</source>
        <translation>Add file</translation>
    </message>
    <message>
        <source>Dodaj katalog</source>
        <translation>Add folder</translation>
    </message>
    <message>
        <source>Usuń plik z listy</source>
        <translation>Remove file from list</translation>
    </message>
    <message>
        <source>Wyczyść listę</source>
        <translation>Clear list</translation>
    </message>
    <message>
        <source>Dodaj załącznik</source>
        <translation>Add attachment</translation>
    </message>
    <message>
        <source>Pokaż pomoc</source>
        <translation>Show help</translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation>Display document</translation>
    </message>
    <message>
        <source>Atrybuty podpisu</source>
        <translation>Signature attributes</translation>
    </message>
    <message>
        <source>Pokaż certyfikat</source>
        <translation>Show certificate</translation>
    </message>
    <message>
        <source>Rozszerz podpis</source>
        <translation>Extend signature</translation>
    </message>
    <message>
        <source>Pokaż raport</source>
        <translation>Show report</translation>
    </message>
    <message>
        <source>Raport zbiorczy</source>
        <translation>Summary report</translation>
    </message>
    <message>
        <source>Otwórz katalog</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>Utwórz raport PDF</source>
        <translation>Create PDF report</translation>
    </message>
    <message>
        <source>Nie można pobrać informacji o dostępnej aktualizacji oprogramowania.
</source>
        <translation>Unable to retrieve information about the available software update.
</translation>
    </message>
    <message>
        <source>Serwer odrzucił połączenie.</source>
        <translation>The server refused the connection.</translation>
    </message>
    <message>
        <source>Serwer zamknął połączenie.</source>
        <translation>The server closed the connection.</translation>
    </message>
    <message>
        <source>Host nie został znaleziony.</source>
        <translation>Host not found.</translation>
    </message>
    <message>
        <source>Żądanie zostało anulowane.</source>
        <translation>The request was cancelled.</translation>
    </message>
    <message>
        <source>Proxy wymaga uwierzytelnienia.</source>
        <translation>The proxy requires authentication.</translation>
    </message>
    <message>
        <source>Serwer wymaga uwierzytelnienia.</source>
        <translation>The server requires authentication.</translation>
    </message>
    <message>
        <source>Proszę spróbować później.</source>
        <translation>Please try again later.</translation>
    </message>
    <message>
        <source>Błąd połączenia z serwerem.
</source>
        <translation>Server connection error.
</translation>
    </message>
    <message>
        <source>Oryginalna treść błędu zwrócona przez bibliotekę Qt :</source>
        <translation>Original error text returned by the Qt library:</translation>
    </message>
    <message>
        <source>Odpowiedź otrzymana z serwera nie jest prawidłowa. Brak statusu w odpowiedzi.</source>
        <translation>The response received from the server is invalid. No status in the response.</translation>
    </message>
    <message>
        <source>Oprogramowanie aktualne.</source>
        <translation>Software up to date.</translation>
    </message>
    <message>
        <source>Istnieje już nowsza wersja oprogramowania Orvalis Signer, można ją pobrać pod adresem</source>
        <translation>A newer version of Orvalis Signer is available; you can download it from</translation>
    </message>
    <message>
        <source>Wszystkim użytkownikom certyfikatów Dalmoro zalecamy pobranie i instalację najnowszej wersji oprogramowania, ponieważ zawiera ona najlepsze dostępne rozwiązania funkcjonalne.</source>
        <translation>We recommend that all users of Dalmoro certificates download and install the latest version of the software, as it contains the best available functionality.</translation>
    </message>
    <message>
        <source>Wprowadzono niepoprawny PIN</source>
        <translation>An incorrect PIN was entered</translation>
    </message>
    <message>
        <source>Karta została już wcześniej zainicjowana.</source>
        <translation>The card has already been initialized.</translation>
    </message>
    <message>
        <source>Karta nie została zainicjowana.</source>
        <translation>The card has not been initialized.</translation>
    </message>
    <message>
        <source>Błąd podczas sprawdzania stanu karty. Nieznany status PIN&apos;u użytkownika.</source>
        <translation>Error checking the card status. Unknown user PIN status.</translation>
    </message>
    <message>
        <source>Brak pamięci.</source>
        <translation>Out of memory.</translation>
    </message>
    <message>
        <source>Operacja nie jest dostępna dla danej biblioteki PKCS#11.</source>
        <translation>The operation is not available for this PKCS#11 library.</translation>
    </message>
    <message>
        <source>Błąd podczas inicjowania biblioteki PKCS#11.</source>
        <translation>Error initializing the PKCS#11 library.</translation>
    </message>
    <message>
        <source>Nie można wczytać certyfikatu użytkownika.</source>
        <translation>Unable to load the user certificate.</translation>
    </message>
    <message>
        <source>Znaleziono więcej niż jedną kartę.</source>
        <translation>More than one card found.</translation>
    </message>
    <message>
        <source>Karta nie została aktywowana.</source>
        <translation>The card has not been activated.</translation>
    </message>
    <message>
        <source>Błąd podczas wykonywania operacji na urządzeniu pkcs11.</source>
        <translation>Error performing an operation on the PKCS#11 device.</translation>
    </message>
    <message>
        <source>Token PKCS#11 nie został odnaleziony. Sprawdź, czy urządzenie jest podłączone do komputera.</source>
        <translation>The PKCS#11 token was not found. Check that the device is connected to the computer.</translation>
    </message>
    <message>
        <source>Dla biblioteki: </source>
        <translation>For library: </translation>
    </message>
    <message>
        <source>Nie znaleziono karty lub tokenu PKCS#11</source>
        <translation>No PKCS#11 card or token found</translation>
    </message>
    <message>
        <source>Quenzel Sp. z o.o.</source>
        <translation>Quenzel Sp. z o.o.</translation>
    </message>
    <message>
        <source>PIN użytkownika nie został aktywowany!</source>
        <translation>The user PIN has not been activated!</translation>
    </message>
    <message>
        <source>Nie można użyć karty, dopóki nie zostanie przeprowadzona aktywacja za pomocą PINu trasportowego.</source>
        <translation>The card cannot be used until it has been activated with the transport PIN.</translation>
    </message>
    <message>
        <source>W celu aktywacji karty wybierz przycisk &quot;Aktywuj kartę&quot; z zakładki &quot;Karta&quot;.</source>
        <translation>To activate the card, select the &quot;Activate card&quot; button on the &quot;Card&quot; tab.</translation>
    </message>
    <message>
        <source>Niepoprawna liczba podpisów</source>
        <translation>Invalid number of signatures</translation>
    </message>
    <message>
        <source>Błędny czas żądania!</source>
        <translation>Invalid request time!</translation>
    </message>
    <message>
        <source>Brak czasu w żądaniu!</source>
        <translation>No time in the request!</translation>
    </message>
    <message>
        <source>Certyfikat nie pasuje do karty!</source>
        <translation>The certificate does not match the card!</translation>
    </message>
    <message>
        <source>Błąd wewnętrzny serwera!</source>
        <translation>Internal server error!</translation>
    </message>
    <message>
        <source>Błąd weryfikacji podpisu!</source>
        <translation>Signature verification error!</translation>
    </message>
    <message>
        <source>Certyfikat ma zły format!</source>
        <translation>The certificate has an invalid format!</translation>
    </message>
    <message>
        <source>Konfiguracja: Brak zdefiniowanego adresu serwera.</source>
        <translation>Configuration: No server address defined.</translation>
    </message>
    <message>
        <source>Konfiguracja: Adres serwera recertyfikacji jest w niepoprawnym formacie.</source>
        <translation>Configuration: The recertification server address has an invalid format.</translation>
    </message>
    <message>
        <source>Błąd inicjowania kontekstu TLS.</source>
        <translation>Error initializing the TLS context.</translation>
    </message>
    <message>
        <source>Konfiguracja: Błąd podczas odczytu ustawień proxy.</source>
        <translation>Configuration: Error reading the proxy settings.</translation>
    </message>
    <message>
        <source>Błąd podczas inicjowania bibliotek PKCS#11!</source>
        <translation>Error initializing PKCS#11 libraries!</translation>
    </message>
    <message>
        <source>Nie udało się przeszukać dostępnych certyfikatów!</source>
        <translation>Failed to search the available certificates!</translation>
    </message>
    <message>
        <source>Nie można zmienić PIN&apos;u jeżeli nie ma na karcie żadnego certyfikatu.</source>
        <translation>The PIN cannot be changed if there is no certificate on the card.</translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation>Operation cancelled.</translation>
    </message>
    <message>
        <source>Autoryzacja zakończona niepowodzeniem.</source>
        <translation>Authorization failed.</translation>
    </message>
    <message>
        <source>Liczba pozostałych prób : </source>
        <translation>Remaining attempts: </translation>
    </message>
    <message>
        <source>Na końcu dokumentu xml</source>
        <translation>At the end of the XML document</translation>
    </message>
    <message>
        <source>Podpis zostanie umieszczony na końcu dokumentu xml, węwnątrz ostatniego znacznika xml.</source>
        <translation>The signature will be placed at the end of the XML document, inside the last XML element.</translation>
    </message>
    <message>
        <source>Położenie podpisu określone za pomocą wyrażenia xpointer:</source>
        <translation>Signature location specified by an XPointer expression:</translation>
    </message>
    <message>
        <source>Przykład:</source>
        <translation>Example:</translation>
    </message>
</context>
<context>
    <name>QtGuiOutputFolderWidget</name>
    <message>
        <source>Wskaż...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>Zapisz plik z podpisem w katalogu z oryginalnym dokumentem.</source>
        <translation>Save the signature file in the folder of the original document.</translation>
    </message>
    <message>
        <source>Zapisz plik z podpisem w następującym katalogu:</source>
        <translation>Save the signature file in the following folder:</translation>
    </message>
    <message>
        <source>Zapisz zabezpieczony plik w katalogu z oryginalnym dokumentem.</source>
        <translation>Save the protected file in the folder of the original document.</translation>
    </message>
    <message>
        <source>Zapisz zabezpieczony plik w następującym katalogu:</source>
        <translation>Save the protected file in the following folder:</translation>
    </message>
    <message>
        <source>Zapisz plik z pieczęcią w katalogu z oryginalnym dokumentem.</source>
        <translation>Save the sealed file in the folder of the original document.</translation>
    </message>
    <message>
        <source>Zapisz plik z pieczęcią w następującym katalogu:</source>
        <translation>Save the sealed file in the following folder:</translation>
    </message>
    <message>
        <source>Zapisz plik z dokumentem w katalogu pliku zawierającym plik z podpisem.</source>
        <translation>Save the document file in the folder containing the signature file.</translation>
    </message>
    <message>
        <source>Zapisz plik z dokumentem w następującym katalogu:</source>
        <translation>Save the document file in the following folder:</translation>
    </message>
    <message>
        <source>Nie wskazano katalogu wyjściowego.</source>
        <translation>No output folder specified.</translation>
    </message>
    <message>
        <source>Niepoprawna nazwa katalogu.</source>
        <translation>Invalid folder name.</translation>
    </message>
    <message>
        <source>Nie znaleziono katalogu :
</source>
        <translation>Folder not found :
</translation>
    </message>
    <message>
        <source>Czy chcesz go utworzyć?</source>
        <translation>Do you want to create it?</translation>
    </message>
    <message>
        <source>Stwórz</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Nie można utworzyć katalogu:
</source>
        <translation>Unable to create the folder:
</translation>
    </message>
    <message>
        <source>Wybierz katalog</source>
        <translation>Select folder</translation>
    </message>
</context>
<context>
    <name>QtGuiProgressDialog</name>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Anulowanie. Proszę czekać.</source>
        <translation>Cancelling. Please wait.</translation>
    </message>
</context>
<context>
    <name>QtGuiSelectedFilesTreeWidget</name>
    <message>
        <source>Brak aplikacji skojarzonej ze wskazanym typem pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation>No application is associated with the selected file type.
The file will not be displayed.</translation>
    </message>
    <message>
        <source>Błąd podczas uruchamiania aplikacji skojarzonej ze wskazanym typem pliku.</source>
        <translation>Error launching the application associated with the selected file type.</translation>
    </message>
    <message>
        <source>Błąd podczas ustanawiania blokady pliku.
Prezentacja nie zostanie wykonana.</source>
        <translation>Error setting the file lock.
The file will not be displayed.</translation>
    </message>
    <message>
        <source>Nie można otworzyć pliku, ponieważ domyślnym programem uruchomienia tego pliku jest Orvalis.
Nie mogą być otwarte dwie instancje programu równocześnie.</source>
        <translation>The file cannot be opened because Orvalis is the default program for opening this file.
Two instances of the program cannot be open at the same time.</translation>
    </message>
    <message>
        <source>Nie udało się otworzyć katalogu zawierającego plik.</source>
        <translation>Failed to open the folder containing the file.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas prezentacji dokumentu.</source>
        <translation>An error occurred while displaying the document.</translation>
    </message>
    <message>
        <source>Wybierz podpis, dla którego chcesz sprawdzić certyfikat.</source>
        <translation>Select the signature whose certificate you want to check.</translation>
    </message>
    <message>
        <source>Błąd podczas pobierania certyfikatu</source>
        <translation>Error retrieving the certificate</translation>
    </message>
    <message>
        <source>Plik z podpisem</source>
        <translation>Signature file</translation>
    </message>
    <message>
        <source>Brak możliwości przystąpienia do weryfikacji co najmniej jednego z podpisów.</source>
        <translation>At least one of the signatures cannot be verified.</translation>
    </message>
    <message>
        <source>Co najmniej jeden z podpisów został zweryfikowany negatywnie.</source>
        <translation>At least one of the signatures failed verification.</translation>
    </message>
    <message>
        <source>Co najmniej jeden z podpisów został zweryfikowany niekompletnie.</source>
        <translation>At least one of the signatures was verified incompletely.</translation>
    </message>
    <message>
        <source>Wszystkie podpisy zostały zweryfikowane poprawnie.</source>
        <translation>All signatures were successfully verified.</translation>
    </message>
    <message>
        <source>Podpisane dokumenty</source>
        <translation>Signed documents</translation>
    </message>
    <message>
        <source>Raport z weryfikacji podpisu elektronicznego</source>
        <translation>Electronic signature verification report</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>Podpis został zapisany w pliku: 
</source>
        <translation>The signature has been saved to file: 
</translation>
    </message>
    <message>
        <source>Błąd wykonania podpisu: </source>
        <translation>Signature creation error: </translation>
    </message>
    <message>
        <source>Zabezpieczony dokument został zapisany w pliku: 
</source>
        <translation>The protected document has been saved to file: 
</translation>
    </message>
    <message>
        <source>Błąd zabezpieczenia: </source>
        <translation>Protection error: </translation>
    </message>
    <message>
        <source>Błąd dodania podpisu: </source>
        <translation>Error adding signature: </translation>
    </message>
    <message>
        <source>Znacznik czasu został zapisany w pliku: </source>
        <translation>The timestamp has been saved to file: </translation>
    </message>
    <message>
        <source>Błąd znakowania czasem: </source>
        <translation>Timestamping error: </translation>
    </message>
    <message>
        <source>Kontrpodpisy zostały zapisane w pliku: </source>
        <translation>The countersignatures have been saved to file: </translation>
    </message>
    <message>
        <source>Błąd dodania kontrpodpisu: </source>
        <translation>Error adding countersignature: </translation>
    </message>
    <message>
        <source>Postać LONG została zapisana w pliku: </source>
        <translation>The LONG form has been saved to file: </translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci LONG: </source>
        <translation>Error creating the LONG form: </translation>
    </message>
    <message>
        <source>Postać archiwalna została zapisana w pliku: </source>
        <translation>The archive form has been saved to file: </translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci archiwalnej: </source>
        <translation>Error creating the archive form: </translation>
    </message>
    <message>
        <source>Pieczęć została zapisana w pliku: 
</source>
        <translation>The seal has been saved to file: 
</translation>
    </message>
    <message>
        <source>Błąd wykonania pieczęci: </source>
        <translation>Seal creation error: </translation>
    </message>
    <message>
        <source>Znacznik czasu został zapisany w pliku: 
</source>
        <translation>The timestamp has been saved to file: 
</translation>
    </message>
    <message>
        <source>Kontrpodpisy zostały zapisane w pliku: 
</source>
        <translation>The countersignatures have been saved to file: 
</translation>
    </message>
    <message>
        <source>Postać LONG została zapisana w pliku: 
</source>
        <translation>The LONG form has been saved to file: 
</translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci LONG.</source>
        <translation>Error creating the LONG form.</translation>
    </message>
    <message>
        <source>Postać archiwalna została zapisana w pliku: 
</source>
        <translation>The archive form has been saved to file: 
</translation>
    </message>
    <message>
        <source>Błąd tworzenia postaci archiwalnej.</source>
        <translation>Error creating the archive form.</translation>
    </message>
    <message>
        <source>Uwaga!</source>
        <translation>Warning!</translation>
    </message>
    <message>
        <source>  Nie udało się rozszerzyć formy podpisu do postaci </source>
        <translation>  Failed to extend the signature form to </translation>
    </message>
    <message>
        <source>LONG.</source>
        <translation>LONG.</translation>
    </message>
    <message>
        <source>archiwalnej.</source>
        <translation>archive form.</translation>
    </message>
    <message>
        <source>  Utworzony podpis został oznakowany czasem, ale nie zawiera dodatkowych informacji o unieważnieniach.</source>
        <translation>  The signature has been timestamped, but it contains no additional revocation information.</translation>
    </message>
    <message>
        <source>nazwa pliku nieznana</source>
        <translation>file name unknown</translation>
    </message>
    <message>
        <source> Funkcjonalność niedostępna dla formatu: </source>
        <translation> Feature not available for format: </translation>
    </message>
    <message>
        <source>Plik</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Miejsce złożenia podpisu</source>
        <translation>Signature location</translation>
    </message>
    <message>
        <source>Format podpisu</source>
        <translation>Signature format</translation>
    </message>
    <message>
        <source>Wystąpił błąd odczytu pliku: </source>
        <translation>An error occurred while reading the file: </translation>
    </message>
    <message>
        <source>Żaden z plików nie został dodany do listy przetwarzania.
Sprawdź, czy pliki nie znajdują sie już na liście.</source>
        <translation>None of the files were added to the processing list.
Check whether the files are already in the list.</translation>
    </message>
    <message>
        <source>Wskazany katalog nie zawiera żadnych plików.</source>
        <translation>The selected folder does not contain any files.</translation>
    </message>
    <message>
        <source>Wybierz pliki</source>
        <translation>Select files</translation>
    </message>
    <message>
        <source>Wybierz katalog</source>
        <translation>Select folder</translation>
    </message>
    <message>
        <source>Wyświetl raport przetwarzania</source>
        <translation>Show processing report</translation>
    </message>
    <message>
        <source>Prezentuj dokument</source>
        <translation>Display document</translation>
    </message>
    <message>
        <source>Pokaż certyfikat</source>
        <translation>Show certificate</translation>
    </message>
    <message>
        <source>Pokaż atrybuty podpisu</source>
        <translation>Show signature attributes</translation>
    </message>
</context>
<context>
    <name>QtGuiSignDialogButtonBox</name>
    <message>
        <source>&amp;Opcje...</source>
        <translation>&amp;Options...</translation>
    </message>
    <message>
        <source>&amp;Anuluj</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>&amp;Dalej &gt;</source>
        <translation>&amp;Next &gt;</translation>
    </message>
    <message>
        <source>&amp;Zamknij</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>&amp;Weryfikuj</source>
        <translation>&amp;Verify</translation>
    </message>
</context>
<context>
    <name>RaportDialog</name>
    <message>
        <source>Raport</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>Zapisz</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Pliki tekstowe (*.xml)</source>
        <translation>Text files (*.xml)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>Raport został poprawnie zapisany do pliku:
</source>
        <translation>The report has been successfully saved to file:
</translation>
    </message>
</context>
<context>
    <name>RefreshPkcs11DataWorker</name>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony </source>
        <translation>Please install the SAC software from </translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie KALVEX ze strony </source>
        <translation>Please install the KALVEX software from </translation>
    </message>
</context>
<context>
    <name>RenameFileDialog</name>
    <message>
        <source>Wprowadź nowa nazwę pliku</source>
        <translation>Enter a new file name</translation>
    </message>
    <message>
        <source>Aktualna nazwa pliku:</source>
        <translation>Current file name:</translation>
    </message>
    <message>
        <source>Nowa nazwa pliku:</source>
        <translation>New file name:</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Wskazany plik już istnieje.
Podaj nazwę jeszcze nie istniejącego pliku.</source>
        <translation>The specified file already exists.
Enter the name of a file that does not exist yet.</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
</context>
<context>
    <name>SelectFilesWizardPage</name>
    <message>
        <source>Pliki z podpisami</source>
        <translation>Signature files</translation>
    </message>
    <message>
        <source>Dokumenty pdf (*.pdf)</source>
        <translation>PDF documents (*.pdf)</translation>
    </message>
    <message>
        <source>Dokumenty xml (*.xml)</source>
        <translation>XML documents (*.xml)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>Nie wskazano żadnych plików.</source>
        <translation>No files were specified.</translation>
    </message>
    <message>
        <source>Weryfikowanie podpisów :</source>
        <translation>Verifying signatures :</translation>
    </message>
</context>
<context>
    <name>SelectProfileDialogClass</name>
    <message>
        <source>Wybierz profil</source>
        <translation>Choose a profile</translation>
    </message>
</context>
<context>
    <name>SelectTokenDialog</name>
    <message>
        <source>Wybór tokenu</source>
        <translation>Token selection</translation>
    </message>
    <message>
        <source>Wybierz token</source>
        <translation>Select token</translation>
    </message>
    <message>
        <source>Nie wybrano tokenu</source>
        <translation>No token selected</translation>
    </message>
</context>
<context>
    <name>SelectTokenWidget</name>
    <message>
        <source>Wybór tokenu</source>
        <translation>Token selection</translation>
    </message>
</context>
<context>
    <name>SelectUserCertificateDialog</name>
    <message>
        <source>Wybór certyfikatu użytkownika</source>
        <translation>User certificate selection</translation>
    </message>
    <message>
        <source>Wybierz certyfikat</source>
        <translation>Select certificate</translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu</source>
        <translation>No certificate selected</translation>
    </message>
    <message>
        <source>Użytkownik nie posiada ważnego certyfikatu do podpisu!</source>
        <translation>The user does not have a valid signing certificate!</translation>
    </message>
    <message>
        <source>Błąd zapisywania certyfikatu do bufora: </source>
        <translation>Error saving the certificate to the buffer: </translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Ustawienia</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Zapisz</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Ustawienia zostały zapisane</source>
        <translation>The settings have been saved</translation>
    </message>
    <message>
        <source>Ustawienia nie zostały zapisane.</source>
        <translation>The settings have not been saved.</translation>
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
        <translation>Output folders</translation>
    </message>
    <message>
        <source>Przy składaniu podpisu, umieść dokumenty wynikowe we wskazanym katalogu :</source>
        <translation>When signing, place the resulting documents in the specified folder :</translation>
    </message>
    <message>
        <source>Umieść weryfikowane dokumenty we wskazanym katalogu :</source>
        <translation>Place verified documents in the specified folder :</translation>
    </message>
    <message>
        <source>Przy składaniu pieczęci, umieść dokumenty wynikowe we wskazanym katalogu:</source>
        <translation>When sealing, place the resulting documents in the specified folder:</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>Wybierz katalog</source>
        <translation>Select folder</translation>
    </message>
</context>
<context>
    <name>SettingsFormatGroup</name>
    <message>
        <source>Wystąpił błąd podczas zapisu ustawień.</source>
        <translation>An error occurred while saving the settings.</translation>
    </message>
    <message>
        <source>XAdES (norma ETSI TS 101 903)</source>
        <translation>XAdES (ETSI TS 101 903 standard)</translation>
    </message>
    <message>
        <source>XAdES</source>
        <translation>XAdES</translation>
    </message>
    <message>
        <source>XAdES otaczający</source>
        <translation>XAdES enveloping</translation>
    </message>
    <message>
        <source>XAdES w osobnym pliku</source>
        <translation>XAdES in a separate file</translation>
    </message>
    <message>
        <source>XAdES otoczony (tylko dla plików XML)</source>
        <translation>XAdES enveloped (XML files only)</translation>
    </message>
    <message>
        <source>CAdES, CMS  (norma ETSI TS 101 733)</source>
        <translation>CAdES, CMS  (ETSI TS 101 733 standard)</translation>
    </message>
    <message>
        <source>CAdES, CMS w osobnym pliku</source>
        <translation>CAdES, CMS in a separate file</translation>
    </message>
    <message>
        <source>CAdES, S/MIME (norma ETSI TS 101 733)</source>
        <translation>CAdES, S/MIME (ETSI TS 101 733 standard)</translation>
    </message>
    <message>
        <source>CAdES, S/MIME</source>
        <translation>CAdES, S/MIME</translation>
    </message>
    <message>
        <source>PAdES  (tylko dla plików PDF) (norma ETSI TS 102 778)</source>
        <translation>PAdES  (PDF files only) (ETSI TS 102 778 standard)</translation>
    </message>
    <message>
        <source>PAdES  (tylko dla plików PDF)</source>
        <translation>PAdES  (PDF files only)</translation>
    </message>
    <message>
        <source>PAdES  z efektem graficznym (tylko dla plików PDF) (norma ETSI TS 102 778)</source>
        <translation>PAdES  with graphical effect (PDF files only) (ETSI TS 102 778 standard)</translation>
    </message>
    <message>
        <source>PAdES  z efektem graficznym (tylko dla plików PDF)</source>
        <translation>PAdES  with graphical effect (PDF files only)</translation>
    </message>
    <message>
        <source>ASiC (norma ETSI TS 102 918)</source>
        <translation>ASiC (ETSI TS 102 918 standard)</translation>
    </message>
    <message>
        <source>ASiC</source>
        <translation>ASiC</translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 101 733</source>
        <translation>Signature format compliant with ETSI TS 101 733</translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 101 903</source>
        <translation>Signature format compliant with ETSI TS 101 903</translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 102 778</source>
        <translation>Signature format compliant with ETSI TS 102 778</translation>
    </message>
    <message>
        <source>Format podpisu zgodny z normą ETSI TS 102 918</source>
        <translation>Signature format compliant with ETSI TS 102 918</translation>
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
        <translation>Extensions</translation>
    </message>
    <message>
        <source>Rozszerzenie</source>
        <translation>Extension</translation>
    </message>
    <message>
        <source>Dodaj rozszerzenie</source>
        <translation>Add extension</translation>
    </message>
    <message>
        <source>Usuń rozszerzenie</source>
        <translation>Remove extension</translation>
    </message>
    <message>
        <source>Opcje rozszerzenia</source>
        <translation>Extension options</translation>
    </message>
</context>
<context>
    <name>SettingsGeneralWidget</name>
    <message>
        <source>Ustawienia GUI</source>
        <translation>GUI settings</translation>
    </message>
    <message>
        <source>Język</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Użyj wbudowanych okien wyboru pliku</source>
        <translation>Use built-in file selection dialogs</translation>
    </message>
</context>
<context>
    <name>SettingsImportDataWidget</name>
    <message>
        <source>Pomyślnie wczytano listę CRL</source>
        <translation>The CRL was loaded successfully</translation>
    </message>
    <message>
        <source>Błąd podczas wczytywania listy CRL:</source>
        <translation>Error loading the CRL:</translation>
    </message>
    <message>
        <source>Pomyślnie wczytano listę TSL</source>
        <translation>The TSL was loaded successfully</translation>
    </message>
    <message>
        <source>Błąd podczas wczytywania listy TSL!</source>
        <translation>Error loading the TSL!</translation>
    </message>
    <message>
        <source>Wybierz listę CRL</source>
        <translation>Select CRL</translation>
    </message>
    <message>
        <source>Wszystkie (*.*)</source>
        <translation>All (*.*)</translation>
    </message>
    <message>
        <source>Wybierz listę TSL</source>
        <translation>Select TSL</translation>
    </message>
    <message>
        <source>Niepoprawna ścieżka do pliku z listą CRL!</source>
        <translation>Invalid path to the CRL file!</translation>
    </message>
    <message>
        <source>Niepoprawna ścieżka do pliku z listą TSL!</source>
        <translation>Invalid path to the TSL file!</translation>
    </message>
    <message>
        <source>Pamięć podręczna została wyczyszczona.</source>
        <translation>The cache has been cleared.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Import list CRL</source>
        <translation>Import CRLs</translation>
    </message>
    <message>
        <source>Ścieżka do listy CRL</source>
        <translation>CRL path</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>Dodaj listę CRL</source>
        <translation>Add CRL</translation>
    </message>
    <message>
        <source>Import list TSL</source>
        <translation>Import TSLs</translation>
    </message>
    <message>
        <source>Ścieżka do listy TSL</source>
        <translation>TSL path</translation>
    </message>
    <message>
        <source>Dodaj listę TSL</source>
        <translation>Add TSL</translation>
    </message>
    <message>
        <source>Pamięć podręczna</source>
        <translation>Cache</translation>
    </message>
    <message>
        <source>Wyczyść pamięć podręczną</source>
        <translation>Clear cache</translation>
    </message>
</context>
<context>
    <name>SettingsOrvSealWidget</name>
    <message>
        <source>Uzupełnij wszystkie pola konfiguracji serwera.</source>
        <translation>Fill in all server configuration fields.</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Konfiguracja serwera OrvSeal</source>
        <translation>OrvSeal server configuration</translation>
    </message>
    <message>
        <source>Adres serwera Orvalis Seal:</source>
        <translation>Orvalis Seal server address:</translation>
    </message>
    <message>
        <source>Identyfikator Pieczęci:</source>
        <translation>Seal identifier:</translation>
    </message>
    <message>
        <source>Nazwa użytkownika:</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>Test połączenia</source>
        <translation>Test connection</translation>
    </message>
    <message>
        <source>Wyczyść</source>
        <translation>Clear</translation>
    </message>
</context>
<context>
    <name>SettingsPinWidget</name>
    <message>
        <source>Minimalna wartość to 1</source>
        <translation>The minimum value is 1</translation>
    </message>
    <message>
        <source>Maksymalna wartość to 60</source>
        <translation>The maximum value is 60</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Wprowadzanie PIN-u</source>
        <translation>PIN entry</translation>
    </message>
    <message>
        <source>Każdorazowo pytaj o PIN</source>
        <translation>Always ask for the PIN</translation>
    </message>
    <message>
        <source>Zapamiętaj PIN na określony czas</source>
        <translation>Remember the PIN for a specified time</translation>
    </message>
    <message>
        <source>min.</source>
        <translation>min.</translation>
    </message>
    <message>
        <source>Zapamiętaj PIN na czas składania podpisu dla wszystkich wybranych dokumentów</source>
        <translation>Remember the PIN while signing all selected documents</translation>
    </message>
    <message>
        <source>Włączenie opcji zapamiętywania PIN-u spowoduje przechowywanie PIN w pamięci operacyjnej. Może to grozić jego ujawnieniem jeśli aplikacja jest uruchamiana poza bezpiecznym środowiskiem.</source>
        <translation>Enabling the PIN caching option will keep the PIN in memory. This may lead to its disclosure if the application is run outside a secure environment.</translation>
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
        <translation>Proxy server</translation>
    </message>
    <message>
        <source>Używaj ustawień systemowych</source>
        <translation>Use system settings</translation>
    </message>
    <message>
        <source>Ustawienia proxy</source>
        <translation>Proxy settings</translation>
    </message>
    <message>
        <source>Skonfiguruj proxy</source>
        <translation>Configure proxy</translation>
    </message>
    <message>
        <source>Konfiguracja proxy</source>
        <translation>Proxy configuration</translation>
    </message>
    <message>
        <source>Serwer proxy HTTP:</source>
        <translation>HTTP proxy server:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Uwierzytelnianie proxy</source>
        <translation>Proxy authentication</translation>
    </message>
    <message>
        <source>Nazwa użytkownika:</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>Nazwa użytkownika</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>Hasło:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Hasło</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Niepoprawne ustawienia proxy!</source>
        <translation>Invalid proxy settings!</translation>
    </message>
    <message>
        <source>Czy zapisać ustawienia również dla zVera?</source>
        <translation>Save the settings for zVera as well?</translation>
    </message>
</context>
<context>
    <name>SettingsSealWidget</name>
    <message>
        <source>Format i typ pieczęci </source>
        <translation>Seal format and type </translation>
    </message>
    <message>
        <source>Format pieczęci</source>
        <translation>Seal format</translation>
    </message>
    <message>
        <source>Ustawienia dotyczą tylko pieczęci OrvSeal (nie dotyczą pieczęci na kartach i kLoma).</source>
        <translation>These settings apply only to OrvSeal seals (not to seals on cards or kLoma).</translation>
    </message>
    <message>
        <source>Dodaj znacznik czasu</source>
        <translation>Add timestamp</translation>
    </message>
    <message>
        <source>Algorytm skrótu</source>
        <translation>Hash algorithm</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas zapisu ustawień pieczętowania!</source>
        <translation>An error occurred while saving the sealing settings!</translation>
    </message>
</context>
<context>
    <name>SettingsSignatureDialog</name>
    <message>
        <source>Ustawienia</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Trwa sprawdzanie pliku...</source>
        <translation>Checking the file...</translation>
    </message>
</context>
<context>
    <name>SettingsSignatureWidget</name>
    <message>
        <source>potwierdzenie pochodzenia (proof of origin)</source>
        <translation>proof of origin</translation>
    </message>
    <message>
        <source>potwierdzenie otrzymania (proof of receipt)</source>
        <translation>proof of receipt</translation>
    </message>
    <message>
        <source>potwierdzenie dostarczenia (proof of delivery)</source>
        <translation>proof of delivery</translation>
    </message>
    <message>
        <source>potwierdzenie wysłania/nadania (proof of sender)</source>
        <translation>proof of sender</translation>
    </message>
    <message>
        <source>formalne zatwierdzenie (proof of aproval)</source>
        <translation>proof of approval</translation>
    </message>
    <message>
        <source>potwierdzenie utworzenia (proof of creation)</source>
        <translation>proof of creation</translation>
    </message>
    <message>
        <source>Format i typ podpisu </source>
        <translation>Signature format and type </translation>
    </message>
    <message>
        <source>Format podpisu</source>
        <translation>Signature format</translation>
    </message>
    <message>
        <source>Dodaj znacznik czasu</source>
        <translation>Add timestamp</translation>
    </message>
    <message>
        <source>Dodaj odpowiedź OCSP</source>
        <translation>Add OCSP response</translation>
    </message>
    <message>
        <source>Zakoduj base64 dokumenty xml podczas składania podpisu otaczającego XAdES</source>
        <translation>Base64-encode XML documents when creating an enveloping XAdES signature</translation>
    </message>
    <message>
        <source>Użyj atrybutu &quot;Wskazanie na certyfikat podpisującego&quot; (ang. Signing Certificate) w wersji 2</source>
        <translation>Use the &quot;Signing Certificate&quot; attribute (reference to the signer&apos;s certificate) version 2</translation>
    </message>
    <message>
        <source>Dodaj rodzaj zobowiązania </source>
        <translation>Add commitment type </translation>
    </message>
    <message>
        <source>Algorytmy kryptograficzne</source>
        <translation>Cryptographic algorithms</translation>
    </message>
    <message>
        <source>Rozszerzenie</source>
        <translation>Extension</translation>
    </message>
    <message>
        <source>Algorytm skrótu</source>
        <translation>Hash algorithm</translation>
    </message>
    <message>
        <source>Algorytm szyfrowania</source>
        <translation>Encryption algorithm</translation>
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
        <translation>TSLs:</translation>
    </message>
    <message>
        <source>Pobierz Listy TSL</source>
        <translation>Download TSLs</translation>
    </message>
    <message>
        <source>Pobieranie ...</source>
        <translation>Downloading ...</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>SettingsTabWidget</name>
    <message>
        <source>Podpisywanie</source>
        <translation>Signing</translation>
    </message>
    <message>
        <source>Pieczętowanie</source>
        <translation>Sealing</translation>
    </message>
    <message>
        <source>OrvSeal </source>
        <translation>OrvSeal </translation>
    </message>
    <message>
        <source>Pliki</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Proxy</source>
        <translation>Proxy</translation>
    </message>
    <message>
        <source>PIN</source>
        <translation>PIN</translation>
    </message>
    <message>
        <source>Certyfikaty</source>
        <translation>Certificates</translation>
    </message>
    <message>
        <source>Listy TSL</source>
        <translation>TSLs</translation>
    </message>
    <message>
        <source>Ogólne</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Aktualizacje</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>Import danych</source>
        <translation>Data import</translation>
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
        <translation>Please restart the program</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Certyfikat użytkownika</source>
        <translation>User certificate</translation>
    </message>
    <message>
        <source>color: #444444;
</source>
        <translation>color: #444444;
</translation>
    </message>
    <message>
        <source>Ustaw domyślny</source>
        <translation>Set as default</translation>
    </message>
    <message>
        <source>Resetuj domyślny</source>
        <translation>Reset default</translation>
    </message>
    <message>
        <source>Zarejestruj</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>Wczytaj</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Eksportuj</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Certyfikat urzędu</source>
        <translation>CA certificate</translation>
    </message>
    <message>
        <source>Wczytaj certyfikat urzędu do bazy danych programu</source>
        <translation>Load a CA certificate into the program database</translation>
    </message>
    <message>
        <source>Wskaż certyfikat...</source>
        <translation>Select certificate...</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>Kod błędu: %2</source>
        <translation>Error code: %2</translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu do ustawienia jako domyślny.</source>
        <translation>No certificate selected to set as default.</translation>
    </message>
    <message>
        <source>Błąd podczas pobierania ID certyfikatu.</source>
        <translation>Error retrieving the certificate ID.</translation>
    </message>
    <message>
        <source>Ten certyfikat jest już ustawiony jako domyślny.</source>
        <translation>This certificate is already set as default.</translation>
    </message>
    <message>
        <source>Błąd podczas ustawiania domyślnego certyfikatu w rejestrze.</source>
        <translation>Error setting the default certificate in the registry.</translation>
    </message>
    <message>
        <source>Certyfikat został ustawiony jako domyślny.</source>
        <translation>The certificate has been set as default.</translation>
    </message>
    <message>
        <source>Błąd podczas resetowania domyślnego certyfikatu.</source>
        <translation>Error resetting the default certificate.</translation>
    </message>
    <message>
        <source>Domyślny certyfikat został zresetowany.</source>
        <translation>The default certificate has been reset.</translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu do eksportowania.</source>
        <translation>No certificate selected for export.</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>Pliki certyfikatów (*.crt)</source>
        <translation>Certificate files (*.crt)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>Certyfikat został porawnie zapisany do pliku.</source>
        <translation>The certificate has been successfully saved to file.</translation>
    </message>
    <message>
        <source>Wystapił błąd podczas zapisywania pliku</source>
        <translation>An error occurred while saving the file</translation>
    </message>
    <message>
        <source>Brak praw do zapisu</source>
        <translation>No write permission</translation>
    </message>
    <message>
        <source>Nie wybrano certyfikatu do zarejestrowania.</source>
        <translation>No certificate selected for registration.</translation>
    </message>
    <message>
        <source>Certyfikat zarejestrowany.</source>
        <translation>Certificate registered.</translation>
    </message>
    <message>
        <source>Certyfikat został zarejestrowany w systemie.</source>
        <translation>The certificate has been registered in the system.</translation>
    </message>
    <message>
        <source>Nie można zarejestrować certyfikatu w magazynie systemowym.</source>
        <translation>Unable to register the certificate in the system store.</translation>
    </message>
</context>
<context>
    <name>SettingsXmlDocsConfigDialog</name>
    <message>
        <source>Konfiguracja podpisu xml</source>
        <translation>XML signature configuration</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>SettingsXmlDocsConfigWidget</name>
    <message>
        <source>Zdefiniowane miejsca złożenia podpisu w dokumencie xml:</source>
        <translation>Defined signature locations in the XML document:</translation>
    </message>
    <message>
        <source>Dodaj do konfiguracji</source>
        <translation>Add to configuration</translation>
    </message>
    <message>
        <source>Usuń z konfiguracji</source>
        <translation>Remove from configuration</translation>
    </message>
    <message>
        <source>Dodawanie nowej konfiguracji</source>
        <translation>Adding a new configuration</translation>
    </message>
    <message>
        <source>Nazwa:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Nazwa wyświetlana</source>
        <translation>Display name</translation>
    </message>
    <message>
        <source>Xpointer:</source>
        <translation>Xpointer:</translation>
    </message>
    <message>
        <source>Opis:</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>Dodaj</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Anuluj</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Wartość pola nazwa nie może być pusta.</source>
        <translation>The name field value cannot be empty.</translation>
    </message>
    <message>
        <source>Wartość pola xpointer nie może być pusta.</source>
        <translation>The xpointer field value cannot be empty.</translation>
    </message>
    <message>
        <source>Wartość pola nazwa musi być unikalna.</source>
        <translation>The name field value must be unique.</translation>
    </message>
</context>
<context>
    <name>SignatureAttributesDialog</name>
    <message>
        <source>Atrybuty podpisu</source>
        <translation>Signature attributes</translation>
    </message>
    <message>
        <source>Ostrzeżenie</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Dane zawarte w atrybutach podpisu elektronicznego nie mogą być jednoznacznie interpretowane przez aplikację weryfikującą podpis. Ich interpretacja należy do użytkownika.</source>
        <translation>The data contained in the electronic signature attributes cannot be unambiguously interpreted by the signature verification application. Their interpretation is up to the user.</translation>
    </message>
    <message>
        <source>Atrybuty podpisane</source>
        <translation>Signed attributes</translation>
    </message>
</context>
<context>
    <name>SignatureInfoDialog</name>
    <message>
        <source>Informacje o podpisie</source>
        <translation>Signature information</translation>
    </message>
    <message>
        <source>Zamknij</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>TSLUtils</name>
    <message>
        <source>Unia Europejska</source>
        <translation>European Union</translation>
    </message>
    <message>
        <source>Austria</source>
        <translation>Austria</translation>
    </message>
    <message>
        <source>Belgia</source>
        <translation>Belgium</translation>
    </message>
    <message>
        <source>Bułgaria</source>
        <translation>Bulgaria</translation>
    </message>
    <message>
        <source>Cypr</source>
        <translation>Cyprus</translation>
    </message>
    <message>
        <source>Czechy</source>
        <translation>Czech Republic</translation>
    </message>
    <message>
        <source>Niemcy</source>
        <translation>Germany</translation>
    </message>
    <message>
        <source>Dania</source>
        <translation>Denmark</translation>
    </message>
    <message>
        <source>Estonia</source>
        <translation>Estonia</translation>
    </message>
    <message>
        <source>Grecja</source>
        <translation>Greece</translation>
    </message>
    <message>
        <source>Hiszpania</source>
        <translation>Spain</translation>
    </message>
    <message>
        <source>Finlandia</source>
        <translation>Finland</translation>
    </message>
    <message>
        <source>Francja</source>
        <translation>France</translation>
    </message>
    <message>
        <source>Chorwacja</source>
        <translation>Croatia</translation>
    </message>
    <message>
        <source>Węgry</source>
        <translation>Hungary</translation>
    </message>
    <message>
        <source>Irlandia</source>
        <translation>Ireland</translation>
    </message>
    <message>
        <source>Islandia</source>
        <translation>Iceland</translation>
    </message>
    <message>
        <source>Włochy</source>
        <translation>Italy</translation>
    </message>
    <message>
        <source>Liechtenstein</source>
        <translation>Liechtenstein</translation>
    </message>
    <message>
        <source>Litwa</source>
        <translation>Lithuania</translation>
    </message>
    <message>
        <source>Luksemburg</source>
        <translation>Luxembourg</translation>
    </message>
    <message>
        <source>Łotwa</source>
        <translation>Latvia</translation>
    </message>
    <message>
        <source>Malta</source>
        <translation>Malta</translation>
    </message>
    <message>
        <source>Holandia</source>
        <translation>Netherlands</translation>
    </message>
    <message>
        <source>Norwegia</source>
        <translation>Norway</translation>
    </message>
    <message>
        <source>Polska</source>
        <translation>Poland</translation>
    </message>
    <message>
        <source>Portugalia</source>
        <translation>Portugal</translation>
    </message>
    <message>
        <source>Rumunia</source>
        <translation>Romania</translation>
    </message>
    <message>
        <source>Szwecja</source>
        <translation>Sweden</translation>
    </message>
    <message>
        <source>Słowenia</source>
        <translation>Slovenia</translation>
    </message>
    <message>
        <source>Słowacja</source>
        <translation>Slovakia</translation>
    </message>
    <message>
        <source>Anglia</source>
        <translation>United Kingdom</translation>
    </message>
    <message>
        <source>Brak listy</source>
        <translation>No list</translation>
    </message>
    <message>
        <source>Załadowana</source>
        <translation>Loaded</translation>
    </message>
    <message>
        <source>Niezaładowana</source>
        <translation>Not loaded</translation>
    </message>
    <message>
        <source>Nieznany</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Ostatnio pobrana</source>
        <translation>Last downloaded</translation>
    </message>
    <message>
        <source>Adres listy</source>
        <translation>List address</translation>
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
        <translation>Name: </translation>
    </message>
    <message>
        <source>Numer seryjny: </source>
        <translation>Serial number: </translation>
    </message>
</context>
<context>
    <name>UpdateWidget</name>
    <message>
        <source>Aktualizacja nie została sprawdzona, ponieważ nie skonfigurowano adresu serwera</source>
        <translation>Updates were not checked because no server address is configured</translation>
    </message>
    <message>
        <source>Informacje o programie</source>
        <translation>About the program</translation>
    </message>
    <message>
        <source>wersja </source>
        <translation>version </translation>
    </message>
    <message>
        <source>kompilacja </source>
        <translation>build </translation>
    </message>
    <message>
        <source>Quenzel </source>
        <translation>Quenzel </translation>
    </message>
    <message>
        <source>Automatycznie sprawdzaj podczas uruchamiania programu</source>
        <translation>Check automatically at program startup</translation>
    </message>
    <message>
        <source>Sprawdź aktualizacje</source>
        <translation>Check for updates</translation>
    </message>
</context>
<context>
    <name>UserSelectDetachedFilesDialog</name>
    <message>
        <source>Wskaż położenie dokumentów</source>
        <translation>Specify the location of the documents</translation>
    </message>
    <message>
        <source>Nie wszystkie dokumenty odłączone zostały odnalezione. Wskaż położenie dokumentów umieszczonych na poniższej liście.</source>
        <translation>Not all detached documents were found. Specify the location of the documents in the list below.</translation>
    </message>
    <message>
        <source>Dokument</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>Położenie dokumentu</source>
        <translation>Document location</translation>
    </message>
    <message>
        <source>Nie znaleziono...</source>
        <translation>Not found...</translation>
    </message>
</context>
<context>
    <name>UserSelectDetachedFilesTreeWidget</name>
    <message>
        <source>Wybierz plik</source>
        <translation>Select file</translation>
    </message>
    <message>
        <source>Wskaż dokument</source>
        <translation>Select document</translation>
    </message>
</context>
<context>
    <name>VerifyResultWizardPage</name>
    <message>
        <source>Uwaga!!!</source>
        <translation>Warning!!!</translation>
    </message>
    <message>
        <source>Co najmniej jeden z weryfikowanych podpisów nie został oznakowany czasem. Podpisy oznaczone jako poprawnie zweryfikowane mają wartość dowodową, o ile potrafimy udowodnić, że zostały złożone przed określonym czasem.</source>
        <translation>At least one of the verified signatures has not been timestamped. Signatures marked as successfully verified have evidential value only if it can be proven that they were created before a specific time.</translation>
    </message>
    <message>
        <source>Składanie kontrasygnaty :</source>
        <translation>Creating a countersignature :</translation>
    </message>
</context>
<context>
    <name>VerifySignatureWizard</name>
    <message>
        <source>Lista plików</source>
        <translation>File list</translation>
    </message>
    <message>
        <source>Weryfikacja zakończona</source>
        <translation>Verification completed</translation>
    </message>
    <message>
        <source>Odszyfruj i zweryfikuj</source>
        <translation>Decrypt and verify</translation>
    </message>
    <message>
        <source>Weryfikacja podpisu</source>
        <translation>Signature verification</translation>
    </message>
    <message>
        <source>Utwórz postać LONG</source>
        <translation>Create LONG form</translation>
    </message>
    <message>
        <source>Utwórz postać archiwalną</source>
        <translation>Create archive form</translation>
    </message>
    <message>
        <source>Dodawanie postaci archiwalnej</source>
        <translation>Adding archive form</translation>
    </message>
    <message>
        <source>Przekształcanie do postaci LONG</source>
        <translation>Converting to LONG form</translation>
    </message>
    <message>
        <source>Lista plików z podpisami</source>
        <translation>List of signature files</translation>
    </message>
    <message>
        <source>Zakończono dodawanie postaci archiwalnej</source>
        <translation>Adding archive form completed</translation>
    </message>
    <message>
        <source>Zakończono konwertowanie do postaci LONG</source>
        <translation>Conversion to LONG form completed</translation>
    </message>
</context>
<context>
    <name>XmlDocumentTypeComboBox</name>
    <message>
        <source>Dodaj nowy ...</source>
        <translation>Add new ...</translation>
    </message>
</context>
</TS>
