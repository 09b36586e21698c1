// Published known answers (data/hash_kat.txt) for every iterated hash.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lahash/lahash.h"
#include "testsupport/hex.h"
#include "testsupport/random_data.h"

using orvalis::test::Bytes;
using orvalis::test::toHex;

namespace {

// One line of the data file; the message to hash is `text` repeated `repeat` times, so "ab" with 3
// stands for "ababab" and a repeat of 0 for the empty message.
struct Kat {
    std::string hash;
    std::string digest;
    std::string text;
    std::size_t repeat;
    int line;
};

std::vector<Kat> loadKats() {
    std::ifstream in(TEST_DATA_DIR "/hash_kat.txt");
    EXPECT_TRUE(in.good());
    std::vector<Kat> kats;
    std::string line;
    // `number` also counts the skipped blank and comment lines, so a failure trace names the real
    // line in the file.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Kat k;
        fields >> k.hash >> k.repeat >> k.digest;
        // Taking exactly one character keeps further leading blanks as part of the message; if
        // nothing follows the digest, `text` stays empty.
        fields.get();  // the blank before the text
        std::getline(fields, k.text);
        k.line = number;
        kats.push_back(k);
    }
    return kats;
}

LaHashAlgo idOf(const std::string &name) {
    static const std::map<std::string, LaHashAlgo> ids = {
        {"SHA-1", LA_HASH_SHA1},         {"SHA-224", LA_HASH_SHA224},       {"SHA-256", LA_HASH_SHA256},
        {"SHA-384", LA_HASH_SHA384},     {"SHA-512", LA_HASH_SHA512},       {"RIPEMD-128", LA_HASH_RIPEMD128},
        {"RIPEMD-160", LA_HASH_RIPEMD160}, {"MD5", LA_HASH_MD5},
    };
    // at() throws on a name not in the table, so an unknown hash fails the test instead of
    // inserting a default id.
    return ids.at(name);
}

std::string finished(LaHash &h) { return toHex(h.getHashPtr(), h.getHashOctets()); }

}  // namespace

TEST(HashKnownAnswers, OneCallPiecesAndSingleOctets) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const std::vector<Kat> kats = loadKats();
    // The check in loadKats() only records a failure and carries on; this one stops the test, so a
    // missing or shortened file cannot pass with few or no cases.
    ASSERT_EQ(kats.size(), 45u);
    for (const Kat &k : kats) {
        SCOPED_TRACE("hash_kat.txt line " + std::to_string(k.line) + ": " + k.hash);
        std::string text;
        for (std::size_t i = 0; i < k.repeat; ++i) text += k.text;
        const Bytes msg(text.begin(), text.end());
        std::unique_ptr<LaHash> h(laHashCreateObject(idOf(k.hash)));
        ASSERT_NE(h, nullptr);
        EXPECT_STREQ(h->getName(), k.hash.c_str());

        h->hash(msg.data(), static_cast<unsigned int>(msg.size()));
        EXPECT_EQ(finished(*h), k.digest);

        // The same object is used again, so init() must clear what the one-call hash left behind.
        h->init();
        for (auto piece : rng.pieces(msg, 40)) h->step(piece.data(), static_cast<unsigned int>(piece.size()));
        h->finish();
        EXPECT_EQ(finished(*h), k.digest);

        // One step() call per octet is kept to short messages to bound the run time.
        if (msg.size() <= 1000) {
            h->init();
            for (LaOctet octet : msg) h->step(&octet, 1);
            h->finish();
            EXPECT_EQ(finished(*h), k.digest);
        }
    }
}
