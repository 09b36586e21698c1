// The PKCS#15 card: finding its applications, adding, committing and
// removing them, and the questions applications ask about their neighbours.
#include "libpkcs15/scpkcs15card.h"

#include <memory>
#include <new>
#include <vector>

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15cardprofile.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card_globalplatform.h"
#include "libutils/src/memfile.h"

namespace {

constexpr const char *kUnit = "scpkcs15card";
constexpr std::uint16_t kMasterFile = 0x3F00;
constexpr std::uint16_t kFirstApplicationId = 0x5015;

// Statuses of an AID selection that mean: no such application.
bool noApplication(ScStatus status)
{
    return status == SC_E_UNSUPPORTED_FEATURE || status == SC_E_FILE_NOT_FOUND ||
           status == static_cast<ScStatus>(0xE0016A86) || status == static_cast<ScStatus>(0xE0016B00);
}

// The file id of a selected DF's FCI (0: none), releasing the header.
std::uint16_t takeFileId(SCFileHeader *&header)
{
    const std::uint16_t id = header != nullptr ? header->GetFileId() : 0;
    delete header;
    header = nullptr;
    return id;
}

// Access word of EF(DIR) from the administrator PIN and the administrator condition.
std::uint64_t dirAccessWord(const SCCardProfile &refs)
{
    const bool so = refs.GetSoPinRef() != SC_PD_UNUSED;
    const bool sys = refs.GetSysKeyRef() != SC_PD_UNUSED;
    if (so && sys)
        return 0xBB01;
    if (so)
        return 0x0B01;
    if (sys)
        return 0xB001;
    return 0x0001;
}

}  // namespace

SCPkcs15Card::SCPkcs15Card(SCCard *card) : TypedPointerList<SCPkcs15App>(1), m_dir(card), m_pCard(card) {}

SCPkcs15Card::~SCPkcs15Card()
{
    m_dir.SetPkcs15App(nullptr);
    Clear();
}

void SCPkcs15Card::SetSkipOthersOption(bool on)
{
    if (on)
        m_flags |= SC_PKCS15_CARD_OPTION_SKIP_OTHERS;
    else
        m_flags &= ~SC_PKCS15_CARD_OPTION_SKIP_OTHERS;
}

SCPkcs15App *SCPkcs15Card::NewApplication()
{
    std::unique_ptr<SCPkcs15App> app(new (std::nothrow) SCPkcs15App(nullptr, nullptr));
    if (app == nullptr)
        return nullptr;
    try {
        AddTail(app.get());
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return app.release();
}

void SCPkcs15Card::Attach(SCPkcs15App &app, ASNPkcs15DIRRecord *record)
{
    app.SetCard(m_pCard);
    app.SetOwner(this);
    app.SetDirRecord(record);
    if ((m_flags & SC_PKCS15_CARD_OPTION_SKIP_OTHERS) != 0)
        app.SetStateBits(0x8000);
    if ((m_flags & SC_PKCS15_CARD_OPTION_SKIP_OTHERS2) != 0)
        app.SetStateBits(0x4000);
}

int SCPkcs15Card::IndexOf(const SCPkcs15App *app) const
{
    int index = 0;
    for (ListPosition position = GetHeadPosition(); position != nullptr; ++index) {
        if (GetNext(position) == app)
            return index;
    }
    return -1;
}

bool SCPkcs15Card::IsReferenceUsedElsewhere(int reference, const std::uint16_t *path, std::uint16_t count,
                                            const SCPkcs15App *asking, std::uint32_t mask, const ASNobject *object)
{
    for (ListPosition position = GetHeadPosition(); position != nullptr;) {
        SCPkcs15App *pApp = GetNext(position);
        PKCS15_ASSERT(pApp != nullptr, "pApp != NULL", kUnit);
        if (pApp == asking)
            continue;
        if ((pApp->GetState() & SC_PKCS15_APP_LOADED) == 0)
            pApp->Refresh(false);
        if (pApp->IsKeyPathUsed(static_cast<std::uint8_t>(reference), path, count, mask, object))
            return true;
    }
    return false;
}

ScStatus SCPkcs15Card::Probe(bool &found)
{
    found = false;
    SCCardTransaction transaction(*m_pCard, true);
    const bool mfUsable = m_pCard->SelectMasterFile(nullptr) == SC_OK;
    SCFileHeader *header = nullptr;
    ScStatus status = m_pCard->SelectApplication(PKCS15_AID, sizeof(PKCS15_AID), 0x00, &header);
    if (status < 0) {
        delete header;
        if (noApplication(status))
            status = SC_E_PKCS15_NO_PROFILES;
    } else {
        found = true;
        status = SC_OK;
        // DF ids already taken (0: an occurrence without a usable FCI).
        std::vector<std::uint16_t> seen;
        for (;;) {
            const std::uint16_t fileId = mfUsable ? takeFileId(header) : 0;
            delete header;
            header = nullptr;
            ASNPkcs15DIRRecord *record = m_dir.NewDirRecord();
            if (record == nullptr) {
                status = SC_E_NO_MEMORY;
                break;
            }
            const unsigned short path[] = {kMasterFile, fileId};
            const bool set = fileId != 0 ? record->setPkcs15(path, 2, nullptr)
                                         : record->set(nullptr, 0, nullptr, PKCS15_AID, sizeof(PKCS15_AID));
            record->setTag(0xFF);
            SCPkcs15App *app = set ? NewApplication() : nullptr;
            if (app == nullptr) {
                m_dir.RemoveDirRecord(record);
                status = SC_E_NO_MEMORY;
                break;
            }
            Attach(*app, record);
            try {
                seen.push_back(fileId);
            } catch (const std::bad_alloc &) {
                status = SC_E_NO_MEMORY;
                break;
            }
            // A card that keeps answering the next occurrence is not followed
            // past an application already found or past the limit.
            if (static_cast<int>(seen.size()) >= SC_PKCS15_MAX_AID_OCCURRENCES)
                break;
            status = m_pCard->SelectApplication(PKCS15_AID, sizeof(PKCS15_AID), 0x02, &header);
            if (status < 0) {
                delete header;
                header = nullptr;
                if (noApplication(status))
                    status = SC_E_PKCS15_NO_PROFILES;
                break;
            }
            status = SC_OK;
            const std::uint16_t next = mfUsable && header != nullptr ? header->GetFileId() : 0;
            bool repeated = false;
            for (std::uint16_t id : seen)
                repeated = repeated || id == next;
            if (repeated) {
                delete header;
                header = nullptr;
                break;
            }
        }
    }
    if (status == SC_OK || status == SC_E_PKCS15_NO_PROFILES) {
        const ScStatus sigG = m_pCard->SelectApplication(SIGG_AID, sizeof(SIGG_AID), 0x00, nullptr);
        if (sigG >= 0) {
            if (!m_dir.SigGRecord().setSigG(nullptr))
                return SC_E_NO_MEMORY;
            m_dir.SetSigGPresent(true);
            status = SC_OK;
        } else if (noApplication(sigG)) {
            status = found ? SC_OK : SC_E_PKCS15_NO_PROFILES;
        } else {
            status = sigG;
        }
    }
    if (auto *gp = dynamic_cast<SCCard_GlobalPlatform *>(m_pCard))
        gp->SelectDefaultApplication(nullptr);
    return status;
}

ScStatus SCPkcs15Card::Refresh()
{
    if (m_pCard == nullptr)
        return m_lastStatus = SC_E_BAD_USAGE;
    // Selections and reads in one transaction: another program's commands
    // between them would leave the card on another file.
    SCCardTransaction transaction(*m_pCard, true);
    m_flags &= ~SC_PKCS15_CARD_LIST_VALID;
    m_flags |= SC_PKCS15_CARD_REFRESHED;
    // The applications of an earlier refresh point into the records.
    m_dir.SetPkcs15App(nullptr);
    Clear();
    m_dir.ClearContents();
    const ScStatus type = m_pCard->GetCardType(nullptr);
    const ScStatus loaded = m_dir.Load(false);
    if ((loaded == SC_E_FILE_NOT_FOUND || loaded == static_cast<ScStatus>(0xE0016A86)) &&
        type == static_cast<ScStatus>(SC_CARD_TYPE_CLASSIC) && m_pCard->GetLifeCycleState() != 3)
        return m_lastStatus = SC_E_CARD_UNSUPPORTED;
    if (loaded < 0 && loaded != SC_E_FILE_NOT_FOUND)
        return m_lastStatus = loaded;
    if (loaded >= 0 && !m_dir.Records().IsEmpty()) {
        for (ListPosition position = m_dir.Records().GetHeadPosition(); position != nullptr;) {
            ASNPkcs15DIRRecord *record = m_dir.Records().GetNextRecord(position);
            SCPkcs15App *app = NewApplication();
            if (app == nullptr)
                return m_lastStatus = SC_E_NO_MEMORY;
            Attach(*app, record);
        }
        m_flags |= SC_PKCS15_CARD_LIST_VALID;
        return m_lastStatus = SC_OK;
    }
    bool found = false;
    const ScStatus status = Probe(found);
    if (found) {
        m_flags |= SC_PKCS15_CARD_LIST_VALID;
        return m_lastStatus = SC_OK;
    }
    if (status == SC_OK) {
        m_flags |= SC_PKCS15_CARD_LIST_VALID;
        return m_lastStatus = SC_E_PKCS15_NO_PROFILES;
    }
    return m_lastStatus = status;
}

ScStatus SCPkcs15Card::CreateDirRecord(ASNPkcs15DIRRecord **out, const char *label, const char *oid)
{
    *out = nullptr;
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    if (oid == nullptr || *oid == '\0') {
        int variant = -1;
        const ScStatus type = m_pCard->GetCardType(&variant);
        oid = type >= 0 ? GetApplicationProfileOid(static_cast<std::uint32_t>(type), variant) : nullptr;
        if (oid == nullptr)
            return SC_E_PKCS15_UNSUPPORTED_PROFILE;
    }
    ScStatus status = m_pCard->SelectMasterFile(nullptr);
    if (status < 0)
        return status;
    const ScStatus freeId = m_pCard->FindFreeFileId(&kMasterFile, 1, kFirstApplicationId);
    if (freeId < 0)
        return freeId;
    std::uint8_t aid[SC_PKCS15_MAX_AID];
    int aidLength = 0;
    if (m_pCard->GetCardType(nullptr) == static_cast<ScStatus>(SC_CARD_TYPE_IAS_ECC))
        aidLength = m_dir.MakeApplicationAid(aid);
    ASNPkcs15DIRRecord *record = m_dir.NewDirRecord();
    if (record == nullptr)
        return SC_E_NO_MEMORY;
    const unsigned short path[] = {kMasterFile, static_cast<unsigned short>(freeId)};
    bool set = aidLength > 0 ? record->set(path, 2, label, aid, static_cast<unsigned>(aidLength))
                             : record->setPkcs15(path, 2, label);
    if (set) {
        record->ddo.clear();
        set = record->ddo.oid.set(oid) == 1;
        record->ddo.wasOid = set;
        record->wasDdo = set;
    }
    if (!set) {
        m_dir.RemoveDirRecord(record);
        return SC_E_NO_MEMORY;
    }
    *out = record;
    return SC_OK;
}

ScStatus SCPkcs15Card::AddApplication(SCPkcs15App **out, const SCCardProfile &refs, const char *label)
{
    *out = nullptr;
    ASNPkcs15DIRRecord *record = nullptr;
    ScStatus status = CreateDirRecord(&record, label, nullptr);
    if (status != SC_OK)
        return status;
    SCPkcs15App *app = NewApplication();
    if (app == nullptr) {
        m_dir.RemoveDirRecord(record);
        return SC_E_NO_MEMORY;
    }
    const bool bindDir = m_dir.GetPkcs15App() == nullptr;
    if (bindDir)
        m_dir.SetPkcs15App(app);
    Attach(*app, record);
    status = app->CreateStructure(label, refs);
    if (status != SC_OK) {
        if (m_dir.GetPkcs15App() == app)
            m_dir.SetPkcs15App(nullptr);
        m_dir.RemoveDirRecord(record);
        DeleteAt(Find(app));
        return status;
    }
    m_dir.SetCreationTemplate(3, dirAccessWord(refs), &refs);
    *out = app;
    return SC_OK;
}

ScStatus SCPkcs15Card::CommitApplication(SCPkcs15App *app, const char *userPin, SCPkcs15PinPolicy *userPolicy,
                                         const char *soPin, SCPkcs15PinPolicy *soPolicy)
{
    MemFile image;
    const ScStatus encoded = m_dir.Encode(image);
    if (encoded < 0)
        return encoded;
    const ScStatus written = m_dir.WriteFile(image.GetPointer(0), static_cast<std::uint32_t>(encoded), nullptr);
    if (written != SC_OK)
        return written;
    return app->InitPins(userPin, userPolicy, soPin, soPolicy);
}

void SCPkcs15Card::Drop(SCPkcs15App *app)
{
    m_dir.RemoveDirRecord(app->GetDirRecord());
    app->SetDirRecord(nullptr);
    const ListPosition at = Find(app);
    if (m_dir.GetPkcs15App() == app) {
        SCPkcs15App *next = nullptr;
        for (ListPosition position = GetHeadPosition(); position != nullptr && next == nullptr;) {
            SCPkcs15App *other = GetNext(position);
            if (other != app)
                next = other;
        }
        m_dir.SetPkcs15App(next);
    }
    if (at != nullptr)
        DeleteAt(at);
}

ScStatus SCPkcs15Card::RemoveAllApplications()
{
    // Loading would drop the records of applications made in memory, which
    // they still point to.
    if ((m_dir.GetState() & SC_PKCS15_STATE_LOADED) == 0 && IsEmpty()) {
        const ScStatus loaded = m_dir.Load(false);
        if (loaded < 0 && loaded != SC_E_FILE_NOT_FOUND)
            return loaded;
    }
    const int records = m_dir.Records().GetCount();
    ScStatus result = SC_OK;
    while (!IsEmpty()) {
        SCPkcs15App *app = GetHead();
        const ScStatus erased = app->EraseApplicationDir();
        if (erased != SC_OK && result == SC_OK)
            result = erased;
        if (erased != SC_OK && erased != SC_E_FILE_NOT_FOUND)
            break;
        Drop(app);
    }
    if (m_dir.Records().GetCount() != records)
        m_dir.WriteFile(nullptr, 0, nullptr);
    return result;
}

ScStatus SCPkcs15Card::RemoveApplication(SCPkcs15App *app)
{
    if (m_pCard == nullptr)
        return SC_E_BAD_USAGE;
    if (app == nullptr)
        return SC_E_BAD_PARAMS;
    if ((m_dir.GetState() & SC_PKCS15_STATE_LOADED) == 0) {
        const ScStatus loaded = m_dir.Load(false);
        if (loaded < 0 && loaded != SC_E_FILE_NOT_FOUND)
            return loaded;
    }
    if (Find(app) == nullptr)
        return app->EraseApplicationDir();
    const ScStatus erased = app->EraseApplicationDir();
    if (erased != SC_OK && erased != SC_E_FILE_NOT_FOUND)
        return erased;
    Drop(app);
    return m_dir.WriteFile(nullptr, 0, nullptr);
}
