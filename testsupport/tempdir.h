#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace orvalis::test {

// A fresh folder under the system temp directory, removed with its contents
// when the object is destroyed.
class TempDir {
public:
    TempDir();  // throws std::runtime_error when the folder cannot be made
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path file(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The names of the entries of `folder`.
std::set<std::string> namesIn(const std::filesystem::path &folder);

}  // namespace orvalis::test
