#include "src/pkcs11/pkcs11impl/pkcs15token/pkcs15carddesk.h"

#include <memory>
#include <new>

#include "app/tokendesk.h"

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
    // Never destroyed: the module's exit handler releases the readers through
    // it after static objects are gone. It owns nothing, so static storage
    // (not the heap, which a dlclose would leave unreachable) holds it.
    alignas(SCardTokenDesk) static unsigned char storage[sizeof(SCardTokenDesk)];
    static SCardTokenDesk *const cardDesk = new (storage) SCardTokenDesk(desk);
    desk.SetBackend(cardDesk);
}
