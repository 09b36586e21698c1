#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "display/display.h"

namespace {

using orvalis::platform::displayAvailable;

struct Case {
    const char *qpa;  // QT_QPA_PLATFORM, null: unset
    const char *display;
    std::vector<const char *> arguments;
    bool available;
};

// Nothing here has a display: no X server on :97, no runtime folder with a
// compositor's socket.
TEST(Display, PlatformsFromArgumentsAndEnvironment)
{
    setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
    unsetenv("WAYLAND_DISPLAY");
    const Case cases[] = {
        {nullptr, "", {}, false},
        {nullptr, ":97", {}, false},
        {"", "", {}, false},
        {"xcb", "", {}, false},
        {"xcb:nograb", ":97", {}, false},
        {"wayland", "", {}, false},
        {"offscreen", "", {}, true},
        {"minimal:enable_fonts", "", {}, true},
        // A list is tried in order, as Qt tries it.
        {"wayland;xcb", "", {}, false},
        {"wayland;offscreen", "", {}, true},
        // "-platform" (or "--platform") comes before the environment.
        {"offscreen", "", {"-platform", "xcb"}, false},
        {nullptr, "", {"--platform", "offscreen"}, true},
        {nullptr, "", {"file.txt", "-platform", "offscreen"}, true},
        // A switch without its value names nothing.
        {nullptr, "", {"-platform"}, false},
        {nullptr, "", {"-display", ":97"}, false},
    };
    for (const Case &c : cases) {
        std::string shown = std::string(c.qpa ? c.qpa : "<unset>") + " DISPLAY=" + c.display;
        if (c.qpa)
            setenv("QT_QPA_PLATFORM", c.qpa, 1);
        else
            unsetenv("QT_QPA_PLATFORM");
        setenv("DISPLAY", c.display, 1);
        std::vector<const char *> argv{"program"};
        for (const char *argument : c.arguments) {
            argv.push_back(argument);
            shown += std::string(" ") + argument;
        }
        EXPECT_EQ(displayAvailable(static_cast<int>(argv.size()), argv.data()), c.available) << shown;
    }
}

}  // namespace
