// What the stored pixels of a TGA are, in the forms every format hands its
// rows over in (ici/pixel_form.h). The rules are stated in tga_format.h.
#ifndef PELORIN_FORMATS_TGA_TGA_PIXELS_H_
#define PELORIN_FORMATS_TGA_TGA_PIXELS_H_

#include <cstdint>

#include "formats/tga/tga_format.h"
#include "ici/pixel_form.h"

namespace pelorin {

// The form of pixels of `kind`; `palette` is kIndex8's colour map and must
// outlive the form.
PixelForm TgaPixelForm(TgaPixelKind kind, const Palette* palette = nullptr);

// The indices 0 to 255 that pick an entry of `map`, counted from its first
// entry: the entries of a palette, the rest of the map being out of an
// 8-bit index's reach.
uint32_t ReachableEntries(const TgaColourMap& map);

// The palette of `map`, whose first ReachableEntries(map) entries are
// stored at `entries`: index first_index + i picks entry i, widened by the
// rules of pixels of its size. An index that picks no entry fails the
// picture: "Corrupt TGA image: colour index outside the colour map".
Palette MakeTgaPalette(const TgaColourMap& map, const uint8_t* entries);

}  // namespace pelorin

#endif  // PELORIN_FORMATS_TGA_TGA_PIXELS_H_
