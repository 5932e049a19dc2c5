#include "declarations/windows/U_ExportacaoDMA.h"
#include "declarations/windows/U_RecusaDeclaracao.h"
#include "declarations/engine/U_MesDeclaracao.h"

#include "core/Strings.h"
#include "frame/dados/U_RotinasBanco.h"
#include "ui/Dialogs.h"

#include <QToolButton>

namespace korvo {

TF_ExportacaoDMA::TF_ExportacaoDMA(QWidget* AOwner, int CodigoEmpresa, int IdApuracao, TDateTime dataInicial,
                                   TDateTime /*dataFinal*/, const std::string& caminhoArquivo)
    : TF_Print_Form5(AOwner, "F_ExportacaoDMA")
{
    SetCaption(LegendaComEmpresa("DMA", Variant(CodigoEmpresa)));
    B_Imprime->hide();
    const TDateParts d = DecodeDate(dataInicial);
    v_CodigoEmpresa = CodigoEmpresa;
    v_idApuracaoIcms = IdApuracao;
    Gerador.Pedido.DataInicial = PrimeiroDiaDoMes(d.year, d.month);
    Gerador.Pedido.DataFinal = UltimoDiaDoMes(d.year, d.month);
    v_caminhoArquivo = Trim(caminhoArquivo);
}

void TF_ExportacaoDMA::GerarArquivo()
{
    arquivoGerado_ = false;
    const TResultadoDeclaracao r = ExecutaDeclaracao([this] { return Gerador.Executar(); });
    if (MostraRecusa(r)) Abort();
    arquivoGerado_ = true;
    MessageDlg("Processamento Concluído!", TMsgDlgType::Information, mbOK);
    ShowNote(r.AvisoSobras);
}

} // namespace korvo
