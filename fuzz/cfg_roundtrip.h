#pragma once

// Shared by the option-file targets: loads the input as a file, checks what
// was read, saves it and checks that a fresh load gives the same options.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgfile.h"

namespace fuzz {

// Private files of this process (on tmpfs where there is one: saving syncs
// the file), removed when the process ends.
class ScratchFiles {
public:
    ~ScratchFiles() {
        for (const auto &path : paths_)
            if (!path.empty()) std::remove(path.c_str());
    }
    const std::string &path(int index) {
        std::string &path = paths_[index];
        if (path.empty()) {
            std::string name = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/cfg-fuzz-XXXXXX";
            const int fd = ::mkstemp(name.data());
            FUZZ_CHECK(fd >= 0);
            ::close(fd);
            path = std::move(name);
        }
        return path;
    }

private:
    std::string paths_[2];
};

// 0: the input, 1: the saved copy.
inline const std::string &scratchFile(int index) {
    static ScratchFiles files;
    return files.path(index);
}

inline void writeScratch(const std::string &path, const std::uint8_t *data, std::size_t size) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f);
    FUZZ_CHECK(std::fwrite(data, 1, size, f) == size);
    std::fclose(f);
}

// Names the writer cannot give back (documented): the option-value separator,
// or a section separator that the reader takes as a path.
inline bool roundTrips(const char *option) { return !std::strpbrk(option, "=.\\"); }

inline void checkLoadAndRoundTrip(const std::function<std::unique_ptr<CfgFile>()> &make, std::uint32_t flags,
                                  const std::uint8_t *data, std::size_t size) {
    const std::string &input = scratchFile(0);
    writeScratch(input, data, size);
    auto file = make();
    file->SetFileFlags(true, flags);
    FUZZ_CHECK(file->SetName(input.c_str()));
    FUZZ_CHECK(file->Open());
    const std::string &errors = file->GetErrorText();
    FUZZ_CHECK(errors.empty() || errors.back() == '\n');

    // Every section and option is reachable by the enumerations and reads.
    const CfgSectionList &sections = file->GetSections();
    for (ListPosition pos = sections.GetHeadPosition(); pos;) {
        const CfgSection *section = sections.GetNext(pos);
        CfgCursor cursor;
        std::string name;
        std::int32_t type;
        std::int32_t count = 0;
        while (file->EnumOptions(section->GetName(), cursor, name, type) == kCfgEnumItem) {
            FUZZ_CHECK(type >= kCfgTypeString && type <= kCfgTypeBinary);
            ++count;
        }
        const CfgSection *found = sections.FindByName(section->GetName(), !(flags & kCfgFileSectionsExact));
        FUZZ_CHECK(found && count == found->GetCount());
        CfgCursor sub;
        for (int n = 0; file->EnumSections(section->GetName(), sub, name) == kCfgEnumItem; ++n)
            FUZZ_CHECK(n <= sections.GetCount());
    }

    file->SetName(scratchFile(1).c_str());
    file->SetFlags(true, kCfgSourceChanged);
    FUZZ_CHECK(file->Flush());
    auto back = make();
    back->SetFileFlags(true, flags);
    back->SetName(scratchFile(1).c_str());
    FUZZ_CHECK(back->Open());
    // Such a name reads back as another option, which may hide one of the same name.
    for (ListPosition pos = sections.GetHeadPosition(); pos;) {
        const CfgSection *section = sections.GetNext(pos);
        for (ListPosition opos = section->GetHeadPosition(); opos;)
            if (!roundTrips(section->GetNext(opos)->GetName())) return;
    }
    for (ListPosition pos = sections.GetHeadPosition(); pos;) {
        const CfgSection *section = sections.GetNext(pos);
        for (ListPosition opos = section->GetHeadPosition(); opos;) {
            const CfgParamAndValue *option = section->GetNext(opos);
            const char *value = "";
            FUZZ_CHECK(option->GetString(value));
            bool found = false;
            const std::string read = back->ReadString(section->GetName(), option->GetName(), nullptr, found);
            FUZZ_CHECK(found);
            FUZZ_CHECK(read == value);
        }
    }
}

}  // namespace fuzz
