// Opening a document in the application the desktop associates with its type.

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QPushButton>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <mutex>
#include <vector>

#include "src/qtgui/desktopentry.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/lockedfiles.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/ovguiutils.h"

// Decides whether a document may be shown, finds the desktop's default application for it and
// starts that as a child process. openDocument runs the checks in order: extension, type by name
// and by content, associated application, then the lock and the user's consent. Only after these
// does startViewer turn the desktop entry into a command and spawn it. A viewer that is not waited
// for goes into a process-wide list guarded by a mutex, and the next such start clears the ended
// ones from it.
extern char **environ;

namespace {

constexpr char kOwnDesktopEntry[] = "orvalis_signer.desktop";
constexpr int kQuerySeconds = 10;

const char *const kRefusedExtensions[] = {".exe", ".com", ".dll"};
// Script types: openDocument shows these in the default application for text/plain instead of the
// one associated with them, so they are displayed and not run.
const char *const kEditedExtensions[] = {".bat", ".cmd", ".js", ".vbs", ".vbe", ".jse", ".wsf", ".wsh", ".reg"};
// Types that would run rather than show: programs, libraries and desktop entries.
const char *const kRefusedTypes[] = {"application/x-executable",     "application/x-pie-executable",
                                     "application/x-sharedlib",      "application/x-desktop",
                                     "application/x-msdownload",     "application/x-ms-dos-executable",
                                     "application/vnd.microsoft.portable-executable"};

template <std::size_t N>
bool listed(const char *const (&list)[N], const QString &value)
{
    // Whole entries are compared without regard to case, so ".EXE" matches ".exe". An empty value
    // matches none of the lists here.
    for (const char *entry : list)
        if (value.compare(QLatin1String(entry), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The type itself only: scripts descend from the executable type, and they
// are opened for editing.
bool refusedType(const QMimeType &type) { return type.isValid() && listed(kRefusedTypes, type.name()); }

// The desktop id of the type's default application; empty when there is none.
QString defaultApplication(const QString &mimeType)
{
    QProcess query;
    query.setProcessChannelMode(QProcess::SeparateChannels);
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // Also false when xdg-mime could not be started. After kill() the second wait lets the process
    // end before the QProcess object is destroyed.
    if (!query.waitForFinished(kQuerySeconds * 1000)) {
        query.kill();
        query.waitForFinished();
        return {};
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return {};
    // The output ends in a line break, which would otherwise become part of the desktop id. Empty
    // output means no default application.
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}

enum class Started { Ok, NoApplication, Failed };

// Viewers started without waiting: collected once they have ended, at the
// next start, so that no thread of ours outlives the program.
void collectEndedViewers(pid_t started = -1)
{
    static std::mutex lock;
    static std::vector<pid_t> running;
    const std::lock_guard<std::mutex> guard(lock);
    // waitpid with WNOHANG gives 0 while the child still runs, so that pid stays. The pid itself
    // (ended) or -1 (no such child) drops it from the list.
    std::erase_if(running, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
    if (started > 0)
        running.push_back(started);
}

// Ok means that the process was started; the viewer's own exit status is not looked at, even when
// waiting.
Started startViewer(const QString &desktopId, const QString &path, bool wait)
{
    const std::string entry = findDesktopEntry(desktopId.toStdString());
    if (entry.empty())
        return Started::NoApplication;
    const std::vector<std::string> command = desktopEntryCommand(entry, path.toUtf8().toStdString());
    if (command.empty())
        return Started::Failed;
    // The pointers refer to the strings in `command`, which must stay alive and unchanged until
    // the spawn has returned. The closing null marks the end of the arguments.
    std::vector<char *> argv;
    for (const std::string &argument : command)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself, so anything but 0 is a failure. A program name
    // without a slash is searched for in PATH.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return Started::Failed;
    auto reap = [pid] {
        int status = 0;
        // A signal can interrupt the wait with EINTR while the viewer still runs, so the call is
        // repeated.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    };
    if (wait)
        reap();
    else
        collectEndedViewers(pid);
    return Started::Ok;
}

bool userAccepts()
{
    OrvalisMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QString::fromUtf8(kApplicationTitle));
    box.setText(QCoreApplication::translate("OVGuiUtils", "Uwaga!"));
    box.setInformativeText(QCoreApplication::translate(
        "OVGuiUtils",
        "Prezentacja podpisywanych danych odbywa się z wykorzystaniem skojarzenia rozszerzenia pliku z aplikacją "
        "przypisaną do niego w systemie operacyjnym. Ponieważ skojarzenia te mogą zostać zmienione bez wiedzy "
        "użytkownika, a także z powodu występowania wielu formatów danych, w których aktywna zawartość (np. makra) "
        "może zmieniać sposób wyświetlania, oprogramowanie Orvalis nie odpowiada za poprawność prezentacji danych. "
        "Użytkownik aplikacji odpowiedzialny jest za stosowanie takich formatów danych, których prezentacja jest "
        "uniezależniona od czasu i miejsca."));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    // Cancel is the default, so pressing Enter without choosing does not accept; any result other
    // than Ok counts as a refusal.
    box.setDefaultButton(QMessageBox::Cancel);
    box.button(QMessageBox::Cancel)->setText(QCoreApplication::translate("OVGuiUtils", "Anuluj"));
    return box.exec() == QMessageBox::Ok;
}

}  // namespace

namespace OVGuiUtils {

int openDocument(const QString &path, LockedFiles *lockedFiles, bool setReadOnly, bool wait, bool showWarning)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    // The extension runs from the last dot: "a.tar.gz" gives ".gz" and ".profile" gives
    // ".profile". A name without a dot has none and ends in 1 below.
    const int dot = fileName.lastIndexOf('.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);
    if (listed(kRefusedExtensions, extension))
        return 4;
    const bool edit = listed(kEditedExtensions, extension);
    if (extension.isEmpty())
        return 1;

    QMimeDatabase mimes;
    const QList<QMimeType> byName = mimes.mimeTypesForFileName(fileName);
    if (byName.isEmpty())
        return 1;
    // The content is checked as well as the name, so a program renamed to "report.pdf" is still
    // refused with 4.
    if (refusedType(byName.first()) || refusedType(mimes.mimeTypeForFile(info, QMimeDatabase::MatchContent)))
        return 4;
    const QString associated = defaultApplication(byName.first().name());
    // Tested on the associated application even for edited types, since handing the document to
    // this program would only lead back here.
    if (associated == QLatin1String(kOwnDesktopEntry))
        return 6;
    // An edited type needs no association of its own: an empty `associated` does no harm if
    // text/plain has an application.
    const QString viewer = edit ? defaultApplication(QStringLiteral("text/plain")) : associated;
    if (viewer.isEmpty())
        return 1;

    // From here on each way out has to release the lock. It is taken before the question, so the
    // document is already held while the user decides.
    if (lockedFiles && lockedFiles->lockFile(path, setReadOnly) != 0)
        return 3;
    if (showWarning && !userAccepts()) {
        if (lockedFiles)
            lockedFiles->unlockFile(path);
        return 5;
    }
    // An absolute path never reads as an option of the viewer.
    const Started started = startViewer(viewer, info.absoluteFilePath(), wait);
    // With `wait` the viewer has ended by now; without it the lock is released right after the
    // start. This also runs when the start failed.
    if (lockedFiles)
        lockedFiles->unlockFile(path);
    switch (started) {
    case Started::Ok: return 0;
    case Started::NoApplication: return 1;
    case Started::Failed: return 2;
    }
    return 2;
}

}  // namespace OVGuiUtils
