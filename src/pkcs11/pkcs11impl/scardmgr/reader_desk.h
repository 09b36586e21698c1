#pragma once

// The reader side of the reader manager: starting the card library's reader
// subsystems, the reader list with its records, and the configuration each
// reader gets.

#include <cstdint>

#include "app/tokendesk.h"

class SCReader;

// Card-library option bits of the PKCS#15 options word (bits 11-15).
std::uint16_t CardOptionsOf(std::uint32_t pkcs15Options);

// Limits as the reader settings store them: a send limit of 0 or above 255
// is 255, a receive limit of 0 or above 256 is 256.
void SetReaderSendLimit(std::uint16_t &limit, std::uint32_t value);
void SetReaderReceiveLimit(std::uint16_t &limit, std::uint32_t value);

// The built-in settings of some reader models, by reader name.
void ApplyReaderModelDefaults(const char *readerName, SCReaderConfig &settings);

// The configuration entry whose pattern matches the reader name best (the
// first of equal scores), or none.
SCReaderConfig *FindReaderConfigFor(const STokenDesk &desk, const char *readerName);

// Allowed-reader patterns, the reader's configuration entry or the model
// defaults, then the reader started. SC_E_PKCS15_IGNORE_READER for a reader
// the configuration leaves out.
ScStatus ApplyReaderConfig(STokenDesk &desk, SCReader &reader);

// The reader subsystems and reader list over the card library; the card
// state and the tokens are a derived backend's.
class SCardReaderDesk : public STokenDeskBackend {
public:
    explicit SCardReaderDesk(STokenDesk &desk) : m_desk(desk) {}

    ScStatus InitReaderSubsystems() override;
    void ReleaseReaderSubsystems() override;
    ScStatus RefreshReaderList(SCReaderInfoList &readers) override;

protected:
    STokenDesk &Desk() const { return m_desk; }

private:
    std::uint32_t options() const { return static_cast<std::uint32_t>(m_desk.GetPkcs15Flags()); }
    void applyTraceSwitches() const;

    STokenDesk &m_desk;
};
