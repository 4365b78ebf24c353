#pragma once

#include <QIcon>
#include <QPixmap>

// The nine images of the folder tree (TreeImage indices) drawn from the style's standard icons:
// never-refreshed folders and links are the same pictures, greyed.
QPixmap TreeImagePixmap(int image);

// An item's icon: `image` normally, `selectedImage` while the item is selected. Callers keep
// the icons they make: drawing them is not free.
QIcon TreeItemIcon(int image, int selectedImage);
