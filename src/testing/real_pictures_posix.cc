// testing/real_pictures.h on Linux: the folder the build made, unless the
// environment names another, and the makers that are installed.
#include <stdlib.h>

#include <map>

#include "testing/child_process.h"
#include "testing/real_pictures.h"

namespace pelorin::testing {

std::string RealPicturesFolder() {
  const char* named = getenv("PELORIN_REAL_PICTURES");
  if (named != nullptr && *named != '\0') return named;
  return PELORIN_REAL_PICTURES_DIR;
}

namespace {

// Why `maker` cannot run here, or "".
std::string WhyMissing(const std::string& maker) {
  static const std::map<std::string, std::string> kPrograms = {
      {"magick", "convert-im6.q16"}, {"gm", "gm"},
      {"ffmpeg", "ffmpeg"},          {"pamtotga", "pamtotga"},
      {"ppmtobmp", "ppmtobmp"},      {"pillow", "python3"},
      {"pillow-from", "python3"}};
  const auto program = kPrograms.find(maker);
  if (program == kPrograms.end()) return "no maker " + maker;
  const std::string path = FindProgram(program->second);
  if (path.empty()) return program->second + " is not installed";
  if (program->second == "python3" && RunProgram({path, "-c", "import PIL"}).exit_status != 0)
    return "Pillow (python3-pil) is not installed";
  return "";
}

}  // namespace

std::string MissingMaker(const RealPicture& picture) {
  // Asked once a maker: the folder's test asks for every file.
  static std::map<std::string, std::string> known;
  const std::string& maker = picture.made_by.front();
  const auto found = known.find(maker);
  if (found != known.end()) return found->second;
  return known[maker] = WhyMissing(maker);
}

}  // namespace pelorin::testing
