#pragma once

#include "libsmartcard/simulator/scsim_card.h"

#include <cstdint>
#include <map>
#include <vector>

namespace orvalis::test {

// A QVX 4.0 card (T=0) speaking its proprietary class-A0 commands: numbered
// files with access bytes, created with their content and read whole
// (answers longer than Le go on by 61xx and GET RESPONSE), the directory
// listed one entry per 6104 and GET RESPONSE 04, data longer than its
// chunk size refused by 6Cxx and then taken in chunks, the PIN with its
// try counter, the clock set by PCCT, card record, identity, card data,
// serial number, state and erase.
class QvxCard : public ScSimCard {
public:
    using Bytes = std::vector<std::uint8_t>;

    // The ATR of a QVX 4.0 card in the operational state (byte 7 = 02).
    static Bytes defaultAtr();

    explicit QvxCard(Bytes atr = defaultAtr());

    // Access byte: bits 0-1 read, 2-3 write (0 always, 1 PIN, 2 system
    // key, 3 never); 0xFF a file in creation state.
    void addFile(std::uint8_t number, std::uint8_t access, Bytes content);
    bool hasFile(std::uint8_t number) const;
    const Bytes &fileContent(std::uint8_t number) const;
    std::uint8_t fileAccess(std::uint8_t number) const;
    std::size_t fileCount() const { return m_files.size(); }

    void setPin(Bytes pin, int tries);
    int triesLeft() const { return m_tries; }
    const Bytes &pin() const { return m_pin; }

    // Largest command data taken in one piece (6Cxx beyond it).
    void setChunkSize(std::uint8_t size) { m_chunk = size; }
    // Without a second half the card answers 6985 to INS 28.
    void setSerial(Bytes first, Bytes second);
    void setCardData(Bytes data) { m_cardData = std::move(data); }
    // The byte A0 42 answers.
    void setState(std::uint8_t state) { m_state = state; }
    std::uint8_t state() const { return m_state; }
    // Erase refused with 6985.
    void lockErase(bool locked) { m_eraseLocked = locked; }

    // The last PCCT: seconds since 1999-01-01 UTC and the tag; how many came.
    std::uint32_t clock() const { return m_clock; }
    const Bytes &clockTag() const { return m_clockTag; }
    int clockCount() const { return m_clockCount; }
    const Bytes &cardRecord() const { return m_record; }
    const Bytes &cardIdentity() const { return m_identity; }
    // The commands with data that the card answered 6Cxx to or took in part.
    int chunkRequests() const { return m_chunkRequests; }
    // Every command APDU received.
    const std::vector<Bytes> &commands() const { return m_commands; }

    Bytes Atr() const override { return m_atr; }
    unsigned long Protocols() const override { return SCSIM_PROTOCOL_T0; }
    void Reset() override;
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) override;

private:
    struct File {
        std::uint8_t access;
        Bytes content;
    };
    struct Command {
        std::uint8_t ins, p1, p2;
        Bytes data;
        std::size_t le = 0;  // 0: no Le
    };

    bool allowed(std::uint8_t condition) const;
    Bytes respond(const Bytes &data, std::size_t le);
    Bytes getResponse(const Command &command);
    Bytes list();
    Bytes readFile(const Command &command);
    Bytes deleteFile(const Command &command);
    Bytes verify(const Command &command);
    Bytes changePin(const Command &command);
    Bytes tryCounter();
    Bytes write(const Command &command);
    Bytes complete(std::uint8_t ins, const Bytes &data);
    Bytes erase();

    Bytes m_atr;
    std::map<std::uint8_t, File> m_files;
    Bytes m_pin{'1', '2', '3', '4', 0, 0, 0, 0};
    int m_maxTries = 3;
    int m_tries = 3;
    std::uint8_t m_chunk = 0x40;
    Bytes m_serialFirst{1, 2, 3, 4, 5, 6, 7, 8};
    Bytes m_serialSecond{9, 10, 11, 12, 13, 14, 15, 16};
    Bytes m_cardData;
    std::uint8_t m_state = 3;
    bool m_eraseLocked = false;
    Bytes m_record;
    Bytes m_identity;
    std::uint32_t m_clock = 0;
    Bytes m_clockTag;
    int m_clockCount = 0;
    int m_chunkRequests = 0;
    std::vector<Bytes> m_commands;

    // Volatile state, cleared by Reset.
    bool m_verified = false;
    Bytes m_pending;       // data waiting for GET RESPONSE
    int m_listing = 0;     // directory entries still to give, by 6104
    std::uint8_t m_writeIns = 0;
    Bytes m_written;       // data of a chunked write so far
};

}  // namespace orvalis::test
