#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <tuple>

#include "core/cp850.h"
#include "shell/menu_tree.h"
#include "reports/print_selection.h"

using namespace tarvo;

namespace {

struct Leaf {
    std::string path;  // UTF-8 labels joined by " > "
    int command, choice, sub;
};

void collect(const std::vector<MenuNode>& nodes, const std::string& prefix, std::vector<Leaf>& out,
             std::vector<std::string>& separators) {
    for (const MenuNode& n : nodes) {
        const std::string path = prefix.empty() ? cp850_to_utf8(n.label) : prefix + " > " + cp850_to_utf8(n.label);
        if (n.separator_after) separators.push_back(path);
        if (n.is_submenu()) collect(n.children, path, out, separators);
        else if (!n.heading) out.push_back({path, n.command, n.choice, n.sub_choice});
    }
}

MenuLabels labels() {
    PrintSelection p;
    p.MONTA_ITENS();
    MenuLabels l;
    l.TEMP_SAL = 15;
    l.NOMEIMP = "NAO DOS";
    l.ALISTIMP = ALISTIMP();
    l.NOMEPAGR = NOMEPAGR();
    l.ITEM6A = p.ITEM6A;
    l.ITEM6B = p.ITEM6B;
    l.ITEM6C = p.ITEM6C;
    l.ITEM7 = p.ITEM7;
    return l;
}

}  // namespace

// Every command of the menu bar, transcribed from the menu description by hand.
TEST(MainMenu, EveryLabelAndCommandNumber) {
    const std::vector<Leaf> expected = {
        {"&Declaração > &Declaração (Alt I)", 11, 0, 0},
        {"&Declaração > &Lancamentos", 12, 0, 0},
        {"&Declaração > &Conferência", 13, 0, 0},
        {"&Declaração > &Internet > Acesso ao &E-cac  ", 9, 0, 0},
        {"&Declaração > &Internet > Acesso a Pevidência social", 10, 0, 0},
        {"&Declaração > &Agenda", 14, 0, 0},
        {"&Declaração > &Pastas", 15, 0, 0},
        {"&Declaração > e&Xclusão > Exclui &Declaração > Varios    ", 16, 1, 1},
        {"&Declaração > e&Xclusão > Exclui &Declaração > Individual", 16, 1, 2},
        {"&Declaração > e&Xclusão > Exclui somente o &RUX", 16, 2, 1},
        {"&Declaração > e&Xclusão > &Recupera declaração Excluida recentemente", 16, 3, 0},
        {"&Declaração > &Importação", 17, 0, 0},
        {"&Declaração > &Históricos Anteriores > Buscar ano 2020", 20, 0, 0},
        {"&Declaração > &Históricos Anteriores > Buscar ano 2019", 20, 1, 0},
        {"&Declaração > &Históricos Anteriores > Buscar ano 2018", 20, 2, 0},
        {"&Declaração > &Históricos Anteriores > Buscar ano 2017", 20, 3, 0},
        {"&Declaração > &Históricos Anteriores > Buscar ano 2016", 20, 4, 0},
        {"&Declaração > &Históricos Anteriores > Buscar os últimos 5 anos", 20, 5, 0},
        {"&Declaração > &Históricos Anteriores > Observar resultados", 20, 6, 0},
        {"&Declaração > &Históricos Anteriores > Local do programa da Receita", 67, 0, 0},
        {"&Declaração > Atuali&za base dados", 19, 0, 0},
        {"&Declaração > &Terminar (Alt T)", 18, 0, 0},
        {"&Opções > &Local de trabalho", 21, 0, 0},
        {"&Opções > &Transfere declaração > Seleção &Manual ", 22, 1, 0},
        {"&Opções > &Transfere declaração > Seleção por &Status", 22, 2, 0},
        {"&Opções > &Transfere declaração > Seleção por &Data/Hora", 22, 3, 0},
        {"&Opções > &Mudar as cores >  &Texto              ", 23, 1, 0},
        {"&Opções > &Mudar as cores >  &Contorno das telas ", 23, 2, 0},
        {"&Opções > &Mudar as cores >  &Item Escolhido     ", 23, 3, 0},
        {"&Opções > &Mudar as cores >  &Entr. de dados     ", 23, 4, 0},
        {"&Opções > &Mudar as cores >  &Mensagens          ", 23, 5, 0},
        {"&Opções > &Mudar as cores >  &Help e Avisos      ", 23, 6, 0},
        {"&Opções > &Mudar as cores >  &Fundo Geral        ", 23, 7, 0},
        {"&Opções > &Valores a Cobrar", 25, 0, 0},
        {"&Opções > &Gravar os dados > &Automático a cada 15 minutos", 26, 1, 0},
        {"&Opções > &Gravar os dados > &Manual usando Alt W", 26, 2, 0},
        {"&Opções > &Gravar os dados > &Somente no final ", 26, 3, 0},
        {"&Opções > status da &Declaração >  Alterar situação ", 27, 1, 0},
        {"&Opções > status da &Declaração >  Cadastrar status ", 27, 2, 0},
        {"&Opções > status da &Declaração >  Trava alteração  ", 27, 3, 0},
        {"&Opções > &SELIC > cadastro &SELIC", 28, 1, 0},
        {"&Opções > &SELIC > &Ultimos 12 meses", 28, 2, 0},
        {"&Opções > &Reindexar Dados", 29, 0, 0},
        {"&Opções > Mudar C&PF", 30, 0, 0},
        {"&Opções > copia &Parte declaração >  Toda a declaração  ", 31, 1, 0},
        {"&Opções > copia &Parte declaração >  Declaração dos Bens ", 31, 2, 0},
        {"&Opções > copia &Parte declaração >  Declaração das Dívidas", 31, 3, 0},
        {"&Opções > copia &Parte declaração >  Livro Caixa P. Física ", 31, 4, 0},
        {"&Opções > copia &Parte declaração >  Rendime. P.Jurídica", 31, 5, 0},
        {"&Opções > copia &Parte declaração >  Pagamentos         ", 31, 6, 0},
        {"&Opções > copia &Parte declaração >  Ganho de capital   ", 31, 7, 0},
        {"&Opções > copia &Parte declaração >  Renda Variavel     ", 31, 8, 0},
        {"&Opções > copia &Parte declaração >  Bens do Espólio    ", 31, 9, 0},
        {"&Opções > copia &Parte declaração >  Toda Atividade Rural", 31, 10, 0},
        {"&Opções > copia &Parte declaração >  Bens da A. Rural    ", 31, 11, 0},
        {"&Opções > copia &Parte declaração >  Dívidas da A. Rural ", 31, 12, 0},
        {"&Opções > copia &Parte declaração >  Livro Caixa Rural   ", 31, 13, 0},
        {"&Opções > copia &Parte declaração >  Imóveis Rurais      ", 31, 14, 0},
        {"&Opções > e&Xporta Arquivo >  declaração de Bens   >  declaração Total (TXT)", 32, 1, 1},
        {"&Opções > e&Xporta Arquivo >  declaração de Bens   >  Separada por CPF (TXT)", 32, 1, 2},
        {"&Opções > e&Xporta Arquivo >  declaração de Bens   >  Separada por CPF (XML)", 32, 1, 3},
        {"&Opções > e&Xporta Arquivo >  declaração de Dívidas ", 32, 2, 1},
        {"&Opções > e&Xporta Arquivo >  Pagamentos       ", 32, 3, 1},
        {"&Opções > e&Xporta Arquivo >  Cadastro         ", 32, 4, 1},
        {"&Opções > e&Xporta Arquivo >  Bens Rurais      ", 32, 5, 1},
        {"&Opções > e&Xporta Arquivo >  díVidas Rurais   ", 32, 6, 1},
        {"&Opções > e&Xporta Arquivo >  Imóveis Rurais   ", 32, 7, 1},
        {"&Opções > &Boletos > Configura emitente", 33, 1, 0},
        {"&Opções > &Boletos > Prepara os Boletos  > Cria boleto individual", 33, 2, 0},
        {"&Opções > &Boletos > Prepara os Boletos  > Cria vários boletos   ", 33, 3, 0},
        {"&Opções > &Boletos > Prepara os Boletos  > Edita os Boletos   ", 33, 4, 0},
        {"&Opções > &Boletos > Gera o Arquivo    ", 33, 5, 0},
        {"&Opções > &E-mail > Configura Email ", 34, 1, 0},
        {"&Opções > &E-mail > Prepara o Email", 34, 2, 0},
        {"&Opções > &E-mail > Envia o Email", 34, 3, 0},
        {"&Opções > &Ajustes da Tela > &Menus na declaração", 36, 1, 0},
        {"&Opções > &Ajustes da Tela > &Fechando uma declaração", 36, 2, 0},
        {"&Opções > &Edita arquivos auxiliares > &Mostre ou Edita  >  Aux&Banco ", 39, 1, 0},
        {"&Opções > &Edita arquivos auxiliares > &Mostre ou Edita  >  Aux&Fon   ", 39, 5, 0},
        {"&Opções > &Edita arquivos auxiliares > &Mostre ou Edita  >  Aux&Pag   ", 39, 7, 0},
        {"&Opções > &Edita arquivos auxiliares > &Mostre ou Edita  >  Corrige banco", 39, 8, 0},
        {"&Opções > &Edita arquivos auxiliares > &Retira CNPJ repetido > do Aux&Banco ", 39, 2, 0},
        {"&Opções > &Edita arquivos auxiliares > &Retira CNPJ repetido > do Aux&Fon   ", 39, 6, 0},
        {"&Opções > &Edita arquivos auxiliares > &Trasnfere CNPJ  AuxFon->Auxbanco", 39, 3, 0},
        {"&Opções > &Edita arquivos auxiliares > &Transfere CNPJ  AuxBanco->AuxFon ", 39, 4, 0},
        {"&Opções > &Ver Atualização", 35, 0, 0},
        {"&Opções > Retira R$0,01 tela F1", 37, 0, 0},
        {"&Opções > Enviar Celular e Email para IRPF > Enviar Todos", 38, 1, 0},
        {"&Opções > Enviar Celular e Email para IRPF > Não Enviar ", 38, 2, 0},
        {"&Opções > Buscar CEP", 40, 1, 0},
        {"&Opções > Preencher Cidades", 40, 2, 0},
        {"&Selecão > &1- O que imprimir > IRenda modo Receita ", 41, 1, 0},
        {"&Selecão > &1- O que imprimir > IRenda modo  ZORVA  ", 41, 2, 0},
        {"&Selecão > &1- O que imprimir > Atividade Rural     ", 41, 3, 0},
        {"&Selecão > &1- O que imprimir > Livro caixa Rural  ", 41, 4, 0},
        {"&Selecão > &1- O que imprimir > Darfes              ", 41, 5, 0},
        {"&Selecão > &1- O que imprimir > Ganho de capital   ", 41, 6, 0},
        {"&Selecão > &1- O que imprimir > Renda variável      ", 41, 7, 0},
        {"&Selecão > &1- O que imprimir > carta Personalizada", 41, 8, 0},
        {"&Selecão > &1- O que imprimir > Avisos e N.Pessoais ", 41, 9, 0},
        {"&Selecão > &1- O que imprimir > Livro caixa Normal ", 41, 10, 0},
        {"&Selecão > &1- O que imprimir > Valores a cobrar    ", 41, 11, 0},
        {"&Selecão > &1- O que imprimir > Cadastro           ", 41, 12, 0},
        {"&Selecão > &1- O que imprimir > Comprovante rendime ", 41, 13, 0},
        {"&Selecão > &1- O que imprimir > Etiquetas para CD  ", 41, 14, 0},
        {"&Selecão > &1- O que imprimir > Relatório do Usuário", 41, 15, 0},
        {"&Selecão > &1- O que imprimir > Historicos", 41, 16, 0},
        {"&Selecão > &2 - Tipo de Folha >     na Folha avulsa  ", 42, 1, 0},
        {"&Selecão > &2 - Tipo de Folha >     na Folha Avulsa       ", 42, 1, 0},
        {"&Selecão > &2 - Tipo de Folha >     no Formulário Continuo", 42, 2, 0},
        {"&Selecão > &2 - Tipo de Folha >     no Papel pre-impresso ", 42, 3, 0},
        {"&Selecão > &2 - Tipo de Folha >     Em Etiquetas     ", 42, 1, 0},
        {"&Selecão > &2 - Tipo de Folha >     Na Folha avulsa  ", 42, 2, 0},
        {"&Selecão > &2 - Tipo de Folha >     8 Eti. 116x37 ", 42, 1, 0},
        {"&Selecão > &2 - Tipo de Folha >     12 Eti. 90x24 ", 42, 2, 0},
        {"&Selecão > &2 - Tipo de Folha >     2*5 Eti.70x50 ", 42, 3, 0},
        {"&Selecão > &2 - Tipo de Folha >     Pimaco 8296   ", 42, 4, 0},
        {"&Selecão > &3 - Qual pagina > Tudo na declaração  ", 43, 1, 0},
        {"&Selecão > &3 - Qual pagina > Tudo menos Balanço ", 43, 2, 0},
        {"&Selecão > &3 - Qual pagina > Só IR s/Bal e Malha ", 43, 3, 0},
        {"&Selecão > &3 - Qual pagina > Só IR Sem a Malha  ", 43, 4, 0},
        {"&Selecão > &3 - Qual pagina > Rendimentos         ", 43, 5, 0},
        {"&Selecão > &3 - Qual pagina > Rendimentos PFisica", 43, 6, 0},
        {"&Selecão > &3 - Qual pagina > Pagamentos/Isentos ", 43, 7, 0},
        {"&Selecão > &3 - Qual pagina > Bens e Dívidas      ", 43, 8, 0},
        {"&Selecão > &3 - Qual pagina > Resumo c/Balanço   ", 43, 9, 0},
        {"&Selecão > &3 - Qual pagina > Resumo s/Balanço    ", 43, 10, 0},
        {"&Selecão > &3 - Qual pagina > Só a Malha fina    ", 43, 11, 0},
        {"&Selecão > &3 - Qual pagina >    Todas páginas ", 43, 1, 0},
        {"&Selecão > &3 - Qual pagina >    só a página 1 ", 43, 2, 0},
        {"&Selecão > &3 - Qual pagina >    só a página 2 ", 43, 3, 0},
        {"&Selecão > &3 - Qual pagina >    Folha única", 43, 1, 0},
        {"&Selecão > &4 - Quem imprimir > Individual       ", 44, 1, 0},
        {"&Selecão > &4 - Quem imprimir > Vários           ", 44, 2, 0},
        {"&Selecão > &4 - Quem imprimir > Todos            ", 44, 3, 0},
        {"&Selecão > &4 - Quem imprimir > todas Pastas     ", 44, 4, 0},
        {"&Selecão > &4 - Quem imprimir > Grupo selecionado", 44, 5, 0},
        {"&Selecão > &5 - Qual Impressora > NAO DOS", 45, 1, 0},
        {"&Selecão > 6a - Mostra as Impressoras ", 46, 1, 0},
        {"&Selecão > 6b - Mostra o texto antes  ", 46, 2, 0},
        {"&Selecão > 6c - Copia o texto impresso", 46, 3, 0},
        {"&Selecão > 7  - Número de Vias ", 47, 1, 0},
        {"&Selecão > Mostra a Selecao", 48, 1, 0},
        {"I&mpressão > Imprime os itens selecionados", 51, 0, 0},
        {"I&mpressão > Mostra a Selecao", 48, 1, 0},
        {"I&mpressão > Imprime a última impressão NAO-DOS", 52, 0, 0},
        {"I&mpressão > Edita Cartas", 53, 0, 0},
        {"I&mpressão > Número de Linhas na folha ", 54, 0, 0},
        {"&Envia p/ IRPF > Somente um contribuinte selecionado", 61, 0, 0},
        {"&Envia p/ IRPF > Todos Cpfs selecionados ", 62, 0, 0},
        {"&Envia p/ IRPF > Todos os CPFs da pasta atual", 63, 0, 0},
        {"&Envia p/ IRPF > Envia ao terminar só a declaracão com status escolhido > SIM - Envia para a receita só com o status indicado", 64, 1, 0},
        {"&Envia p/ IRPF > Envia ao terminar só a declaracão com status escolhido > NÃO - Não envia ao terminar com o status indicado", 64, 2, 0},
        {"&Envia p/ IRPF > Automático no fim da declaracao  > SIM - Envia para a receita ao terminar a declaracão", 65, 1, 0},
        {"&Envia p/ IRPF > Automático no fim da declaracao  > NÃO - Não envia ao terminar uma declaração", 65, 2, 0},
        {"&Envia p/ IRPF > Muda ou não Status ao enviar", 66, 0, 0},
        {"&Envia p/ IRPF > Local do programa da Receita", 67, 0, 0},
        {"&Envia p/ IRPF > Recupera Declaração do IRPF ", 68, 0, 0},
        {"&Cópia de Segurança > Fazer a cópia    > Do Zorva 2021     > Só uma pasta  ", 71, 1, 1},
        {"&Cópia de Segurança > Fazer a cópia    > Do Zorva 2021     > Todas Pastas  ", 71, 1, 2},
        {"&Cópia de Segurança > Fazer a cópia    > Da Receita 2021", 71, 2, 1},
        {"&Cópia de Segurança > Compacta todos no disco externo", 72, 1, 0},
        {"&Cópia de Segurança > Compacta uma Pasta > Do Zorva 2021", 73, 1, 0},
        {"&Cópia de Segurança > Compacta uma Pasta > Da Receita 2021", 73, 2, 0},
        {"&Cópia de Segurança > Recuperar a cópia > Do Zorva 2021", 74, 1, 0},
        {"&Cópia de Segurança > Recuperar a cópia > Da Receita 2021", 74, 2, 0},
        {"&Cópia de Segurança > Descompacta todos do disco externo", 75, 1, 0},
        {"&Cópia de Segurança > Descompacta uma Pasta > Do Zorva 2021", 76, 1, 0},
        {"&Cópia de Segurança > Descompacta uma Pasta > Da Receita 2021", 76, 2, 0},
        {"&Cópia de Segurança > Informa o processador", 77, 0, 0},
        {"&Fim", 91, 0, 0},
    };
    const std::vector<Leaf>& want = expected;

    std::vector<Leaf> got;
    std::vector<std::string> separators;
    collect(main_menu_tree(labels()), "", got, separators);
    for (std::size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
        EXPECT_EQ(got[i].path, want[i].path) << i;
        EXPECT_EQ(std::tie(got[i].command, got[i].choice, got[i].sub),
                  std::tie(want[i].command, want[i].choice, want[i].sub))
            << want[i].path;
    }
    EXPECT_EQ(got.size(), want.size());
    const std::set<std::string> want_separators = {
        "&Declaração > &Históricos Anteriores > Observar resultados",
        "&Declaração > &Históricos Anteriores",
        "&Declaração > Atuali&za base dados",
        "&Opções > copia &Parte declaração >  Renda Variavel     ",
        "&Opções > copia &Parte declaração >  Bens do Espólio    ",
        "&Opções > e&Xporta Arquivo >  Cadastro         ",
        "I&mpressão > Mostra a Selecao",
        "&Envia p/ IRPF > Todos os CPFs da pasta atual",
        "&Envia p/ IRPF > Muda ou não Status ao enviar",
        "&Cópia de Segurança > Compacta uma Pasta",
        "&Cópia de Segurança > Descompacta uma Pasta",
    };
    EXPECT_EQ(std::set<std::string>(separators.begin(), separators.end()), want_separators);
}

TEST(MainMenu, LabelsShowTheCurrentSettings) {
    MenuLabels l = labels();
    l.TEMP_SAL = 5;
    std::vector<Leaf> got;
    std::vector<std::string> separators;
    collect(main_menu_tree(l), "", got, separators);
    std::map<std::pair<int, int>, std::string> by_command;
    for (const Leaf& leaf : got) by_command[{leaf.command, leaf.choice}] = leaf.path;
    EXPECT_EQ((by_command[{26, 1}]), "&Opções > &Gravar os dados > &Automático a cada  5 minutos");
}

// The labels speak of Linux places: no drive letter ("C:"), no "\\" in a path.
TEST(MainMenu, NoLabelNamesADriveLetterOrABackslash) {
    std::vector<Leaf> leaves;
    std::vector<std::string> separators;
    collect(main_menu_tree(labels()), "", leaves, separators);
    for (int old = 0; old < 2; ++old)
        for (int rural = 0; rural < 2; ++rural)
            collect(declaration_menu_tree({old == 1, true, rural == 1, rural == 1, rural == 1}), "", leaves, separators);
    const std::regex drive("(^|[^A-Za-z])[A-Za-z]:($|[ \\\\/])");
    for (const Leaf& leaf : leaves) {
        EXPECT_FALSE(std::regex_search(leaf.path, drive)) << leaf.path;
        EXPECT_EQ(leaf.path.find('\\'), std::string::npos) << leaf.path;
    }
}

TEST(PrintSelection, ChoicesStayWithinTheLimitsOfWhatIsPrinted) {
    PrintSelection p;
    p.MONTA_ITENS();
    EXPECT_EQ(cp850_to_utf8(p.ITEM1), "1 IRenda modo Receita ");
    EXPECT_EQ(cp850_to_utf8(p.ITEM3), "3 Tudo na declaração  ");
    // Sheet kind 3 while printing the declaration stores 1.
    p.choose(42, 3);
    EXPECT_EQ(p.QUEMOD, 1);
    // DARFs take up to 3 sheet kinds.
    p.choose(41, 5);
    p.choose(42, 3);
    EXPECT_EQ(p.QUEMOD, 3);
    EXPECT_EQ(cp850_to_utf8(p.ITEM2), "2 Darf pré-impresso  ");
    // CD labels: layout 4 chosen, then choosing labels again keeps it.
    p.choose(41, 14);
    p.choose(42, 4);
    p.choose(41, 14);
    EXPECT_EQ(p.QUEMOD, 4);
    EXPECT_EQ(p.ITEM2, "2 Pimaco 8296   ");
    // Rural pages limited to 3; the register to 2 sheet kinds.
    p.choose(41, 3);
    p.choose(43, 9);
    EXPECT_EQ(p.QUEPAG, 3);
    EXPECT_EQ(cp850_to_utf8(p.ITEM3), "3 página 2   ");
    p.choose(41, 12);
    p.choose(42, 4);
    EXPECT_EQ(p.QUEMOD, 2);
    p.choose(44, 4);
    EXPECT_EQ(p.ITEM4, "4 todas Pastas");
    const auto lines = p.summary("NAO DOS");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[4], "Impressora NAO DOS");
    EXPECT_EQ(lines[5], "6a - Mostra as Impressoras = S");
    EXPECT_EQ(cp850_to_utf8(lines[8]), "7  - Número de Vias 1");
}
