#include "cpu/cpuroutines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace orvalis::platform;

namespace {

constexpr CpuOperation OPERATIONS[] = {CpuOperation::rsaPrivate, CpuOperation::rsaPrivate512,
                                       CpuOperation::montgomery, CpuOperation::p256,
                                       CpuOperation::p521,       CpuOperation::tableSelect,
                                       CpuOperation::aes};

constexpr bool CpuFeatures::*FEATURES[] = {
    &CpuFeatures::sse2,    &CpuFeatures::ssse3,      &CpuFeatures::sse41,     &CpuFeatures::avx,
    &CpuFeatures::avx2,    &CpuFeatures::aesni,      &CpuFeatures::pclmulqdq, &CpuFeatures::sha,
    &CpuFeatures::vaes,    &CpuFeatures::vpclmulqdq, &CpuFeatures::avx512f,   &CpuFeatures::avx512vl,
    &CpuFeatures::avx512ifma, &CpuFeatures::bmi1,    &CpuFeatures::bmi2,      &CpuFeatures::adx};

CpuFeatures everything() {
    CpuFeatures f;
    for (bool CpuFeatures::*feature : FEATURES) f.*feature = true;
    return f;
}

const CpuIdentity zen4{CpuVendor::amd, 0x19, 0x11}, zen3{CpuVendor::amd, 0x19, 0x01}, icelake{CpuVendor::intel, 6, 0x6A},
    zen5{CpuVendor::amd, 0x1A, 0x02}, nextIntel{CpuVendor::intel, 0x13, 0x01}, nextAmd{CpuVendor::amd, 0x1B, 0x00},
    unknown{CpuVendor::other, 0x19, 0x11};

}  // namespace

// The measured entries: Zen 4 keeps the RSA halves on the AVX2 tier and
// every other operation on its own; the IFMA pair's 512-bit products and
// the 512-bit table reads on Zen 5; Intel's family 6 keeps the table reads
// and the pair's products on the AVX2 tier; AES runs on the widest tier
// everywhere; a cap below an entry still wins. Processors no entry names
// take their maker's lowest measured tier per operation (any maker's only
// where their own has no entry), and operations without entries their own
// tier.
TEST(CpuRoutines, EntriesAndMakerDefaults) {
    const CpuFeatures all = everything();
    struct Case {
        CpuIdentity id;
        CpuTier cap;
        CpuOperation operation;
        CpuTier expected;
    } cases[] = {
        {zen4, CpuTier::avx512, CpuOperation::rsaPrivate, CpuTier::avx2},
        {zen4, CpuTier::avx2, CpuOperation::rsaPrivate, CpuTier::avx2},
        {zen4, CpuTier::adx, CpuOperation::rsaPrivate, CpuTier::adx},
        {zen4, CpuTier::portable, CpuOperation::rsaPrivate, CpuTier::portable},
        {zen4, CpuTier::avx512, CpuOperation::p256, CpuTier::avx512},
        {zen4, CpuTier::avx512, CpuOperation::tableSelect, CpuTier::avx512},
        {zen4, CpuTier::avx512, CpuOperation::rsaPrivate512, CpuTier::avx2},
        {zen4, CpuTier::avx512, CpuOperation::aes, CpuTier::avx512},
        {icelake, CpuTier::avx512, CpuOperation::rsaPrivate, CpuTier::avx512},
        {icelake, CpuTier::avx512, CpuOperation::rsaPrivate512, CpuTier::avx2},
        {icelake, CpuTier::avx512, CpuOperation::aes, CpuTier::avx512},
        {icelake, CpuTier::avx2, CpuOperation::aes, CpuTier::avx2},
        {icelake, CpuTier::adx, CpuOperation::aes, CpuTier::adx},
        {icelake, CpuTier::avx512, CpuOperation::tableSelect, CpuTier::avx2},
        {icelake, CpuTier::avx512, CpuOperation::montgomery, CpuTier::avx512},
        {zen5, CpuTier::avx512, CpuOperation::rsaPrivate, CpuTier::avx512},
        {zen5, CpuTier::avx512, CpuOperation::rsaPrivate512, CpuTier::avx512},
        {zen5, CpuTier::avx2, CpuOperation::rsaPrivate512, CpuTier::avx2},
        {zen5, CpuTier::avx512, CpuOperation::tableSelect, CpuTier::avx512},
        {zen5, CpuTier::avx512, CpuOperation::aes, CpuTier::avx512},
        {zen5, CpuTier::avx2, CpuOperation::aes, CpuTier::avx2},
        {zen5, CpuTier::avx512, CpuOperation::montgomery, CpuTier::avx512},
        {nextIntel, CpuTier::avx512, CpuOperation::rsaPrivate, CpuTier::avx512},
        {nextIntel, CpuTier::avx512, CpuOperation::rsaPrivate512, CpuTier::avx2},
        {nextIntel, CpuTier::avx512, CpuOperation::aes, CpuTier::avx512},
        {nextIntel, CpuTier::avx512, CpuOperation::tableSelect, CpuTier::avx2},
        {nextIntel, CpuTier::avx512, CpuOperation::p521, CpuTier::avx512},
        {nextAmd, CpuTier::avx512, CpuOperation::rsaPrivate, CpuTier::avx2},
        {nextAmd, CpuTier::avx512, CpuOperation::rsaPrivate512, CpuTier::avx2},
        {nextAmd, CpuTier::avx512, CpuOperation::tableSelect, CpuTier::avx512},
        {nextAmd, CpuTier::avx512, CpuOperation::aes, CpuTier::avx512},
        {unknown, CpuTier::avx512, CpuOperation::rsaPrivate, CpuTier::avx2},
        {unknown, CpuTier::avx512, CpuOperation::rsaPrivate512, CpuTier::avx2},
        {unknown, CpuTier::avx512, CpuOperation::tableSelect, CpuTier::avx2},
        {unknown, CpuTier::avx512, CpuOperation::aes, CpuTier::avx512},
        {unknown, CpuTier::avx512, CpuOperation::montgomery, CpuTier::avx512},
        {unknown, CpuTier::portable, CpuOperation::aes, CpuTier::portable},
    };
    for (const Case &c : cases)
        EXPECT_EQ(routineTierFor(c.id, capCpuFeatures(all, c.cap), c.operation), c.expected)
            << static_cast<int>(c.id.vendor) << " family " << c.id.family << " cap " << cpuTierName(c.cap)
            << " operation " << static_cast<int>(c.operation);
}

// A maker's default over a table: the lowest tier of its own entries for
// the operation, its own tier where it has entries but none for the
// operation, and another maker's lowest only where it has no entry at all.
TEST(CpuRoutines, MakerDefaultsComeFromTheMakersOwnEntries) {
    const CpuRoutineRule rules[] = {
        {CpuVendor::intel, 6, 0x00, 0xFF, CpuOperation::aes, CpuTier::avx2},
        {CpuVendor::intel, 6, 0x00, 0x7F, CpuOperation::tableSelect, CpuTier::adx},
        {CpuVendor::intel, 6, 0x80, 0xFF, CpuOperation::tableSelect, CpuTier::avx2},
        {CpuVendor::amd, 0x1A, 0x00, 0xFF, CpuOperation::tableSelect, CpuTier::avx512},
        {CpuVendor::amd, 0x19, 0x00, 0xFF, CpuOperation::tableSelect, CpuTier::avx2},
    };
    struct Case {
        CpuIdentity id;
        CpuOperation operation;
        CpuTier expected;
    } cases[] = {
        {icelake, CpuOperation::aes, CpuTier::avx2},           // named
        {icelake, CpuOperation::tableSelect, CpuTier::adx},    // named by the first range
        {{CpuVendor::intel, 6, 0x8F}, CpuOperation::tableSelect, CpuTier::avx2},
        {nextIntel, CpuOperation::aes, CpuTier::avx2},         // its maker's lowest
        {nextIntel, CpuOperation::tableSelect, CpuTier::adx},
        {zen5, CpuOperation::tableSelect, CpuTier::avx512},
        {zen5, CpuOperation::aes, CpuTier::avx512},            // its maker has entries, none for AES
        {nextAmd, CpuOperation::aes, CpuTier::avx512},
        {nextAmd, CpuOperation::tableSelect, CpuTier::avx2},
        {unknown, CpuOperation::aes, CpuTier::avx2},           // no entry of its maker: any maker's lowest
        {unknown, CpuOperation::tableSelect, CpuTier::adx},
        {unknown, CpuOperation::p256, CpuTier::avx512},        // no entry of any maker
        {nextAmd, CpuOperation::p256, CpuTier::avx512},
    };
    for (const Case &c : cases)
        EXPECT_EQ(highestRoutineTier(rules, c.id, c.operation), c.expected)
            << static_cast<int>(c.id.vendor) << " family " << c.id.family << " model " << c.id.model
            << " operation " << static_cast<int>(c.operation);
    EXPECT_EQ(highestRoutineTier({}, zen5, CpuOperation::aes), CpuTier::avx512);
}

// Fake processors (feature sets beside family and model): what each
// operation may use is always a subset of what the processor has, of the
// tier chosen, and the routine the features then pick is the expected one.
TEST(CpuRoutines, ChoiceUsesOnlyTheProcessorsFeatures) {
    CpuFeatures xeon = everything();  // the AVX-512 IFMA Xeon: all of them
    CpuFeatures zen3Like = capCpuFeatures(xeon, CpuTier::avx2);
    CpuFeatures avx512NoIfma = xeon;
    avx512NoIfma.avx512ifma = false;
    CpuFeatures avx2NoVaes = zen3Like;
    avx2NoVaes.vaes = avx2NoVaes.vpclmulqdq = false;
    CpuFeatures adxNoSha = capCpuFeatures(xeon, CpuTier::adx);
    adxNoSha.sha = false;
    CpuFeatures ifmaNoVaes = xeon;  // AVX-512 IFMA without VAES
    ifmaNoVaes.vaes = ifmaNoVaes.vpclmulqdq = false;
    const CpuFeatures sets[] = {xeon, zen3Like, avx512NoIfma, avx2NoVaes, adxNoSha, ifmaNoVaes, CpuFeatures{},
                                capCpuFeatures(xeon, CpuTier::portable)};
    for (const CpuIdentity &id : {zen4, zen3, icelake, zen5, nextIntel, nextAmd, unknown})
        for (const CpuFeatures &f : sets)
            for (CpuOperation op : OPERATIONS) {
                const CpuFeatures chosen = routineFeaturesFor(id, f, op);
                for (bool CpuFeatures::*feature : FEATURES) EXPECT_TRUE(!(chosen.*feature) || f.*feature);
                EXPECT_EQ(cpuTierOf(chosen), routineTierFor(id, f, op));
                EXPECT_LE(cpuTierOf(chosen), cpuTierOf(f));
            }

    // Which routine the features pick: the AES set (512-bit VAES, 256-bit
    // VAES with its GCM, AES-NI), the IFMA pair and its 512-bit products.
    const auto aesSet = [](const CpuFeatures &f) {
        return f.avx512f && f.vaes ? "vaes" : f.avx2 && f.vaes ? "vaes256" : f.aesni ? "aesni" : "portable";
    };
    struct Choice {
        CpuIdentity id;
        CpuFeatures f;
        const char *aes;
        bool ifmaPair, ifma512;
    } choices[] = {
        {icelake, xeon, "vaes", true, false},         {nextIntel, xeon, "vaes", true, false},
        {zen5, xeon, "vaes", true, true},             {zen4, xeon, "vaes", false, false},
        {zen3, zen3Like, "vaes256", false, false},    {zen3, avx2NoVaes, "aesni", false, false},
        {icelake, ifmaNoVaes, "aesni", true, false},  {zen5, avx512NoIfma, "vaes", false, false},
        {unknown, xeon, "vaes", false, false},        {nextAmd, adxNoSha, "aesni", false, false},
        {icelake, CpuFeatures{}, "portable", false, false},
    };
    for (const Choice &c : choices) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.id.vendor)) + " family " + std::to_string(c.id.family));
        EXPECT_STREQ(aesSet(routineFeaturesFor(c.id, c.f, CpuOperation::aes)), c.aes);
        const CpuFeatures pair = routineFeaturesFor(c.id, c.f, CpuOperation::rsaPrivate);
        EXPECT_EQ(pair.avx512f && pair.avx512vl && pair.avx512ifma, c.ifmaPair);
        const CpuFeatures wide = routineFeaturesFor(c.id, c.f, CpuOperation::rsaPrivate512);
        EXPECT_EQ(c.ifmaPair && wide.avx512f && wide.avx512ifma, c.ifma512);
    }
}

// What an operation may use never goes beyond the process's features (and
// so never beyond ORVALIS_CPU_TIER), and only a rule takes any away.
TEST(CpuRoutines, ProcessRoutinesStayWithinTheProcessFeatures) {
    const CpuFeatures &process = cpuFeatures();
    for (CpuOperation op : OPERATIONS) {
        const CpuFeatures &f = routineFeatures(op);
        const CpuTier tier = routineTierFor(cpuIdentity(), process, op);
        EXPECT_LE(cpuTierOf(f), cpuTier()) << static_cast<int>(op);
        EXPECT_EQ(cpuTierOf(f), tier) << static_cast<int>(op);
        EXPECT_TRUE(!f.adx || process.adx);
        EXPECT_TRUE(!f.avx2 || process.avx2);
        EXPECT_TRUE(!f.avx512ifma || process.avx512ifma);
        if (tier == cpuTier()) {
            EXPECT_EQ(f.aesni, process.aesni) << "a feature dropped without a rule";
        }
    }
}

// The maker, family and model decoded from CPUID are those the kernel shows.
TEST(CpuRoutines, IdentityMatchesTheKernelsView) {
    std::ifstream info("/proc/cpuinfo");
    std::string line, vendor;
    int family = -1, model = -1;
    while (std::getline(info, line) && line.find_first_not_of(" \t") != std::string::npos) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        key.erase(key.find_last_not_of(" \t") + 1);
        const std::string value = line.substr(colon + 2 > line.size() ? line.size() : colon + 2);
        if (key == "vendor_id") vendor = value;
        if (key == "cpu family") family = std::stoi(value);
        if (key == "model") model = std::stoi(value);
    }
    if (vendor.empty() || family < 0 || model < 0) GTEST_SKIP() << "no x86 /proc/cpuinfo";
    const CpuIdentity &id = cpuIdentity();
    EXPECT_EQ(id.vendor, vendor == "GenuineIntel"   ? CpuVendor::intel
                         : vendor == "AuthenticAMD" ? CpuVendor::amd
                                                    : CpuVendor::other);
    EXPECT_EQ(id.family, static_cast<unsigned int>(family));
    EXPECT_EQ(id.model, static_cast<unsigned int>(model));
}
