/*
 * Checks the static field table that drives the form. Its size and block numbering, that no
 * element repeats within a group, where list items open relative to blocks, which rows are dates
 * and how they open, keys spelled apart from their elements, and that the preset samples yield a
 * consistent access key. Each test calls FieldTable() afresh and reads rows through their block
 * pointer (number, group, editor) and their own key, element, attribute, date, open, type and
 * preset fields, so no state passes between tests.
 */
#include "builders/cte/form/field_table.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "builders/cte/form/key_request.h"
#include "common/text/keyed_rows.h"

namespace mirendal {
namespace {

using cte::gui::DateKind;
using cte::gui::FieldRow;
using cte::gui::OpenRule;

TEST(FieldTable, NinetyNineBlocksInOrderEachOneRun) {
  const auto table = FieldTable();
  EXPECT_EQ(table.size(), 323u);
  int block = 0;
  for (const FieldRow& row : table) {
    // Only a change of number is checked, so a block must be one unbroken run. The sequence
    // 1,1,2,3 passes; 1,3 fails at 3, and so does a return to an earlier block.
    if (row.block->number != block) {
      // Starting from 0 means the first row must belong to block 1.
      ASSERT_EQ(row.block->number, block + 1) << row.key;
      block = row.block->number;
    }
  }
  EXPECT_EQ(block, 99);
}

TEST(FieldTable, EveryElementHasExactlyOneRow) {
  std::set<std::string> seen;
  for (const FieldRow& row : FieldTable()) {
    // The "/@" versus "/" separator keeps an attribute and a child element of the same name in one
    // group apart. insert's second is false only on a repeat.
    std::string where = std::string(row.block->group) + (row.attribute ? "/@" : "/") + row.element;
    EXPECT_TRUE(seen.insert(where).second) << where;
  }
}

// The items appended before each block, as the walks must append them.
TEST(FieldTable, ListItemsOpenWhereTheWalkAppendsThem) {
  const std::string nf = "infCte/infCTeNorm/infDoc/infNF[0]";
  const std::string nfe = "infCte/infCTeNorm/infDoc/infNFe[0]";
  const std::string outros = "infCte/infCTeNorm/infDoc/infOutros[0]";
  const std::string ant = "infCte/infCTeNorm/docAnt/emiDocAnt[0]";
  // Block number mapped to the list-item paths that must be appended before that block's first
  // row.
  std::map<int, std::vector<std::string>> want = {
      {10, {"infCte/compl/fluxo/pass[0]"}},
      {37, {"infCte/vPrest/Comp[0]"}},
      {48, {"infCte/infCTeNorm/infCarga/infQ[0]"}},
      {80, {ant}},
      {81, {ant + "/idDocAnt[0]", ant + "/idDocAnt[0]/idDocAntPap[0]"}},
      {82, {ant + "/idDocAnt[0]/idDocAntEle[0]"}},
      {84, {"infCte/infCTeNorm/veicNovos[0]"}},
      {86, {"infCte/infCTeNorm/cobr/dup[0]"}},
      {93, {"infCte/infCTeNorm/infServVinc/infCTeMultimodal[0]"}},
      {96, {"infCte/autXML[0]"}},
  };
  // The same six items below infNF, infNFe and infOutros.
  for (auto [first, doc] : {std::pair{50, nf}, {60, nfe}, {70, outros}}) {
    // Offsets 0 to 7 from blocks 50, 60 and 70 repeat one pattern; offset 3 opens nothing. For
    // example, block 51 gets infNF[0]/infUnidCarga[0].
    want[first] = {doc};
    want[first + 1] = {doc + "/infUnidCarga[0]"};
    want[first + 2] = {doc + "/infUnidCarga[0]/lacUnidCarga[0]"};
    want[first + 4] = {doc + "/infUnidTransp[0]"};
    want[first + 5] = {doc + "/infUnidTransp[0]/lacUnidTransp[0]"};
    want[first + 6] = {doc + "/infUnidTransp[0]/infUnidCarga[0]"};
    want[first + 7] = {doc + "/infUnidTransp[0]/infUnidCarga[0]/lacUnidCarga[0]"};
  }
  const auto table = FieldTable();
  // opened is indexed in step with table; a non-empty entry at i lists the items opened before row
  // i.
  const auto opened = cte::gui::ItemsOpenedBefore(table);
  std::map<int, std::vector<std::string>> got;
  for (size_t i = 0; i < table.size(); ++i) {
    if (opened[i].empty()) continue;
    // Block pointers are compared, not numbers, so items may open only at the first row of a
    // block.
    EXPECT_TRUE(i == 0 || table[i - 1].block != table[i].block) << "items open inside block " << table[i].block->number;
    got[table[i].block->number] = opened[i];
  }
  // Map equality also fails if any block not listed in want opens items.
  EXPECT_EQ(got, want);
}

TEST(FieldTable, DatesAndOpenRules) {
  std::multiset<std::string> dates, dateTimes, skipped, alwaysDate, alwaysTime;
  for (const FieldRow& row : FieldTable()) {
    const std::string id = std::to_string(row.block->number) + ":" + row.key;
    if (row.date == DateKind::Date) dates.insert(id);
    if (row.date == DateKind::DateTime) dateTimes.insert(id);
    // A row with a date kind carries no type character.
    if (row.date != DateKind::None) {
      EXPECT_EQ(row.type, '\0') << id;
    }
    if (row.open == OpenRule::Skip) skipped.insert(id);
    if (row.open == OpenRule::AlwaysDate) alwaysDate.insert(id);
    if (row.open == OpenRule::AlwaysTime) alwaysTime.insert(id);
  }
  // Multisets, so a row repeated in the table shows up as an extra entry rather than vanishing.
  EXPECT_EQ(dates, std::multiset<std::string>({"13:dProg", "14:dIni", "14:dFim", "50:DEmi", "50:DPrev", "60:DPrev",
                                               "70:DEmi", "70:DPrev", "81:dEmi", "86:DVenc", "89:dEmi", "95:dEmi"}));
  EXPECT_EQ(dateTimes, std::multiset<std::string>({"2:dhEmi", "7:dhCont"}));
  EXPECT_EQ(skipped, std::multiset<std::string>({"6:Email", "89:CPF", "91:IndAlteraToma"}));
  EXPECT_EQ(alwaysDate, std::multiset<std::string>({"13:dProg", "14:dIni", "14:dFim", "70:DEmi", "70:DPrev"}));
  EXPECT_EQ(alwaysTime, std::multiset<std::string>({"16:hProg", "17:HIni", "17:HFim"}));
}

TEST(FieldTable, KeysThatDifferFromTheirElements) {
  std::map<std::string, const FieldRow*> byKey;
  for (const FieldRow& row : FieldTable())
    byKey.emplace(std::string(row.block->editor) + ":" + row.key, &row);
  struct Case {
    const char* editorKey;
    const char* element;
  } cases[] = {
      {"ValueListEditor1:TpServ", "tpServ"},          {"ValueListEditor35:Mod_", "mod"},
      {"ValueListEditor18:vFCPUFFim", "vFCPUFFim"},   {"ValueListEditor18:VICMSUFFim", "vICMSUFFim"},
      {"ValueListEditor17:XBairro", "xBairro"},       {"ValueListEditor8:Versao", "versao"},
      {"ValueListEditor23:VersaoModal", "versaoModal"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(byKey.count(c.editorKey)) << c.editorKey;
    EXPECT_STREQ(byKey[c.editorKey]->element, c.element);
  }
  // The editor's tab path and the group of its NLacre row are pinned separately; their last steps
  // differ.
  EXPECT_EQ(EditorTabPath("ValueListEditor40"), "InfCTe/InfCTeNorm/InfDoc/InfNF/InfUnidCarga/LacUnidTransp");
  EXPECT_STREQ(byKey["ValueListEditor40:NLacre"]->block->group,
               "infCte/infCTeNorm/infDoc/infNF[0]/infUnidCarga[0]/lacUnidCarga[0]");
}

// The sample values make a CT-e whose Id and cDV are the key of its fields.
TEST(FieldTable, SampleIdIsTheKeyOfTheSampleFields) {
  cte::MemoryRows ide, issuer;
  std::string id, dhEmi;
  for (const FieldRow& row : FieldTable()) {
    // A date preset that is non-empty must parse as an ISO date-time or an ISO date.
    if (row.date != DateKind::None && *row.preset) {
      EXPECT_TRUE(QDateTime::fromString(row.preset, Qt::ISODate).isValid() ||
                  QDate::fromString(row.preset, Qt::ISODate).isValid())
          << row.key;
    }
    std::string editor = row.block->editor;
    if (editor == "ValueListEditor1") ide.SetValue(row.key, row.preset);
    if (editor == "ValueListEditor7") issuer.SetValue(row.key, row.preset);
    // Id is taken from editor 8's Id row; ide and issuer collect the presets of editors 1 and 7.
    if (editor == "ValueListEditor8" && std::string(row.key) == "Id") id = row.preset;
  }
  // dhEmi is replaced with the pt_BR text the form shows, because the request is read with the
  // Brazilian locale.
  ide.SetValue("dhEmi", "10/03/2025 09:30:00");  // as the form shows it in pt_BR
  const std::string key = GenerateKey(ReadKeyRequest(ide, issuer, QLocale(QLocale::Portuguese, QLocale::Brazil)));
  EXPECT_EQ(id, "CTe" + key);
  // The check digit is the part of the key from index 43 on.
  EXPECT_EQ(ide.Value("cDV"), key.substr(43));
}

}  // namespace
}  // namespace mirendal
