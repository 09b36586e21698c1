// Stands in for orvalis_signer: writes its arguments, each followed by a NUL
// byte, to "arguments.rec" and its open descriptors, one number a line, to
// "descriptors.rec" in the folder of the path it was started by; then, when
// a reader waits on the FIFO "finished" there, writes one byte into it.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool writeRecord(const std::string &record, const std::string &bytes) {
    const std::string temporary = record + ".tmp";
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    if (std::fclose(file) != 0) return false;
    return std::rename(temporary.c_str(), record.c_str()) == 0;
}

std::string openDescriptors() {
    std::vector<int> numbers;
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder) return "?";
    while (const dirent *entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != ::dirfd(folder)) numbers.push_back(fd);
    }
    ::closedir(folder);
    std::sort(numbers.begin(), numbers.end());
    std::string text;
    for (const int fd : numbers) text += std::to_string(fd) + "\n";
    return text;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 1) return 2;
    const std::string descriptors = openDescriptors();
    std::string folder = argv[0];
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : folder.substr(0, slash);
    std::string arguments;
    for (int i = 0; i < argc; ++i) {
        arguments += argv[i];
        arguments += '\0';
    }
    if (!writeRecord(folder + "/descriptors.rec", descriptors) || !writeRecord(folder + "/arguments.rec", arguments))
        return 1;
    const int finished = ::open((folder + "/finished").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (finished >= 0) {
        (void)!::write(finished, "1", 1);
        ::close(finished);
    }
    return 0;
}
