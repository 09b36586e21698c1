#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libsmartcard/sc_readerconfig.h"
#include "libsmartcard/sc_status.h"
#include "libutils/src/tlists.h"
#include "pkcs11.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

class CPkcs11Token;

// The card layer behind the reader records: lists the readers, reads their
// cards and makes the token of one card application. Until a card layer is
// installed the desk has no readers.
class STokenDeskBackend {
public:
    virtual ~STokenDeskBackend() = default;
    virtual ScStatus InitReaderSubsystems() { return SC_OK; }
    virtual void ReleaseReaderSubsystems() {}
    // Brings the reader list up to date (records added, flags set).
    virtual ScStatus RefreshReaderList(SCReaderInfoList &readers) = 0;
    virtual ScStatus RefreshReaderInfo(SCReaderInfo &reader, int applicationIndex, bool reread) = 0;
    // The token of one application of the card in the named reader; none
    // when it cannot be made.
    virtual CPkcs11Token *CreateToken(const char *readerName, int applicationIndex) = 0;
    // Fills what the reader tells of the slot (description, flags).
    virtual void FillSlotInfo(const char *readerName, int applicationIndex, CK_SLOT_INFO *info) = 0;
};

// The one reader manager and card-token layer of the process.
class STokenDesk {
public:
    static STokenDesk &Instance();

    // Installs the card layer (none: no readers); the desk does not own it.
    void SetBackend(STokenDeskBackend *backend);
    STokenDeskBackend *Backend() const { return m_backend; }

    bool SetPcscLibrary(const char *name) { return store(m_pcscLibrary, name); }
    bool SetTrebunLibrary(const char *name) { return store(m_trebunLibrary, name); }
    bool SetEnabledReaderSubsystems(const char *names) { return store(m_subsystems, names); }
    bool SetInitProfile(const char *name) { return store(m_initProfile, name); }
    // None when not set (the reader layer's default).
    const char *GetPcscLibrary() const { return optional(m_pcscLibrary); }
    const char *GetTrebunLibrary() const { return optional(m_trebunLibrary); }
    const char *GetEnabledReaderSubsystems() const { return optional(m_subsystems); }
    // None when not set.
    const char *GetInitProfile() const { return m_hasInitProfile ? m_initProfile.c_str() : nullptr; }

    // Returns the previous word.
    CK_ULONG SetPkcs15Flags(CK_ULONG flags);
    CK_ULONG GetPkcs15Flags() const { return m_pkcs15Flags; }
    // The bits of `mask` (0: all) take those of `value`; the new word.
    CK_ULONG SetReaderFlags(CK_ULONG value, CK_ULONG mask);
    CK_ULONG GetReaderFlags() const { return m_readerFlags; }

    TextStringList &AllowedReaders() { return m_allowedReaders; }

    // Reader configuration entries, in the order they were added.
    void ClearReaderConfigs() { m_readerConfigs.clear(); }
    // The entry of exactly that name (case counts), or none.
    SCReaderConfig *FindReaderConfig(const char *name) const;
    // A new entry at the end (bit 31 of its flags: ignore case), or none.
    SCReaderConfig *AddReaderConfig(const char *name, bool ignoreCase);
    std::size_t ReaderConfigCount() const { return m_readerConfigs.size(); }
    SCReaderConfig *ReaderConfigAt(std::size_t index) const;

    // Runs once: initialises only while no earlier call succeeded.
    ScStatus InitReaderSubsystems();
    // Forgets the reader records and releases the reader subsystems.
    void ReleaseReaderSubsystems();
    ScStatus RefreshReaderList();
    ScStatus RefreshReaderInfo(SCReaderInfo *reader, int applicationIndex, bool reread);
    SCReaderInfoList &Readers() { return m_readers; }

    // The secure-messaging mode (bits of `selector` of the reader flags)
    // and the kinds switched off (bits of `mask`).
    CK_ULONG GetSmMode(CK_ULONG selector) const { return m_readerFlags & selector; }
    CK_ULONG GetSmOptions(CK_ULONG mask) const { return m_readerFlags & mask; }

    // Card services of one reader record (the card layer's; defined with it).
    // Keeps the master file's header in the record (a none marker when the
    // card gave none); without `reload` a kept header or marker stays.
    ScStatus LoadMfHeader(SCReaderInfo *reader, bool reload);
    // The length of the card's serial data, copied into `buffer` when given.
    ScStatus GetCardSerial(SCReaderInfo *reader, std::uint8_t *buffer, std::uint32_t size, bool refresh);
    // The security officer's PIN reference, 0xFF when none is found.
    std::uint8_t GetSoPinReference(SCReaderInfo *reader, bool refresh);
    // The card's life-cycle answer, and its family code in `family`.
    ScStatus GetCardFamilyAndState(SCReaderInfo *reader, std::uint32_t *family);
    // A GlobalPlatform secure channel with the caller's 16 or 48 key bytes.
    ScStatus OpenGpSecureChannel(SCReaderInfo *reader, int applicationIndex, const std::uint8_t *keys,
                                 std::uint32_t keyLength, bool refresh);
    ScStatus CheckSmSessionKeys(SCReaderInfo *reader);
    // The byte count of the session keys, copied when `buffer` holds them.
    ScStatus GetSmSessionKeys(SCReaderInfo *reader, std::uint8_t *buffer, std::uint32_t size);
    ScStatus CloseSecureChannel(SCReaderInfo *reader);
    // Failures are only logged: always SC_OK.
    ScStatus ActivateCardLifeCycle(SCReaderInfo *reader, bool activate);
    ScStatus GetSysAuthKey(SCReaderInfo *reader);

    // Empties token `tokenNumber` of the card for a new owner, keeping the
    // application and its PINs where the token cannot be laid out again
    // (IAS-ECC cards, qualified parts); the user PIN becomes empty. The SO
    // PIN (a negative length: NUL-terminated) is required.
    CK_RV ReinitToken(SCReaderInfo *reader, int tokenNumber, const char *label, const char *soPin, int soPinLength);


private:
    STokenDesk() = default;
    bool store(std::string &field, const char *text);
    static const char *optional(const std::string &field) { return field.empty() ? nullptr : field.c_str(); }

    STokenDeskBackend *m_backend = nullptr;
    bool m_subsystemsUp = false;
    SCReaderInfoList m_readers;
    TextStringList m_allowedReaders;
    std::vector<std::unique_ptr<SCReaderConfig>> m_readerConfigs;
    std::string m_pcscLibrary;
    std::string m_trebunLibrary;
    std::string m_subsystems;
    std::string m_initProfile;
    bool m_hasInitProfile = false;
    CK_ULONG m_pkcs15Flags = 0;
    CK_ULONG m_readerFlags = 0;
};
