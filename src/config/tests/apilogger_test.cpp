#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "registry/registry.h"
#include "src/config/apilogger.h"
#include "src/config/logfieldlist.h"
#include "testsupport/tempdir.h"

using orvalis::platform::NamedSemaphore;
using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::SharedMemory;
using orvalis::test::TempDir;
using namespace std::chrono_literals;

namespace {

constexpr const char *kEngineKey = "SOFTWARE\\QUENZEL\\ORVALIS\\3.9";

struct Field {
    std::uint8_t kind;
    std::string name;
    std::string value;
};

std::uint32_t le32(const std::uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }

// The log service's side: it creates the objects, takes records and releases
// parked clients.
class TestLogService {
public:
    explicit TestLogService(std::string service) : service_(std::move(service)) {
        removeObjects();
        mutex_ = NamedSemaphore::create(kLogServiceMutexName + service_, 1);
        event_ = NamedSemaphore::create(kLogServiceEventName + service_, 0);
        parking_ = NamedSemaphore::create(kLogServiceParkingName + service_, 0);
        area_ = SharedMemory::create(kLogServiceAreaName + service_, kLogServiceAreaSize);
        if (!mutex_ || !event_ || !parking_ || !area_) throw std::runtime_error("log service objects");
    }
    ~TestLogService() { removeObjects(); }

    std::uint32_t parked() {
        lock();
        const std::uint32_t count = le32(area_->data() + 1);
        mutex_->post();
        return count;
    }

    // Waits for the data event and takes the record.
    std::vector<Field> take() {
        if (event_->wait(5000) != 0) throw std::runtime_error("no record");
        lock();
        std::uint8_t *area = area_->data();
        EXPECT_EQ(area[0], 1);
        std::vector<Field> fields;
        const std::uint8_t *p = area + kLogServiceRecordOffset;
        const std::uint32_t n = le32(p);
        p += 4;
        for (std::uint32_t i = 0; i < n; ++i) {
            Field f;
            f.kind = p[0];
            f.name.assign(reinterpret_cast<const char *>(p + 1), strnlen(reinterpret_cast<const char *>(p + 1), 128));
            const std::uint32_t length = le32(p + 129);
            f.value.assign(reinterpret_cast<const char *>(p + 133), length);
            p += 133 + length;
            fields.push_back(f);
        }
        area[0] = 0;
        const std::uint32_t count = le32(area + 1);
        for (std::uint32_t i = 0; i < count; ++i) parking_->post();
        std::memset(area + 1, 0, 4);
        mutex_->post();
        return fields;
    }

    NamedSemaphore &mutex() { return *mutex_; }

private:
    // Bounded, so that a client that never releases the mutex fails the
    // test instead of hanging it.
    void lock() {
        if (mutex_->wait(5000) != 0) throw std::runtime_error("log service mutex not released");
    }

    void removeObjects() {
        NamedSemaphore::unlink(kLogServiceMutexName + service_);
        NamedSemaphore::unlink(kLogServiceEventName + service_);
        NamedSemaphore::unlink(kLogServiceParkingName + service_);
        SharedMemory::unlink(kLogServiceAreaName + service_);
    }

    std::string service_;
    std::unique_ptr<NamedSemaphore> mutex_, event_, parking_;
    std::unique_ptr<SharedMemory> area_;
};

class ApiLoggerTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, kEngineKey, key), 0);
    }
    void set(const char *name, std::uint32_t value) { ASSERT_EQ(key.setValue(name, orvalis::platform::registryDword(value)), 0); }
    void set(const char *name, const std::string &value) {
        ASSERT_EQ(key.setValue(name, orvalis::platform::registryString(value)), 0);
    }

    TempDir root;
    RegistryKey key;
    // Process ids come round again within one test run; the clock and a
    // random word keep a name left behind by an earlier process apart.
    const std::string service = "OrvTest" + std::to_string(::getpid()) + "_" +
                                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
                                std::to_string(std::random_device{}());
};

// Every digit as "9", so that texts with times compare with a pattern.
std::string digitsMasked(std::string text) {
    for (char &c : text)
        if (c >= '0' && c <= '9') c = '9';
    return text;
}

std::string readAll(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ApiLoggerTest, SettingsChooseTheOutput) {
    {
        ApiLogger logger;  // LogOutput missing
        EXPECT_TRUE(logger.configure(nullptr));
        EXPECT_EQ(logger.output(), 0);
    }
    set("LogOutput", 7u);
    ApiLogger ignored;
    EXPECT_TRUE(ignored.configure(nullptr));
    EXPECT_EQ(ignored.output(), 0);
    EXPECT_FALSE(ignored.isEnabled());

    // Once configured, later changes wait for the next process.
    set("LogOutput", 2u);
    set("LogFileName", root.file("late.log").string());
    EXPECT_TRUE(ignored.configure(nullptr));
    EXPECT_EQ(ignored.output(), 0);
}

TEST_F(ApiLoggerTest, LogServiceMissingRetriesUntilItRuns) {
    set("LogOutput", 1u);
    set("LogServiceName", service);
    ApiLogger logger;
    EXPECT_FALSE(logger.configure(nullptr));
    EXPECT_FALSE(logger.configure(nullptr));
    EXPECT_TRUE(logger.isEnabled());
    logger.write(0, "BEGIN", "orvInitEx", nullptr, nullptr, nullptr, 0);  // dropped, no crash

    TestLogService reader(service);
    EXPECT_TRUE(logger.configure(nullptr));
    logger.write(0, "BEGIN", "orvInitEx", "a=1", nullptr, "xyz", 3);
    const auto fields = reader.take();
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[0].name, "Typ");
    EXPECT_EQ(fields[0].value, std::string("\0\0\0\0", 4));
    EXPECT_EQ(fields[1].name, "DataCzas");
    EXPECT_EQ(digitsMasked(fields[1].value), "9999.99.99 99:99:99");
    EXPECT_EQ(fields[2].name, "Opis");
    EXPECT_EQ(fields[2].value, "BEGIN");
    EXPECT_EQ(fields[3].name, "Funkcja");
    EXPECT_EQ(fields[3].value, "orvInitEx");
    EXPECT_EQ(fields[4].name, "Parametry");
    EXPECT_EQ(fields[4].value, "a=1");
    EXPECT_EQ(fields[5].name, "Data");
    EXPECT_EQ(fields[5].kind, 1);
    EXPECT_EQ(fields[5].value, "xyz");
}

TEST_F(ApiLoggerTest, LogServiceRecords) {
    set("LogOutput", 1u);
    set("LogServiceName", service);
    TestLogService reader(service);
    ApiLogger logger;
    ASSERT_TRUE(logger.configure(nullptr));

    // An empty description is left out; data of length 0 carries no field.
    logger.write(4, "", "orvHash", nullptr, "Dane", "x", 0);
    auto fields = reader.take();
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].value, std::string("\4\0\0\0", 4));
    EXPECT_EQ(fields[2].name, "Funkcja");

    // A record too large for the area becomes the error record with code 2.
    const std::string big(kLogServiceAreaSize, 'a');
    logger.write(0, "END. Wynik: 0", "orvSign", nullptr, "Dane", big.data(), static_cast<std::int32_t>(big.size()));
    fields = reader.take();
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].value, std::string("\2\0\0\0", 4));
    EXPECT_EQ(fields[2].value, "Blad funkcji workRecord.writeBuff() w usludze logu. Funkcja zwrocila 2");
}

TEST_F(ApiLoggerTest, SecondClientParksUntilReleased) {
    set("LogOutput", 1u);
    set("LogServiceName", service);
    TestLogService reader(service);
    ApiLogger logger;
    ASSERT_TRUE(logger.configure(nullptr));

    logger.write(0, "first", "f", nullptr, nullptr, nullptr, 0);  // pending, not taken yet
    std::thread second([&] { logger.write(0, "second", "f", nullptr, nullptr, nullptr, 0); });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (reader.parked() != 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(reader.parked(), 1u);

    EXPECT_EQ(reader.take()[2].value, "first");  // releases the parked client
    EXPECT_EQ(reader.take()[2].value, "second");
    second.join();
    EXPECT_EQ(reader.parked(), 0u);
}

TEST_F(ApiLoggerTest, BusyServiceDropsTheRecord) {
    set("LogOutput", 1u);
    set("LogServiceName", service);
    TestLogService reader(service);
    ApiLogger logger;
    ASSERT_TRUE(logger.configure(nullptr));
    ASSERT_EQ(reader.mutex().wait(0), 0);  // the service holds its mutex
    const auto start = std::chrono::steady_clock::now();
    logger.write(0, "lost", "f", nullptr, nullptr, nullptr, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2900ms);
    reader.mutex().post();
    logger.write(0, "kept", "f", nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(reader.take()[2].value, "kept");
}

TEST_F(ApiLoggerTest, FileLines) {
    const auto file = root.file("api.log");
    set("LogOutput", 2u);
    set("LogFileName", file.string());
    ApiLogger logger;
    ASSERT_TRUE(logger.configure(nullptr));
    logger.write(0, "BEGIN", "orvInitEx", "cfg", nullptr, nullptr, 0);
    logger.write(4, "END. Wynik: 0", "orvInitEx", nullptr, "Dane", "ab\0cd", 5);
    logger.write(9, "x", "f", nullptr, nullptr, "ignored", 7);  // no data name: no data lines
    EXPECT_EQ(digitsMasked(readAll(file)),
              "INFO. 9999-99-99 99:99:99 Funkcja: orvInitEx. BEGIN. Parametry: cfg. \n"
              "DEBUG. 9999-99-99 99:99:99 Funkcja: orvInitEx. END. Wynik: 9. \nDane: \nab\n\n"
              "9999-99-99 99:99:99 Funkcja: f. x. \n");
}

TEST_F(ApiLoggerTest, NewFileIsTheOwnersOnly) {
    const auto file = root.file("api-mode.log");
    set("LogOutput", 2u);
    set("LogFileName", file.string());
    const mode_t umaskBefore = ::umask(0);
    ApiLogger logger;
    const bool configured = logger.configure(nullptr);
    ::umask(umaskBefore);
    ASSERT_TRUE(configured);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(ApiLoggerTest, UnopenableFileLeavesItUnconfigured) {
    set("LogOutput", 2u);
    set("LogFileName", root.file("no/such/dir/api.log").string());
    ApiLogger logger;
    EXPECT_FALSE(logger.configure(nullptr));
    EXPECT_FALSE(logger.configured());
}

TEST(ApiLogEventLog, TextAndType) {
    EXPECT_EQ(apiLogRecordText("BEGIN", "orvInitEx", nullptr), " Funkcja: orvInitEx. BEGIN. ");
    EXPECT_EQ(apiLogRecordText("END. Wynik: 3", "orvSign", "p=1"), " Funkcja: orvSign. END. Wynik: 3. Parametry: p=1. ");
    using orvalis::platform::EventType;
    EXPECT_EQ(apiLogEventType(0), EventType::Information);
    EXPECT_EQ(apiLogEventType(1), EventType::Warning);
    EXPECT_EQ(apiLogEventType(2), EventType::Error);
    EXPECT_EQ(apiLogEventType(4), EventType::Error);  // DEBUG too
}

TEST_F(ApiLoggerTest, EventLogOutput) {
    set("LogOutput", 3u);
    ApiLogger logger;
    ASSERT_TRUE(logger.configure("ORVALIS SIGNATURE"));
    EXPECT_EQ(logger.output(), 3);
    logger.write(2, "END. Wynik: 20", "orvSign", nullptr, nullptr, nullptr, 0);  // reaches syslog, no crash
}

// The process's logger is made once: each case runs in a child process.
TEST_F(ApiLoggerTest, FirstInstanceCallNamesTheEventSource) {
    set("LogOutput", 3u);
    const auto sourceOf = [](const char *first, const char *second) {
        ApiLogger::instance(first);
        const auto *source = ApiLogger::instance(second).eventSource();
        return source ? source->name() : std::string("(none)");
    };
    EXPECT_EXIT(std::exit(sourceOf("ORVALIS SIGNATURE", nullptr) == "ORVALIS SIGNATURE" ? 0 : 1),
                testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(sourceOf(nullptr, "ORVALIS SIGNATURE") == "ORVALIS" ? 0 : 1), testing::ExitedWithCode(0),
                "");
}

TEST_F(ApiLoggerTest, InstanceRetriesUntilTheServiceRuns) {
    set("LogOutput", 1u);
    set("LogServiceName", service);
    EXPECT_EXIT(
        {
            ApiLogger &logger = ApiLogger::instance(nullptr);
            bool ok = logger.isEnabled() && !logger.configured();
            logger.write(0, "BEGIN", "orvInitEx", nullptr, nullptr, nullptr, 0);  // dropped
            TestLogService reader(service);
            ok = ok && !logger.configured() && ApiLogger::instance(nullptr).configured();
            logger.write(2, "END. Wynik: 20", "orvInitEx", nullptr, nullptr, nullptr, 0);
            const auto fields = reader.take();
            ok = ok && fields.size() == 4 && fields[2].value == "END. Wynik: 20";
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
