-- Further sources of the goods documents and of the production records of
-- the EFD file: livestock settlements with their notes and the producers'
-- own notes (C113), the slaughter yield of offal (K235 and K292), the
-- reclassifications of items (K220) and the substitutes of a technical
-- sheet (K255). Livestock tables are shared with other records: created
-- only when missing, the columns read here added when absent.

-- Operation of a CFOP: 'E' entry, 'S' exit (empty: by its first digit).
ALTER TABLE korvo_mat.natureza_operacao ADD COLUMN IF NOT EXISTS operacao char(1);

-- Cattle bought from a rural property, and the settlement of the purchase.
CREATE TABLE IF NOT EXISTS korvo_pec.ordem_compra_gado (id_ordem_compra_gado bigint PRIMARY KEY);
ALTER TABLE korvo_pec.ordem_compra_gado
    ADD COLUMN IF NOT EXISTS codigo_empresa numeric(5) REFERENCES korvo_fis.empresa,
    ADD COLUMN IF NOT EXISTS id_propriedade_rural bigint REFERENCES korvo_pec.propriedade_rural,
    ADD COLUMN IF NOT EXISTS data_compra timestamp(0);
CREATE TABLE IF NOT EXISTS korvo_pec.acerto (id_acerto bigint PRIMARY KEY);
ALTER TABLE korvo_pec.acerto
    ADD COLUMN IF NOT EXISTS id_ordem_compra_gado bigint REFERENCES korvo_pec.ordem_compra_gado,
    ADD COLUMN IF NOT EXISTS codigo_empresa numeric(5) REFERENCES korvo_fis.empresa,
    ADD COLUMN IF NOT EXISTS data_acerto timestamp(0);
-- The fiscal notes of a settlement: TIPO_NOTA 'E' the entry of the cattle,
-- 'J' the further notes joined to it, 'C' a complement note (issued under
-- CATEGORIA_COMPLEMENTO).
CREATE TABLE IF NOT EXISTS korvo_pec.acerto_nota_fiscal (
    id_acerto bigint NOT NULL REFERENCES korvo_pec.acerto ON DELETE CASCADE,
    id_nota_fiscal bigint NOT NULL REFERENCES korvo_nfe.nota_fiscal,
    PRIMARY KEY (id_acerto, id_nota_fiscal)
);
ALTER TABLE korvo_pec.acerto_nota_fiscal
    ADD COLUMN IF NOT EXISTS tipo_nota char(1),
    ADD COLUMN IF NOT EXISTS categoria_complemento numeric(5);
CREATE INDEX IF NOT EXISTS acerto_nota_fiscal_nota ON korvo_pec.acerto_nota_fiscal (id_nota_fiscal);
-- Notes the producer issued for the cattle of a settlement: MODELO '5' the
-- electronic producer note, '4' the paper one, '7' a note that the file
-- does not refer to.
CREATE TABLE IF NOT EXISTS korvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor bigint PRIMARY KEY);
ALTER TABLE korvo_pec.nota_fiscal_produtor
    ADD COLUMN IF NOT EXISTS id_acerto bigint REFERENCES korvo_pec.acerto ON DELETE CASCADE,
    ADD COLUMN IF NOT EXISTS id_propriedade_rural bigint REFERENCES korvo_pec.propriedade_rural,
    ADD COLUMN IF NOT EXISTS modelo varchar(2),
    ADD COLUMN IF NOT EXISTS serie varchar(3),
    ADD COLUMN IF NOT EXISTS numero numeric(9),
    ADD COLUMN IF NOT EXISTS data_emissao timestamp(0),
    ADD COLUMN IF NOT EXISTS cfop numeric(4),
    ADD COLUMN IF NOT EXISTS chave_acesso varchar(44);
CREATE INDEX IF NOT EXISTS nota_fiscal_produtor_acerto ON korvo_pec.nota_fiscal_produtor (id_acerto);

-- Slaughter: the species, whose receiving material is the raw material that
-- offal consumes; slaughter lots of a production line (SITUACAO 'F'
-- closed) and the weighed carcasses of each lot.
CREATE TABLE IF NOT EXISTS korvo_pec.especie_abate (codigo_especie numeric(5) PRIMARY KEY);
ALTER TABLE korvo_pec.especie_abate
    ADD COLUMN IF NOT EXISTS descricao varchar(60),
    ADD COLUMN IF NOT EXISTS codigo_material_recebimento numeric(10) REFERENCES korvo_mat.material;
CREATE TABLE IF NOT EXISTS korvo_pec.lote_abate (id_lote_abate bigint PRIMARY KEY);
ALTER TABLE korvo_pec.lote_abate
    ADD COLUMN IF NOT EXISTS id_linha_producao bigint REFERENCES korvo_pcp.linha_producao,
    ADD COLUMN IF NOT EXISTS codigo_especie numeric(5) REFERENCES korvo_pec.especie_abate,
    ADD COLUMN IF NOT EXISTS data_abate timestamp(0),
    ADD COLUMN IF NOT EXISTS situacao char(1) DEFAULT 'A';
CREATE TABLE IF NOT EXISTS korvo_pec.carcaca_pesagem (id_carcaca_pesagem bigint PRIMARY KEY);
ALTER TABLE korvo_pec.carcaca_pesagem
    ADD COLUMN IF NOT EXISTS id_lote_abate bigint REFERENCES korvo_pec.lote_abate ON DELETE CASCADE,
    ADD COLUMN IF NOT EXISTS peso numeric(15,3);
CREATE INDEX IF NOT EXISTS carcaca_pesagem_lote ON korvo_pec.carcaca_pesagem (id_lote_abate);

-- Yield groups of slaughter by-products: a product of the group (offal)
-- comes from the carcasses of the group's species.
CREATE TABLE korvo_pcp.grupo_rendimento (
    codigo_grupo_rendimento numeric(5) PRIMARY KEY,
    descricao varchar(60) NOT NULL
);
CREATE TABLE korvo_pcp.grupo_rendimento_especie (
    codigo_grupo_rendimento numeric(5) NOT NULL REFERENCES korvo_pcp.grupo_rendimento,
    codigo_especie numeric(5) NOT NULL REFERENCES korvo_pec.especie_abate,
    PRIMARY KEY (codigo_grupo_rendimento, codigo_especie)
);
ALTER TABLE korvo_ven.produto
    ADD COLUMN IF NOT EXISTS codigo_grupo_rendimento numeric(5) REFERENCES korvo_pcp.grupo_rendimento;

-- A received item that entered the stock as other materials (a composite
-- entry): each row one material it turned into, with the quantities.
CREATE TABLE korvo_mat.item_entrada_composicao (
    id_item_entrada_composicao bigint PRIMARY KEY,
    sequencial_item_entrada bigint NOT NULL REFERENCES korvo_mat.item_entrada ON DELETE CASCADE,
    codigo_material numeric(10) NOT NULL REFERENCES korvo_mat.material,
    quantidade_origem numeric(15,3) NOT NULL,
    quantidade numeric(15,3) NOT NULL
);

-- Stock adjustments; one tied to a slaughter price lot turns the raw
-- material of its exit movements into that of its entry movements.
CREATE TABLE IF NOT EXISTS korvo_pec.lote_preco_abate (id_lote_preco_abate bigint PRIMARY KEY);
ALTER TABLE korvo_pec.lote_preco_abate ADD COLUMN IF NOT EXISTS descricao varchar(60);
CREATE TABLE korvo_mat.ajuste_estoque (
    id_ajuste_estoque bigint PRIMARY KEY,
    codigo_almoxarifado numeric(5) NOT NULL REFERENCES korvo_mat.almoxarifado,
    data_ajuste timestamp(0) NOT NULL,
    id_lote_preco_abate bigint REFERENCES korvo_pec.lote_preco_abate
);
ALTER TABLE korvo_mat.movimento_estoque
    ADD COLUMN IF NOT EXISTS id_ajuste_estoque bigint REFERENCES korvo_mat.ajuste_estoque;

-- Items of a sales order and the produced lots each was shipped with (a lot
-- of another product turns that product into the item's).
CREATE TABLE IF NOT EXISTS korvo_ven.item_pedido (id_item_pedido bigint PRIMARY KEY);
ALTER TABLE korvo_ven.item_pedido
    ADD COLUMN IF NOT EXISTS numero_pedido bigint REFERENCES korvo_ven.pedido,
    ADD COLUMN IF NOT EXISTS codigo_produto varchar(60) REFERENCES korvo_ven.produto,
    ADD COLUMN IF NOT EXISTS quantidade numeric(15,3);
CREATE TABLE korvo_ven.item_pedido_lote (
    id_item_pedido_lote bigint PRIMARY KEY,
    id_item_pedido bigint NOT NULL REFERENCES korvo_ven.item_pedido ON DELETE CASCADE,
    id_lote_entrada bigint NOT NULL REFERENCES korvo_pcp.lote_entrada,
    data_embarque timestamp(0) NOT NULL,
    quantidade numeric(15,3) NOT NULL
);

-- Technical sheets: the inputs of a product, and the material that may
-- stand in for an input (K255 names the input it replaced).
CREATE TABLE korvo_pcp.ficha_tecnica (
    id_ficha_tecnica bigint PRIMARY KEY,
    codigo_produto varchar(60) NOT NULL REFERENCES korvo_ven.produto,
    codigo_produto_insumo varchar(60) NOT NULL REFERENCES korvo_ven.produto,
    codigo_material_substituto numeric(10) REFERENCES korvo_mat.material
);
CREATE INDEX ficha_tecnica_produto ON korvo_pcp.ficha_tecnica (codigo_produto);
