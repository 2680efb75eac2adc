#pragma once
// Icon animation on a thread of its own: each frame is shown for its
// duration, round and round, until a stop is requested (the thread ends
// after the current frame's sleep). The frame index is kept between runs;
// callers show the frame they want after stopping.

#include <QIcon>
#include <mutex>
#include <vector>
#include "base/Thread.h"

class IconAnimator : public Thread {
public:
    ~IconAnimator() override;
    void addFrame(int iconResourceId, int durationMs);
    void addFrame(const QIcon& icon, int durationMs);
    int frameCount() const;
    int currentFrame() const { return current_; }
    virtual void showFrame(int index);
    QIcon frameIcon(int index) const;

protected:
    void run() override;

private:
    struct Frame {
        QIcon icon;
        int durationMs;
    };
    mutable std::mutex mutex_;
    std::vector<Frame> frames_;
    std::atomic<int> current_{0};
};
