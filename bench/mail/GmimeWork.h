#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The same work as KestoWork, done by GMime 3 for comparison, the way a
// program that cares about speed would use it: one parser reused for every
// file, and each part's content decoded straight from the file through one
// decode buffer.
void gmimeStart();
uint64_t gmimeParse(const std::vector<std::string>& paths);
uint64_t gmimeWrite(const std::string& attachment);
