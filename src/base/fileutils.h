#pragma once

// File operations of the local stores and the engine, and the clean-up of
// their in-memory indexes.

#include <cstdint>
#include <list>
#include <map>
#include <string>

// True on success; errno holds the reason otherwise.
bool copyFile(const std::string &source, const std::string &destination);  // overwrites
bool moveFile(const std::string &source, const std::string &destination);  // never over an existing file
bool deleteFile(const std::string &path);

// Appends the names of the directory's entries ("." and ".." included) that
// end with `ending` (byte-wise; null: all). A directory that may not be read
// throws std::runtime_error "Access denied"; any other failure appends nothing.
void listFiles(const std::string &directory, std::list<std::string> &names, const char *ending);

// Erases every entry of `index` whose record number is `record`, keeping the
// order of the others.
void removeIndexEntries(std::int32_t record, std::multimap<std::string, std::int32_t> &index);
