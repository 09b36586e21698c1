#pragma once

// What the card tree's nodes ask of the program: message boxes, the wait
// cursor and the wait dialog, and the certificate store search with the
// program's store settings. Installed for the life of the object.

#include "src/TokenDesk/certificatestores.h"
#include "src/TokenDesk/nodeui.h"

#include <memory>

class CWaitDlg;
struct TokendeskSettings;

class CTokendeskServices : public tokendesk::NodeUi, public CertificateStoreSearch {
public:
    explicit CTokendeskServices(const TokendeskSettings &settings);
    ~CTokendeskServices() override;

    // NodeUi
    void ShowMessage(tokendesk::MessageIcon icon, const CString &title, const CString &text) override;
    void SetWaitCursor(bool wait) override;
    void OpenWaitDialog() override;
    void SetWaitText(const CString &text) override;
    void CloseWaitDialog() override;

    // CertificateStoreSearch
    int SearchMode() const override;
    CString StoresWithKey() const override;
    CString SearchedStores() const override;
    void DescribeCertificateStores(ObjectProperties &node, const std::uint8_t *der, std::size_t length,
                                   const CString &storeNames) override;

    CWaitDlg *GetWaitDialog() const { return m_wait.get(); }

private:
    const TokendeskSettings &m_settings;
    std::unique_ptr<CWaitDlg> m_wait;
    int m_cursorDepth = 0;
};
