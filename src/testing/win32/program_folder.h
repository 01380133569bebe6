// Test fixture: a real temporary folder to run pelorin.exe in.
#ifndef PELORIN_TESTING_WIN32_PROGRAM_FOLDER_H_
#define PELORIN_TESTING_WIN32_PROGRAM_FOLDER_H_

#include <gtest/gtest.h>

#include <string>

#include "testing/temp_dir.h"
#include "testing/win32/launched_program.h"

namespace pelorin::testing {

class ProgramFolderTest : public ::testing::Test {
 protected:
  // `name` in the folder, with Windows' separator.
  std::string In(const std::string& name) const { return dir_.path() + "\\" + name; }
  // What starts a program in the folder.
  LaunchOptions InFolder() const {
    LaunchOptions options;
    options.working_directory = dir_.path();
    return options;
  }

  TempDir dir_;
};

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_WIN32_PROGRAM_FOLDER_H_
