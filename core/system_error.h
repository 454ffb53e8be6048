// What the operating system said about a failed file operation, in Portuguese, for the
// operator's messages.
#pragma once

#include <string>

namespace tarvo {

// The meaning of an errno value (code page 850), e.g. EROFS "sistema de arquivos somente para
// leitura"; a value without a text of its own gives its number and the system's own text.
std::string system_error_text(int errno_value);

}  // namespace tarvo
