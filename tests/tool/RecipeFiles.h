// Saved pictures for the recipe's tests, made without a display: golden
// run A's frames with the recipe the savers record, written as a saved
// frame is, and the same file with its recipe chunk edited.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The PNG file a save writes (scale 1) after `frames` more frames of run
// A, which goes on from call to call on the savers' uneven clock.
std::vector<unsigned char> SavedPng(int frames);

// The file with its recipe chunk's data changed by edit, its CRC made to
// match unless keepCrc; the file unchanged if it has no recipe.
std::vector<unsigned char> EditRecipe(const std::vector<unsigned char>& file,
                                      const std::function<void(std::vector<unsigned char>&)>& edit,
                                      bool keepCrc = false);

// Where the recipe chunk's data starts in the file and how long it is.
bool FindRecipe(const std::vector<unsigned char>& file, std::size_t& offset, std::size_t& size);

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes);
