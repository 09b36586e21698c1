// SCCard: reader binding, connection hooks, the master-file header cache,
// the transaction guard and the card's trace.
#include "libsmartcard/sc_card.h"

#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_smctx.h"

#include "libutils/src/vidid.h"

#include <atomic>
#include <cstdarg>

namespace {

std::atomic<std::uint16_t> g_cardOptions{0};

constexpr const char *kCardNotBound = "Karta powinna być podłączona z czytnikiem!!!";

// The ATR of the reader's card for a connection trace line.
struct TraceAtr {
    // `length` enters GetAtr as the capacity of 64 and comes back as the ATR's length. Without a
    // connected reader or on an error it becomes 0, so the trace line gets no ATR bytes.
    explicit TraceAtr(SCReader *reader)
    {
        if (reader == nullptr || !reader->IsConnected() || reader->GetAtr(bytes, &length) != SC_OK)
            length = 0;
    }
    std::uint8_t bytes[64] = {};
    std::uint32_t length = sizeof bytes;
};

}  // namespace

void setCardOptions(std::uint16_t options)
{
    g_cardOptions.store(options);
}

std::uint16_t getCardOptions()
{
    return g_cardOptions.load();
}

SCCard::SCCard() : m_traceFlags(defaultCardTraceFlags()), m_cardOptions(getCardOptions()) {}

// The reader is told to forget its card only while it still points to this one; a card attached to
// it later must stay bound.
SCCard::~SCCard()
{
    m_lastSw = 0;
    if (m_pConnectedReader != nullptr && m_pConnectedReader->GetCard() == this)
        m_pConnectedReader->ClearCard();
    m_pConnectedReader = nullptr;
    ReleaseHeader(m_mfHeader);
    m_mfHeader = nullptr;
    scCloseSecureChannel(m_smCtx);
}

// Binds both sides: the card keeps the reader and the reader gets the card. The last status word
// is reset because it belongs to an earlier exchange.
ScStatus SCCard::AttachReader(SCReader *reader, bool owned)
{
    VIDID_ASSERT(reader);
    m_pConnectedReader = reader;
    reader->AttachCard(this, owned);
    m_lastSw = 0;
    return SC_OK;
}

ScStatus SCCard::DetachReader()
{
    m_lastSw = 0;
    if (m_pConnectedReader != nullptr && m_pConnectedReader->GetCard() == this)
        m_pConnectedReader->ClearCard();
    m_pConnectedReader = nullptr;
    return SC_OK;
}

ScStatus SCCard::OnConnect(std::uint32_t flags)
{
    if (m_traceFlags & SC_TRACE_CONNECTION) {
        const TraceAtr atr(m_pConnectedReader);
        const std::uint32_t protocol = m_pConnectedReader != nullptr ? m_pConnectedReader->GetConnectFlags() : 0;
        scTraceConnected(ReaderName(), static_cast<std::uint16_t>(m_traceFlags), flags, protocol, atr.bytes,
                         atr.length);
    }
    return SC_OK;
}

void SCCard::OnDisconnect(std::uint32_t flags)
{
    scTraceDisconnected(ReaderName(), static_cast<std::uint16_t>(m_traceFlags), flags);
}

// Traced with any trace flag set, whereas OnConnect needs SC_TRACE_CONNECTION.
ScStatus SCCard::OnReconnect(std::uint32_t flags)
{
    if (m_traceFlags != 0) {
        const TraceAtr atr(m_pConnectedReader);
        const std::uint32_t protocol = m_pConnectedReader != nullptr ? m_pConnectedReader->GetConnectFlags() : 0;
        scTraceReconnected(ReaderName(), static_cast<std::uint16_t>(m_traceFlags), flags, protocol, atr.bytes,
                           atr.length);
    }
    return SC_OK;
}

ScStatus SCCard::OnTransactionStart(int depth)
{
    scTraceTransaction(ReaderName(), static_cast<std::uint16_t>(m_traceFlags), depth, true);
    return SC_OK;
}

void SCCard::OnTransactionEnd(int depth)
{
    scTraceTransaction(ReaderName(), static_cast<std::uint16_t>(m_traceFlags), depth, false);
    // Once a transaction ends, others may use the card, so what was selected or verified can no
    // longer be relied on. The flag is set at every depth and stays until SetStateUnknown clears
    // it.
    m_stateUnknown = 1;
}

SCFileHeader *SCCard::CreateFileHeader(bool fcp)
{
    return SCFileHeader::Create(fcp);
}

const char *SCCard::GetCardName()
{
    return "Generic Card";
}

ScStatus SCCard::ResetCard()
{
    if (m_pConnectedReader == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    return m_pConnectedReader->Reconnect(SC_CONNECT_RESET_CARD);
}

ScStatus SCCard::GetCardState()
{
    if (m_pConnectedReader == nullptr)
        return SC_E_CARD_NOT_CONNECTED;
    return m_pConnectedReader->CardState();
}

// Callers get null both for a header not yet read and for one marked unavailable.
SCFileHeader *SCCard::GetCachedMfHeader() const
{
    return m_mfHeader == SC_FILEHDR_UNAVAILABLE ? nullptr : m_mfHeader;
}

void SCCard::SetCachedMfHeader(SCFileHeader *header)
{
    // Passing the cached pointer itself must return here, since the release below would free the
    // header before it is cloned.
    if (header == m_mfHeader)
        return;
    ReleaseHeader(m_mfHeader);
    m_mfHeader = nullptr;
    // Null and the marker are stored as they are. A real header is cloned, so the caller keeps
    // ownership of its own.
    if (header == nullptr || header == SC_FILEHDR_UNAVAILABLE)
        m_mfHeader = header;
    else
        m_mfHeader = header->Clone();
}

// Reads the master file's header anew and takes ownership of the result without cloning it. The
// status is that of the selection, even when the old header stays in the cache.
ScStatus SCCard::RefreshMfHeader()
{
    SCFileHeader *previous = m_mfHeader;
    // Emptied first, so that a SetCachedMfHeader during the selection cannot release the old
    // header, which is still needed if no new one arrives.
    m_mfHeader = nullptr;
    SCFileHeader *fresh = nullptr;
    const ScStatus rv = SelectMasterFile(&fresh);
    // The selection may have cached a copy; the returned header is kept instead.
    ReleaseHeader(m_mfHeader);
    if (fresh != nullptr) {
        ReleaseHeader(previous);
        m_mfHeader = fresh;
    } else {
        // Without a new header the old one stays; if there was none, the marker records that an
        // attempt was made.
        m_mfHeader = previous != nullptr ? previous : SC_FILEHDR_UNAVAILABLE;
    }
    return rv;
}

bool SCCard::IsSecureMessagingActive() const
{
    return scIsSecureMessagingActive(m_smCtx.get());
}

const char *SCCard::ReaderName() const
{
    return m_pConnectedReader != nullptr ? m_pConnectedReader->GetName() : nullptr;
}

// The decision on how many data bytes to show is made here and handed on as a number, so an
// override of WriteCommandTrace only receives the outcome. Overriding IsSensitiveCommand changes
// which commands are masked.
void SCCard::TraceCommand(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2,
                          const std::uint8_t *data, int lc, int expectedLength, const char *prefix)
{
    const std::uint8_t header[4] = {cla, ins, p1, p2};
    const SCTraceData secrecy = TracesSecrets() ? SCTraceData::Secret : SCTraceData::Plain;
    WriteCommandTrace(ReaderName(), cla, ins, p1, p2, data, lc, expectedLength, prefix,
                      scCommandBytesToShow(IsSensitiveCommand(header, sizeof header), secrecy));
}

void SCCard::WriteCommandTrace(const char *readerName, std::uint8_t cla, std::uint8_t ins, std::uint8_t p1,
                               std::uint8_t p2, const std::uint8_t *data, int lc, int expectedLength,
                               const char *prefix, int bytesToShow)
{
    scWriteCommandTrace(readerName, cla, ins, p1, p2, data, lc, expectedLength, prefix, bytesToShow);
}

// Only an active SCCardSecretTrace marks response data as secret; the command's header plays no
// part here.
void SCCard::TraceResponse(std::uint16_t sw, const std::uint8_t *data, int length, const char *prefix)
{
    scTraceResponse(ReaderName(), sw, data, length, prefix,
                    TracesSecrets() ? SCTraceData::Secret : SCTraceData::Plain);
}

void SCCard::TraceMessage(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    scTraceMessageV(ReaderName(), format, args);
    va_end(args);
}

void SCCard::TraceBytes(const std::uint8_t *bytes, std::size_t count, const char *label, bool dump)
{
    scTraceBytes(ReaderName(), bytes, count, label, dump);
}

void SCCard::TraceError(ScStatus code, const char *prefix)
{
    scTraceError(ReaderName(), code, prefix);
}

// On success the caller owns the new header; on a decoding error it is released and `*header` is
// null. Without a place for the header nothing is decoded and the call succeeds.
ScStatus SCCard::DecodeFileHeader(SCFileHeader **header, const std::uint8_t *bytes, std::uint32_t length)
{
    if (header == nullptr)
        return SC_OK;
    *header = CreateFileHeader(false);
    if (*header == nullptr)
        return SC_E_NO_MEMORY;
    const ScStatus rv = (*header)->Decode(bytes, length);
    // Only negative results are errors; a positive one from Decode is returned as SC_OK.
    if (rv < 0) {
        ReleaseHeader(*header);
        *header = nullptr;
        return rv;
    }
    return SC_OK;
}

bool SCCard::IsSensitiveCommand(const std::uint8_t *header, std::size_t length)
{
    return scIsSensitiveCommand(header, length);
}

// A card without a reader throws here, while the constructor taking a reader accepts null. Neither
// passes on the status of Begin(), so Began() has to be asked whether the transaction is held.
SCCardTransaction::SCCardTransaction(SCCard &card, bool beginNow) : m_reader(card.GetConnectedReader())
{
    if (m_reader == nullptr)
        throw VididException(kCardNotBound);
    if (beginNow)
        Begin();
}

SCCardTransaction::SCCardTransaction(SCReader *reader, bool beginNow) : m_reader(reader)
{
    if (beginNow)
        Begin();
}

SCCardTransaction::~SCCardTransaction()
{
    End();
}

ScStatus SCCardTransaction::Begin()
{
    // A second Begin() does not nest, so one End() is enough. With a null reader the result is
    // SC_OK but Began() stays false.
    if (m_began || m_reader == nullptr)
        return SC_OK;
    const ScStatus rv = m_reader->BeginTransaction();
    if (rv == SC_OK)
        m_began = true;
    return rv;
}

ScStatus SCCardTransaction::End()
{
    if (!m_began)
        return SC_OK;
    const ScStatus rv = m_reader->EndTransaction(false);
    // If ending fails the flag stays set, so a later End() or the destructor tries again.
    if (rv == SC_OK)
        m_began = false;
    return rv;
}
