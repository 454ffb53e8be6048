#include "shell/menu_tree.h"

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "ui/menu.h"

namespace tarvo {
namespace {

MenuNode item(const char* label, int command, int choice = 0, int sub = 0) {
    MenuNode n;
    n.label = cp(label);
    n.command = command;
    n.choice = choice;
    n.sub_choice = sub;
    return n;
}

MenuNode item_text(std::string label_cp850, int command, int choice = 0, int sub = 0) {
    MenuNode n;
    n.label = std::move(label_cp850);
    n.command = command;
    n.choice = choice;
    n.sub_choice = sub;
    return n;
}

MenuNode sub(const char* label, std::vector<MenuNode> children) {
    MenuNode n;
    n.label = cp(label);
    n.children = std::move(children);
    return n;
}

MenuNode sub_text(std::string label_cp850, std::vector<MenuNode> children) {
    MenuNode n;
    n.label = std::move(label_cp850);
    n.children = std::move(children);
    return n;
}

MenuNode heading(const char* label) {
    MenuNode n;
    n.label = cp(label);
    n.heading = true;
    return n;
}

MenuNode command(const char* label, int command, std::string argument = {}) {
    MenuNode n = item(label, command);
    n.argument = std::move(argument);
    return n;
}

MenuNode sep(MenuNode n) {
    n.separator_after = true;
    return n;
}

std::string year_2(int y) { return pad_left(std::to_string(y % 100), 2, '0'); }

}  // namespace

std::vector<MenuNode> main_menu_tree(const MenuLabels& l) {
    const std::string atual = year::CANOATUAL;
    std::vector<MenuNode> bar;

    // 1. Declaração
    std::vector<MenuNode> historicos;
    for (int n = 0; n <= 4; ++n)
        historicos.push_back(item_text("Buscar ano 20" + year_2(year::NANOANTER - n), 20, n));
    historicos.push_back(item("Buscar os últimos 5 anos", 20, 5));
    historicos.push_back(sep(item("Observar resultados", 20, 6)));
    historicos.push_back(item("Local do programa da Receita", 67));
    bar.push_back(sub("&Declaração", {
        item("&Declaração (Alt I)", 11),
        item("&Lancamentos", 12),
        item("&Conferência", 13),
        sub("&Internet", {item("Acesso ao &E-cac  ", 9), item("Acesso a Pevidência social", 10)}),
        item("&Agenda", 14),
        item("&Pastas", 15),
        sub("e&Xclusão", {
            sub("Exclui &Declaração", {item("Varios    ", 16, 1, 1), item("Individual", 16, 1, 2)}),
            item("Exclui somente o &RUX", 16, 2, 1),
            item("&Recupera declaração Excluida recentemente", 16, 3),
        }),
        item("&Importação", 17),
        sep(sub("&Históricos Anteriores", historicos)),
        sep(item("Atuali&za base dados", 19)),
        item("&Terminar (Alt T)", 18),
    }));

    // 2. Opções
    bar.push_back(sub("&Opções", {
        item("&Local de trabalho", 21),
        sub("&Transfere declaração", {item("Seleção &Manual ", 22, 1), item("Seleção por &Status", 22, 2),
                                      item("Seleção por &Data/Hora", 22, 3)}),
        sub("&Mudar as cores", {item(" &Texto              ", 23, 1), item(" &Contorno das telas ", 23, 2),
                                item(" &Item Escolhido     ", 23, 3), item(" &Entr. de dados     ", 23, 4),
                                item(" &Mensagens          ", 23, 5), item(" &Help e Avisos      ", 23, 6),
                                item(" &Fundo Geral        ", 23, 7)}),
        item("&Valores a Cobrar", 25),
        sub("&Gravar os dados", {
            item_text(cp("&Automático a cada ") + STR(l.TEMP_SAL, 2) + " minutos", 26, 1),
            item("&Manual usando Alt W", 26, 2),
            item("&Somente no final ", 26, 3),
        }),
        sub("status da &Declaração", {item(" Alterar situação ", 27, 1), item(" Cadastrar status ", 27, 2),
                                      item(" Trava alteração  ", 27, 3)}),
        sub("&SELIC", {item("cadastro &SELIC", 28, 1), item("&Ultimos 12 meses", 28, 2)}),
        item("&Reindexar Dados", 29),
        item("Mudar C&PF", 30),
        sub("copia &Parte declaração", {
            item(" Toda a declaração  ", 31, 1), item(" Declaração dos Bens ", 31, 2),
            item(" Declaração das Dívidas", 31, 3), item(" Livro Caixa P. Física ", 31, 4),
            item(" Rendime. P.Jurídica", 31, 5), item(" Pagamentos         ", 31, 6),
            item(" Ganho de capital   ", 31, 7), sep(item(" Renda Variavel     ", 31, 8)),
            sep(item(" Bens do Espólio    ", 31, 9)), item(" Toda Atividade Rural", 31, 10),
            item(" Bens da A. Rural    ", 31, 11), item(" Dívidas da A. Rural ", 31, 12),
            item(" Livro Caixa Rural   ", 31, 13), item(" Imóveis Rurais      ", 31, 14),
        }),
        sub("e&Xporta Arquivo", {
            sub(" declaração de Bens  ", {item(" declaração Total (TXT)", 32, 1, 1),
                                          item(" Separada por CPF (TXT)", 32, 1, 2),
                                          item(" Separada por CPF (XML)", 32, 1, 3)}),
            item(" declaração de Dívidas ", 32, 2, 1), item(" Pagamentos       ", 32, 3, 1),
            sep(item(" Cadastro         ", 32, 4, 1)), item(" Bens Rurais      ", 32, 5, 1),
            item(" díVidas Rurais   ", 32, 6, 1), item(" Imóveis Rurais   ", 32, 7, 1),
        }),
        sub("&Boletos", {
            item("Configura emitente", 33, 1),
            sub("Prepara os Boletos ", {item("Cria boleto individual", 33, 2), item("Cria vários boletos   ", 33, 3),
                                        item("Edita os Boletos   ", 33, 4)}),
            item("Gera o Arquivo    ", 33, 5),
        }),
        sub("&E-mail", {item("Configura Email ", 34, 1), item("Prepara o Email", 34, 2), item("Envia o Email", 34, 3)}),
        sub("&Ajustes da Tela", {item("&Menus na declaração", 36, 1), item("&Fechando uma declaração", 36, 2)}),
        sub("&Edita arquivos auxiliares", {
            sub("&Mostre ou Edita ", {item(" Aux&Banco ", 39, 1), item(" Aux&Fon   ", 39, 5),
                                      item(" Aux&Pag   ", 39, 7), item(" Corrige banco", 39, 8)}),
            sub("&Retira CNPJ repetido", {item("do Aux&Banco ", 39, 2), item("do Aux&Fon   ", 39, 6)}),
            item("&Trasnfere CNPJ  AuxFon->Auxbanco", 39, 3),
            item("&Transfere CNPJ  AuxBanco->AuxFon ", 39, 4),
        }),
        item("&Ver Atualização", 35),
        item("Retira R$0,01 tela F1", 37),
        sub("Enviar Celular e Email para IRPF", {item("Enviar Todos", 38, 1), item("Não Enviar ", 38, 2)}),
        item("Buscar CEP", 40, 1),
        item("Preencher Cidades", 40, 2),
    }));

    // 3. Selecão
    std::vector<MenuNode> what;
    for (std::size_t i = 0; i < l.ALISTIMP.size(); ++i) what.push_back(item_text(l.ALISTIMP[i], 41, int(i) + 1));
    std::vector<MenuNode> pages{heading("Escolha para o IR  ")};
    for (std::size_t i = 0; i < l.NOMEPAGR.size(); ++i) pages.push_back(item_text(l.NOMEPAGR[i], 43, int(i) + 1));
    pages.push_back(heading("Escolha para o RUX  "));
    pages.push_back(item("   Todas páginas ", 43, 1));
    pages.push_back(item("   só a página 1 ", 43, 2));
    pages.push_back(item("   só a página 2 ", 43, 3));
    pages.push_back(heading("Outros Itens  "));
    pages.push_back(item("   Folha única", 43, 1));
    bar.push_back(sub("&Selecão", {
        sub("&1- O que imprimir", what),
        sub("&2 - Tipo de Folha", {
            heading("Impressão do Imposto /Outros"), item("    na Folha avulsa  ", 42, 1),
            heading("Impressão do Darf "), item("    na Folha Avulsa       ", 42, 1),
            item("    no Formulário Continuo", 42, 2), item("    no Papel pre-impresso ", 42, 3),
            heading("Impressão do cadastro "), item("    Em Etiquetas     ", 42, 1), item("    Na Folha avulsa  ", 42, 2),
            heading("Impressão das Etiquetas do CD"), item("    8 Eti. 116x37 ", 42, 1), item("    12 Eti. 90x24 ", 42, 2),
            item("    2*5 Eti.70x50 ", 42, 3), item("    Pimaco 8296   ", 42, 4),
        }),
        sub("&3 - Qual pagina", pages),
        sub("&4 - Quem imprimir", {item("Individual       ", 44, 1), item("Vários           ", 44, 2),
                                   item("Todos            ", 44, 3), item("todas Pastas     ", 44, 4),
                                   item("Grupo selecionado", 44, 5)}),
        sub("&5 - Qual Impressora", {item_text(l.NOMEIMP, 45, 1)}),
        item_text(l.ITEM6A, 46, 1), item_text(l.ITEM6B, 46, 2), item_text(l.ITEM6C, 46, 3),
        item_text(l.ITEM7, 47, 1),
        item("Mostra a Selecao", 48, 1),
    }));

    // 4. Impressão
    bar.push_back(sub("I&mpressão", {
        item("Imprime os itens selecionados", 51),
        sep(item("Mostra a Selecao", 48, 1)),
        item("Imprime a última impressão NAO-DOS", 52),
        item("Edita Cartas", 53),
        item("Número de Linhas na folha ", 54),
    }));

    // 5. Envia p/ IRPF
    bar.push_back(sub("&Envia p/ IRPF", {
        item("Somente um contribuinte selecionado", 61),
        item("Todos Cpfs selecionados ", 62),
        sep(item("Todos os CPFs da pasta atual", 63)),
        sub("Envia ao terminar só a declaracão com status escolhido",
            {item("SIM - Envia para a receita só com o status indicado", 64, 1),
             item("NÃO - Não envia ao terminar com o status indicado", 64, 2)}),
        sub("Automático no fim da declaracao ", {item("SIM - Envia para a receita ao terminar a declaracão", 65, 1),
                                                 item("NÃO - Não envia ao terminar uma declaração", 65, 2)}),
        sep(item("Muda ou não Status ao enviar", 66)),
        item("Local do programa da Receita", 67),
        item("Recupera Declaração do IRPF ", 68),
    }));

    // 6. Cópia de Segurança
    const std::string zorva = "Do Zorva 20" + atual;
    const std::string receita = "Da Receita 20" + atual;
    bar.push_back(sub("&Cópia de Segurança", {
        sub("Fazer a cópia   ", {
            sub_text(zorva + "    ", {item("Só uma pasta  ", 71, 1, 1), item("Todas Pastas  ", 71, 1, 2)}),
            item_text(receita, 71, 2, 1),
        }),
        item("Compacta todos no disco externo", 72, 1),
        sep(sub("Compacta uma Pasta", {item_text(zorva, 73, 1), item_text(receita, 73, 2)})),
        sub("Recuperar a cópia", {item_text(zorva, 74, 1), item_text(receita, 74, 2)}),
        item("Descompacta todos do disco externo", 75, 1),
        sep(sub("Descompacta uma Pasta", {item_text(zorva, 76, 1), item_text(receita, 76, 2)})),
        item("Informa o processador", 77),
    }));

    // 7. Fim
    bar.push_back(item("&Fim", 91));
    return bar;
}

}  // namespace tarvo

namespace tarvo {

std::vector<MenuNode> declaration_menu_tree(const DeclarationMenuShape& m) {
    const bool old = m.old_layout;
    const bool abroad = m.rural && m.abroad;
    const bool book = m.rural && m.book;
    // The rural activity: in Brazil (with the cash book's commands) and abroad; the old
    // bar keeps both in one list, marked (BR) and (EX).
    const auto rural_items = [&] {
        const auto br = [&](const char* label, int c) { return command((std::string(label) + (old && abroad ? "(BR)" : "")).c_str(), c); };
        const auto ex = [&](const char* label, int c) { return command((std::string(label) + (old ? "(EX)" : "")).c_str(), c); };
        std::vector<MenuNode> brazil = {br("&Identificação      ", 101), br("&Receita e Despesas ", 102),
                                        br("&Apuração           ", 103), br("&Mov. Rebanho       ", 104),
                                        br("&Bens Rural         ", 105), br("&Dívidas Rural      ", 106)};
        if (book) {
            brazil.back().separator_after = true;
            brazil.push_back(br("&Cadastro dos Bancos", 107));
            brazil.push_back(br("c&Ontador           ", 108));
            brazil.push_back(br("&Gera Arquivo LCDPR ", 109));
        }
        if (!abroad) return brazil;
        std::vector<MenuNode> exterior = {ex("&Identificação ", 201), ex("&Apuração      ", 203), ex("&Mov. Rebanho  ", 204),
                                          ex("&Bens Rural    ", 205), ex("&Dívidas Rural ", 206)};
        if (!old) return std::vector<MenuNode>{sub("no Brasil", brazil), sub("no Exterior", exterior)};
        brazil.insert(brazil.end(), exterior.begin(), exterior.end());
        return brazil;
    };
    // The capital gains and the variable income of the titular (80, 90) or a dependant (84, 93).
    const auto gains = [](int gain, int var) {
        return std::vector<MenuNode>{command("Gcap em bens &Imóveis (F8)   ", gain + 1),
                                     sub("Gcap em bens &Moveis         ", {command("Gcap no Brasil           ", gain + 2, "S"),
                                                                         command("Gcap no Exterior         ", gain + 2, "N")}),
                                     command("Gcap participação &Societária", gain + 3),
                                     sep(command("Gcap em moeda &Estrangeira   ", gain + 4)),
                                     command("Renda Variável &Op.Comum  F9)", var + 1),
                                     command("Renda Variável &Day-Trade    ", var + 2),
                                     command("&Fundos de Investimento      ", var + 3)};
    };
    const auto joined = [](std::vector<MenuNode> a, const std::vector<MenuNode>& b) {
        a.back().separator_after = true;
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };

    std::vector<MenuNode> bar;
    if (!old) {
        // MENU_IRJAN.
        std::vector<MenuNode> legal = m.dependants
            ? std::vector<MenuNode>{sub("do &Titular", {command("&Rendimentos (F1)", 11), command("recebido &Acumulado", 12)}),
                                    sep(sub(" do &Dependente", {command("&Rendimentos ", 13), command("recebido &Acumulado", 14)}))}
            : std::vector<MenuNode>{command("&Rendimentos (F1)", 11), sep(command("recebido &Acumulado", 12))};
        legal.push_back(command("&Fim da declaração", 17));
        bar.push_back(sub(m.dependants ? "rend. p.&Jur.(F1)" : "Rend. P.&Jur.(F1)", legal));
        bar.push_back(m.dependants ? sub("Rend. p&Fis(F2)", {command("rendimento do &Titular (F2)", 21),
                                                           command("rendimento do &Dependente  ", 22)})
                                   : command("Rend. p&Fis (F2)", 21));
        bar.push_back(sub("is&Ento(F3)", {command("rendimentos &Isentos e não tributáveis (F3)", 31),
                                          command("rendimentos de &Tributação exclusiva", 32)}));
        bar.push_back(sub("&Dependente(F4)", {command("&Dependentes  (F4)", 41), command("&Alimentandos     ", 42),
                                              command("&Herdeiros/Meeiro ", 45)}));
        bar.push_back(sub("&Pagamentos(Alt F7)", {command("&Pagamentos/doações(Alt F7)", 43),
                                                  command("&Doações diretas ao ECA", 44),
                                                  command("&Doações diretas ao Idoso", 46)}));
        bar.push_back(sub("&Bens e dívidas(F5)", {command("decl. &Bens e dívidas (F5)", 51),
                                                  command("&Só a declar. de bens (Alt X)", 52),
                                                  sep(command("&Zoom declar. de bens (Alt Z) ", 54)),
                                                  command("Só a Declar. de &Dívidas", 53),
                                                  sep(command("z&Oom Declar. de Dívidas", 55)),
                                                  command("&Informação do cônjugue(Alt F3)", 56)}));
        bar.push_back(command("&Identificação (F6)", 61));
        bar.push_back(sub("&Cálculo(F7)", {command("&Cálculo (F7)", 71), command("&Balanco (F10)", 72),
                                           command("&Avisos  (F11) ", 62), command("&Notas pessoais", 63)}));
        bar.push_back(sub("&Ganhos de Capital(F8)", m.dependants ? std::vector<MenuNode>{sub("&Ganhos do Titular", gains(80, 90)),
                                                                                      sub("&Ganhos do dependente", gains(84, 93))}
                                                                 : gains(80, 90)));
        if (m.rural) bar.push_back(sub("Rura&l (F12)", rural_items()));
        bar.push_back(sub("Dec. Fi&nal/Dec. Saída", {command("&Espólio-Partilha", 57), command("saída &Definitiva", 58)}));
        bar.push_back(sub("&Ajuda", {command("&Calculadora (Alt K)", 120), command("&Geral", 121), command("&Funções", 122),
                                     command("&Sobre", 123)}));
        bar.push_back(sub("sai&R(alt T)", {command("Sair salvando alterações ", 111), command("Sair sem salvar as alterações", 112)}));
        return bar;
    }
    // CREATEMAINMENU: the old top bar.
    bar.push_back(sub("p.&Jur", {command("rendimento do &Titular    (F1)", 11), command("&Acumulado  do titular    ", 12),
                                 command("rendimento do &Dependente ", 13), sep(command("a&Cumulado  do dependente ", 14)),
                                 command("&Fim da declaração  (Alt T)", 17)}));
    bar.push_back(sub("p.&Fis", {command("rendimento do &Titular    (F2)", 21), command("rendimento do &Dependente", 22)}));
    bar.push_back(sub("is&Ento", {command("rendimentos &Isentos e não tributáveis (F3)", 31),
                                  command("rendimentos de &Tributação exclusiva", 32)}));
    bar.push_back(sub("de&Pendente", {command("De&pendentes      (F4)", 41), command("&Alimentandos    ", 42),
                                      command("&Pagamentos/doações(AltF7)", 43), command("&Doações diretas ao ECA", 44),
                                      command("&Doações diretas ao Idoso", 46), command("&Herdeiros/Meeiro", 45)}));
    bar.push_back(sub("&Bem", {command("&Decl. Bens e dívidas    (F5)", 51), command("Só a Declar. de &Bens   ", 52),
                               command("Só a Declar. de Dí&vidas", 53), command("&Zoom Declar. de Bens   ", 54),
                               sep(command("Z&oom Declar. de Dívidas", 55)), command("&Informação do Cônjugue(AltF3)", 56),
                               command("&Espólio - Partilha", 57), command("&Saída definitiva", 58)}));
    bar.push_back(sub("&Iden.", {command("&Identificação  (F6)", 61)}));
    bar.push_back(sub("&Cálculo", {command("&Cálculo        (F7)", 71), command("&Balanco        (F10)", 72),
                                   command("&Avisos         (F11)", 62), command("&Notas pessoais (Alt F1)", 63)}));
    bar.push_back(sub("&Ganho", m.dependants ? joined(gains(80, 90), gains(84, 93)) : gains(80, 90)));
    if (m.rural) bar.push_back(sub("&Rural", rural_items()));
    bar.push_back(sub("Aju&da", {command("&Calculadora", 120), command("&Geral", 121), command("&Funcoes", 122), command("&Sobre", 123)}));
    bar.push_back(sub("s&Ai", {command("Sai da declaração       (Alt T)", 111), command("&Fim da declaração", 17)}));
    return bar;
}

}  // namespace tarvo

namespace tarvo {

void add_menu_nodes(LMenu& menu, const std::vector<MenuNode>& nodes, const std::function<void(const MenuNode&)>& run,
                    const std::function<bool(const MenuNode&)>& enabled) {
    for (const MenuNode& n : nodes) {
        if (n.is_submenu()) {
            menu.subMenu(n.label);
            add_menu_nodes(menu, n.children, run, enabled);
            menu.endMenu();
        } else if (n.heading) {
            menu.menuItem(n.label, LMenuItem::Action{}, false);
        } else {
            menu.menuItem(n.label, std::function<void()>([run, n] { run(n); }), !enabled || enabled(n));
        }
        if (n.separator_after) menu.separator();
    }
}

}  // namespace tarvo
