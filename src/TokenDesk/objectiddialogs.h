#pragma once

// Models of the two identifier dialogs: the object attributes dialog
// "Atrybuty tworzonego obiektu" (label, access, identifier of an object to
// be created) and the key identifier dialog "Zmień identyfikator obiektu".
// The views (objectiddialogviews.h) show them; the models hold the state,
// react to the controls' events and check the input on OK.

#include <functional>

#include "src/TokenDesk/keyidsources.h"

// A message box the model asks through: text, caption (null: the
// application title), MB_* style; the pressed button's id.
using DialogAsk = std::function<int(const CString &text, const CString &caption, unsigned style)>;

class ObjectAttributesModel {
public:
    ObjectAttributesModel();

    // Dialog start: fills the list for `source` (the wanted one), shows the value.
    void Start();
    void OnSourceChanged(int index);
    // The label edit's text (source 7 shows it at once).
    void OnLabelEdited(const CString &text);
    void OnNoLabelChanged(bool checked);
    void OnAccessChanged(int state);
    // What edit 1129 holds now; the free values are not changed by it.
    void OnValueEdited(const CString &text) { value = text; }
    // IDOK when the dialog may close, 0 when it stays (the message asked).
    int OnOK(const DialogAsk &ask);

    // Text 1099 for the access state.
    CString AccessText() const;
    CString HeaderText() const;
    CString DisplayedValue() const { return KeyIdChooser::DisplayText(chooser.source, value); }
    bool ValueEditable() const { return KeyIdChooser::IsEditable(chooser.source); }
    int SelectedSource() const { return chooser.SelectedSource(); }

    KeyIdChooser chooser{"Skrót SHA-1 z wartości certyfikatu"};
    CString label = EmptyCString();
    CString value = EmptyCString();
    int access = 2;   // 0 public, 1 private, 2 token default
    int noLabel = 0;
    int source = 0;   // wanted before Start, chosen after OK
    CString headerText = EmptyCString();
    int headerIcon = -1;

private:
    void ShowValue();
};

class ChangeKeyIdModel {
public:
    ChangeKeyIdModel();

    void Start();
    void OnSourceChanged(int index);
    // Sources 5 and 6 keep what is typed in their free value.
    void OnValueEdited(const CString &text);
    void OnRelatedChanged(bool checked) { relatedChecked = checked; }
    int OnOK(const DialogAsk &ask);

    bool HasValueForSource(int code) const;
    CString ValueForSource(int code) const;
    CString HeaderText() const;
    CString DisplayedValue() const { return KeyIdChooser::DisplayText(chooser.source, value); }
    bool ValueEditable() const { return KeyIdChooser::IsEditable(chooser.source); }
    int SelectedSource() const { return chooser.SelectedSource(); }

    KeyIdChooser chooser{"Skrót SHA-1 z certyfikatu klucza"};
    CString label = EmptyCString();
    CString value = EmptyCString();
    int source = 0;
    int relatedObjects = -1;  // -1 hidden, 0 cleared, 1 ticked
    bool relatedChecked = false;
    CString caption = EmptyCString();
    CString headerText = EmptyCString();
    // The control that gets the focus after a refused OK (0: none).
    int focusControl = 0;

private:
    void ShowValue();
};

// Control ids of the two dialogs.
enum ObjectIdControl : int {
    kCtlIdLabel = 1065,
    kCtlIdExplanation = 1099,
    kCtlIdAccess = 1115,
    kCtlIdNoLabel = 1116,
    kCtlIdSourceList = 1128,
    kCtlIdValue = 1129,
    kCtlIdRelated = 1139,
};
