#pragma once

// The events that cross from worker tasks to the action window: one-way
// reports (a file's result, the loop's progress) and requests the posting
// task waits on until the window has answered into the event's slots.

#include <QEvent>
#include <QFileInfo>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>

#include "src/qtgui/ovtaskresult.h"

class OVTaskParam;
class QTreeWidgetItem;

enum OVEventType {
    OVResultEventType = 1001,
    ProgressBarEventType = 1002,
    ShowOverwriteExtQuestionDialogEventType = 1003,
    ShowRenameDialogEventType = 1004,
    ShowPinDialogEventType = 1005,
    ShowMessageBoxEventType = 1006,
};

// The result of one file. Its results are the `results` of the shared task
// record; without a record it has none.
class OVResultEvent : public QEvent {
public:
    OVResultEvent();
    OVResultEvent(const OVResultEvent &other);
    OVResultEvent &operator=(const OVResultEvent &other);
    ~OVResultEvent() override;

    bool addResult(const int &code, const QString &text, int actionType, bool atFront);
    int resultCount() const;
    // A copy of the entry at `index`; otherwise *notFound is set and the
    // entry {-20, 4, empty} is returned.
    OVTaskResult resultAt(int index, bool *notFound) const;
    int resultCode(int index) const;
    // The texts of all results in list order, joined without separator.
    QSharedPointer<QString> allResultTexts() const;

    QTreeWidgetItem *resultItem = nullptr;
    QSharedPointer<OVTaskParam> taskParam;
};

// Progress of the task loop (percentage of started files, 100 for the last)
// or of a list download (0 one more item, 100 all done).
class ProgressBarEvent : public QEvent {
public:
    ProgressBarEvent();
    ProgressBarEvent(const ProgressBarEvent &other) = default;
    ProgressBarEvent &operator=(const ProgressBarEvent &other) = default;

    void setValue(int newValue) { value = newValue; }
    void setText(const QString &newText) { text = newText; }

    int value = 0;
    QString text;
};
Q_DECLARE_METATYPE(ProgressBarEvent)

// The output file exists: the window writes the user's choice into *answer.
class ShowOverwriteExtQuestionDialogEvent : public QEvent {
public:
    ShowOverwriteExtQuestionDialogEvent();

    QFileInfo fileInfo;
    int *answer = nullptr;
};

// A new name for the output: the window writes it into *newName (empty when
// the user cancelled).
class ShowRenameDialogEvent : public QEvent {
public:
    ShowRenameDialogEvent();

    QFileInfo fileInfo;
    QString *newName = nullptr;
};

// A PIN for the kinds in `secretKinds`: the window writes the dialog's exit
// code into *dialogResult and, when accepted, the PIN into *pin.
class ShowPinDialogEvent : public QEvent {
public:
    ShowPinDialogEvent();

    int secretKinds = 0;
    int *dialogResult = nullptr;
    QString *pin = nullptr;
    bool zVeraToken = false;
    bool kLomaToken = false;
};

// A message the user acknowledges; `icon` is a QMessageBox::Icon value.
class ShowMessageBoxEvent : public QEvent {
public:
    ShowMessageBoxEvent();

    int icon = 1;
    QString text;
};
