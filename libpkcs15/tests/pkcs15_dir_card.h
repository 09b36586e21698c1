/*
 * Answers on two levels that can share one state. In DirCardModel a SELECT by path or id moves
 * `current`, and READ and UPDATE BINARY then act on the file it names, so their results depend on
 * the selections before them. DirTestCard answers driver calls itself, keeps the arguments of
 * deletes, creates and PIN calls in lists and takes results from queues or fixed fields. When its
 * `model` pointer is set, a create adds to the maps of that model and moves the same `current`, so
 * later commands find the new file.
 */
#pragma once

// A card for the card-directory tests: transparent files in a tree of
// DFs selected by path or id (READ and UPDATE BINARY, CREATE and DELETE
// answered from a map), scripted answers to SELECT by AID, and a card
// object of a chosen type and master-file life cycle on it.

#include <cstring>
#include <deque>
#include <string>
#include <map>
#include <optional>
#include <vector>

#include "libsmartcard/sc_card.h"
#include "libsmartcard/tests/card_test_reader.h"

namespace pkcs15test {

using DirBytes = std::vector<std::uint8_t>;

struct DirCardModel {
    // The callback captures `this`, so the object has to stay at its address while the card model
    // is in use.
    DirCardModel() : model(SCSIM_PROTOCOL_T1, [this](const DirBytes &c) { return answer(c); }) {}

    static DirBytes sw(std::uint16_t value)
    {
        return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    }
    // The FCI of a DF with file id `id`.
    static DirBytes dfFci(std::uint16_t id)
    {
        // Tag 83 carries the id, so 5015 gives 6F 04 83 02 50 15. No status word is appended; a
        // queued SELECT answer needs 90 00 added.
        return {0x6F, 0x04, 0x83, 0x02, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
    }

    DirBytes answer(const DirBytes &c)
    {
        const std::uint8_t ins = c[1];
        const std::uint8_t p1 = c[2];
        const std::uint8_t p2 = c[3];
        // Read as a short APDU: c[4] is the data length once a sixth byte exists. In a five-byte
        // command it is Le, so the data stays empty.
        const DirBytes data = c.size() > 5 ? DirBytes(c.begin() + 5, c.begin() + 5 + c[4]) : DirBytes{};
        if (ins == 0xA4 && p1 == 0x04) {
            // A SELECT for `sigGAid` has its own queue whatever P2 says; for other AIDs P2 00 asks
            // for the first occurrence and other values for the next one.
            std::deque<DirBytes> &queue = data == sigGAid ? sigGAnswers : (p2 == 0x00 ? firstAnswers : nextAnswers);
            if (queue.empty())
                return data == sigGAid || p2 == 0x00 ? sw(0x6A82) : (repeatNext ? lastNext : sw(0x6A82));
            DirBytes reply = queue.front();
            // With repeatNext the last entry of nextAnswers stays queued: given answers A and B,
            // the replies run A, B, B, B. The other two queues drain and then answer 6A82.
            if (queue.size() > 1 || !repeatNext || p2 == 0x00 || data == sigGAid)
                queue.pop_front();
            lastNext = reply;
            return reply;
        }
        if (ins == 0xA4) {
            std::vector<std::uint16_t> path;
            for (std::size_t i = 0; i + 1 < data.size(); i += 2)
                path.push_back(static_cast<std::uint16_t>((data[i] << 8) | data[i + 1]));
            if (p1 == 0x08 || p1 == 0x09) {
                current = {0x3F00};
            } else if (p1 == 0x03) {
                if (current.size() > 1)
                    current.pop_back();
                return sw(0x9000);
            } else if (p1 == 0x00 && (path.empty() || path == std::vector<std::uint16_t>{0x3F00})) {
                current = {0x3F00};
                return sw(0x9000);
            } else if (isFile(current)) {
                // An id is looked up beside the current file, not below it: with 3F00/5015/5031
                // selected, 5032 resolves to 3F00/5015/5032.
                current.pop_back();
            }
            for (std::uint16_t id : path) {
                current.push_back(id);
                if (!dirs.count(current) && !files.count(current)) {
                    // Only the missing id is dropped; the DFs entered before it stay selected. If
                    // 5015/4401 fails at 4401, `current` is left at 3F00/5015.
                    current.pop_back();
                    return sw(0x6A82);
                }
            }
            // P2 bits 04 and 08 both clear ask for the FCI. Tag 80 holds the size, so 300 bytes
            // appear as 01 2C; a DF is answered with the status alone.
            if (isFile(current) && (p2 & 0x0C) == 0) {
                const std::size_t n = files[current].size();
                DirBytes fci{0x6F, 0x07, 0x80, 0x02, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n),
                             0x82, 0x01, 0x01, 0x90, 0x00};
                return fci;
            }
            return sw(0x9000);
        }
        if (ins == 0xB0 && isFile(current)) {
            const DirBytes &content = files[current];
            const std::size_t offset = (std::size_t{p1} << 8) | p2;
            if (offset >= content.size())
                return sw(0x6B00);
            // Le 00 or no Le means 256 bytes, cut at the end of the file: offset 256 in a 300-byte
            // file returns 44 bytes and still 9000.
            const std::size_t wanted = c.size() > 4 && c[4] != 0 ? c[4] : 256;
            DirBytes out(content.begin() + static_cast<long>(offset),
                         content.begin() + static_cast<long>(std::min(content.size(), offset + wanted)));
            out.push_back(0x90);
            out.push_back(0x00);
            return out;
        }
        if (ins == 0xD6 && isFile(current)) {
            if (refuseUpdate != 0 && refuseUpdate != 0x9000)
                return sw(refuseUpdate);
            DirBytes &content = files[current];
            const std::size_t offset = (std::size_t{p1} << 8) | p2;
            // A write past the end grows the file: four bytes at offset 8 of a 10-byte file make
            // it 12 long. A gap before the offset is filled with zeros.
            if (content.size() < offset + data.size())
                content.resize(offset + data.size());
            std::copy(data.begin(), data.end(), content.begin() + static_cast<long>(offset));
            return sw(0x9000);
        }
        // READ and UPDATE BINARY land here too when a DF is selected.
        return sw(0x6D00);
    }
    bool isFile(const std::vector<std::uint16_t> &path) const { return files.count(path) != 0; }

    // Keyed by the full path from 3F00. SELECT checks each step, so the DFs above a file need
    // entries in `dirs` as well.
    std::map<std::vector<std::uint16_t>, DirBytes> files;
    std::map<std::vector<std::uint16_t>, bool> dirs{{{0x3F00}, true}};
    std::vector<std::uint16_t> current{0x3F00};
    std::deque<DirBytes> firstAnswers;
    std::deque<DirBytes> nextAnswers;
    std::deque<DirBytes> sigGAnswers;
    // The last answer to the next occurrence is given again and again.
    bool repeatNext = false;
    DirBytes lastNext;
    std::uint16_t refuseUpdate = 0;
    DirBytes sigGAid{0xD2, 0x76, 0x00, 0x00, 0x66, 0x01};
    cardtest::FunctionCard model;
};

// A card object of `type` whose master file is in `lifeCycle`; DELETE FILE
// and the recursive delete are recorded and answered from a script.
class DirTestCard : public SCCard {
public:
    ScStatus GetCardType(int *variant) override
    {
        if (variant != nullptr)
            *variant = -1;
        return static_cast<ScStatus>(type);
    }
    ScStatus GetCardInfo(SCCardInfo *info) override
    {
        // The base fills the record first and the test's values then replace single fields; flags
        // are added to, not replaced. The base's status is returned.
        const ScStatus rv = SCCard::GetCardInfo(info);
        info->cardType = type;
        info->flags |= extraFlags;
        info->minPinLength = 4;
        info->maxPinLength = maxPinLength;
        info->pinPadByte = 0xFF;
        return rv;
    }
    ScStatus GetLifeCycleState() override { return lifeCycle; }
    ScStatus DeleteFile(std::uint16_t fileId) override
    {
        // Logged before the scripted result is taken, so refused deletes are listed too; the
        // model's maps do not change.
        deleted.push_back(fileId);
        return deleteAnswers.empty() ? SC_OK : next(deleteAnswers);
    }
    ScStatus DeleteDirectoryTree(std::uint16_t fileId, const SCCardProfile *, const std::uint16_t *childIds,
                                 int childCount) override
    {
        trees.push_back({fileId, std::vector<std::uint16_t>(childIds, childIds + childCount)});
        return treeAnswers.empty() ? SC_OK : next(treeAnswers);
    }
    ScStatus GetSerialNumber(std::uint8_t *buffer, std::uint32_t length) override
    {
        const std::uint8_t serial[] = {0x12, 0x34, 0x56, 0x78};
        if (length < sizeof(serial))
            return SC_E_INSUFFICIENT_BUFFER;
        std::copy(serial, serial + sizeof(serial), buffer);
        return sizeof(serial);
    }

    // Directories and files created in the model's current DF.
    ScStatus CreateDirectory(int, std::uint16_t fileId, const std::uint8_t *name, std::uint32_t nameLength, int,
                             int type, const SCCardProfile *, SCFileHeader **) override
    {
        if (model == nullptr)
            return SC_E_UNSUPPORTED_FEATURE;
        created.push_back({fileId, std::string(reinterpret_cast<const char *>(name), nameLength),
                           static_cast<std::uint32_t>(type)});
        std::vector<std::uint16_t> path = model->current;
        // The parent is whatever is current, so a DF has to be selected; the new DF then becomes
        // current itself.
        path.push_back(fileId);
        model->dirs[path] = true;
        model->current = path;
        return SC_OK;
    }
    ScStatus CreateBinaryFile(std::uint32_t size, std::uint16_t fileId, int, std::uint32_t flags, const SCCardProfile *,
                              SCFileHeader **) override
    {
        if (model == nullptr)
            return SC_E_UNSUPPORTED_FEATURE;
        std::vector<std::uint16_t> path = model->current;
        path.push_back(fileId);
        model->files[path] = DirBytes(size, 0);
        fileAccess[path] = flags;
        // The new file is current afterwards, ready for UPDATE BINARY. A DF must be selected again
        // before the next create, or its path would nest below this file.
        model->current = path;
        return SC_OK;
    }
    ScStatus CreatePin(std::uint8_t reference, SCPinCreation *params, const std::uint8_t *value, int length,
                       int) override
    {
        const bool prepare = (params->pin.flags & 0x8000000u) != 0;
        const std::size_t n = value == nullptr ? 0 : length < 0 ? std::strlen(reinterpret_cast<const char *>(value))
                                                                : static_cast<std::size_t>(length);
        pins.push_back({reference, prepare, DirBytes(value, value + n), params->pin.flags});
        // A prepare call takes no scripted answer, so a queued error meets the real creation that
        // follows it.
        if (prepare || pinAnswers.empty())
            return SC_OK;
        const ScStatus rv = pinAnswers.front();
        pinAnswers.pop_front();
        return rv;
    }
    ScStatus VerifyPin(std::uint8_t reference, const std::uint8_t *pin, int length) override
    {
        verified.push_back({reference, pin != nullptr ? DirBytes(pin, pin + length) : DirBytes{}});
        // A null value asks for the state and gets pinStatus; a given value is accepted without
        // comparison.
        return pin == nullptr ? pinStatus : SC_OK;
    }

    ScStatus ChangePin(std::uint8_t reference, const std::uint8_t *oldPin, int oldLength, const std::uint8_t *newPin,
                       int newLength) override
    {
        const auto bytes = [](const std::uint8_t *p, int n) {
            // A negative length means a zero-terminated string.
            return p == nullptr ? DirBytes{}
                                : DirBytes(p, p + (n < 0 ? std::strlen(reinterpret_cast<const char *>(p))
                                                         : static_cast<std::size_t>(n)));
        };
        changes.push_back({reference, bytes(oldPin, oldLength), bytes(newPin, newLength)});
        return changeAnswer;
    }
    ScStatus ResetPinStatus(std::uint8_t reference) override
    {
        resets.push_back(reference);
        return resetAnswer;
    }

    struct Change {
        std::uint8_t reference;
        DirBytes oldValue, newValue;
    };
    std::vector<Change> changes;
    ScStatus changeAnswer = SC_OK;
    std::vector<std::uint8_t> resets;
    ScStatus resetAnswer = SC_E_UNSUPPORTED_FEATURE;

    struct Created {
        std::uint16_t id;
        std::string name;
        std::uint32_t access;
    };
    struct PinCall {
        std::uint8_t reference;
        bool prepare;
        DirBytes value;
        std::uint32_t flags;
    };
    // Not owned. While it is null, CreateDirectory and CreateBinaryFile answer
    // SC_E_UNSUPPORTED_FEATURE.
    DirCardModel *model = nullptr;
    std::vector<Created> created;
    std::map<std::vector<std::uint16_t>, std::uint32_t> fileAccess;
    std::vector<PinCall> pins;
    std::deque<ScStatus> pinAnswers;
    std::vector<std::pair<std::uint8_t, DirBytes>> verified;
    ScStatus pinStatus = 3;  // tries left of a PIN asked without a value
    std::uint32_t type = SC_CARD_TYPE_GENERIC;
    std::uint32_t extraFlags = 0;
    std::uint8_t maxPinLength = 80;
    ScStatus lifeCycle = 3;
    std::vector<std::uint16_t> deleted;
    std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>> trees;
    std::deque<ScStatus> deleteAnswers;
    std::deque<ScStatus> treeAnswers;

private:
    // Calling front() on an empty deque is undefined, so callers test for empty first.
    static ScStatus next(std::deque<ScStatus> &answers)
    {
        const ScStatus rv = answers.front();
        answers.pop_front();
        return rv;
    }
};

}  // namespace pkcs15test
