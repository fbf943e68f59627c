/*
 * Supplies the form's fixed texts as lists and values built fresh on each call, so nothing here
 * holds state or depends on call order. The constructor reads Memo3StartLines and InfoPanel once,
 * when it builds the Informações tab. The hover handlers of Button1 and Button4 hand their lists
 * to SetMemoLines with Memo3 on every pointer move. BuildFuncoesDiversas turns each IssuerEdit row
 * into a labelled line edit. Empty strings in the lists stand for blank lines, and trailing blanks
 * are kept as written.
 */
#include "builders/cte/form/help_texts.h"

namespace mirendal {

// The help area's first content, one entry per memo line in this order, blank entries included.
// Editing or reordering an entry changes the instructions shown at start-up.
QStringList Memo3StartLines() {
  return {
    QStringLiteral("Para testar este demo exetute os procedimentos a seguir: "),
    QStringLiteral(""),
    QStringLiteral("1. Selecione a aba  \"CTe\""),
    QStringLiteral("2. Preencha os campos da nota fiscal conforme os dados desejados"),
    QStringLiteral("3. Selecione a aba \"Funções Diversas\""),
    QStringLiteral("4. Clique no botão \"Gerar chave\" para gerar a chave de acesso "),
    QStringLiteral("5. Clique no botão \"Gerar nCT\" para gerar valor randômico para o campo nCT"),
    QStringLiteral("5. Clique no botão \"Nova CTe\""),
    QStringLiteral("6. Clique no botão \"Salvar CTe\" e salve o arquivo XML de CTe"),
    QStringLiteral(""),
    QStringLiteral("Após executar estes passos assine o arquivo gerado, crie um lote contendo o arquivo "),
    QStringLiteral("assinado e transmita o mesmo"),
  };
}

// Shown while the pointer moves over "1.Novo CT-e". Button1MouseMove passes this list to
// SetMemoLines with Memo3, so it stays shown until another hover handler passes its own list.
QStringList Button1HelpLines() {
  return {
    QStringLiteral("Para reduzir o tamanho final do arquivo XML da NF-e bem como para a correta geração do mesmo alguns cuidados de programação deverão ser assumidos:"),
    QStringLiteral(""),
    QStringLiteral("- não incluir \"zeros não significativos\" para campos numéricos;"),
    QStringLiteral("- não incluir \"espaços\" no início ou no final de campos numéricos e alfanuméricos;"),
    QStringLiteral("- não incluir comentários no arquivo XML;"),
    QStringLiteral("- não incluir anotação e documentação no arquivo XML (TAG annotation e TAG documentation);"),
    QStringLiteral("- não incluir caracteres de formatação no arquivo XML (\"line-feed\", \"carriage return\", \"tab\", caractere de \"espaço\" entre as TAGs)."),
    QStringLiteral("- não é preciso preencher nenhum campo da aba Signature pois a Corbaline.dll já faz este trabalho"),
  };
}

// The "Imprimir DACTE" counterpart. eventFilter calls Button4MouseMove on every MouseMove event
// over Button4, so this list is rebuilt and handed over each time.
QStringList Button4HelpLines() {
  return {
    QStringLiteral("Para acobertar o trânsito da mercadoria será impressa uma representação gráfica simplificada da NF-e,"),
    QStringLiteral("intitulada DANFE (Documento Auxiliar da NF-e), em papel comum, geralmente em única via, que conterá impressos,"),
    QStringLiteral("em destaque, a chave de acesso e o código de barras linear tomando-se por referência o padrão CODE-128C,"),
    QStringLiteral("para facilitar e agilizar a consulta da NF-e na Internet e a respectiva confirmação de informações "),
    QStringLiteral("pelas unidades fiscais e contribuintes destinatários."),
    QStringLiteral(""),
    QStringLiteral("O DANFE não é uma nota fiscal, nem a substitui, servindo apenas como instrumento auxiliar para consulta da NF-e,"),
    QStringLiteral("pois contém a chave de acesso da NF-e, que permite ao detentor desse documento confirmar a efetiva existência da NF-e,"),
    QStringLiteral("através do sítio da Secretaria de Fazenda Estadual autorizadora ou Receita Federal."),
    QStringLiteral("O contribuinte destinatário não emissor de NF-e poderá escriturar este documento, sendo que sua validade ficará"),
    QStringLiteral("vinculada à efetiva existência da NF-e com autorização de uso no Banco de Dados das administrações"),
    QStringLiteral("tributárias envolvidas no processo."),
  };
}

// The four texts fill InfoPanelTexts by aggregate initialization, in member order. Swapping two of
// them here moves each text to the other's slot on the side panel.
cte::gui::InfoPanelTexts InfoPanel() {
  return {QStringLiteral("Demo v1.0"), QStringLiteral("Formatado para PL_CTe_300"),
          QStringLiteral("Conforme Manual Versão 3.00"), QStringLiteral("portal nacional do CT-e em breve!")};
}

// Each row becomes one line of the issuer group, in this order. name sets the QLineEdit object
// name, caption sets the label, and preset sets the starting text. The edits are appended to
// IssuerEdits in the same order, so IssuerEdits[0] is Edit6 and IssuerEdits[6] is Edit12.
QList<IssuerEdit> IssuerEditRows() {
  return {
      {"Edit6", QStringLiteral("Nome/Razão Social:"), QStringLiteral("TRANSPORTADORA EXEMPLO LTDA")},
      {"Edit7", QStringLiteral("Endereço:"), QStringLiteral("AVENIDA PAULISTA, 1000 - SALA 101")},
      {"Edit8", QStringLiteral("Bairro:"), QStringLiteral("BELA VISTA")},
      {"Edit9", QStringLiteral("Município:"), QStringLiteral("SÃO PAULO")},
      {"Edit10", QStringLiteral("UF:"), QStringLiteral("SP")},
      {"Edit11", QStringLiteral("Telefone/Fax:"), QStringLiteral("(11) 3333-4444")},
      {"Edit12", QStringLiteral("CEP:"), QStringLiteral("01310-100")},
  };
}

}  // namespace mirendal
