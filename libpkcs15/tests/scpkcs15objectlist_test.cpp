// Directory files as record lists and object lists: padding, entries kept
// raw and written back, the merge with a file another connection changed,
// no room on the card, foreign record pointers; attributes and search over
// a fixture application on the ClassIC card model.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "libpkcs15/asnpkcs15privatekeytype.h"
#include "libpkcs15/scpkcs15authobjectlist.h"
#include "libpkcs15/scpkcs15objectlist.h"
#include "libsmartcard/tests/classic_card_support.h"
#include "libutils/src/memfile.h"
#include "pkcs15test.h"

namespace {

using nlohmann::json;
using orvalis::test::CardApdu;
using orvalis::test::CardReply;
using pkcs15test::Bytes;
using pkcs15test::pyEncode;

// The authId is "0" followed by the reference, read as hex, so reference 2 gives the single octet
// 02. Keep references to one digit, or the string no longer has two hex digits. maxLength is left
// out by default so that the attribute tests can see it both absent and present.
Bytes pinObject(const std::string &label, int reference, bool withMaxLength = false)
{
    json pin = {{"pinFlags", {"local", "initialized"}}, {"pinType", 0}, {"minLength", 4},
                {"storedLength", 8}, {"pinReference", reference}, {"lastPinChange", "20240102030405Z"}};
    if (withMaxLength)
        pin["maxLength"] = 12;
    return pyEncode("AuthenticationObject", {{"commonObjectAttributes", {{"label", label}, {"flags", {"private"}}}},
                                             {"classAttributes", {{"authId", "0" + std::to_string(reference)}}},
                                             {"typeAttributes", pin}});
}

// A null `flags` or an empty `authId` leaves the field out of the encoding altogether, which is
// not the same as encoding an empty one. The iD, key reference and path are fixed, so keys built
// here differ just in label, flags and authId.
Bytes rsaKey(const std::string &label, const json &flags, const std::string &authId)
{
    json common = {{"label", label}};
    if (!flags.is_null())
        common["flags"] = flags;
    if (!authId.empty())
        common["authId"] = authId;
    return pyEncode("PrivateKeyType",
                    {{"privateRSAKey",
                      {{"commonObjectAttributes", common},
                       {"classAttributes", {{"iD", "45"}, {"usage", {"sign"}}, {"keyReference", 5}}},
                       {"typeAttributes",
                        {{"value", {{"indirect", {{"path", "3f0050154401"}}}}}, {"modulusLength", 2048}}}}}});
}

// A SEQUENCE that is no PIN object (another authentication method).
const Bytes kOtherAuth{0x30, 0x03, 0x02, 0x01, 0x05};

// The initializer list lets callers mix encoded objects with literal octets: `{0xFF, 0xFF}` in a
// call becomes a two-octet Bytes that stands for padding.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Reads from offset 0 up to the file size, so the current position of the file does not matter. An
// empty file gives an empty vector without asking for a pointer.
Bytes bytesOf(MemFile &file)
{
    const std::int32_t n = file.GetSize();
    return n > 0 ? Bytes(file.GetPointer(0), file.GetPointer(0) + n) : Bytes{};
}

// A failing Encode is recorded as a non-fatal failure, and whatever was written is still returned
// for the caller's own comparison.
template <class List>
Bytes encodedList(List &list)
{
    MemFile out;
    EXPECT_GE(list.Encode(out), 0);
    return bytesOf(out);
}

// The length passed on counts 16-bit file ids, not octets: `{0x3F00, 0x4401}` gives 2.
SCPath pathOf(std::vector<std::uint16_t> ids)
{
    return SCPath(ids.data(), static_cast<std::uint16_t>(ids.size()));
}

// ---------------------------------------------------------------- record lists

TEST(RecordListDecode, PaddingTruncationAndRawEntries)
{
    const Bytes pin1 = pinObject("PIN", 1);
    const Bytes pin2 = pinObject("PUK", 2);
    // Three octets are cut from the end while the length in the header stays, so the element
    // claims more content than the image holds.
    const Bytes truncated(pin2.begin(), pin2.end() - 3);
    struct Case {
        const char *name;
        Bytes image;
        // -1 is a marker of this table, not a status: it stands for the full image size, which is
        // not known until the objects are encoded.
        ScStatus result;
        int records;
        // Raw entries are counted apart from records, so an element that does not parse as a PIN
        // object appears here and leaves the record count alone.
        int raw;
    } cases[] = {
        {"all FF", Bytes(200, 0xFF), 0, 0, 0},
        {"first byte 00 hides what follows", cat({{0x00}, pin1}), 0, 0, 0},
        {"padding between and after", cat({pin1, {0xFF, 0xFF}, pin2, {0x00, 0x00}}), -1, 2, 0},
        {"truncated last element", cat({pin1, truncated}), SC_E_INVALID_DATA_FORMAT, 1, 0},
        {"other authentication method kept raw", cat({pin1, kOtherAuth, pin2}), -1, 2, 1},
        {"empty", {}, 0, 0, 0},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With the any-tag flag the first octet of an element does not decide whether it becomes a
        // record; the content does, as the raw case shows.
        RecordList<SCPkcs15PinObject> list(SC_PKCS15_RECORDS_CONTEXT | SC_PKCS15_RECORDS_ANY_TAG, 255);
        MemFile in(c.image.data(), static_cast<std::int32_t>(c.image.size()), false);
        // Padding counts as consumed when records were found: in the padding case the answer
        // covers both objects and the four padding octets. An image that is padding from its first
        // octet answers 0 instead, even when it is 200 octets long.
        const ScStatus expected = c.result == -1 ? static_cast<ScStatus>(c.image.size()) : c.result;
        EXPECT_EQ(list.Decode(in, static_cast<std::int32_t>(c.image.size())), expected);
        // The count is checked after failures too: in the truncated case the PIN before the broken
        // element stays in the list although Decode answers an error.
        EXPECT_EQ(list.GetCount(), c.records);
        EXPECT_EQ(list.RawEntries().GetCount(), c.raw);
    }
}

TEST(RecordListDecode, WithoutAnyTagOnlyTheExpectedFirstOctetMakesARecord)
{
    Bytes tagged = pinObject("PIN", 1);
    // Just the identifier octet changes. Length and content stay valid, so the decoder can step
    // over the whole element and still find the PUK behind it.
    tagged[0] = 0xA0;
    const Bytes image = cat({tagged, pinObject("PUK", 2)});
    RecordList<SCPkcs15PinObject> list(SC_PKCS15_RECORDS_CONTEXT, 0x30);
    MemFile in(const_cast<std::uint8_t *>(image.data()), static_cast<std::int32_t>(image.size()), false);
    // The element with the unexpected tag is no error. It goes to the raw entries, and its octets
    // are part of the size answered.
    ASSERT_EQ(list.Decode(in, static_cast<std::int32_t>(image.size())), static_cast<ScStatus>(image.size()));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead()->tag, 0x30);
    ASSERT_EQ(list.RawEntries().GetCount(), 1);
    EXPECT_EQ(list.RawEntries().GetHead()->tag, 0xA0);
}

TEST(RecordListDecode, AHookRefusingARecordStopsTheDecoding)
{
    const Bytes image = cat({pinObject("PIN", 1), pinObject("PUK", 2)});
    RecordList<SCPkcs15PinObject> list(3, 255);
    // The hook can veto a record by returning an error, and Decode hands that status on unchanged.
    // The refusal hits the first of the two objects, so a count of 0 shows both that the refused
    // record is not kept and that the second is not added after it.
    list.SetHook([](SCPkcs15PinObject *, std::uint32_t mode) -> ScStatus {
        return mode == 3 ? SC_E_PKCS15_UNSUPPORTED_OBJECT : 0;
    });
    MemFile in(const_cast<std::uint8_t *>(image.data()), static_cast<std::int32_t>(image.size()), false);
    EXPECT_EQ(list.Decode(in, static_cast<std::int32_t>(image.size())), SC_E_PKCS15_UNSUPPORTED_OBJECT);
    EXPECT_EQ(list.GetCount(), 0);
}

// ---------------------------------------------------------------- lists on the card

constexpr std::uint16_t kAodf = 0x4401;
constexpr std::uint16_t kPrkdf = 0x4402;

// A ClassIC card whose master file holds the directory files given.
struct CardWithFiles {
    // The members are initialised before this body runs, so `writer` already has its card. EXPECT
    // is used because the ASSERT macros return from the function, which a constructor does not
    // allow.
    CardWithFiles() { EXPECT_TRUE(SetCreation(writer)); }

    // Gives an object what it needs to create a missing file: the application path and a creation
    // template. Test files sit directly under 3F00, so that is the application path. The template
    // is not set if the path is refused.
    static bool SetCreation(SCPkcs15PathObjectInfo &object)
    {
        // Static, so the address passed to SetCreationTemplate stays valid after this function
        // returns.
        static const SCCardProfile secAttrs;
        return object.SetAppPath(pathOf({0x3F00})) && object.SetCreationTemplate(0, 0x0011, &secAttrs) != nullptr;
    }
    // Writes through `writer`, not through a list under test, so the starting content does not
    // depend on the list code. A failing ASSERT leaves just this function; the calling test goes
    // on.
    void put(std::uint16_t fid, const Bytes &content)
    {
        writer.SetPath(pathOf({fid}), 0, 0);
        ASSERT_EQ(writer.WriteFile(content.data(), static_cast<std::uint32_t>(content.size()), nullptr), SC_OK);
    }
    Bytes get(std::uint16_t fid)
    {
        // A fresh reader with the full path sees what is on the card, not what a list holds in
        // memory.
        SCPkcs15PathObjectInfo reader(&card.card);
        reader.SetPath(pathOf({0x3F00, fid}), 0, 0);
        MemFile out;
        // A failed read gives DE AD rather than an empty vector, so it cannot be mistaken for an
        // empty file in a comparison.
        return reader.ReadFile(out, true) >= 0 ? bytesOf(out) : Bytes{0xDE, 0xAD};
    }
    // Sets path and creation data but reads nothing. A list loads its file on first use, for
    // example in FindObject or NewRecord, so content put on the card between attach and that call
    // is still seen.
    template <class List>
    void attach(List &list, std::uint16_t fid)
    {
        list.SetPath(pathOf({fid}), 0, 0);
        ASSERT_TRUE(SetCreation(list));
    }

    // Must stay declared before `writer`, which is built from its card pointer; the reverse order
    // of destruction then ends `writer` first.
    classictest::AuthenticatedCard card;
    SCPkcs15PathObjectInfo writer{&card.card};
};

// Decodes an image with a list of its own and returns the record labels in file order. One "raw"
// is added at the end if there are raw entries, however many there are and wherever they stood, so
// the marker shows that they survived, not their position.
std::vector<std::string> labelsOn(const Bytes &image)
{
    RecordList<SCPkcs15PinObject> list(3, 255);
    MemFile in(const_cast<std::uint8_t *>(image.data()), static_cast<std::int32_t>(image.size()), false);
    EXPECT_EQ(list.Decode(in, static_cast<std::int32_t>(image.size())), static_cast<ScStatus>(image.size()));
    std::vector<std::string> labels;
    // GetNextRecord moves `p` forward itself, which is why the loop header has no step.
    for (ListPosition p = list.GetHeadPosition(); p != nullptr;) {
        ASNPkcs15CommonObjectAttributes &common = list.GetNextRecord(p)->commonObjectAttributes;
        // The label is built from pointer and length; the stored value is not relied on to end in
        // a zero octet.
        labels.emplace_back(reinterpret_cast<const char *>(common.label.valueData()),
                            static_cast<std::size_t>(common.label.length));
    }
    if (!list.RawEntries().IsEmpty())
        labels.emplace_back("raw");
    return labels;
}

// Changes the record in memory and leaves the card alone until SaveObject. The length comes from
// strlen, so the terminating zero is not part of the label.
ScStatus setLabel(SCPkcs15PathObjectInfo &list, ASNobject *record, const char *label)
{
    SCPkcs15ObjectAttribute attribute(SC_PKCS15_ATTR_LABEL);
    EXPECT_TRUE(attribute.SetValue(label, static_cast<std::uint32_t>(std::strlen(label))));
    return list.SetAttribute(&attribute, record);
}

TEST(ObjectListCard, SaveObjectMergesAFileAnotherConnectionChanged)
{
    CardWithFiles files;
    files.put(kAodf, cat({pinObject("PIN", 1), kOtherAuth, {0xFF, 0xFF}}));
    SCPkcs15AuthObjectList list(&files.card.card);
    files.attach(list, kAodf);

    ASNobject *added = nullptr;
    // NewRecord first loads the file, then appends. The count of 2 checked next is the PIN from
    // the card plus the new record; the other authentication method is held as a raw entry.
    ASSERT_EQ(list.NewRecord(&added, SC_PKCS15_CLASS_PIN), SC_OK);
    ASSERT_EQ(list.GetRecordList()->GetCount(), 2);
    ASNobject *first = list.GetRecordList()->GetHead();
    // This change is never saved by name. It is there to show that saving one record does not
    // carry along edits made to another.
    ASSERT_EQ(setLabel(list, first, "local change"), SC_OK);
    auto *pin = static_cast<SCPkcs15PinObject *>(added);
    pin->typeAttributes.set(0x12, 1, nullptr, 0, 4, 8, -1, 3, 0);
    ASSERT_EQ(setLabel(list, added, "Nowy PIN"), SC_OK);

    // A second connection adds a PIN meanwhile.
    cardtest::Connection other(files.card.model(), SC_CONNECT_ALLOW_GENERIC, cardtest::Drivers::Factory);
    ASSERT_NE(other.card, nullptr);
    // The second connection logs in for itself before it writes. The cast to a reference throws if
    // the factory picked a driver other than ClassIC, so a wrong driver cannot go unnoticed.
    classictest::authenticate(*dynamic_cast<SCCard_ClassIC *>(other.card));
    SCPkcs15PathObjectInfo otherWriter(other.card);
    otherWriter.SetPath(pathOf({0x3F00, kAodf}), 0, 0);
    // The PUK is put between the two known entries and the padding is dropped, so the file differs
    // from the loaded one in content as well as size.
    const Bytes changed = cat({pinObject("PIN", 1), pinObject("PUK", 2), kOtherAuth});
    ASSERT_EQ(otherWriter.WriteFile(changed.data(), static_cast<std::uint32_t>(changed.size()), nullptr), SC_OK);

    // Memory holds "local change", "Nowy PIN"; the card holds "PIN", "PUK" and the raw entry. The
    // first record is matched to the card's PIN and takes its label back, the saved record stays
    // second, and the unknown PUK is appended.
    ASSERT_EQ(list.SaveObject(added), SC_OK);
    // The saved record keeps its state; every other record is the card's
    // (the first keeps its place and pointer); the raw entry stays last.
    EXPECT_EQ(labelsOn(files.get(kAodf)), (std::vector<std::string>{"PIN", "Nowy PIN", "PUK", "raw"}));
    // The record is updated in place, so a pointer obtained before the save still refers to a
    // record in the list.
    EXPECT_EQ(list.GetRecordList()->GetHead(), first);
    EXPECT_EQ(list.GetRecordList()->GetCount(), 3);
    EXPECT_EQ(list.GetState() & SC_PKCS15_STATE_MODIFIED, 0u);
    EXPECT_NE(list.GetRecordList()->Find(added), nullptr);
}

TEST(ObjectListCard, NewRecordWithoutAFileThenSaveCreatesIt)
{
    CardWithFiles files;
    SCPkcs15AuthObjectList list(&files.card.card);
    files.attach(list, kAodf);
    ASNobject *added = nullptr;
    // A missing file counts as an empty list here, not as an error, so the first record can be
    // made before the file exists.
    ASSERT_EQ(list.NewRecord(&added, 0), SC_OK);
    static_cast<SCPkcs15PinObject *>(added)->typeAttributes.set(0x12, 1, nullptr, 0, 4, 8, -1, 1, 0);
    ASSERT_EQ(setLabel(list, added, "PIN"), SC_OK);
    ASNobject *second = nullptr;
    ASSERT_EQ(list.NewRecord(&second, 0), SC_OK);
    ASSERT_EQ(setLabel(list, second, "PUK"), SC_OK);
    EXPECT_EQ(list.GetRecordList()->GetCount(), 2);
    // NewRecord and SetAttribute create nothing on the card; the file comes with the first
    // SaveObject.
    EXPECT_FALSE(files.card.model().hasFile(kAodf));
    ASSERT_EQ(list.SaveObject(added), SC_OK);
    // The merge with the card keeps the saved record; the unsaved one was on no card.
    EXPECT_EQ(labelsOn(files.get(kAodf)), std::vector<std::string>{"PIN"});
    // `second` was dropped by the merge, so its pointer no longer belongs to the list. Records
    // that are to survive must be saved one by one before another save merges them away.
    EXPECT_EQ(list.GetRecordList()->GetCount(), 1);
}

TEST(ObjectListCard, NoRoomLeavesTheFileAsItWas)
{
    const Bytes before = cat({pinObject("PIN", 1), kOtherAuth});
    // Two ways to run out of room: the card reports too little free memory, or the creation of the
    // larger file is refused after the list has set about replacing the old one.
    for (const bool lostOnResize : {false, true}) {
        SCOPED_TRACE(lostOnResize ? "re-creation refused" : "free memory too small");
        CardWithFiles files;
        files.put(kAodf, before);
        SCPkcs15AuthObjectList list(&files.card.card);
        files.attach(list, kAodf);
        ASNobject *added = nullptr;
        ASSERT_EQ(list.NewRecord(&added, 0), SC_OK);
        // A label of 200 characters makes the new content larger than the existing file, so it
        // cannot simply be overwritten.
        ASSERT_EQ(setLabel(list, added, std::string(200, 'x').c_str()), SC_OK);
        int refusals = 0;
        if (lostOnResize) {
            files.card.model().setInterceptor([&refusals](const CardApdu &c) -> std::optional<CardReply> {
                // E0 is CREATE FILE and 6A84 means not enough memory. The counter goes up at each
                // creation, but just the first is refused; returning nullopt lets the card model
                // answer the rest itself.
                if (c.ins == 0xE0 && refusals++ == 0)
                    return orvalis::test::cardapdu::status(0x6A84);
                return std::nullopt;
            });
        } else {
            files.card.model().setFreeMemory(0);
        }
        EXPECT_EQ(list.SaveObject(added), SC_E_NO_SPACE_ON_CARD);
        // The interceptor holds a reference to `refusals`, a local of this loop pass, so it is
        // removed before that variable goes out of scope.
        files.card.model().setInterceptor(nullptr);
        EXPECT_EQ(files.get(kAodf), before);
        // Two creations are expected when the first is refused: the attempt at the larger size,
        // then the one that brings the old file back. With no free memory no interceptor is
        // installed, so the count stays 0.
        EXPECT_EQ(refusals, lostOnResize ? 2 : 0);
        // The unsaved record stays in the list after the failure, so the caller still holds a
        // usable pointer and can free space and try again.
        EXPECT_NE(list.GetRecordList()->Find(added), nullptr);
    }
}

TEST(ObjectListCard, DeleteObjectRewritesWithoutTheRecordAndKeepsRawEntries)
{
    CardWithFiles files;
    files.put(kAodf, cat({pinObject("PIN", 1), pinObject("PUK", 2), kOtherAuth}));
    SCPkcs15AuthObjectList list(&files.card.card);
    files.attach(list, kAodf);
    // Called with null arguments, FindObject serves just to load the file, so that the records can
    // be reached through GetRecordList.
    ASSERT_EQ(list.FindObject(nullptr, nullptr, nullptr, false), SC_OK);
    ASSERT_EQ(list.GetRecordList()->GetCount(), 2);

    // A record only in memory: nothing on the card to delete.
    ASNobject *added = nullptr;
    ASSERT_EQ(list.NewRecord(&added, 0), SC_OK);
    EXPECT_EQ(list.DeleteObject(added, true), SC_OK);
    EXPECT_EQ(list.GetRecordList()->Find(added), nullptr);

    ASNobject *first = list.GetRecordList()->GetHead();
    // `first` is not to be used after this call: the record leaves the list as well as the file.
    ASSERT_EQ(list.DeleteObject(first, true), SC_OK);
    EXPECT_EQ(labelsOn(files.get(kAodf)), (std::vector<std::string>{"PUK", "raw"}));
    EXPECT_EQ(list.GetRecordList()->GetCount(), 1);
}

TEST(ObjectListCard, RecordsOfAnotherListAreRefusedEverywhere)
{
    CardWithFiles files;
    files.put(kAodf, pinObject("PIN", 1));
    SCPkcs15AuthObjectList list(&files.card.card);
    SCPkcs15AuthObjectList other(&files.card.card);
    files.attach(list, kAodf);
    // Both lists read the same file, so `foreign` has the same content as the list's own record.
    // The refusals therefore rest on which list owns the pointer, not on what the record contains.
    files.attach(other, kAodf);
    ASNobject *foreign = nullptr;
    ASSERT_EQ(other.FindObject(nullptr, nullptr, &foreign, false), SC_OK);
    ASSERT_NE(foreign, nullptr);
    // Loads the list under test as well, so the pointer is refused by a list that has a record of
    // its own and not just by an empty one.
    ASSERT_EQ(list.FindObject(nullptr, nullptr, nullptr, false), SC_OK);
    const Bytes onCard = files.get(kAodf);

    SCPkcs15ObjectAttribute label(SC_PKCS15_ATTR_LABEL);
    // Stays empty on purpose: DecodeRecord has to refuse the foreign record before it looks at the
    // stream, otherwise another status would come back.
    MemFile stream;
    const std::vector<std::pair<const char *, std::function<ScStatus()>>> operations = {
        {"GetAttribute", [&] { return list.GetAttribute(foreign, &label); }},
        {"SetAttribute", [&] { return list.SetAttribute(&label, foreign); }},
        {"IsPrivate", [&] { return list.IsPrivate(foreign); }},
        {"IsReadOnly", [&] { return list.IsReadOnly(foreign); }},
        {"GetObjectSize", [&] { return list.GetObjectSize(foreign); }},
        {"SaveObject", [&] { return list.SaveObject(foreign); }},
        {"DeleteObject", [&] { return list.DeleteObject(foreign, true); }},
        {"DecodeRecord", [&] { return list.DecodeRecord(foreign, stream, 10); }},
        {"EncodeRecord", [&] { return list.EncodeRecord(foreign, stream); }},
    };
    for (const auto &[name, call] : operations) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(), SC_E_PKCS15_INVALID_HANDLE);
    }
    // There is no status to compare here, so the effect is checked from both sides: the owner
    // still has the record and this list has lost none.
    list.RemoveRecord(foreign);
    EXPECT_EQ(other.GetRecordList()->Find(foreign) != nullptr, true);
    EXPECT_EQ(list.GetRecordList()->GetCount(), 1);
    EXPECT_EQ(files.get(kAodf), onCard);
}

TEST(ObjectListCard, WithoutACardSaveAndDeleteAreBadUsage)
{
    SCPkcs15AuthObjectList list(nullptr);
    ASNobject *added = nullptr;
    // No card: the lazy load fails with bad usage, so NewRecord answers it.
    EXPECT_EQ(list.NewRecord(&added, 0), SC_E_BAD_USAGE);
    const Bytes image = pinObject("PIN", 1);
    MemFile in(const_cast<std::uint8_t *>(image.data()), static_cast<std::int32_t>(image.size()), false);
    // Decode works from memory and needs no card, which gives the list a record for the checks
    // that follow.
    ASSERT_EQ(list.Decode(in, static_cast<std::int32_t>(image.size())), static_cast<ScStatus>(image.size()));
    ASNobject *record = list.GetRecordList()->GetHead();
    EXPECT_EQ(list.SaveObject(record), SC_E_BAD_USAGE);
    EXPECT_EQ(list.DeleteObject(record, false), SC_E_BAD_USAGE);
    // The size of a record is the length of its encoding, so it can be asked without a card.
    EXPECT_EQ(list.GetObjectSize(record), static_cast<ScStatus>(image.size()));
    EXPECT_EQ(encodedList(list), image);

    // A record's state saved with EncodeRecord comes back with DecodeRecord.
    MemFile saved;
    ASSERT_EQ(list.EncodeRecord(record, saved), static_cast<ScStatus>(image.size()));
    ASSERT_EQ(setLabel(list, record, "inny"), SC_OK);
    // Encoding leaves the position behind the written octets; without going back to 0 DecodeRecord
    // would find nothing to read.
    saved.Seek(0);
    EXPECT_EQ(list.DecodeRecord(record, saved, saved.GetSize()), static_cast<ScStatus>(image.size()));
    EXPECT_EQ(encodedList(list), image);
    // The same octets that a whole-list Decode keeps as a raw entry are an error here, since they
    // have to fill an existing PIN record.
    MemFile junk(const_cast<std::uint8_t *>(kOtherAuth.data()), static_cast<std::int32_t>(kOtherAuth.size()), false);
    EXPECT_EQ(list.DecodeRecord(record, junk, junk.GetSize()), SC_E_PKCS15_UNSUPPORTED_OBJECT);
}

// ---------------------------------------------------------------- attributes and search

using PrivateKeyList = SCPkcs15ObjectList<ASNPkcs15PrivateKeyType>;

// Two PIN objects and three keys, chosen so that flags and authId each occur in different forms.
// The indices used by the tests follow file order: key 0 is private with authId 01, key 1
// modifiable without authId, key 2 has no flags and authId 02; of the PINs just number 1 has a
// maximum length.
struct FixtureApp {
    FixtureApp()
    {
        files.put(kAodf, cat({pinObject("PIN", 1), pinObject("PUK", 2, true)}));
        files.put(kPrkdf, cat({rsaKey("Podpis", {"private"}, "01"), rsaKey("Szyfrowanie", {"modifiable"}, ""),
                               rsaKey("Bez flag", nullptr, "02")}));
        files.attach(pins, kAodf);
        files.attach(keys, kPrkdf);
    }
    // The labels FindObject returns for `templ`, one call each.
    std::vector<std::string> found(SCPkcs15PathObjectInfo &list, const SCPkcs15ObjectAttributeList *templ,
                                   bool publicOnly)
    {
        std::vector<std::string> labels;
        ListPosition position = nullptr;
        // The end of a search is SC_OK with a null record and a null position, not an error. The
        // limit of ten calls keeps a search that never ends from hanging the test.
        for (int calls = 0; calls < 10; ++calls) {
            // Reset for each call, so a record from the previous one cannot be taken for a new
            // hit.
            ASNobject *record = nullptr;
            EXPECT_EQ(list.FindObject(&position, templ, &record, publicOnly), SC_OK);
            if (record == nullptr) {
                EXPECT_EQ(position, nullptr);
                break;
            }
            SCPkcs15ObjectAttribute label(SC_PKCS15_ATTR_LABEL);
            EXPECT_EQ(list.GetAttribute(record, &label), SC_OK);
            std::uint32_t n = 0;
            const std::uint8_t *text = label.GetValue(n);
            labels.emplace_back(reinterpret_cast<const char *>(text), n);
        }
        return labels;
    }
    // These helpers do not load the file. A search must have run on the list first, or there is no
    // record at the index; the index counts from 0.
    ASNobject *key(int index) { return keys.GetRecordList()->GetAt(keys.GetRecordList()->FindIndex(index)); }
    ASNobject *pin(int index) { return pins.GetRecordList()->GetAt(pins.GetRecordList()->FindIndex(index)); }

    // Declared first because both lists are initialised with its card pointer.
    CardWithFiles files;
    SCPkcs15AuthObjectList pins{&files.card.card};
    PrivateKeyList keys{&files.card.card, 0x10100};
};

TEST(ObjectListSearch, TemplatesOverTheFixture)
{
    FixtureApp app;
    using Labels = std::vector<std::string>;
    // Each template runs over both lists, so a row also states what must not be found. The
    // authentication template asks for 0x000700 although PIN objects report 0x01000700, so a class
    // may match without being equal. The modifiable template finds "Bez flag" because absent flags
    // read as 2, while "Podpis" has 1, and 1 & 2 is 0.
    struct Case {
        const char *name;
        std::function<void(SCPkcs15ObjectAttributeList &)> fill;
        bool publicOnly;
        Labels keys;
        Labels pins;
    } cases[] = {
        {"no template", [](SCPkcs15ObjectAttributeList &) {}, false, {"Podpis", "Szyfrowanie", "Bez flag"},
         {"PIN", "PUK"}},
        {"public only skips the private flag", [](SCPkcs15ObjectAttributeList &) {}, true,
         {"Szyfrowanie", "Bez flag"}, {"PIN", "PUK"}},
        {"private-key family", [](SCPkcs15ObjectAttributeList &t) { t.AddInt(1, 0x010100); }, false,
         {"Podpis", "Szyfrowanie", "Bez flag"}, {}},
        {"authentication family", [](SCPkcs15ObjectAttributeList &t) { t.AddInt(1, 0x000700); }, false, {},
         {"PIN", "PUK"}},
        {"label", [](SCPkcs15ObjectAttributeList &t) { t.NewAttribute(2)->SetString("Szyfrowanie"); }, false,
         {"Szyfrowanie"}, {}},
        {"authId and family",
         [](SCPkcs15ObjectAttributeList &t) {
             // Attributes in a template must match together: the three keys share this class, but
             // just "Bez flag" has authId 02.
             t.AddInt(1, 0x010100);
             t.NewAttribute(4)->SetValue("\x02", 1);
         },
         false, {"Bez flag"}, {}},
        {"modifiable flag", [](SCPkcs15ObjectAttributeList &t) { t.NewAttribute(3)->SetFlagsValue(0x2, 0x2); }, false,
         {"Szyfrowanie", "Bez flag"}, {}},
        {"PIN reference", [](SCPkcs15ObjectAttributeList &t) { t.AddInt(0x1000706, 2); }, false, {}, {"PUK"}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new template per row keeps the attributes of one case from narrowing the next.
        SCPkcs15ObjectAttributeList templ;
        c.fill(templ);
        EXPECT_EQ(app.found(app.keys, &templ, c.publicOnly), c.keys);
        // The PINs carry the private flag in their encoding but report 0 for attribute 3, so a
        // public-only search still returns them.
        EXPECT_EQ(app.found(app.pins, &templ, c.publicOnly), c.pins);
    }
}

// A file the card lacks or refuses to show before a login holds no
// object; a read that failed otherwise is answered, and the next search
// reads the file again.
TEST(ObjectListSearch, AFailedReadIsNoEmptyList)
{
    const struct {
        const char *name;
        std::optional<std::uint16_t> readAnswer;  // none: the file is missing
        // A card error carries the status word in its low 16 bits: 6F00 becomes E0016F00.
        ScStatus result;
    } rows[] = {
        {"file missing", std::nullopt, SC_OK},
        {"security status not satisfied", 0x6982, SC_OK},
        {"read failed", 0x6F00, static_cast<ScStatus>(0xE0016F00u)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        CardWithFiles files;
        if (row.readAnswer)
            files.put(0x4409, pinObject("PIN", 1));
        SCPkcs15AuthObjectList list(&files.card.card);
        files.attach(list, 0x4409);
        if (row.readAnswer)
            files.card.model().setInterceptor([&row](const CardApdu &c) -> std::optional<CardReply> {
                // B0 is READ BINARY. Other commands reach the card model, so the file exists and
                // can be selected, and just reading it fails.
                if (c.ins == 0xB0)
                    return orvalis::test::cardapdu::status(*row.readAnswer);
                return std::nullopt;
            });
        ListPosition position = nullptr;
        ASNobject *record = nullptr;
        EXPECT_EQ(list.FindObject(&position, nullptr, &record, false), row.result);
        EXPECT_EQ(record, nullptr);
        EXPECT_EQ(position, nullptr);
        files.card.model().setInterceptor(nullptr);
        if (row.readAnswer) {
            // The failed read must not leave the list marked as loaded. This holds for 6982 too:
            // SC_OK with no record was the answer before, and after the refusal is lifted the same
            // list finds the PIN.
            EXPECT_EQ(list.FindObject(&position, nullptr, &record, false), SC_OK);
            EXPECT_NE(record, nullptr);
        }
    }
}

// The value of `id` read from a record: status, and the value as hex.
std::pair<ScStatus, std::string> attributeOf(SCPkcs15PathObjectInfo &list, ASNobject *record, std::uint32_t id)
{
    SCPkcs15ObjectAttribute attribute(static_cast<std::int32_t>(id));
    const ScStatus rv = list.GetAttribute(record, &attribute);
    std::uint32_t n = 0;
    const std::uint8_t *value = attribute.GetValue(n);
    // The value is turned into hex just on success; a failure gives an empty string, which is what
    // the tables expect beside an error status.
    return {rv, rv == SC_OK ? pkcs15test::toHex(Bytes(value, value + n)) : ""};
}

TEST(ObjectListAttributes, CommonAndPinAttributes)
{
    FixtureApp app;
    // Integers come back in the shortest big-endian form: 4 is "04", 0x10100 is "010100". Flags
    // are eight octets, the value followed by its mask, so private reads as 00000001 then
    // ffffffff.
    struct Case {
        const char *name;
        bool pin;
        int index;
        std::uint32_t id;
        ScStatus status;
        const char *value;
    } cases[] = {
        {"class of a key", false, 0, 1, SC_OK, "010100"},
        {"flags private", false, 0, 3, SC_OK, "00000001ffffffff"},
        {"flags modifiable", false, 1, 3, SC_OK, "00000002ffffffff"},
        {"no flags: modifiable, not private", false, 2, 3, SC_OK, "00000002ffffffff"},
        {"authId", false, 0, 4, SC_OK, "01"},
        {"authId absent", false, 1, 4, SC_E_PKCS15_ATTR_NOT_FOUND, ""},
        {"userConsent absent", false, 0, 5, SC_E_PKCS15_ATTR_NOT_FOUND, ""},
        {"unknown common id", false, 0, 6, SC_E_PKCS15_INVALID_ATTR, ""},
        {"another family", false, 0, 0x101, SC_E_PKCS15_UNSUPPORTED_ATTR, ""},
        {"class of a PIN", true, 0, 1, SC_OK, "01000700"},
        {"PIN flags attribute 3 is always 0", true, 0, 3, SC_OK, "00000000ffffffff"},
        {"auth object id", true, 1, 0x701, SC_OK, "02"},
        {"min length", true, 0, 0x1000703, SC_OK, "04"},
        {"stored length", true, 0, 0x1000704, SC_OK, "08"},
        {"max length absent", true, 0, 0x1000705, SC_E_PKCS15_ATTR_NOT_FOUND, ""},
        {"max length", true, 1, 0x1000705, SC_OK, "0c"},
        {"reference", true, 1, 0x1000706, SC_OK, "02"},
        {"pad char absent", true, 0, 0x1000707, SC_E_PKCS15_ATTR_NOT_FOUND, ""},
        {"last PIN change not offered", true, 0, 0x1000708, SC_E_PKCS15_UNSUPPORTED_ATTR, ""},
        {"beyond the PIN table", true, 0, 0x100070A, SC_E_PKCS15_UNSUPPORTED_ATTR, ""},
        {"another family on a PIN", true, 0, 0x101, SC_E_PKCS15_UNSUPPORTED_ATTR, ""},
    };
    // These searches also load the lists, which key() and pin() depend on.
    ASSERT_EQ(app.found(app.keys, nullptr, false).size(), 3u);
    ASSERT_EQ(app.found(app.pins, nullptr, false).size(), 2u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cast gives both arms of the conditional the common base type; the two list classes
        // have no other way to meet in one reference.
        SCPkcs15PathObjectInfo &list = c.pin ? static_cast<SCPkcs15PathObjectInfo &>(app.pins) : app.keys;
        const auto [status, value] = attributeOf(list, c.pin ? app.pin(c.index) : app.key(c.index), c.id);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(value, c.value);
    }
}

TEST(ObjectListAttributes, SetAttributeChangesTheRecordInMemory)
{
    FixtureApp app;
    ASSERT_EQ(app.found(app.keys, nullptr, false).size(), 3u);
    ASSERT_EQ(app.found(app.pins, nullptr, false).size(), 2u);
    ASNobject *key = app.key(0);
    // Loading and searching do not mark the list as modified; the first successful SetAttribute
    // below does.
    EXPECT_EQ(app.keys.GetState() & SC_PKCS15_STATE_MODIFIED, 0u);

    SCPkcs15ObjectAttribute consent(5);
    ASSERT_TRUE(consent.SetIntValue(3));
    ASSERT_EQ(app.keys.SetAttribute(&consent, key), SC_OK);
    EXPECT_EQ(attributeOf(app.keys, key, 5), std::make_pair(SC_OK, std::string("03")));
    EXPECT_NE(app.keys.GetState() & SC_PKCS15_STATE_MODIFIED, 0u);
    // Setting user consent to 0 removes the field rather than storing a zero, so reading it
    // afterwards answers "not found".
    ASSERT_TRUE(consent.SetIntValue(0));
    ASSERT_EQ(app.keys.SetAttribute(&consent, key), SC_OK);
    EXPECT_EQ(attributeOf(app.keys, key, 5).first, SC_E_PKCS15_ATTR_NOT_FOUND);

    // Only the mask bits change: private stays, modifiable comes.
    SCPkcs15ObjectAttribute flags(3);
    ASSERT_TRUE(flags.SetFlagsValue(0x2, 0x2));
    ASSERT_EQ(app.keys.SetAttribute(&flags, key), SC_OK);
    // With value 2 and mask 2, the old flags 1 become 1 | 2 = 3.
    EXPECT_EQ(attributeOf(app.keys, key, 3).second, "00000003ffffffff");

    // An attribute without a value deletes the authId from the record.
    SCPkcs15ObjectAttribute noAuth(4);
    ASSERT_EQ(app.keys.SetAttribute(&noAuth, key), SC_OK);
    EXPECT_EQ(attributeOf(app.keys, key, 4).first, SC_E_PKCS15_ATTR_NOT_FOUND);

    SCPkcs15ObjectAttribute objectClass(1);
    // The value equals the class the key already reports, so the refusal is about the attribute
    // itself and not about a wrong class.
    ASSERT_TRUE(objectClass.SetIntValue(0x10100));
    EXPECT_EQ(app.keys.SetAttribute(&objectClass, key), SC_E_PKCS15_INVALID_ATTR);
    SCPkcs15ObjectAttribute pinType(0x1000702);
    EXPECT_EQ(app.pins.SetAttribute(&pinType, app.pin(0)), SC_E_PKCS15_UNSUPPORTED_ATTR);

    // The common attributes of PIN objects can be set; the change is saved.
    ASSERT_EQ(setLabel(app.pins, app.pin(1), "PUK2"), SC_OK);
    ASSERT_EQ(app.pins.SaveObject(app.pin(1)), SC_OK);
    EXPECT_EQ(labelsOn(app.files.get(kAodf)), (std::vector<std::string>{"PIN", "PUK2"}));
}

TEST(ObjectListAttributes, CompareRecords)
{
    FixtureApp app;
    ASSERT_EQ(app.found(app.pins, nullptr, false).size(), 2u);
    ASSERT_EQ(app.found(app.keys, nullptr, false).size(), 3u);
    // The template has no value path to compare.
    EXPECT_EQ(app.keys.CompareRecords(app.key(0), app.key(0)), SC_E_PKCS15_UNSUPPORTED_OBJECT);
    // PIN objects are told apart by authId.
    EXPECT_EQ(app.pins.CompareRecords(app.pin(0), app.pin(0)), SC_OK);
    // The authIds are 01 and 02, which gives a definite "different".
    EXPECT_EQ(app.pins.CompareRecords(app.pin(0), app.pin(1)), SC_E_PKCS15_DIFFERENT);
    ASNobject *added = nullptr;
    ASSERT_EQ(app.pins.NewRecord(&added, 0), SC_OK);
    // A new record has no authId yet, so the two cannot be compared. That status is not the same
    // as "different", and callers need to tell them apart.
    EXPECT_EQ(app.pins.CompareRecords(app.pin(0), added), SC_E_PKCS15_UNSUPPORTED_OBJECT);
}

}  // namespace
