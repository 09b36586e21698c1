// The extension driven through its exports as a file manager drives it:
// class factory, interfaces, reference and object counts, unloading.

#include "launcher_fixture.h"

using namespace orvalis::platform;
using launchertest::Handler;
using launchertest::LauncherTest;

namespace {

constexpr CLSID kOtherClass = {0x1AC20F18, 0x8E3F, 0x4832, {0xA6, 0x95, 0x5C, 0xCD, 0x33, 0x2D, 0x88, 0x98}};
constexpr IID kOtherInterface = {0x12345678, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};

class LauncherAbiTest : public LauncherTest {};

TEST_F(LauncherAbiTest, ClassObjectOnlyForItsClassAndFactoryInterfaces) {
    void *object = this;
    EXPECT_EQ(module_.getClassObject(kOtherClass, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(module_.canUnloadNow(), S_OK);

    IClassFactory *factory = nullptr;
    ASSERT_EQ(module_.getClassObject(orvalis::launcher::kShellExtClassId, IID_IClassFactory,
                                     reinterpret_cast<void **>(&factory)),
              S_OK);
    EXPECT_EQ(module_.canUnloadNow(), S_FALSE);
    IUnknown *unknown = nullptr;
    ASSERT_EQ(factory->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)), S_OK);
    EXPECT_EQ(static_cast<void *>(unknown), static_cast<void *>(factory));
    object = this;
    EXPECT_EQ(factory->QueryInterface(kOtherInterface, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->LockServer(1), S_OK);
    EXPECT_EQ(factory->AddRef(), 3u);
    EXPECT_EQ(factory->Release(), 2u);
    EXPECT_EQ(unknown->Release(), 1u);
    EXPECT_EQ(module_.canUnloadNow(), S_FALSE);
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(module_.canUnloadNow(), S_OK);
    EXPECT_TRUE(module_.unload());
}

// A factory or handler that no interface was given out for is destroyed:
// otherwise the library could never be unloaded again.
TEST_F(LauncherAbiTest, RefusedInterfaceLeavesNoObjectAlive) {
    void *object = this;
    EXPECT_EQ(module_.getClassObject(orvalis::launcher::kShellExtClassId, kOtherInterface, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(module_.canUnloadNow(), S_OK);

    IClassFactory *factory = nullptr;
    ASSERT_EQ(module_.getClassObject(orvalis::launcher::kShellExtClassId, IID_IUnknown,
                                     reinterpret_cast<void **>(&factory)),
              S_OK);
    object = this;
    EXPECT_EQ(factory->CreateInstance(nullptr, kOtherInterface, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    object = this;
    EXPECT_EQ(factory->CreateInstance(factory, IID_IContextMenu, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    factory->Release();
    EXPECT_EQ(module_.canUnloadNow(), S_OK);
    EXPECT_NE(traces_.find("CShellExt::QueryInterface()==>Unknown Interface"), std::string::npos);
}

TEST_F(LauncherAbiTest, HandlerInterfacesShareOneObject) {
    Handler handler;
    ASSERT_NO_FATAL_FAILURE(createHandler(handler));
    EXPECT_NE(static_cast<void *>(handler.menu), static_cast<void *>(handler.init));

    // IUnknown is the IShellExtInit interface; every interface reaches the others.
    IUnknown *unknown = nullptr;
    ASSERT_EQ(handler.menu->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown)), S_OK);
    EXPECT_EQ(static_cast<void *>(unknown), static_cast<void *>(handler.init));
    IContextMenu *menu = nullptr;
    ASSERT_EQ(handler.init->QueryInterface(IID_IContextMenu, reinterpret_cast<void **>(&menu)), S_OK);
    EXPECT_EQ(menu, handler.menu);
    void *object = this;
    EXPECT_EQ(handler.init->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    // One count for all interfaces: handler.menu, handler.init, unknown, menu.
    EXPECT_EQ(handler.init->AddRef(), 5u);
    EXPECT_EQ(handler.init->Release(), 4u);
    EXPECT_EQ(unknown->Release(), 3u);
    EXPECT_EQ(menu->Release(), 2u);
    EXPECT_EQ(module_.canUnloadNow(), S_FALSE);
}

TEST_F(LauncherAbiTest, LastReleaseDestroysHandlerAndItsDataObject) {
    FileListDataObject *first = FileListDataObject::create({"/a.pdf"});
    FileListDataObject *second = FileListDataObject::create({"/b.pdf"});
    {
        Handler handler;
        ASSERT_NO_FATAL_FAILURE(createHandler(handler));
        ASSERT_EQ(handler.init->Initialize(nullptr, first, nullptr), S_OK);
        EXPECT_EQ(first->references(), 2u);
        // A new selection releases the one held; the same one again keeps it.
        ASSERT_EQ(handler.init->Initialize(nullptr, second, nullptr), S_OK);
        EXPECT_EQ(first->references(), 1u);
        EXPECT_EQ(second->references(), 2u);
        ASSERT_EQ(handler.init->Initialize(nullptr, second, nullptr), S_OK);
        EXPECT_EQ(second->references(), 2u);
        ASSERT_EQ(handler.init->Initialize(nullptr, nullptr, nullptr), S_OK);
        EXPECT_EQ(second->references(), 1u);
        ASSERT_EQ(handler.init->Initialize(nullptr, first, nullptr), S_OK);
        EXPECT_EQ(module_.canUnloadNow(), S_FALSE);
    }
    EXPECT_EQ(first->references(), 1u);
    EXPECT_EQ(module_.canUnloadNow(), S_OK);
    EXPECT_TRUE(module_.unload());
    first->Release();
    second->Release();
}

TEST_F(LauncherAbiTest, ParentFolderWithoutPathShowsErrorAndMenuStillWorks) {
    Handler handler;
    ASSERT_NO_FATAL_FAILURE(createHandler(handler));
    FileListDataObject *data = FileListDataObject::create({"/a.txt"});
    const ShellFolderId withPath{"/home"};
    const ShellFolderId virtualFolder{nullptr};
    EXPECT_EQ(handler.init->Initialize(&withPath, data, nullptr), S_OK);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(handler.init->Initialize(&virtualFolder, data, nullptr), S_OK);
    data->Release();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], (launchertest::MessageBoxCall{"Błąd przy odczycie nadrzędnego katalogu", "Błąd",
                                                       MB_ICONERROR, false}));

    // A path that cannot be read counts as a folder: verify and sign.
    HostMenu menu;
    EXPECT_EQ(handler.menu->QueryContextMenu(&menu, 0, 1, 100, CMF_NORMAL), 3);
    EXPECT_EQ(menu.entries().size(), 3u);
}

TEST_F(LauncherAbiTest, CommandStringIsNeverWritten) {
    Handler handler;
    ASSERT_NO_FATAL_FAILURE(createHandler(handler));
    char buffer[16] = "unchanged";
    EXPECT_EQ(handler.menu->GetCommandString(0, 0, nullptr, buffer, sizeof buffer), S_OK);
    EXPECT_STREQ(buffer, "unchanged");
}

TEST_F(LauncherAbiTest, OperationsWriteTheirTraces) {
    {
        Handler handler;
        ASSERT_NO_FATAL_FAILURE(createHandler(handler, {"/a.txt"}));
        HostMenu menu;
        handler.menu->QueryContextMenu(&menu, 0, 1, 100, CMF_VERBSONLY);
    }
    module_.canUnloadNow();
    const std::string expected =
        "In DllGetClassObject\r\n"
        "CShellExtClassFactory::CShellExtClassFactory()\r\n"
        "CShellExtClassFactory::QueryInterface()\r\n"
        "CShellExtClassFactory::CreateInstance()\r\n"
        "CShellExt::CShellExt()\r\n"
        "CShellExt::QueryInterface()==>IID_IContextMenu\r\n"
        "CShellExt::AddRef()\r\n"
        "CShellExt::QueryInterface()==>IID_IShellExtInit\r\n"
        "CShellExt::AddRef()\r\n"
        "CShellExt::Initialize()\r\n"
        "CMF_default...\r\n"
        "uFlags==>2\r\n"
        "CShellExt::Release()\r\n"
        "CShellExt::Release()\r\n"
        "In DLLCanUnloadNow\r\n";
    EXPECT_EQ(traces_, expected);
}

TEST_F(LauncherAbiTest, DefaultsWithoutHostCallbacks) {
    ShellHostCallbacks wrongSize{sizeof(ShellHostCallbacks) - 1, nullptr, nullptr, nullptr};
    EXPECT_EQ(module_.setHostCallbacks(&wrongSize), E_INVALIDARG);
    ASSERT_EQ(module_.setHostCallbacks(nullptr), S_OK);
    Handler handler;
    ASSERT_NO_FATAL_FAILURE(createHandler(handler));
    const ShellFolderId virtualFolder{nullptr};
    testing::internal::CaptureStderr();
    handler.init->Initialize(&virtualFolder, nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Błąd: Błąd przy odczycie nadrzędnego katalogu\n");
    EXPECT_TRUE(traces_.empty());
}

TEST(LauncherLibrary, ThirtyTwoBitNameIsTheSameLibrary) {
    const std::filesystem::path module = TESSIX_MODULE;
    const std::filesystem::path alias = module.parent_path() / "tessix_signature_x32.so";
    ASSERT_TRUE(std::filesystem::is_symlink(alias));
    EXPECT_EQ(std::filesystem::read_symlink(alias), "tessix_signature_x64.so");
    ShellExtensionModule loaded;
    std::string error;
    ASSERT_TRUE(loaded.load(alias.string(), error)) << error;
    EXPECT_EQ(loaded.canUnloadNow(), S_OK);
}

}  // namespace
