/*
 * Serialises renames and removals with one process-wide mutex, while a thread-local pointer tells
 * which gate the calling thread works under. publishFile and noteOwnFile add to that gate's list
 * what the work made. shutIf or removeOwnFiles, which may run on another thread, later unlinks the
 * listed files whose device and inode still match. Functions ending in Held expect the mutex to be
 * locked already, since it is not recursive.
 */
#include "src/base/publishgate.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace {

// Held for every move, every identity-checked removal and every change of a gate.
std::mutex &moves() {
    static std::mutex mutex;
    return mutex;
}

thread_local PublishGate *installedGate = nullptr;

FileIdentity identityOf(const struct stat &st) { return {st.st_dev, st.st_ino}; }

// With moves() held.
bool removeIfSameHeld(const std::string &path, const FileIdentity &identity) {
    FileIdentity current;
    if (!fileIdentity(path, current) || !(current == identity)) return false;
    return ::unlink(path.c_str()) == 0;
}

}  // namespace

bool fileIdentity(const std::string &path, FileIdentity &identity) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    identity = identityOf(st);
    return true;
}

bool fileIdentity(int descriptor, FileIdentity &identity) {
    struct stat st {};
    if (::fstat(descriptor, &st) != 0) return false;
    identity = identityOf(st);
    return true;
}

PublishGate::OwnFile *PublishGate::find(const std::string &path, const FileIdentity &identity) {
    const auto found = std::find_if(own_.begin(), own_.end(), [&](const OwnFile &file) {
        return file.path == path && file.identity == identity;
    });
    return found == own_.end() ? nullptr : &*found;
}

bool PublishGate::shutIf(const std::function<bool()> &decide) {
    const std::lock_guard lock(moves());
    // decide runs with the mutex held, so it must not call publishFile, removeIfSame or any other
    // function here that locks it.
    if (!decide()) return false;
    shut_ = true;
    removeOwnFilesHeld();
    return true;
}

void PublishGate::removeOwnFiles() {
    const std::lock_guard lock(moves());
    removeOwnFilesHeld();
}

void PublishGate::removeOwnFilesHeld() {
    for (const OwnFile &file : own_)
        if (!file.replacedOther) removeIfSameHeld(file.path, file.identity);
    // Forgotten: a file made later at one of these names may reuse the inode.
    own_.clear();
}

// Guards may nest: each restores the gate it found, so they must end in reverse order and on the
// thread that made them.
PublishGate::Installed::Installed(PublishGate &gate) : previous_(installedGate) { installedGate = &gate; }

PublishGate::Installed::~Installed() { installedGate = previous_; }

bool publishFile(const std::string &from, const std::string &to) {
    const std::lock_guard lock(moves());
    PublishGate *gate = installedGate;
    if (!gate) return ::rename(from.c_str(), to.c_str()) == 0;
    // Read under the mutex: a move either has its entry listed before shutIf gets the lock, or
    // finds the gate shut.
    if (gate->shut_) {
        errno = ECANCELED;
        return false;
    }
    FileIdentity moved, replaced;
    if (!fileIdentity(from, moved)) return false;
    // Must be read before the rename, because afterwards the name leads to the moved file.
    const bool replacing = fileIdentity(to, replaced);
    const PublishGate::OwnFile *before = replacing ? gate->find(to, replaced) : nullptr;
    // A move to a free name gives false. A move over a stranger's file gives true, and a second
    // move over that result finds the first entry and inherits true, so the output is still kept
    // when the work is given up.
    const bool replacedOther = replacing && (!before || before->replacedOther);
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    // The source has left its old name and the replaced inode number may be reused, so neither
    // entry may survive.
    std::erase_if(gate->own_, [&](const PublishGate::OwnFile &file) {
        return (file.path == from && file.identity == moved) || (replacing && file.path == to && file.identity == replaced);
    });
    gate->own_.push_back({to, moved, replacedOther});
    return true;
}

void noteOwnFile(const std::string &path, const FileIdentity &identity) {
    const std::lock_guard lock(moves());
    if (installedGate) installedGate->own_.push_back({path, identity, false});
}

bool removeIfSame(const std::string &path, const FileIdentity &identity) {
    const std::lock_guard lock(moves());
    return removeIfSameHeld(path, identity);
}

bool removePublishedFile(const std::string &path) {
    const std::lock_guard lock(moves());
    PublishGate *gate = installedGate;
    if (!gate) return ::unlink(path.c_str()) == 0;
    FileIdentity current;
    if (!fileIdentity(path, current) || !gate->find(path, current)) return false;
    // Forgotten: a file made later at that name may reuse the inode.
    std::erase_if(gate->own_, [&](const PublishGate::OwnFile &file) { return file.path == path; });
    return ::unlink(path.c_str()) == 0;
}
