#include "declarations/save_group.h"

#include "core/clock.h"
#include "core/cp850.h"
#include "store/durable.h"

namespace tarvo::declarations {

bool SaveGroup::holds(const std::string& cpf) const {
    const std::string client = stored_cpf(cpf);
    for (const Member& m : members_)
        if (m.journal.cpf == client) return true;
    return false;
}

bool SaveGroup::due() const {
    if (members_.empty()) return false;
    return members_.size() >= limits_.clients || clock().monotonic_ms() - first_added_ms_ >= limits_.age.count();
}

void SaveGroup::add(ClientLock lock, Journal journal) {
    if (members_.empty()) first_added_ms_ = clock().monotonic_ms();
    members_.push_back({std::move(lock), std::move(journal)});
}

std::vector<SaveGroup::Outcome> SaveGroup::commit(const std::function<void(const std::string& cpf)>& member) {
    std::vector<Member> members = std::move(members_);
    members_.clear();
    std::vector<Outcome> out;
    std::vector<Journal> journals;  // the locks stay with `members` until the end
    for (Member& m : members) {
        out.push_back({m.journal.cpf, ApplyResult::Failed});
        journals.push_back(std::move(m.journal));
    }
    if (members.empty()) return out;
    const std::string folder = access_.settings.data_folder;
    const std::string path = group_journal_path(folder, journals.front().cpf, journals.front().terminal);

    // 1. The group's journal, durable: from here on every member's save stands.
    try {
        write_journal_file(folder, path, encode_group_journal(journals));
    } catch (const std::exception& e) {
        if (member) member(journals.front().cpf);
        access_.op().error(cp("Gravação não concluída: ") + e.what());
        return out;  // nothing written: every member as before
    }

    // 2. Each member into the tables, which stay open from one member to the next (set
    // aside before the sync, so that their indexes are written by then), then everything
    // written synced once.
    std::vector<std::string> files;
    std::size_t applied = 0;
    try {
        for (; applied < members.size(); ++applied) {
            if (member) member(journals[applied].cpf);
            const ApplyResult r = apply_tables(access_, journals[applied], files, nullptr, true);
            if (r != ApplyResult::Done) {
                out[applied].result = r;
                break;
            }
        }
        release_lists(access_);
    } catch (const std::exception& e) {
        // The tables closed: what they hold is read again when opened.
        for (int n = 1; n <= 21; ++n)
            if (n != 9) access_.close(n);
        access_.op().error(cp("Gravação não concluída: ") + e.what());
        return out;
    }
    if (applied < members.size()) {
        // The journal stays whole (replaying a member already applied changes nothing); what
        // was applied is made durable all the same.
        try {
            store::sync_files(files);
        } catch (const std::exception& e) {
            access_.op().error(cp("Gravação não concluída: ") + e.what());
            return out;
        }
        for (std::size_t k = 0; k < applied; ++k) out[k].result = ApplyResult::Done;
        return out;
    }
    if (!finish_journal(access_, files, path)) return out;
    for (Outcome& o : out) o.result = ApplyResult::Done;
    return out;
    // The members' locks go with `members`.
}

}  // namespace tarvo::declarations
