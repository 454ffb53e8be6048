// The pick lists of the client register (the data folder's table 9): the short list of
// names, the full list with the office's totals in CPF, name or status order, the
// details window of a client, the rural-only filter and the folder list.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace tarvo {

struct Ui;

namespace store {
class Access;
class Table;
}  // namespace store

// Index orders of the client register.
inline constexpr std::size_t kClientCpfOrder = 1, kClientNameOrder = 2, kClientStatusOrder = 3;

// What the client lists work with: the screen, the tables (table 9 of the current data
// folder open in its area, or opened on first use; the status texts of table 66), and the
// selection's values that a pick sets.
struct ClientLists {
    ClientLists(Ui& ui, store::Access& access) : ui(ui), access(access) {}
    Ui& ui;
    store::Access& access;

    std::string CPF;                    // the client picked (11 digits)
    std::string NOMECONTR;              // and its name
    std::function<void()> show_client;  // shows the picked client on the selection form
    std::function<void()> MOS_PEND;     // F11 in a list: the client's pending warnings
    bool rux_only = false;              // the F8 filter: only clients with rural activity
};

// The office's totals shown under the full list.
struct ClientTotals {
    int total = 0;      // declarations
    int delivered = 0;  // with a receipt number (RECIBOATU)
    int simple = 0;     // USAPADRAO "S"
    int complete = 0;   // USAPADRAO "N"
    int rural = 0;      // TEMRURAL "S"
};
// Counts the clients the register shows (its filter applies); the table keeps its
// order and record.
ClientTotals client_totals(store::Table& table9);
std::string client_totals_line(const ClientTotals& t);

// The status texts of table 66 by code (empty when the table is missing).
std::map<int, std::string> status_texts(store::Access& access);

// GERAL: mode 1 the short list (name, CPF, status) used while the name is typed; other
// modes the full list with the totals. `order` 0 keeps the register's order. True when a
// client was taken (ENTER ran).
bool GERAL(ClientLists& lists, int mode, std::size_t order = 0);
bool GERAL1(ClientLists& lists);  // full list in CPF order
bool GERAL4(ClientLists& lists);  // full list in status order
bool GERAL5(ClientLists& lists);  // full list in name order

// ENTER: takes the client under the cursor of table 9 (CPF and name) and shows it.
void ENTER(ClientLists& lists);

// MOS_DETAL: the "Detalhes" window of the client at table 9's current record; any key
// closes it. The e-CAC access code and password show masked.
void MOS_DETAL(Ui& ui, const store::Table& table9);

// A secret (the e-CAC access code or password) as lists show it: nothing when empty, else
// eight asterisks (its length is not told either).
std::string masked_secret(const std::string& secret);

// SO_RUX: switches the rural-only filter of table 9 on or off, then shows the list in
// CPF order.
bool SO_RUX(ClientLists& lists);

// MOS_DIR: the terminal's folder list (table 50); the folder chosen, "" after Esc.
std::string MOS_DIR(Ui& ui, store::Access& access);

}  // namespace tarvo
