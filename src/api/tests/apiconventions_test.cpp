/*
 * Checks what the API calls have in common: the last-error text, the guard that turns exceptions
 * into result codes, and the release of buffers and objects. The text is state shared by the tests
 * on one thread, so each test stores a known text before it compares. The guard is judged by both
 * its return value and the text it leaves behind. The release tests hand over heap memory, which
 * the call takes only when it accepts its arguments.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "libutils/src/vidid.h"
#include "libx509/certificate.h"
#include "src/base/api/apiguard.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvobject.h"
#include "src/base/lasterrortext.h"
#include "src/engine/orvrelease.h"

namespace {

std::string lastError() {
    std::string text;
    LastErrorText::instance().get(text);
    return text;
}

TEST(LastErrorText, NullIsIgnoredEmptyIsStored) {
    LastErrorText &holder = LastErrorText::instance();
    holder.set("pierwszy");
    holder.set(nullptr);
    EXPECT_EQ(lastError(), "pierwszy");
    EXPECT_EQ(lastError(), "pierwszy");  // reading does not empty it
    holder.set("");
    EXPECT_EQ(lastError(), "");

}

// Each thread reads only the texts it stored itself.
TEST(LastErrorText, EachThreadHasItsOwn) {
    LastErrorText::instance().set("wątek główny");
    std::vector<std::thread> writers;
    std::vector<std::string> seen(4);
    for (int i = 0; i < 4; ++i)
        writers.emplace_back([i, &seen] {
            const std::string text(100, static_cast<char>('a' + i));
            // Read before the first set, so it shows that a new thread starts with an empty text
            // and not with that of the main thread. The expected result therefore begins with "|".
            const std::string untouched = lastError();
            for (int n = 0; n < 1000; ++n) LastErrorText::instance().set(text.c_str());
            seen[static_cast<std::size_t>(i)] = untouched + "|" + LastErrorText::instance().take();
        });
    for (auto &t : writers) t.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], "|" + std::string(100, static_cast<char>('a' + i)));
    EXPECT_EQ(lastError(), "wątek główny");
    LastErrorText::instance().set("");
}

TEST(ApiGuard, ExceptionsBecomeResultCodes) {
    // The order matters: the columns of results and texts below are matched to these by index.
    const std::function<void()> throws[] = {
        [] { throw OrvApiException(33, "zły parametr"); },
        [] { throw OrvApiException(34); },
        [] { VIDID_ASSERT(1 == 2); },
        [] { throw std::runtime_error("std"); },
        [] { throw 5; },
    };
    // An API exception without its own handler is still caught as a standard one, giving 141 in
    // place of 33. A failed assertion gives 141 even with no handler selected, and whatever is not
    // caught gives 161.
    const struct {
        unsigned handlers;
        int results[5];
        const char *texts[5];  // the last-error text afterwards; null: untouched
    } cases[] = {
        {ORV_CATCH_API | ORV_CATCH_STD, {33, 34, 141, 141, 161}, {"zły parametr", nullptr, "", "std", nullptr}},
        {ORV_CATCH_API, {33, 34, 141, 161, 161}, {"zły parametr", nullptr, "", nullptr, nullptr}},
        {ORV_CATCH_STD, {141, 141, 141, 141, 161}, {"zły parametr", "", "", "std", nullptr}},
        {0, {161, 161, 141, 161, 161}, {nullptr, nullptr, "", nullptr, nullptr}},
    };
    for (const auto &c : cases)
        for (int i = 0; i < 5; ++i) {
            // A marker that shows whether the guard left the text alone or stored an empty one.
            LastErrorText::instance().set("przedtem");
            EXPECT_EQ(orvApiGuard(c.handlers,
                                  [&]() -> int {
                                      throws[i]();
                                      return 0;
                                  }),
                      c.results[i])
                << c.handlers << " " << i;
            const std::string text = lastError();
            if (!c.texts[i]) {
                EXPECT_EQ(text, "przedtem") << c.handlers << " " << i;
            } else if (i == 2) {
                // The assertion's message also names the place in the source, so only its fixed
                // part is compared.
                EXPECT_NE(text.find("Assertion 1 == 2 failed in"), std::string::npos) << text;
            } else {
                EXPECT_EQ(text, c.texts[i]) << c.handlers << " " << i;
            }
        }
    EXPECT_EQ(orvApiGuard(0, [] { return 10; }), 10);
}

TEST(ReleaseBuffers, NullNegativeAndEmpty) {
    EXPECT_EQ(orvDeleteBuffer(nullptr, 0), 20);
    EXPECT_EQ(orvDeleteBuffer(nullptr, 5), 20);
    // Still owned by the test after the refused call, so it can be read and then released by the
    // valid one.
    auto *kept = new unsigned char[4]{1, 2, 3, 4};
    EXPECT_EQ(orvDeleteBuffer(kept, -1), 20);
    EXPECT_EQ(kept[0], 1);  // refused: neither wiped nor released
    EXPECT_EQ(orvDeleteBuffer(kept, 4), 0);
    EXPECT_EQ(orvDeleteBuffer(new unsigned char[8], 0), 0);
    EXPECT_EQ(orvDeleteBuffer(new unsigned char[1]{}, 1), 0);
}

// Counts destructions in a variable of the test, which must outlive the object.
class CountedObject : public ORVObject {
public:
    explicit CountedObject(int &deleted) : deleted_(deleted) {}
    ~CountedObject() override { ++deleted_; }

private:
    int &deleted_;
};

TEST(ReleaseObjects, ThroughTheirOwnDestructors) {
    EXPECT_EQ(orvDeleteObject(nullptr), 20);
    int deleted = 0;
    // Held through the base type, so the count rises only if the virtual destructor is used.
    ORVObject *object = new CountedObject(deleted);
    EXPECT_EQ(orvDeleteObject(object), 0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(orvDeleteObject(new SignedCertificate), 0);  // a leak shows under the sanitizer

    ORVObject plain;
    EXPECT_EQ(plain.encodedLength(), 2);  // an empty element of tag 0
    EXPECT_EQ(plain.lenOfBody(), 0);
}

}  // namespace
