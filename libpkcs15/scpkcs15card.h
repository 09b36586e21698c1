#pragma once

// A smart card as a set of PKCS#15 applications: the applications found
// through EF(DIR) or by selecting the PKCS#15 AID, new applications with
// their DIR record and structure, and their removal.

#include <cstdint>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15carddir.h"
#include "libpkcs15/scpkcs15pinpolicy.h"
#include "libutils/src/ptrlist.h"

// Bits of the card's flags.
constexpr std::uint32_t SC_PKCS15_CARD_OPTION_SKIP_OTHERS = 0x0001;  // applications get state 0x8000
constexpr std::uint32_t SC_PKCS15_CARD_OPTION_SKIP_OTHERS2 = 0x0002;  // applications get state 0x4000
constexpr std::uint32_t SC_PKCS15_CARD_REFRESHED = 0x4000;
constexpr std::uint32_t SC_PKCS15_CARD_LIST_VALID = 0x8000;

// The most PKCS#15 AID occurrences the probe of a card without EF(DIR) takes.
constexpr int SC_PKCS15_MAX_AID_OCCURRENCES = 16;


class SCPkcs15Card : public TypedPointerList<SCPkcs15App> {
public:
    explicit SCPkcs15Card(SCCard *card);
    ~SCPkcs15Card() override;

    ScStatus Refresh();
    ScStatus AddApplication(SCPkcs15App **out, const SCCardProfile &refs, const char *label);
    // `oid` null or empty: the card type's profile OID.
    ScStatus CreateDirRecord(ASNPkcs15DIRRecord **out, const char *label, const char *oid);
    SCPkcs15App *NewApplication();
    ScStatus CommitApplication(SCPkcs15App *app, const char *userPin, SCPkcs15PinPolicy *userPolicy,
                               const char *soPin, SCPkcs15PinPolicy *soPolicy);
    ScStatus RemoveAllApplications();
    ScStatus RemoveApplication(SCPkcs15App *app);
    int IndexOf(const SCPkcs15App *app) const;
    int GetApplicationCount() const { return GetCount(); }
    bool IsReferenceUsedElsewhere(int reference, const std::uint16_t *path, std::uint16_t count,
                                  const SCPkcs15App *asking, std::uint32_t mask, const ASNobject *object);

    bool IsListValid() const { return (m_flags & SC_PKCS15_CARD_LIST_VALID) != 0; }
    bool HasRefreshed() const { return (m_flags & SC_PKCS15_CARD_REFRESHED) != 0; }
    void SetSkipOthersOption(bool on);
    std::uint32_t GetFlags() const { return m_flags; }
    ScStatus GetLastStatus() const { return m_lastStatus; }
    SCCard *GetCard() const { return m_pCard; }
    SCPkcs15CardDir &Dir() { return m_dir; }

private:
    // The card, owner, DIR record and option bits of a new application.
    void Attach(SCPkcs15App &app, ASNPkcs15DIRRecord *record);
    // Applications from PKCS#15 AID selections (and the SigG application) of a card without DIR records.
    ScStatus Probe(bool &found);
    // Unlinks `app` with its DIR record; EF(DIR) goes to the first other application.
    void Drop(SCPkcs15App *app);

    SCPkcs15CardDir m_dir;
    SCCard *m_pCard;
    std::uint32_t m_flags = 0;
    ScStatus m_lastStatus = 0;
};
