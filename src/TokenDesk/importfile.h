#pragma once

// Importing keys and certificates from a file onto a token: the model of
// the import dialog (template 136, "Import z pliku kluczy i
// certyfikatów..."), the key file reader's result texts, the import
// settings of the registry and the writing of a file's objects through the
// device.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "src/TokenDesk/keyfiles.h"
#include "src/TokenDesk/textconv.h"

namespace tokendesk {
class P11Device;
}

// Controls of template 136.
enum ImportFileControl {
    kImportPathEdit = 1089,
    kImportBrowse = 1088,
    kImportNameEdit = 1065,
    kImportPasswordEdit = 1066,
    kImportSavePublicKeys = 1103,
    kImportFriendlyNames = 1106,
    kImportConfirmEach = 1102,
    kImportAdvanced = 1153,
    kImportIcon = 1100,
    kImportDetails = 1140,
};

// The reader's text for a result of ParseKeyCertFile (UTF-8; "Nieokreślony
// błąd" for a code outside 0..-9).
const char *KeyFileResultText(int code);

// The import command's own message for a failed read of the chosen file.
CString ImportReadFailureText(int code, const CString &path);

class ImportFileModel {
public:
    ImportFileModel() = default;
    ~ImportFileModel();
    ImportFileModel(const ImportFileModel &) = delete;
    ImportFileModel &operator=(const ImportFileModel &) = delete;

    // The open-file dialog's filter ("|"-separated, twelve entries).
    static const char *BrowseFilter();
    // A file chosen with the browse button: the path taken, an empty
    // default name becomes the file's name without its extension.
    void OnFileChosen(const CString &path);
    // OK: 0 when the file reads with the password; else the control that
    // gets the focus, with the warning for it in `message`.
    int OnOK(CString &message) const;
    // The tool tip of a control; a null text for a control without one.
    CString ToolTipText(int control) const;
    // Overwrites and empties the password.
    void WipePassword();

    CString filePath = EmptyCString();
    CString defaultName = EmptyCString();
    CString password = EmptyCString();
    int savePublicKeys = 0;
    int useFriendlyNames = 1;
    int confirmEachObject = 0;
    int advancedOptions = 0;
};

// The DWORDs importPkcs12Confirmation, useFriendlyNames and savePublicKeys
// of the card manager's HKCU key.
struct ImportSettings {
    std::uint32_t confirmation = 2;  // 0 off, 1 confirm each object, 2 with the advanced options
    std::uint32_t useFriendlyNames = 1;
    std::uint32_t savePublicKeys = 0;

    // Absent values keep their defaults; savePublicKeys is also taken from
    // a REG_BINARY (its first four bytes, little-endian).
    static ImportSettings Read();
    bool Write() const;
    void ApplyTo(ImportFileModel &model) const;
    static ImportSettings From(const ImportFileModel &model);
};

// What a key file holds, read once for the import.
struct KeyFileContents {
    ASNsequenceList<PrivateKeyInfo> keys;
    ASNsequenceList<SignedCertificate> certificates;
    KeyFileExtras extras;

    // ParseKeyCertFile of the path and password (UTF-8).
    int Read(const CString &path, const CString &password);
};

// One object about to be written, for the confirmation.
struct ImportItem {
    enum Kind { kPrivateKey, kPublicKey, kCertificate } kind = kPrivateKey;
    CString label;
    // The key's or certificate's text description.
    CString description;
};

// The confirmation of one object: IDYES writes it, IDNO skips it, IDCANCEL
// stops the import.
using ImportConfirm = std::function<int(const ImportItem &)>;

struct ImportOptions {
    CString defaultName = EmptyCString();
    bool useFriendlyNames = true;
    bool savePublicKeys = false;
    // The private keys stay in the file (a card that cannot take them).
    bool skipPrivateKeys = false;
    // Called before each object when set.
    ImportConfirm confirm;
};

struct ImportOutcome {
    int written = 0;
    int skipped = 0;
    bool cancelled = false;
    // The first failure: the device's code (0 none), the module's return
    // value, the object's label and whether it was a private key.
    std::int32_t error = 0;
    unsigned long failedRv = 0;
    CString failedLabel;
    bool failedPrivateKey = false;
    // A key of a type that cannot be imported (0 none).
    int unsupportedKeys = 0;
};

// Writes the file's private keys (with their public keys when asked), its
// public keys and its certificates onto the token of the slot. Keys and
// certificates carry CKA_ID = SHA-1 of the public key octets, so that a
// certificate and its key belong together; a key takes the subject of its
// certificate. The label is the friendly name of the file (when asked and
// stored), else the default name. Stops at the first failed write.
ImportOutcome ImportKeyFileObjects(tokendesk::P11Device &device, int slot, KeyFileContents &contents,
                                   const ImportOptions &options);

// The confirmation question of an object ("Zapisać na karcie ...?" with its
// description).
CString ImportConfirmationText(const ImportItem &item);

// The message of a failed write: the object's label and the device's error
// text; a private key that a card refused (its general, unsupported-function
// or inconsistent-template answer) also says that the card takes no keys
// made outside it.
CString ImportWriteFailureText(const ImportOutcome &outcome, const CString &errorText, bool cardToken);
