<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pl">
<context>
    <name>AcceptRecertificationParametersDialog</name>
    <message>
        <source>na karcie</source>
        <translation>on the card</translation>
    </message>
    <message>
        <source>Imię:</source>
        <translation>Given name:</translation>
    </message>
    <message>
        <source>Nazwisko:</source>
        <translation>Surname:</translation>
    </message>
    <message>
        <source>Pseudonim:</source>
        <translation>Pseudonym:</translation>
    </message>
    <message>
        <source>Nazwa powszechna:</source>
        <translation>Common name:</translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation>Serial number:</translation>
    </message>
    <message>
        <source>Kraj:</source>
        <translation>Country:</translation>
    </message>
    <message>
        <source>Województwo:</source>
        <translation>State/Province:</translation>
    </message>
    <message>
        <source>Lokalizacja:</source>
        <translation>Locality:</translation>
    </message>
    <message>
        <source>Organizacja:</source>
        <translation>Organization:</translation>
    </message>
    <message>
        <source>Jednostka organizacyjna:</source>
        <translation>Organizational unit:</translation>
    </message>
    <message>
        <source>Potwierdzenie parametrów odnowienia</source>
        <translation>Confirmation of renewal parameters</translation>
    </message>
    <message>
        <source>Odnawiasz certyfikat:</source>
        <translation>You are renewing the certificate:</translation>
    </message>
    <message>
        <source>Na certyfikat:</source>
        <translation>For certificate:</translation>
    </message>
    <message>
        <source>Okres ważności:</source>
        <translation>Validity period:</translation>
    </message>
    <message>
        <source>od .. do ..</source>
        <translation>from .. to ..</translation>
    </message>
    <message>
        <source>Zapisany:</source>
        <translation>Saved:</translation>
    </message>
    <message>
        <source>na dotychczasowym nośniku</source>
        <translation>on the current key medium</translation>
    </message>
    <message>
        <source>Dane użytkownika:</source>
        <translation>User details:</translation>
    </message>
    <message>
        <source>Dane kontaktowe:</source>
        <translation>Contact details:</translation>
    </message>
    <message>
        <source>Twój mail:</source>
        <translation>Your e-mail:</translation>
    </message>
    <message>
        <source>Numer telefonu komórkowego:</source>
        <translation>Mobile phone number:</translation>
    </message>
    <message>
        <source>Popraw dane kontaktowe</source>
        <translation>Correct contact details</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>AcceptRecertificationParametersModel</name>
    <message>
        <source>od</source>
        <translation>from</translation>
    </message>
    <message>
        <source>do</source>
        <translation>to</translation>
    </message>
    <message>
        <source>na dotychczasowym nośniku </source>
        <translation>on the current key medium </translation>
    </message>
    <message>
        <source>na karcie</source>
        <translation>on the card</translation>
    </message>
    <message>
        <source>w chmurze (zVera)</source>
        <translation>in the cloud (zVera)</translation>
    </message>
    <message>
        <source>na nowej karcie</source>
        <translation>on the new card</translation>
    </message>
</context>
<context>
    <name>ActivateKalvexPinDialog</name>
    <message>
        <source>Aktywacja nowej karty</source>
        <translation>New card activation</translation>
    </message>
    <message>
        <source>Nadaj nowe kody PIN i PUK do nowej karty</source>
        <translation>Set new PIN and PUK codes for the new card</translation>
    </message>
    <message>
        <source>Token1:</source>
        <translation>Token1:</translation>
    </message>
    <message>
        <source>Kod PIN:</source>
        <translation>PIN:</translation>
    </message>
    <message>
        <source>Potwierdzenie PIN-u:</source>
        <translation>Confirm PIN:</translation>
    </message>
    <message>
        <source>Token2:</source>
        <translation>Token2:</translation>
    </message>
    <message>
        <source>Kod PUK:</source>
        <translation>PUK:</translation>
    </message>
    <message>
        <source>Potwierdzenie PUK-a</source>
        <translation>Confirm PUK</translation>
    </message>
    <message>
        <source>Przerwij recertyfikację</source>
        <translation>Abort recertification</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>CardActivatedDialog</name>
    <message>
        <source>Twoja nowa karta została aktywowana już wcześniej, w tym posiada nadane już kody PIN, PUK. Jeśli to Ty nadałeś kody PIN, PUK (przy wcześniejszym uruchomieniu programu), wprowadź poniżej kod PIN do karty i wciśnij „Dalej&quot;</source>
        <translation>Your new card has already been activated and already has PIN and PUK codes set. If you set the PIN and PUK codes yourself (when running the program earlier), enter the card PIN below and press “Next&quot;</translation>
    </message>
    <message>
        <source>Jeśli jednak to nie Ty nadałeś kody PIN, PUK do tej karty, NIE może być ona użyta do odnowienia certyfikatu (bo inna osoba miała możliwość wykonania podpisu tą kartą). W takim przypadku zakończ program i skontaktuj się z infolinią Dalmoro.</source>
        <translation>However, if you did not set the PIN and PUK codes for this card yourself, it must NOT be used to renew the certificate (because another person could have signed with this card). In that case, close the program and contact the Dalmoro helpline.</translation>
    </message>
    <message>
        <source>Podaj kod PIN do nowej karty:</source>
        <translation>Enter the PIN for the new card:</translation>
    </message>
    <message>
        <source>Podaj kod PIN do podpisu na nowej karcie</source>
        <translation>Enter the signing PIN on the new card</translation>
    </message>
    <message>
        <source>Opcje zaawansowane</source>
        <translation>Advanced options</translation>
    </message>
    <message>
        <source>Zakończ program</source>
        <translation>Exit program</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>InformationDialog</name>
    <message>
        <source>Przerwij recertyfikację</source>
        <translation>Abort recertification</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Zakończ</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>Spróbuj ponownie</source>
        <translation>Try again</translation>
    </message>
</context>
<context>
    <name>MailDialog</name>
    <message>
        <source>Podaj Twój adres mail (aktualizacja):</source>
        <translation>Enter your e-mail address (update):</translation>
    </message>
    <message>
        <source>Na ten adres będziemy przesyłać komunikaty związane z obsługą Twojego certyfikatu kwalifikowanego.</source>
        <translation>We will send messages related to your qualified certificate to this address.</translation>
    </message>
    <message>
        <source>Podaj nr Twojego telefonu komórkowego:</source>
        <translation>Enter your mobile phone number:</translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez  Quenzel Sp. z o.o. mojego adresu e-mail, w celu przesyłania informacji handlowych za pomocą środków komunikacji elektronicznej, na temat produktów i usług oferowanych przez Quenzel.</source>
        <translation>I consent to the processing by  Quenzel Sp. z o.o. of my e-mail address for the purpose of sending commercial information by means of electronic communication about products and services offered by Quenzel.</translation>
    </message>
    <message>
        <source>Pełny tekst zgody </source>
        <translation>Full text of consent </translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez Quenzel Sp. z o.o. mojego numeru telefonu, dla celów marketingu bezpośredniego</source>
        <translation>I consent to the processing by Quenzel Sp. z o.o. of my telephone number for direct marketing purposes</translation>
    </message>
    <message>
        <source>Pełny tekst zgody</source>
        <translation>Full text of consent</translation>
    </message>
    <message>
        <source>Informacja o przetwarzaniu danych osobowych </source>
        <translation>Information on the processing of personal data </translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Wprowadzono niepoprawny mail!</source>
        <translation>An invalid e-mail address was entered!</translation>
    </message>
    <message>
        <source>Błędny lub pusty numer telefonu!</source>
        <translation>Invalid or empty phone number!</translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez  Quenzel (dalej: Quenzel) moich danych osobowych, tj. adresu e-mail, w celu przesyłania informacji handlowych za pomocą środków komunikacji elektronicznej w rozumieniu ustawy z dnia 18 lipca 2002 r. o świadczeniu usług drogą elektroniczną (tj. Dz.U. z 2020, poz. 344) na temat produktów i usług oferowanych przez Quenzel.</source>
        <translation>I consent to the processing by  Quenzel (hereinafter: Quenzel) of my personal data, i.e. my e-mail address, for the purpose of sending commercial information by means of electronic communication within the meaning of the Act of 18 July 2002 on the provision of electronic services (consolidated text: Journal of Laws of 2020, item 344) about products and services offered by Quenzel.</translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez Quenzel, moich danych osobowych, tj. numeru telefonu, dla celów marketingu bezpośredniego, wykonywanego przy użyciu telekomunikacyjnych urządzeń końcowych (telefon) oraz automatycznych systemów wywołujących, zgodnie z art. 172 ustawy z dnia 16 lipca 2004 r. Prawo telekomunikacyjne (tj. Dz.U. z 2022, poz. 1648).</source>
        <translation>I consent to the processing by Quenzel of my personal data, i.e. my telephone number, for direct marketing purposes carried out using telecommunications terminal equipment (telephone) and automated calling systems, in accordance with Art. 172 of the Telecommunications Law of 16 July 2004 (consolidated text: Journal of Laws of 2022, item 1648).</translation>
    </message>
    <message>
        <source>Administratorem danych osobowych jest Quenzel</source>
        <translation>The controller of personal data is Quenzel</translation>
    </message>
    <message>
        <source>Masz prawo do wycofania zgody na przetwarzanie danych osobowych, w dowolnym momencie, poprzez formularz dostępny na stronie </source>
        <translation>You have the right to withdraw your consent to the processing of personal data at any time, using the form available at </translation>
    </message>
    <message>
        <source>. Wycofanie zgody nie wpływa na zgodność z prawem przetwarzania, którego dokonano na podstawie zgody przed jej wycofaniem.</source>
        <translation>. Withdrawal of consent does not affect the lawfulness of processing carried out on the basis of consent before its withdrawal.</translation>
    </message>
    <message>
        <source>Masz prawo do żądania: dostępu do swoich danych, ich sprostowania, usunięcia lub ograniczenia przetwarzania.</source>
        <translation>You have the right to request access to your data, its rectification, erasure or restriction of processing.</translation>
    </message>
    <message>
        <source>Masz także prawo do przenoszenia danych oraz prawo do wniesienia skargi do Prezesa Urzędu Ochrony Danych Osobowych.</source>
        <translation>You also have the right to data portability and the right to lodge a complaint with the President of the Personal Data Protection Office.</translation>
    </message>
    <message>
        <source>Więcej informacji o przetwarzaniu danych osobowych znajduje się w Polityce prywatności na stronie www : </source>
        <translation>More information on the processing of personal data can be found in the Privacy Policy on the website: </translation>
    </message>
    <message>
        <source>Polska</source>
        <translation>Poland</translation>
    </message>
    <message>
        <source>Afganistan</source>
        <translation>Afghanistan</translation>
    </message>
    <message>
        <source>Albania</source>
        <translation>Albania</translation>
    </message>
    <message>
        <source>Algieria</source>
        <translation>Algeria</translation>
    </message>
    <message>
        <source>Andora</source>
        <translation>Andorra</translation>
    </message>
    <message>
        <source>Angola</source>
        <translation>Angola</translation>
    </message>
    <message>
        <source>Anguilla</source>
        <translation>Anguilla</translation>
    </message>
    <message>
        <source>Antiqua i Barbuda</source>
        <translation>Antigua and Barbuda</translation>
    </message>
    <message>
        <source>Arabia Saudyjska</source>
        <translation>Saudi Arabia</translation>
    </message>
    <message>
        <source>Argentyna</source>
        <translation>Argentina</translation>
    </message>
    <message>
        <source>Armenia</source>
        <translation>Armenia</translation>
    </message>
    <message>
        <source>Aruba</source>
        <translation>Aruba</translation>
    </message>
    <message>
        <source>Australia</source>
        <translation>Australia</translation>
    </message>
    <message>
        <source>Austria</source>
        <translation>Austria</translation>
    </message>
    <message>
        <source>Azerbejdżan</source>
        <translation>Azerbaijan</translation>
    </message>
    <message>
        <source>Bahama Wyspy</source>
        <translation>Bahamas</translation>
    </message>
    <message>
        <source>Bahrajn</source>
        <translation>Bahrain</translation>
    </message>
    <message>
        <source>Bangladesz</source>
        <translation>Bangladesh</translation>
    </message>
    <message>
        <source>Barbados</source>
        <translation>Barbados</translation>
    </message>
    <message>
        <source>Belgia</source>
        <translation>Belgium</translation>
    </message>
    <message>
        <source>Belize</source>
        <translation>Belize</translation>
    </message>
    <message>
        <source>Benin</source>
        <translation>Benin</translation>
    </message>
    <message>
        <source>Bermudy</source>
        <translation>Bermuda</translation>
    </message>
    <message>
        <source>Białoruś</source>
        <translation>Belarus</translation>
    </message>
    <message>
        <source>Boliwia</source>
        <translation>Bolivia</translation>
    </message>
    <message>
        <source>Botswana</source>
        <translation>Botswana</translation>
    </message>
    <message>
        <source>Bośnia i Hercegowina</source>
        <translation>Bosnia and Herzegovina</translation>
    </message>
    <message>
        <source>Brunei</source>
        <translation>Brunei</translation>
    </message>
    <message>
        <source>Burkina Faso</source>
        <translation>Burkina Faso</translation>
    </message>
    <message>
        <source>Burundi</source>
        <translation>Burundi</translation>
    </message>
    <message>
        <source>Bułgaria</source>
        <translation>Bulgaria</translation>
    </message>
    <message>
        <source>Chile</source>
        <translation>Chile</translation>
    </message>
    <message>
        <source>Chiny</source>
        <translation>China</translation>
    </message>
    <message>
        <source>Chorwacja</source>
        <translation>Croatia</translation>
    </message>
    <message>
        <source>Cypr</source>
        <translation>Cyprus</translation>
    </message>
    <message>
        <source>Czad</source>
        <translation>Chad</translation>
    </message>
    <message>
        <source>Czechy</source>
        <translation>Czech Republic</translation>
    </message>
    <message>
        <source>Dania</source>
        <translation>Denmark</translation>
    </message>
    <message>
        <source>Dominika</source>
        <translation>Dominica</translation>
    </message>
    <message>
        <source>Dominikana</source>
        <translation>Dominican Republic</translation>
    </message>
    <message>
        <source>Dżibuti</source>
        <translation>Djibouti</translation>
    </message>
    <message>
        <source>Egipt</source>
        <translation>Egypt</translation>
    </message>
    <message>
        <source>Ekwador</source>
        <translation>Ecuador</translation>
    </message>
    <message>
        <source>Erytrea</source>
        <translation>Eritrea</translation>
    </message>
    <message>
        <source>Estonia</source>
        <translation>Estonia</translation>
    </message>
    <message>
        <source>Etiopia</source>
        <translation>Ethiopia</translation>
    </message>
    <message>
        <source>Falklandy</source>
        <translation>Falkland Islands</translation>
    </message>
    <message>
        <source>Fidżi</source>
        <translation>Fiji</translation>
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
        <source>Gambia</source>
        <translation>Gambia</translation>
    </message>
    <message>
        <source>Grecja</source>
        <translation>Greece</translation>
    </message>
    <message>
        <source>Gruzja</source>
        <translation>Georgia</translation>
    </message>
    <message>
        <source>Gujana</source>
        <translation>Guyana</translation>
    </message>
    <message>
        <source>Gwatemala</source>
        <translation>Guatemala</translation>
    </message>
    <message>
        <source>Gwinea Bissau</source>
        <translation>Guinea-Bissau</translation>
    </message>
    <message>
        <source>Gwinea Rep.</source>
        <translation>Guinea</translation>
    </message>
    <message>
        <source>Gwinea Równik.</source>
        <translation>Equatorial Guinea</translation>
    </message>
    <message>
        <source>Haiti</source>
        <translation>Haiti</translation>
    </message>
    <message>
        <source>Hiszpania</source>
        <translation>Spain</translation>
    </message>
    <message>
        <source>Holandia</source>
        <translation>Netherlands</translation>
    </message>
    <message>
        <source>Honduras</source>
        <translation>Honduras</translation>
    </message>
    <message>
        <source>Hong-Kong</source>
        <translation>Hong Kong</translation>
    </message>
    <message>
        <source>Indie</source>
        <translation>India</translation>
    </message>
    <message>
        <source>Indonezja</source>
        <translation>Indonesia</translation>
    </message>
    <message>
        <source>Irak</source>
        <translation>Iraq</translation>
    </message>
    <message>
        <source>Iran</source>
        <translation>Iran</translation>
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
        <source>Izrael</source>
        <translation>Israel</translation>
    </message>
    <message>
        <source>Jamajka</source>
        <translation>Jamaica</translation>
    </message>
    <message>
        <source>Japonia</source>
        <translation>Japan</translation>
    </message>
    <message>
        <source>Kambodża</source>
        <translation>Cambodia</translation>
    </message>
    <message>
        <source>Kanada</source>
        <translation>Canada</translation>
    </message>
    <message>
        <source>Kazachstan</source>
        <translation>Kazakhstan</translation>
    </message>
    <message>
        <source>Kenia</source>
        <translation>Kenya</translation>
    </message>
    <message>
        <source>Kirgistan</source>
        <translation>Kyrgyzstan</translation>
    </message>
    <message>
        <source>Kolumbia</source>
        <translation>Colombia</translation>
    </message>
    <message>
        <source>Kongo</source>
        <translation>Congo</translation>
    </message>
    <message>
        <source>Korea Płd.</source>
        <translation>South Korea</translation>
    </message>
    <message>
        <source>Koreańska R.L.D.</source>
        <translation>North Korea</translation>
    </message>
    <message>
        <source>Kostaryka</source>
        <translation>Costa Rica</translation>
    </message>
    <message>
        <source>Kuba</source>
        <translation>Cuba</translation>
    </message>
    <message>
        <source>Kuwejt</source>
        <translation>Kuwait</translation>
    </message>
    <message>
        <source>Liban</source>
        <translation>Lebanon</translation>
    </message>
    <message>
        <source>Liberia</source>
        <translation>Liberia</translation>
    </message>
    <message>
        <source>Libia</source>
        <translation>Libya</translation>
    </message>
    <message>
        <source>Lichtenstein</source>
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
        <source>Macedonia</source>
        <translation>Macedonia</translation>
    </message>
    <message>
        <source>Malta</source>
        <translation>Malta</translation>
    </message>
    <message>
        <source>Maroko</source>
        <translation>Morocco</translation>
    </message>
    <message>
        <source>Meksyk</source>
        <translation>Mexico</translation>
    </message>
    <message>
        <source>Mongolia</source>
        <translation>Mongolia</translation>
    </message>
    <message>
        <source>Mołdawia</source>
        <translation>Moldova</translation>
    </message>
    <message>
        <source>Nepal</source>
        <translation>Nepal</translation>
    </message>
    <message>
        <source>Niemcy</source>
        <translation>Germany</translation>
    </message>
    <message>
        <source>Nigeria</source>
        <translation>Nigeria</translation>
    </message>
    <message>
        <source>Nikaragua</source>
        <translation>Nicaragua</translation>
    </message>
    <message>
        <source>Norwegia</source>
        <translation>Norway</translation>
    </message>
    <message>
        <source>Nowa Zelandia</source>
        <translation>New Zealand</translation>
    </message>
    <message>
        <source>Pakistan</source>
        <translation>Pakistan</translation>
    </message>
    <message>
        <source>Palau (Belau)</source>
        <translation>Palau (Belau)</translation>
    </message>
    <message>
        <source>Palestyna</source>
        <translation>Palestine</translation>
    </message>
    <message>
        <source>Panama</source>
        <translation>Panama</translation>
    </message>
    <message>
        <source>Paragwaj</source>
        <translation>Paraguay</translation>
    </message>
    <message>
        <source>Peru</source>
        <translation>Peru</translation>
    </message>
    <message>
        <source>Portugalia</source>
        <translation>Portugal</translation>
    </message>
    <message>
        <source>Republika Płd. Afryki</source>
        <translation>South Africa</translation>
    </message>
    <message>
        <source>Rosja</source>
        <translation>Russia</translation>
    </message>
    <message>
        <source>Rumunia</source>
        <translation>Romania</translation>
    </message>
    <message>
        <source>San Marino</source>
        <translation>San Marino</translation>
    </message>
    <message>
        <source>Senegal</source>
        <translation>Senegal</translation>
    </message>
    <message>
        <source>Seszele</source>
        <translation>Seychelles</translation>
    </message>
    <message>
        <source>Singapur</source>
        <translation>Singapore</translation>
    </message>
    <message>
        <source>St.Zj.A.P.-Alaska</source>
        <translation>USA - Alaska</translation>
    </message>
    <message>
        <source>St.Zj.A.P.-Dziewicze Wyspy</source>
        <translation>USA - Virgin Islands</translation>
    </message>
    <message>
        <source>St.Zj.A.P.-Hawaje</source>
        <translation>USA - Hawaii</translation>
    </message>
    <message>
        <source>Stany Zjedn. Am. Płn.</source>
        <translation>United States</translation>
    </message>
    <message>
        <source>Sudan</source>
        <translation>Sudan</translation>
    </message>
    <message>
        <source>Syria</source>
        <translation>Syria</translation>
    </message>
    <message>
        <source>Szwajcaria</source>
        <translation>Switzerland</translation>
    </message>
    <message>
        <source>Szwecja</source>
        <translation>Sweden</translation>
    </message>
    <message>
        <source>Słowacja</source>
        <translation>Slovakia</translation>
    </message>
    <message>
        <source>Słowenia</source>
        <translation>Slovenia</translation>
    </message>
    <message>
        <source>Tajlandia</source>
        <translation>Thailand</translation>
    </message>
    <message>
        <source>Tajwan</source>
        <translation>Taiwan</translation>
    </message>
    <message>
        <source>Tanzania</source>
        <translation>Tanzania</translation>
    </message>
    <message>
        <source>Tunezja</source>
        <translation>Tunisia</translation>
    </message>
    <message>
        <source>Turcja</source>
        <translation>Turkey</translation>
    </message>
    <message>
        <source>Ukraina</source>
        <translation>Ukraine</translation>
    </message>
    <message>
        <source>Urugwaj</source>
        <translation>Uruguay</translation>
    </message>
    <message>
        <source>Uzbekistan</source>
        <translation>Uzbekistan</translation>
    </message>
    <message>
        <source>Watykan</source>
        <translation>Vatican City</translation>
    </message>
    <message>
        <source>Wenezuela</source>
        <translation>Venezuela</translation>
    </message>
    <message>
        <source>Wielka Brytania</source>
        <translation>United Kingdom</translation>
    </message>
    <message>
        <source>Wietnam</source>
        <translation>Vietnam</translation>
    </message>
    <message>
        <source>Włochy</source>
        <translation>Italy</translation>
    </message>
    <message>
        <source>Węgry</source>
        <translation>Hungary</translation>
    </message>
    <message>
        <source>Zambia</source>
        <translation>Zambia</translation>
    </message>
    <message>
        <source>Zimbabwe</source>
        <translation>Zimbabwe</translation>
    </message>
    <message>
        <source>Zjedn. Emiraty Arabskie</source>
        <translation>United Arab Emirates</translation>
    </message>
</context>
<context>
    <name>RecertDialogs</name>
    <message>
        <source>Czy chcesz anulować recertyfikację?</source>
        <translation>Do you want to cancel the recertification?</translation>
    </message>
    <message>
        <source>Orvalis Odnowienie certyfikatu</source>
        <translation>Orvalis Certificate Renewal</translation>
    </message>
</context>
<context>
    <name>RecertMainWindow</name>
    <message>
        <source>Orvalis Odnowienie certyfikatu</source>
        <translation>Orvalis Certificate Renewal</translation>
    </message>
    <message>
        <source>Język:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>Co chcesz zrobić?</source>
        <translation>What do you want to do?</translation>
    </message>
    <message>
        <source>Chcę odnowić mój certyfikat</source>
        <translation>I want to renew my certificate</translation>
    </message>
    <message>
        <source>Mój nowy certyfikat czeka na mnie na serwerze,
chcę go zapisać na karcie</source>
        <translation>My new certificate is waiting for me on the server,
I want to save it on the card</translation>
    </message>
    <message>
        <source>Aby móc odnowić swój certyfikat zainstaluj najnowszą wersję Orvalis Signature ze strony </source>
        <translation>To renew your certificate, install the latest version of Orvalis Signature from </translation>
    </message>
    <message>
        <source>Trwa procedura odnowienia certyfikatu</source>
        <translation>Certificate renewal in progress</translation>
    </message>
    <message>
        <source>Trwa procedura instalacji certyfikatu</source>
        <translation>Certificate installation in progress</translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation>Operation cancelled.</translation>
    </message>
    <message>
        <source>Proszę włożyć kartę.</source>
        <translation>Please insert the card.</translation>
    </message>
    <message>
        <source>Nie znaleziono żadnego certyfikatu dla obecnych kluczy publicznych. Włóż kartę, na którą chcesz nagrać certyfikat!</source>
        <translation>No certificate was found for the current public keys. Insert the card on which you want to write the certificate!</translation>
    </message>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję</source>
        <translation>To start the program, close the other instance</translation>
    </message>
    <message>
        <source>Trwa łączenie z usługą odnowienia certyfikatu...</source>
        <translation>Connecting to the certificate renewal service...</translation>
    </message>
</context>
<context>
    <name>RecertZVeraActivationDialog</name>
    <message>
        <source>Zainstaluj na swoim telefonie aplikację „zVera by Dalmoro”, a następnie zeskanuj w niej kod QR wydrukowany we Wniosku o wystawienie certyfikatu.</source>
        <translation>Install the “zVera by Dalmoro” app on your phone, then use it to scan the QR code printed in the Certificate Application.</translation>
    </message>
    <message>
        <source>Wpisz poniżej kod instalacji wyświetlony w aplikacji zVera.</source>
        <translation>Enter below the installation code displayed in the zVera app.</translation>
    </message>
    <message>
        <source>Cofnij</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Wyświetl Wniosek</source>
        <translation>View Application</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Błędny kod instalacji zVera.</source>
        <translation>Invalid zVera installation code.</translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku PDF w zewnętrznym programie.</source>
        <translation>Failed to open the PDF file in an external program.</translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation>Operation cancelled.</translation>
    </message>
</context>
<context>
    <name>RecertificationCodeDialog</name>
    <message>
        <source>Podaj kod do odnowienia certyfikatu</source>
        <translation>Enter the certificate renewal code</translation>
    </message>
    <message>
        <source>Kod...</source>
        <translation>Code...</translation>
    </message>
    <message>
        <source>Kod POK (opcjonalnie)</source>
        <translation>POK code (optional)</translation>
    </message>
    <message>
        <source>Kod POK...</source>
        <translation>POK code...</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>RecertificationContractDialog</name>
    <message>
        <source>Zapisz teraz na dysk podpisany Wniosek o wystawienie certyfikatu. Zawiera on m.in. Twoje hasło do unieważnienia certyfikatu oraz informacje dotyczące przetwarzania przez nas Twoich danych osobowych.</source>
        <translation>Now save the signed Certificate Application to disk. Among other things, it contains your certificate revocation password and information on how we process your personal data.</translation>
    </message>
    <message>
        <source>Wniosek o wystawienie certyfikatu</source>
        <translation>Certificate Application</translation>
    </message>
    <message>
        <source>Możesz teraz wyświetlić Wniosek o wystawienie certyfikatu. Zawiera on m.in. Twoje hasło do unieważnienia certyfikatu oraz informacje dotyczące przetwarzania przez nas Twoich danych osobowych.</source>
        <translation>You can now view the Certificate Application. Among other things, it contains your certificate revocation password and information on how we process your personal data.</translation>
    </message>
    <message>
        <source>Przy wyświetlaniu wniosku PDF aplikacja Acrobat może zgłaszać problem z niektórymi podpisami. Jest to sytuacja normalna.</source>
        <translation>When displaying the PDF application, Acrobat may report a problem with some signatures. This is normal.</translation>
    </message>
    <message>
        <source>Wyświetl wniosek</source>
        <translation>View application</translation>
    </message>
    <message>
        <source>Zapisz wniosek</source>
        <translation>Save application</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Zapisz podpisany wniosek recertyfikacyjny</source>
        <translation>Save the signed recertification application</translation>
    </message>
    <message>
        <source>Nie udało się zapisać Wniosku na dysku.</source>
        <translation>Failed to save the Application to disk.</translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku PDF w zewnętrznym programie.</source>
        <translation>Failed to open the PDF file in an external program.</translation>
    </message>
</context>
<context>
    <name>RecertificationContractModel</name>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>wniosek-recertyfikacyjny</source>
        <translation>recertification-application</translation>
    </message>
    <message>
        <source>-podpisany</source>
        <translation>-signed</translation>
    </message>
</context>
<context>
    <name>RecertificationForeignCaDialog</name>
    <message>
        <source>Wskaż ścieżkę do podpisanego wniosku</source>
        <translation>Specify the path to the signed application</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Wybierz podpisany wniosek</source>
        <translation>Select the signed application</translation>
    </message>
    <message>
        <source>Wszystkie (*.*)</source>
        <translation>All (*.*)</translation>
    </message>
    <message>
        <source>Nie znaleziono pliku</source>
        <translation>File not found</translation>
    </message>
</context>
<context>
    <name>RecertificationManager</name>
    <message>
        <source>Ten model karty nie jest obsługiwany.</source>
        <translation>This card model is not supported.</translation>
    </message>
    <message>
        <source>Recertyfikacja na taki okres nie jest możliwa</source>
        <translation>Recertification for such a period is not possible</translation>
    </message>
    <message>
        <source>, ponieważ data końca ważności nowego certyfikatu jest późniejsza niż data ważności karty.</source>
        <translation>, because the expiry date of the new certificate is later than the expiry date of the card.</translation>
    </message>
    <message>
        <source>Nie udało sie zainicjować biblioteki PKCS#11</source>
        <translation>Failed to initialize the PKCS#11 library</translation>
    </message>
    <message>
        <source>Nie udało się wybrać tokenu. </source>
        <translation>Failed to select the token. </translation>
    </message>
    <message>
        <source>Włóż nową kartę, na której został rozpoczęty proces odnowienia.</source>
        <translation>Insert the new card on which the renewal process was started.</translation>
    </message>
    <message>
        <source>Włóż kartę z certyfikatem do odnowienia, na której został rozpoczęty proces odnowienia.</source>
        <translation>Insert the card with the certificate to be renewed on which the renewal process was started.</translation>
    </message>
    <message>
        <source>Błąd pobrania kodu transpotowego. Nie można aktywować nowej karty.</source>
        <translation>Error retrieving the transport code. The new card cannot be activated.</translation>
    </message>
    <message>
        <source>Błędny kod transportowy. Nie można aktywować nowej karty.</source>
        <translation>Invalid transport code. The new card cannot be activated.</translation>
    </message>
    <message>
        <source>Nie udało się skasować starego certyfikatu z karty.</source>
        <translation>Failed to delete the old certificate from the card.</translation>
    </message>
    <message>
        <source>Certyfikat (*.crt *.cer *.</source>
        <translation>Certificate (*.crt *.cer *.</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>certyfikat</source>
        <translation>certificate</translation>
    </message>
    <message>
        <source>Zapisz certyfikat</source>
        <translation>Save certificate</translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation>Operation cancelled.</translation>
    </message>
    <message>
        <source>Nie znaleziono certyfikatu. </source>
        <translation>Certificate not found. </translation>
    </message>
    <message>
        <source>Włóż kartę z certyfikatem do odnowienia lub skonfiguruj token zVera na tym komputerze.</source>
        <translation>Insert the card with the certificate to be renewed or configure the zVera token on this computer.</translation>
    </message>
    <message>
        <source>Nie udało się zapisać w kontekście wybranego certyfikatu.</source>
        <translation>Failed to save in the context of the selected certificate.</translation>
    </message>
    <message>
        <source>Niepoprawny format certyfikatu.</source>
        <translation>Invalid certificate format.</translation>
    </message>
    <message>
        <source>Włóż kartę z certyfikatem do odnowienia.</source>
        <translation>Insert the card with the certificate to be renewed.</translation>
    </message>
    <message>
        <source>Certyfikat ulegający procesowi recertyfikacji ma niepoprawny format.</source>
        <translation>The certificate being recertified has an invalid format.</translation>
    </message>
    <message>
        <source>Otrzymano błędny format odpowiedzi od serwera.</source>
        <translation>An invalid response format was received from the server.</translation>
    </message>
    <message>
        <source>Znaleziono certyfikat</source>
        <translation>Certificate found</translation>
    </message>
    <message>
        <source>Znaleziono certyfikat dla klucza publicznego: </source>
        <translation>Certificate found for the public key: </translation>
    </message>
    <message>
        <source>Orvalis Recertyfikacja</source>
        <translation>Orvalis Recertification</translation>
    </message>
    <message>
        <source>Twój nowy certyfikat będzie ważny od %1.

Uruchom program później, gdy nowy certyfikat będzie już ważny - zostanie on wtedy zainstalowany na karcie. Będziesz mógł to zrobić w dowolnym terminie po tej dacie, nawet gdy bieżący certyfikat nie będzie już ważny.

(Opcjonalne) Jeśli chcesz zapisać nowy certyfikat na dysku naciśnij przycisk zachowaj.</source>
        <translation>Your new certificate will be valid from %1.

Run the program later, when the new certificate is already valid - it will then be installed on the card. You can do this at any time after that date, even when the current certificate is no longer valid.

(Optional) If you want to save the new certificate to disk, press the Save button.</translation>
    </message>
    <message>
        <source>Certyfikat został poprawnie zapisany do pliku</source>
        <translation>The certificate has been successfully saved to file</translation>
    </message>
    <message>
        <source>
Zostaniesz teraz poproszony o zalogowanie się do karty.</source>
        <translation>
You will now be asked to log in to the card.</translation>
    </message>
    <message>
        <source>Nie znaleziono żadnego tokenu dla wybranego wniosku!</source>
        <translation>No token found for the selected application!</translation>
    </message>
    <message>
        <source>Wystąpił nieznany błąd. </source>
        <translation>An unknown error occurred. </translation>
    </message>
    <message>
        <source>Wystąpił nieznany błąd.</source>
        <translation>An unknown error occurred.</translation>
    </message>
    <message>
        <source>Orvalis Odnowienie certyfikatu</source>
        <translation>Orvalis Certificate Renewal</translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Czy kontynuujesz rozpoczęty wcześniej proces przeniesienia certyfikatu i masz już podpisany wniosek o wydanie nowego certyfikatu?</source>
        <translation>Are you continuing a previously started certificate transfer process and do you already have a signed application for a new certificate?</translation>
    </message>
    <message>
        <source>Nie znaleziono karty przygotowanej do nagrania nowego certyfikatu. Włóż odpowiednią kartę!</source>
        <translation>No card prepared for writing the new certificate was found. Insert the appropriate card!</translation>
    </message>
    <message>
        <source>Program podpisze teraz Wniosek o wydanie certyfikatu, używając kluczy z nowej karty. Wciśnij klawisz Dalej.</source>
        <translation>The program will now sign the Certificate Application using the keys from the new card. Press the Next button.</translation>
    </message>
    <message>
        <source>Podpisz teraz zapisany wniosek w oprogramowaniu, którego używałeś dotychczas.</source>
        <translation>Now sign the saved application in the software you have been using so far.</translation>
    </message>
    <message>
        <source>Czy chcesz przerwać recertyfikację?</source>
        <translation>Do you want to abort the recertification?</translation>
    </message>
    <message>
        <source>Możesz wstrzymać bieżący proces i powrócić potem z podpisanym wnioskiem.</source>
        <translation>You can pause the current process and come back later with the signed application.</translation>
    </message>
    <message>
        <source>Proces został wstrzymany.</source>
        <translation>The process has been paused.</translation>
    </message>
    <message>
        <source>Proces recertyfikacji zakończył się sukcesem, jednak nagranie certyfikatu na kartę zostało anulowane. Aby nagrać certyfikat pobierz go z serwera.</source>
        <translation>The recertification process completed successfully, but writing the certificate to the card was cancelled. To write the certificate, download it from the server.</translation>
    </message>
    <message>
        <source>Nowy certyfikat został poprawnie wystawiony i zainstalowany w chmurze (zVera).</source>
        <translation>The new certificate has been successfully issued and installed in the cloud (zVera).</translation>
    </message>
    <message>
        <source>Nowy certyfikat został poprawnie wystawiony i zainstalowany na Twojej karcie.</source>
        <translation>The new certificate has been successfully issued and installed on your card.</translation>
    </message>
    <message>
        <source>Błędny format certyfikatu na karcie.</source>
        <translation>Invalid certificate format on the card.</translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku do zapisu.</source>
        <translation>Failed to open the file for writing.</translation>
    </message>
    <message>
        <source>Nie udało się zapisać Wniosku na dysku.</source>
        <translation>Failed to save the Application to disk.</translation>
    </message>
    <message>
        <source>PIN użytkownika jest zablokowany. Odblokuj PIN w programie Orvalis Signature, a następnie ponownie uruchom proces recertyfikacji.</source>
        <translation>The user PIN is blocked. Unblock the PIN in Orvalis Signature, then restart the recertification process.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas logowania do karty.
Czy chcesz spróbować ponownie?</source>
        <translation>An error occurred while logging in to the card.
Do you want to try again?</translation>
    </message>
    <message>
        <source>Czy chcesz anulować recertyfikację?</source>
        <translation>Do you want to cancel the recertification?</translation>
    </message>
    <message>
        <source>Nie udało się zainstalować certyfikatu na karcie.</source>
        <translation>Failed to install the certificate on the card.</translation>
    </message>
    <message>
        <source>Nie udało się zainstalować certyfikatu w systemie.</source>
        <translation>Failed to install the certificate in the system.</translation>
    </message>
    <message>
        <source>Nie można zarejestrować certyfikatu w magazynie systemowym.</source>
        <translation>Unable to register the certificate in the system store.</translation>
    </message>
    <message>
        <source>Wystąpił błąd przy uruchamianiu Orvalis Konfiguracja zVera / kLoma!!!</source>
        <translation>An error occurred when starting Orvalis zVera / kLoma Configuration!!!</translation>
    </message>
    <message>
        <source>Status PIN&apos;u nieznany!</source>
        <translation>PIN status unknown!</translation>
    </message>
    <message>
        <source>PIN zablokowany!</source>
        <translation>PIN blocked!</translation>
    </message>
    <message>
        <source>Certyfikat został nagrany. </source>
        <translation>The certificate has been written. </translation>
    </message>
    <message>
        <source>Procedura odnowienia certyfikatu zakończyła się sukcesem.</source>
        <translation>The certificate renewal procedure completed successfully.</translation>
    </message>
    <message>
        <source>Nie udało się zalogować.</source>
        <translation>Failed to log in.</translation>
    </message>
    <message>
        <source>Nie udało się zapisać nowego certyfikatu.</source>
        <translation>Failed to save the new certificate.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas logowania do karty.</source>
        <translation>An error occurred while logging in to the card.</translation>
    </message>
    <message>
        <source>Błąd podczas wyboru ścieżki pod którą ma być zapisany certyfikat.</source>
        <translation>Error selecting the path to save the certificate to.</translation>
    </message>
    <message>
        <source>Proszę włożyć nową kartę.</source>
        <translation>Please insert the new card.</translation>
    </message>
    <message>
        <source>Włóż dotychczasową kartę z certyfikatem do odnowienia lub kliknij Dalej w przypadku odnowienia certyfikatu zVera.</source>
        <translation>Insert your current card with the certificate to be renewed, or click Next if you are renewing a zVera certificate.</translation>
    </message>
    <message>
        <source>Nie udało się wybrać tokenu. Błąd podczas zapamiętania PIN&apos;u do podpisu</source>
        <translation>Failed to select the token. Error while storing the signing PIN</translation>
    </message>
    <message>
        <source>Nie udało się zapisać w kontekście wybranego certyfikatu.
</source>
        <translation>Failed to save in the context of the selected certificate.
</translation>
    </message>
    <message>
        <source>Nie udało się wybrać tokenu. Włóż kartę z certyfikatem do odnowienia i uruchom ponownie program.</source>
        <translation>Failed to select the token. Insert the card with the certificate to be renewed and restart the program.</translation>
    </message>
    <message>
        <source>Nie udało się podpisać wniosku o recertyfikację.
</source>
        <translation>Failed to sign the recertification application.
</translation>
    </message>
    <message>
        <source>Nie udało się podpisać Wniosku. </source>
        <translation>Failed to sign the Application. </translation>
    </message>
    <message>
        <source>Na karcie nie ma kluczy.</source>
        <translation>There are no keys on the card.</translation>
    </message>
    <message>
        <source>Za dużo kluczy na karcie</source>
        <translation>Too many keys on the card</translation>
    </message>
    <message>
        <source>Nie udało się stworzyć tymczasowego certyfikatu do podpisu.</source>
        <translation>Failed to create a temporary signing certificate.</translation>
    </message>
    <message>
        <source>Czy chcesz anulować recertyfikację?
Możesz wstrzymać bieżący proces i powrócić potem z podpisanym wnioskiem.</source>
        <translation>Do you want to cancel the recertification?
You can pause the current process and come back later with the signed application.</translation>
    </message>
    <message>
        <source>Plik powinien być w formacie PDF!</source>
        <translation>The file should be in PDF format!</translation>
    </message>
    <message>
        <source>Rozmiar pliku jest zbyt duży!</source>
        <translation>The file is too large!</translation>
    </message>
    <message>
        <source>Błąd wewnętrzny!</source>
        <translation>Internal error!</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas weryfikacji podpisów!</source>
        <translation>An error occurred while verifying the signatures!</translation>
    </message>
    <message>
        <source>Dokument nie zawiera dokładnie %1 podpisów!</source>
        <translation>The document does not contain exactly %1 signatures!</translation>
    </message>
    <message>
        <source>Wniosek jest w trakcie weryfikacji. Zostaniesz powiadomiony mailem, gdy weryfikacja się zakończy i zostanie wystawiony certyfikat</source>
        <translation>The application is being verified. You will be notified by e-mail when the verification is complete and the certificate has been issued</translation>
    </message>
    <message>
        <source>Uruchom wtedy program Orvalis Konfiguracja zVera / kLoma i skonfiguruj swój podpis</source>
        <translation>Then run Orvalis zVera / kLoma Configuration and configure your signature</translation>
    </message>
    <message>
        <source>Uruchom wtedy ponownie program Orvalis Odnowienie certyfikatu i pobierz swój certyfikat z serwera</source>
        <translation>Then restart Orvalis Certificate Renewal and download your certificate from the server</translation>
    </message>
    <message>
        <source>Nowy certyfikat zVera został wystawiony.</source>
        <translation>The new zVera certificate has been issued.</translation>
    </message>
    <message>
        <source>Teraz możesz skonfigurować program Orvalis do używania Twojego nowego certyfikatu. Za chwilę zostanie uruchomiony w tym celu program Orvalis Konfiguracja zVera / kLoma, &#xa0;wybierz polecenie&#xa0;Aktywacja i postępuj zgodnie z instrukcją wyświetlaną przez program.</source>
        <translation>Now you can configure Orvalis to use your new certificate. For this purpose the Orvalis zVera / kLoma Configuration program will start in a moment;&#xa0;choose the&#xa0;Activation command and follow the instructions the program shows.</translation>
    </message>
    <message>
        <source>Certyfikat jest przeterminowany. Odnowienie przeterminowanego certyfikatu nie jest możliwe. </source>
        <translation>The certificate has expired. An expired certificate cannot be renewed. </translation>
    </message>
    <message>
        <source>Certyfikat jest przed terminem ważności. Odnowienie takiego certyfikatu nie jest możliwe. </source>
        <translation>The certificate is not yet valid. Such a certificate cannot be renewed. </translation>
    </message>
    <message>
        <source>Stary certyfikat konczy się poźniej niż %1 dni. </source>
        <translation>The old certificate expires later than in %1 days. </translation>
    </message>
    <message>
        <source>Odnowienie takiego certyfikatu od daty końca poprzedniego nie jest możliwe. </source>
        <translation>Such a certificate cannot be renewed from the expiry date of the previous one. </translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony Dalmoro </source>
        <translation>Please install the SAC software from the Dalmoro website </translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie KALVEX ze strony </source>
        <translation>Please install the KALVEX software from </translation>
    </message>
    <message>
        <source> i uruchomić ponownie Orvalis Odnowienie certyfikatu.</source>
        <translation> and restart Orvalis Certificate Renewal.</translation>
    </message>
    <message>
        <source>Brak instalacji tego oprogramowania może spowodować, że karta nie będzie widoczna.</source>
        <translation>If this software is not installed, the card may not be visible.</translation>
    </message>
    <message>
        <source>Wystąpił nieoczekiwany błąd</source>
        <translation>An unexpected error occurred</translation>
    </message>
    <message>
        <source>Program podpisze teraz Wniosek o wydanie certyfikatu, używając Twojego dotychczasowego certyfikatu. Wciśnij klawisz Dalej.</source>
        <translation>The program will now sign the Certificate Application using your current certificate. Press the Next button.</translation>
    </message>
    <message>
        <source>Anulowano operację</source>
        <translation>Operation cancelled</translation>
    </message>
    <message>
        <source>Wystąpił błąd instalacji certyfikatu na karcie.</source>
        <translation>An error occurred while installing the certificate on the card.</translation>
    </message>
    <message>
        <source>Certyfikat nie został nagrany. </source>
        <translation>The certificate has not been written. </translation>
    </message>
</context>
<context>
    <name>RecertificationParametersDialog</name>
    <message>
        <source>Potwierdzono uprawnienie do odnowienia certyfikatu</source>
        <translation>Entitlement to renew the certificate confirmed</translation>
    </message>
    <message>
        <source>Program wymiany kart</source>
        <translation>Card exchange program</translation>
    </message>
    <message>
        <source>Recertyfikacja z obcego urzędu</source>
        <translation>Recertification from another certification authority</translation>
    </message>
    <message>
        <source>Okres ważności:</source>
        <translation>Validity period:</translation>
    </message>
    <message>
        <source>Nośnik klucza:</source>
        <translation>Key medium:</translation>
    </message>
    <message>
        <source>Opcje dodatkowe:</source>
        <translation>Additional options:</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Next</translation>
    </message>
</context>
<context>
    <name>RecertificationParametersModel</name>
    <message>
        <source> miesiąc</source>
        <translation> month</translation>
    </message>
    <message>
        <source> miesiące</source>
        <translation> months</translation>
    </message>
    <message>
        <source> miesięcy</source>
        <translation> months</translation>
    </message>
    <message>
        <source>pozostający okres ważności
bieżącego certyfikatu (max %1 dni)</source>
        <translation>remaining validity period
of the current certificate (max %1 days)</translation>
    </message>
    <message>
        <source>dotychczasowy nośnik</source>
        <translation>current key medium</translation>
    </message>
    <message>
        <source>nowa karta</source>
        <translation>new card</translation>
    </message>
    <message>
        <source>chmura (zVera)</source>
        <translation>cloud (zVera)</translation>
    </message>
    <message>
        <source>Ukryj numer PESEL</source>
        <translation>Hide PESEL number</translation>
    </message>
    <message>
        <source>Przywróć numer PESEL</source>
        <translation>Restore PESEL number</translation>
    </message>
</context>
<context>
    <name>RecertificationSaveCertificateDialog</name>
    <message>
        <source>Nie udało się odczytać wystawionego certyfikatu.</source>
        <translation>Failed to read the issued certificate.</translation>
    </message>
    <message>
        <source>Zapisz certyfikat na dysku</source>
        <translation>Save certificate to disk</translation>
    </message>
    <message>
        <source>Zakończ</source>
        <translation>Finish</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Save file</translation>
    </message>
</context>
<context>
    <name>RecertificationSaveCertificateModel</name>
    <message>
        <source>Nowy certyfikat został poprawnie wystawiony, ale będzie ważny od daty: </source>
        <translation>The new certificate has been successfully issued, but it will be valid from: </translation>
    </message>
    <message>
        <source>. Uruchom ponownie program po tym terminie, żeby zainstalować nowy certyfikat na Twojej karcie lub w Twojej konfiguracji zVera.</source>
        <translation>. Restart the program after that date to install the new certificate on your card or in your zVera configuration.</translation>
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
</context>
<context>
    <name>RecertificationServiceConnector</name>
    <message>
        <source>Otrzymano pustą odpowiedź od serwera.</source>
        <translation>An empty response was received from the server.</translation>
    </message>
    <message>
        <source>Przekroczono limit czasu pobierania słownika.</source>
        <translation>Timed out while downloading the dictionary.</translation>
    </message>
    <message>
        <source>Błąd podczas pobierania słownika: </source>
        <translation>Error retrieving the dictionary: </translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas pobierania słownika</source>
        <translation>An error occurred while downloading the dictionary</translation>
    </message>
    <message>
        <source>Słownik jest pusty</source>
        <translation>The dictionary is empty</translation>
    </message>
    <message>
        <source>Na serwerze nie ma żadnych parametrów.</source>
        <translation>There are no parameters on the server.</translation>
    </message>
    <message>
        <source>Na serwerze nie ma informacji o wniosku.</source>
        <translation>There is no information about the application on the server.</translation>
    </message>
    <message>
        <source>Recertyfikacja została zakończona niepowodzeniem.</source>
        <translation>Recertification failed.</translation>
    </message>
    <message>
        <source>Na serwerze nie czeka na Ciebie żaden nowy certyfikat.</source>
        <translation>There is no new certificate waiting for you on the server.</translation>
    </message>
    <message>
        <source>Konfiguracja: Brak zdefiniowanego adresu serwera recertyfikacji .</source>
        <translation>Configuration: No recertification server address defined .</translation>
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
        <source>Błąd podczas komunikacji z serwerem.</source>
        <translation>Error communicating with the server.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas certyfikacji!</source>
        <translation>An error occurred during certification!</translation>
    </message>
    <message>
        <source>Orvalis Odnowienie certyfikatu</source>
        <translation>Orvalis Certificate Renewal</translation>
    </message>
</context>
<context>
    <name>RecertificationTimeDialog</name>
    <message>
        <source>Od kiedy ma być ważny nowy certyfikat?</source>
        <translation>From when should the new certificate be valid?</translation>
    </message>
    <message>
        <source>Od chwili obecnej</source>
        <translation>From now</translation>
    </message>
    <message>
        <source>Od daty zakończenia 
starego certyfikatu
(aplikację trzeba będzie
uruchomić ponownie za jakiś czas)</source>
        <translation>From the expiry date 
of the old certificate
(the application will need
to be restarted later)</translation>
    </message>
</context>
</TS>
