#pragma once

// The remote seal account page without widgets: the account as it is stored
// and tested (surrounding white space removed, one trailing backslash off the
// address), what a save does, and the message of a test result. Texts are
// UTF-16 as the line edits hold them.

#include <string>
#include <string_view>

namespace SettingsOrvSealModel {

struct Account {
    std::u16string address;
    std::u16string sealId;
    std::u16string user;
};

// `text` without white space at either end (the characters QChar::isSpace
// takes in the Basic Multilingual Plane).
std::u16string trimmed(std::u16string_view text);

// The three texts trimmed; the address then loses one trailing backslash.
Account cleaned(const Account &typed);

// All three texts of a cleaned account are present: a test may be sent.
bool complete(const Account &cleaned);

enum class SaveStep { Nothing, Store, Delete };
// An edited page stores a cleaned account with an address and deletes one
// without; an untouched page does nothing.
SaveStep saveStep(bool changed, const Account &cleaned);

// The Polish message of a connection test's result, and whether it is the
// success (information) rather than a failure (critical).
const char *resultMessage(int code);
inline bool isSuccess(int code) { return code == 0; }

} // namespace SettingsOrvSealModel
