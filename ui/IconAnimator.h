#pragma once
// Icon animation on a thread of its own: each frame is shown for its
// duration, round and round, until a stop is requested (the thread ends
// at once: a stop cuts the current frame short). The frame index is kept between runs;
// callers show the frame they want after stopping.

#include <QIcon>
#include <condition_variable>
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
    // Wakes the thread from its frame at once.
    int32_t requestStop() override;

protected:
    void run() override;

private:
    struct Frame {
        QIcon icon;
        int durationMs;
    };
    mutable std::mutex mutex_;
    std::condition_variable stopped_;   // notified under mutex_ by requestStop
    std::vector<Frame> frames_;
    std::atomic<int> current_{0};
};
