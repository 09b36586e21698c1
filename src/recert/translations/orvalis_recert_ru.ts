<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="pl">
<context>
    <name>AcceptRecertificationParametersDialog</name>
    <message>
        <source>od</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>na dotychczasowym nośniku </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>na karcie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>w chmurze (zVera)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>na nowej karcie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imię:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwisko:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pseudonim:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nazwa powszechna:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kraj:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Województwo:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lokalizacja:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Organizacja:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jednostka organizacyjna:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Potwierdzenie parametrów odnowienia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odnawiasz certyfikat:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Na certyfikat:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Okres ważności:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>od .. do ..</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisany:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>na dotychczasowym nośniku</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dane użytkownika:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dane kontaktowe:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Twój mail:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Numer telefonu komórkowego:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Popraw dane kontaktowe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ActivateKalvexPinDialog</name>
    <message>
        <source>Aktywacja nowej karty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nadaj nowe kody PIN i PUK do nowej karty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token1:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod PIN:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Potwierdzenie PIN-u:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token2:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod PUK:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Potwierdzenie PUK-a</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Przerwij recertyfikację</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CardActivatedDialog</name>
    <message>
        <source>Twoja nowa karta została aktywowana już wcześniej, w tym posiada nadane już kody PIN, PUK. Jeśli to Ty nadałeś kody PIN, PUK (przy wcześniejszym uruchomieniu programu), wprowadź poniżej kod PIN do karty i wciśnij „Dalej&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jeśli jednak to nie Ty nadałeś kody PIN, PUK do tej karty, NIE może być ona użyta do odnowienia certyfikatu (bo inna osoba miała możliwość wykonania podpisu tą kartą). W takim przypadku zakończ program i skontaktuj się z infolinią Dalmoro.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podaj kod PIN do nowej karty:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podaj kod PIN do podpisu na nowej karcie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opcje zaawansowane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zakończ program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InformationDialog</name>
    <message>
        <source>Przerwij recertyfikację</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zakończ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spróbuj ponownie</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MailDialog</name>
    <message>
        <source>Podaj Twój adres mail (aktualizacja):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Na ten adres będziemy przesyłać komunikaty związane z obsługą Twojego certyfikatu kwalifikowanego.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podaj nr Twojego telefonu komórkowego:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez  Quenzel Sp. z o.o. mojego adresu e-mail, w celu przesyłania informacji handlowych za pomocą środków komunikacji elektronicznej, na temat produktów i usług oferowanych przez Quenzel.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pełny tekst zgody </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez Quenzel Sp. z o.o. mojego numeru telefonu, dla celów marketingu bezpośredniego</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pełny tekst zgody</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Informacja o przetwarzaniu danych osobowych </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wprowadzono niepoprawny mail!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błędny lub pusty numer telefonu!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez  Quenzel (dalej: Quenzel) moich danych osobowych, tj. adresu e-mail, w celu przesyłania informacji handlowych za pomocą środków komunikacji elektronicznej w rozumieniu ustawy z dnia 18 lipca 2002 r. o świadczeniu usług drogą elektroniczną (tj. Dz.U. z 2020, poz. 344) na temat produktów i usług oferowanych przez Quenzel.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez Quenzel, moich danych osobowych, tj. numeru telefonu, dla celów marketingu bezpośredniego, wykonywanego przy użyciu telekomunikacyjnych urządzeń końcowych (telefon) oraz automatycznych systemów wywołujących, zgodnie z art. 172 ustawy z dnia 16 lipca 2004 r. Prawo telekomunikacyjne (tj. Dz.U. z 2022, poz. 1648).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Administratorem danych osobowych jest Quenzel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Masz prawo do wycofania zgody na przetwarzanie danych osobowych, w dowolnym momencie, poprzez formularz dostępny na stronie </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>. Wycofanie zgody nie wpływa na zgodność z prawem przetwarzania, którego dokonano na podstawie zgody przed jej wycofaniem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Masz prawo do żądania: dostępu do swoich danych, ich sprostowania, usunięcia lub ograniczenia przetwarzania.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Masz także prawo do przenoszenia danych oraz prawo do wniesienia skargi do Prezesa Urzędu Ochrony Danych Osobowych.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Więcej informacji o przetwarzaniu danych osobowych znajduje się w Polityce prywatności na stronie www : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Polska</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Afganistan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Albania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Algieria</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Andora</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Angola</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anguilla</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Antiqua i Barbuda</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arabia Saudyjska</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Argentyna</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Armenia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aruba</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Australia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Austria</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Azerbejdżan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bahama Wyspy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bahrajn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bangladesz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Barbados</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Belgia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Belize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Benin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bermudy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Białoruś</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Boliwia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Botswana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bośnia i Hercegowina</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brunei</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Burkina Faso</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Burundi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bułgaria</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chiny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chorwacja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cypr</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czad</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czechy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dominika</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dominikana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dżibuti</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Egipt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ekwador</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erytrea</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Estonia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Etiopia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Falklandy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fidżi</source>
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
        <source>Gambia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grecja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gruzja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gujana</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gwatemala</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gwinea Bissau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gwinea Rep.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gwinea Równik.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Haiti</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hiszpania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Holandia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Honduras</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hong-Kong</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indonezja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Irak</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Iran</source>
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
        <source>Izrael</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jamajka</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Japonia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kambodża</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kanada</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kazachstan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kenia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kirgistan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kolumbia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kongo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Korea Płd.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Koreańska R.L.D.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kostaryka</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kuba</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kuwejt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Liban</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Liberia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Libia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lichtenstein</source>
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
        <source>Macedonia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Malta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maroko</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Meksyk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mongolia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mołdawia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nepal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niemcy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nigeria</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nikaragua</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Norwegia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nowa Zelandia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pakistan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Palau (Belau)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Palestyna</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Panama</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paragwaj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Peru</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portugalia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Republika Płd. Afryki</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rosja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rumunia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>San Marino</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Senegal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Seszele</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Singapur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>St.Zj.A.P.-Alaska</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>St.Zj.A.P.-Dziewicze Wyspy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>St.Zj.A.P.-Hawaje</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stany Zjedn. Am. Płn.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sudan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Syria</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Szwajcaria</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Szwecja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Słowacja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Słowenia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tajlandia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tajwan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tanzania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tunezja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turcja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ukraina</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Urugwaj</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uzbekistan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watykan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wenezuela</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wielka Brytania</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wietnam</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Włochy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Węgry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zambia</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zimbabwe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zjedn. Emiraty Arabskie</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecertDialogs</name>
    <message>
        <source>Czy chcesz anulować recertyfikację?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecertMainWindow</name>
    <message>
        <source>Orvalis Odnowienie certyfikatu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Język:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Co chcesz zrobić?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chcę odnowić mój certyfikat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mój nowy certyfikat czeka na mnie na serwerze,
chcę go zapisać na karcie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aby móc odnowić swój certyfikat zainstaluj najnowszą wersję Orvalis Signature ze strony </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trwa procedura odnowienia certyfikatu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trwa procedura instalacji certyfikatu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proszę włożyć kartę.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono żadnego certyfikatu dla obecnych kluczy publicznych. Włóż kartę, na którą chcesz nagrać certyfikat!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecertZVeraActivationDialog</name>
    <message>
        <source>Zainstaluj na swoim telefonie aplikację „zVera by Dalmoro”, a następnie zeskanuj w niej kod QR wydrukowany we Wniosku o wystawienie certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wpisz poniżej kod instalacji wyświetlony w aplikacji zVera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cofnij</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wyświetl Wniosek</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błędny kod instalacji zVera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku PDF w zewnętrznym programie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecertificationCodeDialog</name>
    <message>
        <source>Podaj kod do odnowienia certyfikatu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod POK (opcjonalnie)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kod POK...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecertificationContractDialog</name>
    <message>
        <source>Zapisz teraz na dysk podpisany Wniosek o wystawienie certyfikatu. Zawiera on m.in. Twoje hasło do unieważnienia certyfikatu oraz informacje dotyczące przetwarzania przez nas Twoich danych osobowych.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wniosek o wystawienie certyfikatu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Możesz teraz wyświetlić Wniosek o wystawienie certyfikatu. Zawiera on m.in. Twoje hasło do unieważnienia certyfikatu oraz informacje dotyczące przetwarzania przez nas Twoich danych osobowych.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Przy wyświetlaniu wniosku PDF aplikacja Acrobat może zgłaszać problem z niektórymi podpisami. Jest to sytuacja normalna.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wyświetl wniosek</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz wniosek</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz podpisany wniosek recertyfikacyjny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się zapisać Wniosku na dysku.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku PDF w zewnętrznym programie.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecertificationContractModel</name>
    <message>
        <source>PDF (*.pdf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>wniosek-recertyfikacyjny</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-podpisany</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecertificationForeignCaDialog</name>
    <message>
        <source>Wskaż ścieżkę do podpisanego wniosku</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wybierz podpisany wniosek</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono pliku</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecertificationManager</name>
    <message>
        <source>Ten model karty nie jest obsługiwany.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recertyfikacja na taki okres nie jest możliwa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, ponieważ data końca ważności nowego certyfikatu jest późniejsza niż data ważności karty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało sie zainicjować biblioteki PKCS#11</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się wybrać tokenu. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Włóż nową kartę, na której został rozpoczęty proces odnowienia.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Włóż kartę z certyfikatem do odnowienia, na której został rozpoczęty proces odnowienia.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd pobrania kodu transpotowego. Nie można aktywować nowej karty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błędny kod transportowy. Nie można aktywować nowej karty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się skasować starego certyfikatu z karty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat (*.crt *.cer *.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>certyfikat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz certyfikat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono certyfikatu. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Włóż kartę z certyfikatem do odnowienia lub skonfiguruj token zVera na tym komputerze.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się zapisać w kontekście wybranego certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niepoprawny format certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Włóż kartę z certyfikatem do odnowienia.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat ulegający procesowi recertyfikacji ma niepoprawny format.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Otrzymano błędny format odpowiedzi od serwera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znaleziono certyfikat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Znaleziono certyfikat dla klucza publicznego: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orvalis Recertyfikacja</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Twój nowy certyfikat będzie ważny od %1.

Uruchom program później, gdy nowy certyfikat będzie już ważny - zostanie on wtedy zainstalowany na karcie. Będziesz mógł to zrobić w dowolnym terminie po tej dacie, nawet gdy bieżący certyfikat nie będzie już ważny.

(Opcjonalne) Jeśli chcesz zapisać nowy certyfikat na dysku naciśnij przycisk zachowaj.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat został poprawnie zapisany do pliku</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Zostaniesz teraz poproszony o zalogowanie się do karty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono żadnego tokenu dla wybranego wniosku!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił nieznany błąd. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił nieznany błąd.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orvalis Odnowienie certyfikatu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czy kontynuujesz rozpoczęty wcześniej proces przeniesienia certyfikatu i masz już podpisany wniosek o wydanie nowego certyfikatu?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie znaleziono karty przygotowanej do nagrania nowego certyfikatu. Włóż odpowiednią kartę!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Program podpisze teraz Wniosek o wydanie certyfikatu, używając kluczy z nowej karty. Wciśnij klawisz Dalej.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podpisz teraz zapisany wniosek w oprogramowaniu, którego używałeś dotychczas.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czy chcesz przerwać recertyfikację?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Możesz wstrzymać bieżący proces i powrócić potem z podpisanym wnioskiem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proces został wstrzymany.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proces recertyfikacji zakończył się sukcesem, jednak nagranie certyfikatu na kartę zostało anulowane. Aby nagrać certyfikat pobierz go z serwera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nowy certyfikat został poprawnie wystawiony i zainstalowany w chmurze (zVera).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nowy certyfikat został poprawnie wystawiony i zainstalowany na Twojej karcie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błędny format certyfikatu na karcie.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku do zapisu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nie udało się zapisać Wniosku na dysku.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecertificationParametersDialog</name>
    <message>
        <source>Potwierdzono uprawnienie do odnowienia certyfikatu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Program wymiany kart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recertyfikacja z obcego urzędu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Okres ważności:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nośnik klucza:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opcje dodatkowe:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> miesiąc</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> miesiące</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> miesięcy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pozostający okres ważności
bieżącego certyfikatu (max </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dni</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dotychczasowy nośnik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nowa karta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>chmura (zVera)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ukryj numer PESEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Przywróć numer PESEL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecertificationSaveCertificateDialog</name>
    <message>
        <source>Nie udało się odczytać wystawionego certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz certyfikat na dysku</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zakończ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nowy certyfikat został poprawnie wystawiony, ale będzie ważny od daty: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>. Uruchom ponownie program po tym terminie, żeby zainstalować nowy certyfikat na Twojej karcie lub w Twojej konfiguracji zVera.</source>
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
        <source>Wystapił błąd podczas zapisywania pliku:
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat został poprawnie zapisany do pliku:
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecertificationServiceConnector</name>
    <message>
        <source>Otrzymano pustą odpowiedź od serwera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Przekroczono limit czasu pobierania słownika.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Błąd podczas pobierania słownika: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas pobierania słownika</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Słownik jest pusty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Na serwerze nie ma żadnych parametrów.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Na serwerze nie ma informacji o wniosku.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recertyfikacja została zakończona niepowodzeniem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Na serwerze nie czeka na Ciebie żaden nowy certyfikat.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Konfiguracja: Brak zdefiniowanego adresu serwera recertyfikacji .</source>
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
        <source>Błąd podczas komunikacji z serwerem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas certyfikacji!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecertificationTimeDialog</name>
    <message>
        <source>Od kiedy ma być ważny nowy certyfikat?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Od chwili obecnej</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Od daty zakończenia 
starego certyfikatu
(aplikację trzeba będzie
uruchomić ponownie za jakiś czas)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>recertflow</name>
    <message>
        <source>Błąd</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Czy chcesz anulować recertyfikację?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Otrzymano błędny format odpowiedzi od serwera.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wniosek jest w trakcie weryfikacji. Zostaniesz powiadomiony mailem, gdy weryfikacja się zakończy i zostanie wystawiony certyfikat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uruchom wtedy program Orvalis Konfiguracja zVera / kLoma i skonfiguruj swój podpis</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uruchom wtedy ponownie program Orvalis Odnowienie certyfikatu i pobierz swój certyfikat z serwera</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nowy certyfikat zVera został wystawiony.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Teraz możesz skonfigurować program Orvalis do używania Twojego nowego certyfikatu. Za chwilę zostanie uruchomiony w tym celu program Orvalis Konfiguracja zVera / kLoma, &#xa0;wybierz polecenieਊktywacja i postępuj zgodnie z instrukcją wyświetlaną przez program.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>recertsupport</name>
    <message>
        <source>Certyfikat jest przeterminowany. Odnowienie przeterminowanego certyfikatu nie jest możliwe. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certyfikat jest przed terminem ważności. Odnowienie takiego certyfikatu nie jest możliwe. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stary certyfikat konczy się poźniej niż</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dni</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odnowienie takiego certyfikatu od daty końca poprzedniego nie jest możliwe. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony Dalmoro </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie KALVEX ze strony </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> i uruchomić ponownie Orvalis Odnowienie certyfikatu.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brak instalacji tego oprogramowania może spowodować, że karta nie będzie widoczna.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
