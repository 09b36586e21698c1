// The remote-token manager over real remote-token files: slot numbering and
// texts, token information, the session table, the rebuild of the slots at
// each slot list, and the trust contexts of the two services.

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cloud/cloud_manager.h"
#include "cloud/jpelt_service_manager.h"
#include "cloud/zvera_service_manager.h"
#include "libsmartcard/sc_trace.h"
#include "src/engine/orvapi_engine.h"
#include "src/base/api/orvapi.h"
#include "src/engine/apitext.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/cloudconfig/tests/cloudfile_fixture.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::TempDir;
using quenzelcloud::CloudSlot;
using quenzelcloud::CPkcs11ColudManager;

std::string base64(const Bytes &der)
{
    // Base64 gives four characters for each started group of three bytes, and EVP_EncodeBlock adds
    // a terminating NUL, hence the extra one. For 4 bytes the buffer is 4 * 2 + 1 = 9, the call
    // returns 8, and the resize below drops the NUL so that it cannot get into the CRT text.
    std::string out(4 * ((der.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), der.data(), static_cast<int>(der.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string field(const CK_UTF8CHAR *bytes, std::size_t size)
{
    // PKCS#11 text fields are blank-padded and have no terminating NUL, so the length must come
    // from the caller. The blanks stay in the result and are compared too.
    return std::string(reinterpret_cast<const char *>(bytes), size);
}

// Sizes are bytes, not characters, and text must not be longer than size: the subtraction is
// unsigned and would wrap to a huge count. "KALVEX" padded to 32 gets 26 blanks.
std::string padded(const std::string &text, std::size_t size) { return text + std::string(size - text.size(), ' '); }

// Account certificates and a TLS root made by openssl once per program.
struct Pki {
    // tlsRoot has to be made before tlsSub, which takes its address as an argument.
    Pki()
    {
        const auto rsaKey = orvalis::test::opensslGenKey(dir.path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        rsa = base64(orvalis::test::opensslSelfSigned(dir.path(), "rsa", rsaKey, {}).der);
        ec = base64(orvalis::test::opensslIssueEc(dir.path(), "ec", "", 7, nullptr).der);
        tlsRoot = orvalis::test::opensslIssueEc(dir.path(), "tlsroot", "basicConstraints=critical,CA:TRUE", 1, nullptr);
        tlsSub = orvalis::test::opensslIssueEc(dir.path(), "tlssub", "basicConstraints=critical,CA:TRUE", 2, &tlsRoot);
        tlsSubDer = dir.file("tlssub.der");
        // Tests name this file as TLS_SUB, so the DER bytes must be on disk and not just in
        // memory.
        orvalis::test::writeFile(tlsSubDer, tlsSub.der);
    }
    TempDir dir;
    // Base64 of the DER form, ready to be put into a CRT value.
    std::string rsa, ec;
    orvalis::test::OpensslCert tlsRoot, tlsSub;
    std::filesystem::path tlsSubDer;
};

const Pki &pki()
{
    // Built at the first call and then shared, so a run of tests that never ask for a certificate
    // starts no openssl command. Being const, it cannot be changed by one test under another.
    static const Pki made;
    return made;
}

// One account entry of the remote-token file.
std::string account(const char *kind, const std::string &devId, const std::string &crt, const std::string &extra = "")
{
    std::string text = std::string("[[") + kind + "Token]]\nDEV_ID = \"" + devId + "\"\nCRT = \"" + crt + "\"\n";
    // Only a jPelt entry carries a stored password; here it is 32 hexadecimal digits, that is 16
    // bytes. The extra text comes last and still belongs to this entry unless it opens a section
    // of its own, so it can be a further key such as TOKEN_NAME.
    if (std::string(kind) == "jPelt") text += "PWD = \"00112233445566778899AABBCCDDEEFF\"\n";
    return text + extra;
}

// One URL in this shared section is enough for zVera, kLoma and jPelt accounts alike. The text
// ends inside the section, so a key appended directly after it, before the first account, becomes
// a key of KalvexCloud.
constexpr const char *kUrls = "[KalvexCloud]\nURL = \"http://127.0.0.1:9/services\"\n";

class CloudManagerTest : public testing::Test {
protected:
    // googletest makes a new fixture for each test and runs this before the test body. The
    // managers are built in the bodies, so they start with both variables already pointing into
    // this test's own directory.
    void SetUp() override
    {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
    }
    std::string write(const std::string &text, const char *name = "quenzelCloud.ini")
    {
        const std::filesystem::path path = root.file(name);
        // The stream is a temporary that closes at the end of this statement, so the whole text is
        // in the file before the path is returned. Truncating lets a test write the same name
        // again to play a changed file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path.string();
    }
    // What C_GetSlotList does: reload, then the slot list after `cards` card slots.
    bool list(CPkcs11ColudManager &m, const std::string &text, CK_ULONG cards = 0)
    {
        // After a refused reload the slot list is not rebuilt, so the manager keeps the slots it
        // had.
        if (!m.reload(write(text))) return false;
        m.getSlotList(cards);
        return true;
    }
    static CK_SLOT_INFO slotInfo(CPkcs11ColudManager &m, CK_SLOT_ID id, CK_RV expected = CKR_OK)
    {
        CK_SLOT_INFO info;
        // The filler makes a field that the manager leaves unwritten show up as 0x5A instead of
        // passing by chance as zero or blank. This matters most for refused ids, whose structures
        // are checked as well.
        std::memset(&info, 0x5A, sizeof info);
        EXPECT_EQ(m.getSlotInfo(id, &info), expected) << id;
        return info;
    }
    static CK_TOKEN_INFO tokenInfo(CPkcs11ColudManager &m, CK_SLOT_ID id, CK_RV expected = CKR_OK)
    {
        CK_TOKEN_INFO info;
        std::memset(&info, 0x5A, sizeof info);
        EXPECT_EQ(m.getTokenInfo(id, &info), expected) << id;
        return info;
    }
    static CK_STATE open(CPkcs11ColudManager &m, CK_SESSION_HANDLE h, CK_SLOT_ID slot, bool rw)
    {
        // The state goes in as the public one and addSession may change it in place. On a slot
        // with a user login, a read-only session goes in as CKS_RO_PUBLIC_SESSION and this returns
        // CKS_RO_USER_FUNCTIONS.
        CK_STATE state = rw ? CKS_RW_PUBLIC_SESSION : CKS_RO_PUBLIC_SESSION;
        m.addSession(h, slot, state, CKF_SERIAL_SESSION | (rw ? CKF_RW_SESSION : 0), 0);
        return state;
    }

    TempDir root;
};

TEST_F(CloudManagerTest, SlotsFollowTheCardSlotsWithTheirKindsAndLabels)
{
    CPkcs11ColudManager m;
    const std::string text = std::string(kUrls) + account("zVera", "z0", pki().rsa) + account("zVera", "z1", pki().ec) +
                             account("kLoma", "k0", pki().rsa, "TOKEN_NAME = \"Pieczęć firmowa z długą nazą\"\n") +
                             account("jPelt", "j0", pki().rsa);
    // Two card slots take ids 0 and 1, so the four accounts get 2 to 5 in the order of the file.
    ASSERT_TRUE(list(m, text, 2));
    EXPECT_TRUE(m.isConfigured());
    EXPECT_EQ(m.firstSlotId, 2u);
    ASSERT_EQ(m.getSlotCount(), 4u);

    // Default labels are numbered within a kind: the second zVera is KALVEX1, while the jPelt
    // account, fourth in the file, is plain KALVEX again. The kLoma name is 33 bytes in UTF-8 and
    // its last letter takes bytes 32 and 33, so the cut falls before it: 31 bytes remain and one
    // blank fills the field.
    const struct {
        CK_SLOT_ID id;
        const char *kind;
        std::string label;
    } kRows[] = {
        {2, "zVera", "KALVEX"},
        {3, "zVera", "KALVEX1"},
        // Cut at 32 bytes before a split character.
        {4, "kLoma", "Pieczęć firmowa z długą naz"},
        {5, "jPelt", "KALVEX"},
    };
    for (const auto &row : kRows) {
        const CK_SLOT_INFO slot = slotInfo(m, row.id);
        EXPECT_EQ(field(slot.slotDescription, 64), padded(row.kind, 64)) << row.id;
        EXPECT_EQ(field(slot.manufacturerID, 32), padded("QUENZEL", 32));
        EXPECT_EQ(slot.flags, CKF_TOKEN_PRESENT | CKF_REMOVABLE_DEVICE | CKF_HW_SLOT);
        EXPECT_EQ(slot.hardwareVersion.major, 1);
        EXPECT_EQ(slot.hardwareVersion.minor, 1);
        EXPECT_EQ(slot.firmwareVersion.major, 1);
        EXPECT_EQ(slot.firmwareVersion.minor, 0);

        const CK_TOKEN_INFO token = tokenInfo(m, row.id);
        EXPECT_EQ(field(token.label, 32), padded(row.label, 32)) << row.id;
        EXPECT_EQ(field(token.model, 16), padded(row.kind, 16));
        // The accounts have no serial number to show, so the field is all blanks rather than
        // zeros.
        EXPECT_EQ(field(token.serialNumber, 16), std::string(16, ' '));
        EXPECT_EQ(token.flags, 0x40Du);
        EXPECT_EQ(token.ulMaxPinLen, 40u);
        EXPECT_EQ(token.ulMinPinLen, 0u);
        EXPECT_EQ(token.ulTotalPublicMemory, 0u);
        EXPECT_EQ(token.hardwareVersion.minor, 0);
    }
    // With ids 2 to 5 in use, 6 is one past the end and 1 belongs to a card slot. Both are
    // refused, yet the structures come back with blank text and zero flags, so the 0x5A filler
    // must be gone.
    for (CK_SLOT_ID beyond : {CK_SLOT_ID(6), CK_SLOT_ID(1)}) {
        const CK_SLOT_INFO none = slotInfo(m, beyond, CKR_SLOT_ID_INVALID);
        EXPECT_EQ(field(none.slotDescription, 64), std::string(64, ' '));
        EXPECT_EQ(none.flags, 0u);
        const CK_TOKEN_INFO noToken = tokenInfo(m, beyond, CKR_SLOT_ID_INVALID);
        EXPECT_EQ(field(noToken.label, 32), std::string(32, ' '));
        EXPECT_EQ(noToken.flags, 0u);
    }

    // Fewer card slots later: the same accounts move down.
    m.getSlotList(0);
    // No reload took place: getSlotList alone renumbers the accounts already read. The jPelt
    // account moves from id 5 to 3 and keeps its label.
    EXPECT_EQ(m.firstSlotId, 0u);
    EXPECT_EQ(field(tokenInfo(m, 3).label, 32), padded("KALVEX", 32));
}

TEST_F(CloudManagerTest, NothingIsRemoteBeforeTheFirstSlotListOrWithoutAConfiguration)
{
    CPkcs11ColudManager m;
    EXPECT_FALSE(m.isConfigured());
    // Zero would be a valid first id, so "no slot list yet" needs a value that cannot be taken for
    // one.
    EXPECT_EQ(m.firstSlotId, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(m.getLastError(), 0u);
    slotInfo(m, 0, CKR_SLOT_ID_INVALID);

    // A file counts as a configuration when it parses, holds an account and gives a URL for that
    // account's service. Each row lacks one of these.
    const struct {
        const char *name;
        std::string text;
    } kRows[] = {
        {"no account", kUrls},
        {"no URL for the account's service", account("zVera", "z0", pki().rsa)},
        {"not TOML", "[[zVeraToken\n"},
    };
    for (const auto &row : kRows) {
        EXPECT_FALSE(m.reload(write(row.text))) << row.name;
        EXPECT_FALSE(m.isConfigured()) << row.name;
    }
    // A file that does not exist is reported by the return value in the same way as an unusable
    // one.
    EXPECT_FALSE(m.reload(root.file("missing.ini").string()));
}

// An account whose certificate does not decode makes no slot and is not
// counted, so every slot the module lists answers; its id is not reused.
TEST_F(CloudManagerTest, AccountWhoseCertificateFailsKeepsItsIdButHasNoSlot)
{
    CPkcs11ColudManager m;
    const std::string text = std::string(kUrls) + account("zVera", "z0", pki().rsa) +
                             account("zVera", "bad", "bm90IGEgY2VydGlmaWNhdGU=") + account("zVera", "z2", pki().ec);
    ASSERT_TRUE(list(m, text, 1));
    // The count is 2 although the ids reach 3. Ids can have gaps, so adding the count to
    // firstSlotId does not give the end of the range.
    EXPECT_EQ(m.getSlotCount(), 2u);
    ASSERT_EQ(m.slots.size(), 2u);
    // The ids are taken from the slots themselves because of that gap: with one card slot they are
    // 1 and 3.
    for (const CloudSlot &slot : m.slots) {
        slotInfo(m, slot.slotId);
        tokenInfo(m, slot.slotId);
    }
    slotInfo(m, 1);
    const CK_SLOT_INFO gone = slotInfo(m, 2, CKR_SLOT_ID_INVALID);
    EXPECT_EQ(field(gone.slotDescription, 64), std::string(64, ' '));
    tokenInfo(m, 2, CKR_SLOT_ID_INVALID);
    // The id of the failed account is not given to the next one.
    EXPECT_EQ(field(tokenInfo(m, 3).label, 32), padded("KALVEX2", 32));
}

// Counts the opens of one file through inotify (an open and its close
// alternate, so no two events in a row are alike and none is merged).
class OpenCounter {
public:
    // IN_NONBLOCK is what lets opens() finish: once the queue is empty, read returns -1 instead of
    // waiting for the next event.
    explicit OpenCounter(const std::string &path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The file must exist when the watch is added, otherwise watch_ is negative and ok()
        // reports it.
        if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~OpenCounter()
    {
        // Closing the inotify descriptor also drops its watch, so there is no separate removal.
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0 && watch_ >= 0; }
    // The opens since the last call.
    int opens()
    {
        int n = 0;
        // The records are read in place through a cast pointer, so the buffer needs the alignment
        // of inotify_event.
        alignas(inotify_event) char buffer[8192];
        // Reads until the queue is drained, which makes the next call count from zero.
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // Close events are in the mask just to separate two opens, so they are skipped
                // here. One open and its close add 1, not 2.
                if (event->mask & IN_OPEN) ++n;
                // Records vary in length: a name of len bytes may follow the fixed part. The step
                // must include it or the next record would be read from the wrong offset.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return n;
    }

private:
    int fd_;
    // Stays -1 when inotify_init1 failed, so ok() is false in that case as well.
    int watch_ = -1;
};

// One slot list reads the file once, however many accounts (each with its
// stored object) it holds.
TEST_F(CloudManagerTest, OneSlotListReadsTheFileOnce)
{
    // Two sizes show that the number of reads does not grow with the number of accounts.
    for (const int accounts : {2, 24}) {
        SCOPED_TRACE(accounts);
        std::string text = kUrls;
        for (int i = 0; i < accounts; ++i)
            text += account("zVera", "z" + std::to_string(i), pki().rsa) + "[z" + std::to_string(i) + "]\n11 = \"0102\"\n";
        // Written before the counter exists, so the writer's own open is not counted.
        const std::string path = write(text);
        OpenCounter counter(path);
        ASSERT_TRUE(counter.ok());
        CPkcs11ColudManager m;
        ASSERT_TRUE(m.reload(path));
        m.getSlotList(0);
        ASSERT_EQ(m.slots.size(), static_cast<std::size_t>(accounts));
        // Covers reload and getSlotList together: the slots and their stored objects come from the
        // text that reload has already read.
        EXPECT_EQ(counter.opens(), 1);
        // The section named after the device id holds the objects. Its key 11 is read as
        // hexadecimal 0x11 and the text "0102" becomes the bytes 1 and 2.
        for (const CloudSlot &slot : m.slots) EXPECT_EQ(slot.objects.dataObject.at(0x11), Bytes({1, 2}));

        // A stored object written since is read from the file again.
        CK_BYTE value[] = {9};
        CK_ATTRIBUTE attribute{0x11, value, 1};
        std::string error;
        // Saves through the manager's own configuration object, not by writing the file from the
        // test, so the manager can know that its text is out of date.
        ASSERT_TRUE(m.config.saveObject("z0", &attribute, 1, error)) << error;
        counter.opens();
        // No reload is needed for the new value to appear. The front slot, z0, now gives 9, and
        // the back one shows that the other accounts' objects survive the save.
        m.getSlotList(0);
        EXPECT_EQ(m.slots.front().objects.dataObject.at(0x11), Bytes({9}));
        EXPECT_EQ(m.slots.back().objects.dataObject.at(0x11), Bytes({1, 2}));
    }
}

// A file saved with a UTF-8 byte-order mark is read as without it.
TEST_F(CloudManagerTest, FileWithAByteOrderMark)
{
    CPkcs11ColudManager m;
    // The three mark bytes stand directly before the first section header, so finding the URL
    // depends on their being dropped.
    ASSERT_TRUE(list(m, "\xEF\xBB\xBF" + std::string(kUrls) + account("zVera", "z0", pki().rsa)));
    EXPECT_EQ(m.getSlotCount(), 1u);
    EXPECT_EQ(field(tokenInfo(m, 0).label, 32), padded("KALVEX", 32));
}

// A FIFO, a device or an oversized file named as the remote-token file or as
// a trust file is refused at once: each case runs in a child process that a
// wait would not let end.
TEST_F(CloudManagerTest, FilesThatAreNoRegularFilesAreRefusedWithoutWaiting)
{
    const std::string fifo = root.file("fifo").string();
    // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would never
    // return.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The verdict travels as the exit code because a failed expectation inside a child process
    // would not reach this one. 0 means refused with no slots.
    EXPECT_EQ(cloudfiletest::exitCodeWithin([&] {
                  CPkcs11ColudManager m;
                  return !m.reload(fifo) && m.slots.empty() ? 0 : 1;
              }),
              0);

    // A root certificate followed by enough text to pass the bound.
    const std::string large = write(pki().tlsRoot.pem, "large.pem");
    // The file starts with a good certificate and is stretched to 5 MiB, so its size is the reason
    // left for refusing it.
    std::filesystem::resize_file(large, 5u << 20);
    const std::string rootPem = pki().tlsRoot.certPem.string();
    // The root is required and the further certificates are not: a bad root leaves no context,
    // while a bad TLS_SUB still gives one holding the root.
    const struct {
        const char *name;
        std::string rootPath, subPath;
        bool trusted;
    } rows[] = {
        {"root a FIFO", fifo, "", false},
        {"root a device", "/dev/zero", "", false},
        {"root over the bound", large, "", false},
        {"further certificates a FIFO", rootPem, fifo, true},
        {"further certificates a device", rootPem, "/dev/zero", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = write(std::string("[KalvexCloud]\nURL = \"http://127.0.0.1:9/s\"\nTLS_CERT = \"") +
                                       row.rootPath + "\"\nTLS_SUB = \"" + row.subPath + "\"\n" +
                                       account("zVera", "z0", pki().rsa));
        EXPECT_EQ(cloudfiletest::exitCodeWithin([&] {
                      CPkcs11ColudManager m;
                      // Trust files that cannot be used do not make the reload fail, so 2 marks an
                      // unexpected reload failure and 1 a wrong trust result.
                      if (!m.reload(path)) return 2;
                      return (m.signTlsCtx != nullptr) == row.trusted ? 0 : 1;
                  }),
                  0);
    }
}

TEST_F(CloudManagerTest, DynamicOnlyModeListsTheDynamicAccountAlone)
{
    CPkcs11ColudManager m;
    // The key directly follows kUrls, so it lands in the KalvexCloud section. After an account it
    // would be a key of that account.
    const std::string text = std::string(kUrls) + "ONLY_DYNAMIC_DEV_ID = 1\n" + account("zVera", "z0", pki().rsa) +
                             account("jPelt", "j0", pki().rsa);
    ASSERT_TRUE(list(m, text, 1));
    // The reload succeeds and the manager counts as configured even though neither account of the
    // file gets a slot and there is no dynamic one yet.
    EXPECT_EQ(m.getSlotCount(), 0u);
    EXPECT_TRUE(m.slots.empty());

    m.dynamicToken = std::make_unique<quenzelcloud::zVeraToken>("dyn", pki().ec, "ignored");
    ASSERT_TRUE(list(m, text, 1));
    ASSERT_EQ(m.getSlotCount(), 1u);
    EXPECT_EQ(field(slotInfo(m, 1).slotDescription, 64), padded("zVera", 64));
    EXPECT_EQ(field(tokenInfo(m, 1).label, 32), padded("KALVEX", 32));

    // The slot holds its own copy: dropping the dynamic account leaves no
    // dangling slot, it only goes missing.
    m.dynamicToken.reset();
    slotInfo(m, 1, CKR_SLOT_ID_INVALID);
}

TEST_F(CloudManagerTest, TokenInfoTimeAndSessionCounts)
{
    CPkcs11ColudManager m;
    ASSERT_TRUE(list(m, std::string(kUrls) + account("zVera", "z0", pki().rsa) + account("zVera", "z1", pki().rsa)));
    open(m, 1, 0, true);
    open(m, 2, 1, true);
    open(m, 3, 1, false);

    // The token time has a resolution of one second, so it is bracketed by two clock readings and
    // both bounds are inclusive.
    const std::time_t before = std::time(nullptr);
    CK_TOKEN_INFO now = tokenInfo(m, 0);
    const std::time_t after = std::time(nullptr);
    const std::string utc = field(now.utcTime, 16);
    EXPECT_EQ(utc.substr(14), "00");
    // Zeroed first because strptime sets just the fields named in its format.
    std::tm parts{};
    ASSERT_NE(strptime(utc.substr(0, 14).c_str(), "%Y%m%d%H%M%S", &parts), nullptr) << utc;
    // timegm reads the parts as UTC. mktime would apply the local time zone and fail outside UTC.
    const std::time_t shown = timegm(&parts);
    EXPECT_GE(shown, before);
    EXPECT_LE(shown, after);
    EXPECT_EQ(now.ulMaxSessionCount, 4u);
    EXPECT_EQ(now.ulMaxRwSessionCount, 4u);
    // A session record is open on this slot, yet the count is 0: this field tells of the server
    // session, not of PKCS#11 sessions.
    EXPECT_EQ(now.ulSessionCount, 0u);
    // The module-wide count of read-write remote sessions, on every token.
    EXPECT_EQ(now.ulRwSessionCount, 2u);

    // Points into the manager's slot list, so it is good only until the next rebuild. No
    // getSlotList follows in this test.
    CloudSlot *slot = m.findSlot(0);
    ASSERT_NE(slot, nullptr);
    slot->sessionId = "srv-session";
    slot->maxInactivity = 300;
    EXPECT_EQ(tokenInfo(m, 0).ulMaxSessionCount, 0u) << "inactivity known, no deadline yet";
    EXPECT_EQ(tokenInfo(m, 0).ulSessionCount, 0u);

    slot->inactivityDeadline = 1767225600;  // 2026-01-01 00:00:00 UTC
    const CK_TOKEN_INFO later = tokenInfo(m, 0);
    // With a deadline set, the time field shows that deadline instead of the present: fourteen
    // digits of date and time and then "00". The session count turns to 1 at the same moment.
    EXPECT_EQ(field(later.utcTime, 16), "2026010100000000");
    EXPECT_EQ(later.ulMaxSessionCount, 0u);
    EXPECT_EQ(later.ulMaxRwSessionCount, 0u);
    EXPECT_EQ(later.ulSessionCount, 1u);
    EXPECT_EQ(later.ulRwSessionCount, 2u);
    // Slot 1 has two open session records but no server session, so it still shows 0.
    EXPECT_EQ(tokenInfo(m, 1).ulSessionCount, 0u);
}

// The server-session state belongs to the account (by its device id) and
// survives the rebuild at each slot list, also when a failed reload came
// between; an account that is gone takes its slot with it.
TEST_F(CloudManagerTest, ServerSessionStateFollowsTheAccountAcrossRebuilds)
{
    CPkcs11ColudManager m;
    const std::string both = std::string(kUrls) + account("zVera", "z0", pki().rsa) + account("zVera", "z1", pki().rsa);
    ASSERT_TRUE(list(m, both));
    CloudSlot *z1 = m.findSlot(1);
    ASSERT_NE(z1, nullptr);
    z1->sessionId = "AB-session-CD";
    z1->sessionPassword = "1234";
    z1->maxInactivity = 600;
    z1->inactivityDeadline = 1767225600;
    z1->validTo = 1767229200;

    // A reload that fails leaves the old slots, but their accounts are gone.
    EXPECT_FALSE(m.reload(write("[[zVeraToken]]\n")));
    EXPECT_FALSE(m.isConfigured());
    // A failed reload drops the accounts but does not rebuild the slots, so the list still has two
    // entries while findSlot, which needs the account, gives none. The state kept in those entries
    // is what the next rebuild takes over.
    EXPECT_EQ(m.slots.size(), 2u);
    EXPECT_EQ(m.findSlot(1), nullptr);
    slotInfo(m, 1, CKR_SLOT_ID_INVALID);
    tokenInfo(m, 1, CKR_SLOT_ID_INVALID);

    // z0 is gone, z1 comes first now and keeps its server session.
    ASSERT_TRUE(list(m, std::string(kUrls) + account("zVera", "z1", pki().rsa) + account("kLoma", "k0", pki().rsa), 3));
    ASSERT_EQ(m.slots.size(), 2u);
    // Three card slots now come first, so z1 has moved from id 1 to 3. Its state is matched by
    // device id; matching by slot id or position would lose it or hand it to another account.
    const CloudSlot *moved = m.findSlot(3);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->token->devId, "z1");
    EXPECT_EQ(moved->sessionId, "AB-session-CD");
    EXPECT_EQ(moved->sessionPassword, "1234");
    EXPECT_EQ(moved->maxInactivity, 600);
    EXPECT_EQ(moved->inactivityDeadline, 1767225600);
    EXPECT_EQ(moved->validTo, 1767229200);
    EXPECT_EQ(tokenInfo(m, 3).ulSessionCount, 1u);
    // k0 was not in the earlier list, so it must start empty and not inherit what a removed
    // account left.
    const CloudSlot *fresh = m.findSlot(4);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->sessionId.empty());
    EXPECT_EQ(fresh->validTo, 0);
}

TEST_F(CloudManagerTest, SessionsStartInTheStateOfTheSlotsLogin)
{
    CPkcs11ColudManager m;
    ASSERT_TRUE(list(m, std::string(kUrls) + account("zVera", "z0", pki().rsa) + account("zVera", "z1", pki().rsa) +
                            account("jPelt", "j0", pki().rsa)));
    // Slot 0: a session logged in as the user; slot 1: a server session.
    open(m, 10, 0, false);
    // The login is written straight into the record, so no service has to answer for this test.
    m.sessions.at(10).userType = 1;
    m.sessions.at(10).loginPassword = "pin-0";
    ASSERT_NE(m.findSlot(1), nullptr);
    m.findSlot(1)->sessionId = "srv";

    // -2 means "no other session" because -1 already stands for nobody logged in and 0 is the
    // security officer. A read-only session beside an SO stays public, as PKCS#11 has no read-only
    // SO state. Beside the vendor user, the state is that user type's own number.
    const struct {
        const char *name;
        CK_SLOT_ID slot;
        bool rw;
        std::int32_t otherUserType;  // set on a first session of slot 2 when not -2
        CK_STATE state;
        const char *password;
    } kRows[] = {
        {"read-only beside a user login", 0, false, -2, CKS_RO_USER_FUNCTIONS, "pin-0"},
        {"read-write beside a user login", 0, true, -2, CKS_RW_USER_FUNCTIONS, "pin-0"},
        {"read-only on a server session", 1, false, -2, CKS_RO_USER_FUNCTIONS, ""},
        {"read-write on a server session", 1, true, -2, CKS_RW_USER_FUNCTIONS, ""},
        {"read-only, nobody logged in", 2, false, -2, CKS_RO_PUBLIC_SESSION, ""},
        {"read-write, nobody logged in", 2, true, -2, CKS_RW_PUBLIC_SESSION, ""},
        {"read-write beside an SO", 2, true, 0, CKS_RW_SO_FUNCTIONS, ""},
        {"read-write beside the vendor user", 2, true, static_cast<std::int32_t>(0xABEC1001), 0xABEC1001, ""},
        {"read-only beside an SO", 2, false, 0, CKS_RO_PUBLIC_SESSION, ""},
    };
    // Starts well above handle 10, which must keep its login for the first two rows.
    CK_SESSION_HANDLE h = 100;
    for (const auto &row : kRows) {
        if (row.otherUserType != -2) {
            open(m, ++h, row.slot, false);
            // Marked before the session under test is opened, since addSession looks at the slot's
            // other sessions at that moment.
            m.sessions.at(h).userType = row.otherUserType;
        }
        // The two counters are disjoint: a new session adds one to either of them, so the sum must
        // grow by exactly 1.
        const int before = m.sessionCount + m.rwSessionCount;
        EXPECT_EQ(open(m, ++h, row.slot, row.rw), row.state) << row.name;
        EXPECT_EQ(m.sessionCount + m.rwSessionCount, before + 1) << row.name;
        CK_SESSION_INFO info{};
        ASSERT_EQ(m.getSession(h, &info), CKR_OK) << row.name;
        EXPECT_EQ(info.slotID, row.slot);
        EXPECT_EQ(info.state, row.state) << row.name;
        EXPECT_EQ(info.flags & CKF_RW_SESSION, row.rw ? CKF_RW_SESSION : 0u);
        EXPECT_EQ(m.sessions.at(h).loginPassword, row.password) << row.name;
        // Taking over the state of an existing login is no PIN check of its own, so the PIN state
        // starts at 0 even in a logged-in session.
        EXPECT_EQ(m.sessions.at(h).pinState, 0);
        // Without this, the user type marked in one row would decide the state in the next row on
        // the same slot.
        if (row.otherUserType != -2) m.closeAllSession(row.slot);
    }
    CK_SESSION_INFO none{};
    EXPECT_EQ(m.getSession(999, &none), CKR_SESSION_HANDLE_INVALID);
}

// A sign-session record outlives C_CloseSession (its login carries over);
// a seal-service record ends with it; C_CloseAllSessions ends both kinds.
TEST_F(CloudManagerTest, ClosingSessionsPerServiceKind)
{
    CPkcs11ColudManager m;
    ASSERT_TRUE(list(m, std::string(kUrls) + account("zVera", "z0", pki().rsa) + account("jPelt", "j0", pki().rsa)));
    open(m, 1, 0, true);
    open(m, 2, 0, false);
    open(m, 3, 1, true);
    EXPECT_EQ(m.rwSessionCount, 2);
    EXPECT_EQ(m.sessionCount, 1);

    EXPECT_EQ(m.closeSession(77), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(m.sessions.size(), 3u);

    EXPECT_EQ(m.closeSession(1), CKR_OK);
    EXPECT_EQ(m.closeSession(2), CKR_OK);
    // Both calls answered CKR_OK, yet the records and the counts are unchanged. Code that relies
    // on the counts must expect closed zVera sessions to be in them.
    EXPECT_EQ(m.sessions.size(), 3u);
    EXPECT_EQ(m.rwSessionCount, 2);
    CK_SESSION_INFO info{};
    EXPECT_EQ(m.getSession(2, &info), CKR_OK);
    EXPECT_EQ(m.sessionCountOfSlot(0), 2u);

    EXPECT_EQ(m.closeSession(3), CKR_OK);
    EXPECT_EQ(m.getSession(3, &info), CKR_SESSION_HANDLE_INVALID);
    EXPECT_EQ(m.rwSessionCount, 1);

    // This is what finally releases the two kept records and takes them out of both counts.
    EXPECT_EQ(m.closeAllSession(0), CKR_OK);
    EXPECT_TRUE(m.sessions.empty());
    EXPECT_EQ(m.rwSessionCount, 0);
    EXPECT_EQ(m.sessionCount, 0);

    // A slot whose account is gone: its records end at C_CloseSession.
    open(m, 4, 0, true);
    // An empty file holds no account, so the kind of the slot can no longer be looked up. The
    // record is then erased instead of kept, or nothing would ever end it.
    ASSERT_FALSE(m.reload(write("")));
    EXPECT_EQ(m.closeSession(4), CKR_OK);
    EXPECT_TRUE(m.sessions.empty());
    EXPECT_EQ(m.rwSessionCount, 0);
}

// A kept sign-session record whose handle the module hands out again for
// another slot is replaced, and counted out, so the counts stay true.
TEST_F(CloudManagerTest, ReplacedRecordIsCountedOut)
{
    CPkcs11ColudManager m;
    ASSERT_TRUE(list(m, std::string(kUrls) + account("zVera", "z0", pki().rsa) + account("zVera", "z1", pki().rsa)));
    open(m, 5, 0, true);
    m.sessions.at(5).userType = 1;
    ASSERT_EQ(m.closeSession(5), CKR_OK);
    // The new record takes nothing from the old one: the user login of handle 5 on slot 0 must not
    // show on slot 1. The read-write count goes from 1 to 0 and the read-only count from 0 to 1.
    EXPECT_EQ(open(m, 5, 1, false), CKS_RO_PUBLIC_SESSION);
    EXPECT_EQ(m.sessions.size(), 1u);
    EXPECT_EQ(m.rwSessionCount, 0);
    EXPECT_EQ(m.sessionCount, 1);
    EXPECT_EQ(m.sessions.at(5).info.slotID, 1u);
}

TEST_F(CloudManagerTest, RemoveSession)
{
    CPkcs11ColudManager m;
    ASSERT_TRUE(list(m, std::string(kUrls) + account("zVera", "z0", pki().rsa)));
    open(m, 1, 0, true);
    open(m, 2, 0, false);
    // An unknown handle is ignored without an error.
    m.removeSession(9);
    EXPECT_EQ(m.sessions.size(), 2u);
    // Unlike closeSession, this erases a zVera record and counts it out at once.
    m.removeSession(1);
    m.removeSession(2);
    EXPECT_TRUE(m.sessions.empty());
    EXPECT_EQ(m.rwSessionCount + m.sessionCount, 0);

    // A record whose slot is gone stays.
    open(m, 3, 0, true);
    ASSERT_FALSE(m.reload(write("")));
    // Here the missing slot has the opposite effect from closeSession: the record is kept.
    m.removeSession(3);
    EXPECT_EQ(m.sessions.size(), 1u);
}

TEST(CloudManagerTexts, MaskIdAndTokenData)
{
    // The first and last n characters stay, with two asterisks between them whatever the length,
    // so the mask does not tell how long the id is. A text shorter than 2 * n is returned whole:
    // "abc" with n = 2 is unchanged, while "abcd", exactly 2 * n long, becomes "ab**cd".
    const struct {
        const char *text;
        std::size_t n;
        const char *masked;
    } kMasks[] = {
        {"abc", 2, "abc"}, {"abcd", 2, "ab**cd"}, {"abcdef", 2, "ab**ef"}, {"", 2, ""}, {"4f1c9e-77aa", 3, "4f1**7aa"},
    };
    for (const auto &row : kMasks) EXPECT_EQ(CPkcs11ColudManager::maskId(row.text, row.n), row.masked) << row.text;
    EXPECT_EQ(CPkcs11ColudManager::maskId(1234567LL, 2), "12**67");
    EXPECT_EQ(CPkcs11ColudManager::maskId(123LL, 2), "123");

    CPkcs11ColudManager m;
    for (const auto &[type, value] : {std::pair<CK_ATTRIBUTE_TYPE, CK_BYTE>{CKA_KALVEX_QUENZEL_TOKEN, 1},
                                      {CKA_LABEL, 0}, {0xABEC1005, 0}}) {
        // Both start with values that are not expected back, so the checks prove that they were
        // written.
        CK_BYTE byte = 7;
        CK_ULONG length = 99;
        EXPECT_EQ(m.getTokenData(type, &byte, &length), CKR_OK);
        EXPECT_EQ(byte, value) << type;
        EXPECT_EQ(length, 1u);
    }
    CK_ULONG length = 0;
    // A null value pointer asks for the length alone, the usual first call of C_GetAttributeValue.
    EXPECT_EQ(m.getTokenData(CKA_KALVEX_QUENZEL_TOKEN, nullptr, &length), CKR_OK);
    EXPECT_EQ(length, 1u);
    EXPECT_STREQ(quenzelcloud::DefaultCloudIniName(), "quenzelCloud.ini");
}

// The proxy is taken from the file (system proxy off) once; a proxy host
// that is already set stays.
TEST_F(CloudManagerTest, ReloadTakesTheProxyWhileNoneIsSet)
{
    CPkcs11ColudManager m;
    const std::string accounts = std::string(kUrls) + account("zVera", "z0", pki().rsa);
    ASSERT_TRUE(m.reload(write(accounts + "[CloudProxy]\nUSE_PROXY_FROM_SYSTEM = \"0\"\nHOST = \"proxy.local\"\n"
                                          "PORT = 3128\nUSER = \"jan\"\nPASSWORD = \"tajne\"\n")));
    EXPECT_EQ(m.proxy.host, "proxy.local");
    EXPECT_EQ(m.proxy.port, 3128);
    EXPECT_EQ(m.proxy.user, "jan");
    EXPECT_EQ(m.proxy.password, "tajne");

    ASSERT_TRUE(m.reload(write(accounts + "[CloudProxy]\nUSE_PROXY_FROM_SYSTEM = \"0\"\nHOST = \"other\"\nPORT = 1\n")));
    // The set host blocks the whole section, not just the host: the port also stays 3128, so
    // settings of two proxies are never mixed.
    EXPECT_EQ(m.proxy.host, "proxy.local");
    EXPECT_EQ(m.proxy.port, 3128);
}

// Each service manager is made once, at the first reload that finds its
// URL, with the manager's proxy; an address it refuses leaves none.
TEST_F(CloudManagerTest, ReloadMakesEachServiceManagerOnce)
{
    CPkcs11ColudManager m;
    // Set before the first reload, because the service managers take their proxy when they are
    // made.
    m.proxy.assign("proxy.local", 3128, "jan", "tajne");
    const auto file = [](const std::string &sealUrl, const std::string &signUrl) {
        return "[jPelt]\nURL = \"" + sealUrl + "\"\n[zVera]\nURL = \"" + signUrl + "\"\n" +
               account("zVera", "z0", pki().rsa) + account("jPelt", "j0", pki().rsa);
    };
    // A refused address does not fail the reload. It merely leaves that service manager null, and
    // the other one is still made.
    ASSERT_TRUE(m.reload(write(file("http://127.0.0.1:9/services/signService", "https://127.0.0.1"))));
    ASSERT_NE(m.sealService, nullptr);
    EXPECT_EQ(m.signService, nullptr) << "an https address without a path is refused";
    EXPECT_EQ(m.sealService->proxy().host, "proxy.local");
    EXPECT_EQ(m.sealService->proxy().port, 3128);
    // Kept as a bare address for comparing identity: an equal pointer after the next reload means
    // that the object was not replaced.
    const auto *seal = m.sealService.get();

    ASSERT_TRUE(m.reload(write(file("http://127.0.0.1:10/other", "https://127.0.0.1:8443/sign"))));
    // The seal URL has changed but its manager stays, whereas the sign manager, still missing, is
    // made from the now acceptable address. The test for making one is that it is null, not that
    // the URL differs.
    EXPECT_EQ(m.sealService.get(), seal) << "a changed URL does not replace it";
    ASSERT_NE(m.signService, nullptr);
    EXPECT_TRUE(m.signService->usesTls());
    EXPECT_EQ(m.signService->proxy().user, "jan");

    // A reload that fails keeps them.
    const auto *sign = m.signService.get();
    EXPECT_FALSE(m.reload(write("")));
    EXPECT_EQ(m.sealService.get(), seal);
    EXPECT_EQ(m.signService.get(), sign);
}

// The trust contexts: a memory store holding the TLS_CERT root (and the
// TLS_SUB certificates), NO_NET and the file's proxy.
class CloudTrustTest : public CloudManagerTest {
protected:
    static int option(ORVctx *ctx, int type)
    {
        // -1 is neither of the values the tests expect, so an option that was not written cannot
        // pass for one.
        int value = -1;
        EXPECT_EQ(orvGetOptionAPI(ctx, type, &value), 0);
        return value;
    }
};

TEST_F(CloudTrustTest, ContextHoldsTheConfiguredRootOnly)
{
    CPkcs11ColudManager m;
    // The flag picks the service: true sets up signTlsCtx, false sealTlsCtx. The subCa.cer file
    // does not exist, which is no failure, as the further certificates are optional.
    ASSERT_TRUE(m.setTlsOrvCtx(true, pki().tlsRoot.certPem.string(), root.file("subCa.cer").string()));
    ASSERT_NE(m.signTlsCtx, nullptr);
    EXPECT_EQ(m.sealTlsCtx, nullptr);
    EXPECT_EQ(m.signTlsCtx->keyManager.certificateList.GetCount(), 1);
    EXPECT_EQ(m.signTlsCtx->keyManager.storedRoots.GetCount(), 1);
    EXPECT_EQ(option(m.signTlsCtx, 18), 0);

    // The further CA certificates are read from a DER file (the log counts
    // them); they are no roots.
    const std::string trace = root.file("trace.log").string();
    // Tracing starts after the first set-up, so the count found in the log below belongs to the
    // second call.
    ASSERT_EQ(setCardTraceFile(trace.c_str()), 0);
    ASSERT_TRUE(m.setTlsOrvCtx(false, pki().tlsRoot.certPem.string(), pki().tlsSubDer.string()));
    stopCardTrace();
    ASSERT_NE(m.sealTlsCtx, nullptr);
    EXPECT_NE(m.sealTlsCtx, m.signTlsCtx);
    EXPECT_EQ(m.sealTlsCtx->keyManager.storedRoots.GetCount(), 1);
    std::ifstream in(trace);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(log.find("wczytano = 1"), std::string::npos) << log;
}

TEST_F(CloudTrustTest, FailuresLeaveTheContextUnset)
{
    // The PEM lines around the text are in order, so the refusal has to come from what stands
    // between them.
    const std::string garbage = write("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", "garbage.pem");
    const struct {
        const char *name;
        std::string rootPath, subPath;
    } kRows[] = {
        {"root file missing", root.file("none.pem").string(), ""},
        {"root file not a certificate", garbage, ""},
    };
    for (const auto &row : kRows) {
        // A new manager for each row, so that a null context cannot be left over from the row
        // before.
        CPkcs11ColudManager m;
        EXPECT_FALSE(m.setTlsOrvCtx(false, row.rootPath, row.subPath)) << row.name;
        EXPECT_EQ(m.sealTlsCtx, nullptr) << row.name;
    }
}

// A set-up that failed is not tried again at every reload while its files
// stay as they were; once the file changes it is.
TEST_F(CloudTrustTest, FailedSetUpIsTriedAgainOnlyWhenItsFilesChange)
{
    const std::string rootPath = write("no certificate here\n", "root.pem");
    const std::string text = "[zVera]\nURL = \"http://127.0.0.1:9/s\"\nTLS_CERT = \"" + rootPath + "\"\n" +
                             account("zVera", "z0", pki().rsa);
    const std::string trace = root.file("trace.log").string();
    ASSERT_EQ(setCardTraceFile(trace.c_str()), 0);
    CPkcs11ColudManager m;
    for (int i = 0; i < 3; ++i) {
        // The file with the accounts is rewritten each time, but root.pem is not, and that is the
        // file that decides whether to try again. The reload succeeds without the trust context.
        ASSERT_TRUE(m.reload(write(text)));
        EXPECT_EQ(m.signTlsCtx, nullptr);
    }
    write(pki().tlsRoot.pem, "root.pem");
    ASSERT_TRUE(m.reload(write(text)));
    stopCardTrace();
    EXPECT_NE(m.signTlsCtx, nullptr);
    std::ifstream in(trace);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    // Each attempt logs the root path once, so occurrences count attempts: one for the first three
    // reloads and one after root.pem is rewritten. Searching on from at + 1 moves past the match
    // just counted.
    std::size_t attempts = 0;
    for (std::size_t at = log.find("path = " + rootPath); at != std::string::npos;
         at = log.find("path = " + rootPath, at + 1))
        ++attempts;
    EXPECT_EQ(attempts, 2u) << log;
}

TEST_F(CloudTrustTest, ReloadBuildsEachContextOnceWithNoNetAndTheFilesProxy)
{
    CPkcs11ColudManager m;
    const auto file = [&](const std::string &sealRoot) {
        // The shared section supplies TLS_CERT for the sign service, while the jPelt section names
        // its own, which the parameter varies.
        return std::string("[KalvexCloud]\nURL = \"http://127.0.0.1:9/s\"\nNO_NET = 1\nTLS_CERT = \"") +
               pki().tlsRoot.certPem.string() + "\"\nTLS_SUB = \"" + pki().tlsSubDer.string() +
               "\"\n[jPelt]\nTLS_CERT = \"" + sealRoot +
               "\"\n[CloudProxy]\nHOST = \"proxy.local\"\nPORT = 8080\nUSER = \"jan\"\nPASSWORD = \"tajne\"\n" +
               account("zVera", "z0", pki().rsa) + account("jPelt", "j0", pki().rsa);
    };
    ASSERT_TRUE(m.reload(write(file(root.file("missing.pem").string()))));
    // A jPelt TLS_CERT that cannot be read is not replaced by the shared one, although that one is
    // good: the seal context stays unset.
    EXPECT_EQ(m.sealTlsCtx, nullptr) << "its TLS_CERT does not exist";
    ASSERT_NE(m.signTlsCtx, nullptr);
    ORVctx *sign = m.signTlsCtx;

    // The next reload tries the missing one again and keeps the other.
    ASSERT_TRUE(m.reload(write(file(pki().tlsRoot.certPem.string()))));
    EXPECT_EQ(m.signTlsCtx, sign);
    ASSERT_NE(m.sealTlsCtx, nullptr);
    ORVctx *seal = m.sealTlsCtx;
    for (ORVctx *ctx : {sign, seal}) {
        // Option 18 reads 1 under NO_NET = 1, against 0 in the context that was set up without the
        // file.
        EXPECT_EQ(option(ctx, 18), 1);
        EXPECT_EQ(ctx->keyManager.storedRoots.GetCount(), 1);
        ApiText host, user, password;
        int port = 0;
        std::uint8_t useSystem = 0;
        // Read back from the engine's profile of each context, which shows that the proxy reached
        // the engine and not just the manager's own proxy field.
        ASSERT_EQ(orvGetProxyAPI(orvGetProfileFromCtxAPI(ctx), host.out(), &port, user.out(), password.out(), &useSystem),
                  0);
        EXPECT_EQ(host.str(), "proxy.local");
        EXPECT_EQ(port, 8080);
        EXPECT_EQ(user.str(), "jan");
        EXPECT_EQ(password.str(), "tajne");
    }
    ASSERT_TRUE(m.reload(write(file(pki().tlsRoot.certPem.string()))));
    // Once set, a context outlives further reloads, so pointers to it held by the service managers
    // stay good.
    EXPECT_EQ(m.signTlsCtx, sign);
    EXPECT_EQ(m.sealTlsCtx, seal);
}

}  // namespace
