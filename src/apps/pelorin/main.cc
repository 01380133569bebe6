/*
 * Builds the standard console and runs the converter over it with the source path taken from the
 * arguments; the run's return value becomes the exit status.
 */
#include "apps/pelorin/driver.h"
#include "platform/console.h"
#include "platform/process.h"

int main(int argc, char* argv[]) {
  std::unique_ptr<pelorin::Console> console = pelorin::OpenStandardConsole();
  return pelorin::RunPelorin(pelorin::SourcePathArgument(argc, argv), *console);
}
