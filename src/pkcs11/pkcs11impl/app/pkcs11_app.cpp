/*
 * Runs the module from start to unload and answers its slot and token queries. Initialize builds
 * the slot manager and the list of slot ids, and Finalize takes both down again. In between,
 * queries take m_lock, go to a card token or to the remote-token manager depending on the slot id,
 * and pass card results through MapTokenError. That step, like a detected card change, closes the
 * sessions of the slot, so session pointers must not be kept across it. Detach empties the object
 * for an unload, and Attach rebuilds it.
 */
#include "app/pkcs11_app.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "app/scard_slot_manager.h"
#include "app/tokendesk.h"
#include "libutils/src/vidid.h"
#include "scardmgr/module_static_data.h"
#include "src/pkcs11/pkcs11impl/token/session.h"
#include "src/pkcs11/pkcs11impl/token/token.h"
#include "src/pkcs11/pkcs11impl/token/tokenfields.h"

CPkcs11App &CPkcs11App::Instance()
{
    // Built in place and never destroyed: a client's exit handler may call in
    // after the module's own exit work and the static destructors have run.
    alignas(CPkcs11App) static unsigned char storage[sizeof(CPkcs11App)];
    // Initialisation of a local static runs once even when threads race, so the object is built a
    // single time.
    static CPkcs11App *const app = new (storage) CPkcs11App;
    return *app;
}

CPkcs11App::CPkcs11App() : m_log("PKCS#11: "), m_cloudIniName(quenzelcloud::DefaultCloudIniName())
{
    // The desk, which the slot manager and the tokens reach, exists first.
    STokenDesk::Instance();
}

// Reached through Attach, since the raw storage in Instance has no destructor of its own. Sessions
// go before the slots, and a lock that is still held is released before it is destroyed.
CPkcs11App::~CPkcs11App()
{
    m_sessions.Clear();
    if (m_slotManager) {
        m_slotManager->ReleaseSlots();
        m_slotManager.reset();
    }
    dropSlotIds();
    resetCounters();
    m_initializedBy = 0;
    if (m_lock.IsLocked()) m_lock.Unlock();
    m_lock.Destroy();
}

// Does nothing unless Detach has run. The new object is built in the same storage, so the pointer
// kept by Instance stays valid, while all settings return to their defaults.
void CPkcs11App::Attach()
{
    CPkcs11App &app = Instance();
    if (!app.IsDetached()) return;
    app.~CPkcs11App();
    new (&app) CPkcs11App;
}

// Ids and handles start over, so values from before a Finalize can come up again for other slots
// and objects.
void CPkcs11App::resetCounters()
{
    m_nextSlotId = 0;
    m_lastSessionHandle = 0;
    m_lastObjectHandle = 0;
    m_highestObjectHandle = 0;
}

void CPkcs11App::dropSlotIds()
{
    m_slotIds.reset();
    m_slotIdCount = 0;
}

// Each step depends on the one before: the lock takes the caller's arguments, the slot manager
// gets its options, the slots are found, and only then are ids given out. The process id is stored
// last, when nothing can fail any more.
CK_RV CPkcs11App::Initialize(CK_C_INITIALIZE_ARGS *args)
{
    if (IsInitialized()) return CKR_CRYPTOKI_ALREADY_INITIALIZED;
    CK_RV rv = m_lock.Initialize(args);
    if (rv != CKR_OK) return rv;
    resetCounters();
    SetLastErrorText(nullptr);

    VIDID_ASSERT_TEXT(m_slotManager == nullptr, "m_pSlotManager == NULL");
    // Allocation failure has to become a return code, because callers of the PKCS#11 interface are
    // C code and cannot catch an exception.
    m_slotManager.reset(new (std::nothrow) SCardSlotManager(false));
    if (!m_slotManager) return CKR_HOST_MEMORY;
    // Must come before InitSlots, so that the first search for slots already runs with the
    // per-card limits.
    UpdateSlotManagerOptions();
    rv = m_slotManager->InitSlots(args);
    if (rv == CKR_OK) {
        dropSlotIds();
        rv = SyncSlotIds();
    }
    if (rv == CKR_OK) rv = m_lock.Create();
    if (rv != CKR_OK) {
        // A failed start leaves nothing behind, so the next one can succeed.
        m_slotManager->ReleaseSlots();
        m_slotManager.reset();
        dropSlotIds();
        return rv;
    }
    // A forked child inherits this value but has another process id, which a plain flag could not
    // show.
    m_initializedBy = static_cast<std::uint32_t>(getpid());
    return CKR_OK;
}

// The sessions are closed while the slot manager still exists, because CloseSlotSessions reaches
// the token through it to log out. The lock is released before Destroy.
CK_RV CPkcs11App::Finalize(void *reserved)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (reserved) return CKR_ARGUMENTS_BAD;
    const CK_RV locked = m_lock.Lock();
    if (locked != CKR_OK) return locked;

    // Goes through all listed slots, even those without sessions, since this also logs the token
    // out. The loop after it ends because every call removes at least the session at the head.
    for (CK_ULONG i = 0; i < m_slotIdCount; ++i) CloseSlotSessions(m_slotIds[i]);
    // Sessions of remote slots go too, through the remote-token manager.
    while (!m_sessions.IsEmpty()) CloseSlotSessions(m_sessions.GetHead()->GetSlotId());

    if (m_slotManager) {
        m_slotManager->ReleaseSlots();
        m_slotManager.reset();
    }
    dropSlotIds();
    resetCounters();
    SetLastErrorText(nullptr);
    m_initializedBy = 0;
    m_lock.Unlock();
    return m_lock.Destroy();
}

// The result of Finalize is ignored, as a module that was never initialised may be unloaded too.
// The flag is what makes the next Attach rebuild the object.
void CPkcs11App::Detach()
{
    Finalize(nullptr);
    m_detached = true;
    // What remains owned on the heap goes now: after an unload nothing in
    // static storage would reach it.
    m_log.Release();
    m_cloudManager.Release();
    std::string().swap(m_cloudIniName);
    std::string().swap(m_initTokenConfigFile);
}

// Cards that still need initialisation or activation count as present here, although MapTokenError
// reports the same two states to callers as an unrecognised token.
bool CPkcs11App::IsUsableState(CK_RV state)
{
    return state == CKR_OK || state == CKR_KALVEX_CARD_NOT_INITIALIZED || state == CKR_KALVEX_CARD_NOT_ACTIVATED;
}

// Writes constants and reads no member, so it needs neither the lock nor a prior Initialize.
CK_RV CPkcs11App::GetInfo(CK_INFO *info)
{
    if (!info) return CKR_ARGUMENTS_BAD;
    std::memset(info, 0, sizeof(*info));
    info->cryptokiVersion.major = 2;
    info->cryptokiVersion.minor = 13;
    PadBlankField(info->manufacturerID, sizeof(info->manufacturerID), kModuleManufacturer, -1);
    info->flags = 0;
    PadBlankField(info->libraryDescription, sizeof(info->libraryDescription), "KALVEX PKCS#11/cloud (x64)", -1);
    info->libraryVersion.major = 4;
    info->libraryVersion.minor = 99;
    return CKR_OK;
}

CK_ULONG CPkcs11App::SlotCount() { return m_slotManager ? m_slotManager->GetSlotCount() : 0; }

CPkcs11Slot *CPkcs11App::GetSlotByIndex(CK_ULONG index)
{
    return m_slotManager ? m_slotManager->GetSlotByIndex(index) : nullptr;
}

CPkcs11Slot *CPkcs11App::GetSlot(CK_SLOT_ID slotId)
{
    // kNoId marks a slot that has not been given an id yet, so it cannot serve as a search key.
    if (!m_slotManager || slotId == CPkcs11Slot::kNoId) return nullptr;
    return m_slotManager->GetSlotById(slotId);
}

CPkcs11Token *CPkcs11App::GetToken(CK_SLOT_ID slotId)
{
    CPkcs11Slot *slot = GetSlot(slotId);
    return slot ? slot->GetToken() : nullptr;
}

CPkcs11Token *CPkcs11App::GetTokenByIndex(CK_ULONG index)
{
    CPkcs11Slot *slot = GetSlotByIndex(index);
    return slot ? slot->GetToken() : nullptr;
}

CK_SLOT_ID CPkcs11App::NextSlotId() { return m_nextSlotId++; }

// Slots that already have an id keep it, and new ones get the next number: with ids 0, 1 and 2 in
// use since the start, a fourth slot becomes 3. The list is built aside and swapped in at the end,
// so a failed allocation leaves the old one in place.
CK_RV CPkcs11App::SyncSlotIds()
{
    if (!m_slotManager) {
        dropSlotIds();
        return CKR_OK;
    }
    const CK_ULONG n = m_slotManager->GetSlotCount();
    if (n == 0) {
        dropSlotIds();
        return CKR_OK;
    }
    std::unique_ptr<CK_SLOT_ID[]> ids(new (std::nothrow) CK_SLOT_ID[n]);
    if (!ids) return CKR_HOST_MEMORY;
    CK_ULONG count = 0;
    for (CK_ULONG i = 0; i < n; ++i) {
        CPkcs11Slot *slot = m_slotManager->GetSlotByIndex(i);
        if (!slot) continue;
        CK_SLOT_ID id = slot->GetId();
        if (id == CPkcs11Slot::kNoId) {
            id = NextSlotId();
            // A slot that refuses its id is left out of the list. The number is used up all the
            // same, so ids may have gaps and the list may be shorter than n.
            if (slot->Assign(id, true) != CKR_OK) continue;
        }
        ids[count++] = id;
    }
    m_slotIds = std::move(ids);
    m_slotIdCount = count;
    return CKR_OK;
}

// Serves both steps of the usual PKCS#11 exchange: a call without a buffer returns the number of
// slots, and a second one fills the buffer. Card slots come first, remote slots after them.
CK_RV CPkcs11App::GetSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID *slotList, CK_ULONG *count)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!count) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();

    // The default name until the options name the file: placed as they would.
    if (!m_cloudIniName.empty() && m_cloudIniName.front() != '/')
        m_cloudIniName = quenzelcloud::ResolveCloudIniName(m_cloudIniName);
    m_cloudManager.reload(m_cloudIniName);
    CK_ULONG n = m_slotIds ? m_slotIdCount : 0;
    // New slots are looked for only in the call that asks for the size, so the refresh does not
    // change the list between that call and the one that fetches it. With type 0 the list from
    // Initialize stays.
    if (m_hotplugType != 0 && !slotList && m_slotManager) {
        const CK_RV rv = m_slotManager->RefreshSlots();
        if (rv != CKR_OK) {
            m_log.Call("CPkcs11App::GetSlotList", Pkcs11Log::Error, rv,
                       "Failed to update slot list (when pSlotList == NULL)");
            return rv;
        }
        SyncSlotIds();
        n = m_slotIdCount;
    }
    const CK_ULONG cardCount = n;
    CK_ULONG remoteCount = 0;
    if (m_cloudManager.isConfigured()) {
        m_log.Call("CPkcs11App::GetSlotList", Pkcs11Log::Info, CKR_OK, "m_CloudManager slot %lu",
                   static_cast<unsigned long>(n));
        m_cloudManager.getSlotList(n);
        remoteCount = m_cloudManager.getSlotCount();
    }

    const CK_ULONG capacity = *count;
    CK_ULONG listed = 0;
    // Counts ids that no longer fit as well, so the caller learns the size it needs. With room for
    // 2 and 3 ids to list, two are written, *count becomes 3 and the result is
    // CKR_BUFFER_TOO_SMALL.
    auto put = [&](CK_SLOT_ID id) {
        if (slotList && listed < capacity) slotList[listed] = id;
        ++listed;
    };
    for (CK_ULONG i = 0; i < cardCount; ++i) {
        const CK_SLOT_ID id = m_slotIds[i];
        if (tokenPresent) {
            CPkcs11Token *token = GetToken(id);
            if (!token) continue;
            const CK_RV state = token->CheckPresence();
            // An unrecognised card is still a card in the slot, so it is listed unless such slots
            // are hidden.
            if (IsUsableState(state) || (state == CKR_TOKEN_NOT_RECOGNIZED && !m_hideUnsupportedSlots)) put(id);
        } else if (m_hideUnsupportedSlots) {
            // Empty slots remain listed in this case; only a slot holding an unrecognised card
            // drops out.
            CPkcs11Slot *slot = GetSlot(id);
            if (!slot) continue;
            CPkcs11Token *token = slot->GetToken();
            if (token && token->CheckPresence() == CKR_TOKEN_NOT_RECOGNIZED) continue;
            put(id);
        } else {
            put(id);
        }
    }
    // Only the accounts that made a slot: every id listed answers.
    if (remoteCount > 0)
        for (const quenzelcloud::CloudSlot &slot : m_cloudManager.slots) put(slot.slotId);

    *count = listed;
    return slotList && listed > capacity ? CKR_BUFFER_TOO_SMALL : CKR_OK;
}

CK_RV CPkcs11App::GetSlotInfo(CK_SLOT_ID slotId, CK_SLOT_INFO *info)
{
    // With card slots hidden, ids below the first remote one are answered as if they did not
    // exist.
    if (m_cloudManager.hideCardSlots() && slotId < m_cloudManager.firstSlotId) return CKR_SLOT_ID_INVALID;
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    if (!info) return CKR_SLOT_ID_INVALID;

    CPkcs11Slot *slot = GetSlot(slotId);
    if (!slot) {
        if (slotId >= m_cloudManager.firstSlotId) return m_cloudManager.getSlotInfo(slotId, info);
        return CKR_SLOT_ID_INVALID;
    }
    const CK_RV rv = slot->GetSlotInfo(info);
    if (CPkcs11Token *token = slot->GetToken()) {
        // Reads the flags that GetSlotInfo has just filled in. Once the card is gone or cannot be
        // used, its sessions are void, and acknowledging the change keeps it from being handled
        // again by the next query.
        if ((info->flags & CKF_TOKEN_PRESENT) == 0 || token->CheckPresence() == CKR_TOKEN_NOT_RECOGNIZED) {
            CloseSlotSessions(slotId);
            token->AcknowledgeChange();
        }
    } else {
        CloseSlotSessions(slotId);
    }
    return MapTokenError(rv, slotId);
}

CK_RV CPkcs11App::GetTokenInfo(CK_SLOT_ID slotId, CK_TOKEN_INFO *info)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!info) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    if (!IsCardSlot(slotId)) return MapTokenError(m_cloudManager.getTokenInfo(slotId, info), slotId);
    CPkcs11Slot *slot = GetSlot(slotId);
    if (!slot) return CKR_SLOT_ID_INVALID;
    CPkcs11Token *token = slot->GetToken();
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV rv = token->GetTokenInfo(info);
    // Checked after the token call, which is what may notice another card. The sessions belonged
    // to the earlier card and are closed, but the caller still gets the result of the query.
    if (token->HasChanged()) {
        token->AcknowledgeChange();
        CloseSlotSessions(slotId);
    }
    return MapTokenError(rv, slotId);
}

CK_RV CPkcs11App::GetMechanismList(CK_SLOT_ID slotId, CK_MECHANISM_TYPE *list, CK_ULONG *count)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    // Unlike in GetTokenInfo, the remote result goes back unmapped.
    if (!IsCardSlot(slotId)) return m_cloudManager.getMechanismList(slotId, list, count);
    CPkcs11Slot *slot = GetSlot(slotId);
    if (!slot) return CKR_SLOT_ID_INVALID;
    CPkcs11Token *token = slot->GetToken();
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV rv = token->GetMechanismList(list, count);
    if (token->HasChanged()) {
        token->AcknowledgeChange();
        CloseSlotSessions(slotId);
    }
    return MapTokenError(rv, slotId);
}

CK_RV CPkcs11App::GetMechanismInfo(CK_SLOT_ID slotId, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO *info)
{
    if (!IsInitialized()) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (!info) return CKR_ARGUMENTS_BAD;
    LockGuard guard(&m_lock);
    if (guard.Result() != CKR_OK) return guard.Result();
    // The remote manager is asked by mechanism alone; the slot id is not passed on.
    if (!IsCardSlot(slotId)) return m_cloudManager.getMechanismInfo(type, info);
    CPkcs11Slot *slot = GetSlot(slotId);
    if (!slot) return CKR_SLOT_ID_INVALID;
    CPkcs11Token *token = slot->GetToken();
    if (!token) return CKR_GENERAL_ERROR;
    const CK_RV rv = token->GetMechanismInfo(type, info);
    if (token->HasChanged()) {
        token->AcknowledgeChange();
        CloseSlotSessions(slotId);
    }
    return MapTokenError(rv, slotId);
}

// Has a side effect besides the translation: when the card or session is gone, all sessions of the
// slot are closed. Other codes, CKR_OK among them, pass through unchanged.
CK_RV CPkcs11App::MapTokenError(CK_RV rv, CK_SLOT_ID slotId)
{
    switch (rv) {
    case CKR_DEVICE_REMOVED:
    case CKR_SESSION_CLOSED:
    case CKR_TOKEN_NOT_PRESENT:
        CloseSlotSessions(slotId);
        return rv;
    // These vendor codes are replaced by a standard one that any PKCS#11 client knows.
    case CKR_KALVEX_CARD_NOT_INITIALIZED:
    case CKR_KALVEX_CARD_NOT_ACTIVATED:
        return CKR_TOKEN_NOT_RECOGNIZED;
    default:
        return rv;
    }
}

// If the session no longer exists, the result is CKR_SESSION_HANDLE_INVALID whatever rv was, even
// CKR_OK. The slot id is read before the mapping, which may remove the session.
CK_RV CPkcs11App::MapSessionError(CK_RV rv, CK_SESSION_HANDLE hSession)
{
    CPkcs11Session *session = FindSession(hSession);
    if (!session) return CKR_SESSION_HANDLE_INVALID;
    return MapTokenError(rv, session->GetSlotId());
}

// Drops the sessions from the shared list first, for card and remote slots alike, then resets and
// logs out the card token. Callers may use it on a slot without sessions.
CK_RV CPkcs11App::CloseSlotSessions(CK_SLOT_ID slotId)
{
    for (ListPosition pos = m_sessions.GetHeadPosition(); pos;) {
        // GetNext moves pos on before the deletion, so removing the saved position does not
        // disturb the walk.
        ListPosition here = pos;
        CPkcs11Session *session = m_sessions.GetNext(pos);
        if (session->GetSlotId() == slotId) m_sessions.DeleteAt(here);
    }
    if (!IsCardSlot(slotId)) return m_cloudManager.closeAllSession(slotId);
    CPkcs11Slot *slot = GetSlot(slotId);
    if (!slot) return CKR_SLOT_ID_INVALID;
    CPkcs11Token *token = slot->GetToken();
    if (!token) return CKR_GENERAL_ERROR;
    // Set to zero rather than counted down, since no session of this slot is left.
    token->openSessions = 0;
    token->openRwSessions = 0;
    CK_RV result = CKR_OK;
    if (token->GetLoggedInUser() != CPkcs11Token::kNoUser) {
        const CK_RV rv = token->Logout();
        // Only a memory fault or a missing card is reported; other logout errors are dropped and
        // the close counts as done.
        if (rv == CKR_DEVICE_MEMORY || rv == CKR_DEVICE_REMOVED || rv == CKR_TOKEN_NOT_PRESENT) result = rv;
    }
    token->AcknowledgeChange();
    return result;
}

// Accepts 0 to 3 and keeps the old value otherwise. Type 0 stops GetSlotList from refreshing, and
// type 3 lets slots be removed. The change reaches a running slot manager at once.
bool CPkcs11App::SetHotplugType(CK_ULONG type)
{
    if (type > 3) return false;
    m_hotplugType = type;
    UpdateSlotManagerOptions();
    return true;
}

bool CPkcs11App::SetGenerateCertLabels(CK_ULONG mode)
{
    if (mode > 2) return false;
    m_generateCertLabels = mode;
    return true;
}

void CPkcs11App::SetMaxTokenCount(CK_ULONG count)
{
    m_maxTokenCount = count;
    UpdateSlotManagerOptions();
}

void CPkcs11App::SetInitTokenConfigFile(const char *name) { m_initTokenConfigFile = name ? name : ""; }

bool CPkcs11App::SetInitProfile(const char *name) { return STokenDesk::Instance().SetInitProfile(name); }

const char *CPkcs11App::GetInitProfile() const { return STokenDesk::Instance().GetInitProfile(); }

void CPkcs11App::SetCloudIniName(const char *name)
{
    // The working folder is never looked at: whoever can write the folder a
    // program runs in must not add remote tokens to it.
    m_cloudIniName = quenzelcloud::ResolveCloudIniName(name ? name : "");
}

void CPkcs11App::SetPinPromptCallback(PinPromptCallback callback, void *context)
{
    m_pinCallback = callback;
    // Without a callback the context has no use, so the caller's pointer is not kept.
    m_pinCallbackContext = callback ? context : nullptr;
}

// Does nothing before Initialize, which calls it again once the manager exists. For type 0 and
// count 0 the limits are minimum 0 and maximum 1; for type 1 and count 4 both are 4; for type 2
// and count 4 the minimum is 4 and the maximum stays 0.
void CPkcs11App::UpdateSlotManagerOptions()
{
    if (!m_slotManager) return;
    const unsigned char removal = m_hotplugType == 3 ? 1 : 0;
    const std::uint32_t minimum = static_cast<std::uint32_t>(m_maxTokenCount);
    std::uint32_t maximum = 0;
    if (m_hotplugType <= 1) maximum = m_maxTokenCount == 0 ? 1 : static_cast<std::uint32_t>(m_maxTokenCount);
    m_slotManager->SetOption(CPkcs11SlotManager::OptionRemoveSlots, &removal, 1);
    m_slotManager->SetOption(CPkcs11SlotManager::OptionMinPerCard, &minimum, 4);
    m_slotManager->SetOption(CPkcs11SlotManager::OptionMaxPerCard, &maximum, 4);
}

// Null and empty text both remove the stored one. The copy is complete before it replaces the old
// text, so a failed allocation keeps that text, and the argument may even point into it.
bool CPkcs11App::SetLastErrorText(const char *text)
{
    if (!text || !*text) {
        m_lastErrorText.reset();
        return true;
    }
    const std::size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (!copy) return false;
    // The extra byte carries the terminating zero along.
    std::memcpy(copy.get(), text, length + 1);
    m_lastErrorText = std::move(copy);
    return true;
}
