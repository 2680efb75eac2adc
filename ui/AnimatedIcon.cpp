/*
 * Draws the animator's frames on the label through the GUI thread, at most 32 by 32 pixels, and
 * requests a stop on destruction.
 */
#include "ui/AnimatedIcon.h"

#include <QLabel>
#include "ui/GuiThread.h"

AnimatedIcon::~AnimatedIcon() { animator_.requestStop(); }

void AnimatedIcon::Animator::showFrame(int index) {
    IconAnimator::showFrame(index);
    const QIcon icon = frameIcon(index);
    AnimatedIcon& owner = owner_;
    gui::invoke([&] {
        if (auto* label = qobject_cast<QLabel*>(owner.controlWidget()))
            label->setPixmap(icon.pixmap(label->size().boundedTo(QSize(32, 32))));
    });
}
