#pragma once

// What the PKCS#10 and the card-verifiable request panels share: the
// signature algorithm list with its choice, the host's message boxes, and
// the saved sets (a name each, kept in the registry by the panel) with
// their naming, menus and deletion. Where the panels differ the difference
// is data: the algorithms' usage and the saved sets' texts.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "libutils/src/ptrlist.h"
#include "platform/registry/registry.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/requestui.h"

// Command ids of the saved sets' menus, shared by both panels.
enum SavedSetCommand {
    kCmdSaveParameters = 40039,
    kCmdDeleteAllSaved = 40042,
    kCmdLoadSavedFirst = 32900,
    kCmdDeleteSavedFirst = 33000,
    kCmdNoSavedLoad = 33500,
    kCmdNoSavedDelete = 33599,
};
// Entries each id range holds: the menus show at most this many.
inline constexpr int kSavedMenuCapacity = 100;

// The signature algorithms of a request list: shown name and id.
struct AlgorithmItem {
    CString text;
    int id = 0;
};

// The id of the EC signature algorithm for a key of `bits` (the strongest
// hash the size carries that `usage` allows), 0 for no size.
int EcSignatureAlgorithmFor(int bits, int usage);

// One panel's saved sets as the user sees them (UTF-8 texts; %1 the name).
struct SavedSetTexts {
    const char *askName;          // the name prompt
    int nameMax;                  // the longest name, in characters
    const char *nameExists;       // another entry has the name
    const char *replaceLoaded;    // replace the entry loaded last?
    const char *deleteOne;        // delete the entry?
    const char *deleteOneCaption;
    const char *deleteAll;        // delete every entry?
    const char *deleteAllCaption;
    const char *noEntries;        // the item of an empty menu
    int deleteAllImage;           // image of "Usuń wszystkie..." (-1 none)
};

class CRequestPanel {
public:
    CRequestPanel(const CRequestPanel &) = delete;
    CRequestPanel &operator=(const CRequestPanel &) = delete;

    void SetUi(RequestDialogUi *ui) { m_ui = ui; }

    void SelectEcAlgorithmForKeySize(int bits);
    int GetSelectedAlgorithm() const;
    bool SelectAlgorithm(int id);
    const std::vector<AlgorithmItem> &Algorithms() const { return m_algorithms; }
    int SelectedAlgorithmIndex() const { return m_selectedAlgorithm; }
    void SetSelectedAlgorithmIndex(int index) { m_selectedAlgorithm = index; }

protected:
    CRequestPanel(int algorithmUsage, const SavedSetTexts &texts) : m_usage(algorithmUsage), m_texts(texts) {}
    ~CRequestPanel() = default;

    // The host's message box; IDCANCEL without a host.
    int Message(const CString &text, const CString &caption, unsigned style) const;
    // The saved-set name checks, each refusal shown: true for a name to keep.
    bool SavedNameAccepted(const CString &name, const CString &caption) const;

    template <typename Entry>
    static Entry *SavedAt(const TypedPointerList<Entry> &list, int position) {
        if (position < 0) return nullptr;
        ListPosition pos = list.FindIndex(position);
        return pos != nullptr ? list.GetAt(pos) : nullptr;
    }

    // Asks for the name under which the current set is saved (starting from
    // `name`) and finds its place: an entry of that name (the user agreeing
    // to replace it), the entry loaded last (`loadedIndex`; asked when only
    // its name or only its content `sameContent(entry)` matches), else a new
    // entry at the end. The position, or -1 when the user gave up. A host
    // is required.
    template <typename Entry, typename SameContent>
    int AskSavedPlace(TypedPointerList<Entry> &list, int loadedIndex, CString &name, const CString &caption,
                      SameContent sameContent) const {
        Entry *loaded = SavedAt(list, loadedIndex);
        for (;;) {
            if (!m_ui->AskText(Text(m_texts.askName), caption, name)) return -1;
            if (!SavedNameAccepted(name, caption)) continue;
            int target = -1;
            if (loaded == nullptr || name != loaded->name) {
                int position = 0;
                for (ListPosition pos = list.GetHeadPosition(); pos; ++position) {
                    if (list.GetNext(pos)->name.compare(name, Qt::CaseInsensitive) == 0) {
                        target = position;
                        break;
                    }
                }
            }
            if (target >= 0) {
                if (Message(Text(m_texts.nameExists).arg(name), caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
                    IDYES)
                    continue;
            } else if (loaded != nullptr) {
                const bool sameName = name.compare(loaded->name, Qt::CaseInsensitive) == 0;
                const bool same = sameContent(*loaded);
                if (sameName && same) {
                    target = loadedIndex;
                } else if (sameName || same) {
                    const int answer =
                        Message(Text(m_texts.replaceLoaded).arg(loaded->name), caption, MB_YESNOCANCEL | MB_ICONQUESTION);
                    if (answer == IDCANCEL) continue;
                    if (answer == IDYES) target = loadedIndex;
                }
            }
            if (target < 0) {
                if (list.AddNew() == nullptr) return -1;
                target = list.GetCount() - 1;
            }
            return target;
        }
    }

    // Deletes the entry at `position` when the user confirms; true then.
    template <typename Entry>
    bool DeleteSavedConfirmed(TypedPointerList<Entry> &list, int position) const {
        Entry *entry = SavedAt(list, position);
        if (entry == nullptr) return false;
        if (Message(Text(m_texts.deleteOne).arg(entry->name), Text(m_texts.deleteOneCaption),
                    MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
            return false;
        list.DeleteAt(list.FindIndex(position));
        return true;
    }

    // Deletes every entry when there are some and the user confirms; true then.
    template <typename Entry>
    bool DeleteAllSavedConfirmed(TypedPointerList<Entry> &list) const {
        if (list.IsEmpty()) return false;
        if (Message(Text(m_texts.deleteAll), Text(m_texts.deleteAllCaption),
                    MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
            return false;
        list.Clear();
        return true;
    }

    // The entries as `first` + position commands, the one at `index` checked.
    template <typename Entry>
    static void AppendSavedItems(std::vector<MenuSpecItem> &menu, const TypedPointerList<Entry> &list, int first,
                                 int index) {
        int position = 0;
        for (ListPosition pos = list.GetHeadPosition(); pos && position < kSavedMenuCapacity; ++position)
            menu.push_back(MenuSpecItem::Command(first + position, list.GetNext(pos)->name, true, position == index));
    }

    // The disabled item of an empty menu.
    MenuSpecItem NoSavedItem(int id) const { return MenuSpecItem::Command(id, Text(m_texts.noEntries), false); }

    // The delete submenu: the entries and "Usuń wszystkie...".
    template <typename Entry>
    std::vector<MenuSpecItem> SavedDeleteMenu(const TypedPointerList<Entry> &list, int index) const {
        std::vector<MenuSpecItem> menu;
        if (list.IsEmpty()) {
            menu.push_back(NoSavedItem(kCmdNoSavedDelete));
            return menu;
        }
        AppendSavedItems(menu, list, kCmdDeleteSavedFirst, index);
        menu.push_back(MenuSpecItem::Separator());
        MenuSpecItem all = MenuSpecItem::Command(kCmdDeleteAllSaved, Text("Usuń wszystkie..."));
        all.image = m_texts.deleteAllImage;
        menu.push_back(all);
        return menu;
    }

    // Replaces `list` by the named values of the HKCU key `keyPath` that
    // `read(key, name, type, wideName)` turns into an entry (null: left
    // out); names longer than the texts allow are left out. A key that
    // cannot be opened leaves `list` as it is.
    template <typename Entry, typename Read>
    void LoadSavedSets(TypedPointerList<Entry> &list, const std::string &keyPath, Read read) const {
        orvalis::platform::RegistryKey key;
        if (orvalis::platform::RegistryKey::open(orvalis::platform::RegistryHive::CurrentUser, keyPath, key) != 0)
            return;
        list.Clear();
        for (std::uint32_t index = 0;; ++index) {
            std::string name;
            std::uint32_t type = 0;
            if (key.enumValue(index, name, type) != 0) break;
            if (name.empty()) continue;
            const CString wide = CStringFromUtf8(name.data(), static_cast<int>(name.size()));
            if (wide.size() > m_texts.nameMax) continue;
            if (std::unique_ptr<Entry> entry = read(key, name, type, wide)) list.AddTail(entry.release());
        }
    }

    // Rewrites the HKCU key `keyPath` with one value per entry that
    // `write(entry, value)` encodes.
    template <typename Entry, typename Write>
    static bool StoreSavedSets(const TypedPointerList<Entry> &list, const std::string &keyPath, Write write) {
        std::vector<std::pair<std::string, orvalis::platform::RegistryValue>> values;
        for (ListPosition pos = list.GetHeadPosition(); pos;) {
            Entry *entry = list.GetNext(pos);
            orvalis::platform::RegistryValue value;
            if (write(*entry, value)) values.emplace_back(ToUtf8String(entry->name), std::move(value));
        }
        return RewriteUserValues(keyPath, values);
    }

    static CString Text(const char *utf8) { return CStringFromUtf8(utf8, -1); }

    RequestDialogUi *m_ui = nullptr;
    std::vector<AlgorithmItem> m_algorithms;
    int m_selectedAlgorithm = -1;

private:
    int m_usage;
    const SavedSetTexts &m_texts;
};
