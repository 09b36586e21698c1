#pragma once

// The remote-token file as a parsed TOML document: bounded reads and whole
// replacements (internal to CloudConfig).

#include <memory>
#include <stdexcept>
#include <string>

#define CPPTOML_USE_MAP
#include <cpptoml.h>

namespace quenzelcloud::configfile {

using Document = std::shared_ptr<cpptoml::table>;

// A file that cannot be replaced; the text names the path.
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the file at `path`. Throws std::exception with a readable text for
// a file that cannot be read, is not TOML or nests deeper than the reader
// allows.
Document parseFile(const std::string &path);
// Parses text (the same checks).
Document parseText(const std::string &text);

// The document as TOML text; throws std::runtime_error when it holds a key
// or a text that the TOML writer cannot write back readably, or when the
// text written does not parse again.
std::string writeText(const cpptoml::table &document);
// Replaces the file's contents by the document (a temporary file renamed
// over it, the mode kept). Throws WriteError("unable to open configuration
// file <path>") when that fails, the writer's error when the document
// cannot be written.
void writeFile(const std::string &path, const cpptoml::table &document);

// A plain value of type T under `key` of `table`, or `fallback` when the
// table or the key is missing or holds another type.
template <class T>
T valueOr(const Document &table, const std::string &key, T fallback)
{
    if (!table) return fallback;
    const auto value = table->get_as<T>(key);
    return value ? *value : fallback;
}

}  // namespace quenzelcloud::configfile
