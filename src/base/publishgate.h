#pragma once

// Moving a finished file into place (renaming it over its final name) for
// work that may be given up on while it runs. The thread doing the work
// installs the work's gate; once the gate is shut nothing of the work is
// moved into place any more, and no move lands after the shut returned.
// The gate keeps the identity (device and inode) of each file the work
// created beside its outputs or moved into place, so that the files of work
// given up on can be removed, and only those: whatever another writer put
// at the same name since stays.
//
// Every move and every identity-checked removal of the process is one step
// against the others.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

// What `path` names itself (a symbolic link is not followed); false when
// nothing does.
bool fileIdentity(const std::string &path, FileIdentity &identity);
// The file open on `descriptor`.
bool fileIdentity(int descriptor, FileIdentity &identity);

class PublishGate {
public:
    PublishGate() = default;
    PublishGate(const PublishGate &) = delete;
    PublishGate &operator=(const PublishGate &) = delete;

    // Shuts the gate when `decide`, called while no move of the process is
    // under way, answers true; then removes the work's files. What `decide`
    // answered.
    bool shutIf(const std::function<bool()> &decide);
    // Removes the files the work created, and those it moved into place
    // where no file of someone else stood, that are still where it left
    // them; then forgets them all.
    void removeOwnFiles();

    // While it lives, the calling thread's moves go through `gate`.
    class Installed {
    public:
        explicit Installed(PublishGate &gate);
        ~Installed();
        Installed(const Installed &) = delete;
        Installed &operator=(const Installed &) = delete;

    private:
        PublishGate *previous_;
    };

private:
    friend bool publishFile(const std::string &from, const std::string &to);
    friend void noteOwnFile(const std::string &path, const FileIdentity &identity);
    friend bool removePublishedFile(const std::string &path);

    struct OwnFile {
        std::string path;
        FileIdentity identity;
        // Moved over a file that was not the work's: kept.
        bool replacedOther = false;
    };
    // The entry of `path` still holding `identity`, else null.
    OwnFile *find(const std::string &path, const FileIdentity &identity);
    // With every move held off; the entries are forgotten.
    void removeOwnFilesHeld();

    bool shut_ = false;
    std::vector<OwnFile> own_;
};

// Renames `from` over `to`: through the calling thread's gate when one is
// installed (false with errno ECANCELED once it is shut), else at once.
// False with errno.
bool publishFile(const std::string &from, const std::string &to);
// The calling thread's work created `path` (a file it writes before moving
// it into place): should the work be given up on, its gate removes it.
void noteOwnFile(const std::string &path, const FileIdentity &identity);
// Removes `path` when it still is the file `identity` names.
bool removeIfSame(const std::string &path, const FileIdentity &identity);
// Removes `path`, a file the caller moved there: under a gate only when it
// still is the file the gate's work moved or created there; without one,
// whatever regular file is there.
bool removePublishedFile(const std::string &path);
