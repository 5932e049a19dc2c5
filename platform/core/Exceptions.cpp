#include "core/Exceptions.h"

#include <cerrno>
#include <cstring>

namespace korvo {

void Abort() { throw EAbort(); }

std::string OsErrorText(int err, bool creating)
{
    switch (err) {
    case ENOENT: return creating ? "diretório inexistente" : "arquivo ou diretório inexistente";
    case ENOTDIR: return "parte do caminho não é um diretório";
    case EACCES:
    case EPERM: return "permissão negada";
    case EEXIST: return "o arquivo já existe";
    case EISDIR: return "o caminho é um diretório";
    case ENOSPC: return "não há espaço livre no disco";
    case EDQUOT: return "cota de disco excedida";
    case EFBIG: return "o arquivo excede o tamanho permitido";
    case EROFS: return "o disco é somente leitura";
    case ENAMETOOLONG: return "nome de arquivo longo demais";
    case EMFILE:
    case ENFILE: return "arquivos abertos demais";
    case EIO: return "erro de entrada e saída no disco";
    case ELOOP: return "o caminho passa por links demais";
    case EBUSY: return "o arquivo está em uso";
    case ETXTBSY: return "o arquivo está em uso";
    default: return std::strerror(err);
    }
}

} // namespace korvo
