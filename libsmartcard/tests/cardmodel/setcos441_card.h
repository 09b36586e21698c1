#pragma once

#include "libsmartcard/tests/cardmodel/apdu_card.h"

#include "testsupport/rsa_oracle.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvalis::test {

// A SetCOS 4.4.1 card, empty until a master file is created: directories
// with their internal security file (PIN records with try counters, secret
// keys), transparent files and RSA key files made by CREATE FILE, LIST
// FILES, GET DATA of headers, key information and the card identifier,
// key generation and import (keys in libcrypto), MSE and PSO signature and
// decipherment once a PIN was verified, DELETE, ACTIVATE and TERMINATE.
class SetCos441Card : public ApduCard {
public:
    using Path = std::vector<std::uint16_t>;

    // The ATR of a row of the driver's table (0 to 5).
    explicit SetCos441Card(int atrRow = 1, unsigned long protocol = SCSIM_PROTOCOL_T0);
    ~SetCos441Card() override;

    Bytes Atr() const override;
    // The ATR of a row of the driver's table.
    static Bytes atrOfRow(int row);

    // Inspection, by path from 3F00.
    bool hasFile(const Path &path) const;
    // The control parameters as created (the template's content).
    Bytes fileControl(const Path &path) const;
    std::uint8_t lifeCycle(const Path &path) const;
    Bytes content(const Path &path) const;
    // The 24-byte PIN record of a directory's security file.
    std::optional<Bytes> pinRecord(const Path &directory, std::uint8_t reference) const;
    int triesLeft(const Path &directory, std::uint8_t reference) const;
    std::optional<Bytes> secretKeyRecord(const Path &directory, std::uint8_t reference) const;
    // The key of a key file (null while empty).
    const RsaKeyParts *key(const Path &path) const;
    // Whether the card lets its public key be read (else 6982).
    void setPublicKeyReadable(const Path &path, bool readable);
    const Bytes &cardId() const { return m_cardId; }
    bool terminated() const { return m_terminated; }
    std::uint32_t freeMemory() const;

protected:
    Reply Process(const Command &command) override;
    void OnReset() override;

private:
    struct Pin {
        Bytes record;
        int tries = 0;
        int unblockTries = 0;
    };
    struct Node {
        std::uint16_t fid = 0;
        std::uint8_t descriptor = 0;
        Bytes control;  // the FCP content as created
        std::uint8_t lifeCycle = 0x01;
        std::uint16_t size = 0;
        std::uint8_t shortId = 0;
        Bytes name;
        Bytes data;
        std::uint16_t recordCount = 0;
        std::vector<Pin> pins;
        std::map<std::uint8_t, Bytes> secretKeys;
        std::optional<RsaKeyParts> key;
        int keyState = 0;
        bool keyReadable = true;
        Node *parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;

        bool IsDirectory() const { return descriptor == 0x38; }
        Node *Child(std::uint16_t id) const;
    };
    struct Environment {
        Node *key = nullptr;
        std::uint8_t algorithm = 0;
        bool signature = false;
    };

    const Node *find(const Path &path) const;
    Node *securityFile(Node *directory) const;
    Pin *findPin(std::uint8_t reference, Node **holder);
    const Pin *pinIn(const Path &directory, std::uint8_t reference) const;
    std::uint32_t usedMemory(const Node &node) const;
    Bytes fci(const Node &node) const;
    Reply selectNode(Node *node, std::uint8_t p2);

    Reply select(const Command &command);
    Reply create(const Command &command);
    Reply remove(const Command &command);
    Reply readBinary(const Command &command);
    Reply updateBinary(const Command &command);
    Reply eraseBinary(const Command &command);
    Reply getData(const Command &command);
    Reply putData(const Command &command);
    Reply verify(const Command &command);
    Reply changeReference(const Command &command);
    Reply resetRetryCounter(const Command &command);
    Reply manageEnvironment(const Command &command);
    Reply securityOperation(const Command &command);
    Reply keyPair(const Command &command);

    int m_row;
    std::unique_ptr<Node> m_mf;
    Node *m_currentDf = nullptr;
    Node *m_currentFile = nullptr;
    std::map<std::pair<const Node *, std::uint8_t>, bool> m_verified;
    Environment m_environment;
    Bytes m_cardId = Bytes(16, 0);
    bool m_terminated = false;
};

}  // namespace orvalis::test
