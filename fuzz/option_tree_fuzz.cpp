// Option text files from outside: loading either fills the tree or throws
// std::runtime_error; a tree that was saved reads back and saves to the same
// bytes whenever its lines fit the reader's line buffer.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "src/config/universalconfmgr.h"

namespace {

std::string scratch(const char *what) {
    return "/tmp/option_tree_fuzz." + std::to_string(::getpid()) + "." + what;
}

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool linesFit(const std::string &text) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        if (end - start > 1023) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string input = scratch("in"), first = scratch("a"), second = scratch("b");
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    UniversalConfMgr tree;
    bool saved = false;
    try {
        tree.loadFromFile(input.c_str());
        FUZZ_CHECK(tree.getSource() == 2);
        tree.saveToFile(first.c_str());
        saved = true;
    } catch (const std::runtime_error &) {
    }
    if (saved) {
        const std::string text = slurp(first);
        if (linesFit(text)) {
            UniversalConfMgr again;
            again.loadFromFile(first.c_str());
            again.saveToFile(second.c_str());
            FUZZ_CHECK(slurp(second) == text);
        }
    }
    std::remove(input.c_str());
    std::remove(first.c_str());
    std::remove(second.c_str());
    return 0;
}
