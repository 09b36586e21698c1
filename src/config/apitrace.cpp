#include "src/config/apitrace.h"

#include "src/config/apilogger.h"

namespace {

ApiLogger &logger() { return ApiLogger::instance(nullptr); }

}  // namespace

bool traceEnabled() { return logger().isEnabled(); }

void traceEntry(const char *function, const char *parameters) {
    logger().write(0, "BEGIN", function, parameters, nullptr, nullptr, 0);
}

void traceEntryDescribed(const char *function, const char *description) {
    logger().write(0, description, function, nullptr, nullptr, nullptr, 0);
}

void traceResultAt(const char *function, int result, std::int32_t level) {
    ApiLogger &log = logger();
    if (!log.isEnabled()) return;
    const std::string description = "END. Wynik: " + std::to_string(result);
    log.write(level, description.c_str(), function, nullptr, nullptr, nullptr, 0);
}

int traceResult(const char *function, int result) {
    traceResultAt(function, result, result <= 10 ? 0 : 2);
    return result;
}

void tracePointerResult(const char *function, const void *result) {
    ApiLogger &log = logger();
    if (!log.isEnabled()) return;
    log.write(result ? 0 : 2, result ? "END. Wynik: != NULL" : "END. Wynik: NULL", function, nullptr, nullptr,
              nullptr, 0);
}

std::string traceLabelledPath(const char *label, const char *path) {
    return std::string(label) + (path ? path : "NULL");
}

std::string traceModeFlags(std::uint32_t mode) {
    static constexpr struct {
        std::uint32_t bit;
        const char *name;
    } kFlags[] = {
        {0x0001, "MSG_ENCRYPT"},       {0x0002, "MSG_SIGN"},           {0x0004, "MSG_VER_SIGN"},
        {0x0008, "MSG_DECRYPT"},       {0x0010, "MSG_ENCAPS"},         {0x0020, "MSG_IS_TIME_STAMP"},
        {0x0040, "MSG_ADD_TIME_STAMP"}, {0x0080, "MSG_TIME_STAMP_REQ"}, {0x0100, "MSG_SIGN_SIG_ONLY"},
        {0x0200, "MSG_SIGN_RAW"},      {0x1000, "MSG_VER_SIG_ONLY"},   {0x2000, "MSG_ADD_LONG"},
        {0x4000, "MSG_ADD_ARCHIVE"},   {0x8000, "MSG_COUNTER_SIGN"},
    };
    std::string text;
    for (const auto &flag : kFlags)
        if (mode & flag.bit) text += std::string(flag.name) + " ";
    return text;
}
