// The key generation dialogs' models without widgets: the attribute template
// list, the extra options' copies in and back, the curve lists with their
// filters, the saved curves in a scratch registry, the curve commands over
// files made by openssl, and the key generation dialog's lists and checks.

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <string>

#include "libx509/stdcurves.h"
#include "platform/registry/registry.h"
#include "src/TokenDesk/attributetemplatelist.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/ecoptions.h"
#include "src/TokenDesk/keyfiles.h"
#include "src/TokenDesk/keygencommand.h"
#include "src/TokenDesk/keygendlg.h"
#include "src/TokenDesk/keygenextra.h"
#include "testsupport/run_command.h"
#include "scripted_ui.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::test::runChecked;

// Calls the handlers of the key generation dialogs directly, in the order a user's actions would:
// OnInitDialog builds the lists, the change handlers alter the choices, and OnOK checks them and
// settles the result. ScriptedUi stands in for message boxes and prompts, handing out queued
// answers, passwords and texts while it records messages and focused controls. Fixture tests work
// on a scratch registry, through which saved curves pass from one dialog object to the next.
// Standard curves are numbered by table index, such as 12 for secp256r1, and saved ones count up
// from kSavedCurveBase.
CString U(const char *text) { return CStringFromUtf8(text, -1); }
std::string S(const CString &text) { return ToUtf8String(text); }

using desktest::ScriptedUi;

class KeyGenModels : public desktest::ScratchRegistryTest {
protected:
    // Only forms a path in the scratch directory; the file comes into being when something writes
    // it, and the missing-file check relies on that.
    std::string file(const std::string &name) { return root.file(name).string(); }
};

std::vector<std::string> Texts(const std::vector<CurveListEntry> &list) {
    std::vector<std::string> out;
    for (const auto &e : list) out.push_back(S(e.text));
    return out;
}

std::vector<int> Data(const std::vector<CGenerateKeysDialog::Item> &items) {
    std::vector<int> out;
    for (const auto &e : items) out.push_back(e.data);
    return out;
}

CK_ATTRIBUTE_TYPE TypeAt(const AttributeTemplateList &list, std::uint32_t i) { return list.At(i).type; }

// Parameters in the named form for one OID. The choice is set by the address of a member of `p`,
// so tests keep the Named object alive and work on `p` by reference.
struct Named {
    explicit Named(const char *oid) {
        p.namedCurve = ASNobjectId(oid);
        p.setChosen(&p.namedCurve);
    }
    // As a member initializer this runs before the constructor body, so `p` is complete when the
    // OID is assigned.
    ECDomainParameters p{0x30};
};

// ---- libx509's curve table additions

TEST(StandardCurveNames, StrengthsNamesAndDescriptions) {
    // Zero is the answer for table entry 0, secp112r1, as well as for 85, which lies past the last
    // curve. A caller cannot tell a bad index by it.
    EXPECT_EQ(getStandardCurveStrength(0), 0);
    EXPECT_EQ(getStandardCurveStrength(12), 128);
    EXPECT_EQ(getStandardCurveStrength(32), 256);
    EXPECT_EQ(getStandardCurveStrength(46), 256);
    EXPECT_EQ(getStandardCurveStrength(73), 192);
    EXPECT_EQ(getStandardCurveStrength(84), 112);
    EXPECT_EQ(getStandardCurveStrength(85), 0);
    EXPECT_STREQ(getStandardName(2), "NIST");
    // No name is reported as a null pointer, not as an empty string, so callers must test before
    // printing.
    EXPECT_EQ(getStandardName(6), nullptr);
    // The names of equivalent entries are joined: entry 8 takes in prime192v1 from entry 47. Entry
    // 13 has no equivalent and stands alone, and an index outside the table gives an empty text.
    EXPECT_EQ(joinedCurveNames(8), "secp192r1/prime192v1");
    EXPECT_EQ(joinedCurveNames(0), "secp112r1/wap-wsg-idm-ecid-wtls6");
    EXPECT_EQ(joinedCurveNames(13), "secp384r1");
    EXPECT_EQ(joinedCurveNames(-1), "");
    // The Polish noun follows the number of standards: two of them need "norm", the single one on
    // the next line "normy".
    EXPECT_EQ(describeStandardCurve(12), "Krzywa nad 256 bitowym ciałem prostym z norm SECG/X9.62");
    EXPECT_EQ(describeStandardCurve(19), "Krzywa nad 163 bitowym ciałem binarnym z normy SECG");
    // The equivalent pairs of the table.
    const std::pair<int, int> pairs[] = {{0, 78}, {5, 79}, {8, 47}, {10, 84}, {12, 53},
                                         {15, 76}, {21, 75}, {24, 82}, {25, 83}, {54, 77}};
    // The second argument is the last answer, with -1 to start, so callers loop until -1 comes
    // back. For entry 8 the calls give 47 and then -1; from 47 they give 8.
    for (const auto &[a, b] : pairs) {
        EXPECT_EQ(nextEquivalentCurve(a, -1), b) << a;
        EXPECT_EQ(nextEquivalentCurve(b, -1), a) << b;
        EXPECT_EQ(nextEquivalentCurve(a, b), -1) << a;
    }
    EXPECT_EQ(nextEquivalentCurve(61, -1), -1);
}

// ---- attribute template list

TEST(AttributeTemplate, SetFindRemoveSwapAndResize) {
    AttributeTemplateList list;
    EXPECT_EQ(list.Find(CKA_SIGN), -1);
    EXPECT_EQ(list.Get(CKA_SIGN), nullptr);
    // An empty list hands out a null record pointer, the same as after Resize(0) at the end of the
    // test.
    EXPECT_EQ(list.Records(), nullptr);
    const CK_BBOOL t = CK_TRUE, f = CK_FALSE;
    list.Set(CKA_SIGN, &t, 1, AttributeTemplateList::kCopy);
    list.Set(CKA_SIGN, &f, 1, AttributeTemplateList::kCopy);
    ASSERT_EQ(list.Count(), 1u);
    // The second Set replaced the value in place, leaving one record, and the stored pointer
    // differs from the caller's because kCopy makes the list own its bytes.
    EXPECT_NE(list.At(0).pValue, &f);
    EXPECT_EQ(*static_cast<CK_BBOOL *>(list.At(0).pValue), CK_FALSE);
    EXPECT_TRUE(list.Owned(0));

    // [A, B, A, D] without A is [B, D]; an absent type changes nothing.
    AttributeTemplateList four;
    const std::uint8_t v[] = {1, 2, 3, 4};
    // SetLast appends even when the type is already present, unlike Set, which is how the list
    // comes to hold CKA_TOKEN twice.
    four.SetLast(CKA_TOKEN, &v[0], 1, AttributeTemplateList::kCopy);
    four.SetLast(CKA_PRIVATE, &v[1], 1, AttributeTemplateList::kCopy);
    four.SetLast(CKA_TOKEN, &v[2], 1, AttributeTemplateList::kCopy);
    four.SetLast(CKA_LABEL, &v[3], 1, AttributeTemplateList::kCopy);
    EXPECT_TRUE(four.RemoveType(CKA_TOKEN));
    ASSERT_EQ(four.Count(), 2u);
    EXPECT_EQ(TypeAt(four, 0), CKA_PRIVATE);
    EXPECT_EQ(TypeAt(four, 1), CKA_LABEL);
    // The value moves together with its record when the gap closes: CKA_LABEL still points at 4,
    // the byte it was given.
    EXPECT_EQ(*static_cast<std::uint8_t *>(four.At(1).pValue), 4);
    four.RemoveType(CKA_SIGN);
    EXPECT_EQ(four.Count(), 2u);

    // An absent type is not added, and the false result tells the caller so.
    EXPECT_FALSE(four.SetIfPresent(CKA_SIGN, &t, 1, AttributeTemplateList::kCopy));
    EXPECT_TRUE(four.SwapTypes(CKA_PRIVATE, CKA_LABEL));
    EXPECT_EQ(TypeAt(four, 0), CKA_LABEL);
    EXPECT_FALSE(four.SwapTypes(CKA_PRIVATE, CKA_SIGN));
    // Index 2 equals the count, so it is already out of range, and the swap is refused.
    EXPECT_FALSE(four.SwapRecords(0, 2));

    // Unavailable length: no value; references are not owned.
    four.Set(CKA_ID, nullptr, CK_UNAVAILABLE_INFORMATION, AttributeTemplateList::kCopy);
    // CK_UNAVAILABLE_INFORMATION is kept as the length and is not used as a number of bytes to
    // copy, which would read far past any buffer.
    EXPECT_EQ(four.Get(CKA_ID)->pValue, nullptr);
    EXPECT_EQ(four.Get(CKA_ID)->ulValueLen, CK_UNAVAILABLE_INFORMATION);
    four.Set(CKA_VALUE, v, 4, AttributeTemplateList::kReference);
    // By reference the record points at the caller's own array, which must live as long as the
    // record is used.
    EXPECT_EQ(four.Get(CKA_VALUE)->pValue, v);
    EXPECT_FALSE(four.Owned(static_cast<std::uint32_t>(four.Find(CKA_VALUE))));

    four.Resize(6);
    // The list held four records, so growing to six adds two at the end, marked with kFreshType
    // until a real type is set.
    EXPECT_EQ(TypeAt(four, 5), AttributeTemplateList::kFreshType);
    four.Resize(1);
    EXPECT_EQ(four.Count(), 1u);
    four.Resize(0);
    EXPECT_TRUE(four.IsEmpty());
    EXPECT_EQ(four.Records(), nullptr);
}

// ---- extra options

int StateOf(CGenerateKeysExtraOptionsDialog &d, int id) { return d.State(id); }

// An attribute missing from the list means "as by default", not "unused": with two empty lists
// some boxes open checked, 1385 unchecked and the rest indeterminate.
TEST(ExtraOptions, FreshListsShowTheDefaults) {
    CGenerateKeysExtraOptionsDialog d;
    AttributeTemplateList none;
    d.CopyIn(none, true);
    d.CopyIn(none, false);
    d.OnInitDialog();
    for (int id : {1379, 1375, 1380, 1374, 1378, 1386, 1387}) EXPECT_EQ(StateOf(d, id), kTriChecked) << id;
    EXPECT_EQ(StateOf(d, 1385), kTriUnchecked);
    for (int id : {1395, 1382, 1383, 1376, 1377, 1381, 1384, 1398, 1396, 1388, 1391, 1389, 1390, 1392, 1397})
        EXPECT_EQ(StateOf(d, id), kTriIndeterminate) << id;
}

// The lists tell three cases apart: no entry for the default, an entry without a value for "not
// used", and an entry with a value for a setting that differs from the default.
TEST(ExtraOptions, CopiesBackOnlyWhatDiffersFromTheDefaults) {
    AttributeTemplateList priv, pub;
    // Each call builds a new dialog, so a state can reach the next round only through `priv` and
    // `pub`. The order is that of real use: copy in, initialise, change, OK, copy back.
    auto round = [&](const std::function<void(CGenerateKeysExtraOptionsDialog &)> &change) {
        CGenerateKeysExtraOptionsDialog d;
        d.CopyIn(priv, true);
        d.CopyIn(pub, false);
        d.OnInitDialog();
        change(d);
        d.OnOK();
        d.CopyBack(priv, true);
        d.CopyBack(pub, false);
    };
    // Untouched: nothing but the not-used entries of the other boxes.
    round([](CGenerateKeysExtraOptionsDialog &) {});
    EXPECT_EQ(priv.Find(CKA_SIGN), -1);
    ASSERT_GE(priv.Find(CKA_SENSITIVE), 0);
    // CKA_SENSITIVE opens indeterminate, and OK writes that down as an entry without a value. Even
    // an untouched dialog therefore leaves entries in the lists.
    EXPECT_EQ(priv.Get(CKA_SENSITIVE)->pValue, nullptr);
    // A default set to not used stores an entry without a value; back to checked removes it.
    round([](CGenerateKeysExtraOptionsDialog &d) { d.SetState(1374, kTriIndeterminate); });
    ASSERT_GE(priv.Find(CKA_SIGN), 0);
    EXPECT_EQ(priv.Get(CKA_SIGN)->pValue, nullptr);
    round([](CGenerateKeysExtraOptionsDialog &d) {
        EXPECT_EQ(d.State(1374), kTriIndeterminate);
        d.SetState(1374, kTriChecked);
    });
    // Checked is the default for CKA_SIGN, so going back to it deletes the entry and does not
    // store a CK_TRUE.
    EXPECT_EQ(priv.Find(CKA_SIGN), -1);
    // CKA_SENSITIVE checked survives a reopening, then indeterminate again.
    round([](CGenerateKeysExtraOptionsDialog &d) { d.SetState(1382, kTriChecked); });
    ASSERT_NE(priv.Get(CKA_SENSITIVE), nullptr);
    // One byte, the size of a CK_BBOOL; an entry for "not used" would carry no value.
    EXPECT_EQ(priv.Get(CKA_SENSITIVE)->ulValueLen, 1u);
    round([](CGenerateKeysExtraOptionsDialog &d) {
        EXPECT_EQ(d.State(1382), kTriChecked);
        d.SetState(1382, kTriIndeterminate);
    });
    round([](CGenerateKeysExtraOptionsDialog &d) { EXPECT_EQ(d.State(1382), kTriIndeterminate); });
    // Public CKA_PRIVATE TRUE differs from its default FALSE.
    round([](CGenerateKeysExtraOptionsDialog &d) { d.SetState(1385, kTriChecked); });
    ASSERT_NE(pub.Get(CKA_PRIVATE), nullptr);
    EXPECT_EQ(*static_cast<CK_BBOOL *>(pub.Get(CKA_PRIVATE)->pValue), CK_TRUE);
}

// Hiding is cumulative as the version falls: 541 loses 1395 and 1396, 523 also 1398 and 1384, 522
// also 1397. With -1 all the boxes stay visible, as with 542.
TEST(ExtraOptions, VersionHidesBoxes) {
    struct Case {
        int version;
        std::vector<int> hidden;
    } cases[] = {{-1, {}}, {542, {}}, {541, {1395, 1396}}, {523, {1395, 1396, 1398, 1384}},
                 {522, {1395, 1396, 1398, 1384, 1397}}};
    for (const Case &c : cases) {
        CGenerateKeysExtraOptionsDialog d;
        d.pkcs11Version = c.version;
        d.OnInitDialog();
        std::vector<int> hidden;
        for (const auto &box : CGenerateKeysExtraOptionsDialog::Boxes())
            if (!d.Visible(box.id)) hidden.push_back(box.id);
        // Both sides are sorted because only the set of hidden boxes matters, not the order in
        // which Boxes() returns them.
        std::sort(hidden.begin(), hidden.end());
        std::vector<int> want = c.hidden;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(hidden, want) << c.version;
    }
}

// ---- curve lists

TEST(CurveLists, StandardRuleFilters) {
    // The same vector goes through all the calls, so the empty results further down also prove
    // that entries from an earlier fill are cleared. The filter's fields are the flags, the
    // standard and the lowest and highest strength.
    std::vector<CurveListEntry> list;
    CurveFilter common{kEcCommonOnly | kEcStrengthFilter, 0, 80, 16384};
    FillStandardCurves(list, common, -1);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"secp160r1", "secp192r1", "secp224r1", "secp256r1", "secp384r1",
                                                     "secp521r1", "sect163r2", "sect233k1", "sect233r1", "sect283r1",
                                                     "sect409r1", "sect571r1"}));
    // NIST files no curve of its own.
    FillStandardCurves(list, CurveFilter{kEcStandardFilter, 2, 80, 16384}, -1);
    // The standard is given by number, and 2 is the one getStandardName calls "NIST".
    EXPECT_TRUE(list.empty());
    // 256..256, common, binary hidden: secp521r1 alone.
    FillStandardCurves(list, CurveFilter{kEcCommonOnly | kEcStrengthFilter | kEcHideBinary, 0, 256, 256}, -1);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"secp521r1"}));
    // Duplicates hidden: joined names, the equivalents not listed again.
    const int selected = FillStandardCurves(list, CurveFilter{kEcHideSame, 0, 0, 0}, 47);
    EXPECT_EQ(S(list[0].text), "secp112r1/wap-wsg-idm-ecid-wtls6");
    for (const auto &e : list) {
        EXPECT_NE(e.data, 47);
        EXPECT_NE(e.data, 78);
    }
    // The result is a position in the list, not a curve number, so it is checked before use as an
    // index. Curve 47 was asked for but is hidden as a duplicate, and the entry standing for it,
    // curve 8, is selected.
    ASSERT_GE(selected, 0);
    EXPECT_EQ(list[static_cast<std::size_t>(selected)].data, 8) << "the equivalent of prime192v1";
    EXPECT_EQ(S(list[static_cast<std::size_t>(selected)].text), "secp192r1/prime192v1");
    // Both field kinds hidden: nothing.
    EXPECT_EQ(FillStandardCurves(list, CurveFilter{kEcHideBinary | kEcHidePrime, 0, 0, 0}, 5), -1);
    EXPECT_TRUE(list.empty());
}

TEST_F(KeyGenModels, DialogDefaultsFiltersAndDetails) {
    CECOptionsDialog d;
    d.selection = 12;
    d.OnInitDialog();
    // The dialog starts with the common curves only, the twelve that the filter test above lists
    // by name.
    EXPECT_EQ(d.Curves().size(), 12u);
    EXPECT_EQ(d.selection, 12);
    EXPECT_TRUE(d.okEnabled);
    EXPECT_TRUE(d.namedEnabled && d.explicitEnabled);
    EXPECT_TRUE(d.namedChecked) << "a standard curve is shown as named";
    EXPECT_FALSE(d.strengthEnabled);
    ASSERT_GT(d.details.GetChildCount(), 0);
    // Unchecking both field kinds: empty list, two rows, OK disabled.
    d.OnFilterChecks(true, false, false, false, false, false);
    EXPECT_TRUE(d.Curves().empty());
    // The selection is dropped, not remembered: when the list fills again the dialog takes its
    // first entry, 5, and does not return to 12.
    EXPECT_EQ(d.selection, -1);
    EXPECT_FALSE(d.okEnabled);
    ASSERT_EQ(d.details.GetChildCount(), 2);
    EXPECT_EQ(S(d.details.GetChild(0)->GetCaption()), "Brak krzywych spełniających podane kryteria wyszukiwania.");
    EXPECT_FALSE(d.namedEnabled || d.explicitEnabled);
    // Back on, the first entry gets selected.
    d.OnFilterChecks(true, true, true, false, false, false);
    // OnFilterChecks takes the common-only check, the two field kinds, hiding of duplicates, the
    // strength filter and the standard filter, in that order.
    EXPECT_EQ(d.selection, 5);
    // The strength levels offered follow the other limit.
    d.OnFilterChecks(true, true, true, false, true, false);
    EXPECT_TRUE(d.strengthEnabled);
    d.OnStrengthFromChanged(7);  // 256
    // The argument 7 is a position in the list of levels; the level found there, 256, is what gets
    // stored.
    EXPECT_EQ(d.strengthFrom, 256);
    // Upper levels below the chosen lower one are not offered, so the two limits cannot cross.
    EXPECT_EQ(d.ToLevels().front().value, 256);
    EXPECT_EQ(d.selection, 14) << "secp521r1";
}

TEST_F(KeyGenModels, SavedCurvesRoundTripThroughTheRegistry) {
    {
        CECOptionsDialog d;
        EXPECT_EQ(d.savedCurves.Count(), 0);
        Named namedCurve("1.2.3.4.5");
        ECDomainParameters &named = namedCurve.p;
        // Append returns the position of the new entry, and kSavedCurveBase plus that position is
        // the number by which a dialog selects it.
        EXPECT_EQ(d.savedCurves.Append(named, EmptyCString()), 0);
        ECDomainParameters explicitForm(0x30);
        ASSERT_TRUE(specifiedDomainOfStandardCurve(13, explicitForm.specified));
        explicitForm.setChosen(&explicitForm.specified);
        EXPECT_EQ(d.savedCurves.Append(explicitForm, U("/tmp/krzywe/p384 ółż.der")), 1);
        EXPECT_EQ(d.savedCurves.Append(Named("1.3.132.0.34").p, U("C:\\dane\\secp384.pem")), 2);
        // Letters beyond ASCII are folded as well: "ÓŁŻ" finds "ółż". Parameters and path must
        // both match, so the next check with another path finds nothing.
        EXPECT_EQ(d.savedCurves.Find(explicitForm, U("/TMP/krzywe/P384 ÓŁŻ.der")), 1) << "case-insensitive";
        EXPECT_EQ(d.savedCurves.Find(named, U("x")), -1);
    }
    CECOptionsDialog d;
    // The first dialog object is gone by now, so these three entries can only have come from the
    // registry.
    ASSERT_EQ(d.savedCurves.Count(), 3);
    // Form 2 is a named curve and form 1 an explicit one, so the form in which a curve was saved
    // survives the round trip.
    EXPECT_EQ(d.savedCurves.At(0)->Form(), 2);
    EXPECT_TRUE(d.savedCurves.At(0)->name.isEmpty());
    EXPECT_EQ(d.savedCurves.At(1)->Form(), 1);
    // The name is not passed to Append; it is the last part of the path. Entry 0 was saved without
    // a path and has an empty name.
    EXPECT_EQ(S(d.savedCurves.At(1)->name), "p384 ółż.der");
    EXPECT_EQ(S(d.savedCurves.At(1)->path), "/tmp/krzywe/p384 ółż.der");
    EXPECT_EQ(S(d.savedCurves.At(2)->name), "secp384.pem");
    EXPECT_EQ(StandardCurveOfParameters(d.savedCurves.At(1)->parameters), 13);

    // The texts and the filters of the saved entries.
    d.flags = 0;
    d.selection = kSavedCurveBase + 1;
    d.OnInitDialog();
    const auto texts = Texts(d.Curves());
    // Saved entries follow the standard curves in the order they were added, so counting from the
    // end finds them whatever the number of standard ones. Without a file name the OID serves as
    // the text.
    EXPECT_EQ(texts[texts.size() - 3], "1.2.3.4.5");
    EXPECT_EQ(texts[texts.size() - 2], "p384 ółż.der");
    EXPECT_EQ(d.selection, kSavedCurveBase + 1);
    EXPECT_TRUE(d.explicitChecked) << "a curve loaded in explicit form shows explicit";
    EXPECT_TRUE(d.namedEnabled);
    EXPECT_EQ(S(d.details.GetChild(0)->GetCaption()), "p384 ółż.der");
    // Duplicates hidden: both secp384r1 entries give way to the standard
    // curve; the unknown named curve stays.
    d.OnFilterChecks(false, true, true, true, false, false);
    // Positions among the saved curves, with kSavedCurveBase taken off.
    std::vector<int> saved;
    for (const auto &e : d.Curves())
        if (e.data >= kSavedCurveBase) saved.push_back(e.data - kSavedCurveBase);
    EXPECT_EQ(saved, std::vector<int>{0});
    // Standard filter on: saved entries without a match are not listed.
    d.OnFilterChecks(false, true, true, false, false, true);
    // Entry 0 has an OID that the table does not know, so it belongs to no standard and cannot
    // pass this filter.
    for (const auto &e : d.Curves()) EXPECT_NE(e.data, kSavedCurveBase);
}

TEST_F(KeyGenModels, HostileRegistryValuesLoadNothingOrSkip) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, std::string(kTokenDeskKey) + "\\SavedECCurves", key), 0);
    // The type of the value is checked, not just its content: a "3" stored as text is not taken
    // for the number 3.
    key.setValue("count", orvalis::platform::registryString("3"));
    { CECOptionsDialog d; EXPECT_EQ(d.savedCurves.Count(), 0) << "a REG_SZ count"; }
    // A huge count, broken DER, a REG_SZ value and a duplicate: only the good one.
    key.setValue("count", orvalis::platform::registryDword(0xFFFFFFFFu));
    // The header announces five content bytes and only one follows, so decoding has to stop at the
    // end of the buffer.
    const std::uint8_t broken[] = {0x06, 0x05, 0x2b};
    key.setValue("value0", orvalis::platform::registryBinary(broken, sizeof broken));
    key.setValue("value1", orvalis::platform::registryString("abc"));
    key.setValue("value5", orvalis::platform::registryBinary(nullptr, 0));
    // The same encoding is stored under three numbers; what makes an entry a duplicate is the
    // curve together with its path.
    const std::vector<std::uint8_t> good = EncodeEcParameters(Named("1.3.132.0.10").p);
    key.setValue("value2", orvalis::platform::registryBinary(good.data(), good.size()));
    key.setValue("value3", orvalis::platform::registryBinary(good.data(), good.size()));
    key.setValue("path3", orvalis::platform::registryString("/x/y", orvalis::platform::kRegExpandString));
    key.setValue("value4", orvalis::platform::registryBinary(good.data(), good.size()));
    CECOptionsDialog d;
    // value2 without a path and value3 with "/x/y" remain. value4 repeats value2, and the others
    // do not decode or have the wrong type. The count far exceeds the values present, so gaps must
    // not keep the loading going.
    ASSERT_EQ(d.savedCurves.Count(), 2);
    EXPECT_TRUE(d.savedCurves.At(0)->path.isEmpty());
    EXPECT_EQ(S(d.savedCurves.At(1)->path), "/x/y");
}

TEST_F(KeyGenModels, LoadingFilesAndEnteringIdentifiers) {
    const std::string named = file("p256.pem"), explicitFile = file("k1.der"), cert = file("rsa.der"),
                      key = file("ec.p8");
    runChecked({"openssl", "ecparam", "-name", "prime256v1", "-out", named});
    // Explicit encoding writes the field, coefficients and base point into the file in place of
    // the OID, so the curve has to be recognised by its numbers.
    runChecked({"openssl", "ecparam", "-name", "secp256k1", "-param_enc", "explicit", "-outform", "DER", "-out",
                explicitFile});
    runChecked({"openssl", "req", "-x509", "-newkey", "rsa:1024", "-nodes", "-keyout", file("rsa.key"), "-subj",
                "/CN=r", "-outform", "DER", "-out", cert});
    runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384", "-out",
                file("ec.pem")});
    // Encrypts the key under a password, so the loading below has to ask for one before it can see
    // the curve.
    runChecked({"openssl", "pkcs8", "-topk8", "-v2", "aes-128-cbc", "-passout", "pass:tajne", "-in", file("ec.pem"),
                "-outform", "DER", "-out", key});
    // Answers, passwords and texts are used up in the order queued, so each queue must hold just
    // what the next action will ask for.
    ScriptedUi ui;
    CECOptionsDialog d;
    d.SetUi(&ui);
    d.OnInitDialog();

    // A named standard curve: Yes selects secp256r1, nothing added.
    ui.answers = {IDYES};
    d.LoadFromFile(U(named.c_str()));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(S(ui.messages[0]).find("krzywą standardową nazwaną secp256r1/prime256v1"), std::string::npos)
        << S(ui.messages[0]);
    // With Yes the standard entry is selected and the file leaves no trace among the saved curves.
    EXPECT_EQ(d.selection, 12);
    EXPECT_EQ(d.savedCurves.Count(), 0);
    // No: added once; the second load selects the saved entry.
    ui.answers = {IDNO};
    d.LoadFromFile(U(named.c_str()));
    EXPECT_EQ(d.savedCurves.Count(), 1);
    EXPECT_EQ(d.selection, kSavedCurveBase);
    ui.messages.clear();
    d.LoadFromFile(U(named.c_str()));
    // The curve is already saved under this path, so the entry is found and selected without
    // repeating the question.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(d.savedCurves.Count(), 1);
    EXPECT_EQ(d.selection, kSavedCurveBase);
    // Explicit secp256k1 (not a common curve): the question, No, added and listed with cleared filters.
    ui.answers = {IDNO};
    d.LoadFromFile(U(explicitFile.c_str()));
    EXPECT_NE(S(ui.messages.back()).find("krzywą standardową podaną bezpośrednio secp256k1"), std::string::npos);
    EXPECT_EQ(d.selection, kSavedCurveBase + 1);
    EXPECT_TRUE(d.namedEnabled && d.explicitEnabled);
    EXPECT_TRUE(d.namedChecked) << "the form chosen by the load before stays";
    // An RSA certificate.
    d.LoadFromFile(U(cert.c_str()));
    // The certificate is well formed but holds another key type; the message names that type, and
    // the count checked further down shows that nothing was added.
    EXPECT_EQ(S(ui.messages.back()), "Wybrany plik zawiera klucz lub certyfikat innego typu niż klucz EC (RSA).");
    // An encrypted key: the password asked; a wrong one warns before asking again.
    ui.messages.clear();
    // The first password is wrong, so two are queued. IDOK closes the warning between the
    // attempts, and IDNO then declines the standard secp384r1, which makes the curve a saved one.
    ui.passwords = {U("zle"), U("tajne")};
    ui.answers = {IDOK, IDNO};
    d.LoadFromFile(U(key.c_str()));
    ASSERT_GE(ui.messages.size(), 1u);
    EXPECT_EQ(S(ui.messages[0]), "Niepoprawne hasło do pliku.");
    EXPECT_EQ(d.savedCurves.Count(), 3);
    EXPECT_EQ(d.selection, kSavedCurveBase + 2);
    // A missing file.
    d.LoadFromFile(U(file("brak.der").c_str()));
    EXPECT_NE(S(ui.messages.back()).find("Błąd odczytu pliku"), std::string::npos);

    // 1.3.132.0.34 offers secp384r1; an unknown OID is added as it is.
    ui.texts = {U("1.3.132.0.34")};
    ui.answers = {IDYES};
    d.EnterOid();
    EXPECT_NE(S(ui.messages.back()).find("nazwaną secp384r1"), std::string::npos);
    EXPECT_EQ(d.selection, 13);
    // A malformed text is reported and the prompt comes back, so one EnterOid call uses up both
    // texts and both answers.
    ui.texts = {U("nie-oid"), U("1.2.3.99")};
    ui.answers = {IDOK, IDOK};
    d.EnterOid();
    // The last message concerns the unknown OID that followed, so the format complaint is the one
    // before it.
    EXPECT_EQ(S(ui.messages[ui.messages.size() - 2]), "Niepoprawny format OID");
    EXPECT_EQ(d.selection, kSavedCurveBase + 3);
    EXPECT_EQ(S(d.Curves()[static_cast<std::size_t>(d.CurveIndex())].text), "1.2.3.99");

    // Removing the second of the saved curves selects the one that was third.
    const CString third = d.Curves()[static_cast<std::size_t>(d.CurveIndex()) - 1].text;
    d.OnCurveChanged(d.CurveIndex() - 2);
    ASSERT_EQ(d.selection, kSavedCurveBase + 1);
    EXPECT_TRUE(FindMenuSpecItem(d.OthersMenu(), kCmdEcRemoveSelected)->enabled);
    ui.answers = {IDOK};
    d.OnCommand(kCmdEcRemoveSelected);
    EXPECT_EQ(d.savedCurves.Count(), 3);
    // The number stays the same while the entry behind it changes: the later ones move down by
    // one, and the former third now answers to kSavedCurveBase + 1.
    EXPECT_EQ(d.selection, kSavedCurveBase + 1);
    EXPECT_EQ(d.Curves()[static_cast<std::size_t>(d.CurveIndex())].text, third);
    ui.answers = {IDOK};
    d.OnCommand(kCmdEcClearSaved);
    EXPECT_EQ(d.savedCurves.Count(), 0);
    // The menu is asked for again after the command, since its enabled states follow the current
    // number of saved curves.
    EXPECT_FALSE(FindMenuSpecItem(d.OthersMenu(), kCmdEcClearSaved)->enabled);
}

TEST(CurveForms, OtherFormOfAStandardCurve) {
    // This OID is secp256r1, entry 12 of the table, which is what recognising the explicit form
    // has to give.
    Named namedCurve("1.2.840.10045.3.1.7");
    ECDomainParameters &named = namedCurve.p, out(0x30);
    ASSERT_TRUE(OtherCurveForm(named, out));
    EXPECT_EQ(out.getParametersType(), 1);
    EXPECT_EQ(StandardCurveOfParameters(out), 12);
    ECDomainParameters back(0x30);
    ASSERT_TRUE(OtherCurveForm(out, back));
    // Going to explicit and back returns the starting parameters, so neither direction loses
    // anything.
    EXPECT_TRUE(EcParametersEqual(back, named));
    Named unknownCurve("1.2.3.4");
    ECDomainParameters &unknown = unknownCurve.p;
    // Conversion goes through the table of standard curves; an OID that is not in it has no
    // explicit values, and the caller gets false.
    EXPECT_FALSE(OtherCurveForm(unknown, out));
    EXPECT_EQ(ShortenPath(U("/abcdefghij/klmnopqrst/uvwxyz/0123456789/plik.der"), 20).size(), 20);
    // Both separators count and the last one wins, so a path that mixes them still gives "c.pem".
    EXPECT_EQ(S(FileNamePart(U("C:\\a\\b/c.pem"))), "c.pem");
}

// ---- key generation dialog

TEST_F(KeyGenModels, LengthListsAndAlgorithms) {
    // The limits themselves are offered even when they are not usual lengths, as 1000 and 2100
    // show. A current length that is not listed moves to the next larger entry, 2000 to 2048 at
    // position 2. With nothing larger, as for 4096 under a limit of 1024, no entry is selected.
    // When the limits are reversed, only the upper one, 1024, is offered.
    struct Case {
        int low, high, current;
        std::vector<int> lengths;
        int selected;
    } cases[] = {{512, 2048, 1024, {512, 768, 1024, 1536, 2048}, 2},
                 {1024, 4096, 2000, {1024, 1536, 2048, 2560, 3072, 3584, 4096}, 2},
                 {1000, 2100, 1024, {1000, 1024, 1536, 2048, 2100}, 1},
                 {512, 1024, 4096, {512, 768, 1024}, -1},
                 {2048, 1024, 1024, {1024}, 0}};
    for (const Case &c : cases) {
        CGenerateKeysDialog d;
        d.rsaMin = c.low;
        d.rsaMax = c.high;
        d.keyLength = c.current;
        d.OnInitDialog();
        EXPECT_EQ(Data(d.lengths), c.lengths) << c.low << ".." << c.high;
        EXPECT_EQ(d.lengthIndex, c.selected) << c.low << ".." << c.high;
    }
    // Free length: the typed number, clamped to the limits on opening.
    CGenerateKeysDialog free;
    free.options |= kKeyGenFreeLength;
    free.keyLength = 9000;
    free.OnInitDialog();
    EXPECT_TRUE(free.lengthEditable);
    EXPECT_EQ(free.lengthIndex, -1);
    // 9000 is cut to the dialog's default upper limit of 2048. The field can be edited, so the
    // value is kept as text and no list entry is selected.
    EXPECT_EQ(S(free.lengthEditText), "2048");
    // Position -1 means that the length was typed and has to be read from the text argument.
    free.OnLengthChanged(-1, U("1777"));
    EXPECT_EQ(free.keyLength, 1777);

    // Every algorithm excluded.
    CGenerateKeysDialog none;
    none.options |= kKeyGenNoRsa | kKeyGenNoDsa | kKeyGenNoEcdsa | kKeyGenNoDh;
    none.OnInitDialog();
    // The list is not left empty: a single placeholder line tells the user why there is nothing to
    // choose.
    ASSERT_EQ(none.algorithms.size(), 1u);
    EXPECT_EQ(S(none.algorithms[0].text), "<brak dostępnych algorytmów>");
    EXPECT_TRUE(none.lengths.empty());
    EXPECT_EQ(S(none.lengthCaption), "Długosc &klucza w bitach: ");
}

TEST_F(KeyGenModels, RequestsPerKeyTypeAndCurveChoices) {
    CGenerateKeysDialog d;
    d.requestType = 2;
    d.keyType = kKeyDh;
    d.OnInitDialog();
    // A DH key cannot sign, so no request is possible. The list shrinks to one line saying so, and
    // no request panel is shown.
    ASSERT_EQ(d.requestTypes.size(), 1u);
    EXPECT_EQ(S(d.requestTypes[0].text), "Nie można utworzyć zgłoszenia certyfikacyjnego dla wybranego typu klucza");
    EXPECT_EQ(d.visiblePanel, 0);
    // DSA: no CV request, the CV choice becomes X.509.
    d.requestType = 2;
    // The argument is a position in the algorithm list, not a key type; position 1 is DSA and
    // position 2 is EC.
    d.OnAlgorithmChanged(1);
    EXPECT_EQ(d.keyType, kKeyDsa);
    EXPECT_EQ(Data(d.requestTypes), (std::vector<int>{0, 1}));
    EXPECT_EQ(d.requestType, 1);
    EXPECT_EQ(d.visiblePanel, 1);
    EXPECT_EQ(d.signatureAlgorithm, 401);
    // EC: the curves, "Parametry..." last, secp160r1 chosen by default.
    d.OnAlgorithmChanged(2);
    EXPECT_EQ(d.keyType, kKeyEc);
    EXPECT_TRUE(d.curveButtonVisible);
    EXPECT_EQ(S(d.lengthCaption), "Użyj &krzywej standardowej:");
    EXPECT_EQ(S(d.lengths.back().text), "Parametry...");
    EXPECT_EQ(d.curveChoice, 5);
    EXPECT_EQ(d.CurrentKeyLength(), 160);
    // secp384r1: SHA-384 preselected in the X.509 panel.
    const int p384 = [&] {
        // Looks the curve up by its number because its position in the list depends on which
        // curves the filter lets through.
        for (std::size_t i = 0; i < d.lengths.size(); ++i)
            if (d.lengths[i].data == 13) return static_cast<int>(i);
        return -1;
    }();
    // The result says whether the caller should open the curve options: false for an ordinary
    // curve, true for the last entry, "Parametry...".
    EXPECT_FALSE(d.OnLengthChanged(p384));
    EXPECT_EQ(d.keyLength, 384);
    EXPECT_EQ(d.signatureAlgorithm, 503);
    // "Parametry..." reselects the curve and asks for the options dialog.
    EXPECT_TRUE(d.OnLengthChanged(static_cast<int>(d.lengths.size()) - 1));
    // "Parametry..." is a command and not a curve, so the selection goes back to secp384r1 and
    // stays valid if the options are cancelled.
    EXPECT_EQ(d.lengths[static_cast<std::size_t>(d.lengthIndex)].data, 13);

    // The options dialog's saved curve comes back as the custom curve.
    {
        CECOptionsDialog options;
        d.PrepareCurveOptions(options);
        EXPECT_EQ(options.selection, 13);
        // This OID is brainpoolP256r1, which gives the length of 256 bits checked after the dialog
        // takes the options over.
        ASSERT_EQ(options.savedCurves.Append(Named("1.3.36.3.3.2.8.1.1.7").p, EmptyCString()), 0);
        options.selection = kSavedCurveBase;
        options.flags = 0;
        d.TakeCurveOptions(options);
    }
    EXPECT_TRUE(d.hasCustomCurve);
    EXPECT_EQ(d.curveChoice, kCustomCurveChoice);
    EXPECT_EQ(d.CurrentKeyLength(), 256);
    EXPECT_EQ(d.OnOK(), IDOK);
    EXPECT_EQ(d.ecParameters.getParametersType(), 2) << "a saved curve in its loaded form";
    // A standard curve goes out as explicit parameters.
    d.curveChoice = 12;
    // The custom curve is dropped and the dialog initialised again, so that the selection in the
    // list agrees with the standard curve before OnOK reads it.
    d.hasCustomCurve = false;
    d.OnInitDialog();
    EXPECT_EQ(d.OnOK(), IDOK);
    EXPECT_EQ(d.ecParameters.getParametersType(), 1);
    EXPECT_EQ(StandardCurveOfParameters(d.ecParameters), 12);
}

TEST_F(KeyGenModels, ChecksAtOk) {
    ScriptedUi ui;
    CGenerateKeysDialog d;
    d.SetUi(&ui);
    d.keyType = kKeyEc;
    d.publicKeyStorage = 2;
    d.OnInitDialog();
    ui.answers = {IDNO};
    // OnOK returns 0 to keep the dialog open. Declining the question moves the focus to the
    // storage setting that raised it.
    EXPECT_EQ(d.OnOK(), 0);
    EXPECT_NE(S(ui.messages.back()).find("dla wybranego typu klucza (EC)"), std::string::npos);
    EXPECT_EQ(ui.focused.back(), kCtlPublicKeyStorage);
    ui.answers = {IDYES};
    EXPECT_EQ(d.OnOK(), IDOK);
    // RSA without the public key asks nothing.
    d.keyType = kKeyRsa;
    d.OnInitDialog();
    ui.messages.clear();
    EXPECT_EQ(d.OnOK(), IDOK);
    // The storage setting is still 2, so it is the key type that decides whether the question is
    // asked.
    EXPECT_TRUE(ui.messages.empty());
    // A CV request on sect233r1 is refused; the X.509 request passes.
    d.publicKeyStorage = 0;
    d.keyType = kKeyEc;
    d.curveChoice = 25;
    d.requestType = 2;
    d.OnInitDialog();
    // Fills in the CV panel, so that the refusal that follows comes from the curve: sect233r1 lies
    // over a binary field.
    d.cvPanel.chr = U("PLUSER00001");
    EXPECT_EQ(d.OnOK(), 0);
    EXPECT_NE(S(ui.messages.back()).find("tylko krzywe eliptyczne oparte o ciała proste"), std::string::npos);
    EXPECT_EQ(ui.focused.back(), kCtlKeyLength);
    d.OnRequestChanged(1);
    EXPECT_EQ(d.OnOK(), IDOK);
    // No curve: the EC parameters message.
    d.curveChoice = -1;
    // Moves to "Parametry...", the one entry that stands for no curve, so OnOK has nothing to
    // build parameters from.
    d.lengthIndex = static_cast<int>(d.lengths.size()) - 1;
    EXPECT_EQ(d.OnOK(), 0);
    EXPECT_EQ(S(ui.messages.back()), "Nieznane lub nieobsługiwane parametry domeny klucza EC");
}

TEST_F(KeyGenModels, KeyIdentifierModes) {
    CGenerateKeysDialog d;
    d.OnInitDialog();
    // The change handler takes a position in this list, not a mode. Position 2 is mode 1 (random),
    // 3 is mode 7 (the label), 4 is mode 6 (text), 5 is mode 5 (hexadecimal) and 6 is mode 0.
    EXPECT_EQ(Data(d.keyIdModes), (std::vector<int>{2, 4, 1, 7, 6, 5, 0}));
    EXPECT_EQ(S(d.keyIdShown), "<niedostępny, zostanie ustawiony po wygenerowaniu>");
    d.OnKeyIdModeChanged(2);
    const CString first = d.keyIdShown;
    d.OnKeyIdModeChanged(2);
    EXPECT_NE(d.keyIdShown, first) << "Losowy draws anew";
    // Twenty bytes as two digits each with a separator between neighbours: 40 + 19 = 59.
    EXPECT_EQ(first.size(), 59);
    d.OnKeyIdModeChanged(3);
    d.OnLabelChanged(U("mój klucz"));
    // The label was changed after the mode was chosen, so the shown identifier follows the label
    // as it is typed.
    EXPECT_EQ(S(d.keyIdShown), "mój klucz");
    d.OnKeyIdModeChanged(5);
    EXPECT_FALSE(d.keyIdReadOnly);
    d.OnKeyIdKillFocus(EmptyCString());
    d.OnKeyIdModeChanged(6);
    d.OnKeyIdModeChanged(5);
    // The empty text left in the field is remembered while another mode is shown, and comes back
    // as a placeholder.
    EXPECT_EQ(S(d.keyIdShown), "<brak>");
    d.OnKeyIdKillFocus(U("01 02 A0"));
    EXPECT_EQ(tokendesk::KeyIdBytes(d, {}), (std::vector<std::uint8_t>{1, 2, 0xA0}));
    d.OnKeyIdModeChanged(4);
    d.OnKeyIdKillFocus(U("tekst"));
    EXPECT_EQ(tokendesk::KeyIdBytes(d, {}), (std::vector<std::uint8_t>{'t', 'e', 'k', 's', 't'}));
    d.OnKeyIdModeChanged(3);
    // The size is counted in UTF-8 bytes, not letters: the nine characters of this label take ten
    // bytes because of the "ó".
    EXPECT_EQ(tokendesk::KeyIdBytes(d, {}).size(), std::string("mój klucz").size());
    d.OnKeyIdModeChanged(0);
    // Position 0 is mode 2, whose identifier depends on a key that does not exist yet, so the
    // temporary bytes passed in are returned unchanged.
    EXPECT_EQ(tokendesk::KeyIdBytes(d, {9}), (std::vector<std::uint8_t>{9}));
}

TEST_F(KeyGenModels, AdvancedOptionsFollowTheStorage) {
    CGenerateKeysDialog d;
    d.publicKeyStorage = 2;
    // The extra options shown and closed with OK; `token` (-1: as shown)
    // sets the public CKA_TOKEN box 1386. Its state as shown.
    auto extraOptions = [&d](int token) {
        // A fresh dialog each time, as when the user reopens it, so what it shows comes from `d`
        // alone.
        CGenerateKeysExtraOptionsDialog extra;
        d.PrepareExtraOptions(extra);
        extra.OnInitDialog();
        const int shown = extra.State(1386);
        if (token != -1) extra.SetState(1386, token);
        extra.OnOK();
        d.TakeExtraOptions(extra);
        return shown;
    };
    // Storage 2 opens the box unchecked, and closing without a change must not alter the setting.
    EXPECT_EQ(extraOptions(-1), kTriUnchecked);
    EXPECT_EQ(d.publicKeyStorage, 2);
    extraOptions(kTriChecked);
    EXPECT_EQ(d.publicKeyStorage, 0);
    // Checked is the default for this box, so the choice is carried by the storage setting and
    // leaves no override behind.
    EXPECT_EQ(d.publicOverrides.Find(CKA_TOKEN), -1);
    extraOptions(kTriIndeterminate);
    // "Not used" for the public CKA_TOKEN becomes storage 1: the template no longer asks for the
    // public key to be kept on the token.
    EXPECT_EQ(d.publicKeyStorage, 1);
}

TEST_F(KeyGenModels, SavePublicKeysSetting) {
    EXPECT_EQ(tokendesk::ReadSavePublicKeysStorage(), 0);
    tokendesk::WriteSavePublicKeysStorage(1);
    EXPECT_EQ(tokendesk::ReadSavePublicKeysStorage(), 1);
    tokendesk::WriteSavePublicKeysStorage(0);
    EXPECT_EQ(tokendesk::ReadSavePublicKeysStorage(), 0);
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, kTokenDeskKey, key), 0);
    const std::uint8_t zeros[] = {0, 0, 0};
    key.setValue("savePublicKeys", orvalis::platform::registryBinary(zeros, 3));
    // The stored flag and the storage number run opposite ways: a value of zeros means storage 1,
    // whatever its length.
    EXPECT_EQ(tokendesk::ReadSavePublicKeysStorage(), 1);
    const std::uint8_t one[] = {0, 1};
    key.setValue("savePublicKeys", orvalis::platform::registryBinary(one, 2));
    // A non-zero byte in any position counts as set; reading just the first byte of this value
    // would give 1.
    EXPECT_EQ(tokendesk::ReadSavePublicKeysStorage(), 0);
}

}  // namespace
