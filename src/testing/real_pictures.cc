/*
 * Parses the built-in table of real pictures into RealPicture records once, on first use. Each
 * line is split into five '|' columns and each column is read by the word; a line it cannot read
 * throws with that line in the message. RealPicturesOf filters the parsed table by format, copying
 * the matches.
 */
#include "testing/real_pictures.h"

#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace pelorin::testing {

namespace {

std::string Trimmed(const std::string& text) {
  // Only spaces and tabs are stripped; an all-blank text gives "".
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// `text` up to its first blank, and the rest after it.
std::pair<std::string, std::string> FirstWord(const std::string& text) {
  // Splits at the first space only, so "fails EInvalidGraphic Corrupt image" gives "fails" and
  // "EInvalidGraphic Corrupt image", the rest trimmed.
  const size_t blank = text.find(' ');
  if (blank == std::string::npos) return {text, ""};
  return {text.substr(0, blank), Trimmed(text.substr(blank + 1))};
}

RealPicture Parse(const std::string& line) {
  std::vector<std::string> columns;
  std::istringstream in(line);
  for (std::string column; std::getline(in, column, '|');) columns.push_back(Trimmed(column));
  // The five columns are file, maker, must-be, ending and pixels.
  if (columns.size() != 5) throw std::runtime_error("not five columns: " + line);
  RealPicture picture;
  picture.file = columns[0];
  // A file with no dot keeps its whole name, since find gives npos and substr then takes
  // everything.
  picture.name = picture.file.substr(0, picture.file.find('.'));
  picture.made_by = Words(columns[1]);
  const std::vector<std::string> must_be = Words(columns[2]);
  if (picture.made_by.empty() || must_be.empty()) throw std::runtime_error("empty column: " + line);
  // The first must-be word is the format; each later word must be KEY=VALUE, split at its first
  // '=', and a repeated key keeps its last value.
  picture.format = must_be.front();
  for (size_t i = 1; i < must_be.size(); ++i) {
    const size_t equals = must_be[i].find('=');
    if (equals == std::string::npos) throw std::runtime_error("not KEY=VALUE: " + line);
    picture.facts[must_be[i].substr(0, equals)] = must_be[i].substr(equals + 1);
  }
  const auto [ending, how] = FirstWord(columns[3]);
  if (ending == "converts") {
    picture.ending = RealPicture::Ending::kConverts;
  } else if (ending == "refused") {
    picture.ending = RealPicture::Ending::kRefused;
    picture.refused_as = how;
  } else if (ending == "fails") {
    picture.ending = RealPicture::Ending::kFails;
    // The rest splits again: its first word is the failure class, the remainder the message.
    std::tie(picture.failure_class, picture.message) = FirstWord(how);
  } else {
    throw std::runtime_error("no ending: " + line);
  }
  const auto [pixels, why] = FirstWord(columns[4]);
  if (pixels == "maker") {
    picture.pixels = RealPicture::Pixels::kMaker;
  } else if (pixels == "magick") {
    picture.pixels = RealPicture::Pixels::kImageMagick;
  } else if (pixels == "picture") {
    picture.pixels = RealPicture::Pixels::kPicture;
  } else if (pixels == "-") {
    picture.pixels = RealPicture::Pixels::kNone;
  } else {
    throw std::runtime_error("nothing to hold the pixels to: " + line);
  }
  // Only the first word after the pixel source picks the comparison; any other word, or none,
  // leaves Compared::kAll.
  const std::string compared = FirstWord(why).first;
  if (compared == "ici-bits:")
    picture.compared = RealPicture::Compared::kIciBits;
  else if (compared == "ici-bits-alpha-set:")
    picture.compared = RealPicture::Compared::kIciBitsAlphaSet;
  else if (compared == "top-4-bits:")
    picture.compared = RealPicture::Compared::kTopFourBits;
  else if (compared == "colours-only:")
    picture.compared = RealPicture::Compared::kColoursOnly;
  return picture;
}

std::vector<RealPicture> ParseTable() {
  std::vector<RealPicture> pictures;
  std::istringstream in(kRealPicturesTable);
  for (std::string line; std::getline(in, line);) {
    const std::string text = Trimmed(line);
    // Blank lines and lines starting with '#' are skipped.
    if (!text.empty() && text.front() != '#') pictures.push_back(Parse(text));
  }
  return pictures;
}

}  // namespace

// Lets gtest print a parameterised case by its file name.
void PrintTo(const RealPicture& picture, std::ostream* out) { *out << picture.file; }

const std::vector<RealPicture>& RealPictures() {
  // Parsed on the first call; a throw from Parse leaves the static uninitialised, so a later call
  // parses again.
  static const std::vector<RealPicture> pictures = ParseTable();
  return pictures;
}

std::vector<RealPicture> RealPicturesOf(const std::string& format) {
  std::vector<RealPicture> of;
  for (const RealPicture& picture : RealPictures())
    if (picture.format == format) of.push_back(picture);
  return of;
}

}  // namespace pelorin::testing
