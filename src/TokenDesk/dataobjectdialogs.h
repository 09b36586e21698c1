#pragma once

// Models of the data object dialog "Utwórz dowolny obiekt danych..." (a
// file's bytes with label, application, access and an optional object
// identifier) and of the page state of the create-object test dialog
// "Atrybuty tworzonego obiektu" (two tabs or the message panel).

#include <cstdint>
#include <vector>

#include "src/TokenDesk/objectiddialogs.h"

class CreateDataObjectModel {
public:
    // The application drop-down's choices, in order.
    static const std::vector<CString> &ApplicationChoices();

    void OnUseOidChanged(bool checked) { useObjectId = checked ? 1 : 0; }
    bool ObjectIdEnabled() const { return useObjectId != 0; }
    // A file chosen in the browse dialog: the label follows the file name
    // while it still equals the previous file's name (or is empty).
    void OnBrowseChosen(const CString &path);
    // IDOK when the dialog may close, 0 when it stays (focusControl tells
    // where the input is to be corrected).
    int OnOK(const DialogAsk &ask);

    CString filePath = EmptyCString();
    CString label = EmptyCString();
    CString application = QString::fromUtf8("Kalvex TokenDesk");
    int useObjectId = 0;
    CString objectId = QString::fromUtf8("1.3.6.1.4.1.32473.0");
    int access = 1;  // 0 public, 1 private
    int modifiable = 1;
    int focusControl = 0;
};

// The last path component after "\", else after "/", else the whole path.
CString FileNameOfPath(const CString &path);
// DER of an OBJECT IDENTIFIER (tag 6, length, arcs) from dotted, comma or
// space separated text; empty when the text is no valid identifier.
std::vector<std::uint8_t> ObjectIdDerFromText(const CString &text);
// The refusal of an identifier text: `plural` words the separators as the
// command's message does, else as the dialog's.
CString InvalidObjectIdText(const CString &text, bool plural);

class CreateObjectModel {
public:
    static constexpr int kMessagePage = 0x8000;
    static constexpr int kAttributesPage = 0;
    static constexpr int kDetailsPage = 1;

    // Dialog start: the message panel.
    void Start() { ShowPage(kMessagePage); }
    // False when nothing changed (the page is the current one).
    bool ShowPage(int page);
    // Button 1161: tabs to the message panel and back; its new check state.
    bool OnToggleDetails();
    bool MessageShown() const { return current != -1 && (current & kMessagePage) != 0; }
    int TabIndex() const { return current == -1 ? -1 : current & ~kMessagePage; }
    CString ToggleText() const;

    int current = -1;
};

// Control ids of the two dialogs.
enum DataObjectControl : int {
    kCtlDataLabel = 1065,
    kCtlDataBrowse = 1088,
    kCtlDataPath = 1089,
    kCtlDataApplication = 1107,
    kCtlDataUseOid = 1108,
    kCtlDataOid = 1109,
    kCtlDataPrivate = 1110,
    kCtlDataPublic = 1111,
    kCtlDataModifiable = 1112,
    kCtlCreateTabs = 1159,
    kCtlCreateSkip = 5,
    kCtlCreateDetails = 1161,
};
