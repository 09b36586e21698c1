// APDU building, sending and GET RESPONSE completion of SCReader.
#include "libsmartcard/sc_reader.h"

#include "labasic/lasecure.h"
#include "libsmartcard/sc_trace.h"

#include "libutils/src/vidid.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The bytes of a command or an answer (PINs, keys, deciphered values),
// wiped when the exchange returns.
struct WipedOnReturn {
    // The destructor runs on all paths out of the exchange, exceptions included. `count` is a
    // reference, so it wipes as many bytes as the variable holds at that moment, not at
    // construction. The clamp to `capacity` matters when a reader reports more bytes than the
    // buffer has.
    std::uint8_t *bytes;
    const std::uint32_t &count;
    std::uint32_t capacity;
    ~WipedOnReturn() { laSecureZero(bytes, count < capacity ? count : capacity); }
};

// 260 is 4 header bytes, 1 length byte and up to 255 data bytes. The response sizes are 256 or
// 65536 data bytes plus the 2 bytes of the status word.
constexpr std::uint32_t kShortCommandSize = 260;
constexpr std::uint32_t kShortResponseSize = 258;
constexpr std::uint32_t kExtendedResponseSize = 65538;
// A card that keeps answering 61xx/6Cxx without filling the buffer is cut off.
constexpr int kMaxGetResponseRounds = 512;

constexpr const char *kGetResponseSent = "COMMAND SENT (auto get response, GOT RESPONSE: %04x): ";
constexpr const char *kGetResponseSentCapped =
    "COMMAND SENT (auto get response, GOT RESPONSE: %04x; WARN - reader does not support "
    "receiving %d bytes, max is %d): ";
constexpr const char *kGetResponseReceived = "COMMAND RESPONSE (auto get response): ";

bool isMoreData(std::uint8_t sw1)
{
    return sw1 == 0x61 || sw1 == 0x9F;
}

// One byte cannot hold 256, so zero stands for it: 6110 offers 16 bytes, 6100 offers 256.
std::uint32_t offeredLength(std::uint8_t sw2)
{
    return sw2 == 0 ? 256 : sw2;
}

}  // namespace

// A configured value outside 1..255, zero included, counts as not set and gives 255, the most a
// one-byte Lc can express.
std::uint32_t SCReader::maxCommandData() const
{
    return m_maxCommandData >= 1 && m_maxCommandData <= 255 ? m_maxCommandData : 255;
}

std::uint32_t SCReader::maxResponseData() const
{
    return m_maxResponseData >= 1 && m_maxResponseData <= 256 ? m_maxResponseData : 256;
}

// Under T=0 the card's own limit rules and under T=1 the reader's. With no connection or another
// protocol the smaller of the two is given, which holds either way.
std::uint32_t SCReader::GetMaxResponseLength() const
{
    const std::uint32_t own = maxResponseData();
    if (m_connected && protocolIs(SC_CONNECT_PROTO_T0))
        return own;
    if (m_connected && protocolIs(SC_CONNECT_PROTO_T1))
        return m_readerResponseLimit;
    return own < m_readerResponseLimit ? own : m_readerResponseLimit;
}

std::uint32_t SCReader::GetMaxCommandLength() const
{
    const std::uint32_t own = maxCommandData();
    if (m_connected && protocolIs(SC_CONNECT_PROTO_T0))
        return own;
    if (m_connected && protocolIs(SC_CONNECT_PROTO_T1))
        return m_readerCommandLimit;
    return own < m_readerCommandLimit ? own : m_readerCommandLimit;
}

// The buffers only grow and are kept between exchanges. Growing drops the old content and
// invalidates pointers taken from `get()`, so call this before taking one. A failed allocation
// leaves size 0, which makes the next call try again.
bool SCReader::ensureBuffers(std::uint32_t commandSize, std::uint32_t responseSize)
{
    if (m_commandSize < commandSize) {
        m_command.reset(new (std::nothrow) std::uint8_t[commandSize]);
        m_commandSize = m_command ? commandSize : 0;
    }
    if (m_responseSize < responseSize) {
        m_response.reset(new (std::nothrow) std::uint8_t[responseSize]);
        m_responseSize = m_response ? responseSize : 0;
    }
    return m_command && m_response;
}

// SC_OK means only that the exchange took place; the card's verdict is in m_lastSw.
// `responseLength` carries the room in `response` on entry and the number of data bytes, without
// the status word, on return.
ScStatus SCReader::TransmitApdu(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1,
                                std::uint8_t p2, const std::uint8_t *data,
                                std::uint32_t dataLength, std::uint8_t *response,
                                std::uint32_t *responseLength)
{
    const std::uint32_t lc = data != nullptr ? dataLength : 0;
    // Without both pointers the answer data is dropped and a 61xx is not followed up; only
    // m_lastSw is kept.
    const bool hasLe = response != nullptr && responseLength != nullptr;
    const std::uint32_t le = hasLe ? *responseLength : 0;
    const bool t1 = protocolIs(SC_CONNECT_PROTO_T1);
    if (t1 && lc > 0xFFFF)
        return SC_E_TOO_MUCH_DATA;

    // The 9 extra bytes are the largest T=1 framing: 4 header bytes, 3 for an extended Lc and 2
    // for an extended Le.
    if (!ensureBuffers(t1 ? lc + 9 : kShortCommandSize, t1 ? kExtendedResponseSize : kShortResponseSize))
        return SC_E_NO_MEMORY;
    std::uint8_t *apdu = m_command.get();
    std::uint32_t n = 0;
    apdu[n++] = cla;
    apdu[n++] = ins;
    apdu[n++] = p1;
    apdu[n++] = p2;
    if (t1) {
        const bool extended = lc > 255;
        if (lc > 0) {
            // An extended Lc is a zero marker and two bytes, high byte first: 300 data bytes give
            // 00 01 2C. Le then has to be in the two-byte form too.
            if (extended) {
                apdu[n++] = 0;
                apdu[n++] = static_cast<std::uint8_t>(lc >> 8);
            }
            apdu[n++] = static_cast<std::uint8_t>(lc);
            std::memcpy(apdu + n, data, lc);
            n += lc;
        }
        if (le != 0) {
            if (extended) {
                apdu[n++] = static_cast<std::uint8_t>(le >> 8);
                apdu[n++] = static_cast<std::uint8_t>(le);
            } else {
                // The short Le has one byte. 256 becomes 00 through the cast, and larger values
                // are also sent as 00, which asks for 256.
                apdu[n++] = le <= 256 ? static_cast<std::uint8_t>(le) : 0;
            }
        } else if (lc == 0) {
            apdu[n++] = 0;
        }
    } else {
        // Checked before the copy, because the T=0 buffer is sure to hold only 255 data bytes.
        if (lc > 255 || lc > maxCommandData())
            return SC_E_TOO_MUCH_DATA;
        // A T=0 command has a single length byte after the header, so with data present Le is not
        // sent. The card announces its answer with 61xx and getResponseLoop fetches it.
        if (lc > 0) {
            apdu[n++] = static_cast<std::uint8_t>(lc);
            std::memcpy(apdu + n, data, lc);
            n += lc;
        } else if (le >= 256) {
            apdu[n++] = 0;
        } else {
            if (data == nullptr && le > maxResponseData())
                return SC_E_TOO_MUCH_DATA;
            apdu[n++] = static_cast<std::uint8_t>(le);
        }
    }

    if (!m_connected)
        throw VididException("Karta musi być wcześniej podłączona!!! ");
    const WipedOnReturn sent{apdu, n, m_commandSize};
    std::uint32_t received = 0;
    const WipedOnReturn answer{m_response.get(), received, m_responseSize};
    received = m_responseSize;
    ScStatus rv = _TransmitAPDU(apdu, n, m_response.get(), &received);
    // An answer shorter than 2 bytes has no status word, and `received - 2` would wrap around to a
    // huge length.
    if (rv == SC_OK && (received < 2 || received > m_responseSize))
        rv = SC_E_TRANSMISSION_FAILED;
    if (rv != SC_OK) {
        m_lastSw = 0;
        countUpset(rv);
        return rv;
    }
    const std::uint8_t *reply = m_response.get();
    m_lastSw = static_cast<std::uint16_t>(reply[received - 2] << 8 | reply[received - 1]);
    const std::uint32_t got = received - 2;
    if (hasLe) {
        *responseLength = got;
        // The length is already stored, so the caller learns how much room was needed, but nothing
        // is copied.
        if (got > le)
            return SC_E_INSUFFICIENT_BUFFER;
        std::memcpy(response, reply, got);
    }
    if (t1 || !hasLe)
        return SC_OK;
    if (!isMoreData(static_cast<std::uint8_t>(m_lastSw >> 8)))
        return SC_OK;
    // The loop reuses m_response and overwrites m_lastSw, so the first part must be copied out
    // before this call.
    rv = getResponseLoop(response + got, le - got);
    if (rv < 0)
        return rv;
    *responseLength = got + static_cast<std::uint32_t>(rv);
    return SC_OK;
}

// Collects the data a T=0 card offers with 61xx (or 9Fxx) into `out`.
// Returns the number of bytes appended or an error.
ScStatus SCReader::getResponseLoop(std::uint8_t *out, std::uint32_t capacity)
{
    if (capacity == 0)
        return 0;
    const std::uint32_t readerMax = maxResponseData();
    const bool trace = m_card != nullptr && (m_card->GetTraceFlags() & (SC_TRACE_APDU | SC_TRACE_SM)) != 0;
    std::uint32_t offered = offeredLength(static_cast<std::uint8_t>(m_lastSw));
    std::uint32_t request = offered < readerMax ? offered : readerMax;
    std::uint32_t total = 0;
    for (int round = 0; round < kMaxGetResponseRounds; ++round) {
        // A request of 256 is cast to 00, which the card reads as 256.
        std::uint8_t command[5] = {0x00, 0xC0, 0x00, 0x00, static_cast<std::uint8_t>(request)};
        if (trace) {
            char prefix[200];
            if (request < offered)
                std::snprintf(prefix, sizeof prefix, kGetResponseSentCapped, m_lastSw,
                              static_cast<int>(offered), static_cast<int>(readerMax));
            else
                std::snprintf(prefix, sizeof prefix, kGetResponseSent, m_lastSw);
            m_card->TraceCommand(0x00, 0xC0, 0x00, 0x00, nullptr, 0, static_cast<int>(request), prefix);
        }
        std::uint32_t received = 0;
        const WipedOnReturn answer{m_response.get(), received, m_responseSize};
        received = m_responseSize;
        ScStatus rv = _TransmitAPDU(command, sizeof command, m_response.get(), &received);
        if (rv == SC_OK && (received < 2 || received > m_responseSize))
            rv = SC_E_TRANSMISSION_FAILED;
        if (rv != SC_OK) {
            m_lastSw = 0;
            countUpset(rv);
            if (trace)
                m_card->TraceError(rv, kGetResponseReceived);
            return rv;
        }
        const std::uint8_t *reply = m_response.get();
        const std::uint32_t got = received - 2;
        m_lastSw = static_cast<std::uint16_t>(reply[got] << 8 | reply[got + 1]);
        if (trace)
            m_card->TraceResponse(m_lastSw, reply, static_cast<int>(got), kGetResponseReceived);
        // `total` never exceeds `capacity`, so the subtraction cannot wrap.
        if (got > capacity - total)
            return SC_E_INSUFFICIENT_BUFFER;
        std::memcpy(out + total, reply, got);
        total += got;

        const std::uint8_t sw1 = static_cast<std::uint8_t>(m_lastSw >> 8);
        const std::uint8_t sw2 = static_cast<std::uint8_t>(m_lastSw);
        bool more = false;
        if (isMoreData(sw1)) {
            offered = offeredLength(sw2);
            request = offered < readerMax ? offered : readerMax;
            more = true;
        } else if (sw1 == 0x6C) {
            offered = sw2;
            request = offered;
            more = true;
        } else if (m_lastSw == 0x9000 && got >= offered) {
            return static_cast<ScStatus>(total);
        }
        // A full buffer ends the collection even if the card offers more; m_lastSw then still
        // shows 61xx.
        if (total >= capacity)
            return static_cast<ScStatus>(total);
        // A final status after a capped request means the rest was not delivered. With 256 bytes
        // offered and a reader limit of 128, a 9000 after 128 bytes gives SC_E_TOO_MUCH_DATA. If
        // the offer fitted, the bytes so far are returned and m_lastSw tells the outcome.
        if (!more)
            return offered <= readerMax ? static_cast<ScStatus>(total) : SC_E_TOO_MUCH_DATA;
    }
    return SC_E_COMM_FAILED;
}
