#include "libsmartcard/tests/fakepcsc/fake_pcsc.h"

#include <reader.h>

#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

FakePcscState g_state;
constexpr SCARDCONTEXT kContext = 0x51;
constexpr SCARDHANDLE kCard = 0x52;

LONG contextCheck(SCARDCONTEXT context)
{
    return context == kContext && g_state.contextsValid ? SCARD_S_SUCCESS : SCARD_E_INVALID_HANDLE;
}

}  // namespace

FAKE_EXPORT FakePcscState *FakePcsc_State()
{
    return &g_state;
}

FAKE_EXPORT const SCARD_IO_REQUEST g_rgSCardT0Pci{SCARD_PROTOCOL_T0, sizeof(SCARD_IO_REQUEST)};
FAKE_EXPORT const SCARD_IO_REQUEST g_rgSCardT1Pci{SCARD_PROTOCOL_T1, sizeof(SCARD_IO_REQUEST)};
FAKE_EXPORT const SCARD_IO_REQUEST g_rgSCardRawPci{SCARD_PROTOCOL_RAW, sizeof(SCARD_IO_REQUEST)};

FAKE_EXPORT LONG SCardEstablishContext(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT context)
{
    *context = kContext;
    return SCARD_S_SUCCESS;
}

FAKE_EXPORT LONG SCardReleaseContext(SCARDCONTEXT context)
{
    ++g_state.released;
    return contextCheck(context);
}

FAKE_EXPORT LONG SCardListReadersA(SCARDCONTEXT context, LPCSTR, LPSTR readers, LPDWORD length)
{
    if (LONG rv = contextCheck(context); rv != SCARD_S_SUCCESS)
        return rv;
    const DWORD needed = static_cast<DWORD>(std::strlen(FAKE_PCSC_READER) + 2);
    const DWORD capacity = *length;
    *length = needed;
    if (readers == nullptr)
        return SCARD_S_SUCCESS;
    if (capacity < needed)
        return SCARD_E_INSUFFICIENT_BUFFER;
    std::memcpy(readers, FAKE_PCSC_READER, needed - 1);
    readers[needed - 1] = '\0';
    return SCARD_S_SUCCESS;
}

FAKE_EXPORT LONG SCardListReaderGroupsA(SCARDCONTEXT, LPSTR, LPDWORD)
{
    return SCARD_E_UNSUPPORTED_FEATURE;
}

FAKE_EXPORT LONG SCardConnectA(SCARDCONTEXT context, LPCSTR, DWORD share, DWORD protocols, LPSCARDHANDLE card,
                               LPDWORD active)
{
    g_state.connects.emplace_back(share, protocols);
    if (LONG rv = contextCheck(context); rv != SCARD_S_SUCCESS)
        return rv;
    if (!g_state.connectResults.empty()) {
        const LONG rv = g_state.connectResults.front();
        g_state.connectResults.erase(g_state.connectResults.begin());
        if (rv != SCARD_S_SUCCESS)
            return rv;
    }
    *card = kCard;
    *active = g_state.activeProtocol;
    return SCARD_S_SUCCESS;
}

// The first scripted answer, taken from the list; `otherwise` once it is empty.
LONG nextAnswer(std::vector<LONG> &answers, LONG otherwise)
{
    if (answers.empty())
        return otherwise;
    const LONG rv = answers.front();
    answers.erase(answers.begin());
    return rv;
}

FAKE_EXPORT LONG SCardReconnect(SCARDHANDLE, DWORD, DWORD, DWORD initialization, LPDWORD active)
{
    ++g_state.reconnects;
    g_state.reconnectInits.push_back(initialization);
    *active = g_state.activeProtocol;
    return nextAnswer(g_state.reconnectResults, g_state.reconnectResult);
}

FAKE_EXPORT LONG SCardDisconnect(SCARDHANDLE, DWORD disposition)
{
    g_state.dispositions.push_back(disposition);
    return SCARD_S_SUCCESS;
}

FAKE_EXPORT LONG SCardBeginTransaction(SCARDHANDLE)
{
    return nextAnswer(g_state.lockResults, SCARD_S_SUCCESS);
}

FAKE_EXPORT LONG SCardEndTransaction(SCARDHANDLE, DWORD)
{
    return SCARD_S_SUCCESS;
}

FAKE_EXPORT LONG SCardStatusA(SCARDHANDLE, LPSTR names, LPDWORD namesLength, LPDWORD state, LPDWORD protocol,
                              LPBYTE atr, LPDWORD atrLength)
{
    if (const LONG rv = nextAnswer(g_state.statusResults, SCARD_S_SUCCESS); rv != SCARD_S_SUCCESS)
        return rv;
    if (names != nullptr && *namesLength > std::strlen(FAKE_PCSC_READER) + 1) {
        std::memcpy(names, FAKE_PCSC_READER, std::strlen(FAKE_PCSC_READER) + 1);
        names[std::strlen(FAKE_PCSC_READER) + 1] = '\0';
        *namesLength = static_cast<DWORD>(std::strlen(FAKE_PCSC_READER) + 2);
    }
    *state = g_state.cardState;
    *protocol = g_state.activeProtocol;
    const unsigned char cardAtr[] = {0x3B, 0x02, 0x14, 0x50};
    std::memcpy(atr, cardAtr, sizeof cardAtr);
    *atrLength = sizeof cardAtr;
    return SCARD_S_SUCCESS;
}

FAKE_EXPORT LONG SCardGetStatusChangeA(SCARDCONTEXT context, DWORD, SCARD_READERSTATE *states, DWORD count)
{
    if (LONG rv = contextCheck(context); rv != SCARD_S_SUCCESS)
        return rv;
    if (count != 1)
        return SCARD_E_INVALID_PARAMETER;
    g_state.currentStates.push_back(states[0].dwCurrentState);
    if (g_state.statusChanges.empty()) {
        states[0].dwEventState = states[0].dwCurrentState;
        return SCARD_E_TIMEOUT;
    }
    const auto [rv, event] = g_state.statusChanges.front();
    g_state.statusChanges.erase(g_state.statusChanges.begin());
    states[0].dwEventState = event;
    return rv;
}

FAKE_EXPORT LONG SCardControl(SCARDHANDLE, DWORD, LPCVOID, DWORD, LPVOID, DWORD, LPDWORD)
{
    return SCARD_E_UNSUPPORTED_FEATURE;
}

FAKE_EXPORT LONG SCardTransmit(SCARDHANDLE, const SCARD_IO_REQUEST *, LPCBYTE, DWORD, SCARD_IO_REQUEST *,
                               LPBYTE response, LPDWORD responseLength)
{
    response[0] = 0x90;
    response[1] = 0x00;
    *responseLength = 2;
    return SCARD_S_SUCCESS;
}

FAKE_EXPORT LONG SCardCancel(SCARDCONTEXT)
{
    return SCARD_S_SUCCESS;
}

FAKE_EXPORT LONG SCardGetAttrib(SCARDHANDLE, DWORD id, LPBYTE value, LPDWORD length)
{
    if (id != SCARD_ATTR_VENDOR_NAME || *length < g_state.vendor.size())
        return SCARD_E_UNSUPPORTED_FEATURE;
    std::memcpy(value, g_state.vendor.data(), g_state.vendor.size());
    *length = static_cast<DWORD>(g_state.vendor.size());
    return SCARD_S_SUCCESS;
}

FAKE_EXPORT LONG SCardSetAttrib(SCARDHANDLE, DWORD, LPCBYTE, DWORD)
{
    return SCARD_E_UNSUPPORTED_FEATURE;
}
