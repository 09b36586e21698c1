#pragma once

#include "libsmartcard/simulator/scsim_card.h"
#include "libsmartcard/tests/cardmodel/card_apdu.h"
#include "libsmartcard/tests/cardmodel/card_rsa.h"
#include "libsmartcard/tests/cardmodel/gp_card.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvalis::test {

// A GlobalPlatform card with the ClassIC applet, speaking T=0 or T=1. Its
// card manager is a GpCard (secure channels, GET DATA, INSTALL, DELETE);
// INSTALL of the applet with its parameters (C9: the system key and its
// reference) puts the applet on the card, DELETE takes it off. The applet
// keeps a file system of directories, transparent and record files, and
// security objects addressed by class and reference (PINs with try
// counters, combination objects, secret keys, RSA key components, security
// environments) created by PUT DATA, chained with CLA 10. It authenticates
// the host with its system key (GET CHALLENGE, EXTERNAL AUTHENTICATE) and
// then accepts ISO secure messaging whose send sequence counter is the last
// challenge (CLA 0C, MAC and optional encryption under the system key). Its
// RSA keys live in libcrypto: it generates them, signs and deciphers with
// them there.
class ClassicCard : public ScSimCard {
public:
    using Bytes = std::vector<std::uint8_t>;

    using Apdu = CardApdu;
    using Reply = CardReply;
    // One security object: class byte, reference, option and access bytes
    // as created, the value (RSA components without their 00 prefix).
    struct Object {
        Bytes options;
        Bytes access;
        Bytes value;
        int tries = 0;
    };
    // A command as it reached the applet or card manager, after secure
    // messaging was removed.
    struct Received {
        Apdu apdu;
        bool secured = false;
        bool encrypted = false;
    };

    static const Bytes kAppletAid;
    static const Bytes kLoadFileAid;
    static const Bytes kModuleAid;
    static const Bytes kIsdAid;

    ClassicCard(Bytes atr, unsigned long protocol);
    ~ClassicCard() override;

    // The card manager (its keys, channel and records).
    GpCard &cardManager() { return m_isd; }

    // State a test starts from.
    void installApplet(std::uint8_t sysKeyRef, const Bytes &sysKey);
    // Another application takes the card's selection (SELECT FILE then gets 6A86).
    void selectOtherApplication();
    void setFreeMemory(std::uint32_t bytes) { m_freeMemory = bytes; }
    // PSO DECIPHER of a block formatted for a signature is refused with 6A80.
    void refuseRawDecipher(bool refuse) { m_refuseRaw = refuse; }
    // Answers of more than `bytes` bytes are given in pieces, each but the last with 6310.
    void setResponsePiece(std::size_t bytes) { m_piece = bytes; }
    // Answers this command in place of the card when it returns a reply.
    void setInterceptor(std::function<std::optional<Reply>(const Apdu &)> hook) { m_interceptor = std::move(hook); }

    // What a test looks at.
    bool appletInstalled() const { return m_installed; }
    bool appletSelected() const { return m_selected == Selected::Applet; }
    const Bytes &installParameters() const { return m_installParameters; }
    // The master file's FCP content (without the 62 wrapper).
    Bytes masterFileHeader() const;
    // An object of the master file, or of the directory with that file id below it.
    const Object *object(std::uint8_t cls, std::uint8_t ref, std::uint16_t dirId = 0x3F00) const;
    bool hasEnvironment(std::uint8_t number, std::uint16_t dirId = 0x3F00) const;
    // The RSA key of reference `ref` as far as its components are known.
    RsaKeyParts rsaKey(std::uint8_t ref, std::uint16_t dirId = 0x3F00) const;
    // The records of a record file in the master file or a directory below it.
    std::vector<Bytes> records(std::uint16_t fid, std::uint16_t dirId = 0x3F00) const;
    bool hasFile(std::uint16_t fid, std::uint16_t dirId = 0x3F00) const;
    const std::vector<Received> &received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

    Bytes Atr() const override { return m_atr; }
    unsigned long Protocols() const override { return m_protocol; }
    void Reset() override;
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) override;

private:
    enum class Selected { Isd, Applet, Other };
    struct Node;

    bool parse(const std::uint8_t *apdu, std::size_t length, Apdu &command) const;
    // Secure messaging removed, the command processed, the answer protected.
    Reply secured(const Apdu &command);
    Reply dispatch(const Apdu &command);
    // A command for the card manager, with the applet's installation and removal.
    Reply forward(const std::uint8_t *apdu, std::size_t length, const Apdu &command);
    Reply applet(const Apdu &command);
    // A chained command's data so far; false while the chain goes on.
    bool chained(const Apdu &command, Bytes &data);

    // Files (classic_card.cpp).
    Reply selectApplication(const Apdu &command);
    Reply selectFile(const Apdu &command);
    Reply createFile(const Apdu &command);
    Reply deleteFile(const Apdu &command);
    Reply readBinary(const Apdu &command);
    Reply updateBinary(const Apdu &command);
    Reply readRecord(const Apdu &command);
    Reply updateRecord(const Apdu &command, const Bytes &data);
    Reply appendRecord(const Apdu &command, const Bytes &data);
    Reply putDirectoryData(const Bytes &data);
    Reply getData(const Apdu &command);
    Reply answer(Bytes data, const Apdu &command);
    Node *findDirectory(std::uint16_t dirId) const;

    // Security objects and PINs (classic_card_objects.cpp).
    Reply putObject(const Bytes &data);
    Reply deleteObject(const Bytes &data);
    Reply putEnvironment(const Bytes &data);
    Reply deleteEnvironment(const Bytes &data);
    Reply verify(const Apdu &command);
    Reply changeReferenceData(const Apdu &command);
    Reply resetRetryCounter(const Apdu &command);
    Reply resetPinStatus(const Apdu &command);
    Object *pin(std::uint8_t ref, Node **where);
    bool granted(const Node &dir, std::uint8_t condition, int depth = 0) const;
    bool mayCreateIn(const Node &dir) const;

    // Authentication, secure messaging and keys (classic_card_crypto.cpp).
    Reply getChallenge(const Apdu &command);
    Reply externalAuthenticate(const Apdu &command);
    Reply manageEnvironment(const Apdu &command);
    Reply performOperation(const Apdu &command, const Bytes &data);
    Reply generateKeyPair(const Apdu &command);
    Bytes smKey(bool mac) const;
    // The directory holding the key `ref`: the current one or one above it; null when none does.
    const Node *keyHolder(std::uint8_t ref) const;
    static RsaKeyParts keyOf(const Node &holder, std::uint8_t ref);

    Bytes m_atr;
    unsigned long m_protocol;
    GpCard m_isd;
    bool m_installed = false;
    Bytes m_installParameters;
    std::unique_ptr<Node> m_mf;
    std::uint32_t m_freeMemory = 0x8000;
    bool m_refuseRaw = false;
    std::size_t m_piece = 0;
    std::function<std::optional<Reply>(const Apdu &)> m_interceptor;
    std::vector<Received> m_received;

    // Volatile state, cleared by Reset.
    Selected m_selected = Selected::Isd;
    Node *m_currentDir = nullptr;
    Node *m_currentEf = nullptr;
    std::set<std::pair<const Node *, std::uint8_t>> m_verified;
    std::optional<std::uint8_t> m_authenticatedKey;
    Bytes m_challenge;  // valid for the next command only
    std::uint8_t m_challengeCounter = 0;
    int m_decipherKey = -1;
    int m_signatureKey = -1;
    std::uint8_t m_chainIns = 0;
    Bytes m_chainData;
    cardapdu::T0Pending m_pendingT0;
    Bytes m_pendingPieces;  // the rest of a long answer (6310)
    Apdu m_piecesOf;        // the command whose answer is being given in pieces
};

}  // namespace orvalis::test
