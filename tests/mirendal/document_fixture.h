// What the tests of "1.Novo CT-e" and "Abrir CT-e" share: a form whose
// dialogs are answered by a queue, a fixed clock, HOME in a temporary folder
// (so the road-modal file lands there), and reading a document by table path
// without creating what is absent.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "builders/cte/form/unit1.h"
#include "platform/gui/form_kit.h"
#include "platform/gui/log_line.h"
#include "platform/gui/value_list_editor.h"
#include "tests/gui/fake_dialogs.h"

namespace mirendal::testing {

// Monday 10 March 2025, 11:20:05.
inline QDateTime FixedNow() { return {{2025, 3, 10}, {11, 20, 5}}; }
inline const QString kStamp = QStringLiteral("10/03/2025 11:20:05");

inline const QString kNewDone = kStamp + QStringLiteral(
    " -CT-e Gerada com Sucesso! Clique em \"Salvar\" para gerar o arquivo XML referente à CT-e criada");
inline const QString kNewFailed = kStamp + QStringLiteral(" - Erro ao tentar gerar CT-e!");
inline const QString kOpenDone =
    kStamp + QStringLiteral(" - Arquivo de Conhecimento de Transporte Eletronico carregado com sucesso!");
inline const QString kOpenFailed =
    kStamp + QStringLiteral(" - Erro ao tentar carregar Arquivo de Conhecimento de Transporte Eletronico! "
                            "Selecione a opção \"Validar\" para mais informações");

inline std::string ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<missing " + path.toStdString() + ">";
  return f.readAll().toStdString();
}

inline std::string Fixture(const char* name) { return ReadBytes(QStringLiteral(MIRENDAL_FIXTURES "/") + name); }

// The text of the element or attribute ("@name") at a path below the root
// element, steps joined by "/"; "name[0]" and plain steps both take the first
// element of that name. nullopt when any step is absent; nothing is created.
inline std::optional<std::string> TextAt(const xmlb::TXMLNode& root, std::string_view path) {
  xmlNodePtr node = root.DOMNode();
  while (!path.empty()) {
    const size_t slash = path.find('/');
    std::string step(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (step.ends_with("[0]")) step.resize(step.size() - 3);
    if (step.starts_with('@')) {
      xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(step.c_str() + 1));
      if (!value) return std::nullopt;
      std::string text(reinterpret_cast<const char*>(value));
      xmlFree(value);
      return text;
    }
    xmlNodePtr child = node->children;
    while (child && !(child->type == XML_ELEMENT_NODE && step == reinterpret_cast<const char*>(child->name)))
      child = child->next;
    if (!child) return std::nullopt;
    node = child;
  }
  xmlChar* content = xmlNodeGetContent(node);
  std::string text(content ? reinterpret_cast<const char*>(content) : "");
  xmlFree(content);
  return text;
}

class DocumentHandlersTest : public ::testing::Test {
 protected:
  DocumentHandlersTest() : oldHome_(qgetenv("HOME")) {
    qputenv("HOME", home.path().toLocal8Bit());
    cte::gui::SetClockForTesting(&FixedNow);
  }
  ~DocumentHandlersTest() override {
    cte::gui::SetClockForTesting(nullptr);
    qputenv("HOME", oldHome_);
    CurrentCTe = {};
    CurrentRodo = {};
    LastOpenedFile.clear();
    LastBuildFailure.clear();
  }

  QStringList Log() const { return cte::gui::MemoLines(form.Memo1); }
  QString RoadModalPath() const { return home.filePath(QStringLiteral("Orvane/ModalRodoviario.xml")); }
  std::optional<std::string> Text(std::string_view path) const { return TextAt(CurrentCTe, path); }
  void Set(int editor, const char* key, const QString& value) const {
    form.Editor(editor).SetValues(QString::fromUtf8(key), value);
  }
  // Presses a button and answers the open dialog with path ("" cancels).
  void Open(const QString& path) {
    if (!path.isEmpty()) dialogs.openAnswers.push_back(path);
    QTest::mouseClick(form.Button3, Qt::LeftButton);
  }
  QString SaveAs(const QString& name) {
    const QString path = home.filePath(name);
    dialogs.saveAnswers.push_back(path);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    return path;
  }

  QTemporaryDir home;
  cte::gui::testing::FakeDialogs dialogs;
  TForm1 form;

 private:
  QByteArray oldHome_;
};

}  // namespace mirendal::testing
