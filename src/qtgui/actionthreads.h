#pragma once

// One task per file of a file action, run on the global thread pool: the
// secret it needs, the output-file step, the action's work, the finishing
// step, retries after a wrong PIN, then exactly one result event and one
// progress event for the file; none once its window abandoned it.

#include <QRunnable>
#include <QSharedPointer>

#include <memory>

#include "src/qtgui/enginecontextuse.h"
#include "src/qtgui/taskreport.h"
#include "src/qtgui/taskticket.h"

class OVResultEvent;
class OVTaskParam;
class QObject;

class OrvalisAbstractActionQThread : public QRunnable {
public:
    // GUI thread: the task takes the GUI context's engine context, texts,
    // profile kind and PIN query type.
    explicit OrvalisAbstractActionQThread(QObject *receiver);
    ~OrvalisAbstractActionQThread() override;

    void run() override;
    virtual int task(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    virtual int preTask(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
    virtual int postTask(QSharedPointer<OVTaskParam> param, OVResultEvent *event);

    void setTaskParam(QSharedPointer<OVTaskParam> param) { taskParam = param; }
    void setProgress(double value) { progress = value; }
    void setTicket(std::shared_ptr<TaskTicket> held) { ticket = std::move(held); }

protected:
    // The engine context the task was made with.
    ORVctx *engineContext() const { return report.engine; }

    QSharedPointer<OVTaskParam> taskParam;
    std::shared_ptr<TaskTicket> ticket = std::make_shared<TaskTicket>();
    double progress = 0;
    QObject *receiver = nullptr;
    // What the task reads of the GUI context after its work, taken as it is
    // made: a task its window gave up on never reads the context late.
    const int profileKind;
    const bool logoutAtEnd;

private:
    int processFile(OVResultEvent *event);

    TaskReport report;
    // Kept should the window give up on this task and release it.
    const EngineContextUse engine{report.engine};
    // The skip entry of the current action; answers -1.
    int skipFile(QSharedPointer<OVTaskParam> param, OVResultEvent *event);
};

class ActionThreadSignature : public OrvalisAbstractActionQThread {
public:
    using OrvalisAbstractActionQThread::OrvalisAbstractActionQThread;
    int task(QSharedPointer<OVTaskParam> param, OVResultEvent *event) override;
};

class ActionThreadAddSignature : public OrvalisAbstractActionQThread {
public:
    using OrvalisAbstractActionQThread::OrvalisAbstractActionQThread;
    int task(QSharedPointer<OVTaskParam> param, OVResultEvent *event) override;
};

class ActionThreadTimestamp : public OrvalisAbstractActionQThread {
public:
    using OrvalisAbstractActionQThread::OrvalisAbstractActionQThread;
    int task(QSharedPointer<OVTaskParam> param, OVResultEvent *event) override;
};

class ActionThreadContrSignature : public OrvalisAbstractActionQThread {
public:
    using OrvalisAbstractActionQThread::OrvalisAbstractActionQThread;
    int task(QSharedPointer<OVTaskParam> param, OVResultEvent *event) override;
};

class ActionThreadConvertToLong : public OrvalisAbstractActionQThread {
public:
    using OrvalisAbstractActionQThread::OrvalisAbstractActionQThread;
    int task(QSharedPointer<OVTaskParam> param, OVResultEvent *event) override;
};

class ActionThreadAddArchiveForm : public OrvalisAbstractActionQThread {
public:
    using OrvalisAbstractActionQThread::OrvalisAbstractActionQThread;
    int task(QSharedPointer<OVTaskParam> param, OVResultEvent *event) override;
};

class ActionThreadVerify : public OrvalisAbstractActionQThread {
public:
    using OrvalisAbstractActionQThread::OrvalisAbstractActionQThread;
    int task(QSharedPointer<OVTaskParam> param, OVResultEvent *event) override;
};
