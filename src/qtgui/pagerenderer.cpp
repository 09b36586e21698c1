/*
 * Runs outside PDF tools under a time limit and manages the folder and file names of the page
 * images they leave. locatePrograms gives the paths, renderArguments the command line, and
 * runProgram spawns the tool and gathers its error text and exit code. Rendered files carry a page
 * number but no level, so nameRenderedPages has to follow a rendering before a name from
 * pageImageName can be found. The methods are static and share no state but the folder on disk.
 * countPages stands apart: it starts no program and uses the in-process PDF reader.
 */
#include "src/qtgui/pagerenderer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "file/cachefolder.h"
#include "libutils/src/file.h"
#include "platform/registry/registrystring.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdfsigner.h"
#include "src/qtgui/guiconfig.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kRegistryTextBytes = 256;
constexpr int kErrorOutputBytes = 64 * 1024;
const char kRendererName[] = "pdftopng";
const char kInfoName[] = "pdfinfo";

// Never negative, because poll takes a negative timeout as "wait forever"; a deadline already
// passed gives 0, a plain look without waiting.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits for `pid` until `deadline`; false when it is still running then.
bool reap(pid_t pid, Clock::time_point deadline, int &status)
{
    // The child is asked for before the clock is checked, so one that has already ended is
    // collected even when the deadline has passed. WNOHANG and the 5 ms sleep stand in for a wait
    // with a timeout, which waitpid lacks.
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return true;
        if (done < 0 && errno != EINTR)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool existingFile(const QString &path)
{
    // Qt looks through symbolic links here: a link to a regular file passes, a dangling one does
    // not.
    const QFileInfo info(path);
    return info.isAbsolute() && info.exists() && info.isFile();
}

// A folder of this user reached without a link, left with mode 0700.
bool privateFolder(const std::string &path)
{
    // A folder that is already there is no error yet; the checks below decide whether it may be
    // used.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // Owner, type and mode are checked and changed through this one descriptor, so they concern
    // the same folder even if the path is replaced meanwhile. O_NOFOLLOW makes the open fail when
    // the last part of the path is a link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    // Corrects an older folder with a wider mode, and a new one whose bits the umask cut.
    if (ok && (st.st_mode & 07777) != 0700)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

PageRenderer::ProgramRun PageRenderer::runProgram(const QString &program, const QStringList &arguments, int limitMs)
{
    ProgramRun run;
    if (!QFileInfo(program).isAbsolute())
        return run;
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> texts;
    texts.reserve(std::size_t(arguments.size()));
    for (const QString &argument : arguments)
        texts.push_back(argument.toUtf8());
    // argv holds bare pointers into `path` and `texts`, so both must stay alive and unchanged
    // until posix_spawn returns. The list has to end with a null pointer.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.constData()));
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // Both ends close on exec, so the program gets no stray descriptors; the copy that dup2 makes
    // as descriptor 2 lacks the flag and stays open.
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    // Our copy of the write end must be closed too, or the read loop would never see end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(errors[1]);
    if (spawned != 0) {
        ::close(errors[0]);
        return run;
    }
    run.started = true;

    // One deadline covers both the reading and the wait for the exit; the second does not get a
    // fresh limit.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    // The error text until the program closes it; beyond the kept part it is
    // read and dropped, so that the program never blocks on a full pipe.
    for (;;) {
        pollfd entry{errors[0], POLLIN, 0};
        const int ready = ::poll(&entry, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t got = ::read(errors[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // With 65000 bytes kept, room is 536, so a read of 4096 adds only 536 and later reads add
        // nothing.
        const int room = kErrorOutputBytes - run.errorOutput.size();
        if (room > 0)
            run.errorOutput.append(buffer, int(std::min<ssize_t>(got, room)));
    }
    ::close(errors[0]);

    int status = 0;
    if (!reap(pid, deadline, status)) {
        ::kill(pid, SIGKILL);
        // After SIGKILL a blocking wait is short, and it is needed so that no zombie stays behind.
        // The result keeps started true and exitedNormally false, so succeeded() is false.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return run;
    }
    if (WIFEXITED(status)) {
        run.exitedNormally = true;
        run.exitCode = WEXITSTATUS(status);
    }
    return run;
}

QString PageRenderer::infoProgramFor(const QString &renderer)
{
    const QFileInfo info(renderer);
    QString name = info.fileName();
    // Only the file name is changed: "/opt/pdftopng/pdftopng" becomes "/opt/pdftopng/pdfinfo".
    name.replace(QLatin1String(kRendererName), QLatin1String(kInfoName));
    return QDir(info.path()).filePath(name);
}

bool PageRenderer::locatePrograms(QString &renderer, QString &info)
{
    using namespace orvalis::platform;
    std::string text;
    // A setting that is missing or names no existing file is not an error; the search goes on with
    // the machine's key. On false, neither output has been touched.
    if (readRegistryString(RegistryHive::CurrentUser, std::string(GuiConfig::kProgramKey) + "\\Settings",
                           "GuiPDFToPNGFilePath", kRegistryTextBytes, text) &&
        existingFile(QString::fromStdString(text))) {
        renderer = QDir::toNativeSeparators(QString::fromStdString(text));
        info = infoProgramFor(renderer);
        return true;
    }
    // The failed first attempt may have left a path in the text.
    text.clear();
    if (!readRegistryString(RegistryHive::LocalMachine, GuiConfig::kProgramKey, "InstDir", kRegistryTextBytes, text))
        return false;
    QString folder = QString::fromStdString(text);
    if (folder.isEmpty())
        return false;
    // "/opt/app" and "/opt/app/" both lead to "/opt/app/pdftopng/pdftopng".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString candidate = folder + QLatin1String("pdftopng/") + QLatin1String(kRendererName);
    if (!existingFile(candidate))
        return false;
    renderer = QDir::toNativeSeparators(candidate);
    info = folder + QLatin1String("pdftopng/") + QLatin1String(kInfoName);
    return true;
}

int PageRenderer::resolution(int level)
{
    // Level 0 gives 50, level 1 gives 62 (from 62.5) and level 2 gives 78 (from 78.125).
    return int(std::trunc(50.0 * std::pow(1.25, double(level))));
}

QStringList PageRenderer::renderArguments(int level, int first, int last, const QString &document,
                                          const QString &folder)
{
    QStringList arguments{QStringLiteral("-png"), QStringLiteral("-r"), QString::number(resolution(level))};
    // With -1 `last` is ignored too, and the renderer takes the whole document.
    if (first != -1)
        arguments << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
    // An absolute path, so that no document name reads as an option.
    arguments << QFileInfo(document).absoluteFilePath() << folder;
    return arguments;
}

QString PageRenderer::pageImageName(int level, int page)
{
    // Level 2 and page 7 give "2_000007.png". Six digits are a minimum, so a longer page number is
    // not cut.
    return QString::number(std::max(level, 0)) + QLatin1Char('_') +
           QStringLiteral("%1").arg(page, 6, 10, QLatin1Char('0')) + QLatin1String(".png");
}

int PageRenderer::nameRenderedPages(const QString &folder, int level)
{
    // Names already given, such as "2_000003.png", hold no hyphen and are passed over, so images
    // of other levels stay as they are.
    static const QRegularExpression rendered(QStringLiteral("-(\\d+).png"));
    QDir dir(folder);
    int named = 0;
    const QStringList files = dir.entryList({QStringLiteral("*.png")}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &file : files) {
        const QRegularExpressionMatch match = rendered.match(file);
        if (!match.hasMatch())
            continue;
        // The renderer's own zero padding goes first, so that its width does not matter: "-03.png"
        // at level 2 becomes "3" and then "2_000003.png". One digit is always left.
        QString digits = match.captured(1);
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        // QDir::rename does not overwrite, so an older image of the same page and level is removed
        // before the second try.
        const QString name = QString::number(level) + QLatin1Char('_') + digits.rightJustified(6, QLatin1Char('0')) +
                             QLatin1String(".png");
        // A file that keeps its renderer's name would be taken for another
        // level's image at the next rendering: it goes.
        if (dir.rename(file, name) || (dir.remove(name) && dir.rename(file, name)))
            ++named;
        else
            dir.remove(file);
    }
    return named;
}

void PageRenderer::removePageImages(const QString &folder)
{
    // An empty path would make QDir mean the current directory, and its PNG files would be
    // deleted.
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    for (const QString &file : dir.entryList({QStringLiteral("*.png")}, QDir::Files | QDir::NoDotAndDotDot))
        dir.remove(file);
}

QString PageRenderer::imagesFolder()
{
    const std::string cache = orvalis::platform::orvalisCacheFolder();
    if (cache.empty())
        return QString();
    const std::string folder = cache + "/images";
    if (!privateFolder(folder))
        return QString();
    // With the trailing separator, a page file made by adding "-1.png" to this root lands inside
    // the folder.
    return QDir::toNativeSeparators(QString::fromStdString(folder)) + QDir::separator();
}

int PageRenderer::countPages(const QString &path, bool &readError)
{
    readError = false;
    File in;
    if (path.isEmpty() || in.Open(QFile::encodeName(path).constData(), "rb") != 0)
        return 0;
    try {
        PdfDocument document;
        document.load(in);
        // Thrown so that a missing trailer ends in the same handler as a refusal by the reader;
        // the trailer is dereferenced below.
        if (document.crossRefSectionCount() < 1 || !document.crossRefSectionAt(0).trailer)
            throw std::runtime_error("no trailer");
        PdfSigner signer(nullptr);
        PdfDocAnalysis analysis;
        std::vector<std::shared_ptr<PdfIndirectReference>> pages;
        signer.analyzeDocument(document, *document.crossRefSectionAt(0).trailer, analysis, pages, nullptr);
        in.Close();
        return int(pages.size());
    } catch (...) {
        // Whatever was thrown counts as unreadable; the file is still open here and is closed
        // below.
        readError = true;
    }
    in.Close();
    return 0;
}
