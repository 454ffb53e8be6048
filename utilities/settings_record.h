// The installation's settings record (the DEFINE table, one record shared by every
// terminal), taken for writing by the utilities that keep their settings there.
#pragma once

namespace tarvo {
class Operator;
namespace store {
class Access;
class OpenTable;
class Table;
}  // namespace store
}  // namespace tarvo

namespace tarvo::utilities {

inline constexpr int kSettingsTable = 43;

// The settings record of the open `def`, locked: nullptr when the table is not open, or,
// told to the operator, when the record is missing or another terminal holds it.
store::Table* lock_settings_record(store::Access& access, Operator& op, store::OpenTable& def);

}  // namespace tarvo::utilities
