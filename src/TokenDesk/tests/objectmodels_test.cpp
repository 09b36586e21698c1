// The object dialogs' models without widgets: the identifier sources of the
// two identifier dialogs, the data object dialog's checks, the create-object
// pages, the export file types with their option boxes and password modes,
// and the wanted-source rules of the change-identifier command.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QFile>

#include <algorithm>
#include <map>

#include "libx509/subpubkeyinfo.h"
#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/dataobjectdialogs.h"
#include "src/TokenDesk/exportformats.h"
#include "src/TokenDesk/objectcommands.h"
#include "src/TokenDesk/objectiddialogs.h"

namespace {

#define U(text) QString::fromUtf8(text)

// Records the messages and answers them from a script (default IDOK).
struct Asker {
    std::vector<QString> texts;
    std::vector<int> answers;
    // The returned callback keeps a pointer to this Asker, so the Asker must outlive the model
    // call that uses it. The caption and button flags are dropped; tests see the text alone.
    // Answers are used up from the front.
    DialogAsk fn() {
        return [this](const CString &text, const CString &, unsigned) {
            texts.push_back(text);
            if (answers.empty()) return static_cast<int>(IDOK);
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
    }
};

// Reduces the chooser's list to its source codes, in list order. OnSourceChanged takes a position
// in this list, not a code, so the tests pick a source by its place here.
std::vector<int> Codes(const KeyIdChooser &chooser) {
    std::vector<int> codes;
    for (const KeyIdSourceEntry &e : chooser.entries) codes.push_back(e.code);
    return codes;
}

TEST(KeyIdSources, ListOrderFollowsTheKnownCandidatesAndTheWantedSourceSelects) {
    ObjectAttributesModel m;
    m.Start();
    // Random (1), free text (6), free hex (5) and no identifier (0) need neither a candidate nor a
    // label, so even an empty model lists them.
    EXPECT_EQ(Codes(m.chooser), (std::vector<int>{1, 6, 5, 0}));
    EXPECT_EQ(m.SelectedSource(), 0);  // wanted 0
    EXPECT_EQ(m.DisplayedValue(), U("<brak>"));

    ObjectAttributesModel full;
    KeyIdCandidates &c = full.chooser.candidates;
    c.publicKeyHash = U("01");
    c.pkcs15Hash = U("02");
    c.privateKeyId = U("03");
    c.publicKeyId = U("04");
    c.certificateId = U("05");
    c.keyIdExtension = U("06");
    c.serialNumber = U("07");
    c.certificateHash = U("08");
    // A label that is not empty brings in source 7, which the empty model above does not list.
    full.label = U("klucz");
    full.source = 9;
    full.Start();
    EXPECT_EQ(Codes(full.chooser), (std::vector<int>{2, 4, 1, 7, 6, 5, 8, 9, 10, 11, 12, 14, 0}));
    EXPECT_EQ(full.SelectedSource(), 9);
    EXPECT_EQ(full.value, U("04"));
    // Position 11 in the list above is code 14, so this is the caption of the certificate hash.
    EXPECT_EQ(full.chooser.entries[11].text, U("Skrót SHA-1 z wartości certyfikatu"));

    ObjectAttributesModel missing;
    missing.chooser.candidates.certificateHash = U("08");
    missing.source = 10;  // no certificate identifier: the first entry
    missing.Start();
    EXPECT_EQ(missing.SelectedSource(), 1);
    // The first entry is the random source. 59 characters are 20 bytes at two digits each plus 19
    // separators: 40 + 19.
    EXPECT_EQ(missing.value.size(), 59);
}

TEST(KeyIdSources, RandomIsDrawnAnewAndFreeHexStartsWithTheFirstDraw) {
    ChangeKeyIdModel m;
    // The order matters: this first draw, made before Start, is also stored as freeHex. Later
    // draws leave freeHex alone, which is why position 2 still yields first at the end.
    const QString first = m.chooser.RandomText();
    EXPECT_EQ(m.chooser.freeHex, first);
    m.Start();  // entries 1, 6, 5, 0
    m.OnSourceChanged(0);
    const QString a = m.value;
    m.OnSourceChanged(0);
    EXPECT_EQ(a.size(), 59);
    EXPECT_NE(a, m.value);
    EXPECT_NE(first, a);
    m.OnSourceChanged(2);
    EXPECT_EQ(m.value, first);
}

TEST(ObjectAttributes, LabelSourceFollowsTheLabelAndTypedValuesAreNotKept) {
    ObjectAttributesModel m;
    m.label = U("etykieta");
    m.source = 7;
    m.Start();
    EXPECT_EQ(m.value, U("etykieta"));
    // While source 7 is selected the value is tied to the label, so an edit of the label shows at
    // once, and switching the label off leaves no value to show.
    m.OnLabelEdited(U("nowa"));
    EXPECT_EQ(m.value, U("nowa"));
    m.OnNoLabelChanged(true);
    EXPECT_EQ(m.DisplayedValue(), U("<brak>"));
    // Free text typed, another source, back: the old free text.
    m.OnSourceChanged(2);  // 1, 7, 6, 5, 0 -> "Dowolny tekst"
    ASSERT_EQ(m.SelectedSource(), 6);
    EXPECT_EQ(m.DisplayedValue(), U(""));
    m.OnValueEdited(U("wpisany"));
    m.OnSourceChanged(0);
    m.OnSourceChanged(2);
    EXPECT_EQ(m.value, U(""));
    Asker ask;
    // The Asker answers IDOK, yet OnOK still gives 0: the message about an empty identifier only
    // informs and cannot be overridden.
    EXPECT_EQ(m.OnOK(ask.fn()), 0);
    ASSERT_EQ(ask.texts.size(), 1u);
    EXPECT_EQ(ask.texts[0], U("Pusty identyfikator. Wybrany jest inny typ niż brak identyfikatora."));
    m.OnAccessChanged(1);
    EXPECT_TRUE(m.AccessText().startsWith(U("Obiekt zostanie utworzony jako obiekt prywatny.")));
}

TEST(ChangeKeyId, OkChecksTheValueForTheSource) {
    // Each row drives a fresh model. A null typed means no edit at all, while an empty string
    // clears the field; a null message means that no message may appear.
    struct Case {
        const char *name;
        int entry;  // in 1, 6, 5, 0
        const char *typed;
        std::vector<int> answers;
        int result;
        const char *message;
    };
    // Entry 2 is free hex, 1 free text and 3 no identifier. Only the last asks a real question,
    // where IDNO gives 0 and IDYES lets OnOK succeed. Hex digits may be of either case, as in 0A
    // 0b.
    const Case cases[] = {
        {"hex cleared", 2, "", {}, 0, "Pusty identyfikator. Wybrany jest inny typ niż brak identyfikatora."},
        {"not hex", 2, "zz 01", {}, 0, "Niepoprawny ciąg bajtów zapisany szesnastkowo."},
        {"hex", 2, "0A 0b", {}, IDOK, nullptr},
        {"empty text", 1, "", {}, 0, "Pusty identyfikator. Wybrany jest inny typ niż brak identyfikatora."},
        {"none declined", 3, nullptr, {IDNO}, 0, "Wybrany został brak identyfikatora"},
        {"none accepted", 3, nullptr, {IDYES}, IDOK, "Wybrany został brak identyfikatora"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChangeKeyIdModel m;
        m.Start();
        m.OnSourceChanged(c.entry);
        if (c.typed) m.OnValueEdited(U(c.typed));
        Asker ask;
        ask.answers = c.answers;
        EXPECT_EQ(m.OnOK(ask.fn()), c.result);
        if (c.message) {
            ASSERT_EQ(ask.texts.size(), 1u);
            EXPECT_TRUE(ask.texts[0].startsWith(U(c.message))) << ask.texts[0].toStdString();
        } else {
            EXPECT_TRUE(ask.texts.empty());
        }
    }
    // A model that was not started and has no candidates: sources 0 and 1 have a value anyway,
    // while 11 needs a candidate. Codes 3 and 13 are missing even from the full list in the first
    // test.
    ChangeKeyIdModel m;
    EXPECT_TRUE(m.HasValueForSource(0));
    EXPECT_TRUE(m.HasValueForSource(1));
    EXPECT_FALSE(m.HasValueForSource(11));
    EXPECT_FALSE(m.HasValueForSource(3));
    EXPECT_EQ(m.ValueForSource(13), U(""));
    EXPECT_EQ(m.HeaderText(), U("Zmiana identyfikatora..."));
}

TEST(KeyIdBytes, SourcesTurnIntoBytes) {
    // The same vector is passed each time, so the exact comparisons also show that a call replaces
    // the bytes of the one before.
    std::vector<std::uint8_t> out;
    // Source none succeeds with no bytes and ignores the text, here AB.
    ASSERT_TRUE(KeyIdBytesForSource(kIdNone, U("AB"), out));
    EXPECT_TRUE(out.empty());
    // Free text becomes its UTF-8 bytes: ź is U+017A, which is C5 BA. Random and free hex are
    // parsed as hex digits instead, so 0X is refused below.
    ASSERT_TRUE(KeyIdBytesForSource(kIdFreeText, U("ź"), out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xC5, 0xBA}));
    ASSERT_TRUE(KeyIdBytesForSource(kIdRandom, U("0A 1B"), out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x0A, 0x1B}));
    EXPECT_FALSE(KeyIdBytesForSource(kIdFreeHex, U("0X"), out));
}

TEST(WantedSource, RulesOfTheChangeIdentifierCommand) {
    struct Case {
        const char *name;
        std::map<int, const char *> candidates;
        const char *current;  // hex, null: no CKA_ID
        const char *text;     // printable text form or null
        const char *label;
        int wanted;
    };
    // With 9 and 10 both known and one of them equal to the current identifier, that one wins.
    // Otherwise the first match in a fixed order is taken: the third row matches both 9 and 2 and
    // gives 2. Without a match the bytes decide: text equal to the label gives 7, other printable
    // text 6, the rest 5. With no current identifier nothing is compared; the first known
    // candidate wins, now with 10 ahead of 4, and 5 is the fallback.
    const Case cases[] = {
        {"public key id equal while the certificate differs", {{9, "01"}, {10, "02"}}, "01", nullptr, "", 9},
        {"certificate id equal while the public key differs", {{9, "02"}, {10, "01"}}, "01", nullptr, "", 10},
        {"related equal but no other known: the ordered list", {{9, "01"}, {2, "01"}}, "01", nullptr, "", 2},
        {"extension first in the order", {{11, "0A"}, {2, "0A"}, {12, "0A"}}, "0A", nullptr, "", 11},
        {"pkcs15 before serial", {{4, "0B"}, {12, "0B"}}, "0B", nullptr, "", 4},
        {"certificate hash last", {{14, "0C"}}, "0C", nullptr, "", 14},
        {"label text", {}, "61 62", "ab", "ab", 7},
        {"printable text", {}, "61 62", "ab", "x", 6},
        {"bytes", {}, "00 FF", nullptr, "", 5},
        {"no id: extension first", {{11, "01"}, {2, "02"}}, nullptr, nullptr, "", 11},
        {"no id: related before pkcs15", {{4, "01"}, {10, "02"}}, nullptr, nullptr, "", 10},
        {"no id: certificate hash", {{14, "01"}}, nullptr, nullptr, "", 14},
        {"no id, nothing known", {}, nullptr, nullptr, "", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyIdCandidates k;
        // ForSource gives a const pointer, but k is an ordinary local object, so the cast lets the
        // table fill its slots by source code.
        for (const auto &[source, value] : c.candidates) *const_cast<CString *>(k.ForSource(source)) = U(value);
        const CString current = c.current ? U(c.current) : CString();
        // A null pointer stands for no CKA_ID, which is not the same as an empty one. The flag
        // after the text likewise says whether a printable form exists, as an empty string alone
        // could not tell.
        EXPECT_EQ(WantedKeyIdSource(k, c.current ? &current : nullptr, c.text ? U(c.text) : CString(),
                                    c.text != nullptr, U(c.label)),
                  c.wanted);
    }
}

TEST(DataObjectDialog, LabelFollowsTheFileAndTheIdentifierIsChecked) {
    CreateDataObjectModel m;
    // The label is empty here, so it takes the file name. The next choice replaces it because it
    // still holds what the model put there; after the change to moja it stays, while filePath is
    // updated all the same.
    m.OnBrowseChosen(U("/tmp/a/pierwszy.bin"));
    EXPECT_EQ(m.label, U("pierwszy.bin"));
    // The name is cut after a backslash as well as after a slash.
    m.OnBrowseChosen(U("C:\\dane\\drugi.dat"));
    EXPECT_EQ(m.label, U("drugi.dat"));
    m.label = U("moja");
    m.OnBrowseChosen(U("/tmp/trzeci.bin"));
    EXPECT_EQ(m.label, U("moja"));
    EXPECT_EQ(m.filePath, U("/tmp/trzeci.bin"));

    struct Oid {
        const char *text;
        bool valid;
    };
    // Space, comma and dot all separate numbers. 3.1 fails because the first number may be 0 to 2,
    // and 1.40 because the second must be below 40 after a 0 or 1. An empty vector is the sign of
    // an invalid identifier.
    for (const Oid &o : {Oid{"1 2 840 113549", true}, Oid{"1,2,840,113549", true}, Oid{"1.3.6.1.4.1.32473.0", true},
                         Oid{"3.1", false}, Oid{"1.40", false}, Oid{"abc", false}, Oid{"", false}}) {
        SCOPED_TRACE(o.text);
        EXPECT_EQ(ObjectIdDerFromText(U(o.text)).empty(), !o.valid);
    }
    // Tag 06, length 06, then the numbers. 1 and 2 share a byte: 1 * 40 + 2 = 42 = 2A. The others
    // are written in base 128 with the high bit set on all but the last byte: 840 = 6 * 128 + 72
    // gives 86 48, and 113549 gives 86 F7 0D.
    EXPECT_EQ(ObjectIdDerFromText(U("1.2.840.113549")),
              (std::vector<std::uint8_t>{0x06, 0x06, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D}));

    // OnOK looks at the file on disk, so the good rows need one that exists. The directory is
    // deleted when dir leaves scope.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("d.bin"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    struct Ok {
        const char *name;
        QString path;
        int useOid;
        const char *oid;
        std::vector<int> answers;
        int result;
        const char *message;
    };
    // A missing file ends in 0 with a mere message, while an empty path is a question that IDYES
    // accepts. The identifier text is examined only when useObjectId is set, so abc passes in the
    // last row.
    const Ok oks[] = {
        {"good", file, 1, "1.2.3", {}, IDOK, nullptr},
        {"missing file", dir.filePath(QStringLiteral("brak")), 0, "", {}, 0, "Błąd otwierania pliku '"},
        {"empty path declined", QString(), 0, "", {IDNO}, 0, "Nazwa pliku jest pusta."},
        {"empty path accepted", QString(), 0, "", {IDYES}, IDOK, "Nazwa pliku jest pusta."},
        {"bad oid", file, 1, "3.1", {}, 0, "Niepoprawna wartosć OID-a '3.1'. Poprawny powinien zawierać tylko cyfry "
                                           "oddzielone separatorami (spacją, kropką lub przecinkiem)"},
        {"oid not examined when off", file, 0, "abc", {}, IDOK, nullptr},
    };
    for (const Ok &o : oks) {
        SCOPED_TRACE(o.name);
        CreateDataObjectModel d;
        d.filePath = o.path;
        d.useObjectId = o.useOid;
        d.objectId = U(o.oid);
        Asker ask;
        ask.answers = o.answers;
        EXPECT_EQ(d.OnOK(ask.fn()), o.result);
        if (o.message) {
            ASSERT_EQ(ask.texts.size(), 1u);
            EXPECT_TRUE(ask.texts[0].startsWith(U(o.message))) << ask.texts[0].toStdString();
        } else {
            EXPECT_TRUE(ask.texts.empty());
        }
    }
}

TEST(CreateObjectDialog, StartsOnTheMessageAndTheFirstToggleShowsTheDetailsTab) {
    CreateObjectModel m;
    m.Start();
    EXPECT_EQ(m.current, 0x8001);
    EXPECT_TRUE(m.MessageShown());
    EXPECT_FALSE(m.ShowPage(0x8000));
    // The return value tells whether the details are now showing: true on this call, false on the
    // second, which goes back to the message.
    EXPECT_TRUE(m.OnToggleDetails());
    EXPECT_EQ(m.TabIndex(), 1);
    EXPECT_EQ(m.ToggleText(), U("Szczegóły <<<"));
    EXPECT_FALSE(m.OnToggleDetails());
    EXPECT_TRUE(m.MessageShown());
}

// ---------------------------------------------------------------- export

TEST(ExportFormats, ListAddsUpToFortyAndMapsFilterIndexes) {
    ExportFormatList list;
    EXPECT_EQ(list.kind, -1);
    EXPECT_EQ(list.attributesDefault, 1);
    EXPECT_EQ(list.Add(0x20, "DER", "*.der"), 0);
    EXPECT_EQ(list.Add(0x1, "P8", "*.p8"), 1);
    EXPECT_EQ(list.Add(0x4, "P12", "*.p12"), 2);
    // A disabled entry keeps its place in entries but is left out of the filter, so later
    // positions move up: FormatAt(1) is 0x4, which Add had put at 2.
    list.entries[1].enabled = false;
    ASSERT_TRUE(list.BuildFilter());
    // The length is given because the text contains zero bytes: 4 + 6 for DER, 4 + 6 for P12 and
    // one more zero that ends the list, 21 in all. Without it the expected string would end after
    // DER.
    EXPECT_EQ(list.filter, std::string("DER\0*.der\0P12\0*.p12\0\0", 21));
    EXPECT_EQ(list.FormatAt(0), 0x20u);
    EXPECT_EQ(list.FormatAt(1), 0x4u);
    EXPECT_EQ(list.FormatAt(5), kNoExportFormat);
    // Three entries exist, so 37 more fill the list to 40. The next Add is refused with -1 and
    // must not change count.
    for (int i = 3; i < 40; ++i) EXPECT_EQ(list.Add(0x8, "x", "*"), i);
    EXPECT_EQ(list.Add(0x8, "x", "*"), -1);
    EXPECT_EQ(list.count, 40);
}

// The typed text is wiped when the password is taken; the bytes go on
// clearing.
TEST(ExportFormats, PasswordIsWipedWhenTakenAndWhenCleared) {
    ExportFormatList list;
    CString typed = U("tajne hasło");
    // The bytes kept are UTF-8: these 11 characters take 12 bytes, because ł needs two.
    list.SetPassword(typed);
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(list.Password().data()), list.Password().size()),
              "tajne hasło");
    list.ClearPassword();
    EXPECT_TRUE(list.Password().empty());
    EXPECT_EQ(list.Password().data(), nullptr);
}

TEST(ExportFormats, PasswordModeByFormatAndKind) {
    struct Case {
        std::uint32_t format;
        int kind;
        int mode;
    };
    // Mode 0 asks nothing, 1 only has the user confirm an unprotected key, 2 requires a password
    // and 3 accepts an empty one after a question; the OK test below shows them with 0x20, 0x800,
    // 0x4 and 0x1. The kind matters for 0x4000 and 0x80008000: mode 3 for kind 3, 0 for kind 2.
    // Bit 0x2 goes before 0x4, so the two together give 3 and not 2.
    const Case cases[] = {
        {0x4, 3, 2},         {0x4, 1, 2},          {0x1, 3, 3},         {0x80000001u, 1, 3}, {0x10000, 2, 3},
        {0x10, 3, 0},        {0x80000010u, 3, 0},  {0x8, 3, 0},         {0x20, 3, 0},        {0x80000020u, 1, 0},
        {0x100, 3, 0},       {0x200, 3, 0},        {0x800, 3, 1},       {0x1000, 1, 1},      {0x2000, 2, 1},
        {0x4000, 3, 3},      {0x4000, 2, 0},       {0x40000, 3, 0},     {0x80000, 3, 3},     {0x80008000u, 3, 3},
        {0x80008000u, 2, 0}, {0x10000000u, 1, 3},  {0x40000000u, 3, 0}, {0x2 | 0x4, 1, 3},   {0, 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExportPasswordMode(c.format, c.kind), c.mode) << std::hex << c.format << " kind " << c.kind;
}

// The file dialog as the hooks see it.
struct FakeDialog : ExportDialogHost {
    // Counts from 1, as in the Windows file dialog, whereas FormatAt counts from 0.
    int filterIndex = 1;
    struct Box {
        int state = 0;
        bool enabled = true;
        bool shown = true;
    };
    std::vector<Box> boxes = std::vector<Box>(5);
    std::vector<QString> passwordAnswers;  // "\x1b" cancels
    std::vector<int> minimums;
    std::vector<int> askAnswers;
    std::vector<QString> asked;
    int dialogResult = 0;

    int GetFilterIndex() override { return filterIndex; }
    int GetOptionState(int i) override { return boxes[static_cast<std::size_t>(i)].state; }
    void SetOption(int i, int state, bool enabled) override {
        // A state of -1 leaves the tick as it is; the enabled flag is set in either case.
        if (state != -1) boxes[static_cast<std::size_t>(i)].state = state;
        boxes[static_cast<std::size_t>(i)].enabled = enabled;
    }
    void ShowOption(int i, bool show) override { boxes[static_cast<std::size_t>(i)].shown = show; }
    // With no scripted answer left, the user is taken to have confirmed an empty password. A
    // cancel returns before password is written.
    int AskNewPassword(CString &password, const CString &, const CString &, int minimum) override {
        minimums.push_back(minimum);
        const QString a = passwordAnswers.empty() ? QString() : passwordAnswers.front();
        if (!passwordAnswers.empty()) passwordAnswers.erase(passwordAnswers.begin());
        if (a == U("\x1b")) return IDCANCEL;
        password = a;
        return IDOK;
    }
    int Ask(const CString &text, const CString &, unsigned) override {
        asked.push_back(text);
        const int a = askAnswers.empty() ? IDOK : askAnswers.front();
        if (!askAnswers.empty()) askAnswers.erase(askAnswers.begin());
        return a;
    }
    void SetDialogResult(int r) override { dialogResult = r; }
};

// A private key export list: boxes 0 attributes, 1 public only, 2 key
// certificate, 3 issuers; types PKCS#12, PKCS#8, PKCS#8 text.
void PrivateKeyList(ExportFormatList &list) {
    list.kind = kExportKindPrivateKey;
    list.attributesOption = 0;
    list.publicOnlyOption = 1;
    list.keyCertificateOption = 2;
    list.issuerCertificatesOption = 3;
    // The order counts: filter index 1 selects PKCS#12, 2 PKCS#8 and 3 its text form.
    list.Add(0x4, "P12", "*.p12");
    list.Add(0x1, "P8", "*.p8");
    list.Add(0x80000001u, "P8 PEM", "*.pem");
}

TEST(ExportDialogHook, TypeChangeSetsTheBoxes) {
    ExportFormatList list;
    PrivateKeyList(list);
    FakeDialog d;
    // Ticked beforehand to show that the start event keeps a tick on a box the type allows.
    d.boxes[0].state = 1;
    d.boxes[2].state = 1;
    ExportDialogHook(list, d, kCdnInitDone, nullptr);
    EXPECT_TRUE(d.boxes[0].enabled && d.boxes[2].enabled && d.boxes[3].enabled);
    EXPECT_EQ(d.boxes[0].state, 1);
    EXPECT_FALSE(d.boxes[1].enabled);
    // PKCS#8 allows none of the four options. Their ticks must go too, since GetOptionState would
    // still report a tick on a disabled box.
    d.filterIndex = 2;
    ExportDialogHook(list, d, kCdnTypeChange, nullptr);
    for (int i : {0, 1, 2, 3}) {
        EXPECT_FALSE(d.boxes[static_cast<std::size_t>(i)].enabled) << i;
        EXPECT_EQ(d.boxes[static_cast<std::size_t>(i)].state, 0) << i;
    }
    d.filterIndex = 6;  // beyond the types: every box off
    d.boxes[4].state = 1;
    // The list is how the hook learns which box stands for which option, so box 4 has to be
    // assigned before the call.
    list.privateKeyOption = 4;
    ExportDialogHook(list, d, kCdnTypeChange, nullptr);
    for (const FakeDialog::Box &b : d.boxes) EXPECT_TRUE(!b.enabled && b.state == 0);
}

TEST(ExportDialogHook, OkAsksForThePasswordOfTheMode) {
    struct Case {
        const char *name;
        int kind;
        std::uint32_t format;
        int publicOnly, privateKey;
        std::vector<QString> passwords;
        std::vector<int> askAnswers;
        int refused;
        int minimum;  // 0: no password asked
        int questions;
        const char *password;
    };
    // A minimum of 4 goes with a required password, -4 with one that may be empty, where IDCANCEL
    // to the question refuses the OK. Boxes can change what the format alone would do: public only
    // makes 0x1 ask nothing, and a ticked private key box makes 0x80000020 ask although its mode
    // is 0.
    const Case cases[] = {
        {"pkcs12", 3, 0x4, 0, -1, {U("tajne")}, {}, 0, 4, 0, "tajne"},
        {"pkcs12 cancelled", 3, 0x4, 0, -1, {U("\x1b")}, {}, 1, 4, 0, ""},
        {"pkcs8 with password", 3, 0x1, 0, -1, {U("haslo1")}, {}, 0, -4, 0, "haslo1"},
        {"pkcs8 empty confirmed", 3, 0x1, 0, -1, {QString()}, {IDOK}, 0, -4, 1, ""},
        {"pkcs8 empty declined", 3, 0x1, 0, -1, {QString()}, {IDCANCEL}, 1, -4, 1, ""},
        {"public only asks nothing", 3, 0x1, 1, -1, {}, {}, 0, 0, 0, ""},
        {"certificate pem with key", 1, 0x80000020u, -1, 1, {U("abcd")}, {}, 0, -4, 0, "abcd"},
        {"certificate der", 1, 0x20, -1, 0, {}, {}, 0, 0, 0, ""},
        {"no prompt format", 3, 0x800, 0, -1, {}, {IDOK}, 0, 0, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExportFormatList list;
        list.kind = c.kind;
        // -1 in the table means that the dialog does not offer the option; 0 and 1 mean an offered
        // box, unticked or ticked.
        list.publicOnlyOption = c.publicOnly >= 0 ? 1 : -1;
        list.privateKeyOption = c.privateKey >= 0 ? 2 : -1;
        list.Add(c.format, "T", "*");
        FakeDialog d;
        d.boxes[1].state = c.publicOnly == 1;
        d.boxes[2].state = c.privateKey == 1;
        d.passwordAnswers = c.passwords;
        d.askAnswers = c.askAnswers;
        int result = 0;
        // The refusal is reported in three ways that must agree: the return value, the result
        // argument and SetDialogResult.
        EXPECT_EQ(ExportDialogHook(list, d, kCdnFileOk, &result), c.refused);
        EXPECT_EQ(result, c.refused);
        EXPECT_EQ(d.dialogResult, c.refused);
        EXPECT_EQ(d.minimums, c.minimum ? std::vector<int>{c.minimum} : std::vector<int>{});
        EXPECT_EQ(static_cast<int>(d.asked.size()), c.questions);
        if (c.questions) {
            EXPECT_EQ(d.asked[0], U("Czy na pewno chcesz zapisać klucz bez użycia hasła go chroniącego?"));
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(list.Password().data()), list.Password().size()), c.password);
    }
}

TEST(ExportDialogHook, AttributesBoxOnlyForTextTypes) {
    FakeDialog d;
    for (int index : {1, 2, 3}) {
        d.filterIndex = index;
        AttributesOptionHook(1, d, kCdnTypeChange);
        EXPECT_EQ(d.boxes[0].shown, index > 1);
    }
    // Filter index 3 is still selected from the loop and would show the box, so it is the first
    // argument of 0 that hides it.
    AttributesOptionHook(0, d, kCdnInitDone);
    EXPECT_FALSE(d.boxes[0].shown);
}

TEST(TextForms, PemLinesAndMime) {
    std::vector<std::uint8_t> data(100, 0xAB);
    const std::string pem = PemText("DATA", data.data(), data.size(), {"Label: x"});
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The empty line parts the header from the Base64 data.
    EXPECT_EQ(pem.rfind("-----BEGIN DATA-----\nLabel: x\n\n", 0), 0u);
    EXPECT_EQ(pem.substr(pem.size() - 19), "-----END DATA-----\n");
    const std::string mime = MimeBase64Text(data.data(), data.size());
    // 100 bytes make 34 groups of four, 136 characters, so the text has to wrap; the first line
    // takes 76.
    EXPECT_EQ(mime.find("\r\n"), 76u);
}

TEST(Pkcs15Id, HashOfTheKeyValue) {
    // An EC key: the x coordinate of the uncompressed point.
    const std::uint8_t der[] = {
        0x30, 0x39, 0x30, 0x13, 0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01, 0x06, 0x08, 0x2A, 0x86,
        0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07, 0x03, 0x22, 0x00, 0x02, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
        0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
        0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
    SubPubKeyInfo info;
    ASSERT_GT(info.readFrom(der, sizeof der, 0), 0);
    // Room for one SHA-1 digest. The call is not told the buffer's length, so a caller must
    // provide all 20 bytes.
    std::uint8_t id[20];
    ASSERT_EQ(info.computePkcs15Id(id), 1);
    // SHA-1 of 01..1F (the leading zero of x dropped).
    EXPECT_EQ(BytesToHexString(id, 20, ""), "D87F1A503393AFD7E37A896BB4652C1AA3E5D22A");
    // With no key read there is nothing to hash, and the call says so with 0; check that result
    // before using id.
    SubPubKeyInfo empty;
    EXPECT_EQ(empty.computePkcs15Id(id), 0);
}

}  // namespace
