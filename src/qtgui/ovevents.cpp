/*
 * Implements the events' constructors, which fix each event's type number, and the result event's
 * access to its task record. Results are stored in the shared record and not in the event, so
 * copies of an event see the same list.
 */
#include "src/qtgui/ovevents.h"

#include "src/qtgui/ovtaskparam.h"

OVResultEvent::OVResultEvent() : QEvent(QEvent::Type(OVResultEventType)) {}

// Copies the shared pointer, not the record: a result added through the copy also shows up in the
// original.
OVResultEvent::OVResultEvent(const OVResultEvent &other)
    : QEvent(other), resultItem(other.resultItem), taskParam(other.taskParam)
{
}

OVResultEvent &OVResultEvent::operator=(const OVResultEvent &other)
{
    QEvent::operator=(other);
    resultItem = other.resultItem;
    taskParam = other.taskParam;
    return *this;
}

OVResultEvent::~OVResultEvent() = default;

// Returns false and stores nothing when there is no record.
bool OVResultEvent::addResult(const int &code, const QString &text, int actionType, bool atFront)
{
    if (!taskParam)
        return false;
    OVTaskResult result;
    result.code = code;
    result.actionType = actionType;
    result.text = QSharedPointer<QString>::create(text);
    if (atFront)
        taskParam->results.prepend(result);
    else
        taskParam->results.append(result);
    return true;
}

int OVResultEvent::resultCount() const
{
    return taskParam ? taskParam->results.size() : 0;
}

// Writes to notFound on both paths, so it must not be null.
OVTaskResult OVResultEvent::resultAt(int index, bool *notFound) const
{
    if (index >= 0 && index < resultCount()) {
        *notFound = false;
        return taskParam->results.at(index);
    }
    *notFound = true;
    OVTaskResult missing;
    // An empty string instead of a null pointer, so the text can be dereferenced even for a
    // missing entry.
    missing.text = QSharedPointer<QString>::create();
    return missing;
}

// A bad index yields the missing entry's code, not an error.
int OVResultEvent::resultCode(int index) const
{
    bool notFound = true;
    return resultAt(index, &notFound).code;
}

QSharedPointer<QString> OVResultEvent::allResultTexts() const
{
    auto joined = QSharedPointer<QString>::create();
    for (int i = 0; i < resultCount(); ++i) {
        // Entries with a null text are skipped: "A", null, "B" gives "AB".
        const QSharedPointer<QString> &text = taskParam->results.at(i).text;
        if (text)
            joined->append(*text);
    }
    return joined;
}

ProgressBarEvent::ProgressBarEvent() : QEvent(QEvent::Type(ProgressBarEventType)) {}

// The answer pointer starts null; the poster sets it before posting.
ShowOverwriteExtQuestionDialogEvent::ShowOverwriteExtQuestionDialogEvent()
    : QEvent(QEvent::Type(ShowOverwriteExtQuestionDialogEventType))
{
}

ShowRenameDialogEvent::ShowRenameDialogEvent() : QEvent(QEvent::Type(ShowRenameDialogEventType)) {}

ShowPinDialogEvent::ShowPinDialogEvent() : QEvent(QEvent::Type(ShowPinDialogEventType)) {}

ShowMessageBoxEvent::ShowMessageBoxEvent() : QEvent(QEvent::Type(ShowMessageBoxEventType)) {}
