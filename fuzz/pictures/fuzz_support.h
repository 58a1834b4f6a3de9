// Shared by the picture fuzz targets: touch every pixel of a decoded picture, then free it.
#pragma once

#include "pictures/picture.h"
#include "pictures/pixels.h"

namespace qelto::pictures {

inline void Consume(PictureData* picture) {
  if (picture == nullptr) return;
  RgbaImage pixels;
  PicturePixels(*picture, pixels);
  FreePicture(picture);
}

}  // namespace qelto::pictures

// A million pixels are enough to reach every path; larger pictures only slow the search.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qelto::pictures::SetMaxPicturePixels(1 << 20);
  return 0;
}
