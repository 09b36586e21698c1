#pragma once

// The list of the XML document types editor.

#include "src/qtgui/rowswitchlistview.h"

class XmlDocsConfigListView : public RowSwitchListView {
    Q_OBJECT
public:
    explicit XmlDocsConfigListView(QWidget *parent = nullptr);
};
