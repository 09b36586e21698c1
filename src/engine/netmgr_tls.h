#pragma once

// What the network manager takes of the TLS library.

#include <string>

// The text of a TLS alert for the report.
std::string tlsAlertText(int level, int description);
