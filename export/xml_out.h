// The declaration document as it is written: attributes appended to the text of the
// current section, which is then appended to the open file and the text emptied, so
// the whole document is never held in memory.
#pragma once

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/date.h"
#include "export/format.h"

namespace tarvo::exporter {

// The export stops: a value its format cannot hold, a file that cannot be written. The
// text (code page 850) is the message for the operator.
class ExportRefused : public std::runtime_error {
public:
    explicit ExportRefused(const std::string& text) : std::runtime_error(text) {}
};

class XmlOut {
public:
    // Receives the text at each flush (false: it could not be written); without one the
    // text stays in the buffer.
    using Sink = std::function<bool(std::string_view)>;
    explicit XmlOut(Sink sink = {}) : sink_(std::move(sink)) {}

    // Markup as written ("<rendPJ", "</rendPJ>", ">").
    XmlOut& put(std::string_view markup);
    // One attribute: a blank, the name, "=", the quoted value, then the closing text.
    XmlOut& money(std::string_view name, double value, int closing = kOpen) { return num(name, value, kMoney, closing); }
    XmlOut& num(std::string_view name, double value, int mode, int closing = kOpen);
    XmlOut& text(std::string_view name, std::string_view value, int closing = kOpen);  // folded (T)
    XmlOut& raw(std::string_view name, std::string_view value, int closing = kOpen);   // as stored (raw)
    XmlOut& two_digits(std::string_view name, std::string_view value, int closing = kOpen);
    XmlOut& cpf(std::string_view name, std::string_view value, int closing = kOpen);
    XmlOut& date(std::string_view name, Date value, int closing = kOpen);
    // A value already in its final form (a constant or a mask), written untrimmed.
    XmlOut& lit(std::string_view name, std::string_view value, int closing = kOpen);

    // Appends the text to the file and empties it.
    void flush();
    const std::string& buffer() const { return text_; }
    std::string take();  // the text, emptied

private:
    XmlOut& attr(std::string_view name, const std::string& quoted_value);
    Sink sink_;
    std::string text_;
};

// Attributes written as money zero ("0,00"), in the order given; the last one takes `closing`.
void zeros(XmlOut& out, std::initializer_list<const char*> names, int closing = kOpen);

}  // namespace tarvo::exporter
