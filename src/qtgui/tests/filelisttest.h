#pragma once

// The file list's tests: a list set up for an action on the global GUI
// context (restored afterwards), files in a temporary folder, and the texts
// of the list's items.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

#include <filesystem>
#include <memory>
#include <string>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/tests/testfiles.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/tempdir.h"

class FileListTest : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        OrvGuiCtx &ctx = guiCtx();
        savedAction = ctx.currentAction;
        savedXmlMode = ctx.xmlDocumentsMode;
        savedGraphSign = ctx.addGraphSign;
        savedGraphSeal = ctx.addGraphSeal;
        savedConfig = std::move(ctx.guiConfig);
        ctx.guiConfig = std::make_unique<GuiConfig>();
    }

    void TearDown() override
    {
        list.reset();
        OrvGuiCtx &ctx = guiCtx();
        ctx.currentAction = savedAction;
        ctx.xmlDocumentsMode = savedXmlMode;
        ctx.addGraphSign = savedGraphSign;
        ctx.addGraphSeal = savedGraphSeal;
        ctx.guiConfig = std::move(savedConfig);
    }

    // A new list, set up for `action`.
    QtGuiSelectedFilesTreeWidget &makeList(int action, bool xmlMode = false)
    {
        guiCtx().currentAction = action;
        guiCtx().xmlDocumentsMode = xmlMode;
        list = std::make_unique<QtGuiSelectedFilesTreeWidget>();
        list->initTree();
        return *list;
    }

    // Writes `name` (folders created) and returns its path.
    QString file(const std::string &name, const std::string &text = "content")
    {
        const auto path = dir.file(name);
        std::filesystem::create_directories(path.parent_path());
        testfiles::writeText(path, text);
        return testfiles::q(path);
    }

    QString folder(const std::string &name)
    {
        const auto path = dir.file(name);
        std::filesystem::create_directories(path);
        return testfiles::q(path);
    }

    // Column-0 texts of the top-level items, in order.
    QStringList topTexts() const
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(0);
        return texts;
    }

    orvalis::test::TempDir dir;
    std::unique_ptr<QtGuiSelectedFilesTreeWidget> list;

private:
    int savedAction = 4;
    bool savedXmlMode = false;
    bool savedGraphSign = false;
    bool savedGraphSeal = false;
    std::unique_ptr<GuiConfig> savedConfig;
};
