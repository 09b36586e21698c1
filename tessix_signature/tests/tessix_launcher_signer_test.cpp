// Starting the signer from a chosen command: the program from InstDir, the
// switch of the entry and every path as one whole argument; and the cases
// that start nothing.

#include <functional>

#include "launcher_fixture.h"

using namespace orvalis::platform;
using launchertest::Handler;
using launchertest::LauncherTest;
using launchertest::MessageBoxCall;

namespace {

const MessageBoxCall kStartWarning{"Błąd przy uruchamianiu programu", "Błąd", MB_ICONWARNING, false};

class LauncherSignerTest : public LauncherTest {
protected:
    std::string make(const std::string &name) {
        const std::filesystem::path path = files_.path() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path.string();
    }

    // Builds the menu for the paths and runs the command at `offset`.
    void invoke(const std::vector<std::string> &paths, UINT offset) {
        Handler handler;
        ASSERT_NO_FATAL_FAILURE(createHandler(handler, paths));
        HostMenu menu;
        ASSERT_TRUE(SUCCEEDED(handler.menu->QueryContextMenu(&menu, 0, 1, 100, CMF_NORMAL)));
        CMINVOKECOMMANDINFO info{};
        info.cbSize = sizeof info;
        info.lpVerb = commandOffsetVerb(offset);
        EXPECT_EQ(handler.menu->InvokeCommand(&info), S_OK);
    }

    std::string program() const { return (installFolder() / "orvalis_signer").string(); }
};

// Every command of a state gives its switch alone, then the paths in order.
TEST_F(LauncherSignerTest, CommandsStartSignerWithTheirSwitch) {
    installSigner();
    const std::vector<std::string> pdfs{make("a.pdf"), make("b.pdf")};
    const std::vector<std::string> xades{make("c.xades")};
    const std::vector<std::string> signatures{make("d.pdf"), make("d.sig")};
    struct Case {
        const std::vector<std::string> *paths;
        UINT offset;
        const char *signerSwitch;  // null: signing
    } cases[] = {
        {&pdfs, 0, nullptr}, {&pdfs, 1, "-d"},    {&pdfs, 2, "-t"},       {&pdfs, 3, "-z"},
        {&pdfs, 4, "-x"},    {&xades, 5, "-c"},   {&signatures, 4, "-c"}, {&signatures, 0, "-d"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " " + (c.signerSwitch ? c.signerSwitch : "(sign)"));
        std::filesystem::remove(installFolder() / "arguments.rec");
        ASSERT_NO_FATAL_FAILURE(invoke(*c.paths, c.offset));
        ASSERT_TRUE(waitForSigner());
        std::vector<std::string> expected{program()};
        if (c.signerSwitch) expected.push_back(c.signerSwitch);
        expected.insert(expected.end(), c.paths->begin(), c.paths->end());
        EXPECT_EQ(recordedArguments(), expected);
    }
    EXPECT_TRUE(boxes_.empty());
}

// No quoting, no cut: each path is one argument as the file system has it.
TEST_F(LauncherSignerTest, PathsArriveWhole) {
    installSigner();
    std::string deep;
    for (int level = 0; level < 3; ++level) deep += std::string(100, static_cast<char>('k' + level)) + "/";
    const std::vector<std::string> paths{
        make("z odstępami w nazwie.pdf"),
        make("cudzysłów \"w\" nazwie.pdf"),
        make("zażółć gęślą jaźń.PDF"),
        make("apostrof ' i \\ ukośnik; $HOME.pdf"),
        make(deep + "długa ścieżka.pdf"),
    };
    ASSERT_GT(paths.back().size(), 300u);
    ASSERT_NO_FATAL_FAILURE(invoke(paths, 1));
    ASSERT_TRUE(waitForSigner());
    std::vector<std::string> expected{program(), "-d"};
    expected.insert(expected.end(), paths.begin(), paths.end());
    EXPECT_EQ(recordedArguments(), expected);
}

TEST_F(LauncherSignerTest, InstallFolderEndingInSeparatorGetsNoSecond) {
    installSigner("/");
    ASSERT_NO_FATAL_FAILURE(invoke({make("a.txt")}, 0));
    ASSERT_TRUE(waitForSigner());
    EXPECT_EQ(recordedArguments(), (std::vector<std::string>{program(), (files_.path() / "a.txt").string()}));
}

// The host keeps no child, neither while the signer runs nor after it, and
// the signer gets standard input, output and error, none of the host's other
// descriptors (here one opened without close-on-exec).
TEST_F(LauncherSignerTest, SignerGetsOnlyStandardDescriptorsAndLeavesNoChild) {
    installSigner();
    const int hostDescriptor = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(hostDescriptor, 3);
    std::string standard;
    for (int fd = 0; fd < 3; ++fd)
        if (::fcntl(fd, F_GETFD) >= 0) standard += std::to_string(fd) + "\n";
    ASSERT_NO_FATAL_FAILURE(invoke({make("a.pdf")}, 0));
    EXPECT_TRUE(noChild());
    ASSERT_TRUE(waitForSigner());
    ::close(hostDescriptor);
    EXPECT_EQ(recordedDescriptors(), standard);
    EXPECT_TRUE(noChild());
    EXPECT_TRUE(boxes_.empty());
}

// Without a usable InstDir or program: the warning, and no process.
TEST_F(LauncherSignerTest, UnusableInstallFolderWarnsAndStartsNothing) {
    const std::string pdf = make("a.pdf");
    struct Case {
        const char *name;
        std::function<void()> prepare;
    } cases[] = {
        {"NoKey", [] {}},
        {"NoValue",
         [] {
             RegistryKey key;
             ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, "Software\\Quenzel\\ORVALIS_SIGNER\\3.9", key), 0);
         }},
        {"Empty", [&] { setInstallFolder(""); }},
        {"Relative", [&] { setInstallFolder("instalacja"); }},
        {"LongerThanItsBound", [&] { setInstallFolder("/" + std::string(259, 'i')); }},
        {"NotAString", [&] { setInstallValue(registryDword(7)); }},
        {"NoProgramThere", [&] { setInstallFolder(files_.path().string()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RegistryKey::removeTree(RegistryHive::LocalMachine, "Software\\Quenzel");
        ASSERT_NO_FATAL_FAILURE(c.prepare());
        boxes_.clear();
        ASSERT_NO_FATAL_FAILURE(invoke({pdf}, 0));
        EXPECT_EQ(boxes_, std::vector<MessageBoxCall>{kStartWarning});
        EXPECT_TRUE(noChild());
    }
    // At the bound: 259 bytes and the terminator are read, and the program is there.
    std::string folder = installFolder().string();
    folder += "/" + std::string(259 - folder.size() - 1, 'j');
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(TESSIX_STUB_SIGNER, folder + "/orvalis_signer");
    setInstallFolder(folder);
    ASSERT_NO_FATAL_FAILURE(watchSigner(folder));
    boxes_.clear();
    ASSERT_NO_FATAL_FAILURE(invoke({pdf}, 0));
    ASSERT_TRUE(waitForSigner());
    EXPECT_TRUE(boxes_.empty());
}

// A command without a file list or without an entry starts nothing and says nothing.
TEST_F(LauncherSignerTest, NoListOrNoEntryStartsNothing) {
    installSigner();
    Handler withoutList;
    ASSERT_NO_FATAL_FAILURE(createHandler(withoutList));
    FileListDataObject *data = FileListDataObject::createWithoutList();
    withoutList.init->Initialize(nullptr, data, nullptr);
    data->Release();
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = commandOffsetVerb(0);
    EXPECT_EQ(withoutList.menu->InvokeCommand(&info), S_OK);

    Handler withoutData;
    ASSERT_NO_FATAL_FAILURE(createHandler(withoutData));
    EXPECT_EQ(withoutData.menu->InvokeCommand(&info), S_OK);

    Handler other;
    ASSERT_NO_FATAL_FAILURE(createHandler(other, {make("a.txt")}));
    HostMenu menu;
    ASSERT_EQ(other.menu->QueryContextMenu(&menu, 0, 1, 100, CMF_NORMAL), 2);
    info.lpVerb = commandOffsetVerb(1);
    EXPECT_EQ(other.menu->InvokeCommand(&info), E_INVALIDARG);
    info.lpVerb = "Podpisz";
    EXPECT_EQ(other.menu->InvokeCommand(&info), E_INVALIDARG);

    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(noChild());
}

}  // namespace
