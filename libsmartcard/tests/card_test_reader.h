#pragma once

// An in-process reader over a card model, and the helpers the card tests
// share: a card answering through a function, trace capture, and a card
// object connected through the card factory.

#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_reader.h"
#include "libsmartcard/sc_trace.h"
#include "libsmartcard/simulator/scsim_card.h"

#include "testsupport/hex.h"
#include "testsupport/tempdir.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace cardtest {

using orvalis::test::Bytes;

inline const Bytes kAtr{0x3B, 0x02, 0x14, 0x50};

// A card answering each command through a function (answers real cards
// give rarely, or state a test keeps itself).
class FunctionCard : public ScSimCard {
public:
    FunctionCard(unsigned long protocol, std::function<Bytes(const Bytes &)> answer)
        : m_protocol(protocol), m_answer(std::move(answer))
    {
    }
    Bytes Atr() const override { return kAtr; }
    unsigned long Protocols() const override { return m_protocol; }
    void Reset() override {}
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) override
    {
        commands.emplace_back(apdu, apdu + length);
        return m_answer(commands.back());
    }
    std::vector<Bytes> commands;

private:
    unsigned long m_protocol;
    std::function<Bytes(const Bytes &)> m_answer;
};

// A shared-mode reader whose subsystem is a card model in this process.
class ModelReader : public SCReader {
public:
    explicit ModelReader(ScSimCard *card) : SCReader("Model Reader 0"), m_card(card) {}
    ~ModelReader() override { Release(); }

    int locks = 0;
    int unlocks = 0;

protected:
    ScStatus _Init(std::uint32_t *) override { return SC_OK; }
    ScStatus _Release() override { return SC_OK; }
    int _WaitForChange(std::uint32_t, bool) override { return SC_STATE_PRESENT; }
    ScStatus _Connect(std::uint32_t *flags) override
    {
        const std::uint32_t active =
            (m_card->Protocols() & SCSIM_PROTOCOL_T0) ? SC_CONNECT_PROTO_T0 : SC_CONNECT_PROTO_T1;
        *flags = (*flags & ~(SC_CONNECT_PROTO_MASK | SC_CONNECT_EXCLUSIVE)) | active | SC_CONNECT_SHARED;
        return SC_OK;
    }
    ScStatus _Disconnect(const std::uint32_t *) override { return SC_OK; }
    ScStatus _CardState(std::uint8_t *atr, std::uint32_t *atrLength) override
    {
        if (atr != nullptr && atrLength != nullptr) {
            const Bytes value = m_card->Atr();
            const std::size_t n = std::min<std::size_t>(value.size(), *atrLength);
            std::copy_n(value.begin(), n, atr);
            *atrLength = static_cast<std::uint32_t>(n);
        }
        return SC_OK;
    }
    ScStatus _Lock() override
    {
        ++locks;
        return SC_OK;
    }
    ScStatus _Unlock() override
    {
        ++unlocks;
        return SC_OK;
    }
    ScStatus _TransmitAPDU(const std::uint8_t *command, std::uint32_t commandLength, std::uint8_t *response,
                           std::uint32_t *responseLength) override
    {
        const Bytes answer = m_card->Transmit(command, commandLength);
        if (answer.size() > *responseLength)
            return SC_E_INSUFFICIENT_BUFFER;
        std::copy(answer.begin(), answer.end(), response);
        *responseLength = static_cast<std::uint32_t>(answer.size());
        return SC_OK;
    }

private:
    ScSimCard *m_card;
};

// Which card object a Connection makes.
enum class Drivers {
    None,     // the generic SCCard, whatever the card
    Factory,  // the first driver of the library's table that claims the card
};

// A reader connected to `card`, holding the card object it created (owned
// by the reader).
struct Connection {
    explicit Connection(ScSimCard &card, std::uint32_t flags = SC_CONNECT_ALLOW_GENERIC,
                        Drivers drivers = Drivers::None)
        : reader(&card)
    {
        if (drivers == Drivers::None)
            flags |= SC_CONNECT_GENERIC_CARD;
        if (reader.Init(0) == SC_OK && reader.Connect(flags) == SC_OK)
            this->card = dynamic_cast<SCCard *>(reader.GetCard());
    }
    ModelReader reader;
    SCCard *card = nullptr;
};

// A card object of the test's own class attached (not owned) to a reader
// over `model`.
template <class Card>
struct AttachedCard {
    explicit AttachedCard(ScSimCard &model) : reader(&model)
    {
        if (reader.Init(0) == SC_OK && reader.Connect(SC_CONNECT_ONLY) == SC_OK)
            attached = card.AttachReader(&reader, false) == SC_OK;
    }
    ~AttachedCard() { card.DetachReader(); }
    ModelReader reader;
    Card card;
    bool attached = false;
};

// One command 00 INS 00 00 through the card's main exchange, with a response
// buffer of `capacity` bytes; the data received on success.
struct Exchange {
    ScStatus status;
    Bytes data;
};

inline Exchange exchange(SCCard &card, std::uint8_t ins, std::uint16_t capacity, const Bytes &data = {})
{
    Exchange e{0, Bytes(capacity)};
    std::uint16_t length = capacity;
    e.status = card.ExchangeApdu(0x00, ins, 0x00, 0x00, data.empty() ? nullptr : data.data(),
                                 static_cast<std::uint16_t>(data.size()), e.data.data(), &length);
    e.data.resize(e.status == SC_OK ? length : 0);
    return e;
}

// Captures the card trace into a temporary file while alive.
class TraceCapture {
public:
    TraceCapture() { m_ok = setCardTraceFile(m_dir.file("trace.txt").c_str()) == 0; }
    ~TraceCapture() { stopCardTrace(); }
    TraceCapture(const TraceCapture &) = delete;
    TraceCapture &operator=(const TraceCapture &) = delete;

    bool ok() const { return m_ok; }
    std::string text() const
    {
        std::ifstream in(m_dir.file("trace.txt"));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    orvalis::test::TempDir m_dir;
    bool m_ok = false;
};

}  // namespace cardtest
