#include "platform/gui/xml_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/load/scan_budget.h"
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
  EXPECT_EQ(view.RawText()->toPlainText(), QStringLiteral("<a><b>texto</a>"));
  // Latin-1 bytes that are not UTF-8 still show as their letters.
  view.Navigate(Write("latin1.txt", "a\xe7\xe3o"));
  EXPECT_EQ(view.RawText()->toPlainText(), QStringLiteral("ação"));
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
  EXPECT_FALSE(view.RawText()->toPlainText().contains(QStringLiteral("SEGREDO")));
  EXPECT_TRUE(view.RawText()->toPlainText().endsWith(QStringLiteral("<a>&s;</a>")));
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
  EXPECT_EQ(view.RawText()->toPlainText(), QString::fromStdString(hostile));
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

TEST_F(XmlViewTest, SaysSoWhenTheFileCannotBeRead) {
  view.Navigate(dir.filePath("missing.xml"));
  EXPECT_FALSE(view.ShowsTree());
  EXPECT_TRUE(view.RawText()->toPlainText().startsWith(QStringLiteral("Não foi possível ler o arquivo")));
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
    const std::string shown = view.RawText()->toPlainText().toStdString();
    EXPECT_EQ(shown.rfind("Não foi possível ler o arquivo \"" + c.path + "\": ", 0), 0u) << shown;
    EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace cte::gui
