// The ClassIC card model: transport, card manager, selection and files.
#include "libsmartcard/tests/cardmodel/classic_card_node.h"

#include <algorithm>
#include <stdexcept>

namespace orvalis::test {

using cardapdu::shortLength;

// Simulates a smart card that answers command APDUs with data and a status word and keeps its
// files as a tree of nodes. Transmit parses a command, serves what is left of an earlier long
// answer, and otherwise passes it to the card manager or the applet, depending on the selection.
// Applet commands go through dispatch, or secured when the class byte asks for it, to the switch
// in applet. The handlers share the current directory and file, the verified references, the
// challenge and the chaining buffer, so results depend on the commands before: reading needs a
// file selected or created first.
const ClassicCard::Bytes ClassicCard::kAppletAid{0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x03, 0x00,
                                                 0x06, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
const ClassicCard::Bytes ClassicCard::kLoadFileAid{0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x00, 0x00,
                                                   0x07, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04};
const ClassicCard::Bytes ClassicCard::kModuleAid{0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x00, 0x00,
                                                 0x07, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04};
const ClassicCard::Bytes ClassicCard::kIsdAid{0xA0, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};

namespace classic {

// Walks the top level of the content without descending into values, and the first match wins. In
// 83 02 3F 00 82 01 01, a search for 82 skips four bytes and returns 01. On false, value is left
// untouched, so callers test the result or start with an empty value.
bool findTag(const Bytes &content, std::uint8_t tag, Bytes &value)
{
    for (std::size_t pos = 0; pos + 2 <= content.size();) {
        std::size_t length = content[pos + 1];
        std::size_t header = 2;
        if (length == 0x81 && pos + 3 <= content.size()) {
            length = content[pos + 2];
            header = 3;
        }
        // Tested before the tag is compared, so that the copy below stays inside the content.
        if (pos + header + length > content.size())
            return false;
        if (content[pos] == tag) {
            value.assign(content.begin() + static_cast<std::ptrdiff_t>(pos + header),
                         content.begin() + static_cast<std::ptrdiff_t>(pos + header + length));
            return true;
        }
        pos += header + length;
    }
    return false;
}

// Values up to 127 bytes get a one-byte length; from 128 on, 81 goes in front, so 200 bytes start
// with the tag, 81 and C8. The value must not exceed 255 bytes, as one byte holds its length.
Bytes tlv(std::uint8_t tag, const Bytes &value)
{
    Bytes out{tag};
    if (value.size() >= 0x80)
        out.push_back(0x81);
    out.push_back(static_cast<std::uint8_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

Bytes cat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Rebuilds the content instead of patching it, because the new value may differ in length. A
// replaced element keeps its position among the others; a tag not yet there is added at the end.
void setTag(Bytes &content, std::uint8_t tag, const Bytes &value)
{
    Bytes rebuilt;
    bool replaced = false;
    for (std::size_t pos = 0; pos + 2 <= content.size();) {
        std::size_t length = content[pos + 1];
        std::size_t header = 2;
        if (length == 0x81 && pos + 3 <= content.size()) {
            length = content[pos + 2];
            header = 3;
        }
        if (pos + header + length > content.size())
            break;
        if (content[pos] == tag) {
            rebuilt = cat(rebuilt, tlv(tag, value));
            replaced = true;
        } else {
            rebuilt.insert(rebuilt.end(), content.begin() + static_cast<std::ptrdiff_t>(pos),
                           content.begin() + static_cast<std::ptrdiff_t>(pos + header + length));
        }
        pos += header + length;
    }
    if (!replaced)
        rebuilt = cat(rebuilt, tlv(tag, value));
    content = rebuilt;
}

}  // namespace classic

using namespace classic;

namespace {

// Reads two bytes without a bounds check; callers make sure that at + 1 lies inside the data.
std::uint16_t fidOf(const Bytes &data, std::size_t at = 0)
{
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

// A value of another length, an empty one included, counts as 0.
std::size_t twoBytes(const Bytes &value)
{
    return value.size() == 2 ? static_cast<std::size_t>(value[0] << 8 | value[1]) : 0;
}

// Card memory a file takes.
std::uint32_t spaceOf(bool directory, std::size_t size)
{
    // A file costs its size rounded up to 64 bytes plus another 64: 100 bytes take 192 and an
    // empty file takes 64. deleteFile gives back the same amount, so this must depend on nothing
    // that changes after creation.
    return directory ? 256 : static_cast<std::uint32_t>((size + 127) & ~std::size_t{63});
}

}  // namespace

// The low six bits of the descriptor decide, 01 being a transparent file. Without a usable
// descriptor the node is treated as transparent too, and createFile then gives it a body.
bool ClassicCard::Node::recordFile() const
{
    Bytes descriptor;
    return !directory && findTag(fcp, 0x82, descriptor) && !descriptor.empty() && (descriptor[0] & 0x3F) != 0x01;
}

// Callers index the result directly, byte 7 for creating and byte 5 for deleting, so it has nine
// bytes in every case. A missing or odd-sized rule becomes nine FF bytes.
Bytes ClassicCard::Node::access() const
{
    Bytes value;
    if (!findTag(fcp, 0x86, value) || value.size() != 9)
        return Bytes(9, 0xFF);
    return value;
}

// Class and reference form one map key, class in the high byte: class 10 with reference 02 is
// 1002. An entry stored under a bare reference, like the system key, therefore has class 00.
ClassicCard::Object *ClassicCard::Node::find(std::uint8_t cls, std::uint8_t ref)
{
    auto found = objects.find(static_cast<std::uint16_t>(cls << 8 | ref));
    return found != objects.end() ? &found->second : nullptr;
}

const ClassicCard::Object *ClassicCard::Node::find(std::uint8_t cls, std::uint8_t ref) const
{
    auto found = objects.find(static_cast<std::uint16_t>(cls << 8 | ref));
    return found != objects.end() ? &found->second : nullptr;
}

ClassicCard::ClassicCard(Bytes atr, unsigned long protocol) : m_atr(std::move(atr)), m_protocol(protocol)
{
    if (protocol != SCSIM_PROTOCOL_T0 && protocol != SCSIM_PROTOCOL_T1)
        throw std::invalid_argument("ClassicCard speaks T=0 or T=1");
    m_isd.config().isdAid = kIsdAid;
    m_isd.config().cplc.resize(42);
    for (std::size_t i = 0; i < 42; ++i)
        m_isd.config().cplc[i] = static_cast<std::uint8_t>(0x40 + i);
}

ClassicCard::~ClassicCard() = default;

// Replaces any earlier file tree, so the current directory and file have to be set anew here. The
// applet ends up selected, which suits a test calling this directly; forward sets the selection
// back after a real INSTALL.
void ClassicCard::installApplet(std::uint8_t sysKeyRef, const Bytes &sysKey)
{
    m_mf = std::make_unique<Node>();
    m_mf->fid = 0x3F00;
    m_mf->directory = true;
    // Read always, create and delete with the system key.
    const Bytes access{0x00, 0xFF, sysKeyRef, 0xFF, 0x00, sysKeyRef, sysKeyRef, sysKeyRef, 0xFF};
    m_mf->fcp =
        cat(cat(cat(tlv(0x83, {0x3F, 0x00}), tlv(0x82, {0x38, 0x00, 0x00})), tlv(0x85, {0x01})), tlv(0x86, access));
    Object key;
    key.options = {0x83, 0x00, 0x87, 0x00, 0xFF, 0xFF, 0xFF, 0x08};
    key.access = Bytes(7, 0xFF);
    key.value = sysKey;
    m_mf->objects[sysKeyRef] = key;
    m_installed = true;
    // The card manager has to list the applet as well, because forward removes it once its AID is
    // no longer registered there.
    m_isd.installApplication(kAppletAid);
    m_selected = Selected::Applet;
    m_currentDir = m_mf.get();
    m_currentEf = nullptr;
}

// Verified references and the host's authentication end with the applet's selection; the files
// stay as they are.
void ClassicCard::selectOtherApplication()
{
    m_selected = Selected::Other;
    m_verified.clear();
    m_authenticatedKey.reset();
}

// Ends the session but keeps the installation, files, objects and free memory. An installed applet
// is selected again straight away, with the master file current; without one, the current
// directory becomes null.
void ClassicCard::Reset()
{
    m_isd.Reset();
    m_selected = m_installed ? Selected::Applet : Selected::Isd;
    m_currentDir = m_mf.get();
    m_currentEf = nullptr;
    m_verified.clear();
    m_authenticatedKey.reset();
    m_challenge.clear();
    m_decipherKey = m_signatureKey = -1;
    m_chainData.clear();
    m_pendingT0.clear();
    m_pendingPieces.clear();
}

Bytes ClassicCard::masterFileHeader() const
{
    return m_mf != nullptr ? m_mf->fcp : Bytes{};
}

// Looks in the master file and one level below it, no deeper. An id that belongs to a plain file
// gives null, like an unknown one.
ClassicCard::Node *ClassicCard::findDirectory(std::uint16_t dirId) const
{
    if (m_mf == nullptr)
        return nullptr;
    if (dirId == 0x3F00)
        return m_mf.get();
    auto found = m_mf->children.find(dirId);
    return found != m_mf->children.end() && found->second->directory ? found->second.get() : nullptr;
}

const ClassicCard::Object *ClassicCard::object(std::uint8_t cls, std::uint8_t ref, std::uint16_t dirId) const
{
    const Node *dir = findDirectory(dirId);
    return dir != nullptr ? dir->find(cls, ref) : nullptr;
}

bool ClassicCard::hasEnvironment(std::uint8_t number, std::uint16_t dirId) const
{
    const Node *dir = findDirectory(dirId);
    return dir != nullptr && dir->environments.count(number) != 0;
}

// Returns a copy. An unknown directory or file gives an empty list, the same as a file without
// records, so hasFile is needed to tell them apart.
std::vector<ClassicCard::Bytes> ClassicCard::records(std::uint16_t fid, std::uint16_t dirId) const
{
    const Node *dir = findDirectory(dirId);
    if (dir == nullptr || dir->children.count(fid) == 0)
        return {};
    return dir->children.at(fid)->records;
}

bool ClassicCard::hasFile(std::uint16_t fid, std::uint16_t dirId) const
{
    const Node *dir = findDirectory(dirId);
    return dir != nullptr && dir->children.count(fid) != 0;
}

bool ClassicCard::parse(const std::uint8_t *apdu, std::size_t length, Apdu &command) const
{
    return cardapdu::parseShort(apdu, length, m_protocol == SCSIM_PROTOCOL_T1, command);
}

Bytes ClassicCard::Transmit(const std::uint8_t *apdu, std::size_t length)
{
    Apdu command;
    if (!parse(apdu, length, command))
        return {0x67, 0x00};
    if (const auto collected = m_pendingT0.collect(m_protocol == SCSIM_PROTOCOL_T0, command))
        return *collected;

    Reply reply;
    // The host fetches the next piece by repeating the header without data. Le is not compared, so
    // it may ask for a different length each time.
    const bool nextPiece = !m_pendingPieces.empty() && command.data.empty() && command.cla == m_piecesOf.cla &&
                           command.ins == m_piecesOf.ins && command.p1 == m_piecesOf.p1 && command.p2 == m_piecesOf.p2;
    // The hook runs ahead of the normal handling, so a command it answers changes no file, is not
    // recorded in m_received and drops any pieces still waiting.
    std::optional<Reply> intercepted = m_interceptor ? m_interceptor(command) : std::nullopt;
    const bool applicationSelect = command.ins == 0xA4 && command.p1 == 0x04;
    if (intercepted) {
        reply = *intercepted;
    } else if (nextPiece) {
        // The swap empties the buffer, so the splitting below can store a remaining tail in it
        // again.
        reply.data.swap(m_pendingPieces);
    } else if (applicationSelect && command.data != kAppletAid) {
        reply = forward(apdu, length, command);
        // A failed SELECT leaves the selection alone. A successful one with no AID, or with the
        // card manager's own, selects the card manager; other AIDs count as another application.
        m_selected = reply.sw != 0x9000                                              ? m_selected
                     : command.data.empty() || command.data == m_isd.config().isdAid ? Selected::Isd
                                                                                     : Selected::Other;
        if (m_selected == Selected::Other)
            selectOtherApplication();
    } else if (m_selected != Selected::Applet && !applicationSelect) {
        reply = forward(apdu, length, command);
    } else {
        // The card manager sees the applet's selection too: it ends its channel.
        if (applicationSelect)
            m_isd.Transmit(apdu, length);
        // A challenge lasts for one more command handled in this branch. GET CHALLENGE is exempt,
        // since it would otherwise wipe the value it has just made.
        const bool keepChallenge = command.ins == 0x84;
        // Both bits of 0C must be set: classes 0C and 8C go to secured, while 04 is treated as
        // plain.
        reply = (command.cla & 0x0C) == 0x0C ? secured(command) : dispatch(command);
        if (!keepChallenge)
            m_challenge.clear();
    }
    // A different command abandons the rest of a long answer; it cannot be fetched later.
    if (!nextPiece || intercepted)
        m_pendingPieces.clear();
    // Long plain answers of READ RECORD and PERFORM SECURITY OPERATION come in pieces.
    const bool smCommand = (command.cla & 0x0C) == 0x0C;
    if (!smCommand && reply.sw == 0x9000 && (command.ins == 0xB2 || command.ins == 0x2A)) {
        // With a piece size of 100 and an Le of 256, a 250-byte answer goes out as 100, 100 and 50
        // bytes, the first two with 6310. A piece passes through here again, which is how the
        // second one is cut.
        std::size_t limit = command.hasLe ? command.le : 256;
        if (m_piece != 0)
            limit = std::min(limit, m_piece);
        if (reply.data.size() > limit) {
            m_pendingPieces.assign(reply.data.begin() + static_cast<std::ptrdiff_t>(limit), reply.data.end());
            reply.data.resize(limit);
            reply.sw = 0x6310;
            m_piecesOf = command;
        }
    }
    return m_pendingT0.send(m_protocol == SCSIM_PROTOCOL_T0, command, reply);
}

Reply ClassicCard::dispatch(const Apdu &command)
{
    m_received.push_back({command, false, false});
    if (command.ins == 0xA4 && command.p1 == 0x04)
        return selectApplication(command);
    if (m_selected != Selected::Applet)
        return status(command.ins == 0xA4 ? 0x6A86 : 0x6D00);
    return applet(command);
}

// Nothing is truncated: an Le that is too small gets 6C with the real length and no data, and the
// host repeats the command. Without Le the data goes out whole.
Reply ClassicCard::answer(Bytes data, const Apdu &command)
{
    if (command.hasLe && command.le < data.size())
        return status(static_cast<std::uint16_t>(0x6C00 | shortLength(data.size())));
    return Reply{std::move(data), 0x9000};
}

// Bit 10 of the class marks a part that is not the last. For classes 90, 90 and 80 with the same
// instruction, the first two calls store their data and return false, and the third returns true
// with all three parts joined. While it returns false, data is not set and the caller just answers
// 9000.
bool ClassicCard::chained(const Apdu &command, Bytes &data)
{
    // A chain left unfinished under another instruction must not leak into this one.
    if (m_chainIns != command.ins)
        m_chainData.clear();
    if (command.cla & 0x10) {
        m_chainData.insert(m_chainData.end(), command.data.begin(), command.data.end());
        m_chainIns = command.ins;
        return false;
    }
    data = cat(m_chainData, command.data);
    m_chainData.clear();
    m_chainIns = 0;
    return true;
}

Reply ClassicCard::forward(const std::uint8_t *apdu, std::size_t length, const Apdu &command)
{
    m_received.push_back({command, false, false});
    // The card manager does the INSTALL itself; comparing the count before and after shows whether
    // this command added one.
    const std::size_t installed = m_isd.installations().size();
    const Bytes answer = m_isd.Transmit(apdu, length);
    // Relies on the card manager's answer ending in two status bytes, which are split off here.
    Reply reply{Bytes(answer.begin(), answer.end() - 2),
                static_cast<std::uint16_t>(answer[answer.size() - 2] << 8 | answer.back())};
    if (m_isd.installations().size() > installed) {
        const GpCard::Installation &last = m_isd.installations().back();
        Bytes c9;
        if (last.application == kAppletAid) {
            if (m_installed || last.loadFile != kLoadFileAid || last.module != kModuleAid)
                return status(0x6D00);
            // The 21 bytes are read as follows: byte 2 is the system key's reference, bytes 3 and
            // 4 are the secure-messaging references, and the 16 bytes from 5 on are the key.
            if (!findTag(last.parameters, 0xC9, c9) || c9.size() != 21)
                return status(0x6A80);
            m_installParameters = last.parameters;
            installApplet(c9[2], Bytes(c9.begin() + 5, c9.end()));
            // The keys of the secure-messaging references start as the system key.
            for (std::uint8_t ref : {c9[3], c9[4]})
                m_mf->objects[static_cast<std::uint16_t>(0x1000 | ref)] = m_mf->objects.at(c9[2]);
            // installApplet selected the applet, but after an INSTALL command the card manager
            // stays selected and the host has to select the applet itself.
            m_selected = Selected::Isd;
        }
    }
    // Removal is noticed by asking the card manager after the command, whichever command caused
    // it. The current directory and file point into the tree, so they are cleared together with
    // it.
    if (m_installed && !m_isd.hasApplication(kAppletAid)) {
        m_installed = false;
        m_mf.reset();
        m_currentDir = m_currentEf = nullptr;
    }
    return reply;
}

Reply ClassicCard::applet(const Apdu &command)
{
    const std::uint16_t p1p2 = static_cast<std::uint16_t>(command.p1 << 8 | command.p2);
    const bool proprietary = (command.cla & 0x80) != 0;
    Bytes data;
    switch (command.ins) {
    case 0xA4:
        return selectFile(command);
    case 0xE0:
        return createFile(command);
    case 0xE4:
        // DELETE FILE and the removal of objects share this instruction: bit 80 of the class tells
        // them apart, and P1-P2 then picks object or environment.
        if (!proprietary)
            return deleteFile(command);
        if (p1p2 == 0x016E)
            return deleteObject(command.data);
        if (p1p2 == 0x016D)
            return deleteEnvironment(command.data);
        return status(0x6A86);
    case 0xB0:
        return readBinary(command);
    case 0xD6:
        return updateBinary(command);
    case 0xB2:
        return readRecord(command);
    case 0xDC:
        return chained(command, data) ? updateRecord(command, data) : status(0x9000);
    case 0xE2:
        return chained(command, data) ? appendRecord(command, data) : status(0x9000);
    case 0xDA:
        // Parts of a chain are answered before P1-P2 is looked at, so a wrong P1-P2 shows up with
        // the last part.
        if (!chained(command, data))
            return status(0x9000);
        if (p1p2 == 0x016E)
            return putObject(data);
        if (p1p2 == 0x016F)
            return putDirectoryData(data);
        if (p1p2 == 0x016D)
            return putEnvironment(data);
        return status(0x6A86);
    case 0xCA:
        return getData(command);
    case 0x20:
        return verify(command);
    case 0x24:
        return changeReferenceData(command);
    case 0x2C:
        return resetRetryCounter(command);
    case 0x2E:
        return resetPinStatus(command);
    case 0x84:
        return getChallenge(command);
    case 0x82:
        return externalAuthenticate(command);
    case 0x22:
        return manageEnvironment(command);
    case 0x2A:
        return chained(command, data) ? performOperation(command, data) : status(0x9000);
    case 0x46:
        return generateKeyPair(command);
    default:
        return status(0x6D00);
    }
}

// Selecting the applet starts a new session, even when it was selected before: the master file is
// current and PINs, authentication and key choices are gone.
Reply ClassicCard::selectApplication(const Apdu &command)
{
    if (command.data != kAppletAid || !m_installed)
        return status(0x6A82);
    m_selected = Selected::Applet;
    m_currentDir = m_mf.get();
    m_currentEf = nullptr;
    m_verified.clear();
    m_authenticatedKey.reset();
    m_decipherKey = m_signatureKey = -1;
    return command.p2 == 0x0C ? status(0x9000) : answer(tlv(0x6F, tlv(0x84, kAppletAid)), command);
}

Reply ClassicCard::selectFile(const Apdu &command)
{
    Node *target = nullptr;
    const Bytes &d = command.data;
    const auto child = [](Node *dir, std::uint16_t fid) -> Node * {
        if (dir == nullptr)
            return nullptr;
        auto found = dir->children.find(fid);
        return found != dir->children.end() ? found->second.get() : nullptr;
    };
    // Follows a path of two-byte ids that leaves out the starting directory. From the master file,
    // 50 00 50 31 finds directory 5000 and then 5031 in it. An empty or odd-length path, or a step
    // through a plain file, gives null and so 6A82.
    const auto walk = [&](Node *from) -> Node * {
        if (d.empty() || d.size() % 2 != 0)
            return nullptr;
        Node *at = from;
        for (std::size_t i = 0; i < d.size() && at != nullptr; i += 2)
            at = at->directory ? child(at, fidOf(d, i)) : nullptr;
        return at;
    };
    switch (command.p1) {
    case 0x00:
        if (d.empty() || (d.size() == 2 && fidOf(d) == 0x3F00))
            target = m_mf.get();
        else if (d.size() == 2)
            target = fidOf(d) == m_currentDir->fid ? m_currentDir : child(m_currentDir, fidOf(d));
        else
            return status(0x6A87);
        break;
    case 0x01:
    case 0x02:
        target = d.size() == 2 ? child(m_currentDir, fidOf(d)) : nullptr;
        // P1 01 accepts directories alone and 02 plain files alone, so a match of the wrong kind
        // counts as not found.
        if (target != nullptr && target->directory != (command.p1 == 0x01))
            target = nullptr;
        break;
    case 0x03:
        target = m_currentDir->parent;
        break;
    case 0x08:
        target = walk(m_mf.get());
        break;
    case 0x09:
        target = walk(m_currentDir);
        break;
    default:
        return status(0x6A86);
    }
    if (target == nullptr)
        return status(0x6A82);
    if (target->directory) {
        m_currentDir = target;
        m_currentEf = nullptr;
    } else {
        // A path can lead to a file elsewhere in the tree, so the current directory follows it;
        // later relative selections start there.
        m_currentDir = target->parent;
        m_currentEf = target;
    }
    if (command.p2 == 0x0C)
        return status(0x9000);
    if (command.p2 != 0x00)
        return status(0x6A86);
    return answer(tlv(0x62, target->fcp), command);
}

Reply ClassicCard::createFile(const Apdu &command)
{
    const Bytes &d = command.data;
    // The 62 wrapper has a one-byte length that must cover the rest exactly: 20 bytes of content
    // mean a length of 14 hex and 22 bytes in all.
    if (d.size() < 2 || d[0] != 0x62 || d[1] + 2u != d.size())
        return status(0x6A80);
    const Bytes content(d.begin() + 2, d.end());
    Bytes fid, descriptor, size;
    if (!findTag(content, 0x83, fid) || fid.size() != 2 || !findTag(content, 0x82, descriptor) || descriptor.empty())
        return status(0x6A80);
    // An authenticated host may create anywhere; otherwise byte 7 of the current directory's
    // access rule decides.
    if (!m_authenticatedKey && !granted(*m_currentDir, m_currentDir->access()[7]))
        return status(0x6982);
    const std::uint16_t id = fidOf(fid);
    if (id == 0x3F00 || m_currentDir->children.count(id) != 0)
        return status(0x6A89);
    auto node = std::make_unique<Node>();
    node->fid = id;
    node->directory = (descriptor[0] & 0x3F) == 0x38;
    node->fcp = content;
    node->parent = m_currentDir;
    // Directories give their size under tag 81 and files under 80; a missing size counts as 0.
    node->size = twoBytes(findTag(content, node->directory ? 0x81 : 0x80, size) ? size : Bytes{});
    const std::uint32_t space = spaceOf(node->directory, node->size);
    if (space > m_freeMemory)
        return status(0x6A84);
    m_freeMemory -= space;
    // A transparent file gets its full body at once, since updateBinary cannot extend it. A record
    // file starts without records, and its size becomes the limit appendRecord enforces.
    if (!node->directory && !node->recordFile())
        node->body.assign(node->size, 0x00);
    // The plain pointer is taken first, because node is empty after the move.
    Node *created = node.get();
    m_currentDir->children[id] = std::move(node);
    if (created->directory) {
        m_currentDir = created;
        m_currentEf = nullptr;
    } else {
        m_currentEf = created;
    }
    return status(0x9000);
}

Reply ClassicCard::deleteFile(const Apdu &command)
{
    if (command.p1 != 0x00)
        return status(0x6B00);
    if (command.data.size() != 2)
        return status(0x6700);
    auto found = m_currentDir->children.find(fidOf(command.data));
    if (found == m_currentDir->children.end())
        return status(0x6A82);
    Node &file = *found->second;
    // A directory must hold no files, objects or environments, as erasing the node would take them
    // along.
    if (file.directory && (!file.children.empty() || !file.objects.empty() || !file.environments.empty()))
        return status(0x6985);
    if (!m_authenticatedKey && !granted(*m_currentDir, file.access()[5]))
        return status(0x6982);
    m_freeMemory += spaceOf(file.directory, file.size);
    // Done before the erase, which frees the node and would leave this pointer dangling.
    if (m_currentEf == &file)
        m_currentEf = nullptr;
    m_currentDir->children.erase(found);
    return status(0x9000);
}

Reply ClassicCard::readBinary(const Apdu &command)
{
    if (m_currentEf == nullptr)
        return status(0x6986);
    if (m_currentEf->recordFile())
        return status(0x6981);
    const std::size_t offset = static_cast<std::size_t>((command.p1 & 0x7F) << 8 | command.p2);
    const Bytes &body = m_currentEf->body;
    if (offset >= body.size())
        return status(0x6B00);
    // Reading past the end is cut short without a warning status: at offset 256 of a 300-byte
    // body, a request for 256 bytes returns 44 with 9000. An offset at or beyond the end is
    // refused above.
    const std::size_t n = std::min(body.size() - offset, command.hasLe ? command.le : 256);
    return Reply{Bytes(body.begin() + static_cast<std::ptrdiff_t>(offset),
                       body.begin() + static_cast<std::ptrdiff_t>(offset + n)),
                 0x9000};
}

Reply ClassicCard::updateBinary(const Apdu &command)
{
    if (m_currentEf == nullptr)
        return status(0x6986);
    if (m_currentEf->recordFile())
        return status(0x6981);
    const std::size_t offset = static_cast<std::size_t>((command.p1 & 0x7F) << 8 | command.p2);
    // The data must fit within the existing body; a write that would run over changes nothing.
    if (command.data.empty() || offset + command.data.size() > m_currentEf->body.size())
        return status(0x6700);
    std::copy(command.data.begin(), command.data.end(),
              m_currentEf->body.begin() + static_cast<std::ptrdiff_t>(offset));
    return status(0x9000);
}

Reply ClassicCard::readRecord(const Apdu &command)
{
    if (m_currentEf == nullptr)
        return status(0x6986);
    if (!m_currentEf->recordFile())
        return status(0x6981);
    const std::vector<Bytes> &list = m_currentEf->records;
    // P2 04 takes P1 as a record number counted from 1, so P1 02 reads list[1]. P2 00 takes P1 as
    // an identifier and returns the first record that starts with that byte.
    if (command.p2 == 0x04) {
        if (command.p1 == 0 || command.p1 > list.size())
            return status(0x6A83);
        return Reply{list[command.p1 - 1u], 0x9000};
    }
    if (command.p2 != 0x00)
        return status(0x6A86);
    for (const Bytes &record : list)
        if (!record.empty() && record[0] == command.p1)
            return Reply{record, 0x9000};
    return status(0x6A83);
}

Reply ClassicCard::updateRecord(const Apdu &command, const Bytes &data)
{
    if (m_currentEf == nullptr || !m_currentEf->recordFile())
        return status(0x6981);
    std::vector<Bytes> &list = m_currentEf->records;
    if (command.p2 != 0x04 || command.p1 == 0 || command.p1 > list.size())
        return status(0x6A83);
    list[command.p1 - 1u] = data;
    return status(0x9000);
}

Reply ClassicCard::appendRecord(const Apdu &, const Bytes &data)
{
    if (m_currentEf == nullptr || !m_currentEf->recordFile())
        return status(0x6981);
    // The limit applies to the sum of the records: with a size of 100 and 90 bytes stored, a
    // record of 10 still fits and one of 11 gets 6A84.
    std::size_t used = data.size();
    for (const Bytes &record : m_currentEf->records)
        used += record.size();
    if (used > m_currentEf->size)
        return status(0x6A84);
    m_currentEf->records.push_back(data);
    return status(0x9000);
}

Reply ClassicCard::putDirectoryData(const Bytes &data)
{
    if (!mayCreateIn(*m_currentDir))
        return status(0x6982);
    // Other tags in the data are ignored without an error. A new 86 takes effect at once, since
    // access reads the rule from these bytes.
    for (std::uint8_t tag : {0x84, 0x86, 0xCB}) {
        Bytes value;
        if (findTag(data, tag, value))
            setTag(m_currentDir->fcp, tag, value);
    }
    return status(0x9000);
}

Reply ClassicCard::getData(const Apdu &command)
{
    if (command.cla != 0x80 || command.p1 != 0xDF || command.p2 != 0x64)
        return status(0x6A88);
    // Two bytes, or four when the amount needs them.
    Bytes value;
    // The high byte comes first: 8000 hex free gives DF 64 02 80 00, and 12345 hex gives DF 64 04
    // 00 01 23 45.
    for (int shift = m_freeMemory >= 0x10000 ? 24 : 8; shift >= 0; shift -= 8)
        value.push_back(static_cast<std::uint8_t>(m_freeMemory >> shift));
    return answer(cat({0xDF, 0x64, static_cast<std::uint8_t>(value.size())}, value), command);
}

}  // namespace orvalis::test
