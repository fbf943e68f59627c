// A save that runs out of memory while the document's bytes are made: told
// as memory wanting for the save, never as a character the encoding lacks,
// and the file keeps its earlier text. libxml2's allocator is swapped for one
// that fails from a chosen allocation on, so this program stands alone.
#include <gtest/gtest.h>

#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/xml/node.h"

namespace {

// Allocations left before each one fails; -1 for no bound.
long allowedAllocations = -1;

bool TakeOne() {
  if (allowedAllocations == 0) return false;
  if (allowedAllocations > 0) --allowedAllocations;
  return true;
}
void* Allocate(size_t size) { return TakeOne() ? std::malloc(size) : nullptr; }
void* Reallocate(void* p, size_t size) { return TakeOne() ? std::realloc(p, size) : nullptr; }
char* Duplicate(const char* s) { return TakeOne() ? ::strdup(s) : nullptr; }

// libxml2's own "out of memory" lines, left unprinted.
void Silent(void*, const char*, ...) {}

// The allocator that fails after `allowed` allocations, for one scope.
struct MemoryBound {
  explicit MemoryBound(long allowed) { allowedAllocations = allowed; }
  ~MemoryBound() { allowedAllocations = -1; }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(SaveMemory, EachAllocationFailingIsToldAsMemoryForTheSaveAndTheFileKeepsItsText) {
  ASSERT_EQ(xmlMemSetup(std::free, Allocate, Reallocate, Duplicate), 0);
  xmlSetGenericErrorFunc(nullptr, Silent);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("xml_save_memory_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "doc.xml").string();
  const std::string earlier = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>antes</a>\n";
  std::ofstream(file, std::ios::binary) << earlier;

  // Written in a declared encoding other than UTF-8, with a comment and an
  // attribute: each takes allocations of its own on the way out.
  const xmlb::TXMLDocument doc = xmlb::TXMLDocument::LoadDocumentXML(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a xmlns=\"urn:x\"><b c=\"d\">p\xE3o</b><!-- n --></a>\n");
  const std::string whole = doc.SaveToXML();

  const std::string wanting = "Falta memória para gravar o documento. Feche outros programas e grave-o de novo.";
  long failures = 0;
  for (long allowed = 0; allowed < 10'000; ++allowed) {
    std::string error, saved;
    try {
      MemoryBound bound(allowed);
      saved = doc.SaveToXML();
    } catch (const xmlb::EXMLDocError& e) {
      error = e.what();
    }
    if (error.empty()) {
      EXPECT_EQ(saved, whole) << "a save let " << allowed << " allocations";
      break;
    }
    ++failures;
    EXPECT_EQ(error, wanting) << "a save let " << allowed << " allocations";
    try {
      MemoryBound bound(allowed);
      doc.SaveToFile(file);
    } catch (const xmlb::EXMLDocError& e) {
      EXPECT_EQ(e.what(), wanting) << "a save to the file let " << allowed << " allocations";
    }
    EXPECT_EQ(ReadAll(file), earlier) << "a save to the file let " << allowed << " allocations";
  }
  // Both the buffer and the save's own steps were made to fail.
  EXPECT_GT(failures, 2);
  std::filesystem::remove_all(dir);
}

}  // namespace
