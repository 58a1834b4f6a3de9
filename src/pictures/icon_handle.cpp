// Platform icons and cursors made from decoded icon images.
#include "pictures/readers.h"

namespace qelto::pictures {

void DestroyIconHandle(IconImage* image) { image->handle = nullptr; }

}  // namespace qelto::pictures
