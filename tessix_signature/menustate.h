#pragma once

// The context menu's states, their entries and the signer's switch of each
// entry, and the state of a selection.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shellext/shellext.h"

namespace orvalis::launcher {

using platform::UINT;

// The state of a handler that has not built a menu yet.
inline constexpr int kInitialMenuState = 2;

struct MenuEntry {
    int offset;                // command offset, -1 for a separator
    const char *text;          // null for a separator
    const char *signerSwitch;  // the signer's switch, null for signing
};

// A state's entries in position order; empty for a number that is not a state.
std::span<const MenuEntry> menuEntries(int state);
// The number of commands of a state.
UINT menuCommandCount(int state);
// The command of a state at a command offset; null when there is none.
const MenuEntry *menuCommand(int state, UINT offset);

// The text from the last "." of the path on, in ASCII lower case; the whole
// path when it has no ".". A dot in a folder name counts when the file name
// has none.
std::string pathExtension(std::string_view path);
// True for a folder and for a path whose attributes cannot be read.
bool countsAsFolder(const std::string &path);
// The menu state of a selection.
int menuStateFor(const std::vector<std::string> &paths);

}  // namespace orvalis::launcher
