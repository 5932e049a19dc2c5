-- Objects the assessment windows call.

-- Before a period row goes, its IPI and ICMS-ST assessments go (items first).
CREATE FUNCTION korvo_fis.exclui_apuracoes_periodo(p_id_apuracao_icms numeric) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM korvo_fis.apuracao_ipi_item WHERE id_apuracao_ipi = p_id_apuracao_icms;
    DELETE FROM korvo_fis.apuracao_ipi WHERE id_apuracao_ipi = p_id_apuracao_icms;
    DELETE FROM korvo_fis.apuracao_icms_st_item
     WHERE id_apuracao_icms_st IN (SELECT s.id_apuracao_icms_st FROM korvo_fis.apuracao_icms_st s
                                    WHERE s.id_apuracao_icms = p_id_apuracao_icms);
    DELETE FROM korvo_fis.apuracao_icms_st WHERE id_apuracao_icms = p_id_apuracao_icms;
END
$$;

-- The accountant's e-mail, required by EFD layout 007.
ALTER TABLE korvo_ven.entidade ADD COLUMN IF NOT EXISTS e_mail varchar(100);

-- Production orders and lines, checked before an EFD file with block K.
CREATE TABLE IF NOT EXISTS korvo_pcp.linha_producao (
    id_linha_producao bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    descricao varchar(100),
    dias_producao numeric(5) DEFAULT 0
);
CREATE TABLE IF NOT EXISTS korvo_pcp.tabela_pcp (
    id_tabela_pcp bigint PRIMARY KEY,
    id_linha_producao bigint NOT NULL REFERENCES korvo_pcp.linha_producao,
    data_programacao timestamp(0) NOT NULL,
    data_fechamento timestamp(0),
    situacao char(1)
);
