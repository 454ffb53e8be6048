// The statement form (PEGACOM): one paying source's income statement of a taxpayer typed
// or corrected in the statement table, laid out in the sections of the paper statement.
// The CPF comes first; a CPF already in the table offers its statement for editing or a
// new paying source; leaving the fields asks whether to store them.
#pragma once

#include "entry/form.h"

namespace tarvo::import {

class ImportHost;

// The form's description: the statement's fields as local answers, the CPF read alone
// first (local "FASE" 0), the other fields after it (FASE 1).
FormDef statement_form();

// PEGACOM: the form over the statement table until an empty CPF, Esc on the CPF or the
// answer "I" to "Confirma os dados? ".
void PEGACOM(ImportHost& host);

}  // namespace tarvo::import
