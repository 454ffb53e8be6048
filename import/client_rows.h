// A change to one client's rows of the data folder made in one step: the client's lock is
// held (no save or load of the client runs meanwhile), an unfinished save of the client is
// completed first, and a client whose declaration is open on a terminal is left alone (that
// terminal would write its working copies back over the change). The client's current rows
// are read; the rows given replace them, each table whole, through the journal of the saves,
// so that a crash leaves the client either as before or as imported.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "declarations/client_lock.h"
#include "import/values.h"
#include "store/access.h"

namespace tarvo::import {

class ClientChange {
public:
    explicit ClientChange(store::Access& access) : access_(access) {}

    // Takes the client, waiting while another terminal saves or loads it (the status line;
    // Esc gives up). False with why (code page 850): given up, an unfinished save that could
    // not be completed, the declaration open on a terminal (unless only reading: the rows
    // as last saved are read then, and nothing is written).
    [[nodiscard]] bool begin(const std::string& cpf, std::string& why, bool only_reading = false);
    const std::string& cpf() const { return cpf_; }
    // begin() for a registered client, with its rows of `table`; false, told to the operator
    // with the file that was not imported, and why.
    [[nodiscard]] bool begin_registered(const std::string& cpf, int table, std::vector<Row>& rows, const std::string& file,
                                        std::string& why);

    // The client's register record as it stands; none when the client is not registered.
    bool registered() const { return registered_; }
    const Row& register_row() const { return register_; }
    // The client's rows of table `table` (1-21, not 9) as they stand, in the table's order.
    [[nodiscard]] bool rows(int table, std::vector<Row>& out, std::string& why);

    // What the change writes: the table's rows replaced whole, the register record written.
    void replace(int table, const std::vector<Row>& rows);
    void write_register(const Row& row);

    // True when what the change writes is what the client already holds (each table's rows
    // and the register as they stand): a file imported again changes nothing.
    [[nodiscard]] bool unchanged();

    // Writes the change (the journal, then the tables). False when it could not be written
    // (told to the operator); the client is then as before, or completed by the next save.
    [[nodiscard]] bool commit();

private:
    // A row's image as the change stores it: the client's, live.
    std::string stored_image(int number, const std::string& image) const;

    store::Access& access_;
    std::string cpf_;
    declarations::ClientLock lock_;
    bool registered_ = false;
    Row register_{9};
    std::string register_read_;  // the register record as begin() read it
    std::map<int, std::vector<std::string>> tables_;
    std::map<int, std::vector<std::string>> read_;  // the rows each table held, as rows() read them
    bool write_register_ = false;
};

}  // namespace tarvo::import
