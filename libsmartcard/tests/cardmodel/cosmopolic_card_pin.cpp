// The CosmopolIC card model's PINs: blocks of a fixed length, try
// counters, the unblocking PIN and the reset of a verified state.
#include "libsmartcard/tests/cardmodel/cosmopolic_card_node.h"

#include <algorithm>

namespace orvalis::test {

using namespace cosmopolic;

namespace {

// Keeps the PINs as fixed-length blocks in one map, looked up by the low five bits of P2. Each PIN
// has its own try counter, and a second one guards the unblocking PIN when there is one. Commands
// check the length first, then the counter, and only then compare, so a badly sized block costs no
// try and a blocked PIN refuses even the right value. Verified numbers are kept apart from the
// PINs, in a set that is volatile.
constexpr std::size_t kPukBlock = 16;

// The count fills the low four bits of the status: two tries left give 63C2. createPin's limit of
// 15 tries keeps it within them.
Reply triesLeft(int tries)
{
    return status(static_cast<std::uint16_t>(0x63C0 | (tries & 0x0F)));
}

}  // namespace

void CosmopolicCard::addPin(std::uint8_t number, const Bytes &value, std::size_t blockLength, int tries,
                            const Bytes &puk)
{
    Pin pin;
    pin.block = value;
    // Pads with FF: a four-byte value with block length 8 gets four FF bytes, and verify then
    // expects all eight. A value longer than the block is cut.
    pin.block.resize(blockLength, 0xFF);
    pin.maxTries = pin.tries = tries;
    if (!puk.empty()) {
        pin.pukBlock = puk;
        pin.pukBlock.resize(kPukBlock, 0xFF);
        pin.pukMaxTries = pin.pukTries = tries;
    }
    m_pins[number & 0x1F] = pin;
}

CosmopolicCard::Reply CosmopolicCard::verify(const Apdu &command)
{
    const std::uint8_t number = command.p2 & 0x1F;
    auto found = m_pins.find(number);
    if (command.p1 != 0x00 || found == m_pins.end())
        return status(0x6A88);
    Pin &pin = found->second;
    // Without data the command only asks for the state: 9000 if verified, otherwise the tries
    // left, and no try is spent.
    if (command.data.empty())
        return m_verified.count(number) != 0 ? status(0x9000) : triesLeft(pin.tries);
    if (command.data.size() != pin.block.size())
        return status(0x6700);
    if (pin.tries == 0)
        return status(0x6983);
    if (command.data != pin.block) {
        // A wrong value also takes back an earlier successful verification.
        m_verified.erase(number);
        return triesLeft(--pin.tries);
    }
    pin.tries = pin.maxTries;
    m_verified.insert(number);
    return status(0x9000);
}

CosmopolicCard::Reply CosmopolicCard::createPin(const Apdu &command)
{
    const Bytes &d = command.data;
    const std::uint8_t number = command.p2 & 0x1F;
    if (m_pins.count(number) != 0)
        return status(0x6A81);
    if (d.size() < 2)
        return status(0x6A80);
    const std::size_t block = d[1];
    // The data opens with the try count and the block length, which has to be a multiple of 8 up
    // to 64, followed by the block itself.
    if (d[0] == 0 || d[0] > 15 || block == 0 || block % 8 != 0 || block > 64 || d.size() < 2 + block)
        return status(0x6A80);
    Pin pin;
    pin.block.assign(d.begin() + 2, d.begin() + 2 + static_cast<std::ptrdiff_t>(block));
    pin.maxTries = pin.tries = d[0];
    const std::size_t rest = d.size() - 2 - block;
    if (rest != 0) {
        const std::size_t at = 2 + block;
        // What remains is a try count, a number of unblocking PINs and 16 bytes for each. After 03
        // 08 and eight bytes, one unblocking PIN makes rest 18, or 2 + 16 * 1. Only the first is
        // stored.
        if (rest < 2 || d[at + 1] == 0 || rest != 2 + kPukBlock * d[at + 1])
            return status(0x6A80);
        pin.pukMaxTries = pin.pukTries = d[at];
        pin.pukBlock.assign(d.begin() + static_cast<std::ptrdiff_t>(at + 2),
                            d.begin() + static_cast<std::ptrdiff_t>(at + 2 + kPukBlock));
    }
    m_pins[number] = pin;
    return status(0x9000);
}

CosmopolicCard::Reply CosmopolicCard::changeReferenceData(const Apdu &command)
{
    const std::uint8_t number = command.p2 & 0x1F;
    auto found = m_pins.find(number);
    if (command.p1 != 0x00 || found == m_pins.end())
        return status(0x6A88);
    Pin &pin = found->second;
    const std::size_t block = pin.block.size();
    // Old and new block come joined, 16 bytes for a block of 8. This check also lets the
    // comparison below read a full old block.
    if (command.data.size() != 2 * block)
        return status(0x6700);
    if (pin.tries == 0)
        return status(0x6983);
    if (!std::equal(pin.block.begin(), pin.block.end(), command.data.begin()))
        return triesLeft(--pin.tries);
    pin.block.assign(command.data.begin() + static_cast<std::ptrdiff_t>(block), command.data.end());
    pin.tries = pin.maxTries;
    return status(0x9000);
}

CosmopolicCard::Reply CosmopolicCard::resetRetryCounter(const Apdu &command)
{
    const std::uint8_t number = command.p2 & 0x1F;
    auto found = m_pins.find(number);
    if ((command.p1 != 0x00 && command.p1 != 0x01) || found == m_pins.end())
        return status(0x6A88);
    Pin &pin = found->second;
    if (pin.pukBlock.empty())
        return status(0x6985);
    // P1 00 brings the unblocking PIN and a new block, 16 + 8 bytes for a block of 8; P1 01 brings
    // the unblocking PIN alone and keeps the old value.
    const std::size_t expected = kPukBlock + (command.p1 == 0x00 ? pin.block.size() : 0);
    if (command.data.size() != expected)
        return status(0x6700);
    if (pin.pukTries == 0)
        return status(0x6983);
    // A wrong unblocking PIN lowers its own counter, not the PIN's; a right one refills both.
    if (!std::equal(pin.pukBlock.begin(), pin.pukBlock.end(), command.data.begin()))
        return triesLeft(--pin.pukTries);
    pin.pukTries = pin.pukMaxTries;
    if (command.p1 == 0x00)
        pin.block.assign(command.data.begin() + kPukBlock, command.data.end());
    pin.tries = pin.maxTries;
    return status(0x9000);
}

CosmopolicCard::Reply CosmopolicCard::resetPinStatus(const Apdu &command)
{
    // The top three bits of P2 must be 001, so 21 clears PIN 1. Clearing a number that isn't
    // verified succeeds too.
    if (command.p1 != 0x00 || (command.p2 & 0xE0) != 0x20)
        return status(0x6A86);
    m_verified.erase(command.p2 & 0x1F);
    return status(0x9000);
}

}  // namespace orvalis::test
