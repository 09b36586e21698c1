/*
 * Answers the driver's calls without sending a command, so a test can check which calls were made
 * and in what order. Selections, key imports, key file creations and DeleteFile take their status
 * from queues filled beforehand; an empty queue means SC_OK. Bytes to be read come from fields the
 * test sets, while bytes written go to separate fields, so nothing written is read back. KeyCard
 * joins the fake to a reader and a card model, which serve whatever the fake does not override.
 */
#pragma once

// A card driver stand-in for the key-object tests: selections always
// succeed (the file header it answers is configurable), the key and file
// operations are logged and answer scripted results, the capability
// record is the test's. Attached to a reader over a card model that
// answers 9000, so transactions work.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/tests/card_test_reader.h"

namespace pkcs15test {

// Fills from the right with the low 16 bits, so 0x5015 gives 5015 and 0x12345 gives 2345.
inline std::string hex4(std::uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = digits[value & 0xF];
    return out;
}

class KeyCardFake : public SCCard {
public:
    ScStatus GetCardInfo(SCCardInfo *info) override
    {
        *info = SCCardInfo{};
        info->algorithms = rsaCaps;
        info->curveAlgorithms = ecCaps;
        info->cardType = family;
        return SC_OK;
    }
    ScStatus GetCardType(int *variant) override
    {
        if (variant != nullptr)
            *variant = -1;
        return static_cast<ScStatus>(family);
    }
    ScStatus SelectFileByPath(const std::uint16_t *ids, int count, SCFileHeader **header) override
    {
        log.push_back("select " + pathText(ids, count));
        return answerSelect(header);
    }
    ScStatus SelectFileById(std::uint16_t fileId, SCFileHeader **header) override
    {
        log.push_back("select " + hex4(fileId));
        return answerSelect(header);
    }
    ScStatus SelectEfByPath(const std::uint16_t *ids, int count, SCFileHeader **header) override
    {
        // Logged in the same words as SelectFileByPath and fed from the same queue, so the log
        // does not tell the two apart.
        log.push_back("select " + pathText(ids, count));
        return answerSelect(header);
    }
    ScStatus SelectEf(std::uint16_t fileId, SCFileHeader **header) override
    {
        log.push_back("selectef " + hex4(fileId));
        // This call never returns a header, even with `fci` set, and its results come from
        // selectEfResults, apart from the other selections.
        if (header != nullptr)
            *header = nullptr;
        return next(selectEfResults, SC_OK);
    }
    ScStatus ImportPublicKey(const std::uint8_t *modulus, std::uint32_t modulusBits, const std::uint8_t *,
                             std::uint32_t exponentBits, std::uint16_t fileId, std::uint32_t,
                             const SCCardProfile *profile) override
    {
        // Bits are rounded up to whole bytes: 1024 gives 128 and 1025 gives 129. The copy is made
        // before the result is chosen, so a refused import still leaves its modulus here.
        writtenModulus.assign(modulus, modulus + (modulusBits + 7) / 8);
        // A 1024-bit key with a 17-bit exponent for 4401 is logged as "import 4401 1024/17", with
        // " +" at the end if a profile was passed.
        log.push_back("import " + hex4(fileId) + " " + std::to_string(modulusBits) + "/" +
                      std::to_string(exponentBits) + (profile != nullptr ? " +" : ""));
        return next(importResults, SC_OK);
    }
    ScStatus CreateKeyFile(int type, std::uint32_t, std::uint16_t fileId, std::uint32_t, const SCCardProfile *,
                           std::uint8_t, SCFileHeader **header) override
    {
        if (header != nullptr)
            *header = nullptr;
        log.push_back("create " + std::to_string(type) + " " + hex4(fileId));
        return next(createResults, SC_OK);
    }
    ScStatus DeleteChildFile(std::uint16_t fileId) override
    {
        log.push_back("delete " + hex4(fileId));
        return SC_OK;
    }
    ScStatus DeleteFile(std::uint16_t fileId) override
    {
        // Unlike DeleteChildFile, which always succeeds, this deletion can be made to fail; the
        // log word differs too.
        log.push_back("deletedf " + hex4(fileId));
        return next(deleteDfResults, SC_OK);
    }
    ScStatus DeleteKeyObjects(std::uint8_t reference) override
    {
        log.push_back("delkey " + std::to_string(reference));
        return SC_OK;
    }
    ScStatus CreateBinaryFile(std::uint32_t size, std::uint16_t fileId, int, std::uint32_t, const SCCardProfile *,
                              SCFileHeader **header) override
    {
        if (header != nullptr)
            *header = nullptr;
        log.push_back("createbin " + hex4(fileId) + " " + std::to_string(size));
        return SC_OK;
    }
    ScStatus ReadWholeFile(std::uint8_t *buffer, std::uint32_t length) override
    {
        log.push_back("read");
        // A short buffer gets the first bytes only, and the return value is the number copied, not
        // a plain status.
        const std::size_t n = std::min<std::size_t>(length, content.size());
        std::copy(content.begin(), content.begin() + static_cast<long>(n), buffer);
        return static_cast<ScStatus>(n);
    }
    ScStatus UpdateWholeFile(const std::uint8_t *data, std::uint32_t length) override
    {
        // Kept apart from `content`, so a later ReadWholeFile still returns the old bytes.
        written.assign(data, data + length);
        log.push_back("update " + std::to_string(length));
        return SC_OK;
    }
    ScStatus ReadPublicKey(std::uint32_t *modulusLength, std::uint32_t *exponentLength, std::uint8_t *modulus,
                           std::uint8_t *exponent, int *state) override
    {
        log.push_back("readpub");
        // If either buffer is too small, both needed sizes are returned and nothing is copied. A
        // query with 0 and 0 for a 128-byte modulus and a 3-byte exponent gets 128 and 3; a second
        // call with those sizes succeeds.
        if (*modulusLength < cardModulus.size() || *exponentLength < cardExponent.size()) {
            *modulusLength = static_cast<std::uint32_t>(cardModulus.size());
            *exponentLength = static_cast<std::uint32_t>(cardExponent.size());
            return SC_E_INSUFFICIENT_BUFFER;
        }
        std::copy(cardModulus.begin(), cardModulus.end(), modulus);
        std::copy(cardExponent.begin(), cardExponent.end(), exponent);
        *modulusLength = static_cast<std::uint32_t>(cardModulus.size());
        *exponentLength = static_cast<std::uint32_t>(cardExponent.size());
        *state = keyState;
        return SC_OK;
    }

    // The FCI the selections answer (empty: no header).
    std::vector<std::uint8_t> fci;
    std::uint32_t rsaCaps = 0;
    std::uint32_t ecCaps = 0;
    std::uint32_t family = SC_CARD_TYPE_GENERIC;
    // Shared by SelectFileByPath, SelectFileById and SelectEfByPath, and used up in the order of
    // their calls.
    std::deque<ScStatus> selectResults;
    std::deque<ScStatus> selectEfResults;
    std::deque<ScStatus> importResults;
    std::deque<ScStatus> createResults;
    std::deque<ScStatus> deleteDfResults;
    // The selected file's bytes.
    std::vector<std::uint8_t> content;
    std::vector<std::uint8_t> cardModulus;
    std::vector<std::uint8_t> cardExponent;
    // 1: the key was generated on the card.
    int keyState = 1;
    std::vector<std::uint8_t> written;
    std::vector<std::uint8_t> writtenModulus;
    std::vector<std::string> log;

private:
    static ScStatus next(std::deque<ScStatus> &results, ScStatus otherwise)
    {
        if (results.empty())
            return otherwise;
        const ScStatus rv = results.front();
        results.pop_front();
        return rv;
    }
    static std::string pathText(const std::uint16_t *ids, int count)
    {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += (i != 0 ? "/" : "") + hex4(ids[i]);
        return out;
    }
    ScStatus answerSelect(SCFileHeader **header)
    {
        const ScStatus rv = next(selectResults, SC_OK);
        if (header != nullptr) {
            *header = nullptr;
            // Decoding is tried only after a successful selection with `fci` set; otherwise the
            // caller's pointer stays null, so no stale header is left in it.
            if (rv == SC_OK && !fci.empty())
                DecodeFileHeader(header, fci.data(), static_cast<std::uint32_t>(fci.size()));
        }
        return rv;
    }
};

// The fake on a reader whose card answers 9000 to everything.
struct KeyCard {
    KeyCard() : attached(model) {}
    cardtest::FunctionCard model{SCSIM_PROTOCOL_T1, [](const orvalis::test::Bytes &) {
                                     return orvalis::test::Bytes{0x90, 0x00};
                                 }};
    // Declared after `model`, which it is built on: members are initialised in declaration order.
    cardtest::AttachedCard<KeyCardFake> attached;
    KeyCardFake &card() { return attached.card; }
};

}  // namespace pkcs15test
