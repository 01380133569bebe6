// Test helper: run-length encoded TGA files of every kind, and a small
// broken one that promises a giant image. The first stored row of such a
// file is the last row of tic.ici, so tic.ici is written from its end back
// to its front.
#ifndef PELORIN_TESTING_RUN_LENGTH_SOURCES_H_
#define PELORIN_TESTING_RUN_LENGTH_SOURCES_H_

#include <ostream>
#include <string>
#include <vector>

namespace pelorin::testing {

struct RunLengthSource {
  const char* name;
  std::string (*tga)();  // made only when a test runs
};
inline void PrintTo(const RunLengthSource& source, std::ostream* out) { *out << source.name; }

// True colour of 32 and 24 bits, greyscale with alpha and colour-mapped,
// each of several bands, with raw packets and with runs that cross rows
// and bands.
const std::vector<RunLengthSource>& RunLengthSources();

// A 24-bit run-length encoded TGA whose header claims 65535 x 65535 pixels
// (a tic.ici of 12.9 GB), and whose few KiB of run packets fill the first
// band the program decodes and then stop. That band is the last of the
// ICI file, so it is written near the file's end before the conversion
// fails with "Read beyond end of file": a file system that fills the gap
// before it with zeros would write gigabytes first.
std::string BrokenGiantRunLengthTga();

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_RUN_LENGTH_SOURCES_H_
