// Writes the starting corpus of the reader targets: fuzz_seed_writer FOLDER puts each seed at
// FOLDER/<target>/seed-<name>.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fuzz/FuzzScratch.h"
#include "fuzz/checks/ReaderSeeds.h"

// Takes the reader inputs that ReaderSeeds builds with the fuzz meter and writes each one out as a
// raw file, stopping with exit code 1 at the first that fails.
int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: fuzz_seed_writer FOLDER\n");
    return 2;
  }
  for (const ReaderInput& seed : ReaderSeeds(FuzzMeter()))
  {
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / seed.target;
    std::filesystem::create_directories(folder);
    // Binary mode keeps the bytes exact, where text mode would translate line ends on some
    // platforms.
    std::ofstream out(folder / ("seed-" + seed.name), std::ios::binary);
    out.write(seed.bytes.data(), static_cast<std::streamsize>(seed.bytes.size()));
    if (!out)
    {
      std::fprintf(stderr, "fuzz_seed_writer: cannot write %s\n", (folder / seed.name).c_str());
      return 1;
    }
  }
  return 0;
}
