// The vendor exports as a client binds them by name from the loaded module
// (the test build over a software token).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using orvalis::test::CommandResult;
using orvalis::test::runCommand;
using orvalis::test::TempDir;

TEST(VendorExports, PinsTokenDataAndLastErrorThroughTheModule) {
    TempDir dir;
    // The module in its own folder with its options file beside it.
    const std::filesystem::path module = dir.path() / "quenzelp11-softtest.so";
    std::filesystem::copy_file(SOFT_MODULE, module);
    const std::filesystem::path trace = dir.path() / "trace.log";
    // The value is written in decimal here and appears in hex in the trace, where 49 reads as 31.
    std::ofstream(dir.path() / "quenzelp11-softtest.ini") << "EnableLogging = 1\nSigGFlags = 49\nLogFileName = " << trace.string()
                                                          << "\n";
    const CommandResult r = runCommand({"env", "HOME=" + dir.path().string(),
                                        "ORVALIS_REGISTRY_ROOT=" + (dir.path() / "registry").string(), VENDOR_CLIENT,
                                        module.string()});
    ASSERT_TRUE(r.ok()) << r.out << r.err;
    // These 33 characters give the lengths below: each size the module reports adds one for the
    // terminator, 34 in all.
    const std::string notFound = "Reader named 'Reader B' not found";
    // The user PIN's record: size 86, type CKU_USER, "User PIN" blank-padded,
    // lengths 4 and 8, protected by PIN 2, user / unblockable / login flags.
    std::string blanks;
    // "User PIN" takes 8 bytes and the blanks 56, filling a 64-byte label. With five four-byte
    // numbers and two single length bytes, the record comes to 86.
    for (int i = 0; i < 56; ++i) blanks += "20";
    // Numbers are little-endian, so the size 86 (0x56) is dumped as 56000000. The pieces follow
    // the record's field order.
    const std::string userInfo = "56000000" "01000000" "01000000" "557365722050494e" + blanks +
                                 "0408" "02000000" "91000000";
    // Each line is searched for on its own, so the order of the output isn't checked. The short
    // calls must fail and still report the full size: two PINs, nine label bytes, 34 characters of
    // error text.
    for (const std::string &line : std::vector<std::string>{
             "initializeCard=0\n",
             "errorLength=1," + std::to_string(notFound.size() + 1) + "\n",
             "error=1," + std::to_string(notFound.size() + 1) + "," + notFound + "\n",
             "errorShort=0," + std::to_string(notFound.size() + 1) + ",Read\n",
             "errorEmpty=0," + std::to_string(notFound.size() + 1) + ",Z\n",
             std::string("slotListBefore=0x190\n"),
             std::string("initialize=0x0\n"),
             std::string("open=0x0\n"),
             std::string("pinCount=0x0,2\n"),
             std::string("pinListShort=0x150,2\n"),
             std::string("pinList=0x0,2\n"),
             "pinInfo0=0x0," + userInfo + "\n",
             std::string("pinInfoTail0=eeeeeeee\n"),
             std::string("pinStatus0=0x0,3\n"),
             std::string("pinStatus1=0x0,3\n"),
             std::string("changePin=0x0\n"),
             std::string("activate=0x54\n"),
             std::string("tokenDataNoLength=0x7\n"),
             std::string("tokenDataLength=0x0,9\n"),
             std::string("tokenDataShort=0x150,9\n"),
             std::string("setTokenData=0x0\n"),
             std::string("tokenData=0x0,renamed\n"),
             std::string("initializeCardA=0\n"),
             std::string("finalize=0x0\n"),
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    // The SO PIN follows the user PIN.
    EXPECT_NE(r.out.find("pinInfo1=0x0,5600000002000000" "00000000" "534f"), std::string::npos) << r.out;

    // Read after the client has exited, when it can add nothing more to the trace.
    std::ifstream in(trace);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The PIN change may leave only the lengths of both PINs in the trace, 4 and 4. The 31 is the
    // SigGFlags option from the file above, which shows that the module read it.
    for (const char *line : {"KALVEX_PKCS11_GetPinList() [complete] <CKR_OK> Pin count: 2, pins: <null>",
                             "<CKR_BUFFER_TOO_SMALL> Pin count: 2\n",
                             ", old: len=4, new: len=4",
                             "hSession: 00000001, Config[SigGFlags]: 31\n",
                             "KALVEX_PKCS11_GetPinStatus() [complete] <CKR_OK> Pin status: ",
                             "<CKR_BUFFER_TOO_SMALL> Required length: 9\n",
                             "Reader named 'Reader B' not found"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // The new PIN shows neither as text nor in hex.
    EXPECT_EQ(text.find("9Q8W"), std::string::npos);
    // The ASCII codes of 9, Q, 8 and W. They hold no hex letters, so one search covers dumps in
    // either case.
    EXPECT_EQ(text.find("39513857"), std::string::npos);
}
