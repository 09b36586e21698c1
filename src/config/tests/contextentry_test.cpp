#include "src/config/contextentry.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Two distinct addresses stand for two contexts; the check never reads them.
alignas(8) char first[8];
alignas(8) char second[8];
ORVctx *const kFirst = reinterpret_cast<ORVctx *>(first);
ORVctx *const kSecond = reinterpret_cast<ORVctx *>(second);

class ContextEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!contextEntryChecked())
            GTEST_SKIP() << "the check runs in the test build only";
        previous_ = setContextOverlapHandler([this](const ContextOverlap &overlap) {
            const std::lock_guard<std::mutex> guard(lock_);
            overlaps_.push_back(overlap);
        });
    }
    void TearDown() override
    {
        if (contextEntryChecked())
            setContextOverlapHandler(previous_);
    }
    std::vector<ContextOverlap> overlaps()
    {
        const std::lock_guard<std::mutex> guard(lock_);
        return overlaps_;
    }

private:
    ContextOverlapHandler previous_;
    std::mutex lock_;
    std::vector<ContextOverlap> overlaps_;
};

// A thread that stays inside `context` (entered by `function`) until let go.
class Holder {
public:
    Holder(ORVctx *context, const char *function)
        : thread_([this, context, function] {
              const ContextEntries entered{function, context, 7};
              std::unique_lock<std::mutex> lock(lock_);
              inside_ = true;
              changed_.notify_all();
              changed_.wait(lock, [this] { return released_; });
          })
    {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [this] { return inside_; });
    }
    ~Holder() { release(); }
    void release()
    {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            released_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool inside_ = false;
    bool released_ = false;
    std::thread thread_;
};

TEST_F(ContextEntry, ASecondThreadInsideTheSameContextIsReported)
{
    Holder holder(kFirst, "orvProtectMessageFile");
    {
        const ContextEntries entered{"orvLogoutDevice", kFirst};
    }
    const std::vector<ContextOverlap> seen = overlaps();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].context, kFirst);
    EXPECT_EQ(seen[0].function, "orvLogoutDevice");
    EXPECT_NE(seen[0].heldBy.find("(orvProtectMessageFile)"), std::string::npos) << seen[0].heldBy;

    // The overlapping call left no mark: once the holder is out, the context is free.
    holder.release();
    std::thread([] { const ContextEntries entered{"orvSetOption", kFirst}; }).join();
    EXPECT_EQ(overlaps().size(), 1u);
}

TEST_F(ContextEntry, OtherContextsNestedCallsAndHandOversAreNotReported)
{
    {
        Holder holder(kFirst, "orvUnprotectMessageFile");
        // Another context, arguments that are no contexts, a null context.
        const ContextEntries entered{"orvTimeStampMessageFile", kSecond, static_cast<ORVctx *>(nullptr), "x", 3};
    }
    {
        // Nested fronts of one thread, the same context twice in one call.
        const ContextEntries outer{"orvCloneCtx", kFirst};
        const ContextEntries inner{"orvAddArchiveFormFile", kFirst, kFirst};
    }
    // One context handed from thread to thread between calls.
    for (int i = 0; i < 3; ++i)
        std::thread([] { const ContextEntries entered{"orvGetOption", kFirst}; }).join();
    Holder later(kFirst, "orvLogoutDevice");
    EXPECT_TRUE(overlaps().empty());
}

}  // namespace
