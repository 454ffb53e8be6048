#include "declarations/record_image.h"

#include <map>
#include <utility>

#include "core/text.h"
#include "store/error.h"

namespace tarvo::declarations {

std::string_view zero_text(const store::FieldDef& f) {
    thread_local std::map<std::pair<int, int>, std::string> known;
    auto it = known.find({f.length, f.decimals});
    if (it == known.end()) {
        std::string text(std::size_t(f.length), ' ');
        store::encode_field(f, Value(0.0), text.data());
        it = known.emplace(std::make_pair(f.length, f.decimals), std::move(text)).first;
    }
    return it->second;
}

bool same_name(std::string_view x, std::string_view y) {
    if (x.size() != y.size()) return false;
    if (x == y) return true;
    for (std::size_t k = 0; k < x.size(); ++k)
        if (x[k] != y[k] && upper_char(static_cast<unsigned char>(x[k])) != upper_char(static_cast<unsigned char>(y[k])))
            return false;
    return true;
}

bool same_layout(const std::vector<store::FieldDef>& a, const std::vector<store::FieldDef>& b) {
    if (&a == &b) return true;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type || a[i].length != b[i].length || a[i].decimals != b[i].decimals) return false;
        if (!same_name(a[i].name, b[i].name)) return false;
    }
    return true;
}

std::string convert_image(const store::DbfLayout& from, std::string_view image, const store::DbfLayout& to,
                          std::vector<std::string>* refused) {
    std::string out(to.record_length(), ' ');
    out[0] = image.empty() ? ' ' : image[0];
    char buf[1024];
    for (std::size_t j = 0; j < to.size(); ++j) {
        const store::FieldDef& target = to.field(j);
        const int i = from.find(target.name);
        if (i < 0 || target.type == store::FieldType::Memo) continue;
        const store::FieldDef& source = from.field(std::size_t(i));
        if (source.type == store::FieldType::Memo || target.length > int(sizeof buf)) continue;
        const Value v = store::decode_field(source, image.substr(from.offset(std::size_t(i)), std::size_t(source.length)));
        try {
            store::encode_field(target, store::convert_value(source, v, target), buf);
            out.replace(to.offset(j), std::size_t(target.length), buf, std::size_t(target.length));
        } catch (const store::ValueTooLarge&) {
            if (refused) refused->push_back(target.name);
        }
    }
    return out;
}

}  // namespace tarvo::declarations
