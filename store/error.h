// Errors of the table engine. Expected outcomes (a table busy, a lock refused) are
// results, not exceptions; these are for what the caller must report or is a fault.
#pragma once

#include <stdexcept>
#include <string>

#include "core/cp850.h"

namespace tarvo::store {

// An I/O failure, a damaged file or a misuse of the engine (writing without a lock).
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // `code`: the system's error number when a call failed (errno), else 0.
    StoreError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }

private:
    int code_ = 0;
};

// Texts of the engine's errors are code page 850, in the operator's language.

// The system's reason for a failed call (errno), as the operator reads it.
std::string system_reason(int err);

// A value that the field cannot hold (a number wider than the field); nothing was written.
class ValueTooLarge : public StoreError {
public:
    ValueTooLarge(std::string field, std::string value)
        : StoreError(cp("o valor ") + value + cp(" não cabe no campo ") + field),
          field_(std::move(field)), value_(std::move(value)) {}
    const std::string& field() const { return field_; }
    const std::string& value() const { return value_; }

private:
    std::string field_;
    std::string value_;
};

// An index found damaged (left half-updated by a crash, a page that makes no sense) or
// not describing its table while in use: the table must be reopened exclusively and the
// index rebuilt.
class IndexDamaged : public StoreError {
public:
    using StoreError::StoreError;
};

// An index entry whose record gives another key (the key was changed by a program that
// did not update the index).
class IndexMismatch : public IndexDamaged {
public:
    using IndexDamaged::IndexDamaged;
};

// A skip met an index entry that did not agree with its record and the index was rebuilt:
// the records passed before may have come in a wrong order, so the walk starts again
// (a seek or a go_top on the rebuilt index).
class IndexRebuilt : public IndexDamaged {
public:
    using IndexDamaged::IndexDamaged;
};

}  // namespace tarvo::store
