/*
 * Installs itself as the user interface of the tree nodes and as their certificate store search,
 * and withdraws when destroyed. Messages, cursor and wait dialog go to Qt widgets, while the
 * search methods answer from the program's settings.
 */
#include "src/TokenDesk/appservices.h"

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/storerows.h"
#include "src/TokenDesk/tokendeskapp.h"

#include <QApplication>

// The settings are kept by reference and read at each call, so later changes take effect and the
// settings must outlive this object.
CTokendeskServices::CTokendeskServices(const TokendeskSettings &settings) : m_settings(settings)
{
    tokendesk::SetNodeUi(this);
    SetCertificateStoreSearch(this);
}

CTokendeskServices::~CTokendeskServices()
{
    // Another object may have been installed since; its registration is left alone.
    if (tokendesk::GetNodeUi() == this)
        tokendesk::SetNodeUi(nullptr);
    if (GetCertificateStoreSearch() == this)
        SetCertificateStoreSearch(nullptr);
    // Qt stacks override cursors, so each one still set here needs its own restore.
    while (m_cursorDepth > 0)
        SetWaitCursor(false);
}

void CTokendeskServices::ShowMessage(tokendesk::MessageIcon icon, const CString &title, const CString &text)
{
    ShowMessageBox(nullptr, text, title,
                   MB_OK | (icon == tokendesk::MessageIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION));
}

void CTokendeskServices::SetWaitCursor(bool wait)
{
    if (wait) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The depth counts this object's own cursors, so a surplus SetWaitCursor(false) does not
        // remove one set elsewhere.
        ++m_cursorDepth;
    } else if (m_cursorDepth > 0) {
        QApplication::restoreOverrideCursor();
        --m_cursorDepth;
    }
}

void CTokendeskServices::OpenWaitDialog()
{
    if (!m_wait)
        m_wait = std::make_unique<CWaitDlg>(nullptr);
    m_wait->ShowText(m_wait->GetText());
}

void CTokendeskServices::SetWaitText(const CString &text)
{
    if (!m_wait)
        m_wait = std::make_unique<CWaitDlg>(nullptr);
    m_wait->ShowText(text);
    // Repaints at once, without waiting for the event loop.
    if (QWidget *parent = QApplication::activeWindow())
        parent->repaint();
}

// Destroys the dialog; GetWaitDialog() gives null until it is opened again.
void CTokendeskServices::CloseWaitDialog() { m_wait.reset(); }

int CTokendeskServices::SearchMode() const { return m_settings.searchCertsInStores; }

CString CTokendeskServices::StoresWithKey() const { return m_settings.searchedCertStoresWithKey; }

CString CTokendeskServices::SearchedStores() const { return m_settings.StoreListForSearch(); }

void CTokendeskServices::DescribeCertificateStores(ObjectProperties &node, const std::uint8_t *der,
                                                   std::size_t length, const CString &storeNames)
{
    ::DescribeCertificateStores(&node, der, length, CString(), storeNames);
}
