#pragma once

// The texts of a file that could not be opened, read or written, for the
// program's boxes.

#include "src/TokenDesk/textconv.h"

// Why `path` failed: the program's own refusal of a FIFO, device or folder
// (which it never waits on), else the system's text of `error`.
CString FileFailureReason(const CString &path, int error);

// `text`, then on a line of its own the file's name and the reason.
CString FileFailureText(const CString &text, const CString &path, int error);
