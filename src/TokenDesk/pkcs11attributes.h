#pragma once

// What the PKCS#11 attributes dialog shows and does, apart from its
// widgets: the rows of an object's attribute records (or of slot or token
// information pairs), their value texts, the button states, the clipboard
// text and the writing of attribute values to files.

#include "pkcs11.h"
#include "src/TokenDesk/objectinfo.h"
#include "src/TokenDesk/textconv.h"

#include <cstdint>
#include <vector>

struct AttributeListRow {
    CString name;
    CString size;   // empty for information pairs and the handle row
    CString value;
    int record = -1;  // index of its attribute record, -1 none
};

// Starting views of the data viewer.
enum TextDialogView { kViewAuto = 0, kViewText = 1, kViewHex = 2, kViewAsn1 = 3 };

class Pkcs11AttributesModel {
public:
    // Inputs set by the caller before the dialog runs.
    CString titleText;
    int titleIcon = -1;
    const CK_ATTRIBUTE *attributes = nullptr;  // not owned
    int attributeCount = 0;
    const MapCkAttributeTypeToCkRv *readErrors = nullptr;  // not owned
    std::uint32_t objectHandle = 0;
    std::vector<CString> infoPairs;
    bool grayOutUnavailable = false;

    bool HasAttributes() const { return attributes != nullptr; }
    std::vector<AttributeListRow> Rows() const;
    // The "Wartość" text of one record.
    CString ValueText(const CK_ATTRIBUTE &attribute) const;
    // The record of a row, or null (information pairs, the handle row).
    const CK_ATTRIBUTE *RecordOfRow(int row) const;
    // Whether a record has a value to write or show.
    static bool HasValue(const CK_ATTRIBUTE &attribute);
    static bool IsUnavailable(const CK_ATTRIBUTE &attribute);

    // Button 1062 (save) and 1063 (copy) over the selected rows (in list order).
    bool SaveEnabled(const std::vector<int> &selected) const;
    bool CopyEnabled(const std::vector<int> &selected) const;
    static CString SaveButtonText(std::size_t selectedCount);
    // Menu item 40037: exactly one attribute row, not unavailable.
    bool ShowContentEnabled(const std::vector<int> &selected) const;

    // The selected rows, each as its cell texts joined by ":\t" and ended by "\r\n".
    CString CopyText(const std::vector<int> &selected) const;

    // The record's attribute name as a file name stem (e.g. "CKA_VALUE").
    static CString AttributeName(CK_ATTRIBUTE_TYPE type);
    // The data viewer's starting view for an attribute type.
    static int StartingView(CK_ATTRIBUTE_TYPE type);

    // Writes the value bytes of one record to `path`; false (errno kept)
    // when the file cannot be opened or fewer bytes were written.
    static bool WriteValueFile(const CString &path, const CK_ATTRIBUTE &attribute);
    // The box of a value file not written: the file's name and the reason
    // (`error` the errno of WriteValueFile) after the program's text.
    static CString ValueFileFailureText(const CString &path, int error);
    // The files of the selected attribute rows in `folder`; the handle row has none.
    std::vector<CString> FolderFiles(const CString &folder, const std::vector<int> &selected) const;
    // Writes every selected attribute row into its file; the number saved
    // (records without a value give empty files and count). `failure`, when
    // given, gets the first file not written and why.
    int WriteFolderFiles(const CString &folder, const std::vector<int> &selected, CString *failure = nullptr) const;
    // The result message of a folder export: its text and whether it is a
    // warning (not all saved); `errorText` what failed.
    static CString SavedMessage(int saved, int selected, const CString &errorText, bool &warning);
};

// The folder part of a chosen path (before its last separator).
CString FolderOfPath(const CString &path);
