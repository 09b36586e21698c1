#pragma once

// The reader side alone: no card state, no tokens.

#include "src/pkcs11/pkcs11impl/scardmgr/reader_desk.h"

class ReaderOnlyDesk : public SCardReaderDesk {
public:
    using SCardReaderDesk::SCardReaderDesk;
    ScStatus RefreshReaderInfo(SCReaderInfo &, int, bool) override { return SC_OK; }
    CPkcs11Token *CreateToken(const char *, int) override { return nullptr; }
    void FillSlotInfo(const char *, int, CK_SLOT_INFO *) override {}
};
