// The check of a path's certificates by the Tirva device, over our
// simulator library: the first certificate as a self-signed CA's, the
// others against the device's CA keys in RAM, and the device's refusals.

#include <gtest/gtest.h>

#include <string>

#include "libutils/src/vidid.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/tirva_simulator.h"
#include "src/keydevices/trvlib.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

constexpr std::uint32_t kSequence = 7;

struct Context {
    explicit Context(int profileType) {
        EXPECT_EQ(ctx.cfgManager.setProfile(createProfile(profileType)), 0);
        ctx.keyManager.setContext(&ctx);
        ctx.certManager.attachContext(&ctx);
    }
    ORVctx ctx;
};

void append(CertificatePath &path, const OpensslCert &cert) {
    auto *item = new CertificateItem();
    ASSERT_GT(item->certificate.readFrom(cert.der.data(), static_cast<int>(cert.der.size()), 0), 0);
    path.AddTail(item);
}

TEST(TirvaPathCheck, ModesDeviceAnswersAndKeyLength) {
    TirvaSimulator sim;
    TempDir dir;
    const OpensslCert ca = opensslSelfSigned(
        dir.path(), "ca", opensslGenKey(dir.path(), "ca", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}), {});
    const OpensslCert user = opensslIssued(dir.path(), "user",
                                           opensslGenKey(dir.path(), "user", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}),
                                           "User", "7", ca, "basicConstraints = CA:false");
    const OpensslCert longKey = opensslIssued(
        dir.path(), "long", opensslGenKey(dir.path(), "long", {"RSA", "-pkeyopt", "rsa_keygen_bits:4104"}), "Long",
        "8", ca, "basicConstraints = CA:false");

    CertificatePath path;
    append(path, user);
    append(path, ca);
    const struct {
        const char *name;
        const char *failing;  // the device call set to fail, or null
        int result;
    } rows[] = {
        {"accepted", nullptr, 0},
        {"self-signed check refused", "TvCheckCAAutoCert", 9},
        {"CA check refused", "TvCheckCertPubCARam", 9},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        sim.reset();
        if (row.failing) sim.set((std::string("fail.") + row.failing).c_str(), 0x4301);
        Context t(ORVPROFILE_TIRVA23);
        EXPECT_EQ(t.ctx.certManager.verifyPathOnTirva(kSequence, path), row.result);
        if (row.result == 0) {
            EXPECT_EQ(sim.kept("checked.TvCheckCAAutoCert"), user.der) << "the first certificate";
            EXPECT_EQ(sim.kept("checked.TvCheckCertPubCARam"), ca.der) << "every further one";
            EXPECT_EQ(sim.count("TvCheckCertPubCANv"), 0);
        }
    }

    // A key longer than the device takes is refused before the device is asked.
    sim.reset();
    Context t(ORVPROFILE_TIRVA23);
    CertificatePath tooLong;
    append(tooLong, longKey);
    append(tooLong, ca);
    EXPECT_EQ(t.ctx.certManager.verifyPathOnTirva(kSequence, tooLong), 44);
    EXPECT_EQ(sim.count("TvCheckCAAutoCert"), 0);

    // Only a Tirva context, a sequence and a path.
    CertificatePath empty;
    EXPECT_THROW(t.ctx.certManager.verifyPathOnTirva(0, path), VididException);
    EXPECT_THROW(t.ctx.certManager.verifyPathOnTirva(kSequence, empty), VididException);
    Context memory(ORVPROFILE_MEMORY);
    EXPECT_THROW(memory.ctx.certManager.verifyPathOnTirva(kSequence, path), VididException);
}

}  // namespace
