/*
 * Drives the form's document walks directly, without the form. Editor rows come from StartRows,
 * either empty or holding the form's start values. They reach WriteNewDocument or WriteOverOpened
 * through an EditorRows callable, and each test then serializes the CTeOS tree and searches it for
 * fragments. The new-document walk cleans each value it writes and puts the cleaned text back into
 * its editor row, while the walk over an opened file writes rows raw. Other tests pin the
 * road-modal file under a temporary HOME and the [n] item paths of group_path.
 */
#include <QFile>
#include <gtest/gtest.h>
#include <string>

#include "builders/cteos/cteOS_v300.h"
#include "builders/cteos/form/document_walks.h"
#include "platform/gui/group_path.h"
#include "platform/gui/locale_dates.h"
#include "tests/oskatel/test_support.h"

namespace oskatel {
namespace {

using testing::Fixture;
using testing::ReadFile;
using testing::StartRows;
using testing::TemporaryHome;

// The callable holds a reference to rows, so it must not be used after that StartRows object is
// gone. Each call looks up the editor by name with map::at, so an unknown editor name throws.
EditorRows Over(StartRows& rows) {
  return [&rows](std::string_view editor) -> cte::KeyedRows& { return rows(editor); };
}

// Builds a fresh root, runs the new-document walk with a road-modal step that does nothing, and
// serializes the whole owner document, declaration included.
std::string NewDocumentXml(StartRows& rows) {
  const cteOS_v300::TXMLTCTeOS root = cteOS_v300::NewCTeOS();
  WriteNewDocument(root, Over(rows), [] {});
  return root.OwnerDocument().SaveToXML();
}

// One row typed into otherwise empty editors, then "2. Novo".
struct RowCase {
  // Label shown by SCOPED_TRACE when a case fails.
  const char* what;
  int editor;
  const char* key;
  const char* typed;
  // Searched with find, so a short fragment such as "<emit" serves as an absence check when
  // present is false.
  const char* wantXml;     // a fragment of the document, or what must be absent
  bool present;
  // Dates keep the text as typed, for example "16/10/2017 10:10", while other rows read back the
  // cleaned value written to the document.
  const char* wantEditor;  // the row's text afterwards
};
// Worked examples: "4.800,00" loses the thousands dot and its comma becomes a point, giving
// 4800.00. "11.222.333/0001-81" loses the slash and hyphen but keeps its dots, so cutting it to 14
// characters leaves "11.222.3330001". Grouped digits "3525 0311 …" lose their blanks and keep all
// 44 digits.
const RowCase kRowCases[] = {
    {"decimal comma", 12, "VTPrest", "1200,00", "<vTPrest>1200.00</vTPrest>", true, "1200.00"},
    {"decimal comma and thousands", 12, "VTPrest", "4.800,00", "<vTPrest>4800.00</vTPrest>", true, "4800.00"},
    {"CNPJ with punctuation filtered, then cut to 14", 8, "CNPJ", "11.222.333/0001-81",
     "<emit><CNPJ>11.222.3330001</CNPJ></emit>", true, "11.222.3330001"},
    {"accents in the text set made plain, others and signs removed", 10, "XNome",
     " João: d'Ávila (è ñ ö)\tFIM ", "<xNome>Joao dAvila   FIM</xNome>", true, "Joao dAvila   FIM"},
    {"lower-case letters kept", 3, "NatOp", "prestação", "<natOp>prestacao</natOp>", true, "prestacao"},
    {"leading and trailing blanks and tabs trimmed", 9, "XLgr", "  RUA X \t", "<xLgr>RUA X</xLgr>", true,
     "RUA X"},
    {"text cut at its maximum length", 5, "XCaracAd", "ÔNIBUS LEITO EXECUTIVO", "<xCaracAd>ONIBUS LEITO EX</xCaracAd>",
     true, "ONIBUS LEITO EX"},
    {"only blanks: empty, nothing written", 8, "XNome", "   ", "<emit", false, ""},
    {"nothing allowed left: nothing written", 21, "VPIS", "R$ -", "<infTribFed", false, ""},
    {"access key pasted in groups keeps its 44 digits", 27, "ChCte",
     "3525 0311 2223 3300 0181 6700 1000 0012 3411 0203 0402",
     "<infCteSub><chCte>35250311222333000181670010000012341102030402</chCte></infCteSub>", true,
     "35250311222333000181670010000012341102030402"},
    {"a blank left by a dropped sign is trimmed", 9, "XLgr", "RUA DAS FLORES º", "<xLgr>RUA DAS FLORES</xLgr>", true,
     "RUA DAS FLORES"},
    {"Id is an attribute", 2, "Id", "CTe123", "<infCte Id=\"CTe123\">", true, "CTe123"},
    {"xCampo of ObsCont is an attribute", 6, "XCampo", "Placa", "<ObsCont xCampo=\"Placa\"/>", true, "Placa"},
    {"date-time gets the fixed offset", 3, "DhEmi", "16/10/2017 10:10", "<dhEmi>2017-10-16T10:10:00-03:00</dhEmi>",
     true, "16/10/2017 10:10"},
    {"date-time without a time is midnight", 3, "DhCont", "16/10/2017", "<dhCont>2017-10-16T00:00:00-03:00</dhCont>",
     true, "16/10/2017"},
    {"a date drops the time", 24, "DEmi", "16/10/2017 10:10", "<dEmi>2017-10-16</dEmi>", true, "16/10/2017 10:10"},
    {"dVenc is a date", 35, "DVenc", "20/04/2025", "<dup><dVenc>2025-04-20</dVenc></dup>", true, "20/04/2025"},
    {"refNF's mod under Mod_", 29, "Mod_", "01", "<refNF><mod>01</mod></refNF>", true, "01"},
};

// Every case starts from all-empty editors, so the one typed row is the only value that can reach
// the document.
TEST(OskatelNewDocument, EachRowRule) {
  for (const RowCase& c : kRowCases) {
    SCOPED_TRACE(c.what);
    StartRows rows(false);
    rows.Editor(c.editor).SetValue(c.key, c.typed);
    const std::string xml = NewDocumentXml(rows);
    EXPECT_EQ(xml.find(c.wantXml) != std::string::npos, c.present) << xml;
    // The walk also rewrites the editor row, so this checks the cleaning as the person would see
    // it afterwards.
    EXPECT_EQ(rows.Editor(c.editor).Value(c.key), c.wantEditor);
  }
}

// With no values, only list groups get an empty first item (infPercurso, Comp, infDocRef, seg,
// dup); their non-list parents exist just to hold them.
TEST(OskatelNewDocument, EmptyEditorsGiveOnlyTheListItems) {
  StartRows rows(false);
  EXPECT_EQ(NewDocumentXml(rows),
            "<?xml version=\"1.0\"?>\n"
            "<CTeOS xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte>"
            "<ide><infPercurso/></ide><vPrest><Comp/></vPrest>"
            "<infCTeNorm><infDocRef/><seg/><cobr><dup/></cobr></infCTeNorm>"
            "</infCte></CTeOS>\n");
}

// Unlike a text row, where blanks only give an empty value, a date row holding blanks throws. An
// impossible day, the ISO form and a plain word throw as well.
TEST(OskatelNewDocument, BadDatesFail) {
  for (const char* typed : {"   ", "31/02/2025", "2025-03-10T09:30:00", "ontem"}) {
    SCOPED_TRACE(typed);
    StartRows rows(false);
    rows.Editor(3).SetValue("DhEmi", typed);
    EXPECT_THROW(NewDocumentXml(rows), cte::gui::EConvertError);
  }
}

// Uses the full start values, so the document shows how far the walk got before the bad DhEmi.
TEST(OskatelNewDocument, AFailureStopsTheWalkWhereItHappens) {
  StartRows rows;
  rows.Editor(3).SetValue("DhEmi", "32/13/2025");
  const cteOS_v300::TXMLTCTeOS root = cteOS_v300::NewCTeOS();
  bool roadModal = false;
  EXPECT_THROW(WriteNewDocument(root, Over(rows), [&] { roadModal = true; }), cte::gui::EConvertError);
  const std::string xml = root.OwnerDocument().SaveToXML();
  // ide ends right after nCT and closes infCte, so nothing after the failing row was written.
  EXPECT_NE(xml.find("<nCT>1234</nCT></ide></infCte></CTeOS>"), std::string::npos) << xml;
  EXPECT_FALSE(roadModal);
  // The start value's trailing blank survives because the walk stopped before reaching editor 9's
  // row.
  EXPECT_EQ(rows.Editor(9).Value("XLgr"), "AVENIDA SETE DE SETEMBRO ");  // not reached, not cleaned
}

// The step is called mid-walk. The snapshot taken inside it shows what exists at that moment, and
// the final document shows what was written after it.
TEST(OskatelNewDocument, RoadModalStepComesAfterInfModalAndBeforeInfCteSub) {
  StartRows rows;
  rows.Editor(27).SetValue("ChCte", "1");
  const cteOS_v300::TXMLTCTeOS root = cteOS_v300::NewCTeOS();
  std::string atStep;
  int steps = 0;
  WriteNewDocument(root, Over(rows), [&] {
    atStep = root.OwnerDocument().SaveToXML();
    ++steps;
  });
  // Called exactly once per walk.
  EXPECT_EQ(steps, 1);
  // At the step, infModal carries only its version and is the last child of infCTeNorm.
  EXPECT_NE(atStep.find("<infModal versaoModal=\"3.00\"/></infCTeNorm>"), std::string::npos) << atStep;
  EXPECT_EQ(atStep.find("infCteSub"), std::string::npos);
  // A one-digit key is written as is: nothing pads or checks its length here.
  EXPECT_NE(root.OwnerDocument().SaveToXML().find("<infCteSub><chCte>1</chCte></infCteSub>"), std::string::npos);
}

// RoadModalFile must resolve under the HOME that TemporaryHome set, at
// Orvane/ModalRodoviarioOS.xml.
TEST(OskatelRoadModal, FixedDocumentInTheFixedFile) {
  TemporaryHome home;
  EXPECT_EQ(RoadModalFile(), home.RoadModalFile());
  SaveRoadModal(NewRoadModal());  // the folder is created
  EXPECT_EQ(ReadFile(home.RoadModalFile()), ReadFile(Fixture("ModalRodoviarioOS.xml")));
  SaveRoadModal(NewRoadModal());  // and the file replaced with the same bytes
  EXPECT_EQ(ReadFile(home.RoadModalFile()), ReadFile(Fixture("ModalRodoviarioOS.xml")));
}

// A plain file named Orvane stands where the folder must go, so creating the folder or the file
// inside it fails, and the save must throw rather than return quietly.
TEST(OskatelRoadModal, UnwritableFolderFails) {
  TemporaryHome home;
  QFile blocker(home.Path() + "/Orvane");  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_ANY_THROW(SaveRoadModal(NewRoadModal()));
}

// A [0] path names the first item of a repeated element. GroupAt requires that item to exist,
// ListAt does not, and AppendItem adds one more item each time it is called.
TEST(OskatelGroupPath, ItemZeroMustExist) {
  const cteOS_v300::TXMLTCTeOS root = cteOS_v300::NewCTeOS();
  EXPECT_THROW(cte::gui::GroupAt(root, "infCte/ide/infPercurso[0]"), xmlb::EXMLDocError);
  EXPECT_EQ(cte::gui::ListAt(root, "infCte/ide/infPercurso[0]").Get_Count(), 0);
  cte::gui::AppendItem(root, "infCte/ide/infPercurso[0]");
  cte::gui::AppendItem(root, "infCte/ide/infPercurso[0]");
  // Writes only into the first of the two appended items; the second stays empty.
  cte::gui::GroupAt(root, "infCte/ide/infPercurso[0]").ChildByName("UFPer").SetNodeText("BA");
  EXPECT_EQ(root.OwnerDocument().SaveToXML(),
            "<?xml version=\"1.0\"?>\n<CTeOS xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte><ide>"
            "<infPercurso><UFPer>BA</UFPer></infPercurso><infPercurso/></ide></infCte></CTeOS>\n");
}

// The value a row's element or attribute holds in the document.
std::string ValueIn(const xmlb::TXMLNode& root, const cte::gui::FieldRow& row) {
  // The row's block names the group path, which may hold [n] item indexes.
  const xmlb::TXMLNode group = cte::gui::GroupAt(root, row.block->group);
  return row.attribute ? group.AttributeByName(row.element).NodeText() : group.ChildByName(row.element).NodeText();
}

// WriteOverOpened copies editor text unchanged into a loaded file for every row whose open rule is
// not Skip.
TEST(OskatelOpenedDocument, EditorValuesWrittenRawOverTheFile) {
  StartRows rows;
  // A value changed only to show that Skip rows leave the file's own value in place.
  rows.Editor(8).SetValue("CRT", "1");         // not written by "Abrir"
  rows.Editor(33).SetValue("RefCTeCanc", "9");  // nor this
  const cteOS_v300::TXMLTCTeOS root = cteOS_v300::LoadCTeOS(Fixture("opened_cteos.xml").toStdString());
  WriteOverOpened(root, Over(rows));
  for (const cte::gui::FieldRow& row : FieldTable()) {
    if (row.open == cte::gui::OpenRule::Skip) continue;
    // For each written row, the document must hold exactly the editor text, so no cleaning or date
    // conversion happens on this path.
    EXPECT_EQ(ValueIn(root, row), rows(row.block->editor).Value(row.key)) << row.block->group << "/" << row.element;
  }
  const std::string xml = root.OwnerDocument().SaveToXML();
  for (const char* fragment : {
           // as typed: blanks and the date-time in the locale's form stay
           "<xLgr>AVENIDA SETE DE SETEMBRO </xLgr>", "<vTPrest>4800.00</vTPrest>", "<dhEmi>10/03/2025 09:30</dhEmi>",
           // empty rows give empty elements; all six ICMS groups are there
           "<xFant></xFant>", "<ICMS00><CST></CST>", "<ICMSOutraUF><CST></CST>",
           // the file's first items take the values; the second stays as it was
           "<infPercurso><UFPer>SE</UFPer></infPercurso><infPercurso><UFPer>SP</UFPer></infPercurso>",
           "<seg><respSeg>4</respSeg><xSeg></xSeg><nApol></nApol></seg><seg><respSeg>0</respSeg></seg>",
           // a list the file lacked gets one item
           "<vPrest><vTPrest>4800.00</vTPrest><vRec>4800.00</vRec><Comp><xNome>FRETE</xNome>",
           // what "Abrir" does not write keeps the file's values
           "<CRT>3</CRT>", "<refCTeCanc>35250311222333000181670010000000011000000015</refCTeCanc>",
           "<cobr><fat><nFat>77</nFat></fat></cobr>"}) {
    EXPECT_NE(xml.find(fragment), std::string::npos) << fragment << "\n" << xml;
  }
  // The second infPercurso is kept as the file had it, and no empty list item is added.
  EXPECT_EQ(xml.find("<infPercurso/>"), std::string::npos);
  // No dup is written here, and no Signature either: signing is not part of this walk.
  EXPECT_EQ(xml.find("<dup"), std::string::npos);
  EXPECT_EQ(xml.find("<Signature"), std::string::npos);
}

// A thousand elements of another namespace, of the same local names and with
// values of their own, before infCte, before the first infPercurso and in
// vPrest, which has no Comp of its own: left as they are, and the walk
// writes what it writes into the file without them.
TEST(OskatelOpenedDocument, ElementsOfAnotherNamespaceAreLeftAsTheyAre) {
  // Inserted first, into the root's start tag just before versao, so the q prefix is declared
  // before the foreign elements that use it.
  const std::string declaration = " xmlns:q=\"http://www.portalfiscal.inf.br/ctf\"";
  std::string infCte, infPercurso, comp;
  // A thousand copies of each run, so that a walk matching by local name alone would reach a
  // foreign element first.
  for (int i = 0; i < 1000; ++i) {
    infCte += "<q:infCte><q:ide><q:cUF>99</q:cUF></q:ide></q:infCte>";
    infPercurso += "<q:infPercurso><q:UFPer>XX</q:UFPer></q:infPercurso>";
    comp += "<q:Comp><q:xNome>Q</q:xNome></q:Comp>";
  }
  std::string file = ReadFile(Fixture("opened_cteos.xml")).toStdString();
  // Inserts before the first occurrence. The anchors "<infCte " and "<infPercurso>" cannot match
  // the q: copies, so the order of the inserts does not matter.
  auto insert = [&file](const std::string& before, const std::string& what) {
    const size_t at = file.find(before);
    ASSERT_NE(at, std::string::npos) << before;
    file.insert(at, what);
  };
  insert(" versao=\"3.00\"><infCte", declaration);
  insert("<infCte ", infCte);
  insert("<infPercurso>", infPercurso);
  insert("</vPrest>", comp);
  // Used only as a writable folder for the altered copy.
  TemporaryHome home;
  const QString path = home.Path() + QStringLiteral("/foreign.xml");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(file.data(), static_cast<qint64>(file.size()));
  out.close();

  // The same walk, start values and serialization for both files, so their outputs can differ only
  // through the inserted runs.
  auto opened = [](const QString& path) {
    StartRows rows;
    const cteOS_v300::TXMLTCTeOS root = cteOS_v300::LoadCTeOS(path.toStdString());
    WriteOverOpened(root, Over(rows));
    return root.OwnerDocument().SaveToXML();
  };
  const std::string plain = opened(Fixture("opened_cteos.xml"));
  std::string foreign = opened(path);
  // Each run must come out contiguous and byte for byte as inserted. Erasing all four must leave
  // exactly the plain file's output.
  for (const std::string& run : {infCte, infPercurso, comp, declaration}) {
    const size_t at = foreign.find(run);
    ASSERT_NE(at, std::string::npos) << run.substr(0, 60);
    foreign.erase(at, run.size());
  }
  EXPECT_EQ(foreign, plain);
}

}  // namespace
}  // namespace oskatel
