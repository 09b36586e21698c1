/*
 * Opens protected commands and protects the answers with keys and a send sequence counter held by
 * one object. unwrap and wrap each advance that counter, where the scheme counts, before any MAC
 * or IV is computed, so each opened command must be followed by one wrap to stay in step with the
 * host. serveFileUnderSm joins the two around a byte vector that serves as the file.
 */
#include "libsmartcard/tests/cardmodel/iso_sm_card_side.h"

#include "libsmartcard/tests/sm_card_oracle.h"

#include <algorithm>

namespace orvalis::test {

namespace {

using smoracle::cat;
using smoracle::pad80;
using smoracle::slice;

// A BER-TLV object with a short or one-byte long length.
Bytes tlv(std::uint8_t tag, const Bytes &value)
{
    // Lengths up to 127 take one byte and longer ones the form 81 xx: 200 bytes give 81 C8. The
    // value must not exceed 255 bytes, the most that one length byte can hold.
    Bytes out{tag};
    if (value.size() > 0x7F)
        out.push_back(0x81);
    out.push_back(static_cast<std::uint8_t>(value.size()));
    return cat(out, value);
}

// Strips the padding 80 00 ..; nullopt when there is none.
std::optional<Bytes> unpad80(Bytes b)
{
    // The 80 marks the end of the data, so zeros before it survive: 12 00 80 00 00 gives 12 00.
    // Padding alone gives an empty value, which is not the same as nullopt.
    while (!b.empty() && b.back() == 0x00)
        b.pop_back();
    if (b.empty() || b.back() != 0x80)
        return std::nullopt;
    b.pop_back();
    return b;
}

const char *aesName(std::size_t keyLen, bool cbc)
{
    // The key length is in bytes; a length other than 32 or 24 selects AES-128.
    if (keyLen == 32)
        return cbc ? "AES-256-CBC" : "AES-256-ECB";
    if (keyLen == 24)
        return cbc ? "AES-192-CBC" : "AES-192-ECB";
    return cbc ? "AES-128-CBC" : "AES-128-ECB";
}

}  // namespace

IsoSmCardSide::IsoSmCardSide(Scheme scheme, Bytes macKey, Bytes encKey, Bytes ssc)
    : m_scheme(scheme), m_macKey(std::move(macKey)), m_encKey(std::move(encKey)), m_ssc(std::move(ssc))
{
}

void IsoSmCardSide::count()
{
    if (!m_scheme.countSsc)
        return;
    // Increments the counter as a big-endian number, carrying from the last byte: 00 FF becomes 01
    // 00. Its length stays the same, and all FF wraps to zeros.
    for (std::size_t i = m_ssc.size(); i > 0; --i)
        if (++m_ssc[i - 1] != 0)
            break;
}

Bytes IsoSmCardSide::mac(const Bytes &input) const
{
    // The counter goes in front of the input, so the same objects get another MAC after each
    // count(). Callers must have counted first.
    const Bytes message = cat(m_ssc, input);
    if (m_scheme.mac == Mac::Retail)
        return smoracle::retailMac(m_macKey, {}, m_scheme.zeroMacPad ? smoracle::pad00(message, 8) : pad80(message, 8));
    const Bytes full = cmac(aesName(m_macKey.size(), true), m_macKey, m_scheme.sscIv ? pad80(message, 16) : message);
    return m_scheme.sscIv ? slice(full, 0, 8) : full;
}

Bytes IsoSmCardSide::iv() const
{
    // This IV follows the current counter too, so it must be taken after count() and before the
    // next one.
    if (m_scheme.sscIv)
        return smoracle::encrypt(aesName(m_encKey.size(), false), m_encKey, {}, m_ssc);
    return Bytes(m_scheme.block, 0);
}

std::optional<IsoSmCardSide::Command> IsoSmCardSide::unwrap(const Bytes &apdu)
{
    if (apdu.size() < 5 || (apdu[0] & 0x0C) != 0x0C)
        return std::nullopt;
    const std::size_t lc = apdu[4];
    if (apdu.size() < 5 + lc)
        return std::nullopt;
    const Bytes body = slice(apdu, 5, lc);
    Command command{static_cast<std::uint8_t>(apdu[0] & ~0x0C), apdu[1], apdu[2], apdu[3], {}, 0};
    // Counted before the objects are read, as both the IV and the MAC use the new value. A command
    // rejected from here on has still advanced the counter; one rejected above has not.
    count();
    Bytes covered;
    Bytes received;
    for (std::size_t at = 0; at + 2 <= body.size();) {
        const std::uint8_t tag = body[at];
        std::size_t len = body[at + 1];
        std::size_t head = 2;
        if (len == 0x81 && at + 3 <= body.size()) {
            len = body[at + 2];
            head = 3;
        }
        if (at + head + len > body.size())
            return std::nullopt;
        const Bytes value = slice(body, at + head, len);
        if (tag == 0x8E) {
            received = value;
        } else {
            // The MAC input takes each object as it was received, header included and in the order
            // sent; the MAC object itself stays out.
            covered = cat(covered, slice(body, at, head + len));
            if (tag == 0x81) {
                command.data = value;
            } else if (tag == 0x87) {
                // DO'87' starts with the padding indicator 01, which is not part of the
                // cryptogram; DO'85' below has no such byte.
                if (value.empty() || value[0] != 0x01)
                    return std::nullopt;
                const auto plain = unpad80(smoracle::decrypt(m_scheme.cipher, m_encKey, iv(), slice(value, 1, len - 1)));
                if (!plain)
                    return std::nullopt;
                command.data = *plain;
            } else if (tag == 0x85) {
                const auto plain = unpad80(smoracle::decrypt(m_scheme.cipher, m_encKey, iv(), value));
                if (!plain)
                    return std::nullopt;
                command.data = *plain;
            } else if (tag == 0x97) {
                // A single 00 means 256, another single byte means itself, and an empty value
                // gives 0.
                command.le = value.empty() ? 0 : value.back() == 0 && value.size() == 1 ? 256 : value.back();
            }
        }
        at += head + len;
    }
    const Bytes head{apdu[0], apdu[1], apdu[2], apdu[3]};
    // The header, with its secure messaging bits still set, is padded to a block of its own before
    // the objects follow: for 8-byte blocks 0C B0 00 00 becomes 0C B0 00 00 80 00 00 00 under 80
    // padding.
    const Bytes header = m_scheme.zeroMacPad ? smoracle::pad00(head, m_scheme.block) : pad80(head, m_scheme.block);
    // The command is handed out only after this comparison; one without DO'8E' is refused.
    if (received.empty() || mac(cat(header, covered)) != received)
        return std::nullopt;
    return command;
}

Bytes IsoSmCardSide::wrap(const Bytes &data, std::uint16_t sw)
{
    count();
    Bytes objects;
    if (!data.empty()) {
        objects = m_scheme.encrypted
                      ? tlv(0x87, cat({0x01}, smoracle::encrypt(m_scheme.cipher, m_encKey, iv(),
                                                                pad80(data, m_scheme.block))))
                      : tlv(0x81, data);
    }
    // The real status word travels in DO'99' under the MAC. The 90 00 at the end lies outside it
    // and stays the same when the inner status is an error.
    objects = cat(objects, {0x99, 0x02, static_cast<std::uint8_t>(sw >> 8), static_cast<std::uint8_t>(sw)});
    const Bytes m = mac(objects);
    return cat(cat(objects, tlv(0x8E, m)), {0x90, 0x00});
}

Bytes serveFileUnderSm(IsoSmCardSide &side, const Bytes &apdu, Bytes &file)
{
    const auto command = side.unwrap(apdu);
    // This answer goes out in plain: wrap is not called, so the counter does not advance for it.
    if (!command)
        return {0x69, 0x88};
    const std::size_t offset = static_cast<std::size_t>(command->p1) << 8 | command->p2;
    if (command->ins == 0xD6) {
        // An update past the end makes the file grow, with zeros in any gap: two bytes at offset 6
        // of a 4-byte file give 8 bytes, with 4 and 5 zero.
        if (file.size() < offset + command->data.size())
            file.resize(offset + command->data.size());
        std::copy(command->data.begin(), command->data.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
        return side.wrap({}, 0x9000);
    }
    if (command->ins == 0xB0) {
        if (offset > file.size())
            return side.wrap({}, 0x6B00);
        // A read is cut at the end of the file without a warning. A command without DO'97' has Le
        // 0 and gets the status alone.
        const std::size_t n = std::min(command->le, file.size() - offset);
        return side.wrap(slice(file, offset, n), 0x9000);
    }
    return side.wrap({}, 0x6D00);
}

}  // namespace orvalis::test
