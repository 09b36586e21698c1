// The renewal dialogs' rules without widgets: the renewal code, the file
// names of the application and the certificate, the granted-parameter texts,
// the new card's PIN bounds, the contact data checks and the country table,
// the summary's dates and carriers.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include "src/qtgui/secretwipe.h"
#include "src/recert/windows/acceptparametersmodel.h"
#include "src/recert/windows/maildialogmodel.h"
#include "src/recert/windows/newcardpinmodels.h"
#include "src/recert/windows/recertparametermodels.h"
#include "src/recert/windows/recertcodemodels.h"
#include "testsupport/tempdir.h"

namespace {

// Checks the decisions behind the renewal dialogs by calling their model classes directly, mostly
// with tables of inputs and expected answers. The models hold what the widgets only display: which
// input is accepted, how texts and dates are composed, and which values are stored after an
// accepted or refused press. Stateful models are built anew where a leftover value would hide an
// error, and tests that touch the disk work in their own temporary folder. Expected texts are the
// Polish strings the user sees, so a change of wording fails here.
QString u(const char *text) { return QString::fromUtf8(text); }

// The prefix has to stand at the very start and in capitals. " UNQUAL" keeps the POK line because
// the text is compared untrimmed, whereas submit() trims.
TEST(RecertificationCodeModel, PokShownUnlessTheCodeBeginsWithUnqual) {
    const struct {
        const char *code;
        bool pok;
    } rows[] = {{"", true},          {"UNQUA", true},     {"UNQUAL", false},      {"UNQUAL-123", false},
                {"NQUAL-123", true}, {"unqual-1", true},  {"123-UNQUAL", true},   {" UNQUAL", true}};
    for (const auto &row : rows) EXPECT_EQ(RecertificationCodeModel::pokVisibleFor(row.code), row.pok) << row.code;
}

// A code of blanks and tabs is refused and stores neither value, not even the POK that came with
// it.
TEST(RecertificationCodeModel, CodesTrimmedAndBlankCodeRefused) {
    RecertificationCodeModel model;
    EXPECT_FALSE(model.submit("   \t ", "POK"));
    EXPECT_TRUE(model.recertificationCode.isEmpty());
    EXPECT_TRUE(model.pokCode.isEmpty());
    ASSERT_TRUE(model.submit("  KOD-1 ", " 1234 "));
    EXPECT_EQ(model.recertificationCode, "KOD-1");
    EXPECT_EQ(model.pokCode, "1234");
    // Each accepted press replaces both values, so an empty POK clears the "1234" of the press
    // before.
    ASSERT_TRUE(model.submit("KOD-2", ""));
    EXPECT_TRUE(model.pokCode.isEmpty());
}

// The flag only changes the file name, adding "-podpisany" for the signed copy; folder and name
// are joined with the platform's separator.
TEST(RecertificationContractModel, ProposedPathsAndFilters) {
    const QString sep = QDir::separator();
    EXPECT_EQ(RecertificationContractModel::proposedPath("/home/jan", false),
              "/home/jan" + sep + "wniosek-recertyfikacyjny.pdf");
    EXPECT_EQ(RecertificationContractModel::proposedPath("/home/jan", true),
              "/home/jan" + sep + "wniosek-recertyfikacyjny-podpisany.pdf");
    EXPECT_EQ(RecertificationContractModel::fileFilters(), "PDF (*.pdf);;Wszystkie pliki (*.*)");
}

// The typed path is not trimmed: one space before or after an existing file makes it NotFound. A
// folder is NotFound as well, although it exists, and an empty path has an answer of its own.
TEST(ForeignCaPath, UsedAsTyped) {
    orvalis::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    const QString signedFile = folder + "/podpisany.pdf";
    QFile file(signedFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(checkSignedApplicationPath(""), ForeignCaPathCheck::Empty);
    EXPECT_EQ(checkSignedApplicationPath(signedFile), ForeignCaPathCheck::Found);
    EXPECT_EQ(checkSignedApplicationPath(" " + signedFile), ForeignCaPathCheck::NotFound);
    EXPECT_EQ(checkSignedApplicationPath(signedFile + " "), ForeignCaPathCheck::NotFound);
    EXPECT_EQ(checkSignedApplicationPath(folder), ForeignCaPathCheck::NotFound);
}

TEST(MailDialogModel, MailAddresses) {
    const struct {
        const char *mail;
        bool valid;
    } rows[] = {
        {"jan.kowalski@example.pl", true}, {"jan@example.pl ", true},  {" jan@example.pl", false},
        {"", false},                       {"jan.example.pl", false},  {"jan@examplepl", false},
        {"@example.pl", false},            {"jan@example.", false},    {"jan.kowalski@examplepl", false},
        {"jan@.p", true},                  {"a@b@example.pl", true},   {"12@34.56", true},
        {"żaneta@example.pl", false},    {"_jan@example.pl", false}, {"jan@exa.mple@pl", false},
    };
    for (const auto &row : rows) EXPECT_EQ(MailDialogModel::mailValid(u(row.mail)), row.valid) << row.mail;
}

// The length limit applies to dial code and typed digits together, from 10 to 14 digits. "+48"
// with 8 digits gives 10 and passes, with 7 gives 9 and fails; "+1" needs 9 typed digits for the
// same 10. At the upper end "+48" with 12 digits gives 14 and passes, with 13 gives 15 and fails.
// Spaces, a repeated prefix and non-ASCII digits are refused.
TEST(MailDialogModel, TelephoneComposedFromDialCode) {
    const struct {
        const char *dial, *typed;
        MailDialogModel::Next next;
        const char *number;
    } rows[] = {
        {"+48", "501234567", MailDialogModel::Next::Accept, "+48501234567"},
        {"+48", "50123456", MailDialogModel::Next::Accept, "+4850123456"},
        {"+48", "5012345", MailDialogModel::Next::BadPhone, ""},
        {"+48", "501 234 567", MailDialogModel::Next::BadPhone, ""},
        {"+48", "+48501234567", MailDialogModel::Next::BadPhone, ""},
        {"+1", "501234567", MailDialogModel::Next::Accept, "+1501234567"},
        {"+1", "50123456", MailDialogModel::Next::BadPhone, ""},
        {"+48", "501234567890", MailDialogModel::Next::Accept, "+48501234567890"},
        {"+48", "5012345678901", MailDialogModel::Next::BadPhone, ""},
        {"+48", "٥٠١٢٣٤٥٦٧", MailDialogModel::Next::BadPhone, ""},
    };
    for (const auto &row : rows) {
        // A fresh model for each row starts with no number, so the empty expectation shows that a
        // refused press stores nothing.
        MailDialogModel model(0, false);
        EXPECT_EQ(model.next("jan@example.pl", row.dial, u(row.typed)), row.next) << row.typed;
        EXPECT_EQ(model.phoneNumber, u(row.number)) << row.typed;
    }
}

// The first argument selects what is asked for: 0 both, 1 the e-mail only, 2 the telephone only.
// The second makes an empty telephone acceptable.
TEST(MailDialogModel, ModesAndOptionalTelephone) {
    {
        // The e-mail is checked first: one error per press.
        MailDialogModel model(0, false);
        EXPECT_EQ(model.next("zly", "+48", ""), MailDialogModel::Next::BadMail);
        EXPECT_EQ(model.next("jan@example.pl", "+48", ""), MailDialogModel::Next::BadPhone);
    }
    {
        MailDialogModel model(1, false);
        // In this mode the telephone is not looked at: "1" would be too short, yet the press is
        // accepted and no number is stored.
        EXPECT_EQ(model.next("jan@example.pl", "+48", "1"), MailDialogModel::Next::Accept);
        EXPECT_TRUE(model.phoneNumber.isEmpty());
        EXPECT_EQ(model.next("", "+48", ""), MailDialogModel::Next::BadMail);
    }
    {
        MailDialogModel required(2, false), optional(2, true);
        EXPECT_EQ(required.next("", "+48", ""), MailDialogModel::Next::BadPhone);
        EXPECT_EQ(optional.next("", "+48", ""), MailDialogModel::Next::Accept);
        // Optional covers only an empty field; a number that was started must still be a valid
        // one.
        EXPECT_EQ(optional.next("", "+48", "12"), MailDialogModel::Next::BadPhone);
    }
    {
        // A prefilled number the user deleted comes back as absent, not as
        // the nine digits the prefill left.
        MailDialogModel model(0, true);
        model.phoneNumber = "501234567";
        EXPECT_EQ(model.next("jan@example.pl", "+48", ""), MailDialogModel::Next::Accept);
        EXPECT_TRUE(model.phoneNumber.isEmpty());
    }
    // A mode outside 0 to 2 checks nothing, so even empty fields are accepted.
    EXPECT_EQ(MailDialogModel(7, false).next("", "", ""), MailDialogModel::Next::Accept);
}

// The last nine characters become the local number and whatever precedes them the dial code.
// "+48501234567" has 12 characters, so 3 are left for "+48"; "+79161234567" also leaves 3, which
// gives "+79" and finds no country. A text shorter than nine characters, such as "1234", comes
// back whole in both parts.
TEST(MailDialogModel, StoredNumberSplitAndDialCodeRow) {
    const QList<CountryDialCode> codes = MailDialogModel::countryDialCodeRecords();
    const struct {
        const char *stored, *dial, *local, *country;
    } rows[] = {
        {"+48501234567", "+48", "501234567", "Polska"},
        {"+79161234567", "+79", "161234567", nullptr},  // no row "+79"
        {"+7916123456", "+7", "916123456", "Rosja"},
        {"+15551234567", "+15", "551234567", nullptr},
        {"+1555123456", "+1", "555123456", "Stany Zjedn. Am. Płn."},
        {"+39061234567", "+39", "061234567", "Włochy"},
        {"501234567", "", "501234567", nullptr},
        {"1234", "1234", "1234", nullptr},
        {"", "", "", nullptr},
    };
    for (const auto &row : rows) {
        const auto parts = MailDialogModel::splitStoredPhoneNumber(row.stored);
        EXPECT_EQ(parts.dialCode, row.dial) << row.stored;
        EXPECT_EQ(parts.local, row.local) << row.stored;
        // Where a dial code stands in two rows, the later row wins, which is how "+7" leads to
        // "Rosja" and "+39" to "Włochy". No match gives -1.
        const int found = MailDialogModel::lastRowWithDialCode(codes, parts.dialCode);
        if (row.country) {
            // Stops the test before at() is called with -1.
            ASSERT_GE(found, 0) << row.stored;
            EXPECT_EQ(codes.at(found).countryName, u(row.country));
        } else {
            EXPECT_EQ(found, -1) << row.stored;
        }
    }
}

TEST(MailDialogModel, CountryTable) {
    const QList<CountryDialCode> codes = MailDialogModel::countryDialCodeRecords();
    // An assertion that ends the test, because first() and last() need a list that is not empty.
    ASSERT_EQ(codes.size(), 144);
    EXPECT_EQ(codes.first().countryName, "Polska");
    EXPECT_EQ(codes.first().dialCode, "+48");
    EXPECT_EQ(codes.first().flagCode, "pl");
    EXPECT_EQ(codes.last().countryName, "Zjedn. Emiraty Arabskie");
    // Names unique; only +1, +7 and +39 stand in two rows.
    QSet<QString> names;
    QMap<QString, int> dialCount;
    for (const CountryDialCode &code : codes) {
        names.insert(code.countryName);
        ++dialCount[code.dialCode];
        // The anchors match the whole string: a plus sign and one to four digits. "+1808" uses all
        // four.
        EXPECT_TRUE(QRegularExpression("\\A\\+[0-9]{1,4}\\z").match(code.dialCode).hasMatch()) << code.dialCode.toStdString();
        EXPECT_TRUE(QRegularExpression("\\A[a-z]{2}\\z").match(code.flagCode).hasMatch()) << code.flagCode.toStdString();
    }
    EXPECT_EQ(names.size(), 144);
    for (auto it = dialCount.begin(); it != dialCount.end(); ++it)
        EXPECT_EQ(it.value(), it.key() == "+1" || it.key() == "+7" || it.key() == "+39" ? 2 : 1) << it.key().toStdString();
    // Looks a country up by its Polish name. A missing name is reported as a failure and yields an
    // empty record, so the checks after it can still run.
    const auto row = [&](const char *name) {
        for (const CountryDialCode &code : codes)
            if (code.countryName == u(name)) return code;
        ADD_FAILURE() << name;
        return CountryDialCode{};
    };
    EXPECT_EQ(row("Kongo").dialCode, "+243");
    EXPECT_EQ(row("Kongo").flagCode, "cg");
    // Flag codes are the table's own two-letter keys and need not equal ISO country codes, so a
    // flag has to be looked up by the key given here.
    EXPECT_EQ(row("Ukraina").flagCode, "uk");
    EXPECT_EQ(row("Wielka Brytania").flagCode, "en");
    EXPECT_EQ(row("St.Zj.A.P.-Hawaje").dialCode, "+1808");
    EXPECT_EQ(row("Niemcy").dialCode, "+49");
}

// The list holds both records even when nothing was agreed to, the e-mail first and the telephone
// second, matching the order of the two arguments.
TEST(MailDialogModel, ConsentRecords) {
    const QList<MarketingAgreement> none = MailDialogModel::marketingAgreements(false, false);
    // The size is asserted because the records are then read by index.
    ASSERT_EQ(none.size(), 2);
    EXPECT_EQ(none[0].agreementType, "MAIL_AGREEMENT");
    EXPECT_EQ(none[1].agreementType, "PHONE_AGREEMENT");
    for (const MarketingAgreement &agreement : none) {
        EXPECT_EQ(agreement.agreementVersion, 1);
        EXPECT_FALSE(agreement.agreed);
    }
    const QList<MarketingAgreement> phoneOnly = MailDialogModel::marketingAgreements(false, true);
    EXPECT_FALSE(phoneOnly[0].agreed);
    EXPECT_TRUE(phoneOnly[1].agreed);
}

}  // namespace

namespace {

// Only 1 takes the singular. Numbers ending in 2, 3 or 4 take "miesiące", but 12 and 14 take
// "miesięcy", so 14 and 24 differ; 21 takes "miesięcy" despite its final 1. The 90 days do not
// appear while the flag is false.
TEST(RecertificationParametersModel, ValidityTexts) {
    const struct {
        int months;
        const char *text;
    } rows[] = {{1, "1 miesiąc"},    {2, "2 miesiące"},   {3, "3 miesiące"},   {4, "4 miesiące"},
                {5, "5 miesięcy"},   {12, "12 miesięcy"}, {14, "14 miesięcy"}, {21, "21 miesięcy"},
                {22, "22 miesiące"}, {24, "24 miesiące"}, {25, "25 miesięcy"}, {0, "0 miesięcy"},
                {112, "112 miesiące"}};
    for (const auto &row : rows)
        EXPECT_EQ(RecertificationParametersModel::validityText(row.months, false, 90), u(row.text)) << row.months;
    // With the flag set, the remaining validity and its limit in days are added after the same
    // month text, partly on a second line.
    EXPECT_EQ(RecertificationParametersModel::validityText(12, true, 90),
              u("12 miesięcy + pozostający okres ważności\nbieżącego certyfikatu (max 90 dni)"));
}

// Carriers are numbered 0 to 2 here, and another number gives an empty text. The summary's
// deviceTexts() counts differently, with the new card as 2 and the cloud as 3, so a value cannot
// be passed from one to the other unchanged.
TEST(RecertificationParametersModel, CarrierAndDocumentNumber) {
    EXPECT_EQ(RecertificationParametersModel::keyHolderText(0), u("dotychczasowy nośnik"));
    EXPECT_EQ(RecertificationParametersModel::keyHolderText(1), "nowa karta");
    EXPECT_EQ(RecertificationParametersModel::keyHolderText(2), "chmura (zVera)");
    EXPECT_TRUE(RecertificationParametersModel::keyHolderText(3).isEmpty());
    EXPECT_EQ(RecertificationParametersModel::documentNumberText(true, true), "Ukryj numer PESEL");
    EXPECT_EQ(RecertificationParametersModel::documentNumberText(false, true), u("Przywróć numer PESEL"));
    // With the second argument false there is no text at all, whatever could be hidden or
    // restored.
    EXPECT_TRUE(RecertificationParametersModel::documentNumberText(false, false).isEmpty());
}

// ".crt" is added unless the name already ends with it in lower case, so "nowy.CRT" becomes
// "nowy.CRT.crt".
TEST(RecertificationSaveCertificateModel, TargetNamesAndWrites) {
    orvalis::test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    EXPECT_EQ(RecertificationSaveCertificateModel::targetPath(folder + "/nowy"), folder + "/nowy.crt");
    EXPECT_EQ(RecertificationSaveCertificateModel::targetPath(folder + "/nowy.crt"), folder + "/nowy.crt");
    EXPECT_EQ(RecertificationSaveCertificateModel::targetPath(folder + "/nowy.CRT"), folder + "/nowy.CRT.crt");

    // The length is given because the last byte is zero: without it QByteArray would stop there
    // and hold four bytes instead of five.
    const QByteArray der("\x30\x03\x02\x01\x00", 5);
    // The result carries both the failure flag and the finished message, so the dialog needs no
    // rule of its own for the wording.
    const auto saved = RecertificationSaveCertificateModel::save(folder + "/nowy.crt", der);
    EXPECT_FALSE(saved.failed);
    EXPECT_EQ(saved.text, u("Certyfikat został poprawnie zapisany do pliku:\n") + folder + "/nowy.crt");
    QFile back(folder + "/nowy.crt");
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), der);

    // A target that cannot be opened (its folder is missing): the opening
    // error, and the missing write permission on a line of its own.
    const QString missing = folder + "/brak/nowy.crt";
    const auto unopened = RecertificationSaveCertificateModel::save(missing, der);
    EXPECT_TRUE(unopened.failed);
    EXPECT_EQ(unopened.text, u("Wystapił błąd podczas otwierania pliku:\n") + missing + "\nBrak praw do zapisu");
}

// A PIN setting replaces the token's minimum when it is positive and not above the token's
// maximum: with a token of 4 to 8, 6 gives 6, while 10, 0 and -1 leave 4. It may also go below the
// token's minimum, as 4 does for a token starting at 6. The PUK minimum is 8 unless a setting such
// as 10 or 64 raises it; 100 exceeds the fixed maximum of 64 and is ignored.
TEST(NewCardPinLimits, BoundsFromTokenAndSettings) {
    const struct {
        int tokenMin, tokenMax, settingPin, settingPuk;
        int pinMin, pinMax, pukMin;
    } rows[] = {
        {4, 8, 0, 0, 4, 8, 8},   {4, 8, 6, 0, 6, 8, 8},      {4, 8, 10, 0, 4, 8, 8}, {4, 8, 8, 0, 8, 8, 8},
        {6, 8, 4, 0, 4, 8, 8},   {4, 8, -1, 100, 4, 8, 8},   {4, 8, 0, 10, 4, 8, 10}, {4, 8, 0, 64, 4, 8, 64},
    };
    for (const auto &row : rows) {
        const NewCardPinLimits limits =
            NewCardPinLimits::from(row.tokenMin, row.tokenMax, row.settingPin, row.settingPuk);
        EXPECT_EQ(limits.pinMinLength, row.pinMin) << row.settingPin;
        EXPECT_EQ(limits.pinMaxLength, row.pinMax);
        EXPECT_EQ(limits.pukMinLength, row.pukMin) << row.settingPuk;
        EXPECT_EQ(limits.pukMaxLength, 64);
    }
}

TEST(NewCardPinLimits, PairChecks) {
    // These values give a PIN of 6 to 8 characters and a PUK of 10 to 64, so no length satisfies
    // both. Ten digits are a valid PUK and too long a PIN; six are a valid PIN and too short a
    // PUK.
    const NewCardPinLimits limits = NewCardPinLimits::from(4, 8, 6, 10);
    const struct {
        const char *a, *b;
        bool pin, puk;
    } rows[] = {
        {"123456", "123456", true, false},     {"12345", "12345", false, false},
        {"123456", "123457", false, false},    {"123456789", "123456789", false, false},
        {"abcDEF", "abcdef", false, false},    {"ab cd!", "ab cd!", true, false},
        {"1234567890", "1234567890", false, true}, {"", "", false, false},
    };
    // Both entries must be identical, with case respected, and spaces count as characters: "ab
    // cd!" has six and passes as a PIN.
    for (const auto &row : rows) {
        EXPECT_EQ(limits.pinPairValid(row.a, row.b), row.pin) << row.a << "/" << row.b;
        EXPECT_EQ(limits.pukPairValid(row.a, row.b), row.puk) << row.a << "/" << row.b;
    }
}

// An empty card PIN blocks the whole step. Without the advanced option a card PIN alone is enough;
// with it an empty signature PIN prevents acceptance, but the card PIN is stored all the same.
TEST(CardActivatedStep, WhatNextTakes) {
    const struct {
        bool cardEmpty, advanced, signEmpty;
        bool card, sign, accept;
    } rows[] = {
        {true, false, false, false, false, false}, {false, false, true, true, false, true},
        {false, true, true, true, false, false},   {false, true, false, true, true, true},
        {true, true, false, false, false, false},
    };
    for (const auto &row : rows) {
        const CardActivatedStep step = cardActivatedNext(row.cardEmpty, row.advanced, row.signEmpty);
        EXPECT_EQ(step.storeCardPin, row.card);
        EXPECT_EQ(step.storeSignPin, row.sign);
        EXPECT_EQ(step.accept, row.accept);
    }
}

// QString copies share one buffer until one of them is changed, and wipeSecret clears that buffer
// in place. A plain copy is therefore lost together with its source, while separateSecretCopy
// gives the copy a buffer of its own that survives.
TEST(SeparateSecretCopy, WipingOneLeavesTheOther) {
    QString typed = QString::fromLatin1("123456");
    QString copy = separateSecretCopy(typed);
    wipeSecret(typed);
    EXPECT_EQ(copy, "123456");
    EXPECT_FALSE(isUsableSecret(typed));
    QString shared = copy;  // an implicit copy shares the buffer
    wipeSecret(copy);
    EXPECT_FALSE(isUsableSecret(shared));
}

// The certificate's own dates are used only when both texts are present; otherwise the period is
// computed from today or, with `beginning` 1, from the day after which the old certificate ends as
// passed in.
TEST(AcceptParametersModel, DatesAndNewPeriod) {
    using M = AcceptRecertificationParametersModel;
    EXPECT_EQ(M::formatDate(2027, 3, 5), "05-03-2027");
    EXPECT_EQ(M::formatDate(2030, 12, 31), "31-12-2030");
    // The last day of January shows how months are added: one month later is 28-02-2026, as
    // February has no 31st.
    const QDate today(2026, 1, 31);
    const struct {
        const char *what;
        const char *start, *end;
        int oldEndDays, maxDays, months;
        bool plus;
        int beginning;
        const char *text;
    } rows[] = {
        {"given texts", "01-02-2026", "whatever", 40, 90, 24, true, 0, "od 01-02-2026 do whatever"},
        {"one text empty", "01-02-2026", "", 0, 90, 1, false, 0, "od 31-01-2026 do 28-02-2026"},
        {"24 months", "", "", 40, 90, 24, false, 0, "od 31-01-2026 do 31-01-2028"},
        {"plus 40 days", "", "", 40, 90, 24, true, 0, "od 31-01-2026 do 11-03-2028"},
        {"plus at most 90", "", "", 120, 90, 24, true, 0, "od 31-01-2026 do 30-04-2028"},
        {"an end passed", "", "", -10, 90, 12, true, 0, "od 31-01-2026 do 21-01-2027"},
        {"from the old end", "", "", 40, 90, 12, false, 1, "od 12-03-2026 do 12-03-2027"},
        {"from the old end plus", "", "", 40, 90, 12, true, 1, "od 12-03-2026 do 21-04-2027"},
    };
    // The old end is given as days from today. With 24 months the base end is 31-01-2028; 40
    // remaining days move it to 11-03-2028, and 120 are cut to 90, giving 30-04-2028. There is no
    // lower cut: an end 10 days ago shortens 31-01-2027 to 21-01-2027. Starting at the old end,
    // 12-03-2026, the 40 days are added to the new end as well.
    for (const auto &row : rows)
        EXPECT_EQ(M::newPeriodText(row.start, row.end, today, today.addDays(row.oldEndDays), row.maxDays, row.months,
                                   row.plus, row.beginning),
                  u(row.text))
            << row.what;
}

// The old carrier depends only on the remote flag and the new one only on the choice, where 0 and
// 1 share a text. The trailing space in "na dotychczasowym nośniku " is part of the expected
// value.
TEST(AcceptParametersModel, CarriersAndNewSubject) {
    using M = AcceptRecertificationParametersModel;
    const struct {
        int choice;
        bool remote;
        const char *newDevice, *oldDevice;
    } rows[] = {{0, false, "na dotychczasowym nośniku ", "na karcie"},
                {1, true, "na dotychczasowym nośniku ", "w chmurze (zVera)"},
                {2, false, "na nowej karcie", "na karcie"},
                {2, true, "na nowej karcie", "w chmurze (zVera)"},
                {3, false, "w chmurze (zVera)", "na karcie"}};
    for (const auto &row : rows) {
        QString newDevice, oldDevice;
        ASSERT_TRUE(M::deviceTexts(row.choice, row.remote, newDevice, oldDevice));
        EXPECT_EQ(newDevice, u(row.newDevice));
        EXPECT_EQ(oldDevice, u(row.oldDevice));
    }
    // Filled beforehand so that the unknown choice 4 can be seen to return false without
    // overwriting the output.
    QString newDevice = "x", oldDevice = "y";
    EXPECT_FALSE(M::deviceTexts(4, false, newDevice, oldDevice));
    EXPECT_EQ(newDevice, "x");
    // Number 5 occurs twice and the first entry wins. An entry with an empty value and a number
    // that is absent, 1 and 17, both give an empty string, so a caller cannot tell them apart.
    const std::vector<NewDnEntry> dn{{5, "Jan Kowalski"}, {1, ""}, {5, "Inny"}, {10, "Jan"}};
    EXPECT_EQ(M::newDnValue(dn, 5), "Jan Kowalski");
    EXPECT_TRUE(M::newDnValue(dn, 1).isEmpty());
    EXPECT_TRUE(M::newDnValue(dn, 17).isEmpty());
    EXPECT_EQ(M::newDnValue(dn, 10), "Jan");
}

}  // namespace
