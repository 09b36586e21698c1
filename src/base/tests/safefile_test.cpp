/*
 * Checks on real files that SafeFile puts output in place only on commit, and that
 * secureDeleteFile overwrites a file before removing its name. The program defines its own fsync,
 * which calls onSync first, so a test can look at the file between passes. A hard link made
 * beforehand keeps the overwritten bytes readable once the path is gone. Tests that change the
 * hook or a process limit put it back before they end, and the one that gives up privileges does
 * so in a forked child.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "src/base/safefile.h"
#include "src/base/securedelete.h"
#include "testsupport/tempdir.h"

using orvalis::test::TempDir;

namespace {

// Called at every fsync of the test program, before the sync itself.
std::function<void()> onSync;

// A file that cannot be opened reads as an empty string.
std::string contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An existing file is truncated and rewritten, so it keeps its mode and its other names.
void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A second name of `path`: what the deletion leaves of the file stays readable there.
std::string hardLink(const std::string &path) {
    const std::string view = path + ".view";
    EXPECT_EQ(::link(path.c_str(), view.c_str()), 0);
    return view;
}

}  // namespace

// A definition in the program takes precedence over the C library's, and C linkage gives it the
// matching name.
extern "C" int fsync(int fd) {
    if (onSync) onSync();
    // The system call is made directly, since calling fsync here would recurse.
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

TEST(SafeFile, RemovesUnlessKept) {
    TempDir dir;
    for (std::int32_t mode : {SafeFile::kWipe, SafeFile::kDelete, SafeFile::kKeep}) {
        const std::string path = dir.file("out" + std::to_string(mode)).string();
        {
            // Declared before `out`, so it is destroyed after it: the file is already closed when
            // the guard applies its mode.
            SafeFile guard(path.c_str(), mode);
            SafeFile out;
            ASSERT_TRUE(out.open(path.c_str(), "wb"));
            // As with fwrite, the result counts items, not bytes: three items of two bytes give 3.
            EXPECT_EQ(out.write("abcdef", 2, 3), 3);
            EXPECT_TRUE(out.close());
        }
        EXPECT_EQ(std::filesystem::exists(path), mode == SafeFile::kKeep) << mode;
    }
    {
        // The owner's output is complete: the mode goes to 0.
        const std::string path = dir.file("done").string();
        SafeFile out(path.c_str(), SafeFile::kWipe);
        ASSERT_TRUE(out.open(path.c_str(), "wb"));
        out.removalMode = SafeFile::kKeep;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("done")));
}

TEST(SafeFile, WritesBesideTheOutputAndReplacesItOnlyOnCommit) {
    TempDir dir;
    const std::string path = dir.file("out").string();
    // Counts everything in the folder, so a result of 1 shows that no temporary file was left
    // beside the output.
    const auto entries = [&] { return std::distance(std::filesystem::directory_iterator(dir.path()), {}); };
    writeFile(path, "stare");
    ::chmod(path.c_str(), 0640);
    for (std::int32_t mode : {SafeFile::kWipe, SafeFile::kDelete}) {
        SafeFile out;
        out.removalMode = mode;
        ASSERT_TRUE(out.open(path.c_str(), "wb+"));
        EXPECT_EQ(out.write("nowe", 1, 4), 4);
        // Not committed: the file at the path is as it was, nothing else stays.
        EXPECT_EQ(contents(path), "stare");
    }
    EXPECT_EQ(contents(path), "stare");
    EXPECT_EQ(entries(), 1);
    {
        SafeFile out;
        out.removalMode = SafeFile::kWipe;
        ASSERT_TRUE(out.open(path.c_str(), "wb+"));
        EXPECT_EQ(out.write("nowe", 1, 4), 4);
        EXPECT_TRUE(out.commit());
        // Commit switches the mode to kKeep, so the destructor leaves the finished output alone.
        EXPECT_EQ(out.removalMode, SafeFile::kKeep);
    }
    EXPECT_EQ(contents(path), "nowe");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The new file has taken over the 0640 set on the one it replaced.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), 1);

    // A link stays a link; the file it names takes the output.
    const std::string link = dir.file("link").string();
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    {
        SafeFile out;
        out.removalMode = SafeFile::kDelete;
        ASSERT_TRUE(out.open(link.c_str(), "wb"));
        EXPECT_EQ(out.write("przez", 1, 5), 5);
        EXPECT_TRUE(out.commit());
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(contents(path), "przez");
}

TEST(SafeFile, ADeviceIsWrittenInPlaceAndNeverRemoved) {
    TempDir dir;
    // /dev/full through a link, so that a removal would show without harm.
    const std::string link = dir.file("full").string();
    ASSERT_EQ(::symlink("/dev/full", link.c_str()), 0);
    {
        SafeFile out;
        out.removalMode = SafeFile::kWipe;
        ASSERT_TRUE(out.open(link.c_str(), "wb"));
        // /dev/full opens normally but fails writes with ENOSPC.
        EXPECT_EQ(out.write("abc", 1, 3), -1);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(std::filesystem::is_character_file(link));
    // A folder that cannot take the new file: nothing opened.
    SafeFile out;
    // The parent folder "brak" does not exist.
    EXPECT_FALSE(out.open(dir.file("brak/out").c_str(), "wb"));
}

TEST(SecureDelete, EachPassIsSyncedBeforeTheNext) {
    TempDir dir;
    // 40,000 bytes: a full buffer and a part of one in every pass.
    for (std::size_t size : {std::size_t{0}, std::size_t{40000}}) {
        const std::string path = dir.file("f" + std::to_string(size)).string();
        writeFile(path, std::string(size, 'x'));
        const std::string view = hardLink(path);
        std::vector<std::string> passes;
        // The hook runs before the sync, yet reading through the second name already shows what
        // the pass has written.
        onSync = [&] { passes.push_back(contents(view)); };
        EXPECT_TRUE(secureDeleteFile(path.c_str()));
        // The hook refers to `passes` and `view`, which end with this loop round, so it must not
        // outlive them.
        onSync = nullptr;
        EXPECT_FALSE(std::filesystem::exists(path));
        const std::string zeros(size, '\0');
        // Exactly three syncs are expected. The empty file has them too, giving three empty
        // strings.
        EXPECT_EQ(passes, (std::vector<std::string>{zeros, std::string(size, '\xFF'), zeros})) << size;
        EXPECT_EQ(contents(view), zeros);
    }
}

TEST(SecureDelete, ALargeSparseFileIsOverwrittenToItsEnd) {
    TempDir dir;
    const std::string path = dir.file("sparse").string();
    // One byte over 64 MiB, 67,108,865 in all. "tail" starts four bytes before that end, and the
    // gap after "head" is a hole that reads as zeros.
    constexpr std::size_t kSize = (std::size_t{64} << 20) + 1;
    {
        std::ofstream out(path, std::ios::binary);
        out << "head";
        out.seekp(static_cast<std::streamoff>(kSize - 4));
        out << "tail";
    }
    ASSERT_EQ(std::filesystem::file_size(path), kSize);
    const std::string view = hardLink(path);
    EXPECT_TRUE(secureDeleteFile(path.c_str()));
    EXPECT_EQ(contents(view), std::string(kSize, '\0'));
}

TEST(SecureDelete, AFailedPassKeepsTheFile) {
    // Writes past the file-size limit fail: the first pass stops short.
    TempDir dir;
    const std::string path = dir.file("big").string();
    writeFile(path, std::string(200000, 's'));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit goes down, so the saved value can be set again without privileges.
    limited.rlim_cur = 65536;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked only after the limit and the signal handler are back, so a
    // failed check cannot leave them changed.
    const bool deleted = secureDeleteFile(path.c_str());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(deleted);
    ASSERT_TRUE(std::filesystem::exists(path));
    const std::string left = contents(path);
    EXPECT_EQ(left.size(), 200000u);
    // The first pass got 65,536 zeros in before the limit; the other 134,464 bytes still hold the
    // old text.
    EXPECT_EQ(left.substr(0, 65536), std::string(65536, '\0'));
    EXPECT_EQ(left.substr(65536), std::string(200000 - 65536, 's'));
}

TEST(SecureDelete, OnlyARegularFileAtThePathIsWiped) {
    // The link's target lies in a second folder, so its contents can be checked apart from the
    // link.
    TempDir dir, elsewhere;
    const std::string secret = elsewhere.file("secret").string();
    writeFile(secret, "secret");
    const std::string link = dir.file("link").string();
    ASSERT_EQ(::symlink(secret.c_str(), link.c_str()), 0);
    const std::string dangling = dir.file("dangling").string();
    ASSERT_EQ(::symlink(dir.file("none").c_str(), dangling.c_str()), 0);
    const std::string folder = dir.file("folder").string();
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string fifo = dir.file("fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &path : {link, dangling, folder, fifo, dir.file("missing").string()}) {
        EXPECT_FALSE(secureDeleteFile(path.c_str())) << path;
        // symlink_status does not follow links, so the dangling link counts as present; only
        // "missing" should be absent.
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(path)), path != dir.file("missing").string())
            << path;
    }
    EXPECT_EQ(contents(secret), "secret");
    EXPECT_FALSE(secureDeleteFile(nullptr));
    EXPECT_FALSE(secureDeleteFile(""));
}

TEST(SecureDelete, AReadOnlyFileIsNotDeleted) {
    // The folder allows the deletion; only the file's mode forbids writing.
    // Run as an unprivileged user, for whom the mode holds.
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::string path = dir.file("ro").string();
    writeFile(path, "secret");
    constexpr uid_t kNobody = 65534;
    // Root may write whatever the mode says, so the file is given to the user the child will
    // become.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    }
    ::chmod(path.c_str(), 0400);
    // Giving up root cannot be undone, so it happens in a child.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Exit
        // code 2 tells a failed switch from a deletion, which gives 1.
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
        ::_exit(secureDeleteFile(path.c_str()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(path), "secret");
}
