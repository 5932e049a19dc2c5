-- What the adjustment entry windows write beyond the assessment tables:
-- the GIA refund records of an ICMS entry, and the columns the ST entries
-- and the issuer searches of the entry documents read.

-- Refund records of an ICMS entry (GIA tables Q25 to Q28).
CREATE SEQUENCE IF NOT EXISTS korvo_fis.sq_ressarcimento;
CREATE TABLE IF NOT EXISTS korvo_fis.ressarcimento (
    id_ressarcimento bigint PRIMARY KEY DEFAULT nextval('korvo_fis.sq_ressarcimento'),
    id_apuracao_icms_item bigint NOT NULL REFERENCES korvo_fis.apuracao_icms_item ON DELETE CASCADE,
    tipo_tabela varchar(3) CHECK (tipo_tabela IN ('Q25', 'Q26', 'Q27', 'Q28')),
    ie varchar(20),
    nota_fiscal varchar(6),
    data_inicial timestamp(0),
    data_final timestamp(0),
    valor numeric(15,2),
    codigo_autorizacao varchar(60)
);
CREATE INDEX IF NOT EXISTS ressarcimento_item ON korvo_fis.ressarcimento (id_apuracao_icms_item);

-- An ST entry names the assessment that owns its ST row; AUTOMATICO marks
-- the entries that the assessment run wrote.
ALTER TABLE korvo_fis.apuracao_icms_st_item
    ADD COLUMN IF NOT EXISTS id_apuracao_icms bigint REFERENCES korvo_fis.apuracao_icms ON DELETE CASCADE,
    ADD COLUMN IF NOT EXISTS automatico numeric(1) DEFAULT 0;

-- Suppliers offered, by their own code, as issuer of an entry document.
ALTER TABLE korvo_mat.fornecedor ADD COLUMN IF NOT EXISTS codigo_fornecedor numeric(10);
