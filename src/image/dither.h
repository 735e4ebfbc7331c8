// Mapping a picture to the colour numbers of a chosen palette: each pixel to its nearest
// entry, or dithered (ordered Bayer matrices, or serpentine Floyd-Steinberg error diffusion).
#pragma once

#include "image/indexed_image.h"
#include "image/quantizer.h"

namespace zrk {

// The colour numbers of `picture` under `palette`: transparent pixels 0; in a set whose
// colours are all entries (`palette.exact`) each pixel its grid colour's entry, undithered;
// otherwise the entry nearest to each pixel's true colour in OKLab, or dithered as `options`
// asks, except that a pixel whose grid colour is an entry is never dithered.
IndexedImage MapPicture(const RgbaView& picture, const SetPalette& palette, const QuantizeOptions& options);

}  // namespace zrk
