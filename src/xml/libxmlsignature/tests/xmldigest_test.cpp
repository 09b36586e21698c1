// The digest transforms against OpenSSL: of memory per engine hash number,
// and of a detached file read in 16384-byte blocks, alone and feeding digest
// lists.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libutils/src/file.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/misc/messagedigests.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlsha1transform.h"
#include "testsupport/exception_text.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::thrownText;

Bytes outputOf(XmlTransform &t) { return Bytes(t.outputData(), t.outputData() + t.outputLength()); }

struct HashRow {
    int hashId;
    const char *evpName;
    std::int32_t length;
};
constexpr HashRow kHashes[] = {
    {1, "SHA1", 20},     {2, "SHA224", 28},   {3, "SHA256", 32},   {4, "SHA384", 48},
    {5, "SHA512", 64},   {7, "RIPEMD160", 20}, {8, "MD5", 16},      {10, "SHA3-224", 28},
    {11, "SHA3-256", 32}, {12, "SHA3-384", 48}, {13, "SHA3-512", 64},
};

TEST(XmlHashMemory, DigestsPerEngineHashNumberAsOpenSsl) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes data = rng.bytes(1000);
    for (const HashRow &row : kHashes) {
        SCOPED_TRACE(row.evpName);
        if (!orvalis::test::opensslHas(row.evpName)) continue;
        XmlHashMemoryTransform t(row.hashId);
        EXPECT_EQ(t.type, XMLT_DIGEST);
        EXPECT_EQ(t.inputKind, XMLD_OCTETS);
        EXPECT_EQ(t.outputKind, XMLD_OCTETS);
        for (std::size_t n : {std::size_t{1}, data.size()}) {
            t.transformData(data.data(), static_cast<std::int32_t>(n));
            EXPECT_EQ(t.outputLength(), row.length);
            EXPECT_EQ(outputOf(t), orvalis::test::digest(row.evpName, Bytes(data.begin(), data.begin() + n)));
        }
    }
}

TEST(XmlHashMemory, UnknownHashAndEmptyInputAreAssertions) {
    const std::string unknown = thrownText<VididException>([] { XmlHashMemoryTransform t(99); });
    EXPECT_NE(unknown.find("Nieznany identyfikator algorytmu."), std::string::npos) << unknown;
    XmlHashMemoryTransform t(3);
    const std::uint8_t byte = 0;
    const std::string empty = thrownText<VididException>([&] { t.transformData(&byte, 0); });
    EXPECT_NE(empty.find("Assertion dataLen != 0 failed in src/xml/libxmlsignature/xmlsha1transform"),
              std::string::npos)
        << empty;
}

// A stream over bytes that records the size of every read, or fails with a
// given status.
class CountingFile : public MemFile {
public:
    CountingFile(const Bytes &data, std::int16_t failWith = 0)
        : MemFile(const_cast<std::uint8_t *>(data.data()), static_cast<std::int32_t>(data.size()), false),
          failWith_(failWith) {}
    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override {
        if (failWith_ != 0) return failWith_;
        const std::int16_t status = MemFile::Read(len, buf, got);
        reads.push_back(*got);
        return status;
    }
    std::vector<std::int32_t> reads;

private:
    std::int16_t failWith_;
};

std::string opensslFileDigest(const std::string &path, const char *name) {
    return orvalis::test::runChecked({"openssl", "dgst", std::string("-") + name, "-binary", path});
}

TEST(XmlHashFile, DigestsTheFileInBlocksAsOpensslDgst) {
    orvalis::test::TempDir dir;
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    struct Case {
        std::size_t size;
        std::vector<std::int32_t> reads;
    } cases[] = {
        {0, {0}},
        {1, {1, 0}},
        {16383, {16383, 0}},
        {16384, {16384, 0}},
        {16385, {16384, 1, 0}},
        {40000, {16384, 16384, 7232, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes data = rng.bytes(c.size);
        const std::string path = dir.file("d" + std::to_string(c.size) + ".bin").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(data.data()),
                                                    static_cast<std::streamsize>(data.size()));
        for (const auto &[hashId, name] : {std::pair{1, "sha1"}, std::pair{3, "sha256"}, std::pair{5, "sha512"}}) {
            File file;
            ASSERT_EQ(file.Open(path.c_str(), "rb"), 0);
            OVxmlDoc doc(XDOC_BINARY);
            doc.file = &file;
            XmlHashFileTransform t(hashId);
            EXPECT_EQ(t.inputKind, XMLD_DETACHED_FILE);
            EXPECT_EQ(t.outputKind, XMLD_OCTETS);
            t.transformFile(&doc);
            const std::string expected = opensslFileDigest(path, name);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(t.outputData()), t.outputLength()), expected) << name;
            // A second run starts again at offset 0.
            t.transformFile(&doc);
            EXPECT_EQ(std::string(reinterpret_cast<const char *>(t.outputData()), t.outputLength()), expected) << name;
            doc.file = nullptr;
        }
        CountingFile counted(data);
        OVxmlDoc doc(XDOC_BINARY);
        doc.file = &counted;
        XmlHashFileTransform t(3);
        t.transformFile(&doc);
        doc.file = nullptr;
        EXPECT_EQ(counted.reads, c.reads);
    }
}

TEST(XmlHashFile, FeedsBothListsBlockByBlock) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes data = rng.bytes(20000);
    MessageDigestCtxList first, second;
    first.add(1);
    first.add(3);
    second.add(5);
    {
        MemFile file(const_cast<std::uint8_t *>(data.data()), static_cast<std::int32_t>(data.size()), false);
        OVxmlDoc doc(XDOC_BINARY);
        doc.file = &file;
        XmlHashFileTransform t(0, &first, &second);
        EXPECT_EQ(t.outputKind, XMLD_NONE);
        t.transformFile(&doc);
        doc.file = nullptr;
        EXPECT_EQ(t.outputLength(), 0);
    }
    for (const auto &[list, hashId, name] : {std::tuple{&first, 1, "SHA1"}, std::tuple{&first, 3, "SHA256"},
                                             std::tuple{&second, 5, "SHA512"}}) {
        SCOPED_TRACE(name);
        MessageDigestCtx *ctx = list->find(hashId);
        ASSERT_NE(ctx, nullptr);
        ctx->finish();
        std::string value;
        ASSERT_TRUE(ctx->result(value));
        EXPECT_EQ(Bytes(value.begin(), value.end()), orvalis::test::digest(name, data));
    }

    // One list given twice takes every block twice, block after block.
    MessageDigestCtxList both;
    both.add(3);
    MemFile file(const_cast<std::uint8_t *>(data.data()), static_cast<std::int32_t>(data.size()), false);
    OVxmlDoc doc(XDOC_BINARY);
    doc.file = &file;
    XmlHashFileTransform t(3, &both, &both);
    t.transformFile(&doc);
    doc.file = nullptr;
    Bytes doubled(data.begin(), data.begin() + 16384);
    doubled.insert(doubled.end(), data.begin(), data.begin() + 16384);
    doubled.insert(doubled.end(), data.begin() + 16384, data.end());
    doubled.insert(doubled.end(), data.begin() + 16384, data.end());
    MessageDigestCtx *ctx = both.find(3);
    ctx->finish();
    std::string value;
    ASSERT_TRUE(ctx->result(value));
    EXPECT_EQ(Bytes(value.begin(), value.end()), orvalis::test::digest("SHA256", doubled));
    EXPECT_EQ(outputOf(t), orvalis::test::digest("SHA256", data)) << "the transform's own digest sees each block once";
}

TEST(XmlHashFile, ReadFailuresAndMissingDocument) {
    const Bytes data(10, 0x41);
    CountingFile failing(data, -1);
    OVxmlDoc doc(XDOC_BINARY);
    doc.file = &failing;
    XmlHashFileTransform t(3);
    try {
        t.transformFile(&doc);
        ADD_FAILURE() << "no exception";
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_RD_INFILE);
    }
    CountingFile memoryError(data, -2);
    doc.file = &memoryError;
    const std::string other = thrownText<VididException>([&] { t.transformFile(&doc); });
    EXPECT_NE(other.find("Assertion 0 failed in src/xml/libxmlsignature/xmlsha1transform"), std::string::npos)
        << other;
    doc.file = nullptr;
    const std::string none = thrownText<VididException>([&] { t.transformFile(nullptr); });
    EXPECT_NE(none.find("Assertion detachedDoc != NULL failed in src/xml/libxmlsignature/xmlsha1transform"),
              std::string::npos)
        << none;
}

}  // namespace
