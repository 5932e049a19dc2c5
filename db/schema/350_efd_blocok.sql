-- Production of the plant as block K of the EFD ICMS/IPI file reads it:
-- production lines and families, the production orders with their produced
-- lots and requisitions, and the period's production tables that
-- pkg_bloco_k.grava_tabela_pcp builds from them.

-- Production families; ORDEM_CUSTO starts the document code of an order.
CREATE TABLE korvo_pcp.familia (
    codigo_familia numeric(5) PRIMARY KEY,
    descricao varchar(100) NOT NULL,
    ordem_custo numeric(5)
);
ALTER TABLE korvo_ven.produto ADD COLUMN IF NOT EXISTS codigo_familia_pcp numeric(5) REFERENCES korvo_pcp.familia;

-- TIPO_PROCESSO 'B': processing by third parties.
CREATE TABLE korvo_pcp.linha_producao (
    id_linha_producao bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    descricao varchar(100) NOT NULL,
    tipo_processo char(1) DEFAULT 'P' NOT NULL
);

-- Production orders. OPERACAO 'P' production, 'C' reclassification;
-- ORIGEM 'B' processed outside; PRODUCAO_CONJUNTA 1 joint production.
CREATE TABLE korvo_pcp.ordem_producao (
    id_ordem_producao bigint PRIMARY KEY,
    id_linha_producao bigint NOT NULL REFERENCES korvo_pcp.linha_producao,
    codigo_produto varchar(60) NOT NULL REFERENCES korvo_ven.produto,
    data_abertura timestamp(0) NOT NULL,
    data_encerramento timestamp(0),
    operacao char(1) DEFAULT 'P' NOT NULL,
    origem char(1) DEFAULT 'P' NOT NULL,
    producao_conjunta numeric(1) DEFAULT 0 NOT NULL
);

-- Lots an order produced: species 'PRD' finished goods, 'SOB' leftovers.
CREATE TABLE korvo_pcp.lote_entrada (
    id_lote_entrada bigint PRIMARY KEY,
    id_ordem_producao bigint NOT NULL REFERENCES korvo_pcp.ordem_producao ON DELETE CASCADE,
    codigo_produto varchar(60) NOT NULL REFERENCES korvo_ven.produto,
    especie varchar(3) DEFAULT 'PRD' NOT NULL CHECK (especie IN ('PRD', 'SOB')),
    data_producao timestamp(0) NOT NULL,
    quantidade numeric(15,3) NOT NULL
);

-- Materials withdrawn from a warehouse for an order.
CREATE TABLE korvo_mat.requisicao (
    id_requisicao bigint PRIMARY KEY,
    id_ordem_producao bigint REFERENCES korvo_pcp.ordem_producao,
    codigo_almoxarifado numeric(5) NOT NULL REFERENCES korvo_mat.almoxarifado,
    data_requisicao timestamp(0) NOT NULL
);
CREATE TABLE korvo_mat.item_requisicao (
    id_item_requisicao bigint PRIMARY KEY,
    id_requisicao bigint NOT NULL REFERENCES korvo_mat.requisicao ON DELETE CASCADE,
    codigo_material numeric(10) NOT NULL REFERENCES korvo_mat.material,
    quantidade numeric(15,3) NOT NULL
);

-- The period's production orders as block K reports them, one row per order
-- that was open during the period, with its produced and leftover quantities.
CREATE SEQUENCE korvo_pcp.sq_tabela_pcp;
CREATE TABLE korvo_pcp.tabela_pcp (
    id_tabela_pcp bigint PRIMARY KEY DEFAULT nextval('korvo_pcp.sq_tabela_pcp'),
    id_apuracao_icms bigint NOT NULL REFERENCES korvo_fis.apuracao_icms ON DELETE CASCADE,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    id_ordem_producao bigint NOT NULL REFERENCES korvo_pcp.ordem_producao,
    id_linha_producao bigint NOT NULL REFERENCES korvo_pcp.linha_producao,
    data_programacao timestamp(0) NOT NULL,
    data_encerramento timestamp(0),
    operacao char(1),
    origem char(1),
    producao_conjunta numeric(1) DEFAULT 0
);
-- Read by the period window's check of open production orders.
ALTER TABLE korvo_pcp.linha_producao ADD COLUMN IF NOT EXISTS dias_producao numeric(5) DEFAULT 0;
ALTER TABLE korvo_pcp.tabela_pcp ADD COLUMN IF NOT EXISTS data_fechamento timestamp(0);
ALTER TABLE korvo_pcp.tabela_pcp ADD COLUMN IF NOT EXISTS situacao char(1);
CREATE INDEX tabela_pcp_apuracao ON korvo_pcp.tabela_pcp (id_apuracao_icms);
CREATE SEQUENCE korvo_pcp.sq_item_tabela_pcp;
CREATE TABLE korvo_pcp.item_tabela_pcp (
    id_item_tabela_pcp bigint PRIMARY KEY DEFAULT nextval('korvo_pcp.sq_item_tabela_pcp'),
    id_tabela_pcp bigint NOT NULL REFERENCES korvo_pcp.tabela_pcp ON DELETE CASCADE,
    codigo_produto varchar(60) NOT NULL REFERENCES korvo_ven.produto,
    quantidade numeric(15,3) DEFAULT 0 NOT NULL,
    quantidade_sobra numeric(15,3) DEFAULT 0 NOT NULL
);

CREATE SCHEMA IF NOT EXISTS pkg_bloco_k;
-- Rebuilds the period's production tables: every order of the company (or of
-- the companies sharing its CNPJ and state registration when consolidating)
-- open at some moment of the period, with what it produced up to the period end.
CREATE FUNCTION pkg_bloco_k.grava_tabela_pcp(p_data_inicial timestamp, p_data_final timestamp,
                                             p_codigo_empresa numeric, p_id_apuracao_icms numeric,
                                             p_consolidar_empresa_cnpj numeric)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_fim timestamp := date_trunc('day', p_data_final) + INTERVAL '1 day';
    v_ini timestamp := date_trunc('day', p_data_inicial);
BEGIN
    IF NOT EXISTS (SELECT 1 FROM korvo_fis.apuracao_icms a WHERE a.id_apuracao_icms = p_id_apuracao_icms) THEN
        RAISE EXCEPTION 'Apuração % não encontrada', p_id_apuracao_icms;
    END IF;
    -- An order rebuilt keeps what the production department recorded on it (its closing).
    WITH antes AS (
        DELETE FROM korvo_pcp.tabela_pcp t WHERE t.id_apuracao_icms = p_id_apuracao_icms
        RETURNING t.id_ordem_producao, t.data_fechamento, t.situacao),
    empresas AS (
        SELECT e.codigo_empresa FROM korvo_fis.empresa e, korvo_fis.empresa p
         WHERE p.codigo_empresa = p_codigo_empresa
           AND (e.codigo_empresa = p.codigo_empresa
                OR (COALESCE(p_consolidar_empresa_cnpj, 0) = 1 AND e.cgc = p.cgc
                    AND e.inscricao_estadual = p.inscricao_estadual))),
    ordens AS (
        INSERT INTO korvo_pcp.tabela_pcp (id_apuracao_icms, codigo_empresa, id_ordem_producao, id_linha_producao,
                                          data_programacao, data_encerramento, operacao, origem, producao_conjunta,
                                          data_fechamento, situacao)
        SELECT p_id_apuracao_icms, l.codigo_empresa, o.id_ordem_producao, o.id_linha_producao, o.data_abertura,
               o.data_encerramento, o.operacao, o.origem, o.producao_conjunta, a.data_fechamento, a.situacao
          FROM korvo_pcp.ordem_producao o
          JOIN korvo_pcp.linha_producao l ON l.id_linha_producao = o.id_linha_producao
          LEFT JOIN (SELECT DISTINCT ON (id_ordem_producao) * FROM antes) a ON a.id_ordem_producao = o.id_ordem_producao
         WHERE l.codigo_empresa IN (SELECT codigo_empresa FROM empresas)
           AND o.data_abertura < v_fim AND (o.data_encerramento IS NULL OR o.data_encerramento >= v_ini)
         -- numbered in the orders' own order, whatever plan reads them (K260 names an order by its number)
         ORDER BY o.id_ordem_producao
        RETURNING id_tabela_pcp, id_ordem_producao)
    INSERT INTO korvo_pcp.item_tabela_pcp (id_tabela_pcp, codigo_produto, quantidade, quantidade_sobra)
    SELECT o.id_tabela_pcp, lt.codigo_produto,
           COALESCE(SUM(lt.quantidade) FILTER (WHERE lt.especie = 'PRD'), 0),
           COALESCE(SUM(lt.quantidade) FILTER (WHERE lt.especie = 'SOB'), 0)
      FROM ordens o
      JOIN korvo_pcp.lote_entrada lt ON lt.id_ordem_producao = o.id_ordem_producao
     WHERE lt.data_producao < v_fim
     GROUP BY o.id_tabela_pcp, lt.codigo_produto;
END
$$;

-- A product turned into another outside a production order (K220).
CREATE TABLE korvo_pcp.transformacao_produto (
    id_transformacao_produto bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    data_encerramento timestamp(0),
    codigo_produto_origem varchar(60) NOT NULL REFERENCES korvo_ven.produto,
    codigo_produto_destino varchar(60) NOT NULL REFERENCES korvo_ven.produto,
    quantidade_origem numeric(15,3) NOT NULL,
    quantidade_destino numeric(15,3) NOT NULL
);

-- Materials that come back from a third party's processing of an order
-- (TIPO_RETORNO 'A': consumed in the processing).
CREATE TABLE korvo_pcp.tabela_pcp_ret_beneficiamento (
    id_ret_beneficiamento bigint PRIMARY KEY,
    id_ordem_producao bigint NOT NULL REFERENCES korvo_pcp.ordem_producao ON DELETE CASCADE,
    tipo_retorno char(1) DEFAULT 'A' NOT NULL,
    codigo_material numeric(10) NOT NULL REFERENCES korvo_mat.material,
    quantidade numeric(15,3) NOT NULL,
    data_retorno timestamp(0)
);

-- The slaughterhouse's consumption: deboning weighings (the raw cuts that
-- went into a product group; LOTE_SOBRA 1 marks leftover lots) and hanging
-- quarters produced from carcasses of a species.
CREATE TABLE IF NOT EXISTS korvo_pec.pesagem_desossa (
    id_pesagem_desossa bigint PRIMARY KEY,
    id_linha_producao bigint REFERENCES korvo_pcp.linha_producao,
    data_pesagem timestamp(0) NOT NULL,
    codigo_produto_grupo varchar(60) NOT NULL REFERENCES korvo_ven.produto,
    codigo_produto_materia_prima varchar(60) NOT NULL REFERENCES korvo_ven.produto,
    peso numeric(15,3) NOT NULL,
    lote_sobra numeric(1) DEFAULT 0
);
CREATE TABLE IF NOT EXISTS korvo_pcp.quarteio (
    id_quarteio bigint PRIMARY KEY,
    id_linha_producao bigint REFERENCES korvo_pcp.linha_producao,
    data_producao timestamp(0) NOT NULL,
    codigo_produto varchar(60) NOT NULL REFERENCES korvo_ven.produto,
    codigo_produto_especie varchar(60) NOT NULL REFERENCES korvo_ven.produto,
    peso numeric(15,3) NOT NULL
);
