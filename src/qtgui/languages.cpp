#include "src/qtgui/languages.h"

#include <QIcon>
#include <QLocale>
#include <QStandardItem>
#include <QStandardItemModel>

const std::vector<LanguageEntry> &languageTable()
{
    static const std::vector<LanguageEntry> table = {
        {"polski", "Polski", "pl"},
        {"english", "English", "en"},
        {"ukrainian", "Українська", "uk"},
        {"russian", "Русский", "ru"},
    };
    return table;
}

int languageIndexByCode(const std::string &code)
{
    const auto &table = languageTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].code == code)
            return static_cast<int>(i);
    return -1;
}

std::string languageCodeAt(int index)
{
    const auto &table = languageTable();
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return table.front().code;
    return table[static_cast<std::size_t>(index)].code;
}

std::string languageCodeForLocale(const std::string &localeName)
{
    const QString name = QString::fromStdString(localeName);
    for (const LanguageEntry &entry : languageTable())
        if (name.contains(QString::fromStdString(entry.code), Qt::CaseInsensitive))
            return entry.code;
    return "en";
}

std::string systemLanguageCode()
{
    return languageCodeForLocale(QLocale::system().name().toStdString());
}

void buildLanguageModel(QStandardItemModel &model)
{
    for (const LanguageEntry &entry : languageTable()) {
        auto *item = new QStandardItem(QString::fromStdString(entry.nativeName));
        item->setIcon(QIcon(QStringLiteral(":/images/images/flags/") + QString::fromStdString(entry.code) +
                            QStringLiteral(".png")));
        item->setData(QString::fromStdString(entry.key), Qt::AccessibleTextRole);
        model.appendRow(item);
    }
}
