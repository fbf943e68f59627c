// The QApplication a library makes when its host has none. On a platform that
// shows windows to nobody ("offscreen", "minimal") it makes none and a call
// that would show a window answers at once, as with no display at all; on a
// real display it makes one whose standard windows speak Portuguese; the
// virtual display it is shown on outlives each of its clients unchanged.
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gui/dialogs.h"
#include "tests/support/special_files.h"
#include "tests/support/test_pki.h"
#include "tests/support/virtual_display.h"

namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(HostWithoutQt, SigningAMalformedDocumentAnswersAtOnceOnAHeadlessPlatform) {
  testpki::TempDir dir;
  fs::create_directory(dir.file("MY"));
  fs::copy_file(SIGN_HOST, dir.file("host"));  // the host's folder is the test's own
  const std::string doc = dir.file("quebrado.xml");
  testpki::WriteFile(doc, "<CTe><infCte Id=\"CTe1\">");
  for (const char* platform : {"offscreen", "minimal", "xcb;offscreen", "offscreen:size=800x600"}) {
    SCOPED_TRACE(platform);
    // Without the mend the library's error box waits for ever: timeout ends it with 124.
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + dir.path() + "' CTE_CERT_STORE='" +
                            dir.file("MY") + "' QT_QPA_PLATFORM='" + platform + "' timeout 60 '" +
                            dir.file("host") + "' '" POLVENIR_SO "' '" + doc + "' 2>/dev/null; echo rc=$?";
    EXPECT_EQ(Output(cmd), "hr=00000000 ret=-1\nrc=0\n");
  }
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Why no certificate signed reaches every host, as one line on its standard
// error: one without a screen and nothing remembered (an empty store named,
// with how to fill it), a remembered certificate whose key the store lacks
// or whose key has a password, and a host with a QApplication of its own on
// a platform that shows windows to nobody, which answers none of them (the
// picker, the password windows and the error box close unanswered within the
// bound, each host after one wait at most).
TEST(HostToldWhy, EachWayNoCertificateSignsIsOneLineOnStandardErrorWithinSeconds) {
  testpki::TempDir dir;
  const testpki::Identity ca = testpki::MakeCA();
  const testpki::Identity signer = testpki::Issue(ca, {});
  testpki::CertOptions keyless;
  keyless.commonName = "SEM CHAVE LTDA:11222333000262";
  const testpki::Identity other = testpki::Issue(ca, keyless);
  const std::string withKey = dir.file("com-chave"), withoutKey = dir.file("sem-chave"),
                    keyPassword = dir.file("chave-com-senha"), pfxPassword = dir.file("pfx-com-senha");
  for (const std::string& store : {withKey, withoutKey, keyPassword, pfxPassword}) {
    fs::create_directory(store);
    fs::permissions(store, fs::perms::owner_all);
  }
  testpki::WriteFile(withKey + "/a.pem", testpki::CertPem(signer.cert) + testpki::KeyPem(signer.key));
  testpki::WriteFile(withoutKey + "/a.pem", testpki::CertPem(other.cert));
  testpki::WriteFile(keyPassword + "/a.pem", testpki::CertPem(signer.cert) + testpki::KeyPem(signer.key, "segredo"));
  testpki::WritePkcs12(pfxPassword + "/a.pfx", signer, {}, "segredo");
  const std::string withoutWindows = "Onde ninguém vê as janelas, use um certificado cuja chave não tenha senha (o "
                                     "README, em \"Your A1 certificate\", mostra como guardá-lo assim).";
  const std::string cte =
      "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte versao=\"3.00\" "
      "Id=\"CTe35261211222333000181570010000001231123456788\"><ide><cUF>35</cUF></ide></infCte></CTe>";

  struct Case {
    const char* what;
    const char* program;     // the host
    const char* platform;    // QT_QPA_PLATFORM; nullptr: none, and no display
    const char* remembered;  // DefCertificado.res; nullptr: none
    std::string store;
    bool broken;             // a document that does not parse
    std::string says;        // how the one line starts
    std::string alsoSays;    // and what it says further on
  };
  const std::string res = "\"" + dir.file("NAME/DefCertificado.res") + "\"";
  auto rememberInstead = [&](const std::string& store) {
    return "Sem janela, um certificado só é usado se estiver lembrado: grave a posição dele na lista da pasta \"" +
           store + "\" (0 para o primeiro) no arquivo " + res;
  };
  // A store not made yet: both texts name it, and how to put a certificate
  // there that no window needs to open (a .pfx's password is asked in one).
  const std::string none = dir.file("sem-pasta"), quotedNone = "'" + none + "'";
  const std::string howToFill =
      "Nenhum certificado foi encontrado: a pasta de certificados \"" + none + "\" não existe. | Crie-a, fechada a "
      "outros usuários, com: | mkdir -p " + quotedNone + " && chmod 700 " + quotedNone + " | Sem janela, a senha de "
      "um arquivo .pfx não pode ser pedida: ponha na pasta o certificado A1 da empresa com a sua chave sem senha, num "
      "arquivo .pem fechado a outros usuários. Por exemplo, do arquivo empresa.pfx (o openssl pede a senha dele uma "
      "vez, e o .pem só vai para a pasta se a conversão der certo): | t=$(mktemp " + quotedNone + "/empresa.XXXXXX) && "
      "openssl pkcs12 -in empresa.pfx -nodes -out \"$t\" && mv \"$t\" " + quotedNone + "/empresa.pem || { rm -f \"$t\"; false; } | "
      "Se o openssl disser \"unsupported\" (um .pfx de um Windows mais antigo), converta-o com -legacy: | t=$(mktemp " +
      quotedNone + "/empresa.XXXXXX) && openssl pkcs12 -legacy -in empresa.pfx -nodes -out \"$t\" && mv \"$t\" " +
      quotedNone + "/empresa.pem || { rm -f \"$t\"; false; } | ";
  const Case cases[] = {
      {"no display, nothing remembered", SIGN_HOST, nullptr, nullptr, withKey, false,
       "libpolvenir: Error: Nenhum monitor disponível para mostrar janelas: DISPLAY não definido. " +
           rememberInstead(withKey),
       ""},
      {"no display, no store folder, nothing remembered", SIGN_HOST, nullptr, nullptr, none, false,
       "libpolvenir: Error: Nenhum monitor disponível para mostrar janelas: DISPLAY não definido. " + howToFill +
           rememberInstead(none) +
           ", como faz a opção \"Usar este certificado como padrão e não perguntar novamente\" do seletor.",
       ""},
      {"no display, no store folder, the first remembered", SIGN_HOST, nullptr, "0", none, false,
       "libpolvenir: Error: O certificado lembrado no arquivo " + res + " (posição 0) não existe. " + howToFill +
           "Depois repita a operação.",
       ""},
      {"no display, remembered certificate without its key", SIGN_HOST, nullptr, "0", withoutKey, false,
       "libpolvenir: Error: O certificado lembrado no arquivo " + res + " (posição 0, \"SEM CHAVE "
       "LTDA:11222333000262\") não tem chave privada na pasta de certificados \"" + withoutKey + "\"",
       " e não pode assinar. Ponha na pasta de certificados o arquivo do certificado com a sua chave (o .pfx, ou um "
       ".pem com a chave) ou escolha outro certificado."},
      {"own application on offscreen, remembered certificate without its key", QT_SIGN_HOST, "offscreen", "0",
       withoutKey, false, "libpolvenir: Error: O certificado lembrado no arquivo " + res + " (posição 0",
       "não tem chave privada"},
      {"own application on offscreen, the picker", QT_SIGN_HOST, "offscreen", nullptr, withKey, false,
       "libpolvenir: Um certificado deve ser escolhido na janela \"Selecione um Certificado...\", aberta onde "
       "ninguém a vê (plataforma \"offscreen\" do Qt); sem escolha em 10 segundos ela se fecha, como se cancelada. " +
           rememberInstead(withKey),
       ", como faz a opção \"Usar este certificado como padrão e não perguntar novamente\" do seletor."},
      {"no display, remembered certificate whose key has a password", SIGN_HOST, nullptr, "0", keyPassword, false,
       "libpolvenir: Error: É preciso digitar a senha da chave privada de \"" + keyPassword + "/a.pem\", e uma senha "
       "só é digitada numa janela. Nenhum monitor disponível para mostrar janelas: DISPLAY não definido. " +
           withoutWindows,
       ""},
      {"own application on offscreen, a key's password window", QT_SIGN_HOST, "offscreen", "0", keyPassword, false,
       "libpolvenir: A janela \"Senha\", aberta onde ninguém a vê (plataforma \"offscreen\" do Qt), pede: Senha da "
       "chave privada de \"" + keyPassword + "/a.pem\". Sem resposta em 10 segundos ela se fecha, como se cancelada. " +
           withoutWindows,
       ""},
      {"own application on offscreen, a .pfx's password window", QT_SIGN_HOST, "offscreen", nullptr, pfxPassword,
       false,
       "libpolvenir: A janela \"Senha\", aberta onde ninguém a vê (plataforma \"offscreen\" do Qt), pede: Senha do "
       "certificado \"" + pfxPassword + "/a.pfx\". Sem resposta em 10 segundos ela se fecha, como se cancelada. " +
           withoutWindows,
       ""},
      {"own application on minimal, an error box", QT_SIGN_HOST, "minimal", nullptr, withKey, true,
       "libpolvenir: Error: O arquivo não é um XML bem formado: o texto termina antes do fim do elemento <infCte>", ""},
  };
  // All at once: each host waits out the bound on its own.
  std::vector<FILE*> running;
  std::vector<std::string> folders, docs, errs;
  const auto started = std::chrono::steady_clock::now();
  {
    cte::testing::Watchdog watchdog("hosts told why", std::chrono::seconds(90));
    for (const Case& c : cases) {
      const std::string folder = dir.file(std::to_string(folders.size()));
      fs::create_directory(folder);
      fs::copy_file(c.program, folder + "/host");
      if (c.remembered) testpki::WriteFile(folder + "/DefCertificado.res", std::string(c.remembered) + "\r\n", 0644);
      const std::string doc = folder + "/cte.xml", err = folder + "/stderr.txt";
      testpki::WriteFile(doc, c.broken ? "<CTe><infCte Id=\"CTe1\">" : cte, 0644);
      const std::string env = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") +
                              (c.platform ? "QT_QPA_PLATFORM=" + std::string(c.platform) : "-u QT_QPA_PLATFORM") +
                              " CTE_CERT_STORE='" + c.store + "' ";
      // Without the mend the windows wait for ever: timeout ends them with 124.
      running.push_back(popen(("started=$(date +%s%N); " + env + "timeout 45 '" + folder + "/host' '" POLVENIR_SO
                               "' '" + doc + "' 2>'" + err +
                               "'; echo rc=$?; echo ms=$(( ($(date +%s%N) - started) / 1000000 ))")
                                  .c_str(),
                              "r"));
      folders.push_back(folder);
      docs.push_back(doc);
      errs.push_back(err);
    }
    for (size_t i = 0; i < running.size(); ++i) {
      SCOPED_TRACE(cases[i].what);
      std::string out;
      char buf[256];
      while (size_t n = running[i] ? fread(buf, 1, sizeof buf, running[i]) : 0) out.append(buf, n);
      if (running[i]) pclose(running[i]);
      const size_t took = out.rfind("ms=");
      ASSERT_NE(took, std::string::npos) << out;
      // One window's wait at most: never one after another.
      EXPECT_LT(std::stol(out.substr(took + 3)), 2 * 1000 * cte::gui::kUnansweredWindowBound.count()) << out;
      EXPECT_EQ(out.substr(0, took), "hr=00000000 ret=-1\nrc=0\n");
      EXPECT_EQ(Read(docs[i]), cases[i].broken ? "<CTe><infCte Id=\"CTe1\">" : cte);
      std::vector<std::string> told;
      std::istringstream lines(Read(errs[i]));
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("libpolvenir:", 0) == 0) told.push_back(line);
      std::string says = cases[i].says, alsoSays = cases[i].alsoSays;
      for (std::string* text : {&says, &alsoSays})
        for (size_t at; (at = text->find("/NAME/")) != std::string::npos;)
          text->replace(at, 6, "/" + std::to_string(i) + "/");
      EXPECT_EQ(told.size(), 1u) << Read(errs[i]);
      if (told.empty()) continue;
      EXPECT_EQ(told[0].substr(0, says.size()), says) << told[0];
      EXPECT_NE(told[0].find(alsoSays, says.size()), std::string::npos) << told[0];
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, cte::gui::kUnansweredWindowBound + std::chrono::seconds(20));
}

// The DACTE's windows on a host's own application that shows them to nobody
// close unanswered within the bound: the host gets the reason in Retorno,
// and the standard error says what the window waited for.
TEST(HostToldWhy, TheDactesWindowsOfAHostThatShowsThemToNobodyEnd) {
  testpki::TempDir dir;
  const std::string folder = dir.file("host");
  fs::create_directory(folder);
  fs::copy_file(QT_SIGN_HOST, folder + "/host");
  for (const char* layout : {"DACTE_Retrato.rav", "DACTE_Paisagem.rav"})
    fs::copy_file(fs::path(POLVENIR_SO).parent_path() / layout, folder + "/" + layout);
  const std::string doc = folder + "/cte.xml", err = folder + "/stderr.txt";
  testpki::WriteFile(doc,
                     "<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infCte versao=\"1.04\" "
                     "Id=\"CTe35261211222333000181570010000001231123456788\"><ide><cUF>35</cUF></ide></infCte></CTe>",
                     0644);
  std::string out;
  const auto started = std::chrono::steady_clock::now();
  {
    cte::testing::Watchdog watchdog("a DACTE nobody answers", std::chrono::seconds(60));
    out = Output("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 45 '" + folder + "/host' '" +
                 POLVENIR_SO + "' --dacte '" + doc + "' 2>'" + err + "'; echo rc=$?");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, cte::gui::kUnansweredWindowBound + std::chrono::seconds(20));
  // Retorno is in Windows-1252: only its plain parts are compared.
  EXPECT_EQ(out.substr(0, 20), "hr=00000000 ret=[-1 ") << out;
  EXPECT_NE(out.find(" em 10 segundos "), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("nada foi impresso.]\nrc=0\n")) << out;
  EXPECT_NE(Read(err).find("libpolvenir: O relatório espera a escolha de onde imprimi-lo"), std::string::npos)
      << Read(err);
}

// The library's display check connects and leaves as the display's only
// client: a server that reset then could refuse Qt's connection a moment
// later. A mark left on the root window by one client is there for the next.
TEST(VirtualDisplay, KeepsItsStateWhenItsLastClientLeaves) {
  cte::testing::VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << display.Problem();
  const std::string xprop = "timeout 30 xprop -display '" + display.Name() + "' -root ";
  EXPECT_EQ(Output(xprop + "-f CTE_TEST_MARK 8s -set CTE_TEST_MARK kept 2>&1; echo rc=$?"), "rc=0\n");
  EXPECT_EQ(Output(xprop + "CTE_TEST_MARK 2>&1"), "CTE_TEST_MARK(STRING) = \"kept\"\n");
}

TEST(LibraryMadeApplication, NoneOnAHeadlessPlatformAndPortugueseOnARealOne) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  for (const char* platform : {"offscreen", "minimal", "xcb;offscreen"}) {
    setenv("QT_QPA_PLATFORM", platform, 1);
    const std::string why = cte::gui::EnsureGuiAvailable();
    EXPECT_NE(why.find("não mostra janelas"), std::string::npos) << platform << ": " << why;
    EXPECT_EQ(QCoreApplication::instance(), nullptr) << platform;
  }

  cte::testing::VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty()) << display.Problem();
  setenv("DISPLAY", display.Name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  ASSERT_EQ(cte::gui::EnsureGuiAvailable(), "");
  {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));
  }
  delete QCoreApplication::instance();  // before its display goes away
}

}  // namespace
