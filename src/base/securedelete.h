#pragma once

// Overwrites the whole file three times (0x00, 0xFF, 0x00), each pass synced
// to the disk, and deletes it; true when it was overwritten, closed and
// deleted. Only a regular file is wiped: a symbolic link is neither followed
// nor removed, a directory, device or pipe is left alone. On failure the file
// stays (partly overwritten when a pass failed).
bool secureDeleteFile(const char *path);
