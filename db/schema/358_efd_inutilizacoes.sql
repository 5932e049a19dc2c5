-- Invalidated document numbers as the older EFD layouts list them in C100:
-- the operation an NF-e range was taken for ('0' entry, '1' exit; empty when
-- the range does not say), the series the company keeps for raw-material
-- entries and for returns of its exits, and the invalidated NFC-e ranges of
-- its points of sale.
ALTER TABLE korvo_mat.inutilizacao_nfe ADD COLUMN IF NOT EXISTS ind_oper char(1);
ALTER TABLE korvo_ven.parametros ADD COLUMN IF NOT EXISTS serie_materia_prima varchar(3);
ALTER TABLE korvo_ven.parametros ADD COLUMN IF NOT EXISTS serie_retorno_saida varchar(3);
CREATE TABLE IF NOT EXISTS korvo_pdv.inutilizacao_nfce (
    id_inutilizacao_nfce bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    serie varchar(3) NOT NULL,
    numero_inicial numeric(9) NOT NULL,
    numero_final numeric(9) NOT NULL,
    data_inutilizacao timestamp(0) NOT NULL
);
