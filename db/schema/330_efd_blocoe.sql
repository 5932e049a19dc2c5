-- What block E of the EFD ICMS/IPI file reads beyond the stored assessment:
-- the additional information and the documents of an adjustment entry.

-- Document models of the EFD (table 4.1.1); shared with the document blocks.
CREATE TABLE IF NOT EXISTS korvo_fis.modelo_documento_efd (
    id_modelo_documento_efd bigint PRIMARY KEY,
    codigo varchar(2) NOT NULL,
    descricao varchar(200) NOT NULL,
    eletronico numeric(1) DEFAULT 0
);
ALTER TABLE korvo_fis.modelo_documento_efd
    ADD COLUMN IF NOT EXISTS codigo varchar(2),
    ADD COLUMN IF NOT EXISTS eletronico numeric(1) DEFAULT 0;

-- Process and collection documents of an entry (record E112).
CREATE SEQUENCE korvo_fis.sq_hist_icms_inf_adicional;
CREATE TABLE korvo_fis.historico_icms_inf_adicionais (
    id_hist_icms_adicionais bigint PRIMARY KEY DEFAULT nextval('korvo_fis.sq_hist_icms_inf_adicional'),
    id_apuracao_icms_item bigint NOT NULL REFERENCES korvo_fis.apuracao_icms_item ON DELETE CASCADE,
    documento_arrecadacao varchar(60),
    numero_processo varchar(60),
    origem_processo varchar(1),
    descricao varchar(200),
    descricao_complementar varchar(4000)
);
CREATE INDEX historico_icms_inf_adicionais_item ON korvo_fis.historico_icms_inf_adicionais (id_apuracao_icms_item);

-- Fiscal documents behind an entry (record E113) and their items.
CREATE SEQUENCE korvo_fis.sq_hist_icms_docs;
CREATE TABLE korvo_fis.historico_icms_doc (
    id_historico_icms_doc bigint PRIMARY KEY DEFAULT nextval('korvo_fis.sq_hist_icms_docs'),
    id_apuracao_icms_item bigint NOT NULL REFERENCES korvo_fis.apuracao_icms_item ON DELETE CASCADE,
    id_entidade_emitente bigint REFERENCES korvo_ven.entidade,
    numero_documento numeric(9) NOT NULL,
    tipo char(1) DEFAULT 'E' NOT NULL CHECK (tipo IN ('E', 'S')),
    serie varchar(4),
    subserie varchar(3),
    emissao timestamp(0) NOT NULL,
    chave_acesso varchar(44),
    modelo bigint REFERENCES korvo_fis.modelo_documento_efd
);
CREATE INDEX historico_icms_doc_item ON korvo_fis.historico_icms_doc (id_apuracao_icms_item);

CREATE SEQUENCE korvo_fis.sq_hist_icms_doc_itens;
CREATE TABLE korvo_fis.historico_icms_doc_itens (
    id_doc_item bigint PRIMARY KEY DEFAULT nextval('korvo_fis.sq_hist_icms_doc_itens'),
    id_historico_icms_doc bigint NOT NULL REFERENCES korvo_fis.historico_icms_doc ON DELETE CASCADE,
    codigo_material numeric(10) REFERENCES korvo_mat.material,
    valor_ajuste numeric(15,2)
);
CREATE INDEX historico_icms_doc_itens_doc ON korvo_fis.historico_icms_doc_itens (id_historico_icms_doc);

-- Destination states of record 0015; block 0 fills it, block E reads it.
-- Kept per database session, as the scratch table; created here only when
-- the block 0 sources have not made it already.
DO $$
BEGIN
    IF to_regclass('korvo_nfe.temp_inscricao_estadual_0015') IS NULL THEN
        CREATE TABLE korvo_nfe.temp_inscricao_estadual_0015_dados (
            sessao bigint NOT NULL DEFAULT korvo.sessao_atual() REFERENCES korvo.sessao_ativa ON DELETE CASCADE,
            uf_dest char(2),
            inscricao_estadual_dest varchar(20)
        );
        CREATE VIEW korvo_nfe.temp_inscricao_estadual_0015 AS
        SELECT uf_dest, inscricao_estadual_dest FROM korvo_nfe.temp_inscricao_estadual_0015_dados
         WHERE sessao = korvo.sessao_atual();
    END IF;
END
$$;
