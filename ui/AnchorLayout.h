#pragma once
// The arithmetic of anchored layout: a control recorded at (left, top,
// right, bottom) in a dialog whose size changed by (dW, dH) moves by the x
// and y percentages of the change and grows by the width and height
// percentages; every product is divided with truncation toward zero, so a
// dialog shrunk by 15 pixels moves a 50 % control by -7.

struct AnchorPercents {
    int width = 0, height = 0, x = 0, y = 0;
};

struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Placement&) const = default;
};

inline Placement anchoredPlacement(int left, int top, int right, int bottom, int dW, int dH, const AnchorPercents& p) {
    return Placement{left + dW * p.x / 100, top + dH * p.y / 100, (right - left) + dW * p.width / 100,
                     (bottom - top) + dH * p.height / 100};
}
