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

namespace {

// The installed card layer: on unloading (its static goes before the
// module's exit handler runs) it releases the readers and leaves the desk.
class InstalledCardDesk : public SCardTokenDesk {
public:
    using SCardTokenDesk::SCardTokenDesk;
    ~InstalledCardDesk() override
    {
        if (Desk().Backend() != this) return;
        Desk().ReleaseReaderSubsystems();
        Desk().SetBackend(nullptr);
    }
};

}  // namespace

void InstallCardTokenDesk()
{
    STokenDesk &desk = STokenDesk::Instance();
    if (desk.Backend()) return;
    static InstalledCardDesk cardDesk(desk);
    desk.SetBackend(&cardDesk);
}
