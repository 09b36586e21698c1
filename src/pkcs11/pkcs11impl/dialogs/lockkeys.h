#pragma once

// States of the keyboard's lock keys, read from the window system (X11
// keyboard indicators when the X library is in the process); a probe can
// stand in for it.

#include <functional>

enum class LockKey { CapsLock, ScrollLock };

bool LockKeyOn(LockKey key);
// Replaces the window-system reading (an empty probe restores it).
void SetLockKeyProbe(std::function<bool(LockKey)> probe);
