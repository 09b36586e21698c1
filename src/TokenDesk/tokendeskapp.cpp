#include "src/TokenDesk/tokendeskapp.h"

namespace {

CTokendeskApp *g_app = nullptr;

}  // namespace

CTokendeskApp::CTokendeskApp(ModuleConfiguration module, TokendeskSettings settings)
    : m_module(std::move(module)), m_settings(std::move(settings))
{
    g_app = this;
}

CTokendeskApp::~CTokendeskApp()
{
    if (g_app == this)
        g_app = nullptr;
}

CTokendeskApp *CTokendeskApp::Instance() { return g_app; }

const CImageObjectHolder &CTokendeskApp::GetImageHolder()
{
    static const CImageObjectHolder holder;
    return holder;
}

const CString &CTokendeskApp::GetCspName()
{
    if (!m_cspNameRead) {
        m_cspName = FindConfiguredCspName();
        m_cspNameRead = true;
    }
    return m_cspName;
}
