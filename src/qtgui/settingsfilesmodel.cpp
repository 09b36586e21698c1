#include "src/qtgui/settingsfilesmodel.h"

#include <QDir>

#include "src/qtgui/guiconfig.h"

namespace {

struct RowMembers {
    bool GuiConfig::*use;
    QString GuiConfig::*folder;
};

constexpr RowMembers kMembers[SettingsFilesModel::kRowCount] = {
    {&GuiConfig::useProtFilesOutDirectory, &GuiConfig::ProtFilesOutDirectory},
    {&GuiConfig::useUnprotFilesOutDirectory, &GuiConfig::UnprotFilesOutDirectory},
    {&GuiConfig::useSealFilesOutDirectory, &GuiConfig::SealFilesOutDirectory},
};

}  // namespace

void SettingsFilesModel::load(const GuiConfig &config)
{
    for (int i = 0; i < kRowCount; ++i) {
        Row &row = rows[i];
        row.ticked = config.*kMembers[i].use;
        row.text = row.ticked ? QDir::toNativeSeparators(config.*kMembers[i].folder) : QString();
    }
}

bool SettingsFilesModel::save(GuiConfig &config)
{
    for (Row &row : rows)
        row.text = row.text.trimmed();
    for (int i = 0; i < kRowCount; ++i) {
        const Row &row = rows[i];
        if (!row.ticked || row.text.isEmpty()) {
            config.*kMembers[i].use = false;
            continue;
        }
        if (!QDir(row.text).exists() && !QDir().mkpath(row.text))
            return false;
        config.*kMembers[i].use = true;
        config.*kMembers[i].folder = QDir::fromNativeSeparators(row.text);
    }
    return true;
}
