// Stands in for orvalis_signer: writes its arguments, each followed by a NUL
// byte, to "arguments.rec" in the folder of the path it was started by.

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    if (argc < 1) return 2;
    std::string folder = argv[0];
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : folder.substr(0, slash);
    const std::string record = folder + "/arguments.rec";
    const std::string temporary = record + ".tmp";
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file) return 1;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        std::fwrite(argument.data(), 1, argument.size() + 1, file);
    }
    if (std::fclose(file) != 0) return 1;
    return std::rename(temporary.c_str(), record.c_str()) == 0 ? 0 : 1;
}
