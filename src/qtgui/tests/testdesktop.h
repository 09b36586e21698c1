#pragma once

// A desktop of the test's own under a folder: the XDG variables point into
// it, its viewer records the paths it was started on, and `associations`
// ("mime/type=entry.desktop" lines) choose "viewer.desktop" or this
// program's "orvalis_signer.desktop" per type. `mimePackage`, when given,
// adds a shared-mime-info package (before the process's first MIME lookup).
// The variables are restored when it ends. No application of the machine
// answers for a type: the system's data folder is one of the test's own that
// holds only the system's MIME database.

#include <QString>
#include <QStringList>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// A folder under `folder` to stand for the system's data folders in
// XDG_DATA_DIRS: the system's MIME database and nothing else, so that the
// applications installed on the machine (and their associations) stay out.
inline std::filesystem::path systemMimeDatabaseOnly(const std::filesystem::path &folder)
{
    const std::filesystem::path share = folder / "system-share";
    std::filesystem::create_directories(share);
    std::error_code absent;
    if (!std::filesystem::exists(std::filesystem::symlink_status(share / "mime", absent)))
        std::filesystem::create_directory_symlink("/usr/share/mime", share / "mime");
    return share;
}

class TestDesktop {
public:
    TestDesktop(const std::filesystem::path &folder, const std::string &associations,
                const std::string &mimePackage = "")
        : log_(folder / "viewed.log")
    {
        namespace fs = std::filesystem;
        const fs::path data = folder / "xdg/data", config = folder / "xdg/config";
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"}) {
            const char *value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_CONFIG_DIRS", config.c_str(), 1);
        setenv("XDG_DATA_DIRS", systemMimeDatabaseOnly(folder / "xdg").c_str(), 1);
        const fs::path script = folder / "xdg/record.sh";
        write(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log_.string() + "'\n");
        fs::permissions(script, fs::perms::owner_all);
        for (const char *viewer : {"viewer", "orvalis_signer"})
            write(data / "applications" / (std::string(viewer) + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=" + std::string(viewer) + "\nExec=" + script.string() +
                      " %f\n");
        write(config / "mimeapps.list", "[Default Applications]\n" + associations);
        if (!mimePackage.empty())
            write(data / "mime/packages/test.xml", mimePackage);
    }

    ~TestDesktop()
    {
        for (const auto &[name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    TestDesktop(const TestDesktop &) = delete;
    TestDesktop &operator=(const TestDesktop &) = delete;

    // The documents the viewer was started on, once it has written
    // `expected` of them (or after five seconds).
    QStringList viewed(int expected) const
    {
        QStringList lines;
        for (int i = 0; i < 250 && lines.size() < expected; ++i) {
            QTest::qWait(20);
            std::ifstream in(log_);
            std::stringstream text;
            text << in.rdbuf();
            lines = QString::fromStdString(text.str()).split('\n', Qt::SkipEmptyParts);
        }
        return lines;
    }

    // Forgets the documents viewed so far.
    void clear() const { std::filesystem::remove(log_); }

private:
    static void write(const std::filesystem::path &path, const std::string &text)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::filesystem::path log_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
