/*
 * Writes time-stamped, level-tagged lines to one log file below the user's data folder. The single
 * logger is built on the first call of instance(), which fixes the path, so setFileName has to
 * come before it to have an effect on the file. When the folder or file cannot be had, the
 * constructor returns without enabling the logger, and exceptions while writing are swallowed, so
 * logging does not interrupt the caller.
 */
#include "src/qtgui/guilogger.h"

#include <QDir>
#include <QStandardPaths>

#include <ctime>
#include <exception>

#include "src/misc/copyrigh.h"
#include "src/qtgui/guiexceptions.h"
#include "src/qtgui/userfiles.h"

namespace {

const char *levelTag(int level)
{
    switch (level) {
    case GuiLogger::Fatal: return "[FATAL] ";
    case GuiLogger::Error: return "[ERROR] ";
    case GuiLogger::Warning: return "[WARNING] ";
    case GuiLogger::Info: return "[INFO] ";
    case GuiLogger::Debug: return "[DEBUG] ";
    case GuiLogger::Trace: return "[TRACE] ";
    default: return "[UNKNOWN] ";
    }
}

std::string timeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant form is needed because the stamp is made before write takes its lock.
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S ", &local);
    return text;
}

std::string userDataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty())
        throw OrvGuiException("Nie udało się odnaleźć ścieżki do pliku z logami.");
    return folder.toStdString();
}

std::string &logFileName()
{
    static std::string name = "OVLogs.txt";
    return name;
}

}  // namespace

void GuiLogger::setFileName(const std::string &name) { logFileName() = name; }

const std::string &GuiLogger::fileName() { return logFileName(); }

GuiLogger &GuiLogger::instance()
{
    // A failed folder lookup becomes an empty string, which the constructor takes as "no log".
    static GuiLogger logger([] {
        try {
            return userDataFolder();
        } catch (const std::exception &) {
            return std::string();
        }
    }());
    return logger;
}

GuiLogger::GuiLogger(const std::string &folder)
{
    try {
        if (folder.empty())
            return;
        const QString logFolder = QString::fromStdString(folder) + "/orvalis_signer";
        if (!QDir().mkpath(logFolder))
            return;
        path = (logFolder + "/" + QString::fromStdString(logFileName())).toStdString();
        file = orvalis::platform::openOrCreateRegularFile(path.c_str(), orvalis::platform::kFileWrite, true);
        if (file == orvalis::platform::kInvalidFileHandle)
            return;
        // Set before the two product lines, since write drops everything while this is false.
        enabled = true;
        info(getProductInfo(4), "OV Version");
        info(getProductInfo(5), "OV Source Date");
    } catch (...) {
        enabled = false;
    }
}

GuiLogger::~GuiLogger()
{
    if (file != orvalis::platform::kInvalidFileHandle)
        orvalis::platform::closeFile(file);
}

void GuiLogger::write(int level, const char *message, const char *name)
{
    if (!enabled)
        return;
    try {
        std::string line = timeStamp() + levelTag(level);
        if (name)
            line += std::string("[") + name + "] ";
        line += message ? message : "";
        line += '\n';
        // Held only for the output; the finished line goes out in one call, so lines of different
        // threads do not mix.
        const std::lock_guard<std::mutex> hold(lock);
        orvalis::platform::writeFile(file, line.data(), line.size());
    } catch (...) {
    }
}
