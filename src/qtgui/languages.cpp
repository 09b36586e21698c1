/*
 * Offers the interface languages whose catalogues the program carries and maps between codes, list
 * positions and the system locale. The lookups work on the list from shippedLanguages, which is
 * built anew at each call, so positions count offered languages and not table entries.
 */
#include "src/qtgui/languages.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QStandardItem>
#include <QStandardItemModel>

const std::vector<LanguageEntry> &languageTable()
{
    // Built once, at the first call, so the reference stays valid. Polish must stay first, as
    // languagesShippedIn accepts the first entry without a look at the folder.
    static const std::vector<LanguageEntry> table = {
        {"polski", "Polski", "pl"},
        {"english", "English", "en"},
        {"ukrainian", "Українська", "uk"},
        {"russian", "Русский", "ru"},
    };
    return table;
}

std::vector<LanguageEntry> languagesShippedIn(const QString &folder)
{
    // Never returned empty, which is what lets callers use front(). With catalogues for en and ru
    // the result is pl, en, ru.
    std::vector<LanguageEntry> shipped;
    for (const LanguageEntry &entry : languageTable()) {
        // The texts are Polish: no catalogue needed.
        if (shipped.empty() ||
            QFile::exists(folder + QStringLiteral("orvalis_%1.qm").arg(QString::fromStdString(entry.code))))
            shipped.push_back(entry);
    }
    return shipped;
}

std::vector<LanguageEntry> shippedLanguages()
{
    return languagesShippedIn(QStringLiteral(":/trans/"));
}

int languageIndexByCode(const std::string &code)
{
    // With pl, en and ru offered, "ru" gives 2 although it is fourth in the table.
    const auto shipped = shippedLanguages();
    for (std::size_t i = 0; i < shipped.size(); ++i)
        if (shipped[i].code == code)
            return static_cast<int>(i);
    return -1;
}

std::string languageCodeAt(int index)
{
    const auto shipped = shippedLanguages();
    if (index < 0 || static_cast<std::size_t>(index) >= shipped.size())
        return shipped.front().code;
    return shipped[static_cast<std::size_t>(index)].code;
}

std::string languageCodeForLocale(const std::string &localeName)
{
    const QString name = QString::fromStdString(localeName);
    const auto shipped = shippedLanguages();
    // The code may stand anywhere in the name and table order decides: "uk_UA" gives uk, while
    // "ru_PL" gives pl.
    for (const LanguageEntry &entry : shipped)
        if (name.contains(QString::fromStdString(entry.code), Qt::CaseInsensitive))
            return entry.code;
    return languageIndexByCode("en") >= 0 ? "en" : shipped.front().code;
}

std::string systemLanguageCode()
{
    return languageCodeForLocale(QLocale::system().name().toStdString());
}

std::string usableLanguageCode(const std::string &stored)
{
    return languageIndexByCode(stored) >= 0 ? stored : systemLanguageCode();
}

void buildLanguageModel(QStandardItemModel &model)
{
    // Rows follow the order of shippedLanguages, so in a model that was empty a row number fits
    // languageCodeAt.
    for (const LanguageEntry &entry : shippedLanguages()) {
        auto *item = new QStandardItem(QString::fromStdString(entry.nativeName));
        item->setIcon(QIcon(QStringLiteral(":/images/images/flags/") + QString::fromStdString(entry.code) +
                            QStringLiteral(".png")));
        item->setData(QString::fromStdString(entry.key), Qt::AccessibleTextRole);
        // The model takes ownership of the item.
        model.appendRow(item);
    }
}

void fitLanguageList(QComboBox &box)
{
    // The list opens as wide as the box; its entries may need more (the
    // flag's column beside the name) and would be elided in the middle.
    QAbstractItemView *list = box.view();
    // The column's hint covers only the entries, so the frame is added for both sides.
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth());
}
