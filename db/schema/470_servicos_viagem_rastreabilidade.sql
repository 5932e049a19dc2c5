-- What the SQL texts of the trip-monitoring and the meat-traceability
-- services read: loads with their orders, invoices and batches, the
-- slaughter and boning records of the plant, and each company's settings
-- for the two services. Tables shared with other records are created only
-- when missing, the columns read here added when absent.
CREATE SCHEMA IF NOT EXISTS korvo_rh;

-- The company's settings for the services (the service accounts are the
-- host's, kept where the host keeps them).
ALTER TABLE korvo_ven.parametros
    ADD COLUMN IF NOT EXISTS utiliza_monitoramento_viagem numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS web_service_host varchar(200),
    ADD COLUMN IF NOT EXISTS web_service_url varchar(200),
    ADD COLUMN IF NOT EXISTS web_service_usuario varchar(60),
    ADD COLUMN IF NOT EXISTS web_service_senha varchar(60),
    ADD COLUMN IF NOT EXISTS caminho_exportacao_xml varchar(250),
    ADD COLUMN IF NOT EXISTS codigo_cancelamento varchar(20),
    ADD COLUMN IF NOT EXISTS tipo_monitoramento varchar(20),
    ADD COLUMN IF NOT EXISTS layout_integracao varchar(20),
    ADD COLUMN IF NOT EXISTS integra_safe_trace numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS host_safe_trace varchar(200),
    ADD COLUMN IF NOT EXISTS url_safe_trace varchar(200),
    ADD COLUMN IF NOT EXISTS usuario_safe_trace varchar(60),
    ADD COLUMN IF NOT EXISTS senha_safe_trace varchar(60),
    ADD COLUMN IF NOT EXISTS destinatario_safe_trace varchar(100),
    ADD COLUMN IF NOT EXISTS id_auto_texto_safe_trace bigint;
-- The federal inspection number (SIF) of the company's plant.
ALTER TABLE korvo_fis.empresa ADD COLUMN IF NOT EXISTS sif varchar(10);

-- Plants of the group whose databases the traceability reads through a link.
CREATE TABLE IF NOT EXISTS korvo.unidade (
    id_unidade bigint PRIMARY KEY,
    nome varchar(100) NOT NULL,
    dblink varchar(60),
    sif varchar(10)
);

CREATE TABLE korvo_ven.regiao_venda (
    codigo_regiao_venda numeric(5) PRIMARY KEY,
    descricao varchar(100) NOT NULL
);
-- Employees; a driver's phone is the one of the employee's entity.
CREATE TABLE IF NOT EXISTS korvo_rh.funcionario (
    id_funcionario bigint PRIMARY KEY,
    nome varchar(100) NOT NULL,
    id_entidade bigint REFERENCES korvo_ven.entidade
);
CREATE TABLE IF NOT EXISTS korvo_pec.pesagem (sequencial_pesagem bigint PRIMARY KEY);
ALTER TABLE korvo_pec.pesagem ADD COLUMN IF NOT EXISTS peso_bruto numeric(15,3) DEFAULT 0;

-- A load and its trip. A master load may carry transshipment loads
-- (TRANSBORDO_CARGA 1, SEQUENCIAL_ROMANEIO_MESTRE the master).
CREATE TABLE korvo_ven.romaneio (
    sequencial_romaneio bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    numero_romaneio numeric(10) NOT NULL,
    codigo_regiao_venda numeric(5) REFERENCES korvo_ven.regiao_venda,
    id_motorista bigint REFERENCES korvo_rh.funcionario,
    id_transportadora bigint,
    placa varchar(8),
    temperatura_minima numeric(5),
    temperatura_maxima numeric(5),
    sequencial_pesagem bigint REFERENCES korvo_pec.pesagem,
    data_saida timestamp(0),
    possui_romaneio_transbordo numeric(1) DEFAULT 0 NOT NULL,
    sequencial_romaneio_mestre bigint REFERENCES korvo_ven.romaneio,
    transbordo_carga numeric(1) DEFAULT 0 NOT NULL
);

-- Customers: their coordinates, their head office's tax number, and
-- whether the traceability service follows them.
ALTER TABLE korvo_fin.cliente
    ADD COLUMN IF NOT EXISTS latitude numeric(11,7),
    ADD COLUMN IF NOT EXISTS longitude numeric(11,7),
    ADD COLUMN IF NOT EXISTS cnpj_matriz varchar(18),
    ADD COLUMN IF NOT EXISTS ativo_safe_trace numeric(1) DEFAULT 0;
ALTER TABLE korvo_fin.local_entrega
    ADD COLUMN IF NOT EXISTS codigo varchar(20),
    ADD COLUMN IF NOT EXISTS bairro varchar(60),
    ADD COLUMN IF NOT EXISTS id_cidade bigint REFERENCES korvo_fin.cidade,
    ADD COLUMN IF NOT EXISTS latitude numeric(11,7),
    ADD COLUMN IF NOT EXISTS longitude numeric(11,7);
-- Sales representatives.
CREATE TABLE korvo_ven.vendedor (
    codigo_vendedor numeric(10) PRIMARY KEY,
    id_entidade bigint NOT NULL REFERENCES korvo_ven.entidade
);
-- An order's load, customer, representative, delivery date and loading order.
ALTER TABLE korvo_ven.pedido
    ADD COLUMN IF NOT EXISTS sequencial_romaneio bigint REFERENCES korvo_ven.romaneio,
    ADD COLUMN IF NOT EXISTS codigo_cliente numeric(10) REFERENCES korvo_fin.cliente,
    ADD COLUMN IF NOT EXISTS codigo_vendedor numeric(10) REFERENCES korvo_ven.vendedor,
    ADD COLUMN IF NOT EXISTS data_entrega timestamp(0),
    ADD COLUMN IF NOT EXISTS sequencia_carregamento numeric(5);
CREATE INDEX IF NOT EXISTS pedido_romaneio ON korvo_ven.pedido (sequencial_romaneio);

-- An invoice of an order ('I' issued), with its weights, its departure and
-- its remarks (the body and the additional ones).
ALTER TABLE korvo_mat.nota_saida
    ADD COLUMN IF NOT EXISTS data_saida timestamp(0),
    ADD COLUMN IF NOT EXISTS peso_bruto numeric(15,3) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS peso_liquido numeric(15,3) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS observacao varchar(4000),
    ADD COLUMN IF NOT EXISTS observacao_adicional varchar(4000);

-- A product's unit weight, bar codes, packaging and classification
-- ('CCO' ships without packaging).
ALTER TABLE korvo_ven.produto
    ADD COLUMN IF NOT EXISTS peso_unitario numeric(15,4) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS codigo_barras varchar(14),
    ADD COLUMN IF NOT EXISTS classificacao varchar(3),
    ADD COLUMN IF NOT EXISTS peso_embalagem_individual numeric(15,4) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS peso_embalagem_coletiva numeric(15,4) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS peso_embalagem numeric(15,4) DEFAULT 0;
-- The EAN codes of a product per company and standard ('13': EAN-13).
CREATE TABLE korvo_ven.produto_ean (
    codigo_produto varchar(60) NOT NULL REFERENCES korvo_ven.produto ON DELETE CASCADE,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    padrao varchar(2) NOT NULL,
    ean varchar(14) NOT NULL,
    PRIMARY KEY (codigo_produto, codigo_empresa, padrao)
);
-- The packaging of a quantity of a product: each unit its own packaging,
-- its share of the collective one and its package.
CREATE FUNCTION korvo_ven.tara_embalagem(p_codigo_produto varchar, p_quantidade numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT COALESCE(p_quantidade, 0) * (COALESCE(p.peso_embalagem_individual, 0) + COALESCE(p.peso_embalagem_coletiva, 0)
                                        + COALESCE(p.peso_embalagem, 0))
      FROM korvo_ven.produto p WHERE p.codigo_produto = p_codigo_produto
$$;

-- Items of an invoice: the quantity invoiced, its weight and gross weight
-- quantities, and the shipping mode ('B' by gross weight).
CREATE TABLE korvo_mat.item_nota_saida (
    sequencial_item_nota_saida bigint PRIMARY KEY,
    sequencial_nota bigint NOT NULL REFERENCES korvo_mat.nota_saida ON DELETE CASCADE,
    id_item_pedido bigint REFERENCES korvo_ven.item_pedido,
    codigo_produto varchar(60) NOT NULL REFERENCES korvo_ven.produto,
    quantidade numeric(15,3) DEFAULT 0 NOT NULL,
    quantidade_peso numeric(15,3) DEFAULT 0 NOT NULL,
    quantidade_peso_bruto numeric(15,3) DEFAULT 0 NOT NULL,
    valor_unitario numeric(15,6) DEFAULT 0 NOT NULL,
    modo_expedicao char(1)
);
CREATE INDEX item_nota_saida_nota ON korvo_mat.item_nota_saida (sequencial_nota);

-- Received raw material (cattle or cuts from another plant), with its slaughter date.
CREATE TABLE korvo_pec.item_recepcao_produto (
    id_item_recepcao_produto bigint PRIMARY KEY,
    id_unidade_origem bigint REFERENCES korvo.unidade,
    codigo_produto varchar(60) REFERENCES korvo_ven.produto,
    data_abate timestamp(0)
);
-- A produced batch as a box: its number, lot, pallet, weights, validity,
-- slaughter date and production table; a received batch names its reception.
ALTER TABLE korvo_pcp.lote_entrada
    ADD COLUMN IF NOT EXISTS numero_caixa numeric(15),
    ADD COLUMN IF NOT EXISTS lote varchar(30),
    ADD COLUMN IF NOT EXISTS palete varchar(30),
    ADD COLUMN IF NOT EXISTS peso_liquido numeric(15,3) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS tara numeric(15,3) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS data_validade timestamp(0),
    ADD COLUMN IF NOT EXISTS data_abate timestamp(0),
    ADD COLUMN IF NOT EXISTS id_tabela_pcp bigint,
    ADD COLUMN IF NOT EXISTS id_item_recepcao_produto bigint REFERENCES korvo_pec.item_recepcao_produto;
ALTER TABLE korvo_pcp.ordem_producao ADD COLUMN IF NOT EXISTS data_abate timestamp(0);

-- Traceability files generated per load ('E' sent).
CREATE TABLE korvo_ven.safetrace (
    id_safetrace bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    sequencial_romaneio bigint NOT NULL REFERENCES korvo_ven.romaneio,
    data_geracao timestamp(0) NOT NULL,
    situacao char(1) NOT NULL
);

-- Slaughter: the species' protein group, the purchase of a slaughter lot,
-- each animal's record (sex, teeth, its place in the lot, its reception),
-- the carcass weighing of each side (PESO1, PESO2) with its finish, the
-- animal transit documents (GTA) of a purchase.
ALTER TABLE korvo_pec.especie_abate ADD COLUMN IF NOT EXISTS grupo_especie varchar(30);
ALTER TABLE korvo_pec.lote_abate
    ADD COLUMN IF NOT EXISTS id_ordem_compra_gado bigint REFERENCES korvo_pec.ordem_compra_gado,
    ADD COLUMN IF NOT EXISTS numero_lote varchar(20);
CREATE TABLE IF NOT EXISTS korvo_pec.registro_abate (id_registro_abate bigint PRIMARY KEY);
ALTER TABLE korvo_pec.registro_abate
    ADD COLUMN IF NOT EXISTS id_lote_abate bigint REFERENCES korvo_pec.lote_abate,
    ADD COLUMN IF NOT EXISTS sequencial_abate_lote numeric(5),
    ADD COLUMN IF NOT EXISTS sexo char(1),
    ADD COLUMN IF NOT EXISTS qtde_dentes numeric(2),
    ADD COLUMN IF NOT EXISTS id_item_recepcao_produto bigint REFERENCES korvo_pec.item_recepcao_produto;
ALTER TABLE korvo_pec.carcaca_pesagem
    ADD COLUMN IF NOT EXISTS id_registro_abate bigint REFERENCES korvo_pec.registro_abate,
    ADD COLUMN IF NOT EXISTS peso1 numeric(15,3),
    ADD COLUMN IF NOT EXISTS peso2 numeric(15,3),
    ADD COLUMN IF NOT EXISTS acabamento varchar(20);
CREATE TABLE IF NOT EXISTS korvo_pec.gta (
    id_gta bigint PRIMARY KEY,
    id_ordem_compra_gado bigint NOT NULL REFERENCES korvo_pec.ordem_compra_gado,
    numero numeric(12) NOT NULL
);
-- The rural property of a purchase: its registrations and coordinates.
ALTER TABLE korvo_pec.propriedade_rural
    ADD COLUMN IF NOT EXISTS nirf varchar(20),
    ADD COLUMN IF NOT EXISTS car varchar(60),
    ADD COLUMN IF NOT EXISTS latitude numeric(11,7),
    ADD COLUMN IF NOT EXISTS longitude numeric(11,7);

-- Boning: a weighing's order and lot, the received raw material it boned
-- (or its own slaughter record), and the carcass quarters that went into it.
ALTER TABLE korvo_pec.pesagem_desossa
    ADD COLUMN IF NOT EXISTS id_ordem_producao bigint REFERENCES korvo_pcp.ordem_producao,
    ADD COLUMN IF NOT EXISTS lote_desossa varchar(30),
    ADD COLUMN IF NOT EXISTS id_registro_abate bigint REFERENCES korvo_pec.registro_abate,
    ADD COLUMN IF NOT EXISTS id_item_recepcao_produto bigint REFERENCES korvo_pec.item_recepcao_produto;
CREATE TABLE korvo_pec.pesagem_desossa_quarto (
    id_pesagem_desossa bigint NOT NULL REFERENCES korvo_pec.pesagem_desossa ON DELETE CASCADE,
    id_registro_abate bigint NOT NULL REFERENCES korvo_pec.registro_abate,
    banda numeric(1) NOT NULL CHECK (banda IN (1, 2)),
    nome_quarto varchar(30) NOT NULL,
    PRIMARY KEY (id_pesagem_desossa, id_registro_abate, banda, nome_quarto)
);
