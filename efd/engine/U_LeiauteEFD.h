#pragma once
// The layouts of the EFD ICMS/IPI file as data: one row per layout code with
// every choice in which the runs of the layouts differ. The record queries
// read the row where their text differs; the engine reads it where its steps do.
#include <map>
#include <string>
#include <vector>

namespace korvo {

// Which companies one file covers (scratch-table key 20).
enum class TEmpresasEFD {
    CnpjEInscricao,          // the company and those of the same CNPJ and state registration
    CnpjEInscricaoAparados,  // the same, CNPJ and registration compared trimmed
    Cnpj,                    // every company of the same trimmed CNPJ
    Empresa,                 // the period's company alone
    // The companies the window lists (key 1), which must be one
    // establishment: the same CNPJ and state registration.
    Lista,
};

struct TLeiauteEFD {
    std::string Codigo;       // "019"
    std::string Legenda;      // the generator window's caption
    std::string NomeJanela;   // the generator window's name
    // The staged generator's window, opened in place of NomeJanela while the
    // setting ativa_v2_efd_icms_ipi is other than 0; empty when the layout has none.
    std::string NomeJanelaEtapas;
    // COD_VER of 0000, over the period row `a` (a layout may serve two codes by date).
    std::string CodVer;
    TEmpresasEFD Empresas = TEmpresasEFD::CnpjEInscricao;
    // Whether production (K220 to K302) is written also with bloco_k_completo 2.
    bool ProducaoComBlocoKParcial = true;
    // Whether key 92 keeps each joint item with its finished quantity (else the item alone).
    bool ItemConjuntoComPeso = true;
    // Whether the offal of joint production (K292) is read per K291 row.
    bool MiudosConjuntoPorItem = false;
    // Whether block K tells its layout type (IND_TP_LEIAUTE of K010); without
    // it every consumption query of production is written.
    bool TipoLeiauteBlocoK = true;
    // Whether an order without consumption (a K230 line without K235) is
    // written to the audit log.
    bool AuditaOrdemSemConsumo = true;
    // Characters kept of the participant's name and of its street number when
    // 0150 is staged; 0 keeps them as the query gives them (name 100, number 10).
    int CorteNome0150 = 60;
    int CorteNumero0150 = 60;
    // Whether the price table is always the one its entry names: an empty
    // entry or "0" clears it, and every run reads it again from the entry.
    // Otherwise the table chosen last is kept until another is chosen.
    bool TabelaPrecoDaEntrada = false;
    // Whether an item without NCM (of a type that needs one) leaves COD_NCM of
    // 0200 blank and is listed in the inconsistency report; otherwise COD_NCM
    // is "I" followed by its material code.
    bool NcmAusenteNoRelatorio = false;

    // The rule this layout chooses for a record of a block's tree, by the
    // rule's name in that block's rule table, in place of the tree's own.
    std::map<std::string, std::string> Regras{};
    // Whether this layout chooses `regra` for `registro`.
    bool Escolhe(const std::string& registro, const std::string& regra) const
    {
        auto it = Regras.find(registro);
        return it != Regras.end() && it->second == regra;
    }
    // Whether an entry note that names other documents on its supplies entry
    // screen (korvo_mat.nota_entrada_documentos) gets its C110 and 0450 for
    // them, without an observation of its own too, with a C113 line for each.
    bool DocumentosDaEntradaDeSuprimentos = false;

    // The blocks whose records this row writes; every other block is written
    // as its opening and closing lines alone (IND_MOV 1), and the records of
    // those blocks count as absent from the layout, so block 0 lists no code
    // that only they would name.
    std::string BlocosComRegistros = "0BCDEGHK19";
    // The rate-difference scans whose notes go to key 16 and the report (none before 2.0.19).
    std::vector<std::string> ValidacoesDiferencial{"Q_ValidaRegistroC197", "Q_ValidaRegistroD197"};
    // Ticking "Gerar Bloco H" sets the base date to the period's end only
    // when the date is empty; otherwise always.
    bool DataBaseSoQuandoVazia = true;
    // Leaving the base date applies the block H options to it again.
    bool DataBaseReaplicaAoSair = true;
    // The inventory is read-only when the period row's GERA_BLOCO_K is 1;
    // otherwise when the company's block K start date is set and the base date reaches it.
    bool InventarioFixoPeloBlocoKDoPeriodo = false;
    // Whether the stored inventory keeps each row's ownership, participant and
    // warehouse (the copy grouped by them); otherwise one row per item.
    bool InventarioComPosse = true;
    // Whether H010's COD_CTA is the number of the account chosen, read by its
    // key for the period's company; otherwise the account entry's text as a number.
    bool ContaDoInventarioPelaChave = false;
    // The window's controls of the inventory options: the name of the item
    // edit box, the unit-value basis with its price table (from 2.0.11), the
    // account and the inactive items (from 2.0.13).
    std::string CaixaEditarItens = "chkRegistroH010";
    bool ComValorUnitario = true;
    bool ComContaContabil = true;
    // Whether the block H box looks at block K (it then ticks the edit box,
    // or fixes the inventory) and leaves the generate button alone; otherwise
    // the edit box switches the generate button off while the grid is out.
    bool BlocoHOlhaBlocoK = true;
    // Whether ticking the edit box opens the grid on the stored rows; otherwise
    // the grid stays closed until an inventory is generated.
    bool EditarAbreGrade = true;
    // Whether block K is written only for a period that asks for it (GERA_BLOCO_K 1):
    // otherwise the file has no line of the block, not even its frame.
    bool BlocoKSoQuandoPedido = false;
    // Whether the run itself rebuilds the period's production tables
    // (gera_filhos_blocoK) before block K's codes are read.
    bool AlimentaProducaoK = false;
    // Whether the offal orders are a K230 source of their own
    // (Q_RegistroK230_miudos), written before the other orders with their
    // offal and input consumption alone; the other orders then have no offal.
    bool OrdensDeMiudosAParte = false;

    // The generator window's size, the same in every state: its width and
    // its height, with the room of the inventory grid.
    int LarguraJanela = 957;
    int AlturaComGrade = 657;
    // The periods a run takes: both dates on or after PeriodoDesde and on or
    // before PeriodoAte (YYYYMMDD; 0 leaves that side open), each side refused
    // with its warning.
    int PeriodoDesde = 0;
    std::string AvisoAntesDoPeriodo{};
    int PeriodoAte = 0;
    std::string AvisoDepoisDoPeriodo{};
    // The question that offers the inconsistency report; empty: the run offers none.
    std::string PerguntaInconsistencias = "O arquivo foi gerado com algumas Inconsistências! Deseja visualizá-las ?";
    // Whether the inventory's audit row names the company of the file's
    // documents; otherwise the session's current company.
    bool AuditaEmpresaDoArquivo = false;
    // The program tag of the window's own statements.
    std::string EtiquetaPrograma = "/*PRG# 8819*/";
    // The window's caption of the inventory box of block H: the item editor,
    // or in 2.0.2 the choice of the items the file takes.
    std::string LegendaEditarItens = "Editar Itens do Inventário - RegistroH010";
    bool SelecionaItens = false;
    // Whether the run lists the sale notes of a cash-register category whose
    // series no point of sale carries (key 12, for the report); 2.0.2 and the
    // layout of 2010 have no such list.
    bool ValidaSerieC400 = true;
    // Whether C100 writes the stored key of every NF-e, the third parties' too, whatever the
    // period (Guia 2.0.7), a third party's NF-e without one going to the inconsistency
    // report; otherwise a third party's key is written from April 2012.
    bool ChaveDasNFeDeTerceiros = false;

    // The warning of a period this layout refuses; empty when it takes it.
    std::string PeriodoRecusado(int dataInicial, int dataFinal) const
    {
        if (PeriodoDesde && (dataFinal < PeriodoDesde || dataInicial < PeriodoDesde)) return AvisoAntesDoPeriodo;
        if (PeriodoAte && (dataFinal > PeriodoAte || dataInicial > PeriodoAte)) return AvisoDepoisDoPeriodo;
        return {};
    }

    // Whether this row writes the records of that block (beyond its opening and closing lines).
    bool EscreveBloco(char bloco) const { return BlocosComRegistros.find(bloco) != std::string::npos; }

    // Whether this layout is `codigo` or a later one.
    bool Desde(const char* codigo) const { return Codigo >= codigo; }
    // Guias 2.0.0 to 2.0.10 require H010's account of every profile, from 2.0.13 of profiles A and B
    // alone: the company's inventory account where the run names none.
    bool ContaNoInventarioEmTodoPerfil() const { return !Desde("007"); }
};

// The row of a layout code; null when the code has none.
const TLeiauteEFD* LeiauteEFD(const std::string& codigo);
// The row of a code the program itself names; std::logic_error when it has none.
const TLeiauteEFD& LinhaLeiauteEFD(const std::string& codigo);
const std::vector<TLeiauteEFD>& LeiautesEFD();

} // namespace korvo
