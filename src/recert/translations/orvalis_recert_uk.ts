<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uk" sourcelanguage="pl">
<context>
    <name>AcceptRecertificationParametersDialog</name>
    <message>
        <source>na karcie</source>
        <translation>на картці</translation>
    </message>
    <message>
        <source>Imię:</source>
        <translation>Ім&apos;я:</translation>
    </message>
    <message>
        <source>Nazwisko:</source>
        <translation>Прізвище:</translation>
    </message>
    <message>
        <source>Pseudonim:</source>
        <translation>Псевдонім:</translation>
    </message>
    <message>
        <source>Nazwa powszechna:</source>
        <translation>Загальне ім&apos;я:</translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation>Серійний номер:</translation>
    </message>
    <message>
        <source>Kraj:</source>
        <translation>Країна:</translation>
    </message>
    <message>
        <source>Województwo:</source>
        <translation>Воєводство:</translation>
    </message>
    <message>
        <source>Lokalizacja:</source>
        <translation>Розташування:</translation>
    </message>
    <message>
        <source>Organizacja:</source>
        <translation>Організація:</translation>
    </message>
    <message>
        <source>Jednostka organizacyjna:</source>
        <translation>Організаційний підрозділ:</translation>
    </message>
    <message>
        <source>Potwierdzenie parametrów odnowienia</source>
        <translation>Підтвердження параметрів оновлення</translation>
    </message>
    <message>
        <source>Odnawiasz certyfikat:</source>
        <translation>Ви оновлюєте сертифікат:</translation>
    </message>
    <message>
        <source>Na certyfikat:</source>
        <translation>На сертифікат:</translation>
    </message>
    <message>
        <source>Okres ważności:</source>
        <translation>Строк дії:</translation>
    </message>
    <message>
        <source>od .. do ..</source>
        <translation>від .. до ..</translation>
    </message>
    <message>
        <source>Zapisany:</source>
        <translation>Збережено:</translation>
    </message>
    <message>
        <source>na dotychczasowym nośniku</source>
        <translation>на поточному носії</translation>
    </message>
    <message>
        <source>Dane użytkownika:</source>
        <translation>Дані користувача:</translation>
    </message>
    <message>
        <source>Dane kontaktowe:</source>
        <translation>Контактні дані:</translation>
    </message>
    <message>
        <source>Twój mail:</source>
        <translation>Ваша електронна пошта:</translation>
    </message>
    <message>
        <source>Numer telefonu komórkowego:</source>
        <translation>Номер мобільного телефону:</translation>
    </message>
    <message>
        <source>Popraw dane kontaktowe</source>
        <translation>Виправити контактні дані</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далі</translation>
    </message>
</context>
<context>
    <name>AcceptRecertificationParametersModel</name>
    <message>
        <source>od</source>
        <translation>від</translation>
    </message>
    <message>
        <source>do</source>
        <translation>до</translation>
    </message>
    <message>
        <source>na dotychczasowym nośniku </source>
        <translation>на поточному носії </translation>
    </message>
    <message>
        <source>na karcie</source>
        <translation>на картці</translation>
    </message>
    <message>
        <source>w chmurze (zVera)</source>
        <translation>у хмарі (zVera)</translation>
    </message>
    <message>
        <source>na nowej karcie</source>
        <translation>на новій картці</translation>
    </message>
</context>
<context>
    <name>ActivateKalvexPinDialog</name>
    <message>
        <source>Aktywacja nowej karty</source>
        <translation>Активація нової картки</translation>
    </message>
    <message>
        <source>Nadaj nowe kody PIN i PUK do nowej karty</source>
        <translation>Установіть нові PIN- і PUK-коди для нової картки</translation>
    </message>
    <message>
        <source>Token1:</source>
        <translation>Токен1:</translation>
    </message>
    <message>
        <source>Kod PIN:</source>
        <translation>PIN-код:</translation>
    </message>
    <message>
        <source>Potwierdzenie PIN-u:</source>
        <translation>Підтвердження PIN-коду:</translation>
    </message>
    <message>
        <source>Token2:</source>
        <translation>Токен2:</translation>
    </message>
    <message>
        <source>Kod PUK:</source>
        <translation>PUK-код:</translation>
    </message>
    <message>
        <source>Potwierdzenie PUK-a</source>
        <translation>Підтвердження PUK-коду</translation>
    </message>
    <message>
        <source>Przerwij recertyfikację</source>
        <translation>Перервати повторну сертифікацію</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далі</translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation>Помилка</translation>
    </message>
</context>
<context>
    <name>CardActivatedDialog</name>
    <message>
        <source>Twoja nowa karta została aktywowana już wcześniej, w tym posiada nadane już kody PIN, PUK. Jeśli to Ty nadałeś kody PIN, PUK (przy wcześniejszym uruchomieniu programu), wprowadź poniżej kod PIN do karty i wciśnij „Dalej&quot;</source>
        <translation>Вашу нову картку вже було активовано раніше, зокрема для неї вже встановлено PIN- і PUK-коди. Якщо PIN- і PUK-коди встановлювали ви (під час попереднього запуску програми), введіть нижче PIN-код картки та натисніть «Далі&quot;</translation>
    </message>
    <message>
        <source>Jeśli jednak to nie Ty nadałeś kody PIN, PUK do tej karty, NIE może być ona użyta do odnowienia certyfikatu (bo inna osoba miała możliwość wykonania podpisu tą kartą). W takim przypadku zakończ program i skontaktuj się z infolinią Dalmoro.</source>
        <translation>Однак якщо PIN- і PUK-коди цієї картки встановлювали не ви, її НЕ можна використовувати для оновлення сертифіката (оскільки інша особа мала змогу створити підпис цією карткою). У такому разі закрийте програму та зверніться на гарячу лінію Dalmoro.</translation>
    </message>
    <message>
        <source>Podaj kod PIN do nowej karty:</source>
        <translation>Введіть PIN-код нової картки:</translation>
    </message>
    <message>
        <source>Podaj kod PIN do podpisu na nowej karcie</source>
        <translation>Введіть PIN-код підпису на новій картці</translation>
    </message>
    <message>
        <source>Opcje zaawansowane</source>
        <translation>Розширені параметри</translation>
    </message>
    <message>
        <source>Zakończ program</source>
        <translation>Закрити програму</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далі</translation>
    </message>
</context>
<context>
    <name>InformationDialog</name>
    <message>
        <source>Przerwij recertyfikację</source>
        <translation>Перервати повторну сертифікацію</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далі</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Zakończ</source>
        <translation>Завершити</translation>
    </message>
    <message>
        <source>Spróbuj ponownie</source>
        <translation>Спробувати ще раз</translation>
    </message>
</context>
<context>
    <name>MailDialog</name>
    <message>
        <source>Podaj Twój adres mail (aktualizacja):</source>
        <translation>Введіть свою адресу електронної пошти (оновлення):</translation>
    </message>
    <message>
        <source>Na ten adres będziemy przesyłać komunikaty związane z obsługą Twojego certyfikatu kwalifikowanego.</source>
        <translation>На цю адресу ми надсилатимемо повідомлення, пов&apos;язані з обслуговуванням вашого кваліфікованого сертифіката.</translation>
    </message>
    <message>
        <source>Podaj nr Twojego telefonu komórkowego:</source>
        <translation>Введіть номер свого мобільного телефону:</translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez  Quenzel Sp. z o.o. mojego adresu e-mail, w celu przesyłania informacji handlowych za pomocą środków komunikacji elektronicznej, na temat produktów i usług oferowanych przez Quenzel.</source>
        <translation>Я даю згоду на обробку компанією  Quenzel Sp. z o.o. моєї адреси електронної пошти з метою надсилання комерційної інформації засобами електронної комунікації щодо продуктів і послуг, які пропонує Quenzel.</translation>
    </message>
    <message>
        <source>Pełny tekst zgody </source>
        <translation>Повний текст згоди </translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez Quenzel Sp. z o.o. mojego numeru telefonu, dla celów marketingu bezpośredniego</source>
        <translation>Я даю згоду на обробку компанією Quenzel Sp. z o.o. мого номера телефону з метою прямого маркетингу</translation>
    </message>
    <message>
        <source>Pełny tekst zgody</source>
        <translation>Повний текст згоди</translation>
    </message>
    <message>
        <source>Informacja o przetwarzaniu danych osobowych </source>
        <translation>Інформація про обробку персональних даних </translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далі</translation>
    </message>
    <message>
        <source>Wprowadzono niepoprawny mail!</source>
        <translation>Введено неправильну адресу електронної пошти!</translation>
    </message>
    <message>
        <source>Błędny lub pusty numer telefonu!</source>
        <translation>Неправильний або порожній номер телефону!</translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez  Quenzel (dalej: Quenzel) moich danych osobowych, tj. adresu e-mail, w celu przesyłania informacji handlowych za pomocą środków komunikacji elektronicznej w rozumieniu ustawy z dnia 18 lipca 2002 r. o świadczeniu usług drogą elektroniczną (tj. Dz.U. z 2020, poz. 344) na temat produktów i usług oferowanych przez Quenzel.</source>
        <translation>Я даю згоду на обробку компанією  Quenzel (далі: Quenzel) моїх персональних даних, тобто адреси електронної пошти, з метою надсилання комерційної інформації засобами електронної комунікації відповідно до закону від 18 липня 2002 р. про надання послуг електронним шляхом (зведений текст: Dz.U. 2020, поз. 344) щодо продуктів і послуг, які пропонує Quenzel.</translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez Quenzel, moich danych osobowych, tj. numeru telefonu, dla celów marketingu bezpośredniego, wykonywanego przy użyciu telekomunikacyjnych urządzeń końcowych (telefon) oraz automatycznych systemów wywołujących, zgodnie z art. 172 ustawy z dnia 16 lipca 2004 r. Prawo telekomunikacyjne (tj. Dz.U. z 2022, poz. 1648).</source>
        <translation>Я даю згоду на обробку компанією Quenzel моїх персональних даних, тобто номера телефону, з метою прямого маркетингу, що здійснюється з використанням кінцевого телекомунікаційного обладнання (телефону) та автоматичних систем виклику, відповідно до ст. 172 закону від 16 липня 2004 р. «Телекомунікаційне право» (зведений текст: Dz.U. 2022, поз. 1648).</translation>
    </message>
    <message>
        <source>Administratorem danych osobowych jest Quenzel</source>
        <translation>Розпорядником персональних даних є Quenzel</translation>
    </message>
    <message>
        <source>Masz prawo do wycofania zgody na przetwarzanie danych osobowych, w dowolnym momencie, poprzez formularz dostępny na stronie </source>
        <translation>Ви маєте право в будь-який момент відкликати згоду на обробку персональних даних за допомогою форми, доступної на сторінці </translation>
    </message>
    <message>
        <source>. Wycofanie zgody nie wpływa na zgodność z prawem przetwarzania, którego dokonano na podstawie zgody przed jej wycofaniem.</source>
        <translation>. Відкликання згоди не впливає на законність обробки, здійсненої на підставі згоди до її відкликання.</translation>
    </message>
    <message>
        <source>Masz prawo do żądania: dostępu do swoich danych, ich sprostowania, usunięcia lub ograniczenia przetwarzania.</source>
        <translation>Ви маєте право вимагати доступу до своїх даних, їх виправлення, видалення або обмеження обробки.</translation>
    </message>
    <message>
        <source>Masz także prawo do przenoszenia danych oraz prawo do wniesienia skargi do Prezesa Urzędu Ochrony Danych Osobowych.</source>
        <translation>Ви також маєте право на перенесення даних і право подати скаргу до Голови Управління із захисту персональних даних.</translation>
    </message>
    <message>
        <source>Więcej informacji o przetwarzaniu danych osobowych znajduje się w Polityce prywatności na stronie www : </source>
        <translation>Докладніше про обробку персональних даних — у Політиці конфіденційності на сайті : </translation>
    </message>
    <message>
        <source>Polska</source>
        <translation>Польща</translation>
    </message>
    <message>
        <source>Afganistan</source>
        <translation>Афганістан</translation>
    </message>
    <message>
        <source>Albania</source>
        <translation>Албанія</translation>
    </message>
    <message>
        <source>Algieria</source>
        <translation>Алжир</translation>
    </message>
    <message>
        <source>Andora</source>
        <translation>Андорра</translation>
    </message>
    <message>
        <source>Angola</source>
        <translation>Ангола</translation>
    </message>
    <message>
        <source>Anguilla</source>
        <translation>Ангілья</translation>
    </message>
    <message>
        <source>Antiqua i Barbuda</source>
        <translation>Антигуа і Барбуда</translation>
    </message>
    <message>
        <source>Arabia Saudyjska</source>
        <translation>Саудівська Аравія</translation>
    </message>
    <message>
        <source>Argentyna</source>
        <translation>Аргентина</translation>
    </message>
    <message>
        <source>Armenia</source>
        <translation>Вірменія</translation>
    </message>
    <message>
        <source>Aruba</source>
        <translation>Аруба</translation>
    </message>
    <message>
        <source>Australia</source>
        <translation>Австралія</translation>
    </message>
    <message>
        <source>Austria</source>
        <translation>Австрія</translation>
    </message>
    <message>
        <source>Azerbejdżan</source>
        <translation>Азербайджан</translation>
    </message>
    <message>
        <source>Bahama Wyspy</source>
        <translation>Багамські Острови</translation>
    </message>
    <message>
        <source>Bahrajn</source>
        <translation>Бахрейн</translation>
    </message>
    <message>
        <source>Bangladesz</source>
        <translation>Бангладеш</translation>
    </message>
    <message>
        <source>Barbados</source>
        <translation>Барбадос</translation>
    </message>
    <message>
        <source>Belgia</source>
        <translation>Бельгія</translation>
    </message>
    <message>
        <source>Belize</source>
        <translation>Беліз</translation>
    </message>
    <message>
        <source>Benin</source>
        <translation>Бенін</translation>
    </message>
    <message>
        <source>Bermudy</source>
        <translation>Бермудські Острови</translation>
    </message>
    <message>
        <source>Białoruś</source>
        <translation>Білорусь</translation>
    </message>
    <message>
        <source>Boliwia</source>
        <translation>Болівія</translation>
    </message>
    <message>
        <source>Botswana</source>
        <translation>Ботсвана</translation>
    </message>
    <message>
        <source>Bośnia i Hercegowina</source>
        <translation>Боснія і Герцеговина</translation>
    </message>
    <message>
        <source>Brunei</source>
        <translation>Бруней</translation>
    </message>
    <message>
        <source>Burkina Faso</source>
        <translation>Буркіна-Фасо</translation>
    </message>
    <message>
        <source>Burundi</source>
        <translation>Бурунді</translation>
    </message>
    <message>
        <source>Bułgaria</source>
        <translation>Болгарія</translation>
    </message>
    <message>
        <source>Chile</source>
        <translation>Чилі</translation>
    </message>
    <message>
        <source>Chiny</source>
        <translation>Китай</translation>
    </message>
    <message>
        <source>Chorwacja</source>
        <translation>Хорватія</translation>
    </message>
    <message>
        <source>Cypr</source>
        <translation>Кіпр</translation>
    </message>
    <message>
        <source>Czad</source>
        <translation>Чад</translation>
    </message>
    <message>
        <source>Czechy</source>
        <translation>Чехія</translation>
    </message>
    <message>
        <source>Dania</source>
        <translation>Данія</translation>
    </message>
    <message>
        <source>Dominika</source>
        <translation>Домініка</translation>
    </message>
    <message>
        <source>Dominikana</source>
        <translation>Домініканська Республіка</translation>
    </message>
    <message>
        <source>Dżibuti</source>
        <translation>Джибуті</translation>
    </message>
    <message>
        <source>Egipt</source>
        <translation>Єгипет</translation>
    </message>
    <message>
        <source>Ekwador</source>
        <translation>Еквадор</translation>
    </message>
    <message>
        <source>Erytrea</source>
        <translation>Еритрея</translation>
    </message>
    <message>
        <source>Estonia</source>
        <translation>Естонія</translation>
    </message>
    <message>
        <source>Etiopia</source>
        <translation>Ефіопія</translation>
    </message>
    <message>
        <source>Falklandy</source>
        <translation>Фолклендські Острови</translation>
    </message>
    <message>
        <source>Fidżi</source>
        <translation>Фіджі</translation>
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
        <source>Gambia</source>
        <translation>Гамбія</translation>
    </message>
    <message>
        <source>Grecja</source>
        <translation>Греція</translation>
    </message>
    <message>
        <source>Gruzja</source>
        <translation>Грузія</translation>
    </message>
    <message>
        <source>Gujana</source>
        <translation>Гаяна</translation>
    </message>
    <message>
        <source>Gwatemala</source>
        <translation>Гватемала</translation>
    </message>
    <message>
        <source>Gwinea Bissau</source>
        <translation>Гвінея-Бісау</translation>
    </message>
    <message>
        <source>Gwinea Rep.</source>
        <translation>Гвінея</translation>
    </message>
    <message>
        <source>Gwinea Równik.</source>
        <translation>Екваторіальна Гвінея</translation>
    </message>
    <message>
        <source>Haiti</source>
        <translation>Гаїті</translation>
    </message>
    <message>
        <source>Hiszpania</source>
        <translation>Іспанія</translation>
    </message>
    <message>
        <source>Holandia</source>
        <translation>Нідерланди</translation>
    </message>
    <message>
        <source>Honduras</source>
        <translation>Гондурас</translation>
    </message>
    <message>
        <source>Hong-Kong</source>
        <translation>Гонконг</translation>
    </message>
    <message>
        <source>Indie</source>
        <translation>Індія</translation>
    </message>
    <message>
        <source>Indonezja</source>
        <translation>Індонезія</translation>
    </message>
    <message>
        <source>Irak</source>
        <translation>Ірак</translation>
    </message>
    <message>
        <source>Iran</source>
        <translation>Іран</translation>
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
        <source>Izrael</source>
        <translation>Ізраїль</translation>
    </message>
    <message>
        <source>Jamajka</source>
        <translation>Ямайка</translation>
    </message>
    <message>
        <source>Japonia</source>
        <translation>Японія</translation>
    </message>
    <message>
        <source>Kambodża</source>
        <translation>Камбоджа</translation>
    </message>
    <message>
        <source>Kanada</source>
        <translation>Канада</translation>
    </message>
    <message>
        <source>Kazachstan</source>
        <translation>Казахстан</translation>
    </message>
    <message>
        <source>Kenia</source>
        <translation>Кенія</translation>
    </message>
    <message>
        <source>Kirgistan</source>
        <translation>Киргизстан</translation>
    </message>
    <message>
        <source>Kolumbia</source>
        <translation>Колумбія</translation>
    </message>
    <message>
        <source>Kongo</source>
        <translation>Конго</translation>
    </message>
    <message>
        <source>Korea Płd.</source>
        <translation>Південна Корея</translation>
    </message>
    <message>
        <source>Koreańska R.L.D.</source>
        <translation>КНДР</translation>
    </message>
    <message>
        <source>Kostaryka</source>
        <translation>Коста-Рика</translation>
    </message>
    <message>
        <source>Kuba</source>
        <translation>Куба</translation>
    </message>
    <message>
        <source>Kuwejt</source>
        <translation>Кувейт</translation>
    </message>
    <message>
        <source>Liban</source>
        <translation>Ліван</translation>
    </message>
    <message>
        <source>Liberia</source>
        <translation>Ліберія</translation>
    </message>
    <message>
        <source>Libia</source>
        <translation>Лівія</translation>
    </message>
    <message>
        <source>Lichtenstein</source>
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
        <source>Macedonia</source>
        <translation>Македонія</translation>
    </message>
    <message>
        <source>Malta</source>
        <translation>Мальта</translation>
    </message>
    <message>
        <source>Maroko</source>
        <translation>Марокко</translation>
    </message>
    <message>
        <source>Meksyk</source>
        <translation>Мексика</translation>
    </message>
    <message>
        <source>Mongolia</source>
        <translation>Монголія</translation>
    </message>
    <message>
        <source>Mołdawia</source>
        <translation>Молдова</translation>
    </message>
    <message>
        <source>Nepal</source>
        <translation>Непал</translation>
    </message>
    <message>
        <source>Niemcy</source>
        <translation>Німеччина</translation>
    </message>
    <message>
        <source>Nigeria</source>
        <translation>Нігерія</translation>
    </message>
    <message>
        <source>Nikaragua</source>
        <translation>Нікарагуа</translation>
    </message>
    <message>
        <source>Norwegia</source>
        <translation>Норвегія</translation>
    </message>
    <message>
        <source>Nowa Zelandia</source>
        <translation>Нова Зеландія</translation>
    </message>
    <message>
        <source>Pakistan</source>
        <translation>Пакистан</translation>
    </message>
    <message>
        <source>Palau (Belau)</source>
        <translation>Палау (Белау)</translation>
    </message>
    <message>
        <source>Palestyna</source>
        <translation>Палестина</translation>
    </message>
    <message>
        <source>Panama</source>
        <translation>Панама</translation>
    </message>
    <message>
        <source>Paragwaj</source>
        <translation>Парагвай</translation>
    </message>
    <message>
        <source>Peru</source>
        <translation>Перу</translation>
    </message>
    <message>
        <source>Portugalia</source>
        <translation>Португалія</translation>
    </message>
    <message>
        <source>Republika Płd. Afryki</source>
        <translation>Південно-Африканська Республіка</translation>
    </message>
    <message>
        <source>Rosja</source>
        <translation>Росія</translation>
    </message>
    <message>
        <source>Rumunia</source>
        <translation>Румунія</translation>
    </message>
    <message>
        <source>San Marino</source>
        <translation>Сан-Марино</translation>
    </message>
    <message>
        <source>Senegal</source>
        <translation>Сенегал</translation>
    </message>
    <message>
        <source>Seszele</source>
        <translation>Сейшельські Острови</translation>
    </message>
    <message>
        <source>Singapur</source>
        <translation>Сінгапур</translation>
    </message>
    <message>
        <source>St.Zj.A.P.-Alaska</source>
        <translation>США - Аляска</translation>
    </message>
    <message>
        <source>St.Zj.A.P.-Dziewicze Wyspy</source>
        <translation>США - Віргінські Острови</translation>
    </message>
    <message>
        <source>St.Zj.A.P.-Hawaje</source>
        <translation>США - Гаваї</translation>
    </message>
    <message>
        <source>Stany Zjedn. Am. Płn.</source>
        <translation>Сполучені Штати Америки</translation>
    </message>
    <message>
        <source>Sudan</source>
        <translation>Судан</translation>
    </message>
    <message>
        <source>Syria</source>
        <translation>Сирія</translation>
    </message>
    <message>
        <source>Szwajcaria</source>
        <translation>Швейцарія</translation>
    </message>
    <message>
        <source>Szwecja</source>
        <translation>Швеція</translation>
    </message>
    <message>
        <source>Słowacja</source>
        <translation>Словаччина</translation>
    </message>
    <message>
        <source>Słowenia</source>
        <translation>Словенія</translation>
    </message>
    <message>
        <source>Tajlandia</source>
        <translation>Таїланд</translation>
    </message>
    <message>
        <source>Tajwan</source>
        <translation>Тайвань</translation>
    </message>
    <message>
        <source>Tanzania</source>
        <translation>Танзанія</translation>
    </message>
    <message>
        <source>Tunezja</source>
        <translation>Туніс</translation>
    </message>
    <message>
        <source>Turcja</source>
        <translation>Туреччина</translation>
    </message>
    <message>
        <source>Ukraina</source>
        <translation>Україна</translation>
    </message>
    <message>
        <source>Urugwaj</source>
        <translation>Уругвай</translation>
    </message>
    <message>
        <source>Uzbekistan</source>
        <translation>Узбекистан</translation>
    </message>
    <message>
        <source>Watykan</source>
        <translation>Ватикан</translation>
    </message>
    <message>
        <source>Wenezuela</source>
        <translation>Венесуела</translation>
    </message>
    <message>
        <source>Wielka Brytania</source>
        <translation>Велика Британія</translation>
    </message>
    <message>
        <source>Wietnam</source>
        <translation>В&apos;єтнам</translation>
    </message>
    <message>
        <source>Włochy</source>
        <translation>Італія</translation>
    </message>
    <message>
        <source>Węgry</source>
        <translation>Угорщина</translation>
    </message>
    <message>
        <source>Zambia</source>
        <translation>Замбія</translation>
    </message>
    <message>
        <source>Zimbabwe</source>
        <translation>Зімбабве</translation>
    </message>
    <message>
        <source>Zjedn. Emiraty Arabskie</source>
        <translation>Об&apos;єднані Арабські Емірати</translation>
    </message>
</context>
<context>
    <name>RecertDialogs</name>
    <message>
        <source>Czy chcesz anulować recertyfikację?</source>
        <translation>Скасувати повторну сертифікацію?</translation>
    </message>
    <message>
        <source>Orvalis Odnowienie certyfikatu</source>
        <translation>Orvalis Оновлення сертифіката</translation>
    </message>
</context>
<context>
    <name>RecertMainWindow</name>
    <message>
        <source>Orvalis Odnowienie certyfikatu</source>
        <translation>Orvalis Оновлення сертифіката</translation>
    </message>
    <message>
        <source>Język:</source>
        <translation>Мова:</translation>
    </message>
    <message>
        <source>Co chcesz zrobić?</source>
        <translation>Що ви хочете зробити?</translation>
    </message>
    <message>
        <source>Chcę odnowić mój certyfikat</source>
        <translation>Я хочу оновити свій сертифікат</translation>
    </message>
    <message>
        <source>Mój nowy certyfikat czeka na mnie na serwerze,
chcę go zapisać na karcie</source>
        <translation>Мій новий сертифікат очікує на мене на сервері,
я хочу записати його на картку</translation>
    </message>
    <message>
        <source>Aby móc odnowić swój certyfikat zainstaluj najnowszą wersję Orvalis Signature ze strony </source>
        <translation>Щоб оновити свій сертифікат, встановіть найновішу версію Orvalis Signature із сайту </translation>
    </message>
    <message>
        <source>Trwa procedura odnowienia certyfikatu</source>
        <translation>Триває процедура оновлення сертифіката</translation>
    </message>
    <message>
        <source>Trwa procedura instalacji certyfikatu</source>
        <translation>Триває процедура встановлення сертифіката</translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation>Операцію скасовано.</translation>
    </message>
    <message>
        <source>Proszę włożyć kartę.</source>
        <translation>Вставте картку.</translation>
    </message>
    <message>
        <source>Nie znaleziono żadnego certyfikatu dla obecnych kluczy publicznych. Włóż kartę, na którą chcesz nagrać certyfikat!</source>
        <translation>Не знайдено жодного сертифіката для наявних відкритих ключів. Вставте картку, на яку потрібно записати сертифікат!</translation>
    </message>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję</source>
        <translation>Щоб запустити програму, закрийте інший її екземпляр</translation>
    </message>
    <message>
        <source>Trwa łączenie z usługą odnowienia certyfikatu...</source>
        <translation>Підключення до служби оновлення сертифіката...</translation>
    </message>
</context>
<context>
    <name>RecertZVeraActivationDialog</name>
    <message>
        <source>Zainstaluj na swoim telefonie aplikację „zVera by Dalmoro”, a następnie zeskanuj w niej kod QR wydrukowany we Wniosku o wystawienie certyfikatu.</source>
        <translation>Встановіть на свій телефон застосунок «zVera by Dalmoro», а потім відскануйте в ньому QR-код, надрукований у заяві на видачу сертифіката.</translation>
    </message>
    <message>
        <source>Wpisz poniżej kod instalacji wyświetlony w aplikacji zVera.</source>
        <translation>Введіть нижче код установлення, що відображається в застосунку zVera.</translation>
    </message>
    <message>
        <source>Cofnij</source>
        <translation>Скасувати дію</translation>
    </message>
    <message>
        <source>Wyświetl Wniosek</source>
        <translation>Показати заяву</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далі</translation>
    </message>
    <message>
        <source>Błędny kod instalacji zVera.</source>
        <translation>Неправильний код установлення zVera.</translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku PDF w zewnętrznym programie.</source>
        <translation>Не вдалося відкрити файл PDF у зовнішній програмі.</translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation>Операцію скасовано.</translation>
    </message>
</context>
<context>
    <name>RecertificationCodeDialog</name>
    <message>
        <source>Podaj kod do odnowienia certyfikatu</source>
        <translation>Введіть код для оновлення сертифіката</translation>
    </message>
    <message>
        <source>Kod...</source>
        <translation>Код...</translation>
    </message>
    <message>
        <source>Kod POK (opcjonalnie)</source>
        <translation>Код POK (необов&apos;язково)</translation>
    </message>
    <message>
        <source>Kod POK...</source>
        <translation>Код POK...</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далі</translation>
    </message>
</context>
<context>
    <name>RecertificationContractDialog</name>
    <message>
        <source>Zapisz teraz na dysk podpisany Wniosek o wystawienie certyfikatu. Zawiera on m.in. Twoje hasło do unieważnienia certyfikatu oraz informacje dotyczące przetwarzania przez nas Twoich danych osobowych.</source>
        <translation>Тепер збережіть на диску підписану заяву на видачу сертифіката. Вона містить, зокрема, ваш пароль для відкликання сертифіката та інформацію про обробку нами ваших персональних даних.</translation>
    </message>
    <message>
        <source>Wniosek o wystawienie certyfikatu</source>
        <translation>Заява на видачу сертифіката</translation>
    </message>
    <message>
        <source>Możesz teraz wyświetlić Wniosek o wystawienie certyfikatu. Zawiera on m.in. Twoje hasło do unieważnienia certyfikatu oraz informacje dotyczące przetwarzania przez nas Twoich danych osobowych.</source>
        <translation>Тепер ви можете переглянути заяву на видачу сертифіката. Вона містить, зокрема, ваш пароль для відкликання сертифіката та інформацію про обробку нами ваших персональних даних.</translation>
    </message>
    <message>
        <source>Przy wyświetlaniu wniosku PDF aplikacja Acrobat może zgłaszać problem z niektórymi podpisami. Jest to sytuacja normalna.</source>
        <translation>Під час відображення заяви PDF застосунок Acrobat може повідомляти про проблеми з деякими підписами. Це нормальна ситуація.</translation>
    </message>
    <message>
        <source>Wyświetl wniosek</source>
        <translation>Показати заяву</translation>
    </message>
    <message>
        <source>Zapisz wniosek</source>
        <translation>Зберегти заяву</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далі</translation>
    </message>
    <message>
        <source>Zapisz podpisany wniosek recertyfikacyjny</source>
        <translation>Зберегти підписану заяву на повторну сертифікацію</translation>
    </message>
    <message>
        <source>Nie udało się zapisać Wniosku na dysku.</source>
        <translation>Не вдалося зберегти заяву на диску.</translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku PDF w zewnętrznym programie.</source>
        <translation>Не вдалося відкрити файл PDF у зовнішній програмі.</translation>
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
        <translation>Усі файли (*.*)</translation>
    </message>
    <message>
        <source>wniosek-recertyfikacyjny</source>
        <translation>заява-на-повторну-сертифікацію</translation>
    </message>
    <message>
        <source>-podpisany</source>
        <translation>-підписаний</translation>
    </message>
</context>
<context>
    <name>RecertificationForeignCaDialog</name>
    <message>
        <source>Wskaż ścieżkę do podpisanego wniosku</source>
        <translation>Вкажіть шлях до підписаної заяви</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Вказати...</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далі</translation>
    </message>
    <message>
        <source>Wybierz podpisany wniosek</source>
        <translation>Виберіть підписану заяву</translation>
    </message>
    <message>
        <source>Wszystkie (*.*)</source>
        <translation>Усі (*.*)</translation>
    </message>
    <message>
        <source>Nie znaleziono pliku</source>
        <translation>Файл не знайдено</translation>
    </message>
</context>
<context>
    <name>RecertificationManager</name>
    <message>
        <source>Ten model karty nie jest obsługiwany.</source>
        <translation>Ця модель картки не підтримується.</translation>
    </message>
    <message>
        <source>Recertyfikacja na taki okres nie jest możliwa</source>
        <translation>Повторна сертифікація на такий строк неможлива</translation>
    </message>
    <message>
        <source>, ponieważ data końca ważności nowego certyfikatu jest późniejsza niż data ważności karty.</source>
        <translation>, оскільки дата закінчення строку дії нового сертифіката пізніша за дату закінчення строку дії картки.</translation>
    </message>
    <message>
        <source>Nie udało sie zainicjować biblioteki PKCS#11</source>
        <translation>Не вдалося ініціалізувати бібліотеку PKCS#11</translation>
    </message>
    <message>
        <source>Nie udało się wybrać tokenu. </source>
        <translation>Не вдалося вибрати токен. </translation>
    </message>
    <message>
        <source>Włóż nową kartę, na której został rozpoczęty proces odnowienia.</source>
        <translation>Вставте нову картку, на якій було розпочато процес оновлення.</translation>
    </message>
    <message>
        <source>Włóż kartę z certyfikatem do odnowienia, na której został rozpoczęty proces odnowienia.</source>
        <translation>Вставте картку із сертифікатом, який потрібно оновити, на якій було розпочато процес оновлення.</translation>
    </message>
    <message>
        <source>Błąd pobrania kodu transpotowego. Nie można aktywować nowej karty.</source>
        <translation>Помилка отримання транспортного коду. Неможливо активувати нову картку.</translation>
    </message>
    <message>
        <source>Błędny kod transportowy. Nie można aktywować nowej karty.</source>
        <translation>Неправильний транспортний код. Неможливо активувати нову картку.</translation>
    </message>
    <message>
        <source>Nie udało się skasować starego certyfikatu z karty.</source>
        <translation>Не вдалося видалити старий сертифікат із картки.</translation>
    </message>
    <message>
        <source>Certyfikat (*.crt *.cer *.</source>
        <translation>Сертифікат (*.crt *.cer *.</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Усі файли (*.*)</translation>
    </message>
    <message>
        <source>certyfikat</source>
        <translation>сертифікат</translation>
    </message>
    <message>
        <source>Zapisz certyfikat</source>
        <translation>Зберегти сертифікат</translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation>Операцію скасовано.</translation>
    </message>
    <message>
        <source>Nie znaleziono certyfikatu. </source>
        <translation>Сертифікат не знайдено. </translation>
    </message>
    <message>
        <source>Włóż kartę z certyfikatem do odnowienia lub skonfiguruj token zVera na tym komputerze.</source>
        <translation>Вставте картку із сертифікатом, який потрібно оновити, або налаштуйте токен zVera на цьому комп&apos;ютері.</translation>
    </message>
    <message>
        <source>Nie udało się zapisać w kontekście wybranego certyfikatu.</source>
        <translation>Не вдалося зберегти в контексті вибраного сертифіката.</translation>
    </message>
    <message>
        <source>Niepoprawny format certyfikatu.</source>
        <translation>Неправильний формат сертифіката.</translation>
    </message>
    <message>
        <source>Włóż kartę z certyfikatem do odnowienia.</source>
        <translation>Вставте картку із сертифікатом, який потрібно оновити.</translation>
    </message>
    <message>
        <source>Certyfikat ulegający procesowi recertyfikacji ma niepoprawny format.</source>
        <translation>Сертифікат, що проходить повторну сертифікацію, має неправильний формат.</translation>
    </message>
    <message>
        <source>Otrzymano błędny format odpowiedzi od serwera.</source>
        <translation>Отримано відповідь сервера в неправильному форматі.</translation>
    </message>
    <message>
        <source>Znaleziono certyfikat</source>
        <translation>Сертифікат знайдено</translation>
    </message>
    <message>
        <source>Znaleziono certyfikat dla klucza publicznego: </source>
        <translation>Знайдено сертифікат для відкритого ключа: </translation>
    </message>
    <message>
        <source>Orvalis Recertyfikacja</source>
        <translation>Orvalis Повторна сертифікація</translation>
    </message>
    <message>
        <source>Twój nowy certyfikat będzie ważny od %1.

Uruchom program później, gdy nowy certyfikat będzie już ważny - zostanie on wtedy zainstalowany na karcie. Będziesz mógł to zrobić w dowolnym terminie po tej dacie, nawet gdy bieżący certyfikat nie będzie już ważny.

(Opcjonalne) Jeśli chcesz zapisać nowy certyfikat na dysku naciśnij przycisk zachowaj.</source>
        <translation>Ваш новий сертифікат буде чинним з %1.

Запустіть програму пізніше, коли новий сертифікат уже буде чинним — тоді його буде встановлено на картку. Ви зможете зробити це будь-коли після цієї дати, навіть коли поточний сертифікат уже не буде чинним.

(Необов&apos;язково) Якщо бажаєте зберегти новий сертифікат на диску, натисніть кнопку «Зберегти».</translation>
    </message>
    <message>
        <source>Certyfikat został poprawnie zapisany do pliku</source>
        <translation>Сертифікат успішно збережено у файл</translation>
    </message>
    <message>
        <source>
Zostaniesz teraz poproszony o zalogowanie się do karty.</source>
        <translation>
Зараз вам буде запропоновано увійти до картки.</translation>
    </message>
    <message>
        <source>Nie znaleziono żadnego tokenu dla wybranego wniosku!</source>
        <translation>Не знайдено жодного токена для вибраної заяви!</translation>
    </message>
    <message>
        <source>Wystąpił nieznany błąd. </source>
        <translation>Сталася невідома помилка. </translation>
    </message>
    <message>
        <source>Wystąpił nieznany błąd.</source>
        <translation>Сталася невідома помилка.</translation>
    </message>
    <message>
        <source>Orvalis Odnowienie certyfikatu</source>
        <translation>Orvalis Оновлення сертифіката</translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation>Помилка</translation>
    </message>
    <message>
        <source>Czy kontynuujesz rozpoczęty wcześniej proces przeniesienia certyfikatu i masz już podpisany wniosek o wydanie nowego certyfikatu?</source>
        <translation>Ви продовжуєте розпочатий раніше процес перенесення сертифіката і вже маєте підписану заяву на видачу нового сертифіката?</translation>
    </message>
    <message>
        <source>Nie znaleziono karty przygotowanej do nagrania nowego certyfikatu. Włóż odpowiednią kartę!</source>
        <translation>Не знайдено картки, підготовленої для запису нового сертифіката. Вставте відповідну картку!</translation>
    </message>
    <message>
        <source>Program podpisze teraz Wniosek o wydanie certyfikatu, używając kluczy z nowej karty. Wciśnij klawisz Dalej.</source>
        <translation>Зараз програма підпише заяву на видачу сертифіката, використовуючи ключі з нової картки. Натисніть кнопку «Далі».</translation>
    </message>
    <message>
        <source>Podpisz teraz zapisany wniosek w oprogramowaniu, którego używałeś dotychczas.</source>
        <translation>Тепер підпишіть збережену заяву в програмному забезпеченні, яким ви користувалися досі.</translation>
    </message>
    <message>
        <source>Czy chcesz przerwać recertyfikację?</source>
        <translation>Перервати повторну сертифікацію?</translation>
    </message>
    <message>
        <source>Możesz wstrzymać bieżący proces i powrócić potem z podpisanym wnioskiem.</source>
        <translation>Ви можете призупинити поточний процес і повернутися пізніше з підписаною заявою.</translation>
    </message>
    <message>
        <source>Proces został wstrzymany.</source>
        <translation>Процес призупинено.</translation>
    </message>
    <message>
        <source>Proces recertyfikacji zakończył się sukcesem, jednak nagranie certyfikatu na kartę zostało anulowane. Aby nagrać certyfikat pobierz go z serwera.</source>
        <translation>Процес повторної сертифікації успішно завершено, однак запис сертифіката на картку скасовано. Щоб записати сертифікат, завантажте його із сервера.</translation>
    </message>
    <message>
        <source>Nowy certyfikat został poprawnie wystawiony i zainstalowany w chmurze (zVera).</source>
        <translation>Новий сертифікат успішно видано та встановлено в хмарі (zVera).</translation>
    </message>
    <message>
        <source>Nowy certyfikat został poprawnie wystawiony i zainstalowany na Twojej karcie.</source>
        <translation>Новий сертифікат успішно видано та встановлено на вашу картку.</translation>
    </message>
    <message>
        <source>Błędny format certyfikatu na karcie.</source>
        <translation>Неправильний формат сертифіката на картці.</translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku do zapisu.</source>
        <translation>Не вдалося відкрити файл для запису.</translation>
    </message>
    <message>
        <source>Nie udało się zapisać Wniosku na dysku.</source>
        <translation>Не вдалося зберегти заяву на диску.</translation>
    </message>
    <message>
        <source>PIN użytkownika jest zablokowany. Odblokuj PIN w programie Orvalis Signature, a następnie ponownie uruchom proces recertyfikacji.</source>
        <translation>PIN користувача заблоковано. Розблокуйте PIN у програмі Orvalis Signature, а потім знову запустіть процес повторної сертифікації.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas logowania do karty.
Czy chcesz spróbować ponownie?</source>
        <translation>Під час входу до картки сталася помилка.
Спробувати ще раз?</translation>
    </message>
    <message>
        <source>Czy chcesz anulować recertyfikację?</source>
        <translation>Скасувати повторну сертифікацію?</translation>
    </message>
    <message>
        <source>Nie udało się zainstalować certyfikatu na karcie.</source>
        <translation>Не вдалося встановити сертифікат на картку.</translation>
    </message>
    <message>
        <source>Nie udało się zainstalować certyfikatu w systemie.</source>
        <translation>Не вдалося встановити сертифікат у системі.</translation>
    </message>
    <message>
        <source>Nie można zarejestrować certyfikatu w magazynie systemowym.</source>
        <translation>Неможливо зареєструвати сертифікат у системному сховищі.</translation>
    </message>
    <message>
        <source>Wystąpił błąd przy uruchamianiu Orvalis Konfiguracja zVera / kLoma!!!</source>
        <translation>Під час запуску Orvalis Налаштування zVera / kLoma сталася помилка!!!</translation>
    </message>
    <message>
        <source>Status PIN&apos;u nieznany!</source>
        <translation>Статус PIN-коду невідомий!</translation>
    </message>
    <message>
        <source>PIN zablokowany!</source>
        <translation>PIN заблоковано!</translation>
    </message>
    <message>
        <source>Certyfikat został nagrany. </source>
        <translation>Сертифікат записано. </translation>
    </message>
    <message>
        <source>Procedura odnowienia certyfikatu zakończyła się sukcesem.</source>
        <translation>Процедуру оновлення сертифіката успішно завершено.</translation>
    </message>
    <message>
        <source>Nie udało się zalogować.</source>
        <translation>Не вдалося увійти.</translation>
    </message>
    <message>
        <source>Nie udało się zapisać nowego certyfikatu.</source>
        <translation>Не вдалося зберегти новий сертифікат.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas logowania do karty.</source>
        <translation>Під час входу до картки сталася помилка.</translation>
    </message>
    <message>
        <source>Błąd podczas wyboru ścieżki pod którą ma być zapisany certyfikat.</source>
        <translation>Помилка під час вибору шляху для збереження сертифіката.</translation>
    </message>
    <message>
        <source>Proszę włożyć nową kartę.</source>
        <translation>Вставте нову картку.</translation>
    </message>
    <message>
        <source>Włóż dotychczasową kartę z certyfikatem do odnowienia lub kliknij Dalej w przypadku odnowienia certyfikatu zVera.</source>
        <translation>Вставте чинну картку із сертифікатом, який потрібно оновити, або натисніть «Далі» у разі оновлення сертифіката zVera.</translation>
    </message>
    <message>
        <source>Nie udało się wybrać tokenu. Błąd podczas zapamiętania PIN&apos;u do podpisu</source>
        <translation>Не вдалося вибрати токен. Помилка під час запам&apos;ятовування PIN-коду підпису</translation>
    </message>
    <message>
        <source>Nie udało się zapisać w kontekście wybranego certyfikatu.
</source>
        <translation>Не вдалося зберегти в контексті вибраного сертифіката.
</translation>
    </message>
    <message>
        <source>Nie udało się wybrać tokenu. Włóż kartę z certyfikatem do odnowienia i uruchom ponownie program.</source>
        <translation>Не вдалося вибрати токен. Вставте картку із сертифікатом, який потрібно оновити, і перезапустіть програму.</translation>
    </message>
    <message>
        <source>Nie udało się podpisać wniosku o recertyfikację.
</source>
        <translation>Не вдалося підписати заяву на повторну сертифікацію.
</translation>
    </message>
    <message>
        <source>Nie udało się podpisać Wniosku. </source>
        <translation>Не вдалося підписати заяву. </translation>
    </message>
    <message>
        <source>Na karcie nie ma kluczy.</source>
        <translation>На картці немає ключів.</translation>
    </message>
    <message>
        <source>Za dużo kluczy na karcie</source>
        <translation>Забагато ключів на картці</translation>
    </message>
    <message>
        <source>Nie udało się stworzyć tymczasowego certyfikatu do podpisu.</source>
        <translation>Не вдалося створити тимчасовий сертифікат для підпису.</translation>
    </message>
    <message>
        <source>Czy chcesz anulować recertyfikację?
Możesz wstrzymać bieżący proces i powrócić potem z podpisanym wnioskiem.</source>
        <translation>Скасувати повторну сертифікацію?
Ви можете призупинити поточний процес і повернутися пізніше з підписаною заявою.</translation>
    </message>
    <message>
        <source>Plik powinien być w formacie PDF!</source>
        <translation>Файл має бути у форматі PDF!</translation>
    </message>
    <message>
        <source>Rozmiar pliku jest zbyt duży!</source>
        <translation>Розмір файлу завеликий!</translation>
    </message>
    <message>
        <source>Błąd wewnętrzny!</source>
        <translation>Внутрішня помилка!</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas weryfikacji podpisów!</source>
        <translation>Під час перевірки підписів сталася помилка!</translation>
    </message>
    <message>
        <source>Dokument nie zawiera dokładnie %1 podpisów!</source>
        <translation>Документ не містить рівно %1 підписів!</translation>
    </message>
    <message>
        <source>Wniosek jest w trakcie weryfikacji. Zostaniesz powiadomiony mailem, gdy weryfikacja się zakończy i zostanie wystawiony certyfikat</source>
        <translation>Заява перебуває на перевірці. Ви отримаєте повідомлення електронною поштою, коли перевірку буде завершено і сертифікат буде видано</translation>
    </message>
    <message>
        <source>Uruchom wtedy program Orvalis Konfiguracja zVera / kLoma i skonfiguruj swój podpis</source>
        <translation>Тоді запустіть програму Orvalis Налаштування zVera / kLoma та налаштуйте свій підпис</translation>
    </message>
    <message>
        <source>Uruchom wtedy ponownie program Orvalis Odnowienie certyfikatu i pobierz swój certyfikat z serwera</source>
        <translation>Тоді знову запустіть програму Orvalis Оновлення сертифіката та завантажте свій сертифікат із сервера</translation>
    </message>
    <message>
        <source>Nowy certyfikat zVera został wystawiony.</source>
        <translation>Новий сертифікат zVera видано.</translation>
    </message>
    <message>
        <source>Teraz możesz skonfigurować program Orvalis do używania Twojego nowego certyfikatu. Za chwilę zostanie uruchomiony w tym celu program Orvalis Konfiguracja zVera / kLoma, &#xa0;wybierz polecenie&#xa0;Aktywacja i postępuj zgodnie z instrukcją wyświetlaną przez program.</source>
        <translation>Тепер ви можете налаштувати програму Orvalis для використання вашого нового сертифіката. Для цього зараз буде запущено програму Orvalis Конфігурація zVera / kLoma; &#xa0;виберіть команду&#xa0;Активація і дотримуйтесь інструкцій, які показує програма.</translation>
    </message>
    <message>
        <source>Certyfikat jest przeterminowany. Odnowienie przeterminowanego certyfikatu nie jest możliwe. </source>
        <translation>Строк дії сертифіката закінчився. Оновлення сертифіката з простроченим строком дії неможливе. </translation>
    </message>
    <message>
        <source>Certyfikat jest przed terminem ważności. Odnowienie takiego certyfikatu nie jest możliwe. </source>
        <translation>Строк дії сертифіката ще не розпочався. Оновлення такого сертифіката неможливе. </translation>
    </message>
    <message>
        <source>Stary certyfikat konczy się poźniej niż %1 dni. </source>
        <translation>Термін дії старого сертифіката спливає пізніше, ніж через %1 дн. </translation>
    </message>
    <message>
        <source>Odnowienie takiego certyfikatu od daty końca poprzedniego nie jest możliwe. </source>
        <translation>Оновлення такого сертифіката з дати закінчення строку дії попереднього неможливе. </translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony Dalmoro </source>
        <translation>Встановіть програмне забезпечення SAC із сайту Dalmoro </translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie KALVEX ze strony </source>
        <translation>Встановіть програмне забезпечення KALVEX із сайту </translation>
    </message>
    <message>
        <source> i uruchomić ponownie Orvalis Odnowienie certyfikatu.</source>
        <translation> і повторно запустити Orvalis Оновлення сертифіката.</translation>
    </message>
    <message>
        <source>Brak instalacji tego oprogramowania może spowodować, że karta nie będzie widoczna.</source>
        <translation>Якщо це програмне забезпечення не встановлено, картка може бути не видима.</translation>
    </message>
    <message>
        <source>Wystąpił nieoczekiwany błąd</source>
        <translation>Сталася неочікувана помилка</translation>
    </message>
    <message>
        <source>Program podpisze teraz Wniosek o wydanie certyfikatu, używając Twojego dotychczasowego certyfikatu. Wciśnij klawisz Dalej.</source>
        <translation>Зараз програма підпише заяву на видачу сертифіката, використовуючи ваш чинний сертифікат. Натисніть кнопку «Далі».</translation>
    </message>
    <message>
        <source>Anulowano operację</source>
        <translation>Операцію скасовано</translation>
    </message>
    <message>
        <source>Wystąpił błąd instalacji certyfikatu na karcie.</source>
        <translation>Під час встановлення сертифіката на картку сталася помилка.</translation>
    </message>
    <message>
        <source>Certyfikat nie został nagrany. </source>
        <translation>Сертифікат не записано. </translation>
    </message>
</context>
<context>
    <name>RecertificationParametersDialog</name>
    <message>
        <source>Potwierdzono uprawnienie do odnowienia certyfikatu</source>
        <translation>Право на оновлення сертифіката підтверджено</translation>
    </message>
    <message>
        <source>Program wymiany kart</source>
        <translation>Програма заміни карток</translation>
    </message>
    <message>
        <source>Recertyfikacja z obcego urzędu</source>
        <translation>Повторна сертифікація з іншого центру сертифікації</translation>
    </message>
    <message>
        <source>Okres ważności:</source>
        <translation>Строк дії:</translation>
    </message>
    <message>
        <source>Nośnik klucza:</source>
        <translation>Носій ключа:</translation>
    </message>
    <message>
        <source>Opcje dodatkowe:</source>
        <translation>Додаткові параметри:</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далі</translation>
    </message>
</context>
<context>
    <name>RecertificationParametersModel</name>
    <message>
        <source> miesiąc</source>
        <translation> місяць</translation>
    </message>
    <message>
        <source> miesiące</source>
        <translation> місяці</translation>
    </message>
    <message>
        <source> miesięcy</source>
        <translation> місяців</translation>
    </message>
    <message>
        <source>pozostający okres ważności
bieżącego certyfikatu (max %1 dni)</source>
        <translation>залишковий термін дії
поточного сертифіката (макс. %1 дн.)</translation>
    </message>
    <message>
        <source>dotychczasowy nośnik</source>
        <translation>поточний носій</translation>
    </message>
    <message>
        <source>nowa karta</source>
        <translation>нова картка</translation>
    </message>
    <message>
        <source>chmura (zVera)</source>
        <translation>хмара (zVera)</translation>
    </message>
    <message>
        <source>Ukryj numer PESEL</source>
        <translation>Приховати номер PESEL</translation>
    </message>
    <message>
        <source>Przywróć numer PESEL</source>
        <translation>Відновити номер PESEL</translation>
    </message>
</context>
<context>
    <name>RecertificationSaveCertificateDialog</name>
    <message>
        <source>Nie udało się odczytać wystawionego certyfikatu.</source>
        <translation>Не вдалося прочитати виданий сертифікат.</translation>
    </message>
    <message>
        <source>Zapisz certyfikat na dysku</source>
        <translation>Зберегти сертифікат на диску</translation>
    </message>
    <message>
        <source>Zakończ</source>
        <translation>Завершити</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Зберегти файл</translation>
    </message>
</context>
<context>
    <name>RecertificationSaveCertificateModel</name>
    <message>
        <source>Nowy certyfikat został poprawnie wystawiony, ale będzie ważny od daty: </source>
        <translation>Новий сертифікат успішно видано, але він буде чинним з дати: </translation>
    </message>
    <message>
        <source>. Uruchom ponownie program po tym terminie, żeby zainstalować nowy certyfikat na Twojej karcie lub w Twojej konfiguracji zVera.</source>
        <translation>. Запустіть програму повторно після цієї дати, щоб встановити новий сертифікат на вашу картку або у вашу конфігурацію zVera.</translation>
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
</context>
<context>
    <name>RecertificationServiceConnector</name>
    <message>
        <source>Otrzymano pustą odpowiedź od serwera.</source>
        <translation>Отримано порожню відповідь від сервера.</translation>
    </message>
    <message>
        <source>Przekroczono limit czasu pobierania słownika.</source>
        <translation>Перевищено час очікування завантаження словника.</translation>
    </message>
    <message>
        <source>Błąd podczas pobierania słownika: </source>
        <translation>Помилка під час отримання словника: </translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas pobierania słownika</source>
        <translation>Під час завантаження словника сталася помилка</translation>
    </message>
    <message>
        <source>Słownik jest pusty</source>
        <translation>Словник порожній</translation>
    </message>
    <message>
        <source>Na serwerze nie ma żadnych parametrów.</source>
        <translation>На сервері немає жодних параметрів.</translation>
    </message>
    <message>
        <source>Na serwerze nie ma informacji o wniosku.</source>
        <translation>На сервері немає інформації про заяву.</translation>
    </message>
    <message>
        <source>Recertyfikacja została zakończona niepowodzeniem.</source>
        <translation>Повторна сертифікація завершилася невдало.</translation>
    </message>
    <message>
        <source>Na serwerze nie czeka na Ciebie żaden nowy certyfikat.</source>
        <translation>На сервері немає нового сертифіката для вас.</translation>
    </message>
    <message>
        <source>Konfiguracja: Brak zdefiniowanego adresu serwera recertyfikacji .</source>
        <translation>Конфігурація: не визначено адресу сервера повторної сертифікації .</translation>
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
        <source>Błąd podczas komunikacji z serwerem.</source>
        <translation>Помилка під час обміну даними із сервером.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas certyfikacji!</source>
        <translation>Під час сертифікації сталася помилка!</translation>
    </message>
    <message>
        <source>Orvalis Odnowienie certyfikatu</source>
        <translation>Orvalis Оновлення сертифіката</translation>
    </message>
</context>
<context>
    <name>RecertificationTimeDialog</name>
    <message>
        <source>Od kiedy ma być ważny nowy certyfikat?</source>
        <translation>З якої дати має бути чинним новий сертифікат?</translation>
    </message>
    <message>
        <source>Od chwili obecnej</source>
        <translation>Від цього моменту</translation>
    </message>
    <message>
        <source>Od daty zakończenia 
starego certyfikatu
(aplikację trzeba będzie
uruchomić ponownie za jakiś czas)</source>
        <translation>З дати закінчення строку дії 
старого сертифіката
(застосунок потрібно буде
запустити повторно згодом)</translation>
    </message>
</context>
</TS>
