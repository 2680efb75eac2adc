#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The same work as KestoWork, done by GMime 3 for comparison.
void gmimeStart();
uint64_t gmimeParse(const std::vector<std::string>& paths);
uint64_t gmimeWrite(const std::string& attachment);
