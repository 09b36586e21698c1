#pragma once

// Pictures of the provider's dialogs, drawn for the project from Qt's
// standard icons: the tree images, the property icons and the banners.

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace csp {

// Tree image 0 reader, 1 card, 2 unsupported card; null for others.
QIcon treeImage(int image);
// Property icon 100 reader, 101 card, 102 unsupported card, 2 warning.
QPixmap propertiesIcon(int number);
QPixmap selectCardBanner(const QSize &size);
QPixmap pinBanner(const QSize &size);

}  // namespace csp
