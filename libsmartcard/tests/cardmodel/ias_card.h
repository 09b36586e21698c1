#pragma once

#include "libsmartcard/simulator/scsim_card.h"
#include "libsmartcard/tests/cardmodel/card_apdu.h"
#include "libsmartcard/tests/cardmodel/gp_card.h"
#include "libsmartcard/tests/cardmodel/iso_sm_card_side.h"

#include "testsupport/dsa_oracle.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvalis::test {

// A GlobalPlatform card with the IAS-ECC applet (T=1). Its card manager is
// a GpCard (selection, CPLC, INSTALL, DELETE, secure channels), which also
// answers the free memory (GET DATA DF64); INSTALL of the applet's package
// puts the applet on the card, DELETE takes it off. The applet keeps a file
// system (master file, directories, transparent files created by CREATE
// FILE from FCPs), PINs with try counters and their unblocking PINs, and
// device-authentication key sets. Its side of the EN 14890 device
// authentication (MSE SET C1 A4, GET CHALLENGE, MUTUAL / EXTERNAL /
// INTERNAL AUTHENTICATE; triple DES with retail MAC or AES with CMAC, KDF
// with SHA-1 or SHA-256), of the Diffie-Hellman key agreement (MSE SET 41
// A6, GET DATA of 4D 04 A6 02 91 00) and of the ISO/IEC 7816-4 secure
// messaging that follows run through OpenSSL. Another application taking
// the card makes the applet answer SELECT FILE with 6A86 and drops its
// session. A GlobalPlatform channel the card manager opened while the
// applet is selected carries the applet's commands.
class IasCard : public ScSimCard {
public:
    using Bytes = std::vector<std::uint8_t>;

    using Apdu = CardApdu;
    using Reply = CardReply;
    // A command as the applet read it, secure messaging removed.
    struct Received {
        Apdu apdu;
        bool secured = false;
        bool encrypted = false;
    };
    struct Pin {
        Bytes value;
        int maxTries = 3;
        int tries = 3;
        int minLength = 4;
        int unblockingReference = -1;
    };
    struct File {
        std::uint16_t fid = 0;
        bool directory = false;
        Bytes fcp; // content of the 62 template
        Bytes body;
        File *parent = nullptr;
        std::map<std::uint16_t, std::unique_ptr<File>> children;
    };
    // How the card protects its side after a Diffie-Hellman agreement.
    struct DhSession {
        IsoSmCardSide::Scheme scheme;
        std::size_t macKeyLength = 16;
        std::size_t encKeyLength = 16;
        std::size_t sscLength = 8; // SSC 00 .. 01
    };

    static const Bytes kAppletAid;
    static const Bytes kLoadFileAid;
    static const Bytes kModuleAid;
    static const Bytes kLoadFileAidV8;
    static const Bytes kModuleAidV8;
    // The ATR of the first-generation row with life-cycle byte 07.
    static const Bytes kAtr;

    explicit IasCard(Bytes atr = kAtr);
    ~IasCard() override;

    GpCard &cardManager() { return m_isd; }

    // State a test starts from.
    void installApplet();
    // The master file of an FCP content (62 template without its wrapper); active when `activated`.
    void createMasterFile(const Bytes &fcp, bool activated);
    // A directory or transparent file below the master file or a directory.
    File *addFile(std::uint16_t parent, std::uint16_t fid, bool directory, Bytes body = {});
    void setPin(std::uint8_t reference, Bytes value, int tries, int unblockingReference = -1);
    void setDeviceKey(std::uint8_t keyRef, Bytes staticKey);
    void setDhGroup(const std::string &group);
    void setDhSession(DhSession session) { m_dhSession = std::move(session); }
    void setFreeMemory(std::uint32_t bytes) { m_freeMemory = bytes; }
    // RESIZE to 0 is refused with 6A80.
    void refuseEmptyResize(bool refuse) { m_refuseEmptyResize = refuse; }
    // The next `count` GET CHALLENGE commands are answered 6A86.
    void refuseChallenges(int count) { m_refusedChallenges = count; }
    // Another application takes the card's selection.
    void selectOtherApplication();
    // The next protected command is answered 69 88 and the session forgotten.
    void dropSession() { m_dropSession = true; }
    // The next command with this INS the applet receives is answered `sw`.
    void answerNext(std::uint8_t ins, std::uint16_t sw) { m_forced[ins] = sw; }
    // The card's authentication answers have a byte changed.
    void tamperAuthentication(bool on) { m_tamper = on; }
    // Answers a command in place of the card when it returns a reply.
    void setInterceptor(std::function<std::optional<Reply>(const Apdu &)> hook) { m_interceptor = std::move(hook); }
    // Answers the applet's commands (secure messaging removed) that it
    // takes, before the applet does.
    void setAppletExtension(std::function<std::optional<Reply>(const Apdu &)> extension)
    {
        m_extension = std::move(extension);
    }

    // What a test looks at.
    bool appletInstalled() const { return m_installed; }
    bool appletSelected() const { return m_selected == Selected::Applet; }
    const File *masterFile() const { return m_mf.get(); }
    const File *file(const std::vector<std::uint16_t> &path) const;
    int triesLeft(std::uint8_t reference) const;
    const Pin *pin(std::uint8_t reference) const;
    bool activated() const { return m_activated; }
    bool terminated() const { return m_terminated; }
    // The serial number SN.ICC of the CPLC.
    Bytes serialNumber() const;
    bool sessionOpen() const { return m_session != nullptr; }
    const Bytes &sessionMacKey() const;
    const Bytes &sessionEncKey() const;
    // The SSC as the card holds it now.
    const Bytes &sessionSsc() const;
    // The host's values of the last device authentication.
    const Bytes &hostSerialNumber() const { return m_hostSerial; }
    const Bytes &hostKeyShare() const { return m_hostKeyShare; }
    int authentications() const { return m_authentications; }
    const Bytes &dhHostPublic() const { return m_dhHostPublic; }
    // The card's DH domain value "p", "q" or "g".
    Bytes dhParameter(const char *name) const;
    const std::vector<Received> &received() const { return m_received; }
    void clearReceived() { m_received.clear(); }
    // Protected commands that did not verify and other protocol faults.
    const std::vector<std::string> &failures() const { return m_failures; }

    Bytes Atr() const override { return m_atr; }
    unsigned long Protocols() const override { return SCSIM_PROTOCOL_T1; }
    void Reset() override;
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) override;

private:
    enum class Selected { Isd, Applet, Other };
    struct Session;
    struct Authentication;

    bool parse(const std::uint8_t *apdu, std::size_t length, Apdu &command) const;
    Reply forward(const std::uint8_t *apdu, std::size_t length);
    Reply secured(const Bytes &raw);
    Reply applet(const Apdu &command);
    void appletDeselected();

    // Files (ias_card.cpp).
    Reply selectApplication(const Apdu &command);
    Reply selectFile(const Apdu &command);
    Reply createFile(const Apdu &command);
    Reply deleteFile();
    Reply readBinary(const Apdu &command);
    Reply updateBinary(const Apdu &command);
    Reply resize(const Apdu &command);
    Reply activate();
    Reply terminate();
    File *currentDirectory() const;

    // PINs, authentication, secure messaging, key agreement (ias_card_security.cpp).
    Reply verify(const Apdu &command);
    Reply changeReferenceData(const Apdu &command);
    Reply resetRetryCounter(const Apdu &command);
    Reply manageEnvironment(const Apdu &command);
    Reply getChallenge(const Apdu &command);
    Reply authenticate(const Apdu &command, bool mutual);
    Reply internalAuthenticate(const Apdu &command);
    Reply getData(const Apdu &command);
    bool openDhSession();

    Bytes m_atr;
    GpCard m_isd;
    bool m_installed = false;
    std::unique_ptr<File> m_mf;
    bool m_activated = false;
    bool m_terminated = false;
    std::map<std::uint8_t, Pin> m_pins;
    std::map<std::uint8_t, Bytes> m_deviceKeys;
    std::uint32_t m_freeMemory = 0x10000;
    bool m_refuseEmptyResize = false;
    int m_refusedChallenges = 0;
    bool m_dropSession = false;
    std::map<std::uint8_t, std::uint16_t> m_forced;
    bool m_tamper = false;
    std::function<std::optional<Reply>(const Apdu &)> m_interceptor;
    std::function<std::optional<Reply>(const Apdu &)> m_extension;
    std::string m_dhGroup;
    std::unique_ptr<PeerKey> m_dhKey;
    DhSession m_dhSession;
    std::vector<Received> m_received;
    std::vector<std::string> m_failures;
    int m_authentications = 0;
    Bytes m_hostSerial, m_hostKeyShare;
    Bytes m_dhHostPublic;

    // Volatile state, cleared by Reset and by the applet's deselection.
    Selected m_selected = Selected::Isd;
    File *m_current = nullptr;
    std::set<std::uint8_t> m_verified;
    std::unique_ptr<Authentication> m_environment;
    Bytes m_challenge;
    Bytes m_mseChain;
    std::unique_ptr<Session> m_session;
    std::uint32_t m_challengeCounter = 0;
};

}  // namespace orvalis::test
