#pragma once

// The steps of the card diagnostics window's certificate and logging actions
// that need no widgets: the card line's module options under
// HKEY_CURRENT_USER, the registration of a card certificate with a
// provider's key container, the name of a saved certificate file.

#include <cstdint>
#include <string>
#include <vector>

class UniversalConfMgr;

namespace CardDiagnosticActions {

// The card line's PKCS#11 option key (HKEY_CURRENT_USER).
inline constexpr const char *kModuleOptionsKey = "SOFTWARE\\QUENZEL\\KALVEX\\PKCS11";
// The folder below local application data that the module's logs go to.
inline constexpr const char *kLogFolderName = "orvalis_signer";
inline constexpr const char *kLogFilePattern = "$L-$v-$A-$d-$t.log";
inline constexpr const char *kDummyPinValue = "useDummyPin";
// The slot descriptions of remote tokens: the reader name of their containers.
inline constexpr const char *kRemoteTokenReaders[] = {"zVera", "kLoma"};

// Loads the option key into `options` (emptied first; a missing key leaves
// it empty) and tells whether EnableLogging is on: at least one byte, the
// first neither 0 nor '0'.
bool readModuleLogging(UniversalConfMgr &options);

enum class LoggingChange { Done, NoFolder, WriteFailed };

// Switches the module's logging in `options` and writes the whole tree back
// under the key. Switching on sets LogFileName to the log folder (local
// application data + "/orvalis_signer", created when missing; given back in
// `folder`) + "/$L-$v-$A-$d-$t.log"; switching off writes only
// EnableLogging "0". NoFolder changes nothing; WriteFailed gives the option
// store's text in `error`.
LoggingChange switchModuleLogging(UniversalConfMgr &options, bool enable, std::string &folder, std::string &error);

// Writes useDummyPin (a DWORD) under the option key; false when it cannot.
bool writeUseDummyPin(std::uint32_t value);

// The card line's provider with `reader` between useDummyPin 1 and 0 (0
// also after a throw, which counts as 0): 1 registered, 0 not, -1
// cancelled by the user.
int registerWithDummyPin(const std::vector<std::uint8_t> &der, const std::string &reader);

// Registers a card certificate of the reader `slotDescription`: 1
// registered, 0 not, -1 cancelled by the user. A remote token's reader tries
// only the card line's provider with that reader name, any other the Base
// Smart Card provider first (plain container names). The card line's
// provider runs with useDummyPin 1, set back to 0 after every attempt, one
// that throws included (which counts as 0).
int registerCardCertificate(const std::vector<std::uint8_t> &der, const std::string &slotDescription);

// The file a certificate is saved to: the chosen name, with ".crt" appended
// unless it ends so (case-sensitive).
std::string certificateFileName(const std::string &chosen);

}  // namespace CardDiagnosticActions
