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

// A write into one client's register record that the client's open declaration would save
// over (its save writes the whole record back). Takes the client's lock (no load or save of
// it runs meanwhile), then the record's lock (the record read again), and refuses when the
// declaration is open on another terminal. True: the record is locked and `held` keeps the
// client's lock; the caller writes, unlocks the record and lets `held` go. False: nothing
// is held and the operator was told why (code page 850).
bool lock_for_register_write(store::Access& access, store::Table& reg, declarations::ClientLock& held);

}  // namespace tarvo::utilities
