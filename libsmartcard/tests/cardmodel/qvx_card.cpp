/*
 * Plays a card that takes short TPDUs, keeps numbered files behind a PIN and hands out long data
 * in pieces. Transmit records each command, clears the response or write in progress that the
 * command does not continue, and dispatches on INS. m_pending holds either the rest of a long
 * answer or the entries of a file listing, and m_listing tells which. Write commands collect
 * chunks in m_written until the expected length is there, and then complete stores the data.
 */
#include "libsmartcard/tests/cardmodel/qvx_card.h"

#include "libsmartcard/tests/cardmodel/card_apdu.h"

#include <algorithm>

namespace orvalis::test {

namespace {

using Bytes = QvxCard::Bytes;
using cardapdu::withSw;

constexpr std::size_t kRecordLength = 17;
constexpr std::size_t kIdentityLength = 152;
constexpr std::size_t kPinLength = 8;
// Limit for the contents of all files together; their numbers and access bytes are not counted.
constexpr std::size_t kMemory = 4096;

Bytes sw(std::uint16_t word)
{
    return {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
}

// 61xx for what is left: 6100 when 256 bytes or more are.
std::uint16_t moreData(std::size_t left)
{
    return static_cast<std::uint16_t>(0x6100 | (left > 255 ? 0 : left));
}

}  // namespace

Bytes QvxCard::defaultAtr()
{
    return {0x3B, 0x75, 0x11, 0x00, 0xFF, 0x14, 0x02, 0x04, 0xA5, 0x00};
}

QvxCard::QvxCard(Bytes atr) : m_atr(std::move(atr)), m_cardData(64)
{
    // The 64 bytes run from C0 to FF, so each position has a value of its own.
    for (std::size_t i = 0; i < m_cardData.size(); ++i)
        m_cardData[i] = static_cast<std::uint8_t>(0xC0 + i);
}

void QvxCard::addFile(std::uint8_t number, std::uint8_t access, Bytes content)
{
    m_files[number] = File{access, std::move(content)};
}

bool QvxCard::hasFile(std::uint8_t number) const
{
    return m_files.count(number) != 0;
}

const Bytes &QvxCard::fileContent(std::uint8_t number) const
{
    return m_files.at(number).content;
}

std::uint8_t QvxCard::fileAccess(std::uint8_t number) const
{
    return m_files.at(number).access;
}

void QvxCard::setPin(Bytes pin, int tries)
{
    // A shorter PIN is filled up with zeros and a longer one cut. VERIFY compares all eight bytes,
    // so the host has to send the zeros as well.
    pin.resize(kPinLength, 0);
    m_pin = std::move(pin);
    m_maxTries = m_tries = tries;
}

void QvxCard::setSerial(Bytes first, Bytes second)
{
    m_serialFirst = std::move(first);
    m_serialSecond = std::move(second);
}

void QvxCard::Reset()
{
    // Files, the PIN and its try counter, the state byte and the clock are kept over a reset.
    m_verified = false;
    m_pending.clear();
    m_listing = 0;
    m_writeIns = 0;
    m_written.clear();
}

// Condition 0 is free, 1 needs the PIN, and 2 and 3 are refused. A file's access byte holds the
// read condition in its lowest two bits and the one for deleting or replacing in the next two: 04
// can be read freely but deleted only after VERIFY.
bool QvxCard::allowed(std::uint8_t condition) const
{
    // No system-key authentication is modelled.
    return condition == 0 || (condition == 1 && m_verified);
}

Bytes QvxCard::respond(const Bytes &data, std::size_t le)
{
    // 600 bytes read with Le 256 leave in three parts: 256 with 6100 (344 left), 256 with 6158 (88
    // left) and 88 with 9000. An Le beyond the data is no error.
    const std::size_t n = std::min(data.size(), le == 0 ? 256 : le);
    m_pending.assign(data.begin() + static_cast<std::ptrdiff_t>(n), data.end());
    return withSw(Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n)),
                  m_pending.empty() ? 0x9000 : moreData(m_pending.size()));
}

Bytes QvxCard::getResponse(const Command &command)
{
    // A listing is fetched one entry at a time. A wrong length is refused before anything is
    // removed, so the entry can be asked for again.
    if (m_listing > 0) {
        if (command.le != 4)
            return sw(0x6700);
        Bytes entry(m_pending.begin(), m_pending.begin() + 4);
        m_pending.erase(m_pending.begin(), m_pending.begin() + 4);
        --m_listing;
        return withSw(entry, m_listing > 0 ? 0x6104 : 0x9000);
    }
    if (m_pending.empty())
        return sw(0x6985);
    // The copy is needed because respond assigns to m_pending while reading from its argument;
    // passing m_pending itself would read from the vector being overwritten.
    const Bytes pending = m_pending;
    return respond(pending, command.le);
}

Bytes QvxCard::list()
{
    if (m_files.empty())
        return sw(0x9000);
    // Entries come in ascending file number, four bytes each: file 05 with access 04 and 300 bytes
    // is 05 04 01 2C. They are appended, which relies on Transmit having emptied m_pending.
    for (const auto &[number, file] : m_files) {
        const std::size_t size = file.content.size();
        m_pending.insert(m_pending.end(), {number, file.access, static_cast<std::uint8_t>(size >> 8),
                                           static_cast<std::uint8_t>(size)});
    }
    m_listing = static_cast<int>(m_files.size());
    return sw(0x6104);
}

Bytes QvxCard::readFile(const Command &command)
{
    const auto file = m_files.find(command.p1);
    if (file == m_files.end())
        return sw(0x6B15);
    if (!allowed(file->second.access & 0x03))
        return sw(0x6B0E);
    return respond(file->second.content, command.le);
}

Bytes QvxCard::deleteFile(const Command &command)
{
    const auto file = m_files.find(command.p1);
    if (file == m_files.end())
        return sw(0x6B15);
    if (!allowed((file->second.access >> 2) & 0x03))
        return sw(0x6B0E);
    m_files.erase(file);
    return sw(0x9000);
}

Bytes QvxCard::verify(const Command &command)
{
    // A wrong length costs no try, and a blocked PIN is refused before it is compared.
    if (command.data.size() != kPinLength)
        return sw(0x6700);
    if (m_tries == 0)
        return sw(0x6B03);
    if (command.data != m_pin) {
        m_verified = false;
        // With three tries, wrong values answer 6B04, 6B04 and then 6B03.
        return sw(--m_tries == 0 ? 0x6B03 : 0x6B04);
    }
    m_tries = m_maxTries;
    m_verified = true;
    return sw(0x9000);
}

Bytes QvxCard::changePin(const Command &command)
{
    if (command.data.size() != 2 * kPinLength)
        return sw(0x6700);
    if (m_tries == 0)
        return sw(0x6B03);
    // The old PIN comes first and the new one after it. A wrong old PIN uses up the same counter
    // as VERIFY; a right one refills it and leaves the card verified.
    if (!std::equal(m_pin.begin(), m_pin.end(), command.data.begin())) {
        m_verified = false;
        return sw(--m_tries == 0 ? 0x6B03 : 0x6B04);
    }
    m_pin.assign(command.data.begin() + kPinLength, command.data.end());
    m_tries = m_maxTries;
    m_verified = true;
    return sw(0x9000);
}

Bytes QvxCard::tryCounter()
{
    if (m_tries == 0)
        return sw(0x6B03);
    return withSw({static_cast<std::uint8_t>(m_tries)}, 0x9000);
}

// Data longer than the chunk size is refused by 6Cxx; the data then comes
// again from its start in chunks, each but the last answered by 6Cxx.
Bytes QvxCard::write(const Command &command)
{
    if (command.data.empty())
        return sw(0x6700);
    // P1 P2 give the total length, not that of this chunk, so each chunk must repeat them. The two
    // fixed-length commands ignore them.
    std::size_t expected = static_cast<std::size_t>(command.p1 << 8 | command.p2);
    if (command.ins == 0x3E)
        expected = kRecordLength;
    else if (command.ins == 0x4A)
        expected = kIdentityLength;
    const Bytes chunkRequest = sw(static_cast<std::uint16_t>(0x6C00 | m_chunk));
    // With m_chunk at 16, a 40-byte file write sent whole gets 6C10 and is discarded. Sent again
    // as 16, 16 and 8 bytes, it gets 6C10 twice and is then stored.
    if (command.data.size() > m_chunk) {
        m_writeIns = 0;
        m_written.clear();
        ++m_chunkRequests;
        return chunkRequest;
    }
    // A different write command starts its own collection; chunks of two commands are not mixed.
    if (m_writeIns != command.ins)
        m_written.clear();
    m_writeIns = command.ins;
    m_written.insert(m_written.end(), command.data.begin(), command.data.end());
    if (m_written.size() < expected) {
        ++m_chunkRequests;
        return chunkRequest;
    }
    // Copied out so that the buffer is empty whatever complete answers; the next write then starts
    // afresh.
    const Bytes data = m_written;
    m_writeIns = 0;
    m_written.clear();
    if (data.size() > expected)
        return sw(0x6700);
    return complete(command.ins, data);
}

Bytes QvxCard::complete(std::uint8_t ins, const Bytes &data)
{
    switch (ins) {
    case 0x3E:
        // The record, like the identity below, can be written once and then again only after an
        // erase.
        if (!m_record.empty())
            return sw(0x6985);
        m_record = data;
        m_state = 3;
        return sw(0x9000);
    case 0x4A:
        // The range is checked first, so a bad byte 16 answers 6B0B even when an identity is
        // already stored.
        if (data[16] < 3 || data[16] > 7)
            return sw(0x6B0B);
        if (!m_identity.empty())
            return sw(0x6985);
        m_identity = data;
        m_state = 3;
        return sw(0x9000);
    default: {
        // The data is file number, access byte and content; two bytes alone make an empty file.
        if (data.size() < 2)
            return sw(0x6700);
        const std::uint8_t number = data[0];
        const auto existing = m_files.find(number);
        // The access byte of the stored file decides here, not the new one in the data.
        if (existing != m_files.end() && !allowed((existing->second.access >> 2) & 0x03))
            return sw(0x6B0F);
        // The old content of a replaced file does not count: 4000 bytes may replace 3000 when the
        // file is alone, but with another file of 100 bytes the total is 4100 and the answer 6B14.
        std::size_t used = data.size() - 2;
        for (const auto &[other, file] : m_files)
            if (other != number)
                used += file.content.size();
        if (used > kMemory)
            return sw(0x6B14);
        m_files[number] = File{data[1], Bytes(data.begin() + 2, data.end())};
        return sw(0x9000);
    }
    }
}

Bytes QvxCard::erase()
{
    if (m_eraseLocked)
        return sw(0x6985);
    // The PIN, its try counter and the serial numbers are not touched, but the PIN has to be
    // verified again.
    m_files.clear();
    m_record.clear();
    m_identity.clear();
    m_verified = false;
    m_state = 2;
    return sw(0x9000);
}

Bytes QvxCard::Transmit(const std::uint8_t *apdu, std::size_t length)
{
    // Recorded before any check, so malformed commands are in the list too.
    m_commands.emplace_back(apdu, apdu + length);
    if (length < 4)
        return sw(0x6700);
    // A TPDU: P3 is Lc when data follows, else Le.
    Command command{apdu[1], apdu[2], apdu[3], {}, 0};
    // Five bytes mean that P3 is Le, with 00 for 256. A four-byte command leaves Le at 0, which
    // respond also takes as 256.
    if (length == 5) {
        command.le = apdu[4] == 0 ? 256 : apdu[4];
    } else if (length > 5) {
        if (length != 5u + apdu[4])
            return sw(0x6700);
        command.data.assign(apdu + 5, apdu + length);
    }
    // GET RESPONSE continues an answer only with class 00. With class A0 it counts as a new
    // command, loses the pending data and answers 6985.
    const bool continuation = apdu[0] == 0x00 && command.ins == 0xC0;
    if (!continuation && apdu[0] != 0xA0)
        return sw(0x6E00);
    if (!continuation) {
        m_pending.clear();
        m_listing = 0;
    }
    const bool writes = command.ins == 0x3E || command.ins == 0x4A || command.ins == 0x78;
    // Any other accepted command between two chunks, GET RESPONSE included, discards what was
    // collected.
    if (!writes) {
        m_writeIns = 0;
        m_written.clear();
    }
    if (writes)
        return write(command);
    switch (command.ins) {
    case 0xC0:
        return getResponse(command);
    case 0x10:
        return list();
    case 0x12:
        return respond(m_cardData, command.le);
    case 0x24:
        return tryCounter();
    case 0x26:
        return respond(m_serialFirst, command.le);
    case 0x28:
        return m_serialSecond.empty() ? sw(0x6985) : respond(m_serialSecond, command.le);
    case 0x40:
        if (command.data.size() != 8)
            return sw(0x6700);
        m_clock = 0;
        // The first four bytes are a big-endian number, 00 00 01 02 being 258; the last four are
        // kept as they came.
        for (std::size_t i = 0; i < 4; ++i)
            m_clock = m_clock << 8 | command.data[i];
        m_clockTag.assign(command.data.begin() + 4, command.data.end());
        ++m_clockCount;
        return sw(0x9000);
    case 0x42:
        return withSw({m_state}, 0x9000);
    case 0x58:
        return changePin(command);
    case 0x74:
        return verify(command);
    case 0x7A:
        return readFile(command);
    case 0x7E:
        return deleteFile(command);
    case 0x80:
        return erase();
    default:
        return sw(0x6D00);
    }
}

}  // namespace orvalis::test
