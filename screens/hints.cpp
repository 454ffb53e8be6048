#include "screens/hints.h"

#include "core/cp850.h"
#include "core/text.h"
#include "ui/statusbar.h"

namespace tarvo {

std::string rodape_text(int n) {
    const char* text = nullptr;
    switch (n) {
        case 1: text = "Alt F4=Tela Aux. Crtl Enter= Envia p/ Tela Aux. Alt U Valores mensais"; break;
        case 2: return pad_center("Alt F1=Tela Aux. Alt +=Todos campos ", 80);
        case 3:
            text = "Alt F5=Tela Aux. Ctrl Enter=Envia p/Tela Aux. Alt O=Organiza Alt P=Lança parcelas Alt Q=Mostra Imóveis";
            break;
        case 4: text = "[Tab]=Muda para Dependentes"; break;
        case 5: text = "INS=Inclui DEL=Elimina TAB=Fim pag Alt Z ou X=Zoom"; break;
        case 6: text = "Tab=Pagamentos efetuados"; break;
        case 8: text = "Selecione a impressora com [S]"; break;
        case 9: text = "INS=Inclui DEL=Elimina TAB=Volta Alt L=n linhas "; break;
        case 11: text = "TAB=Cálculo do Imposto"; break;
        case 13: text = "[ESC] Volta p/ Declaração [INS] Inclui um Ganho [DEL] Elimina o Ganho"; break;
        case 14: text = "Alt U=Valor mensal"; break;
        case 15: text = "Digite só o valor do INSS. Os valores da pensão e dependentes vem da tela 4"; break;
        case 16: text = "ENTER no mês calcula o custo | ESC - Sai"; break;
        case 17: text = "Shift TAB - volta para cálculos"; break;
        case 19: text = "Anote dados repetitivos - Crtl Enter - Transfere os dados"; break;
        default: return "";
    }
    return cp(text);
}

void MRODAPE(Ui& ui, int n) { set_status_text(ui, rodape_text(n)); }

}  // namespace tarvo
