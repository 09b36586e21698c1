/*
 * Holds the process's reader settings and passes reader work on to an installed backend. The
 * setters only store text, flag words and configuration entries. Without a backend the refresh
 * calls leave the reader records as they are. m_subsystemsUp links the two lifetime calls:
 * ReleaseReaderSubsystems reaches the backend only after InitReaderSubsystems has succeeded.
 */
#include "app/tokendesk.h"

#include <cstring>
#include <new>

STokenDesk &STokenDesk::Instance()
{
    static STokenDesk desk;
    return desk;
}

void STokenDesk::SetBackend(STokenDeskBackend *backend)
{
    m_backend = backend;
    // Lowered so that the next InitReaderSubsystems call starts the new backend.
    m_subsystemsUp = false;
}

bool STokenDesk::store(std::string &field, const char *text)
{
    try {
        field = text ? text : "";
    } catch (const std::bad_alloc &) {
        return false;
    }
    // Only the init profile tells an empty text from none: "" raises the flag, null lowers it.
    if (&field == &m_initProfile) m_hasInitProfile = text != nullptr;
    return true;
}

CK_ULONG STokenDesk::SetPkcs15Flags(CK_ULONG flags)
{
    const CK_ULONG previous = m_pkcs15Flags;
    m_pkcs15Flags = flags;
    return previous;
}

CK_ULONG STokenDesk::SetReaderFlags(CK_ULONG value, CK_ULONG mask)
{
    if (mask == 0) mask = ~CK_ULONG(0);
    // Flags 0xF0 with value 0x0F and mask 0x3C become 0xC0 | 0x0C = 0xCC.
    m_readerFlags = (m_readerFlags & ~mask) | (value & mask);
    return m_readerFlags;
}

SCReaderConfig *STokenDesk::FindReaderConfig(const char *name) const
{
    if (!name) return nullptr;
    for (const auto &entry : m_readerConfigs)
        if (entry->name == name) return entry.get();
    return nullptr;
}

SCReaderConfig *STokenDesk::AddReaderConfig(const char *name, bool ignoreCase)
{
    if (!name) return nullptr;
    try {
        auto entry = std::make_unique<SCReaderConfig>();
        entry->name = name;
        if (ignoreCase) entry->flags |= SC_READER_CFG_IGNORE_CASE;
        // The vector holds pointers, so entries handed out earlier stay valid when it grows, until
        // ClearReaderConfigs.
        m_readerConfigs.push_back(std::move(entry));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return m_readerConfigs.back().get();
}

SCReaderConfig *STokenDesk::ReaderConfigAt(std::size_t index) const
{
    return index < m_readerConfigs.size() ? m_readerConfigs[index].get() : nullptr;
}

ScStatus STokenDesk::InitReaderSubsystems()
{
    if (m_subsystemsUp) return SC_OK;
    const ScStatus status = m_backend ? m_backend->InitReaderSubsystems() : SC_OK;
    // A failure leaves the flag down, so a later call tries again.
    m_subsystemsUp = status == SC_OK;
    return status;
}

void STokenDesk::ReleaseReaderSubsystems()
{
    m_readers.Clear();
    if (m_backend && m_subsystemsUp) m_backend->ReleaseReaderSubsystems();
    m_subsystemsUp = false;
}

ScStatus STokenDesk::RefreshReaderList()
{
    return m_backend ? m_backend->RefreshReaderList(m_readers) : SC_OK;
}

ScStatus STokenDesk::RefreshReaderInfo(SCReaderInfo *reader, int applicationIndex, bool reread)
{
    if (!reader) return SC_E_READER_NOT_FOUND;
    return m_backend ? m_backend->RefreshReaderInfo(*reader, applicationIndex, reread) : SC_OK;
}
