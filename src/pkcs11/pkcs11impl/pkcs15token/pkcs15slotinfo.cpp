/*
 * Fills the PKCS#11 slot description of a reader from its record in STokenDesk. Names are copied
 * first, then the record is refreshed so that token presence reflects the current card, and
 * finally two version pairs are derived from the reader's words. The helpers pad and cut text
 * fields and turn connection bits into version numbers.
 */
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15slotinfo.h"

#include <cstring>

#include "app/tokendesk.h"
#include "libsmartcard/sc_reader.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

// Copies at most `size` bytes of `text` into the blank field; when the cut
// falls inside a UTF-8 character, the bytes of that character become blanks.
void copyCut(CK_UTF8CHAR *field, std::size_t size, const char *text, std::size_t length)
{
    std::memset(field, ' ', size);
    const std::size_t n = length < size ? length : size;
    std::memcpy(field, text, n);
    // Nothing was cut if the text fits, and an empty field must leave here because n - 1 would
    // wrap around.
    if (length <= size || n == 0) return;
    std::size_t start = n - 1;
    for (int back = 0; back < 5 && start > 0 && (field[start] & 0xC0) == 0x80; ++back) --start;
    const unsigned lead = field[start];
    std::size_t width = 1;
    if ((lead & 0xE0) == 0xC0) width = 2;
    else if ((lead & 0xF0) == 0xE0) width = 3;
    else if ((lead & 0xF8) == 0xF0) width = 4;
    // In a 64-byte field, a two-byte character starting at byte 63 gives 63 + 2 > 64, and byte 63
    // is blanked. Starting at 62 it ends exactly at 64 and stays.
    if (width > 1 && start + width > n) std::memset(field + start, ' ', n - start);
}

CK_BYTE sharingVersion(std::uint32_t word)
{
    const std::uint32_t bits = word & 0x230;
    switch (bits) {
    case 0x20: return 1;
    case 0x10: return 2;
    case 0x200: return 15;
    // Adding 16 keeps other combinations apart from the fixed numbers above: 0x30 gives 3 + 16 =
    // 19, and no bits give 16.
    default: return static_cast<CK_BYTE>(((bits >> 4) & 0xFF) + 16);
    }
}

CK_BYTE protocolVersion(std::uint32_t word)
{
    const std::uint32_t bits = word & 0xF0000;
    switch (bits) {
    case 0x10000: return 0;
    case 0x20000: return 1;
    case 0x80000: return 15;
    case 0x40000: return 14;
    // The same scheme applies here: 0x30000 gives 3 + 16 = 19, and no bits give 16.
    default: return static_cast<CK_BYTE>(((bits >> 16) & 0xFF) + 16);
    }
}

}  // namespace

CK_RV GetPkcs15SlotInfo(const char *readerName, int applicationIndex, CK_SLOT_INFO *info)
{
    if (!info) return CKR_ARGUMENTS_BAD;
    STokenDesk &desk = STokenDesk::Instance();
    SCReaderInfo *record = readerName ? FindReaderInfoByName(desk.Readers(), readerName) : nullptr;
    SCReader *reader = record ? record->Reader() : nullptr;
    if (!reader) return CKR_FUNCTION_FAILED;

    std::memset(info, 0, sizeof *info);
    copyCut(info->slotDescription, sizeof info->slotDescription, readerName, std::strlen(readerName));
    const char *vendor = reader->GetVendorName();
    if (vendor && *vendor) {
        copyCut(info->manufacturerID, sizeof info->manufacturerID, vendor, std::strlen(vendor));
    } else {
        // Without a vendor name the reader name up to its first blank stands in, so "Foo Reader 0"
        // gives "Foo"; a name without blanks is used whole.
        const char *blank = std::strchr(readerName, ' ');
        const std::size_t length = blank ? static_cast<std::size_t>(blank - readerName) : std::strlen(readerName);
        copyCut(info->manufacturerID, sizeof info->manufacturerID, readerName, length);
    }
    info->flags = CKF_REMOVABLE_DEVICE | CKF_HW_SLOT;
    // Other refresh errors don't end the call, since a blank or faulty card must still be reported
    // through the flags below.
    if (desk.RefreshReaderInfo(record, applicationIndex, false) == SC_E_NO_MEMORY) return CKR_HOST_MEMORY;
    // A card without application shows only in the slot of index 0, while a card error marks the
    // slot of whatever index was asked for.
    if (record->Application(applicationIndex) || (reader->GetCard() && applicationIndex == 0) ||
        record->TestFlags(RI_CARD_ERROR))
        info->flags |= CKF_TOKEN_PRESENT;
    const std::uint32_t connection = reader->GetConnectFlags();
    info->hardwareVersion.major = sharingVersion(connection);
    info->hardwareVersion.minor = protocolVersion(connection);
    const std::uint32_t version = reader->GetVendorVersion();
    // The top byte is the major and the next the minor number: 0x02050000 gives 2 and 5. The lower
    // 16 bits are dropped.
    info->firmwareVersion.major = static_cast<CK_BYTE>(version >> 24);
    info->firmwareVersion.minor = static_cast<CK_BYTE>(version >> 16);
    return CKR_OK;
}
