#include "model/lcdpr_layout.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tarvo::lcdpr {

const RecordLayout* record_layout(std::string_view type) {
    static const std::vector<RecordLayout> layouts = {
        // Opening and the producer: the start of the period ("0" regular) comes before the
        // special situation ("0" normal, "1" death, "2" estate, "3" departure) and its date.
        {"0000", {"NOME_ESC", "COD_VER", "CPF", "NOME", "IND_SIT_INI_PER", "SIT_ESPECIAL", "DT_SIT_ESP", "DT_INI", "DT_FIN"}},
        // The way of taxation: "1" the cash book, "2" 20 % of the revenue.
        {"0010", {"FORMA_APUR"}},
        {"0030", {"ENDERECO", "NUM", "COMPL", "BAIRRO", "UF", "COD_MUN", "CEP", "NUM_TEL", "EMAIL"}},
        {"0040",
         {"COD_IMOVEL", "PAIS", "MOEDA", "CAD_ITR", "CAEPF", "INSCR_ESTADUAL", "NOME_IMOVEL", "ENDERECO", "NUM", "COMPL",
          "BAIRRO", "UF", "COD_MUN", "CEP", "TIPO_EXPLORACAO", "PARTICIPACAO"}},
        {"0045", {"COD_IMOVEL", "TIPO_CONTRAPARTE", "ID_CONTRAPARTE", "NOME_CONTRAPARTE", "PERC_CONTRAPARTE"}},
        {"0050", {"COD_CONTA", "PAIS_CTA", "BANCO", "NOME_BANCO", "AGENCIA", "NUM_CONTA"}},
        {"Q100",
         {"DATA", "COD_IMOVEL", "COD_CONTA", "NUM_DOC", "TIPO_DOC", "HISTORICO", "ID_PARTIC", "TIPO_LANC", "VL_ENTRADA",
          "VL_SAIDA", "SLD_FIN", "NAT_SLD_FIN"}},
        // The month's entries and expenses, and the balance accumulated up to its end.
        {"Q200", {"MES", "VL_ENTRADA", "VL_SAIDA", "SLD_FIN", "NAT_SLD_FIN"}},
        {"9999", {"IDENT_NOM", "IDENT_CPF_CNPJ", "IND_CRC", "EMAIL", "FONE", "QTD_LIN"}},
    };
    for (const RecordLayout& l : layouts)
        if (type == l.type) return &l;
    return nullptr;
}

namespace {

std::size_t index_of(const RecordLayout* layout, std::string_view field) {
    if (layout)
        for (std::size_t i = 0; i < layout->fields.size(); ++i)
            if (field == layout->fields[i]) return i;
    return std::string_view::npos;
}

}  // namespace

RecordOut::RecordOut(std::string_view type) : layout_(record_layout(type)) {
    if (!layout_) throw std::invalid_argument("LCDPR record " + std::string(type));
    values_.resize(layout_->fields.size());
}

RecordOut& RecordOut::set(std::string_view field, std::string value) {
    const std::size_t i = index_of(layout_, field);
    if (i == std::string_view::npos) throw std::invalid_argument("LCDPR field " + std::string(field));
    for (char& c : value)
        if (c == '|' || c == '\r' || c == '\n') c = ' ';
    values_[i] = std::move(value);
    return *this;
}

std::string RecordOut::line() const {
    std::string out = layout_->type;
    for (const std::string& v : values_) out += "|" + v;
    return out;
}

RecordIn::RecordIn(std::string_view line) {
    // A line written between separators ("|0000|...|") as some programs write them.
    if (line.size() > 1 && line.front() == '|' && line.back() == '|') {
        line.remove_prefix(1);
        line.remove_suffix(1);
    }
    std::size_t at = 0;
    bool first = true;
    for (;;) {
        const std::size_t next = line.find('|', at);
        const std::string_view part = line.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
        if (first) type_ = std::string(part);
        else values_.emplace_back(part);
        first = false;
        if (next == std::string_view::npos) break;
        at = next + 1;
    }
    layout_ = record_layout(type_);
}

std::string RecordIn::get(std::string_view field) const {
    const std::size_t i = index_of(layout_, field);
    return i < values_.size() ? values_[i] : std::string();
}

std::string amount(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%019lld", static_cast<long long>(std::llround(std::fabs(value) * 100.0)));
    return buf;
}

const char* nature(double balance) { return std::llround(balance * 100.0) > 0 ? "P" : "N"; }

}  // namespace tarvo::lcdpr
