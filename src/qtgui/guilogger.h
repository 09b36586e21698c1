#pragma once

// The signing program's own text log "OVLogs.txt" in the user's data folder
// (subfolder "orvalis_signer"), emptied at each start. Lines are
// "yyyy-MM-dd hh:mm:ss [LEVEL] [name] message"; writes from any thread.

#include <mutex>
#include <string>

#include "file/fileio.h"

class GuiLogger {
public:
    enum Level { Fatal = 0, Error = 1, Warning = 2, Info = 3, Debug = 4, Trace = 5 };

    static GuiLogger &instance();
    // The log's file name in that folder ("OVLogs.txt" unless a program of
    // the suite names its own before the first use of instance()).
    static void setFileName(const std::string &name);
    static const std::string &fileName();

    // The log in `folder` + "/orvalis_signer/" + fileName(); disabled when that
    // cannot be created or is no regular file. The instance uses the user's
    // data folder.
    explicit GuiLogger(const std::string &folder);
    ~GuiLogger();
    GuiLogger(const GuiLogger &) = delete;
    GuiLogger &operator=(const GuiLogger &) = delete;

    // One line; `name` may be null. Nothing when the log is disabled.
    void write(int level, const char *message, const char *name);
    void error(const char *message, const char *name) { write(Error, message, name); }
    void info(const char *message, const char *name) { write(Info, message, name); }

    bool isEnabled() const { return enabled; }
    const std::string &filePath() const { return path; }

private:
    std::mutex lock;
    std::string path;
    orvalis::platform::FileHandle file = orvalis::platform::kInvalidFileHandle;
    bool enabled = false;
};
