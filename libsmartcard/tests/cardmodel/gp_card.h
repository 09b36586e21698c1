#pragma once

#include "libsmartcard/simulator/scsim_card.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvalis::test {

// A GlobalPlatform card manager (T=1): SELECT of the card manager and of
// installed applications (another application ends the secure channel), card recognition data and CPLC by GET DATA,
// DELETE, INSTALL [for install and make selectable], SET STATUS, and the
// card side of SCP01 and SCP02 (i = the protocol option): session keys,
// card and host cryptograms, C-MAC and command decryption of every later
// command, R-MAC of responses, keys diversified from master keys by EMV
// CPS 1.1 or VISA2. Its cryptography runs through OpenSSL.
class GpCard : public ScSimCard {
public:
    using Bytes = std::vector<std::uint8_t>;

    struct KeySet {
        Bytes enc, mac, dek;
    };
    enum class Diversification { None, EmvCps11, Visa2 };

    // What the card announces and how it answers.
    struct Config {
        int scp = 2;
        int option = 0x15;
        // Card-management version v1.v2.v3 (tag 60); 0 leaves the tag out.
        std::uint32_t version = 0x02010100;
        bool announceProtocol = true;  // tag 64 in the recognition data
        bool recognitionInFci = false; // tag 73 also in the card manager's FCI (A5)
        bool legacyClass = false;      // GET DATA with CLA 80 answers 6E00
        Bytes isdAid{0xA0, 0x00, 0x00, 0x01, 0x51, 0x00, 0x00, 0x00};
        Bytes kdd{0x00, 0x00, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48};
        Bytes cplc;                    // empty: no CPLC
        std::uint16_t sequenceCounter = 0x002A;
        std::set<int> refusedLevels;   // EXTERNAL AUTHENTICATE answers 6A86
        std::size_t initUpdateLength = 28;
    };

    GpCard();
    explicit GpCard(Config config);

    Config &config() { return m_config; }
    const Config &config() const { return m_config; }
    // The keys of a key version; with a diversification method they are the
    // issuer's master keys and the card uses their diversified forms.
    void setKeys(std::uint8_t keyVersion, KeySet keys, Diversification method = Diversification::None);
    void installApplication(const Bytes &aid);
    bool hasApplication(const Bytes &aid) const;

    // The 16-byte key diversified from `master` for key id 1 (enc), 2 (mac) or 3 (dek).
    static Bytes diversify(Diversification method, const Bytes &master, const Bytes &kdd, std::uint8_t keyId);
    // The recognition data object (tag 73) the card publishes.
    Bytes recognitionData() const;

    // The fields of each INSTALL [for install and make selectable] the card accepted.
    struct Installation {
        Bytes loadFile, module, application, privileges, parameters, token;
    };
    const std::vector<Installation> &installations() const { return m_installed; }

    // Every command as received, and as the card read it: header, Lc and
    // plain data with the secure-messaging wrapping removed.
    const std::vector<Bytes> &commands() const { return m_commands; }
    const std::vector<Bytes> &plainCommands() const { return m_plain; }
    // Protected commands whose MAC did not verify, and other protocol faults.
    const std::vector<std::string> &failures() const { return m_failures; }
    // The security level of the open secure channel; -1 when none is open.
    int channelLevel() const { return m_session.open ? m_session.level : -1; }
    // Commands that arrived with a C-MAC that verified.
    int verifiedCommands() const { return m_verified; }
    // The data-encryption key of the open secure channel (the session key of SCP02).
    const Bytes &sessionDek() const { return m_session.dek; }

    Bytes Atr() const override;
    unsigned long Protocols() const override { return SCSIM_PROTOCOL_T1; }
    void Reset() override;
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) override;
    // A command to an application that takes the card manager's secure
    // channel while it is selected: its wrapping checked and removed, the
    // plain command (class without the secure-messaging bit, Le kept)
    // answered by `application`, the answer given the channel's R-MAC.
    Bytes TransmitForApplication(const std::uint8_t *apdu, std::size_t length,
                                 const std::function<Bytes(const Bytes &)> &application);

private:
    struct Command {
        std::uint8_t cla = 0, ins = 0, p1 = 0, p2 = 0;
        Bytes data;
    };
    struct Session {
        bool pending = false; // INITIALIZE UPDATE answered, EXTERNAL AUTHENTICATE awaited
        bool open = false;
        int level = 0;
        std::uint8_t keyVersion = 0;
        Bytes hostChallenge, cardChallenge;
        Bytes sEnc, sMac, rMac, dek;
        Bytes icv, rIcv;
    };
    struct StoredKeys {
        KeySet keys;
        Diversification method = Diversification::None;
    };

    // Records the command and unwraps it; false with the answer in `refusal`.
    bool receive(const std::uint8_t *apdu, std::size_t length, Command &command, Bytes &refusal);
    Bytes dispatch(const Command &command);
    // Checks the C-MAC and decrypts; false (answer in `refusal`) when the command is refused.
    bool unwrap(Command &command, Bytes &refusal);
    Bytes respond(const Command &command, Bytes data, std::uint16_t sw);
    KeySet cardKeys(std::uint8_t keyVersion, std::uint8_t *used) const;

    Bytes select(const Command &command);
    Bytes initializeUpdate(const Command &command);
    Bytes externalAuthenticate(const Command &command);
    Bytes getData(const Command &command);
    Bytes deleteObject(const Command &command);
    Bytes install(const Command &command);

    Config m_config;
    std::map<std::uint8_t, StoredKeys> m_keys;
    std::set<Bytes> m_applications;
    Bytes m_selected;
    Session m_session;
    std::uint32_t m_challengeCounter = 0;
    Bytes m_deleteChain;
    Bytes m_installChain;
    std::vector<Installation> m_installed;
    std::vector<Bytes> m_commands;
    std::vector<Bytes> m_plain;
    std::vector<std::string> m_failures;
    int m_verified = 0;
};

}  // namespace orvalis::test
