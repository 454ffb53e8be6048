#include "screens/postal_code.h"

#include <cctype>
#include <utility>

#include "core/cp850.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/field_checks.h"
#include "entry/lookups.h"
#include "entry/form.h"
#include "model/declaration.h"
#include "store/table.h"

namespace tarvo {
namespace {

// The 8 digits of a typed CEP (blanks around it and one hyphen allowed); empty otherwise.
std::string cep_digits(std::string_view typed) {
    std::string digits;
    for (char c : trim(typed)) {
        if (std::isdigit(static_cast<unsigned char>(c))) digits.push_back(c);
        else if (c != '-') return {};
    }
    return digits.size() == 8 ? digits : std::string();
}

// The text between the first opening and the first closing tag of `element`.
std::string element_text(const std::string& body, const std::string& element) {
    const std::string open = "<" + element + ">", close = "</" + element + ">";
    const std::size_t start = body.find(open);
    if (start == std::string::npos) return {};
    const std::size_t from = start + open.size();
    const std::size_t end = body.find(close, from);
    if (end == std::string::npos) return {};
    // The five XML entities decoded; line breaks and other control characters blanked.
    static const std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string text;
    for (std::size_t i = from; i < end;) {
        bool entity = false;
        for (const auto& [name, ch] : entities)
            if (body.compare(i, name.size(), name) == 0) {
                text.push_back(ch);
                i += name.size();
                entity = true;
                break;
            }
        if (entity) continue;
        const auto c = static_cast<unsigned char>(body[i++]);
        text.push_back(c < 0x20 || c == 0x7F ? ' ' : char(c));
    }
    return trim(text);
}

// Accents folded (CONVCAR), blanks around cut; an empty text stays empty.
std::string folded(std::string_view s) { return trim(CONVCAR(s)); }

std::string request_url(const std::string& base, const std::string& digits) {
    std::string url = base;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url + "/web_cep.php?cep=" + digits + "&formato=xml";
}

enum Answer { kCode, kState, kCity, kStreetType, kStreet, kDistrict, kText };

}  // namespace

std::vector<std::string> CONSULTARCEP(Operator& op, const CepService& service, std::string_view cep,
                                      std::string_view current_district) {
    const std::string digits = cep_digits(cep);
    if (digits.empty()) {
        op.error("CEP incompleto!");
        return {};
    }
    op.status(cp("Buscando o endereço do CEP..."));
    const HttpReply reply = http_get(request_url(service.base_url, digits), service.limits);
    op.status("");
    if (!reply.ok && !reply.oversize) {
        op.error(cp("Erro ") + cp1252_to_cp850(reply.error) + cp(" na conexão ao buscar o CEP"));
        return {};
    }
    // The reply is foreign text: decoded here, once, and read only up to the cap.
    const std::string body = cp1252_to_cp850(reply.body);
    if (reply.oversize || is_blank(body)) {
        op.error("Ocorreu um erro inesperado ao buscar esse CEP...");
        return {};
    }
    std::vector<std::string> answer(7);
    answer[kCode] = element_text(body, "resultado");
    answer[kText] = element_text(body, "resultado_txt");
    answer[kState] = UPPER(element_text(body, "uf"));
    answer[kCity] = element_text(body, "cidade");
    answer[kStreetType] = element_text(body, "tipo_logradouro");
    answer[kStreet] = element_text(body, "logradouro");
    answer[kDistrict] = element_text(body, "bairro");
    // "Not found" comes with an empty address: its text is the answer.
    if (answer[kCode] == "0") return answer;
    if (!VESIGLA(answer[kState]) || answer[kState] == "EX" || answer[kCity].empty()) {
        op.error("Problemas na busca do CEP!");
        return {};
    }
    answer[kCity] = folded(answer[kCity]);
    answer[kDistrict] = folded(answer[kDistrict]);
    const std::string current = trim(current_district);
    if (!answer[kDistrict].empty() && !current.empty() && answer[kDistrict] != current &&
        op.ask_yes_no(cp("O bairro achado ") + answer[kDistrict] + cp(" está diferente do\ndo atual ") + current +
                          ". Atualiza?",
                      'N') != 'S')
        answer[kDistrict] = current;
    answer[kStreet] = folded(answer[kStreet]);
    const std::size_t de = answer[kStreet].find("- de");
    if (de != std::string::npos) answer[kStreet] = trim_right(answer[kStreet].substr(0, de));
    return answer;
}

namespace {

// The municipality `city` of `state` (capitals without accents compared) in the
// municipality table, then in its second table: its name as the table writes it and its
// code. False when neither has it.
bool find_city(FormEnv& env, std::string_view city, std::string_view state, std::string& name, std::string& code) {
    const std::string wanted = fold_key(trim(city)), uf = UPPER(trim(state));
    if (wanted.empty()) return false;
    const auto match = [&](const store::Table& t) {
        return UPPER(trim(t.get("UNIFED").text())) == uf && fold_key(trim(t.get("NOMEMUNI").text())) == wanted;
    };
    const auto take = [&](const store::Table& t) {
        name = trim(t.get("NOMEMUNI").text());
        code = trim(t.get("NROMUNI").text());
    };
    return find_reference(env, 64, match, take) || find_reference(env, 94, match, take);
}

}  // namespace

std::string BUSCA_CIDADE(FormEnv& env, std::string_view city, std::string_view state) {
    std::string name, code;
    find_city(env, city, state, name, code);
    return code;
}

AddressVars taxpayer_address(Declaration& d) {
    return {[&d](std::string_view name) { return d.get(name).text(); },
            [&d](std::string_view name, const std::string& value) { d.set(name, Value(value)); }};
}

AddressVars asset_address(store::Table& assets) {
    return {[&assets](std::string_view name) { return assets.get(name).text(); },
            [&assets](std::string_view name, const std::string& value) { assets.put(name, Value(value)); }};
}

AddressVars form_address(FormRun& form) {
    return {[&form](std::string_view name) { return form.get(name).text(); },
            [&form](std::string_view name, const std::string& value) { form.set(name, Value(value)); }};
}

bool BUSCA_CEP(FormEnv& env, const CepService& service, std::string_view cep, int target, const AddressVars& address) {
    if (!service.active || trim(service.base_url).empty()) return true;
    if (target < 1 || target > 3) return true;
    Operator& op = env.op();
    const std::vector<std::string> a =
        CONSULTARCEP(op, service, cep, address.get(target == 1 ? "BAIRRO" : "BAIRIMO"));
    if (a.size() != 7) return true;
    const std::string text = folded(a[kText]);
    if (a[kCode] == "0") {
        // The service's reason (after its "sucesso - "); none: the reply is not one.
        const std::string reason = trim(substr(text, 10));
        if (reason.empty()) op.error("Problemas na busca do CEP!");
        else op.message(reason);
        return true;
    }
    const bool single = substr(text, 15, 5) == "unico";
    if (single)
        op.message(cp("       Cep único !!         \nSomente localizada a cidade e UF.\nMantido o endereço anterior"));
    switch (target) {
        case 1:
            address.set("UF", a[kState]);
            address.set("MUNICIPIO", pad_right(a[kCity], 30));
            if (!single) {
                address.set("TIPOEND", pad_right(a[kStreetType], 11));
                address.set("ENDERECO", pad_right(a[kStreet], 37));
                address.set("BAIRRO", pad_right(a[kDistrict], 20));
            }
            address.set("CODMUNI", BUSCA_CIDADE(env, a[kCity], a[kState]));
            break;
        case 2: {
            // The city as the municipality table writes it, with its code; one the tables
            // lack is chosen from the state's list.
            std::string uf = a[kState], city = a[kCity], code;
            // The reply's state was checked before; a pick cancelled keeps its city, without a code.
            if (!find_city(env, a[kCity], uf, city, code)) (void)VEESTADO(env, uf, city, code);
            address.set("UFIMO", uf);
            address.set("MUNICIMO", pad_right(city, 30));
            address.set("CODMIMO", code);
            address.set("CEPIMO", cep_digits(cep));
            if (!single) {
                address.set("ENDEIMO", pad_right(trim(a[kStreetType] + " " + a[kStreet]), 29));
                address.set("BAIRIMO", pad_right(a[kDistrict], 30));
            }
            break;
        }
        case 3:
            address.set("UFIMO", a[kState]);
            address.set("MUNICIMO", pad_right(a[kCity], 30));
            if (!single) {
                address.set("RUAIMO", pad_right(a[kStreetType], 11));
                address.set("ENDEIMO", pad_right(a[kStreet], 30));
                address.set("BAIRIMO", pad_right(a[kDistrict], 20));
            }
            break;
    }
    return true;
}

}  // namespace tarvo
