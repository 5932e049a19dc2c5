-- What blocks G, H and 1 of the EFD ICMS/IPI file read: stock by warehouse
-- with its movements and valuation functions, the stored inventory, CIAP
-- assets and their monthly instalments, contingency NF-e ranges.

-- Materials and products as the inventory needs them.
CREATE TABLE IF NOT EXISTS korvo_mat.familia (
    codigo_familia numeric(5) PRIMARY KEY,
    descricao varchar(100) NOT NULL,
    imprime_inventario numeric(1) DEFAULT 1,
    aplicacao_direta numeric(1) DEFAULT 0
);
ALTER TABLE korvo_mat.familia
    ADD COLUMN IF NOT EXISTS imprime_inventario numeric(1) DEFAULT 1,
    ADD COLUMN IF NOT EXISTS aplicacao_direta numeric(1) DEFAULT 0;
ALTER TABLE korvo_mat.material
    ADD COLUMN IF NOT EXISTS tipo_material char(1) DEFAULT 'P',
    ADD COLUMN IF NOT EXISTS codigo_familia numeric(5) REFERENCES korvo_mat.familia,
    ADD COLUMN IF NOT EXISTS custo_mercado numeric(15,6);
ALTER TABLE korvo_ven.produto ADD COLUMN IF NOT EXISTS sequencial_produto bigint UNIQUE;

-- Warehouses: TERCEIROS 1 own stock held by ID_ENTIDADE_RELACIONADA, 2 that party's stock held here.
CREATE TABLE IF NOT EXISTS korvo_mat.almoxarifado (
    codigo_almoxarifado numeric(5) PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    descricao varchar(100) NOT NULL,
    terceiros numeric(1) DEFAULT 0,
    id_entidade_relacionada bigint REFERENCES korvo_ven.entidade
);
ALTER TABLE korvo_mat.almoxarifado
    ADD COLUMN IF NOT EXISTS terceiros numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS id_entidade_relacionada bigint REFERENCES korvo_ven.entidade;

-- Which materials a warehouse stocks; the quantities come from the movements.
CREATE TABLE IF NOT EXISTS korvo_mat.estoque (
    codigo_material numeric(10) NOT NULL REFERENCES korvo_mat.material,
    codigo_almoxarifado numeric(5) NOT NULL REFERENCES korvo_mat.almoxarifado,
    PRIMARY KEY (codigo_material, codigo_almoxarifado)
);

-- Stock movements: 'E' in, 'S' out; VALOR_TOTAL is the movement's cost.
CREATE SEQUENCE IF NOT EXISTS korvo_mat.sq_movimento_estoque;
CREATE TABLE IF NOT EXISTS korvo_mat.movimento_estoque (
    id_movimento_estoque bigint PRIMARY KEY DEFAULT nextval('korvo_mat.sq_movimento_estoque'),
    codigo_material numeric(10) NOT NULL REFERENCES korvo_mat.material,
    codigo_almoxarifado numeric(5) NOT NULL REFERENCES korvo_mat.almoxarifado,
    data_movimento timestamp(0) NOT NULL,
    tipo_movimento char(1) NOT NULL CHECK (tipo_movimento IN ('E', 'S')),
    quantidade numeric(15,3) NOT NULL,
    valor_total numeric(15,2) DEFAULT 0
);
CREATE INDEX IF NOT EXISTS movimento_estoque_material ON korvo_mat.movimento_estoque (codigo_material, codigo_almoxarifado, data_movimento);

-- Stock of a material in a warehouse at the end of a day.
CREATE OR REPLACE FUNCTION korvo_mat.estoque_atual_almoxarifado(p_material numeric, p_almoxarifado numeric, p_data timestamp)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT COALESCE(SUM(CASE m.tipo_movimento WHEN 'E' THEN m.quantidade ELSE -m.quantidade END), 0)
      FROM korvo_mat.movimento_estoque m
     WHERE m.codigo_material = p_material AND m.codigo_almoxarifado = p_almoxarifado
       AND m.data_movimento < date_trunc('day', p_data) + INTERVAL '1 day'
$$;

-- Weighted average cost of the company's entries of a material up to a day; Null without entries.
CREATE OR REPLACE FUNCTION korvo_mat.custo_medio(p_material numeric, p_data timestamp, p_empresa numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT SUM(m.valor_total) / NULLIF(SUM(m.quantidade), 0)
      FROM korvo_mat.movimento_estoque m
      JOIN korvo_mat.almoxarifado a ON a.codigo_almoxarifado = m.codigo_almoxarifado
     WHERE m.codigo_material = p_material AND a.codigo_empresa = p_empresa AND m.tipo_movimento = 'E'
       AND m.data_movimento < date_trunc('day', p_data) + INTERVAL '1 day'
$$;

-- Unit value of the latest entry of a material up to a day.
CREATE OR REPLACE FUNCTION korvo_mat.f_valor_ultima_entrada(p_material numeric, p_data timestamp)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT m.valor_total / NULLIF(m.quantidade, 0)
      FROM korvo_mat.movimento_estoque m
     WHERE m.codigo_material = p_material AND m.tipo_movimento = 'E'
       AND m.data_movimento < date_trunc('day', p_data) + INTERVAL '1 day'
     ORDER BY m.data_movimento DESC, m.id_movimento_estoque DESC
     LIMIT 1
$$;

CREATE SCHEMA IF NOT EXISTS pkg_saldo_estoque;
-- Balance of a material in a company's warehouse at the end of a day.
CREATE OR REPLACE FUNCTION pkg_saldo_estoque.ppl_saldo_estoque_atual(p_empresa numeric, p_almoxarifado numeric,
                                                                     p_material numeric, p_data timestamp)
RETURNS TABLE (peso numeric) LANGUAGE sql STABLE AS $$
    SELECT korvo_mat.estoque_atual_almoxarifado(p_material, p_almoxarifado, p_data)
      FROM korvo_mat.almoxarifado a
     WHERE a.codigo_almoxarifado = p_almoxarifado AND a.codigo_empresa = p_empresa
$$;

-- Production cost of a product, by date and optionally by warehouse.
CREATE TABLE IF NOT EXISTS korvo_pcp.custo_produto (
    sequencial_produto bigint NOT NULL,
    data_custo timestamp(0) NOT NULL,
    codigo_almoxarifado numeric(5) REFERENCES korvo_mat.almoxarifado,
    custo_unitario numeric(15,6) NOT NULL
);
CREATE SCHEMA IF NOT EXISTS pkg_custo_produto;
CREATE OR REPLACE FUNCTION pkg_custo_produto.custo_produto(p_sequencial_produto numeric, p_data timestamp,
                                                           p_almoxarifado numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT c.custo_unitario FROM korvo_pcp.custo_produto c
     WHERE c.sequencial_produto = p_sequencial_produto AND c.data_custo < date_trunc('day', p_data) + INTERVAL '1 day'
       AND (c.codigo_almoxarifado IS NULL OR c.codigo_almoxarifado = p_almoxarifado)
     ORDER BY c.codigo_almoxarifado NULLS LAST, c.data_custo DESC
     LIMIT 1
$$;

-- Price tables: the item's price in force at a date with the table's adjustment.
CREATE TABLE IF NOT EXISTS korvo_ven.tabela_preco (
    sequencial_tabela_preco bigint PRIMARY KEY,
    descricao varchar(100) NOT NULL,
    percentual_ajuste numeric(7,4) DEFAULT 0
);
CREATE TABLE IF NOT EXISTS korvo_ven.tabela_preco_item (
    sequencial_tabela_preco bigint NOT NULL REFERENCES korvo_ven.tabela_preco,
    sequencial_produto bigint NOT NULL,
    data_vigencia timestamp(0) NOT NULL,
    preco numeric(15,6) NOT NULL,
    PRIMARY KEY (sequencial_tabela_preco, sequencial_produto, data_vigencia)
);
CREATE SCHEMA IF NOT EXISTS pkg_ajuste_preco_item;
CREATE OR REPLACE FUNCTION pkg_ajuste_preco_item.preco_calculado_data(p_tabela numeric, p_sequencial_produto numeric,
                                                                      p_data timestamp)
RETURNS numeric LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_ajuste numeric;
    v_preco numeric;
BEGIN
    SELECT t.percentual_ajuste INTO v_ajuste FROM korvo_ven.tabela_preco t WHERE t.sequencial_tabela_preco = p_tabela;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Tabela de preço % não cadastrada', p_tabela;
    END IF;
    SELECT i.preco INTO v_preco FROM korvo_ven.tabela_preco_item i
     WHERE i.sequencial_tabela_preco = p_tabela AND i.sequencial_produto = p_sequencial_produto
       AND i.data_vigencia < date_trunc('day', p_data) + INTERVAL '1 day'
     ORDER BY i.data_vigencia DESC LIMIT 1;
    RETURN v_preco * (1 + COALESCE(v_ajuste, 0) / 100);
END
$$;

-- The inventory as edited for a period (block H with the edit option).
CREATE SEQUENCE korvo_fis.sq_inventario_efd;
CREATE TABLE korvo_fis.inventario_efd (
    id_inventario_efd bigint PRIMARY KEY DEFAULT nextval('korvo_fis.sq_inventario_efd'),
    empresa varchar(10) NOT NULL,
    data_inicial timestamp(0) NOT NULL,
    data_final timestamp(0) NOT NULL,
    data_base timestamp(0) NOT NULL,
    cod_item varchar(60) NOT NULL,
    descricao varchar(200),
    unid varchar(6),
    qtd numeric(15,3),
    vl_unit numeric(15,6),
    vl_item numeric(15,2),
    ind_prop numeric(1),
    cod_part varchar(20),
    codigo_almoxarifado varchar(10)
);
CREATE INDEX inventario_efd_periodo ON korvo_fis.inventario_efd (empresa, data_inicial, data_final, data_base);

-- Fixed assets of the CIAP (ICMS credit on fixed assets, block G) and their
-- monthly instalments; ATIVO 0 marks the instalments stopped by a write-off.
CREATE TABLE IF NOT EXISTS korvo_fis.bem (
    id_bem bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    codigo_bem varchar(60) NOT NULL,
    descricao varchar(200) NOT NULL,
    data_aquisicao timestamp(0) NOT NULL,
    data_baixa timestamp(0),
    valor_original_ciap numeric(15,2) DEFAULT 0,
    sequencial_item_entrada bigint REFERENCES korvo_mat.item_entrada
);
-- Block 0 may have made the asset table already; these are block G's columns.
ALTER TABLE korvo_fis.bem ADD COLUMN IF NOT EXISTS valor_original_ciap numeric(15,2) DEFAULT 0;
CREATE TABLE IF NOT EXISTS korvo_fis.conta_corrente_ciap (
    id_conta_corrente_ciap bigint PRIMARY KEY,
    id_bem bigint NOT NULL REFERENCES korvo_fis.bem ON DELETE CASCADE,
    data_referencia timestamp(0) NOT NULL,
    numero_parcela numeric(3) NOT NULL,
    valor_parcela numeric(15,6) NOT NULL,
    ativo numeric(1) DEFAULT 1
);
ALTER TABLE korvo_fis.conta_corrente_ciap ADD COLUMN IF NOT EXISTS ativo numeric(1) DEFAULT 1;
ALTER TABLE korvo_fis.conta_corrente_ciap ALTER COLUMN valor_parcela TYPE numeric(15,6);
CREATE INDEX IF NOT EXISTS conta_corrente_ciap_bem ON korvo_fis.conta_corrente_ciap (id_bem, data_referencia);

-- Sub-operation of a sales category ('exp' for exports).
ALTER TABLE korvo_ven.categoria_pedido ADD COLUMN IF NOT EXISTS sub_operacao varchar(3);

-- Block 1: NF-e issued in contingency (1700) and numbers invalidated (1710).
CREATE TABLE korvo_nfe.parametro_contingencia (
    id_parametro_contingencia bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    forma_emissao varchar(1) NOT NULL,
    numero_autorizacao varchar(60),
    data_inicio timestamp(0),
    data_fim timestamp(0)
);
ALTER TABLE korvo_nfe.nota_fiscal ADD COLUMN IF NOT EXISTS id_parametro_contingencia bigint
    REFERENCES korvo_nfe.parametro_contingencia;
CREATE TABLE IF NOT EXISTS korvo_mat.inutilizacao_nfe (
    id_inutilizacao_nfe bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    serie varchar(3) NOT NULL,
    numero_inicial numeric(9) NOT NULL,
    numero_final numeric(9) NOT NULL,
    data_inutilizacao timestamp(0) NOT NULL
);
CREATE TABLE IF NOT EXISTS korvo_fis.cte_inutilizacao (
    id_cte_inutilizacao bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    serie varchar(3) NOT NULL,
    numero_inicial numeric(9) NOT NULL,
    numero_final numeric(9) NOT NULL,
    data_inutilizacao timestamp(0) NOT NULL
);

-- Last number of the unbroken run of contingency NF-e (forms 2 and 5) of the
-- company, series and contingency parameter that begins at p_numero, within the dates.
CREATE OR REPLACE FUNCTION korvo_nfe.sequencia_contingencia(p_data_inicial timestamp, p_data_final timestamp,
                                                            p_numero numeric, p_codigo_empresa numeric,
                                                            p_serie text, p_id_parametro numeric)
RETURNS numeric LANGUAGE plpgsql STABLE AS $$
DECLARE
    v_numero numeric := p_numero;
BEGIN
    LOOP
        EXIT WHEN NOT EXISTS (
            SELECT 1 FROM korvo_nfe.nota_fiscal n
             WHERE n.codigo_empresa = p_codigo_empresa AND n.serie = p_serie AND n.documento = v_numero + 1
               AND n.forma_emissao IN ('2', '5') AND n.registro_efd = 'C100'
               AND n.id_parametro_contingencia IS NOT DISTINCT FROM p_id_parametro
               AND CASE WHEN n.tipo_nota = 'E' THEN GREATEST(n.data_saida_entrada, n.data_emissao) ELSE n.data_emissao END
                   >= date_trunc('day', p_data_inicial)
               AND CASE WHEN n.tipo_nota = 'E' THEN GREATEST(n.data_saida_entrada, n.data_emissao) ELSE n.data_emissao END
                   < date_trunc('day', p_data_final) + INTERVAL '1 day');
        v_numero := v_numero + 1;
    END LOOP;
    RETURN v_numero;
END
$$;

-- Block 1: exports (1100 to 1110). An export invoice ships containers, each
-- the goods of a sales order; an indirect export lists the input notes of
-- the goods bought for it.
CREATE TABLE IF NOT EXISTS korvo_mat.pais (
    id_pais bigint PRIMARY KEY,
    nome varchar(100) NOT NULL,
    codigo_siscomex varchar(3),
    codigo_bacen varchar(5)
);
ALTER TABLE korvo_mat.pais
    ADD COLUMN IF NOT EXISTS codigo_siscomex varchar(3),
    ADD COLUMN IF NOT EXISTS codigo_bacen varchar(5);
CREATE TABLE IF NOT EXISTS korvo_ven.pedido (
    numero_pedido bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa
);
ALTER TABLE korvo_ven.pedido ADD COLUMN IF NOT EXISTS situacao char(1) DEFAULT 'A';
ALTER TABLE korvo_mat.nota_saida ADD COLUMN IF NOT EXISTS numero_pedido bigint;
CREATE TABLE korvo_ven.invoice (
    id_invoice bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    numero_invoice varchar(30),
    tipo_declaracao_exp numeric(1) DEFAULT 0,
    numero_declaracao_exp varchar(14),
    data_declaracao_exp timestamp(0),
    numero_re varchar(20),
    numero_bl varchar(18),
    data_bl timestamp(0),
    data_averbacao_sd timestamp(0),
    id_pais_destino bigint REFERENCES korvo_mat.pais
);
CREATE TABLE korvo_ven.container (
    id_container bigint PRIMARY KEY,
    id_invoice bigint NOT NULL REFERENCES korvo_ven.invoice ON DELETE CASCADE,
    numero_pedido bigint REFERENCES korvo_ven.pedido,
    exportacao_indireta numeric(1) DEFAULT 0,
    codigo_fornecedor_ind bigint REFERENCES korvo_ven.entidade
);
-- An export's documents are found from its orders (the sale notes of an
-- order, the fiscal document of a sale note), so that the month's exports
-- read their own documents rather than every document of the table.
CREATE INDEX nota_saida_pedido ON korvo_mat.nota_saida (numero_pedido);
CREATE INDEX nota_fiscal_sequencial ON korvo_nfe.nota_fiscal (sequencial_nota);
CREATE TABLE korvo_ven.container_export_indireta (
    id_container_export_indireta bigint PRIMARY KEY,
    id_container bigint NOT NULL REFERENCES korvo_ven.container ON DELETE CASCADE,
    sequencial_nota bigint NOT NULL,
    codigo_produto varchar(60) NOT NULL
);

-- Block 1: DIPAM values per municipality (1400). The DIPAM code of a
-- category (TIPO_CATEGORIA 'E' input, 'S' output) per company book parameters;
-- rural producers and their properties; GIA codes of cities.
CREATE TABLE IF NOT EXISTS korvo_fis.parametro_dipam (
    id_parametro_dipam bigint PRIMARY KEY,
    id_parametro_livro bigint NOT NULL REFERENCES korvo_fis.parametro_livros,
    tipo_categoria char(1) NOT NULL CHECK (tipo_categoria IN ('E', 'S')),
    categoria numeric(5) NOT NULL,
    codigo_ipm varchar(20)
);
-- TIPO_PESSOA of a producer: 'F' person, 'J' company, 'A' and 'C' the kinds that DIPAM leaves out.
CREATE TABLE IF NOT EXISTS korvo_pec.produtor_rural (
    id_entidade bigint PRIMARY KEY REFERENCES korvo_ven.entidade,
    tipo_pessoa char(1) NOT NULL
);
CREATE TABLE IF NOT EXISTS korvo_pec.propriedade_rural (
    id_propriedade_rural bigint PRIMARY KEY,
    id_entidade bigint NOT NULL REFERENCES korvo_ven.entidade,
    nome varchar(100),
    id_cidade bigint REFERENCES korvo_fin.cidade
);
-- The producer registration of a property (0150 lists it for farmers), and
-- the CNPJ it is registered under.
ALTER TABLE korvo_pec.propriedade_rural
    ADD COLUMN IF NOT EXISTS inscricao_produtor varchar(20),
    ADD COLUMN IF NOT EXISTS cnpj varchar(18);
ALTER TABLE korvo_fin.cidade ADD COLUMN IF NOT EXISTS codigo_gia varchar(10);
ALTER TABLE korvo_nfe.nota_fiscal ADD COLUMN IF NOT EXISTS codigo_gia_dest varchar(10);

-- Block 1: card receipts of point-of-sale coupons and bank credits (1601).
-- Shared with the run's inconsistency list: created only when missing, the
-- columns read here added when absent.
CREATE TABLE IF NOT EXISTS korvo_pdv.cupom (id_cupom bigint PRIMARY KEY);
ALTER TABLE korvo_pdv.cupom
    ADD COLUMN IF NOT EXISTS codigo_empresa numeric(5) REFERENCES korvo_fis.empresa,
    ADD COLUMN IF NOT EXISTS data_emissao timestamp(0),
    ADD COLUMN IF NOT EXISTS situacao char(1) DEFAULT 'A',
    ADD COLUMN IF NOT EXISTS tipo_emissao_nfce numeric(1) DEFAULT 1,
    ADD COLUMN IF NOT EXISTS categoria numeric(5),
    ADD COLUMN IF NOT EXISTS numero_cupom numeric(10);
CREATE TABLE IF NOT EXISTS korvo_pdv.cartao_tarifa (id_cartao_tarifa bigint PRIMARY KEY);
ALTER TABLE korvo_pdv.cartao_tarifa ADD COLUMN IF NOT EXISTS id_entidade_operadora bigint REFERENCES korvo_ven.entidade;
CREATE TABLE IF NOT EXISTS korvo_pdv.forma_pagamento (id_forma_pagamento bigint PRIMARY KEY);
ALTER TABLE korvo_pdv.forma_pagamento
    ADD COLUMN IF NOT EXISTS descricao varchar(100),
    ADD COLUMN IF NOT EXISTS cnpj_pagamento varchar(18),
    ADD COLUMN IF NOT EXISTS integra_automacao numeric(1) DEFAULT 0;
CREATE TABLE IF NOT EXISTS korvo_pdv.cupom_recebimento (id_cupom_recebimento bigint PRIMARY KEY);
ALTER TABLE korvo_pdv.cupom_recebimento
    ADD COLUMN IF NOT EXISTS id_cupom bigint REFERENCES korvo_pdv.cupom,
    ADD COLUMN IF NOT EXISTS id_forma_pagamento bigint REFERENCES korvo_pdv.forma_pagamento,
    ADD COLUMN IF NOT EXISTS id_cartao_tarifa bigint REFERENCES korvo_pdv.cartao_tarifa,
    ADD COLUMN IF NOT EXISTS valor numeric(15,2) DEFAULT 0;
ALTER TABLE korvo_ven.categoria_pedido ADD COLUMN IF NOT EXISTS cnpj_intermediador varchar(18);

ALTER TABLE korvo_fis.empresa
    ADD COLUMN IF NOT EXISTS gerar_registro_1601 numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS mov_manuais_1601 numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS mov_receber_1601 numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS mov_contra_partida_1601 numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS mov_extrato_1601 numeric(1) DEFAULT 0;
CREATE TABLE IF NOT EXISTS korvo_fin.agencia (id_agencia bigint PRIMARY KEY);
-- An agency is a participant of 0150 when 1601 names its CNPJ.
ALTER TABLE korvo_fin.agencia
    ADD COLUMN IF NOT EXISTS nome varchar(100),
    ADD COLUMN IF NOT EXISTS cnpj varchar(18),
    ADD COLUMN IF NOT EXISTS codigo_agencia varchar(20),
    ADD COLUMN IF NOT EXISTS id_pais bigint REFERENCES korvo_mat.pais,
    ADD COLUMN IF NOT EXISTS id_cidade bigint REFERENCES korvo_fin.cidade,
    ADD COLUMN IF NOT EXISTS endereco varchar(100),
    ADD COLUMN IF NOT EXISTS bairro varchar(60);
-- Bank movements: ESPECIE 'C' credit; ORIGEM 'B' typed, 'R' receivables, 'O' counterpart, 'C' statement.
CREATE TABLE IF NOT EXISTS korvo_fin.movimento_bancario (id_movimento_bancario bigint PRIMARY KEY);
ALTER TABLE korvo_fin.movimento_bancario
    ADD COLUMN IF NOT EXISTS codigo_empresa numeric(5) REFERENCES korvo_fis.empresa,
    ADD COLUMN IF NOT EXISTS id_agencia bigint REFERENCES korvo_fin.agencia,
    ADD COLUMN IF NOT EXISTS data_movimento timestamp(0),
    ADD COLUMN IF NOT EXISTS especie char(1) DEFAULT 'C',
    ADD COLUMN IF NOT EXISTS origem char(1),
    ADD COLUMN IF NOT EXISTS codigo_historico numeric(5),
    ADD COLUMN IF NOT EXISTS valor numeric(15,2) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS valor_titulos numeric(15,2) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS valor_cheques numeric(15,2) DEFAULT 0;
CREATE TABLE IF NOT EXISTS korvo_fis.empresa_historico_bancario_efd (
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    codigo_historico numeric(5) NOT NULL,
    PRIMARY KEY (codigo_empresa, codigo_historico)
);
