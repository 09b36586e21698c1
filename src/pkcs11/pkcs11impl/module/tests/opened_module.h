#pragma once

// The module opened in the test's own process with dlopen, as a host loads
// it: its function list, its exports by name, and dlclose.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pkcs11.h"

namespace moduletest {

class OpenedModule {
public:
    explicit OpenedModule(const char *path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        EXPECT_NE(handle_, nullptr) << dlerror();
        if (!handle_) return;
        const auto getList = symbol<CK_C_GetFunctionList>("C_GetFunctionList");
        EXPECT_NE(getList, nullptr);
        if (getList) {
            EXPECT_EQ(getList(&functions_), CKR_OK);
        }
    }
    ~OpenedModule() { Close(); }
    OpenedModule(const OpenedModule &) = delete;
    OpenedModule &operator=(const OpenedModule &) = delete;

    // The function list; null when the module did not give one.
    CK_FUNCTION_LIST *operator->() const { return functions_; }
    bool Usable() const { return functions_ != nullptr; }

    template <typename F>
    F symbol(const char *name) const
    {
        return handle_ ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
    }

    void Close()
    {
        if (handle_) {
            EXPECT_EQ(dlclose(handle_), 0) << dlerror();
        }
        handle_ = nullptr;
        functions_ = nullptr;
    }

    // The slot whose token has this label (blank-padded in the token
    // information); CK_UNAVAILABLE_INFORMATION when there is none.
    CK_SLOT_ID SlotOfToken(const std::string &label) const
    {
        CK_ULONG count = 0;
        if (functions_->C_GetSlotList(CK_TRUE, nullptr, &count) != CKR_OK) return CK_UNAVAILABLE_INFORMATION;
        std::vector<CK_SLOT_ID> slots(count);
        if (count == 0 || functions_->C_GetSlotList(CK_TRUE, slots.data(), &count) != CKR_OK)
            return CK_UNAVAILABLE_INFORMATION;
        for (CK_ULONG i = 0; i < count; ++i) {
            CK_TOKEN_INFO info{};
            if (functions_->C_GetTokenInfo(slots[i], &info) != CKR_OK) continue;
            std::string padded = label;
            padded.resize(sizeof info.label, ' ');
            if (std::memcmp(info.label, padded.data(), sizeof info.label) == 0) return slots[i];
        }
        return CK_UNAVAILABLE_INFORMATION;
    }

private:
    void *handle_;
    CK_FUNCTION_LIST *functions_ = nullptr;
};

}  // namespace moduletest
