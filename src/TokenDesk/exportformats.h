#pragma once

// The file types of the key and certificate export and the notification
// hooks of the export file dialogs: the option boxes per file type, the
// password that protects an exported private key, and the attributes box of
// the public-key and data-object exports. The hooks see the dialog through
// ExportDialogHost, which the file dialog with options implements.

#include <cstdint>
#include <string>
#include <vector>

#include "src/TokenDesk/pintext.h"
#include "src/TokenDesk/textconv.h"

// Notifications of the file dialog.
enum FileDialogNotification : int {
    kCdnInitDone = -601,
    kCdnFileOk = -606,
    kCdnTypeChange = -607,
};

// Format codes; bit 0x80000000 marks the text (PEM) form.
enum ExportFormat : std::uint32_t {
    kExportTextForm = 0x80000000u,
    kExportPkcs8 = 0x1,
    kExportPkcs12 = 0x4,
    kExportPublicKey = 0x8,
    kExportRawPrivateKey = 0x10,
    kExportCertificate = 0x20,
    kExportPkcs7 = 0x100,
    kExportNetscape = 0x200,
    kExportSsh1 = 0x4000,
    kExportPutty = 0x10000,
    kExportPrivateKeyBlob = 0x40000,
    kExportPvk = 0x80000,
    kExportSsh2 = 0x80008000u,
};

// What is exported.
enum ExportKind : int { kExportKindCertificate = 1, kExportKindPublicKey = 2, kExportKindPrivateKey = 3 };

// The dialog as the hooks use it. Box indexes are those the dialog gave
// when the boxes were added (0 the built-in box).
class ExportDialogHost {
public:
    virtual ~ExportDialogHost() = default;
    // The chosen file type, counted from 1.
    virtual int GetFilterIndex() = 0;
    // The stored check state of a box (0 or 1).
    virtual int GetOptionState(int index) = 0;
    // State -1 keeps the stored one.
    virtual void SetOption(int index, int state, bool enabled) = 0;
    virtual void ShowOption(int index, bool show) = 0;
    // The new-password dialog (asks twice); IDOK with the password, or IDCANCEL.
    virtual int AskNewPassword(CString &password, const CString &prompt, const CString &caption,
                               int minimumLength) = 0;
    // A message box owned by the file dialog's window.
    virtual int Ask(const CString &text, const CString &caption, unsigned style) = 0;
    // The dialog-procedure result of the file dialog's window.
    virtual void SetDialogResult(int result) = 0;
};

class ExportFormatList {
public:
    static constexpr int kCapacity = 40;

    struct Entry {
        std::uint32_t format = 0;
        std::string text;  // description NUL pattern NUL (UTF-8)
        bool enabled = false;
    };

    ExportFormatList();
    ~ExportFormatList();
    ExportFormatList(const ExportFormatList &) = delete;
    ExportFormatList &operator=(const ExportFormatList &) = delete;

    // The new entry's index, -1 when 40 are in use. `text` holds the
    // description and the pattern, each ended by a NUL (null: no text).
    int Add(std::uint32_t format, const char *text, std::size_t length);
    // Description and pattern given apart.
    int Add(std::uint32_t format, const char *description, const char *pattern);
    bool BuildFilter();
    // The n-th enabled entry's format, -1 (as unsigned) when fewer are enabled.
    std::uint32_t FormatAt(int n) const;
    // Description and pattern of the enabled entries, in filter order.
    std::vector<std::pair<CString, CString>> FilterEntries() const;
    // Wipes the password.
    void ClearPassword();
    // The password as UTF-8 bytes; empty: none.
    const SecureBuffer &Password() const { return password; }
    void SetPassword(CString &text);

    Entry entries[kCapacity];
    int count = 0;
    int kind = -1;
    int attributesOption = -1;
    int publicOnlyOption = -1;
    int keyCertificateOption = -1;
    int issuerCertificatesOption = -1;
    int privateKeyOption = -1;
    int attributesDefault = 1;
    SecureBuffer password;
    std::string filter;
};

inline constexpr std::uint32_t kNoExportFormat = 0xFFFFFFFFu;

// 0 no password, 1 no prompt (an empty password is confirmed), 2 a password
// is required, 3 a password may be given. PRIVATEKEYBLOB cannot carry one: 0.
int ExportPasswordMode(std::uint32_t format, int kind);
void UpdateExportOptions(std::uint32_t format, ExportDialogHost &dialog, ExportFormatList &list);
// 1 when it refuses the dialog's OK (and `result` gets 1), else 0.
int ExportDialogHook(ExportFormatList &list, ExportDialogHost &dialog, int notification, int *result);
int AttributesOptionHook(int allow, ExportDialogHost &dialog, int notification);
