#include "base/Subject.h"

#include <gtest/gtest.h>

namespace {
struct Listener : Observer {
    std::vector<std::tuple<int, int, void*>>* log;
    explicit Listener(std::vector<std::tuple<int, int, void*>>* l) : log(l) {}
    void onNotify(int32_t cookie, int32_t event, void* data) override { log->emplace_back(cookie, event, data); }
};
}  // namespace

TEST(Subject, NotifiesInAttachmentOrderAndDetachesOnDestruction) {
    std::vector<std::tuple<int, int, void*>> log;
    Subject s;
    Listener a(&log);
    int data;
    {
        Listener b(&log);
        s.attach(&a, 1);
        s.attach(&b, 2);
        EXPECT_EQ(s.count(), 2);
        s.notify(1, &data);
        EXPECT_EQ(b.subjects().count(), 1);
    }
    EXPECT_EQ(s.count(), 1);   // b detached itself
    s.notify(2, nullptr);
    s.detach(&a);
    s.detach(&a);              // not attached: nothing happens
    s.notify(3, nullptr);
    std::vector<std::tuple<int, int, void*>> expected = {{1, 1, &data}, {2, 1, &data}, {1, 2, nullptr}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(a.subjects().count(), 0);

    auto* gone = new Subject;
    gone->attach(&a, 5);
    delete gone;
    EXPECT_EQ(a.subjects().count(), 0);
}
