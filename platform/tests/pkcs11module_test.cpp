// The PKCS#11 module loader: modules that cannot serve, each stopped at its
// own step, and softhsm2 loaded, initialised (with and without mutex
// callbacks), used and finalised.

#include "pkcs11/pkcs11module.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <vector>

#include "testsupport/softhsm.h"

namespace {

// After a failed open the object must still answer its other calls: no symbol, no list, and an
// error code from initialise instead of a call through a null pointer.
TEST(Pkcs11Module, MissingFileIsNoModuleWithTheLoadersReason) {
    Pkcs11Module module;
    EXPECT_FALSE(module.open("/nonexistent/libnothing-pkcs11.so"));
    EXPECT_FALSE(module.isOpen());
    EXPECT_NE(module.loadError().find("libnothing-pkcs11.so"), std::string::npos) << module.loadError();
    EXPECT_EQ(module.symbol("C_GetFunctionList"), nullptr);
    EXPECT_EQ(module.readFunctionList(), Pkcs11ListResult::noEntry);
    EXPECT_EQ(module.initialise(nullptr), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_FALSE(module.open(nullptr));
}

TEST(Pkcs11Module, BrokenFunctionListsStopAtTheirStep) {
    // `path` is a module built to fail at one step. `rv` is what lastRv() must report: CKR_OK for
    // the module without the entry as well, since no function was there to return anything else.
    struct Case {
        const char *path;
        Pkcs11ListResult result;
        CK_RV rv;
    };
    for (const Case &c : {Case{LISTMODULE_NONE, Pkcs11ListResult::noEntry, CKR_OK},
                          Case{LISTMODULE_FAILING, Pkcs11ListResult::failed, CKR_FUNCTION_FAILED},
                          Case{LISTMODULE_NULL, Pkcs11ListResult::nullList, CKR_OK}}) {
        SCOPED_TRACE(c.path);
        Pkcs11Module module;
        ASSERT_TRUE(module.open(c.path)) << module.loadError();
        EXPECT_TRUE(module.loadError().empty());
        EXPECT_EQ(module.readFunctionList(), c.result);
        EXPECT_EQ(module.lastRv(), c.rv);
        // Nothing was copied: no entry point to call.
        EXPECT_EQ(module.functions().C_Initialize, nullptr);
        EXPECT_EQ(module.initialise(nullptr), CKR_FUNCTION_NOT_SUPPORTED);
        EXPECT_EQ(module.finalise(), CKR_OK);
        // The module stays loaded until the caller closes it.
        EXPECT_TRUE(module.isOpen());
        // RTLD_NOLOAD gives a handle only if the library is already in the process, so this asks
        // the loader itself rather than the object. A handle obtained this way adds a reference.
        EXPECT_NE(dlopen(c.path, RTLD_NOW | RTLD_NOLOAD), nullptr);
        // The loader returns the same handle for the same library, so the module's own handle can
        // be used to drop the extra reference. Without this, close() would not unload the library
        // and the last check would fail.
        dlclose(module.handle());  // the probe's reference
        module.close();
        EXPECT_FALSE(module.isOpen());
        EXPECT_EQ(dlopen(c.path, RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
}

// Gives a test its own softhsm2 token in its own folder, or skips it where softhsm2 cannot be
// used. TearDown also runs after a skip, with `hsm_` still null and `dir_` empty.
class Pkcs11ModuleSoftHsm : public testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = orvalis::test::SoftHsm::unavailable(); !why.empty()) GTEST_SKIP() << why;
        // The process id and the test's name keep test processes running at the same time out of
        // each other's token folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("pkcs11module_test." + std::to_string(::getpid()) + "." +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        hsm_ = std::make_unique<orvalis::test::SoftHsm>(dir_);
        hsm_->initToken("loader", "1234");
    }
    void TearDown() override {
        // The token object works on the folder, so it goes before the folder is removed.
        hsm_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::filesystem::path dir_;
    std::unique_ptr<orvalis::test::SoftHsm> hsm_;
};

TEST_F(Pkcs11ModuleSoftHsm, LoadsInitialisesAndFinalises) {
    struct Case {
        const char *name;
        bool mutexes;
    };
    // The second round loads and initialises the library again in the same process, so it also
    // depends on the first having finalised it.
    for (const Case &c : {Case{"no arguments", false}, Case{"mutex callbacks", true}}) {
        SCOPED_TRACE(c.name);
        Pkcs11Module module;
        ASSERT_TRUE(module.open(orvalis::test::kSoftHsmModule)) << module.loadError();
        ASSERT_EQ(module.readFunctionList(), Pkcs11ListResult::ok);
        EXPECT_EQ(module.lastRv(), CKR_OK);
        EXPECT_EQ(module.functions().version.major, 2);
        CK_C_INITIALIZE_ARGS args{};
        if (c.mutexes) setPkcs11MutexCallbacks(args);
        ASSERT_EQ(module.initialise(c.mutexes ? &args : nullptr), CKR_OK);
        // The refused second call must not harm the first: the slot and session calls below still
        // have to work.
        EXPECT_EQ(module.initialise(nullptr), CKR_CRYPTOKI_ALREADY_INITIALIZED);
        EXPECT_EQ(module.lastRv(), CKR_CRYPTOKI_ALREADY_INITIALIZED);

        // The copied list serves: the token made above, opened and closed.
        CK_ULONG count = 0;
        // A null list asks for the count alone; the second call then fills a buffer of that size.
        ASSERT_EQ(module.functions().C_GetSlotList(CK_TRUE, nullptr, &count), CKR_OK);
        ASSERT_GE(count, 1u);  // the token made above and softhsm2's free slot
        std::vector<CK_SLOT_ID> slots(count);
        ASSERT_EQ(module.functions().C_GetSlotList(CK_TRUE, slots.data(), &count), CKR_OK);
        const CK_SLOT_ID slot = slots[0];
        CK_SESSION_HANDLE session = 0;
        ASSERT_EQ(module.functions().C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session), CKR_OK);
        EXPECT_EQ(module.functions().C_CloseSession(session), CKR_OK);

        EXPECT_EQ(module.finalise(), CKR_OK);
        CK_INFO info{};
        // The library is still loaded here, so the copied pointer can be called and the library
        // itself answers that it is finalised. After close() the pointer would lead nowhere, which
        // is why the copy is cleared.
        EXPECT_EQ(module.functions().C_GetInfo(&info), CKR_CRYPTOKI_NOT_INITIALIZED);
        module.close();
        EXPECT_FALSE(module.isOpen());
        EXPECT_EQ(module.functions().C_GetInfo, nullptr);
    }
}

TEST_F(Pkcs11ModuleSoftHsm, ReleasedHandleOutlivesTheLoader) {
    // Both are declared outside the block because they have to outlive the loader object.
    void *handle = nullptr;
    CK_FUNCTION_LIST functions{};
    {
        Pkcs11Module module;
        ASSERT_TRUE(module.open(orvalis::test::kSoftHsmModule));
        ASSERT_EQ(module.readFunctionList(), Pkcs11ListResult::ok);
        ASSERT_EQ(module.initialise(nullptr), CKR_OK);
        functions = module.functions();
        // From here the caller owns the handle. The loader's destructor neither finalises nor
        // unloads, as the successful C_GetInfo after the block shows.
        handle = module.release();
        EXPECT_FALSE(module.isOpen());
        EXPECT_EQ(module.symbol("C_GetFunctionList"), nullptr);
    }
    CK_INFO info{};
    EXPECT_EQ(functions.C_GetInfo(&info), CKR_OK);
    // Finalising comes before dlclose, since the function pointers lead into the library.
    EXPECT_EQ(functions.C_Finalize(nullptr), CKR_OK);
    dlclose(handle);
}

}  // namespace
