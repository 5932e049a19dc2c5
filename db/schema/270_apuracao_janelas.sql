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

