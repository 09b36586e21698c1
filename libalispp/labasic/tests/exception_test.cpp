/*
 * Checks the library's exception classes: their texts, their inheritance, and who owns the
 * characters they return. Some classes point at constant text, which the tests prove by comparing
 * addresses after copying. LaMemException and LaBadKeyLengthException build text or details from
 * their arguments, so there a copy must have different addresses and outlive its source. The
 * throwing macros are checked by catching what they throw and comparing the recorded site with
 * THIS_FILE.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

#include "labasic/laexception.h"
#include "testsupport/exception_text.h"

using orvalis::test::isSiteText;

namespace {

// Must match the path that the throwing macros record for this source file.
constexpr const char *THIS_FILE = "libalispp/labasic/tests/exception_test.cpp";

std::string defaultText(const std::string &cls) {
    return "LIBRARY: libalispp\nEXCEPTION: " + cls + "\nREASON: ???\nFUNCTION: ???\nFILE: ???\nLINE: ???\n";
}

// A default-constructed `E` names `E` itself, has no details, and is caught
// as `Base`, as LaException and as std::exception, keeping its type.
template <class E, class Base>
void checkClass(const char *name) {
    // One template body serves the whole list of classes, so the trace is what tells which one
    // failed.
    SCOPED_TRACE(name);
    const E e;
    // Comparing with a std::string compares characters; two plain char pointers, as further down,
    // are compared by address.
    EXPECT_EQ(e.what(), defaultText(name));
    EXPECT_EQ(e.getDetails(), nullptr);
    try {
        throw e;
    } catch (const Base &caught) {
        // typeid on a reference to a polymorphic class gives the dynamic type, so this fails if
        // the object was sliced on its way to the base handler.
        EXPECT_EQ(typeid(caught), typeid(E));
        // Both sides are char pointers: the thrown copy has to return the very same constant, not
        // an equal one.
        EXPECT_EQ(caught.what(), e.what());
    }
    try {
        throw e;
    } catch (const LaException &caught) {
        EXPECT_EQ(typeid(caught), typeid(E));
    }
    try {
        throw e;
    } catch (const std::exception &caught) {
        EXPECT_EQ(typeid(caught), typeid(E));
    }
}

// The expected name is made from the class token itself, so the type and the text it is checked
// against cannot drift apart.
#define CHECK_CLASS(cls, base) checkClass<cls, base>(#cls)

}  // namespace

TEST(LaException, EveryClassHasItsOwnDefaultTextAndIsCaughtByItsBase) {
    // The second argument proves that the class derives from that base, though not that it is the
    // immediate parent, since a handler accepts more distant ancestors too.
    CHECK_CLASS(LaException, std::exception);
    CHECK_CLASS(LaLibException, LaException);
    CHECK_CLASS(LaCriticalException, LaLibException);
    CHECK_CLASS(LaAccessException, LaCriticalException);
    CHECK_CLASS(LaArgumentRangeException, LaCriticalException);
    CHECK_CLASS(LaConversionException, LaCriticalException);
    CHECK_CLASS(LaWrongSyntaxException, LaConversionException);
    CHECK_CLASS(LaFsmException, LaCriticalException);
    CHECK_CLASS(LaInternalErrorException, LaCriticalException);
    CHECK_CLASS(LaInvException, LaCriticalException);
    CHECK_CLASS(LaDivByZeroException, LaInvException);
    CHECK_CLASS(LaLibNotImplementedException, LaCriticalException);
    CHECK_CLASS(LaNotInitException, LaCriticalException);
    CHECK_CLASS(LaRevException, LaCriticalException);
    CHECK_CLASS(LaEncryptionDecryptionException, LaLibException);
    CHECK_CLASS(LaInvalidKeyException, LaEncryptionDecryptionException);
    CHECK_CLASS(LaMessageToLongException, LaEncryptionDecryptionException);
    CHECK_CLASS(LaWeakKeyException, LaEncryptionDecryptionException);
    CHECK_CLASS(LaBufferOverlapException, LaLibException);
    CHECK_CLASS(LaRbgCycleException, LaLibException);
    CHECK_CLASS(LaRbgNotInitialisedException, LaLibException);
}

TEST(LaException, SiblingClassesStayDistinguishable) {
    bool caughtAsSibling = false;
    try {
        // Handlers are tried in order. The access handler stands first and would win if the two
        // classes were related; the shared base below it must catch the exception instead.
        throw LaArgumentRangeException();
    } catch (const LaAccessException &) {
        caughtAsSibling = true;
    } catch (const LaCriticalException &) {
    }
    EXPECT_FALSE(caughtAsSibling);
    try {
        // The reverse direction: the subclass handler comes first and has to be passed over for an
        // object of the base type.
        throw LaInvException();
    } catch (const LaDivByZeroException &) {
        ADD_FAILURE() << "a base caught as its subclass";
    } catch (const LaInvException &) {
    }
}

TEST(LaException, SiteTextIsTheConstantAndSurvivesCopies) {
    const char *thrown = nullptr;
    std::unique_ptr<LaFsmException> copy;
    try {
        LA_THROW(LaFsmException, "Nie rozpoczęta sesja.", "LaEcb::step");
    } catch (const LaFsmException &e) {
        // Keeping this pointer beyond the handler works because the text is a constant that does
        // not belong to the exception object.
        thrown = e.what();
        EXPECT_TRUE(isSiteText(thrown, "LaFsmException", "Nie rozpoczęta sesja.", "LaEcb::step", THIS_FILE));
        EXPECT_EQ(e.getDetails(), nullptr);
        // The copy is made on the heap so that it outlives the handler and with it the thrown
        // object.
        copy = std::make_unique<LaFsmException>(e);
    }
    // Still the same constant after the thrown object is gone.
    EXPECT_EQ(copy->what(), thrown);
    LaFsmException assigned;
    // Assignment has to replace the default text by the pointer taken from the other object.
    assigned = *copy;
    EXPECT_EQ(assigned.what(), thrown);
}

TEST(LaException, SetTextAndSetDetailsOnlyPoint) {
    // Static arrays, because the exception stores the pointers and leaves it to the caller to keep
    // the characters alive. The comparisons below are by address.
    static const char text[] = "some text";
    static const char details[] = "some details";
    LaAccessException e;
    e.setText(text);
    e.setDetails(details);
    EXPECT_EQ(e.what(), text);
    EXPECT_EQ(e.getDetails(), details);
}

TEST(LaMemException, TextNamesSizeFileAndLine) {
    // 8000 is 0x1f40, padded to eight hexadecimal digits in the text. The line number is passed as
    // a string, and this text has no FUNCTION line.
    const LaMemException e(8000, "libalispp/labasic/lacommon/laoctmem.cpp", "30");
    EXPECT_STREQ(e.what(),
                 "LIBRARY: libalispp\nEXCEPTION: LaMemException\n"
                 "REASON: out of memory during allocation 0x00001f40 octets\n"
                 "FILE: libalispp/labasic/lacommon/laoctmem.cpp\nLINE: 30\n");
    EXPECT_EQ(e.getSize(), 8000u);
    EXPECT_EQ(e.getDetails(), nullptr);
}

TEST(LaMemException, LongFileAndLineKeepOnlyTheirTails) {
    // The letters change exactly at the cut: of 1100 characters the first 84 are dropped and 1016
    // stay. The line text likewise loses its first 6 of 30 characters and keeps 24.
    const std::string file = std::string(84, 'a') + std::string(1016, 'b');  // 1100 characters
    const std::string line = "999999" + std::string(24, '7');               // 30 characters
    const LaMemException e(0xFFFFFFFFu, file.c_str(), line.c_str());
    const std::string expected = "LIBRARY: libalispp\nEXCEPTION: LaMemException\n"
                                 "REASON: out of memory during allocation 0xffffffff octets\n"
                                 "FILE: " + std::string(1016, 'b') + "\nLINE: " + std::string(24, '7') + "\n";
    EXPECT_EQ(e.what(), expected);
    // Texts at the limits are kept whole.
    const LaMemException exact(1, std::string(1016, 'c').c_str(), std::string(24, '1').c_str());
    // The strings given to the constructor were temporaries and are gone by now, so this also
    // depends on the exception holding its own characters.
    EXPECT_NE(std::string(exact.what()).find("FILE: " + std::string(1016, 'c') + "\nLINE: " + std::string(24, '1')),
              std::string::npos);
}

TEST(LaMemException, CopyOwnsItsText) {
    const std::string expected = "LIBRARY: libalispp\nEXCEPTION: LaMemException\n"
                                 "REASON: out of memory during allocation 0x00000010 octets\nFILE: f.cpp\nLINE: 7\n";
    // On the heap, so that the source can be destroyed while its copies are still in use.
    auto source = std::make_unique<LaMemException>(16, "f.cpp", "7");
    const LaMemException copy(*source);
    LaMemException assigned(1, "other.cpp", "1");
    assigned = *source;
    // Different addresses mean that the copy refers to its own text.
    EXPECT_NE(copy.what(), source->what());
    // The source goes before the texts are read; a copy that shared its storage would now point at
    // freed memory.
    source.reset();
    EXPECT_EQ(copy.what(), expected);
    EXPECT_EQ(assigned.what(), expected);
    EXPECT_EQ(copy.getSize(), 16u);
    EXPECT_EQ(assigned.getSize(), 16u);
}

TEST(LaMemException, ThrowMacroNamesTheSite) {
    try {
        LA_THROW_MEM(16);
    } catch (const LaException &e) {
        // ASSERT rather than EXPECT, because the static_cast below is valid only for this exact
        // type.
        ASSERT_EQ(typeid(e), typeid(LaMemException));
        EXPECT_EQ(static_cast<const LaMemException &>(e).getSize(), 16u);
        const std::string text = e.what();
        // The search stops right after "LINE: " because the number shifts whenever lines are added
        // above the throw.
        EXPECT_NE(text.find("REASON: out of memory during allocation 0x00000010 octets\nFILE: " +
                            std::string(THIS_FILE) + "\nLINE: "),
                  std::string::npos)
            << text;
    }
}

TEST(LaBadKeyLengthException, DetailsCarryTheFourLengths) {
    try {
        LA_THROW_BAD_KEY_LENGTH(20, 16, 32, 8, "void LaBc::setKey(...)");
    } catch (const LaEncryptionDecryptionException &e) {
        ASSERT_EQ(typeid(e), typeid(LaBadKeyLengthException));
        EXPECT_TRUE(isSiteText(e.what(), "LaBadKeyLengthException", "", "void LaBc::setKey(...)", THIS_FILE));
        // The order is actual, minimum, maximum, step: 20, 16, 32 and 8 appear as 0x14, 0x10, 0x20
        // and 0x08.
        EXPECT_STREQ(e.getDetails(),
                     "OCTETS: 0x00000014\nMIN_OCTETS: 0x00000010\nMAX_OCTETS: 0x00000020\nSTEP_OCTETS: 0x00000008\n");
    }
    const LaBadKeyLengthException widest(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // The digits have a fixed width, so the largest values take no more room than small ones: the
    // lines have 19, 23, 23 and 24 characters with their newlines, 89 together.
    EXPECT_EQ(std::strlen(widest.getDetails()), 89u);
    EXPECT_EQ(widest.what(), defaultText("LaBadKeyLengthException"));
}

TEST(LaBadKeyLengthException, CopyOwnsItsDetails) {
    const char *expected =
        "OCTETS: 0x00000001\nMIN_OCTETS: 0x00000002\nMAX_OCTETS: 0x00000003\nSTEP_OCTETS: 0x00000004\n";
    auto source = std::make_unique<LaBadKeyLengthException>(1, 2, 3, 4);
    const LaBadKeyLengthException copy(*source);
    // Starts with other lengths, so details that were not rebuilt or copied by the assignment
    // would show as nines.
    LaBadKeyLengthException assigned(9, 9, 9, 9);
    assigned = *source;
    EXPECT_NE(copy.getDetails(), source->getDetails());
    // Both copies must still read correctly once the source and its details are gone.
    source.reset();
    EXPECT_STREQ(copy.getDetails(), expected);
    EXPECT_STREQ(assigned.getDetails(), expected);
}

TEST(LaInterruptException, CarriesTheCallbacksCode) {
    const LaInterruptException plain(3);
    EXPECT_EQ(plain.what(), defaultText("LaInterruptException"));
    EXPECT_EQ(plain.getCode(), 3);
    EXPECT_EQ(plain.getDetails(), nullptr);
    try {
        // A negative code has to come back with its sign. Unlike the plain constructor above, the
        // macro also fills in a reason and the throw site.
        LA_THROW_INTERRUPT(-7, "LaDomain::generate");
    } catch (const LaException &e) {
        ASSERT_EQ(typeid(e), typeid(LaInterruptException));
        EXPECT_EQ(static_cast<const LaInterruptException &>(e).getCode(), -7);
        EXPECT_TRUE(isSiteText(e.what(), "LaInterruptException", "function terminated by user or application",
                               "LaDomain::generate", THIS_FILE));
    }
}
