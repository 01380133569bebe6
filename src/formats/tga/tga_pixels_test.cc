#include "formats/tga/tga_pixels.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ici/row_encoder.h"
#include "platform/failure.h"
#include "testing/bytes.h"
#include "testing/case_name.h"

namespace pelorin {
namespace {

using testing::Bytes;

// `stored` pixels of `kind`, widened: all of them, eight a byte for kGrey1.
std::string Widen(TgaPixelKind kind, const std::string& stored, const Palette* palette = nullptr) {
  const size_t count =
      kind == TgaPixelKind::kGrey1 ? 8 * stored.size() : stored.size() / StoredBytesPerPixel(kind);
  std::string bgra(4 * count, '\0');
  WidenPixels(TgaPixelForm(kind, palette), reinterpret_cast<const uint8_t*>(stored.data()), count,
              reinterpret_cast<uint8_t*>(bgra.data()));
  return bgra;
}

struct WideningCase {
  const char* name;
  TgaPixelKind kind;
  std::string stored;
  std::string bgra;
};
void PrintTo(const WideningCase& c, std::ostream* out) { *out << c.name; }

const WideningCase kWideningCases[] = {
    {"Bgra32AsItIs", TgaPixelKind::kBgra32, Bytes({0x10, 0x20, 0x30, 0x40}),
     Bytes({0x10, 0x20, 0x30, 0x40})},
    {"Bgr24GetsOpaque", TgaPixelKind::kBgr24, Bytes({0x10, 0x20, 0x30, 0xAA, 0xBB, 0xCC}),
     Bytes({0x10, 0x20, 0x30, 0xFF, 0xAA, 0xBB, 0xCC, 0xFF})},
    // Bits 14-10 red, 9-5 green, 4-0 blue; c widens to (c << 3) | (c >> 2).
    {"Rgb15White", TgaPixelKind::kRgb15, Bytes({0xFF, 0x7F}), Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
    {"Rgb15Red", TgaPixelKind::kRgb15, Bytes({0x00, 0x7C}), Bytes({0x00, 0x00, 0xFF, 0xFF})},
    {"Rgb15Green", TgaPixelKind::kRgb15, Bytes({0xE0, 0x03}), Bytes({0x00, 0xFF, 0x00, 0xFF})},
    {"Rgb15Blue", TgaPixelKind::kRgb15, Bytes({0x1F, 0x00}), Bytes({0xFF, 0x00, 0x00, 0xFF})},
    {"Rgb15HalfSteps", TgaPixelKind::kRgb15, Bytes({0x10, 0x42}), Bytes({0x84, 0x84, 0x84, 0xFF})},
    {"Rgb15OneStep", TgaPixelKind::kRgb15, Bytes({0x21, 0x04}), Bytes({0x08, 0x08, 0x08, 0xFF})},
    // Bit 15 says nothing, set or clear: the pixel stays opaque.
    {"Rgb15TopBitSet", TgaPixelKind::kRgb15, Bytes({0x00, 0x80}), Bytes({0x00, 0x00, 0x00, 0xFF})},
    {"Rgb15TopBitSetOnColour", TgaPixelKind::kRgb15, Bytes({0x10, 0xC2}),
     Bytes({0x84, 0x84, 0x84, 0xFF})},
    {"Grey8", TgaPixelKind::kGrey8, Bytes({0x00, 0x5A, 0xFF}),
     Bytes({0x00, 0x00, 0x00, 0xFF, 0x5A, 0x5A, 0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
    {"GreyThenAlpha16", TgaPixelKind::kGreyAlpha16, Bytes({0x5A, 0x33, 0xFF, 0x00}),
     Bytes({0x5A, 0x5A, 0x5A, 0x33, 0xFF, 0xFF, 0xFF, 0x00})},
    // From the most significant bit on: 1 white, 0 black.
    {"Grey1", TgaPixelKind::kGrey1, Bytes({0xA6}),
     Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0, 0xFF, 0xFF, 0xFF, 0xFF,
            0xFF, 0,    0,    0,    0xFF, 0,    0, 0,    0xFF, 0xFF, 0xFF,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0,    0,    0xFF})},
};

class TgaWideningTest : public ::testing::TestWithParam<WideningCase> {};

TEST_P(TgaWideningTest, FollowsTheWideningRules) {
  EXPECT_EQ(Widen(GetParam().kind, GetParam().stored), GetParam().bgra);
}

INSTANTIATE_TEST_SUITE_P(Pixels, TgaWideningTest, ::testing::ValuesIn(kWideningCases),
                         testing::CaseName());

// A count that ends inside a byte takes its first bits only, and the next
// byte's from its most significant one on.
TEST(TgaWideningTest, Grey1TakesTheBitsItIsAskedFor) {
  const std::string stored = Bytes({0x01, 0x80, 0xFF});
  std::string bgra(size_t{4} * 10, 'x');
  WidenPixels(TgaPixelForm(TgaPixelKind::kGrey1), reinterpret_cast<const uint8_t*>(stored.data()),
              9, reinterpret_cast<uint8_t*>(bgra.data()));
  const std::string black = Bytes({0, 0, 0, 0xFF}), white = Bytes({0xFF, 0xFF, 0xFF, 0xFF});
  std::string expected;
  for (int i = 0; i < 7; ++i) expected += black;
  expected += white + white + "xxxx";
  EXPECT_EQ(bgra, expected);
}

// Every 16-bit value, against the rule written out per channel: a 5-bit
// field c widens to round(c · 255 / 31). What the ICI encoding keeps of a
// channel, its top 5 bits (green: 6), is also what bit replication,
// (c << 3) | (c >> 2), gives: the two differ only in bits it drops.
TEST(TgaWideningTest, Rgb15WidensEveryValue) {
  std::string stored;
  for (unsigned word = 0; word < 65536; ++word) stored += Bytes({int(word & 0xFF), int(word >> 8)});
  const std::string bgra = Widen(TgaPixelKind::kRgb15, stored);
  auto widen = [](unsigned c) { return static_cast<char>((2 * c * 255 + 31) / 62); };
  auto replicate = [](unsigned c) { return c << 3 | c >> 2; };
  for (unsigned word = 0; word < 65536; ++word) {
    const unsigned blue = word % 32, green = word / 32 % 32, red = word / 1024 % 32;
    const std::string expected = {widen(blue), widen(green), widen(red), '\xFF'};
    ASSERT_EQ(bgra.substr(size_t{4} * word, 4), expected) << word;
    const auto kept = [&](int channel, unsigned bits) {
      return static_cast<uint8_t>(bgra[size_t{4} * word + channel]) >> (8 - bits);
    };
    ASSERT_EQ(kept(0, 5), replicate(blue) >> 3) << word;
    ASSERT_EQ(kept(1, 6), replicate(green) >> 2) << word;
    ASSERT_EQ(kept(2, 5), replicate(red) >> 3) << word;
  }
}

struct MapCase {
  const char* name;
  TgaPixelKind entry_kind;
  std::string entries;  // two entries
  std::string first_bgra, second_bgra;
};
void PrintTo(const MapCase& c, std::ostream* out) { *out << c.name; }

const MapCase kMapCases[] = {
    {"Entries32", TgaPixelKind::kBgra32, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), Bytes({1, 2, 3, 4}),
     Bytes({5, 6, 7, 8})},
    {"Entries24", TgaPixelKind::kBgr24, Bytes({1, 2, 3, 5, 6, 7}), Bytes({1, 2, 3, 0xFF}),
     Bytes({5, 6, 7, 0xFF})},
    {"Entries16TopBitIgnored", TgaPixelKind::kRgb15, Bytes({0x1F, 0x80, 0x00, 0x7C}),
     Bytes({0xFF, 0x00, 0x00, 0xFF}), Bytes({0x00, 0x00, 0xFF, 0xFF})},
    {"Entries8AreGreyLevels", TgaPixelKind::kGrey8, Bytes({0x5A, 0xFF}),
     Bytes({0x5A, 0x5A, 0x5A, 0xFF}), Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
};

class TgaPaletteTest : public ::testing::TestWithParam<MapCase> {};

// Indices pick entries counted from the map's first index; the indices
// below it and from first + length on pick none.
TEST_P(TgaPaletteTest, IndicesPickEntriesFromTheFirstIndex) {
  const MapCase& c = GetParam();
  const TgaColourMap map{0, 200, 2, c.entry_kind};
  ASSERT_EQ(ReachableEntries(map), 2u);
  const Palette palette = MakeTgaPalette(map, reinterpret_cast<const uint8_t*>(c.entries.data()));
  EXPECT_EQ(Widen(TgaPixelKind::kIndex8, Bytes({200, 201, 200}), &palette),
            c.first_bgra + c.second_bgra + c.first_bgra);
  for (int outside : {0, 199, 202, 255}) {
    EXPECT_FALSE(palette.mapped[outside]) << outside;
    try {
      Widen(TgaPixelKind::kIndex8, Bytes({200, outside}), &palette);
      ADD_FAILURE() << "index " << outside << " picked an entry";
    } catch (const EInvalidGraphic& failure) {
      EXPECT_EQ(failure.message(), "Corrupt TGA image: colour index outside the colour map");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EntrySizes, TgaPaletteTest, ::testing::ValuesIn(kMapCases),
                         testing::CaseName());

// An 8-bit index reaches only the entries up to index 255.
TEST(ReachableEntriesTest, StopsWhereAnIndexCannotReach) {
  EXPECT_EQ(ReachableEntries({0, 0, 256, TgaPixelKind::kBgr24}), 256u);
  EXPECT_EQ(ReachableEntries({0, 0, 65535, TgaPixelKind::kBgr24}), 256u);
  EXPECT_EQ(ReachableEntries({0, 250, 100, TgaPixelKind::kBgr24}), 6u);
  EXPECT_EQ(ReachableEntries({0, 255, 1, TgaPixelKind::kBgr24}), 1u);
  EXPECT_EQ(ReachableEntries({0, 256, 10, TgaPixelKind::kBgr24}), 0u);
  EXPECT_EQ(ReachableEntries({0, 3, 0, TgaPixelKind::kBgr24}), 0u);
}

}  // namespace
}  // namespace pelorin
