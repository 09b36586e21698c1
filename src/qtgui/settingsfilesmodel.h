#pragma once

// The output-folders page without widgets: the three rows (signing,
// verification and seal results) as the page shows them, read from and
// saved into GuiConfig.

#include <QString>

#include <array>

class GuiConfig;

class SettingsFilesModel {
public:
    enum RowIndex { SigningRow = 0, VerificationRow = 1, SealRow = 2 };
    static constexpr int kRowCount = 3;

    struct Row {
        bool ticked = false;
        QString text;
    };

    // Switch on: ticked, the folder with native separators; off: unticked
    // and empty.
    void load(const GuiConfig &config);
    // Trims every row's text (kept trimmed here), then stores the rows in
    // order: an unticked or empty row switches its folder off (the folder
    // member stays), a ticked one creates its folder with missing parents
    // and stores it with forward slashes. False at the first folder that
    // cannot be created; later rows are left as they were.
    bool save(GuiConfig &config);

    std::array<Row, kRowCount> rows;
};
