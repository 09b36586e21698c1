#include "src/qtgui/actionthreads.h"

#include <QCoreApplication>
#include <QIcon>
#include <QTreeWidgetItem>

#include <ctime>

#include "libutils/src/logger.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tokensession.h"
#include "src/qtgui/secretkind.h"
#include "src/qtgui/signingtokenuse.h"

namespace {

// Entry types of the file list.
constexpr int kFileEntry = 1002;
constexpr int kResultLine = 0;
const char kRedDocumentImage[] = ":/images/images/doc_red.png";

// Built from the file, so that no pixmap is made off the GUI thread.
QIcon redDocumentIcon()
{
    QIcon icon;
    icon.addFile(kRedDocumentImage, QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

bool isSuccess(int code)
{
    return code >= 0 && code <= 10;
}

// A file entry for the input with one result line under it.
QTreeWidgetItem *fileEntry(const OVTaskParam &param, bool redIcon, const QString &line)
{
    auto *item = new QTreeWidgetItem(kFileEntry);
    item->setText(0, param.inputPath);
    if (redIcon)
        item->setIcon(0, redDocumentIcon());
    auto *child = new QTreeWidgetItem(kResultLine);
    child->setText(0, line);
    item->addChild(child);
    return item;
}

void requestMessage(const QString &text)
{
    auto *message = new ShowMessageBoxEvent;
    message->icon = 3;
    message->text = text;
    guiCtx().postEventAndWait(message);
}

}  // namespace

OrvalisAbstractActionQThread::OrvalisAbstractActionQThread(QObject *receiver)
    : receiver(receiver),
      profileKind(guiCtx().profileKind),
      logoutAtEnd(guiCtx().guiConfig && guiCtx().guiConfig->pinQueryType == AskEveryTime),
      report(guiCtx())
{
}

OrvalisAbstractActionQThread::~OrvalisAbstractActionQThread()
{
    receiver = nullptr;
}

void OrvalisAbstractActionQThread::run()
{
    OrvGuiCtx &context = guiCtx();
    SigningTokenUse token;
    auto *event = new OVResultEvent;
    event->taskParam = taskParam;
    int code = 0;
    {
        const TaskReport::Use use(report);
        const PublishGate::Installed publishing(ticket->gate());
        try {
            code = processFile(event);
        } catch (...) {
            code = -20;
        }
    }
    const bool kept = ticket->end();
    // Also for a task left behind: the token has signed by now.
    token.end(engineContext(), logoutAtEnd);
    if (!kept) {
        // Abandoned: the window has ended the run without this file, and
        // its report goes with it.
        delete event->resultItem;
        delete event;
        return;
    }
    report.deliver(context);
    event->addResult(code, context.resultText(), context.currentAction, true);

    auto *progressEvent = new ProgressBarEvent;
    progressEvent->setValue(int(progress));
    if (taskParam)
        progressEvent->setText(taskParam->chosenInputPath.isEmpty() ? taskParam->inputPath
                                                                     : taskParam->chosenInputPath);
    QCoreApplication::postEvent(receiver, event, Qt::NormalEventPriority);
    QCoreApplication::postEvent(receiver, progressEvent, Qt::NormalEventPriority);
}

int OrvalisAbstractActionQThread::processFile(OVResultEvent *event)
{
    OrvGuiCtx &context = guiCtx();
    if (!taskParam)
        return -20;
    for (;;) {
        int code = context.askPinFromWorker();
        if (code == -1)
            taskParam->skip = true;
        else if (!isSuccess(code))
            return code;
        code = preTask(taskParam, event);
        if (!isSuccess(code))
            return code;
        if (ticket->abandoned())
            return -1;
        code = task(taskParam, event);
        if (ticket->abandoned())
            return code;
        if (code == 46 || code == 146) {
            context.checkRemoteTokenSession();
            requestMessage(QCoreApplication::translate("OrvalisAbstractActionQThread", "Błędny Pin!"));
            continue;
        }
        if (code == 35) {
            requestMessage(QCoreApplication::translate("OrvalisAbstractActionQThread", "Brak Pinu tokenu do podpisu!"));
            continue;
        }
        if (isSuccess(code))
            return ticket->claim() ? postTask(taskParam, event) : code;
        return code;
    }
}

int OrvalisAbstractActionQThread::task(QSharedPointer<OVTaskParam>, OVResultEvent *)
{
    return 0;
}

int OrvalisAbstractActionQThread::preTask(QSharedPointer<OVTaskParam> param, OVResultEvent *event)
{
    OrvGuiCtx &context = guiCtx();
    if (param->skip || context.cancelAll)
        return skipFile(param, event);
    const int code = context.prepareOutputFile(param);
    if (code > 10 || code < 0) {
        const QString error = context.errorText(code);
        switch (context.currentAction) {
        case 2:
        case 3:
            event->resultItem = fileEntry(*param, true, QCoreApplication::translate("OrvalisAbstractActionQThread", "Błąd weryfikacji podpisu: ") + error);
            break;
        case 8:
            event->resultItem = fileEntry(*param, false, QCoreApplication::translate("OrvalisAbstractActionQThread", "Błąd tworzenia postaci LONG: ") + error);
            break;
        case 9:
            event->resultItem = fileEntry(*param, false, QCoreApplication::translate("OrvalisAbstractActionQThread", "Błąd tworzenia postaci archiwalnej: ") + error);
            break;
        default:
            break;
        }
        return code;
    }
    if (param->skip || context.cancelAll)
        return skipFile(param, event);
    return code;
}

int OrvalisAbstractActionQThread::skipFile(QSharedPointer<OVTaskParam> param, OVResultEvent *event)
{
    const QString message = QCoreApplication::translate("OrvalisAbstractActionQThread", "Dokument pominięty na żądanie użytkownika");
    switch (guiCtx().currentAction) {
    case 1:
    case 5:
    case 6:
    case 7: {
        auto *item = new QTreeWidgetItem(kResultLine);
        item->setText(0, message);
        delete event->resultItem;
        event->resultItem = item;
        break;
    }
    case 2:
    case 3:
        delete event->resultItem;
        event->resultItem = fileEntry(*param, true, message);
        break;
    case 8:
    case 9:
        delete event->resultItem;
        event->resultItem = fileEntry(*param, false, message);
        break;
    default:
        break;
    }
    return -1;
}

int OrvalisAbstractActionQThread::postTask(QSharedPointer<OVTaskParam> param, OVResultEvent *)
{
    return guiCtx().finishOutputFile(param);
}

int ActionThreadSignature::task(QSharedPointer<OVTaskParam> param, OVResultEvent *event)
{
    OrvGuiCtx &context = guiCtx();
    int code;
    if (param->action == 5)
        code = context.addSignature(param, event);
    else if (param->action == 12)
        code = context.seal(param, event);
    else
        code = context.sign(param, event);
    if (ticket->abandoned())
        return code;

    std::uint8_t zVera = 0, kLoma = 0;
    const bool isZVera = orvSignTokenIsZVera(engineContext(), &zVera) == 0 && zVera != 0;
    const bool isKLoma = orvSignTokenIsKLoma(engineContext(), &kLoma) == 0 && kLoma != 0;
    if ((isZVera || isKLoma) && profileKind == 5 && param->action != 12) {
        QString end;
        QString reader = isZVera ? QStringLiteral("zVera") : QStringLiteral("kLoma");
        if (Pkcs11Utils::instance().tokenValidityTime(end, reader) != 0) {
            Logger *logger = getLogger();
            if (logger->isLevelEnabled(kLogInfo))
                logger->info("ActionThreadSignature::task could not get token validity time");
        }
        const QString soon = QString::fromStdString(sessionTimeText(std::time(nullptr) + 10));
        if (end.isEmpty() || end < soon) {
            context.checkRemoteTokenSession();
            orvLogoutDevice(engineContext());
            orvCleanPIN(engineContext(), SigningKey);
        }
    }
    return code;
}

int ActionThreadAddSignature::task(QSharedPointer<OVTaskParam> param, OVResultEvent *event)
{
    return guiCtx().addSignature(param, event);
}

int ActionThreadTimestamp::task(QSharedPointer<OVTaskParam> param, OVResultEvent *)
{
    return guiCtx().timestamp(param);
}

int ActionThreadContrSignature::task(QSharedPointer<OVTaskParam> param, OVResultEvent *event)
{
    // The message information stays with the record (which releases it): the
    // page's result tree still points into it, and a second run after a
    // cancel countersigns the same files with it again (an XML file read
    // afresh: counterSign).
    return guiCtx().counterSign(param, event);
}

int ActionThreadConvertToLong::task(QSharedPointer<OVTaskParam> param, OVResultEvent *event)
{
    return guiCtx().convertToLong(param, event);
}

int ActionThreadAddArchiveForm::task(QSharedPointer<OVTaskParam> param, OVResultEvent *event)
{
    return guiCtx().addArchiveForm(param, event);
}

int ActionThreadVerify::task(QSharedPointer<OVTaskParam> param, OVResultEvent *event)
{
    OrvGuiCtx &context = guiCtx();
    const int code = context.verifySignature(param, event);
    if (code > 10 && event->resultItem) {
        event->resultItem->setIcon(0, redDocumentIcon());
        auto *child = new QTreeWidgetItem(kResultLine);
        child->setText(0, QCoreApplication::translate("OrvalisAbstractActionQThread", "Błąd weryfikacji podpisu: ") + context.errorText(code));
        event->resultItem->addChild(child);
    }
    return code;
}
