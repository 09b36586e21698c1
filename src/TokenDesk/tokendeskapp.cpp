#include "src/TokenDesk/tokendeskapp.h"

#include "registry/registry.h"
#include "src/TokenDesk/certstores.h"

namespace {

CTokendeskApp *g_app = nullptr;

CString ReadUserString(const char *name)
{
    return ReadDeskString(orvalis::platform::RegistryHive::CurrentUser, kTokenDeskKey, name)
        .value_or(EmptyCString());
}

}  // namespace

TokendeskSettings TokendeskSettings::Read()
{
    TokendeskSettings s;
    s.showDisableOperation = ReadUserDword("showDisableOperation", 0) != 0;
    s.showOnlyReadersWithTokens = ReadUserDword("showOnlyReadersWithTokens", 0) != 0;
    s.enablePinpad = ReadUserOrMachineDword("enablePinpad", 0) != 0;
    s.allAttributesOnCertImport = ReadUserOrMachineDword("allAttributesOnCertImport", 0) != 0;
    s.enableAdvancedCommands = ReadUserDword("enableAdvancedCommands", 0) != 0;
    s.showPinContextMenuOnRoot = ReadUserDword("showPinContextMenuOnRoot", 0) != 0;
    s.serviceMode = ReadUserDword("serviceMode", 0) != 0;
    const std::uint32_t search = ReadUserDword("SearchCertsInStores", 0);
    s.searchCertsInStores = search <= 2 ? static_cast<int>(search) : 0;
    s.searchedCertStores = ReadUserString("SearchedCertStores");
    s.skippedCertStores = ReadUserString("SkippedCertStores");
    s.searchedCertStoresWithKey = ReadUserString("SearchedCertStoresWithKey");
    return s;
}

CString TokendeskSettings::StoreListForSearch() const
{
    const std::vector<CString> skipped = SplitStoreNames(skippedCertStores.isEmpty() ? QStringLiteral(";")
                                                                                     : skippedCertStores);
    CString list = EmptyCString();
    for (const CString &name : SplitStoreNames(searchedCertStores)) {
        bool skip = false;
        for (const CString &other : skipped)
            skip = skip || name.compare(other, Qt::CaseInsensitive) == 0;
        if (skip)
            continue;
        if (!list.isEmpty())
            list += u';';
        list += name;
    }
    return list;
}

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
