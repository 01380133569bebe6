/*
 * Turns rows of decoded pixels, in any PixelForm, into ICI bytes. RowEncoder's constructor hands
 * 8-bit BGRA, BGRX, BGR, RGBA and unkeyed RGB straight to the matching encoder. For every other
 * form it allocates a buffer of kWideningPixels BGRA pixels and a PixelWidening. That object works
 * out once whether the palette maps every index and, for words, each field's shift, width and
 * widening table. Encode then walks such a row in pieces, widening each piece into the buffer and
 * encoding it as BGRA at its place in the output. WidenPixels runs the same widening over a whole
 * run of pixels, without encoding.
 */
#include "ici/row_encoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ici/buffer.h"
#include "platform/failure.h"

namespace pelorin {

namespace {

// Widening goes this many pixels at a time, so that the widened pixels are
// still in the core's nearest cache when they are encoded. A multiple of 8,
// so that every piece of a row of small pixels starts on a whole byte.
constexpr size_t kWideningPixels = 2048;

// Fields of up to this many bits widen through a table; wider ones, which
// only a 32-bit word with odd masks has, are worked out pixel by pixel.
constexpr unsigned kLargestTabledField = 12;

// Pixels of 1, 2 or 4 bits: the value of pixel `i` of the row at `stored`.
unsigned PackedValue(const uint8_t* stored, size_t i, unsigned bits) {
  // Pixels are packed from the high bit down, so pixel i is in byte i / per_byte, shifted down
  // past the pixels after it in that byte. At 4 bits, byte 3C gives 3 for pixel 0 (shift 4) and C
  // for pixel 1 (shift 0).
  const unsigned per_byte = 8 / bits;
  const unsigned shift = 8 - bits * (1 + static_cast<unsigned>(i % per_byte));
  return stored[i / per_byte] >> shift & ((1u << bits) - 1);
}

// Samples in one pixel; kGrey, kIndex and kWord count as one sample of `bits` bits, which
// StoredBytes multiplies out.
unsigned SampleCount(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::kBgra:
    case PixelLayout::kBgrx:
    case PixelLayout::kRgba:
      return 4;
    case PixelLayout::kBgr:
    case PixelLayout::kRgb:
      return 3;
    case PixelLayout::kGreyAlpha:
      return 2;
    case PixelLayout::kGrey:
    case PixelLayout::kIndex:
    case PixelLayout::kWord:
      return 1;
  }
  // Reached only for a value outside the enumerators.
  return 4;
}

// How many bits a mask sets: the width of its field.
unsigned FieldWidth(uint32_t mask) {
  unsigned width = 0;
  for (; mask != 0; mask >>= 1) width += mask & 1;
  return width;
}

// Counts the zero bits below a mask's lowest set bit, 0 for a zero mask: 0x07E0 gives 5, so green
// of a 5-6-5 word is word >> 5 & 0x3F.
unsigned FieldShift(uint32_t mask) {
  unsigned shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// round(value · 255 / (2^width − 1)), halves up.
uint8_t WidenField(uint64_t value, unsigned width) {
  // Adding `most` before dividing by 2 · most rounds to nearest, halves up. For 5 bits, value 3
  // gives (1530 + 31) / 62 = 25; for 6 bits, value 3 gives (1530 + 63) / 126 = 12. Callers never
  // pass width 0, where `most` would be 0, and at width 32 every term still fits in 64 bits.
  const uint64_t most = (uint64_t{1} << width) - 1;
  return static_cast<uint8_t>((2 * value * 255 + most) / (2 * most));
}

}  // namespace

// The bits of all samples, rounded up to whole bytes: three 4-bit grey pixels are 12 bits, stored
// in 2 bytes; one 16-bit RGB pixel is 6 bytes.
uint64_t StoredBytes(const PixelForm& form, uint64_t pixels) {
  return (uint64_t{SampleCount(form.layout)} * form.bits * pixels + 7) / 8;
}

std::string MaskFault(const ChannelMasks& masks) {
  const uint32_t all[] = {masks.blue, masks.green, masks.red, masks.alpha};
  uint32_t seen = 0;
  // mask & -mask isolates the lowest set bit, so any bit left in common after the add means a gap.
  // 0x0015 + 1 = 0x16 keeps 0x14 and fails, while 0xFFFFFFFF + 1 wraps to 0 and passes.
  for (uint32_t mask : all) {
    // A run of set bits becomes one bit when its lowest is added to it.
    if (mask != 0 && ((mask + (mask & -mask)) & mask) != 0)
      return "colour mask that is not a run of bits";
  }
  // Runs are checked first, so a mask that both has a gap and overlaps reports the gap. Zero masks
  // add nothing to `seen` and never overlap, and gaps between masks are allowed.
  for (uint32_t mask : all) {
    if ((seen & mask) != 0) return "colour masks that overlap";
    seen |= mask;
  }
  return "";
}

// How a form that the encoders do not take as it is becomes blue, green,
// red and alpha, with what that needs worked out once.
class PixelWidening {
 public:
  // Only kIndex and kWord need anything worked out. kIndex dereferences the palette, so the
  // palette must be set for that layout.
  explicit PixelWidening(const PixelForm& form) : form_(form) {
    // With every index mapped, LookUp skips the per-pixel check.
    if (form_.layout == PixelLayout::kIndex)
      all_mapped_ = std::all_of(std::begin(form_.palette->mapped), std::end(form_.palette->mapped),
                                [](bool mapped) { return mapped; });
    if (form_.layout != PixelLayout::kWord) return;
    const uint32_t masks[] = {form_.masks.blue, form_.masks.green, form_.masks.red,
                              form_.masks.alpha};
    // Each mask becomes a shift and a right-aligned mask. Fields of up to kLargestTabledField bits
    // get a table of all 2^width widened values, so a channel costs a shift, a mask and a load. A
    // zero mask leaves width 0 and an unfilled table whose entry 0 is 0.
    for (int channel = 0; channel < 4; ++channel) {
      Field& field = fields_[channel];
      field.shift = FieldShift(masks[channel]);
      field.width = FieldWidth(masks[channel]);
      field.mask = field.width == 0 ? 0 : masks[channel] >> field.shift;
      if (field.width == 0 || field.width > kLargestTabledField) continue;
      for (uint32_t value = 0; value <= field.mask; ++value)
        field.table[value] = WidenField(value, field.width);
    }
  }

  // WidenPixels reaches every case; RowEncoder reaches only the forms its constructor did not hand
  // straight to an encoder, such as 16-bit, packed or keyed samples.
  void Widen(const uint8_t* stored, size_t count, uint8_t* bgra) const {
    switch (form_.layout) {
      case PixelLayout::kBgrx:
        for (size_t i = 0; i < count; ++i, stored += 4, bgra += 4) {
          std::memcpy(bgra, stored, 3);
          bgra[3] = 0xFF;
        }
        break;
      case PixelLayout::kBgr:
        WidenBgrPortable(stored, count, bgra);
        break;
      case PixelLayout::kBgra:
        std::memcpy(bgra, stored, 4 * count);
        break;
      case PixelLayout::kRgba:
        WidenRgba(stored, count, bgra);
        break;
      case PixelLayout::kRgb:
        WidenRgb(stored, count, bgra);
        break;
      case PixelLayout::kGrey:
        WidenGrey(stored, count, bgra);
        break;
      case PixelLayout::kGreyAlpha:
        WidenGreyAlpha(stored, count, bgra);
        break;
      case PixelLayout::kIndex:
        LookUp(stored, count, bgra);
        break;
      case PixelLayout::kWord:
        WidenWords(stored, count, bgra);
        break;
    }
  }

 private:
  // One channel of a kWord pixel: `mask` is right-aligned, and `table`, 4096 bytes, is filled only
  // up to `mask` and only for widths of at most kLargestTabledField.
  struct Field {
    unsigned shift = 0, width = 0;
    uint32_t mask = 0;
    uint8_t table[1u << kLargestTabledField] = {};

    // A channel with no mask has mask 0, so value is 0 and the unfilled table[0], which is 0,
    // comes back.
    uint8_t Of(uint32_t word) const {
      const uint32_t value = word >> shift & mask;
      return width <= kLargestTabledField ? table[value] : WidenField(value, width);
    }
  };

  // 16 bits a sample, red first: 8-bit ones are encoded as they are.
  void WidenRgba(const uint8_t* stored, size_t count, uint8_t* bgra) const {
    // Each sample's first byte is read, which for big-endian 16-bit samples is the high byte the
    // encoding keeps. 8-bit 10 20 30 40 becomes 30 20 10 40.
    const size_t sample_bytes = form_.bits / 8;
    for (size_t i = 0; i < count; ++i, stored += 4 * sample_bytes, bgra += 4) {
      bgra[0] = stored[2 * sample_bytes];
      bgra[1] = stored[sample_bytes];
      bgra[2] = stored[0];
      bgra[3] = stored[3 * sample_bytes];
    }
  }

  void WidenRgb(const uint8_t* stored, size_t count, uint8_t* bgra) const {
    const size_t sample_bytes = form_.bits / 8;
    for (size_t i = 0; i < count; ++i, stored += 3 * sample_bytes, bgra += 4) {
      unsigned red = stored[0], green = stored[sample_bytes], blue = stored[2 * sample_bytes];
      bgra[0] = static_cast<uint8_t>(blue);
      bgra[1] = static_cast<uint8_t>(green);
      bgra[2] = static_cast<uint8_t>(red);
      // The colours were already written from the high bytes, and only now are the 16-bit samples
      // joined, so the key compares at full depth. Stored 12 34 56 78 9A BC is red 1234, green
      // 5678, blue 9ABC.
      if (sample_bytes == 2) {
        red = red << 8 | stored[1];
        green = green << 8 | stored[3];
        blue = blue << 8 | stored[5];
      }
      const bool keyed =
          form_.has_key && red == form_.key[0] && green == form_.key[1] && blue == form_.key[2];
      bgra[3] = keyed ? 0 : 0xFF;
    }
  }

  void WidenGrey(const uint8_t* stored, size_t count, uint8_t* bgra) const {
    const unsigned bits = form_.bits;
    // 1, 2 and 4 bits repeat their bits to fill the byte: times 255, 85, 17.
    const unsigned scale = bits == 1 ? 255 : bits == 2 ? 85 : bits == 4 ? 17 : 1;
    for (size_t i = 0; i < count; ++i, bgra += 4) {
      unsigned value = 0, grey = 0;
      // `value` is the sample at its own depth, which the key is compared with. `grey` is what
      // gets encoded: the high byte at 16 bits, or the packed value times the scale, so 4-bit 3
      // and C give 33 and CC.
      if (bits == 16) {
        value = stored[2 * i] << 8 | stored[2 * i + 1];
        grey = stored[2 * i];
      } else if (bits == 8) {
        value = grey = stored[i];
      } else {
        value = PackedValue(stored, i, bits);
        grey = value * scale;
      }
      bgra[0] = bgra[1] = bgra[2] = static_cast<uint8_t>(grey);
      bgra[3] = form_.has_key && value == form_.key[0] ? 0 : 0xFF;
    }
  }

  void WidenGreyAlpha(const uint8_t* stored, size_t count, uint8_t* bgra) const {
    const size_t sample_bytes = form_.bits / 8;
    for (size_t i = 0; i < count; ++i, stored += 2 * sample_bytes, bgra += 4) {
      // At 16 bits this takes the high byte of grey and of alpha.
      bgra[0] = bgra[1] = bgra[2] = stored[0];
      bgra[3] = stored[sample_bytes];
    }
  }

  void LookUp(const uint8_t* stored, size_t count, uint8_t* bgra) const {
    const Palette& palette = *form_.palette;
    const unsigned bits = form_.bits;
    for (size_t i = 0; i < count; ++i, bgra += 4) {
      const unsigned index = bits == 8 ? stored[i] : PackedValue(stored, i, bits);
      // The throw leaves the pixels before the unmapped one already written to `bgra`.
      if (!all_mapped_ && !palette.mapped[index]) throw EInvalidGraphic(palette.unmapped_failure);
      std::memcpy(bgra, palette.bgra[index], 4);
    }
  }

  void WidenWords(const uint8_t* stored, size_t count, uint8_t* bgra) const {
    const size_t word_bytes = form_.bits / 8;
    for (size_t i = 0; i < count; ++i, stored += word_bytes, bgra += 4) {
      // Words are little-endian. The top two bytes are shifted as uint32_t, so a byte of 0x80 or
      // more never shifts into an int's sign bit. Stored 1F F8 is word F81F: blue 1F and red 1F
      // widen to FF, and green is 0.
      uint32_t word = stored[0] | stored[1] << 8;
      if (word_bytes == 4) word |= uint32_t{stored[2]} << 16 | uint32_t{stored[3]} << 24;
      for (int channel = 0; channel < 4; ++channel) bgra[channel] = fields_[channel].Of(word);
      // Without an alpha mask the alpha field gave 0, so such words are made opaque.
      if (fields_[3].width == 0) bgra[3] = 0xFF;
    }
  }

  // A copy of the caller's form. The palette it points at is not copied and must outlive this
  // object.
  const PixelForm form_;
  bool all_mapped_ = true;
  Field fields_[4];
};

void WidenPixels(const PixelForm& form, const uint8_t* stored, uint64_t count, uint8_t* bgra) {
  // Builds a whole PixelWidening, tables included, on each call; it goes on the heap because its
  // four 4096-byte tables make it over 16 KiB.
  const auto widening = std::make_unique<PixelWidening>(form);
  widening->Widen(stored, static_cast<size_t>(count), bgra);
}

RowEncoder::RowEncoder(const PixelForm& form, const Encoders& encoders)
    : form_(form), encoders_(encoders) {
  // Keyed RGB is widened because its alpha comes from comparing with the key. Every layout not
  // named here, and any depth other than 8 bits, is widened too.
  const bool eight_bits = form.bits == 8;
  const bool as_stored = (form.layout == PixelLayout::kBgra || form.layout == PixelLayout::kBgrx ||
                          form.layout == PixelLayout::kBgr || form.layout == PixelLayout::kRgba ||
                          (form.layout == PixelLayout::kRgb && !form.has_key)) &&
                         eight_bits;
  if (as_stored) return;
  // Holds one piece: kWideningPixels pixels of 4 bytes each, 8 KiB.
  widened_ = AllocateBuffer(4 * kWideningPixels);
  // nothrow new turns a failed allocation into EOutOfMemory, as AllocateBuffer does for the
  // buffer.
  widening_.reset(new (std::nothrow) PixelWidening(form));
  if (!widening_) throw EOutOfMemory();
}

RowEncoder::~RowEncoder() = default;

void RowEncoder::Encode(const uint8_t* stored, uint64_t count, uint8_t* ici) {
  if (!widening_) {
    const size_t pixels = static_cast<size_t>(count);
    switch (form_.layout) {
      case PixelLayout::kBgra:
        encoders_.encode(stored, pixels, ici);
        return;
      case PixelLayout::kBgrx:
        encoders_.encode_bgrx(stored, pixels, ici);
        return;
      case PixelLayout::kBgr:
        encoders_.encode_bgr(stored, pixels, ici);
        return;
      case PixelLayout::kRgba:
        encoders_.encode_rgba(stored, pixels, ici);
        return;
      // Only kRgb gets here, since the constructor leaves widening_ empty for no other layout
      // outside the four cases above.
      default:  // 8-bit RGB without a key
        encoders_.encode_rgb(stored, pixels, ici);
        return;
    }
  }
  // Pieces of kWideningPixels, a multiple of 8, start on whole bytes, so StoredBytes of the pixels
  // already done gives each piece's start. For example, 5000 pixels of 4-bit grey go in pieces of
  // 2048, 2048 and 904. The second piece is read from stored + 1024 and written from ici +
  // kIciBytesPerPixel · 2048.
  for (uint64_t done = 0; done < count; done += kWideningPixels) {
    const size_t pixels = static_cast<size_t>(std::min<uint64_t>(kWideningPixels, count - done));
    widening_->Widen(stored + StoredBytes(form_, done), pixels, widened_.get());
    encoders_.encode(widened_.get(), pixels, ici + kIciBytesPerPixel * done);
  }
}

}  // namespace pelorin
