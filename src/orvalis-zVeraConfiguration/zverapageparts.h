#pragma once

// The building blocks that the activation and installation pages share.

#include <Qt>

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
// `formLayout` (spacing 0, margins 24, 12, 24, 12: with 22 above and below
// the activation form no longer fits its page at the default size), added
// to `layout`.
QVBoxLayout *formLayout(QBoxLayout *layout);
// A field: its label, a gap of `labelGap`, the line edit and, in a
// horizontal layout with margins 5, 0, 0, 10 (the left and bottom set, the
// others a nested layout's default of 0), its hint aligned left and
// `hintVertical`, right under the line edit.
void field(QWidget *page, QVBoxLayout *form, QLabel *&fieldLabel, const char *fieldName, QLineEdit *&edit,
           const char *editName, QLabel *&hint, const char *hintName, const char *hintLayoutName,
           Qt::Alignment hintVertical, int labelGap = 10);
// `actionsLayout`: an expanding gap, then the pointing-hand tool button.
QToolButton *actionButton(QWidget *page, QBoxLayout *layout, const char *name);
// A fixed vertical gap.
void gap(QBoxLayout *layout, int height, bool expanding = false);
// Return or the keypad's Enter.
bool isEnterKey(int key);

}  // namespace zverapage
