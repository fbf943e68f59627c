// The node layer and the binding convention, through a small unit written
// with the binding macros: creation on access, order of first access, names
// and namespaces, texts, lists and their positions, loading and saving.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <type_traits>

#include "common/files/regular_file.h"
#include "common/load/document_load.h"
#include "common/load/scan_budget.h"
#include "common/text/quoted_text.h"
#include "tests/xml/sample_units.h"

namespace {

using namespace sample_a;
using xmlb::EXMLDocError;
using xmlb::TXMLDocument;

// Every saved new document begins with this, since the tests compare whole saved texts.
const std::string kDecl = "<?xml version=\"1.0\"?>\n";
// The namespace the sample root binds in; most fixtures declare it as the default namespace.
const std::string kNs = "http://www.portalfiscal.inf.br/cte";

// Throws EXMLDocError when the text is not well formed or its root does not bind as Doc in kNs.
TXMLTDoc Parse(const std::string& xml) {
  return TXMLTDoc(TXMLDocument::LoadDocumentXML(xml).BindDocumentElement("Doc", kNs));
}

// Saves the whole document that owns n, not only n's subtree.
std::string Saved(const xmlb::TXMLNode& n) { return n.OwnerDocument().SaveToXML(); }

// The body of a saved document: what follows the declaration, without the
// final line break.
std::string Body(const xmlb::TXMLNode& n) {
  std::string s = Saved(n);
  // Relies on the declaration ending in "?>\n", as every document saved in these tests does.
  s = s.substr(s.find("?>\n") + 3);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const EXMLDocError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(NewDocument, SavedAtOnceIsDeclarationAndEmptyRootDeclaringTheNamespace) {
  // The root declares kNs as its default namespace and has no children yet.
  EXPECT_EQ(Saved(NewDoc()), kDecl + "<Doc xmlns=\"" + kNs + "\"/>\n");
}

TEST(NewDocument, ElementsComeInOrderOfFirstAccessWithoutDeclarations) {
  auto doc = NewDoc();
  doc.Get_InfDoc().Set_Versao("3.00");
  // xObs is reached before ide is, so it is written first, although it is set after versao.
  doc.Get_InfDoc().Set_XObs("obs");              // reached before ide
  doc.Get_InfDoc().Get_Ide().Set_CUF("35");
  doc.Get_InfDoc().Get_Ide().Set_CUF("43");      // set twice: one element, last text
  // Attributes also follow first access: versao, then Id.
  doc.Get_InfDoc().Set_Id("");                   // empty attribute stays
  doc.Get_InfDoc().Get_Ide().Set_CCT("");        // empty leaf stays
  EXPECT_EQ(Body(doc), "<Doc xmlns=\"" + kNs + "\"><infDoc versao=\"3.00\" Id=\"\"><xObs>obs</xObs>"
                       "<ide><cUF>43</cUF><cCT></cCT></ide></infDoc></Doc>");
}

TEST(NewDocument, ReadingAbsentMembersLeavesEmptyNodes) {
  auto doc = NewDoc();
  // Reading creates: Get_Id adds an empty Id attribute, and Get_CUF adds an empty ide holding an
  // empty cUF, as the body below shows.
  EXPECT_EQ(doc.Get_InfDoc().Get_Id(), "");
  EXPECT_EQ(doc.Get_InfDoc().Get_Ide().Get_CUF(), "");
  EXPECT_EQ(Body(doc), "<Doc xmlns=\"" + kNs + "\"><infDoc Id=\"\"><ide><cUF></cUF></ide></infDoc></Doc>");
}

TEST(NewDocument, TwoHandlesOnOneNodeAgree) {
  auto doc = NewDoc();
  auto a = doc.Get_InfDoc().Get_Ide();
  auto b = doc.Get_InfDoc().Get_Ide();
  a.Set_CUF("35");
  EXPECT_EQ(b.Get_CUF(), "35");
  // Both handles wrap the same libxml2 node.
  EXPECT_EQ(a.DOMNode(), b.DOMNode());
}

TEST(NewDocument, AnInnerHandleKeepsTheDocumentAlive) {
  // Default-constructed here and assigned inside the block, whose document handle then goes out of
  // scope.
  TXMLIde ide;
  {
    auto doc = NewDoc();
    ide = doc.Get_InfDoc().Get_Ide();
  }
  ide.Set_CUF("35");
  EXPECT_EQ(ide.Get_CUF(), "35");
  EXPECT_EQ(ide.ParentNode().ParentNode().LocalName(), "Doc");
}

TEST(Texts, SpecialCharactersRoundTripThroughSaveAndLoad) {
  // Holds the characters text escapes need, a "]]>" sequence, non-ASCII letters and a tab.
  const std::string text = "a & b <c> \"d\" 'e' ]]> ção\ttab";
  // A quote and a line break inside an attribute value must also come back unchanged after a
  // reparse.
  const std::string attr = "x&y<z>\"q\"\nline";
  auto doc = NewDoc();
  doc.Get_InfDoc().Set_XObs(text);
  doc.Get_InfDoc().Set_Id(attr);
  auto again = Parse(Saved(doc));
  EXPECT_EQ(again.Get_InfDoc().Get_XObs(), text);
  EXPECT_EQ(again.Get_InfDoc().Get_Id(), attr);
  // In saved text, & < > are written as entity references.
  EXPECT_NE(Saved(doc).find("a &amp; b &lt;c&gt;"), std::string::npos);
}

TEST(Texts, LeafIsReadAndWrittenWithoutTrimming) {
  auto doc = NewDoc();
  doc.Get_InfDoc().Set_XObs("  padded  ");
  // No trimming on either side: both spaces survive the write and the read.
  EXPECT_EQ(doc.Get_InfDoc().Get_XObs(), "  padded  ");
}

TEST(Texts, CdataLeafIsReadAndReplacedInPlace) {
  auto doc = Parse("<Doc xmlns='" + kNs + "'><infDoc><xObs><![CDATA[a<b]]></xObs></infDoc></Doc>");
  EXPECT_EQ(doc.Get_InfDoc().Get_XObs(), "a<b");
  doc.Get_InfDoc().Set_XObs("c&d");
  // The CDATA node is kept and its content replaced, so "c&d" is written inside CDATA without
  // escaping.
  EXPECT_NE(Saved(doc).find("<xObs><![CDATA[c&d]]></xObs>"), std::string::npos);
}

TEST(Texts, ElementWithAnythingButOneTextNodeRefusesLeafAccess) {
  const std::string kWant = "Element does not contain a single text node";
  struct Case {
    const char* what;
    const char* xObs;
  } cases[] = {
      {"a child element", "<xObs><b>1</b></xObs>"},
      {"a comment", "<xObs><!-- c --></xObs>"},
      {"text and a comment", "<xObs>a<!-- c --></xObs>"},
      {"text and CDATA", "<xObs>a<![CDATA[b]]></xObs>"},
  };
  for (const auto& c : cases) {
    auto doc = Parse("<Doc xmlns='" + kNs + "'><infDoc>" + c.xObs + "</infDoc></Doc>");
    // Reading and writing both refuse, with the same message.
    EXPECT_EQ(ErrorOf([&] { doc.Get_InfDoc().Get_XObs(); }), kWant) << c.what;
    EXPECT_EQ(ErrorOf([&] { doc.Get_InfDoc().Set_XObs("x"); }), kWant) << c.what;
  }
  // A group element read as a leaf.
  auto doc = NewDoc();
  doc.Get_InfDoc().Get_Ide().Set_CUF("35");
  // ide now holds a cUF element, so reading it as text breaks the single-text-node rule.
  EXPECT_EQ(ErrorOf([&] { doc.Get_InfDoc().ChildByName("ide").NodeText(); }), kWant);
}

TEST(Names, ChildDifferingInLetterCaseIsNotFoundAndANewOneIsAppended) {
  auto doc = Parse("<Doc xmlns='" + kNs + "'><infDoc><ide><CUF>35</CUF></ide></infDoc></Doc>");
  // Names compare with case: CUF is not cUF, so reading appends a new empty cUF after it.
  EXPECT_EQ(doc.Get_InfDoc().Get_Ide().Get_CUF(), "");
  EXPECT_EQ(doc.Get_InfDoc().Get_Ide().XML(), "<ide><CUF>35</CUF><cUF></cUF></ide>");
}

TEST(Names, AttributesAreFoundInAnyNamespaceAndSetWithoutOne) {
  auto doc = Parse("<Doc xmlns='" + kNs + "' xmlns:p='urn:p'><infDoc p:Id='x'/></Doc>");
  // Get_Id finds p:Id although it lives in urn:p; Set_Versao adds a plain versao with no
  // namespace.
  EXPECT_EQ(doc.Get_InfDoc().Get_Id(), "x");
  doc.Get_InfDoc().Set_Versao("3.00");
  EXPECT_EQ(doc.Get_InfDoc().XML(), "<infDoc p:Id=\"x\" versao=\"3.00\"/>");
}

TEST(Namespaces, RootBindsOnlyByNameInTheDocumentNamespace) {
  const std::string kRefused = "Interface not supported";
  struct Case {
    const char* what;
    std::string xml;
    std::string want;  // "" when it binds
  } cases[] = {
      {"default namespace", "<Doc xmlns='" + kNs + "'/>", ""},
      {"prefixed namespace", "<c:Doc xmlns:c='" + kNs + "'/>", ""},
      {"URI in other letter case", "<Doc xmlns='HTTP://www.portalfiscal.inf.br/CTE'/>", ""},
      {"no namespace", "<Doc/>", kRefused},
      {"another namespace", "<Doc xmlns='urn:other'/>", kRefused},
      {"another name", "<doc xmlns='" + kNs + "'/>", kRefused},
  };
  // The namespace URI matches ignoring case, as the third case shows, while the root's name must
  // match exactly.
  for (const auto& c : cases) {
    auto doc = TXMLDocument::LoadDocumentXML(c.xml);
    std::string got = ErrorOf([&] { doc.BindDocumentElement("Doc", kNs); });
    EXPECT_EQ(got, c.want.empty() ? "(no error)" : c.want) << c.what;
  }
}

TEST(Namespaces, UnderAPrefixedRootNewElementsAndItemsTakeThePrefix) {
  auto root = TXMLTDoc(
      TXMLDocument::LoadDocumentXML("<c:Doc xmlns:c='" + kNs + "'/>").BindDocumentElement("Doc", kNs));
  root.Get_InfDoc().Get_Ide().Set_CUF("35");
  // An item added by Add also takes the root's prefix.
  root.Get_InfDoc().Get_Pass().Add().Set_XPass("SP");
  EXPECT_EQ(Body(root), "<c:Doc xmlns:c=\"" + kNs + "\"><c:infDoc><c:ide><c:cUF>35</c:cUF></c:ide>"
                        "<c:pass><c:xPass>SP</c:xPass></c:pass></c:infDoc></c:Doc>");
}

TEST(Namespaces, MembersInAnotherNamespaceAreNotFound) {
  auto doc = Parse("<Doc xmlns='" + kNs + "'><infDoc><ide xmlns='urn:other'><cUF>1</cUF></ide>"
                   "<pass xmlns='urn:other'/></infDoc></Doc>");
  // The ide in urn:other is skipped, and a new ide is appended after both foreign elements.
  EXPECT_EQ(doc.Get_InfDoc().Get_Ide().Get_CUF(), "");
  // Counting adds no pass: the XML below has no new pass, unlike the appended ide.
  EXPECT_EQ(doc.Get_InfDoc().Get_Pass().Get_Count(), 0);
  EXPECT_EQ(doc.Get_InfDoc().XML(), "<infDoc><ide xmlns=\"urn:other\"><cUF>1</cUF></ide>"
                                    "<pass xmlns=\"urn:other\"/><ide><cUF></cUF></ide></infDoc>");
}

TEST(Namespaces, UnderARootWithoutNamespaceAnyNamespaceMatches) {
  auto root = TXMLTDoc(TXMLDocument::LoadDocumentXML("<Doc><infDoc xmlns='urn:x'><xObs>o</xObs></infDoc></Doc>")
                           .BindDocumentElement("Doc", ""));
  // infDoc in urn:x still matches by its local name.
  EXPECT_EQ(root.Get_InfDoc().NamespaceURI(), "urn:x");
  EXPECT_EQ(root.Get_InfDoc().Get_XObs(), "o");
}

TEST(Namespaces, SignatureInTheSignatureNamespaceIsNotFoundAndAnEmptyOneIsAppended) {
  auto doc = Parse("<Doc xmlns='" + kNs + "'><infDoc Id='CTe1'/>"
                   "<Signature xmlns='http://www.w3.org/2000/09/xmldsig#'><SignedInfo/></Signature></Doc>");
  auto sig = doc.Get_Signature();
  // The new Signature takes kNs and is saved without xmlns, inheriting the root's default
  // namespace.
  EXPECT_EQ(sig.NamespaceURI(), kNs);
  // Reading down to DigestValue creates the whole chain of empty elements.
  EXPECT_EQ(sig.Get_SignedInfo().Get_Reference().Get_DigestValue(), "");
  EXPECT_EQ(Body(doc), "<Doc xmlns=\"" + kNs + "\"><infDoc Id=\"CTe1\"/>"
                       "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/></Signature>"
                       "<Signature><SignedInfo><Reference><DigestValue></DigestValue></Reference></SignedInfo>"
                       "</Signature></Doc>");
}

// A holder with one leaf and then two items, as the insert positions count
// every child node and not only the items.
TXMLInfDoc LeafAndTwoItems() {
  // Three children, at positions 0 (xObs), 1 and 2 (the pass items), as the Insert cases count
  // them.
  auto doc = Parse("<Doc xmlns='" + kNs + "'><infDoc><xObs>o</xObs><pass><xPass>1</xPass></pass>"
                   "<pass><xPass>2</xPass></pass></infDoc></Doc>");
  return doc.Get_InfDoc();
}

TEST(Lists, InsertCountsChildPositionsNotItems) {
  struct Case {
    int index;
    const char* want;  // order of the holder's children, N for the new item
  } cases[] = {
      {0, "N o 1 2"}, {1, "o N 1 2"}, {2, "o 1 N 2"}, {3, "o 1 2 N"}, {-1, "o 1 2 N"},
  };
  for (const auto& c : cases) {
    auto inf = LeafAndTwoItems();
    inf.Get_Pass().Insert(c.index).Set_XPass("N");
    std::string order;
    // Walks the raw libxml2 children; each pass's content is its xPass text, and xObs's is "o".
    for (xmlNodePtr k = inf.DOMNode()->children; k != nullptr; k = k->next) {
      if (!order.empty()) order += ' ';
      // xmlNodeGetContent returns a new string, freed with xmlFree after it is appended.
      xmlChar* text = xmlNodeGetContent(k);
      order += reinterpret_cast<const char*>(text);
      xmlFree(text);
    }
    EXPECT_EQ(order, c.want) << "Insert(" << c.index << ")";
  }
}

TEST(Lists, OutOfRangeIndexesAreRefusedWithTheIndex) {
  auto inf = LeafAndTwoItems();
  // With three children, inserts accept only -1 to 3, and Get_Item only 0 and 1.
  EXPECT_EQ(ErrorOf([&] { inf.Get_Pass().Insert(4); }), "List index out of bounds (4)");
  EXPECT_EQ(ErrorOf([&] { inf.Get_Pass().Insert(-2); }), "List index out of bounds (-2)");
  EXPECT_EQ(ErrorOf([&] { inf.Get_Pass().Get_Item(2); }), "List index out of bounds (2)");
  EXPECT_EQ(ErrorOf([&] { inf.Get_Pass().Get_Item(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(inf.Get_Pass().Get_Count(), 2);  // a refused Insert adds nothing
}

TEST(Lists, AddOnAnEmptyListGivesTheItemThatGetItemReturns) {
  auto inf = NewDoc().Get_InfDoc();
  auto added = inf.Get_Pass().Add();
  EXPECT_EQ(inf.Get_Pass().Get_Count(), 1);
  // The added item and the item read back are the same libxml2 node.
  EXPECT_EQ(inf.Get_Pass().Get_Item(0).DOMNode(), added.DOMNode());
  EXPECT_EQ(ErrorOf([&] { inf.Get_Pass().Get_Item(1); }), "List index out of bounds (1)");
}

TEST(Lists, ItemsAreTheHoldersElementsOfTheItemNameInItsNamespace) {
  // The comment, Pass (another letter case), the pass in urn:o and xObs are all excluded, leaving
  // two items.
  auto doc = Parse("<Doc xmlns='" + kNs + "'><infDoc><pass><xPass>1</xPass></pass><!-- c -->"
                   "<Pass/><pass xmlns='urn:o'/><xObs/><pass><xPass>2</xPass></pass></infDoc></Doc>");
  auto list = doc.Get_InfDoc().Get_Pass();
  ASSERT_EQ(list.Get_Count(), 2);
  EXPECT_EQ(list.Get_Item(1).Get_XPass(), "2");
}

// Reads out of order and changes between reads must give what a fresh walk
// of the children gives, although lists remember where they last were.
TEST(Lists, RandomAccessAndChangesAgreeWithAFreshWalk) {
  auto inf = NewDoc().Get_InfDoc();
  auto list = inf.Get_Pass();
  for (int i = 0; i < 10; ++i) {
    list.Add().Set_XPass(std::to_string(i));
    // Only the first call adds an xObs, right after item 0; the later calls set its text, so one
    // non-item child sits between items 0 and 1.
    inf.Set_XObs("between");  // a non-item child among the items
  }
  std::vector<std::string> want;
  for (int i = 0; i < 10; ++i) want.push_back(std::to_string(i));
  auto check = [&](const char* step) {
    ASSERT_EQ(list.Get_Count(), static_cast<int>(want.size())) << step;
    // Out-of-order indexes make the remembered position move backwards and forwards; a list from a
    // fresh Get_Pass must agree with the kept one.
    for (int i : {9, 0, 5, 4, 6, 3, 7}) {
      // Indexes beyond the count are skipped: after Clear, all of them.
      if (i < static_cast<int>(want.size())) {
        EXPECT_EQ(list.Get_Item(i).Get_XPass(), want[i]) << step << " item " << i;
        EXPECT_EQ(inf.Get_Pass().Get_Item(i).Get_XPass(), want[i]) << step << " item " << i;
      }
    }
  };
  check("built");
  // At child position 0 the new item lands before item 0, so it is first either way.
  list.Insert(0).Set_XPass("first");
  want.insert(want.begin(), "first");
  check("inserted");
  // Unlike Insert, Delete counts items: index 3 removes "2", since child position 3 would be the
  // item holding "1".
  list.Delete(3);
  want.erase(want.begin() + 3);
  check("deleted");
  list.Add().Set_XPass("last");
  want.push_back("last");
  check("added");
  list.Clear();
  want.clear();
  check("cleared");
  // Clear removes only the items; the xObs among them stays.
  EXPECT_EQ(inf.XML(), "<infDoc><xObs>between</xObs></infDoc>");
}

TEST(Load, ParseErrorsUseTheReasonLineAndSourceFormat) {
  // An error gives the message, then "\nLine: " with the line number, then the source line.
  EXPECT_EQ(ErrorOf([] { TXMLDocument::LoadDocumentXML("<a>\n<b></a>"); }),
            "O arquivo não é um XML bem formado: a marca de fim </a> não fecha o elemento <b>, aberto na linha 2. "
            "Verifique se é o arquivo certo ou gere-o novamente.\nLine: 2\n<b></a>");
  // The source text is cut at 40 characters.
  std::string longLine = "<a x='" + std::string(50, 'y') + "' x='z'/>";
  // The long line has more than 40 characters, so only its first 40 follow the line number.
  std::string error = ErrorOf([&] { TXMLDocument::LoadDocumentXML(longLine); });
  EXPECT_EQ(error.substr(error.find("\nLine: 1\n") + 9), longLine.substr(0, 40));
  // An undeclared prefix is an error, as for any namespace-aware parser.
  EXPECT_EQ(ErrorOf([] { TXMLDocument::LoadDocumentXML("<p:a/>"); })
                .rfind("O arquivo não é um XML bem formado: o prefixo p, usado em <p:a>, não foi declarado", 0),
            0u);
}

// What a broken document is told as, in the clerk's words: the faults a cut
// file, a hand edit or a wrong encoding bring, each with where it is and what
// to do (most in the words of the scan before the parse); a fault without
// words of its own keeps the parser's, quoted.
TEST(Load, ParseErrorsAreToldInPortuguese) {
  const std::string notXml = "O arquivo não é um XML bem formado: ";
  const std::string check = ". Verifique se é o arquivo certo ou gere-o novamente.";
  struct Case {
    const char* why;
    std::string bytes;
    std::string says;
  } cases[] = {
      {"cut in the middle", "<CTe><infCte Id=\"CTe1\">",
       "o texto termina antes do fim do elemento <infCte>, aberto na linha 1 (o arquivo pode ter sido cortado)"},
      {"not XML at all", "CTe 3.00", "há texto antes do elemento raiz"},
      {"two roots", "<a/><b/>", "há conteúdo depois do fim do elemento raiz"},
      {"a bare ampersand", "<a>A & B</a>", "há um sinal & que não começa uma referência (escreva &amp;)"},
      {"an HTML entity", "<a>&nbsp;</a>",
       "o texto usa a entidade &nbsp;, que o arquivo não declara (um \"&\" no texto se escreve \"&amp;\")"},
      {"Windows-1252 bytes undeclared", "<a>S\xE3o Paulo</a>",
       "ele tem um caractere que o XML não admite (um caractere de controle, ou bytes que não estão na codificação "
       "declarada no arquivo, UTF-8 quando não declara nenhuma)"},
      {"an attribute twice", "<a b='1' b='2'/>", "o atributo b aparece duas vezes no mesmo elemento"},
      {"a value without quotes", "<a b=1/>", "o atributo \"b\" não está na forma nome=\"valor\""},
      {"an attribute without a value", "<a b/>", "o atributo \"b\" não está na forma nome=\"valor\""},
      {"a start tag left open", "<a\n", "a marca do elemento <a> não termina com \">\" ou \"/>\""},
      {"an end tag left open", "<a></a ?>", "o fim do elemento </a> não termina com \">\""},
      {"a declaration inside", "<a><?xml version='1.0'?></a>",
       "há uma declaração XML <?xml ...?> fora do começo do arquivo"},
      {"the end of a CDATA section in text", "<a>]]></a>",
       "o texto tem a sequência \"]]>\", que só fecha uma seção CDATA (escreva \"]]&gt;\")"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf([&] { TXMLDocument::LoadDocumentXML(c.bytes); });
    // Only the text before "\nLine: " is compared, so where each fault lies is not checked here.
    EXPECT_EQ(error.substr(0, error.find("\nLine: ")), notXml + c.says + check) << c.why;
  }
}

// A refusal of the whole document (a file that cannot be read, no bytes, a
// declaration other readers apply, an encoding, a bound) points at no line
// and says none; one the scan makes where it stops reading keeps its line.
TEST(Load, OnlyARefusalAtALineSaysItsLine) {
  std::string attributes;
  // i runs from 0 through the bound inclusive, giving one attribute more than attributesPerElement
  // allows.
  for (size_t i = 0; i <= cte::load::kReadBudget.attributesPerElement; ++i)
    attributes += " a" + std::to_string(i) + "=''";
  struct Case {
    const char* why;
    std::function<void()> load;
    std::string says;  // the whole text, or its start where `line` is set
    const char* line;  // what follows the text; "" for nothing
  } cases[] = {
      {"a missing file", [] { sample_a::LoadDoc("/nonexistent/cte.xml"); },
       "Não foi possível ler o arquivo \"/nonexistent/cte.xml\": o arquivo ou a sua pasta não existe. Verifique o "
       "nome e a pasta informados.", ""},
      {"no bytes", [] { TXMLDocument::LoadDocumentXML(""); },
       "O documento está vazio: o arquivo não tem nenhum byte. Verifique se é o arquivo certo ou gere-o novamente.",
       ""},
      {"an entity declared", [] { TXMLDocument::LoadDocumentXML("<!DOCTYPE a [<!ENTITY x 'y'>]>\n<a/>"); },
       "O DOCTYPE do arquivo declara a entidade \"x\"; outro leitor de XML a expandiria e leria um conteúdo "
       "diferente do que este programa lê. O arquivo não foi gerado como deve ser um documento do CT-e: gere-o "
       "novamente no sistema emissor, ou peça a quem o enviou que o gere novamente.", ""},
      {"an external DTD", [] { TXMLDocument::LoadDocumentXML("<!DOCTYPE a SYSTEM 'a.dtd'>\n<a/>"); },
       "O arquivo traz um DOCTYPE que aponta para o DTD externo \"a.dtd\"; outro leitor de XML pode aplicar as "
       "declarações desse DTD e ler um conteúdo diferente do que este programa lê. O arquivo não foi gerado como deve "
       "ser um documento do CT-e: gere-o novamente no sistema emissor, ou peça a quem o enviou que o gere novamente.",
       ""},
      {"an unknown encoding", [] { TXMLDocument::LoadDocumentXML("<?xml version='1.0' encoding='x-none'?>\n<a/>"); },
       "A declaração XML do arquivo indica a codificação \"x-none\", que o leitor de XML não conhece, e o arquivo não "
       "pode ser lido. Um documento do CT-e é gravado em UTF-8. O arquivo não foi gerado como deve ser um documento "
       "do CT-e: gere-o novamente no sistema emissor, ou peça a quem o enviou que o gere novamente.", ""},
      {"a bound", [&] { TXMLDocument::LoadDocumentXML("<r>\n<x" + attributes + "/></r>"); },
       "O elemento <x> do arquivo tem mais de " + cte::Thousands(cte::load::kReadBudget.attributesPerElement) +
           " atributos (contadas as declarações xmlns); um elemento de um documento do CT-e tem poucos, e com tantos "
           "a leitura do arquivo ficaria lenta demais. O arquivo não foi gerado como deve ser um documento do CT-e: "
           "gere-o novamente no sistema emissor, ou peça a quem o enviou que o gere novamente.", ""},
      {"the scan stops at a line", [] { TXMLDocument::LoadDocumentXML("<a>\n\n<b>&nbsp;</b></a>"); },
       "O arquivo não é um XML bem formado: o texto usa a entidade &nbsp;", "\nLine: 3\n<b>&nbsp;</b></a>"},
  };
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.load);
    // An empty line field means the whole message must match; otherwise its start must match and
    // the tail from its first line break must be exactly the line part.
    if (*c.line == 0) {
      EXPECT_EQ(error, c.says) << c.why;
    } else {
      EXPECT_EQ(error.rfind(c.says, 0), 0u) << c.why << ": " << error;
      EXPECT_EQ(error.substr(error.find('\n')), c.line) << c.why;
    }
  }
}

TEST(Load, NothingOutsideTheDocumentIsRead) {
  // A document that names an external DTD or declares an entity is refused
  // before the parse: nothing it names is fetched or read.
  const std::string body = "<Doc xmlns='" + kNs + "'><infDoc><xObs>&x;</xObs></infDoc></Doc>";
  // Both DOCTYPEs name an outside resource; the expected messages show the refusal comes from the
  // check before the parse.
  const std::string external = "<!DOCTYPE Doc SYSTEM 'http://127.0.0.1:1/x.dtd' [<!ENTITY x 'y'>]>";
  const std::string entity = "<!DOCTYPE Doc [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>";
  EXPECT_EQ(ErrorOf([&] { TXMLDocument::LoadDocumentXML(external + body); })
                .rfind("O arquivo traz um DOCTYPE que aponta para o DTD externo \"http://127.0.0.1:1/x.dtd\"", 0),
            0u);
  EXPECT_EQ(ErrorOf([&] { TXMLDocument::LoadDocumentXML(entity + body); })
                .rfind("O DOCTYPE do arquivo declara a entidade \"x\"", 0),
            0u);
}

// The depth bound falls where its words put it; bytes the document's
// encoding cannot decode, after the root too, fail the load rather than
// end the document there.
TEST(Load, DepthBoundIsItsWordsAndUndecodableBytesFailTheLoad) {
  // nested(2) gives "<a><a></a></a>".
  auto nested = [](size_t levels) {
    std::string open, close;
    for (size_t i = 0; i < levels; ++i) open += "<a>", close += "</a>";
    return open + close;
  };
  const size_t depth = cte::load::kReadBudget.depth;
  // Exactly the depth bound loads; one level more is refused.
  EXPECT_EQ(ErrorOf([&] { TXMLDocument::LoadDocumentXML(nested(depth)); }), "(no error)");
  EXPECT_EQ(ErrorOf([&] { TXMLDocument::LoadDocumentXML(nested(depth + 1)); })
                .rfind("O documento tem elementos aninhados em mais de " + cte::Thousands(depth) + " níveis, muito além",
                       0),
            0u);
  // The FF FE byte-order mark starts UTF-16 little-endian text; the bad unit comes after the root
  // has ended.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("<a/>")) utf16 += std::string{c, '\0'};
  utf16 += std::string("\x00\xD8\x41\x00", 4);  // a high surrogate without its low half
  for (char c : std::string("<!---->")) utf16 += std::string{c, '\0'};
  EXPECT_NE(ErrorOf([&] { TXMLDocument::LoadDocumentXML(utf16); }), "(no error)");
}

// The size a document is written at once signed is the signing's bound
// alone: a document only read is not refused by it.
TEST(Load, TheWrittenSizeBoundsTheSigningAlone) {
  // Each > in a text is written as &gt;, four bytes: some 72 MB in all.
  const std::string signs(9'000'000, '>');
  const std::string doc = "<a><b>" + signs + "</b><b>" + signs + "</b></a>";
  // Reading alone accepts the text, although escaping would write about 72 MB.
  EXPECT_EQ(ErrorOf([&] { TXMLDocument::LoadDocumentXML(doc); }), "(no error)");
  cte::load::ScanBudget signing = cte::load::kReadBudget;
  // Copies the read budget and changes only writtenBytes, so the refusal below comes from the
  // written-size bound alone.
  signing.writtenBytes = cte::kDocumentSizeLimit - 2048;
  EXPECT_EQ(cte::load::RefusalBeforeParse(doc, signing).rfind("Assinado, o arquivo passaria de ", 0), 0u);
}

TEST(Save, UnchangedDocumentKeepsItsBytes) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<Doc xmlns=\"" + kNs + "\">\n  <infDoc versao=\"3.00\">\n"
                          "    <xObs>ção &amp; &lt;x&gt;</xObs>\n  </infDoc>\n  <!-- note -->\n</Doc>\n";
  // Byte for byte, including indentation, the comment, the entity forms and the final line break.
  EXPECT_EQ(TXMLDocument::LoadDocumentXML(xml).SaveToXML(), xml);
}

TEST(Save, DocumentIsWrittenInItsDeclaredEncoding) {
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Doc xmlns=\"" + kNs +
                             "\"><infDoc><xObs>\xE7\xE3o</xObs></infDoc></Doc>\n";
  auto doc = Parse(latin1);
  // Texts are UTF-8 in memory, and saving converts them back to ISO-8859-1.
  EXPECT_EQ(doc.Get_InfDoc().Get_XObs(), "ção");  // UTF-8 inside
  doc.Get_InfDoc().Set_XObs("pão");
  EXPECT_EQ(Saved(doc), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Doc xmlns=\"" + kNs +
                            "\"><infDoc><xObs>p\xE3o</xObs></infDoc></Doc>\n");
}

TEST(Save, FileRoundTripAndFailedWriteLeavesNothingBehind) {
  // The process id in the name keeps concurrent test runs from sharing the directory.
  auto dir = std::filesystem::temp_directory_path() / ("xml_node_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string file = (dir / "doc.xml").string();
  auto doc = NewDoc();
  doc.Get_InfDoc().Get_Ide().Set_CUF("35");
  doc.OwnerDocument().SaveToFile(file);
  auto loaded = sample_a::LoadDoc(file);
  EXPECT_EQ(loaded.OwnerDocument().FileName(), file);
  EXPECT_EQ(loaded.Get_InfDoc().Get_Ide().Get_CUF(), "35");
  // Saved again, the loaded document gives the same text as the one written.
  EXPECT_EQ(Saved(loaded), Saved(doc));

  std::string missing = (dir / "no" / "doc.xml").string();
  // The "no" subfolder does not exist, so the write fails before any file is made.
  EXPECT_EQ(ErrorOf([&] { doc.OwnerDocument().SaveToFile(missing); }).rfind("Não foi possível gravar o arquivo \"" + missing + "\": o arquivo ou a sua pasta não existe.", 0),
            0u);
  // Only doc.xml is left: the failed write left no file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  std::filesystem::remove_all(dir);
}

TEST(Units, EachUnitHasItsOwnSignatureClasses) {
  // Checked at compile time: each unit has its own Signature classes, and within a unit the IXML
  // name is the same type as the TXML class.
  static_assert(!std::is_same_v<sample_a::TXMLSignatureType, sample_b::TXMLSignatureType>);
  static_assert(!std::is_same_v<sample_a::TXMLTransformsType, sample_b::TXMLTransformsType>);
  static_assert(std::is_same_v<sample_a::IXMLSignatureType, sample_a::TXMLSignatureType>);
  auto answer = sample_b::NewAnswer();
  answer.Get_Signature().Set_Id("s");
  // The unit's Signature is created in kNs and carries only the Id that was set.
  EXPECT_EQ(answer.XML(), "<answer xmlns=\"" + kNs + "\"><Signature Id=\"s\"/></answer>");
}

}  // namespace
