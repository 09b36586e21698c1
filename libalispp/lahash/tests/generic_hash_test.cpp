/*
 * Drives LaGenericHash through its `current` pointer: setHashAlgo or the constructor selects a
 * member, and the tests then read or run that member directly. Digests are compared with those of
 * separately created objects, apart from one SHA-256 prefix. A refused selection is checked both
 * by the text of its exception and by `current` staying where it was.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "labasic/laexception.h"
#include "lahash/lagenerichash.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"

using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::toHex;

namespace {

constexpr const char *LAGENERICHASH_FILE = "libalispp/lahash/lagenerichash.cpp";

const LaOctet kAbc[3] = {'a', 'b', 'c'};

}  // namespace

TEST(GenericHash, SelectsEveryMemberWithItsDigestLength) {
    LaGenericHash g(LA_HASH_SHA1);
    // The valid identifiers run from 1 to 15 without a gap; 0 and 16, just outside, are refused in
    // the last test.
    for (int n = 1; n <= 15; ++n) {
        const auto id = static_cast<LaHashAlgo>(n);
        SCOPED_TRACE(n);
        g.setHashAlgo(id);
        ASSERT_NE(g.current, nullptr);
        EXPECT_EQ(g.current->getId(), id);
        EXPECT_EQ(g.current->getHashOctets(), LaGenericHash::getGenericHashOctets(id));
    }
    // The loop only compares two answers of the same class with each other, so the SHAKE lengths,
    // which the algorithms themselves leave open, are pinned here as numbers.
    EXPECT_EQ(LaGenericHash::getGenericHashOctets(LA_HASH_SHAKE128), 16u);
    EXPECT_EQ(LaGenericHash::getGenericHashOctets(LA_HASH_SHAKE256), 32u);
}

// The selected member hashes as an object of its own class does.
TEST(GenericHash, MembersGiveTheFactoryDigests) {
    LaGenericHash g(LA_HASH_MD5);
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}) {
        const auto id = static_cast<LaHashAlgo>(n);
        SCOPED_TRACE(n);
        g.setHashAlgo(id);
        g.current->hash(kAbc, 3);
        std::unique_ptr<LaHash> own(laHashCreateObject(id));
        own->hash(kAbc, 3);
        EXPECT_EQ(toHex(g.current->getHashPtr(), g.current->getHashOctets()),
                  toHex(own->getHashPtr(), own->getHashOctets()));
    }
}

TEST(GenericHash, Sha3MemberSwitchesItsLength) {
    LaGenericHash g(LA_HASH_SHA3_256);
    LaHash *member = g.current;
    EXPECT_EQ(member->getId(), LA_HASH_SHA3_256);
    EXPECT_EQ(member->getHashOctets(), 32u);
    g.setHashAlgo(LA_HASH_SHA3_512);
    // One object serves both lengths, so a pointer kept from before the switch now reports 64
    // octets instead of 32.
    EXPECT_EQ(g.current, member);
    EXPECT_EQ(g.current->getHashOctets(), 64u);
    EXPECT_EQ(g.current->getId(), LA_HASH_SHA3_512);
}

// Selecting closes an open session of the member: the caller must begin with init.
TEST(GenericHash, SelectionClosesTheSession) {
    LaGenericHash g(LA_HASH_SHA256);
    g.current->init();
    g.current->step(kAbc, 3);
    // Choosing the algorithm already in use is no shortcut: it still closes the session.
    g.setHashAlgo(LA_HASH_SHA256);
    EXPECT_THROW(g.current->step(kAbc, 3), LaFsmException);
    // hash() needs no init before it, and the prefix is that of "abc" alone, so the octets stepped
    // earlier left no trace.
    g.current->hash(kAbc, 3);
    EXPECT_EQ(toHex(g.current->getHashPtr(), 4), "ba7816bf");
}

TEST(GenericHash, UnknownIdentifiersThrowAndKeepTheSelection) {
    LaGenericHash g(LA_HASH_SHA384);
    LaHash *before = g.current;
    for (int n : {0, 16, -3}) {
        SCOPED_TRACE(n);
        const auto id = static_cast<LaHashAlgo>(n);
        std::string text = thrownText<LaArgumentRangeException>([&] { g.setHashAlgo(id); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Nieznany identyfikator algorytmu.",
                               "LaGenericHash::setHashAlgo", LAGENERICHASH_FILE));
        EXPECT_EQ(g.current, before);
        text = thrownText<LaArgumentRangeException>([&] { LaGenericHash::getGenericHashOctets(id); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Nieznany identyfikator algorytmu.",
                               "LaGenericHash::getGenericHashOctets", LAGENERICHASH_FILE));
        // The constructor selects through setHashAlgo, hence the function name expected in the
        // text.
        text = thrownText<LaArgumentRangeException>([&] { LaGenericHash bad(id); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Nieznany identyfikator algorytmu.",
                               "LaGenericHash::setHashAlgo", LAGENERICHASH_FILE));
    }
}
