#pragma once
#include <cstdint>

struct ChatSettings {
    static constexpr int32_t kDefaultPort = 111;
    bool enabled = false;
    int32_t receivePort = kDefaultPort;   // the listener's port
    int32_t sendPort = kDefaultPort;      // the port chat messages are sent to
};
