/*
 * Registers the one live application object in a file-wide pointer, keeps Qt's translation
 * catalogue installed for as long as that object lives, and finds the provider name on first
 * request.
 */
#include "src/TokenDesk/tokendeskapp.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

CTokendeskApp *g_app = nullptr;

}  // namespace

CTokendeskApp::CTokendeskApp(ModuleConfiguration module, TokendeskSettings settings)
    : m_module(std::move(module)), m_settings(std::move(settings))
{
    g_app = this;
    // The program's texts are Polish; so are Qt's with its catalogue.
    auto catalogue = std::make_unique<QTranslator>();
    if (QCoreApplication::instance() != nullptr && catalogue->load(QStringLiteral(":/trans/qt_pl.qm")) &&
        QCoreApplication::installTranslator(catalogue.get()))
        m_qtCatalogue = std::move(catalogue);
}

CTokendeskApp::~CTokendeskApp()
{
    if (m_qtCatalogue)
        QCoreApplication::removeTranslator(m_qtCatalogue.get());
    // Only the registered object clears the pointer, so destroying another one leaves it alone.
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
    // A separate flag marks the read, so an empty name is not looked up again.
    if (!m_cspNameRead) {
        m_cspName = FindConfiguredCspName();
        m_cspNameRead = true;
    }
    return m_cspName;
}
