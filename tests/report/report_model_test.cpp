// The report layer without drawing: the parameter list rules, the display
// masks, and reading project files (conditions, templates, faults).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "platform/report/report_masks.h"
#include "platform/report/report_params.h"
#include "platform/report/report_project.h"
#include "tests/report/test_support.h"
#include "tests/support/brazil_zone.h"

namespace cte::report {
namespace {

// Parameter names are matched without regard to case, and setting an empty value removes the name
// rather than storing an empty entry.
TEST(ReportParams, ListRules) {
  ReportParams p;
  p.Set("XNome", "first");
  p.Set("xNome", "second");  // same name in another case: replaces
  EXPECT_EQ(p.Get("XNOME"), "second");
  EXPECT_EQ(p.Size(), 1u);
  EXPECT_EQ(p.Snapshot().begin()->first, "xNome");  // spelled as last set

  p.Set("UF", "SP");
  p.Set("uf", "");  // empty removes
  EXPECT_FALSE(p.Has("UF"));
  EXPECT_EQ(p.Get("UF"), "");
  EXPECT_EQ(p.Get("never set"), "");
  p.Set("gone", "");  // removing an absent name is harmless
  // Only xNome is left: UF was set and then removed, and "gone" never entered the list, so the
  // size is still 1.
  EXPECT_EQ(p.Size(), 1u);
}

TEST(ReportMasks, Cases) {
  cte::testing::UseBrazilTimeZone();  // dates are shown as the document writes them, in no other zone
  struct Case {
    const char* mask;
    const char* in;
    const char* want;
  } cases[] = {
      {"cnpj", "12345678000195", "12.345.678/0001-95"},
      {"cnpj", "1234567800019", "1234567800019"},  // 13 digits: not a CNPJ, shown as is
      {"cpf", "12345678909", "123.456.789-09"},
      {"cnpjcpf", "12345678909", "123.456.789-09"},
      {"cnpjcpf", "12345678000195", "12.345.678/0001-95"},
      {"cnpjcpf", "", ""},
      {"cep", "01310100", "01310-100"},
      {"cep", "0131010A", "0131010A"},
      {"key", "35090212345678000195570010000000011000000017",
       "3509 0212 3456 7800 0195 5700 1000 0000 0110 0000 0017"},
      {"key", "CTe3509", "CTe3509"},  // not digits alone
      {"date", "2009-02-05", "05/02/2009"},
      {"date", "2009-02-05T14:30:00", "05/02/2009"},
      {"date", "05/02/2009", "05/02/2009"},
      {"datetime", "2009-02-05T14:30:10", "05/02/2009 14:30:10"},
      {"datetime", "2009-02-05T14:30", "05/02/2009 14:30:00"},
      {"datetime", "2009-02-05", "05/02/2009"},
      {"money", "1234567.5", "1.234.567,50"},
      {"money", "0.00", "0,00"},
      {"money", "150", "150,00"},
      {"money", "-12.345", "-12,345"},  // decimals are never cut
      {"money", "12,50", "12,50"},      // already formatted: unchanged
      {"money", "1.2.3", "1.2.3"},
      {"number", "1234.5678", "1.234,5678"},
      {"number", "1000", "1.000"},
      {"fone", "1133334444", "(11) 3333-4444"},
      {"fone", "11933334444", "(11) 93333-4444"},
      {"fone", "33334444", "33334444"},
      {"upper", "São João", "SÃO JOÃO"},
  };
  for (const auto& c : cases) {
    // ASSERT inside the loop ends the whole test on an unknown mask name, so the rows after it go
    // unchecked.
    auto mask = MaskByName(c.mask);
    ASSERT_TRUE(mask) << c.mask;
    // The mask name and input are streamed into the failure message so a failing row can be told
    // apart from the rest of the table.
    EXPECT_EQ(ApplyMask(*mask, c.in), c.want) << c.mask << " " << c.in;
  }
  EXPECT_FALSE(MaskByName("CNPJ"));  // names are lower case
}

class ProjectFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& body) {
    std::string path = dir.File("p.rav");
    cte::testing::WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body);
    return path;
  }
  cte::testing::TempDir dir;
};

TEST_F(ProjectFile, ReadsReportsItemsAndStoredValues) {
  Project p = LoadProjectFile(Write(R"(<reportProject>
  <param name="Nome">Fixo</param>
  <param name="UF"></param>
  <report name="Report1" orientation="landscape" size="9" bold="1">
    <box x="1" y="2" w="30" h="10" fill="#eeeeee"/>
    <group x="10" y="20" size="6" when="Modal=01|Modal=02&amp;!Placa">
      <text x="0" y="0" w="50" h="5" fit="wrap">CNPJ {CNPJ_Emi|cnpj} {{x}}</text>
      <field x="0" y="5" w="50" h="5" param="DhEmi" mask="date" bold="0"/>
    </group>
    <barcode x="0" y="0" w="80" h="10" param="Barcode"/>
  </report>
  <report name="Outro"/>
</reportProject>)"));
  // The empty report Outro still counts, giving two reports; the two params are kept in file
  // order, and UF keeps its empty text.
  ASSERT_EQ(p.reports.size(), 2u);
  ASSERT_EQ(p.storedParams.size(), 2u);
  EXPECT_EQ(p.storedParams[1], (std::pair<std::string, std::string>{"UF", ""}));

  // The lookup uses "report1" for a report declared as "Report1", so Find ignores case.
  const Report* r = p.Find("report1");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->landscape);
  EXPECT_EQ(r->width, 297);
  EXPECT_EQ(r->height, 210);
  // Only the box, the group and the barcode sit at the top level; the group's text and field are
  // its children and are not counted here.
  ASSERT_EQ(r->items.size(), 3u);
  EXPECT_EQ(r->items[0].fill, "#eeeeee");

  const Item& group = r->items[1];
  ASSERT_EQ(group.children.size(), 2u);
  const Item& text = group.children[0];
  EXPECT_EQ(text.style.size, 6);   // from the group
  EXPECT_TRUE(text.style.bold);    // from the report
  EXPECT_EQ(text.style.fit, Fit::Wrap);
  // The field's own bold="0" overrides the bold="1" it would otherwise take from the report.
  EXPECT_FALSE(group.children[1].style.bold);

  ReportParams params;
  params.Set("cnpj_emi", "12345678000195");
  // The parameter is set as "cnpj_emi" but named "CNPJ_Emi" in the template, so names match
  // without regard to case. The part after the pipe applies the cnpj mask, and a doubled brace
  // gives a literal one: {{x}} becomes {x}.
  EXPECT_EQ(ExpandText(text.text, params), "CNPJ 12.345.678/0001-95 {x}");

  // Modal=01 | (Modal=02 & !Placa)
  struct Case { const char* modal; const char* placa; bool shown; } cases[] = {
      {"01", "", true}, {"01", "ABC1234", true}, {"02", "", true}, {"02", "ABC1234", false}, {"", "", false},
  };
  // Setting "" removes the name, so an empty Modal satisfies neither comparison and the group is
  // hidden. With Modal 02 and Placa ABC1234, Modal=02 holds but !Placa fails, so it is hidden too.
  for (const auto& c : cases) {
    ReportParams q;
    q.Set("Modal", c.modal);
    q.Set("Placa", c.placa);
    EXPECT_EQ(group.when.Holds(q), c.shown) << c.modal << "/" << c.placa;
  }
  // No report named Report2 is declared, so Find returns nullptr rather than throwing.
  EXPECT_EQ(p.Find("Report2"), nullptr);
}

TEST_F(ProjectFile, FaultsNameTheFileAndLine) {
  struct Case {
    const char* body;
    const char* wantInMessage;
  } cases[] = {
      {"<reportProject><report name=\"R\"><circle/></report></reportProject>", "elemento desconhecido <circle>"},
      {"<reportProject><report name=\"R\">\n<field param=\"X\" mask=\"cnpjj\"/></report></reportProject>",
       "linha 3): máscara desconhecida \"cnpjj\""},
      {"<reportProject><report name=\"R\"><text when=\"A|\"/></report></reportProject>", "condição inválida"},
      {"<reportProject><report name=\"R\"><text>{Nome</text></report></reportProject>", "sem \"}\""},
      {"<reportProject><report name=\"R\"><box w=\"1O\"/></report></reportProject>", "número inválido em w=\"1O\""},
      {"<reportProject><report name=\"R\"><box fill=\"red\"/></report></reportProject>", "cor inválida"},
      {"<reportProject><report name=\"R\"><image/></report></reportProject>", "falta o atributo param"},
      {"<reportProject><report/></reportProject>", "falta o atributo name"},
      {"<report name=\"R\"/>", "o elemento raiz deve ser <reportProject>"},
      {"<reportProject><report name=\"R\">", "p.rav, linha"},  // not well-formed
  };
  for (const auto& c : cases) {
    std::string path = Write(c.body);
    try {
      // If a faulty body loads anyway, ADD_FAILURE records it and the loop goes on to the next
      // case.
      LoadProjectFile(path);
      ADD_FAILURE() << "loaded: " << c.body;
    } catch (const ReportError& e) {
      std::string msg = e.what();
      // Every fault message must carry the full path of the file as well as the fragment that
      // names the fault.
      EXPECT_NE(msg.find(path), std::string::npos) << msg;
      EXPECT_NE(msg.find(c.wantInMessage), std::string::npos) << msg;
    }
  }
}

// Parsed once while the file stays the same; a replaced, changed or removed
// file is met as a fresh load would meet it.
TEST_F(ProjectFile, SharedWhileTheFileIsUnchanged) {
  std::string path = dir.File("Cache.rav");
  // The lambda writes to a sibling .new file and renames it over the path, so the cache sees a
  // different file rather than the same one rewritten.
  auto write = [&](const char* name) {
    std::string tmp = path + ".new";
    cte::testing::WriteFile(tmp, std::string("<reportProject><report name=\"") + name + "\"/></reportProject>");
    std::filesystem::rename(tmp, path);  // a new inode, as a safe replace makes
  };
  write("Primeiro");
  auto first = SharedProjectFile(path);
  EXPECT_EQ(SharedProjectFile(path), first);  // the same parse
  ASSERT_NE(first->Find("Primeiro"), nullptr);

  write("Segundo");
  auto second = SharedProjectFile(path);
  // After the replace, a different pointer shows the file was parsed again rather than served from
  // the earlier entry.
  EXPECT_NE(second, first);
  EXPECT_NE(second->Find("Segundo"), nullptr);

  // Rewritten in place with the same size: the modification time tells.
  cte::testing::WriteFile(path, "<reportProject><report name=\"Terceiro\"/></reportProject>");
  // UTIME_OMIT leaves the access time as it is. The modification time is set five seconds past the
  // current time, so it cannot equal the one recorded at the earlier load.
  struct timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 5, 0}};
  // AT_FDCWD resolves the path from the working folder, and flag 0 follows a symbolic link rather
  // than changing the link itself.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  EXPECT_NE(SharedProjectFile(path)->Find("Terceiro"), nullptr);

  // Once the file is removed, the call throws instead of handing back the parse it holds.
  std::filesystem::remove(path);
  EXPECT_THROW(SharedProjectFile(path), ReportError);
  cte::testing::WriteFile(path, "<reportProject><report name=\"Quarto\"></reportProject>");
  EXPECT_THROW(SharedProjectFile(path), ReportError);  // faulty: not kept
  // After a faulty load, a valid replacement is parsed afresh, as a first load would be.
  write("Quinto");
  EXPECT_NE(SharedProjectFile(path)->Find("Quinto"), nullptr);
}

TEST_F(ProjectFile, MissingFileOrFolderNamesThePath) {
  // The second path is the temporary folder itself, so a folder given as the project file is
  // reported in the same words as a missing file.
  for (std::string path : {dir.File("nada.rav"), dir.Path().string()}) {
    try {
      LoadProjectFile(path);
      ADD_FAILURE() << path;
    } catch (const ReportError& e) {
      EXPECT_EQ(std::string(e.what()), "Arquivo de projeto de relatório não encontrado: " + path);
    }
  }
}

// The entity names secret.txt by an absolute file URL inside an inline DOCTYPE, and the param's
// value is the only place its text could appear.
TEST_F(ProjectFile, NeverFetchesExternalEntities) {
  // A project naming an outside entity loads without expanding it.
  std::string secret = dir.File("secret.txt");
  cte::testing::WriteFile(secret, "SEGREDO");
  Project p = LoadProjectFile(Write("<!DOCTYPE r [<!ENTITY s SYSTEM \"file://" + secret +
                                    "\">]><reportProject><param name=\"X\">&s;</param></reportProject>"));
  ASSERT_EQ(p.storedParams.size(), 1u);
  // The test checks only that the file's text is absent from the value, not what the value holds
  // instead.
  EXPECT_EQ(p.storedParams[0].second.find("SEGREDO"), std::string::npos);
}

}  // namespace
}  // namespace cte::report
