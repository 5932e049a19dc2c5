-- What the goods-document records of the EFD file read: returned
-- documents, points of sale with their fiscal equipment, Z reductions and
-- their totalizers, utility-bill columns and item classifications.

-- A document (id_nota_fiscal_devolucao) that returns another (id_nota_fiscal).
CREATE TABLE korvo_nfe.nota_fiscal_devolucao (
    id_nota_fiscal_devolucao bigint NOT NULL REFERENCES korvo_nfe.nota_fiscal ON DELETE CASCADE,
    id_nota_fiscal bigint NOT NULL REFERENCES korvo_nfe.nota_fiscal,
    PRIMARY KEY (id_nota_fiscal_devolucao, id_nota_fiscal)
);

-- The documents that a supplies entry (sequencial_nota_entrada) refers to on
-- its entry screen: each row one output note or one other entry note.
CREATE TABLE korvo_mat.nota_entrada_documentos (
    sequencial_nota_entrada bigint NOT NULL REFERENCES korvo_mat.nota_entrada ON DELETE CASCADE,
    nota_saida_relacionada bigint REFERENCES korvo_mat.nota_saida,
    nota_entrada_relacionada bigint REFERENCES korvo_mat.nota_entrada,
    CONSTRAINT nota_entrada_documentos_um CHECK ((nota_saida_relacionada IS NULL) <> (nota_entrada_relacionada IS NULL)),
    CONSTRAINT nota_entrada_documentos_outra CHECK (nota_entrada_relacionada <> sequencial_nota_entrada),
    UNIQUE (sequencial_nota_entrada, nota_saida_relacionada),
    UNIQUE (sequencial_nota_entrada, nota_entrada_relacionada)
);

-- Electricity, water, gas and similar bills: connection and voltage group.
ALTER TABLE korvo_nfe.nota_fiscal
    ADD COLUMN IF NOT EXISTS codigo_tipo_ligacao numeric(1),
    ADD COLUMN IF NOT EXISTS codigo_grupo_tensao numeric(2);

-- The Fundersul contribution of an output item (MS).
ALTER TABLE korvo_nfe.item_nota ADD COLUMN IF NOT EXISTS valor_fundersul numeric(15,2) DEFAULT 0;

CREATE TABLE korvo_fis.modelo_documento_efd (
    id_modelo_documento_efd bigint PRIMARY KEY,
    codigo varchar(2) NOT NULL,
    descricao varchar(100)
);

-- Points of sale and their fiscal equipment (ECF or SAT).
CREATE TABLE korvo_fin.pdv (
    sequencial_pdv bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    codigo_pdv varchar(10) NOT NULL,
    serie_nota varchar(3),
    modelo varchar(40),
    numero_serie varchar(40),
    id_modelo_documento_efd bigint REFERENCES korvo_fis.modelo_documento_efd,
    sat_numero_serie_equipamento varchar(20)
);

ALTER TABLE korvo_mat.nota_saida
    ADD COLUMN IF NOT EXISTS origem char(1),
    ADD COLUMN IF NOT EXISTS id_cupom bigint,
    ADD COLUMN IF NOT EXISTS numero_cupom_fiscal numeric(9),
    ADD COLUMN IF NOT EXISTS data_emissao_cupom_fiscal timestamp(0),
    ADD COLUMN IF NOT EXISTS id_nota_fiscal_referencia bigint;

-- Daily Z reductions of an ECF and their partial totalizers.
CREATE TABLE korvo_fis.tipo_totalizador_ecf (
    codigo_totalizador varchar(10) PRIMARY KEY,
    descricao varchar(100) NOT NULL,
    possui_carga_tributaria numeric(1) DEFAULT 0
);

CREATE TABLE korvo_fis.reducao_z (
    id_reducao_z bigint PRIMARY KEY,
    sequencial_pdv bigint NOT NULL REFERENCES korvo_fin.pdv,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    data timestamp(0) NOT NULL,
    contador_reinicio numeric(3),
    contador_reducao_z numeric(6),
    numero_coo numeric(9),
    valor_grande_total numeric(17,2),
    valor_venda_bruta numeric(15,2)
);
CREATE INDEX reducao_z_pdv ON korvo_fis.reducao_z (sequencial_pdv, data);

CREATE TABLE korvo_fis.reducao_z_item (
    id_reducao_z bigint NOT NULL REFERENCES korvo_fis.reducao_z ON DELETE CASCADE,
    codigo_totalizador varchar(10) NOT NULL REFERENCES korvo_fis.tipo_totalizador_ecf,
    valor_acumulado numeric(15,2) DEFAULT 0
);

CREATE TABLE korvo_fis.classificacao_item_nfe (
    id_classificacao_item_nfe bigint PRIMARY KEY,
    codigo varchar(4) NOT NULL,
    descricao varchar(200)
);
ALTER TABLE korvo_mat.material
    ADD COLUMN IF NOT EXISTS id_classificacao_item_nfe bigint REFERENCES korvo_fis.classificacao_item_nfe;

-- The output documents of record C400 that a Z reduction closes: those of
-- its equipment on its day (by the equipment's series when the note carries
-- no point of sale). With several reductions on a day, a document goes to
-- the first reduction whose COO is above its number, or to the last one
-- when its number reaches the highest other COO: each to exactly one.
CREATE FUNCTION korvo_fis.efd_notas_reducao_z(p_id_reducao_z bigint) RETURNS SETOF bigint
LANGUAGE sql STABLE AS $$
    SELECT DISTINCT nf.id_nota_fiscal
      FROM korvo_fis.reducao_z z
      JOIN korvo_fin.pdv p ON p.sequencial_pdv = z.sequencial_pdv
      JOIN korvo_nfe.nota_fiscal nf ON nf.tipo_nota = 'S' AND nf.registro_efd = 'C400'
                                   AND nf.codigo_empresa = z.codigo_empresa
                                   AND CAST(nf.data_emissao AS date) = CAST(z.data AS date)
      LEFT JOIN korvo_mat.nota_saida ns ON ns.sequencial_nota = nf.sequencial_nota
     WHERE z.id_reducao_z = p_id_reducao_z
       AND ((ns.sequencial_pdv IS NULL AND nf.serie = p.serie_nota) OR ns.sequencial_pdv = z.sequencial_pdv)
       AND nf.documento >= COALESCE((SELECT max(o.numero_coo) FROM korvo_fis.reducao_z o
                                     WHERE o.sequencial_pdv = z.sequencial_pdv AND o.id_reducao_z <> z.id_reducao_z
                                       AND CAST(o.data AS date) = CAST(z.data AS date)
                                       AND o.numero_coo < z.numero_coo), -1)
       AND (nf.documento < z.numero_coo
            OR NOT EXISTS (SELECT 1 FROM korvo_fis.reducao_z o
                            WHERE o.sequencial_pdv = z.sequencial_pdv AND o.id_reducao_z <> z.id_reducao_z
                              AND CAST(o.data AS date) = CAST(z.data AS date) AND o.numero_coo > z.numero_coo))
$$;

-- Taxes of an output other than ICMS and IPI (11 ISSQN, 5 IRRF, 6 social security).
CREATE TABLE korvo_fis.tributacao_saida (
    id_nota_fiscal bigint NOT NULL REFERENCES korvo_nfe.nota_fiscal ON DELETE CASCADE,
    tipo_imposto numeric(2) NOT NULL,
    base_calculo numeric(15,2) DEFAULT 0,
    imposto_debitado numeric(15,2) DEFAULT 0
);
CREATE INDEX tributacao_saida_nota ON korvo_fis.tributacao_saida (id_nota_fiscal);

-- Orders with a delivery place other than the customer's address.
CREATE TABLE korvo_fin.local_entrega (
    id_local_entrega bigint PRIMARY KEY,
    id_entidade bigint NOT NULL REFERENCES korvo_ven.entidade,
    cep varchar(9),
    endereco varchar(100)
);
CREATE TABLE korvo_ven.pedido (
    numero_pedido bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    id_local_entrega bigint REFERENCES korvo_fin.local_entrega
);
ALTER TABLE korvo_mat.nota_saida ADD COLUMN IF NOT EXISTS numero_pedido bigint REFERENCES korvo_ven.pedido;

-- Titles of the documents: receivables of sales, payables (and supplier
-- advances) of purchases, with their species.
CREATE TABLE korvo_fin.especie_titulo (
    codigo_especie varchar(3) PRIMARY KEY,
    descricao varchar(60) NOT NULL
);
CREATE TABLE korvo_fin.titulo_receber (
    id_titulo_receber bigint PRIMARY KEY,
    numero_titulo varchar(20) NOT NULL,
    codigo_especie varchar(3) REFERENCES korvo_fin.especie_titulo,
    data_vencimento timestamp(0) NOT NULL,
    valor numeric(15,2) NOT NULL
);
CREATE TABLE korvo_fin.relacionamento_titulo_receber (
    id_titulo_receber bigint NOT NULL REFERENCES korvo_fin.titulo_receber,
    sequencial_nota bigint NOT NULL REFERENCES korvo_mat.nota_saida
);
CREATE TABLE korvo_fin.titulo_pagar (
    id_titulo_pagar bigint PRIMARY KEY,
    numero_titulo varchar(20) NOT NULL,
    codigo_especie varchar(3) REFERENCES korvo_fin.especie_titulo,
    data_vencimento timestamp(0) NOT NULL,
    valor numeric(15,2) NOT NULL,
    sequencial_titulo_pagar bigint,  -- the key of its cost rows
    id_apuracao_icms bigint          -- the assessment (period or partial) that generated it
);
CREATE TABLE korvo_fin.adiantamento_fornecedor (
    id_titulo_pagar bigint PRIMARY KEY REFERENCES korvo_fin.titulo_pagar
);
CREATE TABLE korvo_mat.vencimentos_nota (
    sequencial_nota bigint NOT NULL REFERENCES korvo_mat.nota_entrada,
    id_titulo_pagar bigint NOT NULL REFERENCES korvo_fin.titulo_pagar,
    data_vencimento timestamp(0),
    valor numeric(15,2)
);
