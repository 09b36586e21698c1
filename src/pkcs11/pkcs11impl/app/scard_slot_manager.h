#pragma once

#include <memory>
#include <string>

#include "app/pkcs11_log.h"
#include "app/slot.h"
#include "libutils/src/ptrlist.h"

// The slot of one application of the card in a reader.
class CPkcs15Slot : public CPkcs11Slot {
public:
    CPkcs15Slot();
    ~CPkcs15Slot() override;

    // With `createToken` the slot makes its token anew for its reader and
    // application.
    CK_RV Assign(CK_SLOT_ID slotId, bool createToken) override;
    CK_RV Release() override;
    CK_RV GetSlotInfo(CK_SLOT_INFO *info) override;
    CPkcs11Token *GetToken() override { return m_token.get(); }

    const std::string &ReaderName() const { return m_readerName; }
    void SetReaderName(const char *name) { m_readerName = name ? name : ""; }
    int ApplicationIndex() const { return m_applicationIndex; }
    void SetApplicationIndex(int index) { m_applicationIndex = index; }

private:
    std::string m_readerName;
    int m_applicationIndex = -1;
    std::unique_ptr<CPkcs11Token> m_token;
};

// The card slots: as many per reader as its card carries applications,
// bounded by the minimum and maximum per card.
class SCardSlotManager : public CPkcs11SlotManager {
public:
    explicit SCardSlotManager(bool removalAllowed);
    ~SCardSlotManager() override;

    CK_RV InitSlots(const CK_C_INITIALIZE_ARGS *args) override;
    CK_RV RefreshSlots() override;
    CK_RV ReleaseSlots() override;
    CPkcs11Slot *GetSlotByIndex(CK_ULONG index) override;
    CPkcs11Slot *GetSlotById(CK_SLOT_ID slotId) override;
    CK_ULONG GetSlotCount() override;
    CK_RV SetOption(CK_ULONG optionId, const void *value, CK_ULONG length) override;

    // "<empty>", or every slot as "id@reader[#index]" joined by ", ".
    std::string SlotListText() const;

protected:
    bool OptionLoggingValue() const override { return m_log.IsEnabled(); }
    bool OptionRemoveValue() const override { return m_removalAllowed; }
    std::uint32_t OptionMaxValue() const override { return m_maxPerCard; }
    std::uint32_t OptionMinValue() const override { return m_minPerCard; }

private:
    void refreshReader(class SCReaderInfo &reader);
    int slotsOfReader(const char *name) const;

    Pkcs11Log m_log;
    TypedPointerList<CPkcs15Slot> m_slots{1};
    std::uint32_t m_minPerCard = 0;
    std::uint32_t m_maxPerCard = 0;
    bool m_removalAllowed;
};
