// The key manager's object: its empty state, its memory lock, the seeding
// by device type, the reset of its store and the working copy for a clone.

#include <gtest/gtest.h>

#include <cstring>

#include "memory/memorylock.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// Gives a key manager the surroundings it needs: a profile of the wanted kind and a link back to
// the context that holds it. The check is an EXPECT because a fatal gtest assertion cannot be used
// in a constructor, so a refused profile is reported and the test still goes on.
struct Context {
    explicit Context(std::int32_t profileKind) {
        EXPECT_EQ(ctx.cfgManager.setProfile(createProfile(profileKind)), 0);
        ctx.keyManager.setContext(&ctx);
    }
    ORVctx ctx;
    KeyManager &keys() { return ctx.keyManager; }
};

// A failed decode is reported but the object is still returned, since a fatal assertion is not
// possible in a function with a return value.
std::shared_ptr<SignedCertificate> certificateOf(const OpensslCert &cert) {
    auto decoded = std::make_shared<SignedCertificate>();
    EXPECT_GT(decoded->readFrom(cert.der.data(), static_cast<int>(cert.der.size()), 0), 0);
    return decoded;
}

TEST(KeyManagerObject, StartsEmptyAndLocked) {
    // The count covers the whole process, so the test compares it with this starting value and not
    // with zero.
    const std::size_t before = orvalis::platform::lockedObjectPages();
    {
        // The inner block ends the manager's life, so the last check can see its pages released.
        // At least one page is expected because the object may span several.
        KeyManager keys;
        EXPECT_GE(orvalis::platform::lockedObjectPages(), before + 1);
        EXPECT_EQ(keys.flags, 0u);
        EXPECT_EQ(keys.sgnCert, nullptr);
        EXPECT_EQ(keys.encCert, nullptr);
        // Unset numbers are -1 because 0 is a value in use: the CryptoAPI tests expect sgnKeyType
        // 0 for a real key.
        EXPECT_EQ(keys.sgnKeyType, -1);
        EXPECT_EQ(keys.keyFileIndex, -1);
        EXPECT_EQ(keys.wipePinsOnForget, 1);
        EXPECT_EQ(keys.perOperationPin, 0);
        EXPECT_EQ(keys.cspProv, 0u);
        for (std::int32_t slot : keys.slotIndices) EXPECT_EQ(slot, -1);
        EXPECT_EQ(keys.device.isSession, -1);
    }
    EXPECT_EQ(orvalis::platform::lockedObjectPages(), before);
}

TEST(KeyManagerSeeding, SourcesByDeviceType) {
    // A key file with its seed: the generators are seeded and the seed renewed.
    {
        Context c(ORVPROFILE_PKCS12);
        // A known pattern makes the renewal visible: after seeding, the first 20 bytes must no
        // longer all be 0x11.
        std::memset(c.keys().seed, 0x11, sizeof c.keys().seed);
        // The flag declares the bytes above to be a seed; without it the manager would take the
        // system's random bytes instead.
        c.keys().flags |= KeyManager::FLAG_SEED_PRESENT;
        ASSERT_EQ(c.keys().initRBGFromTheSeed(), EKM_OK);
        EXPECT_TRUE(c.keys().rbgSeeded());
        EXPECT_NE(std::vector<std::uint8_t>(c.keys().seed, c.keys().seed + 20), std::vector<std::uint8_t>(20, 0x11));
        std::uint8_t bytes[16];
        EXPECT_EQ(c.keys().rbgFill(bytes, sizeof bytes), EKM_OK);
    }
    // Without a seed the system's random bytes serve; a PKCS#11 token that is
    // not loaded gives none, so they serve there too.
    for (std::int32_t kind : {ORVPROFILE_PKCS12, ORVPROFILE_PKCS11}) {
        Context c(kind);
        ASSERT_EQ(c.keys().initRBGFromTheSeed(), EKM_OK) << kind;
        // Seeding from the system also leaves a seed marked as present. The mask keeps other flags
        // out of the comparison.
        EXPECT_EQ(c.keys().flags & (KeyManager::FLAG_RBG_SEEDED | KeyManager::FLAG_SEED_PRESENT),
                  KeyManager::FLAG_RBG_SEEDED | KeyManager::FLAG_SEED_PRESENT)
            << kind;
    }
    // The Tirva device generates its own: only the ready flag, no seed.
    Context tirva(ORVPROFILE_TIRVA23);
    ASSERT_EQ(tirva.keys().initRBGFromTheSeed(), EKM_OK);
    EXPECT_EQ(tirva.keys().flags, KeyManager::FLAG_RBG_SEEDED);
    // A seed given from outside is accepted but changes no flag, so no seed is marked present for
    // this device.
    ASSERT_EQ(tirva.keys().seedGenerators(reinterpret_cast<const std::uint8_t *>("seed"), 4), EKM_OK);
    EXPECT_EQ(tirva.keys().flags, KeyManager::FLAG_RBG_SEEDED);
}

TEST(KeyManagerClone, CopiesKeysCertificatesAndGenerators) {
    TempDir dir;
    const auto key = opensslGenKey(dir.path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const auto cert = certificateOf(opensslSelfSigned(dir.path(), "ec", key, {}));

    Context source(ORVPROFILE_MEMORY);
    ASSERT_EQ(source.keys().seedGenerators(reinterpret_cast<const std::uint8_t *>("seed"), 4), EKM_OK);
    source.keys().userCerts.AddTail(new SignedCertificate(*cert));
    source.keys().sgnCert = std::make_shared<SignedCertificate>(*cert);
    // Both roles share one certificate object. The clone has to keep that sharing, so it must make
    // one copy and not two.
    source.keys().encCert = source.keys().sgnCert;
    source.keys().signingKeyIds = {{1, 2, 3}};
    source.keys().sgnKeyType = 2;
    source.keys().flags |= KeyManager::FLAG_SIGN_CERT | KeyManager::FLAG_DECRYPT_CERT;
    source.keys().certificateList.AddTail(new SignedCertificateWithDesc(std::make_shared<SignedCertificate>(*cert), 2));
    // The key is empty, as only the identity of the pointers is checked: shared within a manager,
    // different between managers.
    source.keys().ecSignKey = std::make_shared<ECPrivateKey>();
    source.keys().ecDecryptKey = source.keys().ecSignKey;

    Context copy(ORVPROFILE_MEMORY);
    ASSERT_EQ(copy.keys().cloneFrom(source.keys()), 1);
    EXPECT_EQ(copy.keys().flags, source.keys().flags);
    EXPECT_EQ(copy.keys().signingKeyIds, source.keys().signingKeyIds);
    EXPECT_EQ(copy.keys().sgnKeyType, 2);
    ASSERT_EQ(copy.keys().userCerts.GetCount(), 1);
    ASSERT_NE(copy.keys().sgnCert, nullptr);
    // The pointers differ while the certificates compare equal, so the clone holds an object of
    // its own.
    EXPECT_NE(copy.keys().sgnCert, source.keys().sgnCert);
    EXPECT_TRUE(*copy.keys().sgnCert == *cert);
    EXPECT_EQ(copy.keys().encCert, copy.keys().sgnCert);
    EXPECT_EQ(copy.keys().certificateList.GetCount(), 1);
    ASSERT_NE(copy.keys().ecSignKey, nullptr);
    EXPECT_NE(copy.keys().ecSignKey, source.keys().ecSignKey);
    EXPECT_EQ(copy.keys().ecDecryptKey, copy.keys().ecSignKey);
    EXPECT_EQ(copy.keys().peerEcPublicKey, nullptr);
    // Both generators serve, with output of their own.
    std::uint8_t a[32], b[32];
    ASSERT_EQ(copy.keys().rbgFill(a, sizeof a), EKM_OK);
    ASSERT_EQ(source.keys().rbgFill(b, sizeof b), EKM_OK);
    // Two equal blocks of 32 bytes would mean that the clone repeats its source's random stream.
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);

    // A source without EC keys gives a copy without them.
    Context plain(ORVPROFILE_MEMORY);
    Context plainCopy(ORVPROFILE_MEMORY);
    ASSERT_EQ(plainCopy.keys().cloneFrom(plain.keys()), 1);
    EXPECT_EQ(plainCopy.keys().ecSignKey, nullptr);
    EXPECT_EQ(plainCopy.keys().ecDecryptKey, nullptr);
    // Cloning does not seed by itself: an unseeded source gives an unseeded copy.
    EXPECT_FALSE(plainCopy.keys().rbgSeeded());

    // A device copy into a manager that already holds one fails the clone.
    EXPECT_EQ(copy.keys().cloneFrom(source.keys()), 0);

    // The reset runs on a manager whose last clone failed, and has to bring back the starting
    // values, including the -1 of sgnKeyType.
    copy.keys().clearKeys();
    EXPECT_EQ(copy.keys().flags, 0u);
    EXPECT_EQ(copy.keys().userCerts.GetCount(), 0);
    EXPECT_EQ(copy.keys().sgnCert, nullptr);
    EXPECT_TRUE(copy.keys().signingKeyIds.empty());
    EXPECT_EQ(copy.keys().sgnKeyType, -1);
}

}  // namespace
