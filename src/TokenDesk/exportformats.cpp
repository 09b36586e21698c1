/*
 * Holds the file types an export dialog offers together with the password for the exported key,
 * and answers the dialog's notifications. BuildFilter and FilterEntries present the enabled
 * entries, and FormatAt maps the dialog's choice back to a format code, so the enabled flags must
 * not change between the two. When the dialog opens or the type changes, the hook sets the option
 * boxes for the format. On OK it derives a password mode, prompts if needed, and either leaves the
 * password in the list or keeps the dialog open.
 */
#include "src/TokenDesk/exportformats.h"

#include <cstring>

#include "labasic/lasecure.h"
#include "src/TokenDesk/commandids.h"

#define U(text) QString::fromUtf8(text)

ExportFormatList::ExportFormatList() = default;

ExportFormatList::~ExportFormatList() { ClearPassword(); }

void ExportFormatList::ClearPassword() { password.Clear(); }

// Takes the password over: the caller's text is wiped too and must not be used afterwards.
void ExportFormatList::SetPassword(CString &text) {
    ClearPassword();
    std::string utf8 = CStringToUtf8(text);
    password.Assign(utf8.data(), utf8.size());
    // The temporary UTF-8 copy is zeroed because the string's destructor would release its memory
    // with the password still in it.
    if (!utf8.empty()) laSecureZero(utf8.data(), utf8.size());
    WipeText(text);
}

int ExportFormatList::Add(std::uint32_t format, const char *text, std::size_t length) {
    if (count >= kCapacity) return -1;
    Entry &entry = entries[count];
    entry.format = format;
    // The explicit length is needed because the text has a NUL inside; building from the pointer
    // alone would stop after the description.
    entry.text = text != nullptr ? std::string(text, length) : std::string();
    entry.enabled = true;
    return count++;
}

int ExportFormatList::Add(std::uint32_t format, const char *description, const char *pattern) {
    std::string text = description;
    // "PEM" and "*.pem" become 3 + 1 + 5 + 1 = 10 bytes, a NUL after each part.
    text.push_back('\0');
    text += pattern;
    text.push_back('\0');
    return Add(format, text.data(), text.size());
}

bool ExportFormatList::BuildFilter() {
    filter.clear();
    for (int i = 0; i < count; ++i)
        if (entries[i].enabled) filter += entries[i].text;
    // Each entry already ends with a NUL, so this one makes the double NUL that closes a Windows
    // filter list.
    filter.push_back('\0');
    return true;
}

// Counts from 0 while the dialog counts from 1, so callers subtract 1. With entries A, B
// (disabled) and C, n = 1 gives C, just as the filter shows it.
std::uint32_t ExportFormatList::FormatAt(int n) const {
    if (n < 0) return kNoExportFormat;
    for (int i = 0; i < count; ++i) {
        if (!entries[i].enabled) continue;
        if (n-- == 0) return entries[i].format;
    }
    return kNoExportFormat;
}

std::vector<std::pair<CString, CString>> ExportFormatList::FilterEntries() const {
    std::vector<std::pair<CString, CString>> out;
    for (int i = 0; i < count; ++i) {
        if (!entries[i].enabled) continue;
        const std::string &t = entries[i].text;
        const std::size_t cut = t.find('\0');
        const std::string description = t.substr(0, cut);
        // Without a NUL the whole text is the description and the pattern stays empty.
        std::string pattern = cut == std::string::npos ? std::string() : t.substr(cut + 1);
        if (const std::size_t end = pattern.find('\0'); end != std::string::npos) pattern.resize(end);
        out.emplace_back(CStringFromUtf8(description.c_str(), -1), CStringFromUtf8(pattern.c_str(), -1));
    }
    return out;
}

// Tests bits, and the first match wins. The text bit 0x80000000 is in none of the masks, so
// 0x80000001 gives 3 just like 0x1. kNoExportFormat has all bits set and gives 0.
int ExportPasswordMode(std::uint32_t format, int kind) {
    // PRIVATEKEYBLOB (0x40000) has no protection of its own: no password is asked.
    if (format & (0x8u | 0x10u | 0x20u | 0x40u | 0x80u | 0x100u | 0x200u | 0x20000u | 0x40000u | 0x01000000u |
                  0x02000000u | 0x40000000u))
        return 0;
    if (format & (0x1u | 0x2u | 0x10000u)) return 3;
    if (format & (0x800u | 0x1000u | 0x2000u)) return 1;
    if (format & 0x4u) return 2;
    // Formats not matched above, such as 0x80000, depend on what is exported: 3 for a private key,
    // else 0.
    if (kind == kExportKindPrivateKey || (format & 0x10000000u)) return 3;
    return 0;
}

namespace {

// One box: enabled, and its state (-1 keep).
struct Box {
    bool on;
    int state;
};
constexpr Box kOffUnchecked{false, 0};
constexpr Box kOffChecked{false, 1};
constexpr Box kOnKeep{true, -1};

// The boxes in the order attributes, key certificate, issuer certificates,
// public key only, private key.
struct OptionRow {
    Box boxes[5];
};

// Compares whole codes, not bits, so the text form has its own row: 0x1 locks all five boxes,
// 0x80000001 leaves four open. Unlisted codes get every box off and unchecked.
OptionRow OptionsFor(std::uint32_t format) {
    switch (format) {
    case 0x1: case 0x2: case 0x80000:
        return {{kOffUnchecked, kOffUnchecked, kOffUnchecked, kOffUnchecked, kOffChecked}};
    case 0x4:
        return {{kOnKeep, kOnKeep, kOnKeep, kOffUnchecked, kOffChecked}};
    case 0x8:
        return {{kOffUnchecked, kOffUnchecked, kOffUnchecked, kOffChecked, kOffUnchecked}};
    case 0x10: case 0x4000: case 0x80008000u:
        return {{kOffUnchecked, kOffUnchecked, kOffUnchecked, kOnKeep, kOffChecked}};
    case 0x20:
        return {{kOffUnchecked, kOffChecked, kOffUnchecked, kOnKeep, kOffUnchecked}};
    case 0x100: case 0x200:
        return {{kOffUnchecked, kOffChecked, kOnKeep, kOffUnchecked, kOffUnchecked}};
    case 0x80000001u: case 0x80000002u: case 0x80000010u: case 0x80000400u:
        return {{kOnKeep, kOnKeep, kOnKeep, kOnKeep, kOffChecked}};
    case 0x80000008u:
        return {{kOnKeep, kOnKeep, kOnKeep, kOffChecked, kOffUnchecked}};
    case 0x80000020u:
        return {{kOnKeep, kOnKeep, kOnKeep, kOnKeep, kOnKeep}};
    case 0x80000100u:
        return {{kOnKeep, kOnKeep, kOnKeep, kOffUnchecked, kOnKeep}};
    default:
        return {{kOffUnchecked, kOffUnchecked, kOffUnchecked, kOffUnchecked, kOffUnchecked}};
    }
}

// A box absent from the dialog counts as not checked.
bool IsChecked(ExportDialogHost &dialog, int index) { return index >= 0 && dialog.GetOptionState(index) == 1; }

}  // namespace

void UpdateExportOptions(std::uint32_t format, ExportDialogHost &dialog, ExportFormatList &list) {
    const OptionRow row = OptionsFor(format);
    // Must keep the order of OptionRow::boxes, as both are read with the same i.
    const int indexes[5] = {list.attributesOption, list.keyCertificateOption, list.issuerCertificatesOption,
                            list.publicOnlyOption, list.privateKeyOption};
    for (int i = 0; i < 5; ++i) {
        if (indexes[i] == -1) continue;
        dialog.SetOption(indexes[i], row.boxes[i].state, row.boxes[i].on);
    }
}

int ExportDialogHook(ExportFormatList &list, ExportDialogHost &dialog, int notification, int *result) {
    if (notification == kCdnInitDone || notification == kCdnTypeChange) {
        UpdateExportOptions(list.FormatAt(dialog.GetFilterIndex() - 1), dialog, list);
        return 0;
    }
    if (notification != kCdnFileOk) return 0;
    const CString caption = U("Eksport klucza");
    const std::uint32_t format = list.FormatAt(dialog.GetFilterIndex() - 1);
    int mode = 0;
    // A certificate saved with its key is judged as a private key. For 0x80000020 the mode would
    // be 0, so it is raised to 3 and a password is still offered.
    if (list.kind == kExportKindCertificate && IsChecked(dialog, list.privateKeyOption)) {
        mode = ExportPasswordMode(format, kExportKindPrivateKey);
        if (mode == 0) mode = 3;
    } else if (!IsChecked(dialog, list.publicOnlyOption)) {
        mode = ExportPasswordMode(format, list.kind);
    }
    int answer = IDOK;
    // OK can come again after a refusal or a changed type, so a password from an earlier try must
    // not remain.
    list.ClearPassword();
    if (mode == 2 || mode == 3) {
        CString password;
        const CString prompt =
            mode == 2 ? U("Podaj hasło, którym zaszyfrowany zotanie klucz prywatny:")
                      : U("Podaj hasło, którym zaszyfrowany zotanie klucz prywatny (zostaw puste, by nie "
                          "zabezpieczać hasłem):");
        answer = dialog.AskNewPassword(password, prompt, caption, mode == 2 ? 4 : -4);
        if (answer == IDOK) list.SetPassword(password);
        WipeText(password);
    }
    // Mode 1 had no prompt and always gets here with no password; mode 3 does if the entry was
    // left empty. Cancel is the default button.
    if (answer == IDOK && mode != 0 && list.password.empty()) {
        answer = dialog.Ask(U("Czy na pewno chcesz zapisać klucz bez użycia hasła go chroniącego?"), caption,
                            MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
    }
    // Cancelling either question refuses the OK: a nonzero result for this notification keeps the
    // file dialog open, so the user can choose again.
    if (answer == IDCANCEL) {
        list.ClearPassword();
        dialog.SetDialogResult(1);
        if (result) *result = 1;
        return 1;
    }
    return 0;
}

// Box 0 is shown from the second file type on, and only if `allow` is nonzero.
int AttributesOptionHook(int allow, ExportDialogHost &dialog, int notification) {
    if (notification == kCdnInitDone || notification == kCdnTypeChange)
        dialog.ShowOption(0, dialog.GetFilterIndex() > 1 && allow != 0);
    return 0;
}
