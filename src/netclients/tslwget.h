#pragma once

// The external downloader of trusted lists and the process-wide stop event
// that ends its waits.

#include <string>

// Releases the waits in progress; a later wait is not affected.
void pulseTslStopEvent();

// Runs wget for `location` into `workFile` with its log in `logFile`: the
// installation's wget/wget when present, else the system's. The proxy text,
// when not empty, reaches it only through http_proxy and https_proxy.
// OrvApiException 103 when it cannot start, 103 "Timeout" when it is still
// running after `waitSeconds` or a stop came (it is then killed), 24 when
// neither program exists and no installation folder is set.
void runWget(const std::string &location, const std::string &workFile, const std::string &logFile,
             const std::string &proxy, int waitSeconds);
