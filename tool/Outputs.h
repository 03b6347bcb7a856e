// Files and lines the render tool produces from a finished picture.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// FNV-1a 64 over the picture's bytes in memory order.
std::uint64_t HashFrame(const std::uint32_t* pixels);

// On failure the writers set error to the system's reason.
bool WriteRaw(std::FILE* out, const std::uint32_t* pixels, std::string& error);
bool ReadInitFrame(const std::string& path, std::uint32_t* pixels, std::string& error);
