#pragma once

// The card side of a reader record: whether the reader runs, whether its
// card is connected and still the same one, the card's PKCS#15
// applications and their profiles, and the secure-messaging channel set up
// for a token's application. Results are card-library codes.

#include <cstdint>
#include <functional>

#include "libsmartcard/sc_status.h"
#include "src/pkcs11/pkcs11impl/scardmgr/reader_desk.h"

class SCCard;
class SCFileHeader;
class SCPkcs15App;
class SCReader;
class SCReaderInfo;

// Results of CheckCardStateAndReconnectIfNeeded besides the negative codes.
inline constexpr ScStatus kCardUnchanged = 0;
inline constexpr ScStatus kCardConnectedNow = 1;
inline constexpr ScStatus kCardChanged = 2;

// Bits of the PKCS#15 options word read by the card state.
inline constexpr std::uint32_t kPkcs15ConnectShared = 0x1;
inline constexpr std::uint32_t kPkcs15ConnectExclusive = 0x2;
inline constexpr std::uint32_t kPkcs15ForceRecognise = 0x8;
inline constexpr std::uint32_t kPkcs15ConnectAllowGeneric = 0x10;
inline constexpr std::uint32_t kPkcs15ResetIsChange = 1u << 27;
inline constexpr std::uint32_t kPkcs15CacheCard = 1u << 28;

// Secure-messaging word (the desk's reader flags): the mode in bits 8-11
// and the kinds switched off.
inline constexpr std::uint32_t kSmModeSelector = 0xF00;
inline constexpr std::uint32_t kSmModeAutomatic = 0x000;
inline constexpr std::uint32_t kSmModeOn = 0x100;
inline constexpr std::uint32_t kSmModeOff = 0x200;
inline constexpr std::uint32_t kSmModeRequiredIfSupported = 0x300;
inline constexpr std::uint32_t kSmModeAlwaysRequired = 0x400;
inline constexpr std::uint32_t kSmKindMask = 0xE000000;
inline constexpr std::uint32_t kSmNoDh = 1u << 25;
inline constexpr std::uint32_t kSmNoDes = 1u << 26;
inline constexpr std::uint32_t kSmNoAes = 1u << 27;

class SCPkcs15Lib {
public:
    // Starts or restarts the reader and connects, cleans or reconnects its
    // card as its state asks: kCardUnchanged, kCardConnectedNow,
    // kCardChanged or a negative code.
    static ScStatus CheckCardStateAndReconnectIfNeeded(SCReaderInfo *record);
};

// SC_OK when the master file is named exactly "KALVEX" (or "KALVEX
// MASTER"), else SC_E_CARD_UNSUPPORTED, also without a header.
ScStatus IsKalvexCardHeader(const SCFileHeader *header);
ScStatus IsKalvexMasterHeader(const SCFileHeader *header);

// The card object of the record's reader, or none.
SCCard *CardOfRecord(const SCReaderInfo *record);

// The card state over the reader list: every card operation of a token
// refreshes its reader record here first.
class SCardStateDesk : public SCardReaderDesk {
public:
    using SCardReaderDesk::SCardReaderDesk;

    ScStatus RefreshReaderInfo(SCReaderInfo &reader, int applicationIndex, bool reset) override;
};

// What a card step that another program's use of the card may upset for
// the moment is: commands, whose answers from the card stand, or reads only,
// where the card's "no current file" (6986) is one more sign of that upset
// (the reset took the selection).
enum class CardStep { Commands, ReadsOnly };

// Runs `step` again, after 20, 40, 80 and 160 ms, while another program's
// use of the card upsets it: a transaction of that program holds the card,
// or that program reset the card under ours (the reset reported, or the
// card's protocol lost: the command never reached the card). Before a try
// after a reset the reader's card is connected again, left as it is.
ScStatus RetryWhileCardUpset(SCReader *reader, CardStep kind, const std::function<ScStatus()> &step);

// Sets up the secure-messaging channel the application's references ask
// for, by the desk's secure-messaging word; the refresh's result.
ScStatus SetupSecureMessaging(SCReaderInfo &record, int applicationIndex, SCPkcs15App &application,
                              std::uint32_t family);
