/*
 * Checks how processor features map to tiers and how a tier caps them. The first tests work on
 * made-up feature sets, so they give the same result on every machine; the later ones read the
 * running process, whose tier also depends on an environment variable. The order portable, adx,
 * avx2, avx512 matters, as tiers are compared with each other.
 */
#include "cpu/cpufeatures.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvalis::platform;

namespace {

// Sets the same sixteen flags that same() compares. A flag added to CpuFeatures has to be added to
// both, or a cap that drops it goes unnoticed.
CpuFeatures everything() {
    CpuFeatures f;
    f.sse2 = f.ssse3 = f.sse41 = f.avx = f.avx2 = f.aesni = f.pclmulqdq = f.sha = f.vaes = f.vpclmulqdq = true;
    f.avx512f = f.avx512vl = f.avx512ifma = f.bmi1 = f.bmi2 = f.adx = true;
    return f;
}

bool same(const CpuFeatures &a, const CpuFeatures &b) {
    return a.sse2 == b.sse2 && a.ssse3 == b.ssse3 && a.sse41 == b.sse41 && a.avx == b.avx && a.avx2 == b.avx2 &&
           a.aesni == b.aesni && a.pclmulqdq == b.pclmulqdq && a.sha == b.sha && a.vaes == b.vaes &&
           a.vpclmulqdq == b.vpclmulqdq && a.avx512f == b.avx512f && a.avx512vl == b.avx512vl &&
           a.avx512ifma == b.avx512ifma && a.bmi1 == b.bmi1 && a.bmi2 == b.bmi2 && a.adx == b.adx;
}

}  // namespace

TEST(CpuTier, NamesRoundTripAndUnknownNamesAreRefused) {
    for (CpuTier t : {CpuTier::portable, CpuTier::adx, CpuTier::avx2, CpuTier::avx512}) {
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE(parseCpuTier(cpuTierName(t)).has_value());
        EXPECT_EQ(*parseCpuTier(cpuTierName(t)), t);
    }
    // Names are matched exactly: other case, a prefix or a trailing space is enough to refuse one.
    for (const char *bad : {"", "AVX2", "avx", "sse2", "avx512 ", "native"}) EXPECT_FALSE(parseCpuTier(bad)) << bad;
}

TEST(CpuTier, CapKeepsEachTiersFeaturesOnly) {
    const CpuFeatures all = everything();
    const CpuFeatures portable = capCpuFeatures(all, CpuTier::portable);
    EXPECT_TRUE(portable.sse2);
    EXPECT_FALSE(portable.ssse3 || portable.aesni || portable.pclmulqdq || portable.sha || portable.bmi1 ||
                 portable.bmi2 || portable.adx || portable.avx || portable.avx2 || portable.avx512f);
    EXPECT_EQ(cpuTierOf(portable), CpuTier::portable);

    const CpuFeatures adx = capCpuFeatures(all, CpuTier::adx);
    EXPECT_TRUE(adx.bmi1 && adx.bmi2 && adx.adx && adx.aesni && adx.pclmulqdq && adx.sha && adx.ssse3 &&
                adx.sse41);
    EXPECT_FALSE(adx.avx || adx.avx2 || adx.vaes || adx.vpclmulqdq || adx.avx512f || adx.avx512ifma);
    EXPECT_EQ(cpuTierOf(adx), CpuTier::adx);

    const CpuFeatures avx2 = capCpuFeatures(all, CpuTier::avx2);
    // Tiers are cumulative, so the AVX2 cap still keeps adx from the tier below.
    EXPECT_TRUE(avx2.avx2 && avx2.vaes && avx2.vpclmulqdq && avx2.adx);
    EXPECT_FALSE(avx2.avx512f || avx2.avx512vl || avx2.avx512ifma);
    EXPECT_EQ(cpuTierOf(avx2), CpuTier::avx2);

    EXPECT_TRUE(same(capCpuFeatures(all, CpuTier::avx512), all));
    EXPECT_EQ(cpuTierOf(all), CpuTier::avx512);
}

TEST(CpuTier, CapNeverAddsWhatTheProcessorLacks) {
    // A processor with a few flags but without AVX2 or ADX. Whatever the cap, its tier stays
    // portable, as a cap can only take features away.
    CpuFeatures old;
    old.sse2 = old.ssse3 = old.aesni = true;
    for (CpuTier t : {CpuTier::portable, CpuTier::adx, CpuTier::avx2, CpuTier::avx512}) {
        const CpuFeatures c = capCpuFeatures(old, t);
        EXPECT_FALSE(c.adx || c.avx2 || c.avx512f || c.sha) << cpuTierName(t);
        EXPECT_EQ(cpuTierOf(c), CpuTier::portable);
    }
}

TEST(CpuTier, ProcessFollowsTheVariable) {
    const char *value = std::getenv(CPU_TIER_VARIABLE);
    const CpuTier tier = cpuTier();
    if (value != nullptr && *value != '\0') {
        // At most, not equal: a processor below the tier named in the variable keeps its own lower
        // tier.
        EXPECT_LE(tier, *parseCpuTier(value));
    }
    const CpuFeatures &f = cpuFeatures();
    // The process's features are capped already, so capping them once more at the same tier must
    // change nothing.
    EXPECT_TRUE(same(capCpuFeatures(f, tier), f)) << "no feature above the process's tier";
}

TEST(CpuTierDeathTest, UnknownValueStopsWithAMessage) {
    // The threadsafe style starts the test program anew for the child, so features this process
    // has already read cannot hide the value set below.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv(CPU_TIER_VARIABLE, "avx3", 1);
            cpuFeatures();
        },
        testing::ExitedWithCode(2), "ORVALIS_CPU_TIER=avx3 names no CPU tier");
}
