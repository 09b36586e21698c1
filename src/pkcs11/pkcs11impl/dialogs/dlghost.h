#pragma once

// Host code shared by the libraries that keep their dialogs in a companion
// library loaded on first use (the PKCS#11 module, the CryptoAPI provider):
// whether a display is there, where the companion lies and its loading.
// Qt-free.

#include <string>

// A display to show widgets on (one that the platform Qt picks can start
// on), or a Qt Widgets host that already runs.
bool DialogDisplayAvailable();

// The folder of the file that holds `address` (a function of the caller's
// library); empty when unknown.
std::string DialogModuleFolder(const void *address);

// The companion at `path` loaded (kept loaded) and its entry `entryName`
// called; null with `error` set when the file or the entry is missing.
// `library` keeps the handle between calls.
const void *DialogCompanionTable(void *&library, const std::string &path, const char *entryName,
                                 std::string &error);
