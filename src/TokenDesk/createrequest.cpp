#include "src/TokenDesk/createrequest.h"

#include "src/TokenDesk/commandids.h"

namespace {
CString U(const char *utf8) { return CStringFromUtf8(utf8, -1); }
}  // namespace

void CCreateRequestDialog::SetUi(RequestDialogUi *ui) {
    m_ui = ui;
    pkcs10Panel.SetUi(ui);
    cvPanel.SetUi(ui);
}

int CCreateRequestDialog::Message(const CString &text) {
    return m_ui != nullptr ? m_ui->Message(text, U("Zgłoszenie certyfikacyjne"), MB_OK | MB_ICONERROR) : IDOK;
}

CString CCreateRequestDialog::TitleText() const {
    return keyLabel.isEmpty() ? U("Zgłoszenie certyfikacyjne dla klucza...")
                              : U("Zgłoszenie certyfikacyjne dla %1...").arg(keyLabel);
}

void CCreateRequestDialog::OnInitDialog() {
    m_notOffered = kindsNotOffered;
    if (keyType == 1 || keyType == 2) m_notOffered |= 2;
    FillRequestTypes();
    ShowPanel();
}

void CCreateRequestDialog::FillRequestTypes() {
    m_types.clear();
    selectedType = -1;
    if ((m_notOffered & 3) == 3) {
        m_types.push_back({U("Nie można utworzyć zgłoszenia certyfikacyjnego dla wybranego typu klucza"), 0});
        selectedType = 0;
        requestType = 0;
        return;
    }
    if ((m_notOffered & 1) == 0) m_types.push_back({U("Zgłoszenie dla certyfikatu X.509 (format PKCS#10)"), 1});
    if ((m_notOffered & 2) == 0) m_types.push_back({U("Zgłoszenie dla CV-Certyfikatu"), 2});
    for (std::size_t i = 0; i < m_types.size(); ++i)
        if (m_types[i].type == requestType) selectedType = static_cast<int>(i);
    if (selectedType < 0) {
        selectedType = 0;
        requestType = m_types[0].type;
    }
}

void CCreateRequestDialog::ShowPanel() {
    selectedType = -1;
    for (std::size_t i = 0; i < m_types.size(); ++i)
        if (m_types[i].type == requestType) selectedType = static_cast<int>(i);
    if (requestType != 1 && requestType != 2) {
        m_visible = 0;
        return;
    }
    m_visible = requestType;
    if (requestType == 1) {
        if (!m_pkcs10Created) {
            pkcs10Panel.OnInitDialog();
            m_pkcs10Created = true;
        }
        pkcs10Panel.FillAlgorithms(keyType, signatureAlgorithm, pkcs10Restrictions, keySize);
        if (keyType == 3) pkcs10Panel.SelectEcAlgorithmForKeySize(keySize);
        signatureAlgorithm = pkcs10Panel.GetSelectedAlgorithm();
    } else {
        if (!m_cvCreated) {
            cvPanel.OnInitDialog();
            m_cvCreated = true;
        }
        cvPanel.FillAlgorithms(keyType, signatureAlgorithm);
        if (keyType == 3) cvPanel.SelectEcAlgorithmForKeySize(keySize);
        signatureAlgorithm = cvPanel.GetSelectedAlgorithm();
    }
}

void CCreateRequestDialog::OnTypeChanged(int index) {
    const int a = m_visible == 1 ? pkcs10Panel.GetSelectedAlgorithm()
                  : m_visible == 2 ? cvPanel.GetSelectedAlgorithm()
                                   : 0;
    const int b = index >= 0 && index < static_cast<int>(m_types.size()) ? m_types[static_cast<std::size_t>(index)].type
                                                                          : 0;
    requestType = b;
    if (a != 0 && b != 0) signatureAlgorithm = a;
    ShowPanel();
}

int CCreateRequestDialog::OnOK(bool focusInDnList) {
    editRowRequested = false;
    if (m_visible == 1 && focusInDnList &&
        (pkcs10Panel.IsAddRowSelected() || (pkcs10Panel.Rows().empty() && pkcs10Panel.selectedRow < 0))) {
        editRowRequested = true;
        return 0;
    }
    requestType = selectedType >= 0 && selectedType < static_cast<int>(m_types.size())
                      ? m_types[static_cast<std::size_t>(selectedType)].type
                      : 0;
    signatureAlgorithm = m_visible == 1 ? pkcs10Panel.GetSelectedAlgorithm()
                         : m_visible == 2 ? cvPanel.GetSelectedAlgorithm()
                                          : 0;
    if (signatureAlgorithm == 0) {
        Message(U("Brak dostępnych algorytmów podpisu dla wybranego klucza"));
        return 0;
    }
    if (requestType == 2) {
        CString message;
        const int control = cvPanel.ValidateForOk(message);
        if (control != 0) {
            Message(message);
            if (m_ui != nullptr) m_ui->Focus(control);
            return 0;
        }
        cvPanel.StoreLastUsedParameters();
        return IDOK;
    }
    if (requestType == 1) {
        pkcs10Panel.CollectDn();
        return IDOK;
    }
    return 0;
}
