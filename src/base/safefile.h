#pragma once

// An output file that removes itself unless its owner sets the removal mode
// to 0 once the output is complete.
//
// open() never writes over what stands at the path: a regular file (or
// nothing) there is written through a new file beside it, which commit()
// renames over the path (through the calling thread's publish gate, if
// any). Anything else at the path (a device, a pipe) is written directly
// and never removed. The new file is removed only while it is the file
// this object created.

#include <cstdint>
#include <string>

#include "libutils/src/file.h"
#include "src/base/publishgate.h"

class SafeFile : public File {
public:
    static constexpr std::int32_t kKeep = 0;
    static constexpr std::int32_t kWipe = 1;    // overwritten, then deleted
    static constexpr std::int32_t kDelete = 2;

    SafeFile() = default;
    // A guard of `path`, which its owner creates and writes itself.
    SafeFile(const char *path, std::int32_t mode) : removalMode(mode), path_(path ? path : "") {}
    // Closes the file; a new file beside the output is renamed over it in
    // mode 0 (kept), else removed by the mode.
    ~SafeFile() override;

    // Opens the output `path` with `mode` (a "w" mode) as the class comment
    // says; a symbolic link is followed to the file it names. True on success.
    bool open(const char *path, const char *mode);
    // True when the file closed without error (its data on the disk).
    bool close();
    // Closes the file and moves the output into place; the mode becomes 0.
    // False when closing or moving fails; the new file is then removed by
    // the mode in force before.
    bool commit();
    // Writes size * count bytes at once: the count, or -1.
    std::int32_t write(const void *buffer, std::int32_t size, std::int32_t count);
    // A file synced at its close starts writing what it was given back to
    // the disk every few MiB, so that the close waits for little.
    std::int16_t Write(std::int32_t len, const void *buf) override;

    std::int32_t removalMode = kKeep;

private:
    // Removes path_ by the removal mode.
    void remove();

    // The file this object removes when it is not kept.
    std::string path_;
    // Of path_ when this object created it.
    FileIdentity created_;
    bool createdKnown_ = false;
    // Where commit() renames path_; empty when path_ is the output itself.
    std::string target_;
    bool closeFailed_ = false;
    // Bytes written since the last start of the write-back.
    std::int64_t unsynced_ = 0;
};
