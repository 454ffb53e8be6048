#include "declarations/work_clock.h"

#include <algorithm>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/text.h"
#include "store/record_io.h"

namespace tarvo::declarations {
namespace {

constexpr int kMaxCounter = 999999;  // TEM_USO and TAM_USO are N6

int seconds_since(const Declaration& d, const DateTime& now) {
    int elapsed = now.seconds - d.INI_DECLA;
    if (elapsed < 0) elapsed += 86399;  // passed midnight
    return elapsed;
}

void append_usolog(DeclarationSession& s, int elapsed) {
    store::UsoLogRecord r;
    r.NOMEAG = s.settings.NOMEAG;
    r.CPF = s.decl.reg.CPF;
    r.NOMECONTR = s.decl.reg.NOMECONTR;
    r.DATAUSO = today();
    r.INIUSO = hhmmss(s.session_start.seconds);
    r.FIMUSO = TIME();
    r.TEMUSO = hhmmss(s.session_seconds + elapsed);
    if (s.usage_entries) s.usage_entries->push_back(std::move(r));
    else append_usage_log(s.access(), {r});
}

}  // namespace

void append_usage_log(store::Access& a, const std::vector<store::UsoLogRecord>& entries) {
    if (entries.empty() || !a.ABERTURA(73)) return;
    store::Table& t = a.area(73);
    for (const store::UsoLogRecord& r : entries) {
        // A log held too long by another terminal: the remaining entries are not waited for.
        if (!t.is_open() || !a.ADD_REC(t, 5)) break;
        store::write_record(t, r);
        t.unlock();
    }
    a.release(73);
}

std::string hhmmss(int seconds) {
    seconds = std::max(0, seconds);
    const int h = std::min(99, seconds / 3600);
    return STRZERO(h, 2) + ":" + STRZERO((seconds / 60) % 60, 2) + ":" + STRZERO(seconds % 60, 2);
}

int VETEMPO(DeclarationSession& s, int mode) {
    Declaration& d = s.decl;
    const DateTime now = clock().now();
    if (d.SEMHORA) d.INI_DECLA = now.seconds;
    const int elapsed = seconds_since(d, now);
    const int total = std::min<long long>(kMaxCounter, (long long)(d.reg.TEM_USO) + elapsed);
    if (mode == 3) append_usolog(s, elapsed);
    return total;
}

void restart_work_clock(DeclarationSession& s, int seconds) {
    Declaration& d = s.decl;
    const DateTime now = clock().now();
    s.session_seconds += seconds_since(d, now);
    d.reg.TEM_USO = seconds;
    d.INI_DECLA = now.seconds;
}

int VETAMHO(DeclarationSession& s) {
    long long bytes = 0;
    for (int n = 1; n <= 21; ++n) {
        if (n == 13 || !s.decl.list_open(n)) continue;
        store::Table& t = s.decl.list(n);
        const long long header = 32 + 32 * (long long)(t.field_count()) + 1;
        bytes += (long long)(t.layout().record_length()) * t.record_count() + header + 1;
    }
    return int(std::min<long long>(bytes, kMaxCounter));
}

}  // namespace tarvo::declarations
