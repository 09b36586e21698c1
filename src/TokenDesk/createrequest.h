#pragma once

// Model of the certificate request dialog (template 410, "Zgłoszenie
// certyfikacyjne"): the kind of request and the panel shown for it.

#include <vector>

#include "src/TokenDesk/cvpanel.h"
#include "src/TokenDesk/pkcs10panel.h"

class CCreateRequestDialog {
public:
    struct TypeItem {
        CString text;
        int type = 0;
    };

    void SetUi(RequestDialogUi *ui);

    void OnInitDialog();
    CString TitleText() const;
    void FillRequestTypes();
    // Shows the panel of requestType: the list's selection, the algorithms.
    void ShowPanel();
    // Selection change of 1127 to `index`.
    void OnTypeChanged(int index);
    // 0: stay open; IDOK: close. `focusInDnList` and the add-row state come
    // from the PKCS#10 panel's view.
    int OnOK(bool focusInDnList);
    // 1 PKCS#10, 2 CV, 0 none shown.
    int VisiblePanel() const { return m_visible; }
    bool PanelCreated(int type) const { return type == 1 ? m_pkcs10Created : m_cvCreated; }

    const std::vector<TypeItem> &TypeItems() const { return m_types; }
    int selectedType = -1;

    CPkcs10RequestPanel pkcs10Panel;
    CCvCertRequestPanel cvPanel;
    int requestType = 1;
    int keyType = -1;
    int keySize = 0;
    int signatureAlgorithm = 0;
    CString keyLabel = EmptyCString();
    int kindsNotOffered = 0;
    int pkcs10Restrictions = 0;
    // Set by OnEditRow: the PKCS#10 view opens the editor of its current row.
    bool editRowRequested = false;

private:
    int Message(const CString &text);

    RequestDialogUi *m_ui = nullptr;
    std::vector<TypeItem> m_types;
    int m_notOffered = 0;
    int m_visible = 0;
    bool m_pkcs10Created = false;
    bool m_cvCreated = false;
};
