/*
 * Resolves a path with realpath(), freeing its allocated result; an unresolvable path comes back
 * unchanged.
 */
#include "testing/real_path.h"

#include <stdlib.h>

namespace pelorin::testing {

std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  std::string result = resolved != nullptr ? resolved : path;
  free(resolved);
  return result;
}

}  // namespace pelorin::testing
