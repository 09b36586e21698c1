#pragma once

// The card manager's document: the one PKCS#11 device and the module item
// with the reader nodes, the configured module list ("|"-separated paths,
// tried in order) and the status node of the last load failure.

#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/p11device.h"
#include "src/TokenDesk/slot.h"

class Token;

class CTokendeskDoc {
public:
    explicit CTokendeskDoc(const ModuleConfiguration &module);
    ~CTokendeskDoc();
    CTokendeskDoc(const CTokendeskDoc &) = delete;
    CTokendeskDoc &operator=(const CTokendeskDoc &) = delete;

    // Loads and initialises the module from the path list; on failure the
    // status node holds the error.
    bool LoadModule();

    TypedPointerList<Slot> &GetSlots() { return m_module.readers; }
    ModuleItem &GetModuleItem() { return m_module; }
    const ObjectProperties &GetStatus() const { return m_module.root; }
    bool IsModuleLoaded() const { return m_device.HasModule(); }
    bool IsDeviceInitialized() const { return m_device.IsInitialized(); }
    tokendesk::P11Device &GetDevice() { return m_device; }
    // With `withToken` false: whether there is any reader; true: whether a
    // reader holds a present token.
    bool HasSlots(bool withToken) const;
    Token *FindTokenBySlotId(int slotIndex);
    Token *FindTokenByObjectHandle(CK_OBJECT_HANDLE handle);

    const CString &GetModulePaths() const { return m_paths; }

    bool showOnlyReadersWithTokens = false;
    bool advancedCommands = false;

private:
    tokendesk::P11Device m_device;
    ModuleItem m_module;
    CString m_paths;
    CString m_params;
    int m_version = 0;
};
