// The CosmopolIC card model: transport, card manager, selection and files.
#include "libsmartcard/tests/cardmodel/cosmopolic_card_node.h"

#include <algorithm>
#include <stdexcept>

namespace orvalis::test {

using cardapdu::shortLength;
using cardapdu::withSw;

// Routes each command to the card manager or the applet and implements the applet's file system.
// Transmit() parses the bytes, lets an interceptor answer first, and otherwise chooses by
// m_selected and the class byte; applet() then picks the handler by instruction. Handlers share a
// tree of Node objects owned from m_mf, with m_currentDir and m_currentEf pointing into it, so
// whatever removes a node must clear those pointers first. Reset() and application selection
// return the session to its start but leave the tree in place. Creating, resizing and deleting
// files all settle their cost in m_freeMemory.
const CosmopolicCard::Bytes CosmopolicCard::kAppletAid{0xA0, 0x00, 0x00, 0x00, 0x77, 0x01, 0x03, 0x03,
                                                       0x00, 0x00, 0x00, 0xF1, 0x00, 0x00, 0x00, 0x02};
const CosmopolicCard::Bytes CosmopolicCard::kIsdAid{0xA0, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};

using namespace cosmopolic;

namespace {

constexpr std::uint8_t kDirectory = 0x38;
constexpr std::uint8_t kTransparent = 0x01;
constexpr std::size_t kDefaultCapacity = 31;

// Big-endian, and the caller must make sure that two bytes exist from at onwards.
std::uint16_t fidOf(const Bytes &data, std::size_t at = 0)
{
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

// Separates the two status bytes from the data: 01 02 90 00 becomes data 01 02 with status 9000.
// An answer too short to hold a status turns into 6F00.
Reply split(const Bytes &answer)
{
    if (answer.size() < 2)
        return status(0x6F00);
    return Reply{Bytes(answer.begin(), answer.end() - 2),
                 static_cast<std::uint16_t>(answer[answer.size() - 2] << 8 | answer.back())};
}

}  // namespace

std::uint8_t CosmopolicCard::Node::descriptor() const
{
    Bytes value;
    // Zero stands for a missing or empty tag 82, which createFile() refuses, so a created node has
    // a real descriptor.
    return findTag(fcp, 0x82, value) && !value.empty() ? value[0] & 0x3F : 0;
}

bool CosmopolicCard::Node::keyFile() const
{
    const std::uint8_t d = descriptor();
    return d >= 0x11 && d <= 0x17;
}

// Reads the two bytes of tag 85, whose meaning depends on the file: bytes for a transparent file,
// modulus bits for an RSA key file, and a child limit in the low byte for a directory. Zero means
// the tag is absent or malformed.
std::size_t CosmopolicCard::Node::sizes() const
{
    Bytes value;
    if (!findTag(fcp, 0x85, value) || value.size() != 2)
        return 0;
    return static_cast<std::size_t>(value[0] << 8 | value[1]);
}

std::uint8_t CosmopolicCard::Node::shortId() const
{
    Bytes value;
    // An explicit tag 88 keeps the identifier in its upper five bits, so F0 gives 30. Without the
    // tag, the low five bits of the file id serve, so 5031 gives 17.
    if (findTag(fcp, 0x88, value))
        return value.size() == 1 ? static_cast<std::uint8_t>(value[0] >> 3) : 0;
    return fid & 0x1F;
}

Bytes CosmopolicCard::Node::access() const
{
    Bytes value;
    // With no usable access bytes everything is closed, since granted() refuses FF.
    if (!findTag(fcp, 0x86, value) || value.size() != 8)
        return Bytes(8, 0xFF);
    return value;
}

// Gives the memory a file occupies; creating and deleting must charge the same figure. A 1024-bit
// key file takes 128 * 3 + 16 = 400 bytes, a transparent file of 100 bytes takes 116.
std::uint16_t CosmopolicCard::Node::space() const
{
    if (directory())
        return 64;
    if (keyFile())
        return static_cast<std::uint16_t>(sizes() / 8 * 3 + 16);
    return static_cast<std::uint16_t>(sizes() + 16);
}

CosmopolicCard::CosmopolicCard(Bytes atr, unsigned long protocol, bool appletByDefault)
    : m_atr(std::move(atr)), m_protocol(protocol), m_appletByDefault(appletByDefault), m_mf(std::make_unique<Node>())
{
    if (protocol != SCSIM_PROTOCOL_T0 && protocol != SCSIM_PROTOCOL_T1)
        throw std::invalid_argument("CosmopolicCard speaks T=0 or T=1");
    m_isd.config().isdAid = kIsdAid;
    m_isd.config().cplc.resize(42);
    for (std::size_t i = 0; i < 42; ++i)
        m_isd.config().cplc[i] = static_cast<std::uint8_t>(0x40 + i);
    m_isd.installApplication(kAppletAid);
    m_mf->fid = 0x3F00;
    // The root directory leaves its first seven access conditions open and closes the last. The 40
    // in tag 85 lets it hold 64 children.
    m_mf->fcp = cat(cat(cat(tlv(0x82, {kDirectory, 0x00}), tlv(0x83, {0x3F, 0x00})), tlv(0x85, {0x00, 0x40})),
                    tlv(0x86, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}));
    // Comes last because it points m_currentDir at the root node set up above.
    Reset();
}

CosmopolicCard::~CosmopolicCard() = default;

// Ends the session as a power cycle would: selection, verified PINs, chosen keys and half-finished
// chains or transfers are dropped. The file tree, the PINs and the free memory are not touched.
void CosmopolicCard::Reset()
{
    m_isd.Reset();
    m_selected = m_appletByDefault ? Selected::Applet : Selected::Isd;
    m_currentDir = m_mf.get();
    m_currentEf = nullptr;
    m_verified.clear();
    m_signatureKey = m_decipherKey = nullptr;
    m_putKeyChain.clear();
    m_operationChain.clear();
    m_pendingT0.clear();
}

void CosmopolicCard::selectOtherApplication()
{
    m_selected = Selected::Other;
    m_verified.clear();
}

// The path has to start with 3F00; an empty path or an unknown step gives null.
const CosmopolicCard::Node *CosmopolicCard::find(std::initializer_list<std::uint16_t> path) const
{
    const Node *at = nullptr;
    for (std::uint16_t fid : path) {
        if (at == nullptr) {
            if (fid != 0x3F00)
                return nullptr;
            at = m_mf.get();
            continue;
        }
        auto child = at->children.find(fid);
        if (child == at->children.end())
            return nullptr;
        at = child->second.get();
    }
    return at;
}

bool CosmopolicCard::hasFile(std::initializer_list<std::uint16_t> path) const
{
    return find(path) != nullptr;
}

Bytes CosmopolicCard::fileHeader(std::initializer_list<std::uint16_t> path) const
{
    const Node *node = find(path);
    return node != nullptr ? node->fcp : Bytes{};
}

Bytes CosmopolicCard::fileBody(std::initializer_list<std::uint16_t> path) const
{
    const Node *node = find(path);
    return node != nullptr ? node->body : Bytes{};
}

Bytes CosmopolicCard::component(std::initializer_list<std::uint16_t> path, std::uint8_t number) const
{
    const Node *node = find(path);
    if (node == nullptr || node->components.count(number) == 0)
        return {};
    return node->components.at(number);
}

RsaKeyParts CosmopolicCard::rsaKey(std::initializer_list<std::uint16_t> path) const
{
    const Node *node = find(path);
    return node != nullptr ? keyOf(*node) : RsaKeyParts{};
}

const CosmopolicCard::Pin *CosmopolicCard::pin(std::uint8_t number) const
{
    auto found = m_pins.find(number & 0x1F);
    return found != m_pins.end() ? &found->second : nullptr;
}

// Evaluates a condition byte against the verified PINs. Bits 1, 2 and 4 name the PINs and bit 8
// demands all of them: 23 is met by PIN 1 or PIN 2, 2B needs both. Values outside the 20 group are
// refused, apart from the free 00.
bool CosmopolicCard::granted(std::uint8_t condition) const
{
    if (condition == 0x00)
        return true;
    if (condition == 0xFF || (condition & 0x60) != 0x20)
        return false;
    const bool all = (condition & 0x08) != 0;
    bool any = false, every = true;
    for (std::uint8_t number : {1, 2, 4}) {
        if ((condition & number) == 0)
            continue;
        const bool verified = m_verified.count(number) != 0;
        any = any || verified;
        every = every && verified;
    }
    return all ? every : any;
}

bool CosmopolicCard::parse(const std::uint8_t *apdu, std::size_t length, Apdu &command) const
{
    return cardapdu::parseShort(apdu, length, m_protocol == SCSIM_PROTOCOL_T1, command);
}

Bytes CosmopolicCard::Transmit(const std::uint8_t *apdu, std::size_t length)
{
    Apdu command;
    if (!parse(apdu, length, command))
        return {0x67, 0x00};
    // Handled before any routing, so fetching the rest of an earlier T=0 answer reaches neither
    // the interceptor nor the applet.
    if (const auto collected = m_pendingT0.collect(m_protocol == SCSIM_PROTOCOL_T0, command))
        return *collected;

    Reply reply;
    const std::optional<Reply> intercepted = m_interceptor ? m_interceptor(command) : std::nullopt;
    if (intercepted) {
        // Selection by name is tested ahead of m_selected, which makes it work from every state.
        reply = *intercepted;
    } else if (command.ins == 0xA4 && command.p1 == 0x04) {
        // The raw bytes go along with the parsed command because the card manager does its own
        // parsing.
        reply = selectApplication(apdu, length, command);
    } else if (m_selected == Selected::Isd) {
        reply = forward(apdu, length);
    } else if (m_selected == Selected::Other) {
        reply = status(command.ins == 0xA4 ? 0x6A86 : 0x6D00);
    } else if ((command.cla & 0x80) != 0 && (command.ins == 0x50 || command.ins == 0x82)) {
        // The applet takes the card manager's secure channel.
        reply = forward(apdu, length);
    } else if ((command.cla & 0x04) != 0) {
        // The card manager holds the channel keys, so it unwraps the command and calls back with
        // the plain bytes. The callback runs the applet and returns data plus status in one
        // string, which the card manager turns into the final answer.
        reply = split(m_isd.TransmitForApplication(apdu, length, [this](const Bytes &plain) {
            Apdu inner;
            if (!parse(plain.data(), plain.size(), inner))
                return Bytes{0x67, 0x00};
            const Reply r = applet(inner, true);
            return withSw(r.data, r.sw);
        }));
    } else {
        reply = applet(command, false);
    }

    return m_pendingT0.send(m_protocol == SCSIM_PROTOCOL_T0, command, reply);
}

CosmopolicCard::Reply CosmopolicCard::forward(const std::uint8_t *apdu, std::size_t length)
{
    return split(m_isd.Transmit(apdu, length));
}

CosmopolicCard::Reply CosmopolicCard::answer(Bytes data, const Apdu &command) const
{
    // An Le that is too small yields the right length instead of cut data: 26 bytes with Le 16
    // answer 6C1A. Without Le the data goes out whole.
    if (command.hasLe && command.le < data.size())
        return status(static_cast<std::uint16_t>(0x6C00 | shortLength(data.size())));
    return Reply{std::move(data), 0x9000};
}

CosmopolicCard::Reply CosmopolicCard::selectApplication(const std::uint8_t *apdu, std::size_t length,
                                                        const Apdu &command)
{
    if (command.data == kAppletAid) {
        // The card manager sees the selection too: another application ends its channel.
        m_isd.Transmit(apdu, length);
        // The applet starts afresh: root directory, no file, no verified PIN and no chosen key.
        m_selected = Selected::Applet;
        m_currentDir = m_mf.get();
        m_currentEf = nullptr;
        m_verified.clear();
        m_signatureKey = m_decipherKey = nullptr;
        return command.p2 == 0x0C ? status(0x9000) : answer(tlv(0x6F, tlv(0x84, kAppletAid)), command);
    }
    const Reply reply = forward(apdu, length);
    // 61xx counts as success too, since it just announces data to fetch. After a failed selection
    // the current application and its PINs stay as they were.
    if (reply.sw == 0x9000 || (reply.sw >> 8) == 0x61) {
        m_selected = command.data.empty() || command.data == kIsdAid ? Selected::Isd : Selected::Other;
        m_verified.clear();
    }
    return reply;
}

CosmopolicCard::Reply CosmopolicCard::applet(const Apdu &command, bool secured)
{
    // Recorded before the switch, so commands that end in 6D00 show up as well.
    m_received.push_back({command, secured});
    const bool proprietary = (command.cla & 0x80) != 0;
    switch (command.ins) {
    case 0xA4:
        return selectFile(command);
    case 0xE0:
        return createFile(command);
    case 0xE4:
        return deleteFile(command);
    case 0xB0:
        return readBinary(command);
    case 0xD6:
        return updateBinary(command);
    case 0xD4:
        return proprietary ? resize(command) : status(0x6D00);
    case 0x34:
        return proprietary ? listFiles(command) : status(0x6D00);
    case 0xCA:
        return getData(command);
    case 0x20:
        return verify(command);
    case 0x24:
        // One instruction serves two commands: P1 01 creates a PIN, other values change an
        // existing one.
        return command.p1 == 0x01 ? createPin(command) : changeReferenceData(command);
    case 0x2C:
        return resetRetryCounter(command);
    case 0x2E:
        return proprietary ? resetPinStatus(command) : status(0x6D00);
    case 0xD8:
        return proprietary ? putKey(command) : status(0x6D00);
    case 0xB4:
        return proprietary ? readKey(command) : status(0x6D00);
    case 0x46:
        return generateKeyPair(command);
    case 0x22:
        return manageEnvironment(command);
    case 0x2A:
        return performOperation(command);
    default:
        return status(0x6D00);
    }
}

CosmopolicCard::Reply CosmopolicCard::selectFile(const Apdu &command)
{
    const Bytes &d = command.data;
    const auto child = [](Node *dir, std::uint16_t fid) -> Node * {
        if (dir == nullptr || !dir->directory())
            return nullptr;
        auto found = dir->children.find(fid);
        return found != dir->children.end() ? found->second.get() : nullptr;
    };
    // Follows a string of two-byte ids from a given directory. Empty or odd-length data fails, and
    // child() stops the walk when a step leads through something other than a directory. The last
    // step may be a file.
    const auto walk = [&](Node *from) -> Node * {
        if (d.empty() || d.size() % 2 != 0)
            return nullptr;
        Node *at = from;
        for (std::size_t i = 0; i < d.size() && at != nullptr; i += 2)
            at = child(at, fidOf(d, i));
        return at;
    };
    Node *target = nullptr;
    switch (command.p1) {
    case 0x00:
        // Without data, or with 3F00, the root is meant. Otherwise the current directory's own id
        // selects it again, and then its children are searched.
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
        // P1 01 accepts directories and 02 accepts files, so an id of the wrong kind counts as not
        // found.
        if (target != nullptr && target->directory() != (command.p1 == 0x01))
            target = nullptr;
        break;
    case 0x03:
        // The root has no parent, so this ends in 6A82 there.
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
    // Tested before the pointers below move, so a rejected P2 leaves the selection unchanged.
    if (command.p2 != 0x00 && command.p2 != 0x0C)
        return status(0x6A86);
    if (target->directory()) {
        m_currentDir = target;
        m_currentEf = nullptr;
    } else {
        // A file reached by path also moves the current directory to its parent, keeping the two
        // pointers consistent.
        m_currentDir = target->parent;
        m_currentEf = target;
    }
    if (command.p2 == 0x0C)
        return status(0x9000);
    // The selection has already taken effect, even if a small Le turns this into 6Cxx.
    return answer(tlv(0x62, target->fcp), command);
}

CosmopolicCard::Reply CosmopolicCard::createFile(const Apdu &command)
{
    const Bytes &d = command.data;
    // The template length is one byte and must cover the rest of the data exactly: 62 0A needs 12
    // bytes in total.
    if (d.size() < 2 || d[0] != 0x62 || d[1] + 2u != d.size())
        return status(0x6A80);
    auto node = std::make_unique<Node>();
    node->fcp.assign(d.begin() + 2, d.end());
    Bytes fid;
    if (!findTag(node->fcp, 0x83, fid) || fid.size() != 2 || node->descriptor() == 0)
        return status(0x6A80);
    if (!granted(m_currentDir->access()[0]))
        return status(0x6982);
    node->fid = fidOf(fid);
    // selectFile() tries the root, the current directory and its children in that order, so a
    // repeated id would make the new file unreachable that way.
    if (node->fid == 0x3F00 || node->fid == m_currentDir->fid || m_currentDir->children.count(node->fid) != 0)
        return status(0x6A89);
    const std::uint8_t descriptor = node->descriptor();
    if (descriptor == kRsaCrt || descriptor == kRsaPlain || descriptor == kRsaPublic) {
        const std::size_t bits = node->sizes();
        // Here tag 85 counts bits: 1024 passes, while 1000 is no multiple of 64 and is refused.
        if (bits < 512 || bits > 2048 || bits % 64 != 0)
            return status(0x6A81);
    } else if (!node->directory() && !node->keyFile() && descriptor != kTransparent) {
        return status(0x6A80);
    }
    // A low byte of zero means no limit was given, and the default of 31 children applies.
    const std::size_t capacity = m_currentDir->sizes() & 0xFF;
    if (m_currentDir->children.size() >= (capacity != 0 ? capacity : kDefaultCapacity) ||
        node->space() > m_freeMemory)
        return status(0x6A84);
    m_freeMemory = static_cast<std::uint16_t>(m_freeMemory - node->space());
    if (descriptor == kTransparent)
        node->body.assign(node->sizes(), 0x00);
    node->parent = m_currentDir;
    // Taken before the move empties node. The object itself stays at the same address once the map
    // owns it.
    Node *created = node.get();
    m_currentDir->children[created->fid] = std::move(node);
    // The new file becomes the current one, so it can be written or filled without a separate
    // SELECT.
    if (created->directory()) {
        m_currentDir = created;
        m_currentEf = nullptr;
    } else {
        m_currentEf = created;
    }
    return status(0x9000);
}

CosmopolicCard::Reply CosmopolicCard::deleteFile(const Apdu &command)
{
    if (command.p1 != 0x01 && command.p1 != 0x02)
        return status(0x6A86);
    if (command.data.size() != 2)
        return status(0x6700);
    auto found = m_currentDir->children.find(fidOf(command.data));
    if (found == m_currentDir->children.end() || found->second->directory() != (command.p1 == 0x01))
        return status(0x6A82);
    Node &file = *found->second;
    // A directory must be empty first, because the refund below covers just the node itself and
    // not anything beneath it.
    if (!file.children.empty())
        return status(0x6985);
    if (!granted(m_currentDir->access()[3]))
        return status(0x6982);
    m_freeMemory = static_cast<std::uint16_t>(m_freeMemory + file.space());
    if (m_currentEf == &file)
        m_currentEf = nullptr;
    // Either key pointer might refer to the node about to be destroyed, so both are cleared before
    // the erase.
    m_signatureKey = m_decipherKey = nullptr;
    m_currentDir->children.erase(found);
    return status(0x9000);
}

CosmopolicCard::Reply CosmopolicCard::readBinary(const Apdu &command)
{
    if (m_currentEf == nullptr)
        return status(0x6986);
    if (m_currentEf->descriptor() != kTransparent)
        return status(0x6981);
    if (!granted(m_currentEf->access()[2]))
        return status(0x6982);
    // The top bit of P1 is dropped, leaving a 15-bit offset: P1 01 and P2 10 give 272.
    const std::size_t offset = static_cast<std::size_t>((command.p1 & 0x7F) << 8 | command.p2);
    const Bytes &body = m_currentEf->body;
    if (offset >= body.size())
        return status(0x6B00);
    // Reads stop at the end of the file: 300 bytes at offset 272 return 28. The offset check above
    // keeps the subtraction from wrapping.
    const std::size_t n = std::min(body.size() - offset, command.hasLe ? command.le : 256);
    return Reply{Bytes(body.begin() + static_cast<std::ptrdiff_t>(offset),
                       body.begin() + static_cast<std::ptrdiff_t>(offset + n)),
                 0x9000};
}

CosmopolicCard::Reply CosmopolicCard::updateBinary(const Apdu &command)
{
    if (m_currentEf == nullptr)
        return status(0x6986);
    if (m_currentEf->descriptor() != kTransparent)
        return status(0x6981);
    if (!granted(m_currentEf->access()[1]))
        return status(0x6982);
    const std::size_t offset = static_cast<std::size_t>((command.p1 & 0x7F) << 8 | command.p2);
    // A write has to fit inside the existing body; growing a file is left to resize().
    if (command.data.empty() || offset + command.data.size() > m_currentEf->body.size())
        return status(0x6700);
    std::copy(command.data.begin(), command.data.end(),
              m_currentEf->body.begin() + static_cast<std::ptrdiff_t>(offset));
    return status(0x9000);
}

CosmopolicCard::Reply CosmopolicCard::resize(const Apdu &command)
{
    if (m_currentEf == nullptr)
        return status(0x6986);
    if (m_currentEf->descriptor() != kTransparent)
        return status(0x6981);
    const std::size_t size = static_cast<std::size_t>(command.p1 << 8 | command.p2);
    const std::size_t old = m_currentEf->body.size();
    // Comparing the sizes first keeps the unsigned subtraction from wrapping when the file
    // shrinks.
    if (size > old && size - old > m_freeMemory)
        return status(0x6A84);
    // Covers both directions: with 1000 bytes free, going from 100 to 300 leaves 800, and going
    // back restores 1000.
    m_freeMemory = static_cast<std::uint16_t>(m_freeMemory + old - size);
    m_currentEf->body.resize(size, 0x00);
    // The header has to follow the body, since space() works from tag 85 and deleteFile() refunds
    // that amount.
    classic::setTag(m_currentEf->fcp, 0x85, {command.p1, command.p2});
    return status(0x9000);
}

CosmopolicCard::Reply CosmopolicCard::listFiles(const Apdu &command)
{
    Bytes ids;
    for (const auto &entry : m_currentDir->children) {
        ids.push_back(static_cast<std::uint8_t>(entry.first >> 8));
        ids.push_back(static_cast<std::uint8_t>(entry.first));
    }
    // An empty directory is reported as not found rather than as an empty list.
    if (ids.empty())
        return status(0x6A82);
    // A listing longer than asked for is cut.
    ids.resize(std::min(ids.size(), command.hasLe ? command.le : 256));
    return Reply{ids, 0x9000};
}

CosmopolicCard::Reply CosmopolicCard::getData(const Apdu &command)
{
    if (command.cla != 0x80 || command.p1 != 0xDF)
        return status(0x6A88);
    if (command.p2 == 0x64)
        return answer({0xDF, 0x64, 0x02, static_cast<std::uint8_t>(m_freeMemory >> 8),
                       static_cast<std::uint8_t>(m_freeMemory)},
                      command);
    if (command.p2 == 0x65)
        return answer(cat({0xDF, 0x65, 0x02}, m_osVersion), command);
    return status(0x6A88);
}

}  // namespace orvalis::test
