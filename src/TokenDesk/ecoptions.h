#pragma once

// Model of the elliptic curve options dialog (template 407, "Opcje wybranej
// krzywej eliptycznej"): the 85 standard curves and the user's saved curves
// (HKCU Software\Quenzel\Kalvex\TokenDesk\SavedECCurves, REG_BINARY DER
// values) filtered by use, field kind, strength, standard and duplicates,
// the details of the chosen curve, the form radios and the "Inn&e >" menu.
//
// Curve choice values: 0-84 a standard curve, kSavedCurveBase + n the n-th
// saved curve, -1 none.

#include <cstdint>
#include <string>
#include <vector>

#include "libutils/src/ptrlist.h"
#include "libx509/ecparams.h"
#include "src/TokenDesk/objectproperties.h"
#include "src/TokenDesk/requestui.h"

inline constexpr int kSavedCurveBase = 0x10000;
// The most saved curves kept: choice values stay apart from every other
// value, and a hostile "count" cannot make the load run for ever.
inline constexpr int kMaxSavedCurves = 1024;
// Texts of saved curves shorten their paths to this many characters.
inline constexpr int kCurvePathLimit = 40;

// Filter and form bits of the options word.
enum EcCurveFlag : std::uint32_t {
    kEcDoNotClear = 0x1,
    kEcCommonOnly = 0x10000,
    kEcHideBinary = 0x20000,
    kEcHidePrime = 0x40000,
    kEcHideSame = 0x80000,
    kEcStrengthFilter = 0x100000,
    kEcStandardFilter = 0x200000,
    kEcFilterBits = 0x3f0000,
    kEcFormExplicit = 0x10000000,
    kEcFormNamed = 0x20000000,
};

// Commands of the "Inn&e >" menu.
enum EcOptionsCommand {
    kCmdEcLoadFromFile = 40016,
    kCmdEcEnterOid = 40017,
    kCmdEcRemoveSelected = 40033,
    kCmdEcClearSaved = 40042,
};

// The open-file filter of the load command.
CString EcParametersFileFilter();

// One entry of a curve combo: text and choice value.
struct CurveListEntry {
    CString text;
    int data = -1;
};

// The curve filter of the dialogs.
struct CurveFilter {
    std::uint32_t flags = kEcCommonOnly;
    int standard = 0;
    int strengthFrom = 80;
    int strengthTo = 16384;
};

class CECOptionsDialog {
public:
    struct ECDomainInfo {
        ECDomainInfo();
        ECDomainInfo(const ECDomainInfo &) = delete;
        ECDomainInfo &operator=(const ECDomainInfo &) = delete;
        void CopyFrom(const ECDomainInfo &other);
        // 1 explicit, 2 named, other values unusable.
        int Form() const;

        mutable ECDomainParameters parameters;
        CString path = EmptyCString();
        CString name = EmptyCString();
    };

    class ECDomainInfoList : public TypedPointerList<ECDomainInfo> {
    public:
        ECDomainInfoList() : TypedPointerList<ECDomainInfo>(1) {}
        ECDomainInfo *At(int position) const;
        int Count() const { return GetCount(); }
        // Position of the equal entry, or -1.
        int Find(const ECDomainParameters &parameters, const CString &path) const;
        int FindEqual(const ECDomainInfo &info) const;
        // Position of the new entry; -1 when the list is full.
        int Append(const ECDomainParameters &parameters, const CString &path);
        int AppendCopy(const ECDomainInfo &info);
        bool Remove(int position);
        // The registry's entries, those equal to one already held skipped.
        void Load();
        // Replaces the registry's values by the list; false when a write failed.
        bool Store() const;
    };

    // Loads the saved curves; the destructor stores them.
    CECOptionsDialog();
    ~CECOptionsDialog();
    CECOptionsDialog(const CECOptionsDialog &) = delete;
    CECOptionsDialog &operator=(const CECOptionsDialog &) = delete;

    void SetUi(RequestDialogUi *ui) { m_ui = ui; }

    void OnInitDialog();
    // Selection change of the curve list to combo index `index`.
    void OnCurveChanged(int index);
    // The six check boxes as the user left them.
    void OnFilterChecks(bool commonOnly, bool prime, bool binary, bool hideSame, bool strength, bool standardFilter);
    void OnStrengthFromChanged(int index);
    void OnStrengthToChanged(int index);
    void OnStandardChanged(int index);
    void OnRadio(bool named);
    // The filters read; true: close with IDOK.
    bool OnOK();

    // The "Inn&e >" menu and its commands; LoadFromFile follows the view's
    // open-file dialog. OnCommand is false for another id.
    std::vector<MenuSpecItem> OthersMenu() const;
    bool OnCommand(int id);
    void LoadFromFile(const CString &path);
    void EnterOid();
    void RemoveSelected();
    void ClearSaved();

    // State.
    std::uint32_t flags = kEcCommonOnly;
    int selection = -1;
    int standard = 0;
    int strengthFrom = 80;
    int strengthTo = 16384;
    ECDomainInfoList savedCurves;
    ObjectProperties details;

    // What the view shows.
    struct Level {
        CString text;
        int value = 0;
    };
    const std::vector<CurveListEntry> &Curves() const { return m_curves; }
    int CurveIndex() const { return m_curveIndex; }
    const std::vector<Level> &FromLevels() const { return m_from; }
    const std::vector<Level> &ToLevels() const { return m_to; }
    int FromIndex() const { return m_fromIndex; }
    int ToIndex() const { return m_toIndex; }
    const std::vector<Level> &Standards() const { return m_standards; }
    int StandardIndex() const { return m_standardIndex; }
    bool Checked(std::uint32_t flag) const;
    bool namedEnabled = false, explicitEnabled = false, namedChecked = false, explicitChecked = false;
    bool okEnabled = false, strengthEnabled = false, standardEnabled = false;
    // Bumped at every change the view must show again.
    int revision = 0;

private:
    int Message(const CString &text, const CString &caption, unsigned style) const;
    // A filter list's choice taken, then the filters applied again.
    void OnFilterList(const std::vector<Level> &levels, int &selected, int &value, int index);
    void FillCurveList();
    void ReadSelection();
    void RefreshFilterControls();
    void RefreshEnabling();
    void RefreshRadios();
    void RefreshDetails();
    void RefreshAll();
    void SelectSaved(int position);
    void SelectStandard(int index);
    void SelectNewEntry();
    void SetForm(int form);

    RequestDialogUi *m_ui = nullptr;
    std::vector<CurveListEntry> m_curves;
    int m_curveIndex = -1;
    std::vector<Level> m_from, m_to, m_standards;
    int m_fromIndex = 0, m_toIndex = 0, m_standardIndex = 0;
};

// The standard-curve rule: standard curves into `list` (cleared first
// unless kEcDoNotClear); the index of the entry selected for `select`
// (-1 none given: `current` stays).
int FillStandardCurves(std::vector<CurveListEntry> &list, const CurveFilter &filter, int select, int current = -1);
// The saved-curve rule: `saved` appended with data kSavedCurveBase +
// position; the selected index as in FillStandardCurves.
int AppendSavedCurves(std::vector<CurveListEntry> &list, const CECOptionsDialog::ECDomainInfoList &saved,
                      const CurveFilter &filter, int select, int current, int pathLimit = kCurvePathLimit);
// The standard curve that a saved entry matches (by identifier or by its
// explicit parameters), -1 when none.
int StandardCurveOfParameters(ECDomainParameters &parameters);
// Security strength of a field size in bits.
int StrengthOfFieldBits(int bits);
// A path shortened to `limit` characters, a middle part replaced by "...".
CString ShortenPath(const CString &path, int limit);
// The file-name part of a path (after the last "\" or "/").
CString FileNamePart(const CString &path);
// Equal form and equal content (their DER encodings).
bool EcParametersEqual(const ECDomainParameters &a, const ECDomainParameters &b);
// DER of the parameters; empty when they do not encode.
std::vector<std::uint8_t> EncodeEcParameters(const ECDomainParameters &parameters);
// The other form of the same curve: the named form of the standard curve
// with the explicit parameters, or the explicit parameters of the named
// curve; false when there is none.
bool OtherCurveForm(ECDomainParameters &parameters, ECDomainParameters &out);
