// The saves of a batch committed in groups: the clients' journals gathered (each client's
// lock held from its save until the group commits), then one journal for the whole group
// written durably, every member applied to the tables, the tables synced once and the
// journal removed. A crash leaves every client of the group wholly before (the journal not
// yet durable) or wholly after (whoever opens the folder next completes it), and every
// other client untouched. An interactive save does not use it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "declarations/client_lock.h"
#include "declarations/journal.h"
#include "store/access.h"

namespace tarvo::declarations {

class SaveGroup {
public:
    // A group is committed once it holds `clients` saves or its first save has waited
    // `age` (a client another terminal asks for is held no longer than that and the commit).
    struct Limits {
        std::size_t clients = 50;
        std::chrono::milliseconds age{200};
    };
    struct Outcome {
        std::string cpf;
        ApplyResult result = ApplyResult::Failed;  // Done: saved; otherwise its save is completed later
    };

    explicit SaveGroup(store::Access& access) : SaveGroup(access, Limits{}) {}
    SaveGroup(store::Access& access, Limits limits) : access_(access), limits_(limits) {}
    // Saves never committed are not made: their locks go, nothing was written.
    ~SaveGroup() = default;
    SaveGroup(const SaveGroup&) = delete;
    SaveGroup& operator=(const SaveGroup&) = delete;

    bool empty() const { return members_.empty(); }
    std::size_t size() const { return members_.size(); }
    bool holds(const std::string& cpf) const;
    // Full, or its first save waited long enough.
    bool due() const;
    // A client's save: its journal, its lock (which the group keeps until it commits).
    void add(ClientLock lock, Journal journal);
    // Commits the group and empties it: one outcome per member, in the order they were
    // added. `member` is called before each member is applied (the messages name it). A
    // member not applied (a table another terminal kept, a failure: reported) and those
    // after it stay in the group's journal and are completed at the folder's next opening.
    std::vector<Outcome> commit(const std::function<void(const std::string& cpf)>& member = {});

private:
    struct Member {
        ClientLock lock;
        Journal journal;
    };
    store::Access& access_;
    Limits limits_;
    std::vector<Member> members_;
    std::int64_t first_added_ms_ = 0;
};

}  // namespace tarvo::declarations
