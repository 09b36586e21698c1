// tessix_host: a file manager's part for the context-menu extension. Loads
// the extension, shows the menu it builds for the paths given and runs the
// command chosen by its offset (--run, else a line read from stdin).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>


#include "shellext/shellhostobjects.h"
#include "tessix_signature/shellext.h"

using namespace orvalis::platform;

namespace {

constexpr UINT kFirstCommandId = 1;
constexpr UINT kLastCommandId = 0x7FFF;

constexpr const char *kUsage =
    "użycie: tessix_host [--module PLIK] [--run NUMER] [--trace] [--] ŚCIEŻKA...\n"
    "Pokazuje menu rozszerzenia dla podanych plików i uruchamia wybrane polecenie.\n";

struct Options {
    std::string module;
    bool run = false;
    UINT offset = 0;
    bool trace = false;
    std::vector<std::string> paths;
};

bool parseOffset(const std::string &text, UINT &offset) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value > 0xFFFF) return false;
    offset = static_cast<UINT>(value);
    return true;
}

// The extension beside this program.
std::string defaultModule() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "tessix_signature_x64.so";
    return (self.parent_path() / "tessix_signature_x64.so").string();
}

bool parseArguments(int argc, char **argv, Options &options) {
    bool pathsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!pathsOnly && argument == "--") {
            pathsOnly = true;
        } else if (!pathsOnly && argument == "--module" && i + 1 < argc) {
            options.module = argv[++i];
        } else if (!pathsOnly && argument == "--run" && i + 1 < argc) {
            if (!parseOffset(argv[++i], options.offset)) return false;
            options.run = true;
        } else if (!pathsOnly && argument == "--trace") {
            options.trace = true;
        } else if (!pathsOnly && argument.size() > 1 && argument[0] == '-') {
            return false;
        } else {
            options.paths.push_back(argument);
        }
    }
    if (options.module.empty()) options.module = defaultModule();
    return !options.paths.empty();
}

void traceToStderr(void *, const char *text) { std::fputs(text, stderr); }

void printMenu(const HostMenu &menu, int depth) {
    const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
    for (const HostMenu::Entry &entry : menu.entries()) {
        switch (entry.kind) {
        case HostMenu::Kind::Separator: std::printf("%s---\n", indent.c_str()); break;
        case HostMenu::Kind::Item:
            std::printf("%s[%u] %s (id %u)\n", indent.c_str(), entry.id - kFirstCommandId, entry.text.c_str(),
                        entry.id);
            break;
        case HostMenu::Kind::SubMenu:
            std::printf("%s%s (id %u)\n", indent.c_str(), entry.text.c_str(), entry.id);
            printMenu(*entry.subMenu, depth + 1);
            break;
        }
    }
}

// The offset typed on stdin; false for an empty line or the end of input.
bool readChoice(UINT &offset, bool &valid) {
    std::printf("Polecenie (numer; pusty wiersz kończy): ");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line) || line.empty()) {
        std::printf("\n");
        return false;
    }
    valid = parseOffset(line, offset);
    return true;
}

int invoke(IContextMenu *menu, UINT offset) {
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = commandOffsetVerb(offset);
    info.nShow = SW_SHOW;
    const HRESULT result = menu->InvokeCommand(&info);
    if (FAILED(result)) {
        std::fprintf(stderr, "tessix_host: polecenie %u: 0x%08X\n", offset, static_cast<unsigned>(result));
        return 1;
    }
    return 0;
}

int runHost(const Options &options) {
    ShellExtensionModule module;
    std::string error;
    if (!module.load(options.module, error)) {
        std::fprintf(stderr, "tessix_host: %s\n", error.c_str());
        return 1;
    }
    if (options.trace) {
        const ShellHostCallbacks callbacks{sizeof(ShellHostCallbacks), nullptr, nullptr, traceToStderr};
        module.setHostCallbacks(&callbacks);
    }

    IClassFactory *factory = nullptr;
    HRESULT result = module.getClassObject(orvalis::launcher::kShellExtClassId, IID_IClassFactory,
                                           reinterpret_cast<void **>(&factory));
    if (FAILED(result)) {
        char id[39];
        guidToText(orvalis::launcher::kShellExtClassId, id);
        std::fprintf(stderr, "tessix_host: klasa %s: 0x%08X\n", id, static_cast<unsigned>(result));
        return 1;
    }
    IShellExtInit *init = nullptr;
    result = factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void **>(&init));
    factory->Release();
    IContextMenu *menu = nullptr;
    if (SUCCEEDED(result)) result = init->QueryInterface(IID_IContextMenu, reinterpret_cast<void **>(&menu));
    if (FAILED(result)) {
        if (init) init->Release();
        std::fprintf(stderr, "tessix_host: CreateInstance: 0x%08X\n", static_cast<unsigned>(result));
        return 1;
    }

    std::vector<std::string> paths;
    for (const std::string &path : options.paths) {
        std::error_code ignored;
        const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
        paths.push_back(absolute.empty() ? path : absolute.string());
    }
    const std::string folder = std::filesystem::path(paths.front()).parent_path().string();
    const ShellFolderId folderId{folder.c_str()};
    FileListDataObject *data = FileListDataObject::create(paths);
    init->Initialize(&folderId, data, nullptr);
    data->Release();

    HostMenu root;
    result = menu->QueryContextMenu(&root, 0, kFirstCommandId, kLastCommandId, CMF_NORMAL);
    std::printf("QueryContextMenu: 0x%08X\n", static_cast<unsigned>(result));
    printMenu(root, 0);
    std::fflush(stdout);

    int status = 0;
    UINT offset = options.offset;
    bool valid = true;
    if (options.run) {
        status = invoke(menu, offset);
    } else if (readChoice(offset, valid)) {
        if (valid) {
            status = invoke(menu, offset);
        } else {
            std::fprintf(stderr, "tessix_host: nie ma takiego polecenia\n");
            status = 1;
        }
    }
    menu->Release();
    init->Release();
    if (!module.unload()) std::fprintf(stderr, "tessix_host: obiekty rozszerzenia pozostały\n");
    return status;
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    if (!parseArguments(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return runHost(options);
}
