#pragma once

// The card layer behind the module's reader records for real card readers:
// the reader list and card state of the card library, and a PKCS#15 token
// per card application.

#include "src/pkcs11/pkcs11impl/scardmgr/card_state.h"

class SCardTokenDesk : public SCardStateDesk {
public:
    using SCardStateDesk::SCardStateDesk;

    CPkcs11Token *CreateToken(const char *readerName, int applicationIndex) override;
    void FillSlotInfo(const char *readerName, int applicationIndex, CK_SLOT_INFO *info) override;
};

// Installs the card layer into the process's reader manager unless another
// one is installed; it lives as long as the module.
void InstallCardTokenDesk();
