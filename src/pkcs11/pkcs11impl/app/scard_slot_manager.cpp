#include "app/scard_slot_manager.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/pkcs11_format.h"
#include "app/tokendesk.h"
#include "scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/token/token.h"
#include "src/pkcs11/pkcs11impl/token/tokenfields.h"

CPkcs15Slot::CPkcs15Slot() = default;

CPkcs15Slot::~CPkcs15Slot() = default;

CK_RV CPkcs15Slot::Assign(CK_SLOT_ID slotId, bool createToken)
{
    CPkcs11Slot::Assign(slotId, createToken);
    if (createToken) {
        m_token.reset();
        if (STokenDeskBackend *backend = STokenDesk::Instance().Backend())
            m_token.reset(backend->CreateToken(m_readerName.c_str(), m_applicationIndex));
    }
    return CKR_OK;
}

CK_RV CPkcs15Slot::Release()
{
    CPkcs11Slot::Release();
    m_readerName.clear();
    m_applicationIndex = -1;
    m_token.reset();
    return CKR_OK;
}

CK_RV CPkcs15Slot::GetSlotInfo(CK_SLOT_INFO *info)
{
    const CK_RV rv = CPkcs11Slot::GetSlotInfo(info);
    if (rv != CKR_OK) return rv;
    PadBlankField(info->slotDescription, sizeof(info->slotDescription), m_readerName.c_str(), -1);
    info->flags = CKF_REMOVABLE_DEVICE | CKF_HW_SLOT;
    if (STokenDeskBackend *backend = STokenDesk::Instance().Backend())
        backend->FillSlotInfo(m_readerName.c_str(), m_applicationIndex, info);
    return CKR_OK;
}

SCardSlotManager::SCardSlotManager(bool removalAllowed)
    : m_log("SCard Manager: "), m_removalAllowed(removalAllowed)
{
    m_log.SetEnabled(true);
    STokenDesk::Instance().InitReaderSubsystems();
}

SCardSlotManager::~SCardSlotManager()
{
    STokenDesk::Instance().ReleaseReaderSubsystems();
    m_slots.Clear();
}

CK_RV SCardSlotManager::InitSlots(const CK_C_INITIALIZE_ARGS *args)
{
    m_log.Call("InitSlots", Pkcs11Log::Starting, CKR_OK, "Initializing slot list");
    CK_RV rv = m_lock.Initialize(args);
    if (rv != CKR_OK) return rv;
    rv = m_lock.Create();
    if (rv != CKR_OK) return rv;
    rv = RefreshSlots();
    m_log.Call("InitSlots", Pkcs11Log::Complete, rv, "Initialized slot list, have %d slots",
               static_cast<int>(m_slots.GetCount()));
    return rv;
}

int SCardSlotManager::slotsOfReader(const char *name) const
{
    int count = 0;
    for (ListPosition pos = m_slots.GetHeadPosition(); pos;) {
        const CPkcs15Slot *slot = m_slots.GetNext(pos);
        if (slot->ReaderName() == name) ++count;
    }
    return count;
}

void SCardSlotManager::refreshReader(SCReaderInfo &reader)
{
    const char *name = reader.Name() ? reader.Name() : "";
    const bool gone = reader.TestFlags(RI_IGNORED | RI_DISABLED);
    int wanted = static_cast<int>(m_minPerCard);
    if ((m_minPerCard == 0 || m_maxPerCard == 0) && !gone) {
        m_log.Call("RefreshSlots", Pkcs11Log::Debug, CKR_OK, "Refreshing reader %s contents to get app count", name);
        const ScStatus status = STokenDesk::Instance().RefreshReaderInfo(&reader, -1, false);
        if (status != SC_OK) {
            const CK_RV mapped = MapScErrorToCkr(status);
            m_log.Call("RefreshSlots", Pkcs11Log::Warning, mapped,
                       "Refreshing reader contents failed with error %s, error ignored",
                       CkRvName(mapped));
        }
        wanted = reader.ApplicationCount();
        if (wanted == 0) {
            m_log.Call("RefreshSlots", Pkcs11Log::Debug, CKR_OK, "No apps found on card in reader %s, assuming one slot",
                       name);
            wanted = 1;
        } else {
            m_log.Call("RefreshSlots", Pkcs11Log::Debug, CKR_OK, "Found %d apps on card in reader %s", wanted, name);
        }
    }
    if (gone)
        wanted = 0;
    else if (m_maxPerCard != 0 && static_cast<int>(m_maxPerCard) < wanted)
        wanted = static_cast<int>(m_maxPerCard);
    else if (m_minPerCard != 0 && static_cast<int>(m_minPerCard) > wanted)
        wanted = static_cast<int>(m_minPerCard);

    const int present = slotsOfReader(name);
    if (present < wanted) {
        m_log.Call("RefreshSlots", Pkcs11Log::Debug, CKR_OK, "Creating additional %d slots for reader %s",
                   wanted - present, name);
        for (int index = present; index < wanted; ++index) {
            CPkcs15Slot *slot = new (std::nothrow) CPkcs15Slot();
            if (!slot) return;
            try {
                slot->SetReaderName(name);
                slot->SetApplicationIndex(index);
                m_slots.AddTail(slot);
            } catch (const std::bad_alloc &) {
                delete slot;
                return;
            }
        }
    } else if (present > wanted) {
        if (!m_removalAllowed) {
            m_log.Call("RefreshSlots", Pkcs11Log::Debug, CKR_OK, "Have extra %d slots on reader %s, leaving reserved",
                       present - wanted, name);
            return;
        }
        if (gone)
            m_log.Call("RefreshSlots", Pkcs11Log::Debug, CKR_OK, "Removing all %d slots for nonexistent reader %s",
                       present, name);
        else
            m_log.Call("RefreshSlots", Pkcs11Log::Debug, CKR_OK, "Removing extra %d slots for reader %s",
                       present - wanted, name);
        int toRemove = present - wanted;
        for (ListPosition pos = m_slots.GetTailPosition(); pos && toRemove > 0;) {
            ListPosition here = pos;
            CPkcs15Slot *slot = m_slots.GetPrev(pos);
            if (slot->ReaderName() == name) {
                m_slots.DeleteAt(here);
                --toRemove;
            }
        }
    }
}

CK_RV SCardSlotManager::RefreshSlots()
{
    m_log.Call("RefreshSlots", Pkcs11Log::Starting, CKR_OK,
               "Refreshing slots, slots per card: min: %d, max: %d, have already %d slots%s",
               static_cast<int>(m_minPerCard), static_cast<int>(m_maxPerCard), static_cast<int>(m_slots.GetCount()),
               m_removalAllowed ? ", removing slots allowed" : "");
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();

    STokenDesk &desk = STokenDesk::Instance();
    const ScStatus status = desk.RefreshReaderList();
    if (status == SC_OK) {
        SCReaderInfoList &readers = desk.Readers();
        for (ListPosition pos = readers.GetHeadPosition(); pos;)
            refreshReader(*readers.GetNext(pos));
    }
    const std::string list = SlotListText();
    if (status == SC_OK)
        m_log.Call("RefreshSlots", Pkcs11Log::Complete, CKR_OK, "Slots refreshed, have %d slots: %s%s",
                   static_cast<int>(m_slots.GetCount()), list.c_str(), "");
    else
        m_log.Call("RefreshSlots", Pkcs11Log::Error, MapScErrorToCkr(status),
                   "Slots refreshed, have %d slots: %s%s", static_cast<int>(m_slots.GetCount()), list.c_str(),
                   ", error ignored");
    return CKR_OK;
}

CK_RV SCardSlotManager::ReleaseSlots()
{
    {
        LockGuard guard(&m_lock);
        m_slots.Clear();
    }
    return m_lock.Destroy();
}

CPkcs11Slot *SCardSlotManager::GetSlotByIndex(CK_ULONG index)
{
    if (index >= static_cast<CK_ULONG>(m_slots.GetCount())) return nullptr;
    return m_slots.GetAt(m_slots.FindIndex(static_cast<std::int32_t>(index)));
}

CPkcs11Slot *SCardSlotManager::GetSlotById(CK_SLOT_ID slotId)
{
    for (ListPosition pos = m_slots.GetHeadPosition(); pos;) {
        CPkcs15Slot *slot = m_slots.GetNext(pos);
        if (slot->GetId() == slotId) return slot;
    }
    return nullptr;
}

CK_ULONG SCardSlotManager::GetSlotCount() { return static_cast<CK_ULONG>(m_slots.GetCount()); }

CK_RV SCardSlotManager::SetOption(CK_ULONG optionId, const void *value, CK_ULONG length)
{
    const auto *bytes = static_cast<const unsigned char *>(value);
    switch (optionId) {
    case OptionLogging:
    case OptionRemoveSlots: {
        bool on = false;
        if (bytes && length == 1)
            on = bytes[0] != 0;
        else if (bytes)
            for (CK_ULONG i = 0; i < length && !on; ++i) on = bytes[i] != 0;
        if (optionId == OptionLogging)
            m_log.SetEnabled(on);
        else
            m_removalAllowed = on;
        return CKR_OK;
    }
    case OptionMaxPerCard:
    case OptionMinPerCard: {
        if (!bytes || length != 4) return CKR_ATTRIBUTE_VALUE_INVALID;
        std::uint32_t number;
        std::memcpy(&number, bytes, 4);
        (optionId == OptionMaxPerCard ? m_maxPerCard : m_minPerCard) = number;
        return CKR_OK;
    }
    default: return CKR_ATTRIBUTE_TYPE_INVALID;
    }
}

std::string SCardSlotManager::SlotListText() const
{
    if (m_slots.IsEmpty()) return "<empty>";
    std::string text;
    for (ListPosition pos = m_slots.GetHeadPosition(); pos;) {
        const CPkcs15Slot *slot = m_slots.GetNext(pos);
        char id[32];
        if (slot->GetId() == CPkcs11Slot::kNoId)
            std::snprintf(id, sizeof(id), "<unassigned id>@");
        else
            std::snprintf(id, sizeof(id), "%08lu@", static_cast<unsigned long>(slot->GetId()));
        char index[24];
        std::snprintf(index, sizeof(index), "[#%d]", slot->ApplicationIndex());
        text += id;
        text += slot->ReaderName();
        text += index;
        text += ", ";
    }
    text.resize(text.size() - 2);
    return text;
}
