// Test helpers: a temporary folder, ImageMagick as the reference decoder, file bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/pixels.h"

namespace qelto::pictures::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder removed with its contents at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// Runs ImageMagick's convert with the arguments (split at spaces); true on success.
bool Convert(const std::string& arguments);
// Decodes a file with ImageMagick into 8-bit RGBA (frame selection like "a.gif[2]" allowed).
bool ReferencePixels(const std::string& file, RgbaImage& out);
Bytes ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const Bytes& bytes);

// Runs the project's qelto-picture with the arguments; returns its exit status (-1 when it
// could not run) and what it printed on standard output.
int RunPictureTool(const std::vector<std::string>& arguments, std::string* output = nullptr);

// Our own decode of the bytes as plain pixels; false when DecodePicture gives none.
bool DecodedPixels(const Bytes& bytes, RgbaImage& out);

// Index of the first differing pixel and a description, or "" when equal (alpha compared
// only when `withAlpha`).
std::string FirstDifference(const RgbaImage& a, const RgbaImage& b, bool withAlpha);

}  // namespace qelto::pictures::testing
