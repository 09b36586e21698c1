// The renewal dialogs' rules without widgets: the renewal code, the file
// names of the application, the contact data checks and the country table.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include "src/recert/windows/maildialogmodel.h"
#include "src/recert/windows/recertcodemodels.h"
#include "testsupport/tempdir.h"

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

TEST(RecertificationCodeModel, PokShownUnlessTheCodeBeginsWithUnqual) {
    const struct {
        const char *code;
        bool pok;
    } rows[] = {{"", true},          {"UNQUA", true},     {"UNQUAL", false},      {"UNQUAL-123", false},
                {"NQUAL-123", true}, {"unqual-1", true},  {"123-UNQUAL", true},   {" UNQUAL", true}};
    for (const auto &row : rows) EXPECT_EQ(RecertificationCodeModel::pokVisibleFor(row.code), row.pok) << row.code;
}

TEST(RecertificationCodeModel, CodesTrimmedAndBlankCodeRefused) {
    RecertificationCodeModel model;
    EXPECT_FALSE(model.submit("   \t ", "POK"));
    EXPECT_TRUE(model.recertificationCode.isEmpty());
    EXPECT_TRUE(model.pokCode.isEmpty());
    ASSERT_TRUE(model.submit("  KOD-1 ", " 1234 "));
    EXPECT_EQ(model.recertificationCode, "KOD-1");
    EXPECT_EQ(model.pokCode, "1234");
    ASSERT_TRUE(model.submit("KOD-2", ""));
    EXPECT_TRUE(model.pokCode.isEmpty());
}

TEST(RecertificationContractModel, ProposedPathsAndFilters) {
    const QString sep = QDir::separator();
    EXPECT_EQ(RecertificationContractModel::proposedPath("/home/jan", false),
              "/home/jan" + sep + "wniosek-recertyfikacyjny.pdf");
    EXPECT_EQ(RecertificationContractModel::proposedPath("/home/jan", true),
              "/home/jan" + sep + "wniosek-recertyfikacyjny-podpisany.pdf");
    EXPECT_EQ(RecertificationContractModel::fileFilters(), "PDF (*.pdf);;Wszystkie pliki (*.*)");
}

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
        MailDialogModel model(0, false);
        EXPECT_EQ(model.next("jan@example.pl", row.dial, u(row.typed)), row.next) << row.typed;
        EXPECT_EQ(model.phoneNumber, u(row.number)) << row.typed;
    }
}

TEST(MailDialogModel, ModesAndOptionalTelephone) {
    {
        // The e-mail is checked first: one error per press.
        MailDialogModel model(0, false);
        EXPECT_EQ(model.next("zly", "+48", ""), MailDialogModel::Next::BadMail);
        EXPECT_EQ(model.next("jan@example.pl", "+48", ""), MailDialogModel::Next::BadPhone);
    }
    {
        MailDialogModel model(1, false);
        EXPECT_EQ(model.next("jan@example.pl", "+48", "1"), MailDialogModel::Next::Accept);
        EXPECT_TRUE(model.phoneNumber.isEmpty());
        EXPECT_EQ(model.next("", "+48", ""), MailDialogModel::Next::BadMail);
    }
    {
        MailDialogModel required(2, false), optional(2, true);
        EXPECT_EQ(required.next("", "+48", ""), MailDialogModel::Next::BadPhone);
        EXPECT_EQ(optional.next("", "+48", ""), MailDialogModel::Next::Accept);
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
    EXPECT_EQ(MailDialogModel(7, false).next("", "", ""), MailDialogModel::Next::Accept);
}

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
        const int found = MailDialogModel::lastRowWithDialCode(codes, parts.dialCode);
        if (row.country) {
            ASSERT_GE(found, 0) << row.stored;
            EXPECT_EQ(codes.at(found).countryName, u(row.country));
        } else {
            EXPECT_EQ(found, -1) << row.stored;
        }
    }
}

TEST(MailDialogModel, CountryTable) {
    const QList<CountryDialCode> codes = MailDialogModel::countryDialCodeRecords();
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
        EXPECT_TRUE(QRegularExpression("\\A\\+[0-9]{1,4}\\z").match(code.dialCode).hasMatch()) << code.dialCode.toStdString();
        EXPECT_TRUE(QRegularExpression("\\A[a-z]{2}\\z").match(code.flagCode).hasMatch()) << code.flagCode.toStdString();
    }
    EXPECT_EQ(names.size(), 144);
    for (auto it = dialCount.begin(); it != dialCount.end(); ++it)
        EXPECT_EQ(it.value(), it.key() == "+1" || it.key() == "+7" || it.key() == "+39" ? 2 : 1) << it.key().toStdString();
    const auto row = [&](const char *name) {
        for (const CountryDialCode &code : codes)
            if (code.countryName == u(name)) return code;
        ADD_FAILURE() << name;
        return CountryDialCode{};
    };
    EXPECT_EQ(row("Kongo").dialCode, "+243");
    EXPECT_EQ(row("Kongo").flagCode, "cg");
    EXPECT_EQ(row("Ukraina").flagCode, "uk");
    EXPECT_EQ(row("Wielka Brytania").flagCode, "en");
    EXPECT_EQ(row("St.Zj.A.P.-Hawaje").dialCode, "+1808");
    EXPECT_EQ(row("Niemcy").dialCode, "+49");
}

TEST(MailDialogModel, ConsentRecords) {
    const QList<MarketingAgreement> none = MailDialogModel::marketingAgreements(false, false);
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
