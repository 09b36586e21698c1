/*
 * Follows the logger from its configuration to the lines it writes. The fixture points the
 * environment at temporary folders; a test writes logger.conf there and then constructs a Logger,
 * which takes its settings at construction, so the order matters. Output is read back from the log
 * file or from captured standard error, and the time stamp is checked for its shape only. The line
 * formats are tested apart from that, with a fixed time.
 */
#include "libutils/src/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "libutils/src/productfolders.h"
#include "registry/registry.h"
#include "testsupport/tempdir.h"

namespace {

// A file that can't be opened gives an empty list, so it shows up as a wrong line count in the
// caller.
std::vector<std::string> linesOf(const std::filesystem::path &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The text after a "YYYY-MM-DD hh:mm:ss " time stamp; "(no stamp)" without one.
std::string afterStamp(const std::string &line) {
    // A 'd' stands for any digit and every other character for itself. The final blank belongs to
    // the stamp, so what is returned starts at the level's bracket.
    const std::string shape = "dddd-dd-dd dd:dd:dd ";
    if (line.size() < shape.size()) return "(no stamp)";
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i]) return "(no stamp)";
    return line.substr(shape.size());
}

// Runs each test in a working folder of its own, with the user's settings
// folder (where the logger looks for logger.conf) and the registry in
// another; relative log paths land in the working folder.
class LoggerTest : public testing::Test {
protected:
    void SetUp() override {
        // The old folder is kept for TearDown, which runs before the fixture's members are
        // destroyed, so the process has left dir by the time dir goes.
        saved = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        setenv("XDG_DATA_HOME", (settings.path() / "data").c_str(), 1);
        setenv("ORVALIS_REGISTRY_ROOT", (settings.path() / "registry").c_str(), 1);
        // Without this folder the stream in configure couldn't open its file, and the text would
        // be lost without an error.
        std::filesystem::create_directories(userFolder());
    }
    void TearDown() override {
        std::filesystem::current_path(saved);
        unsetenv("XDG_DATA_HOME");
        unsetenv("ORVALIS_REGISTRY_ROOT");
    }
    std::filesystem::path userFolder() const { return settings.path() / "data" / "orvalis_signer"; }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // Logger is made. Opening truncates, so a second call replaces the earlier settings.
    void configure(const std::string &text) { std::ofstream(userFolder() / "logger.conf") << text; }

    orvalis::test::TempDir dir;       // the working folder
    orvalis::test::TempDir settings;  // the user's data folder and the registry
    std::filesystem::path saved;
};

TEST(LogLines, FileAndConsoleForms) {
    std::tm t{};
    // A std::tm counts years from 1900 and months from 0, so month 2 is printed as 03.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(formatLogFileLine(t, kLogInfo, "core", "Start"), "2024-03-05 07:08:09 [INFO] [core] Start");
    // A null tag drops its brackets together with the blank after them.
    EXPECT_EQ(formatLogFileLine(t, kLogInfo, nullptr, "Start"), "2024-03-05 07:08:09 [INFO] Start");
    EXPECT_EQ(formatLogFileLine(t, kLogWarning, nullptr, "w"), "2024-03-05 07:08:09 [WARNING] w");
    EXPECT_EQ(formatLogFileLine(t, 9, nullptr, "?"), "2024-03-05 07:08:09 [UNKNOWN] ?");
    // The colour codes enclose just the level and the tag; stamp and message stay plain.
    EXPECT_EQ(formatLogConsoleLine(t, kLogError, "db", "Boom"),
              "2024-03-05 07:08:09 \x1b[;31m[ERROR]\x1b[0m \x1b[;97m[db]\x1b[0m Boom");
    EXPECT_EQ(formatLogConsoleLine(t, kLogFatal, nullptr, "x"), "2024-03-05 07:08:09 \x1b[;35m[FATAL]\x1b[0m x");
    // Indexed by level, from fatal at 0 to trace at 5, so a change in the order of the levels has
    // to be repeated here.
    const char *colours[] = {"35", "31", "33", "32", "34", "36"};
    for (int level = kLogFatal; level <= kLogTrace; ++level)
        EXPECT_NE(formatLogConsoleLine(t, level, nullptr, "").find(std::string("\x1b[;") + colours[level] + "m"),
                  std::string::npos);
}

TEST_F(LoggerTest, WithoutConfigurationNothingIsLogged) {
    Logger logger;
    EXPECT_FALSE(logger.enabled);
    logger.fatal("x");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(LoggerTest, SeverityLimitsTheLevels) {
    // The severity is the highest level still written: 4 lets fatal (0) to debug (4) through and
    // drops trace (5), so six calls leave five lines.
    configure("file = trace.log\nseverity = 4\n");
    Logger logger;
    ASSERT_TRUE(logger.enabled);
    EXPECT_EQ(logger.severity, 4);
    EXPECT_FALSE(logger.console);
    logger.trace("t");
    logger.debug("d", "tag");
    logger.info("i");
    logger.warning("w");
    logger.error("e");
    logger.fatal("f");
    // The logger is still alive here, so each line must have reached the file without waiting for
    // the destructor.
    const std::vector<std::string> lines = linesOf("trace.log");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(afterStamp(lines[0]), "[DEBUG] [tag] d");
    EXPECT_EQ(afterStamp(lines[1]), "[INFO] i");
    EXPECT_EQ(afterStamp(lines[2]), "[WARNING] w");
    EXPECT_EQ(afterStamp(lines[3]), "[ERROR] e");
    EXPECT_EQ(afterStamp(lines[4]), "[FATAL] f");
}

TEST_F(LoggerTest, ConfigurationProblemsDisable) {
    // Both values lie outside the levels 0 to 5. The log file is created all the same, but even a
    // fatal message leaves it empty.
    for (const char *bad : {"file = out.log\nseverity = 7\n", "file = out.log\nseverity = -1\n"}) {
        configure(bad);
        Logger logger;
        EXPECT_FALSE(logger.enabled) << bad;
        logger.fatal("x");
        EXPECT_TRUE(std::filesystem::exists("out.log"));
        EXPECT_EQ(std::filesystem::file_size("out.log"), 0u);
    }
    configure("file = no/such/folder/x.log\n");
    EXPECT_FALSE(Logger().enabled);
    // One line that is no assignment disables the logger, although the line before it is valid.
    configure("file = out.log\nnot an assignment\n");
    EXPECT_FALSE(Logger().enabled);
}

TEST_F(LoggerTest, ConsoleLinesGoToStandardError) {
    // No file is named: the console alone is enough to enable the logger. Severity 1 passes errors
    // and holds back warnings (2).
    configure("console = Yes\nseverity = 1\n");
    Logger logger;
    ASSERT_TRUE(logger.enabled);
    EXPECT_TRUE(logger.console);
    testing::internal::CaptureStderr();
    logger.error("Boom", "db");
    logger.warning("not shown");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\x1b[;31m[ERROR]\x1b[0m \x1b[;97m[db]\x1b[0m Boom\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("not shown"), std::string::npos);
}

TEST_F(LoggerTest, ThreadsWriteWholeLines) {
    configure("file = threads.log\n");
    Logger logger;
    ASSERT_TRUE(logger.enabled);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&logger, t] {
            // The thread number has one digit, so all messages are equally long and a torn or
            // mixed line shows by its length or content.
            const std::string message = "thread " + std::to_string(t) + " " + std::string(100, 'x');
            for (int i = 0; i < 200; ++i) logger.info(message.c_str(), "mt");
        });
    for (std::thread &t : threads) t.join();
    const std::vector<std::string> lines = linesOf("threads.log");
    ASSERT_EQ(lines.size(), 800u);
    // The order of lines between threads is left open; just the number per thread is fixed, 4 *
    // 200 = 800 in all.
    int perThread[4] = {};
    for (const std::string &line : lines) {
        const std::string rest = afterStamp(line);
        ASSERT_EQ(rest.size(), std::string("[INFO] [mt] thread 0 ").size() + 100) << line;
        // The prefix has 19 characters, so the thread's digit is at index 19, a blank at 20, and
        // the 100 x's start at 21.
        ASSERT_EQ(rest.substr(0, 19), "[INFO] [mt] thread ") << line;
        ASSERT_EQ(rest.substr(21), std::string(100, 'x')) << line;
        ++perThread[rest[19] - '0'];
    }
    for (int count : perThread) EXPECT_EQ(count, 200);
}

// The working folder is outside input: neither a file there naming another
// file (which would be emptied) nor a FIFO (which would hang the load) is
// read. A FIFO in the user's folder is refused without waiting.
TEST_F(LoggerTest, WorkingFolderIsNeverReadAndAFifoNeverWaitedFor) {
    const std::filesystem::path victim = dir.path() / "notes.txt";
    std::ofstream(victim) << "notatki";
    std::ofstream("logger.conf") << "file = " << victim.string() << "\n";
    EXPECT_FALSE(Logger().enabled);
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "notatki");

    std::filesystem::remove("logger.conf");
    const std::filesystem::path fifo = userFolder() / "logger.conf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer comes. The load therefore runs in
    // a thread of its own, and the test can give up after 20 seconds.
    auto made = std::async(std::launch::async, [] { return Logger().enabled; });
    // If the load is stuck, it has to be released first: both get() and the destructor of a future
    // from std::async wait for the thread to end.
    if (made.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // A writer lets the waiting open go on.
        close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        ADD_FAILURE() << "the logger waited for the FIFO";
    }
    EXPECT_FALSE(made.get());
}

// Without one of the user's, the installation folder's logger.conf counts.
TEST_F(LoggerTest, InstallationFolderWhenTheUserHasNone) {
    const std::filesystem::path install = settings.path() / "install";
    std::filesystem::create_directories(install);
    using orvalis::platform::RegistryKey;
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(orvalis::platform::RegistryHive::LocalMachine, kEngineRegistryKey, key), 0);
    // The logger learns the installation folder from this registry value.
    ASSERT_EQ(key.setValue("InstDir", orvalis::platform::registryString(install.string())), 0);
    // The configuration lies in the installation folder, but the relative log path in it still
    // counts from the working folder, where installed.log is read below.
    std::ofstream(install / "logger.conf") << "file = installed.log\n";
    {
        Logger logger;
        ASSERT_TRUE(logger.enabled);
        logger.info("z instalacji");
    }
    EXPECT_EQ(linesOf("installed.log").size(), 1u);
    // Both files exist now, and own.log appearing shows that the user's one is taken.
    configure("file = own.log\n");
    EXPECT_TRUE(Logger().enabled);
    EXPECT_TRUE(std::filesystem::exists("own.log"));
}

// Runs without the fixture, so it compares addresses only and assumes nothing about whether the
// shared logger is enabled.
TEST(GetLogger, OneInstance) { EXPECT_EQ(getLogger(), getLogger()); }

}  // namespace
