#include "core/system_error.h"

#include <cerrno>
#include <cstring>

#include "core/cp850.h"

namespace tarvo {

std::string system_error_text(int e) {
    const char* text = nullptr;
    switch (e) {
        case EACCES: text = "permissão negada"; break;
        case EPERM: text = "operação não permitida"; break;
        case EROFS: text = "sistema de arquivos somente para leitura"; break;
        case ENOSPC: text = "não há espaço livre no disco"; break;
        case EDQUOT: text = "cota de disco excedida"; break;
        case EFBIG: text = "arquivo maior que o permitido"; break;
        case ENOENT: text = "arquivo ou pasta não existe"; break;
        case ENOTDIR: text = "um nome do caminho não é uma pasta"; break;
        case EISDIR: text = "é uma pasta"; break;
        case EEXIST: text = "o arquivo já existe"; break;
        case EMFILE:
        case ENFILE: text = "arquivos abertos demais"; break;
        case EIO: text = "erro de leitura ou gravação no disco"; break;
        case EBUSY: text = "recurso ocupado"; break;
        case ETXTBSY: text = "arquivo em uso"; break;
        case ENAMETOOLONG: text = "nome de arquivo longo demais"; break;
        case EXDEV: text = "pastas em sistemas de arquivos diferentes"; break;
        case ENOTEMPTY: text = "a pasta não está vazia"; break;
        default: break;
    }
    if (text) return cp(text);
    return cp("erro ") + std::to_string(e) + " (" + std::strerror(e) + ")";
}

}  // namespace tarvo
