// The IAS-ECC card model: transport, card manager, the applet's selection
// and its files.
#include "libsmartcard/tests/cardmodel/ias_card_node.h"

#include "libsmartcard/tests/sm_card_oracle.h"

#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"

#include <algorithm>

namespace orvalis::test {

using cardapdu::shortLength;
using cardapdu::withSw;

// Plays the card side of an APDU exchange for tests. Transmit parses each command and routes it by
// the current selection and class byte: to the card manager m_isd, to secure messaging, through
// the card manager's channel, or straight to the applet's dispatcher. File commands work on a tree
// owned by m_mf, with m_current as a raw pointer into it, so code that replaces or removes a node
// must also move m_current. The helpers in namespace ias build and edit the TLV data held in each
// file's FCP. Leaving the applet drops its volatile state but keeps the files.
const IasCard::Bytes IasCard::kAppletAid{0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x08, 0x00,
                                         0x07, 0x00, 0x00, 0xFE, 0x00, 0x00, 0x01, 0x00};
// A load file AID is accepted in forward() only with the module AID of the same generation: the
// pair ending in 0E or the V8 pair ending in 13.
const IasCard::Bytes IasCard::kLoadFileAid{0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x08, 0x00,
                                           0x07, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E};
const IasCard::Bytes IasCard::kModuleAid{0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x08, 0x00,
                                         0x07, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0E};
const IasCard::Bytes IasCard::kLoadFileAidV8{0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x08, 0x00,
                                             0x07, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13};
const IasCard::Bytes IasCard::kModuleAidV8{0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x08, 0x00,
                                           0x07, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x13};
const IasCard::Bytes IasCard::kAtr = fromHex("3bdb960080b1fe451f830031e85427e60400079000" "84");

namespace ias {

// The tag is passed as a number holding its encoded bytes, so 0xDF64 is written as DF 64 and 0x82
// as 82.
Bytes tlv(std::uint32_t tag, const Bytes &value)
{
    Bytes out;
    // Leading zero bytes of the tag are skipped; the last byte is written even when it is zero.
    for (int shift = 16; shift >= 0; shift -= 8)
        if ((tag >> shift) != 0 || shift == 0)
            out.push_back(static_cast<std::uint8_t>(tag >> shift));
    // Uses the shortest length form: 100 bytes give 64, 200 give 81 C8 and 300 give 82 01 2C.
    if (value.size() > 0xFF)
        out.insert(out.end(),
                   {0x82, static_cast<std::uint8_t>(value.size() >> 8), static_cast<std::uint8_t>(value.size())});
    else if (value.size() > 0x7F)
        out.insert(out.end(), {0x81, static_cast<std::uint8_t>(value.size())});
    else
        out.push_back(static_cast<std::uint8_t>(value.size()));
    return smoracle::cat(out, value);
}

// Moves pos past the object only on success, so a loop can pass the same pos again until the
// function returns false. Tag may already be overwritten when it fails.
bool readTlv(const Bytes &bytes, std::size_t &pos, std::uint32_t &tag, Bytes &value)
{
    if (pos >= bytes.size())
        return false;
    std::size_t at = pos;
    tag = bytes[at++];
    // Low five bits all set mean that more tag bytes follow, each with its top bit set except the
    // last. The 0xFFFF test refuses a fourth byte before the shift.
    if ((tag & 0x1F) == 0x1F) {
        do {
            if (at >= bytes.size() || tag > 0xFFFF)
                return false;
            tag = tag << 8 | bytes[at];
        } while (bytes[at++] & 0x80);
    }
    if (at >= bytes.size())
        return false;
    std::size_t length = bytes[at++];
    if (length == 0x81 || length == 0x82) {
        const std::size_t count = length & 0x7F;
        // Both length bytes must be present before they are read. For 82 01 2C, count is 2 and
        // length becomes 300.
        if (at + count > bytes.size())
            return false;
        length = count == 1 ? bytes[at] : static_cast<std::size_t>(bytes[at] << 8 | bytes[at + 1]);
        at += count;
    } else if (length > 0x80) {
        return false;
    }
    // A value cut short by the end of the buffer is refused as a whole, not returned in part.
    if (at + length > bytes.size())
        return false;
    value = smoracle::slice(bytes, at, length);
    pos = at + length;
    return true;
}

// The first match wins, and the search ends at a malformed object. Value doubles as the scratch
// buffer for the scan, so after a false result it may hold another object's content.
bool findTag(const Bytes &content, std::uint32_t tag, Bytes &value)
{
    std::uint32_t found = 0;
    for (std::size_t pos = 0; readTlv(content, pos, found, value);)
        if (found == tag)
            return true;
    return false;
}

// Rebuilds the content object by object, which keeps the order and re-encodes the lengths. Every
// object with the tag gets the new value; if there is none, one is appended. Copying stops at the
// first object that does not parse.
void setTag(Bytes &content, std::uint32_t tag, const Bytes &value)
{
    Bytes rebuilt;
    bool replaced = false;
    std::uint32_t found = 0;
    Bytes old;
    for (std::size_t pos = 0; readTlv(content, pos, found, old);) {
        rebuilt = smoracle::cat(rebuilt, tlv(found, found == tag ? value : old));
        replaced = replaced || found == tag;
    }
    if (!replaced)
        rebuilt = smoracle::cat(rebuilt, tlv(tag, value));
    content = rebuilt;
}

// The counter is hashed as four big-endian bytes after z. For 32 bytes with SHA-1, two rounds give
// 40 bytes and the last 8 are cut off.
Bytes kdf(const std::string &hash, const Bytes &z, std::uint32_t counter, std::size_t length)
{
    Bytes out;
    for (; out.size() < length; ++counter) {
        const Bytes c{static_cast<std::uint8_t>(counter >> 24), static_cast<std::uint8_t>(counter >> 16),
                      static_cast<std::uint8_t>(counter >> 8), static_cast<std::uint8_t>(counter)};
        out = smoracle::cat(out, digest(hash.c_str(), smoracle::cat(z, c)));
    }
    out.resize(length);
    return out;
}

}  // namespace ias

using namespace ias;
using smoracle::cat;

namespace {

constexpr std::uint16_t kMasterFile = 0x3F00;

// Reads two big-endian bytes, so 3F 00 gives 0x3F00. There is no bounds check: the caller must
// ensure that at + 1 lies inside data.
std::uint16_t fidOf(const Bytes &data, std::size_t at = 0)
{
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

// Reads object 80 of the FCP; 01 00 means 256 bytes. A missing object, or one that is not two
// bytes long, counts as size 0.
std::size_t sizeOf(const Bytes &fcp)
{
    Bytes size;
    return findTag(fcp, 0x80, size) && size.size() == 2 ? fidOf(size) : 0;
}

bool isDirectoryDescriptor(std::uint8_t descriptor)
{
    // The mask ignores the top two bits, so 0x78 is a directory just like 0x38. 0xFF masks to 0x3F
    // and therefore needs its own test.
    return descriptor == 0xFF || (descriptor & 0x3F) == 0x38;
}

}  // namespace

IasCard::IasCard(Bytes atr) : m_atr(std::move(atr))
{
    m_isd.config().isdAid = fromHex("a000000151000000");
    m_isd.config().cplc.resize(42);
    // Each CPLC byte differs from the others, so a value taken from the wrong offset shows up in a
    // test.
    for (std::size_t i = 0; i < 42; ++i)
        m_isd.config().cplc[i] = static_cast<std::uint8_t>(0x50 + i);
}

// Defined here because the header only declares Session and Authentication; their unique_ptr
// members need the complete types from ias_card_node.h to be destroyed.
IasCard::~IasCard() = default;

// Puts the applet on the card without an INSTALL command, so the package check in forward() does
// not run. No master file is created: SELECT FILE answers 6A82 until there is one.
void IasCard::installApplet()
{
    m_installed = true;
    m_isd.installApplication(kAppletAid);
    m_selected = Selected::Applet;
}

// Replaces any earlier tree, which is why m_current is set again at the end. The master file's
// parent stays null, and deleteFile relies on that to refuse it.
void IasCard::createMasterFile(const Bytes &fcp, bool activated)
{
    m_mf = std::make_unique<File>();
    m_mf->fid = kMasterFile;
    m_mf->directory = true;
    m_mf->fcp = fcp;
    m_activated = activated;
    m_current = m_mf.get();
}

IasCard::File *IasCard::addFile(std::uint16_t parent, std::uint16_t fid, bool directory, Bytes body)
{
    // The parent is either the master file or one of its direct children; at() throws for an
    // unknown identifier. The master file must already exist.
    File *holder = parent == kMasterFile ? m_mf.get() : m_mf->children.at(parent).get();
    auto file = std::make_unique<File>();
    file->fid = fid;
    file->directory = directory;
    file->parent = holder;
    const Bytes id{static_cast<std::uint8_t>(fid >> 8), static_cast<std::uint8_t>(fid)};
    // The FCP must be built before the body is moved away below, since object 80 takes its size: a
    // 300-byte body gives 80 02 01 2C.
    file->fcp = directory ? cat(tlv(0x82, {0x38}), tlv(0x83, id))
                          : cat(cat(tlv(0x80, {static_cast<std::uint8_t>(body.size() >> 8),
                                                static_cast<std::uint8_t>(body.size())}),
                                    tlv(0x82, {0x01})),
                                tlv(0x83, id));
    file->body = std::move(body);
    File *raw = file.get();
    holder->children[fid] = std::move(file);
    return raw;
}

const IasCard::File *IasCard::file(const std::vector<std::uint16_t> &path) const
{
    const File *at = m_mf.get();
    for (std::size_t i = 0; at != nullptr && i < path.size(); ++i) {
        // A leading 3F00 is optional, so {3F00, 5001} and {5001} name the same file. An empty path
        // gives the master file itself.
        if (i == 0 && path[i] == kMasterFile)
            continue;
        const auto found = at->children.find(path[i]);
        at = found != at->children.end() ? found->second.get() : nullptr;
    }
    return at;
}

Bytes IasCard::serialNumber() const
{
    const Bytes &cplc = m_isd.config().cplc;
    // The order differs from that in the CPLC: bytes 10-11, then 16-17, then 12-15. With the
    // constructor's default CPLC this gives 5A 5B 60 61 5C 5D 5E 5F.
    return cat(cat(smoracle::slice(cplc, 10, 2), smoracle::slice(cplc, 16, 2)), smoracle::slice(cplc, 12, 4));
}

// Leaves m_selected to the caller. When the master file has been removed, it must run after the
// removal so that m_current becomes null and does not dangle.
void IasCard::appletDeselected()
{
    m_verified.clear();
    m_environment.reset();
    m_challenge.clear();
    m_session.reset();
    m_current = m_mf.get();
}

void IasCard::selectOtherApplication()
{
    m_selected = Selected::Other;
    appletDeselected();
}

void IasCard::Reset()
{
    m_isd.Reset();
    appletDeselected();
    // An installed applet is selected straight after a reset, with no SELECT needed.
    m_selected = m_installed ? Selected::Applet : Selected::Isd;
}

bool IasCard::parse(const std::uint8_t *apdu, std::size_t length, Apdu &command) const
{
    return cardapdu::parseShort(apdu, length, true, command);
}

// Passes a command to the card manager, splits the status word off its answer, and then brings the
// applet's state into line with what the command did. The answer must hold at least the two status
// bytes.
IasCard::Reply IasCard::forward(const std::uint8_t *apdu, std::size_t length)
{
    // The count is taken before the command, so that a longer list afterwards shows that this very
    // command installed something.
    const std::size_t installed = m_isd.installations().size();
    const Bytes answer = m_isd.Transmit(apdu, length);
    Reply reply{Bytes(answer.begin(), answer.end() - 2),
                static_cast<std::uint16_t>(answer[answer.size() - 2] << 8 | answer.back())};
    if (m_isd.installations().size() > installed) {
        const GpCard::Installation &last = m_isd.installations().back();
        if (last.application == kAppletAid) {
            const bool known = (last.loadFile == kLoadFileAid && last.module == kModuleAid) ||
                               (last.loadFile == kLoadFileAidV8 && last.module == kModuleAidV8);
            // The applet is already on the card here, so the card manager's own answer is replaced
            // by 6D00.
            if (m_installed)
                return status(0x6D00);
            if (!known)
                return status(0x6A88);
            m_installed = true;
        }
    }
    // Detects a deletion by its effect: the card manager no longer knows the applet. The files and
    // PINs go with it.
    if (m_installed && !m_isd.hasApplication(kAppletAid)) {
        m_installed = false;
        m_mf.reset();
        m_activated = false;
        m_pins.clear();
        appletDeselected();
    }
    return reply;
}

IasCard::Bytes IasCard::Transmit(const std::uint8_t *apdu, std::size_t length)
{
    Apdu command;
    if (!parse(apdu, length, command))
        return {0x67, 0x00};
    // The interceptor runs before any routing, so a command it answers changes no selection and
    // does not appear in received().
    if (m_interceptor)
        if (std::optional<Reply> reply = m_interceptor(command))
            return withSw(reply->data, reply->sw);

    const Bytes &isdAid = m_isd.config().isdAid;
    if (command.ins == 0xA4 && command.p1 == 0x04 && command.data == kAppletAid) {
        // The card manager sees the applet's selection too: it ends its channel.
        m_isd.Transmit(apdu, length);
        m_received.push_back({command, false, false});
        const Reply reply = selectApplication(command);
        return withSw(reply.data, reply.sw);
    }
    if (command.ins == 0xA4 && command.p1 == 0x04) {
        // A partial AID of the card manager selects it.
        Bytes select(apdu, apdu + length);
        // With the default AID, A0 00 00 01 51 is a proper prefix and is extended to all eight
        // bytes. P1, P2 and the presence of Le are kept. An empty AID is not partial and is
        // forwarded unchanged.
        const bool partial = !command.data.empty() && command.data.size() < isdAid.size() &&
                             std::equal(command.data.begin(), command.data.end(), isdAid.begin());
        if (partial)
            select = cat(cat({apdu[0], apdu[1], apdu[2], apdu[3], static_cast<std::uint8_t>(isdAid.size())}, isdAid),
                         command.hasLe ? Bytes{0x00} : Bytes{});
        const Reply reply = forward(select.data(), select.size());
        // 61xx also means success, with response data still waiting. After any other status the
        // previous selection and the applet's session stay as they were.
        if (reply.sw == 0x9000 || (reply.sw >> 8) == 0x61) {
            const bool isd = command.data.empty() || partial || command.data == isdAid;
            if (m_selected == Selected::Applet)
                appletDeselected();
            m_selected = isd ? Selected::Isd : Selected::Other;
        }
        return withSw(reply.data, reply.sw);
    }
    if (m_selected != Selected::Applet) {
        if (command.ins == 0xA4)
            return withSw({}, 0x6A86);
        if (m_selected == Selected::Isd && command.cla == 0x80 && command.ins == 0xCA && command.p1 == 0xDF &&
            command.p2 == 0x64) {
            // The value is four big-endian bytes: 0x10000 free bytes are answered as DF 64 04 00
            // 01 00 00.
            Bytes free;
            for (int shift = 24; shift >= 0; shift -= 8)
                free.push_back(static_cast<std::uint8_t>(m_freeMemory >> shift));
            return withSw(tlv(0xDF64, free), 0x9000);
        }
        const Reply reply = forward(apdu, length);
        return withSw(reply.data, reply.sw);
    }
    // The applet's security domain opens GlobalPlatform channels for it.
    const bool channelSetUp =
        (command.cla == 0x80 && command.ins == 0x50) || (command.cla == 0x84 && command.ins == 0x82);
    if (channelSetUp) {
        const Reply reply = forward(apdu, length);
        return withSw(reply.data, reply.sw);
    }
    // Both bits set mark ISO secure messaging, as in class 0C. Only bit 0x04 set, as in 84, marks
    // GlobalPlatform wrapping.
    if ((command.cla & 0x0C) == 0x0C) {
        const Reply reply = secured(Bytes(apdu, apdu + length));
        return withSw(reply.data, reply.sw);
    }
    // The applet takes the card manager's open channel: its wrapping is
    // checked and removed there, the answer given its R-MAC.
    if ((command.cla & 0x0C) == 0x04 && m_isd.channelLevel() >= 0) {
        // Read before the command is processed, so the record shows the level under which the
        // command arrived.
        const bool encrypted = (m_isd.channelLevel() & 0x02) != 0;
        return m_isd.TransmitForApplication(apdu, length, [this, encrypted](const Bytes &plain) {
            Apdu inner;
            if (!parse(plain.data(), plain.size(), inner))
                return Bytes{0x67, 0x00};
            m_received.push_back({inner, true, encrypted});
            const Reply reply = applet(inner);
            return withSw(reply.data, reply.sw);
        });
    }
    m_received.push_back({command, false, false});
    const Reply reply = applet(command);
    return withSw(reply.data, reply.sw);
}

// Receives plain commands and commands whose channel wrapping has been removed. A forced answer
// comes first, then the extension, then the applet's own handlers.
IasCard::Reply IasCard::applet(const Apdu &command)
{
    const auto forced = m_forced.find(command.ins);
    if (forced != m_forced.end()) {
        const std::uint16_t sw = forced->second;
        // Each forced status serves once. It returns before the challenge is touched, so a test
        // can make one step fail and then repeat it.
        m_forced.erase(forced);
        return status(sw);
    }
    // A challenge survives only GET CHALLENGE, the two authentication instructions and MSE; any
    // other command in between, such as SELECT FILE, makes it void.
    if (command.ins != 0x84 && command.ins != 0x82 && command.ins != 0x88 && command.ins != 0x22)
        m_challenge.clear();
    if (m_extension)
        if (std::optional<Reply> reply = m_extension(command))
            return *reply;
    switch (command.ins) {
    case 0xA4:
        return selectFile(command);
    case 0xE0:
        return createFile(command);
    case 0xE4:
        return deleteFile();
    case 0xB0:
        return readBinary(command);
    case 0xD6:
        return updateBinary(command);
    case 0x01:
        return resize(command);
    case 0x44:
        return activate();
    case 0xE6:
        return terminate();
    case 0x20:
        return verify(command);
    case 0x24:
        return changeReferenceData(command);
    case 0x2C:
        return resetRetryCounter(command);
    case 0x22:
        return manageEnvironment(command);
    case 0x84:
        return getChallenge(command);
    case 0x82:
        // MUTUAL and EXTERNAL AUTHENTICATE share this instruction; the presence of Le, meaning
        // that the host expects data back, selects the mutual form.
        return authenticate(command, command.hasLe);
    case 0x88:
        return internalAuthenticate(command);
    case 0xCB:
        return getData(command);
    default:
        return status(0x6D00);
    }
}

IasCard::Reply IasCard::selectApplication(const Apdu &command)
{
    if (!m_installed)
        return status(0x6A82);
    // Selecting the applet again while it is selected keeps verified PINs and the session; only
    // the current file returns to the master file.
    if (m_selected != Selected::Applet)
        appletDeselected();
    m_selected = Selected::Applet;
    m_current = m_mf.get();
    if (command.p2 == 0x0C)
        return status(0x9000);
    // The answer is 6F 12 84 10 followed by the 16 bytes of the AID.
    return Reply{tlv(0x6F, tlv(0x84, kAppletAid)), 0x9000};
}

// A selected file stands for the directory that holds it. The result is null only while no file is
// current.
IasCard::File *IasCard::currentDirectory() const
{
    if (m_current == nullptr)
        return nullptr;
    return m_current->directory ? m_current : m_current->parent;
}

IasCard::Reply IasCard::selectFile(const Apdu &command)
{
    if (m_mf == nullptr)
        return status(0x6A82);
    // Identifiers are two bytes each, so 50 01 60 02 gives a path of two, and an odd length cannot
    // be split.
    if (command.data.size() % 2 != 0)
        return status(0x6A80);
    std::vector<std::uint16_t> ids;
    for (std::size_t at = 0; at < command.data.size(); at += 2)
        ids.push_back(fidOf(command.data, at));
    File *found = nullptr;
    const auto child = [](File *dir, std::uint16_t fid) -> File * {
        if (dir == nullptr)
            return nullptr;
        const auto it = dir->children.find(fid);
        return it != dir->children.end() ? it->second.get() : nullptr;
    };
    switch (command.p1) {
    case 0x00:
        if (ids.size() != 1)
            return status(0x6A86);
        // The identifier is looked up as the master file, then as a child of the current
        // directory, and last as the current directory itself.
        found = ids[0] == kMasterFile ? m_mf.get() : child(currentDirectory(), ids[0]);
        if (found == nullptr && currentDirectory() != nullptr && currentDirectory()->fid == ids[0])
            found = currentDirectory();
        break;
    case 0x01:
    case 0x02:
        found = ids.size() == 1 ? child(currentDirectory(), ids[0]) : nullptr;
        // P1 01 accepts only directories and 02 only files; a child of the wrong kind is answered
        // as not found.
        if (found != nullptr && found->directory != (command.p1 == 0x01))
            found = nullptr;
        break;
    case 0x03:
        // The parent is that of the current directory, so with a file selected this goes to the
        // directory above the one holding it. From the master file's level there is none, and 6A82
        // follows.
        found = currentDirectory() != nullptr && currentDirectory()->parent != nullptr ? currentDirectory()->parent
                                                                                       : nullptr;
        break;
    case 0x08:
    case 0x09: {
        std::size_t first = 0;
        // P1 08 starts at the master file and 09 at the current directory, but a leading 3F00
        // restarts either at the master file. An empty path selects the starting point.
        found = command.p1 == 0x08 ? m_mf.get() : currentDirectory();
        if (!ids.empty() && ids[0] == kMasterFile) {
            found = m_mf.get();
            first = 1;
        }
        for (std::size_t i = first; found != nullptr && i < ids.size(); ++i)
            found = child(found, ids[i]);
        break;
    }
    default:
        return status(0x6A86);
    }
    if (found == nullptr)
        return status(0x6A82);
    // Reached only when the target exists, so a failed selection leaves the current file
    // unchanged.
    m_current = found;
    if (command.p2 == 0x0C)
        return status(0x9000);
    return Reply{tlv(0x62, found->fcp), 0x9000};
}

IasCard::Reply IasCard::createFile(const Apdu &command)
{
    std::size_t pos = 0;
    std::uint32_t tag = 0;
    Bytes fcp;
    // The data must be exactly one 62 object; the check on pos refuses trailing bytes.
    if (!readTlv(command.data, pos, tag, fcp) || tag != 0x62 || pos != command.data.size())
        return status(0x6A80);
    Bytes descriptor, id;
    if (!findTag(fcp, 0x82, descriptor) || descriptor.empty() || !findTag(fcp, 0x83, id) || id.size() != 2)
        return status(0x6A80);
    const bool directory = isDirectoryDescriptor(descriptor[0]);
    if (!directory && (descriptor[0] & 0x3F) != 0x01)
        return status(0x6A80);
    const std::uint16_t fid = fidOf(id);
    if (fid == kMasterFile) {
        if (m_mf != nullptr)
            return status(0x6A89);
        // The master file starts out not activated; ACTIVATE changes that later.
        createMasterFile(fcp, false);
        return status(0x9000);
    }
    File *parent = currentDirectory();
    if (parent == nullptr)
        return status(0x6A82);
    if (parent->children.count(fid) != 0)
        return status(0x6A89);
    const std::size_t size = directory ? 0 : sizeOf(fcp);
    // Only the body size declared in the FCP counts against the free memory; directories cost
    // nothing.
    if (size > m_freeMemory)
        return status(0x6A84);
    m_freeMemory -= static_cast<std::uint32_t>(size);
    auto file = std::make_unique<File>();
    file->fid = fid;
    file->directory = directory;
    file->fcp = fcp;
    file->body.assign(size, 0x00);
    file->parent = parent;
    // Taken before the move below empties the pointer; the object itself stays at the same
    // address. The new file becomes current, so the next CREATE FILE goes into a new directory, or
    // beside a new file.
    m_current = file.get();
    parent->children[fid] = std::move(file);
    return status(0x9000);
}

IasCard::Reply IasCard::deleteFile()
{
    if (m_current == nullptr || m_current->parent == nullptr)
        return status(0x6985);
    // The parent has to be saved first, because erase destroys the node m_current points to, along
    // with everything below it.
    File *parent = m_current->parent;
    m_freeMemory += static_cast<std::uint32_t>(m_current->body.size());
    parent->children.erase(m_current->fid);
    m_current = parent;
    return status(0x9000);
}

IasCard::Reply IasCard::readBinary(const Apdu &command)
{
    if (m_current == nullptr || m_current->directory)
        return status(0x6986);
    // P1 gives the upper seven bits and P2 the lower eight: 01 20 means offset 288.
    const std::size_t offset = static_cast<std::size_t>((command.p1 & 0x7F) << 8 | command.p2);
    const Bytes &body = m_current->body;
    // An offset at the very end is refused too, except in an empty file, where offset 0 returns no
    // data with 6282.
    if (offset > body.size() || (offset == body.size() && !body.empty()))
        return status(0x6B00);
    const std::size_t wanted = command.hasLe ? command.le : 256;
    const std::size_t n = std::min(wanted, body.size() - offset);
    // A short read still returns its data: 256 bytes wanted at offset 256 of a 300-byte file give
    // 44 bytes and 6282.
    return Reply{smoracle::slice(body, offset, n), static_cast<std::uint16_t>(n < wanted ? 0x6282 : 0x9000)};
}

IasCard::Reply IasCard::updateBinary(const Apdu &command)
{
    if (m_current == nullptr || m_current->directory)
        return status(0x6986);
    const std::size_t offset = static_cast<std::size_t>((command.p1 & 0x7F) << 8 | command.p2);
    // A write never extends the file. With 300 bytes, 44 fit at offset 256 while 45 are refused,
    // and nothing is written in part.
    if (offset + command.data.size() > m_current->body.size())
        return status(0x6700);
    std::copy(command.data.begin(), command.data.end(), m_current->body.begin() + static_cast<std::ptrdiff_t>(offset));
    return status(0x9000);
}

IasCard::Reply IasCard::resize(const Apdu &command)
{
    if (m_current == nullptr || m_current->directory)
        return status(0x6986);
    if (command.data.size() != 2)
        return status(0x6700);
    const std::size_t size = fidOf(command.data);
    if (size == 0 && m_refuseEmptyResize)
        return status(0x6A80);
    m_current->body.resize(size, 0x00);
    // Keeps the FCP in step with the body, so that a later SELECT FILE reports the new size.
    // Growth adds zero bytes and shrinking cuts the end off.
    setTag(m_current->fcp, 0x80, command.data);
    return status(0x9000);
}

IasCard::Reply IasCard::activate()
{
    // Without a master file both pointers are null and compare equal, so the separate null test is
    // what prevents a null access below.
    if (m_current != m_mf.get() || m_mf == nullptr)
        return status(0x6985);
    m_activated = true;
    // Object 8A is stored in the FCP itself, so SELECT FILE returns it from now on.
    setTag(m_mf->fcp, 0x8A, {0x05});
    return status(0x9000);
}

IasCard::Reply IasCard::terminate()
{
    if (m_current != m_mf.get() || m_mf == nullptr)
        return status(0x6985);
    // Sets only the flag that terminated() reports; the files and the selection stay as they are.
    m_terminated = true;
    return status(0x9000);
}

}  // namespace orvalis::test
