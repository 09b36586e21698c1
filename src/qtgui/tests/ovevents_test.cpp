/*
 * Pins how the application's custom Qt events behave: their type numbers 1001 to 1006, their
 * default payloads, and how a result event stores, orders and shares its results. Results live in
 * a record that the event reaches through taskParam, so the storing tests start from a helper that
 * attaches one, while the first test shows the refusals without it. The progress test sends values
 * through the queue to a recording object, which needs the application object to exist first and
 * the queue to be delivered by hand.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <vector>

#include "src/qtgui/ovevents.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/progressemiter.h"
#include "testsupport/qt/qttestapp.h"

namespace {

OVResultEvent eventWithRecord()
{
    OVResultEvent event;
    event.taskParam = QSharedPointer<OVTaskParam>::create();
    return event;
}

TEST(SignerResultEvent, WithoutRecordHasNoResults)
{
    OVResultEvent event;
    EXPECT_EQ(event.type(), QEvent::Type(1001));
    EXPECT_FALSE(event.addResult(0, "x", 0, true));
    EXPECT_EQ(event.resultCount(), 0);
    EXPECT_EQ(event.resultCode(0), -20);
    EXPECT_TRUE(event.allResultTexts()->isEmpty());
}

TEST(SignerResultEvent, OutOfRangeGivesMissingResult)
{
    OVResultEvent event = eventWithRecord();
    EXPECT_EQ(event.resultCode(0), -20);
    event.addResult(7, "seven", 2, true);
    // With one result stored, 1 is the first index past the end and -1 the last before the start.
    // The flag starts as false in each round, so a true can come from resultAt alone.
    for (int index : {-1, 1, 100}) {
        bool notFound = false;
        const OVTaskResult result = event.resultAt(index, &notFound);
        EXPECT_TRUE(notFound) << index;
        EXPECT_EQ(result.code, -20);
        EXPECT_EQ(result.actionType, 4);
        ASSERT_TRUE(result.text);
        EXPECT_TRUE(result.text->isEmpty());
        EXPECT_EQ(event.resultCode(index), -20);
    }
    // Starts as true, so the check shows that a hit clears the flag and does not merely leave it.
    bool notFound = true;
    EXPECT_EQ(event.resultAt(0, &notFound).code, 7);
    EXPECT_FALSE(notFound);
}

TEST(SignerResultEvent, FrontAndBackOrderAndJoinedTexts)
{
    OVResultEvent event = eventWithRecord();
    // A last argument of true inserts at the front: codes 1, 2, 3 end up as 3, 2, 1. The texts
    // join in that stored order, "a" + "" + "b", giving "ab".
    EXPECT_TRUE(event.addResult(1, "b", 0, true));
    EXPECT_TRUE(event.addResult(2, "", 0, true));
    EXPECT_TRUE(event.addResult(3, "a", 0, true));
    EXPECT_EQ(event.resultCode(0), 3);
    EXPECT_EQ(event.resultCode(2), 1);
    EXPECT_EQ(*event.allResultTexts(), "ab");
    // With false the result goes to the back, behind 3, 2, 1, and so gets index 3.
    event.addResult(4, "c", 5, false);
    EXPECT_EQ(event.resultCode(3), 4);
    bool notFound = true;
    EXPECT_EQ(event.resultAt(3, &notFound).actionType, 5);
}

TEST(SignerResultEvent, CopiesShareRecordAndTexts)
{
    OVResultEvent event = eventWithRecord();
    event.addResult(0, "shared", 0, true);
    OVResultEvent copy(event);
    EXPECT_EQ(copy.type(), event.type());
    // Inserted at the front through the copy, which pushes "shared" to index 1 for both events and
    // raises the original's count to 2.
    copy.addResult(10, "added", 0, true);
    EXPECT_EQ(event.resultCount(), 2);
    bool notFound = true;
    // The text member is a pointer, so equality here means one string object seen from both
    // events, not just equal characters.
    EXPECT_EQ(event.resultAt(1, &notFound).text, copy.resultAt(1, &notFound).text);
}

TEST(SignerRequestEvents, TypesAndDefaults)
{
    EXPECT_EQ(ProgressBarEvent().type(), QEvent::Type(1002));
    EXPECT_EQ(ShowOverwriteExtQuestionDialogEvent().type(), QEvent::Type(1003));
    EXPECT_EQ(ShowRenameDialogEvent().type(), QEvent::Type(1004));
    EXPECT_EQ(ShowPinDialogEvent().type(), QEvent::Type(1005));
    ShowMessageBoxEvent message;
    EXPECT_EQ(message.type(), QEvent::Type(1006));
    EXPECT_EQ(message.icon, 1);
    EXPECT_TRUE(message.text.isEmpty());
}

class ProgressRecorder : public QObject {
public:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::Type(1002))
            return QObject::event(event);
        // The cast has no runtime check and rests on the type number tested above.
        auto *progress = static_cast<ProgressBarEvent *>(event);
        values.push_back(progress->value);
        texts.push_back(progress->text);
        return true;
    }
    std::vector<int> values;
    std::vector<QString> texts;
};

TEST(SignerProgressEmiter, PostsOneEventPerCall)
{
    EnsureTestApplication();
    ProgressRecorder recorder;
    ProgressEmiter emiter;
    EXPECT_FALSE(emiter.isCancelled());
    emiter.setReceiver(&recorder);
    emiter.emitProgress();
    emiter.emitDone();
    // No event loop turns in this test, so posted events would stay in the queue without this
    // call.
    QCoreApplication::sendPostedEvents(&recorder);
    EXPECT_EQ(recorder.values, (std::vector<int>{0, 100}));
    EXPECT_EQ(recorder.texts, (std::vector<QString>{QString(), QString()}));
    emiter.setCancelled(true);
    EXPECT_TRUE(emiter.isCancelled());
}

}  // namespace
