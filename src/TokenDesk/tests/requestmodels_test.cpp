// The request dialogs' models without widgets: algorithm lists, key usage,
// the name rows, the saved names and CV parameter sets in a scratch
// registry, the request dialog's flow.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>
#include <string>

#include "libasn/asnobjid.h"
#include "platform/registry/registry.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/createrequest.h"
#include "src/TokenDesk/desksettings.h"
#include "src/TokenDesk/keynodes.h"
#include "src/TokenDesk/keyusagedlg.h"
#include "src/TokenDesk/slot.h"
#include "src/TokenDesk/token.h"
#include "src/TokenDesk/signaturealgorithms.h"
#include "scripted_ui.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;

// The expected texts are UTF-8 literals, many with Polish letters, and need converting before they
// can be compared with a CString.
CString U(const char *text) { return CStringFromUtf8(text, -1); }

using desktest::ScriptedUi;
using RequestModels = desktest::ScratchRegistryTest;

// The ids stay in list order, so comparing the result with a vector checks the order of the items
// as well as which ones are there.
std::vector<int> Ids(const std::vector<AlgorithmItem> &items) {
    std::vector<int> out;
    for (const auto &item : items) out.push_back(item.id);
    return out;
}

TEST(RequestAlgorithms, Pkcs10ListPerKeyTypeSizeAndFlags) {
    // A row with several ids gives the set the panel may choose from, and a row with one id gives
    // the exact list. {0} is a list whose single item has id 0, expected for key type 2 and for
    // key type 3 with flag 0x10. For key type 0 the flags 0x1 and 0x2 keep the ids within 101 to
    // 109 or 200 to 209.
    struct Case {
        int keyType, flags, bits;
        std::vector<int> ids;
    } cases[] = {
        {3, 0, 0, {500, 501, 502, 503, 504}},
        {1, 0, 0, {401, 402}},
        {2, 0, 0, {0}},
        {0, 0x1, 0, {101, 102, 103, 104, 105, 106, 107, 108, 109}},
        {0, 0x2, 0, {200, 201, 202, 203, 204, 205, 206, 207, 208, 209}},
        {3, 0x10, 0, {0}},
    };
    for (const Case &c : cases) {
        CPkcs10RequestPanel panel;
        panel.FillAlgorithms(c.keyType, 0, c.flags, c.bits);
        std::vector<int> ids = Ids(panel.Algorithms());
        // Only the ids the table has with a kind count; compare what is listed.
        if (c.ids.size() > 1) {
            // This tests for a subset: a list of just 401 would pass for key type 1, but an id
            // from another row would not. The check after it is needed because an empty list would
            // pass the loop.
            for (int id : ids) EXPECT_NE(std::find(c.ids.begin(), c.ids.end(), id), c.ids.end()) << id;
            EXPECT_FALSE(ids.empty());
        } else {
            EXPECT_EQ(ids, c.ids) << c.keyType;
        }
    }
    // The minimum RSA sizes: 1024 bits drop SHA-384 and SHA-512, keep SHA-256.
    CPkcs10RequestPanel panel;
    // The last two arguments work together here: flag 0x100 with a key size of 1024 bits. The loop
    // judges the entries by their hash and not by fixed ids, so it also covers algorithms added to
    // the table later.
    panel.FillAlgorithms(0, 0, 0x100, 1024);
    for (const auto &item : panel.Algorithms()) {
        const int hash = GetSignatureAlgorithmHashId(item.id);
        EXPECT_NE(hash, kSigHashSha384) << item.id;
        EXPECT_NE(hash, kSigHashSha512) << item.id;
    }
    // The loop above would pass on an empty list as well. Selecting 103 shows that the size filter
    // has left entries standing.
    EXPECT_TRUE(panel.SelectAlgorithm(103));
    // Without a filter the raw ids come too.
    panel.FillAlgorithms(-1, 0, 0, 0);
    // Key type -1 turns the filter off. The ids 100 and 400 appear in none of the filtered rows
    // above, so finding them shows that this list is the wider one.
    const auto all = Ids(panel.Algorithms());
    EXPECT_NE(std::find(all.begin(), all.end(), 100), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), 400), all.end());
}

TEST(RequestAlgorithms, EcChoiceBySizeInBothPanels) {
    // The two panels part ways above 256 bits. The CV list for key type 3 ends at 502, as checked
    // below, so 384 and 521 bits both give 502 there, while the PKCS#10 panel goes on to 503 and
    // 504.
    struct Case {
        int bits, pkcs10, cv;
    } cases[] = {{521, 504, 502}, {384, 503, 502}, {256, 502, 502}, {224, 501, 501}, {160, 500, 500}};
    for (const Case &c : cases) {
        CPkcs10RequestPanel p10;
        p10.FillAlgorithms(3, 0, 0, 0);
        p10.SelectEcAlgorithmForKeySize(c.bits);
        EXPECT_EQ(p10.GetSelectedAlgorithm(), c.pkcs10) << c.bits;
        CCvCertRequestPanel cv;
        cv.FillAlgorithms(3, 0);
        cv.SelectEcAlgorithmForKeySize(c.bits);
        EXPECT_EQ(cv.GetSelectedAlgorithm(), c.cv) << c.bits;
    }
    CCvCertRequestPanel cv;
    // The second argument names the algorithm to select after filling, here 202, which must itself
    // be in the list.
    cv.FillAlgorithms(0, 202);
    EXPECT_EQ(Ids(cv.Algorithms()), (std::vector<int>{101, 103, 200, 202}));
    EXPECT_EQ(cv.GetSelectedAlgorithm(), 202);
    // Filling the same panel again has to replace the old list: three ids remain, not seven. Key
    // type 1 then leaves the single item 0, which also becomes the selection.
    cv.FillAlgorithms(3, 0);
    EXPECT_EQ(Ids(cv.Algorithms()), (std::vector<int>{500, 501, 502}));
    cv.FillAlgorithms(1, 0);
    EXPECT_EQ(Ids(cv.Algorithms()), (std::vector<int>{0}));
    EXPECT_EQ(cv.GetSelectedAlgorithm(), 0);
}

TEST(RequestKeyUsage, PresetsAndOtherTexts) {
    CPkcs10RequestPanel panel;
    // 96 and 13 match presets, choices 4 and 2, and leave the last text plain. 0 and 3 match none,
    // so the choice falls to 5 and the last text spells out what is set: "<Brak>" for no bits, the
    // two usage names for bits 0 and 1.
    struct Case {
        std::uint32_t bits;
        int choice;
        const char *last;
    } cases[] = {{0, 5, "Inne... <Brak>"},
                 {3, 5, "Inne... (Podpis elektroniczny, Niezaprzeczalność)"},
                 {96, 4, "Inne..."},
                 {13, 2, "Inne..."}};
    for (const Case &c : cases) {
        panel.keyUsageBits = c.bits;
        panel.UpdateKeyUsageChoice();
        EXPECT_EQ(panel.keyUsageChoice, c.choice) << c.bits;
        EXPECT_EQ(panel.KeyUsageTexts().back(), U(c.last)) << c.bits;
    }
}

TEST(RequestKeyUsage, DialogWarnings) {
    // Tick i stands for bit i: tick 7 gives 0x80, ticks 4 and 8 give 0x10 + 0x100 = 0x110. The
    // answers are the replies to the warnings in order, and the third row has none because no
    // warning may come up. {} for the ticks means that nothing is ticked.
    struct Case {
        std::array<bool, 9> ticks;
        std::deque<int> answers;
        bool closes;
        std::size_t warnings;
        std::uint32_t bits;
    } cases[] = {
        {{false, false, false, false, false, false, false, true, false}, {IDOK}, true, 1, 0x80},
        {{false, false, false, false, false, false, false, true, false}, {IDCANCEL}, false, 1, 0x80},
        {{false, false, false, false, true, false, false, false, true}, {}, true, 0, 0x110},
        {{}, {IDOK}, true, 1, 0},
    };
    for (const Case &c : cases) {
        CKeyUsageDlg dlg;
        dlg.keyUsageBits = 13;
        dlg.OnInitDialog();
        // 13 is 1 + 4 + 8, so the dialog must open with ticks 0, 2 and 3 set and tick 1 clear.
        EXPECT_TRUE(dlg.ticked[0] && !dlg.ticked[1] && dlg.ticked[2] && dlg.ticked[3]);
        dlg.ticked = c.ticks;
        ScriptedUi ui;
        ui.answers = c.answers;
        EXPECT_EQ(dlg.OnOK(ui), c.closes);
        EXPECT_EQ(ui.messages.size(), c.warnings);
        // The bits are stored even when the warning is cancelled and the dialog stays open: the
        // second row expects 0x80 instead of the 13 it started with.
        EXPECT_EQ(dlg.keyUsageBits, c.bits);
    }
}

std::vector<std::uint8_t> Der(DistinguishedName &dn) {
    std::vector<std::uint8_t> out;
    EXPECT_GT(dn.encode(out), 0);
    return out;
}

// The value element of attribute i: tag and the bytes after the header.
std::vector<std::uint8_t> ValueDer(DistinguishedName &dn, int i) {
    std::vector<std::uint8_t> out;
    AttributeValue *attribute = dn.getAttribute(i);
    EXPECT_NE(attribute, nullptr);
    // The EXPECT above records a null attribute but does not stop the function, so this guard
    // keeps it from being dereferenced. The caller then compares an empty vector.
    if (attribute != nullptr) attribute->value.encode(out);
    return out;
}

TEST(RequestNames, RowTypesAndEncodings) {
    // The type may be a short name in either letter case, a long name, the Polish label or a
    // dotted identifier. A postal address is split at "|" or ",": "A1.|B2" becomes a sequence of 5
    // + 4 = 9 bytes. Parts with Polish letters get tag 0x0C and plain ones 0x13. One trailing
    // separator is ignored, but an empty part at the start or in the middle keeps the whole text
    // as one string.
    struct Case {
        const char *type;
        const char *value;
        const char *oid;  // null: the row is dropped
        std::vector<std::uint8_t> der;
    } cases[] = {
        {"cn", "Jan", "2.5.4.3", {0x0C, 3, 'J', 'a', 'n'}},
        {"CN", "Jan", "2.5.4.3", {0x0C, 3, 'J', 'a', 'n'}},
        {"commonName", "Jan", "2.5.4.3", {0x0C, 3, 'J', 'a', 'n'}},
        {"Nazwa powszechna", "Jan", "2.5.4.3", {0x0C, 3, 'J', 'a', 'n'}},
        {"2.5.4.3", "Jan", "2.5.4.3", {0x0C, 3, 'J', 'a', 'n'}},
        {"Kraj", "PL", "2.5.4.6", {0x13, 2, 'P', 'L'}},
        {"Adres e-mail", "a@b", "1.2.840.113549.1.9.1", {0x16, 3, 'a', '@', 'b'}},
        {"1.2.3.4", "x", "1.2.3.4", {0x0C, 1, 'x'}},
        {"xyz", "x", nullptr, {}},
        {"Adres pocztowy", "A1.|B2", "2.5.4.16", {0x30, 9, 0x13, 3, 'A', '1', '.', 0x13, 2, 'B', '2'}},
        {"Adres pocztowy", "A|B|", "2.5.4.16", {0x30, 6, 0x13, 1, 'A', 0x13, 1, 'B'}},
        {"Adres pocztowy", "\xC5\x81\xC3\xB3" "d\xC5\xBA,B", "2.5.4.16",
         {0x30, 12, 0x0C, 7, 0xC5, 0x81, 0xC3, 0xB3, 'd', 0xC5, 0xBA, 0x13, 1, 'B'}},
        {"Adres pocztowy", "|A", "2.5.4.16", {0x0C, 2, '|', 'A'}},
        {"Adres pocztowy", "A||B", "2.5.4.16", {0x0C, 4, 'A', '|', '|', 'B'}},
        {"Adres pocztowy", "", "2.5.4.16", {0x30, 0}},
    };
    for (const Case &c : cases) {
        CPkcs10RequestPanel panel;
        panel.MutableRows() = {{U(c.type), U(c.value)}};
        panel.CollectDn();
        if (c.oid == nullptr) {
            EXPECT_EQ(panel.dnNotEmpty, 0) << c.type;
            // A dropped row leaves no attribute behind, so the checks below have nothing to look
            // at.
            continue;
        }
        // This has to stop the test on a mismatch, because the lines below read attribute 0.
        ASSERT_EQ(panel.subjectDn.getAttributeCount(), 1) << c.type;
        EXPECT_TRUE(panel.subjectDn.getAttribute(0)->type == c.oid) << c.type;
        EXPECT_EQ(ValueDer(panel.subjectDn, 0), c.der) << c.type << " " << c.value;
    }
}

TEST(RequestNames, SavedNameWithAnUnreadableTypeLoadsAndIsDropped) {
    // A type whose content octets make no identifier (a leading 0x80).
    const std::uint8_t der[] = {0x30, 0x13, 0x31, 0x11, 0x30, 0x0F, 0x06, 0x03, 0x80, 0x10, 0x01,
                                0x0C, 0x08, 'P', 'o', 'd', 'm', 'i', 'o', 't', 'y'};
    DistinguishedName dn;
    // The case needs a name that gets past the decoder. If decoding already fails, there is
    // nothing to load into the list, and the test is skipped instead of failing.
    if (!DecodeSavedDn(der, sizeof der, dn)) GTEST_SKIP() << "the decoder refuses it already";
    CPkcs10RequestPanel panel;
    panel.LoadDnIntoList(dn, false);
    ASSERT_EQ(panel.Rows().size(), 1U);
    // The row is kept with a placeholder for its type, so the user still sees the value.
    EXPECT_EQ(panel.Rows()[0].type, U("<nieznane>"));
    EXPECT_EQ(DnOneLineText(dn, true), U("<nieznane>=Podmioty"));
    // The placeholder is not a type that can be turned back into an identifier, so collecting
    // drops the row. As it was the single row, the name counts as empty.
    panel.CollectDn();
    EXPECT_EQ(panel.dnNotEmpty, 0);
}

TEST(RequestNames, MultiValuedRdnComesBackAsSeparateRdns) {
    // C=PL, then CN=Jan + serialNumber=P1 in one RDN.
    const std::vector<std::uint8_t> der = {0x30, 0x2A, 0x31, 0x0B, 0x30, 0x09, 0x06, 0x03, 0x55, 0x04, 0x06, 0x13,
                                           0x02, 'P',  'L',  0x31, 0x1B, 0x30, 0x0A, 0x06, 0x03, 0x55, 0x04, 0x03,
                                           0x0C, 0x03, 'J',  'a',  'n',  0x30, 0x0D, 0x06, 0x03, 0x55, 0x04, 0x05,
                                           0x13, 0x06, 'P',  'N',  'O',  '-',  '1',  '2'};
    DistinguishedName dn;
    ASSERT_TRUE(DecodeSavedDn(der.data(), der.size(), dn));
    // The decoded name has two RDNs but three attributes; the list below shows one row per
    // attribute.
    ASSERT_EQ(dn.GetCount(), 2);
    CPkcs10RequestPanel panel;
    panel.LoadDnIntoList(dn, false);
    ASSERT_EQ(panel.Rows().size(), 3U);
    EXPECT_EQ(panel.Rows()[0].type, U("Kraj"));
    EXPECT_EQ(panel.Rows()[1].type, U("Nazwa powszechna"));
    EXPECT_EQ(panel.Rows()[2].value, U("PNO-12"));
    panel.CollectDn();
    // The rows do not record which attributes shared an RDN, so collecting gives each row an RDN
    // of its own: the count goes from 2 to 3 while the number of attributes stays 3.
    EXPECT_EQ(panel.subjectDn.GetCount(), 3);
    EXPECT_EQ(panel.subjectDn.getAttributeCount(), 3);
    EXPECT_EQ(panel.dnNotEmpty, 1);
}

TEST_F(RequestModels, SavedNamesInTheRegistry) {
    ScriptedUi ui;
    CPkcs10RequestPanel panel;
    // The scripted user interface takes the place of the message boxes and prompts: replies come
    // from its answers and texts, and what would be shown is collected in its messages.
    panel.SetUi(&ui);
    panel.OnInitDialog();
    EXPECT_TRUE(panel.Rows().empty());
    // An empty name cannot be saved.
    panel.OnSaveDn();
    EXPECT_EQ(ui.messages.back(), U("Identyfikator jest pusty, nie można go zapisać"));

    // A name of exactly the permitted length must be saved and read back whole; the case further
    // down is one character longer.
    const CString longName(kSavedDnNameMax, 'n');
    const struct {
        const char *type, *value;
        CString name;
    } saves[] = {{"CN", "A", U("first")}, {"CN", "B", longName}, {"CN", "C", U("third")}};
    for (const auto &s : saves) {
        // -1 means that no saved name is selected. It is set before each save so that a round does
        // not depend on the entry the last one left selected.
        panel.savedDnIndex = -1;
        panel.MutableRows() = {{U(s.type), U(s.value)}};
        ui.texts = {s.name};
        panel.OnSaveDn();
    }
    // Past 1024 characters the name is refused and asked again.
    panel.savedDnIndex = -1;
    panel.MutableRows() = {{U("CN"), U("D")}};
    // One character over the limit. With a single text queued, the repeated question has no
    // further name to take, and the list must stay at three entries.
    ui.texts = {CString(kSavedDnNameMax + 1, 'x')};
    panel.OnSaveDn();
    EXPECT_EQ(ui.messages.back(), U("Nazwa nie może być dłuższa niż 1024 znaki"));
    EXPECT_EQ(panel.savedDns.GetCount(), 3);

    // Another letter case of an existing name asks and replaces on Yes.
    panel.savedDnIndex = -1;
    panel.MutableRows() = {{U("CN"), U("E")}};
    // This matches "first" when letter case is ignored. After Yes the entry is replaced where it
    // stands, at the head of the list, and takes the new spelling, so the count stays at three.
    ui.texts = {U("FIRST")};
    ui.answers = {IDYES};
    panel.OnSaveDn();
    EXPECT_EQ(panel.savedDns.GetCount(), 3);
    EXPECT_EQ(panel.savedDns.GetHead()->name, U("FIRST"));

    // A second panel has nothing in memory and must get its list from the registry, so this checks
    // what was written, including the order and the full-length name.
    CPkcs10RequestPanel reread;
    reread.LoadSavedDns();
    ASSERT_EQ(reread.savedDns.GetCount(), 3);
    EXPECT_EQ(reread.savedDns.GetHead()->name, U("FIRST"));
    ListPosition pos = reread.savedDns.FindIndex(1);
    EXPECT_EQ(reread.savedDns.GetAt(pos)->name, longName);

    // Deleting the middle one leaves two values.
    ScriptedUi ui2;
    reread.SetUi(&ui2);
    reread.DeleteSaved(1);
    RegistryKey key;
    ASSERT_EQ(RegistryKey::open(RegistryHive::CurrentUser, std::string(kTokenDeskKey) + "\\SavedDNs", key), 0);
    std::string name;
    std::uint32_t type = 0;
    // Values are numbered from 0 without gaps. With the middle one gone, "third" moves from index
    // 2 to index 1, and index 2 must fail.
    EXPECT_EQ(key.enumValue(1, name, type), 0);
    EXPECT_EQ(name, "third");
    EXPECT_NE(key.enumValue(2, name, type), 0);
    // A value that does not decode is skipped.
    ASSERT_EQ(key.setValue("bad", orvalis::platform::registryBinary("\x30\x05", 2)), 0);
    CPkcs10RequestPanel third;
    third.LoadSavedDns();
    EXPECT_EQ(third.savedDns.GetCount(), 2);
}

TEST_F(RequestModels, SavedMenusNeverRunIntoOtherIds) {
    CPkcs10RequestPanel panel;
    // 130 entries are more than the 100 ids set aside for each kind of command, so an unlimited
    // menu would run into the ids that follow.
    for (int i = 0; i < 130; ++i) {
        auto *saved = panel.savedDns.AddNew();
        saved->name = QStringLiteral("n%1").arg(i);
        DistinguishedName dn(0x30, "CN=x");
        saved->dn = dn;
        auto *extra = panel.extraSources.AddNew();
        extra->name = saved->name;
        extra->dn = dn;
    }
    const auto load = panel.FillDnSourceMenu();
    const auto remove = panel.FillDeleteMenu();
    // The function calls itself for submenus, which a lambda held in an auto variable cannot do by
    // name; hence std::function.
    std::function<void(const std::vector<MenuSpecItem> &)> check = [&](const std::vector<MenuSpecItem> &menu) {
        for (const auto &item : menu) {
            check(item.children);
            // Separators and popups are not commands, so their ids are not checked. The children
            // are visited before this line, otherwise the content of a popup would be skipped with
            // it.
            if (item.separator || item.popup) continue;
            const bool saved = item.id >= kCmdLoadSavedFirst && item.id < kCmdLoadSavedFirst + 100;
            const bool deleted = item.id >= kCmdDeleteSavedFirst && item.id < kCmdDeleteSavedFirst + 100;
            const bool extra = item.id >= kCmdDnExtraSourceFirst && item.id < kCmdDnExtraSourceFirst + 100;
            EXPECT_TRUE(saved || deleted || extra || item.id == kCmdDeleteAllSaved) << item.id;
        }
    };
    check(load);
    check(remove);
    // The edge of the range: entry 99 is the last one offered, and entry 100 is left out although
    // 130 exist.
    EXPECT_NE(FindMenuSpecItem(load, kCmdLoadSavedFirst + 99), nullptr);
    EXPECT_EQ(FindMenuSpecItem(load, kCmdLoadSavedFirst + 100), nullptr);
}

// Tokens in readers of their own, logged in, with `keys` RSA keys each
// (handles slot * 1000 + position).
Token *AddToken(ModuleItem &module, std::uint32_t slotIndex, int keys) {
    auto *slot = module.readers.AddNew();
    slot->name = QStringLiteral("reader %1").arg(slotIndex);
    auto *token = slot->tokens.AddNew();
    token->slotIndex = slotIndex;
    token->slot = slot;
    token->label = QStringLiteral("token %1").arg(slotIndex);
    // This marks the token as logged in. The key menu test later sets the field to -1 for the
    // opposite case.
    token->userType = CKU_USER;
    for (int i = 1; i <= keys; ++i) {
        auto *key = new PrvKey(CKK_RSA);
        // Positions start at 1, so key 2 in slot 3 has handle 3002. The menu test relies on this
        // to work out the expected handle from a menu id alone.
        key->handle = slotIndex * 1000 + static_cast<CK_OBJECT_HANDLE>(i);
        token->privateKeys.AddTail(key);
    }
    return token;
}

TEST(RequestCvPanel, KeyMenuIdsStayInTheirRange) {
    ModuleItem module;
    // A key's menu id is kKeyMenuBase + slot * 100 + position, with positions from 1 to 99. This
    // token has more keys than its hundred can hold, and slots 327 and 4000 would give ids past
    // the end of the range.
    AddToken(module, 0, 130);
    AddToken(module, 3, 2);
    AddToken(module, 326, 1);  // 32768 + 32600 + 99 still below 65533
    AddToken(module, 327, 1);  // would reach the fixed ids
    AddToken(module, 4000, 1);
    CCvCertRequestPanel panel;
    panel.tokenList = &module;
    panel.requestKeySlot = 0;
    panel.requestKeyHandle = 1;
    const auto menu = panel.BuildKeyMenu();
    std::set<int> seen;
    std::vector<CString> popups;
    std::function<void(const std::vector<MenuSpecItem> &)> walk = [&](const std::vector<MenuSpecItem> &items) {
        for (const auto &item : items) {
            if (item.popup) popups.push_back(item.text);
            walk(item.children);
            if (item.separator || item.popup) continue;
            EXPECT_GT(item.id, kKeyMenuBase) << item.id;
            EXPECT_LT(item.id, kKeyMenuNoKeys) << item.id;
            // insert reports false in second when the id was already there, which would mean two
            // menu lines leading to the same key.
            EXPECT_TRUE(seen.insert(item.id).second) << "twice: " << item.id;
        }
    };
    walk(menu);
    // The own token shows the 99 keys its range holds, the others theirs.
    EXPECT_EQ(seen.size(), 99U + 2U + 1U);
    // The own token's keys do not get a popup named after the token, and slots 327 and 4000 must
    // not appear, not even as empty popups.
    EXPECT_EQ(popups, (std::vector<CString>{QStringLiteral("token 3 (reader 3)"), QStringLiteral("token 326 (reader 326)")}));
    // Every id leads back to its key.
    for (int id : seen) {
        panel.OnKeyMenuCommand(id);
        // The id is taken apart again: kKeyMenuBase + 302 gives slot 3 and position 2, so the
        // handle must be 3002.
        const int slot = (id - kKeyMenuBase) / 100;
        EXPECT_EQ(panel.externalKeySlot, slot) << id;
        EXPECT_EQ(panel.externalKeyHandle, static_cast<CK_OBJECT_HANDLE>(slot * 1000 + (id - kKeyMenuBase) % 100)) << id;
    }
    // The fixed ids and anything past the range choose nothing.
    panel.externalKeyHandle = 0;
    // No key in this test has handle 0, so a handle still at 0 shows that the command was ignored.
    // kKeyMenuBase itself is in the list because it would be position 0 of slot 0, and positions
    // start at 1.
    for (int id : {kKeyMenuNoKeys, kKeyMenuUnrecognized, kKeyMenuLoginFirst, kKeyMenuBase, -1, 70000}) {
        panel.OnKeyMenuCommand(id);
        EXPECT_EQ(panel.externalKeyHandle, 0U) << id;
    }
    // Not logged in: one disabled line.
    Token *own = module.FindTokenBySlotId(0);
    // The module's token is changed directly, and the next BuildKeyMenu has to notice it without
    // the panel being set up again.
    own->userType = -1;
    const auto locked = panel.BuildKeyMenu();
    ASSERT_FALSE(locked.empty());
    EXPECT_EQ(locked[0].id, kKeyMenuLoginFirst);
    EXPECT_FALSE(locked[0].enabled);
    EXPECT_EQ(locked[0].text, U("Zaloguj się wcześniej, aby odczytać listę kluczy prywatnych"));
}

TEST_F(RequestModels, SavedCvMenusNeverRunIntoOtherIds) {
    CCvCertRequestPanel panel;
    for (int i = 0; i < 130; ++i) {
        auto *set = panel.savedList.AddNew();
        set->name = QStringLiteral("set %1").arg(i);
        // The number is padded to five digits, so set 7 becomes PLTEST00007.
        set->chr = QStringLiteral("PLTEST%1").arg(i, 5, 10, QLatin1Char('0'));
    }
    const auto menu = panel.ParametersMenu();
    int load = 0, remove = 0;
    std::function<void(const std::vector<MenuSpecItem> &)> walk = [&](const std::vector<MenuSpecItem> &items) {
        for (const auto &item : items) {
            walk(item.children);
            if (item.separator || item.popup) continue;
            // Saved entries are counted instead of just being accepted: of the 130 sets exactly
            // 100 must be loadable and 100 deletable. Other ids have to be one of the four fixed
            // commands below.
            if (item.id >= kCmdLoadSavedFirst && item.id < kCmdLoadSavedFirst + 100) { ++load; continue; }
            if (item.id >= kCmdDeleteSavedFirst && item.id < kCmdDeleteSavedFirst + 100) { ++remove; continue; }
            EXPECT_TRUE(item.id == kCmdIncreaseChr || item.id == kCmdSaveParameters || item.id == kCmdDeleteAllSaved ||
                        item.id == kCmdRestoreLastUsed)
                << item.id;
        }
    };
    walk(menu);
    EXPECT_EQ(load, 100);
    EXPECT_EQ(remove, 100);
}

TEST(RequestCvParameters, TextForms) {
    CVRequestParameters set;
    set.signatureAlgorithm = 103;
    set.car = U("PLCVCA00001");
    set.chr = U("PLTEST00001");
    // One field per line: algorithm, CAR, CHR and the kind of external key. With kind 0 the text
    // ends there.
    EXPECT_EQ(set.ToText(), U("103\nPLCVCA00001\nPLTEST00001\n0"));
    // Four lines are the minimum, and the first and fourth must be numbers throughout, so "0x"
    // fails. Kind 0 ignores further lines. Kinds 1 and 2 may break off early, leaving the
    // remaining fields empty, but "ZZ" is refused where hex bytes belong. An unknown kind such as
    // 7 is read if nothing follows it and refused if something does.
    struct Case {
        const char *text;
        bool reads;
        int kind;
        const char *keyLabel;
    } cases[] = {
        {"103\nA\nB\n0", true, 0, ""},
        {"103\nA\nB\n0\nrest", true, 0, ""},
        {"103\nA\nB\n1\n500\nPREV\n01 AB FF\nlabel", true, 1, "label"},
        {"103\nA\nB\n1\n500", true, 1, ""},
        {"103\nA\nB\n1\n500\nPREV\nZZ", false, 0, ""},
        {"103\nA\nB\n2\n500\nPREV\n/tmp/key.p8", true, 2, ""},
        {"103\nA\nB\n7", true, 7, ""},
        {"103\nA\nB\n7\nx", false, 0, ""},
        {"103\nA\nB", false, 0, ""},
        {"x\nA\nB\n0", false, 0, ""},
        {"103\nA\nB\n0x", false, 0, ""},
        // Markers of a formatter are text like any other.
        {"200\n%1\nPL%2%003\n2\n502\n%1%2\n/home/%3.p12", true, 2, ""},
    };
    for (const Case &c : cases) {
        CVRequestParameters read;
        ASSERT_EQ(read.FromText(U(c.text)), c.reads) << c.text;
        // The fields of a refused text are not checked, so callers cannot count on what is left in
        // them.
        if (!c.reads) continue;
        EXPECT_EQ(read.externalKind, c.kind) << c.text;
        EXPECT_EQ(read.keyLabel, U(c.keyLabel)) << c.text;
        // The way back through ToText is checked for kinds 0 to 2. Kind 7 is accepted on reading,
        // but the test expects nothing of its written form.
        if (c.kind <= 2) {
            CVRequestParameters again;
            ASSERT_TRUE(again.FromText(read.ToText())) << c.text;
            EXPECT_TRUE(again.Equals(read, false)) << c.text;
        }
    }
    // Of 32 bytes the first three and the last three remain. Six bytes, as in the second check,
    // are shown in full since nothing would be left out.
    EXPECT_EQ(ShortenedHexText(HexIdText(std::vector<std::uint8_t>(32, 0xAB).data(), 32)),
              U("AB AB AB ... AB AB AB"));
    EXPECT_EQ(ShortenedHexText(U("01 02 03 04 05 06")), U("01 02 03 04 05 06"));
}

TEST(RequestCvParameters, IncreaseChr) {
    // The digits at the end are counted up. Leading zeros keep their width, 00009 to 00010, and a
    // carry out of the top digit makes the text longer, 99999 to 100000. Without a digit at the
    // end the value stays as it is and one message appears.
    struct Case {
        const char *chr, *result;
        bool error;
    } cases[] = {{"PLTEST00009", "PLTEST00010", false}, {"PLAB99999", "PLAB100000", false},
                 {"AB12", "AB13", false},               {"12345", "12346", false},
                 {"PLTESTABCDE", "PLTESTABCDE", true},  {"PL1234X", "PL1234X", true}};
    for (const Case &c : cases) {
        ScriptedUi ui;
        CCvCertRequestPanel panel;
        panel.SetUi(&ui);
        panel.chr = U(c.chr);
        panel.IncreaseChr();
        EXPECT_EQ(panel.chr, U(c.result)) << c.chr;
        EXPECT_EQ(ui.messages.size(), c.error ? 1U : 0U) << c.chr;
    }
}

TEST_F(RequestModels, CvPanelFirstStartSaveAndLastUsed) {
    ScriptedUi ui;
    {
        // The panel lives in a block of its own, so the one opened after it can get its values
        // from the registry alone.
        CCvCertRequestPanel panel;
        panel.SetUi(&ui);
        panel.OnInitDialog();
        EXPECT_TRUE(panel.chr.isEmpty());
        EXPECT_EQ(panel.CardKeyText(), U("<Brak kluczy>"));
        const auto menu = panel.ParametersMenu();
        EXPECT_FALSE(FindMenuSpecItem(menu, kCmdIncreaseChr)->enabled);
        EXPECT_FALSE(FindMenuSpecItem(menu, kCmdNoSavedLoad)->enabled);
        EXPECT_EQ(FindMenuSpecItem(menu, kCmdRestoreLastUsed), nullptr);

        panel.FillAlgorithms(0, 103);
        panel.chr = U("PLTEST00001");
        panel.car = U("typed");
        panel.carUsed = false;
        // A CAR that was typed but is not in use must not get into the collected set.
        EXPECT_TRUE(panel.CollectParameters().car.isEmpty());
        panel.carUsed = true;
        panel.car = U("PLCVCA00001");
        CString message;
        EXPECT_EQ(panel.ValidateForOk(message), 0);
        // Both texts serve a single save: the first is one character too long and brings up the
        // message, the second answers the repeated question.
        ui.texts = {CString(kSavedCvNameMax + 1, 'x'), U("set one")};
        panel.SaveParameters();
        EXPECT_EQ(ui.messages.back(), U("Nazwa nie może być dłuższa niż 1023 znaki"));
        EXPECT_EQ(panel.savedList.GetCount(), 1);
        EXPECT_EQ(panel.loadedEntry, 0);
        // Same name, same set: replaced without a question.
        const std::size_t before = ui.messages.size();
        ui.texts = {U("set one")};
        panel.SaveParameters();
        EXPECT_EQ(ui.messages.size(), before);
        EXPECT_EQ(panel.savedList.GetCount(), 1);
        EXPECT_EQ(panel.StoreLastUsedParameters(), 0);
    }
    CCvCertRequestPanel next;
    next.SetUi(&ui);
    next.OnInitDialog();
    EXPECT_EQ(next.chr, U("PLTEST00001"));
    EXPECT_EQ(next.car, U("PLCVCA00001"));
    EXPECT_TRUE(next.carUsed);
    // The values restored at the start equal the first saved set, so that entry counts as loaded
    // too. This is why both menu lines below must be ticked.
    EXPECT_EQ(next.loadedEntry, 0);
    const auto menu = next.ParametersMenu();
    ASSERT_NE(FindMenuSpecItem(menu, kCmdRestoreLastUsed), nullptr);
    EXPECT_TRUE(FindMenuSpecItem(menu, kCmdRestoreLastUsed)->checked);
    EXPECT_TRUE(FindMenuSpecItem(menu, kCmdLoadSavedFirst)->checked);

    // A name of 1023 characters, the longest the saved-list walk reads back.
    next.chr = U("PLTEST00002");
    // Exactly at the limit. A fresh panel must find this entry with its full name and with the CHR
    // changed just above, which shows that a second entry was added and the first not overwritten.
    const CString longest(kSavedCvNameMax, 'y');
    ui.texts = {longest};
    next.SaveParameters();
    CCvCertRequestPanel third;
    third.LoadSavedParameters();
    ASSERT_EQ(third.savedList.GetCount(), 2);
    EXPECT_EQ(third.savedList.GetTail()->name, longest);
    EXPECT_EQ(third.savedList.GetTail()->chr, U("PLTEST00002"));
}

TEST(RequestCvPanel, HostChecksInOrder) {
    // The result is the id of the control to correct, or 0 if the input is complete. The second
    // row leaves both CAR and CHR empty and expects 1117, so CAR is checked first, but only while
    // it is in use. Kinds 1 and 2 have a valid CHR here and fail because no external key has been
    // given.
    struct Case {
        bool carUsed;
        const char *car, *chr;
        int kind;
        int control;
    } cases[] = {{false, "", "PLTEST00001", 0, 0}, {true, "", "", 0, 1117}, {false, "", "", 0, 1120},
                 {false, "", "X", 1, 1122},         {false, "", "X", 2, 1124}};
    for (const Case &c : cases) {
        CCvCertRequestPanel panel;
        panel.carUsed = c.carUsed;
        panel.car = U(c.car);
        panel.chr = U(c.chr);
        panel.externalKind = c.kind;
        CString message;
        EXPECT_EQ(panel.ValidateForOk(message), c.control) << c.chr;
    }
}

TEST_F(RequestModels, RequestDialogKindsAndSwitching) {
    ScriptedUi ui;
    {
        CCreateRequestDialog dlg;
        dlg.SetUi(&ui);
        dlg.keyType = 1;
        dlg.OnInitDialog();
        ASSERT_EQ(dlg.TypeItems().size(), 1U);
        EXPECT_EQ(dlg.TypeItems()[0].type, 1);
    }
    {
        CCreateRequestDialog dlg;
        dlg.SetUi(&ui);
        dlg.keyType = 3;
        dlg.kindsNotOffered = 1;
        dlg.keySize = 256;
        dlg.OnInitDialog();
        dlg.keyType = 1;
        CCreateRequestDialog both;
        both.SetUi(&ui);
        // Key type 1 was offered type 1 in the first block. With kindsNotOffered set to 1 a single
        // item of type 0 remains, and OK must refuse with the message about missing algorithms.
        both.keyType = 1;
        both.kindsNotOffered = 1;
        both.OnInitDialog();
        ASSERT_EQ(both.TypeItems().size(), 1U);
        EXPECT_EQ(both.TypeItems()[0].type, 0);
        EXPECT_EQ(both.OnOK(false), 0);
        EXPECT_EQ(ui.messages.back(), U("Brak dostępnych algorytmów podpisu dla wybranego klucza"));
    }
    {
        CCreateRequestDialog dlg;
        dlg.SetUi(&ui);
        dlg.keyType = 0;
        dlg.keySize = 2048;
        dlg.OnInitDialog();
        ASSERT_EQ(dlg.TypeItems().size(), 2U);
        EXPECT_EQ(dlg.VisiblePanel(), 1);
        // The choice made here has to carry over: after the switch the CV panel must have 103
        // selected, which its own list for key type 0 also contains.
        EXPECT_TRUE(dlg.pkcs10Panel.SelectAlgorithm(103));
        dlg.OnTypeChanged(1);
        EXPECT_EQ(dlg.VisiblePanel(), 2);
        EXPECT_EQ(dlg.cvPanel.GetSelectedAlgorithm(), 103);
        dlg.cvPanel.chr = U("PLTEST00001");
        // Switching away and back must not reset the panel, or the typed CHR would be lost.
        dlg.OnTypeChanged(0);
        dlg.OnTypeChanged(1);
        EXPECT_EQ(dlg.cvPanel.chr, U("PLTEST00001"));
        dlg.cvPanel.carUsed = true;
        // 0 means that the dialog stays open. CAR is in use but empty, which the CV panel's own
        // check reports.
        EXPECT_EQ(dlg.OnOK(false), 0);
        EXPECT_EQ(ui.messages.back(), U("Identyfikator urzędu (CAR) nie może być pusty"));
        dlg.cvPanel.carUsed = false;
        EXPECT_EQ(dlg.OnOK(false), IDOK);
        // OnTypeChanged takes a position in the list, while requestType holds the type of the
        // chosen item: position 1 gives type 2.
        EXPECT_EQ(dlg.requestType, 2);
        // Enter in the name list on the add row edits instead of closing.
        dlg.OnTypeChanged(0);
        // The add row comes right after the last name row, so its index equals the number of rows.
        dlg.pkcs10Panel.selectedRow = static_cast<int>(dlg.pkcs10Panel.Rows().size());
        EXPECT_EQ(dlg.OnOK(true), 0);
        EXPECT_TRUE(dlg.editRowRequested);
        // The same row is still selected, but without the name-list flag OK closes the dialog as
        // usual.
        EXPECT_EQ(dlg.OnOK(false), IDOK);
    }
    {
        CCreateRequestDialog dlg;
        dlg.SetUi(&ui);
        dlg.keyType = 3;
        dlg.keySize = 384;
        dlg.OnInitDialog();
        dlg.OnTypeChanged(1);
        // For 384 bits the PKCS#10 panel would choose 503, which this list does not have, so the
        // CV panel must settle on 502 by itself.
        EXPECT_EQ(Ids(dlg.cvPanel.Algorithms()), (std::vector<int>{500, 501, 502}));
        EXPECT_EQ(dlg.cvPanel.GetSelectedAlgorithm(), 502);
    }
}

}  // namespace
