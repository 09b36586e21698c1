/*
 * Holds the state logic behind two identifier dialogs, with every message box raised through a
 * callback passed to OnOK. In both models Start fills the chooser's list and takes back the source
 * it settled on, and each later selection goes through the chooser before the displayed value is
 * refreshed. The chooser therefore has to be updated before ShowValue runs, since ShowValue reads
 * chooser.source. OnOK reads the selection again and returns IDOK to close or 0 to stay open.
 */
#include "src/TokenDesk/objectiddialogs.h"

#include "src/TokenDesk/commandids.h"

#define U(text) QString::fromUtf8(text)

namespace {

const char kEmptyIdText[] = "Pusty identyfikator. Wybrany jest inny typ niż brak identyfikatora.";

}  // namespace

// ---------------------------------------------------------------- attributes

ObjectAttributesModel::ObjectAttributesModel() = default;

void ObjectAttributesModel::Start() {
    chooser.FillSourceList(source, !label.isEmpty());
    source = chooser.source;
    ShowValue();
}

// A source that matches neither branch, such as one whose candidate lookup gives null, leaves the
// previous value standing.
void ObjectAttributesModel::ShowValue() {
    const int code = chooser.source;
    if (code == kIdLabel) {
        value = noLabel ? EmptyCString() : label;
    } else if (code == kIdNone || code == kIdRandom || KeyIdChooser::IsEditable(code) ||
               chooser.candidates.ForSource(code)) {
        value = chooser.ValueOf(code, label);
    }
}

void ObjectAttributesModel::OnSourceChanged(int index) {
    chooser.SelectEntry(index);
    source = chooser.source;
    ShowValue();
}

void ObjectAttributesModel::OnLabelEdited(const CString &text) {
    label = text;
    // With another source selected the new label is only stored; the value picks it up once
    // kIdLabel is chosen.
    if (chooser.source == kIdLabel) ShowValue();
}

void ObjectAttributesModel::OnNoLabelChanged(bool checked) {
    noLabel = checked ? 1 : 0;
    if (chooser.source == kIdLabel) ShowValue();
}

void ObjectAttributesModel::OnAccessChanged(int state) { access = state; }

CString ObjectAttributesModel::AccessText() const {
    switch (access) {
    case 0: return U("Obiekt zostanie utworzony jako obiekt publiczny. Będzie on widoczny bez podania PINu.");
    case 1:
        return U("Obiekt zostanie utworzony jako obiekt prywatny. By go zobaczyć, trzeba będzie podać PIN do "
                 "karty.");
    // Covers the initial state 2 and anything else besides 0 and 1.
    default:
        return U("Obiekt zostanie utworzony z domyślnym ustawieniem (dla kluczy publicznych i certyfikatów "
                 "zazwyczaj oznacza to, że będzie obiektem publicznym).");
    }
}

CString ObjectAttributesModel::HeaderText() const {
    return headerText.isEmpty() ? U("Atrybuty obiektu...") : headerText;
}

int ObjectAttributesModel::OnOK(const DialogAsk &ask) {
    source = chooser.SelectedSource();
    // kIdNone is the one source allowed to finish with an empty value.
    if (value.isEmpty() && source != kIdNone) {
        ask(U(kEmptyIdText), QString(), MB_OK | MB_ICONERROR);
        return 0;
    }
    return IDOK;
}

// ---------------------------------------------------------------- identifier

ChangeKeyIdModel::ChangeKeyIdModel() = default;

// None and random count as available without any stored text; a candidate must be both present and
// non-empty.
bool ChangeKeyIdModel::HasValueForSource(int code) const {
    if (code == kIdNone || code == kIdRandom) return true;
    if (code == kIdFreeHex) return !chooser.freeHex.isEmpty();
    if (code == kIdFreeText) return !chooser.freeText.isEmpty();
    if (code == kIdLabel) return !label.isEmpty();
    const CString *candidate = chooser.candidates.ForSource(code);
    return candidate && !candidate->isEmpty();
}

CString ChangeKeyIdModel::ValueForSource(int code) const { return chooser.ValueOf(code, label); }

CString ChangeKeyIdModel::HeaderText() const {
    if (!headerText.isEmpty()) return headerText;
    if (label.isEmpty()) return U("Zmiana identyfikatora...");
    return U("Zmień identyfikator dla %1...").arg(label);
}

void ChangeKeyIdModel::Start() {
    // Both -1 (hidden) and 0 start unticked.
    relatedChecked = relatedObjects == 1;
    chooser.FillSourceList(source, !label.isEmpty());
    source = chooser.source;
    ShowValue();
}

void ChangeKeyIdModel::ShowValue() { value = chooser.ValueOf(chooser.source, label); }

void ChangeKeyIdModel::OnSourceChanged(int index) {
    chooser.SelectEntry(index);
    source = chooser.source;
    ShowValue();
}

void ChangeKeyIdModel::OnValueEdited(const CString &text) {
    // Text arriving while any other source is selected is dropped, so value keeps what that source
    // supplied.
    source = chooser.SelectedSource();
    if (source == kIdFreeText) {
        chooser.freeText = text;
        value = text;
    } else if (source == kIdFreeHex) {
        chooser.freeHex = text;
        value = text;
    }
}

int ChangeKeyIdModel::OnOK(const DialogAsk &ask) {
    // Clears the target left by an earlier refused OK.
    focusControl = 0;
    source = chooser.SelectedSource();
    if (value.isEmpty()) {
        if (source != kIdNone) {
            ask(U(kEmptyIdText), QString(), MB_OK | MB_ICONERROR);
            return 0;
        }
        const int answer =
            ask(U("Wybrany został brak identyfikatora, większość aplikacji nie będzie potrafiła sparować kluczy i "
                  "certyfikatów bez podanego identyfikatora.\n\nCzy na pewno chcesz pozostawić pusty "
                  "identyfikator?"),
                QString(), MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2);
        // Any answer but Yes keeps the dialog open, and No is the preselected button.
        if (answer != IDYES) return 0;
    }
    // -1 survives as the hidden marker; otherwise the tick is written back, so 1 with the box
    // cleared becomes 0.
    if (relatedObjects != -1) relatedObjects = relatedChecked ? 1 : 0;
    if (source == kIdFreeHex) {
        std::vector<std::uint8_t> bytes;
        // The parsed bytes are discarded: the conversion serves only as a syntax check, and value
        // stays text.
        if (!KeyIdBytesForSource(source, value, bytes)) {
            ask(U("Niepoprawny ciąg bajtów zapisany szesnastkowo."), QString(), MB_OK | MB_ICONERROR);
            focusControl = kCtlIdValue;
            return 0;
        }
    }
    return IDOK;
}
