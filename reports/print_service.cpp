#include "reports/print_service.h"

#include <cups/cups.h>

#include <fcntl.h>
#include <unistd.h>

namespace tarvo::reports {

void CupsService::select_server() const {
    // The library keeps the server per thread; an empty name goes back to the default.
    cupsSetServer(server_.empty() ? nullptr : server_.c_str());
}

std::vector<std::string> CupsService::printers() {
    select_server();
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        if (!dests[i].instance) out.emplace_back(dests[i].name);
    cupsFreeDests(n, dests);
    return out;
}

std::string CupsService::default_printer() {
    select_server();
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::string out;
    for (int i = 0; i < n && out.empty(); ++i)
        if (dests[i].is_default) out = dests[i].name;
    cupsFreeDests(n, dests);
    return out;
}

int CupsService::submit(const std::string& printer, const std::string& file, const std::string& title, bool raw,
                        int copies, std::string* error) {
    select_server();
    const auto fail = [&](const std::string& what) {
        if (error) *error = what + (cupsLastErrorString() ? std::string(": ") + cupsLastErrorString() : "");
        return 0;
    };
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("Erro de leitura de " + file);
    cups_option_t* options = nullptr;
    int count = cupsAddOption("copies", std::to_string(copies < 1 ? 1 : copies).c_str(), 0, &options);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), title.c_str(), count, options);
    cupsFreeOptions(count, options);
    if (job <= 0) {
        ::close(fd);
        return fail("Impressora " + printer);
    }
    bool ok = cupsStartDocument(CUPS_HTTP_DEFAULT, printer.c_str(), job, title.c_str(),
                                raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    char buffer[65536];
    ssize_t got = 0;
    while (ok && (got = ::read(fd, buffer, sizeof buffer)) > 0)
        ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer, std::size_t(got)) == HTTP_STATUS_CONTINUE;
    ::close(fd);
    ok = ok && got == 0;
    const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str()) == IPP_STATUS_OK;
    if (!ok || !finished) {
        const int result = fail("Impressora " + printer);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
        return result;
    }
    return job;
}

std::string CupsService::job_title(int job) {
    select_server();
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::string out;
    for (int i = 0; i < n; ++i)
        if (jobs[i].id == job) out = jobs[i].title ? jobs[i].title : "";
    cupsFreeJobs(n, jobs);
    return out;
}

namespace {
PrintService* installed = nullptr;
}

PrintService& print_service() {
    static CupsService cups;
    return installed ? *installed : cups;
}

void set_print_service(PrintService* service) { installed = service; }

}  // namespace tarvo::reports
