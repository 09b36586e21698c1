// The process-wide API call log and the hand-over of a record to its output.

#include <cstring>

#include "src/config/apilogger.h"
#include "src/config/logfieldlist.h"

ApiLogger &ApiLogger::instance(const char *sourceName) {
    static ApiLogger logger;
    logger.configure(sourceName);
    return logger;
}

void ApiLogger::write(std::int32_t level, const char *description, const char *function, const char *parameters,
                      const char *dataName, const void *data, std::int32_t length) {
    switch (output_) {
    case 1: {
        LogFieldList fields;
        if (function) fields.addField("Funkcja", function, static_cast<std::uint32_t>(std::strlen(function)));
        if (parameters) fields.addField("Parametry", parameters, static_cast<std::uint32_t>(std::strlen(parameters)));
        if (data && length > 0) fields.addData(dataName ? dataName : "Data", data, static_cast<std::uint32_t>(length));
        writeLogService(level, description, fields);
        break;
    }
    case 2: writeFile(level, description, function, parameters, dataName, data, length); break;
    case 3: writeEventLog(level, description, function, parameters, dataName, data, length); break;
    default: break;
    }
}
