#include "src/recert/windows/maildialogmodel.h"

#include <QByteArray>
#include <QRegularExpression>

#include <iterator>

namespace {

struct DialCodeRow {
    const char *dialCode;
    const char *countryName;
    const char *flagCode;
};

// Dial codes are the ITU-T E.164 country codes; flag codes ISO 3166-1
// alpha-2 except where the program's own pictures are named otherwise
// ("en", "uk", the Congo's "cg" under +243).
const DialCodeRow kDialCodes[] = {
        {"+48", QT_TRANSLATE_NOOP("MailDialog", "Polska"), "pl"},
        {"+93", QT_TRANSLATE_NOOP("MailDialog", "Afganistan"), "af"},
        {"+355", QT_TRANSLATE_NOOP("MailDialog", "Albania"), "al"},
        {"+213", QT_TRANSLATE_NOOP("MailDialog", "Algieria"), "dz"},
        {"+376", QT_TRANSLATE_NOOP("MailDialog", "Andora"), "ad"},
        {"+244", QT_TRANSLATE_NOOP("MailDialog", "Angola"), "ao"},
        {"+1264", QT_TRANSLATE_NOOP("MailDialog", "Anguilla"), "ai"},
        {"+1268", QT_TRANSLATE_NOOP("MailDialog", "Antiqua i Barbuda"), "ag"},
        {"+966", QT_TRANSLATE_NOOP("MailDialog", "Arabia Saudyjska"), "sa"},
        {"+54", QT_TRANSLATE_NOOP("MailDialog", "Argentyna"), "ar"},
        {"+374", QT_TRANSLATE_NOOP("MailDialog", "Armenia"), "am"},
        {"+297", QT_TRANSLATE_NOOP("MailDialog", "Aruba"), "aw"},
        {"+61", QT_TRANSLATE_NOOP("MailDialog", "Australia"), "au"},
        {"+43", QT_TRANSLATE_NOOP("MailDialog", "Austria"), "at"},
        {"+994", QT_TRANSLATE_NOOP("MailDialog", "Azerbejdżan"), "az"},
        {"+1242", QT_TRANSLATE_NOOP("MailDialog", "Bahama Wyspy"), "bs"},
        {"+973", QT_TRANSLATE_NOOP("MailDialog", "Bahrajn"), "bh"},
        {"+880", QT_TRANSLATE_NOOP("MailDialog", "Bangladesz"), "bd"},
        {"+1246", QT_TRANSLATE_NOOP("MailDialog", "Barbados"), "bb"},
        {"+32", QT_TRANSLATE_NOOP("MailDialog", "Belgia"), "be"},
        {"+501", QT_TRANSLATE_NOOP("MailDialog", "Belize"), "bz"},
        {"+229", QT_TRANSLATE_NOOP("MailDialog", "Benin"), "bj"},
        {"+1441", QT_TRANSLATE_NOOP("MailDialog", "Bermudy"), "bm"},
        {"+375", QT_TRANSLATE_NOOP("MailDialog", "Białoruś"), "by"},
        {"+591", QT_TRANSLATE_NOOP("MailDialog", "Boliwia"), "bo"},
        {"+267", QT_TRANSLATE_NOOP("MailDialog", "Botswana"), "bw"},
        {"+387", QT_TRANSLATE_NOOP("MailDialog", "Bośnia i Hercegowina"), "ba"},
        {"+673", QT_TRANSLATE_NOOP("MailDialog", "Brunei"), "bn"},
        {"+226", QT_TRANSLATE_NOOP("MailDialog", "Burkina Faso"), "bf"},
        {"+257", QT_TRANSLATE_NOOP("MailDialog", "Burundi"), "bi"},
        {"+359", QT_TRANSLATE_NOOP("MailDialog", "Bułgaria"), "bg"},
        {"+56", QT_TRANSLATE_NOOP("MailDialog", "Chile"), "cl"},
        {"+86", QT_TRANSLATE_NOOP("MailDialog", "Chiny"), "cn"},
        {"+385", QT_TRANSLATE_NOOP("MailDialog", "Chorwacja"), "hr"},
        {"+357", QT_TRANSLATE_NOOP("MailDialog", "Cypr"), "cy"},
        {"+235", QT_TRANSLATE_NOOP("MailDialog", "Czad"), "td"},
        {"+420", QT_TRANSLATE_NOOP("MailDialog", "Czechy"), "cz"},
        {"+45", QT_TRANSLATE_NOOP("MailDialog", "Dania"), "dk"},
        {"+1767", QT_TRANSLATE_NOOP("MailDialog", "Dominika"), "dm"},
        {"+1809", QT_TRANSLATE_NOOP("MailDialog", "Dominikana"), "do"},
        {"+253", QT_TRANSLATE_NOOP("MailDialog", "Dżibuti"), "dj"},
        {"+20", QT_TRANSLATE_NOOP("MailDialog", "Egipt"), "eg"},
        {"+593", QT_TRANSLATE_NOOP("MailDialog", "Ekwador"), "ec"},
        {"+291", QT_TRANSLATE_NOOP("MailDialog", "Erytrea"), "er"},
        {"+372", QT_TRANSLATE_NOOP("MailDialog", "Estonia"), "ee"},
        {"+251", QT_TRANSLATE_NOOP("MailDialog", "Etiopia"), "et"},
        {"+500", QT_TRANSLATE_NOOP("MailDialog", "Falklandy"), "fk"},
        {"+679", QT_TRANSLATE_NOOP("MailDialog", "Fidżi"), "fj"},
        {"+358", QT_TRANSLATE_NOOP("MailDialog", "Finlandia"), "fi"},
        {"+33", QT_TRANSLATE_NOOP("MailDialog", "Francja"), "fr"},
        {"+220", QT_TRANSLATE_NOOP("MailDialog", "Gambia"), "gm"},
        {"+30", QT_TRANSLATE_NOOP("MailDialog", "Grecja"), "gr"},
        {"+995", QT_TRANSLATE_NOOP("MailDialog", "Gruzja"), "ge"},
        {"+592", QT_TRANSLATE_NOOP("MailDialog", "Gujana"), "gy"},
        {"+502", QT_TRANSLATE_NOOP("MailDialog", "Gwatemala"), "gt"},
        {"+245", QT_TRANSLATE_NOOP("MailDialog", "Gwinea Bissau"), "gw"},
        {"+224", QT_TRANSLATE_NOOP("MailDialog", "Gwinea Rep."), "gn"},
        {"+240", QT_TRANSLATE_NOOP("MailDialog", "Gwinea Równik."), "gq"},
        {"+509", QT_TRANSLATE_NOOP("MailDialog", "Haiti"), "ht"},
        {"+34", QT_TRANSLATE_NOOP("MailDialog", "Hiszpania"), "es"},
        {"+31", QT_TRANSLATE_NOOP("MailDialog", "Holandia"), "nl"},
        {"+504", QT_TRANSLATE_NOOP("MailDialog", "Honduras"), "hn"},
        {"+852", QT_TRANSLATE_NOOP("MailDialog", "Hong-Kong"), "hk"},
        {"+91", QT_TRANSLATE_NOOP("MailDialog", "Indie"), "in"},
        {"+62", QT_TRANSLATE_NOOP("MailDialog", "Indonezja"), "id"},
        {"+964", QT_TRANSLATE_NOOP("MailDialog", "Irak"), "iq"},
        {"+98", QT_TRANSLATE_NOOP("MailDialog", "Iran"), "ir"},
        {"+353", QT_TRANSLATE_NOOP("MailDialog", "Irlandia"), "ie"},
        {"+354", QT_TRANSLATE_NOOP("MailDialog", "Islandia"), "is"},
        {"+972", QT_TRANSLATE_NOOP("MailDialog", "Izrael"), "il"},
        {"+1876", QT_TRANSLATE_NOOP("MailDialog", "Jamajka"), "jm"},
        {"+81", QT_TRANSLATE_NOOP("MailDialog", "Japonia"), "jp"},
        {"+855", QT_TRANSLATE_NOOP("MailDialog", "Kambodża"), "kh"},
        {"+1", QT_TRANSLATE_NOOP("MailDialog", "Kanada"), "ca"},
        {"+7", QT_TRANSLATE_NOOP("MailDialog", "Kazachstan"), "kz"},
        {"+254", QT_TRANSLATE_NOOP("MailDialog", "Kenia"), "ke"},
        {"+996", QT_TRANSLATE_NOOP("MailDialog", "Kirgistan"), "kg"},
        {"+57", QT_TRANSLATE_NOOP("MailDialog", "Kolumbia"), "co"},
        {"+243", QT_TRANSLATE_NOOP("MailDialog", "Kongo"), "cg"},
        {"+82", QT_TRANSLATE_NOOP("MailDialog", "Korea Płd."), "kr"},
        {"+850", QT_TRANSLATE_NOOP("MailDialog", "Koreańska R.L.D."), "kp"},
        {"+506", QT_TRANSLATE_NOOP("MailDialog", "Kostaryka"), "cr"},
        {"+53", QT_TRANSLATE_NOOP("MailDialog", "Kuba"), "cu"},
        {"+965", QT_TRANSLATE_NOOP("MailDialog", "Kuwejt"), "kw"},
        {"+961", QT_TRANSLATE_NOOP("MailDialog", "Liban"), "lb"},
        {"+231", QT_TRANSLATE_NOOP("MailDialog", "Liberia"), "lr"},
        {"+218", QT_TRANSLATE_NOOP("MailDialog", "Libia"), "ly"},
        {"+423", QT_TRANSLATE_NOOP("MailDialog", "Lichtenstein"), "li"},
        {"+370", QT_TRANSLATE_NOOP("MailDialog", "Litwa"), "lt"},
        {"+352", QT_TRANSLATE_NOOP("MailDialog", "Luksemburg"), "lu"},
        {"+371", QT_TRANSLATE_NOOP("MailDialog", "Łotwa"), "lv"},
        {"+389", QT_TRANSLATE_NOOP("MailDialog", "Macedonia"), "mk"},
        {"+356", QT_TRANSLATE_NOOP("MailDialog", "Malta"), "mt"},
        {"+212", QT_TRANSLATE_NOOP("MailDialog", "Maroko"), "ma"},
        {"+52", QT_TRANSLATE_NOOP("MailDialog", "Meksyk"), "mx"},
        {"+976", QT_TRANSLATE_NOOP("MailDialog", "Mongolia"), "mn"},
        {"+373", QT_TRANSLATE_NOOP("MailDialog", "Mołdawia"), "md"},
        {"+977", QT_TRANSLATE_NOOP("MailDialog", "Nepal"), "np"},
        {"+49", QT_TRANSLATE_NOOP("MailDialog", "Niemcy"), "de"},
        {"+234", QT_TRANSLATE_NOOP("MailDialog", "Nigeria"), "ng"},
        {"+505", QT_TRANSLATE_NOOP("MailDialog", "Nikaragua"), "ni"},
        {"+47", QT_TRANSLATE_NOOP("MailDialog", "Norwegia"), "no"},
        {"+64", QT_TRANSLATE_NOOP("MailDialog", "Nowa Zelandia"), "nz"},
        {"+92", QT_TRANSLATE_NOOP("MailDialog", "Pakistan"), "pk"},
        {"+680", QT_TRANSLATE_NOOP("MailDialog", "Palau (Belau)"), "pw"},
        {"+970", QT_TRANSLATE_NOOP("MailDialog", "Palestyna"), "ps"},
        {"+507", QT_TRANSLATE_NOOP("MailDialog", "Panama"), "pa"},
        {"+595", QT_TRANSLATE_NOOP("MailDialog", "Paragwaj"), "py"},
        {"+51", QT_TRANSLATE_NOOP("MailDialog", "Peru"), "pe"},
        {"+351", QT_TRANSLATE_NOOP("MailDialog", "Portugalia"), "pt"},
        {"+27", QT_TRANSLATE_NOOP("MailDialog", "Republika Płd. Afryki"), "za"},
        {"+7", QT_TRANSLATE_NOOP("MailDialog", "Rosja"), "ru"},
        {"+40", QT_TRANSLATE_NOOP("MailDialog", "Rumunia"), "ro"},
        {"+378", QT_TRANSLATE_NOOP("MailDialog", "San Marino"), "sm"},
        {"+221", QT_TRANSLATE_NOOP("MailDialog", "Senegal"), "sn"},
        {"+248", QT_TRANSLATE_NOOP("MailDialog", "Seszele"), "sc"},
        {"+65", QT_TRANSLATE_NOOP("MailDialog", "Singapur"), "sg"},
        {"+1907", QT_TRANSLATE_NOOP("MailDialog", "St.Zj.A.P.-Alaska"), "us"},
        {"+1340", QT_TRANSLATE_NOOP("MailDialog", "St.Zj.A.P.-Dziewicze Wyspy"), "us"},
        {"+1808", QT_TRANSLATE_NOOP("MailDialog", "St.Zj.A.P.-Hawaje"), "us"},
        {"+1", QT_TRANSLATE_NOOP("MailDialog", "Stany Zjedn. Am. Płn."), "us"},
        {"+249", QT_TRANSLATE_NOOP("MailDialog", "Sudan"), "sd"},
        {"+963", QT_TRANSLATE_NOOP("MailDialog", "Syria"), "sy"},
        {"+41", QT_TRANSLATE_NOOP("MailDialog", "Szwajcaria"), "ch"},
        {"+46", QT_TRANSLATE_NOOP("MailDialog", "Szwecja"), "se"},
        {"+421", QT_TRANSLATE_NOOP("MailDialog", "Słowacja"), "sk"},
        {"+386", QT_TRANSLATE_NOOP("MailDialog", "Słowenia"), "si"},
        {"+66", QT_TRANSLATE_NOOP("MailDialog", "Tajlandia"), "th"},
        {"+886", QT_TRANSLATE_NOOP("MailDialog", "Tajwan"), "tw"},
        {"+255", QT_TRANSLATE_NOOP("MailDialog", "Tanzania"), "tz"},
        {"+216", QT_TRANSLATE_NOOP("MailDialog", "Tunezja"), "tn"},
        {"+90", QT_TRANSLATE_NOOP("MailDialog", "Turcja"), "tr"},
        {"+380", QT_TRANSLATE_NOOP("MailDialog", "Ukraina"), "uk"},
        {"+598", QT_TRANSLATE_NOOP("MailDialog", "Urugwaj"), "uy"},
        {"+998", QT_TRANSLATE_NOOP("MailDialog", "Uzbekistan"), "uz"},
        {"+39", QT_TRANSLATE_NOOP("MailDialog", "Watykan"), "va"},
        {"+58", QT_TRANSLATE_NOOP("MailDialog", "Wenezuela"), "ve"},
        {"+44", QT_TRANSLATE_NOOP("MailDialog", "Wielka Brytania"), "en"},
        {"+84", QT_TRANSLATE_NOOP("MailDialog", "Wietnam"), "vn"},
        {"+39", QT_TRANSLATE_NOOP("MailDialog", "Włochy"), "it"},
        {"+36", QT_TRANSLATE_NOOP("MailDialog", "Węgry"), "hu"},
        {"+260", QT_TRANSLATE_NOOP("MailDialog", "Zambia"), "zm"},
        {"+263", QT_TRANSLATE_NOOP("MailDialog", "Zimbabwe"), "zw"},
        {"+971", QT_TRANSLATE_NOOP("MailDialog", "Zjedn. Emiraty Arabskie"), "ae"},
};

}  // namespace

QList<CountryDialCode> MailDialogModel::countryDialCodeRecords() {
    QList<CountryDialCode> records;
    records.reserve(int(std::size(kDialCodes)));
    for (const DialCodeRow &row : kDialCodes)
        records.append({QLatin1String(row.dialCode), tr(row.countryName), QLatin1String(row.flagCode)});
    return records;
}

bool MailDialogModel::mailValid(const QString &mail) {
    const QByteArray bytes = mail.toUtf8();
    if (bytes.isEmpty()) return false;
    const char first = bytes.at(0);
    const bool alnum = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || (first >= '0' && first <= '9');
    const int at = bytes.lastIndexOf('@'), dot = bytes.lastIndexOf('.');
    return alnum && at >= 0 && dot >= 0 && dot > at && dot != bytes.size() - 1;
}

bool MailDialogModel::phoneNumberValid(const QString &number) {
    static const QRegularExpression pattern(QStringLiteral("\\A\\+[0-9]{10,14}\\z"));
    return pattern.match(number).hasMatch();
}

MailDialogModel::PhoneParts MailDialogModel::splitStoredPhoneNumber(const QString &number) {
    if (number.size() < 9) return {number, number};
    return {number.left(number.size() - 9), number.right(9)};
}

int MailDialogModel::lastRowWithDialCode(const QList<CountryDialCode> &codes, const QString &dialCode) {
    int row = -1;
    for (int i = 0; i < codes.size(); ++i)
        if (codes.at(i).dialCode == dialCode) row = i;
    return row;
}

MailDialogModel::Next MailDialogModel::next(const QString &mailText, const QString &dialCode,
                                            const QString &phoneText) {
    if ((mode == 0 || mode == 1) && !mailValid(mailText)) return Next::BadMail;
    if (mode == 0 || mode == 2) {
        if (phoneText.isEmpty()) {
            phoneNumber.clear();
            if (!phoneOptional) return Next::BadPhone;
        } else {
            phoneNumber = dialCode + phoneText;
            if (!phoneNumberValid(phoneNumber)) {
                phoneNumber.clear();
                return Next::BadPhone;
            }
        }
    }
    return Next::Accept;
}

QList<MarketingAgreement> MailDialogModel::marketingAgreements(bool mailAgreed, bool phoneAgreed) {
    return {{"MAIL_AGREEMENT", 1, mailAgreed}, {"PHONE_AGREEMENT", 1, phoneAgreed}};
}
