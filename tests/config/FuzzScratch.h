#pragma once
// A directory for one fuzz input's files, removed when the input is done (the
// fuzzer may end the process without running exit handlers). On tmpfs when
// there is one: the loaders' copies and saves sync to disk.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

class FuzzScratch {
public:
    explicit FuzzScratch(const char* name) {
        path_ = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/" + name + "-" +
                std::to_string(getpid());
        std::error_code ignored;
        std::filesystem::create_directory(path_, ignored);
    }
    ~FuzzScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const char* name) const { return path_ + "/" + name; }

    static void put(const std::string& path, const void* data, size_t size) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) abort();
        if (size && std::fwrite(data, 1, size, f) != size) abort();
        std::fclose(f);
    }

private:
    std::string path_;
};
