// The card state of one reader record over card models in an in-process
// reader whose card, reader state and card-state answers a test sets.
#include "src/pkcs11/pkcs11impl/scardmgr/card_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "app/tokendesk.h"
#include "card_models.h"
#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15card.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_reader.h"
#include "libsmartcard/tests/cardmodel/ias_card.h"
#include "libsmartcard/tests/cardmodel/iso_card.h"
#include "src/pkcs11/pkcs11impl/scardmgr/card_result.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

using cardmodels::Bytes;

// The test key of the built-in 3DES_112 and AES sets this program is built with.
const Bytes kSharedKey = orvalis::test::fromHex("00112233445566778899AABBCCDDEEFF");

// A reader slot: the card in it (none: empty), whether the reader is there,
// and a one-time answer of the card-state check.
class SlotReader : public SCReader {
public:
    SlotReader() : SCReader("Slot Reader") {}
    // Release() is called here because _Release is virtual: by the time the base class destructor
    // runs, the override of this class can no longer be reached.
    ~SlotReader() override { Release(); }

    // Borrowed from the test, never deleted here. A test whose card lives shorter than the reader
    // must set this back to null.
    ScSimCard *card = nullptr;
    bool present = true;
    // Taken by the next card-state check, which puts SC_OK back, so one assignment upsets exactly
    // one check.
    ScStatus nextCardState = SC_OK;
    int upsetCommands = 0;  // the next commands refused as on a card reset under them
    int resetLocks = 0;     // the next transactions find the card reset by another program
    int lostOdfSelects = 0; // the next selections of EF(ODF) answered 6A82
    ScStatus odfSelectResult = SC_OK;  // a transport answer to the next selection of EF(ODF)
    int odfSelects = 0;
    // Once: after EF(ODF) is read, the next command other than a read loses
    // the protocol as on a reset by another program, until a new connection.
    bool loseAfterOdf = false;
    // The counters let a test tell a cached answer from real work: a refresh that leaves them
    // alone has not touched the connection.
    int inits = 0;
    int releases = 0;
    int connects = 0;

protected:
    ScStatus _Init(std::uint32_t *) override
    {
        // Counted before the outcome is known, so a failed start counts as well.
        ++inits;
        return present ? SC_OK : SC_E_READER_NOT_AVAILABLE;
    }
    ScStatus _Release() override
    {
        ++releases;
        return SC_OK;
    }
    // Answers at once from the fields instead of waiting. A lost reader is an error, while an
    // empty one is a valid state without the present bit.
    int _WaitForChange(std::uint32_t, bool) override
    {
        if (!present) return SC_E_READER_NOT_AVAILABLE;
        return card ? SC_STATE_PRESENT : 0;
    }
    ScStatus _Connect(std::uint32_t *flags) override
    {
        if (!card) return SC_E_NO_SMARTCARD;
        ++connects;
        // A new connection ends a lost protocol and forgets that EF(ODF) was selected. Without
        // this a retry after a reconnection would be refused for ever.
        lost = false;
        odfSeen = false;
        // T=0 wins when the card offers both protocols. The requested protocol and exclusive bits
        // are replaced by what was really obtained: a request for both protocols, exclusive, comes
        // back as T=0, shared, with its other flags kept.
        const std::uint32_t active =
            (card->Protocols() & SCSIM_PROTOCOL_T0) ? SC_CONNECT_PROTO_T0 : SC_CONNECT_PROTO_T1;
        *flags = (*flags & ~(SC_CONNECT_PROTO_MASK | SC_CONNECT_EXCLUSIVE)) | active | SC_CONNECT_SHARED;
        return SC_OK;
    }
    ScStatus _Disconnect(const std::uint32_t *) override { return SC_OK; }
    ScStatus _CardState(std::uint8_t *atr, std::uint32_t *atrLength) override
    {
        // The prepared answer goes before the check for an empty slot, so a test can report a
        // removal although another card is already in place.
        if (nextCardState != SC_OK) return std::exchange(nextCardState, SC_OK);
        if (!card) return SC_E_CARD_REMOVED;
        if (atr && atrLength) {
            const Bytes value = card->Atr();
            // A short buffer gets a cut ATR and no error: 20 bytes asked for with room for 16 give
            // 16, and the length says so.
            const std::size_t n = std::min<std::size_t>(value.size(), *atrLength);
            std::copy_n(value.begin(), n, atr);
            *atrLength = static_cast<std::uint32_t>(n);
        }
        return SC_OK;
    }
    // Reports a reset for as many transactions as `resetLocks` says, then succeeds. Only the
    // transaction is affected; the commands after it still reach the card.
    ScStatus _Lock() override
    {
        if (resetLocks == 0) return SC_OK;
        --resetLocks;
        return SC_E_CARD_WAS_RESET;
    }
    ScStatus _Unlock() override { return SC_OK; }
    // Faults are tried in a fixed order before the model sees the command: no card, refused
    // commands, a lost protocol, then the faults tied to EF(ODF). Each counter is used up only by
    // a command that gets as far as its check.
    ScStatus _TransmitAPDU(const std::uint8_t *command, std::uint32_t commandLength, std::uint8_t *response,
                           std::uint32_t *responseLength) override
    {
        if (!card) return SC_E_CARD_REMOVED;
        if (upsetCommands > 0) {
            // Another program reset the card: the command never reaches it.
            --upsetCommands;
            return SC_E_CARD_PROTO_MISMATCH;
        }
        // Unlike the counted refusals above, this one lasts until _Connect clears it.
        if (lost) return SC_E_CARD_PROTO_MISMATCH;
        // The second byte is the instruction: B0 is READ BINARY and C0 GET RESPONSE. Both are let
        // through so that the content of EF(ODF) arrives whole, and the command after it is the
        // one that fails.
        if (odfSeen && loseAfterOdf && commandLength >= 2 && command[1] != 0xB0 && command[1] != 0xC0) {
            loseAfterOdf = false;
            lost = true;
            return SC_E_CARD_PROTO_MISMATCH;
        }
        // Recognises a SELECT (A4) whose data ends in 50 31 with one length byte behind it. In the
        // 8-byte command 00 A4 00 00 02 50 31 00 the two bytes are found at 8-3=5 and 8-2=6.
        if (commandLength >= 7 && command[1] == 0xA4 && command[commandLength - 3] == 0x50 &&
            command[commandLength - 2] == 0x31) {
            // Counted before a fault is applied, so the failed selections are included in what the
            // tests expect.
            ++odfSelects;
            odfSeen = true;
            if (odfSelectResult != SC_OK) return std::exchange(odfSelectResult, SC_OK);
            if (lostOdfSelects > 0) {
                --lostOdfSelects;
                // 6A82 is the card's own "file not found". The transport has worked, hence SC_OK
                // below with the status word in the response.
                static const std::uint8_t notFound[] = {0x6A, 0x82};
                std::copy(std::begin(notFound), std::end(notFound), response);
                *responseLength = 2;
                return SC_OK;
            }
        }
        const Bytes answer = card->Transmit(command, commandLength);
        // An answer is never cut short: unlike the ATR, it either fits or fails.
        if (answer.size() > *responseLength) return SC_E_INSUFFICIENT_BUFFER;
        std::copy(answer.begin(), answer.end(), response);
        *responseLength = static_cast<std::uint32_t>(answer.size());
        return SC_OK;
    }

private:
    // Both follow from the commands seen and are cleared by a connection, so tests steer them only
    // through `loseAfterOdf`.
    bool odfSeen = false;
    bool lost = false;
};

// Runs the card state alone: no token is created and slot information is left untouched.
class StateOnlyDesk : public SCardStateDesk {
public:
    using SCardStateDesk::SCardStateDesk;
    CPkcs11Token *CreateToken(const char *, int) override { return nullptr; }
    void FillSlotInfo(const char *, int, CK_SLOT_INFO *) override {}
};

// An absent application, an error and an empty label all give an empty string, so a comparison
// with an expected label fails in each of these cases without a crash.
std::string labelOf(SCPkcs15App *application)
{
    std::uint8_t label[64];
    const int length = application ? application->GetLabel(label, sizeof label) : 0;
    return length > 0 ? std::string(label, label + length) : std::string();
}

// One record with a slot reader that starts empty. The desk is shared by the whole program, so its
// settings are written before each test as well as after it.
class CardState : public ::testing::Test {
protected:
    void SetUp() override
    {
        desk.SetBackend(&backend);
        desk.SetPkcs15Flags(0);
        desk.SetReaderFlags(0, 0);
        record = AddReaderInfo(desk.Readers(), "Slot Reader");
        ASSERT_NE(record, nullptr);
        reader = new SlotReader();
        // The fixture keeps its pointer to steer the reader but does not delete it.
        record->SetReader(reader);
    }
    void TearDown() override
    {
        // The records go while the backend is still set; the backend itself ends with the fixture,
        // so the desk must let go of it here.
        desk.Readers().Clear();
        desk.SetBackend(nullptr);
        desk.SetPkcs15Flags(0);
        desk.SetReaderFlags(0, 0);
    }
    // Index -1 asks for the card alone; 0 and above also ask for the application at that place.
    ScStatus refresh(int index, bool reset = false) { return desk.RefreshReaderInfo(record, index, reset); }
    SCCard *card() const { return CardOfRecord(record); }

    STokenDesk &desk = STokenDesk::Instance();
    StateOnlyDesk backend{desk};
    SCReaderInfo *record = nullptr;
    SlotReader *reader = nullptr;
};

TEST_F(CardState, SameCardAnswersFromTheCache)
{
    cardmodels::IasWithApplication ias;
    reader->card = &ias.model;
    ASSERT_EQ(refresh(0), SC_OK);
    EXPECT_TRUE(record->TestFlags(RI_CARD_CHANGED));
    ASSERT_EQ(record->ApplicationCount(), 1);
    EXPECT_EQ(labelOf(record->ApplicationObject(0)), "Karta IAS");
    EXPECT_NE(record->ApplicationObject(0)->GetState() & SC_PKCS15_APP_LOADED, 0u);
    EXPECT_EQ(SCPkcs15Lib::CheckCardStateAndReconnectIfNeeded(record), kCardUnchanged);

    // Cleared by hand, so that seeing it set later can only come from the second refresh.
    record->SetFlag(false, RI_CARD_CHANGED);
    SCPkcs15Card *view = record->CardObject();
    SCPkcs15App *application = record->ApplicationObject(0);
    EXPECT_EQ(refresh(0), SC_OK);
    // Comparing addresses shows that the objects were kept, which equal contents would not prove.
    EXPECT_EQ(record->CardObject(), view);
    EXPECT_EQ(record->ApplicationObject(0), application);
    EXPECT_FALSE(record->TestFlags(RI_CARD_CHANGED));
    EXPECT_EQ(reader->connects, 1);
    EXPECT_EQ(reader->inits, 1);
}

TEST_F(CardState, SwappedCardIsCleanedAndReadAgain)
{
    cardmodels::IasWithApplication first("Pierwsza");
    cardmodels::IasWithApplication second("Druga");
    reader->card = &first.model;
    ASSERT_EQ(refresh(0), SC_OK);
    record->SetFlag(false, RI_CARD_CHANGED);
    // Reads the serial into the record first; otherwise its absence after the swap would say
    // nothing.
    ASSERT_EQ(desk.GetCardSerial(record, nullptr, 0, false), 8);
    const SCPkcs15Card *oldView = record->CardObject();

    reader->card = &second.model;
    // Changing the model is not enough: the card state learns of the swap from this answer.
    reader->nextCardState = SC_E_CARD_REMOVED;
    EXPECT_EQ(refresh(0), SC_OK);
    EXPECT_EQ(record->ProductionData(), nullptr);  // the serial went with the old card
    EXPECT_NE(record->CardObject(), oldView);
    EXPECT_TRUE(record->TestFlags(RI_CARD_CHANGED));
    ASSERT_EQ(record->ApplicationCount(), 1);
    EXPECT_EQ(labelOf(record->ApplicationObject(0)), "Druga");
    EXPECT_NE(record->ApplicationObject(0)->GetState() & SC_PKCS15_APP_TOKEN_FLAG, 0u);
    EXPECT_EQ(reader->connects, 2);
}

TEST_F(CardState, ResetByAnotherProcessCountsAsChangeOnlyWhenAsked)
{
    const struct {
        std::uint32_t options;
        bool changed;
    } rows[] = {{0, false}, {kPkcs15ResetIsChange, true}};
    // Both rows get the same reset. Only the option decides whether it drops the card's view and
    // raises the flag, and the reader must be connected again in either case.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.options);
        cardmodels::IasWithApplication ias;
        reader->card = &ias.model;
        desk.SetPkcs15Flags(row.options);
        ASSERT_EQ(refresh(0), SC_OK);
        record->SetFlag(false, RI_CARD_CHANGED);
        const SCPkcs15Card *view = record->CardObject();
        reader->nextCardState = SC_E_CARD_WAS_RESET;
        EXPECT_EQ(refresh(0), SC_OK);
        EXPECT_EQ(record->TestFlags(RI_CARD_CHANGED), row.changed);
        EXPECT_EQ(record->CardObject() != view, row.changed);
        EXPECT_TRUE(reader->IsConnected());
        // The model ends with this pass of the loop while the reader lives on, so the record
        // forgets the card, the reader disconnects and the pointer is cleared before then.
        record->ResetCardState(true);
        reader->Disconnect(0);
        reader->card = nullptr;
    }
}

// The application's profile read that another program's reset upsets
// (its commands refused for a lost protocol) is read again over a new
// connection; it is no unsupported profile.
TEST_F(CardState, ProfileReadUpsetByAnotherProgramIsReadAgain)
{
    cardmodels::IasWithApplication ias;
    reader->card = &ias.model;
    // Connects the card without loading its application, so that the refusals set below fall on
    // the application's profile read and not on the connection.
    ASSERT_EQ(refresh(-1), SC_OK);
    ASSERT_EQ(reader->connects, 1);
    reader->upsetCommands = 2;
    EXPECT_EQ(refresh(0), SC_OK);
    EXPECT_EQ(labelOf(record->ApplicationObject(0)), "Karta IAS");
    // Zero left over proves that the refusals were really met; a refresh that sent no command
    // would leave them standing.
    EXPECT_EQ(reader->upsetCommands, 0);
    EXPECT_GT(reader->connects, 1);
}

// EF(ODF) read after another program reset the card under the profile read
// (the reset acknowledged by the transaction, the selection lost, or the
// command refused) is read again: the application is loaded with its
// objects. A card that has no EF(ODF) stays as it was, not loaded.
TEST_F(CardState, ObjectDirectoryUpsetByAnotherProgramIsReadAgain)
{
    // The first three numbers are the faults to arrange, the last two fields the outcome. 99 is
    // more selections than a refresh makes, so the file stays missing throughout. Then "not found"
    // is believed after one selection if nothing disturbed the card, but needs a second one if a
    // reset was seen: hence 1 and 2 in the last two rows.
    const struct {
        const char *name;
        int resetLocks;
        int lostOdfSelects;
        ScStatus odfSelectResult;
        bool loaded;
        int odfSelects;
    } rows[] = {
        {"reset acknowledged, selection lost", 1, 1, SC_OK, true, 2},
        {"reset reported by the command", 0, 0, SC_E_CARD_WAS_RESET, true, 2},
        {"card without EF(ODF)", 0, 99, SC_OK, false, 1},
        {"card without EF(ODF), reset under its read", 1, 99, SC_OK, false, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        cardmodels::IasWithApplication ias;
        reader->card = &ias.model;
        reader->resetLocks = row.resetLocks;
        reader->lostOdfSelects = row.lostOdfSelects;
        reader->odfSelectResult = row.odfSelectResult;
        reader->odfSelects = 0;
        // The refresh succeeds even for a card without the file; only the loaded state and the
        // directory entry tell the rows apart.
        EXPECT_EQ(refresh(0), SC_OK);
        SCPkcs15App *application = record->ApplicationObject(0);
        ASSERT_NE(application, nullptr);
        EXPECT_EQ(labelOf(application), "Karta IAS");
        EXPECT_EQ((application->GetState() & SC_PKCS15_APP_LOADED) != 0, row.loaded);
        EXPECT_EQ(application->FindDirectoryFile(0xA8, 0) != nullptr, row.loaded);
        EXPECT_EQ(reader->odfSelects, row.odfSelects);
        record->ResetCardState(true);
        reader->Disconnect(0);
        reader->card = nullptr;
        reader->lostOdfSelects = 0;
    }
}

// After EF(ODF) the application's refresh reads the PIN directory and the
// security environments without answering their failed reads. A refresh
// that another program's reset cut short there (the protocol lost) is made
// again over a new connection: the application is loaded with its PINs.
TEST_F(CardState, ApplicationLoadCutShortByAResetIsMadeAgain)
{
    // The undisturbed pass is the measure for the other: one connection there, two when the load
    // has to be made again.
    for (const bool upset : {false, true}) {
        SCOPED_TRACE(upset ? "reset after EF(ODF)" : "undisturbed");
        cardmodels::IasWithApplication ias;
        reader->card = &ias.model;
        reader->loseAfterOdf = upset;
        reader->connects = 0;
        EXPECT_EQ(refresh(0), SC_OK);
        SCPkcs15App *application = record->ApplicationObject(0);
        ASSERT_NE(application, nullptr);
        EXPECT_NE(application->GetState() & SC_PKCS15_APP_LOADED, 0u);
        // The loaded state could be set although a later read failed, so the PIN object itself is
        // asked for.
        ASNobject *pin = nullptr;
        EXPECT_EQ(application->GetAuthObjectInfo(SC_PKCS15_USER_PIN, &pin), SC_OK);
        EXPECT_NE(pin, nullptr);
        // In the upset pass this shows that the prepared loss took place, without which the test
        // would pass for nothing.
        EXPECT_FALSE(reader->loseAfterOdf);
        EXPECT_EQ(reader->connects, upset ? 2 : 1);
        record->ResetCardState(true);
        reader->Disconnect(0);
        reader->card = nullptr;
    }
}

// What another program's use of the card makes a card step try again, how
// often and whether the card is connected anew first.
TEST_F(CardState, CardStepsTriedAgainWhileAnotherProgramUpsetsTheCard)
{
    const ScStatus cardAnswer = static_cast<ScStatus>(0xE0016986);    // no current file
    const ScStatus fileNotFound = SC_E_FILE_NOT_FOUND;
    // `first` is what the failing tries return and `failures` how many of them fail before one
    // succeeds; `tries` is the number of calls expected. A lost protocol with 2 failures takes 3
    // tries, while 9 failures meet the limit of 5 and the last error is handed back.
    const struct {
        const char *name;
        CardStep kind;
        ScStatus first;
        int failures;
        int tries;
        bool reconnected;
        ScStatus result;
    } rows[] = {
        {"card held by a transaction", CardStep::Commands, SC_E_CARD_IS_USED, 1, 2, false, SC_OK},
        {"protocol lost by a reset", CardStep::Commands, SC_E_CARD_PROTO_MISMATCH, 2, 3, true, SC_OK},
        {"reset reported", CardStep::Commands, SC_E_CARD_WAS_RESET, 1, 2, true, SC_OK},
        {"upset that lasts: five tries", CardStep::Commands, SC_E_CARD_IS_USED, 9, 5, false, SC_E_CARD_IS_USED},
        {"a command's card answer stands", CardStep::Commands, cardAnswer, 1, 1, false, cardAnswer},
        {"a read that lost its file is read again", CardStep::ReadsOnly, cardAnswer, 1, 2, false, SC_OK},
        {"a read's other card answers stand", CardStep::ReadsOnly, fileNotFound, 1, 1, false, fileNotFound},
        {"other failures stand", CardStep::ReadsOnly, SC_E_NO_MEMORY, 1, 1, false, SC_E_NO_MEMORY},
    };
    cardmodels::IasWithApplication ias;
    reader->card = &ias.model;
    // The step needs a connected reader to begin with, so that a reconnection stands out as an
    // extra connect.
    ASSERT_EQ(refresh(0), SC_OK);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const int connectsBefore = reader->connects;
        int tries = 0;
        const ScStatus rv = RetryWhileCardUpset(reader, row.kind, [&] {
            // With 2 failures, calls 1 and 2 return the row's error and call 3 returns SC_OK.
            return ++tries <= row.failures ? row.first : SC_OK;
        });
        EXPECT_EQ(rv, row.result);
        EXPECT_EQ(tries, row.tries);
        EXPECT_EQ(reader->connects > connectsBefore, row.reconnected);
        EXPECT_TRUE(reader->IsConnected());
    }
}

TEST_F(CardState, EmptyReaderAndLostReaderStoreTheirResultForAll)
{
    // Set by hand to show that the result of an empty reader takes the flag away.
    record->SetFlag(true, RI_NOT_INITIALIZED);
    EXPECT_EQ(refresh(0), SC_E_NO_SMARTCARD);
    // Index -1 holds the result of the card as a whole, which is what a reader without a card
    // leaves behind.
    EXPECT_EQ(record->Status(-1), SC_E_NO_SMARTCARD);
    EXPECT_FALSE(record->TestFlags(RI_NOT_INITIALIZED));

    cardmodels::IasWithApplication ias;
    reader->card = &ias.model;
    ASSERT_EQ(refresh(0), SC_OK);
    // Unplugged: the running reader is released and started again, which fails.
    reader->present = false;
    EXPECT_EQ(refresh(0), SC_E_READER_NOT_AVAILABLE);
    EXPECT_EQ(reader->releases, 1);
    // The second start is the failed one: the reader counts attempts, not successes.
    EXPECT_EQ(reader->inits, 2);
    EXPECT_EQ(record->Status(-1), SC_E_READER_NOT_AVAILABLE);
    EXPECT_EQ(record->ApplicationCount(), 0);
    EXPECT_EQ(record->CardObject(), nullptr);
    // Back again: started and connected anew.
    reader->present = true;
    EXPECT_EQ(refresh(0), SC_OK);
    EXPECT_EQ(record->ApplicationCount(), 1);
}

TEST_F(CardState, ApplicationIndexBeyondTheCard)
{
    cardmodels::IasWithApplication ias;
    reader->card = &ias.model;
    // The card has one application, at index 0, so 1 is the first index beyond it. The error
    // concerns that index alone: the card itself answers SC_OK on the next line.
    EXPECT_EQ(refresh(1), SC_E_PKCS15_NO_APPLICATION);
    EXPECT_EQ(refresh(-1), SC_OK);

    // A card with no driver of its own and no PKCS#15 structure, taken as the
    // generic card.
    record->ResetCardState(true);
    reader->Disconnect(0);
    orvalis::test::IsoCard plain{SCSIM_PROTOCOL_T1};
    reader->card = &plain;
    // Set before the card is first looked at, since the option decides whether the connection is
    // made at all.
    desk.SetPkcs15Flags(kPkcs15ConnectAllowGeneric);
    EXPECT_EQ(refresh(0), SC_E_PKCS15_NO_PROFILES);
    EXPECT_FALSE(record->TestFlags(RI_NOT_INITIALIZED));
    EXPECT_TRUE(record->TestFlags(RI_NO_INIT_CAPABILITY));
    EXPECT_EQ(record->ApplicationCount(), 0);
}

TEST_F(CardState, CardWithoutDriverIsUnsupported)
{
    orvalis::test::IsoCard plain{SCSIM_PROTOCOL_T1};
    reader->card = &plain;
    // The same kind of card as the plain one above, but without the option for generic cards it
    // fails earlier, as unsupported, and not for its missing structure.
    EXPECT_EQ(refresh(0), SC_E_CARD_UNSUPPORTED);
    EXPECT_TRUE(record->TestFlags(RI_CARD_ERROR));
    EXPECT_EQ(record->Status(-1), SC_E_CARD_UNSUPPORTED);
}

TEST_F(CardState, ResetRequestForgetsWhatWasRead)
{
    cardmodels::IasWithApplication ias;
    reader->card = &ias.model;
    ASSERT_EQ(refresh(0), SC_OK);
    record->SetFlag(false, RI_CARD_CHANGED);
    // Kept to show that the view is built again although the card was never taken out.
    const SCPkcs15Card *view = record->CardObject();
    EXPECT_EQ(refresh(0, true), SC_OK);
    EXPECT_NE(record->CardObject(), view);
    EXPECT_TRUE(record->TestFlags(RI_CARD_CHANGED));
    EXPECT_EQ(reader->connects, 1);  // the card itself stays connected
}

// Secure messaging of an IAS-ECC application whose references name the
// device key 01 and carry key descriptors set by the test.
class SecureMessaging : public CardState {
protected:
    // The order matters. The device key must be in the model before a channel is tried, and the
    // card is refreshed with -1 so that none is tried yet. The application is then loaded
    // directly, which makes its references available for a test to change before its own
    // refresh(0).
    void SetUp() override
    {
        CardState::SetUp();
        ias.model.setDeviceKey(0x01, kSharedKey);
        reader->card = &ias.model;
        ASSERT_EQ(refresh(-1), SC_OK);
        application = record->ApplicationObject(0);
        ASSERT_NE(application, nullptr);
        ASSERT_EQ(application->Refresh(false), SC_OK);
        refs = application->GetSecurityReferences();
    }
    // Stores the identifier as three bytes, highest first, and a zero: 0xBF8A01 becomes BF 8A 01
    // 00. The reference is set to 01 on every call because failed attempts switch it to 0xFF.
    // Descriptors are appended, so they are tried in the order of the calls.
    void addKey(std::uint32_t identifier)
    {
        auto *header = new SCFileHeader(true);
        const std::uint8_t content[] = {static_cast<std::uint8_t>(identifier >> 16),
                                        static_cast<std::uint8_t>(identifier >> 8),
                                        static_cast<std::uint8_t>(identifier), 0x00};
        ASSERT_TRUE(header->SetContent(content, sizeof content));
        refs->FurtherHeaders().AddTail(header);
        refs->SetRef(SC_PD_REF10, 0x01);
    }
    bool channelOpen() const { return card()->IsSecureMessagingActive(); }

    // A member, unlike the cards of the other tests, so it is still alive when TearDown clears the
    // records.
    cardmodels::IasWithApplication ias;
    SCPkcs15App *application = nullptr;
    SCCardProfile *refs = nullptr;
};

TEST_F(SecureMessaging, MatchingDesKeySetsUpAnAutomaticChannel)
{
    // The last byte carries the key reference: 05 does not match the reference 01 set by addKey,
    // the 01 of the next descriptor does.
    addKey(0xBF8A05);  // another reference: passed over
    addKey(0xBF8A01);
    EXPECT_EQ(refresh(0), SC_OK);
    ASSERT_TRUE(channelOpen());
    EXPECT_TRUE(card()->GetSmCtx()->IsAutoReestablish());
    EXPECT_EQ(card()->GetSmCtx()->GetKeyId(), 0x01);
    // A later refresh keeps the channel.
    const int authentications = ias.model.authentications();
    // The model counts authentications, so an unchanged number shows that the channel was kept and
    // not set up again.
    EXPECT_EQ(refresh(0), SC_OK);
    EXPECT_EQ(ias.model.authentications(), authentications);
}

TEST_F(SecureMessaging, FirstFailingKeyGivesWayToTheNext)
{
    addKey(0xBF8A01);
    addKey(0xBF8B01);
    // One refusal only: the next EXTERNAL AUTHENTICATE (82) gets 6300, which uses up the first
    // descriptor and leaves the second to succeed.
    ias.model.answerNext(0x82, 0x6300);
    EXPECT_EQ(refresh(0), SC_OK);
    EXPECT_TRUE(channelOpen());
    // The reference is not switched off, because one of the keys worked.
    EXPECT_EQ(refs->GetRef(SC_PD_REF10), 0x01);
}

TEST_F(SecureMessaging, FailingKeysAreSwitchedOffAndThePolicyDecides)
{
    const struct {
        std::uint32_t mode;
        bool fails;
    } rows[] = {{kSmModeAutomatic, false}, {kSmModeRequiredIfSupported, true}, {kSmModeAlwaysRequired, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mode);
        addKey(0xBF8A01);
        addKey(0xBF8B01);
        // Lasts for all attempts, so both descriptors fail in each row and only the mode decides
        // whether that is an error.
        ias.model.tamperAuthentication(true);
        desk.SetReaderFlags(row.mode, kSmModeSelector);
        // Clears the result the row before left for application 0, so that each row starts from
        // the same state.
        record->SetStatus(SC_OK, 0);
        const ScStatus rv = refresh(0);
        EXPECT_EQ(rv < 0, row.fails) << std::hex << rv;
        EXPECT_FALSE(channelOpen());
        EXPECT_EQ(refs->GetRef(SC_PD_REF10), 0xFF);
        // The references live through all rows; without this the next row would try the old
        // descriptors as well as its own.
        refs->FurtherHeaders().Clear();
    }
}

TEST_F(SecureMessaging, ModeOffAttemptsNothing)
{
    addKey(0xBF8A01);
    desk.SetReaderFlags(kSmModeOff, kSmModeSelector);
    const int authentications = ias.model.authentications();
    EXPECT_EQ(refresh(0), SC_OK);
    EXPECT_FALSE(channelOpen());
    EXPECT_EQ(ias.model.authentications(), authentications);
    // Still 01: with the mode off the key is not tried and so not marked as failed, unlike in the
    // test that switches off the kind of key.
    EXPECT_EQ(refs->GetRef(SC_PD_REF10), 0x01);
}

TEST_F(SecureMessaging, KindsSwitchedOffAreNotTried)
{
    addKey(0xBF8A01);
    // The mode stays automatic, so the missing channel is no error here although the only
    // descriptor is of a kind that is switched off.
    desk.SetReaderFlags(kSmNoDes, kSmNoDes);
    EXPECT_EQ(refresh(0), SC_OK);
    EXPECT_FALSE(channelOpen());
    EXPECT_EQ(refs->GetRef(SC_PD_REF10), 0xFF);
    // Always required: no channel is an error.
    desk.SetReaderFlags(kSmModeAlwaysRequired, kSmModeSelector);
    // Takes back the earlier result of application 0 before the same card is judged under the
    // stricter mode.
    record->SetStatus(SC_OK, 0);
    EXPECT_EQ(refresh(0), SC_E_PKCS15_UNSUPPORTED_PROFILE);
}

// Diffie-Hellman secure messaging over the X9.42 parameters the
// application's TokenInfo names.
TEST_F(CardState, DiffieHellmanChannelFromTheTokenInfo)
{
    // The card's TokenInfo must hold the parameters when the card is built, so they are taken from
    // a separate model set to the same named group. With different groups the two sides could not
    // agree on a key.
    orvalis::test::IasCard group;  // the model's group, for its parameters
    group.setDhGroup("dh_1024_160");
    const nlohmann::json dh =
        cardmodels::dhTokenInfo(group.dhParameter("p"), group.dhParameter("q"), group.dhParameter("g"), 5);
    // The channel opens only in the automatic mode with no kind switched off. The other rows tell
    // two ways of having none apart by the reference checked below: mode off keeps the 5 given to
    // the TokenInfo, a kind switched off turns it into 0xFF.
    const struct {
        std::uint32_t mode, kinds;
        bool open;
    } rows[] = {{kSmModeAutomatic, 0, true}, {kSmModeOff, 0, false}, {kSmModeAutomatic, kSmNoDh, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mode | row.kinds);
        cardmodels::IasWithApplication ias("Karta IAS", {}, dh);
        ias.model.setDhGroup("dh_1024_160");
        reader->card = &ias.model;
        desk.SetReaderFlags(row.mode | row.kinds, kSmModeSelector | kSmKindMask);
        // No channel is still a success in these rows, since none of them uses a mode that
        // requires one.
        EXPECT_EQ(refresh(0), SC_OK);
        ASSERT_NE(card(), nullptr);
        EXPECT_EQ(card()->IsSecureMessagingActive(), row.open);
        const SCCardProfile *refs = record->ApplicationObject(0)->GetSecurityReferences();
        EXPECT_EQ(refs->GetRef(SC_PD_FLAG22), row.kinds ? 0xFF : 5);
        record->ResetCardState(true);
        reader->Disconnect(0);
        reader->card = nullptr;
    }
}

}  // namespace
