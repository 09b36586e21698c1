#pragma once

// The interface languages of the program: key name, native display name and
// language code of each, in a fixed order ("pl" first).

#include <string>
#include <vector>

class QStandardItemModel;

struct LanguageEntry {
    std::string key;
    std::string nativeName;  // UTF-8
    std::string code;
};

const std::vector<LanguageEntry> &languageTable();

// The index of the entry whose code is `code`, -1 when none is.
int languageIndexByCode(const std::string &code);
// The code at `index`; an index outside the table gives the first ("pl").
std::string languageCodeAt(int index);
// The first code, in table order, found in `localeName` without regard to
// case; "en" when none is.
std::string languageCodeForLocale(const std::string &localeName);
// languageCodeForLocale of the system locale's name.
std::string systemLanguageCode();
// One row per language: the native name, its flag icon and, under the
// accessible-text role, the key name.
void buildLanguageModel(QStandardItemModel &model);
