/*
 * Performs the signing and deciphering calls of a card driver itself, without sending the RSA work
 * to the card model. Both operations take the same path: the call is logged, then answered from
 * its queue of scripted statuses while that holds one, and otherwise computed with key and handed
 * to deliver, which may spoil the result and copies it out. The key must be set before a computed
 * operation, and the queues and wrongResults are used up as calls come in.
 */
#pragma once

// A card driver stand-in whose RSA key lives in libcrypto: it signs
// (modes 1, 2 and 258) and deciphers (modes 1 and 2) with it, can answer
// scripted statuses first and can spoil its next k results, and logs
// every key operation. On a T=0 reader, whose largest answer is 256 bytes.

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/tests/cardmodel/card_rsa.h"
#include "pkcs15_key_card_fake.h"

namespace pkcs15test {

class RsaCardFake : public KeyCardFake {
public:
    using Bytes = orvalis::test::Bytes;

    struct Operation {
        bool sign;
        int mode;
        int hash;
        Bytes input;
        // The length of the key file path in the call; the ids themselves are not kept.
        int keyFileIds;
        std::uint8_t reference;
    };

    ScStatus ComputeSignature(const std::uint16_t *, int pathLength, std::uint8_t reference, int kind,
                              int hashAlgorithm, const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                              std::uint32_t *outLength) override
    {
        // Logged ahead of the scripted answers, so signatures() also counts the calls that a
        // script refuses.
        operations.push_back({true, kind, hashAlgorithm, Bytes(data, data + length), pathLength, reference});
        if (!signResults.empty()) {
            const ScStatus rv = signResults.front();
            signResults.pop_front();
            return rv;
        }
        const std::size_t n = orvalis::test::cardRsaModulus(key).size();
        Bytes input(data, data + length);
        // Mode 258 wraps a bare digest in a DigestInfo and then shares the padding below with mode
        // 2. A 32-octet SHA-256 digest becomes 51 octets, which under a 2048-bit key leaves 256 -
        // 51 - 3 = 202 octets of FF.
        if (kind == 258) {
            Bytes info(128);
            const int encoded = scDigestInfoEncode(hashAlgorithm, data, static_cast<int>(length), info.data(), 128);
            if (encoded <= 0)
                return SC_E_INVALID_DATA_LENGTH;
            info.resize(static_cast<std::size_t>(encoded));
            input = info;
        }
        Bytes block = input;
        if (kind != 1) {
            // The 11 octets are the fixed 00 01 and closing 00 plus the eight FF that PKCS#1 v1.5
            // needs at least.
            if (input.size() + 11 > n)
                return SC_E_INVALID_DATA_LENGTH;
            block = {0x00, 0x01};
            block.insert(block.end(), n - input.size() - 3, 0xFF);
            block.push_back(0x00);
            block.insert(block.end(), input.begin(), input.end());
        }
        return deliver(orvalis::test::cardRsaPrivate(key, block), out, outLength);
    }

    ScStatus Decipher(const std::uint16_t *, int pathLength, std::uint8_t reference, int kind,
                      const std::uint8_t *data, std::uint32_t length, std::uint8_t *out,
                      std::uint32_t *outLength) override
    {
        operations.push_back({false, kind, 0, Bytes(data, data + length), pathLength, reference});
        if (!decipherResults.empty()) {
            const ScStatus rv = decipherResults.front();
            decipherResults.pop_front();
            return rv;
        }
        Bytes plain = orvalis::test::cardRsaPrivate(key, Bytes(data, data + length));
        if (plain.empty())
            return SC_E_INVALID_DATA_LENGTH;
        // The message starts after the first 00 behind the 00 02 header; mode 1 hands back the
        // whole block instead.
        if (kind == 2) {
            if (plain[0] != 0x00 || plain[1] != 0x02)
                return SC_E_CRYPT_ERROR;
            const auto zero = std::find(plain.begin() + 2, plain.end(), 0x00);
            if (zero == plain.end())
                return SC_E_CRYPT_ERROR;
            plain.erase(plain.begin(), zero + 1);
        }
        return deliver(plain, out, outLength);
    }

    int signatures() const { return count(true); }
    int decipherments() const { return count(false); }

    orvalis::test::RsaKeyParts key;
    // The next results that come back with one bit changed.
    int wrongResults = 0;
    // One status answers one call, front first. The output buffer and its length stay untouched,
    // even for a scripted SC_OK.
    std::deque<ScStatus> signResults;
    std::deque<ScStatus> decipherResults;
    std::vector<Operation> operations;

private:
    ScStatus deliver(Bytes result, std::uint8_t *out, std::uint32_t *outLength)
    {
        if (result.empty())
            return SC_E_INVALID_DATA_LENGTH;
        // Counted before the buffer check, so a call that fails for lack of room uses up one
        // spoiling too.
        if (wrongResults > 0) {
            --wrongResults;
            result.back() ^= 0x01;
        }
        // outLength is the room on entry and the needed or written size on return.
        if (*outLength < result.size()) {
            *outLength = static_cast<std::uint32_t>(result.size());
            return SC_E_INSUFFICIENT_BUFFER;
        }
        std::memcpy(out, result.data(), result.size());
        *outLength = static_cast<std::uint32_t>(result.size());
        return SC_OK;
    }
    int count(bool sign) const
    {
        int n = 0;
        for (const Operation &operation : operations)
            n += operation.sign == sign ? 1 : 0;
        return n;
    }
};

// The fake on a T=0 reader whose card answers 9000 to everything.
struct RsaCard {
    // model is declared before attached, so it already exists when attached is built on it.
    RsaCard() : attached(model) {}
    cardtest::FunctionCard model{SCSIM_PROTOCOL_T0, [](const orvalis::test::Bytes &) {
                                     return orvalis::test::Bytes{0x90, 0x00};
                                 }};
    cardtest::AttachedCard<RsaCardFake> attached;
    RsaCardFake &card() { return attached.card; }
};

}  // namespace pkcs15test
