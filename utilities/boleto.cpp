#include "utilities/boleto.h"

#include <cerrno>
#include <cmath>
#include <set>

#include "core/cp850.h"
#include "core/ids.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "store/durable.h"
#include "store/error.h"
#include "store/names.h"
#include "store/open_table.h"
#include "store/table.h"
#include "utilities/settings_record.h"

namespace tarvo::utilities {

namespace {

constexpr int kDefine = kSettingsTable;
constexpr int kRegister = 9;

std::string ddmmyy(Date d) {
    if (d.empty()) return "000000";
    return cnab_number(d.day(), 2) + cnab_number(d.month(), 2) + cnab_number(d.year() % 100, 2);
}

bool is_cpf(const std::string& cpf) {
    if (cpf.size() != 11) return false;
    for (char c : cpf)
        if (c < '0' || c > '9') return false;
    return cpf_check_digits(cpf.substr(0, 9)) == cpf.substr(9);
}

long long cents(double value) { return std::llround(value * 100.0); }

std::string text_of(const store::Table& t, const char* field) { return trim(t.get(field).text()); }

// The register record of `cpf` in the register that `access` reaches.
bool payer_in(store::Access& access, const std::string& cpf, Payer& p) {
    store::OpenTable reg(access, kRegister);
    if (!reg) return false;
    store::Table& t = *reg.get();
    t.set_order(1);
    if (!t.seek(Value(cpf))) return false;
    p.found = true;
    p.folder = access.settings.data_folder;
    p.NOMECONTR = text_of(t, "NOMECONTR");
    p.TIPOEND = text_of(t, "TIPOEND");
    p.ENDERECO = text_of(t, "ENDERECO");
    p.NUMERO = text_of(t, "NUMERO");
    p.BAIRRO = text_of(t, "BAIRRO");
    p.CEP = text_of(t, "CEP");
    p.MUNICIPIO = text_of(t, "MUNICIPIO");
    p.UF = text_of(t, "UF");
    p.EMAIL = text_of(t, "EMAIL");
    p.VALOREC = t.get("VALOREC").number();
    return true;
}

Boleto boleto_of(const store::Table& t) {
    Boleto b;
    b.NRODOCUM = long(t.get("NRODOCUM").number());
    b.NOSSONRO = long(t.get("NOSSONRO").number());
    b.DATADOC = t.get("DATADOC").date();
    b.VALORDOC = t.get("VALORDOC").number();
    b.NOMESAC = trim_right(t.get("NOMESAC").text());
    b.CPFSAC = trim(t.get("CPFSAC").text());
    return b;
}

// Whether a waiting boleto holds the reference number `n`.
bool reference_waiting(store::Table& boletos, long n) {
    boletos.set_order(1);
    return boletos.seek(Value(double(n)));
}

// Appends `b` with its reference number reserved; the settings record and table 67 are
// open. 0 when it could not.
long record_boleto(store::Access& access, Operator& op, Boleto b) {
    store::Table& def = access.area(kDefine);
    store::Table& boletos = access.area(kBoletoTable);
    def.go_top();
    if (def.eof() || !access.REC_LOCK(def, 5)) {
        op.error(cp("Outro terminal está usando a configuração dos boletos. Tente de novo."));
        return 0;
    }
    const long next = long(def.get("BOL_NOSNRO").number());
    long n = b.NOSSONRO;
    if (n < next || reference_waiting(boletos, n)) {
        n = std::max(n, next);
        while (reference_waiting(boletos, n)) ++n;
        if (n != b.NOSSONRO)
            op.message(cp("O nro de referência ") + std::to_string(b.NOSSONRO) +
                       cp(" já foi usado por outro boleto.\nEste boleto recebe o nro ") + std::to_string(n) + ".");
    }
    if (n > 99999999) {
        def.unlock();
        op.error(cp("Os nros de referência do Banco se esgotaram (99999999)."));
        return 0;
    }
    if (!access.ADD_REC(boletos, 5)) {
        def.unlock();
        op.error(cp("Não foi possível incluir o boleto: outro terminal usando o arquivo de boletos."));
        return 0;
    }
    boletos.put("NRODOCUM", Value(double(b.NRODOCUM)));
    boletos.put("NOSSONRO", Value(double(n)));
    boletos.put("DATADOC", Value(b.DATADOC));
    boletos.put("VALORDOC", Value(b.VALORDOC));
    boletos.put("NOMESAC", Value(b.NOMESAC));
    boletos.put("CPFSAC", Value(b.CPFSAC));
    boletos.unlock();
    def.put("BOL_NOSNRO", Value(double(std::max(next, n + 1))));
    def.unlock();
    return n;
}

}  // namespace

std::string cnab_text(std::string_view cp850, std::size_t width) {
    std::string s = UPPER(CONVCAR(cp850));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = ' ';
    return pad_right(s, width);
}

std::string cnab_number(long long n, std::size_t width) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    if (digits.size() > width) digits = digits.substr(digits.size() - width);
    return std::string(width - digits.size(), '0') + digits;
}

std::string cnab_digits(std::string_view text, std::size_t width) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    if (digits.size() > width) digits = digits.substr(digits.size() - width);
    return std::string(width - digits.size(), '0') + digits;
}

std::string remittance_header(const BankSettings& bank, Date today) {
    std::string r = "01REMESSA01";
    r += cnab_text("COBRANCA", 15);
    r += cnab_digits(bank.BOL_AGENCI, 4);
    r += "00";
    r += cnab_digits(bank.BOL_CONTA, 6);  // account (5) and its check digit (1)
    r += std::string(8, ' ');
    r += cnab_text(bank.BOL_NOME, 30);
    r += "341";
    r += cnab_text("BANCO ITAU SA", 15);
    r += ddmmyy(today);
    r += std::string(294, ' ');
    r += cnab_number(1, 6);
    return r;
}

std::string remittance_detail(const BankSettings& bank, const Boleto& b, const Payer& payer, Date today, int sequence) {
    std::string r = "1";
    if (!is_blank(bank.BOL_CNPJ)) r += "02" + cnab_digits(bank.BOL_CNPJ, 14);
    else r += "01" + cnab_digits(bank.BOL_CPF, 14);
    r += cnab_digits(bank.BOL_AGENCI, 4);
    r += "00";
    r += cnab_digits(bank.BOL_CONTA, 6);
    r += std::string(4, ' ');
    r += "0000";                   // no instruction to cancel (numeric in the bank's layout)
    r += std::string(25, ' ');     // the company's own use
    r += cnab_number(b.NOSSONRO, 8);
    r += std::string(13, '0');     // quantity of currency
    r += cnab_digits(bank.BOL_CARTEI, 3);
    r += std::string(21, ' ');
    r += "I";                      // portfolio code
    r += "01";                     // occurrence: entry of the boleto
    r += cnab_text(cnab_number(b.NRODOCUM, 5), 10);
    r += ddmmyy(b.DATADOC);
    r += cnab_number(cents(b.VALORDOC), 13);
    r += "341";
    r += "00000";                  // collecting branch: chosen by the bank
    r += "17";                     // kind: bill for services rendered
    r += "N";                      // not accepted
    r += ddmmyy(today);
    r += std::string(62, '0');     // instructions, interest, discount, IOF, abatement
    r += "01";                     // the payer is identified by CPF
    r += cnab_digits(b.CPFSAC, 14);
    r += cnab_text(b.NOMESAC, 30);
    r += std::string(10, ' ');
    const std::string street = pad_right(substr(payer.TIPOEND, 0, 5), 5) + " " +
                               pad_right(substr(payer.ENDERECO, 0, 27), 27) + " " + pad_right(payer.NUMERO, 6);
    r += cnab_text(payer.found ? street : std::string(), 40);
    r += cnab_text(payer.BAIRRO, 12);
    r += cnab_digits(payer.CEP, 8);
    r += cnab_text(payer.MUNICIPIO, 15);
    r += cnab_text(payer.UF, 2);
    r += std::string(34, ' ');     // drawer (30) and blanks (4)
    r += "000000";                 // date of late charges: none
    r += "00";                     // days for protest: none
    r += " ";
    r += cnab_number(sequence, 6);
    return r;
}

std::string remittance_trailer(int sequence) { return "9" + std::string(393, ' ') + cnab_number(sequence, 6); }

std::string bank_settings_fault(const BankSettings& bank) {
    const auto digits = [](const std::string& s) {
        std::string d;
        for (char c : s)
            if (c >= '0' && c <= '9') d += c;
        return d;
    };
    if (digits(bank.BOL_AGENCI).size() != 4) return cp("Configure a agência do emitente (4 dígitos).");
    if (digits(bank.BOL_CONTA).size() != 6) return cp("Configure a conta do emitente (5 dígitos e o dígito verificador).");
    if (digits(bank.BOL_CARTEI).empty()) return cp("Configure a carteira de cobrança do emitente.");
    if (is_blank(bank.BOL_CNPJ) && !is_cpf(digits(bank.BOL_CPF))) return cp("Configure o CNPJ ou o CPF do emitente.");
    return {};
}

std::optional<std::string> remittance_file_name(const std::string& folder, Date today) {
    const std::string stem = "C" + cnab_number(today.year() % 100, 2) + cnab_number(today.month(), 2) + cnab_number(today.day(), 2);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string name = stem + letter + ".txt";
        if (store::find_file(store::join_path(folder, name)).empty()) return name;
    }
    return std::nullopt;
}

BankSettings read_bank_settings(store::Access& access) {
    BankSettings s;
    store::OpenTable def(access, kDefine);
    if (!def) return s;
    store::Table& t = *def.get();
    t.go_top();
    if (t.eof()) return s;
    s.BOL_BANCO = text_of(t, "BOL_BANCO");
    if (s.BOL_BANCO.empty()) s.BOL_BANCO = "341";
    s.BOL_AGENCI = text_of(t, "BOL_AGENCI");
    s.BOL_CONTA = text_of(t, "BOL_CONTA");
    s.BOL_NOME = trim_right(t.get("BOL_NOME").text());
    s.BOL_CNPJ = text_of(t, "BOL_CNPJ");
    s.BOL_CPF = text_of(t, "BOL_CPF");
    s.BOL_CARTEI = text_of(t, "BOL_CARTEI");
    s.BOL_NOSNRO = long(t.get("BOL_NOSNRO").number());
    return s;
}

bool write_bank_settings(store::Access& access, Operator& op, const BankSettings& bank) {
    store::OpenTable def(access, kDefine);
    store::Table* locked = lock_settings_record(access, op, def);
    if (!locked) return false;
    store::Table& t = *locked;
    t.put("BOL_BANCO", Value(bank.BOL_BANCO.empty() ? std::string("341") : bank.BOL_BANCO));
    t.put("BOL_AGENCI", Value(bank.BOL_AGENCI));
    t.put("BOL_CONTA", Value(bank.BOL_CONTA));
    t.put("BOL_NOME", Value(bank.BOL_NOME));
    t.put("BOL_CNPJ", Value(bank.BOL_CNPJ));
    t.put("BOL_CPF", Value(is_blank(bank.BOL_CNPJ) ? bank.BOL_CPF : std::string()));
    t.put("BOL_CARTEI", Value(bank.BOL_CARTEI));
    t.put("BOL_NOSNRO", Value(double(bank.BOL_NOSNRO)));
    t.unlock();
    return true;
}

Payer find_payer(store::Access& access, Operator& op, const std::string& cpf, const std::vector<std::string>& other_folders) {
    Payer p;
    if (payer_in(access, cpf, p)) return p;
    for (const std::string& folder : other_folders) {
        if (folder == access.settings.data_folder) continue;
        store::Access other(op);
        other.settings = access.settings;
        other.settings.data_folder = folder;
        const bool found = payer_in(other, cpf, p);
        other.close_all();
        if (found) return p;
    }
    return Payer{};
}

std::string boleto_fault(const Boleto& b, Date today) {
    if (is_blank(b.CPFSAC)) return "Preencha o CPF do Sacado";
    if (!is_cpf(trim(b.CPFSAC))) return cp("CPF do Sacado inválido");
    if (cents(b.VALORDOC) <= 0) return "Preencha o Valor do boleto";
    if (b.DATADOC.empty() || b.DATADOC < today) return cp("Data em branco ou inválida ");
    if (b.NRODOCUM <= 0) return "Preencha o nro interno do documento";
    if (b.NOSSONRO <= 0) return cp("Preencha o nro de referência do Banco");
    return {};
}

long UNICO_BOL(store::Access& access, Operator& op, Boleto b) {
    store::OpenTable def(access, kDefine);
    store::OpenTable boletos(access, kBoletoTable);
    if (!def || !boletos) return 0;
    return record_boleto(access, op, b);
}

int boletos_for_marked(store::Access& access, Operator& op, long first_document, long first_ref, Date today) {
    std::vector<Boleto> wanted;
    {
        store::OpenTable reg(access, kRegister);
        if (!reg) return 0;
        store::Table& t = *reg.get();
        t.set_order(1);
        for (t.go_top(); !t.eof(); t.skip()) {
            if (!yes(t.get("IMPRE").text()) || cents(t.get("VALOREC").number()) <= 0) continue;
            Boleto b;
            b.DATADOC = today;
            b.VALORDOC = t.get("VALOREC").number();
            b.NOMESAC = substr(trim(t.get("NOMECONTR").text()), 0, 30);
            b.CPFSAC = text_of(t, "CPF");
            wanted.push_back(b);
        }
    }
    store::OpenTable def(access, kDefine);
    store::OpenTable boletos(access, kBoletoTable);
    if (!def || !boletos) return 0;
    int count = 0;
    long doc = first_document, ref = first_ref;
    for (Boleto& b : wanted) {
        b.NRODOCUM = doc;
        b.NOSSONRO = ref;
        const long used = record_boleto(access, op, b);
        if (used == 0) break;
        ++count;
        ++doc;
        ref = used + 1;
    }
    op.message(STR(count, 3) + " boletos gerados");
    return count;
}

bool any_boleto_to_edit(store::Access& access, Operator& op) {
    if (!waiting_boletos(access).empty()) return true;
    op.message(cp("Sem boletos para editar. Use essa opcão apenas para alterar valor"));
    return false;
}

std::vector<Boleto> waiting_boletos(store::Access& access) {
    std::vector<Boleto> out;
    store::OpenTable boletos(access, kBoletoTable);
    if (!boletos) return out;
    store::Table& t = *boletos.get();
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip()) out.push_back(boleto_of(t));
    return out;
}

std::string GERA_BOLETO(store::Access& access, Operator& op, Date today, const std::vector<std::string>& other_folders) {
    const BankSettings bank = read_bank_settings(access);
    if (access.is_open(store::WorkArea{kBoletoTable, store::Role::Table})) access.close(kBoletoTable);
    // Held exclusively from the reading to the removal of what was sent.
    if (!access.ABERTURA(kBoletoTable, true)) {
        op.error(cp("Erro! Acesso negado. Outro terminal usando? "));
        return {};
    }
    struct Closer {
        store::Access& a;
        ~Closer() { a.close(kBoletoTable); }
    } closer{access};
    store::Table& t = access.area(kBoletoTable);
    t.set_order(0);
    std::vector<std::uint32_t> sent;
    std::vector<std::string> refused;
    std::string body;
    int sequence = 1;
    for (t.go_top(); !t.eof(); t.skip()) {
        const Boleto b = boleto_of(t);
        if (sent.empty() && refused.empty()) {
            const std::string fault = bank_settings_fault(bank);
            if (!fault.empty()) {
                op.error(fault);
                return {};
            }
        }
        const Payer payer = find_payer(access, op, b.CPFSAC, other_folders);
        if (!payer.found) {
            refused.push_back("CPF " + POEPONTO(b.CPFSAC) + " " + trim(b.NOMESAC));
            continue;
        }
        body += remittance_detail(bank, b, payer, today, ++sequence) + "\r\n";
        sent.push_back(t.recno());
    }
    if (sent.empty() && refused.empty()) {
        op.message(cp("=Não existe boleto cadastrado para ser gerado o arquivo."));
        return {};
    }
    if (!refused.empty()) {
        std::string list;
        for (const std::string& r : refused) list += "\n" + r;
        op.error(cp("O contribuinte não foi localizado em nenhum das pastas \nregistradas. Confira o CPF ou as pastas digitadas.   ") +
                 cp("\nBoletos não enviados (continuam aguardando):") + list);
        if (sent.empty()) return {};
    }
    const std::string folder = access.settings.install_folder;
    std::string name, path;
    for (;;) {
        const std::optional<std::string> n = remittance_file_name(folder, today);
        if (!n) {
            op.error(cp("Erro! Já foram gerados 26 arquivos de remessa hoje (A a Z).\nEnvie-os ao banco e gere o próximo amanhã."));
            return {};
        }
        name = *n;
        path = store::join_path(folder, name);
        const std::string file = remittance_header(bank, today) + "\r\n" + body + remittance_trailer(sequence + 1) + "\r\n";
        try {
            if (store::write_file_atomically(path, file, /*replace=*/false)) break;
            // Another program made that name meanwhile: the next letter.
        } catch (const store::StoreError& e) {
            const int code = e.code();
            if (code == ENOENT) op.error(cp("Erro! Caminho não encontrado"));
            else if (code == EMFILE || code == ENFILE) op.error("Erro! Muitos arquivos abertos. Confira o Config e Autoexec.");
            else if (code == EACCES || code == EPERM) op.error(cp("Erro! Acesso negado. Outro terminal usando? "));
            else op.error("Erro nro: " + STR(code, 3) + "\n" + e.what());
            return {};
        }
    }
    // The file is in place: the boletos it holds leave the table.
    if (refused.empty()) {
        t.zap();
    } else {
        for (std::uint32_t recno : sent) {
            t.go_to(recno);
            t.delete_record();
        }
        t.pack();
    }
    op.message("Arquivo " + name + " gerado com sucesso.");
    return path;
}

}  // namespace tarvo::utilities
