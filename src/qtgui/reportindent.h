#pragma once

// The processing report of a file (an XML text from the engine) re-indented
// for reading.

#include <QString>

// Every token but whitespace, written again with automatic formatting; the
// text unchanged when it is not well-formed XML.
QString reindentedReport(const QString &report);
