// The process-wide table of reader subsystems.
#include "libsmartcard/sc_pcsc.h"
#include "libsmartcard/sc_reader_subsystem.h"
#include "libsmartcard/sc_simreader.h"

#include "libutils/src/strutil.h"
#include "libutils/src/vidid.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const SCReaderSubsystem kKnownSubsystems[] = {
    {pcscListReaders, createPcscReader, SCReaderPcsc::UnloadPcscFunctions, "PC/SC"},
    {trebunListReaders, createTrebunReader, SCReaderTrebun::UnloadTrebunFunctions, "TIRVA-SECK"},
};

std::vector<SCReaderSubsystem> &activeTable()
{
    static std::vector<SCReaderSubsystem> table{kKnownSubsystems[0]};
    return table;
}

const SCReaderSubsystem *findKnown(const std::string &name)
{
    if (name.size() > SC_SUBSYSTEM_NAME_MAX)
        return nullptr;
    for (const SCReaderSubsystem &entry : kKnownSubsystems)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

bool inTable(const std::vector<SCReaderSubsystem> &table, const char *name)
{
    for (const SCReaderSubsystem &entry : table)
        if (std::strcmp(entry.name, name) == 0)
            return true;
    return false;
}

// The subsystem's reader multi-string, or false when it fails.
bool readerNames(const SCReaderSubsystem &subsystem, std::uint32_t scope, std::vector<char> &names)
{
    names.assign(4096, '\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::uint32_t length = static_cast<std::uint32_t>(names.size());
        ScStatus rv = subsystem.listReaders(names.data(), &length, scope);
        if (rv == SC_E_INSUFFICIENT_BUFFER && length > names.size()) {
            names.assign(length, '\0');
            continue;
        }
        if (rv != SC_OK || length > names.size())
            return false;
        names.resize(length);
        return true;
    }
    return false;
}

// Splits a multi-string into its names.
std::vector<std::string> splitNames(const std::vector<char> &names)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < names.size() && names[i] != '\0') {
        std::size_t end = i;
        while (end < names.size() && names[end] != '\0')
            ++end;
        out.emplace_back(names.data() + i, end - i);
        i = end + 1;
    }
    return out;
}

}  // namespace

bool setReaderSubsystems(const char *list)
{
    std::vector<SCReaderSubsystem> &table = activeTable();
    if (list == nullptr || *list == '\0') {
        table.assign(1, kKnownSubsystems[0]);
        return true;
    }
    std::vector<SCReaderSubsystem> chosen;
    const std::string text(list);
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        std::string entry = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        trimString(entry);
        if (!entry.empty()) {
            const SCReaderSubsystem *known = findKnown(entry);
            if (known == nullptr)
                return false;
            if (!inTable(chosen, known->name))
                chosen.push_back(*known);
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (chosen.empty())
        return true;
    for (const SCReaderSubsystem &old : table)
        if (!inTable(chosen, old.name))
            old.unload();
    table = chosen;
    return true;
}

bool isReaderSubsystemEnabled(const char *name)
{
    return name != nullptr && inTable(activeTable(), name);
}

ScStatus listAllReaders(std::unique_ptr<char[]> &out, std::uint32_t scope)
{
    std::string joined;
    std::vector<char> names;
    for (const SCReaderSubsystem &subsystem : activeTable()) {
        if (!readerNames(subsystem, scope, names))
            continue;
        for (const std::string &name : splitNames(names)) {
            joined += name;
            joined += '\0';
        }
    }
    joined += '\0';
    if (joined.size() < 2)
        joined += '\0';
    out.reset(new char[joined.size()]);
    std::memcpy(out.get(), joined.data(), joined.size());
    return SC_OK;
}

ScStatus createReaderByName(const char *name, std::unique_ptr<SCReader> &out, std::uint32_t scope)
{
    out.reset();
    VIDID_ASSERT(name && *name);
    std::vector<char> names;
    for (const SCReaderSubsystem &subsystem : activeTable()) {
        if (!readerNames(subsystem, scope, names))
            continue;
        for (const std::string &listed : splitNames(names)) {
            if (listed != name)
                continue;
            SCReader *reader = subsystem.createReader(name);
            if (reader == nullptr)
                return SC_E_NO_MEMORY;
            out.reset(reader);
            VIDID_ASSERT(std::strcmp(reader->GetName(), name) == 0);
            return SC_OK;
        }
    }
    return SC_E_READER_NOT_FOUND;
}

void unloadReaderSubsystems()
{
    for (const SCReaderSubsystem &subsystem : activeTable())
        subsystem.unload();
}
