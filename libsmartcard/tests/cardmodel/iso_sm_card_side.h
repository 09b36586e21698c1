#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvalis::test {

// The card's side of ISO/IEC 7816-4 secure messaging, computed with OpenSSL:
// checks and opens protected commands (data in DO'87', DO'85' or DO'81') and
// protects the answers (DO'87' or DO'81', DO'99', DO'8E').
class IsoSmCardSide {
public:
    using Bytes = std::vector<std::uint8_t>;

    enum class Mac { Retail, Cmac };
    struct Scheme {
        Mac mac = Mac::Retail;        // retail MAC over DES (16-byte key) or CMAC over AES
        const char *cipher = "DES-EDE-CBC";
        std::size_t block = 8;
        bool encrypted = true;        // level 3; level 1 sends data in DO'81'
        bool sscIv = false;           // AES with impl 4: IV = E(K_ENC, SSC), padded CMAC cut to 8 bytes
        bool countSsc = true;         // SSC incremented before each command and answer (not impl 3)
        bool zeroMacPad = false;      // MAC input padded with 00 .. (impl 3) instead of 80 00 ..
    };
    struct Command {
        std::uint8_t cla = 0, ins = 0, p1 = 0, p2 = 0;
        Bytes data;
        std::size_t le = 0;
    };

    IsoSmCardSide(Scheme scheme, Bytes macKey, Bytes encKey, Bytes ssc);

    // A protected command APDU whose MAC holds, with its data decrypted.
    std::optional<Command> unwrap(const Bytes &apdu);
    // The protected answer to a command, followed by 90 00.
    Bytes wrap(const Bytes &data, std::uint16_t sw);

    void setSsc(Bytes ssc) { m_ssc = std::move(ssc); }
    const Bytes &ssc() const { return m_ssc; }

private:
    Bytes mac(const Bytes &input) const;
    Bytes iv() const;
    void count();

    Scheme m_scheme;
    Bytes m_macKey;
    Bytes m_encKey;
    Bytes m_ssc;
};

// READ BINARY and UPDATE BINARY of `file` under the session: the protected
// answer, or 69 88 for a command that does not verify.
std::vector<std::uint8_t> serveFileUnderSm(IsoSmCardSide &side, const std::vector<std::uint8_t> &apdu,
                                           std::vector<std::uint8_t> &file);

}  // namespace orvalis::test
