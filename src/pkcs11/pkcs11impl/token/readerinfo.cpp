#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

#include <cstring>
#include <new>
#include <string>

#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_reader.h"
#include "src/pkcs11/pkcs11impl/token/ownedstring.h"

namespace {

// The one marker of production data that cannot be read.
const std::vector<std::uint8_t> kUnavailableProduction;

std::vector<std::uint8_t> *unavailableMarker()
{
    return const_cast<std::vector<std::uint8_t> *>(&kUnavailableProduction);
}

}  // namespace

SCCardAppInfo::~SCCardAppInfo()
{
    SetString(&text, nullptr);
}

SCReaderInfo::SCReaderInfo(const char *name)
{
    SetString(&m_name, name);
}

SCReaderInfo::~SCReaderInfo()
{
    delete m_reader;
    ReleaseCardObject();
    SetString(&m_text, nullptr);
    SetString(&m_name, nullptr);
    ReleaseCardInfoHeader();
    releaseProductionData();
    m_apps.Clear();
}

void SCReaderInfo::SetReader(SCReader *reader)
{
    if (reader == m_reader) return;
    ReleaseCardObject();
    releaseProductionData();
    ReleaseCardInfoHeader();
    m_apps.Clear();
    delete m_reader;
    m_reader = reader;
}

bool SCReaderInfo::TestFlags(std::uint32_t mask) const
{
    return (m_flags & (mask ? mask : ~0u)) != 0;
}

void SCReaderInfo::SetFlags(std::uint32_t value, std::uint32_t mask)
{
    if (!mask) mask = ~0u;
    m_flags = (m_flags & ~mask) | (value & mask);
}

void SCReaderInfo::SetFlag(bool on, std::uint32_t mask)
{
    if (on)
        m_flags |= mask;
    else
        m_flags &= ~mask;
}

void SCReaderInfo::SetCardObject(SCPkcs15Card *card, CardObjectDestroyer destroy)
{
    if (card == m_card) {
        m_destroyCard = destroy;
        return;
    }
    ReleaseCardObject();
    m_card = card;
    m_destroyCard = destroy;
}

void SCReaderInfo::ReleaseCardObject()
{
    if (m_card && m_destroyCard) m_destroyCard(m_card);
    m_card = nullptr;
    m_destroyCard = nullptr;
}

void SCReaderInfo::MarkNoCardInfoHeader()
{
    ReleaseCardInfoHeader();
    m_noHeader = true;
}

void SCReaderInfo::SetCardInfoHeader(SCFileHeader *header)
{
    if (header == m_header && !m_noHeader) return;
    ReleaseCardInfoHeader();
    m_header = header;
}

void SCReaderInfo::ReleaseCardInfoHeader()
{
    if (m_header) m_header->Release();
    m_header = nullptr;
    m_noHeader = false;
}

const std::vector<std::uint8_t> *SCReaderInfo::UnavailableProductionData()
{
    return &kUnavailableProduction;
}

const std::vector<std::uint8_t> *SCReaderInfo::ProductionData() const
{
    return m_production;
}

void SCReaderInfo::releaseProductionData()
{
    if (m_production != unavailableMarker()) delete m_production;
    m_production = nullptr;
}

bool SCReaderInfo::SetProductionData(const std::vector<std::uint8_t> *source)
{
    if (source == &kUnavailableProduction) {
        releaseProductionData();
        m_production = unavailableMarker();
        return true;
    }
    if (!source) {
        releaseProductionData();
        return true;
    }
    return SetProductionDataBytes(source->data(), static_cast<std::uint32_t>(source->size()));
}

bool SCReaderInfo::SetProductionDataBytes(const std::uint8_t *bytes, std::uint32_t length)
{
    if (!bytes) length = 0;
    try {
        if (m_production && m_production != unavailableMarker()) {
            if (bytes >= m_production->data() && bytes < m_production->data() + m_production->size()) {
                // A part of the buffer itself.
                std::vector<std::uint8_t> copy(bytes, bytes + length);
                m_production->swap(copy);
            } else {
                m_production->assign(bytes, bytes + length);
            }
            return true;
        }
        auto *buffer = new std::vector<std::uint8_t>(bytes, bytes + length);
        m_production = buffer;
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void SCReaderInfo::ResetCardState(bool full)
{
    m_apps.Clear();
    ReleaseCardObject();
    SetString(&m_text, nullptr);
    m_status = 0;
    if (full) {
        releaseProductionData();
        ReleaseCardInfoHeader();
    }
}

SCCardAppInfo *SCReaderInfo::AddApplication(SCPkcs15App *application)
{
    auto *entry = new (std::nothrow) SCCardAppInfo(this, application);
    if (!entry) return nullptr;
    try {
        m_apps.AddTail(entry);
    } catch (const std::bad_alloc &) {
        delete entry;
        return nullptr;
    }
    return entry;
}

SCCardAppInfo *SCReaderInfo::Application(int index) const
{
    if (index < 0) return nullptr;
    ListPosition pos = m_apps.FindIndex(index);
    return pos ? m_apps.GetAt(pos) : nullptr;
}

SCPkcs15App *SCReaderInfo::ApplicationObject(int index) const
{
    const SCCardAppInfo *entry = Application(index);
    return entry ? entry->application : nullptr;
}

int SCReaderInfo::IndexOfApplication(const SCPkcs15App *application) const
{
    if (!application) return -1;
    int index = 0;
    for (ListPosition pos = m_apps.GetHeadPosition(); pos; ++index)
        if (m_apps.GetNext(pos)->application == application) return index;
    return -1;
}

ScStatus SCReaderInfo::Status(int index) const
{
    if (index < 0) return m_status;
    const SCCardAppInfo *entry = Application(index);
    return entry ? entry->status : SC_E_BAD_USAGE;
}

const char *SCReaderInfo::Text(int index) const
{
    if (index < 0) return m_text;
    const SCCardAppInfo *entry = Application(index);
    return entry ? entry->text : nullptr;
}

bool SCReaderInfo::SetStatus(ScStatus code, int index)
{
    if (index >= 0) {
        SCCardAppInfo *entry = Application(index);
        if (!entry) return false;
        entry->status = code;
        return true;
    }
    for (ListPosition pos = m_apps.GetHeadPosition(); pos;) m_apps.GetNext(pos)->status = code;
    m_status = code;
    return true;
}

bool SCReaderInfo::SetText(const char *text, int index, bool append)
{
    auto store = [&](char **field) { return append ? AppendString(field, text) : SetString(field, text); };
    if (index >= 0) {
        SCCardAppInfo *entry = Application(index);
        return entry && store(&entry->text);
    }
    bool changed = false;
    for (ListPosition pos = m_apps.GetHeadPosition(); pos;)
        if (store(&m_apps.GetNext(pos)->text)) changed = true;
    store(&m_text);
    return changed;
}

bool SCReaderInfo::LogTokenMessage(const char *message, const char *detail, int tokenIndex, const char *label)
{
    if (!message) return false;
    std::string line = message;
    if (detail) line.append(": ").append(detail);
    if (tokenIndex >= 0) {
        const std::string number = std::to_string(tokenIndex + 1);
        if (label)
            line.append(", on token ").append(label).append(" (number ").append(number).append(")");
        else
            line.append(", on token number ").append(number);
    }
    line += '\n';
    SetText(line.c_str(), -1, true);
    return true;
}

SCReaderInfo *AddReaderInfo(SCReaderInfoList &list, const char *name)
{
    if (!name) return nullptr;
    auto *record = new (std::nothrow) SCReaderInfo(name);
    if (!record) return nullptr;
    if (!record->Name()) {
        delete record;
        return nullptr;
    }
    try {
        list.AddTail(record);
    } catch (const std::bad_alloc &) {
        delete record;
        return nullptr;
    }
    return record;
}

SCReaderInfo *ReaderInfoAt(const SCReaderInfoList &list, int index)
{
    if (index < 0) return nullptr;
    ListPosition pos = list.FindIndex(index);
    return pos ? list.GetAt(pos) : nullptr;
}

SCReaderInfo *FindReaderInfoByName(const SCReaderInfoList &list, const char *name)
{
    if (!name) return nullptr;
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        SCReaderInfo *record = list.GetNext(pos);
        if (record->Name() && std::strcmp(record->Name(), name) == 0) return record;
    }
    return nullptr;
}

SCReaderInfo *FindReaderInfoByCard(const SCReaderInfoList &list, const SCReaderCard *card)
{
    if (!card) return nullptr;
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        SCReaderInfo *record = list.GetNext(pos);
        if (record->Reader() && record->Reader()->GetCard() == card) return record;
    }
    return nullptr;
}

SCReaderInfo *FindReaderInfoByApplication(const SCReaderInfoList &list, const SCPkcs15App *application,
                                          int *index)
{
    if (index) *index = -1;
    if (!application) return nullptr;
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        SCReaderInfo *record = list.GetNext(pos);
        const int at = record->IndexOfApplication(application);
        if (at >= 0) {
            if (index) *index = at;
            return record;
        }
    }
    return nullptr;
}
