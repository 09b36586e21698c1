/*
 * Feeds pseudo-random bytes to digest contexts and compares the hex results with a reference: the
 * openssl command, digestOf or published vectors. The contexts are built on their own or handed
 * out by a list, which feeds all its contexts in one pass. Values are read through resultOf, which
 * finishes the context first, so feeding must be complete by then. The later tests cover cloning,
 * values set from outside, updateAlongside, which feeds two lists together, and updateDeferred,
 * which may hold bytes back.
 */
#include "src/misc/messagedigests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libasn/asnobjid.h"
#include "libutils/src/vidid.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// The algorithm numbers the contexts accept, beside the names the openssl command uses. There is
// no 9, because the constructor refuses it. Number 6 is still fed along with the others, but its
// value is checked apart.
const struct {
    int algorithm;
    const char *opensslName;  // null: not in openssl
} kDigests[] = {{1, "sha1"},   {2, "sha224"},    {3, "sha256"}, {4, "sha384"},
                {5, "sha512"}, {6, nullptr},     {7, "rmd160"}, {8, "md5"},
                {10, "sha3-224"}, {11, "sha3-256"}, {12, "sha3-384"}, {13, "sha3-512"}};

// The cast-free shift relies on c being unsigned: a plain char above 0x7F may be negative and
// would index before the table. 0xAB gives digits[10] and digits[11], "ab".
std::string hexOf(const std::string &bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// With -r openssl prints the digest, a space and then the file name, so the text up to the first
// space is the digest alone.
std::string opensslDigest(const char *name, const std::filesystem::path &file) {
    const std::string out = runChecked({"openssl", "dgst", std::string("-") + name, "-r", file.string()});
    return out.substr(0, out.find(' '));
}

// Finishing twice keeps the value, so this may be called repeatedly on one context. EXPECT is used
// because the ASSERT macros work only in functions returning void.
std::string resultOf(MessageDigestCtx *ctx) {
    ctx->finish();
    std::string out;
    EXPECT_TRUE(ctx->result(out));
    return hexOf(out);
}

// A linear congruential generator with a fixed start, so each run sees the same bytes and a
// shorter message is the beginning of a longer one. The unsigned product wraps modulo 2^32, and
// bits 16 to 23 are taken because the lowest bits of such a generator repeat after a few steps.
std::vector<std::uint8_t> message(std::size_t n) {
    std::vector<std::uint8_t> data(n);
    std::uint32_t x = 12345;
    for (auto &b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return data;
}

}  // namespace

TEST(MessageDigests, OnePassAgreesWithOpensslDgst) {
    TempDir dir;
    // An odd length, so the last block is partial for each algorithm here, their block sizes all
    // being even.
    const std::vector<std::uint8_t> data = message(100003);
    writeFile(dir.file("msg"), data);

    MessageDigestCtxList list;
    for (const auto &d : kDigests) list.add(d.algorithm);
    // Uneven pieces across the block boundaries.
    std::size_t at = 0;
    // For 64-byte blocks, 1 and 63 together just fill one, 64 starts and ends on a boundary, 65
    // leaves one byte over and 127 completes that block again at 320. The pieces sum to 5416, and
    // the remaining 94587 bytes go in a single call.
    for (std::size_t piece : {0u, 1u, 63u, 64u, 65u, 127u, 1000u, 4096u}) {
        list.update(data.data() + at, static_cast<unsigned int>(piece));
        at += piece;
    }
    list.update(data.data() + at, static_cast<unsigned int>(data.size() - at));

    for (const auto &d : kDigests) {
        MessageDigestCtx *ctx = list.find(d.algorithm);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->byteCount(), data.size());
        if (d.opensslName) {
            EXPECT_EQ(resultOf(ctx), opensslDigest(d.opensslName, dir.file("msg"))) << d.opensslName;
        }
    }

    // RIPEMD-128, which openssl lacks: the published vectors.
    const struct {
        const char *text, *digest;
    } ripemd128[] = {{"", "cdf26213a150dc3ecb610f18f6b38b46"}, {"abc", "c14a12199c66e4ba84636b0f69144c77"}};
    for (const auto &v : ripemd128) {
        // A new context for each vector, since a finished one is not fed again; the empty text
        // makes an update of length 0.
        MessageDigestCtx ctx(6);
        ctx.update(v.text, static_cast<unsigned int>(std::string(v.text).size()));
        EXPECT_EQ(resultOf(&ctx), v.digest);
    }
}

// updateFrom must digest the same bytes that encode() writes, and a clone must go on from the
// bytes already fed without sharing state with its source.
TEST(MessageDigests, ObjectEncodingsAndClones) {
    TempDir dir;
    ASNobjectId oid("1.2.840.113549.1.9.16.2.47");
    std::vector<std::uint8_t> der;
    ASSERT_GT(oid.encode(der), 0);
    writeFile(dir.file("der"), der);
    MessageDigestCtx fromObject(3);
    fromObject.updateFrom(oid);
    EXPECT_EQ(fromObject.byteCount(), der.size());
    EXPECT_EQ(resultOf(&fromObject), opensslDigest("sha256", dir.file("der")));

    const std::vector<std::uint8_t> data = message(200);
    MessageDigestCtx source(4);
    source.update(data.data(), 100);
    // Cloned after 100 of 200 bytes. SHA-384 works in 128-byte blocks, so these 100 are still
    // buffered and the clone has to copy the buffer too. The source is fed further afterwards,
    // which would show in the clone if the two shared anything.
    std::unique_ptr<MessageDigestCtx> prefix = source.clone();
    EXPECT_FALSE(prefix->finished());
    EXPECT_EQ(prefix->byteCount(), 100u);
    source.update(data.data() + 100, 100);

    // The references: first for the clone, all for the source. The latter is cut at 10 instead of
    // 100, as the cut must not matter.
    MessageDigestCtx first(4), all(4);
    first.update(data.data(), 100);
    all.update(data.data(), 10);
    all.update(data.data() + 10, 190);
    EXPECT_EQ(resultOf(prefix.get()), resultOf(&first));
    EXPECT_EQ(resultOf(&source), resultOf(&all));
    EXPECT_EQ(all.byteCount(), 200u);

    // A SHA-3 state clones as well.
    MessageDigestCtx sha3(12), sha3All(12);
    sha3.update(data.data(), 50);
    std::unique_ptr<MessageDigestCtx> sha3Copy = sha3.clone();
    // This time the copy goes on and the source stays behind; the 50 bytes it inherits are less
    // than one 104-byte block of SHA3-384.
    sha3Copy->update(data.data() + 50, 150);
    sha3All.update(data.data(), 200);
    EXPECT_EQ(resultOf(sha3Copy.get()), resultOf(&sha3All));

    MessageDigestCtxList order;
    // The second 11 adds nothing, and the order is that of first addition, not numeric.
    for (int algorithm : {11, 8, 1, 11}) order.add(algorithm);
    EXPECT_EQ(order.algorithms(), (std::vector<std::int32_t>{11, 8, 1}));
}

// Takes one context through its life: no result before finish, the same value after repeated
// finishes, no further input, and a fresh start after reset. The second half replaces hashing by a
// value set from outside.
TEST(MessageDigests, FinishResultAndKnownValues) {
    MessageDigestCtxList list;
    MessageDigestCtx *sha256 = list.add(3);
    EXPECT_EQ(list.add(3), sha256);
    EXPECT_EQ(list.find(1), nullptr);

    std::string out;
    EXPECT_FALSE(sha256->result(out));
    list.update("abc", 3);
    const std::string value = resultOf(sha256);
    EXPECT_EQ(value, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    sha256->finish();
    EXPECT_EQ(resultOf(sha256), value);
    EXPECT_THROW(list.update("more", 4), VididException);  // the library's misuse error, carried over
    // The refused update must leave the stored value as it was.
    EXPECT_EQ(resultOf(sha256), value);

    sha256->reset();
    EXPECT_FALSE(sha256->finished());
    EXPECT_EQ(sha256->byteCount(), 0u);
    // The SHA-256 of no bytes, which shows that reset drops the earlier input and not just the
    // finished mark.
    EXPECT_EQ(resultOf(sha256), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    const std::string known(65, '\x5A');
    MessageDigestCtxList known512;
    known512.add(1);
    MessageDigestCtx *sha512 = known512.add(5);
    // The value must have the algorithm's own length, 64 bytes for SHA-512. One byte more is
    // refused and leaves the context unfinished.
    EXPECT_FALSE(known512.setResult(5, known.data(), 65));
    EXPECT_FALSE(sha512->finished());
    // Refused: the list has no context for 3, and 20 bytes are no SHA-256 value either.
    EXPECT_FALSE(known512.setResult(3, known.data(), 20));
    EXPECT_TRUE(known512.setResult(5, known.data(), 64));
    known512.update("abc", 3);  // a known value is kept while the others are fed
    sha512->finish();
    EXPECT_TRUE(sha512->result(out));
    EXPECT_EQ(out, known.substr(0, 64));
    // The same update did reach the context without a set value: this is the SHA-1 of "abc".
    EXPECT_EQ(resultOf(known512.find(1)), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// The exception text carries both the failed condition and the source path, so both are looked
// for.
TEST(MessageDigests, AssertionFailures) {
    MessageDigestCtxList empty;
    try {
        empty.update("x", 1);
        ADD_FAILURE();
    } catch (const VididException &e) {
        EXPECT_NE(std::string(e.what()).find("m_ptrList.size() != 0"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("src/misc/messagedigests"), std::string::npos) << e.what();
    }
    // Numbers below, between and above the supported ones. The variable ctx is needed: without it,
    // the type with a name in parentheses would declare a new variable instead of passing the
    // number.
    for (int unsupported : {0, 9, 14, 15, -1}) EXPECT_THROW(MessageDigestCtx ctx(unsupported), VididException);
}

// Each list's results equal digests of exactly the bytes that list was fed,
// whether a context took the other's state or hashed on its own.
TEST(MessageDigests, UpdateAlongsideFeedsBothListsTheirOwnBytes) {
    // Both lists get a, 1000 bytes; b, the other 333, is what one of them may have had before.
    // Neither length is a multiple of 64, so the states involved hold partly filled blocks.
    const std::vector<std::uint8_t> bytes = message(1333);
    const std::string a(bytes.begin(), bytes.begin() + 1000), b(bytes.begin() + 1000, bytes.end());
    struct Case {
        const char *name;
        std::vector<int> mine, others;
        std::string mineBefore, othersBefore;  // fed before the common bytes
        bool resetMine;
    } cases[] = {
        {"both unfed, one algorithm", {3}, {3}, "", "", false},
        {"other's already fed", {3}, {3}, "", b, false},
        {"mine already fed", {3}, {3}, b, "", false},
        {"one algorithm shared of three", {3, 1}, {5, 3, 8}, "", "", false},
        {"mine fed, then reset", {3}, {3}, b, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageDigestCtxList mine, others;
        for (int algorithm : c.mine) mine.add(algorithm);
        std::vector<MessageDigestCtx *> kept;
        // Kept to show afterwards that the contexts were filled in place and not replaced, which
        // would leave earlier pointers dangling.
        for (int algorithm : c.others) kept.push_back(others.add(algorithm));
        if (!c.mineBefore.empty()) mine.update(c.mineBefore.data(), static_cast<unsigned>(c.mineBefore.size()));
        // A context reset after feeding must count as unfed: b may not show in its digest.
        if (c.resetMine)
            for (int algorithm : c.mine) mine.find(algorithm)->reset();
        if (!c.othersBefore.empty())
            others.update(c.othersBefore.data(), static_cast<unsigned>(c.othersBefore.size()));
        mine.updateAlongside(others, a.data(), static_cast<unsigned>(a.size()));
        // Earlier bytes come first, then the common ones. In "other's already fed", mine has had
        // 1000 bytes and others 1333.
        const std::string mineFed = (c.resetMine ? std::string() : c.mineBefore) + a;
        const std::string othersFed = c.othersBefore + a;
        for (int algorithm : c.mine) {
            const std::vector<std::uint8_t> expected = digestOf(algorithm, mineFed.data(), mineFed.size());
            EXPECT_EQ(resultOf(mine.find(algorithm)), hexOf(std::string(expected.begin(), expected.end()))) << algorithm;
        }
        for (std::size_t i = 0; i < c.others.size(); ++i) {
            // The contexts stay the objects the list handed out.
            ASSERT_EQ(others.find(c.others[i]), kept[i]);
            // The count must include bytes whose effect came by taking over another context's
            // state.
            EXPECT_EQ(kept[i]->byteCount(), othersFed.size());
            const std::vector<std::uint8_t> expected = digestOf(c.others[i], othersFed.data(), othersFed.size());
            EXPECT_EQ(resultOf(kept[i]), hexOf(std::string(expected.begin(), expected.end()))) << c.others[i];
        }
    }
}

// Held bytes reach the contexts in their order as soon as anything reaches a
// context through the list, or at once beyond the limit; a context handed
// out before shows how many it has been fed.
TEST(MessageDigests, UpdateDeferredHoldsBytesUntilAContextIsReached) {
    // The limit applies to the sum of the held bytes and must be exceeded, not just reached: 4096
    // stay held, while 3000 + 1097 = 4097 go out.
    constexpr std::size_t kLimit = 4096;
    enum Op { Deferred, Update, Find, Add, Retain, Alongside };
    struct Step {
        Op op;
        std::size_t bytes;      // fed by Deferred, Update, Alongside
        std::uint32_t counted;  // the SHA-256 context's count after the step
    };
    // In "an update after held bytes", 100 are held, the update of 50 brings the count to 150, 7
    // more are held again, and the find makes it 157. Beyond the limit holding ends: the last 10
    // bytes count at once, 4107.
    struct Case {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        {"held, then found", {{Deferred, 1000, 0}, {Deferred, 2000, 0}, {Find, 0, 3000}}},
        {"the limit exactly", {{Deferred, 4096, 0}, {Find, 0, 4096}}},
        {"beyond the limit: held and later bytes at once",
         {{Deferred, 3000, 0}, {Deferred, 1097, 4097}, {Deferred, 10, 4107}}},
        {"one piece above the limit", {{Deferred, 5000, 5000}}},
        {"an update after held bytes", {{Deferred, 100, 0}, {Update, 50, 150}, {Deferred, 7, 150}, {Find, 0, 157}}},
        {"a context added", {{Deferred, 300, 0}, {Add, 0, 300}}},
        {"contexts retained", {{Deferred, 300, 0}, {Retain, 0, 300}}},
        {"fed alongside another list", {{Deferred, 300, 0}, {Alongside, 20, 320}}},
    };
    const std::vector<std::uint8_t> bytes = message(6000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageDigestCtxList list, other;
        MessageDigestCtx *sha256 = list.add(3);
        list.add(1);
        other.add(3);
        std::string fed;
        std::size_t next = 0;
        // Cuts off the next n bytes and records them in fed, so the reference digest covers what
        // the list was given, in that order.
        auto take = [&](std::size_t n) {
            const std::string piece(bytes.begin() + static_cast<long>(next), bytes.begin() + static_cast<long>(next + n));
            next += n;
            fed += piece;
            return piece;
        };
        for (const Step &step : c.steps) {
            switch (step.op) {
            case Deferred: {
                const std::string piece = take(step.bytes);
                // The piece is destroyed at the end of this block while its bytes may still be
                // held, so the digest comes out right only if the list keeps a copy.
                list.updateDeferred(piece.data(), static_cast<unsigned>(piece.size()), kLimit);
                break;
            }
            case Update: {
                const std::string piece = take(step.bytes);
                list.update(piece.data(), static_cast<unsigned>(piece.size()));
                break;
            }
            case Alongside: {
                const std::string piece = take(step.bytes);
                // The list under test is the second one here. Its 300 held bytes must go in before
                // the 20 common ones.
                other.updateAlongside(list, piece.data(), static_cast<unsigned>(piece.size()));
                break;
            }
            case Find:
                EXPECT_EQ(list.find(3), sha256);
                break;
            case Add:
                // A context added later has none of the earlier bytes.
                EXPECT_EQ(list.add(5)->byteCount(), 0u);
                break;
            case Retain:
                list.retainOnly({3});
                EXPECT_EQ(list.find(1), nullptr);
                break;
            }
            // Read through the pointer from the first add, because find would itself release the
            // held bytes and hide whether they had been waiting.
            EXPECT_EQ(sha256->byteCount(), step.counted);
        }
        const std::vector<std::uint8_t> expected = digestOf(3, fed.data(), fed.size());
        EXPECT_EQ(resultOf(list.find(3)), hexOf(std::string(expected.begin(), expected.end())));
        // Absent only after Retain. Elsewhere it shows that held bytes reach the other context
        // too, not just the SHA-256 one.
        if (MessageDigestCtx *sha1 = list.find(1)) {
            const std::vector<std::uint8_t> expected1 = digestOf(1, fed.data(), fed.size());
            EXPECT_EQ(resultOf(sha1), hexOf(std::string(expected1.begin(), expected1.end())));
        }
    }
}
