#pragma once

// A scripted PC/SC library for the PC/SC reader's tests: it exports the
// text functions under their A names only and has neither
// pcsc_stringify_error nor SCardIsValidContext. One reader, "Fake Reader".

#include <winscard.h>

#include <string>
#include <utility>
#include <vector>

struct FakePcscState {
    // Answers of the next SCardConnect calls (success once they run out).
    std::vector<LONG> connectResults;
    // Share mode and protocols of every SCardConnect.
    std::vector<std::pair<DWORD, DWORD>> connects;
    DWORD activeProtocol = SCARD_PROTOCOL_T0;
    LONG reconnectResult = SCARD_S_SUCCESS;
    int reconnects = 0;
    // Answers of the next SCardReconnect, SCardStatus and SCardBeginTransaction
    // calls, before reconnectResult or success; the initialisation of every
    // SCardReconnect.
    std::vector<LONG> reconnectResults, statusResults, lockResults;
    std::vector<DWORD> reconnectInits;
    std::vector<DWORD> dispositions;  // of every SCardDisconnect
    DWORD cardState = SCARD_SPECIFIC;
    bool contextsValid = true;        // false: every context is found invalid
    int released = 0;
    std::string vendor = "Fake Vendor";
    // Answers of the next SCardGetStatusChange calls {result, event state};
    // once they run out: SCARD_E_TIMEOUT with the caller's current state.
    std::vector<std::pair<LONG, DWORD>> statusChanges;
    std::vector<DWORD> currentStates;  // the current state of every call
};

using FakePcscStateFn = FakePcscState *(*)();
constexpr const char *FAKE_PCSC_STATE = "FakePcsc_State";
constexpr const char *FAKE_PCSC_READER = "Fake Reader";
