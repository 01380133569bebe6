// Test helper: a small run-length encoded TGA that promises a giant image.
#ifndef PELORIN_TESTING_BROKEN_RUN_LENGTH_TGA_H_
#define PELORIN_TESTING_BROKEN_RUN_LENGTH_TGA_H_

#include <string>

namespace pelorin::testing {

// A 24-bit run-length encoded TGA whose header claims 65535 x 65535 pixels
// (a tic.ici of 12.9 GB), and whose few KiB of run packets fill the first
// band the program decodes and then stop. That band is the last of the
// ICI file, so it is written near the file's end before the conversion
// fails with "Read beyond end of file": a file system that fills the gap
// before it with zeros would write gigabytes first.
std::string BrokenGiantRunLengthTga();

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_BROKEN_RUN_LENGTH_TGA_H_
