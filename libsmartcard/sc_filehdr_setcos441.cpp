// SetCOS 4.4.1 file header: descriptor, sizes of directories and key
// files, and the reading of the access rules and reference lists.
#include "libsmartcard/sc_filehdr_setcos441.h"

#include <cstring>
#include <initializer_list>
#include <new>

namespace {

constexpr std::uint32_t TAG_DESCRIPTOR = 0x82;
constexpr std::uint32_t TAG_SECURITY = 0x86;
constexpr std::uint32_t TAG_REFERENCE_LISTS = 0xA5;
constexpr std::uint8_t TAG_PIN_LIST = 0xC1;
constexpr std::uint8_t TAG_KEY_LIST = 0xC2;
constexpr std::uint8_t kDataCoding = 0x41;
constexpr std::uint16_t kMasterFile = 0x3F00;

// Rule header bits.
constexpr std::uint8_t kRuleLength = 0x0F;
constexpr std::uint8_t kCommandRule = 0x80;
constexpr std::uint8_t kInitialisationState = 0x40;
constexpr std::uint8_t kKeyCondition = 0x20;

// Command-descriptor bits.
constexpr std::uint8_t kCommandCount = 0x03;
constexpr std::uint8_t kHasCla = 0x40;
constexpr std::uint8_t kHasP1 = 0x20;
constexpr std::uint8_t kHasP2 = 0x10;
constexpr std::uint8_t kHasFurtherByte = 0x08;

constexpr std::uint8_t kInsSecurityOperation = 0x2A;

struct Descriptor {
    std::uint8_t first;
    std::uint16_t type;
};

constexpr Descriptor kTypes[] = {
    {0x01, SC_FILE_TYPE_TRANSPARENT},    {0x02, SC_FILE_TYPE_LINEAR_FIXED},
    {0x03, SC_FILE_TYPE_LINEAR_FIXED},   {0x04, SC_FILE_TYPE_LINEAR_VARIABLE},
    {0x05, SC_FILE_TYPE_LINEAR_VARIABLE}, {0x06, SC_FILE_TYPE_CYCLIC},
    {0x07, SC_FILE_TYPE_CYCLIC},         {0x0A, SC_FILE_TYPE_PIN},
    {0x11, SC_FILE_TYPE_RSA_PRIVATE},    {0x1E, SC_FILE_TYPE_SETCOS441_INTERNAL},
    {0x38, SC_FILE_TYPE_DIRECTORY},
};

struct NewDescriptor {
    std::uint16_t type;
    std::uint8_t first;
    std::uint8_t length;
};

constexpr NewDescriptor kDescriptors[] = {
    {SC_FILE_TYPE_DIRECTORY, 0x38, 1},   {SC_FILE_TYPE_TRANSPARENT, 0x01, 1},
    {SC_FILE_TYPE_LINEAR_FIXED, 0x02, 5}, {SC_FILE_TYPE_LINEAR_VARIABLE, 0x04, 5},
    {SC_FILE_TYPE_CYCLIC, 0x06, 5},       {SC_FILE_TYPE_RSA_PRIVATE, 0x11, 1},
    {SC_FILE_TYPE_PIN, 0x0A, 5},          {SC_FILE_TYPE_SETCOS441_INTERNAL, 0x1E, 5},
};

bool isOneOf(std::uint16_t type, std::initializer_list<std::uint16_t> types)
{
    for (std::uint16_t t : types)
        if (t == type)
            return true;
    return false;
}

// The access-mode bit of an operation on a file (0: no access-mode rule applies).
std::uint8_t accessModeBit(std::uint32_t operation, std::uint16_t type, std::uint16_t fileId)
{
    const bool directory = type == SC_FILE_TYPE_DIRECTORY;
    switch (operation) {
    case SC_AC_OP_READ:
        return isOneOf(type, {2, 3, 4, SC_FILE_TYPE_RSA_PRIVATE}) ? 0x01 : 0;
    case SC_AC_OP_UPDATE:
    case SC_AC_OP_WRITE:
        return isOneOf(type, {2, 3, 4}) ? 0x02 : 0;
    case SC_AC_OP_APPEND_RECORD:
        return isOneOf(type, {3, 4}) ? 0x04 : 0;
    case SC_AC_OP_CREATE_EF:
    case SC_AC_OP_CREATE_FILE:
        return directory ? 0x02 : 0;
    case SC_AC_OP_CREATE_DF:
        return directory ? 0x04 : 0;
    case SC_AC_OP_DELETE_SELF:
        return 0x40;
    case SC_AC_OP_DELETE_CHILD:
        return directory ? 0x01 : 0;
    case SC_AC_OP_WRITE_KEY:
        return type == SC_FILE_TYPE_RSA_PRIVATE ? 0x04 : 0;
    case SC_AC_OP_TERMINATE_CARD:
        return directory && fileId == kMasterFile ? 0x20 : 0;
    default:
        return 0;
    }
}

// Whether a file in the creation state lets the operation through.
bool openInCreationState(std::uint32_t operation, std::uint16_t type, std::uint16_t fileId)
{
    const bool directory = type == SC_FILE_TYPE_DIRECTORY;
    const bool key = type == SC_FILE_TYPE_RSA_PRIVATE;
    switch (operation) {
    case SC_AC_OP_READ:
    case SC_AC_OP_UPDATE:
    case SC_AC_OP_WRITE:
        return isOneOf(type, {2, 3, 4, SC_FILE_TYPE_RSA_PRIVATE});
    case SC_AC_OP_APPEND_RECORD:
        return isOneOf(type, {3, 4});
    case SC_AC_OP_DELETE_SELF:
        return true;
    case SC_AC_OP_CREATE_EF:
    case SC_AC_OP_CREATE_FILE:
    case SC_AC_OP_CREATE_DF:
    case SC_AC_OP_DELETE_CHILD:
        return directory;
    case SC_AC_OP_TERMINATE_CARD:
        return directory && fileId == kMasterFile;
    case SC_AC_OP_WRITE_KEY:
    case SC_AC_OP_SIGN:
    case SC_AC_OP_DECIPHER:
    case SC_AC_OP_SECURITY_OPERATION:
        return key;
    default:
        return false;
    }
}

// What the commands of one command rule name.
struct CommandKinds {
    bool signature = false;
    bool decipher = false;
    bool securityOperation = false;
};

CommandKinds commandKinds(std::uint8_t descriptor, const std::uint8_t *commands, unsigned count, unsigned size)
{
    CommandKinds kinds;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint8_t *c = commands + i * size;
        if (descriptor & kHasCla)
            ++c;
        const std::uint8_t ins = c[0];
        const int p1 = (descriptor & kHasP1) ? c[1] : -1;
        const int p2 = (descriptor & kHasP2) ? c[(descriptor & kHasP1) ? 2 : 1] : -1;
        if (ins != kInsSecurityOperation)
            continue;
        kinds.securityOperation = true;
        if (p1 == 0x9E || p2 == 0x9A)
            kinds.signature = true;
        if (p1 == 0x80 || p2 == 0x86)
            kinds.decipher = true;
    }
    // Commands without P1 and P2 cannot tell signature from decipherment.
    if ((descriptor & (kHasP1 | kHasP2)) == 0)
        kinds.signature = kinds.decipher = true;
    return kinds;
}

bool commandRuleApplies(std::uint32_t operation, const CommandKinds &kinds)
{
    switch (operation) {
    case SC_AC_OP_SIGN:
        return kinds.signature;
    case SC_AC_OP_DECIPHER:
        return kinds.decipher;
    case SC_AC_OP_SECURITY_OPERATION:
        return kinds.securityOperation;
    default:
        return false;
    }
}

std::uint16_t conditionReference(std::uint8_t header, std::uint8_t condition)
{
    if (header & kKeyCondition)
        return static_cast<std::uint16_t>(SC_AC_KEY | (condition & 0x9F));
    return static_cast<std::uint16_t>(SC_AC_PIN | (condition & 0x87));
}

}  // namespace

SCFileHeader_SetCOS441::SCFileHeader_SetCOS441() : SCFileHeader(false) {}

SCFileHeader_SetCOS441 *SCFileHeader_SetCOS441::Create(bool)
{
    return new (std::nothrow) SCFileHeader_SetCOS441();
}

SCFileHeader *SCFileHeader_SetCOS441::NewHeader(bool fcp) const
{
    return Create(fcp);
}

std::uint16_t SCFileHeader_SetCOS441::GetFileType() const
{
    std::uint16_t length = 0;
    const std::uint8_t *descriptor = FindTag(TAG_DESCRIPTOR, &length);
    if (descriptor == nullptr || (length != 1 && length != 5))
        return SC_FILE_TYPE_UNKNOWN;
    for (const Descriptor &d : kTypes)
        if (d.first == descriptor[0])
            return d.type;
    return SC_FILE_TYPE_UNKNOWN;
}

bool SCFileHeader_SetCOS441::SetFileType(std::uint16_t type)
{
    const NewDescriptor *chosen = nullptr;
    for (const NewDescriptor &d : kDescriptors)
        if (d.type == type)
            chosen = &d;
    if (chosen == nullptr)
        return false;
    std::uint8_t value[5] = {};
    std::uint16_t length = 0;
    const std::uint8_t *current = FindTag(TAG_DESCRIPTOR, &length);
    if (current != nullptr && length >= 1 && length <= 4)
        std::memcpy(value, current, length);
    value[0] = chosen->first;
    value[1] = kDataCoding;
    return SetTag(TAG_DESCRIPTOR, value, chosen->length);
}

ScStatus SCFileHeader_SetCOS441::OptionalCheck()
{
    return SC_OK;
}

int SCFileHeader_SetCOS441::GetDirectoryCapacity(std::int16_t *used) const
{
    if (used != nullptr)
        *used = -1;
    return IsDirectory() ? GetFileSize() / 2 : 0;
}

bool SCFileHeader_SetCOS441::SetDirectoryCapacity(std::uint16_t count)
{
    return IsDirectory() && SetFileSize(static_cast<std::uint16_t>(2 * count));
}

int SCFileHeader_SetCOS441::GetKeyBits() const
{
    const std::uint16_t type = GetFileType();
    if (type == SC_FILE_TYPE_PIN)
        return 128;
    if (type != SC_FILE_TYPE_RSA_PRIVATE)
        return 0;
    const std::uint16_t size = GetFileSize();
    if (size > 502)
        return 1024;
    if (size >= 411)
        return 864;
    if (size >= 395)
        return 768;
    if (size >= 299)
        return 640;
    return 512;
}

bool SCFileHeader_SetCOS441::SetKeyLength(std::uint16_t modulusBytes)
{
    const std::uint16_t n = modulusBytes;
    const std::uint16_t half = static_cast<std::uint16_t>(n / 2);
    const std::uint16_t halfUp = static_cast<std::uint16_t>(n - half);
    const std::uint16_t size =
        static_cast<std::uint16_t>(48 * ((halfUp + 15) / 16) + 32 * ((half + 15) / 16) + n + 74);
    return SetFileSize(size);
}

bool SCFileHeader_SetCOS441::IsKeyFile() const
{
    const std::uint16_t type = GetFileType();
    return type == SC_FILE_TYPE_RSA_PRIVATE || type == SC_FILE_TYPE_PIN;
}

ScStatus SCFileHeader_SetCOS441::GetAccessCondition(SCAccessCondition *list, const SCCardProfile *) const
{
    if (list == nullptr)
        return SC_E_BAD_PARAMS;
    list->Clear();
    const std::uint32_t operation = list->GetOperation();
    const std::uint16_t type = GetFileType();
    const std::uint16_t fileId = GetFileId();
    const int state = GetLifeCycle();
    if (state == SC_LIFE_CYCLE_CREATION) {
        if (openInCreationState(operation, type, fileId) && !list->Add(SC_AC_ALWAYS))
            return SC_E_NO_MEMORY;
        return SC_OK;
    }
    if (operation == SC_AC_OP_READ && type == SC_FILE_TYPE_DIRECTORY)
        return list->Add(SC_AC_ALWAYS) ? SC_OK : SC_E_NO_MEMORY;

    std::uint16_t length = 0;
    const std::uint8_t *rules = FindTag(TAG_SECURITY, &length);
    if (rules == nullptr)
        return SC_OK;
    const std::uint8_t modeBit = accessModeBit(operation, type, fileId);
    std::size_t pos = 0;
    while (pos < length) {
        const std::uint8_t header = rules[pos];
        const std::size_t bodyLength = header & kRuleLength;
        if (bodyLength > length - pos - 1)
            return SC_W_INVALID_FILEHDR_FORMAT;
        const std::uint8_t *body = rules + pos + 1;
        pos += 1 + bodyLength;
        if (bodyLength == 0)
            continue;
        const int ruleState = (header & kInitialisationState) ? SC_LIFE_CYCLE_INITIALISATION : SC_LIFE_CYCLE_ACTIVATED;
        bool applies = false;
        std::size_t conditionAt = 1;
        if (header & kCommandRule) {
            const std::uint8_t descriptor = body[0];
            const unsigned count = descriptor & kCommandCount;
            const unsigned size = 1u + ((descriptor & kHasCla) ? 1 : 0) + ((descriptor & kHasP1) ? 1 : 0) +
                                  ((descriptor & kHasP2) ? 1 : 0) + ((descriptor & kHasFurtherByte) ? 1 : 0);
            conditionAt = 1 + count * size;
            if (conditionAt > bodyLength)
                return SC_W_INVALID_FILEHDR_FORMAT;
            if (ruleState != state)
                continue;
            applies = commandRuleApplies(operation, commandKinds(descriptor, body + 1, count, size));
        } else {
            if (ruleState != state)
                continue;
            applies = (body[0] & modeBit) != 0;
        }
        if (!applies)
            continue;
        const std::uint16_t reference =
            bodyLength > conditionAt ? conditionReference(header, body[bodyLength - 1]) : SC_AC_ALWAYS;
        if (!list->Add(reference))
            return SC_E_NO_MEMORY;
    }
    return SC_OK;
}

bool SCFileHeader_SetCOS441::ListsReferences(std::uint8_t wanted, std::uint8_t other, unsigned count) const
{
    std::uint16_t length = 0;
    const std::uint8_t *lists = FindTag(TAG_REFERENCE_LISTS, &length);
    if (lists == nullptr || length == 0)
        return false;
    std::size_t pos = 0;
    if (lists[0] == other) {
        if (length < 2)
            return false;
        pos = 2u + lists[1];
    }
    if (pos + 2 > length || lists[pos] != wanted)
        return false;
    return lists[pos + 1] >= count;
}

bool SCFileHeader_SetCOS441::HasPinReference(std::uint16_t reference) const
{
    return ListsReferences(TAG_PIN_LIST, TAG_KEY_LIST, reference & 0x07);
}

bool SCFileHeader_SetCOS441::HasKeyReference(std::uint16_t reference) const
{
    return ListsReferences(TAG_KEY_LIST, TAG_PIN_LIST, reference & 0x1F);
}
