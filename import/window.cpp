#include "import/window.h"

#include <algorithm>
#include <filesystem>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "entry/form_layout.h"
#include "entry/id_valid.h"
#include "entry/list_engine.h"
#include "entry/services.h"
#include "import/assets.h"
#include "import/conversion.h"
#include "import/previous_year.h"
#include "import/readers.h"
#include "model/declaration.h"
#include "store/durable.h"
#include "store/file.h"
#include "store/names.h"
#include "store/table.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo::import {
namespace {


std::string year_of(const char* two) { return "20" + std::string(two); }

// ---------------------------------------------------------------- the menu as data

struct Entry {
    std::string label;  // UTF-8
    int option = 0;
    int variant = 0;
    std::vector<Entry> children;
};

std::vector<Entry> menu_tree() {
    const std::string previous = year_of(year::CANOANTER), current = year_of(year::CANOATUAL);
    return {
        {"&Buscar de programas da Zorva",
         0,
         0,
         {{"&TARVO" + previous, kPreviousYear, 0, {}},
          {"&Palvero 2", kCashBookProgram, 0, {}},
          {"&Arquivos Auxiliares", kAuxiliaryTables, 0, {}},
          {"Bens no formato &TXT", 0, 0, {{"Arquivo só com os Imóveis", kAssetsText, 1, {}}, {"Arquivo com todos os Bens", kAssetsText, 2, {}}}},
          {"Bens no formato &XML", kAssetsXml, 0, {}},
          {"&Comprovante",
           0,
           0,
           {{"&Importar dados", kStatements, 1, {}},
            {"&Editar individual", kStatements, 2, {}},
            {"editar &Grupo", kStatements, 3, {}},
            {"&Transferir dados", kStatements, 4, {}}}},
          {"&C.Leao txt", 0, 0, {{"&Importar dados", kCarneLeaoText, 1, {}}, {"&Instruções", kCarneLeaoText, 2, {}}}},
          {"&Ecac- senha e código", 0, 0, {{"&Importar dados", kAccessCodes, 1, {}}, {"&Instruções", kAccessCodes, 2, {}}}},
          {"&Arquivo LCDPR", kRuralBook, 0, {}}}},
        {"&Buscar de programas da Receita",
         0,
         0,
         {{"&Receita " + previous + " ou " + current, kFilingDeclarations, 0, {}},
          {"&G. Capital " + current, kFilingGains, 0, {}},
          {"&Nro. Recibo " + previous + " ou " + current, kFilingReceipts, 0, {}},
          {"&So a Atividade Rural " + current, kFilingRural, 0, {}},
          {"&Pré-Preenchida da Receita  " + previous, kFilingPrefilled, 0, {}},
          {"Rendimento P.Fisica " + current, kFilingIndividuals, 0, {}},
          {"Carne Leão " + previous, kFilingCarneLeao, 0, {}},
          {"Livro Caixa Rural " + previous, kFilingCashBook, 0, {}}}},
    };
}

// CRIA_MENUCONV: the entries on the window's menu bar; the last one ends the window.
void CRIA_MENUCONV(LMenu& menu, ImportHost& host, bool& done) {
    std::function<void(const Entry&)> put = [&](const Entry& e) {
        if (!e.children.empty()) {
            menu.subMenu(cp(e.label));
            for (const Entry& c : e.children) put(c);
            menu.endMenu();
            return;
        }
        menu.menuItem(cp(e.label), std::function<void()>([&host, option = e.option, variant = e.variant] { SEL_ITEM(host, option, variant); }));
    };
    for (const Entry& e : menu_tree()) put(e);
    menu.menuItem(cp("&Terminar "), std::function<void()>([&host, &done] {
                      done = true;
                      host.ui().input.kill_read();
                  }));
}

// ---------------------------------------------------------------- files

bool folder_exists(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

Kind kind_of_option(int option) {
    switch (option) {
        case kAssetsText: return Kind::AssetsText;
        case kAssetsXml: return Kind::AssetsXml;
        case kCarneLeaoText: return Kind::CarneLeao;
        case kAccessCodes: return Kind::Ecac;
        default: return Kind::Lcdpr;
    }
}

// The word the messages give the kind.
std::string kind_word(Kind k) {
    switch (k) {
        case Kind::AssetsText: return "TXT";
        case Kind::AssetsXml: return "XML";
        case Kind::CarneLeao: return "Leao";
        case Kind::Lcdpr: return "LCDPR";
        case Kind::Ecac: return "ECAC";
        case Kind::Declaration:
        case Kind::Receipts:
        case Kind::Individuals:
        case Kind::CarneLeaoProgram:
        case Kind::CashBookProgram:
        case Kind::Prefilled:
        case Kind::Gains:
        case Kind::Rural: return "DEC";
    }
    return {};
}

// The client of a register: its name, or nothing when not registered.
std::optional<std::string> registered_name(store::Access& access, const std::string& cpf) {
    if (!access.ABERTURA(9) || !access.is_open(store::WorkArea{9, store::Role::Table})) return std::nullopt;
    store::Table& t = access.area(9);
    t.set_order(1);
    if (!t.seek(Value(pad_right(cpf, 11)))) return std::nullopt;
    return trim(t.get("NOMECONTR").text());
}

// ---------------------------------------------------------------- the counts window

}  // namespace

void MOSTRA_CONTAGEM(Ui& ui, const Counts& c) {
    const auto line = [&](int row, const char* label, int n) { ESCRLCOL(ui, kCountsWindow, row, 3, cp(label) + STR(n, 6)); };
    line(2, "A converter ....", c.total);
    line(3, "Convertidos ....", c.done);
    line(4, "Já existente ...", c.existing);
    line(5, "Não converter ..", c.refused);
    line(6, "Faltam ......   ", c.total - c.done - c.existing - c.refused);
}

namespace {

// ---------------------------------------------------------------- the choice list

std::optional<ListDef> choice_list(ListEnv& env, int) {
    store::Access& access = env.d.access;
    if (!access.is_open(store::WorkArea{kLisNome, store::Role::Table})) return std::nullopt;
    ListDef def;
    def.OPC = kChoiceList;
    def.other = &access.area(kLisNome);
    def.window = {3, 2, 21, 77, 6, cp("Marque com S os contribuintes a importar")};
    def.hint = cp("S = importa   Esc = termina a seleção");
    def.columns = list_columns({{"Imp", "IMPRE", "@!"},
                                {" CPF ", "CPF", "@R 999.999.999-99"},
                                {" Nome do Contribuinte ", "NOMECONTR", "@S30"},
                                {"Origem", "ORIGEM", "@S12"},
                                {"Arquivo", "NOMEARQ", "@S20"}});
    def.ULT_POS = 1;
    def.append = false;
    def.deletes = false;
    def.calculator = false;
    // The mark fills its one-letter cell: it waits for the Enter that moves on, which would
    // otherwise open the cell again and take the next Esc.
    def.confirm_typing = true;
    for (std::size_t i = 1; i < def.columns.size(); ++i)
        def.columns[i].entry = [](ListEditor&, Value&) { return CellEntry::Stay; };
    def.columns[0].check = [](ListEditor& ed, Value& v) {
        const std::string mark = UPPER(trim(v.text()));
        if (mark.empty() || mark == "S" || mark == "N") {
            v = Value(mark);
            return true;
        }
        ed.op().error(cp("Marque com S (sim) nos que deseja importar."));
        return false;
    };
    return def;
}

void show_instructions(Operator& op, int option) {
    if (option == kCarneLeaoText) {
        op.message(cp("Essa opção lê um arquivo txt com nome \nCPF do contribuinte+a palavra Leao.txt\n"
                      "Exemplo: 12345678909Leao.txt\nnos rendimentos da Pessoa Física.     \n"
                      "O layout deve obdecer a seguinte ordem:\n mês;nome pagador;cpf;valor;           \n"
                      "A última linha deve conter o número 99 "));
    } else {
        op.message(cp("Essa opção lê o arquivo ECAC.TXT da pasta escolhida,\n"
                      "uma linha por contribuinte: CPF, código de acesso (12),\n"
                      "senha e validade (dd/mm/aaaa), separados por vírgula,\n"
                      "ponto e vírgula, espaço ou TAB. Exemplo:\n"
                      "12345678909;123456789012;minhasenha;31/12/2021\n"
                      "A última linha deve conter o CPF 99999999999"));
    }
}

// The marked files read one by one, with the counts; Esc between two asks to stop.
void import_marked(ImportHost& host, Kind kind, int variant, const std::vector<std::string>& files) {
    Ui& ui = host.ui();
    store::Access& access = host.access();
    Operator& op = access.op();
    ImportEnv env(access);
    env.variant = variant;
    env.other_folders = host.folders();
    Counts counts;
    counts.total = int(files.size());
    DEFINEJAN(ui, kCountsWindow, 0x1F, 0x1E, 0x1F, 8, 25, 15, 55, 2);
    ABREJAN(ui, kCountsWindow);
    MOSTRA_CONTAGEM(ui, counts);
    for (const std::string& file : files) {
        if (op.escape_pressed() && op.ask_yes_no(cp("Abandona a importação dos dados? S/N"), 'N') == 'S') break;
        for (const Outcome& o : CONVARQ(env, kind, file)) (o.existing ? counts.existing : o.imported ? counts.done : counts.refused) += 1;
        // The access codes' file counts its clients, not itself.
        counts.total = std::max(counts.total, counts.done + counts.existing + counts.refused);
        MOSTRA_CONTAGEM(ui, counts);
    }
    FECHAJAN(ui, kCountsWindow);
    access.close_all();
    op.message(cp("Importação concluída: ") + std::to_string(counts.done) + cp(" importado(s), ") +
               (counts.existing ? std::to_string(counts.existing) + cp(" já existente(s), ") : std::string()) +
               std::to_string(counts.refused) + cp(" não importado(s)."));
}

void import_plain_files(ImportHost& host, int option, int variant) {
    Operator& op = host.access().op();
    if ((option == kCarneLeaoText || option == kAccessCodes) && variant == 2) {
        show_instructions(op, option);
        return;
    }
    std::string source, destination;
    if (!PEGAOSDIR(host, option, source, destination)) return;
    store::Access& access = host.access();
    if (option == kAuxiliaryTables) {
        (void)copy_auxiliary_tables(access, source, destination);
        return;
    }
    const Kind kind = kind_of_option(option);
    if (kind == Kind::Ecac) {
        import_marked(host, kind, variant, {store::join_path(source, "ECAC.TXT")});
        return;
    }
    const std::vector<std::string> files = source_files(kind, source);
    if (files.empty()) {
        const std::size_t texts =
            kind == Kind::Lcdpr ? store::folder_entries(source, [](const std::string& n) { return UPPER(n).ends_with(".TXT"); }).size() : 0;
        if (texts > 0)
            op.message("Embora tenham " + STR(double(texts), 3) + cp(" aquivos .TXT nessa pasta\nnão tem nenhuma com a palavra LCDPR no nome!"));
        else
            op.message(cp("O local escolhido não contém os arquivos solicitados"));
        return;
    }
    if (fill_choice_list(access, kind, source, files) == 0) {
        op.message("Encontrados " + STR(double(files.size()), 4) + " arquivos " + kind_word(kind) +
                   cp("\nmas nenhum dos CPF na pasta Indicada"));
        access.close(kLisNome);
        return;
    }
    edit_choice_list(host, access);
    const std::vector<std::string> marked = marked_files(access);
    if (marked.empty()) {
        op.message(cp("Nenhum contribuinte foi marcado para a importação.\nMarque com S (sim) nos que deseja importar.    "));
        return;
    }
    std::vector<std::string> paths;
    for (const std::string& name : marked) paths.push_back(store::join_path(source, name));
    import_marked(host, kind, variant, paths);
}


// CONVDISCO(kind) with LEIA_DISCO: the filing program's declaration files of the source folder
// listed (a rectifying declaration hiding its original), chosen and converted.
void CONVDISCO(ImportHost& host, int kind) {
    std::string source, destination;
    const int option = kind == kConvReceipts      ? kFilingReceipts
                       : kind == kConvPrefilled   ? kFilingPrefilled
                       : kind == kConvIndividuals ? kFilingIndividuals
                       : kind == kConvCarneLeao   ? kFilingCarneLeao
                       : kind == kConvCashBook    ? kFilingCashBook
                       : kind == kConvGains       ? kFilingGains
                       : kind == kConvRural       ? kFilingRural
                                                  : kFilingDeclarations;
    if (!PEGAOSDIR(host, option, source, destination)) return;
    store::Access& access = host.access();
    Operator& op = access.op();
    op.status("Processando...");
    int total = 0;
    const std::vector<FoundDeclaration> found = LEIA_DISCO(source, &total, kind);
    op.status("");
    if (total == 0) {
        op.message(cp("O local escolhido não contém a informação pedida da Receita"));
        return;
    }
    if (found.empty()) {
        op.message("Na pasta existem " + STR(double(total), 4) + cp(" declarações, mas não da seleção pedida"));
        return;
    }
    if (!access.ABERTURA(kLisNome, true) || !access.is_open(store::WorkArea{kLisNome, store::Role::Table})) return;
    store::Table& list = access.area(kLisNome);
    list.zap();
    for (const FoundDeclaration& d : found) {
        if (!list.append_blank()) break;
        list.put("NOMEARQ", Value(d.file));
        list.put("CPF", Value(d.cpf));
        list.put("NOMECONTR", Value(d.name));
        list.put("ORIGEM", Value(d.origin));
        list.put("IMPRE", Value(std::string(" ")));
    }
    list.commit();
    list.set_order(1);
    edit_choice_list(host, access);
    const std::vector<std::string> marked = marked_files(access);
    if (marked.empty()) {
        op.message(cp("Nenhum contribuinte foi marcado para a conversão.\nMarque com S (sim) nos que deseja converter.    "));
        return;
    }
    std::vector<std::string> paths;
    for (const std::string& name : marked) {
        const auto it = std::find_if(found.begin(), found.end(), [&](const FoundDeclaration& d) { return d.file == name; });
        const std::string word = it == found.end() ? std::string() : it->origin.substr(0, 5);
        if (kind == kConvDeclaration && (word == "Saida" || word == "Final") &&
            op.ask_yes_no(cp("Essa foi uma declaração ") + word + cp(".\nDeseja converte-la para uma retificação?"), 'N') != 'S')
            continue;
        paths.push_back(store::join_path(source, name));
    }
    const Kind as = kind == kConvDeclaration ? Kind::Declaration : kind == kConvReceipts ? Kind::Receipts : kind == kConvPrefilled ? Kind::Prefilled
                  : kind == kConvCarneLeao ? Kind::CarneLeaoProgram : kind == kConvCashBook ? Kind::CashBookProgram
                  : kind == kConvGains ? Kind::Gains : kind == kConvRural ? Kind::Rural : Kind::Individuals;
    import_marked(host, as, 0, paths);
}

}  // namespace

// ---------------------------------------------------------------- the window

void CONVERT(ImportHost& host) {
    Ui& ui = host.ui();
    LDialog& window = LDLGSHOW(ui, 2, 1, 22, 78, "Importacao de dados ");
    bool done = false;
    {
        LMenu& menu = LMENU(ui, &window);
        CRIA_MENUCONV(menu, host, done);
        menu.create();
        const MenuKeys menu_keys(ui);
        open_menu_bar(ui, 0);
        while (!done) {
            const int key = ui.input.read_key(Input::kForever, Input::Mode::Normal);
            ui.input.clear_kill_read();
            if (key == keys::kEsc && !ui.input.last_key_bound()) break;
        }
    }
    close_dialog(ui, window);
    host.access().close_all();
}

void SEL_ITEM(ImportHost& host, int option, int variant) {
    switch (option) {
        case kAssetsText:
        case kAssetsXml:
        case kAuxiliaryTables:
        case kCarneLeaoText:
        case kRuralBook:
        case kAccessCodes:
            import_plain_files(host, option, variant);
            break;
        case kStatements: CONVFOLHA(host, variant); break;
        case kPreviousYear: CONVIRZORVA(host); break;
        case kFilingDeclarations:
            CONVDISCO(host, kConvDeclaration);
            break;
        case kFilingReceipts:
            CONVDISCO(host, kConvReceipts);
            break;
        case kFilingGains:
            CONVDISCO(host, kConvGains);
            break;
        case kFilingRural:
            CONVDISCO(host, kConvRural);
            break;
        case kFilingPrefilled:
            CONVDISCO(host, kConvPrefilled);
            break;
        case kFilingIndividuals:
            host.access().op().message(cp("Essa opção busca nas declarações do ano ") + year_of(year::CANOATUAL) +
                                       cp("\nos rendimentos de pessoa física mês a mês (Carnê-Leão)."));
            CONVDISCO(host, kConvIndividuals);
            break;
        case kFilingCarneLeao:
            host.access().op().message(cp("Essa opção lê o arquivo exportado pelo programa Carnê-Leão ") + year_of(year::CANOANTER) +
                                       cp("\npara o IRPF ") + year_of(year::CANOATUAL) + cp(": os meses e o livro caixa."));
            CONVDISCO(host, kConvCarneLeao);
            break;
        case kFilingCashBook:
            host.access().op().message(cp("Essa opção lê o arquivo exportado (ou a cópia de segurança) do programa\n") +
                                       cp("Livro Caixa da Atividade Rural ") + year_of(year::CANOANTER) + ".");
            CONVDISCO(host, kConvCashBook);
            break;
        default:
            host.access().op().message(cp("Importação não disponível nesta versão."));
            break;
    }
}

int folder_mode(int option) {
    return option >= kFilingDeclarations && option <= kFilingCashBook && option != kStatements ? 3 : 1;
}

namespace {

// The folder window's description: the source, the destination and (last year of this
// system) last year's installation, each an 80-character folder shown in 73 cells.
FormDef folder_form(const std::string& title, const std::string& from_word, const std::string& to_word, bool install,
                    const std::string& hint) {
    FormDef f;
    f.id = "folders";
    f.window = 4;
    f.title = title;
    f.top = 7;
    f.left = 1;
    f.right = 78;
    f.bottom = install ? 14 : 12;
    f.frame = 2;
    const std::string dots(73 - 8, '.');
    std::string layout = "\n Drive e a pasta " + from_word + "\n @ORIGEM." + dots + "\n Drive e a Pasta " + to_word +
                         "\n @DESTINO" + dots + "\n";
    const auto folder = [&hint](const std::string& name, const char* own_hint) {
        FormField field = entry_field(name, "@S73");
        field.width = 80;
        field.hint = hint.empty() ? cp(own_hint) : hint;
        return with_valid(std::move(field), [name](FormRun& run, Get&) { return ESPCIF(run.op(), run.text(name)); });
    };
    std::vector<LayoutItem> items = {{"ORIGEM", folder("ORIGEM", "Informe a pasta onde estão os arquivos")},
                                     {"DESTINO", folder("DESTINO", "Informe a pasta de dados que receberá os dados")}};
    if (install) {
        layout += " Local onde instalou o TARVO" + year_of(year::CANOANTER) + "\n @INSTALA" + dots + "\n";
        FormField field = entry_field("INSTALA", "@S73");
        field.width = 80;
        field.hint = hint;
        items.push_back({"INSTALA", with_valid(std::move(field), [](FormRun& run, Get&) {
                             (void)ESPCIF(run.op(), run.text("INSTALA"));
                             if (folder_exists(folder_path(run.text("INSTALA")))) return true;
                             run.op().error(cp("Atencão! Pasta não existente."));
                             return false;
                         })});
    }
    for (const char* name : {"ORIGEM", "DESTINO", "INSTALA"}) f.locals[name] = Value(std::string(80, ' '));
    apply_layout(f, layout, items);
    return f;
}

}  // namespace

bool PEGAOSDIR(ImportHost& host, int option, std::string& source, std::string& destination) {
    store::Access& access = host.access();
    Operator& op = access.op();
    Ui& ui = host.ui();
    const int mode = folder_mode(option);
    const bool previous = option == kPreviousYear;
    const std::string before = year_of(year::CANOANTER), now = year_of(year::CANOATUAL);
    const std::string from_word = option == kFilingGains                                 ? "G.Capital"
                                  : mode == 3                                            ? "Receita"
                                  : option == kRuralBook                                 ? "LCDPR"
                                  : previous || option == kAuxiliaryTables ? "TARVO" + before
                                                                                         : "Arquivos";
    const std::string to_word = (mode == 3 ? "TARVO/RUX" : "TARVO") + now;
    // The filing program's saved declarations (DIRPROV) or its transmitted ones (ROTAREANT).
    const bool saved = option == kFilingGains || option == kFilingRural || option == kFilingPrefilled || option == kFilingIndividuals;
    std::string from = trim(host.setting(mode == 1 ? "ROTAANTER" : saved ? "DIRPROV" : "ROTAREANT"));
    if (mode == 3 && saved && from.empty()) from = host.saved_declarations_folder();
    const std::string to = option == kAuxiliaryTables ? access.settings.install_folder : access.settings.data_folder;
    const std::string f1_hint = previous ? cp("Use a Tecla F1 para selecionar as pastas usadas no TARVO") + before : std::string();
    Declaration none(access);
    FormEnv env(ui, none, EntryServices::none());
    FormRun f(env, folder_form(previous ? cp("Importação buscando dados TARVO") + before : cp("Importação de ") + from_word, from_word,
                               to_word, previous, f1_hint));
    f.screen_keys = false;
    if (previous) f.extra_exit_keys = {keys::kF1};
    f.set("ORIGEM", Value(pad_right(from, 80)));
    f.set("DESTINO", Value(pad_right(to, 80)));
    f.set("INSTALA", Value(pad_right(folder_path(host.setting("DIRINST")) + "/", 80)));
    // Last year's folder list, read again when the installation folder changes.
    std::vector<std::string> listed;
    std::string listed_from;
    bool list_found = false;
    const auto load_list = [&] {
        const std::string install = folder_path(f.text("INSTALA"));
        if (install == listed_from) return;
        listed_from = install;
        std::string why;
        list_found = prior_folder_list(install, access.settings.terminal, listed, why);
        if (!list_found) op.message(why);
    };
    f.open();
    if (previous) load_list();
    bool chosen = false;
    for (;;) {
        const FormRead r = f.read();
        if (r.escaped) break;
        if (previous) load_list();
        if (r.key == keys::kF1) {
            if (list_found && !listed.empty()) {
                if (const int k = pick_list(ui, cp("Pastas usadas no TARVO") + before, listed); k > 0) {
                    f.set("ORIGEM", Value(pad_right(listed[std::size_t(k - 1)], 80)));
                    f.paint_values();
                }
            } else if (list_found) {
                op.message(cp("A relação de pastas do TARVO") + before + cp(" está vazia."));
            }
            continue;
        }
        source = folder_path(f.text("ORIGEM"));
        destination = folder_path(f.text("DESTINO"));
        if (!folder_exists(source)) {
            if (op.ask_yes_no(cp("Drive e/ou Pasta de Origem inexistente !!\nContinua procurando?"), 'N') == 'N') break;
            continue;
        }
        if (previous) {
            const std::vector<std::string> missing = missing_prior_tables(source);
            if (!missing.empty()) {
                op.error(cp("Não encontrado o Arquivo ") + missing.front() + cp("\nEntre na pasta indicada para criá-lo"));
                if (op.ask_yes_no(cp("Continua procurando?"), 'N') == 'N') break;
                continue;
            }
        }
        if (destination.size() > 2 && !folder_exists(destination)) {
            if (op.ask_yes_no("Pasta nova para " + (mode == 1 ? " TARVO" + now + "  " : "TARVO/RUX" + now) + cp("?\nCria a nova pasta?"),
                              'N') != 'S')
                continue;
            if (!host.create_folder(destination)) {
                op.error("Problemas ao criar a pasta " + destination);
                continue;
            }
        }
        if (!folder_exists(destination)) continue;
        if (option != kAuxiliaryTables && !host.use_data_folder(destination)) continue;
        std::vector<std::pair<std::string, std::string>> kept;
        kept.emplace_back(mode == 1                                              ? "ROTAANTER"
                          : option == kFilingGains || option == kFilingRural ? "DIRPROV"
                                                                             : "ROTAREANT",
                          source);
        if (option != kAuxiliaryTables) kept.emplace_back("ROTADOANO", destination);
        if (previous) kept.emplace_back("DIRINST", folder_path(f.text("INSTALA")) + "/");
        host.keep_settings(kept);
        chosen = true;
        break;
    }
    f.close();
    return chosen;
}

std::vector<std::string> source_files(Kind kind, const std::string& folder) {
    const auto wanted = [kind](const std::string& name) {
        const std::string u = UPPER(name);
        switch (kind) {
            case Kind::AssetsText: return u.starts_with("BENS") && u.ends_with(".TXT");
            case Kind::AssetsXml: return u.starts_with("BENS") && u.ends_with(".XML");
            case Kind::CarneLeao: return u.ends_with("LEAO.TXT");
            case Kind::Lcdpr: return u.ends_with(".TXT") && u.find("LCDPR") != std::string::npos;
            case Kind::Ecac: return u == "ECAC.TXT";
            case Kind::Declaration:
            case Kind::Receipts:
            case Kind::Individuals:
            case Kind::CarneLeaoProgram:
            case Kind::CashBookProgram:
            case Kind::Prefilled:
            case Kind::Gains:
            case Kind::Rural: return u.ends_with(".DEC") || u.ends_with(".DBK") || u.ends_with(".BAK");
        }
        return false;
    };
    std::vector<std::string> out;
    for (const std::string& path : store::folder_entries(folder, wanted))
        if (!store::not_a_file(path).size()) out.push_back(store::name_of(path));
    return out;
}

void edit_choice_list(ImportHost& host, store::Access& access) {
    register_list(kChoiceList, choice_list);
    Declaration none(access);
    ListEnv env(host.ui(), none);
    (void)EDITA(env, kChoiceList);
}

int fill_choice_list(store::Access& access, Kind kind, const std::string& folder, const std::vector<std::string>& files) {
    if (!access.ABERTURA(kLisNome, true) || !access.is_open(store::WorkArea{kLisNome, store::Role::Table})) return 0;
    store::Table& list = access.area(kLisNome);
    list.zap();
    int rows = 0;
    for (const std::string& name : files) {
        std::string cpf, person, origin = "Arquivo" + kind_word(kind);
        if (kind == Kind::Lcdpr) {
            // The producer of a book is listed, registered or not (the import offers to
            // register it); a file without its opening record is listed without a CPF.
            LcdprHeader h;
            origin.clear();
            if (LCDPR_HEADER(store::join_path(folder, name), h)) {
                cpf = h.cpf;
                person = registered_name(access, cpf).value_or(h.name);
                origin = h.kind + " " + h.year;
            }
        } else {
            cpf = cpf_of_name(name, kind == Kind::CarneLeao ? 1 : 5);
            if (cpf.empty()) continue;
            const std::optional<std::string> who = registered_name(access, cpf);
            if (!who) continue;
            person = *who;
        }
        if (!list.append_blank()) break;
        list.put("NOMEARQ", Value(name));
        list.put("CPF", Value(cpf));
        list.put("NOMECONTR", Value(person));
        list.put("ORIGEM", Value(origin));
        list.put("IMPRE", Value(std::string(" ")));
        ++rows;
    }
    list.commit();
    list.set_order(1);
    access.close(9);
    return rows;
}

std::vector<std::string> marked_files(store::Access& access) {
    std::vector<std::string> out;
    if (!access.is_open(store::WorkArea{kLisNome, store::Role::Table})) return out;
    store::Table& t = access.area(kLisNome);
    t.set_order(1);
    for (t.go_top(); !t.eof(); t.skip())
        if (UPPER(trim(t.get("IMPRE").text())) == "S") out.push_back(trim(t.get("NOMEARQ").text()));
    access.close(kLisNome);
    return out;
}

bool copy_auxiliary_tables(store::Access& access, const std::string& source, const std::string& destination) {
    Operator& op = access.op();
    op.message(cp("Essa opção busca para o ano atual os arquivos\nauxiliares usados no ano anterior.\n"
                  "Os endereços de origem e destino devem ser iguais\nao endereço onde foram instalados os programas."));
    const std::vector<std::string> names = store::folder_entries(access.settings.install_folder, [](const std::string& n) {
        const std::string u = UPPER(n);
        return u.starts_with("AUX") && u.ends_with(".DBF");
    });
    std::string report = cp("Arquivos copiados:;");
    for (const std::string& installed : names) {
        const std::string name = store::name_of(installed);
        const std::string from = store::find_file(store::join_path(source, name));
        if (from.empty()) {
            op.error("Arquivo " + store::join_path(source, name) + cp(" não encontrado!\nEle fica na pasta onde o TARVO") +
                     year_of(year::CANOANTER) + " foi instalado");
            return false;
        }
        std::error_code same;
        if (std::filesystem::equivalent(from, store::join_path(destination, name), same)) continue;
        // A table in use by another terminal is not replaced under it.
        const std::string target = store::find_file(store::join_path(destination, name));
        store::Table guard;
        if (!target.empty() && guard.open(target, store::OpenMode::Exclusive) == store::OpenStatus::Busy) {
            op.error("Arquivo " + target + cp(" está sendo usado por outro terminal; a cópia parou."));
            return false;
        }
        try {
            std::string bytes;
            store::File in = store::File::open(from, false);
            bytes.resize(std::size_t(in.size()));
            in.read_exact(0, bytes.data(), bytes.size());
            store::FileReplacement out(target.empty() ? store::join_path(destination, UPPER(name)) : target, true, "aux");
            out.file().write_at(0, bytes);
            if (!out.commit()) throw std::runtime_error("rename");
        } catch (const std::exception& e) {
            op.error("Arquivo " + name + cp(" não pôde ser copiado: ") + e.what());
            return false;
        }
        report += name + ";";
    }
    op.message(report);
    return true;
}

}  // namespace tarvo::import
