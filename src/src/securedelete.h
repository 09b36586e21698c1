#pragma once

// Overwrites the whole file three times (0x00, 0xFF, 0x00) and deletes it;
// true when it was overwritten, closed and deleted. On failure the file stays.
bool secureDeleteFile(const char *path);
