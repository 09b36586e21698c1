#include "src/qtgui/taskticket.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include "src/base/filereplace.h"

bool TaskTicket::abandon()
{
    if (!work_.abandon())
        return false;
    removeOutputs();
    return true;
}

void TaskTicket::noteOutputs(const QStringList &paths)
{
    QMutexLocker lock(&mutex_);
    for (const QString &path : paths)
        if (!path.isEmpty() && !QFileInfo::exists(path) && !newOutputs_.contains(path))
            newOutputs_.append(path);
}

bool TaskTicket::end()
{
    if (work_.end())
        return true;
    removeOutputs();
    return false;
}

void TaskTicket::removeOutputs()
{
    QMutexLocker lock(&mutex_);
    for (const QString &path : newOutputs_) {
        QFile::remove(path);
        // What the engine writes before renaming it over the output.
        removeOwnTemporaries(path.toUtf8().toStdString());
    }
}
