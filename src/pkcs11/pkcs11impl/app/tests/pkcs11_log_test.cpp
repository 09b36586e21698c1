/*
 * Drives Pkcs11Log through a card trace file and compares the text that lands there with the exact
 * lines expected. The fixture points the trace at a file in its own temporary directory, switches
 * the log on, and stops the trace again after each test. The last two tests need no trace: they
 * check the prefix a log keeps and the static builders that turn PKCS#11 values into text. Text
 * from those builders belongs to the caller, so it passes through one helper that copies and frees
 * it.
 */
#include "app/pkcs11_log.h"

#include "libsmartcard/sc_trace.h"
#include "testsupport/tempdir.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class CallLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_file = m_dir.file("trace.log").string();
        ASSERT_EQ(setCardTraceFile(m_file.c_str()), 0);
        m_log.SetEnabled(true);
    }
    void TearDown() override { stopCardTrace(); }

    // The lines written so far, without the writer's time and thread prefix.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        std::ifstream in(m_file);
        for (std::string line; std::getline(in, line);) {
            // Cuts after the first "]: ", whose three characters explain the +3. A line without
            // that marker is kept whole, so a broken prefix shows up in the comparison.
            const std::size_t at = line.find("]: ");
            out.push_back(at == std::string::npos ? line : line.substr(at + 3));
        }
        return out;
    }

    orvalis::test::TempDir m_dir;
    std::string m_file;
    Pkcs11Log m_log{"PKCS#11: "};
};

TEST_F(CallLog, LineLayouts)
{
    int object = 0;
    char pointer[32];
    // The spelling of %p depends on the C library, so the expected text is made with the same
    // conversion.
    std::snprintf(pointer, sizeof pointer, "%p", static_cast<void *>(&object));
    m_log.Call("C_GetInfo", Pkcs11Log::Starting, CKR_OK, "pInfo: %p", static_cast<void *>(&object));
    // Only the fourth argument is a format: the percent sign in the call name has to come out
    // unchanged.
    m_log.Call("C_100%Sure", Pkcs11Log::Inside, CKR_OK, "n=%d", 5);
    m_log.Call("C_Finalize", Pkcs11Log::Complete, CKR_OK, nullptr);
    m_log.Call("C_Plain", Pkcs11Log::Warning, CKR_OK, "%s", "50% done");
    m_log.Call("C_Text", Pkcs11Log::Info, CKR_ARGUMENTS_BAD, "no expansion");
    const char *empty = "";
    // The code has the vendor bit set, and the expected line names just CKR_VENDOR_DEFINED,
    // without the low digits 1234.
    m_log.Call("C_Sign", Pkcs11Log::Error, 0x80001234UL, empty);
    m_log.Call("C_Debug", Pkcs11Log::Debug, CKR_OK, "dropped");
    m_log.SetOption(Pkcs11Log::kOptionDebug, true);
    m_log.Call("C_Debug", Pkcs11Log::Debug, CKR_OK, "kept");
    m_log.SetEnabled(false);
    m_log.Call("C_Off", Pkcs11Log::Error, CKR_OK, "nothing");

    // Nine calls give seven lines: the first debug call and the one after SetEnabled(false) leave
    // nothing. The bracketed state is padded to the width of "[starting]", so "[info]" is followed
    // by five spaces.
    const std::vector<std::string> expected = {
        std::string("PKCS#11: C_GetInfo() [starting] <CKR_OK> pInfo: ") + pointer,
        "PKCS#11: C_100%Sure() [inside]   <CKR_OK> n=5",
        "PKCS#11: C_Finalize() [complete] <CKR_OK>",
        "PKCS#11: C_Plain() [warning]  <CKR_OK> 50% done",
        "PKCS#11: C_Text() [info]     <CKR_ARGUMENTS_BAD> no expansion",
        "PKCS#11: C_Sign() [error]    <CKR_VENDOR_DEFINED>",
        "PKCS#11: C_Debug() [debug]    <CKR_OK> kept",
    };
    EXPECT_EQ(lines(), expected);
}

TEST_F(CallLog, LongLinesAreWrittenWholeIntoAPrivateFile)
{
    const std::string big(5000, 'x');
    m_log.Call("C_Long", Pkcs11Log::Complete, CKR_OK, "%s", big.c_str());
    // Here the format itself is long, 603 characters, whereas the call above has a short format
    // and a long argument.
    const std::string longFormat = std::string(600, 'y') + " %d";
    m_log.Call("C_Format", Pkcs11Log::Complete, CKR_OK, longFormat.c_str(), 7);
    const auto all = lines();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], "PKCS#11: C_Long() [complete] <CKR_OK> " + big);
    EXPECT_EQ(all[1], "PKCS#11: C_Format() [complete] <CKR_OK> " + std::string(600, 'y') + " 7");
    struct stat st {};
    ASSERT_EQ(stat(m_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(CallLogPrefix, CopiedReplacedAndCleared)
{
    char prefix[] = "SCard Manager: ";
    Pkcs11Log log(prefix);
    // Changing the caller's array shows that the log holds its own copy of the prefix.
    prefix[0] = 'X';
    EXPECT_STREQ(log.GetPrefix(), "SCard Manager: ");
    log.SetPrefix(nullptr);
    EXPECT_STREQ(log.GetPrefix(), "");
    EXPECT_FALSE(log.IsEnabled());
}

std::string take(char *text)
{
    if (text == nullptr)
        return "<none>";
    std::string out = text;
    Pkcs11Log::FreeText(text);
    return out;
}

TEST(CallLogText, Builders)
{
    const CK_ULONG values[] = {1, 2};
    const CK_ULONG two = 2;
    const struct {
        const CK_ULONG *values;
        const CK_ULONG *count;
        bool hex, withValues, withLength;
        std::string expected;
    } arrays[] = {
        {values, &two, true, true, true, "<len: 2>: 00000001, 00000002"},
        {values, &two, false, true, false, "1, 2"},
        {values, &two, false, false, true, "<max: 2>"},
        {nullptr, &two, false, true, true, "<len: 2>: <null>"},
        {nullptr, nullptr, false, false, true, "<len: null>"},
        {nullptr, nullptr, false, true, false, "<null>"},
        {nullptr, nullptr, false, false, false, ""},
    };
    for (const auto &a : arrays)
        EXPECT_EQ(take(Pkcs11Log::FormatUlongArray(a.values, a.count, a.hex, a.withValues, a.withLength)),
                  a.expected);
    // Without a count the values can't be listed, so the buffer address is printed. It varies
    // between runs, hence the comparison of the start only.
    EXPECT_EQ(take(Pkcs11Log::FormatUlongArray(values, nullptr, true, true, true)).rfind("<len: null>!!!: buffer: 0x", 0),
              0u);

    const unsigned char bytes[] = {0x01, 0xAB, 0xFF};
    EXPECT_EQ(take(Pkcs11Log::FormatBytes(bytes, 3)), "01 AB FF");
    EXPECT_EQ(take(Pkcs11Log::FormatBytes(bytes, 0)), "");
    EXPECT_EQ(take(Pkcs11Log::FormatBytes(bytes, CK_UNAVAILABLE_INFORMATION)), "");
    EXPECT_EQ(take(Pkcs11Log::FormatBytes(nullptr, 3)), "<null>");

    const CK_MECHANISM_TYPE mechanisms[] = {CKM_RSA_PKCS, 0x80000099UL};
    EXPECT_EQ(take(Pkcs11Log::FormatMechanismNames(mechanisms, 2)), "CKM_RSA_PKCS, CKM_VENDOR_80000099");
    EXPECT_EQ(take(Pkcs11Log::FormatMechanismNames(nullptr, 2)), "<null>");
    EXPECT_EQ(take(Pkcs11Log::FormatMechanismNames(mechanisms, 0)), "<none>");

    const CK_MECHANISM mechanism{CKM_SHA256, nullptr, 0};
    EXPECT_EQ(take(Pkcs11Log::FormatMechanism(&mechanism, nullptr)), "mechanism type: CKM_SHA256\nparams[len=0]: <null>");
    EXPECT_EQ(take(Pkcs11Log::FormatMechanism(nullptr, ", ")), "<null>");

    CK_ATTRIBUTE label{CKA_LABEL, const_cast<char *>("pin"), 3};
    EXPECT_EQ(take(Pkcs11Log::FormatTemplate(&label, 1, true, ", ")), "CKA_LABEL[len=3]: pin");

    char *a = Pkcs11Log::FormatBytes(bytes, 1);
    char *b = nullptr;
    // Takes the addresses of the pointers so that it can reset them; an entry that is already null
    // is accepted.
    Pkcs11Log::ClearTexts({&a, &b});
    EXPECT_EQ(a, nullptr);
    Pkcs11Log::FreeText(nullptr);
}

}  // namespace
