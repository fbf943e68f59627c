// The layout files as committed are what make_reports.py writes: run again
// into a fresh folder, it gives them byte for byte, so a hand edit of a
// file or a change of the script that was never run does not go unseen.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/report/test_support.h"

namespace dacte {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where two texts part: the first line that differs, or "" when none does.
std::string FirstDifference(const std::string& committed, const std::string& written) {
  std::istringstream a(committed), b(written);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, la)), moreB = static_cast<bool>(std::getline(b, lb));
    if (!moreA && !moreB) return committed == written ? "" : "the ends of the files differ";
    if (la != lb || moreA != moreB)
      return "line " + std::to_string(line) + ":\n  committed: " + (moreA ? la : "(end)") +
             "\n  written:   " + (moreB ? lb : "(end)");
  }
}

TEST(DacteLayoutFiles, AreWhatMakeReportsWrites) {
  cte::testing::TempDir dir;
  // No bytecode beside the script; a script that hangs is ended.
  const std::string out = cte::testing::CommandOutput("PYTHONDONTWRITEBYTECODE=1 timeout 120 python3 '" REPORTS_DIR
                                                      "/make_reports.py' '" + dir.Path().string() +
                                                      "' 2>&1; echo rc=$?");
  ASSERT_TRUE(out.ends_with("rc=0\n")) << out;
  for (const char* name : {"DACTE_Retrato.rav", "DACTE_Paisagem.rav"}) {
    const std::string committed = ReadFile(std::string(REPORTS_DIR) + "/" + name);
    const std::string written = ReadFile(dir.File(name));
    ASSERT_FALSE(written.empty()) << name;
    const std::string difference = FirstDifference(committed, written);
    EXPECT_TRUE(difference.empty()) << name << " is not what dacte/reports/make_reports.py writes, " << difference;
  }
}

}  // namespace
}  // namespace dacte
