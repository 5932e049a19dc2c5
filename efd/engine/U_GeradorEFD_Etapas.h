#pragma once
#include "db/Query.h"
#include "efd/engine/U_GeradorEFD.h"

#include <map>
#include <string>

namespace korvo {

// The record queries of the staged generator: those of layout "019", with the
// codes that block 0 lists read from the staging table instead of the
// scratch-table keys, and block 9 counted over the staged lines.
const TCatalogoEFD& CatalogoEFD019Etapas();

// The staged generator of the EFD ICMS/IPI file, layout code "019": the same
// records and run as the reference generator, but every line is first staged
// as a row of korvo_fis.temp_movimento_efd_icms_ipi (the rows of this database
// session only), block K is built inside block 0, the closing counts and
// block 9 are counted over the staged rows, and the file receives its lines
// in one ordered pass at the end.
class TGeradorEFDEtapas : public TGeradorEFD, private TDestinoEFD {
public:
    explicit TGeradorEFDEtapas(const TCatalogoEFD& catalogo = CatalogoEFD019Etapas());
    ~TGeradorEFDEtapas() override;

    TQuery Qr_TempEFD{"Data_Base"};
    TQuery Qr_Temp_Movimento_Efd_Icms_Ipi{"Data_Base"};

    TResultadoEFD Executar() override;
    // Block K, staged while block 0 is built so that block 0 lists its codes.
    void GeraBlocoK();

protected:
    void RegistrarCodigo(TCodigoEFD tipo, const Variant& valor) override;
    void RegistrarCodigosBlocoK() override;
    void BlocoK() override;

private:
    void GravarLinhaTemp(const std::string& tipo_registro, const std::string& bloco_registro,
                         int ordem_tipo_registro, int ordem_linha, const std::string& registro,
                         const std::string& cod_part, const std::string& cod_item, const std::string& codigo_material,
                         const std::string& codigo_produto, const std::string& codigo_produto_insumos,
                         const std::string& unid, const std::string& linha);
    void RegistrarCodigoReferenciado(const std::string& coluna, const std::string& valor);
    int ContarLinhasTemp(const std::string& bloco_registro, const std::string& registro);
    void LimparTempEFD();

    // Where the engine's lines go while this generator runs.
    void Linha(const std::string& linha, const std::string& registro, TQuery* origem) override;
    int Contar(const std::string& bloco, const std::string& registro) override;
    void Escrever(TTextFile& arquivo) override;

    std::map<char, int> linhasPorBloco_;  // each block's line counter
    bool blocoKGerado_ = false;
};

} // namespace korvo
