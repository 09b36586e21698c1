#include "cpu/cpuroutines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace orvalis::platform;

namespace {

constexpr CpuOperation OPERATIONS[] = {CpuOperation::rsaPrivate, CpuOperation::rsaPrivate512,
                                       CpuOperation::montgomery, CpuOperation::p256,
                                       CpuOperation::p521,       CpuOperation::tableSelect};

CpuFeatures everything() {
    CpuFeatures f;
    f.sse2 = f.ssse3 = f.sse41 = f.avx = f.avx2 = f.aesni = f.pclmulqdq = f.sha = f.vaes = f.vpclmulqdq = true;
    f.avx512f = f.avx512vl = f.avx512ifma = f.bmi1 = f.bmi2 = f.adx = true;
    return f;
}

}  // namespace

// The measured rules: Zen 4 keeps the RSA halves on the AVX2 tier and every
// other operation on its own; the IFMA pair's 512-bit products only off
// Zen 4 and Intel; a cap below the rule still wins; other processors and
// other AMD families take the tier of their features.
TEST(CpuRoutines, RulesLowerOnlyTheirOperationOnTheirProcessors) {
    const CpuIdentity zen4{CpuVendor::amd, 0x19, 0x11}, icelake{CpuVendor::intel, 6, 0x6A},
        zen5{CpuVendor::amd, 0x1A, 0x02}, unknown{CpuVendor::other, 0x19, 0x11};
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
        {icelake, CpuTier::avx512, CpuOperation::rsaPrivate, CpuTier::avx512},
        {zen5, CpuTier::avx512, CpuOperation::rsaPrivate, CpuTier::avx512},
        {unknown, CpuTier::avx512, CpuOperation::rsaPrivate, CpuTier::avx512},
        {zen4, CpuTier::avx512, CpuOperation::rsaPrivate512, CpuTier::avx2},
        {icelake, CpuTier::avx512, CpuOperation::rsaPrivate512, CpuTier::avx2},
        {zen5, CpuTier::avx512, CpuOperation::rsaPrivate512, CpuTier::avx512},
        {zen5, CpuTier::avx2, CpuOperation::rsaPrivate512, CpuTier::avx2},
        {unknown, CpuTier::avx512, CpuOperation::rsaPrivate512, CpuTier::avx512},
    };
    for (const Case &c : cases)
        EXPECT_EQ(routineTierFor(c.id, capCpuFeatures(all, c.cap), c.operation), c.expected)
            << static_cast<int>(c.id.vendor) << " family " << c.id.family << " cap " << cpuTierName(c.cap)
            << " operation " << static_cast<int>(c.operation);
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
        if (tier == cpuTier()) EXPECT_EQ(f.aesni, process.aesni) << "a feature dropped without a rule";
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
