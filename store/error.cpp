#include "store/error.h"

#include <cerrno>
#include <cstring>

namespace tarvo::store {

std::string system_reason(int err) {
    switch (err) {
        case ENOSPC: return cp("disco cheio");
        case EDQUOT: return cp("cota de disco esgotada");
        case EACCES: case EPERM: return cp("sem permissão");
        case EROFS: return cp("disco somente para leitura");
        case ENOENT: return cp("não existe");
        case ENOTDIR: return cp("a pasta não existe");
        case EISDIR: return cp("é uma pasta");
        case EIO: return cp("erro de leitura ou gravação no disco");
        case EMFILE: case ENFILE: return cp("arquivos abertos demais");
        case ENOLCK: return cp("bloqueios esgotados no servidor");
        case ESTALE: return cp("o arquivo da rede não está mais disponível");
        case ENAMETOOLONG: return cp("nome longo demais");
        case EEXIST: return cp("já existe");
        case EBUSY: return cp("em uso");
        case ENXIO: case ENODEV: return cp("dispositivo não disponível");
        default: return std::strerror(err);
    }
}

}  // namespace tarvo::store
