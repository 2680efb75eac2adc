#pragma once
// The images of a bitmap resource as a strip: a toolbar's buttons (24 x 22)
// or a list's row images (16 x 16) pick them by index.
//
// A bitmap made of several files gives one image per file, drawn at the
// asked size. A single picture is cut into pieces imageWidth wide; when it
// has no transparency of its own, the colour of its top-left pixel becomes
// transparent, as in a masked image list.
#include <QIcon>
#include <QList>

QList<QIcon> imageStrip(int bitmapId, int imageWidth, int imageHeight = 0);
