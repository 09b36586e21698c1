#pragma once

// Model of the PKCS#10 request panel (template 409): signature algorithm,
// key usage and the subject name edited as rows, with the saved names of
// HKCU Software\Quenzel\Kalvex\TokenDesk\SavedDNs (REG_BINARY DER values)
// and the names found on the key and its certificates.

#include <cstdint>
#include <memory>
#include <vector>

#include "libutils/src/ptrlist.h"
#include "libx509/dn.h"
#include "src/TokenDesk/requestpanel.h"

// Command ids of the panel's menus and toolbar.
enum Pkcs10PanelCommand {
    kCmdDnClearAll = 40023,
    kCmdDnSourcePrivateKey = 40024,
    kCmdDnSourcePublicKey = 40025,
    kCmdDnSourceCertificate = 40026,
    kCmdDnSourceIssuer = 40027,
    kCmdLoadDefaults = 40028,
    kCmdDnDeleteRow = 40033,
    kCmdDnRowUp = 40034,
    kCmdDnRowDown = 40035,
    kCmdDnEditRow = 40036,
    kCmdDnSaveLoadMenu = 40040,
    kCmdDnExtraSourceFirst = 33400,
};
// The longest name of a saved DN, in characters.
inline constexpr int kSavedDnNameMax = 1024;

class CPkcs10RequestPanel : public CRequestPanel {
public:
    class SavedDN {
    public:
        SavedDN() = default;
        SavedDN(int top, const CString &label) : name(label), topLevel(top) {}
        CString name = EmptyCString();
        DistinguishedName dn;
        int topLevel = 0;
    };
    // A row of the name list: type and value as shown.
    struct DnRow {
        CString type;
        CString value;
    };

    CPkcs10RequestPanel();

    // The panel's start (after the host filled subjectDn and the sources).
    void OnInitDialog();

    // Algorithms. excludeFlags: bit 0 no RSA-PSS, 1 no PKCS#1 v1.5, 2 no
    // kind 3, 3 no DSA, 4 no ECDSA, 8 the minimum RSA size per hash.
    void FillAlgorithms(int keyType, int preselectedId, int excludeFlags, int keySizeBits);

    // Key usage.
    void OnKeyUsageEnabledChanged(bool enabled) { keyUsageEnabled = enabled ? 1 : 0; }
    void OnKeyUsageChoiceChanged(int index);
    void UpdateKeyUsageChoice();
    const std::vector<CString> &KeyUsageTexts() const { return m_keyUsageTexts; }
    static std::uint32_t KeyUsagePresetBits(int index);
    static int KeyUsagePresetIndex(std::uint32_t bits);

    // The name list: real rows, the add row at index Rows().size().
    const std::vector<DnRow> &Rows() const { return m_rows; }
    std::vector<DnRow> &MutableRows() { return m_rows; }
    // -1 nothing; Rows().size() the add row.
    int selectedRow = -1;
    bool IsAddRowSelected() const { return selectedRow == static_cast<int>(m_rows.size()); }
    static const std::vector<CString> &TypeChoices();

    void LoadDnIntoList(DistinguishedName &dn, bool match);
    void ListToDn(DistinguishedName &out) const;
    bool CollectDn();

    // Row commands and the saved names; OnCommand is false for an id that
    // is not the panel's.
    bool OnCommand(int id);
    void DeleteSelectedRow();
    void MoveSelectedRow(int delta);
    void ClearAll();
    void OnSaveDn();
    void LoadSaved(int position);
    void DeleteSaved(int position);
    void DeleteAllSaved();
    void LoadSource(int id);

    // The menus: the load submenu, the delete submenu and their states.
    std::vector<MenuSpecItem> FillDnSourceMenu() const;
    std::vector<MenuSpecItem> FillDeleteMenu() const;
    // The "Ładuj / zapisz" submenu: save, load and delete.
    std::vector<MenuSpecItem> SaveLoadMenu() const;
    // Commands enabled by the row state (toolbar and menus).
    bool IsCommandEnabled(int id) const;

    // Registry.
    void LoadSavedDns();
    bool StoreSavedDns() const;

    // Fields read by the command.
    DistinguishedName subjectDn;
    int dnNotEmpty = 0;
    int keyUsageChoice = 2;
    int keyUsageEnabled = 1;
    std::uint32_t keyUsageBits = 13;
    TypedPointerList<SavedDN> savedDns{1};
    int savedDnIndex = -1;
    DistinguishedName defaultDn;
    SavedDN privateKeySource{1, QStringLiteral("z klucza prywatnego")};
    SavedDN publicKeySource{1, QStringLiteral("z klucza publicznego")};
    SavedDN certificateSource{1, QStringLiteral("z certyfikatu")};
    SavedDN issuerSource{0, QStringLiteral("z pola wystawcy certyfikatu")};
    TypedPointerList<SavedDN> extraSources{1};

private:
    SavedDN *SavedAt(int position) const { return CRequestPanel::SavedAt(savedDns, position); }
    int FindSavedEqual(DistinguishedName &dn, const CString *name) const;
    void AppendSourceItems(std::vector<MenuSpecItem> &menu) const;

    std::vector<CString> m_keyUsageTexts;
    std::vector<DnRow> m_rows;
};

// A name as one line (most specific RDN first, ", " between RDNs, " + "
// inside one): with type names (short, else long, else dotted) or values only.
CString DnOneLineText(DistinguishedName &dn, bool withTypes);
// The value of a name attribute as the list shows it.
CString DnValueText(AttributeValue &value);
// The DN attribute table's row of a type text (any name form, any case,
// then the dotted identifier); -1 when none.
int FindDnAttributeRow(const CString &type);
// A name attribute from a type text and a value; false when the type is not
// known and not a dotted identifier.
bool AppendDnRow(DistinguishedName &dn, const CString &type, const CString &value);
// The last used subject (HKCU UserDN, REG_BINARY DER): false when there is
// none that decodes.
bool ReadUserDn(DistinguishedName &out);
bool StoreUserDn(DistinguishedName &dn);
// Decodes a saved name; false when the bytes are not one whole Name.
bool DecodeSavedDn(const std::uint8_t *data, std::size_t length, DistinguishedName &out);
