// Test helper: the real pictures, files that Debian's image programs
// write, as tools/real-pictures.txt lists them: each file, its maker, the
// header facts that show it is what its case is about, how converting it
// must end, and what its pixels are held to. The table is built into the
// tests; tools/make-real-pictures makes the files from it, into the
// folder RealPicturesFolder() names.
#ifndef PELORIN_TESTING_REAL_PICTURES_H_
#define PELORIN_TESTING_REAL_PICTURES_H_

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace pelorin::testing {

// The table's text, as tools/real-pictures.txt holds it.
extern const char kRealPicturesTable[];

struct RealPicture {
  std::string name;  // the case: the file's name up to its dot
  std::string file;
  std::vector<std::string> made_by;          // the maker, then how it is asked
  std::string format;                        // "png", "tga", "bmp", or "other"
  std::map<std::string, std::string> facts;  // e.g. {"depth", "8"}
  enum class Ending { kConverts, kRefused, kFails } ending = Ending::kConverts;
  std::string refused_as;     // kRefused: the format's name, "a JPEG"
  std::string failure_class;  // kFails: the report's class
  std::string message;        // and message, without its full stop
  // What the reference decoder's reading is held to, in FILE.bgra: the
  // maker's own decoding, ImageMagick's, or the picture the file was made
  // from; or nothing.
  enum class Pixels { kMaker, kImageMagick, kPicture, kNone } pixels = Pixels::kNone;
  // What of each pixel is compared, where the maker's reading is not the
  // rule's in every bit: all of it; the bits the ICI encoding keeps; those
  // of the colours and of alpha only whether it is 0; the top four bits;
  // the colours without alpha.
  enum class Compared {
    kAll,
    kIciBits,
    kIciBitsAlphaSet,
    kTopFourBits,
    kColoursOnly
  } compared = Compared::kAll;
};
void PrintTo(const RealPicture& picture, std::ostream* out);

// Every line of the table; throws on a line it cannot read.
const std::vector<RealPicture>& RealPictures();
// Those of `format`.
std::vector<RealPicture> RealPicturesOf(const std::string& format);

// The folder of the real pictures: the one the environment variable
// PELORIN_REAL_PICTURES names, else, on Linux, the one the build made;
// "" when there is none.
std::string RealPicturesFolder();

// Why `picture`'s maker cannot run here, so that tools/make-real-pictures
// did not make it; "" when it can, or cannot be told (on Windows).
std::string MissingMaker(const RealPicture& picture);

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_REAL_PICTURES_H_
