#include "libutils/src/b64file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libutils/src/base64stream.h"
#include "testsupport/random_data.h"
#include "testsupport/run_command.h"

namespace {

using orvalis::test::Bytes;

std::string textOf(MemFile &file) {
    return file.GetSize() > 0 ? std::string(reinterpret_cast<char *>(file.GetPointer(0)), file.GetSize()) : "";
}

// The Base64 text of `data` as the encoding functions write it.
std::string armoured(const Bytes &data, std::int32_t lineLen = 64) {
    MemFile out;
    base64EncodeToStream(data.data(), static_cast<std::int32_t>(data.size()), out, lineLen);
    return textOf(out);
}

// Reads everything from `file` in pieces of `piece` bytes.
Bytes readAll(Base64File &file, std::int32_t piece, std::int16_t *status = nullptr) {
    Bytes out;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(piece));
    while (true) {
        std::int32_t got = 0;
        const std::int16_t r = file.Read(piece, buf.data(), &got);
        out.insert(out.end(), buf.begin(), buf.begin() + got);
        if (r != 0 || got < piece) {
            if (status) *status = r;
            return out;
        }
    }
}

TEST(Base64FileWrite, LinesOfSixtyFourWhateverTheSplit) {
    const Bytes data(100, 0xC3);
    MemFile whole, byByte;
    {
        Base64File filter(&whole, 64, 0);
        ASSERT_EQ(filter.Write(100, data.data()), 0);
        ASSERT_EQ(filter.Flush(), 0);
        EXPECT_EQ(filter.Tell(), 100);
    }
    {
        Base64File filter(&byByte, 64, 0);
        for (std::uint8_t b : data) ASSERT_EQ(filter.Write(1, &b), 0);
    }  // the destructor flushes
    const std::string text = textOf(whole);
    ASSERT_EQ(text.size(), 64u + 2 + 64 + 2 + 8);
    EXPECT_EQ(text.substr(64, 2), "\r\n");
    EXPECT_EQ(text.substr(130, 2), "\r\n");
    EXPECT_EQ(text.back(), '=');
    EXPECT_EQ(textOf(byByte), text);
    EXPECT_EQ(text, armoured(data));

    MemFile exact;
    {
        Base64File filter(&exact, 64, 0);
        const Bytes d48(48, 1);
        filter.Write(48, d48.data());
        filter.Flush();
    }
    EXPECT_EQ(textOf(exact).size(), 66u);
    EXPECT_EQ(textOf(exact).substr(64), "\r\n");
}

TEST(Base64FileWrite, RandomSplitsGiveTheToolsText) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (std::size_t n : {1, 2, 3, 47, 48, 49, 1000, 5001}) {
        const Bytes data = rng.bytes(n);
        MemFile out;
        {
            Base64File filter(&out, 64, 0);
            for (const auto &piece : rng.pieces(data, 12))
                ASSERT_EQ(filter.Write(static_cast<std::int32_t>(piece.size()), piece.data()), 0);
            ASSERT_EQ(filter.Flush(), 0);
        }
        std::string text = textOf(out);
        EXPECT_EQ(text, armoured(data)) << n;
        // The base64 tool decodes it to the same bytes.
        const std::string decoded = orvalis::test::runChecked({"base64", "-d", "-i"}, text);
        EXPECT_EQ(Bytes(decoded.begin(), decoded.end()), data) << n;
    }
}

TEST(Base64FileWrite, FailingDestinationIsReported) {
    std::uint8_t room[10];
    MemFile small(room, 10, false);
    Base64File filter(&small, 64, 0);
    const Bytes data(30, 7);
    EXPECT_EQ(filter.Write(30, data.data()), -1);
}

TEST(Base64FileRead, PiecesOfAnySizeGiveTheSameBytes) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes data = rng.bytes(3001);
    // OpenSSL's armour: lines of 64 ended by LF.
    const std::string text = orvalis::test::runChecked({"openssl", "base64", "-e"}, std::string(data.begin(), data.end()));
    for (std::int32_t piece : {1, 2, 3, 4, 5, 64, 1000, 4096}) {
        MemFile source(const_cast<char *>(text.data()), static_cast<std::int32_t>(text.size()), false);
        Base64File filter(&source, 64, 0);
        std::int16_t status = -9;
        EXPECT_EQ(readAll(filter, piece, &status), data) << piece;
        EXPECT_EQ(status, 0);
        EXPECT_EQ(filter.Tell(), 3001);
    }
}

TEST(Base64FileRead, PaddedGroupBeforeTheEndIsDecoded) {
    // base64Decode takes a padded group anywhere; the filter must too, also
    // when the group's shortfall leaves the next group already read.
    // With the text's length as the limit, the group after it is decoded
    // from what was read before the limit was reached.
    const std::string text = "RA==QUJD";
    for (const std::int32_t limit : {0, 8}) {
        for (std::int32_t piece : {1, 2, 3, 4, 5, 64}) {
            MemFile source(const_cast<char *>(text.data()), static_cast<std::int32_t>(text.size()), false);
            Base64File filter(&source, 64, limit);
            std::int16_t status = -9;
            EXPECT_EQ(readAll(filter, piece, &status), orvalis::test::fromHex("44414243")) << piece << " " << limit;
            EXPECT_EQ(status, 0);
        }
    }
}

TEST(Base64FileRead, LimitStopsRightAfterTheBody) {
    const std::string body = armoured(Bytes(100, 0x42));
    const std::string text = body + "\r\n-----END X-----\r\n";
    MemFile source(const_cast<char *>(text.data()), static_cast<std::int32_t>(text.size()), false);
    Base64File filter(&source, 64, static_cast<std::int32_t>(body.size()));
    std::int16_t status = -9;
    EXPECT_EQ(readAll(filter, 7, &status), Bytes(100, 0x42));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(source.Tell(), static_cast<std::int32_t>(body.size()));
    std::uint8_t one;
    std::int32_t got = -1;
    EXPECT_EQ(filter.Read(1, &one, &got), 0);
    EXPECT_EQ(got, 0);
}

TEST(Base64FileRead, IncompleteOrInvalidTextFails) {
    const std::string text = "YWJjZGVm";
    for (std::int32_t limit : {6, 7}) {
        MemFile source(const_cast<char *>(text.data()), 8, false);
        Base64File filter(&source, 64, limit);
        std::uint8_t out[6];
        std::int32_t got = 0;
        EXPECT_EQ(filter.Read(6, out, &got), -1) << limit;
        EXPECT_EQ(got, 3);
    }
    for (const std::string &bad : {std::string("YWJjZG"), std::string("YW*jZGVm")}) {
        MemFile source(const_cast<char *>(bad.data()), static_cast<std::int32_t>(bad.size()), false);
        Base64File filter(&source, 64, 0);
        std::uint8_t out[6];
        std::int32_t got = 0;
        EXPECT_EQ(filter.Read(6, out, &got), -1) << bad;
    }
    // Tabs, vertical tabs, form feeds and zero bytes are skipped when reading.
    const std::string spaced("YW\tJj\v\f\0ZG\r\nVm ", 15);
    MemFile source(const_cast<char *>(spaced.data()), static_cast<std::int32_t>(spaced.size()), false);
    Base64File filter(&source, 64, 0);
    EXPECT_EQ(readAll(filter, 100), (Bytes{'a', 'b', 'c', 'd', 'e', 'f'}));
}

TEST(Base64FileRead, GetSizeAndSeekKeepTheReadingState) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes data = rng.bytes(5000);
    const std::string text = "prefix" + armoured(data);
    MemFile source(const_cast<char *>(text.data()), static_cast<std::int32_t>(text.size()), false);
    source.Seek(6);
    Base64File filter(&source, 64, 0);

    Bytes first(1234);
    std::int32_t got = 0;
    ASSERT_EQ(filter.Read(1234, first.data(), &got), 0);
    EXPECT_EQ(filter.GetSize(), 5000);
    EXPECT_EQ(filter.Tell(), 1234);
    Bytes rest = readAll(filter, 999);
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(first, data);

    ASSERT_EQ(filter.Seek(5), 0);
    EXPECT_EQ(filter.Tell(), 5);
    EXPECT_EQ(readAll(filter, 100), Bytes(data.begin() + 5, data.end()));
    EXPECT_EQ(filter.Seek(5001), -1);
    EXPECT_EQ(filter.Seek(0), 0);
    EXPECT_EQ(readAll(filter, 4096), data);
}

TEST(Base64File, NullStreamIsRefused) {
    try {
        Base64File filter(nullptr, 64, 0);
        ADD_FAILURE();
    } catch (const VididException &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Assertion binFile != NULL failed in libutils/src/b64file.cpp:", 0), 0u);
    }
}

}  // namespace
