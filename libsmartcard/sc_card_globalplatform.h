#pragma once

#include <cstdint>

#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_filehdr_globalplatform.h"

// The driver of cards managed by GlobalPlatform: the card manager (issuer
// security domain) answers a SELECT without AID and publishes card
// recognition data. It records which application is selected, keeps the
// card manager's FCI and the recognition data, sends the card-management
// commands and opens the secure channel the card announces. The applet
// drivers derive from it and select their own application (the default AID).
class SCCard_GlobalPlatform : public SCCard {
public:
    SCCard_GlobalPlatform();
    ~SCCard_GlobalPlatform() override;

    const char *GetCardName() override;
    // The card-management version from the recognition data (0 when absent).
    ScStatus GetOsVersion() override;
    // ((scp << 8) | i) << 16 of the announced protocol (0 when absent).
    ScStatus GetChipVersion() override;
    ScStatus GetCardInfo(SCCardInfo *info) override;
    ScStatus GetCardType(int *variant) override;
    // Always plain; records the selected AID and the card manager's FCI.
    ScStatus SelectApplication(const std::uint8_t *aid, std::uint8_t length, std::uint8_t p2,
                               SCFileHeader **header) override;
    // The value of tag 73 of the recognition data.
    ScStatus GetCardData(std::uint8_t *buffer, std::uint32_t length) override;
    // The 8-byte chip serial of the CPLC: fabrication date, batch, serial.
    ScStatus GetSerialNumber(std::uint8_t *buffer, std::uint32_t length) override;
    // That serial from a CPLC of 42 bytes (else SC_E_NO_REFERENCED_DATA); 8,
    // or SC_E_INSUFFICIENT_BUFFER; a null buffer asks for the length.
    static ScStatus ChipSerialFromCplc(const std::uint8_t *cplc, std::uint32_t cplcLength, std::uint8_t *buffer,
                                       std::uint32_t length);
    // Mode 0 or impl -1: taken from the protocol the card announces.
    bool OpenSecureChannel(int mode, int impl) override;

    virtual const std::uint8_t *GetIsdAid();
    virtual std::uint16_t GetIsdAidLength();
    virtual bool IsIsdSelected();
    virtual bool IsDefaultApplicationSelected();
    virtual const std::uint8_t *GetDefaultApplicationAid(std::uint16_t *length);
    virtual ScStatus SelectDefaultApplication(SCFileHeader **header);
    virtual ScStatus SelectIsd(SCFileHeader **header);
    // GET DATA 0066 parsed into `header`.
    virtual ScStatus ReadCardRecognitionData(SCFileHeader_GlobalPlatform *header);

    // Card-management commands. DELETE and INSTALL data longer than one
    // block go in consecutive commands under one transaction.
    ScStatus DeleteObject(std::uint8_t p2, const std::uint8_t *data, std::uint32_t length);
    ScStatus DeleteApplication(const std::uint8_t *aid, std::uint8_t length);
    using SCCard::GetData;
    // GET DATA 80 CA (00 CA after 6E00, the value then wrapped with the
    // tag): the data length; a null buffer asks for the length only.
    ScStatus GetData(std::uint16_t tag, std::uint8_t *buffer, std::uint32_t length);
    ScStatus SendInstall(std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data, std::uint32_t length);
    // INSTALL [for install and make selectable]. A negative `privileges`
    // gives three privilege bytes (bits 0-7, 8-15, 16-23); null AIDs of
    // the load file and module are left empty.
    ScStatus InstallApplication(const std::uint8_t *elfAid, std::uint8_t elfLength, const std::uint8_t *moduleAid,
                                std::uint8_t moduleLength, const std::uint8_t *appAid, std::uint8_t appLength,
                                std::int32_t privileges, const std::uint8_t *params, std::uint16_t paramsLength,
                                const std::uint8_t *token, std::uint16_t tokenLength, bool combined);
    ScStatus SetStatus(std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data, std::uint8_t length);

    // Selects the card manager and reads the recognition data again.
    ScStatus RefreshCardRecognitionData(SCFileHeader_GlobalPlatform **object);
    // The recognition data, without selecting anything when it is known.
    SCFileHeader_GlobalPlatform *CardRecognitionObject();
    // The card manager's FCI, read once.
    SCFileHeader_GlobalPlatform *GetIsdHeader();
    // Reads the card manager's FCI again and re-selects the application.
    ScStatus RefreshIsdHeader();
    std::uint16_t SelectedAidLength() const { return m_selectedAidLen; }

protected:
    // SC_E_CARD_NEEDED_REINIT, traced: an applet driver no longer knows what
    // is selected.
    ScStatus stateLost();
    // The applet drivers' CPLC: from the card manager's FCI (A5 or the top
    // level, 9F6E else 9F7F), else by GET DATA 9F7F with the card manager
    // selected; the default application is selected again afterwards.
    ScStatus ReadIsdCplc(std::uint8_t *buffer, std::uint32_t length);
    // The 8-byte chip serial of a 42-byte ReadIsdCplc.
    ScStatus SerialNumberFromIsdCplc(std::uint8_t *buffer, std::uint32_t length);

    static constexpr std::uint16_t kMaxAid = 16;

    // A recorded object that was read and found absent.
    static SCFileHeader_GlobalPlatform *const kAbsent;
    static bool IsPresent(const SCFileHeader_GlobalPlatform *object)
    {
        return object != nullptr && object != kAbsent;
    }

    std::uint8_t m_selectedAid[kMaxAid];
    std::uint16_t m_selectedAidLen;
    std::uint8_t m_defaultAid[kMaxAid];
    std::uint16_t m_defaultAidLen;
    SCFileHeader_GlobalPlatform *m_pIsdHeader;
    SCFileHeader_GlobalPlatform *m_pCardRecognitionData;

private:
    // Selects the card manager keeping its FCI, then the application that
    // was selected before; `reselected` gets the result of that SELECT.
    ScStatus accessCardManager(ScStatus *reselected);
    ScStatus sendInBlocks(std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, bool chained, const std::uint8_t *data,
                          std::uint32_t length);
    std::uint32_t blockSize();
    static void replace(SCFileHeader_GlobalPlatform *&slot, SCFileHeader_GlobalPlatform *object);
};

// The SELECT of an applet while a driver detects its card, sent through the
// reader (traced with the default trace flags): whether it answered 9000 or 61xx.
bool ProbeApplicationOnReader(SCReader &reader, const std::uint8_t *aid, std::uint8_t length);

// The card factory's detection: a card whose recognition data holds the
// GlobalPlatform card identifier.
ScStatus DetectGlobalPlatformCard(SCReader &reader, SCCard **pNewCard);
