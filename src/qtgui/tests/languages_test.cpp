#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include "src/qtgui/languages.h"
#include "testsupport/qt/qttestapp.h"

namespace {

TEST(Languages, TableOrderAndLookups)
{
    const auto &table = languageTable();
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[2].nativeName, "Українська");
    EXPECT_EQ(table[3].nativeName, "Русский");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(languageIndexByCode(languageCodeAt(i)), i);
    EXPECT_EQ(languageCodeAt(1), "en");
    EXPECT_EQ(languageCodeAt(-1), "pl");
    EXPECT_EQ(languageCodeAt(4), "pl");
    EXPECT_EQ(languageIndexByCode("PL"), -1);
    EXPECT_EQ(languageIndexByCode(""), -1);
}

TEST(Languages, OnlyPolishAndTheLanguagesWithACatalogueAreShipped)
{
    const auto codes = [](const std::vector<LanguageEntry> &entries) {
        std::vector<std::string> list;
        for (const LanguageEntry &entry : entries)
            list.push_back(entry.code);
        return list;
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.path() + QLatin1Char('/');
    EXPECT_EQ(codes(languagesShippedIn(path)), std::vector<std::string>{"pl"});
    // A Polish catalogue adds nothing; a Qt catalogue is not the program's.
    for (const char *name : {"orvalis_ru.qm", "orvalis_pl.qm", "qt_en.qm"}) {
        QFile file(path + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(codes(languagesShippedIn(path)), (std::vector<std::string>{"pl", "ru"}));
    // The program carries its three catalogues.
    EXPECT_EQ(codes(shippedLanguages()), (std::vector<std::string>{"pl", "en", "uk", "ru"}));
}

TEST(Languages, AStoredLanguageIsUsedWhenShippedElseTheSystemOne)
{
    for (const char *code : {"pl", "en", "uk", "ru"})
        EXPECT_EQ(usableLanguageCode(code), code);
    for (const char *code : {"", "de", "PL", "pl_PL"})
        EXPECT_EQ(usableLanguageCode(code), systemLanguageCode()) << code;
}

TEST(Languages, LocaleNamesChooseTheirLanguageElseEnglish)
{
    const std::pair<const char *, const char *> cases[] = {
        {"uk_UA", "uk"}, {"ru_RU", "ru"}, {"pl_PL", "pl"}, {"PL", "pl"},
        {"de_DE", "en"}, {"en_GB", "en"}, {"", "en"},
    };
    for (const auto &[locale, code] : cases)
        EXPECT_EQ(languageCodeForLocale(locale), code) << locale;
}

TEST(Languages, ModelRowsCarryNameFlagAndKey)
{
    EnsureTestApplication();
    QStandardItemModel model;
    buildLanguageModel(model);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.item(0)->text(), QStringLiteral("Polski"));
    EXPECT_EQ(model.item(2)->text(), QString::fromUtf8("Українська"));
    EXPECT_EQ(model.item(3)->data(11).toString(), QStringLiteral("russian"));
    EXPECT_FALSE(model.item(1)->icon().isNull());
}

}  // namespace
