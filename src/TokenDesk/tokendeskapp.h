#pragma once

// The card manager's application object: its settings (HKEY_CURRENT_USER
// Software\Quenzel\Kalvex\TokenDesk, some also from HKEY_LOCAL_MACHINE),
// the module configuration, the shared images and the frame. While it
// lives, Qt's own buttons and dialogs speak the program's language (Qt's
// Polish catalogue from the program's resources, when they carry it).

#include <memory>

#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/imageholder.h"
#include "src/TokenDesk/textconv.h"

class CMainFrame;
class QTranslator;


class CTokendeskApp {
public:
    CTokendeskApp(ModuleConfiguration module, TokendeskSettings settings);
    ~CTokendeskApp();
    CTokendeskApp(const CTokendeskApp &) = delete;
    CTokendeskApp &operator=(const CTokendeskApp &) = delete;

    // The running application, or null.
    static CTokendeskApp *Instance();
    static const CImageObjectHolder &GetImageHolder();

    // The frame, once it exists (not owned).
    CMainFrame *GetMainFrame() const { return m_frame; }
    void SetMainFrame(CMainFrame *frame) { m_frame = frame; }

    const ModuleConfiguration &GetModuleConfiguration() const { return m_module; }
    int Pkcs11Version() const { return m_module.pkcs11Version; }
    const TokendeskSettings &GetSettings() const { return m_settings; }
    TokendeskSettings &Settings() { return m_settings; }
    bool IsServiceMode() const { return m_settings.serviceMode; }
    bool AdvancedCommandsEnabled() const { return m_settings.enableAdvancedCommands; }
    bool PinpadEnabled() const { return m_settings.enablePinpad; }
    bool AllAttributesOnCertImport() const { return m_settings.allAttributesOnCertImport; }
    // The card line's provider name (read once).
    const CString &GetCspName();

private:
    ModuleConfiguration m_module;
    TokendeskSettings m_settings;
    CMainFrame *m_frame = nullptr;
    CString m_cspName;
    std::unique_ptr<QTranslator> m_qtCatalogue;
    bool m_cspNameRead = false;
};
