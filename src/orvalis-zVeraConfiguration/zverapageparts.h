#pragma once

// The building blocks that the activation and installation pages share.

#include <QMargins>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zverapage {

// The page's style, `rootLayout` (spacing 0, margins 15, 0, 15, 0) and in it
// `contentLayout` (spacing 6, margins 28, 28, 28, 20), which is returned.
QVBoxLayout *contentLayout(QWidget *page);
// A label named `name`.
QLabel *label(QWidget *page, const char *name);
// `infoFrame` with its icon and text labels, added to `layout`; the text
// label is returned.
QLabel *infoFrame(QWidget *page, QBoxLayout *layout, QLabel *&iconLabel);
// `formLayout` (spacing 0, margins 24, 22, 24, 22), added to `layout`.
QVBoxLayout *formLayout(QBoxLayout *layout);
// A field: its label, a gap of 10, the line edit and, in a horizontal layout
// with `hintMargins`, its hint aligned left and `hintVertical`.
void field(QWidget *page, QVBoxLayout *form, QLabel *&fieldLabel, const char *fieldName, QLineEdit *&edit,
           const char *editName, QLabel *&hint, const char *hintName, const char *hintLayoutName,
           const QMargins &hintMargins, Qt::Alignment hintVertical);
// `actionsLayout`: an expanding gap, then the pointing-hand tool button.
QToolButton *actionButton(QWidget *page, QBoxLayout *layout, const char *name);
// A fixed vertical gap.
void gap(QBoxLayout *layout, int height, bool expanding = false);
// Return or the keypad's Enter.
bool isEnterKey(int key);

}  // namespace zverapage
