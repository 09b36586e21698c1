#pragma once

// Profiles in their stores: subkeys of a root key in the current user's
// (source 0) or the machine's (source 1) registry, or the same tree in an
// option text file (source 2, the root naming the file). Reading never
// writes; writing one profile rewrites the whole loaded store.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "libasn/asnobjid.h"
#include "src/base/api/orvobject.h"
#include "src/config/universalconfmgr.h"
#include "src/engine/orvprofile.h"
#include "src/stores/rwcfgstrvalue.h"

// The engine's own profile root.
inline constexpr const char *kProfileRoot = "SOFTWARE\\QUENZEL\\ORVALIS\\3.9\\Profile";

// Named string values under one key path of a tree.
class CfgIo : public RwCfgStrValue {
public:
    CfgIo(UniversalConfMgr &tree, std::string path) : tree_(tree), path_(std::move(path)) {}
    void read(const std::string &name, std::string &out) override;
    void write(const std::string &name, const std::string &text) override;

private:
    UniversalConfMgr &tree_;
    std::string path_;
};

// A null root throws std::runtime_error; another source number fails an assertion.
void loadProfileStore(std::int32_t source, const char *root, UniversalConfMgr &tree);
void saveProfileStore(std::int32_t source, const char *root, UniversalConfMgr &tree);

// The profile under \name\ of a loaded tree; null for anything that does not
// read (no exception leaves these readers).
std::unique_ptr<OrvProfile> readProfile(UniversalConfMgr &tree, const std::string &name);
std::unique_ptr<OrvProfile> readProfileFromStore(std::int32_t source, const char *root, const char *name);
std::unique_ptr<OrvProfile> getProfileByIndex(std::int32_t source, const char *root, int index);

// One profile per subkey of a store's root.
class ProfileIterator : public ORVObject {
public:
    // The profile of the current subkey, then the next; null past the end
    // and for a subkey that does not read.
    std::unique_ptr<OrvProfile> next();

    UniversalConfMgr tree;
    UniversalConfMgr::Cursor cursor;
};

void getProfileIterator(std::int32_t source, const char *root, int *count, ProfileIterator **out);

void readExtKeyUsages(UniversalConfMgr &tree, const std::string &path, std::map<std::string, ASNobjectId> &usages);
void writeExtKeyUsages(UniversalConfMgr &tree, const std::string &path,
                       const std::map<std::string, ASNobjectId> &usages);

// While a marker path is set for store 0 or 1, a profile write loads that
// registry store only when a file exists at the path. False for other stores.
bool setStoreMarkerPath(std::int32_t store, const char *path);

// The engine's installation directory; false when it is unknown.
bool installDirectoryOrOverride(std::string &out);
