#include "platform/gui/xml_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/load/scan_budget.h"
#include "common/text/quoted_text.h"
#include "platform/gui/long_text.h"
#include "platform/gui/long_text_edit.h"
#include "tests/support/large_files.h"
#include "tests/support/special_files.h"

namespace cte::gui {
namespace {

class XmlViewTest : public ::testing::Test {
 protected:
  QString Write(const QString& name, const QByteArray& bytes) {
    QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
  }
  // Every item's text, depth first, indented by depth.
  static QStringList Lines(const QTreeWidget* tree) {
    QStringList out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
      out << QString(depth * 2, u' ') + item->text(0);
      for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
    return out;
  }
  QTemporaryDir dir;
  XmlView view;
};

TEST_F(XmlViewTest, ShowsAWellFormedFileAsATree) {
  const QString path = Write("cte.xml",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte versao=\"3.00\" Id=\"CTe1\">"
                             "<ide><cUF>35</cUF><natOp>PRESTAÇÃO &amp; &lt;SERVIÇO&gt;</natOp><xJust/></ide>"
                             "<!-- nota --></infCte></CTe>");
  view.Navigate(path);
  ASSERT_TRUE(view.ShowsTree());
  EXPECT_EQ(view.CurrentFile(), path);
  EXPECT_EQ(Lines(view.Tree()),
            QStringList({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                         "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">",
                         "  <infCte versao=\"3.00\" Id=\"CTe1\">",
                         "    <ide>",
                         "      <cUF>35</cUF>",
                         "      <natOp>PRESTAÇÃO &amp; &lt;SERVIÇO&gt;</natOp>",
                         "      <xJust/>",
                         "    <!-- nota -->"}));
  EXPECT_TRUE(view.Tree()->topLevelItem(1)->isExpanded());
}

TEST_F(XmlViewTest, ReadsTheFileFromDiskAtEachNavigate) {
  const QString path = Write("a.xml", "<a>1</a>");
  view.Navigate(path);
  EXPECT_EQ(view.Tree()->topLevelItem(1)->text(0), QStringLiteral("<a>1</a>"));
  Write("a.xml", "<a>2</a>");
  view.Navigate(path);
  EXPECT_EQ(view.Tree()->topLevelItem(1)->text(0), QStringLiteral("<a>2</a>"));
}

TEST_F(XmlViewTest, ShowsRawTextWhenNotWellFormed) {
  view.Navigate(Write("bad.xml", "<a><b>texto</a>"));
  EXPECT_FALSE(view.ShowsTree());
  EXPECT_EQ(view.RawText()->Text(), QStringLiteral("<a><b>texto</a>"));
  // Latin-1 bytes that are not UTF-8 still show as their letters.
  view.Navigate(Write("latin1.txt", "a\xe7\xe3o"));
  EXPECT_EQ(view.RawText()->Text(), QStringLiteral("ação"));
}

TEST_F(XmlViewTest, NeverExpandsEntitiesOrLoadsADtd) {
  Write("secret.txt", "SEGREDO");
  const QString path = Write("xxe.xml",
                             "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE a [<!ENTITY s SYSTEM \"secret.txt\">]>\n"
                             "<a>&s;</a>");
  // The load refuses a declared entity: the file shows as it is.
  view.Navigate(path);
  EXPECT_FALSE(view.ShowsTree());
  EXPECT_FALSE(view.RawText()->Text().contains(QStringLiteral("SEGREDO")));
  EXPECT_TRUE(view.RawText()->Text().endsWith(QStringLiteral("<a>&s;</a>")));
}

// The view reads through the one guarded load: a file past the scan's
// bounds shows as raw text, without the parse; an ordinary document type
// still shows as a tree.
TEST_F(XmlViewTest, AFilePastTheBoundsShowsAsRawText) {
  std::string attributes;
  for (size_t i = 0; i <= cte::load::kReadBudget.attributesPerElement; ++i)
    attributes += " a" + std::to_string(i) + "=\"\"";
  const std::string hostile = "<a" + attributes + "/>";
  view.Navigate(Write("hostil.xml", QByteArray::fromStdString(hostile)));
  EXPECT_FALSE(view.ShowsTree());
  EXPECT_EQ(view.RawText()->Text(), QString::fromStdString(hostile));
  view.Navigate(Write("comum.xml", "<!DOCTYPE a [<!ATTLIST a Id ID #IMPLIED>]><a Id=\"x\">1</a>"));
  ASSERT_TRUE(view.ShowsTree());
  EXPECT_TRUE(Lines(view.Tree()).contains(QStringLiteral("<a Id=\"x\">1</a>")))
      << Lines(view.Tree()).join(u'\n').toStdString();
}

// Items are made as the tree is opened: a wide element shows its children
// a few hundred at a time, with an item that says how many are left and
// shows the next ones when it is opened (by its arrow or by Enter or a
// double click), in the document's order, none twice.
TEST_F(XmlViewTest, AWideElementShowsItsChildrenAFewHundredAtATime) {
  constexpr int kAtATime = XmlView::kChildrenAtATime, kCount = 2 * kAtATime + 7;
  QByteArray xml = "<r>";
  for (int i = 0; i < kCount; ++i) xml += "<b n=\"" + QByteArray::number(i) + "\"/>";
  view.Navigate(Write("largo.xml", xml + "</r>"));
  QTreeWidgetItem* root = view.Tree()->topLevelItem(1);
  ASSERT_TRUE(root->isExpanded());
  ASSERT_EQ(root->childCount(), kAtATime + 1);
  EXPECT_EQ(root->child(kAtATime)->text(0),
            QStringLiteral("(mais 507 nós: abra este item para ver os próximos 500)"));

  root->child(kAtATime)->setExpanded(true);
  QCoreApplication::processEvents();
  ASSERT_EQ(root->childCount(), 2 * kAtATime + 1);
  EXPECT_EQ(root->child(2 * kAtATime)->text(0), QStringLiteral("(mais 7 nós: abra este item para ver os próximos 7)"));

  emit view.Tree()->itemActivated(root->child(2 * kAtATime), 0);
  QCoreApplication::processEvents();
  ASSERT_EQ(root->childCount(), kCount);
  for (int i = 0; i < kCount; ++i)
    ASSERT_EQ(root->child(i)->text(0), QStringLiteral("<b n=\"%1\"/>").arg(i)) << i;
}

// At first the document opens in its order until some two thousand items
// are made: an ordinary CT-e shows whole, a large file only its start, and
// an element past that shows its children once it is expanded.
TEST_F(XmlViewTest, ElementsPastTheFirstOpeningAreMadeWhenExpanded) {
  constexpr int kGroups = 50, kLeaves = 100;
  static_assert(kGroups * kLeaves > 2 * XmlView::kItemsOpenedAtFirst);
  QByteArray xml = "<r>";
  for (int g = 0; g < kGroups; ++g) {
    xml += "<g>";
    for (int i = 0; i < kLeaves; ++i) xml += "<v>" + QByteArray::number(g * kLeaves + i) + "</v>";
    xml += "</g>";
  }
  view.Navigate(Write("grupos.xml", xml + "</r>"));
  ASSERT_TRUE(view.ShowsTree());
  EXPECT_LE(Lines(view.Tree()).size(), XmlView::kItemsOpenedAtFirst + XmlView::kChildrenAtATime);
  QTreeWidgetItem* root = view.Tree()->topLevelItem(1);
  ASSERT_EQ(root->childCount(), kGroups);
  QTreeWidgetItem *first = root->child(0), *last = root->child(kGroups - 1);
  EXPECT_TRUE(first->isExpanded());
  EXPECT_EQ(first->childCount(), kLeaves);
  EXPECT_EQ(first->child(0)->text(0), QStringLiteral("<v>0</v>"));
  EXPECT_FALSE(last->isExpanded());
  EXPECT_EQ(last->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(last->childCount(), 0);

  last->setExpanded(true);
  ASSERT_EQ(last->childCount(), kLeaves);
  EXPECT_EQ(last->child(kLeaves - 1)->text(0), QStringLiteral("<v>%1</v>").arg(kGroups * kLeaves - 1));
  last->setExpanded(false);
  last->setExpanded(true);
  EXPECT_EQ(last->childCount(), kLeaves);  // made once

  // Another file in its place: the items of the first are gone, not shown again.
  view.Navigate(Write("outro.xml", "<a><b>1</b></a>"));
  EXPECT_EQ(Lines(view.Tree()), QStringList({"<?xml version=\"1.0\"?>", "<a>", "  <b>1</b>"}));
}

// A double click on the item that offers the next children both expands
// and activates it: the next children come once, in order.
TEST_F(XmlViewTest, ADoubleClickOnTheItemThatOffersMoreShowsTheNextChildrenOnce) {
  constexpr int kAtATime = XmlView::kChildrenAtATime, kCount = kAtATime + 7;
  QByteArray xml = "<r><a/><w>";
  for (int i = 0; i < kCount; ++i) xml += "<b n=\"" + QByteArray::number(i) + "\"/>";
  view.Navigate(Write("largo.xml", xml + "</w></r>"));
  view.resize(600, 400);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QTreeWidgetItem* wide = view.Tree()->topLevelItem(1)->child(1);
  ASSERT_EQ(wide->childCount(), kAtATime + 1);
  QTreeWidgetItem* more = wide->child(kAtATime);
  view.Tree()->scrollToItem(more);
  QApplication::processEvents();
  const QRect at = view.Tree()->visualItemRect(more);
  ASSERT_TRUE(at.isValid());
  // What a widget is sent for a double click: a click, then the second press
  // as a double click, and its release.
  QWidget* viewport = view.Tree()->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, at.center());
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, at.center());
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, at.center());
  QApplication::processEvents();
  QApplication::processEvents();
  ASSERT_EQ(wide->childCount(), kCount);
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(wide->child(i)->text(0), QStringLiteral("<b n=\"%1\"/>").arg(i)) << i;
}

// Texts before an element's first child element are its items, each on its
// own line; an element of texts alone is one line.
TEST_F(XmlViewTest, AnElementWithTextsAndElementsShowsEachOnItsOwnLine) {
  view.Navigate(Write("misto.xml", "<r><a>t1<![CDATA[c]]>&#65;t2<b/> t3 <!--n--></a><c>x<![CDATA[<y>]]>&amp;</c></r>"));
  EXPECT_EQ(Lines(view.Tree()), QStringList({"<?xml version=\"1.0\"?>", "<r>", "  <a>", "    t1", "    <![CDATA[c]]>",
                                             "    At2", "    <b/>", "    t3", "    <!--n-->",
                                             "  <c>x<![CDATA[<y>]]>&amp;</c>"}));
}

// The view reads what the load decoded: letters of another encoding show.
TEST_F(XmlViewTest, ShowsTheLettersOfADocumentInAnotherEncoding) {
  view.Navigate(
      Write("latin1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xe7\"><n>A\xc7\xc3O</n></r>"));
  EXPECT_EQ(Lines(view.Tree()), QStringList({"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<r a=\"ç\">",
                                             "  <n>AÇÃO</n>"}));
  QByteArray utf16("\xff\xfe");
  for (char c : QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\xe7</r>")) utf16 += QByteArray(1, c) + '\0';
  view.Navigate(Write("utf16.xml", utf16));
  EXPECT_EQ(Lines(view.Tree()), QStringList({"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "<r>ç</r>"}));
}

// A value is drawn cut to what a line shows, with its whole length; the
// clerk copies it, or reads its line, whole.
TEST_F(XmlViewTest, LongValuesAreDrawnCutAndReadWholeOnDemand) {
  const QString text(static_cast<qsizetype>(cte::load::kReadBudget.valueBytes), u'x');
  const QString id(kLineCharacters + 100, u'y');
  const auto mark = [](qsizetype n) {
    return QStringLiteral("… (%1 caracteres)").arg(QString::fromStdString(cte::Thousands(n)));
  };
  const QString xml = QStringLiteral("<CTe><infCte Id=\"%1\"><compl><xObs>%2</xObs></compl></infCte></CTe>");
  view.Navigate(Write("longo.xml", xml.arg(id, text).toUtf8()));
  ASSERT_TRUE(view.ShowsTree());
  QTreeWidgetItem* infCte = view.Tree()->topLevelItem(1)->child(0);
  QTreeWidgetItem* xObs = infCte->child(0)->child(0);
  EXPECT_EQ(infCte->text(0),
            QStringLiteral("<infCte Id=\"") + QString(kLineCharacters, u'y') + mark(id.size()) + QStringLiteral("\">"));
  EXPECT_EQ(xObs->text(0),
            QStringLiteral("<xObs>") + QString(kLineCharacters, u'x') + mark(text.size()) + QStringLiteral("</xObs>"));
  // Drawn, the column is as wide as the cut lines, not as the text.
  view.resize(600, 400);
  view.show();
  QApplication::processEvents();
  EXPECT_LT(view.Tree()->header()->sectionSize(0),
            QFontMetrics(view.Tree()->font()).horizontalAdvance(QString(4 * kLineCharacters, u'x')));

  const QString line = QStringLiteral("<xObs>") + text + QStringLiteral("</xObs>");
  EXPECT_EQ(view.WholeLine(xObs), line);
  EXPECT_EQ(view.WholeValue(xObs), text);
  EXPECT_EQ(view.WholeLine(infCte), QStringLiteral("<infCte Id=\"%1\">").arg(id));
  EXPECT_EQ(view.WholeValue(infCte), QString());
  view.Tree()->setCurrentItem(xObs);
  ASSERT_TRUE(view.CopyValueAction()->isEnabled());
  view.CopyValueAction()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), text);
  view.CopyLineAction()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), line);
  view.Tree()->setCurrentItem(infCte);
  EXPECT_FALSE(view.CopyValueAction()->isEnabled());  // a start tag has no value of its own

  QWidget* window = view.ShowWholeLine(xObs);
  auto* whole = window->findChild<LongTextEdit*>();
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->Text(), line);
  window->close();
}

TEST_F(XmlViewTest, SaysSoWhenTheFileCannotBeRead) {
  view.Navigate(dir.filePath("missing.xml"));
  EXPECT_FALSE(view.ShowsTree());
  EXPECT_TRUE(view.RawText()->Text().startsWith(QStringLiteral("Não foi possível ler o arquivo")));
}

// A FIFO nobody writes to and a file past the document bound are refused at
// once, with the reader's own words, instead of holding the form or filling
// its memory.
TEST_F(XmlViewTest, WhatTheReaderRefusesIsRefusedAtOnceWithItsText) {
  const std::string fifo = dir.filePath("fifo.xml").toStdString(), huge = dir.filePath("huge.xml").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(cte::testing::MakeSparseFile(huge, cte::testing::kTiB, "<a/>"));
  struct Case {
    std::string path, says;
  } cases[] = {
      {fifo, "não é um arquivo comum"},
      {huge, "ele tem mais de 64 MiB"},
  };
  for (const Case& c : cases) {
    {
      cte::testing::Watchdog watchdog("showing " + c.path);
      view.Navigate(QString::fromStdString(c.path));
    }
    EXPECT_FALSE(view.ShowsTree()) << c.path;
    const std::string shown = view.RawText()->Text().toStdString();
    EXPECT_EQ(shown.rfind("Não foi possível ler o arquivo \"" + c.path + "\": ", 0), 0u) << shown;
    EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace cte::gui
