/*
 * Walks the configured path list until one PKCS#11 module loads, and answers slot and token
 * lookups by passing them to the module item that the load has filled.
 */
#include "src/TokenDesk/tokendeskdoc.h"

#include "src/TokenDesk/token.h"

#include <QStringList>

CTokendeskDoc::CTokendeskDoc(const ModuleConfiguration &module)
    : m_paths(module.modulePaths), m_params(module.initParams), m_version(module.pkcs11Version)
{
}

CTokendeskDoc::~CTokendeskDoc() = default;

bool CTokendeskDoc::LoadModule()
{
    // Entries are trimmed and empty ones skipped, so "a.dll| |b.dll" gives two attempts.
    const QStringList paths = m_paths.split(u'|');
    bool tried = false;
    for (const QString &entry : paths) {
        const QString path = entry.trimmed();
        if (path.isEmpty())
            continue;
        tried = true;
        // No parameters: none reach the module (pReserved stays null).
        const char16_t *params =
            m_params.isEmpty() ? nullptr : reinterpret_cast<const char16_t *>(m_params.utf16());
        // utf16() points into the string itself, so path and m_params must stay alive and
        // unchanged during this call.
        const int result =
            m_module.LoadModule(m_device, reinterpret_cast<const char16_t *>(path.utf16()), params, m_version);
        if (result == 0)
            return true;
        // Only a module that cannot be loaded or bound lets the next one try.
        if (result != tokendesk::E_P11D_LOAD_FAILED && result != tokendesk::E_P11D_NO_INTERFACE)
            return false;
    }
    // Reached with nothing tried only when the list has no usable entry; the status node then
    // shows the raw list instead of a load error.
    if (!tried) {
        m_module.root.DeleteChildren();
        m_module.root.SetCaption(
            CStringFromUtf8("Błąd ładowania biblioteki (pusta lub niepoprawna ścieżka do biblioteki: ", -1) + m_paths +
            QStringLiteral(")."));
    }
    return false;
}

bool CTokendeskDoc::HasSlots(bool withToken) const { return m_module.HasSlots(withToken ? 1 : 0) != 0; }

Token *CTokendeskDoc::FindTokenBySlotId(int slotIndex) { return m_module.FindTokenBySlotId(slotIndex); }

Token *CTokendeskDoc::FindTokenByObjectHandle(CK_OBJECT_HANDLE handle) { return m_module.FindTokenByObjectHandle(handle); }
