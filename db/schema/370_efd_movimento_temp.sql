-- Staging of the staged EFD ICMS/IPI generator: every line of the file as one
-- row, with the keys of its final place, and the codes that block 0 must list.
-- Each database session sees and clears only its own rows (as the scratch
-- table korvo.clausula_in), so two users can generate at the same time.

ALTER TABLE korvo.config_korvo ADD COLUMN IF NOT EXISTS ativa_v2_efd_icms_ipi numeric(1) DEFAULT 0;

CREATE TABLE korvo_fis.temp_movimento_efd_icms_ipi_dados (
    sessao bigint NOT NULL DEFAULT korvo.sessao_atual() REFERENCES korvo.sessao_ativa ON DELETE CASCADE,
    ordem_linha integer,
    tipo_registro varchar(1),
    bloco_registro varchar(1),
    ordem_tipo_registro integer,
    registro varchar(10),
    cod_part text,
    cod_item text,
    codigo_material numeric,
    codigo_produto text,
    codigo_produto_insumos text,
    unid text,
    codigo_material_inscricao numeric,
    descricao_item text,
    linha_arquivo1 varchar(4000),
    linha_arquivo2 varchar(4000),
    -- the rest of a line beyond 8,000 characters, whatever its length
    linha_arquivo3 text
);

CREATE INDEX temp_movimento_efd_ordem
    ON korvo_fis.temp_movimento_efd_icms_ipi_dados (sessao, ordem_tipo_registro, ordem_linha);
CREATE INDEX temp_movimento_efd_bloco
    ON korvo_fis.temp_movimento_efd_icms_ipi_dados (sessao, bloco_registro, registro);
-- A code is registered once: these answer "is it there already" per column.
CREATE INDEX temp_movimento_efd_cod_part
    ON korvo_fis.temp_movimento_efd_icms_ipi_dados (sessao, btrim(cod_part)) WHERE cod_part IS NOT NULL;
CREATE INDEX temp_movimento_efd_produto
    ON korvo_fis.temp_movimento_efd_icms_ipi_dados (sessao, btrim(codigo_produto)) WHERE codigo_produto IS NOT NULL;
CREATE INDEX temp_movimento_efd_material
    ON korvo_fis.temp_movimento_efd_icms_ipi_dados (sessao, codigo_material) WHERE codigo_material IS NOT NULL;
CREATE INDEX temp_movimento_efd_unid
    ON korvo_fis.temp_movimento_efd_icms_ipi_dados (sessao, btrim(unid)) WHERE unid IS NOT NULL;

CREATE VIEW korvo_fis.temp_movimento_efd_icms_ipi AS
SELECT ordem_linha, tipo_registro, bloco_registro, ordem_tipo_registro, registro, cod_part, cod_item,
       codigo_material, codigo_produto, codigo_produto_insumos, unid, codigo_material_inscricao, descricao_item,
       linha_arquivo1, linha_arquivo2, linha_arquivo3
  FROM korvo_fis.temp_movimento_efd_icms_ipi_dados
 WHERE sessao = korvo.sessao_atual();
