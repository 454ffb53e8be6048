// The message catalogue of the check (table 54, LisErro), read once per run.
#include "core/cp850.h"
#include "core/text.h"
#include "check/confere.h"
#include "store/access.h"
#include "store/table.h"

namespace tarvo::check {

const Message* Catalogue::find(int code) const {
    const auto it = messages.find(code);
    return it == messages.end() ? nullptr : &it->second;
}

bool load_catalogue(store::Access& access, Catalogue& catalogue, std::string& why) {
    catalogue.messages.clear();
    const bool was_open = access.is_open({54, store::Role::Table});
    if (!was_open && (!access.ABERTURA(54) || !access.is_open({54, store::Role::Table}))) {
        why = cp("A tabela de mensagens da conferência (LISERRO.DBF) não foi encontrada na pasta ") +
              access.settings.install_folder;
        return false;
    }
    store::Table& t = access.area(54);
    const int code = t.field_index("CODERR"), text = t.field_index("DESCRI"), grau = t.field_index("GRAU"),
              page = t.field_index("PAGINA");
    if (code >= 0 && text >= 0 && grau >= 0) {
        const std::size_t order = t.order();
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip()) {
            Message m;
            m.DESCRI = trim(t.get(std::size_t(text)).text());
            m.GRAU = int(t.get(std::size_t(grau)).number());
            if (page >= 0) m.PAGINA = int(t.get(std::size_t(page)).number());
            catalogue.messages[int(t.get(std::size_t(code)).number())] = m;
        }
        t.set_order(order);
    }
    if (!was_open) access.close(54);
    if (catalogue.messages.empty()) {
        why = cp("A tabela de mensagens da conferência (LISERRO.DBF) está vazia ou danificada.\n"
                 "Apague-a: o programa a instala de novo ao iniciar.");
        return false;
    }
    return true;
}

}  // namespace tarvo::check
