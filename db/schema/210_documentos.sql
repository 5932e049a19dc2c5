-- Fiscal documents of the host: participants, products, the sales and
-- purchase notes, and the electronic-invoice documents with their items
-- that carry the taxes.

CREATE TABLE korvo_mat.estado (
    uf char(2) PRIMARY KEY,
    nome varchar(60) NOT NULL,
    codigo_ibge numeric(2),
    codigo_uf_gia varchar(2)
);

CREATE SEQUENCE korvo_ven.sq_entidade;
CREATE TABLE korvo_ven.entidade (
    id_entidade bigint PRIMARY KEY DEFAULT nextval('korvo_ven.sq_entidade'),
    codigo_entidade numeric(10) NOT NULL UNIQUE,
    nome varchar(100) NOT NULL,
    fantasia varchar(100),
    tipo_pessoa char(1) DEFAULT 'J' NOT NULL,
    tipo_entidade varchar(2),
    cpf_cnpj varchar(18),
    rg_inscricao varchar(20),
    uf char(2) REFERENCES korvo_mat.estado,
    codigo_municipio numeric(7),
    cep varchar(9),
    endereco varchar(100),
    numero varchar(10),
    complemento varchar(60),
    bairro varchar(60),
    codigo_pais numeric(5) DEFAULT 1058,
    suframa varchar(9),
    data_validade_suframa timestamp(0),
    simples_nacional numeric(1) DEFAULT 0,
    ramo_atividade varchar(4),
    contribuinte_icms numeric(1) DEFAULT 1
);

ALTER TABLE korvo_fis.apuracao_icms
    ADD CONSTRAINT apuracao_icms_escritorio FOREIGN KEY (id_entidade_escritorio) REFERENCES korvo_ven.entidade;

CREATE TABLE korvo_mat.fornecedor (
    id_entidade bigint PRIMARY KEY REFERENCES korvo_ven.entidade,
    situacao char(1) DEFAULT 'A' NOT NULL
);

CREATE TABLE korvo_mat.material (
    codigo_material numeric(10) PRIMARY KEY,
    nome varchar(120) NOT NULL,
    unidade_medida varchar(6) NOT NULL,
    ncm varchar(8),
    codigo_cest varchar(7),
    tipo_item_efd varchar(2) DEFAULT '00',
    situacao char(1) DEFAULT 'A'
);

CREATE TABLE korvo_ven.produto (
    codigo_produto varchar(60) PRIMARY KEY,
    codigo_material numeric(10) NOT NULL REFERENCES korvo_mat.material,
    descricao varchar(120) NOT NULL,
    principal numeric(1) DEFAULT 1
);
-- A material's principal product (the least code among them) names an input
-- item in the EFD: looked up for each item of the month, it read every
-- product of the table without this index.
CREATE INDEX produto_principal ON korvo_ven.produto (codigo_material, codigo_produto) WHERE principal = 1;

-- Order categories of sales and entry categories of purchases.
CREATE TABLE korvo_ven.categoria_pedido (
    categoria numeric(5) PRIMARY KEY,
    descricao varchar(100) NOT NULL
);

CREATE TABLE korvo_mat.categoria_nota_entrada (
    sequencial_categoria_entrada numeric(5) PRIMARY KEY,
    descricao varchar(100) NOT NULL,
    codigo_ajuste_dif_aliquota varchar(10)
);

-- Sales parameters per company, among them the Fundeinfra contribution
-- (GERAR_CONTRIBUICAO_FUNDEINFRA 1; RECOLHIMENTO_FUNDEINFRA 'A' when the
-- contribution is paid through the assessment).
CREATE TABLE korvo_ven.parametros (
    codigo_empresa numeric(5) PRIMARY KEY REFERENCES korvo_fis.empresa,
    gerar_contribuicao_fundeinfra numeric(1) DEFAULT 0,
    recolhimento_fundeinfra char(1),
    dia_vencimento_fundeinfra numeric(2) DEFAULT 10
);

-- EFD adjustments of an order category per UF. FINALIDADE: 'FI' Fundeinfra,
-- 'FU' Fundersul, 'FE' FEEF; PERCENTUAL is the contribution's rate on its
-- base (the accounting value; for FEEF the relieved ICMS).
CREATE SEQUENCE korvo_ven.sq_categoria_ajustes_efd;
CREATE TABLE korvo_ven.categoria_ajustes_efd (
    id_categoria_ajustes_efd bigint PRIMARY KEY DEFAULT nextval('korvo_ven.sq_categoria_ajustes_efd'),
    categoria numeric(5) NOT NULL REFERENCES korvo_ven.categoria_pedido,
    uf char(2) NOT NULL,
    finalidade varchar(2) NOT NULL CHECK (finalidade IN ('FI', 'FU', 'FE')),
    id_historico_icms bigint NOT NULL REFERENCES korvo_fis.historico_icms,
    codigo_ajuste varchar(10),
    percentual numeric(9,4) NOT NULL,
    UNIQUE (categoria, uf, finalidade)
);

-- Book observations referred to by documents.
CREATE TABLE korvo_fis.observacao_livro (
    id_observacao_livro bigint PRIMARY KEY,
    descricao varchar(500) NOT NULL
);

-- Business notes of the sales and materials schemas.
CREATE SEQUENCE korvo_mat.sq_nota;
CREATE TABLE korvo_mat.nota_saida (
    sequencial_nota bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    serie varchar(3),
    numero numeric(9),
    data_emissao timestamp(0),
    sequencial_pdv bigint,
    categoria numeric(5) REFERENCES korvo_ven.categoria_pedido
);

CREATE TABLE korvo_mat.nota_entrada (
    sequencial_nota bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    serie varchar(3),
    numero numeric(9),
    data_emissao timestamp(0),
    data_entrada timestamp(0),
    categoria numeric(5) REFERENCES korvo_mat.categoria_nota_entrada
);

-- Fiscal documents, inputs ('E') and outputs ('S').
--   COD_SIT: EFD situation ('00' regular, '02' cancelled, '04' denied, ...).
--   SITUACAO: the note's state in the host: 'N' normal, 'D' being typed,
--   'P' being processed.
--   FORMA_EMISSAO: NF-e form of issue (tpEmis): '1' normal, '2' and '9'
--   contingency, '3', '6' and '7' SCAN/SVC, '4' DPEC/EPEC, '5' FS-DA.
--   SITUACAO_NFE: 'A' authorised, 'C' cancelled, 'G' denied; any other
--   value: not yet authorised.
--   EMITENTE: 'P' own issue, 'T' third party.
--   REGISTRO_EFD: the EFD record of the document ('C100', 'D100', ...).
--   The DIFAL totals of the invoice (ICMSTot) are kept on the header.
CREATE SEQUENCE korvo_nfe.sq_nota_fiscal;
CREATE TABLE korvo_nfe.nota_fiscal (
    id_nota_fiscal bigint PRIMARY KEY DEFAULT nextval('korvo_nfe.sq_nota_fiscal'),
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    tipo_nota char(1) NOT NULL CHECK (tipo_nota IN ('E', 'S')),
    sequencial_nota bigint,
    id_entidade bigint NOT NULL REFERENCES korvo_ven.entidade,
    modelo varchar(2) DEFAULT '55' NOT NULL,
    serie varchar(3),
    subserie varchar(3),
    documento numeric(9) NOT NULL,
    especie varchar(10) DEFAULT 'NFE',
    data_emissao timestamp(0) NOT NULL,
    data_saida_entrada timestamp(0),
    chave_acesso varchar(44),
    situacao char(1) DEFAULT 'N',
    situacao_nfe char(1) DEFAULT 'A',
    cod_sit varchar(2) DEFAULT '00' NOT NULL,
    forma_emissao varchar(1) DEFAULT '1',
    emitente char(1) DEFAULT 'P' NOT NULL CHECK (emitente IN ('P', 'T')),
    tipo_documento char(1),
    registro_efd varchar(4) DEFAULT 'C100' NOT NULL,
    gerar_registro_item numeric(1) DEFAULT 1,
    origem varchar(3) DEFAULT 'NFE',
    categoria numeric(5),
    cod_ajuste_difal varchar(10),
    consumidor_final numeric(1) DEFAULT 0,
    modalidade_frete numeric(1) DEFAULT 9,
    valor_total numeric(15,2) DEFAULT 0,
    valor_frete numeric(15,2) DEFAULT 0,
    valor_seguro numeric(15,2) DEFAULT 0,
    valor_outras_despesas numeric(15,2) DEFAULT 0,
    vr_icms_inter_uf_rem_tot numeric(15,2) DEFAULT 0,
    vlr_icms_inter_uf_destino_tot numeric(15,2) DEFAULT 0,
    vlr_combate_pobreza_tot numeric(15,2) DEFAULT 0,
    cnpj_cpf_dest varchar(18),
    inscricao_estadual_dest varchar(20),
    municipio_origem_frete numeric(7),
    municipio_destino_frete numeric(7),
    id_observacao_livro bigint REFERENCES korvo_fis.observacao_livro,
    observacoes varchar(4000),
    forma_pagamento numeric(1) DEFAULT 0,
    total_produtos numeric(15,2) DEFAULT 0,
    possui_regime_especial numeric(1) DEFAULT 0,
    quantidade_volumes numeric(9) DEFAULT 0,
    peso_bruto numeric(15,3) DEFAULT 0,
    peso_liquido numeric(15,3) DEFAULT 0,
    placa varchar(8),
    uf_placa char(2),
    CONSTRAINT nota_fiscal_cod_sit CHECK (cod_sit IN ('00', '01', '02', '03', '04', '05', '06', '07', '08'))
);
CREATE INDEX nota_fiscal_emissao ON korvo_nfe.nota_fiscal (codigo_empresa, tipo_nota, data_emissao);
CREATE INDEX nota_fiscal_entrada ON korvo_nfe.nota_fiscal (codigo_empresa, tipo_nota, data_saida_entrada);
-- A month's inputs (by their later date, entry or issue) and outputs (by
-- their issue), each side a range of its own: a query reading both ORs the
-- two, and the companies of a file come from a list the planner cannot see
-- through, so the company does not lead.
CREATE INDEX nota_fiscal_dia_entrada ON korvo_nfe.nota_fiscal
    (tipo_nota, (GREATEST(data_saida_entrada, data_emissao)));
CREATE INDEX nota_fiscal_dia_saida ON korvo_nfe.nota_fiscal (tipo_nota, data_emissao);

-- Items of a fiscal document with their taxes.
--   GTIN: the bar code of the item's commercial unit as the NF-e carries it
--   (cEAN), "SEM GTIN" for goods without one; null when not known.
--   TRIBUTACAO_MONOFASICA: monophasic fuel taxation (CST 002, 015, 053, 061);
--   VICMSMONORETEN: monophasic ICMS retained.
CREATE SEQUENCE korvo_nfe.sq_item_nota;
CREATE TABLE korvo_nfe.item_nota (
    id_item_nota bigint PRIMARY KEY DEFAULT nextval('korvo_nfe.sq_item_nota'),
    id_nota_fiscal bigint NOT NULL REFERENCES korvo_nfe.nota_fiscal ON DELETE CASCADE,
    numero_item numeric(3) NOT NULL,
    codigo_material numeric(10) REFERENCES korvo_mat.material,
    codigo_produto varchar(60),
    descricao varchar(120),
    ncm varchar(8),
    codigo_cest varchar(7),
    unidade_medida varchar(6),
    gtin varchar(14),
    quantidade numeric(15,4) DEFAULT 0,
    valor_unitario numeric(15,6) DEFAULT 0,
    valor_desconto numeric(15,2) DEFAULT 0,
    despesas_acessorias numeric(15,2) DEFAULT 0,
    total_item numeric(15,2) DEFAULT 0,
    valor_contabil numeric(15,2) DEFAULT 0,
    cfop numeric(4) NOT NULL,
    cst_icms varchar(3) NOT NULL,
    cst_ipi varchar(2),
    cst_pis varchar(2),
    cst_cofins varchar(2),
    base_calculo_icms numeric(15,2) DEFAULT 0,
    aliquota_icms numeric(7,4) DEFAULT 0,
    valor_icms numeric(15,2) DEFAULT 0,
    valor_icms_isentas numeric(15,2) DEFAULT 0,
    valor_icms_outras numeric(15,2) DEFAULT 0,
    valor_reducao_base_calculo numeric(15,2) DEFAULT 0,
    base_calculo_icms_st numeric(15,2) DEFAULT 0,
    aliquota_icms_st numeric(7,4) DEFAULT 0,
    valor_icms_st numeric(15,2) DEFAULT 0,
    valor_icms_st_substituido numeric(15,2) DEFAULT 0,
    base_calculo_ipi numeric(15,2) DEFAULT 0,
    aliquota_ipi numeric(7,4) DEFAULT 0,
    vlr_ipi_item numeric(15,2) DEFAULT 0,
    valor_ipi_isentas numeric(15,2) DEFAULT 0,
    valor_ipi_outras numeric(15,2) DEFAULT 0,
    codigo_ex_ipi varchar(3),
    base_calculo_pis numeric(15,2) DEFAULT 0,
    aliquota_pis numeric(7,4) DEFAULT 0,
    valor_pis numeric(15,2) DEFAULT 0,
    base_calculo_cofins numeric(15,2) DEFAULT 0,
    aliquota_cofins numeric(7,4) DEFAULT 0,
    valor_cofins numeric(15,2) DEFAULT 0,
    base_calculo_icms_uf_destino numeric(15,2) DEFAULT 0,
    aliquota_icms_inter numeric(7,4) DEFAULT 0,
    aliq_icms_interna_uf_destino numeric(7,4) DEFAULT 0,
    aliq_int_reducao_dest_difal numeric(7,4) DEFAULT 0,
    aliquota_fcp_uf_destino numeric(7,4) DEFAULT 0,
    valor_icms_inter_uf_destino numeric(15,2) DEFAULT 0,
    valor_icms_inter_uf_rem numeric(15,2) DEFAULT 0,
    valor_combate_pobreza numeric(15,2) DEFAULT 0,
    base_calculo_icms_diferencial numeric(15,2) DEFAULT 0,
    aliquota_icms_diferencial numeric(7,4) DEFAULT 0,
    valor_icms_diferencial numeric(15,2) DEFAULT 0,
    tributacao_monofasica numeric(1) DEFAULT 0,
    indice_mistura numeric(7,4) DEFAULT 0,
    vicmsmonoreten numeric(15,2) DEFAULT 0,
    base_credito_presumido numeric(15,2),
    aliquota_credito_presumido numeric(7,4),
    valor_credito_presumido numeric(15,2),
    cod_ajuste_credito_presumido varchar(10),
    id_historico_cred_presumido bigint REFERENCES korvo_fis.historico_icms,
    cod_ajuste_presumido_apuracao varchar(10),
    gera_estorno_debito_indevido numeric(1) DEFAULT 0,
    valor_estorno_debito_indevido numeric(15,2) DEFAULT 0,
    base_desoneracao_icms numeric(15,2) DEFAULT 0,
    aliquota_desoneracao_icms numeric(7,4) DEFAULT 0,
    aliq_desoneracao_reducao_icms numeric(7,4) DEFAULT 0,
    valor_desoneracao_icms numeric(15,2) DEFAULT 0,
    motivo_desoneracao_icms varchar(2),
    cod_ajuste_icms_desonerado varchar(10),
    base_calculo_fcp_st numeric(15,2) DEFAULT 0,
    aliquota_calculo_fcp_st numeric(7,4) DEFAULT 0,
    valor_fcp_st numeric(15,2) DEFAULT 0,
    base_calculo_fcp_st_ret numeric(15,2) DEFAULT 0,
    aliquota_calculo_fcp_st_ret numeric(7,4) DEFAULT 0,
    valor_fcp_st_ret numeric(15,2) DEFAULT 0,
    isenta_valor_contabil numeric(1) DEFAULT 0,
    ind_mov numeric(1) DEFAULT 0,
    importacao numeric(1) DEFAULT 0,
    tipo_di numeric(1),
    numero_di varchar(15),
    numero_acdraw varchar(20),
    cod_cta_item varchar(60),
    conferido_icms numeric(1) DEFAULT 0,
    usuario_conferido varchar(60),
    data_conferido timestamp(0),
    UNIQUE (id_nota_fiscal, numero_item)
);
-- A document's items lie together in the table's pages, and ANALYZE's sample,
-- finding them so, counts far fewer documents than the table holds (65 items
-- a document instead of 5 with two years of months): the planner then prices
-- a month's items by document above a scan of every item. A document holds a
-- handful of items.
ALTER TABLE korvo_nfe.item_nota ALTER COLUMN id_nota_fiscal SET (n_distinct = -0.2);
-- The items the assessment's ICMS-ST, DIFAL/FCP and presumed credit sums
-- depend on (the others add nothing to them), so that each reads only its own.
-- Plain comparisons, which the planner estimates from the columns' statistics.
CREATE INDEX item_nota_icms_st ON korvo_nfe.item_nota (id_nota_fiscal)
    WHERE valor_icms_st <> 0 OR tributacao_monofasica <> 0;
CREATE INDEX item_nota_difal ON korvo_nfe.item_nota (id_nota_fiscal)
    WHERE valor_icms_inter_uf_destino <> 0 OR valor_icms_inter_uf_rem <> 0 OR valor_combate_pobreza <> 0;
CREATE INDEX item_nota_credito_presumido ON korvo_nfe.item_nota (id_nota_fiscal)
    WHERE id_historico_cred_presumido IS NOT NULL;

-- Purchase items of the materials schema, with the fixed-asset data.
CREATE SEQUENCE korvo_mat.sq_item_entrada;
CREATE TABLE korvo_mat.item_entrada (
    sequencial_item_entrada bigint PRIMARY KEY DEFAULT nextval('korvo_mat.sq_item_entrada'),
    sequencial_nota bigint NOT NULL REFERENCES korvo_mat.nota_entrada ON DELETE CASCADE,
    codigo_material numeric(10) REFERENCES korvo_mat.material,
    id_item_nota bigint UNIQUE REFERENCES korvo_nfe.item_nota ON DELETE SET NULL,
    codigo_bem_inicial varchar(60),
    id_categoria_bem bigint
);

-- Document adjustments (C197/D197); TIPO_AJUSTE 'PC' Portaria CAT 66, 'EE' electricity.
CREATE SEQUENCE korvo_nfe.sq_nota_fiscal_ajuste;
CREATE TABLE korvo_nfe.nota_fiscal_ajuste (
    id_nota_fiscal_ajuste bigint PRIMARY KEY DEFAULT nextval('korvo_nfe.sq_nota_fiscal_ajuste'),
    id_nota_fiscal bigint NOT NULL REFERENCES korvo_nfe.nota_fiscal ON DELETE CASCADE,
    id_apuracao_icms bigint REFERENCES korvo_fis.apuracao_icms ON DELETE CASCADE,
    cfop numeric(4),
    cst varchar(3),
    tipo_ajuste varchar(2),
    cod_ajuste varchar(10) NOT NULL,
    decricao varchar(500),
    aliquota_icms numeric(7,4) DEFAULT 0,
    base_calculo_icms numeric(15,2) DEFAULT 0,
    valor_icms numeric(15,2) DEFAULT 0,
    outros_valores numeric(15,2) DEFAULT 0,
    id_observacao_livro bigint REFERENCES korvo_fis.observacao_livro
);
CREATE INDEX nota_fiscal_ajuste_nota ON korvo_nfe.nota_fiscal_ajuste (id_nota_fiscal);
