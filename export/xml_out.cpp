#include "export/xml_out.h"

#include "core/cp850.h"
#include "core/numbers.h"

namespace tarvo::exporter {

XmlOut& XmlOut::put(std::string_view markup) {
    text_.append(markup);
    return *this;
}

XmlOut& XmlOut::attr(std::string_view name, const std::string& quoted_value) {
    text_.push_back(' ');
    text_.append(name);
    text_.push_back('=');
    text_.append(quoted_value);
    return *this;
}

XmlOut& XmlOut::num(std::string_view name, double value, int mode, int closing) {
    try {
        return attr(name, CONVNRO(value, closing, mode));
    } catch (const ValueDoesNotFit&) {
        throw ExportRefused(cp("O valor ") + STR(value, 20, 2).substr(STR(value, 20, 2).find_first_not_of(' ')) +
                            " de " + std::string(name) + cp(" não cabe no formato do programa da Receita."));
    }
}

XmlOut& XmlOut::text(std::string_view name, std::string_view value, int closing) {
    return attr(name, POEASPAS(value, closing, 1));
}

XmlOut& XmlOut::raw(std::string_view name, std::string_view value, int closing) {
    return attr(name, POEASPAS(value, closing, 0));
}

XmlOut& XmlOut::two_digits(std::string_view name, std::string_view value, int closing) {
    return attr(name, POEASPAS(value, closing, 2));
}

XmlOut& XmlOut::cpf(std::string_view name, std::string_view value, int closing) {
    return attr(name, quoted(xml_safe(cpf_mask(value)), closing));
}

XmlOut& XmlOut::date(std::string_view name, Date value, int closing) {
    return attr(name, quoted(date_text(value), closing));
}

XmlOut& XmlOut::lit(std::string_view name, std::string_view value, int closing) {
    return attr(name, quoted(xml_safe(value), closing));
}

void XmlOut::flush() {
    if (!sink_ || text_.empty()) return;
    if (!sink_(text_))
        throw ExportRefused(cp("Problemas na gravação da Declaração."));
    text_.clear();
}

std::string XmlOut::take() {
    std::string out;
    out.swap(text_);
    return out;
}

void zeros(XmlOut& out, std::initializer_list<const char*> names, int closing) {
    std::size_t n = 0;
    for (const char* name : names) out.lit(name, "0,00", ++n == names.size() ? closing : kOpen);
}

}  // namespace tarvo::exporter
