/*
 * Checks that the native track logger returns a file's lines as entries, keeps empty lines,
 * empties the file on clear, and creates a missing file when opened. Each case writes raw bytes
 * and then opens a fresh logger on that file.
 */
#include "tracking/native_track_logger.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "test_paths.h"

namespace {

using volen::beacon::NativeTrackLogger;

TEST(NativeTrackLogger, ReadsLinesCreatesMissingFilesAndClears) {
  testing_support::ScratchDir dir;
  // The logger gets a drive-letter path, while the test writes through the scratch folder's own
  // path; both name the same file.
  const std::string path = "Z:" + dir.UnixPath() + "/track.log";
  struct Case {
    const char* content;
    std::vector<std::string> entries;
  } cases[] = {
      {"", {}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},  // text mode; a last line without its end counts
      {"one\n\nthree\n", {"one", "", "three"}},
  };
  for (const Case& c : cases) {
    // Binary mode keeps "\r\n" unchanged on disk.
    std::ofstream(dir.File("track.log").c_str(), std::ios::binary) << c.content;
    NativeTrackLogger logger;
    logger.open(path);
    EXPECT_EQ(logger.readEntries(), c.entries) << c.content;
    logger.clear();
    EXPECT_TRUE(logger.readEntries().empty()) << c.content;
  }

  NativeTrackLogger logger;
  const std::string missing = "Z:" + dir.UnixPath() + "/new.log";
  logger.open(missing);
  EXPECT_TRUE(std::ifstream(dir.File("new.log").c_str()).good()) << "opening creates a missing file";
  EXPECT_TRUE(logger.readEntries().empty());
}

}  // namespace
