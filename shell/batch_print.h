// The batch print: the print run of the menu for the clients of a folder, without the
// screen, each client's pages rendered to a PDF (one PDF for a report of the whole folder).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarvo {

struct Program;
class BatchOperator;

struct BatchPrintOptions {
    int report = 0;           // --relatorio: the report of the print selection (1..16)
    std::vector<int> pages;   // --paginas: page choices printed one after the other
    std::string pdf_folder;   // --pdf: where the PDFs go
    std::string letter;       // --carta: the letter of report 8
};

// Reads --relatorio, --paginas, --pdf and --carta as the command line gave them; the reason when they
// are wrong (empty when they are right).
std::string batch_print_options(const std::string& report, const std::string& pages, const std::string& pdf,
                                const std::string& letter, BatchPrintOptions& out);

// Prints the clients `args` (CPF arguments when `named`, else the register's own CPFs):
// "CPF;impresso;FILE.pdf" on standard output for each client printed, "CPF;erro" for the others;
// a report of the whole folder gives one line "pasta;impresso;FILE.pdf". `cpf_of` turns a CPF
// argument into its 11 digits (empty, with the message, when it is not one). Answers the
// clients that failed.
std::vector<std::string> print_clients(Program& p, BatchOperator& op, const BatchPrintOptions& options,
                                       const std::vector<std::string>& args, bool named,
                                       const std::function<std::string(const std::string&)>& cpf_of);

}  // namespace tarvo
