// ClassIC personalisation against the ClassIC card model: the applet's
// installation, the default objects of the master file and of a
// directory, and whole personalisations with the trace on, under a
// GlobalPlatform channel and under ISO secure messaging, of which no PIN,
// key or system-key byte may reach the trace.
#include "classic_card_support.h"

#include "libsmartcard/sc_filehdr_classic.h"
#include "libsmartcard/sc_smctx.h"

#include "testsupport/rsa_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace classictest;
using orvalis::test::RsaKeyParts;
using orvalis::test::RsaPeer;

namespace {

// 0x80000011 is above the largest positive 32-bit int, so the cast yields a negative number with
// the same bit pattern. The driver takes the type as a signed int, and the tests pass this
// constant on unchanged.
constexpr int kType = static_cast<int>(0x80000011);
const Bytes kNewSystemKey = fromHex("c1c2c3c4c5c6c7c8d1d2d3d4d5d6d7d8");
// The three channel keys are given to the card model and to the driver in different orders:
// setKeys() takes ENC, MAC, DEK, OpenGpSecureChannel() takes MAC, ENC, DEK.
const Bytes kGpEnc = fromHex("404142434445464748494a4b4c4d4e4f");
const Bytes kGpMac = fromHex("505152535455565758595a5b5c5d5e5f");
const Bytes kGpDek = fromHex("606162636465666768696a6b6c6d6e6f");
// Eight digits long. The padding step of the fresh-card test copies exactly eight characters from
// here, so a shorter PIN would make it read past the string.
const char *const kSoPin = "87654321";
const char *const kUserPin = "24681357";
// Turns on these five trace kinds at once, so that a search for secrets covers what each of them
// writes.
constexpr std::uint32_t kAllTraces =
    SC_TRACE_APDU | SC_TRACE_SM | SC_TRACE_CONNECTION | SC_TRACE_TRANSACTION | SC_TRACE_SECURE_CHANNEL;

// Takes the characters without the terminating zero, so the result can be compared with names and
// PINs as the card stores or the trace shows them.
Bytes bytesOf(const char *s)
{
    return Bytes(text(s), text(s) + std::char_traits<char>::length(s));
}

// Counts the logged commands by INS and P2 alone; CLA and P1 are ignored, so a plain and a
// protected form of one command count alike. The log reaches back to the model's last
// clearReceived().
std::size_t count(const ClassicCard &model, std::uint8_t ins, std::uint8_t p2)
{
    const auto &log = model.received();
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [&](const ClassicCard::Received &r) { return r.apdu.ins == ins && r.apdu.p2 == p2; }));
}

// The profile of the whole personalisation: besides SO PIN, user PIN, system
// key and environment, the SO-or-system-key combination 1F and the
// SO-system-key-or-user combination 1E.
SCCardProfile fullProfile()
{
    SCCardProfile profile = personalisationProfile();
    profile.SetRef(SC_PD_SO_OR_SYS_KEY, 0x1F);
    profile.SetRef(SC_PD_SO_SYS_KEY_OR_USER, 0x1E);
    return profile;
}

// Builds an installation block: three AIDs, each behind its length byte, then the marker, 04, the
// parameters behind their length, and a last byte. Its size is 3 * (1 + aidLength) + 3 +
// parametersLength + 1, so lengths 5 and 23 give 18 + 3 + 23 + 1 = 45 bytes.
Bytes installBlock(std::uint8_t aidLength, std::uint8_t marker, std::uint8_t parametersLength, std::uint8_t last)
{
    Bytes block;
    // The AIDs differ in their last byte alone, which is the running number. With five bytes the
    // third one is A0 A1 A2 A3 03, the application that the installation test looks for
    // afterwards.
    for (std::uint8_t n = 1; n <= 3; ++n) {
        block.push_back(aidLength);
        for (std::uint8_t i = 0; i < aidLength; ++i)
            block.push_back(static_cast<std::uint8_t>(i == aidLength - 1 ? n : 0xA0 + i));
    }
    block.push_back(marker);
    block.push_back(0x04);
    block.push_back(parametersLength);
    // The length 0x15 (21) covers the five bytes behind it and the 16 bytes of the system key.
    // With C9 and the length byte itself this makes 23 parameter bytes.
    const Bytes c9 = {0xC9, 0x15, 0x40, 0x40, kSysKeyRef, kSysKeyRef, 0x11};
    Bytes parameters = c9;
    parameters.insert(parameters.end(), kSystemKey.begin(), kSystemKey.end());
    // Fits the 23 bytes to the requested length: 24 adds a zero byte, 22 cuts off the last byte of
    // the key. The C9 length stays at 0x15 either way.
    parameters.resize(parametersLength, 0x00);
    block.insert(block.end(), parameters.begin(), parameters.end());
    block.push_back(last);
    return block;
}

TEST(ClassicInstall, InstallAppletChecksTheBlock)
{
    ClassicCard model(classicAtr(true, 0x07), SCSIM_PROTOCOL_T1);
    ClassicConnection connection(model);
    ASSERT_NE(connection.card, nullptr);
    SCCard_ClassIC &card = *connection.card;
    cardtest::TraceCapture trace;
    card.SetTraceFlags(kAllTraces);
    const Bytes valid = installBlock(5, 0x01, 23, 0x00);
    ASSERT_EQ(valid.size(), 45u);
    // Each bad block departs from the valid one in one respect. The AIDs of four bytes come with
    // 26 parameter bytes, which keeps the total at 15 + 3 + 26 + 1 = 45, so the length check
    // passes and the AID length itself is judged. With 22 parameter bytes the total falls to 44.
    // The valid block stands last because it changes the card.
    const struct {
        const char *what;
        Bytes block;
        ScStatus expected;
    } cases[] = {
        {"44 bytes", Bytes(valid.begin(), valid.end() - 1), SC_E_INVALID_DATA_LENGTH},
        {"79 bytes", installBlock(16, 0x01, 24, 0x00), SC_E_INVALID_DATA_LENGTH},
        {"last byte not 00", installBlock(5, 0x01, 23, 0x01), SC_E_INVALID_DATA_VALUE},
        {"marker not 01", installBlock(5, 0x02, 23, 0x00), SC_E_INVALID_DATA_VALUE},
        {"AIDs of 4 bytes", installBlock(4, 0x01, 26, 0x00), SC_E_INVALID_DATA_VALUE},
        {"parameters of 22 bytes", installBlock(5, 0x01, 22, 0x00), SC_E_INVALID_DATA_LENGTH},
        {"45 bytes", valid, SC_OK},
    };
    for (const auto &c : cases)
        EXPECT_EQ(card.InstallApplet(c.block.data(), static_cast<std::uint32_t>(c.block.size())), c.expected) << c.what;
    // The third AID of the block is the one under which the applet is registered.
    EXPECT_TRUE(model.cardManager().hasApplication(fromHex("a0a1a2a303")));
    // Only the valid block was sent.
    EXPECT_EQ(count(model, 0xE6, 0x00), 1u);
    // Looks for the first six key bytes in the form the trace prints, so a display that breaks off
    // before the end of the key is found too.
    EXPECT_EQ(trace.text().find(traced(Bytes(kSystemKey.begin(), kSystemKey.begin() + 6))), std::string::npos);
}

TEST(ClassicInstall, InitializeCardArguments)
{
    SCCardProfile profile(SC_PD_UNUSED, SC_PD_UNUSED, SC_PD_UNUSED);
    profile.SetRef(SC_PD_SYS_KEY, 0x01);
    // 24 bytes, a wrong length for the system key, which has 16.
    const Bytes longKey(24, 0x11);
    {
        ClassicCard model(classicAtr(true, 0x07), SCSIM_PROTOCOL_T1);
        ClassicConnection connection(model);
        SCCard_ClassIC &card = *connection.card;
        // Empties the log after connecting, so that the check for an empty log further down speaks
        // of the refused calls alone.
        model.clearReceived();
        // The default system key is static and shared by all card objects. It is cleared first,
        // since a key left there would let the call without a key succeed.
        SCCard_ClassIC::SetDefaultSystemKey(nullptr, 0);
        EXPECT_EQ(card.InitializeCard(kType, &profile, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
                  SC_E_INVALID_KEY_LENGTH);
        EXPECT_EQ(
            card.InitializeCard(kType, &profile, 0, nullptr, 0, longKey.data(), 24, nullptr, nullptr, nullptr, nullptr),
            SC_E_INVALID_KEY_LENGTH);
        SCCardProfile tooHigh = profile;
        // 0x25 is 37 and so above 0x1F, the highest reference used for these objects. The driver
        // refuses it before it sends a command.
        tooHigh.SetRef(SC_PD_SYS_KEY, 0x25);
        EXPECT_EQ(card.InitializeCard(kType, &tooHigh, 0, nullptr, 0, kSystemKey.data(), 16, nullptr, nullptr, nullptr,
                                      nullptr),
                  SC_E_BAD_PARAMS);
        EXPECT_TRUE(model.received().empty());

        // The default system key, a setting of the driver.
        SCCard_ClassIC::SetDefaultSystemKey(kSystemKey.data(), 16);
        // A null key of length 0 now falls back on the default key; the same arguments failed
        // above while no default was set.
        ASSERT_EQ(card.InitializeCard(kType, &profile, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr),
                  SC_OK);
        // Takes the static default back, so that it does not reach into the tests that run later
        // in this process.
        SCCard_ClassIC::SetDefaultSystemKey(nullptr, 0);
        // The fifth byte is the system key's reference 01. The sixth repeats it, because the
        // profile leaves entry 11 unset, and the seventh is one higher: 01 01 02. The 16 key bytes
        // follow and are compared separately.
        EXPECT_EQ(toHex(Bytes(model.installParameters().begin(), model.installParameters().begin() + 7)),
                  "c9154040010102");
        EXPECT_EQ(toHex(Bytes(model.installParameters().begin() + 7, model.installParameters().end())),
                  toHex(kSystemKey));
        // The same valid arguments on a card that now has the applet: the second initialisation is
        // refused.
        EXPECT_EQ(card.InitializeCard(kType, &profile, 0, nullptr, 0, kSystemKey.data(), 16, nullptr, nullptr, nullptr,
                                      nullptr),
                  SC_E_ALREADY_INITIALIZED);
    }
    // A second, empty card is needed, because the first one now counts as initialised.
    ClassicCard model(classicAtr(true, 0x07), SCSIM_PROTOCOL_T1);
    ClassicConnection connection(model);
    // Entry 11 of the profile replaces the sixth parameter byte, and the seventh again follows it
    // by one. The system key stays at 01, so the end changes from 01 01 02 to 01 05 06.
    profile.SetRef(11, 0x05);
    ASSERT_EQ(connection.card->InitializeCard(kType, &profile, 0, nullptr, 0, kSystemKey.data(), 16, nullptr, nullptr,
                                              nullptr, nullptr),
              SC_OK);
    EXPECT_EQ(toHex(Bytes(model.installParameters().begin(), model.installParameters().begin() + 7)), "c9154040010506");
}

TEST(ClassicInstall, FreshCardPersonalised)
{
    ClassicCard model(classicAtr(true, 0x07), SCSIM_PROTOCOL_T1);
    ClassicConnection connection(model);
    SCCard_ClassIC &card = *connection.card;
    const SCCardProfile profile = fullProfile();
    const char *name = "ORVALIS";
    // The name length 0xFFFF stands for a zero-terminated string; the header checked below holds
    // the seven characters of the name. The PINs are passed without any length.
    ASSERT_EQ(card.InitializeCard(kType, &profile, 0, text(name), 0xFFFF, kSystemKey.data(), 16, text(kSoPin), nullptr,
                                  text(kUserPin), nullptr),
              SC_OK);
    EXPECT_TRUE(model.appletInstalled());
    EXPECT_EQ(card.GetLifeCycleState(), SC_LIFE_CYCLE_ACTIVATED);
    EXPECT_TRUE(model.hasEnvironment(kEnvironment));
    ASSERT_NE(model.object(0x00, 0x1F), nullptr);
    // The combination 1F lists the system key 10 and the SO PIN 01, with FF in the last place.
    EXPECT_EQ(toHex(model.object(0x00, 0x1F)->value), "1001ff");
    ASSERT_NE(model.object(0x00, 0x1E), nullptr);
    // The combination 1E is nested: it lists the user PIN 02 and the combination 1F, and through
    // the latter the SO PIN and the system key.
    EXPECT_EQ(toHex(model.object(0x00, 0x1E)->value), "021fff");
    const ClassicCard::Object *so = model.object(0x00, kSoPinRef);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->options[1], 10);
    // A fresh card gets no user PIN here.
    EXPECT_EQ(model.object(0x00, kUserPinRef), nullptr);

    Bytes header = model.masterFileHeader();
    // Walks the header as a row of tag, one length byte and value, stepping 2 + length each time.
    // The bound i + 1 < size keeps the length byte inside the buffer. A tag that is not there
    // gives an empty result, so the comparisons below then fail instead of reading elsewhere.
    const auto tag = [&](std::uint8_t t) {
        for (std::size_t i = 0; i + 1 < header.size(); i += 2u + header[i + 1])
            if (header[i] == t)
                return Bytes(header.begin() + static_cast<std::ptrdiff_t>(i + 2),
                             header.begin() + static_cast<std::ptrdiff_t>(i + 2 + header[i + 1]));
        return Bytes{};
    };
    // The nine access bytes. 1F, the SO-or-system-key combination, stands in the second and eighth
    // place, the system key 10 in the third and seventh.
    EXPECT_EQ(toHex(tag(0x86)), "001f10ff00ff101fff");
    // All 24 secure messaging bytes are FF: no key is named, so this card demands no secure
    // messaging for its master file yet.
    EXPECT_EQ(tag(0xCB), Bytes(24, 0xFF));
    EXPECT_EQ(tag(0x84), bytesOf(name));
    // The cached header follows the card.
    std::uint16_t length = 0;
    // Reads the driver's own copy, not the model's. It must show the same nine bytes, since later
    // calls take their conditions from the cached header.
    const std::uint8_t *cached = card.GetCachedMfHeader()->GetSecurityAttributes(&length);
    EXPECT_EQ(toHex(cached, length), "001f10ff00ff101fff");

    // Extends the eight digits with FF to 127 bytes. That the card accepts this block shows the
    // padding and length with which the SO PIN was stored.
    Bytes padded(127, 0xFF);
    std::copy_n(kSoPin, 8, padded.begin());
    EXPECT_EQ(card.VerifyPin(kSoPinRef, padded.data(), 127), SC_OK);
}

// A master-file header the driver cannot work with, and a wrong system key.
TEST(ClassicDefaults, UnsupportedMasterFileHeaders)
{
    AuthenticatedCard c;
    const SCCardProfile profile = personalisationProfile();
    // Makes a header with just the parts a case needs. An empty array leaves its tag out
    // altogether, which is not the same as a tag full of FF. The returned pointer owns the header.
    const auto header = [](const Bytes &access, const Bytes &sm) {
        auto *h = new SCFileHeader_ClassIC(false);
        h->SetFileId(0x3F00);
        if (!access.empty())
            h->SetSecurityAttributes(access.data(), static_cast<std::uint16_t>(access.size()));
        if (!sm.empty())
            h->SetTag(0xCB, sm.data(), static_cast<std::uint16_t>(sm.size()));
        return std::unique_ptr<SCFileHeader_ClassIC>(h);
    };
    const Bytes access = fromHex("0001100010101010ff");
    Bytes sm(24, 0xFF);
    // Bytes 2, 12 and 14 name key 10 and their neighbours 3, 13 and 15 name key 11. This is the
    // consistent pattern from which the two faulty arrays are derived.
    sm[2] = sm[12] = sm[14] = 0x10;
    sm[3] = sm[13] = sm[15] = 0x11;
    Bytes skewed = sm;
    // Byte 14 now names key 12 while byte 12 still names 10; the driver refuses a header in which
    // these two differ.
    skewed[14] = 0x12;
    Bytes halfDelete = sm;
    // Byte 11 names key 05 while byte 10 stays FF. The secure messaging test further down sets
    // both to 10, and that header is accepted.
    halfDelete[11] = 0x05;
    SCCardProfile noKey = profile;
    noKey.SetRef(SC_PD_SYS_KEY, SC_PD_UNUSED);
    // Each case owns its header; the call borrows the raw pointer. A null trace text means that
    // the failure must leave no line naming CreateDefaultMfBSObjects.
    const struct {
        const char *what;
        std::unique_ptr<SCFileHeader_ClassIC> mf;
        const SCCardProfile *profile;
        ScStatus expected;
        const char *trace;
    } cases[] = {
        {"no access array", header({}, {}), &profile, SC_E_BAD_PARAMS,
         "SCCard_ClassIC::CreateDefaultMfBSObjects(): Invalid MF header was given - no AC or no SM conditions"},
        {"SM byte 12 not byte 14", header(access, skewed), &profile, SC_E_CARD_INCORRECTLY_INITIALIZED,
         "SCCard_ClassIC::CreateDefaultMfBSObjects(): unsupported MF header type and contents - can't modify card "
         "contents"},
        {"no system key", header(access, {}), &noKey, SC_E_CARD_INCORRECTLY_INITIALIZED,
         "SCCard_ClassIC::CreateDefaultMfBSObjects(): unsupported MF header type and contents"},
        {"SM bytes 10 and 11 disagree", header(access, halfDelete), &profile, SC_E_CARD_INCORRECTLY_INITIALIZED,
         nullptr},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        // A new capture for each case, so that a message of the case before cannot satisfy the
        // search.
        cardtest::TraceCapture trace;
        c.model().clearReceived();
        EXPECT_EQ(c.card.CreateDefaultMfBSObjects(test.profile, test.mf.get(), nullptr, 0, nullptr, -1, nullptr,
                                                  nullptr, -1, nullptr, kType, nullptr, 0, 0),
                  test.expected);
        if (test.trace != nullptr)
            EXPECT_NE(trace.text().find(test.trace), std::string::npos) << trace.text();
        else
            EXPECT_EQ(trace.text().find("CreateDefaultMfBSObjects"), std::string::npos);
        // The header is judged before anything is sent, so a refused one leaves the card
        // untouched.
        EXPECT_TRUE(c.model().received().empty());
    }

    cardtest::TraceCapture trace;
    const Bytes wrong(16, 0x77);
    // No header is passed here, so the call gets as far as the authentication, which fails with
    // the wrong key.
    EXPECT_EQ(c.card.CreateDefaultMfBSObjects(&profile, nullptr, wrong.data(), 16, nullptr, -1, nullptr, nullptr, -1,
                                              nullptr, kType, nullptr, 0, 0),
              SC_E_AUTH_FAILED);
    EXPECT_NE(trace.text().find("SCCard_ClassIC::CreateDefaultMfBSObjects(): SysKey Authentication failed"),
              std::string::npos);
}

TEST(ClassicDefaults, ExistingEnvironmentIsKept)
{
    AuthenticatedCard c;
    const SCCardProfile profile = personalisationProfile();
    // The first run creates the environment, and the check after it makes sure of that. Without it
    // the second run would have nothing to keep.
    ASSERT_EQ(c.card.CreateDefaultMfBSObjects(&profile, nullptr, nullptr, 0, nullptr, -1, nullptr, nullptr, -1, nullptr,
                                              kType, nullptr, 0, 0),
              SC_OK);
    ASSERT_TRUE(c.model().hasEnvironment(kEnvironment));
    c.model().clearReceived();
    ASSERT_EQ(c.card.CreateDefaultMfBSObjects(&profile, nullptr, nullptr, 0, nullptr, -1, nullptr, nullptr, -1, nullptr,
                                              kType, nullptr, 0, 0),
              SC_OK);
    // The second run finds the environment by restoring it once. No command with P2 6D may follow,
    // whatever its instruction.
    EXPECT_EQ(count(c.model(), 0x22, kEnvironment), 1u);  // MSE RESTORE
    for (const ClassicCard::Received &r : c.model().received())
        EXPECT_NE(r.apdu.p2, 0x6D) << toHex(Bytes{r.apdu.ins});
}

TEST(ClassicDefaults, MasterFileHeaderUpdate)
{
    AuthenticatedCard c;
    // Loads the header into the cache first; the pointer fetched next belongs to the card object
    // and is changed in place by the updates below.
    ASSERT_EQ(c.card.RefreshMfHeader(), SC_OK);
    SCFileHeader *mf = c.card.GetCachedMfHeader();
    ASSERT_NE(mf, nullptr);
    std::uint16_t length = 0;
    // Copies the nine access bytes out of the header, because the same header is handed to
    // UpdateMfHeader() as the one to change.
    const Bytes access(mf->GetSecurityAttributes(&length), mf->GetSecurityAttributes(&length) + 9);
    c.model().clearReceived();
    // These access bytes are the header's own, and neither a name nor secure messaging bytes are
    // given. The call asks for nothing new and is refused without a command.
    EXPECT_EQ(c.card.UpdateMfHeader(nullptr, 0, access.data(), nullptr, mf, 0), SC_E_BAD_PARAMS);
    EXPECT_TRUE(c.model().received().empty());
    const char *name = "ABCDEFGHIJKLMNOPQRST";
    // The name has 20 characters and again ends at its terminating zero. Sixteen are kept, A to P,
    // and the passed header object shows the shortened name afterwards.
    ASSERT_EQ(c.card.UpdateMfHeader(text(name), 0xFFFF, access.data(), nullptr, mf, 3), SC_OK);
    const std::uint8_t *written = mf->GetDfName(&length);
    EXPECT_EQ(Bytes(written, written + length), bytesOf("ABCDEFGHIJKLMNOP"));
    // With 0 as the last argument and no access bytes the call fails, although a name is given.
    EXPECT_EQ(c.card.UpdateMfHeader(text(name), 0xFFFF, nullptr, nullptr, mf, 0), SC_E_BAD_PARAMS);
}

TEST(ClassicDefaults, MayReplaceObject)
{
    SCCardProfile profile = personalisationProfile();
    profile.SetRef(SC_PD_SO_OR_USER, 0x1D);
    const std::uint8_t o = profile.GetSoOrUserRef();
    ASSERT_EQ(o, 0x1D);
    // The reference must differ from the other two combinations of the profile. If it matched one
    // of them, the expectations below would mix two conditions.
    ASSERT_NE(o, profile.GetSoOrSysKeyRef());
    ASSERT_NE(o, profile.GetSysKeyOrUserRef());
    for (std::uint8_t reference : {kSoPinRef, kUserPinRef, kSysKeyRef, std::uint8_t{0x05}, o}) {
        // The third argument is the access condition. 00 allows the replacement of each of these
        // objects, FF forbids it for each.
        EXPECT_TRUE(SCCard_ClassIC::MayReplaceObject(profile, reference, 0x00));
        EXPECT_FALSE(SCCard_ClassIC::MayReplaceObject(profile, reference, 0xFF));
        // An object that takes part in the condition is not replaced: under the SO-or-user
        // condition 1D these are the two PINs and 1D itself. Deleting one of them would remove
        // what the authentication for its re-creation rests on. The system key and object 05 stay
        // replaceable.
        const bool expected = reference != kSoPinRef && reference != kUserPinRef && reference != o;
        EXPECT_EQ(SCCard_ClassIC::MayReplaceObject(profile, reference, o), expected) << int(reference);
    }
    // The SO-or-system-key condition spares the system key and the SO PIN.
    const std::uint8_t c = profile.GetSoOrSysKeyRef();
    EXPECT_FALSE(SCCard_ClassIC::MayReplaceObject(profile, kSysKeyRef, c));
    // The user PIN has no part in the SO-or-system-key condition, so it may be replaced under it.
    EXPECT_TRUE(SCCard_ClassIC::MayReplaceObject(profile, kUserPinRef, c));
}

TEST(ClassicDefaults, DirectoryObjectsAndClearing)
{
    AuthenticatedCard c;
    SCCardProfile global = personalisationProfile();
    c.model().clearReceived();
    // This profile has no references local to a directory, so there is nothing to create: the call
    // succeeds without sending a command, though a PIN value is given.
    EXPECT_EQ(c.card.CreateDfDefaultObjects(&global, nullptr, text("1234"), 4, nullptr, 0x80000021), SC_OK);
    EXPECT_TRUE(c.model().received().empty());

    SCCardProfile local = global;
    // The high bit marks the reference as local to the directory. The card stores the PIN under
    // the low bits, so 0x82 appears as object 02 of directory 5015.
    local.SetRef(SC_PD_USER_PIN, 0x82);
    local.SetRef(SC_PD_SO_SYS_KEY_OR_USER, 0x1E);
    local.SetRef(18, 0x1C);
    ASSERT_EQ(c.card.CreateDirectory(0, 0x5015, nullptr, 0, 0, static_cast<int>(0x80000020), &global, nullptr), SC_OK);
    ASSERT_EQ(c.card.CreateDfDefaultObjects(&local, nullptr, text("1234"), 4, nullptr, 0x80000021), SC_OK);
    EXPECT_NE(c.model().object(0x00, 0x02, 0x5015), nullptr);
    ASSERT_NE(c.model().object(0x00, 0x1C, 0x5015), nullptr);
    // The object that entry 18 of the profile asked for lists the local user PIN 02, this time
    // without the high bit.
    EXPECT_EQ(toHex(c.model().object(0x00, 0x1C, 0x5015)->value), "02ff00");

    // Every reference is unused, so the profile names no PIN or combination to delete, and the
    // commands counted below are those for the key objects.
    SCCardProfile sparse(SC_PD_UNUSED, SC_PD_UNUSED, SC_PD_UNUSED);
    c.model().clearReceived();
    ASSERT_EQ(c.card.ClearDirectory(&sparse, nullptr, 0, static_cast<int>(0x80000025), 0), SC_OK);
    std::vector<Bytes> deleted;
    for (const ClassicCard::Received &r : c.model().received())
        if (r.apdu.ins == 0xE4)
            deleted.push_back(r.apdu.data);
    // 31 references, 01 to 1F, times the two classes 20 and 30 make 62 deletions. For each
    // reference both classes are tried before the next one, hence 2001, 3001 and, at the end,
    // 301F. They go out whether or not such an object exists, and the call still succeeds.
    ASSERT_EQ(deleted.size(), 62u);
    EXPECT_EQ(toHex(deleted.front()), "2001");
    EXPECT_EQ(toHex(deleted[1]), "3001");
    EXPECT_EQ(toHex(deleted.back()), "301f");
}

// Collects the values that must stay out of the trace: both system keys, both PINs and the private
// parts of the given RSA key. The modulus and the public exponent are left out, being public.
Secrets personalisationSecrets(const RsaKeyParts &key)
{
    Secrets secrets;
    secrets.add(kSystemKey);
    secrets.add(kNewSystemKey);
    secrets.add(bytesOf(kSoPin));
    secrets.add(bytesOf(kUserPin));
    for (const Bytes *part : {&key.p, &key.q, &key.dp, &key.dq, &key.qinv, &key.d})
        secrets.add(*part);
    return secrets;
}

// The applet installed under a GlobalPlatform channel with C-MAC; then the
// system key, the default objects, the PINs and an imported key.
TEST(ClassicPersonalisation, UnderGlobalPlatformCmac)
{
    ClassicCard model(classicAtr(true, 0x07), SCSIM_PROTOCOL_T1);
    // The key version 0x20 must match the one the channel is opened with below.
    model.cardManager().setKeys(0x20, {kGpEnc, kGpMac, kGpDek});
    model.cardManager().config().recognitionInFci = true;
    ClassicConnection connection(model);
    SCCard_ClassIC &card = *connection.card;
    const RsaKeyParts key = RsaPeer::generate(1024).parts();
    cardtest::TraceCapture trace;
    card.SetTraceFlags(kAllTraces);
    ASSERT_EQ(card.OpenGpSecureChannel(0x20, 0x00, nullptr, 0, kGpMac.data(), kGpEnc.data(), kGpDek.data(),
                                       SC_SM_LEVEL_CMAC, 0, -1, 1),
              SC_OK);
    const SCCardProfile profile = fullProfile();
    ASSERT_EQ(card.InitializeCard(kType, &profile, 0, text("ORVALIS"), 0xFFFF, kSystemKey.data(), 16, text(kSoPin),
                                  nullptr, text(kUserPin), nullptr),
              SC_OK);
    EXPECT_TRUE(model.appletInstalled());
    // The message after << is evaluated only when the expectation fails, that is when the list has
    // an entry, so front() is not called on an empty list.
    EXPECT_TRUE(model.cardManager().failures().empty()) << model.cardManager().failures().front();
    // Shows that the card did check MACs; without it an installation sent in clear would pass as
    // well.
    EXPECT_GE(model.cardManager().verifiedCommands(), 1);
    // The user PIN, the key.
    authenticate(card);
    // The personalisation of a fresh card creates no user PIN even when it is given one, so the
    // PIN is made here. A null record takes the default settings, and length -1 means a
    // zero-terminated value.
    ASSERT_EQ(card.CreatePin(kUserPinRef, nullptr, text(kUserPin), -1, 0), SC_OK);
    ASSERT_EQ(card.ImportPrivateKey(crtComponents(key), 0, 0x06, 0, &profile, -1, -1), SC_OK);
    // The old system key authenticates, the one near the end of the arguments takes its place. The
    // import above comes first, while the card still has the old key.
    ASSERT_EQ(card.CreateDefaultMfBSObjects(&profile, nullptr, kSystemKey.data(), 16, nullptr, -1, nullptr, nullptr, -1,
                                            nullptr, kType, kNewSystemKey.data(), 16, 0),
              SC_OK);
    EXPECT_EQ(model.object(0x00, kSysKeyRef)->value, kNewSystemKey);

    const std::string lines = trace.text();
    // In an empty trace no secret could be found, and the search below would prove nothing.
    ASSERT_FALSE(lines.empty());
    Secrets secrets = personalisationSecrets(key);
    // The channel's keys exist in this test alone, so they are added to the common set here.
    for (const Bytes *gpKey : {&kGpEnc, &kGpMac, &kGpDek})
        secrets.add(*gpKey);
    EXPECT_EQ(secrets.foundIn(lines), "");
}

// The master file's objects made again under ISO secure messaging: with
// command encryption after the system key's authentication, and with MAC
// only, where the commands carry their data in clear.
TEST(ClassicPersonalisation, UnderIsoSecureMessaging)
{
    for (const bool encryption : {true, false}) {
        SCOPED_TRACE(encryption ? "with encryption" : "MAC only");
        ClassicCard model(classicAtr(true, 0x07), SCSIM_PROTOCOL_T1);
        ClassicConnection connection(model);
        SCCard_ClassIC &card = *connection.card;
        const SCCardProfile profile = fullProfile();
        // The card is set up without secure messaging, a name or a user PIN. The user PIN is
        // created later, under secure messaging.
        ASSERT_EQ(card.InitializeCard(kType, &profile, 0, nullptr, 0, kSystemKey.data(), 16, text(kSoPin), nullptr,
                                      nullptr, nullptr),
                  SC_OK);
        // Secure messaging for the master file, with the keys the applet
        // made at installation (10 and 11).
        Bytes sm(24, 0xFF);
        sm[2] = sm[12] = sm[14] = 0x10;
        sm[3] = sm[13] = sm[15] = 0x11;
        // Bytes 10 and 11 must agree, or CreateDefaultMfBSObjects() refuses the header.
        sm[10] = sm[11] = 0x10;
        // Null access bytes are accepted here, where the last argument is 2 and only the secure
        // messaging bytes change. From now on the master file demands secure messaging.
        ASSERT_EQ(card.UpdateMfHeader(nullptr, 0, nullptr, sm.data(), card.GetCachedMfHeader(), 2), SC_OK);

        const RsaKeyParts key = RsaPeer::generate(1024).parts();
        cardtest::TraceCapture trace;
        card.SetTraceFlags(kAllTraces);
        // Drops the plain commands of the set-up, which would fail the check that each logged
        // object command is secured.
        model.clearReceived();
        const std::uint8_t *systemKey = kSystemKey.data();
        if (!encryption) {
            // For the MAC-only run the test authenticates itself at the C-MAC level and then
            // passes no system key. A key would make CreateDefaultMfBSObjects() authenticate on
            // its own, as it does in the run with encryption.
            ASSERT_EQ(card.AuthenticateWithSystemKey(kSysKeyRef, kSystemKey.data(), nullptr, nullptr, SC_SM_LEVEL_CMAC),
                      SC_OK);
            systemKey = nullptr;
        }
        ASSERT_EQ(card.CreateDefaultMfBSObjects(&profile, nullptr, systemKey, systemKey != nullptr ? 16 : 0,
                                                text(kUserPin), -1, nullptr, text(kSoPin), -1, nullptr, kType,
                                                kNewSystemKey.data(), 16, 0),
                  SC_OK);
        ASSERT_EQ(card.ImportPrivateKey(crtComponents(key), 0, 0x06, 0, &profile, -1, -1), SC_OK);
        EXPECT_TRUE(card.IsSecureMessagingActive());

        EXPECT_EQ(model.object(0x00, kSysKeyRef)->value, kNewSystemKey);
        ASSERT_NE(model.object(0x00, kUserPinRef), nullptr);
        ASSERT_NE(model.object(0x34, 0x06), nullptr);
        std::size_t protectedObjects = 0;
        for (const ClassicCard::Received &r : model.received()) {
            // Looks at PUT DATA (DA) and CHANGE REFERENCE DATA (24), the commands that carry
            // objects and new secrets; the others are passed over.
            if (r.apdu.ins != 0xDA && r.apdu.ins != 0x24)
                continue;
            EXPECT_TRUE(r.secured) << toHex(Bytes{r.apdu.ins, r.apdu.p1, r.apdu.p2});
            EXPECT_EQ(r.encrypted, encryption);
            ++protectedObjects;
        }
        // Guards the loop: had no command matched, its checks would not have run at all.
        EXPECT_GE(protectedObjects, 8u);
        // In the MAC-only run the secrets travel in clear inside the commands, so their absence
        // here rests on the masking of the trace alone.
        EXPECT_EQ(personalisationSecrets(key).foundIn(trace.text()), "");
    }
}

}  // namespace
