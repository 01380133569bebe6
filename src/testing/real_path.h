// Test helper: a path with every link and "." or ".." resolved, as the
// system sees it, so that the absolute paths the built program prints and
// /proc shows can be predicted. POSIX only.
#ifndef PELORIN_TESTING_REAL_PATH_H_
#define PELORIN_TESTING_REAL_PATH_H_

#include <string>

namespace pelorin::testing {

// `path` resolved by realpath(); `path` itself when it cannot be.
std::string RealPath(const std::string& path);

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_REAL_PATH_H_
