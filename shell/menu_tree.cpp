#include "shell/menu_tree.h"

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"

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
    bar.push_back(sub("&Impressão", {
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
        item_text("Compacta todos no " + l.XDRIVE + ":", 72, 1),
        sep(sub("Compacta uma Pasta", {item_text(zorva, 73, 1), item_text(receita, 73, 2)})),
        sub("Recuperar a cópia", {item_text(zorva, 74, 1), item_text(receita, 74, 2)}),
        item_text("Descompacta todos do " + l.XDRIVE + ":", 75, 1),
        sep(sub("Descompacta uma Pasta", {item_text(zorva, 76, 1), item_text(receita, 76, 2)})),
        item("Informa o processador", 77),
    }));

    // 7. Fim
    bar.push_back(item("&Fim", 91));
    return bar;
}

}  // namespace tarvo
