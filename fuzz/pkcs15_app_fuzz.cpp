// A PKCS#15 application loaded from a fuzzed file set on an in-memory ISO
// card: EF(ODF), EF(TokenInfo), the directory files it may name and a few
// value files. Every directory file is searched and every record asked
// for every attribute, its class, size and access; only results come back.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "libpkcs15/objectattr.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libsmartcard/sc_reader.h"
#include "libsmartcard/tests/cardmodel/iso_card.h"

namespace {

using fuzz::Bytes;

// The files of the set, in input order: application DF 3F00 5015.
constexpr std::uint16_t kFiles[] = {0x5031, 0x5032, 0x4401, 0x4402, 0x4403, 0x4404, 0x4405,
                                    0x4406, 0x4407, 0x4408, 0x4501, 0x4601, 0x4701, 0x4801};
constexpr std::uint16_t kAppPath[] = {0x3F00, 0x5015};

// Attribute ids of every family the lists answer, and some beside them.
constexpr std::uint32_t kAttributes[] = {
    0x01,       0x02,       0x03,       0x04,       0x05,       0x06,       0x101,      0x102,      0x103,
    0x104,      0x105,      0x106,      0x107,      0x108,      0x201,      0x202,      0x203,      0x204,
    0x205,      0x206,      0x207,      0x280,      0x281,      0x282,      0x283,      0x601,      0x603,
    0x604,      0x605,      0x701,      0x10101,    0x10102,    0x10103,    0x10104,    0x10105,    0x10106,
    0x10180,    0x10181,    0x10196,    0x20101,    0x20102,    0x20103,    0x20104,    0x20105,    0x20107,
    0x20180,    0x30101,    0x30102,    0x30103,    0x1000201,  0x1000202,  0x1000203,  0x1000204,  0x1000205,
    0x1000701,  0x1000702,  0x1000703,  0x1000704,  0x1000705,  0x1000706,  0x1000707,  0x1000708,  0x1000709,
    0x1010101,  0x1010102,  0x1010103,  0x1010104,  0x1010105,  0x101010A,  0x2010101,  0x2010103,  0x1020101,
    0x1020102,  0x1020103,  0x1020104,  0x1020105,  0x2020101,  0x4020101,  0xFF000001, 0xFF000002, 0xFF000003,
    0xFF000004, 0xFF000005, 0xFF000006, 0xFF000015, 0xFF000016, 0xFF000080, 0xFF000081, 0xFF0000FF,
};

// The in-memory card behind a reader of this process.
class MemoryReader : public SCReader {
public:
    // Keeps a reference, not a copy: the card must outlive the reader. In the entry point the card
    // is declared first, so it is destroyed last.
    explicit MemoryReader(ScSimCard &card) : SCReader("Memory Reader 0"), m_card(card) {}
    // Release belongs in this destructor: once the base destructor runs, virtual calls no longer
    // reach the overrides below.
    ~MemoryReader() override { Release(); }

protected:
    ScStatus _Init(std::uint32_t *) override { return SC_OK; }
    ScStatus _Release() override { return SC_OK; }
    // Answers at once with a present card, whatever timeout is asked for, so a run never blocks
    // here.
    int _WaitForChange(std::uint32_t, bool) override { return SC_STATE_PRESENT; }
    // The flags go both ways: the requested protocol and exclusive bits are cleared, T1 and shared
    // are set in their place, and the other bits return as they came. T1 matches the protocol the
    // card is built with.
    ScStatus _Connect(std::uint32_t *flags) override
    {
        *flags = (*flags & ~(SC_CONNECT_PROTO_MASK | SC_CONNECT_EXCLUSIVE)) | SC_CONNECT_PROTO_T1 | SC_CONNECT_SHARED;
        return SC_OK;
    }
    ScStatus _Disconnect(const std::uint32_t *) override { return SC_OK; }
    // On entry atrLength is the room in the buffer, on return the number of octets copied. A
    // longer ATR is cut to fit and still gives SC_OK; with either pointer null nothing is written.
    ScStatus _CardState(std::uint8_t *atr, std::uint32_t *atrLength) override
    {
        if (atr != nullptr && atrLength != nullptr) {
            const Bytes value = m_card.Atr();
            const std::size_t n = std::min<std::size_t>(value.size(), *atrLength);
            std::copy_n(value.begin(), n, atr);
            *atrLength = static_cast<std::uint32_t>(n);
        }
        return SC_OK;
    }
    ScStatus _Lock() override { return SC_OK; }
    ScStatus _Unlock() override { return SC_OK; }
    ScStatus _TransmitAPDU(const std::uint8_t *command, std::uint32_t commandLength, std::uint8_t *response,
                           std::uint32_t *responseLength) override
    {
        const Bytes answer = m_card.Transmit(command, commandLength);
        // The card has already processed the command here; an answer that is too long leaves the
        // caller's buffer and length untouched.
        if (answer.size() > *responseLength)
            return SC_E_INSUFFICIENT_BUFFER;
        std::copy(answer.begin(), answer.end(), response);
        *responseLength = static_cast<std::uint32_t>(answer.size());
        return SC_OK;
    }

private:
    ScSimCard &m_card;
};

// Every record of `list` asked for everything.
void askEverything(SCPkcs15PathObjectInfo &list)
{
    ListPosition position = nullptr;
    // The bound ends the walk after 4096 records even if the position never becomes null.
    for (int guard = 0; guard < 4096; ++guard) {
        ASNobject *record = nullptr;
        const ScStatus found = list.FindObject(&position, nullptr, &record, false);
        if (found < 0 || record == nullptr)
            return;
        for (std::uint32_t id : kAttributes) {
            // A fresh attribute for each id, so no value carries over from the one before. Ids
            // from 0x80000000 up, such as 0xFF000001, turn negative in the cast.
            SCPkcs15ObjectAttribute attribute(static_cast<std::int32_t>(id));
            const ScStatus rv = list.GetAttribute(record, &attribute);
            std::uint32_t length = 0;
            const std::uint8_t *value = attribute.GetData(length);
            // A failed request may leave anything; a successful one may have a null value only
            // with length 0.
            FUZZ_CHECK(rv != SC_OK || value != nullptr || length == 0);
        }
        // The record came from this same list, so the list must recognise it. Other error codes
        // are accepted.
        FUZZ_CHECK(list.GetObjectType(record) != SC_E_PKCS15_INVALID_HANDLE);
        list.GetObjectSize(record);
        FUZZ_CHECK(list.IsPrivate(record) != SC_E_PKCS15_INVALID_HANDLE);
        FUZZ_CHECK(list.IsReadOnly(record) != SC_E_PKCS15_INVALID_HANDLE);
        // Tested only after the record is handled, since the last record may come with a null
        // position. Another call with null would repeat the first call's arguments and start over.
        if (position == nullptr)
            return;
    }
}

}  // namespace

// The input: for each file of kFiles in turn, a two-byte big-endian length
// and that many bytes; a file whose length is missing is not on the card.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 0x10000)
        return 0;
    orvalis::test::IsoCard card(SCSIM_PROTOCOL_T1);
    card.addTransparentFile(0x5015, {});
    std::size_t at = 0;
    for (std::uint16_t fid : kFiles) {
        // The subtraction cannot wrap: at grows by 2 and then by a length capped to what remains,
        // so it never passes size.
        if (size - at < 2)
            break;
        // A length beyond the input is cut to the rest. With 10 octets starting 01 00, 256 is
        // announced, 8 are taken, at becomes 10 and the later files stay off the card.
        const std::size_t length = std::min<std::size_t>(size - at - 2, (std::size_t{data[at]} << 8) | data[at + 1]);
        at += 2;
        card.addTransparentFile(fid, Bytes(data + at, data + at + length));
        at += length;
    }
    MemoryReader reader(card);
    if (reader.Init(0) != SC_OK || reader.Connect(SC_CONNECT_ALLOW_GENERIC | SC_CONNECT_GENERIC_CARD) != SC_OK)
        return 0;
    auto *scCard = dynamic_cast<SCCard *>(reader.GetCard());
    if (scCard == nullptr)
        return 0;
    ASNPkcs15DIRRecord dir;
    FUZZ_CHECK(dir.setPkcs15(kAppPath, 2, "Aplikacja"));
    SCPkcs15App app(scCard, &dir);
    const std::uint16_t odf = 0x5031;
    const std::uint16_t tokenInfo = 0x5032;
    app.Odf().SetAppPath(kAppPath, 2);
    app.Odf().SetPath(SCPath(&odf, 1), 0, 0);
    app.TokenInfo().SetAppPath(kAppPath, 2);
    app.TokenInfo().SetPath(SCPath(&tokenInfo, 1), 0, 0);
    // The result is ignored, so the directory files are tried even when this load fails.
    app.TokenInfo().Load(false);
    // Must come before the loop below, which walks the lists by tag.
    app.BuildDirectoryLists();
    // The nine context tags [0] to [8] that an ODF record can carry.
    for (std::uint8_t tag = 0xA0; tag <= 0xA8; ++tag) {
        TypedPointerList<SCPkcs15PathObjectInfo> &files = app.DirectoryFiles(tag);
        for (ListPosition position = files.GetHeadPosition(); position != nullptr;)
            askEverything(*files.GetNext(position));
    }
    return 0;
}
