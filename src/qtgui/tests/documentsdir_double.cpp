// The remembered folder of the file dialogs, for programs linked without the
// window helpers; the helpers' own definitions take precedence when linked.

#include "src/qtgui/ovguiutils.h"

namespace {
QString &rememberedFolder() {
    static QString folder;
    return folder;
}
}  // namespace

__attribute__((weak)) QString OVGuiUtils::documentsDir() { return rememberedFolder(); }

__attribute__((weak)) void OVGuiUtils::setDocumentsDir(const QString &folder) { rememberedFolder() = folder; }
