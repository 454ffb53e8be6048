// Which clients a change made over the whole data folder may touch now: not a client whose
// declaration is open on a terminal (its working copies would be saved back over the
// change), nor one whose save or load is running (its lock is held elsewhere).
#pragma once

#include <map>
#include <string>

#include "declarations/client_lock.h"
#include "store/access.h"

namespace tarvo::utilities {

class ClientGate {
public:
    // Reads which terminal has each client of the data folder's register open (NUSUAT).
    explicit ClientGate(store::Access& access);
    // Whether `cpf` may be changed; its lock is held until the next enter() or release().
    // False with the reason in `why` (code page 850).
    bool enter(const std::string& cpf, std::string* why = nullptr);
    void release() { lock_.release(); }

private:
    std::string data_folder_;
    std::map<std::string, std::string> open_on_;  // CPF -> terminal
    declarations::ClientLock lock_;
};

}  // namespace tarvo::utilities
