// Pictures for the benchmarks, encoded in memory from one synthetic scene.
#pragma once

#include <cstdint>
#include <vector>

namespace qelto::pictures::bench {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;
// The launcher's size, for a photo-like picture.
inline constexpr int kPhotoWidth = 1132;
inline constexpr int kPhotoHeight = 599;

// The scene as top-down RGB bytes: gradients, shapes and a little noise.
std::vector<std::uint8_t> SceneRgb(int width, int height);
// A photo-like scene: sky, textured hills, a figure, film grain.
std::vector<std::uint8_t> PhotoRgb(int width, int height);

Bytes EncodeBmp24(int width, int height);
Bytes EncodeBmp8(int width, int height);
Bytes EncodeGif(int width, int height, bool interlaced);
Bytes EncodePcx8(int width, int height);
Bytes EncodeJpeg(int width, int height);
Bytes EncodePhotoJpeg(int width, int height);
Bytes EncodePng(int width, int height);

}  // namespace qelto::pictures::bench
