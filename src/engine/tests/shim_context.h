#pragma once

// An engine context over a PKCS#11 profile naming the shim module, with its
// key manager bound, the device set up and the shim's slots read.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"

namespace orvalis::test {

// Call under ASSERT_NO_FATAL_FAILURE.
inline void openShimContext(std::unique_ptr<ORVctx> &ctx) {
    auto profile = createProfile(ORVPROFILE_PKCS11);
    profile->setAttr(ORVPROFILE_ATTR_PKCS11_LIB, std::string(P11SHIM_MODULE));
    profile->setAttr(ORVPROFILE_ATTR_PKCS11_LIB_LIST, std::string());
    ctx = std::make_unique<ORVctx>();
    ctx->cfgManager.setContext(ctx.get());
    ASSERT_EQ(ctx->cfgManager.setProfile(std::move(profile)), 0);
    KeyManager &keys = ctx->keyManager;
    ASSERT_EQ(keys.bind(ctx.get()), EKM_OK);
    ASSERT_EQ(keys.initDevice(), EKM_OK);
    ASSERT_EQ(keys.device.initSlots(true), E_P11D_OK);
}

}  // namespace orvalis::test
