// The machine's printers: the list of print queues, the default one and print jobs, from
// the CUPS server (libcups). One job per document, named after it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarvo::reports {

class PrintService {
public:
    virtual ~PrintService() = default;
    // The installed print queues, in the server's order; empty when none (or no server).
    virtual std::vector<std::string> printers() = 0;
    // The default queue's name; empty when there is none.
    virtual std::string default_printer() = 0;
    // Prints `file` on `printer` as one job titled `title`: raw (the bytes go to the
    // printer as they are: a text printer) or a PDF. Answers the job's number, 0 on
    // failure with `error` set.
    virtual int submit(const std::string& printer, const std::string& file, const std::string& title, bool raw,
                       int copies, std::string* error) = 0;
};

// CUPS. `server` names the scheduler (a socket path or host[:port]); empty: the one this
// machine is set up for (CUPS_SERVER, client.conf, the local scheduler).
class CupsService : public PrintService {
public:
    explicit CupsService(std::string server = {}) : server_(std::move(server)) {}
    std::vector<std::string> printers() override;
    std::string default_printer() override;
    int submit(const std::string& printer, const std::string& file, const std::string& title, bool raw, int copies,
               std::string* error) override;
    // The title of a job the server knows; empty when it does not know it.
    std::string job_title(int job);

private:
    void select_server() const;
    std::string server_;
};

// The service the program prints through: CUPS unless a test installed another.
PrintService& print_service();
void set_print_service(PrintService* service);  // nullptr restores CUPS

}  // namespace tarvo::reports
