// EF(DIR): decoding of application templates, bare AID and path elements
// and filler bytes; writing back records, kept elements and the SigG record.
#include "libpkcs15/scpkcs15carddir.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "libpkcs15/asnpkcs15dirrecord_zerazidire.h"
#include "libsmartcard/sc_status.h"
#include "libutils/src/memfile.h"

namespace {

// Turns the bytes of EF(DIR) into two lists and one SigG record, and writes those three stores out
// again. Decode walks the file and gives each element to DecodeElement, which sends 0x61 templates
// on to TakeTemplate and keeps what nobody recognizes in m_otherEntries. Encode writes the DIR
// records first, then the kept elements, then the SigG record, so a rewritten file can be in
// another order than the one read. MakeApplicationAid searches the same record list for an AID not
// yet taken.
constexpr std::uint16_t kDirFileId = 0x2F00;

// The whole value must match: the length is compared first, so memcmp never reads past a shorter
// AID, and a longer AID that merely begins with these bytes is refused.
bool isPkcs15Aid(const std::uint8_t *data, std::int32_t length)
{
    return length == static_cast<std::int32_t>(sizeof(PKCS15_AID)) &&
           std::memcmp(data, PKCS15_AID, sizeof(PKCS15_AID)) == 0;
}

}  // namespace

SCPkcs15CardDir::SCPkcs15CardDir(SCCard *card) : SCPkcs15PathObjectInfo(card)
{
    m_path.Set(&kDirFileId, 1);
}

SCPkcs15CardDir::~SCPkcs15CardDir()
{
    m_otherEntries.Clear();
}

void SCPkcs15CardDir::ClearContents()
{
    m_records.Clear();
    m_otherEntries.Clear();
    m_sigGRecord.clear();
    m_sigGRecord.wasLabel = false;
    m_sigGRecord.wasDdo = false;
    m_sigGPresent = false;
}

bool SCPkcs15CardDir::IsEmpty() const
{
    return m_records.IsEmpty() && m_otherEntries.IsEmpty();
}

ASNPkcs15DIRRecord *SCPkcs15CardDir::NewDirRecord()
{
    std::unique_ptr<ASNPkcs15DIRRecord> record(new (std::nothrow) ASNPkcs15DIRRecord(0x61));
    if (record == nullptr)
        return nullptr;
    try {
        // The list owns the record once AddTail returns. Until then the unique_ptr does, so a
        // throwing AddTail destroys the record and the caller gets null.
        m_records.AddTail(record.get());
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return record.release();
}

void SCPkcs15CardDir::RemoveDirRecord(ASNPkcs15DIRRecord *record)
{
    const ListPosition position = m_records.Find(record);
    if (position != nullptr)
        m_records.DeleteAt(position);
}

// Returns 1 when the template was stored, 0 when no layout fits and the caller has to keep the raw
// element, and a negative status without memory. The layouts are tried in a fixed order: the usual
// DIR record, the SigG record, then ASNPkcs15DIRRecord_Zerazidire.
ScStatus SCPkcs15CardDir::TakeTemplate(ASNany &element)
{
    {
        std::unique_ptr<ASNPkcs15DIRRecord> record(new (std::nothrow) ASNPkcs15DIRRecord(0x61));
        if (record == nullptr)
            return SC_E_NO_MEMORY;
        const int r = record->readFromAny(element);
        // These two codes end the attempt. Any other result except 1 means just that this layout
        // does not fit, and the next one is tried.
        if (r == EASN_FILE || r == EASN_MEM)
            return SC_E_NO_MEMORY;
        if (r == 1) {
            m_records.AddTail(record.release());
            return 1;
        }
    }
    // Tried on a scratch record first: a template that is not the SigG one
    // must not spoil the SigG record already read.
    std::unique_ptr<ASNSigGDirRecord> trial(new (std::nothrow) ASNSigGDirRecord(0x61));
    if (trial == nullptr)
        return SC_E_NO_MEMORY;
    const int sigG = trial->readFromAny(element);
    if (sigG == 1) {
        // The trial has already read the same element, so a failure here is reported as lack of
        // memory and not as a foreign template.
        if (m_sigGRecord.readFromAny(element) != 1)
            return SC_E_NO_MEMORY;
        m_sigGPresent = true;
        return 1;
    }
    if (sigG == EASN_FILE || sigG == EASN_MEM)
        return SC_E_NO_MEMORY;
    // Results 0 and -4 lead on to the third layout. Any other one returns 0, and the element is
    // kept as read.
    if (sigG != 0 && sigG != -4)
        return 0;
    std::unique_ptr<ASNPkcs15DIRRecord_Zerazidire> swapped(new (std::nothrow) ASNPkcs15DIRRecord_Zerazidire(0x61));
    if (swapped == nullptr)
        return SC_E_NO_MEMORY;
    if (swapped->readFromAny(element) != 1)
        return 0;
    // m_records holds ASNPkcs15DIRRecord, so the values are assigned to a new record of that type;
    // `swapped` itself goes away on return.
    std::unique_ptr<ASNPkcs15DIRRecord> record(new (std::nothrow) ASNPkcs15DIRRecord(0x61));
    if (record == nullptr)
        return SC_E_NO_MEMORY;
    *record = *swapped;
    m_records.AddTail(record.release());
    return 1;
}

// `bareAid` carries state from one call to the next: it points at a PKCS#15 AID still waiting for
// its path. It does not own the element, m_otherEntries does.
ScStatus SCPkcs15CardDir::DecodeElement(GenericFile &in, std::int32_t budget, ASNany *&bareAid,
                                        std::int32_t &consumed)
{
    std::unique_ptr<ASNany> element(new (std::nothrow) ASNany(TAG_ANY));
    if (element == nullptr)
        return SC_E_NO_MEMORY;
    const int read = element->read(in, budget);
    // Unreadable data leaves by exception, which Decode turns into SC_E_INVALID_DATA_FORMAT; other
    // negative results count as lack of memory.
    if (read == 0 || read == EASN_INDEFINITE)
        throw invalid_format_exception();
    if (read < 0)
        return SC_E_NO_MEMORY;
    consumed = read;
    switch (element->tag) {
    case 0x4F:
        if (isPkcs15Aid(element->contentData(), element->contentLen))
            bareAid = element.get();
        m_otherEntries.AddTail(element.release());
        return SC_OK;
    case 0x51:
        // A path pairs with the last PKCS#15 AID still waiting, even with other elements in
        // between. For 4F, 51, 51 the first path makes a record, and the second is kept raw
        // because `bareAid` is null again.
        if (bareAid != nullptr) {
            // The bare AID and path name one application: the record takes
            // their place, so that a rewrite names it once.
            std::unique_ptr<ASNPkcs15DIRRecord> record(new (std::nothrow) ASNPkcs15DIRRecord(0x61));
            if (record == nullptr || record->aid.setValue(PKCS15_AID, sizeof(PKCS15_AID)) != 1 ||
                record->path.setValue(element->contentData(), element->contentLen) != 1)
                return SC_E_NO_MEMORY;
            record->wasLabel = false;
            record->wasDdo = false;
            record->wasPath = true;
            m_records.AddTail(record.release());
            const ListPosition at = m_otherEntries.Find(bareAid);
            if (at != nullptr)
                m_otherEntries.DeleteAt(at);
            // DeleteAt has just removed the element this pointed to, so it must not survive into
            // the next call.
            bareAid = nullptr;
            return SC_OK;
        }
        m_otherEntries.AddTail(element.release());
        return SC_OK;
    case 0x61: {
        const ScStatus taken = TakeTemplate(*element);
        if (taken < 0)
            return taken;
        if (taken == 0)
            m_otherEntries.AddTail(element.release());
        return SC_OK;
    }
    default:
        m_otherEntries.AddTail(element.release());
        return SC_OK;
    }
}

// Returns `length` on success, 0 when the file is empty or starts with a filler byte, and a
// negative status otherwise.
ScStatus SCPkcs15CardDir::Decode(GenericFile &in, std::int32_t length)
{
    m_records.Clear();
    m_otherEntries.Clear();
    if (length < 0)
        return SC_E_INVALID_DATA_FORMAT;
    ScStatus result = SC_OK;
    std::int32_t done = 0;
    ASNany *bareAid = nullptr;
    try {
        while (done < length) {
            const std::int32_t start = in.Tell();
            std::uint8_t first = 0;
            std::int32_t got = 0;
            if (in.Read(1, &first, &got) != 0 || got != 1) {
                result = SC_E_NO_MEMORY;
                break;
            }
            // Filler is skipped byte by byte, between elements as well as at the end: a 30-byte
            // template and ten 0xFF bytes bring `done` from 30 to 40.
            if (first == 0x00 || first == 0xFF) {
                if (done == 0)
                    return 0;
                ++done;
                continue;
            }
            // The byte looked at is the element's tag, so the position goes back for DecodeElement
            // to read it again.
            if (in.Seek(start) != 0) {
                result = SC_E_NO_MEMORY;
                break;
            }
            std::int32_t consumed = 0;
            result = DecodeElement(in, length - done, bareAid, consumed);
            if (result < 0)
                break;
            done += consumed;
        }
        // Elements and filler must add up to `length` exactly; an element running past the end is
        // a format error.
        if (result >= 0)
            result = done == length ? length : SC_E_INVALID_DATA_FORMAT;
    } catch (const invalid_format_exception &) {
        result = SC_E_INVALID_DATA_FORMAT;
    } catch (const std::bad_alloc &) {
        result = SC_E_NO_MEMORY;
    }
    // All or nothing: the elements read before the failure are dropped too.
    if (result < 0) {
        m_records.Clear();
        m_otherEntries.Clear();
    }
    return result;
}

ScStatus SCPkcs15CardDir::Encode(GenericFile &out)
{
    std::int32_t total = 0;
    // The loop has no step of its own because GetNext moves `position` on.
    for (ListPosition position = m_records.GetHeadPosition(); position != nullptr;) {
        const int n = m_records.GetNext(position)->write(out);
        if (n <= 0)
            return SC_E_NO_MEMORY;
        total += n;
    }
    for (ListPosition position = m_otherEntries.GetHeadPosition(); position != nullptr;) {
        const int n = m_otherEntries.GetNext(position)->write(out);
        if (n <= 0)
            return SC_E_NO_MEMORY;
        total += n;
    }
    if (m_sigGPresent) {
        const int n = m_sigGRecord.write(out);
        if (n < 0)
            return n;
        total += n;
    }
    return total;
}

int SCPkcs15CardDir::MakeApplicationAid(std::uint8_t out[SC_PKCS15_MAX_AID])
{
    bool standardUsed = false;
    for (ListPosition position = m_records.GetHeadPosition(); position != nullptr;) {
        ASNPkcs15DIRRecord *record = m_records.GetNextRecord(position);
        if (isPkcs15Aid(record->aid.valueData(), static_cast<std::int32_t>(record->aid.length)))
            standardUsed = true;
    }
    if (!standardUsed)
        return 0;
    // The candidates all differ, so n records cannot occupy n + 1 of them: with two records the
    // search ends at "KALVEX3" at the latest.
    const int limit = m_records.GetCount() + 1;
    for (int number = 1; number <= limit; ++number) {
        char text[SC_PKCS15_MAX_AID + 1];
        const int textLength = number == 1 ? std::snprintf(text, sizeof(text), "KALVEX")
                                           : std::snprintf(text, sizeof(text), "KALVEX%d", number);
        // The RID has 5 bytes, so "KALVEX" gives length 11. Five digits still fit the limit of 16,
        // six would not.
        const int length = static_cast<int>(sizeof(PKCS15_ISO_RID)) + textLength;
        if (textLength < 0 || length > SC_PKCS15_MAX_AID)
            return 0;
        std::memcpy(out, PKCS15_ISO_RID, sizeof(PKCS15_ISO_RID));
        std::memcpy(out + sizeof(PKCS15_ISO_RID), text, static_cast<std::size_t>(textLength));
        bool used = false;
        for (ListPosition position = m_records.GetHeadPosition(); position != nullptr && !used;) {
            ASNPkcs15DIRRecord *record = m_records.GetNextRecord(position);
            // Equal lengths are required before the bytes are compared, so "KALVEX" does not clash
            // with "KALVEX2".
            used = static_cast<int>(record->aid.length) == length &&
                   std::memcmp(record->aid.valueData(), out, static_cast<std::size_t>(length)) == 0;
        }
        if (!used)
            return length;
    }
    return 0;
}
