// The menu the extension builds for a selection: its state, the entries and
// their identifiers, the result code; the flags that build no menu; the
// lists it refuses; the commands it refuses.

#include <map>

#include "launcher_fixture.h"
#include "tessix_signature/menustate.h"

using namespace orvalis::platform;
using launchertest::Handler;
using launchertest::LauncherTest;

namespace {

constexpr UINT kFirstId = 100;
constexpr UINT kIndex = 1;

// Each state's sub-menu: "<offset> <text>" per command, "-" per separator.
const std::map<int, std::vector<std::string>> kMenus = {
    {0,
     {"0 &Weryfikuj", "-", "1 &Oznakuj czasem", "-", "2 &Pokaż atrybuty podpisu", "3 &Pokaż podpisany dokument", "-",
      "4 &Dodaj kontrasygnatę"}},
    {1, {"0 &Podpisz"}},
    {2, {"0 &Weryfikuj", "1 &Podpisz"}},
    {3,
     {"0 &Podpisz", "-", "1 &Weryfikuj", "-", "2 &Oznakuj czasem", "-", "3 &Pokaż atrybuty podpisu",
      "4 &Pokaż podpisany dokument"}},
    {5, {"0 &Weryfikuj", "-", "1 &Podpisz", "2 &Oznakuj czasem"}},
    {6, {"0 &Weryfikuj", "-", "1 &Pokaż atrybuty podpisu", "2 &Pokaż podpisany dokument"}},
    {7,
     {"0 &Podpisz", "-", "1 &Weryfikuj", "-", "2 &Oznakuj czasem", "-", "3 &Pokaż atrybuty podpisu",
      "4 &Pokaż podpisany dokument", "-", "5 &Dodaj kontrasygnatę"}},
};

UINT commandsOf(const std::vector<std::string> &menu) {
    UINT count = 0;
    for (const std::string &entry : menu) count += entry != "-";
    return count;
}

// The sub-menu as in kMenus, offsets taken from the identifiers.
std::vector<std::string> describe(const HostMenu &menu) {
    std::vector<std::string> out;
    for (const HostMenu::Entry &entry : menu.entries()) {
        if (entry.kind == HostMenu::Kind::Separator)
            out.push_back("-");
        else if (entry.kind == HostMenu::Kind::Item)
            out.push_back(std::to_string(static_cast<long>(entry.id) - kFirstId) + " " + entry.text);
        else
            out.push_back("submenu " + entry.text);
    }
    return out;
}

// The host's menu before the extension adds to it.
void fillHostMenu(HostMenu &menu) {
    menu.InsertItem(0, 1, "Otwórz");
    menu.InsertItem(1, 2, "Właściwości");
}

struct Selection {
    const char *name;
    // Below the test folder: "x/" a folder, "?x" a path that does not exist,
    // anything else a file (its folders made).
    std::vector<std::string> items;
    int state;
};

const Selection kSelections[] = {
    {"PdfInCapitals", {"UMOWA.PDF"}, 3},
    {"PdfWithSignature", {"umowa.pdf", "umowa.pdf.sig"}, 0},
    {"SignatureFilesNotAllPdf", {"a.sig", "b.sdoc", "c.signpro"}, 0},
    {"PdfWithText", {"umowa.pdf", "notatki.txt"}, 2},
    {"OtherFilesOnly", {"notatki.txt", "obraz.png"}, 1},
    {"FolderAlone", {"katalog/"}, 2},
    {"FolderNamedLikePdf", {"stary.pdf/"}, 3},
    {"PdfWithFolder", {"umowa.pdf", "katalog/"}, 2},
    {"XmlWithAsics", {"faktura.xml", "paczka.asics"}, 6},
    {"AsicsAlone", {"paczka.ASICS"}, 6},
    {"XadesWithDocument", {"podpis.xades", "pismo.docx"}, 7},
    {"XadesAlone", {"podpis.xades"}, 7},
    {"XadesWithXml", {"podpis.xades", "faktura.xml"}, 5},
    {"XmlAlone", {"faktura.XML"}, 5},
    {"NoExtensionInDottedFolder", {"wersja.2/README"}, 1},
    {"UnreadablePathCountsAsFolder", {"?brak.txt"}, 2},
    {"EmptySelection", {}, 3},
};

class LauncherMenuTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        // A dot in the folders above would be taken for an extension.
        ASSERT_EQ(files_.path().string().find('.'), std::string::npos) << files_.path();
    }

    std::string make(const std::string &item) {
        if (item.starts_with("?")) return (files_.path() / item.substr(1)).string();
        const std::filesystem::path path = files_.path() / item;
        if (item.ends_with("/")) {
            std::filesystem::create_directories(path);
            return path.parent_path().string();
        }
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path.string();
    }

    // The sub-menu built in a host menu, checked for its place and identifier.
    void expectMenu(const std::vector<std::string> &paths, int state) {
        ASSERT_TRUE(kMenus.count(state)) << state;
        const std::vector<std::string> &expected = kMenus.at(state);
        const UINT commands = commandsOf(expected);
        Handler handler;
        ASSERT_NO_FATAL_FAILURE(createHandler(handler, paths));
        HostMenu menu;
        fillHostMenu(menu);
        const HRESULT result = handler.menu->QueryContextMenu(&menu, kIndex, kFirstId, kFirstId + 99, CMF_NORMAL);
        EXPECT_TRUE(SUCCEEDED(result));
        EXPECT_EQ(HRESULT_CODE(result), commands + 1);
        ASSERT_EQ(describe(menu), (std::vector<std::string>{"-99 Otwórz", "-", "submenu Orvalis Signature", "-",
                                                            "-98 Właściwości"}));
        const HostMenu::Entry &sub = menu.entries()[2];
        EXPECT_EQ(sub.id, kFirstId + commands);
        EXPECT_EQ(describe(*sub.subMenu), expected);
    }
};

TEST_F(LauncherMenuTest, SelectionsGiveTheirState) {
    for (const Selection &selection : kSelections) {
        SCOPED_TRACE(selection.name);
        std::vector<std::string> paths;
        for (const std::string &item : selection.items) paths.push_back(make(item));
        EXPECT_EQ(orvalis::launcher::menuStateFor(paths), selection.state);
        expectMenu(paths, selection.state);
    }
}

// A path is never cut, so its extension is read from its end.
TEST_F(LauncherMenuTest, ExtensionOfPathLongerThanMaxPath) {
    std::string folder;
    for (int level = 0; level < 4; ++level) folder += std::string(100, static_cast<char>('a' + level)) + "/";
    const std::string path = make(folder + "DOKUMENT.PDF");
    ASSERT_GT(path.size(), 400u);
    EXPECT_EQ(orvalis::launcher::menuStateFor({path}), 3);
    expectMenu({path}, 3);
}

struct FlagCase {
    UINT flags;
    bool built;
    const char *trace;
};

TEST_F(LauncherMenuTest, FlagsThatBuildTheMenu) {
    const FlagCase cases[] = {
        {CMF_NORMAL, true, "CMF_NORMAL...\r\n"},
        {0x0100, true, "CMF_NORMAL...\r\n"},  // flags above the low four bits
        {CMF_EXPLORE, true, "CMF_EXPLORE...\r\n"},
        {CMF_EXPLORE | CMF_DEFAULTONLY, true, "CMF_EXPLORE...\r\n"},
        {CMF_EXPLORE | CMF_NOVERBS, true, "CMF_EXPLORE...\r\n"},
        {CMF_DEFAULTONLY, false, "CMF_DEFAULTONLY...\r\n"},
        {CMF_DEFAULTONLY | CMF_VERBSONLY, false, "CMF_DEFAULTONLY...\r\n"},
        {CMF_VERBSONLY, false, "CMF_default...\r\nuFlags==>2\r\n"},
        {CMF_NOVERBS, false, "CMF_default...\r\nuFlags==>8\r\n"},
    };
    const std::string pdf = make("umowa.pdf");
    for (const FlagCase &c : cases) {
        SCOPED_TRACE(c.flags);
        Handler handler;
        ASSERT_NO_FATAL_FAILURE(createHandler(handler, {pdf}));
        traces_.clear();
        HostMenu menu;
        const HRESULT result = handler.menu->QueryContextMenu(&menu, 0, kFirstId, kFirstId + 99, c.flags);
        EXPECT_EQ(result, c.built ? 6 : 0);
        EXPECT_EQ(menu.entries().size(), c.built ? 3u : 0u);
        EXPECT_EQ(traces_, c.trace);
    }
}

// Lists that are not taken give no menu; the paths at the bounds are taken.
TEST_F(LauncherMenuTest, RefusedListsInsertNothing) {
    const std::string longest(32767, 'p');
    struct Case {
        const char *name;
        std::vector<std::string> paths;
        bool taken;
    } cases[] = {
        {"PathAtTheBound", {"/" + longest.substr(1)}, true},
        {"PathOverTheBound", {"/" + longest}, false},
        {"PathWithNul", {std::string("/tmp/a.txt\0.pdf", 15)}, false},
        {"AllOverTwoMebibytes", std::vector<std::string>(65, "/" + std::string(32767 - 1, 'q')), false},
        {"AllAtTwoMebibytes", std::vector<std::string>(64, "/" + std::string(32767 - 1, 'q')), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Handler handler;
        ASSERT_NO_FATAL_FAILURE(createHandler(handler, c.paths));
        HostMenu menu;
        const HRESULT result = handler.menu->QueryContextMenu(&menu, 0, kFirstId, kFirstId + 99, CMF_NORMAL);
        EXPECT_EQ(result, c.taken ? 3 : 0);  // unreadable paths count as folders: verify and sign
        EXPECT_EQ(menu.entries().size(), c.taken ? 3u : 0u);
    }

    Handler withoutData;
    ASSERT_NO_FATAL_FAILURE(createHandler(withoutData));
    HostMenu menu;
    EXPECT_EQ(withoutData.menu->QueryContextMenu(&menu, 0, kFirstId, kFirstId + 99, CMF_NORMAL), 0);
    Handler withoutList;
    ASSERT_NO_FATAL_FAILURE(createHandler(withoutList));
    FileListDataObject *data = FileListDataObject::createWithoutList();
    withoutList.init->Initialize(nullptr, data, nullptr);
    data->Release();
    EXPECT_EQ(withoutList.menu->QueryContextMenu(&menu, 0, kFirstId, kFirstId + 99, CMF_NORMAL), 0);
    EXPECT_TRUE(menu.entries().empty());
}

TEST_F(LauncherMenuTest, CommandsWithoutEntryAreRefused) {
    Handler handler;
    ASSERT_NO_FATAL_FAILURE(createHandler(handler, {make("notatki.txt"), make("umowa.pdf")}));
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = "open";
    EXPECT_EQ(handler.menu->InvokeCommand(&info), E_INVALIDARG);
    EXPECT_EQ(handler.menu->InvokeCommand(nullptr), E_INVALIDARG);
    // State 2 before and after the menu: offsets 0 and 1 only.
    for (int pass = 0; pass < 2; ++pass) {
        info.lpVerb = commandOffsetVerb(2);
        EXPECT_EQ(handler.menu->InvokeCommand(&info), E_INVALIDARG);
        HostMenu menu;
        ASSERT_EQ(handler.menu->QueryContextMenu(&menu, 0, kFirstId, kFirstId + 99, CMF_NORMAL), 3);
    }
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(noChild());
}

}  // namespace
