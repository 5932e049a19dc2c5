/*
 * Writes one whole file: per-run state is reset first, so nothing leaks from an earlier run, then
 * the blocks follow in file order and block 9 comes last. An exception after creation closes the
 * file and is rethrown.
 */
#include "efd/current/U_GeradorEFD.h"
#include "db/Query.h"
#include "frame/U_RotinasBanco.h"

namespace korvo {

void DefinirConsultasGeracao(TCatalogoEFD& c)
{
    c.Definir("Q_Registro9900", TArquivoEFD::SqlRegistro9900());
}

void TGeradorEFD::Gerar()
{
    v_inscricao_estadual.clear();
    TotalInventario = 0;
    UltimoDocumentoC197 = 0;
    CodModPrimeiroC100.clear();
    Arquivo().Criar(Entrada.CaminhoArquivo);
    try {
        for (int chave : {2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 77, 92, 20}) LimpaClausulaIN(chave);
        Bloco0();
        BlocoB();
        BlocoC();
        BlocoD();
        BlocoE();
        BlocoG();
        BlocoH();
        BlocoK();
        Bloco1();
        Arquivo().GravarBloco9(Q("Q_Registro9900"));
    } catch (...) {
        Arquivo().Fechar();
        throw;
    }
}

} // namespace korvo
