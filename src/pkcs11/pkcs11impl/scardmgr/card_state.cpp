/*
 * Keeps a reader record in step with the card that is really in the reader. RefreshReaderInfo
 * first has CheckCardStateAndReconnectIfNeeded repair the reader and card connection, then reads
 * the profile list into the card view, matches the record's application table with it, loads the
 * one application asked for and sets up secure messaging. The record carries the results as flags,
 * statuses and cached objects, which later calls reuse. Because other programs may use or reset
 * the card between commands, the card steps run in retry loops with growing pauses. The card view
 * refers to the card object, so the view must go before the connection does.
 */
#include "src/pkcs11/pkcs11impl/scardmgr/card_state.h"

#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "app/tokendesk.h"
#include "libpkcs15/asnpkcs15tokeninfo.h"
#include "libpkcs15/scpkcs15card.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_reader.h"
#include "libsmartcard/sc_smctx.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/scardmgr/module_static_data.h"
#include "src/pkcs11/pkcs11impl/scardmgr/pkcs15_log.h"
#include "src/pkcs11/pkcs11impl/scardmgr/tokeninfo_text.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

constexpr const char *kRefreshName = "STokenDesk::RefreshReaderInfo";

const char *yesNo(bool value) { return value ? "true" : "false"; }

// Read from the desk at each call, so a changed option takes effect at the next step.
std::uint32_t deskOptions() { return static_cast<std::uint32_t>(STokenDesk::Instance().GetPkcs15Flags()); }

// These errors concern the reader or its subsystem, not the card. Reconnecting the card does not
// help then; the caller releases and initialises the reader instead.
bool readerTrouble(ScStatus rv)
{
    return rv == SC_E_READER_SUBSYSTEM_NOT_RUNNING || rv == SC_E_READER_SUBSYSTEM_RESTARTED ||
           rv == SC_E_READER_NOT_FOUND || rv == SC_E_READER_NOT_AVAILABLE;
}

// A negative state is an error code whose bits mean nothing as state flags, so the sign is tested
// first.
bool usableCard(int state) { return state >= 0 && (state & SC_STATE_PRESENT) && !(state & SC_STATE_MUTE); }

std::uint32_t connectFlags(std::uint32_t options)
{
    std::uint32_t flags = 0;
    // Exclusive wins when both options are set. With neither, no sharing flag is passed. The
    // generic card flag is added in all three cases.
    if (options & kPkcs15ConnectExclusive)
        flags = SC_CONNECT_EXCLUSIVE;
    else if (options & kPkcs15ConnectShared)
        flags = SC_CONNECT_SHARED;
    if (options & kPkcs15ConnectAllowGeneric) flags |= SC_CONNECT_ALLOW_GENERIC;
    return flags;
}

// Handed to the record together with the view, so that the record can destroy the view when it
// drops it.
void destroyCardView(SCPkcs15Card *view) { delete view; }

// Attempts at a card step another program's use of the card can upset.
constexpr int kCardAttempts = 5;

// Runs `attempt` again, after 20, 40, 80 and 160 ms, while another
// program's use of the card makes it fail for the moment (`passing` says).
template <typename Attempt, typename Passing>
ScStatus retryWhileCardBusy(Attempt &&attempt, Passing &&passing)
{
    ScStatus rv = attempt();
    // Five attempts mean at most four pauses, 300 ms in total. When they are used up, the last
    // result is returned even if it is still a passing error.
    for (int retry = 1, delayMs = 20; retry < kCardAttempts && passing(rv); ++retry, delayMs *= 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        rv = attempt();
    }
    return rv;
}

// Connects the card and makes its card object. Another program that resets
// the card (its logout does) between our connection and the card's
// detection leaves the new handle with a reset to acknowledge: the card is
// connected anew, a few times at most, a little later each time. Such a
// connection, left without its card object, is never kept: every later check
// would find it connected and never look at the card again. A reset that
// took the protocol under the detection's commands (a protocol mismatch on a
// card that was connected) is the same upset.
ScStatus connectCard(SCReader &reader, std::uint32_t flags)
{
    // Shared by both lambdas. Whether a protocol mismatch is an upset depends on the reader being
    // connected at that moment, and the disconnection that follows destroys this evidence, so the
    // answer is kept here and the second lambda ignores the status it gets.
    bool upset = false;
    return retryWhileCardBusy(
        [&] {
            const ScStatus rv = reader.Connect(flags);
            upset = rv == SC_E_CARD_WAS_RESET || (rv == SC_E_CARD_PROTO_MISMATCH && reader.IsConnected());
            // Also done after the last attempt, so an upset connection does not outlive this
            // function. The card is left as it is, to spare the other program a further reset.
            if (upset && reader.IsConnected()) reader.Disconnect(SC_CONNECT_LEAVE_CARD);
            return rv;
        },
        [&](ScStatus) { return upset; });
}

}  // namespace

// `step` may run up to five times, so it must be repeatable from its beginning. `reader` may be
// null; the step is then repeated without a reconnection.
ScStatus RetryWhileCardUpset(SCReader *reader, CardStep kind, const std::function<ScStatus()> &step)
{
    auto resetUnderUs = [](ScStatus rv) { return rv == SC_E_CARD_WAS_RESET || rv == SC_E_CARD_PROTO_MISMATCH; };
    // A read whose file selection the reset took: "no current file" (6986).
    auto selectionLost = [](ScStatus rv) {
        // Only the low 16 bits hold the status word: 0xE0016986 & 0xFFFF is 0x6986. The sign and
        // the card check come first, because another code could end in the same digits.
        return rv < 0 && scCarriesCardSw(rv) && (static_cast<std::uint32_t>(rv) & 0xFFFF) == 0x6986;
    };
    auto upset = [&](ScStatus rv) {
        // A lost selection is retried for steps that only read, as those can select their file
        // again without changing the card twice.
        return rv == SC_E_CARD_IS_USED || resetUnderUs(rv) || (kind == CardStep::ReadsOnly && selectionLost(rv));
    };
    ScStatus rv = step();
    for (int retry = 1, delayMs = 20; retry < kCardAttempts && upset(rv); ++retry, delayMs *= 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // A card merely in use needs only the pause. After a reset the handle has to be renewed
        // first, or the next attempt would meet the same error. The result of the reconnection is
        // not checked, since the step itself will show a failure.
        if (resetUnderUs(rv) && reader && reader->IsConnected())
            reader->Reconnect(connectFlags(deskOptions()) | SC_CONNECT_LEAVE_CARD);
        rv = step();
    }
    return rv;
}

namespace {

// A GlobalPlatform secure channel (SCP01, SCP02 or SCP10) holds the card.
bool gpChannelActive(const SCCard &card)
{
    const SCSmCtx *ctx = card.GetSmCtx();
    if (!ctx || !ctx->HasKeys() || !ctx->IsActive()) return false;
    const int mode = ctx->GetMode();
    return mode >= SC_SM_MODE_SCP01 && mode <= SC_SM_MODE_SCP10;
}

void logProfileRead(const char *readerName, int index, SCPkcs15App &application)
{
    // Leaves before anything is read, so the label and the token information are fetched only with
    // logging switched on.
    if (!(deskOptions() & kPkcs15Logging)) return;
    std::uint8_t label[256];
    // Asks for one byte less than the array holds, which leaves room for the terminating zero.
    int length = application.GetLabel(label, 255);
    if (length < 0) length = -length;
    if (length > 255) length = 255;
    label[length] = 0;
    Pkcs15Log(SC_OK, "%s(%s, idx %d), Profile read OK, token '%s'", kRefreshName, readerName, index,
              reinterpret_cast<const char *>(label));
    std::string dump;
    ASNPkcs15TokenInfo *tokenInfo = nullptr;
    try {
        if (application.TokenInfo().GetTokenInfo(&tokenInfo) >= 0 && tokenInfo) TokenInfoText(dump, *tokenInfo);
    } catch (const std::bad_alloc &) {
        // The dump serves the log only, so running out of memory here must not fail the refresh;
        // the text is emptied in case it was partly built.
        dump.clear();
    }
    Pkcs15Log(SC_OK, "%s(%s, idx %d), TokenInfo:\n%s\n", kRefreshName, readerName, index, dump.c_str());
}

// Whether a card without a usable profile counts as not initialised; may
// mark it not activated instead (the result then says so).
ScStatus classifyEmptyCard(STokenDesk &desk, SCReaderInfo &record, SCCard &card, const SCCardInfo &info,
                           ScStatus rv)
{
    // The force option makes the answer "empty" without the variant test, yet not everywhere: the
    // master header on SETCOS441 and life cycle 3 on IAS-ECC still prevent it.
    const bool forced = (deskOptions() & kPkcs15ForceRecognise) != 0;
    const std::int32_t variant = info.variant;
    const bool ownVariant = variant == 0 || variant == 1;
    bool empty = false;
    switch (info.cardType) {
    case SC_CARD_TYPE_SETCOS441:
        if (desk.LoadMfHeader(&record, false) == SC_OK) {
            const SCFileHeader *header = record.CardInfoHeader();
            // The card must carry the expected name without being a master card. A header that
            // cannot be loaded leaves `rv` as it came in.
            empty = (forced || IsKalvexCardHeader(header) == SC_OK) && IsKalvexMasterHeader(header) != SC_OK;
        }
        break;
    case SC_CARD_TYPE_COSMOPOLIC:
        empty = forced || ownVariant;
        break;
    case SC_CARD_TYPE_CLASSIC:
        // Variant 1 does not count here, unlike in the two neighbouring card families that use
        // `ownVariant`. An unsupported card counts only while its life cycle is not 3.
        empty = forced || (variant == 0 && (rv == SC_E_PKCS15_NO_PROFILES ||
                                            (rv == SC_E_CARD_UNSUPPORTED && card.GetLifeCycleState() != 3)));
        break;
    case SC_CARD_TYPE_IAS_ECC:
        if (rv == SC_E_PKCS15_NO_PROFILES) {
            empty = forced || ownVariant;
        } else {
            const ScStatus lifeCycle = card.GetLifeCycleState();
            if (lifeCycle == 2) {
                // Life cycle 2 is settled before the variant is looked at, so such a card is
                // reported as not activated and not as empty, even with the force option.
                record.SetFlag(true, RI_NOT_ACTIVATED);
                return SC_E_PKCS15_CARD_NOT_ACTIVATED;
            }
            empty = lifeCycle != 3 && (forced || ownVariant);
        }
        break;
    default:
        break;
    }
    return empty ? SC_E_PKCS15_CARD_NOT_INITIALIZED : rv;
}

// A card another program uses may answer a refresh with an error of the
// moment (that program's commands between ours, a reset or reconnection it
// made): the refresh is tried a few more times before its result is kept,
// after a reset over a new connection that leaves the card as it is.
ScStatus refreshCardView(SCReader *reader, SCPkcs15Card &view)
{
    // Carries the result of the previous attempt into the next one, so that the reconnection
    // happens after the pause and directly before the new refresh. It starts as SC_OK, so the
    // first attempt does not reconnect.
    ScStatus last = SC_OK;
    return retryWhileCardBusy(
        [&] {
            if ((last == SC_E_CARD_PROTO_MISMATCH || last == SC_E_CARD_WAS_RESET) && reader && reader->IsConnected())
                reader->Reconnect(connectFlags(deskOptions()) | SC_CONNECT_LEAVE_CARD);
            return last = view.Refresh();
        },
        [](ScStatus rv) {
            return rv == SC_E_CARD_IS_USED || rv == SC_E_CARD_PROTO_MISMATCH || rv == SC_E_CARD_WAS_RESET ||
                   (rv < 0 && scCarriesCardSw(rv));
        });
}

// The profile list of the card view, read once per card, with the
// personalisation agent's re-authentication of an IAS-ECC card in
// personalisation.
ScStatus readProfileList(SCReaderInfo &record, SCPkcs15Card &view, SCCard &card, const SCCardInfo &info,
                         const char *readerName, bool wasReinserted)
{
    ScStatus rv;
    // Three cases: a good list is reused, a failed read is answered from its stored status, and
    // only a view that has not been refreshed yet goes to the card. Repeated refreshes of a bad
    // card thus cost no card traffic.
    if (view.IsListValid() && view.GetLastStatus() == SC_OK) {
        rv = view.GetLastStatus();
        Pkcs15Log(rv, "%s(%s), profile list was already read, rv cached, wasReinserted: %s", kRefreshName,
                  readerName, yesNo(wasReinserted));
    } else if (view.HasRefreshed()) {
        rv = view.GetLastStatus();
        Pkcs15Log(rv, "%s(%s), Profile list not read - cached", kRefreshName, readerName);
    } else {
        rv = refreshCardView(record.Reader(), view);
        Pkcs15Log(rv, "%s(%s), Reading profile list", kRefreshName, readerName);
    }
    // All four conditions are needed: the list was refused, the card is IAS-ECC, its life cycle is
    // 2, and a channel is active that can be built anew. Otherwise the refusal goes back to the
    // caller.
    if ((rv == SC_E_ACCESS_DENIED || rv == SC_E_PKCS15_CARD_NOT_ACTIVATED) && info.cardType == SC_CARD_TYPE_IAS_ECC &&
        card.GetLifeCycleState() == 2 && gpChannelActive(card)) {
        Pkcs15Log(rv, "%s(%s), re-authenticating as personalisation agent", kRefreshName, readerName);
        const ScStatus auth = card.ReestablishSecureChannel(-2, 0, -1, nullptr, 0);
        if (auth != SC_OK) {
            if (auth == SC_E_VERIFY_FAILED || auth == SC_E_AUTH_FAILED) {
                Pkcs15Log(auth, "%s(%s), invalid authentication authentication data; marking card as not activated",
                          kRefreshName, readerName);
            } else {
                char text[160];
                Pkcs15Log(auth, "%s(%s), authentication failed: %s; marking card as not activated", kRefreshName,
                          readerName, scStatusText(auth, text, sizeof text));
            }
            // The flag and the result are set together, because later code looks at the flag on
            // its own.
            record.SetFlag(true, RI_NOT_ACTIVATED);
            return SC_E_PKCS15_CARD_NOT_ACTIVATED;
        }
        Pkcs15Log(auth, "%s(%s), OK, authentication success", kRefreshName, readerName);
        if (SCSmCtx *ctx = card.GetSmCtx()) ctx->SetReopenOption(false);
        // Calls the view directly, since the cached status from before the authentication would
        // otherwise be returned again.
        rv = view.Refresh();
        Pkcs15Log(rv, "%s(%s), Rereading profile again after authentication", kRefreshName, readerName);
    }
    return rv;
}

// Rebuilds the application table when the card view's applications differ;
// marks every application changed after a reinsertion.
void matchApplicationTable(SCReaderInfo &record, SCPkcs15Card &view, const char *readerName, bool wasReinserted)
{
    // A record marked not initialised is rebuilt even when the counts agree. Callers must
    // therefore update that flag before this call.
    bool rebuild = record.TestFlags(RI_NOT_INITIALIZED) || record.ApplicationCount() != view.GetApplicationCount();
    int index = 0;
    // Compares object addresses, not contents: an application replaced by an equal one still needs
    // a new table entry. The loop stops at the first difference, so some applications may not have
    // been marked yet.
    for (ListPosition pos = view.GetHeadPosition(); pos && !rebuild; ++index) {
        SCPkcs15App *application = view.GetNext(pos);
        if (wasReinserted) {
            application->SetStateBits(SC_PKCS15_APP_TOKEN_FLAG);
            Pkcs15Log(SC_OK, "%s(%s, idx %d), CARD REINSERTED - SET !!!", kRefreshName, readerName, index);
        }
        if (record.ApplicationObject(index) != application) rebuild = true;
    }
    if (!rebuild) return;
    record.ClearApplications();
    for (ListPosition pos = view.GetHeadPosition(); pos;) {
        SCPkcs15App *application = view.GetNext(pos);
        // Marks all applications reached, including those the comparison loop missed. Setting the
        // bit a second time changes nothing.
        if (wasReinserted) application->SetStateBits(SC_PKCS15_APP_TOKEN_FLAG);
        // Stopping here keeps the table a leading part of the view's list, so an index still means
        // the same application in both.
        if (!record.AddApplication(application)) break;
    }
}

}  // namespace

ScStatus IsKalvexCardHeader(const SCFileHeader *header) { return CheckCardName(header, kCardNameKalvex); }

ScStatus IsKalvexMasterHeader(const SCFileHeader *header) { return CheckCardName(header, kCardNameKalvexMaster); }

// Null covers four cases: no record, no reader, no card object, or a card object of another class.
// Callers need this one test only.
SCCard *CardOfRecord(const SCReaderInfo *record)
{
    if (!record || !record->Reader()) return nullptr;
    return dynamic_cast<SCCard *>(record->Reader()->GetCard());
}

// Reads the header once per record unless `reload` is set. SC_OK does not promise a header, so
// callers still have to test CardInfoHeader for null. When it does go to the card, it makes the
// master file the current one.
ScStatus STokenDesk::LoadMfHeader(SCReaderInfo *reader, bool reload)
{
    if (!reader || !reader->Reader()) return SC_E_BAD_USAGE;
    if (!reader->Reader()->IsConnected()) return SC_E_CARD_NOT_CONNECTED;
    SCCard *card = CardOfRecord(reader);
    if (!card) return SC_E_CARD_UNSUPPORTED;
    if (!reload && (reader->CardInfoHeader() || reader->HasNoCardInfoHeader())) return SC_OK;
    SCFileHeader *header = nullptr;
    const ScStatus rv = card->SelectMasterFile(&header);
    if (rv < 0) {
        // On failure a header that was already made belongs to this function; on success it is
        // handed over to the record.
        delete header;
        return rv;
    }
    if (header)
        reader->SetCardInfoHeader(header);
    else
        reader->MarkNoCardInfoHeader();
    return SC_OK;
}

// Works in two parts. The first looks at the reader and only decides, by setting the `need` flags;
// the second carries the decisions out in the fixed order clean, release, initialise, connect.
// Returns a negative error, or which of the three card situations was found.
ScStatus SCPkcs15Lib::CheckCardStateAndReconnectIfNeeded(SCReaderInfo *record)
{
    SCReader *reader = record ? record->Reader() : nullptr;
    if (!reader) return SC_E_READER_NOT_AVAILABLE;
    const std::uint32_t options = deskOptions();
    const char *name = reader->GetName();
    const bool wasConnected = reader->IsConnected();
    bool needInit = !reader->IsInitialized();
    bool needDeinit = false, needClean = false, needConnect = false, changed = false;
    ScStatus rv = SC_OK;
    int state = 0;

    if (needInit) {
        rv = reader->Init(0);
        Pkcs15Log(rv, "SCPkcs15Lib::CheckCardState...(reader %s) reader init (wasn't inited)", name);
        // The reader may be left half prepared, so it is released below and, as `needInit` is
        // still set, initialised once more.
        if (rv == SC_E_BAD_USAGE) needDeinit = true;
    }
    if (rv == SC_OK) {
        state = reader->GetState(false);
        if (state < 0) rv = state;
        Pkcs15Log(rv, "SCPkcs15Lib::CheckCardState...(reader %s) get state: %08x", name,
                  static_cast<unsigned>(state));
        // Initialisation is done only when the state could be read too. `changed` is set because
        // nothing known from before can be relied on.
        if (state >= 0 && needInit) {
            needInit = false;
            changed = true;
        }
    }

    if (readerTrouble(rv)) {
        needClean = true;
        // A reader that was ready on entry is released and initialised again. One that was being
        // initialised in this very call has had its attempt, so no second one is made.
        if (!needInit) {
            needDeinit = true;
            needInit = true;
        } else {
            needInit = false;
        }
    } else if (rv < 0 || !(state & SC_STATE_PRESENT) || (state & SC_STATE_MUTE)) {
        needClean = wasConnected;
        // An existing error is kept. Otherwise a mute card is reported as unsupported and an empty
        // reader as having no card.
        if (rv >= 0) rv = (state & SC_STATE_PRESENT) ? SC_E_CARD_UNSUPPORTED : SC_E_NO_SMARTCARD;
    } else if (changed) {
        needClean = wasConnected;
        needConnect = true;
        rv = SC_OK;
    } else if (!wasConnected) {
        needConnect = true;
        changed = true;
        rv = SC_OK;
    } else {
        // Reached only with a card present on a connection that existed before. The state alone
        // does not reveal a card swapped or reset in the meantime, so the connection itself is
        // asked.
        const ScStatus check = reader->CardState();
        if (readerTrouble(check) || check == SC_E_CARD_REMOVED || check == SC_E_COMM_FAILED) {
            changed = needClean = needConnect = true;
            rv = SC_OK;
        } else if (check == SC_E_CARD_WAS_RESET) {
            // A reset leaves the same card in place, so the handle is renewed and the cached data
            // kept, unless the options say that a reset counts as a change.
            rv = reader->Reconnect(connectFlags(options) | SC_CONNECT_LEAVE_CARD);
            if (rv == SC_OK && (options & kPkcs15ResetIsChange)) changed = needClean = needConnect = true;
        } else if (check < 0) {
            rv = check;
        }
    }
    Pkcs15Log(rv, "SCPkcs15Lib::CheckCardState...(reader %s) need init: %d, need deinit:%d", name, needInit ? 1 : 0,
              needDeinit ? 1 : 0);

    if (needClean) {
        // The card view refers to the card object the disconnection deletes.
        record->ResetCardState(true);
        // Leaves the card powered and unreset, as another program may be using it.
        if (reader->IsConnected()) reader->Disconnect(SC_CONNECT_LEAVE_CARD);
        Pkcs15Log(rv, "SCPkcs15Lib::CheckCardState...(reader %s) CARD disconnect and clean data", name);
    }
    if (needDeinit) {
        record->ResetCardState(true);
        if (reader->IsInitialized()) reader->Release();
        Pkcs15Log(rv, "SCPkcs15Lib::CheckCardState...(reader %s) reader release", name);
    }
    if (needInit) {
        // The reader may still be initialised when nothing released it, and then it is not
        // initialised twice.
        rv = reader->IsInitialized() ? SC_OK : reader->Init(0);
        Pkcs15Log(rv, "SCPkcs15Lib::CheckCardState...(reader %s) reader (re)init", name);
        if (rv == SC_OK) {
            state = reader->GetState(false);
            if (state < 0)
                rv = state;
            else if (usableCard(state))
                needConnect = true;
        }
    }
    if (needConnect && rv >= 0) {
        // Catches a connection that no earlier step closed. The record's card data goes first here
        // too, for the same reason as above.
        if (reader->IsConnected()) {
            record->ResetCardState(true);
            reader->Disconnect(SC_CONNECT_LEAVE_CARD);
        }
        rv = connectCard(*reader, connectFlags(options));
        Pkcs15Log(rv, "SCPkcs15Lib::CheckCardState...(reader %s) CARD connect", name);
        // Success without a card object is of no use to the callers and becomes an error. The two
        // excepted codes are kept because they tell that another program is in the way, not that
        // the card is unknown.
        if (!reader->GetCard() && rv != SC_E_CARD_IS_USED && rv != SC_E_CARD_PROTO_MISMATCH)
            rv = SC_E_CARD_UNSUPPORTED;
    }
    Pkcs15Log(rv,
              "SCPkcs15Lib::CheckCardStateAndReconnectIfNeeded(reader %s), readerState: %08x, wasConnected: %s, "
              "bNeedClean: %s, bNeedConnect: %s, bNeedReaderInit: %s, bNeedReaderDeInit: %s, stateChanged: %s, "
              "rv=%08x",
              name, static_cast<unsigned>(state), yesNo(wasConnected), yesNo(needClean), yesNo(needConnect),
              yesNo(needInit), yesNo(needDeinit), yesNo(changed), static_cast<unsigned>(rv));
    if (rv < 0) return rv;
    // A first connection is reported as such even when `changed` is set; `changed` decides only
    // for a card that was connected on entry.
    if (!wasConnected) return kCardConnectedNow;
    return changed ? kCardChanged : kCardUnchanged;
}

namespace {

// The application's refresh answers 0 when EF(ODF), the PIN directory or
// the security environments could not be read, and leaves the application
// not loaded or loaded without them. A load that another program's reset
// cut short is no load, and is reported as that upset so that the refresh
// is made again: the reset reported by EF(ODF)'s read, or acknowledged
// under the load (with EF(ODF)'s selection lost: 6A82, 6986), or a command
// of the load kept from the card by a reset (`upsetsBefore`: the reader's
// count before the load). An acknowledged reset is answered so once
// (`resetTaken`): a card without EF(ODF) answers 6A82 again and stays as it
// was.
ScStatus refreshApplication(SCReader *reader, SCPkcs15App &application, bool &resetTaken)
{
    // The counter is compared with its value from before the load, so upsets from earlier work are
    // not blamed on this one.
    const std::uint32_t upsetsBefore = reader ? reader->GetUpsetCommands() : 0;
    const ScStatus rv = application.Refresh(false);
    if (rv < 0) return rv;
    const bool loaded = (application.GetState() & SC_PKCS15_APP_LOADED) != 0;
    SCPkcs15ODF &odf = application.Odf();
    const ScStatus read = odf.GetLastStatus();
    // Only an application that did not load is judged by this status. For a loaded one the
    // reader's own signs below decide.
    if (!loaded && (read == SC_E_CARD_WAS_RESET || read == SC_E_CARD_PROTO_MISMATCH || read == SC_E_CARD_IS_USED))
        return read;
    if (!reader) return rv;
    ScStatus upset = SC_OK;
    if (reader->GetUpsetCommands() != upsetsBefore) {
        // Reported as a protocol mismatch, which RetryWhileCardUpset answers with a pause, a
        // reconnection and a new load.
        upset = SC_E_CARD_PROTO_MISMATCH;
    } else if (!resetTaken && reader->WasResetByOther()) {
        const bool selectionLost = read == SC_E_FILE_NOT_FOUND || (read < 0 && scCarriesCardSw(read) &&
                                                                   (static_cast<std::uint32_t>(read) & 0xFFFF) == 0x6986);
        if (loaded || selectionLost) {
            resetTaken = true;
            upset = SC_E_CARD_WAS_RESET;
        }
    }
    if (upset == SC_OK) return rv;
    // Both marks must go. With the loaded bit left, RefreshReaderInfo would serve the incomplete
    // application from its cache.
    application.ClearStateBits(SC_PKCS15_APP_LOADED);
    odf.ClearStateBits(SC_PKCS15_STATE_STATUS_KNOWN);
    return upset;
}

}  // namespace

// A negative `index` refreshes the card without loading an application. `reset` drops the cached
// card data first, so that it is read anew. Besides the return value, the result is left in the
// record's flags and statuses, which callers may consult later.
ScStatus SCardStateDesk::RefreshReaderInfo(SCReaderInfo &record, int index, bool reset)
{
    STokenDesk &desk = Desk();
    const char *readerName = record.Name() ? record.Name() : "<unknown reader>";
    // These two flags describe the current attempt only, so they are cleared before the first step
    // that can return early.
    record.SetFlag(false, RI_NO_INIT_CAPABILITY | RI_CARD_ERROR);
    ScStatus rv = SC_OK;
    // The exception stays inside this function and becomes a status, which then takes the default
    // branch of the switch.
    try {
        rv = SCPkcs15Lib::CheckCardStateAndReconnectIfNeeded(&record);
    } catch (const std::exception &) {
        rv = SC_E_BAD_USAGE;
    }
    bool wasReinserted = false;
    switch (rv) {
    case SC_E_NO_MEMORY:
        record.SetStatus(rv, index);
        return rv;
    case SC_E_CARD_INCORRECTLY_INITIALIZED:
    case SC_E_CARD_UNSUPPORTED:
    case SC_E_CARD_IS_USED:
    case SC_E_CARD_PROTO_MISMATCH:
        // Marks a card that is present but cannot be used, then joins the reader errors below.
        // Those leave the flag clear, as there is no card to blame.
        record.SetFlag(true, RI_CARD_ERROR);
        [[fallthrough]];
    case SC_E_NO_READER_SUBSYSTEM:
    case SC_E_READER_SUBSYSTEM_NOT_RUNNING:
    case SC_E_READER_SUBSYSTEM_RESTARTED:
    case SC_E_READER_NOT_FOUND:
    case SC_E_READER_NOT_AVAILABLE:
    case SC_E_NO_SMARTCARD:
    case SC_E_CARD_REMOVED:
        record.SetFlag(false, RI_NOT_INITIALIZED);
        // These errors hold for the whole reader, so -1 sets the status for all applications, not
        // just for `index`.
        record.SetStatus(rv, -1);
        Pkcs15Log(rv, "%s(%s), after check (set all)", kRefreshName, readerName);
        return rv;
    case kCardUnchanged:
        break;
    case kCardConnectedNow:
    case kCardChanged:
        wasReinserted = true;
        // Both kinds of change are treated alike from here on; `wasReinserted` carries the
        // difference from an unchanged card.
        rv = kCardConnectedNow;
        break;
    default:
        record.SetFlag(false, RI_NOT_INITIALIZED);
        record.SetStatus(rv, index);
        Pkcs15Log(rv, "%s(%s), after check", kRefreshName, readerName);
        return rv;
    }

    SCCard *card = CardOfRecord(&record);
    if (!card) {
        record.SetStatus(SC_E_CARD_UNSUPPORTED, -1);
        Pkcs15Log(SC_E_CARD_UNSUPPORTED, "%s(%s), reader holds no card object", kRefreshName, readerName);
        record.SetFlag(true, RI_CARD_ERROR);
        record.SetFlag(false, RI_NOT_INITIALIZED);
        return SC_E_CARD_UNSUPPORTED;
    }
    SCCardInfo info;
    std::memset(&info, 0, sizeof info);
    // Zeroed again on failure, since the call may have filled in some fields before it gave up.
    if (card->GetCardInfo(&info) < 0) std::memset(&info, 0, sizeof info);

    if (reset) {
        record.SetStatus(SC_OK, -1);
        record.SetText(nullptr, -1, false);
        record.ResetCardState(false);
        wasReinserted = true;
    }
    // Fetched after the reset above and not before, so that a view dropped there is not used
    // again.
    SCPkcs15Card *view = record.CardObject();
    if (!view) {
        view = new (std::nothrow) SCPkcs15Card(card);
        if (!view) {
            record.SetStatus(SC_E_NO_MEMORY, -1);
            return SC_E_NO_MEMORY;
        }
        // The record takes the view over along with the function that deletes it.
        record.SetCardObject(view, destroyCardView);
        if (wasReinserted) record.SetFlag(true, RI_CARD_CHANGED);
    }

    // An unchanged card without a requested application needs no profile list. For the rest, both
    // flags are cleared first, because the steps below set them anew.
    if (index >= 0 || wasReinserted) {
        record.SetFlag(false, RI_NOT_INITIALIZED | RI_NOT_ACTIVATED);
        rv = readProfileList(record, *view, *card, info, readerName, wasReinserted);
        if (rv == SC_E_CARD_IS_USED || (rv < 0 && scCarriesCardSw(rv))) {
            Pkcs15Log(rv, "%s(%s), read profile - card err", kRefreshName, readerName);
            // Once mapped to an unsupported card, the error also passes through the test for an
            // empty card below and may still end as "not initialised".
            rv = SC_E_CARD_UNSUPPORTED;
            record.SetFlag(true, RI_CARD_ERROR);
        }
        if (rv == SC_E_PKCS15_NO_PROFILES || rv == SC_E_CARD_UNSUPPORTED) {
            if (!(info.flags & 0x1)) record.SetFlag(true, RI_NO_INIT_CAPABILITY);
            rv = classifyEmptyCard(desk, record, *card, info, rv);
            if (rv == SC_E_CARD_UNSUPPORTED) record.SetFlag(true, RI_CARD_ERROR);
            Pkcs15Log(rv, "%s(%s), read profile, no profiles, card %sinitialized, wasReinserted: %s (set all)",
                      kRefreshName, readerName, rv == SC_E_PKCS15_CARD_NOT_INITIALIZED ? "not " : "",
                      yesNo(wasReinserted));
        } else {
            Pkcs15Log(rv, "%s(%s), read profile, wasReinserted: %s (set all)", kRefreshName, readerName,
                      yesNo(wasReinserted));
        }
        // Must come before the table is matched, because matchApplicationTable reads this flag to
        // decide on a rebuild.
        record.SetFlag(rv == SC_E_PKCS15_CARD_NOT_INITIALIZED, RI_NOT_INITIALIZED);
        matchApplicationTable(record, *view, readerName, wasReinserted);
        record.SetStatus(rv, -1);
    }

    SCPkcs15App *application = nullptr;
    if (index >= 0 && !record.TestFlags(RI_NOT_INITIALIZED)) {
        application = record.ApplicationObject(index);
        if (!application) {
            // An earlier error is more precise and is kept. Otherwise a missing first application
            // means that the card has no profile, while a missing later one concerns that index
            // alone.
            if (rv == SC_OK) rv = index > 0 ? SC_E_PKCS15_NO_APPLICATION : SC_E_PKCS15_NO_PROFILES;
            Pkcs15Log(rv, "%s(%s, idx %d), !m_pAppTable[slotID]", kRefreshName, readerName, index);
        } else if (!(deskOptions() & kPkcs15ForceRecognise) && !application->IsOwnProfile()) {
            rv = SC_E_PKCS15_UNSUPPORTED_PROFILE;
            Pkcs15Log(rv, "%s(%s, idx %d), not quenzel app", kRefreshName, readerName, index);
            // Cleared so that secure messaging is not set up for a profile that is not used.
            application = nullptr;
        } else if (application->GetState() & SC_PKCS15_APP_LOADED) {
            rv = record.Status(index);
            Pkcs15Log(rv, "%s(%s idx %d), read profile - cached, return", kRefreshName, readerName, index);
        } else {
            // Declared outside the lambda so that it lasts over all attempts; inside, each attempt
            // could take the same reset for a new one.
            bool resetTaken = false;
            rv = RetryWhileCardUpset(record.Reader(), CardStep::ReadsOnly,
                                     [&] { return refreshApplication(record.Reader(), *application, resetTaken); });
            if (rv < 0 && rv != SC_E_NO_MEMORY) {
                Pkcs15Log(rv, "%s(%s, idx %d), read profile err, rv = SC_E_PKCS15_UNSUPPORTED_PROFILE(%08x), return",
                          kRefreshName, readerName, index, static_cast<unsigned>(rv));
                // The exact error goes to the log only. Lack of memory is excepted, since it says
                // nothing about the profile.
                rv = SC_E_PKCS15_UNSUPPORTED_PROFILE;
            } else if (rv >= 0) {
                rv = SC_OK;
                logProfileRead(readerName, index, *application);
            }
        }
    }
    // Comes last because it needs a loaded application. Its result replaces `rv`, so a failed
    // setup fails the refresh.
    if (rv == SC_OK && application && desk.GetSmMode(kSmModeSelector) != kSmModeOff)
        rv = SetupSecureMessaging(record, index, *application, info.cardType);
    // Written only when the table has an entry for the index, and after the status for all
    // applications, which it refines for this one.
    if (index >= 0 && record.Application(index)) record.SetStatus(rv, index);
    return rv;
}
