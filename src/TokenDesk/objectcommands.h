#pragma once

// The card tree's object commands over the token nodes and the dialog
// models: change an object's identifier, create a data object from a file,
// export a key or certificate, export a data object. The tree view runs
// them with an ObjectCommandUi that shows the dialogs and messages.

#include <cstdint>
#include <string>
#include <vector>

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/dataobjectdialogs.h"
#include "src/TokenDesk/exportformats.h"
#include "src/TokenDesk/objectiddialogs.h"

class CardObjectInfo;
class DataObj;
class SubPubKeyInfo;
class Token;

// One export file dialog: what it offers, and after IDOK what was chosen.
struct ExportRequest {
    CString title;
    CString defaultName;
    CString defaultExtension;
    std::vector<std::pair<CString, CString>> filters;  // description, patterns
    struct Option {
        CString text;
        int state = 0;
    };
    std::vector<Option> options;  // index 0: the built-in box
    ExportFormatList *formats = nullptr;  // the key export's hook; null: AttributesOptionHook
    int allowAttributes = 0;
    // After IDOK:
    CString path;
    int filterIndex = 1;
    std::vector<int> states;
};

class ObjectCommandUi {
public:
    virtual ~ObjectCommandUi() = default;
    virtual int Ask(const CString &text, const CString &caption, unsigned style) = 0;
    // The login dialog for the token; true when it is logged in afterwards.
    virtual bool LoginToken(Token &token) = 0;
    virtual int RunChangeKeyId(ChangeKeyIdModel &model) = 0;
    virtual int RunCreateDataObject(CreateDataObjectModel &model) = 0;
    virtual int RunExportDialog(ExportRequest &request) = 0;
    // The token's objects changed: the tree is rebuilt below it.
    virtual void ObjectsChanged(Token &token) = 0;
    virtual bool AdvancedCommandsEnabled() = 0;
    // The label dialog with `label` in and out; `option` -1 offers no box,
    // else the box with `optionText` starts in that state and gives it back.
    virtual int RunLabelDialog(CString &label, const CString &optionText, int &option)
    {
        (void)label, (void)optionText, (void)option;
        return IDCANCEL;
    }
};

// The source the change-identifier dialog preselects for an object whose
// CKA_ID reads as `currentHex` (null: the object has no CKA_ID); `currentText`
// is its text form, `printable` whether all its bytes are printable ASCII.
int WantedKeyIdSource(const KeyIdCandidates &candidates, const CString *currentHex, const CString &currentText,
                      bool printable, const CString &label);

// Change identifier of `node` on `token` (either null: nothing selected).
// `source` -1: ask in the dialog; with `ask` false a source that has a value
// is taken without the dialog. 1 changed, 0 not.
int ChangeObjectId(Token *token, CardObjectInfo *node, ObjectCommandUi &ui, int source = -1, bool ask = true);
// Command 40005: a new label for `node` on `token` (either null: nothing
// selected), on its related objects too when the box is ticked. 1 changed,
// 0 not.
int ChangeObjectLabel(Token *token, CardObjectInfo *node, ObjectCommandUi &ui);
// Create a data object on `token` (null: none selected). 1 created, 0 not.
int CreateDataObjectOnToken(Token *token, ObjectCommandUi &ui);
// Export of `node` on `token` (either null: nothing selected). 1 written, 0 not.
int ExportKeyOrCertificate(Token *token, CardObjectInfo *node, ObjectCommandUi &ui);
int ExportDataObject(DataObj *node, ObjectCommandUi &ui);
// The public key of a pair just generated, saved to a file chosen in the
// export dialog (binary or PEM, the label as an attribute of the PEM form).
// 1 written, 0 not.
int ExportGeneratedPublicKey(SubPubKeyInfo &info, const CString &label, ObjectCommandUi &ui);

// The text form of bytes: the Base64 lines (64 characters, LF) between
// "-----BEGIN <label>-----" and "-----END <label>-----"; `headers` lines
// ("Name: value") go after the begin line.
std::string PemText(const char *label, const std::uint8_t *data, std::size_t length,
                    const std::vector<std::string> &headers = {});
// Base64 in MIME lines of 76 characters (CR LF).
std::string MimeBase64Text(const std::uint8_t *data, std::size_t length);
