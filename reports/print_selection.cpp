#include "reports/print_selection.h"

#include <algorithm>

#include "core/cp850.h"

namespace tarvo {
namespace {

std::vector<std::string> cp_list(std::initializer_list<const char*> items) {
    std::vector<std::string> out;
    for (const char* s : items) out.push_back(cp(s));
    return out;
}

const std::string& at(const std::vector<std::string>& list, int index) {
    return list[std::size_t(std::clamp(index, 1, int(list.size())) - 1)];
}

}  // namespace

const int AQUEIT2[16] = {1, 1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 2, 1, 4, 1, 1};
const int AQUEIT3[16] = {11, 11, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

const std::vector<std::string>& ALISTIMP() {
    static const auto list = cp_list({"IRenda modo Receita ", "IRenda modo  ZORVA  ", "Atividade Rural     ",
                                      "Livro caixa Rural  ", "Darfes              ", "Ganho de capital   ",
                                      "Renda variável      ", "carta Personalizada", "Avisos e N.Pessoais ",
                                      "Livro caixa Normal ", "Valores a cobrar    ", "Cadastro           ",
                                      "Comprovante rendime ", "Etiquetas para CD  ", "Relatório do Usuário",
                                      "Historicos"});
    return list;
}

const std::vector<std::string>& NOMEPAGR() {
    static const auto list = cp_list({"Tudo na declaração  ", "Tudo menos Balanço ", "Só IR s/Bal e Malha ",
                                      "Só IR Sem a Malha  ", "Rendimentos         ", "Rendimentos PFisica",
                                      "Pagamentos/Isentos ", "Bens e Dívidas      ", "Resumo c/Balanço   ",
                                      "Resumo s/Balanço    ", "Só a Malha fina    "});
    return list;
}

const std::vector<std::string>& NOMEPRUR() {
    static const auto list = cp_list({"Todas pag. ", "página 1   ", "página 2   "});
    return list;
}

const std::vector<std::string>& NOMECON() {
    static const auto list = cp_list({"Individual  ", "Vários      ", "Todos       ", "todas Pastas", "Grupo selec."});
    return list;
}

const std::vector<std::string>& MODO1OP() {
    static const auto list = cp_list({"folha Avulsa       ", "Formulário Contínuo", "Darf pré-impresso  "});
    return list;
}

const std::vector<std::string>& MODOETI() {
    static const auto list = cp_list({"Etiquetas          ", "Folha avulsa  "});
    return list;
}

const std::vector<std::string>& MODETID() {
    static const auto list = cp_list({"8 Eti. 116x37 ", "12 Eti. 90x24 ", "2*5 Eti.70x50 ", "Pimaco 8296   "});
    return list;
}

void PrintSelection::MONTA_ITENS() {
    static const std::string kNomcont = cp("Folha avulsa  ");
    static const std::string kModouni = cp("Folha única");
    QUEIMP = std::clamp(QUEIMP, 1, 16);
    QUECON = std::clamp(QUECON, 1, 5);
    QUEMOD = std::max(QUEMOD, 1);
    QUEPAG = std::max(QUEPAG, 1);
    std::string item2, item3;
    switch (QUEIMP) {
        case 1: case 2:
            QUEMOD = 1; QUEPAG = std::min(QUEPAG, 11);
            item2 = kNomcont; item3 = at(NOMEPAGR(), QUEPAG);
            break;
        case 3:
            QUEMOD = 1; QUEPAG = std::min(QUEPAG, 3);
            item2 = kNomcont; item3 = at(NOMEPRUR(), QUEPAG);
            break;
        case 4:
            QUEMOD = 1; QUEPAG = std::min(QUEPAG, 3);
            item2 = kNomcont; item3 = kModouni;
            break;
        case 5:
            QUEMOD = std::min(QUEMOD, 3); QUEPAG = 1;
            item2 = at(MODO1OP(), QUEMOD); item3 = kModouni;
            break;
        case 12:
            QUEMOD = std::min(QUEMOD, 2); QUEPAG = 1;
            item2 = at(MODOETI(), QUEMOD); item3 = kModouni;
            break;
        case 14:  // the CD label layout chosen before is kept
            QUEMOD = std::min(QUEMOD, 4); QUEPAG = 1;
            item2 = at(MODETID(), QUEMOD); item3 = kModouni;
            break;
        default:
            QUEMOD = 1; QUEPAG = 1;
            item2 = kNomcont; item3 = kModouni;
            break;
    }
    ITEM1 = "1 " + at(ALISTIMP(), QUEIMP);
    ITEM2 = "2 " + item2;
    ITEM3 = "3 " + item3;
    ITEM4 = "4 " + at(NOMECON(), QUECON);
    ITEM5 = cp("5  - Seleção da Impressora");
    ITEM6A = "6a - Mostra as Impressoras ";
    ITEM6B = "6b - Mostra o texto antes  ";
    ITEM6C = "6c - Copia o texto impresso";
    ITEM7 = cp("7  - Número de Vias ");
}

void PrintSelection::choose(int command, int choice) {
    switch (command) {
        case 41: QUEIMP = std::clamp(choice, 1, 16); break;
        case 42: QUEMOD = std::min(choice, AQUEIT2[QUEIMP - 1]); break;
        case 43: QUEPAG = std::min(choice, AQUEIT3[QUEIMP - 1]); break;
        case 44: QUECON = std::clamp(choice, 1, 5); break;
        default: return;
    }
    MONTA_ITENS();
}

std::vector<std::string> PrintSelection::summary(const std::string& printer) const {
    return {ITEM1, ITEM2, ITEM3, ITEM4, "Impressora " + printer, ITEM6A + "= " + MOSIMP, ITEM6B + "= " + MOSTEL,
            ITEM6C + "= " + MOSCPF, ITEM7 + CVIAS()};
}

}  // namespace tarvo
