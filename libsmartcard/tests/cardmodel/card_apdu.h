#pragma once

// Commands and answers as the card models see them, and the forms in
// which they read and write them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace orvalis::test {

struct CardApdu {
    std::uint8_t cla = 0, ins = 0, p1 = 0, p2 = 0;
    std::vector<std::uint8_t> data;
    bool hasLe = false;
    std::size_t le = 0;
};

struct CardReply {
    std::vector<std::uint8_t> data;
    std::uint16_t sw = 0x9000;
};

namespace cardapdu {

// The data followed by the status word.
inline std::vector<std::uint8_t> withSw(std::vector<std::uint8_t> data, std::uint16_t sw)
{
    data.push_back(static_cast<std::uint8_t>(sw >> 8));
    data.push_back(static_cast<std::uint8_t>(sw));
    return data;
}

// An answer without data.
inline CardReply status(std::uint16_t sw)
{
    return CardReply{{}, sw};
}

// A length as one byte: 00 for 256 and more.
inline std::uint8_t shortLength(std::size_t n)
{
    return static_cast<std::uint8_t>(n >= 256 ? 0 : n);
}

// A command of short lengths; an Le after data only when `leAfterData`
// (T=1), none with Lc 0.
inline bool parseShort(const std::uint8_t *apdu, std::size_t length, bool leAfterData, CardApdu &command)
{
    if (length < 4)
        return false;
    command = CardApdu{apdu[0], apdu[1], apdu[2], apdu[3], {}, false, 0};
    if (length == 4)
        return true;
    const std::size_t p3 = apdu[4];
    if (length == 5) {
        command.hasLe = true;
        command.le = p3 == 0 ? 256 : p3;
        return true;
    }
    if (p3 == 0 || length < 5 + p3)
        return false;
    command.data.assign(apdu + 5, apdu + 5 + p3);
    if (length == 6 + p3 && leAfterData) {
        command.hasLe = true;
        command.le = apdu[5 + p3] == 0 ? 256 : apdu[5 + p3];
        return true;
    }
    return length == 5 + p3;
}

// A command as T=0 carries it when `t0` (P3 is Lc when data follows, else
// Le), else with short or extended lengths.
inline bool parseCommand(const std::uint8_t *apdu, std::size_t length, bool t0, CardApdu &command)
{
    if (length < 4)
        return false;
    command = CardApdu{apdu[0], apdu[1], apdu[2], apdu[3], {}, false, 0};
    if (length == 4)
        return true;
    if (t0) {
        const std::size_t p3 = apdu[4];
        if (length == 5) {
            command.hasLe = true;
            command.le = p3 == 0 ? 256 : p3;
            return true;
        }
        if (length != 5 + p3)
            return false;
        command.data.assign(apdu + 5, apdu + length);
        return true;
    }
    const bool extended = apdu[4] == 0 && length > 5;
    if (length == 5 || (extended && length == 7)) {
        command.hasLe = true;
        command.le = extended ? static_cast<std::size_t>(apdu[5] << 8 | apdu[6]) : apdu[4];
        if (command.le == 0)
            command.le = extended ? 65536 : 256;
        return true;
    }
    std::size_t pos = 5;
    std::size_t lc = apdu[4];
    if (extended) {
        if (length < 7)
            return false;
        lc = static_cast<std::size_t>(apdu[5] << 8 | apdu[6]);
        pos = 7;
    }
    if (lc == 0 || pos + lc > length)
        return false;
    command.data.assign(apdu + pos, apdu + pos + lc);
    pos += lc;
    const std::size_t rest = length - pos;
    if (rest == (extended ? 2u : 1u)) {
        command.hasLe = true;
        command.le = extended ? static_cast<std::size_t>(apdu[pos] << 8 | apdu[pos + 1]) : apdu[pos];
        if (command.le == 0)
            command.le = extended ? 65536 : 256;
    } else if (rest != 0) {
        return false;
    }
    return true;
}

// The answer a T=0 card keeps for GET RESPONSE.
class T0Pending {
public:
    // Under T=0, the answer to GET RESPONSE (00 C0): what waits, 6Cxx when
    // Le is short of it, 6985 when nothing does. None for another command,
    // which drops what waits.
    std::optional<std::vector<std::uint8_t>> collect(bool t0, const CardApdu &command)
    {
        if (!t0 || command.cla != 0x00 || command.ins != 0xC0) {
            m_reply.reset();
            return std::nullopt;
        }
        if (!m_reply)
            return std::vector<std::uint8_t>{0x69, 0x85};
        const CardReply reply = std::move(*m_reply);
        m_reply.reset();
        if (command.le < reply.data.size())
            return std::vector<std::uint8_t>{0x6C, shortLength(reply.data.size())};
        return withSw(reply.data, reply.sw);
    }

    // The reply as the card sends it. Under T=0 data after a command with
    // data, or without Le, waits for GET RESPONSE (61xx); a case-2 command
    // with the wrong Le is told the length (6Cxx).
    std::vector<std::uint8_t> send(bool t0, const CardApdu &command, const CardReply &reply)
    {
        if (t0 && !reply.data.empty()) {
            if (!command.data.empty() || !command.hasLe) {
                m_reply = reply;
                return {0x61, shortLength(reply.data.size())};
            }
            if (command.le != reply.data.size() && reply.sw == 0x9000)
                return {0x6C, shortLength(reply.data.size())};
        }
        return withSw(reply.data, reply.sw);
    }

    void clear() { m_reply.reset(); }

private:
    std::optional<CardReply> m_reply;
};

}  // namespace cardapdu

}  // namespace orvalis::test
