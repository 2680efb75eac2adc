#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Parses each file and decodes every body into a null sink; returns the decoded bytes.
uint64_t kestoParse(const std::vector<std::string>& paths);
// Writes a message with `attachment` as its base64 attachment into a null sink; returns the bytes written.
uint64_t kestoWrite(const std::string& attachment);
