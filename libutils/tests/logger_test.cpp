#include "libutils/src/logger.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/tempdir.h"

namespace {

std::vector<std::string> linesOf(const std::filesystem::path &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The text after a "YYYY-MM-DD hh:mm:ss " time stamp; "(no stamp)" without one.
std::string afterStamp(const std::string &line) {
    const std::string shape = "dddd-dd-dd dd:dd:dd ";
    if (line.size() < shape.size()) return "(no stamp)";
    for (std::size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i]) return "(no stamp)";
    return line.substr(shape.size());
}

// Runs each test in its own folder, where the logger looks for logger.conf.
class LoggerTest : public testing::Test {
protected:
    void SetUp() override {
        saved = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override { std::filesystem::current_path(saved); }
    void configure(const std::string &text) { std::ofstream("logger.conf") << text; }

    orvalis::test::TempDir dir;
    std::filesystem::path saved;
};

TEST(LogLines, FileAndConsoleForms) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(formatLogFileLine(t, kLogInfo, "core", "Start"), "2024-03-05 07:08:09 [INFO] [core] Start");
    EXPECT_EQ(formatLogFileLine(t, kLogInfo, nullptr, "Start"), "2024-03-05 07:08:09 [INFO] Start");
    EXPECT_EQ(formatLogFileLine(t, kLogWarning, nullptr, "w"), "2024-03-05 07:08:09 [WARNING] w");
    EXPECT_EQ(formatLogFileLine(t, 9, nullptr, "?"), "2024-03-05 07:08:09 [UNKNOWN] ?");
    EXPECT_EQ(formatLogConsoleLine(t, kLogError, "db", "Boom"),
              "2024-03-05 07:08:09 \x1b[;31m[ERROR]\x1b[0m \x1b[;97m[db]\x1b[0m Boom");
    EXPECT_EQ(formatLogConsoleLine(t, kLogFatal, nullptr, "x"), "2024-03-05 07:08:09 \x1b[;35m[FATAL]\x1b[0m x");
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
    const std::vector<std::string> lines = linesOf("trace.log");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(afterStamp(lines[0]), "[DEBUG] [tag] d");
    EXPECT_EQ(afterStamp(lines[1]), "[INFO] i");
    EXPECT_EQ(afterStamp(lines[2]), "[WARNING] w");
    EXPECT_EQ(afterStamp(lines[3]), "[ERROR] e");
    EXPECT_EQ(afterStamp(lines[4]), "[FATAL] f");
}

TEST_F(LoggerTest, ConfigurationProblemsDisable) {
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
    configure("file = out.log\nnot an assignment\n");
    EXPECT_FALSE(Logger().enabled);
}

TEST_F(LoggerTest, ConsoleLinesGoToStandardError) {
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
            const std::string message = "thread " + std::to_string(t) + " " + std::string(100, 'x');
            for (int i = 0; i < 200; ++i) logger.info(message.c_str(), "mt");
        });
    for (std::thread &t : threads) t.join();
    const std::vector<std::string> lines = linesOf("threads.log");
    ASSERT_EQ(lines.size(), 800u);
    int perThread[4] = {};
    for (const std::string &line : lines) {
        const std::string rest = afterStamp(line);
        ASSERT_EQ(rest.size(), std::string("[INFO] [mt] thread 0 ").size() + 100) << line;
        ASSERT_EQ(rest.substr(0, 19), "[INFO] [mt] thread ") << line;
        ASSERT_EQ(rest.substr(21), std::string(100, 'x')) << line;
        ++perThread[rest[19] - '0'];
    }
    for (int count : perThread) EXPECT_EQ(count, 200);
}

TEST(GetLogger, OneInstance) { EXPECT_EQ(getLogger(), getLogger()); }

}  // namespace
