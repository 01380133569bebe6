// Test helper: the check that a call fails as every source cut short
// fails, with EInOutError "Read beyond end of file", for the tests of each
// format's source and decoders.
#ifndef PELORIN_TESTING_READ_BEYOND_END_H_
#define PELORIN_TESTING_READ_BEYOND_END_H_

#include <gtest/gtest.h>

#include "platform/failure.h"

namespace pelorin::testing {

// Whether `action()` raises EInOutError with the code and the message of
// "Read beyond end of file". Any other failure it raises goes on to the
// test.
template <typename Action>
::testing::AssertionResult ReadsBeyondEnd(Action action) {
  try {
    action();
  } catch (const EInOutError& failure) {
    if (failure.code() == kReadBeyondEndOfFile && failure.message() == "Read beyond end of file")
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "raised EInOutError " << failure.code() << ", \"" << failure.message() << "\"";
  }
  return ::testing::AssertionFailure() << "raised no failure";
}

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_READ_BEYOND_END_H_
