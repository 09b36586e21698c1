/*
 * Adds nothing of its own to the behaviour of RowSwitchListView.
 */
#include "src/qtgui/xmldocsconfiglistview.h"

XmlDocsConfigListView::XmlDocsConfigListView(QWidget *parent) : RowSwitchListView(parent) {}
