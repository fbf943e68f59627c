// The signing's own short-lived file goes through the folder it was made
// in: a folder renamed away and another put under its path, holding a file
// of that very name, keeps that file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "signing/safe_file.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(OwnedFile, IsRemovedThroughTheFolderItWasMadeIn) {
  const fs::path base = cte::testing::ScratchFolder("owned_file_");
  const fs::path folder = base / "host", moved = base / "host-moved";
  fs::create_directory(folder);
  auto owned = std::make_unique<polvenir::OwnedFile>(folder.string() + "/", "cte~", ".xml");
  const std::string name = fs::path(owned->path()).filename().string();
  fs::rename(folder, moved);
  fs::create_directory(folder);
  std::ofstream(folder / name) << "someone else's";
  owned.reset();
  EXPECT_TRUE(fs::exists(folder / name)) << "a file under the old path was removed";
  EXPECT_FALSE(fs::exists(moved / name)) << "the owned file was left";
}

}  // namespace
