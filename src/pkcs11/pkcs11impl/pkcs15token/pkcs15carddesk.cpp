#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15carddesk.h"

#include <memory>
#include <new>

#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15slotinfo.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15token.h"

CPkcs11Token *SCardTokenDesk::CreateToken(const char *readerName, int applicationIndex)
{
    std::unique_ptr<CPkcs15Token> token(new (std::nothrow) CPkcs15Token());
    if (!token || !readerName) return nullptr;
    if (token->Bind(readerName, applicationIndex) != CKR_OK || !token->IsBound()) return nullptr;
    return token.release();
}

void SCardTokenDesk::FillSlotInfo(const char *readerName, int applicationIndex, CK_SLOT_INFO *info)
{
    GetPkcs15SlotInfo(readerName, applicationIndex, info);
}

void InstallCardTokenDesk()
{
    STokenDesk &desk = STokenDesk::Instance();
    if (desk.Backend()) return;
    // Reachable through the desk for the life of the process: the module's
    // exit handler releases the readers through it after static objects are gone.
    static SCardTokenDesk *const cardDesk = new (std::nothrow) SCardTokenDesk(desk);
    if (cardDesk) desk.SetBackend(cardDesk);
}
