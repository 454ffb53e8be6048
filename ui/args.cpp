#include "ui/args.h"

#include "core/text.h"

namespace tarvo {

std::vector<MainArg> parse_main_args(const std::vector<std::string>& args) {
    static constexpr std::string_view kPrefixes = "\\/-+#$@&";
    std::vector<MainArg> out;
    for (const std::string& a : args) {
        MainArg m;
        std::string_view rest = a;
        if (rest.starts_with("--")) {
            m.prefix = "--";
            rest.remove_prefix(2);
        } else if (!rest.empty() && kPrefixes.find(rest.front()) != std::string_view::npos) {
            m.prefix = std::string(1, rest.front());
            rest.remove_prefix(1);
        }
        const std::size_t split = rest.find_first_of(":=");
        if (split == std::string_view::npos) {
            m.name = UPPER(rest);
            m.value = std::string(rest);
        } else {
            m.name = UPPER(rest.substr(0, split));
            m.value = std::string(rest.substr(split + 1));
        }
        out.push_back(std::move(m));
    }
    return out;
}

std::string GETMAINVALUE(const std::vector<MainArg>& args, std::string_view name, std::optional<std::string_view> prefix) {
    const std::string wanted = UPPER(name);
    for (const MainArg& a : args)
        if (a.name == wanted && (!prefix || prefix->empty() || *prefix == a.prefix)) return a.value;
    return {};
}

std::string GETMAINVALUE(const std::vector<MainArg>& args, int position) {
    if (position < 1 || position > int(args.size())) return {};
    return args[std::size_t(position - 1)].value;
}

}  // namespace tarvo
