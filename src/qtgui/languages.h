#pragma once

// The interface languages of the programs: key name, native display name and
// language code of each, in a fixed order ("pl" first). Polish is the source
// language of the texts; any other language is offered only when the
// program carries its catalogue ":/trans/orvalis_<code>.qm". The lookups
// below work on the languages offered.

#include <string>
#include <vector>

class QComboBox;
class QStandardItemModel;
class QString;

struct LanguageEntry {
    std::string key;
    std::string nativeName;  // UTF-8
    std::string code;
};

// Every language the programs know, shipped or not.
const std::vector<LanguageEntry> &languageTable();

// The entries of the table offered by a program whose catalogues lie in
// `folder` (ending in '/'): Polish, then each entry with its
// "orvalis_<code>.qm" there, in table order.
std::vector<LanguageEntry> languagesShippedIn(const QString &folder);
// languagesShippedIn(":/trans/"): the languages of the running program.
std::vector<LanguageEntry> shippedLanguages();

// The index of the offered language whose code is `code`, -1 when none is.
int languageIndexByCode(const std::string &code);
// The code at `index`; an index outside the offered languages gives the first ("pl").
std::string languageCodeAt(int index);
// The first offered code, in table order, found in `localeName` without
// regard to case; "en" when none is and English is offered, else "pl".
std::string languageCodeForLocale(const std::string &localeName);
// languageCodeForLocale of the system locale's name.
std::string systemLanguageCode();
// The language a program starts in for the stored code: the code itself
// when it is offered, else systemLanguageCode().
std::string usableLanguageCode(const std::string &stored);
// One row per offered language: the native name, its flag icon and, under
// the accessible-text role, the key name.
void buildLanguageModel(QStandardItemModel &model);
// Opens the list of `box`, a box of the languages with its model set, as
// wide as its longest entry needs, so that no name is elided.
void fitLanguageList(QComboBox &box);
