#pragma once

#include "libsmartcard/simulator/scsim_card.h"
#include "libsmartcard/tests/cardmodel/card_apdu.h"
#include "libsmartcard/tests/cardmodel/card_rsa.h"
#include "libsmartcard/tests/cardmodel/gp_card.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace orvalis::test {

// A GlobalPlatform card with the AuthentIC applet (a CosmopolIC card),
// speaking T=0 or T=1. Its card manager is a GpCard; while the applet is
// selected it takes the card manager's secure channel (INITIALIZE UPDATE,
// EXTERNAL AUTHENTICATE, then commands wrapped with CLA 84).
//
// The applet keeps a file system of directories, transparent files and key
// files (FCP with descriptor 82, sizes or key length 85, eight access bytes
// 86, short identifier 88), PINs numbered 1 to 31 whose values are blocks
// of a length fixed when they are made (VERIFY, CHANGE REFERENCE DATA and
// RESET RETRY COUNTER of another length are answered 6700), key components
// written with PUT KEY (CLA 90 chains a component), read with 80 B4 at an
// offset, RSA key pairs generated on the card, and signatures and
// decipherment by a security environment naming a key file by path or by
// short identifier. The RSA operations run in libcrypto.
//
// Access bytes: 00 always, FF never, 2x any PIN of the bits 1, 2, 4
// verified (28 | x: all of them), 4x and 6x keys the model never grants.
// Creating a file takes the directory's byte 1, deleting one its byte 4,
// generating a key its byte 2; PUT KEY takes the key file's byte 1,
// signatures byte 4, decipherment byte 2.
class CosmopolicCard : public ScSimCard {
public:
    using Bytes = std::vector<std::uint8_t>;

    using Apdu = CardApdu;
    using Reply = CardReply;
    // A command as it reached the applet, after the secure channel's wrapping was removed.
    struct Received {
        Apdu apdu;
        bool secured = false;
    };
    struct Pin {
        Bytes block; // the value padded to the block length
        int maxTries = 3, tries = 3;
        Bytes pukBlock; // empty: no unblocking PIN
        int pukMaxTries = 0, pukTries = 0;
    };

    static const Bytes kAppletAid;
    static const Bytes kIsdAid;

    // `appletByDefault`: the applet is selected after a reset.
    CosmopolicCard(Bytes atr, unsigned long protocol, bool appletByDefault = true);
    ~CosmopolicCard() override;

    GpCard &cardManager() { return m_isd; }

    // State a test starts from.
    void addPin(std::uint8_t number, const Bytes &value, std::size_t blockLength, int tries = 3,
                const Bytes &puk = {});
    // Another application takes the card's selection (SELECT FILE then gets 6A86).
    void selectOtherApplication();
    void setFreeMemory(std::uint16_t bytes) { m_freeMemory = bytes; }
    // The two bytes GET DATA DF65 ends with.
    void setOsVersion(std::uint8_t major, std::uint8_t minor) { m_osVersion = {major, minor}; }
    // Answers this command in place of the card when it returns a reply.
    void setInterceptor(std::function<std::optional<Reply>(const Apdu &)> hook) { m_interceptor = std::move(hook); }

    // What a test looks at. Paths start at 3F00.
    bool appletSelected() const { return m_selected == Selected::Applet; }
    bool hasFile(std::initializer_list<std::uint16_t> path) const;
    // The FCP content (without its 62 wrapper) and the body of a file.
    Bytes fileHeader(std::initializer_list<std::uint16_t> path) const;
    Bytes fileBody(std::initializer_list<std::uint16_t> path) const;
    // A key component as written (P1 of PUT KEY), empty when absent.
    Bytes component(std::initializer_list<std::uint16_t> path, std::uint8_t number) const;
    // The RSA key of a key file: CRT components (111) or modulus and exponent (112, 113).
    RsaKeyParts rsaKey(std::initializer_list<std::uint16_t> path) const;
    const Pin *pin(std::uint8_t number) const;
    std::uint16_t freeMemory() const { return m_freeMemory; }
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
    Reply forward(const std::uint8_t *apdu, std::size_t length);
    Reply applet(const Apdu &command, bool secured);
    Reply selectApplication(const std::uint8_t *apdu, std::size_t length, const Apdu &command);
    Reply answer(Bytes data, const Apdu &command) const;
    const Node *find(std::initializer_list<std::uint16_t> path) const;
    bool granted(std::uint8_t condition) const;

    // Files (cosmopolic_card.cpp).
    Reply selectFile(const Apdu &command);
    Reply createFile(const Apdu &command);
    Reply deleteFile(const Apdu &command);
    Reply readBinary(const Apdu &command);
    Reply updateBinary(const Apdu &command);
    Reply resize(const Apdu &command);
    Reply listFiles(const Apdu &command);
    Reply getData(const Apdu &command);

    // PINs (cosmopolic_card_pin.cpp).
    Reply verify(const Apdu &command);
    Reply changeReferenceData(const Apdu &command);
    Reply createPin(const Apdu &command);
    Reply resetRetryCounter(const Apdu &command);
    Reply resetPinStatus(const Apdu &command);

    // Keys (cosmopolic_card_keys.cpp).
    Reply putKey(const Apdu &command);
    Reply readKey(const Apdu &command);
    Reply generateKeyPair(const Apdu &command);
    Reply manageEnvironment(const Apdu &command);
    Reply performOperation(const Apdu &command);
    static RsaKeyParts keyOf(const Node &file);

    Bytes m_atr;
    unsigned long m_protocol;
    bool m_appletByDefault;
    GpCard m_isd;
    std::unique_ptr<Node> m_mf;
    std::map<std::uint8_t, Pin> m_pins;
    std::uint16_t m_freeMemory = 0x7000;
    Bytes m_osVersion{0x03, 0x21};
    std::function<std::optional<Reply>(const Apdu &)> m_interceptor;
    std::vector<Received> m_received;

    // Volatile state, cleared by Reset.
    Selected m_selected = Selected::Applet;
    Node *m_currentDir = nullptr;
    Node *m_currentEf = nullptr;
    std::set<std::uint8_t> m_verified;
    Node *m_signatureKey = nullptr;
    Node *m_decipherKey = nullptr;
    std::uint8_t m_decipherAlgorithm = 0;
    Bytes m_putKeyChain;
    Bytes m_operationChain;
    cardapdu::T0Pending m_pendingT0;
};

}  // namespace orvalis::test
