#pragma once

// The identifier (CKA_ID) choice shared by the object attributes dialog and
// the key identifier dialog: the candidate values, the list of sources in
// its fixed order, the random and the free values, the value shown for the
// chosen source, and the bytes a source's value stands for.

#include <cstdint>
#include <vector>

#include "src/TokenDesk/textconv.h"

// Source codes (the list entries' item data); 3 and 13 are not used.
enum KeyIdSource : int {
    kIdNone = 0,
    kIdRandom = 1,
    kIdPublicKeyHash = 2,
    kIdPkcs15Hash = 4,
    kIdFreeHex = 5,
    kIdFreeText = 6,
    kIdLabel = 7,
    kIdPrivateKeyId = 8,
    kIdPublicKeyId = 9,
    kIdCertificateId = 10,
    kIdKeyIdExtension = 11,
    kIdSerialNumber = 12,
    kIdCertificateHash = 14,
};

// Candidate values as hexadecimal text ("00 1A ..."); empty: not known.
struct KeyIdCandidates {
    CString privateKeyId = EmptyCString();
    CString publicKeyId = EmptyCString();
    CString certificateId = EmptyCString();
    CString keyIdExtension = EmptyCString();
    CString serialNumber = EmptyCString();
    CString certificateHash = EmptyCString();
    CString publicKeyHash = EmptyCString();
    CString pkcs15Hash = EmptyCString();

    // The candidate of a related-object or derived source; null for the
    // sources that are not candidates (0, 1, 5, 6, 7) and unknown codes.
    const CString *ForSource(int source) const;
};

struct KeyIdSourceEntry {
    int code;
    CString text;
};

// The chooser both dialogs hold. Construction draws the 20 random bytes and
// makes them the free hex text.
class KeyIdChooser {
public:
    static constexpr int kRandomLength = 20;

    // `certificateHashText`: the list text of source 14, which the two
    // dialogs word differently.
    explicit KeyIdChooser(const char *certificateHashText);

    // The list, in its order, for the candidates and whether the label
    // entry is listed; selects the entry for `wanted` (0: "Brak ...", else
    // the wanted code when listed, else the first) and makes it the source.
    void FillSourceList(int wanted, bool labelListed);
    // The list index of the selected entry, -1 when none.
    int SelectedIndex() const { return selected; }
    // The selected entry's code, -1 when none is selected.
    int SelectedSource() const;
    // Selects entry `index` (-1: none) and makes its code the source;
    // source 1 draws new random bytes.
    void SelectEntry(int index);

    // The value of `source` by the table: the random bytes' text for 1, the
    // free values for 5 and 6, `labelValue` for 7, the candidates for the
    // related sources, empty for 0 and codes outside the table.
    CString ValueOf(int source, const CString &labelValue) const;
    // The text edit 1129 shows for a value: "<brak>" for an empty value
    // unless the source is 6.
    static CString DisplayText(int source, const CString &value);
    // Edit 1129 accepts typing for sources 5 and 6 only.
    static bool IsEditable(int source) { return source == kIdFreeHex || source == kIdFreeText; }
    CString RandomText() const;
    void DrawRandom();

    KeyIdCandidates candidates;
    std::vector<KeyIdSourceEntry> entries;
    int selected = -1;
    int source = -1;
    CString freeText = EmptyCString();
    CString freeHex = EmptyCString();
    std::uint8_t randomBytes[kRandomLength] = {};

private:
    const char *certificateHashText_;
};

// The CKA_ID bytes a chosen value stands for: none for source 0, the UTF-8
// bytes for 6 and 7, the value read as hexadecimal text otherwise. False
// for a hexadecimal text that does not decode (or decodes to nothing).
bool KeyIdBytesForSource(int source, const CString &value, std::vector<std::uint8_t> &out);
