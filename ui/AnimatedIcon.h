/*
 * Joins a dialog control to an IconAnimator: the public methods forward to a private animator,
 * whose showFrame override draws on the owner's label.
 */
#pragma once
// An animated icon on a static icon control (the busy icon).
#include "ui/Control.h"
#include "ui/IconAnimator.h"

class AnimatedIcon : public Control {
public:
    ~AnimatedIcon() override;
    void addFrame(int iconResourceId, int durationMs) { animator_.addFrame(iconResourceId, durationMs); }
    void showFrame(int index) { animator_.showFrame(index); }
    int32_t start() { return animator_.start(); }
    int32_t requestStop() { return animator_.requestStop(); }
    bool isRunning() { return animator_.isRunning(); }
    int32_t stop(int32_t limitMs) { return animator_.stop(limitMs); }
    int currentFrame() const { return animator_.currentFrame(); }

private:
    class Animator : public IconAnimator {
    public:
        explicit Animator(AnimatedIcon& owner) : owner_(owner) {}
        void showFrame(int index) override;
    private:
        AnimatedIcon& owner_;
    };
    // Holds a reference to its owner. As a member it is destroyed before the Control base, whose
    // widget the frames are drawn on.
    Animator animator_{*this};
};
