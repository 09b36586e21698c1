<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="pl">
<context>
    <name>AcceptRecertificationParametersDialog</name>
    <message>
        <source>na karcie</source>
        <translation>на карте</translation>
    </message>
    <message>
        <source>Imię:</source>
        <translation>Имя:</translation>
    </message>
    <message>
        <source>Nazwisko:</source>
        <translation>Фамилия:</translation>
    </message>
    <message>
        <source>Pseudonim:</source>
        <translation>Псевдоним:</translation>
    </message>
    <message>
        <source>Nazwa powszechna:</source>
        <translation>Общее имя:</translation>
    </message>
    <message>
        <source>Numer seryjny:</source>
        <translation>Серийный номер:</translation>
    </message>
    <message>
        <source>Kraj:</source>
        <translation>Страна:</translation>
    </message>
    <message>
        <source>Województwo:</source>
        <translation>Воеводство:</translation>
    </message>
    <message>
        <source>Lokalizacja:</source>
        <translation>Расположение:</translation>
    </message>
    <message>
        <source>Organizacja:</source>
        <translation>Организация:</translation>
    </message>
    <message>
        <source>Jednostka organizacyjna:</source>
        <translation>Подразделение организации:</translation>
    </message>
    <message>
        <source>Potwierdzenie parametrów odnowienia</source>
        <translation>Подтверждение параметров обновления</translation>
    </message>
    <message>
        <source>Odnawiasz certyfikat:</source>
        <translation>Вы обновляете сертификат:</translation>
    </message>
    <message>
        <source>Na certyfikat:</source>
        <translation>На сертификат:</translation>
    </message>
    <message>
        <source>Okres ważności:</source>
        <translation>Срок действия:</translation>
    </message>
    <message>
        <source>od .. do ..</source>
        <translation>с .. по ..</translation>
    </message>
    <message>
        <source>Zapisany:</source>
        <translation>Сохранён:</translation>
    </message>
    <message>
        <source>na dotychczasowym nośniku</source>
        <translation>на текущем носителе</translation>
    </message>
    <message>
        <source>Dane użytkownika:</source>
        <translation>Данные пользователя:</translation>
    </message>
    <message>
        <source>Dane kontaktowe:</source>
        <translation>Контактные данные:</translation>
    </message>
    <message>
        <source>Twój mail:</source>
        <translation>Ваш адрес электронной почты:</translation>
    </message>
    <message>
        <source>Numer telefonu komórkowego:</source>
        <translation>Номер мобильного телефона:</translation>
    </message>
    <message>
        <source>Popraw dane kontaktowe</source>
        <translation>Исправить контактные данные</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далее</translation>
    </message>
</context>
<context>
    <name>AcceptRecertificationParametersModel</name>
    <message>
        <source>od</source>
        <translation>с</translation>
    </message>
    <message>
        <source>do</source>
        <translation>до</translation>
    </message>
    <message>
        <source>na dotychczasowym nośniku </source>
        <translation>на текущем носителе </translation>
    </message>
    <message>
        <source>na karcie</source>
        <translation>на карте</translation>
    </message>
    <message>
        <source>w chmurze (zVera)</source>
        <translation>в облаке (zVera)</translation>
    </message>
    <message>
        <source>na nowej karcie</source>
        <translation>на новой карте</translation>
    </message>
</context>
<context>
    <name>ActivateKalvexPinDialog</name>
    <message>
        <source>Aktywacja nowej karty</source>
        <translation>Активация новой карты</translation>
    </message>
    <message>
        <source>Nadaj nowe kody PIN i PUK do nowej karty</source>
        <translation>Задайте новые коды PIN и PUK для новой карты</translation>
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
        <translation>Подтверждение PIN-кода:</translation>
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
        <translation>Подтверждение PUK-кода</translation>
    </message>
    <message>
        <source>Przerwij recertyfikację</source>
        <translation>Прервать повторную сертификацию</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation>Ошибка</translation>
    </message>
</context>
<context>
    <name>CardActivatedDialog</name>
    <message>
        <source>Twoja nowa karta została aktywowana już wcześniej, w tym posiada nadane już kody PIN, PUK. Jeśli to Ty nadałeś kody PIN, PUK (przy wcześniejszym uruchomieniu programu), wprowadź poniżej kod PIN do karty i wciśnij „Dalej&quot;</source>
        <translation>Ваша новая карта уже была активирована ранее, и для неё уже заданы коды PIN и PUK. Если коды PIN и PUK задавали вы (при предыдущем запуске программы), введите ниже PIN-код карты и нажмите «Далее&quot;</translation>
    </message>
    <message>
        <source>Jeśli jednak to nie Ty nadałeś kody PIN, PUK do tej karty, NIE może być ona użyta do odnowienia certyfikatu (bo inna osoba miała możliwość wykonania podpisu tą kartą). W takim przypadku zakończ program i skontaktuj się z infolinią Dalmoro.</source>
        <translation>Однако если коды PIN и PUK для этой карты задавали не вы, её НЕЛЬЗЯ использовать для обновления сертификата (так как другое лицо имело возможность подписать этой картой). В этом случае завершите работу программы и свяжитесь с горячей линией Dalmoro.</translation>
    </message>
    <message>
        <source>Podaj kod PIN do nowej karty:</source>
        <translation>Введите PIN-код для новой карты:</translation>
    </message>
    <message>
        <source>Podaj kod PIN do podpisu na nowej karcie</source>
        <translation>Введите PIN-код для подписи на новой карте</translation>
    </message>
    <message>
        <source>Opcje zaawansowane</source>
        <translation>Расширенные параметры</translation>
    </message>
    <message>
        <source>Zakończ program</source>
        <translation>Выйти из программы</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далее</translation>
    </message>
</context>
<context>
    <name>InformationDialog</name>
    <message>
        <source>Przerwij recertyfikację</source>
        <translation>Прервать повторную сертификацию</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Zakończ</source>
        <translation>Завершить</translation>
    </message>
    <message>
        <source>Spróbuj ponownie</source>
        <translation>Повторить попытку</translation>
    </message>
</context>
<context>
    <name>MailDialog</name>
    <message>
        <source>Podaj Twój adres mail (aktualizacja):</source>
        <translation>Введите ваш адрес электронной почты (обновление):</translation>
    </message>
    <message>
        <source>Na ten adres będziemy przesyłać komunikaty związane z obsługą Twojego certyfikatu kwalifikowanego.</source>
        <translation>На этот адрес мы будем отправлять сообщения, связанные с обслуживанием вашего квалифицированного сертификата.</translation>
    </message>
    <message>
        <source>Podaj nr Twojego telefonu komórkowego:</source>
        <translation>Введите номер вашего мобильного телефона:</translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez  Quenzel Sp. z o.o. mojego adresu e-mail, w celu przesyłania informacji handlowych za pomocą środków komunikacji elektronicznej, na temat produktów i usług oferowanych przez Quenzel.</source>
        <translation>Я даю согласие на обработку компанией  Quenzel Sp. z o.o. моего адреса электронной почты в целях направления коммерческой информации с помощью средств электронной коммуникации о продуктах и услугах, предлагаемых Quenzel.</translation>
    </message>
    <message>
        <source>Pełny tekst zgody </source>
        <translation>Полный текст согласия </translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez Quenzel Sp. z o.o. mojego numeru telefonu, dla celów marketingu bezpośredniego</source>
        <translation>Я даю согласие на обработку компанией Quenzel Sp. z o.o. моего номера телефона в целях прямого маркетинга</translation>
    </message>
    <message>
        <source>Pełny tekst zgody</source>
        <translation>Полный текст согласия</translation>
    </message>
    <message>
        <source>Informacja o przetwarzaniu danych osobowych </source>
        <translation>Информация об обработке персональных данных </translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>Wprowadzono niepoprawny mail!</source>
        <translation>Введён неверный адрес электронной почты!</translation>
    </message>
    <message>
        <source>Błędny lub pusty numer telefonu!</source>
        <translation>Неверный или пустой номер телефона!</translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez  Quenzel (dalej: Quenzel) moich danych osobowych, tj. adresu e-mail, w celu przesyłania informacji handlowych za pomocą środków komunikacji elektronicznej w rozumieniu ustawy z dnia 18 lipca 2002 r. o świadczeniu usług drogą elektroniczną (tj. Dz.U. z 2020, poz. 344) na temat produktów i usług oferowanych przez Quenzel.</source>
        <translation>Я даю согласие на обработку компанией  Quenzel (далее: Quenzel) моих персональных данных, а именно адреса электронной почты, в целях направления коммерческой информации с помощью средств электронной коммуникации в значении Закона от 18 июля 2002 г. об оказании услуг электронным путём (единый текст: Dz.U. 2020, поз. 344) о продуктах и услугах, предлагаемых Quenzel.</translation>
    </message>
    <message>
        <source>Wyrażam zgodę na przetwarzanie przez Quenzel, moich danych osobowych, tj. numeru telefonu, dla celów marketingu bezpośredniego, wykonywanego przy użyciu telekomunikacyjnych urządzeń końcowych (telefon) oraz automatycznych systemów wywołujących, zgodnie z art. 172 ustawy z dnia 16 lipca 2004 r. Prawo telekomunikacyjne (tj. Dz.U. z 2022, poz. 1648).</source>
        <translation>Я даю согласие на обработку компанией Quenzel моих персональных данных, а именно номера телефона, в целях прямого маркетинга, осуществляемого с использованием телекоммуникационного оконечного оборудования (телефон) и автоматических вызывающих систем, в соответствии со ст. 172 Закона от 16 июля 2004 г. «Телекоммуникационное право» (единый текст: Dz.U. 2022, поз. 1648).</translation>
    </message>
    <message>
        <source>Administratorem danych osobowych jest Quenzel</source>
        <translation>Оператором персональных данных является Quenzel</translation>
    </message>
    <message>
        <source>Masz prawo do wycofania zgody na przetwarzanie danych osobowych, w dowolnym momencie, poprzez formularz dostępny na stronie </source>
        <translation>Вы имеете право в любой момент отозвать согласие на обработку персональных данных с помощью формы, доступной на сайте </translation>
    </message>
    <message>
        <source>. Wycofanie zgody nie wpływa na zgodność z prawem przetwarzania, którego dokonano na podstawie zgody przed jej wycofaniem.</source>
        <translation>. Отзыв согласия не влияет на законность обработки, осуществлённой на основании согласия до его отзыва.</translation>
    </message>
    <message>
        <source>Masz prawo do żądania: dostępu do swoich danych, ich sprostowania, usunięcia lub ograniczenia przetwarzania.</source>
        <translation>Вы имеете право требовать: доступа к своим данным, их исправления, удаления или ограничения обработки.</translation>
    </message>
    <message>
        <source>Masz także prawo do przenoszenia danych oraz prawo do wniesienia skargi do Prezesa Urzędu Ochrony Danych Osobowych.</source>
        <translation>Вы также имеете право на перенос данных и право подать жалобу Председателю Управления по защите персональных данных.</translation>
    </message>
    <message>
        <source>Więcej informacji o przetwarzaniu danych osobowych znajduje się w Polityce prywatności na stronie www : </source>
        <translation>Дополнительную информацию об обработке персональных данных можно найти в Политике конфиденциальности на сайте : </translation>
    </message>
    <message>
        <source>Polska</source>
        <translation>Польша</translation>
    </message>
    <message>
        <source>Afganistan</source>
        <translation>Афганистан</translation>
    </message>
    <message>
        <source>Albania</source>
        <translation>Албания</translation>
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
        <translation>Ангилья</translation>
    </message>
    <message>
        <source>Antiqua i Barbuda</source>
        <translation>Антигуа и Барбуда</translation>
    </message>
    <message>
        <source>Arabia Saudyjska</source>
        <translation>Саудовская Аравия</translation>
    </message>
    <message>
        <source>Argentyna</source>
        <translation>Аргентина</translation>
    </message>
    <message>
        <source>Armenia</source>
        <translation>Армения</translation>
    </message>
    <message>
        <source>Aruba</source>
        <translation>Аруба</translation>
    </message>
    <message>
        <source>Australia</source>
        <translation>Австралия</translation>
    </message>
    <message>
        <source>Austria</source>
        <translation>Австрия</translation>
    </message>
    <message>
        <source>Azerbejdżan</source>
        <translation>Азербайджан</translation>
    </message>
    <message>
        <source>Bahama Wyspy</source>
        <translation>Багамские Острова</translation>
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
        <translation>Бельгия</translation>
    </message>
    <message>
        <source>Belize</source>
        <translation>Белиз</translation>
    </message>
    <message>
        <source>Benin</source>
        <translation>Бенин</translation>
    </message>
    <message>
        <source>Bermudy</source>
        <translation>Бермудские Острова</translation>
    </message>
    <message>
        <source>Białoruś</source>
        <translation>Беларусь</translation>
    </message>
    <message>
        <source>Boliwia</source>
        <translation>Боливия</translation>
    </message>
    <message>
        <source>Botswana</source>
        <translation>Ботсвана</translation>
    </message>
    <message>
        <source>Bośnia i Hercegowina</source>
        <translation>Босния и Герцеговина</translation>
    </message>
    <message>
        <source>Brunei</source>
        <translation>Бруней</translation>
    </message>
    <message>
        <source>Burkina Faso</source>
        <translation>Буркина-Фасо</translation>
    </message>
    <message>
        <source>Burundi</source>
        <translation>Бурунди</translation>
    </message>
    <message>
        <source>Bułgaria</source>
        <translation>Болгария</translation>
    </message>
    <message>
        <source>Chile</source>
        <translation>Чили</translation>
    </message>
    <message>
        <source>Chiny</source>
        <translation>Китай</translation>
    </message>
    <message>
        <source>Chorwacja</source>
        <translation>Хорватия</translation>
    </message>
    <message>
        <source>Cypr</source>
        <translation>Кипр</translation>
    </message>
    <message>
        <source>Czad</source>
        <translation>Чад</translation>
    </message>
    <message>
        <source>Czechy</source>
        <translation>Чехия</translation>
    </message>
    <message>
        <source>Dania</source>
        <translation>Дания</translation>
    </message>
    <message>
        <source>Dominika</source>
        <translation>Доминика</translation>
    </message>
    <message>
        <source>Dominikana</source>
        <translation>Доминиканская Республика</translation>
    </message>
    <message>
        <source>Dżibuti</source>
        <translation>Джибути</translation>
    </message>
    <message>
        <source>Egipt</source>
        <translation>Египет</translation>
    </message>
    <message>
        <source>Ekwador</source>
        <translation>Эквадор</translation>
    </message>
    <message>
        <source>Erytrea</source>
        <translation>Эритрея</translation>
    </message>
    <message>
        <source>Estonia</source>
        <translation>Эстония</translation>
    </message>
    <message>
        <source>Etiopia</source>
        <translation>Эфиопия</translation>
    </message>
    <message>
        <source>Falklandy</source>
        <translation>Фолклендские острова</translation>
    </message>
    <message>
        <source>Fidżi</source>
        <translation>Фиджи</translation>
    </message>
    <message>
        <source>Finlandia</source>
        <translation>Финляндия</translation>
    </message>
    <message>
        <source>Francja</source>
        <translation>Франция</translation>
    </message>
    <message>
        <source>Gambia</source>
        <translation>Гамбия</translation>
    </message>
    <message>
        <source>Grecja</source>
        <translation>Греция</translation>
    </message>
    <message>
        <source>Gruzja</source>
        <translation>Грузия</translation>
    </message>
    <message>
        <source>Gujana</source>
        <translation>Гайана</translation>
    </message>
    <message>
        <source>Gwatemala</source>
        <translation>Гватемала</translation>
    </message>
    <message>
        <source>Gwinea Bissau</source>
        <translation>Гвинея-Бисау</translation>
    </message>
    <message>
        <source>Gwinea Rep.</source>
        <translation>Гвинея, Респ.</translation>
    </message>
    <message>
        <source>Gwinea Równik.</source>
        <translation>Гвинея Экват.</translation>
    </message>
    <message>
        <source>Haiti</source>
        <translation>Гаити</translation>
    </message>
    <message>
        <source>Hiszpania</source>
        <translation>Испания</translation>
    </message>
    <message>
        <source>Holandia</source>
        <translation>Нидерланды</translation>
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
        <translation>Индия</translation>
    </message>
    <message>
        <source>Indonezja</source>
        <translation>Индонезия</translation>
    </message>
    <message>
        <source>Irak</source>
        <translation>Ирак</translation>
    </message>
    <message>
        <source>Iran</source>
        <translation>Иран</translation>
    </message>
    <message>
        <source>Irlandia</source>
        <translation>Ирландия</translation>
    </message>
    <message>
        <source>Islandia</source>
        <translation>Исландия</translation>
    </message>
    <message>
        <source>Izrael</source>
        <translation>Израиль</translation>
    </message>
    <message>
        <source>Jamajka</source>
        <translation>Ямайка</translation>
    </message>
    <message>
        <source>Japonia</source>
        <translation>Япония</translation>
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
        <translation>Кения</translation>
    </message>
    <message>
        <source>Kirgistan</source>
        <translation>Киргизия</translation>
    </message>
    <message>
        <source>Kolumbia</source>
        <translation>Колумбия</translation>
    </message>
    <message>
        <source>Kongo</source>
        <translation>Конго</translation>
    </message>
    <message>
        <source>Korea Płd.</source>
        <translation>Корея, Респ.</translation>
    </message>
    <message>
        <source>Koreańska R.L.D.</source>
        <translation>Корея, Нар.-Дем. Респ.</translation>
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
        <translation>Ливан</translation>
    </message>
    <message>
        <source>Liberia</source>
        <translation>Либерия</translation>
    </message>
    <message>
        <source>Libia</source>
        <translation>Ливия</translation>
    </message>
    <message>
        <source>Lichtenstein</source>
        <translation>Лихтенштейн</translation>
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
        <translation>Латвия</translation>
    </message>
    <message>
        <source>Macedonia</source>
        <translation>Македония</translation>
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
        <translation>Монголия</translation>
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
        <translation>Германия</translation>
    </message>
    <message>
        <source>Nigeria</source>
        <translation>Нигерия</translation>
    </message>
    <message>
        <source>Nikaragua</source>
        <translation>Никарагуа</translation>
    </message>
    <message>
        <source>Norwegia</source>
        <translation>Норвегия</translation>
    </message>
    <message>
        <source>Nowa Zelandia</source>
        <translation>Новая Зеландия</translation>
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
        <translation>Португалия</translation>
    </message>
    <message>
        <source>Republika Płd. Afryki</source>
        <translation>Южно-Африканская Республика</translation>
    </message>
    <message>
        <source>Rosja</source>
        <translation>Россия</translation>
    </message>
    <message>
        <source>Rumunia</source>
        <translation>Румыния</translation>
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
        <translation>Сейшельские Острова</translation>
    </message>
    <message>
        <source>Singapur</source>
        <translation>Сингапур</translation>
    </message>
    <message>
        <source>St.Zj.A.P.-Alaska</source>
        <translation>США — Аляска</translation>
    </message>
    <message>
        <source>St.Zj.A.P.-Dziewicze Wyspy</source>
        <translation>США — Виргинские Острова</translation>
    </message>
    <message>
        <source>St.Zj.A.P.-Hawaje</source>
        <translation>США — Гавайи</translation>
    </message>
    <message>
        <source>Stany Zjedn. Am. Płn.</source>
        <translation>Соединённые Штаты Америки</translation>
    </message>
    <message>
        <source>Sudan</source>
        <translation>Судан</translation>
    </message>
    <message>
        <source>Syria</source>
        <translation>Сирия</translation>
    </message>
    <message>
        <source>Szwajcaria</source>
        <translation>Швейцария</translation>
    </message>
    <message>
        <source>Szwecja</source>
        <translation>Швеция</translation>
    </message>
    <message>
        <source>Słowacja</source>
        <translation>Словакия</translation>
    </message>
    <message>
        <source>Słowenia</source>
        <translation>Словения</translation>
    </message>
    <message>
        <source>Tajlandia</source>
        <translation>Таиланд</translation>
    </message>
    <message>
        <source>Tajwan</source>
        <translation>Тайвань</translation>
    </message>
    <message>
        <source>Tanzania</source>
        <translation>Танзания</translation>
    </message>
    <message>
        <source>Tunezja</source>
        <translation>Тунис</translation>
    </message>
    <message>
        <source>Turcja</source>
        <translation>Турция</translation>
    </message>
    <message>
        <source>Ukraina</source>
        <translation>Украина</translation>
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
        <translation>Венесуэла</translation>
    </message>
    <message>
        <source>Wielka Brytania</source>
        <translation>Великобритания</translation>
    </message>
    <message>
        <source>Wietnam</source>
        <translation>Вьетнам</translation>
    </message>
    <message>
        <source>Włochy</source>
        <translation>Италия</translation>
    </message>
    <message>
        <source>Węgry</source>
        <translation>Венгрия</translation>
    </message>
    <message>
        <source>Zambia</source>
        <translation>Замбия</translation>
    </message>
    <message>
        <source>Zimbabwe</source>
        <translation>Зимбабве</translation>
    </message>
    <message>
        <source>Zjedn. Emiraty Arabskie</source>
        <translation>Объед. Арабские Эмираты</translation>
    </message>
</context>
<context>
    <name>RecertDialogs</name>
    <message>
        <source>Czy chcesz anulować recertyfikację?</source>
        <translation>Вы хотите отменить повторную сертификацию?</translation>
    </message>
    <message>
        <source>Orvalis Odnowienie certyfikatu</source>
        <translation>Orvalis Обновление сертификата</translation>
    </message>
</context>
<context>
    <name>RecertMainWindow</name>
    <message>
        <source>Orvalis Odnowienie certyfikatu</source>
        <translation>Orvalis Обновление сертификата</translation>
    </message>
    <message>
        <source>Język:</source>
        <translation>Язык:</translation>
    </message>
    <message>
        <source>Co chcesz zrobić?</source>
        <translation>Что вы хотите сделать?</translation>
    </message>
    <message>
        <source>Chcę odnowić mój certyfikat</source>
        <translation>Я хочу обновить свой сертификат</translation>
    </message>
    <message>
        <source>Mój nowy certyfikat czeka na mnie na serwerze,
chcę go zapisać na karcie</source>
        <translation>Мой новый сертификат ожидает меня на сервере,
я хочу записать его на карту</translation>
    </message>
    <message>
        <source>Aby móc odnowić swój certyfikat zainstaluj najnowszą wersję Orvalis Signature ze strony </source>
        <translation>Чтобы обновить сертификат, установите последнюю версию Orvalis Signature с сайта </translation>
    </message>
    <message>
        <source>Trwa procedura odnowienia certyfikatu</source>
        <translation>Выполняется процедура обновления сертификата</translation>
    </message>
    <message>
        <source>Trwa procedura instalacji certyfikatu</source>
        <translation>Выполняется процедура установки сертификата</translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation>Операция отменена.</translation>
    </message>
    <message>
        <source>Proszę włożyć kartę.</source>
        <translation>Вставьте карту.</translation>
    </message>
    <message>
        <source>Nie znaleziono żadnego certyfikatu dla obecnych kluczy publicznych. Włóż kartę, na którą chcesz nagrać certyfikat!</source>
        <translation>Не найдено ни одного сертификата для имеющихся открытых ключей. Вставьте карту, на которую вы хотите записать сертификат!</translation>
    </message>
    <message>
        <source>W celu uruchomienia programu należy zamknąć drugą instancję</source>
        <translation>Чтобы запустить программу, необходимо закрыть второй экземпляр</translation>
    </message>
    <message>
        <source>Trwa łączenie z usługą odnowienia certyfikatu...</source>
        <translation>Подключение к службе обновления сертификата...</translation>
    </message>
</context>
<context>
    <name>RecertZVeraActivationDialog</name>
    <message>
        <source>Zainstaluj na swoim telefonie aplikację „zVera by Dalmoro”, a następnie zeskanuj w niej kod QR wydrukowany we Wniosku o wystawienie certyfikatu.</source>
        <translation>Установите на свой телефон приложение «zVera by Dalmoro», а затем отсканируйте в нём QR-код, напечатанный в заявлении на выпуск сертификата.</translation>
    </message>
    <message>
        <source>Wpisz poniżej kod instalacji wyświetlony w aplikacji zVera.</source>
        <translation>Введите ниже код установки, отображаемый в приложении zVera.</translation>
    </message>
    <message>
        <source>Cofnij</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>Wyświetl Wniosek</source>
        <translation>Показать заявление</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>Błędny kod instalacji zVera.</source>
        <translation>Неверный код установки zVera.</translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku PDF w zewnętrznym programie.</source>
        <translation>Не удалось открыть PDF-файл во внешней программе.</translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation>Операция отменена.</translation>
    </message>
</context>
<context>
    <name>RecertificationCodeDialog</name>
    <message>
        <source>Podaj kod do odnowienia certyfikatu</source>
        <translation>Введите код для обновления сертификата</translation>
    </message>
    <message>
        <source>Kod...</source>
        <translation>Код...</translation>
    </message>
    <message>
        <source>Kod POK (opcjonalnie)</source>
        <translation>Код POK (необязательно)</translation>
    </message>
    <message>
        <source>Kod POK...</source>
        <translation>Код POK...</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далее</translation>
    </message>
</context>
<context>
    <name>RecertificationContractDialog</name>
    <message>
        <source>Zapisz teraz na dysk podpisany Wniosek o wystawienie certyfikatu. Zawiera on m.in. Twoje hasło do unieważnienia certyfikatu oraz informacje dotyczące przetwarzania przez nas Twoich danych osobowych.</source>
        <translation>Теперь сохраните на диск подписанное заявление на выпуск сертификата. Оно содержит, в частности, ваш пароль для отзыва сертификата и информацию об обработке нами ваших персональных данных.</translation>
    </message>
    <message>
        <source>Wniosek o wystawienie certyfikatu</source>
        <translation>Заявление на выпуск сертификата</translation>
    </message>
    <message>
        <source>Możesz teraz wyświetlić Wniosek o wystawienie certyfikatu. Zawiera on m.in. Twoje hasło do unieważnienia certyfikatu oraz informacje dotyczące przetwarzania przez nas Twoich danych osobowych.</source>
        <translation>Теперь вы можете просмотреть заявление на выпуск сертификата. Оно содержит, в частности, ваш пароль для отзыва сертификата и информацию об обработке нами ваших персональных данных.</translation>
    </message>
    <message>
        <source>Przy wyświetlaniu wniosku PDF aplikacja Acrobat może zgłaszać problem z niektórymi podpisami. Jest to sytuacja normalna.</source>
        <translation>При отображении PDF-заявления приложение Acrobat может сообщать о проблеме с некоторыми подписями. Это нормальная ситуация.</translation>
    </message>
    <message>
        <source>Wyświetl wniosek</source>
        <translation>Показать заявление</translation>
    </message>
    <message>
        <source>Zapisz wniosek</source>
        <translation>Сохранить заявление</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>Zapisz podpisany wniosek recertyfikacyjny</source>
        <translation>Сохранить подписанное заявление на повторную сертификацию</translation>
    </message>
    <message>
        <source>Nie udało się zapisać Wniosku na dysku.</source>
        <translation>Не удалось сохранить заявление на диск.</translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku PDF w zewnętrznym programie.</source>
        <translation>Не удалось открыть PDF-файл во внешней программе.</translation>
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
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>wniosek-recertyfikacyjny</source>
        <translation>заявление-на-повторную-сертификацию</translation>
    </message>
    <message>
        <source>-podpisany</source>
        <translation>-подписанный</translation>
    </message>
</context>
<context>
    <name>RecertificationForeignCaDialog</name>
    <message>
        <source>Wskaż ścieżkę do podpisanego wniosku</source>
        <translation>Укажите путь к подписанному заявлению</translation>
    </message>
    <message>
        <source>Wskaż...</source>
        <translation>Указать...</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далее</translation>
    </message>
    <message>
        <source>Wybierz podpisany wniosek</source>
        <translation>Выберите подписанное заявление</translation>
    </message>
    <message>
        <source>Wszystkie (*.*)</source>
        <translation>Все (*.*)</translation>
    </message>
    <message>
        <source>Nie znaleziono pliku</source>
        <translation>Файл не найден</translation>
    </message>
</context>
<context>
    <name>RecertificationManager</name>
    <message>
        <source>Ten model karty nie jest obsługiwany.</source>
        <translation>Эта модель карты не поддерживается.</translation>
    </message>
    <message>
        <source>Recertyfikacja na taki okres nie jest możliwa</source>
        <translation>Повторная сертификация на такой срок невозможна</translation>
    </message>
    <message>
        <source>, ponieważ data końca ważności nowego certyfikatu jest późniejsza niż data ważności karty.</source>
        <translation>, так как дата окончания срока действия нового сертификата позже даты окончания срока действия карты.</translation>
    </message>
    <message>
        <source>Nie udało sie zainicjować biblioteki PKCS#11</source>
        <translation>Не удалось инициализировать библиотеку PKCS#11</translation>
    </message>
    <message>
        <source>Nie udało się wybrać tokenu. </source>
        <translation>Не удалось выбрать токен. </translation>
    </message>
    <message>
        <source>Włóż nową kartę, na której został rozpoczęty proces odnowienia.</source>
        <translation>Вставьте новую карту, на которой был начат процесс обновления.</translation>
    </message>
    <message>
        <source>Włóż kartę z certyfikatem do odnowienia, na której został rozpoczęty proces odnowienia.</source>
        <translation>Вставьте карту с обновляемым сертификатом, на которой был начат процесс обновления.</translation>
    </message>
    <message>
        <source>Błąd pobrania kodu transpotowego. Nie można aktywować nowej karty.</source>
        <translation>Ошибка получения транспортного кода. Невозможно активировать новую карту.</translation>
    </message>
    <message>
        <source>Błędny kod transportowy. Nie można aktywować nowej karty.</source>
        <translation>Неверный транспортный код. Невозможно активировать новую карту.</translation>
    </message>
    <message>
        <source>Nie udało się skasować starego certyfikatu z karty.</source>
        <translation>Не удалось удалить старый сертификат с карты.</translation>
    </message>
    <message>
        <source>Certyfikat (*.crt *.cer *.</source>
        <translation>Сертификат (*.crt *.cer *.</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>certyfikat</source>
        <translation>сертификат</translation>
    </message>
    <message>
        <source>Zapisz certyfikat</source>
        <translation>Сохранить сертификат</translation>
    </message>
    <message>
        <source>Anulowano operację.</source>
        <translation>Операция отменена.</translation>
    </message>
    <message>
        <source>Nie znaleziono certyfikatu. </source>
        <translation>Сертификат не найден. </translation>
    </message>
    <message>
        <source>Włóż kartę z certyfikatem do odnowienia lub skonfiguruj token zVera na tym komputerze.</source>
        <translation>Вставьте карту с обновляемым сертификатом или настройте токен zVera на этом компьютере.</translation>
    </message>
    <message>
        <source>Nie udało się zapisać w kontekście wybranego certyfikatu.</source>
        <translation>Не удалось выполнить запись в контексте выбранного сертификата.</translation>
    </message>
    <message>
        <source>Niepoprawny format certyfikatu.</source>
        <translation>Неверный формат сертификата.</translation>
    </message>
    <message>
        <source>Włóż kartę z certyfikatem do odnowienia.</source>
        <translation>Вставьте карту с обновляемым сертификатом.</translation>
    </message>
    <message>
        <source>Certyfikat ulegający procesowi recertyfikacji ma niepoprawny format.</source>
        <translation>Сертификат, проходящий процесс повторной сертификации, имеет неверный формат.</translation>
    </message>
    <message>
        <source>Otrzymano błędny format odpowiedzi od serwera.</source>
        <translation>Получен ответ сервера в неверном формате.</translation>
    </message>
    <message>
        <source>Znaleziono certyfikat</source>
        <translation>Сертификат найден</translation>
    </message>
    <message>
        <source>Znaleziono certyfikat dla klucza publicznego: </source>
        <translation>Найден сертификат для открытого ключа: </translation>
    </message>
    <message>
        <source>Orvalis Recertyfikacja</source>
        <translation>Orvalis Повторная сертификация</translation>
    </message>
    <message>
        <source>Twój nowy certyfikat będzie ważny od %1.

Uruchom program później, gdy nowy certyfikat będzie już ważny - zostanie on wtedy zainstalowany na karcie. Będziesz mógł to zrobić w dowolnym terminie po tej dacie, nawet gdy bieżący certyfikat nie będzie już ważny.

(Opcjonalne) Jeśli chcesz zapisać nowy certyfikat na dysku naciśnij przycisk zachowaj.</source>
        <translation>Ваш новый сертификат будет действителен с %1.

Запустите программу позже, когда новый сертификат вступит в силу, — тогда он будет установлен на карту. Вы сможете сделать это в любое время после этой даты, даже если текущий сертификат уже перестанет действовать.

(Необязательно) Если вы хотите сохранить новый сертификат на диск, нажмите кнопку «Сохранить».</translation>
    </message>
    <message>
        <source>Certyfikat został poprawnie zapisany do pliku</source>
        <translation>Сертификат успешно сохранён в файл</translation>
    </message>
    <message>
        <source>
Zostaniesz teraz poproszony o zalogowanie się do karty.</source>
        <translation>
Сейчас вам будет предложено войти в карту.</translation>
    </message>
    <message>
        <source>Nie znaleziono żadnego tokenu dla wybranego wniosku!</source>
        <translation>Не найдено ни одного токена для выбранного заявления!</translation>
    </message>
    <message>
        <source>Wystąpił nieznany błąd. </source>
        <translation>Произошла неизвестная ошибка. </translation>
    </message>
    <message>
        <source>Wystąpił nieznany błąd.</source>
        <translation>Произошла неизвестная ошибка.</translation>
    </message>
    <message>
        <source>Orvalis Odnowienie certyfikatu</source>
        <translation>Orvalis Обновление сертификата</translation>
    </message>
    <message>
        <source>Błąd</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Czy kontynuujesz rozpoczęty wcześniej proces przeniesienia certyfikatu i masz już podpisany wniosek o wydanie nowego certyfikatu?</source>
        <translation>Вы продолжаете начатый ранее процесс переноса сертификата и у вас уже есть подписанное заявление на выпуск нового сертификата?</translation>
    </message>
    <message>
        <source>Nie znaleziono karty przygotowanej do nagrania nowego certyfikatu. Włóż odpowiednią kartę!</source>
        <translation>Не найдена карта, подготовленная для записи нового сертификата. Вставьте нужную карту!</translation>
    </message>
    <message>
        <source>Program podpisze teraz Wniosek o wydanie certyfikatu, używając kluczy z nowej karty. Wciśnij klawisz Dalej.</source>
        <translation>Сейчас программа подпишет заявление на выпуск сертификата, используя ключи с новой карты. Нажмите кнопку «Далее».</translation>
    </message>
    <message>
        <source>Podpisz teraz zapisany wniosek w oprogramowaniu, którego używałeś dotychczas.</source>
        <translation>Теперь подпишите сохранённое заявление в программе, которую вы использовали до сих пор.</translation>
    </message>
    <message>
        <source>Czy chcesz przerwać recertyfikację?</source>
        <translation>Вы хотите прервать повторную сертификацию?</translation>
    </message>
    <message>
        <source>Możesz wstrzymać bieżący proces i powrócić potem z podpisanym wnioskiem.</source>
        <translation>Вы можете приостановить текущий процесс и вернуться позже с подписанным заявлением.</translation>
    </message>
    <message>
        <source>Proces został wstrzymany.</source>
        <translation>Процесс приостановлен.</translation>
    </message>
    <message>
        <source>Proces recertyfikacji zakończył się sukcesem, jednak nagranie certyfikatu na kartę zostało anulowane. Aby nagrać certyfikat pobierz go z serwera.</source>
        <translation>Процесс повторной сертификации успешно завершён, однако запись сертификата на карту была отменена. Чтобы записать сертификат, загрузите его с сервера.</translation>
    </message>
    <message>
        <source>Nowy certyfikat został poprawnie wystawiony i zainstalowany w chmurze (zVera).</source>
        <translation>Новый сертификат успешно выпущен и установлен в облаке (zVera).</translation>
    </message>
    <message>
        <source>Nowy certyfikat został poprawnie wystawiony i zainstalowany na Twojej karcie.</source>
        <translation>Новый сертификат успешно выпущен и установлен на вашу карту.</translation>
    </message>
    <message>
        <source>Błędny format certyfikatu na karcie.</source>
        <translation>Неверный формат сертификата на карте.</translation>
    </message>
    <message>
        <source>Nie udało się otworzyć pliku do zapisu.</source>
        <translation>Не удалось открыть файл для записи.</translation>
    </message>
    <message>
        <source>Nie udało się zapisać Wniosku na dysku.</source>
        <translation>Не удалось сохранить заявление на диск.</translation>
    </message>
    <message>
        <source>PIN użytkownika jest zablokowany. Odblokuj PIN w programie Orvalis Signature, a następnie ponownie uruchom proces recertyfikacji.</source>
        <translation>PIN-код пользователя заблокирован. Разблокируйте PIN-код в программе Orvalis Signature, а затем снова запустите процесс повторной сертификации.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas logowania do karty.
Czy chcesz spróbować ponownie?</source>
        <translation>Произошла ошибка при входе в карту.
Вы хотите повторить попытку?</translation>
    </message>
    <message>
        <source>Czy chcesz anulować recertyfikację?</source>
        <translation>Вы хотите отменить повторную сертификацию?</translation>
    </message>
    <message>
        <source>Nie udało się zainstalować certyfikatu na karcie.</source>
        <translation>Не удалось установить сертификат на карту.</translation>
    </message>
    <message>
        <source>Nie udało się zainstalować certyfikatu w systemie.</source>
        <translation>Не удалось установить сертификат в системе.</translation>
    </message>
    <message>
        <source>Nie można zarejestrować certyfikatu w magazynie systemowym.</source>
        <translation>Невозможно зарегистрировать сертификат в системном хранилище.</translation>
    </message>
    <message>
        <source>Wystąpił błąd przy uruchamianiu Orvalis Konfiguracja zVera / kLoma!!!</source>
        <translation>Произошла ошибка при запуске Orvalis Настройка zVera / kLoma!!!</translation>
    </message>
    <message>
        <source>Status PIN&apos;u nieznany!</source>
        <translation>Статус PIN-кода неизвестен!</translation>
    </message>
    <message>
        <source>PIN zablokowany!</source>
        <translation>PIN-код заблокирован!</translation>
    </message>
    <message>
        <source>Certyfikat został nagrany. </source>
        <translation>Сертификат записан. </translation>
    </message>
    <message>
        <source>Procedura odnowienia certyfikatu zakończyła się sukcesem.</source>
        <translation>Процедура обновления сертификата успешно завершена.</translation>
    </message>
    <message>
        <source>Nie udało się zalogować.</source>
        <translation>Не удалось войти в систему.</translation>
    </message>
    <message>
        <source>Nie udało się zapisać nowego certyfikatu.</source>
        <translation>Не удалось сохранить новый сертификат.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas logowania do karty.</source>
        <translation>Произошла ошибка при входе в карту.</translation>
    </message>
    <message>
        <source>Błąd podczas wyboru ścieżki pod którą ma być zapisany certyfikat.</source>
        <translation>Ошибка при выборе пути для сохранения сертификата.</translation>
    </message>
    <message>
        <source>Proszę włożyć nową kartę.</source>
        <translation>Вставьте новую карту.</translation>
    </message>
    <message>
        <source>Włóż dotychczasową kartę z certyfikatem do odnowienia lub kliknij Dalej w przypadku odnowienia certyfikatu zVera.</source>
        <translation>Вставьте текущую карту с обновляемым сертификатом или нажмите «Далее» в случае обновления сертификата zVera.</translation>
    </message>
    <message>
        <source>Nie udało się wybrać tokenu. Błąd podczas zapamiętania PIN&apos;u do podpisu</source>
        <translation>Не удалось выбрать токен. Ошибка при запоминании PIN-кода для подписи</translation>
    </message>
    <message>
        <source>Nie udało się zapisać w kontekście wybranego certyfikatu.
</source>
        <translation>Не удалось выполнить запись в контексте выбранного сертификата.
</translation>
    </message>
    <message>
        <source>Nie udało się wybrać tokenu. Włóż kartę z certyfikatem do odnowienia i uruchom ponownie program.</source>
        <translation>Не удалось выбрать токен. Вставьте карту с обновляемым сертификатом и перезапустите программу.</translation>
    </message>
    <message>
        <source>Nie udało się podpisać wniosku o recertyfikację.
</source>
        <translation>Не удалось подписать заявление на повторную сертификацию.
</translation>
    </message>
    <message>
        <source>Nie udało się podpisać Wniosku. </source>
        <translation>Не удалось подписать заявление. </translation>
    </message>
    <message>
        <source>Na karcie nie ma kluczy.</source>
        <translation>На карте нет ключей.</translation>
    </message>
    <message>
        <source>Za dużo kluczy na karcie</source>
        <translation>Слишком много ключей на карте</translation>
    </message>
    <message>
        <source>Nie udało się stworzyć tymczasowego certyfikatu do podpisu.</source>
        <translation>Не удалось создать временный сертификат для подписи.</translation>
    </message>
    <message>
        <source>Czy chcesz anulować recertyfikację?
Możesz wstrzymać bieżący proces i powrócić potem z podpisanym wnioskiem.</source>
        <translation>Вы хотите отменить повторную сертификацию?
Вы можете приостановить текущий процесс и вернуться позже с подписанным заявлением.</translation>
    </message>
    <message>
        <source>Plik powinien być w formacie PDF!</source>
        <translation>Файл должен быть в формате PDF!</translation>
    </message>
    <message>
        <source>Rozmiar pliku jest zbyt duży!</source>
        <translation>Слишком большой размер файла!</translation>
    </message>
    <message>
        <source>Błąd wewnętrzny!</source>
        <translation>Внутренняя ошибка!</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas weryfikacji podpisów!</source>
        <translation>Произошла ошибка при проверке подписей!</translation>
    </message>
    <message>
        <source>Dokument nie zawiera dokładnie %1 podpisów!</source>
        <translation>Документ не содержит ровно %1 подписей!</translation>
    </message>
    <message>
        <source>Wniosek jest w trakcie weryfikacji. Zostaniesz powiadomiony mailem, gdy weryfikacja się zakończy i zostanie wystawiony certyfikat</source>
        <translation>Заявление проходит проверку. Вы получите уведомление по электронной почте, когда проверка будет завершена и сертификат будет выпущен</translation>
    </message>
    <message>
        <source>Uruchom wtedy program Orvalis Konfiguracja zVera / kLoma i skonfiguruj swój podpis</source>
        <translation>Затем запустите программу Orvalis Настройка zVera / kLoma и настройте свою подпись</translation>
    </message>
    <message>
        <source>Uruchom wtedy ponownie program Orvalis Odnowienie certyfikatu i pobierz swój certyfikat z serwera</source>
        <translation>Затем снова запустите программу Orvalis Обновление сертификата и загрузите свой сертификат с сервера</translation>
    </message>
    <message>
        <source>Nowy certyfikat zVera został wystawiony.</source>
        <translation>Новый сертификат zVera выпущен.</translation>
    </message>
    <message>
        <source>Teraz możesz skonfigurować program Orvalis do używania Twojego nowego certyfikatu. Za chwilę zostanie uruchomiony w tym celu program Orvalis Konfiguracja zVera / kLoma, &#xa0;wybierz polecenie&#xa0;Aktywacja i postępuj zgodnie z instrukcją wyświetlaną przez program.</source>
        <translation>Теперь вы можете настроить программу Orvalis для использования вашего нового сертификата. Для этого сейчас будет запущена программа Orvalis Конфигурация zVera / kLoma; &#xa0;выберите команду&#xa0;Активация и следуйте инструкциям, которые показывает программа.</translation>
    </message>
    <message>
        <source>Certyfikat jest przeterminowany. Odnowienie przeterminowanego certyfikatu nie jest możliwe. </source>
        <translation>Срок действия сертификата истёк. Обновление просроченного сертификата невозможно. </translation>
    </message>
    <message>
        <source>Certyfikat jest przed terminem ważności. Odnowienie takiego certyfikatu nie jest możliwe. </source>
        <translation>Срок действия сертификата ещё не наступил. Обновление такого сертификата невозможно. </translation>
    </message>
    <message>
        <source>Stary certyfikat konczy się poźniej niż %1 dni. </source>
        <translation>Срок действия старого сертификата истекает позже, чем через %1 дн. </translation>
    </message>
    <message>
        <source>Odnowienie takiego certyfikatu od daty końca poprzedniego nie jest możliwe. </source>
        <translation>Обновление такого сертификата с даты окончания срока действия предыдущего невозможно. </translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie SAC ze strony Dalmoro </source>
        <translation>Установите программное обеспечение SAC с сайта Dalmoro </translation>
    </message>
    <message>
        <source>Proszę zainstalować oprogramowanie KALVEX ze strony </source>
        <translation>Установите программное обеспечение KALVEX с сайта </translation>
    </message>
    <message>
        <source> i uruchomić ponownie Orvalis Odnowienie certyfikatu.</source>
        <translation> и перезапустить Orvalis Обновление сертификата.</translation>
    </message>
    <message>
        <source>Brak instalacji tego oprogramowania może spowodować, że karta nie będzie widoczna.</source>
        <translation>Если это программное обеспечение не установлено, карта может быть не видна.</translation>
    </message>
    <message>
        <source>Wystąpił nieoczekiwany błąd</source>
        <translation>Произошла непредвиденная ошибка</translation>
    </message>
    <message>
        <source>Program podpisze teraz Wniosek o wydanie certyfikatu, używając Twojego dotychczasowego certyfikatu. Wciśnij klawisz Dalej.</source>
        <translation>Сейчас программа подпишет заявление на выпуск сертификата, используя ваш текущий сертификат. Нажмите кнопку «Далее».</translation>
    </message>
    <message>
        <source>Anulowano operację</source>
        <translation>Операция отменена</translation>
    </message>
    <message>
        <source>Wystąpił błąd instalacji certyfikatu na karcie.</source>
        <translation>Произошла ошибка установки сертификата на карту.</translation>
    </message>
    <message>
        <source>Certyfikat nie został nagrany. </source>
        <translation>Сертификат не записан. </translation>
    </message>
</context>
<context>
    <name>RecertificationParametersDialog</name>
    <message>
        <source>Potwierdzono uprawnienie do odnowienia certyfikatu</source>
        <translation>Право на обновление сертификата подтверждено</translation>
    </message>
    <message>
        <source>Program wymiany kart</source>
        <translation>Программа замены карт</translation>
    </message>
    <message>
        <source>Recertyfikacja z obcego urzędu</source>
        <translation>Повторная сертификация из стороннего удостоверяющего центра</translation>
    </message>
    <message>
        <source>Okres ważności:</source>
        <translation>Срок действия:</translation>
    </message>
    <message>
        <source>Nośnik klucza:</source>
        <translation>Носитель ключа:</translation>
    </message>
    <message>
        <source>Opcje dodatkowe:</source>
        <translation>Дополнительные параметры:</translation>
    </message>
    <message>
        <source>Dalej</source>
        <translation>Далее</translation>
    </message>
</context>
<context>
    <name>RecertificationParametersModel</name>
    <message>
        <source> miesiąc</source>
        <translation> месяц</translation>
    </message>
    <message>
        <source> miesiące</source>
        <translation> месяца</translation>
    </message>
    <message>
        <source> miesięcy</source>
        <translation> месяцев</translation>
    </message>
    <message>
        <source>pozostający okres ważności
bieżącego certyfikatu (max %1 dni)</source>
        <translation>оставшийся срок действия
текущего сертификата (макс. %1 дн.)</translation>
    </message>
    <message>
        <source>dotychczasowy nośnik</source>
        <translation>текущий носитель</translation>
    </message>
    <message>
        <source>nowa karta</source>
        <translation>новая карта</translation>
    </message>
    <message>
        <source>chmura (zVera)</source>
        <translation>облако (zVera)</translation>
    </message>
    <message>
        <source>Ukryj numer PESEL</source>
        <translation>Скрыть номер PESEL</translation>
    </message>
    <message>
        <source>Przywróć numer PESEL</source>
        <translation>Восстановить номер PESEL</translation>
    </message>
</context>
<context>
    <name>RecertificationSaveCertificateDialog</name>
    <message>
        <source>Nie udało się odczytać wystawionego certyfikatu.</source>
        <translation>Не удалось прочитать выпущенный сертификат.</translation>
    </message>
    <message>
        <source>Zapisz certyfikat na dysku</source>
        <translation>Сохранить сертификат на диск</translation>
    </message>
    <message>
        <source>Zakończ</source>
        <translation>Завершить</translation>
    </message>
    <message>
        <source>Zapisz plik</source>
        <translation>Сохранить файл</translation>
    </message>
</context>
<context>
    <name>RecertificationSaveCertificateModel</name>
    <message>
        <source>Nowy certyfikat został poprawnie wystawiony, ale będzie ważny od daty: </source>
        <translation>Новый сертификат успешно выпущен, но будет действителен с даты: </translation>
    </message>
    <message>
        <source>. Uruchom ponownie program po tym terminie, żeby zainstalować nowy certyfikat na Twojej karcie lub w Twojej konfiguracji zVera.</source>
        <translation>. Перезапустите программу после этой даты, чтобы установить новый сертификат на вашу карту или в вашу конфигурацию zVera.</translation>
    </message>
    <message>
        <source>Pliki certyfikatów (*.crt)</source>
        <translation>Файлы сертификатов (*.crt)</translation>
    </message>
    <message>
        <source>Wszystkie pliki (*.*)</source>
        <translation>Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Wystapił błąd podczas zapisywania pliku:
</source>
        <translation>Произошла ошибка при сохранении файла:
</translation>
    </message>
    <message>
        <source>Certyfikat został poprawnie zapisany do pliku:
</source>
        <translation>Сертификат успешно сохранён в файл:
</translation>
    </message>
</context>
<context>
    <name>RecertificationServiceConnector</name>
    <message>
        <source>Otrzymano pustą odpowiedź od serwera.</source>
        <translation>Получен пустой ответ от сервера.</translation>
    </message>
    <message>
        <source>Przekroczono limit czasu pobierania słownika.</source>
        <translation>Превышено время ожидания загрузки словаря.</translation>
    </message>
    <message>
        <source>Błąd podczas pobierania słownika: </source>
        <translation>Ошибка при загрузке словаря: </translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas pobierania słownika</source>
        <translation>Произошла ошибка при загрузке словаря</translation>
    </message>
    <message>
        <source>Słownik jest pusty</source>
        <translation>Словарь пуст</translation>
    </message>
    <message>
        <source>Na serwerze nie ma żadnych parametrów.</source>
        <translation>На сервере нет никаких параметров.</translation>
    </message>
    <message>
        <source>Na serwerze nie ma informacji o wniosku.</source>
        <translation>На сервере нет информации о заявлении.</translation>
    </message>
    <message>
        <source>Recertyfikacja została zakończona niepowodzeniem.</source>
        <translation>Повторная сертификация завершилась неудачей.</translation>
    </message>
    <message>
        <source>Na serwerze nie czeka na Ciebie żaden nowy certyfikat.</source>
        <translation>На сервере вас не ожидает ни один новый сертификат.</translation>
    </message>
    <message>
        <source>Konfiguracja: Brak zdefiniowanego adresu serwera recertyfikacji .</source>
        <translation>Конфигурация: не задан адрес сервера повторной сертификации .</translation>
    </message>
    <message>
        <source>Konfiguracja: Adres serwera recertyfikacji jest w niepoprawnym formacie.</source>
        <translation>Конфигурация: адрес сервера повторной сертификации имеет неверный формат.</translation>
    </message>
    <message>
        <source>Błąd inicjowania kontekstu TLS.</source>
        <translation>Ошибка инициализации контекста TLS.</translation>
    </message>
    <message>
        <source>Konfiguracja: Błąd podczas odczytu ustawień proxy.</source>
        <translation>Конфигурация: ошибка при чтении настроек прокси.</translation>
    </message>
    <message>
        <source>Błąd podczas komunikacji z serwerem.</source>
        <translation>Ошибка при обмене данными с сервером.</translation>
    </message>
    <message>
        <source>Wystąpił błąd podczas certyfikacji!</source>
        <translation>Произошла ошибка при сертификации!</translation>
    </message>
    <message>
        <source>Orvalis Odnowienie certyfikatu</source>
        <translation>Orvalis Обновление сертификата</translation>
    </message>
</context>
<context>
    <name>RecertificationTimeDialog</name>
    <message>
        <source>Od kiedy ma być ważny nowy certyfikat?</source>
        <translation>С какого момента должен действовать новый сертификат?</translation>
    </message>
    <message>
        <source>Od chwili obecnej</source>
        <translation>С текущего момента</translation>
    </message>
    <message>
        <source>Od daty zakończenia 
starego certyfikatu
(aplikację trzeba będzie
uruchomić ponownie za jakiś czas)</source>
        <translation>С даты окончания 
срока старого сертификата
(приложение нужно будет
запустить снова через некоторое время)</translation>
    </message>
</context>
</TS>
